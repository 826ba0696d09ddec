/*
 * Defines the session and failed-login tables and password hashing in libsodium's Argon2id string
 * format. hashPassword and verifyPassword both call initialiseSodium first. The stored string
 * carries its own salt and limits, so verifying needs neither kOpsLimit nor kMemLimit, and a hash
 * made under other limits still verifies. hashPlainPasswords uses isPasswordHash to pick out
 * values that are not yet hashed and rewrites them through hashPassword.
 */
#include "schema_session.h"

#include "storage.h"

#include <QSqlQuery>

#include <sodium.h>

#include <stdexcept>
#include <utility>

namespace velmora::server {

namespace {

// Argon2id at two passes over 19 MiB: a guess costs tens of milliseconds, and a burst of logins on
// every worker at once stays within the memory of a small server.
constexpr unsigned long long kOpsLimit = 2;
// Equals 19,922,944 bytes.
constexpr size_t kMemLimit = 19u * 1024u * 1024u;

void initialiseSodium()
{
    // The local static is initialised once, thread-safely. If sodium_init failed, that outcome is
    // kept, so every later call throws as well.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
}

} // namespace

QStringList sessionSchema()
{
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS oturumlar ("
                       " ANAHTAR TEXT PRIMARY KEY,"
                       " KULLANICI INTEGER NOT NULL REFERENCES kullanicilar(SIRANO),"
                       " BILGISAYARID TEXT NOT NULL,"
                       " UZAKADRES TEXT NOT NULL,"
                       " ACILIS TEXT NOT NULL,"
                       " SONKULLANIM TEXT NOT NULL)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS oturumlar_sonkullanim ON oturumlar(SONKULLANIM)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS giris_denemeleri ("
                       " SIRANO INTEGER PRIMARY KEY AUTOINCREMENT,"
                       " UZAKADRES TEXT NOT NULL,"
                       " ZAMAN TEXT NOT NULL)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS giris_denemeleri_adres ON giris_denemeleri(UZAKADRES, ZAMAN)"),
    };
}

QString hashPassword(const QString& password)
{
    initialiseSodium();
    const QByteArray bytes = password.toUtf8();
    // crypto_pwhash_STRBYTES bounds the NUL-terminated ASCII string that crypto_pwhash_str writes,
    // which is why fromLatin1 reads it unchanged.
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, bytes.constData(), static_cast<unsigned long long>(bytes.size()), kOpsLimit,
                          kMemLimit) != 0)
        throw StorageError(QStringLiteral("Şifre özeti hesaplanamadı (bellek yetmedi)"));
    return QString::fromLatin1(hash);
}

bool isPasswordHash(const QString& stored)
{
    // Checks only the prefix. A string that starts this way but is malformed counts as a hash, and
    // verification then fails.
    return stored.startsWith(QLatin1String("$argon2id$"));
}

bool verifyPassword(const QString& stored, const QString& password)
{
    if (!isPasswordHash(stored))
        return false;
    initialiseSodium();
    const QByteArray hash = stored.toLatin1();
    const QByteArray bytes = password.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), bytes.constData(),
                                    static_cast<unsigned long long>(bytes.size())) == 0;
}

void hashPlainPasswords(QSqlDatabase& db)
{
    QSqlQuery q = Storage::run(db, QStringLiteral("SELECT SIRANO, SIFRE FROM kullanicilar ORDER BY SIRANO"));
    QVector<std::pair<qint32, QString>> plain;
    // Collects the rows first and updates afterwards, so the SELECT is never read while UPDATEs
    // run on the same connection.
    while (q.next()) {
        if (!isPasswordHash(q.value(1).toString()))
            plain.append({q.value(0).toInt(), q.value(1).toString()});
    }
    // Releases the SELECT's result before the updates.
    q.finish();
    for (const auto& [no, password] : plain)
        Storage::run(db, QStringLiteral("UPDATE kullanicilar SET SIFRE = ? WHERE SIRANO = ?"),
                     {hashPassword(password), no});
}

} // namespace velmora::server
