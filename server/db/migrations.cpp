#include "storage.h"

#include "schema_history.h"
#include "schema_ordering.h"
#include "schema_session.h"

#include <QSqlQuery>

namespace velmora::server {

namespace {

// What PostgreSQL needs before the first step: trigram indexes for the stock search and the
// SQLite function instr() that the schema and the statements use.
const QStringList& postgresPrelude()
{
    static const QStringList statements{
        QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm"),
        QStringLiteral("CREATE OR REPLACE FUNCTION instr(text, text) RETURNS integer"
                       " LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS 'SELECT strpos($1, $2)'"),
    };
    return statements;
}

// Schema steps by version: the session tables, the ordering tables, the outbox with its delivery
// columns, the compact stock codes for the search, the sessions, the basket's order, the active
// items. A database at version N runs the steps after N, each in one transaction, so a changed
// schema is a further step at the end rather than an edit of a step that databases may already
// have run.
QVector<QStringList> migrations(Engine engine)
{
    QVector<QStringList> steps{
        {
            QStringLiteral("CREATE TABLE IF NOT EXISTS ayarlar ("
                           " ANAHTAR TEXT PRIMARY KEY,"
                           " DEGER TEXT NOT NULL)"),
            QStringLiteral("CREATE TABLE IF NOT EXISTS saticilar ("
                           " SATICINO INTEGER PRIMARY KEY,"
                           " ADI TEXT NOT NULL,"
                           " TELEFON TEXT NOT NULL DEFAULT '',"
                           " MAIL TEXT NOT NULL DEFAULT '')"),
            QStringLiteral("CREATE TABLE IF NOT EXISTS cariler ("
                           " CARINO INTEGER PRIMARY KEY,"
                           " CARIKOD TEXT NOT NULL UNIQUE,"
                           " CARIADI TEXT NOT NULL,"
                           " ADRES1 TEXT NOT NULL DEFAULT '', ADRES2 TEXT NOT NULL DEFAULT '',"
                           " ILCE TEXT NOT NULL DEFAULT '', SEHIR TEXT NOT NULL DEFAULT '',"
                           " ULKE TEXT NOT NULL DEFAULT '',"
                           " TEL1 TEXT NOT NULL DEFAULT '', TEL2 TEXT NOT NULL DEFAULT '',"
                           " GSM TEXT NOT NULL DEFAULT '',"
                           " FAX1 TEXT NOT NULL DEFAULT '', FAX2 TEXT NOT NULL DEFAULT '',"
                           " EMAIL TEXT NOT NULL DEFAULT '',"
                           " VERGIDAIRESI TEXT NOT NULL DEFAULT '', VERGINO TEXT NOT NULL DEFAULT '',"
                           " YETKILI TEXT NOT NULL DEFAULT '',"
                           " ANAGRUP TEXT NOT NULL DEFAULT '', ALTGRUP TEXT NOT NULL DEFAULT '',"
                           " OZELKOD TEXT NOT NULL DEFAULT '',"
                           " SATICINO INTEGER REFERENCES saticilar(SATICINO))"),
            // Dealers (3, 4) belong to an account; representatives (1, 2) are a representative.
            QStringLiteral("CREATE TABLE IF NOT EXISTS kullanicilar ("
                           " SIRANO INTEGER PRIMARY KEY,"
                           " ADI TEXT NOT NULL,"
                           " SIFRE TEXT NOT NULL,"
                           " AKTIF INTEGER NOT NULL DEFAULT 1,"
                           " MUSTERITIPI INTEGER NOT NULL CHECK (MUSTERITIPI BETWEEN 1 AND 4),"
                           " MAIL TEXT NOT NULL DEFAULT '',"
                           " CARINO INTEGER REFERENCES cariler(CARINO),"
                           " SATICINO INTEGER REFERENCES saticilar(SATICINO),"
                           " CHECK (MUSTERITIPI IN (1, 2) OR CARINO IS NOT NULL),"
                           " CHECK (MUSTERITIPI IN (3, 4) OR SATICINO IS NOT NULL))"),
            QStringLiteral("CREATE INDEX IF NOT EXISTS kullanicilar_adi ON kullanicilar(ADI)"),
            QStringLiteral("CREATE TABLE IF NOT EXISTS kurulumlar ("
                           " BILGISAYARID TEXT PRIMARY KEY CHECK (BILGISAYARID <> ''),"
                           " KULLANICI INTEGER NOT NULL REFERENCES kullanicilar(SIRANO),"
                           " KAYITZAMANI TEXT NOT NULL)"),
            QStringLiteral("CREATE TABLE IF NOT EXISTS oturum_kayitlari ("
                           " SIRANO INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " OLAY TEXT NOT NULL CHECK (OLAY IN ('giris', 'cikis')),"
                           " ZAMAN TEXT NOT NULL,"
                           " UZAKADRES TEXT NOT NULL,"
                           " VARMI INTEGER NOT NULL,"
                           " BILGISAYARID TEXT NOT NULL,"
                           " KULLANICI INTEGER NOT NULL,"
                           " ADI TEXT NOT NULL,"
                           " AKTIF INTEGER NOT NULL,"
                           " MUSTERITIPI INTEGER NOT NULL,"
                           " KULLANICIMAIL TEXT NOT NULL,"
                           " CARINO INTEGER NOT NULL,"
                           " CARIKOD TEXT NOT NULL,"
                           " CARIADI TEXT NOT NULL,"
                           " SATICINO INTEGER NOT NULL,"
                           " SATICIADI TEXT NOT NULL,"
                           " SATICITELEFON TEXT NOT NULL,"
                           " SATICIMAIL TEXT NOT NULL,"
                           " BILGISAYARADI TEXT NOT NULL,"
                           " BILGISAYARKULLANICI TEXT NOT NULL,"
                           " DISIP TEXT NOT NULL,"
                           " ICIP TEXT NOT NULL,"
                           " SURUM INTEGER NOT NULL)"),
            QStringLiteral("CREATE INDEX IF NOT EXISTS oturum_kayitlari_bilgisayar"
                           " ON oturum_kayitlari(BILGISAYARID)"),
            QStringLiteral("CREATE TABLE IF NOT EXISTS kurulum_dosyalari ("
                           " SIRANO INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " ADI TEXT NOT NULL,"
                           " SURUM INTEGER NOT NULL,"
                           " ICERIK BLOB NOT NULL,"
                           " ZAMAN TEXT NOT NULL)"),
            QStringLiteral("INSERT INTO ayarlar (ANAHTAR, DEGER) VALUES ('istemci_surumu', '%1')"
                           " ON CONFLICT DO NOTHING")
                .arg(VELMORA_CLIENT_VERSION),
            QStringLiteral("INSERT INTO ayarlar (ANAHTAR, DEGER) VALUES ('kayan_yazi', '') ON CONFLICT DO NOTHING"),
        },
        orderingSchema(engine),
        outboxSchema(),
        stockCodeSchema(engine),
        sessionSchema(),
        // An account's basket in line order without a sort.
        {QStringLiteral("CREATE INDEX IF NOT EXISTS sepet_cari_sira ON sepet(CARINO, SIRANO)")},
        // The active items by number: the search checks that an item it found is active from this
        // small index instead of the item's row.
        {QStringLiteral("CREATE INDEX IF NOT EXISTS stoklar_etkin ON stoklar(STOKNO) WHERE AKTIF = 1")},
        // The inactive items by number, which the search reads once per call to leave them out; the
        // active ones' index is no longer read.
        {QStringLiteral("CREATE INDEX IF NOT EXISTS stoklar_pasif ON stoklar(STOKNO) WHERE AKTIF = 0"),
         QStringLiteral("DROP INDEX IF EXISTS stoklar_etkin")},
        searchSliceSchema(engine),
    };
    if (engine == Engine::PostgreSQL)
        steps.first() = postgresPrelude() + steps.first();
    for (QStringList& step : steps) {
        for (QString& statement : step)
            statement = schemaSql(engine, statement);
    }
    return steps;
}

} // namespace

void Storage::migrate()
{
    write([this](QSqlDatabase& db) {
        run(db, QStringLiteral("CREATE TABLE IF NOT EXISTS schema_surumu (SURUM INTEGER NOT NULL)"));
        QSqlQuery current = run(db, QStringLiteral("SELECT MAX(SURUM) FROM schema_surumu"));
        const int version = current.next() ? current.value(0).toInt() : 0;
        current.finish();
        const auto steps = migrations(m_engine);
        if (version > steps.size())
            throw StorageError(QStringLiteral("Veritabanı bu sunucudan yeni (şema %1, en çok %2 bilinir)")
                                   .arg(version)
                                   .arg(steps.size()));
        for (int v = version; v < steps.size(); ++v) {
            for (const QString& statement : steps[v])
                run(db, statement);
            run(db, QStringLiteral("INSERT INTO schema_surumu (SURUM) VALUES (?)"), {v + 1});
        }
        createHistorySchema(db);
        hashPlainPasswords(db);
    });
}

} // namespace velmora::server
