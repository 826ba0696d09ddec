/*
 * Reads and writes key-value settings in ayarlar, among them the client version, and stores
 * installer files in kurulum_dosyalari. readClientVersion takes an open connection, so session
 * code can call it inside its own transaction. The Storage methods wrap the same queries in read
 * or write.
 */
#include "settings_store.h"

#include "storage.h"

#include <QSqlQuery>

namespace velmora::server {

namespace {

const QString kClientVersionKey = QStringLiteral("istemci_surumu");

} // namespace

qint32 readClientVersion(QSqlDatabase& db)
{
    Rows r = Storage::rows(db, QStringLiteral("SELECT DEGER FROM ayarlar WHERE ANAHTAR = ?"), {kClientVersionKey});
    bool ok = false;
    // With no row, ok stays false. A stored '12' gives 12, while a value that is not an integer
    // also leaves ok false.
    const qint32 version = r.next() ? r.text(0).toInt(&ok) : 0;
    // Whenever ok is false, the built-in VELMORA_CLIENT_VERSION is returned instead of 0.
    return ok ? version : VELMORA_CLIENT_VERSION;
}

QString Storage::setting(const QString& key, const QString& fallback)
{
    return read([&](QSqlDatabase& db) {
        QSqlQuery q = run(db, QStringLiteral("SELECT DEGER FROM ayarlar WHERE ANAHTAR = ?"), {key});
        return q.next() ? q.value(0).toString() : fallback;
    });
}

void Storage::setSetting(const QString& key, const QString& value)
{
    write([&](QSqlDatabase& db) {
        // Inserts the key, or overwrites its value if the key exists.
        run(db,
            QStringLiteral("INSERT INTO ayarlar (ANAHTAR, DEGER) VALUES (?, ?)"
                           " ON CONFLICT (ANAHTAR) DO UPDATE SET DEGER = excluded.DEGER"),
            {key, value});
    });
}

qint32 Storage::clientVersion()
{
    return read([](QSqlDatabase& db) { return readClientVersion(db); });
}

void Storage::setClientVersion(qint32 version)
{
    setSetting(kClientVersionKey, QString::number(version));
}

void Storage::storeInstaller(const QString& name, qint32 version, const QByteArray& bytes)
{
    write([&](QSqlDatabase& db) {
        run(db, QStringLiteral("INSERT INTO kurulum_dosyalari (ADI, SURUM, ICERIK, ZAMAN) VALUES (?, ?, ?, ?)"),
            {name, version, bytes, now()});
    });
}

std::optional<QByteArray> Storage::currentInstaller()
{
    return read([](QSqlDatabase& db) -> std::optional<QByteArray> {
        // Returns the newest installer by SIRANO. Older rows stay in the table.
        QSqlQuery q = run(db, QStringLiteral("SELECT ICERIK FROM kurulum_dosyalari ORDER BY SIRANO DESC LIMIT 1"));
        if (!q.next())
            return std::nullopt;
        return q.value(0).toByteArray();
    });
}

} // namespace velmora::server
