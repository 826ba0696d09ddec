#include "storage.h"

#include "schema_history.h"
#include "schema_ordering.h"
#include "schema_session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QUrlQuery>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <atomic>
#include <charconv>
#include <map>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace velmora::server {

namespace {

// A second handle on the same prepared statement and its result. Qt deprecates copying a query
// because both handles then see every later run; the cache below wants exactly that and hands out
// a statement only while nothing else reads it.
QSqlQuery sharedQuery(const QSqlQuery& query)
{
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    return QSqlQuery(query);
    QT_WARNING_POP
}

} // namespace

// A statement's text hashed by its length, start and end: statements run on every call are long,
// and those alike there are told apart by the comparison that follows.
struct StatementHash {
    std::size_t operator()(const QString& sql) const noexcept
    {
        constexpr qsizetype kEnds = 32;
        const QStringView text(sql);
        if (text.size() <= 2 * kEnds)
            return qHash(text);
        return qHash(text.first(kEnds)) ^ (qHash(text.last(kEnds)) * 31) ^ std::size_t(text.size());
    }
};

// The statements prepared on one connection, by SQL text: the driver's queries and the engine's
// own statements that Rows reads (on PostgreSQL by the name libpq prepared them under). Within a
// transaction a statement's rows may still be read when the same text runs again, so a statement
// serves one run per transaction (a second run of its text is prepared anew and not kept); the
// transaction's end resets them all.
class StatementCache {
public:
    StatementCache() = default;
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;
    ~StatementCache() { clear(); }

    // The prepared statement for `sql`, now in use; nothing when there is none or it is in use.
    QSqlQuery* take(const QString& sql) { return take(m_entries, m_busy, sql); }
    sqlite3_stmt* takeNative(const QString& sql)
    {
        sqlite3_stmt** found = take(m_natives, m_busyNatives, sql);
        return found ? *found : nullptr;
    }
    // Keeps a statement just prepared for `sql`, in use until the transaction ends; false when it
    // is not kept. Texts built with changing literals could grow the cache without end, so it stops
    // at a bound.
    bool keep(const QString& sql, const QSqlQuery& query) { return keep(m_entries, m_busy, sql, sharedQuery(query)); }
    bool keepNative(const QString& sql, sqlite3_stmt* statement)
    {
        return keep(m_natives, m_busyNatives, sql, statement);
    }
    // A transaction statement (BEGIN, COMMIT) of SQLite, prepared on its first use.
    sqlite3_stmt* control(sqlite3* handle, const char* sql)
    {
        for (const auto& [text, statement] : m_controls)
            if (text == sql)
                return statement;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v3(handle, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(statement);
            return nullptr;
        }
        m_controls.emplace_back(sql, statement);
        return statement;
    }
    // The name of the libpq statement prepared for `sql` on this connection; empty when there is
    // none. PostgreSQL returns a whole result per run, so a name serves any number of runs.
    QByteArray postgresName(const QString& sql) const
    {
        const auto found = m_postgres.find(sql);
        return found == m_postgres.end() ? QByteArray() : found->second;
    }
    // A name for a statement about to be prepared for `sql`, kept once it is; empty (libpq's
    // unnamed statement, prepared on each run) past the bound.
    QByteArray newPostgresName() const
    {
        static std::atomic<quint64> serial{0};
        return m_postgres.size() < kMaxStatements ? "velmora_" + QByteArray::number(++serial) : QByteArray();
    }
    void keepPostgres(const QString& sql, const QByteArray& name) { m_postgres.emplace(sql, name); }
    bool open() const { return m_open; }
    // A read transaction's COMMIT was sent on PostgreSQL and its answer is still to be taken.
    bool commitSent = false;
    // The statements that start the transaction on PostgreSQL, still to be sent: they go with its
    // first statement, in one round trip.
    std::vector<const char*> starting;
    // Where the connection goes, for messages.
    QString location;
    void begin() { m_open = true; }
    // Resets the statements of the transaction that ends, before its COMMIT or ROLLBACK.
    void end()
    {
        for (Entry<QSqlQuery>* entry : m_busy) {
            entry->statement.finish();
            entry->busy = false;
        }
        for (Entry<sqlite3_stmt*>* entry : m_busyNatives) {
            sqlite3_reset(entry->statement);
            sqlite3_clear_bindings(entry->statement);
            entry->busy = false;
        }
        m_busy.clear();
        m_busyNatives.clear();
        m_open = false;
    }
    // Drops every statement: the connection is opened anew or closed. A transaction under way
    // stays open.
    void clear()
    {
        m_busy.clear();
        m_entries.clear();
        m_busyNatives.clear();
        for (auto& [sql, entry] : m_natives)
            sqlite3_finalize(entry.statement);
        m_natives.clear();
        for (auto& [sql, statement] : m_controls)
            sqlite3_finalize(statement);
        m_controls.clear();
        m_postgres.clear();
        commitSent = false;
        starting.clear();
    }

private:
    static constexpr std::size_t kMaxStatements = 512;
    template <class S> struct Entry {
        S statement;
        bool busy = false;
    };
    // Nodes stay where they are: the busy lists point at them.
    template <class S> using Entries = std::unordered_map<QString, Entry<S>, StatementHash>;

    template <class S> static S* take(Entries<S>& entries, std::vector<Entry<S>*>& busy, const QString& sql)
    {
        const auto found = entries.find(sql);
        if (found == entries.end() || found->second.busy)
            return nullptr;
        found->second.busy = true;
        busy.push_back(&found->second);
        return &found->second.statement;
    }
    template <class S>
    static bool keep(Entries<S>& entries, std::vector<Entry<S>*>& busy, const QString& sql, S statement)
    {
        if (entries.size() >= kMaxStatements)
            return false;
        const auto [entry, added] = entries.try_emplace(sql, Entry<S>{std::move(statement), true});
        if (added)
            busy.push_back(&entry->second);
        return added;
    }

    Entries<QSqlQuery> m_entries;
    std::vector<Entry<QSqlQuery>*> m_busy;
    Entries<sqlite3_stmt*> m_natives;
    std::vector<Entry<sqlite3_stmt*>*> m_busyNatives;
    std::vector<std::pair<std::string_view, sqlite3_stmt*>> m_controls;
    std::unordered_map<QString, QByteArray, StatementHash> m_postgres;
    bool m_open = false;
};

namespace {

// This thread's statement caches by connection name; each cache belongs to its Storage.
thread_local std::unordered_map<QString, StatementCache*> statementCaches;

StatementCache* cacheOf(const QSqlDatabase& db)
{
    if (statementCaches.empty())
        return nullptr;
    const auto found = statementCaches.find(db.connectionName());
    return found == statementCaches.end() ? nullptr : found->second;
}

std::atomic<quint64> nextStorageId{1};
std::atomic<quint64> nextConnectionSerial{1};

const QString kClientVersionKey = QStringLiteral("istemci_surumu");

// Writers take this transaction-level advisory lock on PostgreSQL, one at a time as SQLite's
// BEGIN IMMEDIATE lets them.
constexpr const char* kTakeWriteLock = "SELECT pg_advisory_xact_lock(24283042013991489)"; // 0x56454c4d4f5241, "VELMORA"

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

QString passwordless(const QUrl& url)
{
    return url.toDisplayString(QUrl::RemovePassword);
}

qint32 readClientVersion(QSqlDatabase& db)
{
    Rows r = Storage::rows(db, QStringLiteral("SELECT DEGER FROM ayarlar WHERE ANAHTAR = ?"), {kClientVersionKey});
    bool ok = false;
    const qint32 version = r.next() ? r.text(0).toInt(&ok) : 0;
    return ok ? version : VELMORA_CLIENT_VERSION;
}

std::optional<TSonucBilgisi> findSession(QSqlDatabase& db, const QString& computerId)
{
    // A representative user speaks for himself; a dealer gets his account's representative.
    Rows q = Storage::rows(db,
                           QStringLiteral("SELECT k.SIRANO, k.ADI, '', k.AKTIF, k.MUSTERITIPI, k.MAIL,"
                                          " COALESCE(c.CARINO, 0), COALESCE(c.CARIADI, ''), COALESCE(c.CARIKOD, ''),"
                                          " COALESCE(s.SATICINO, 0), COALESCE(s.ADI, ''), COALESCE(s.TELEFON, ''),"
                                          " COALESCE(s.MAIL, '')"
                                          " FROM kurulumlar i"
                                          " JOIN kullanicilar k ON k.SIRANO = i.KULLANICI"
                                          " LEFT JOIN cariler c ON c.CARINO = k.CARINO"
                                          " LEFT JOIN saticilar s ON s.SATICINO = COALESCE(k.SATICINO, c.SATICINO)"
                                          " WHERE i.BILGISAYARID = ?"),
                           {computerId});
    if (!q.next())
        return std::nullopt;
    TSonucBilgisi r;
    r.FVarmi = true;
    r.FSirano = qint32(q.integer(0));
    r.FADI = q.string(1);
    r.FAKTIF = qint32(q.integer(3));
    r.FMusteriTipi = qint32(q.integer(4));
    r.FKullanicimail = q.string(5);
    r.FCARINO = qint32(q.integer(6));
    r.FCariAdi = q.string(7);
    r.Fcarikod = q.string(8);
    r.FSaticiNo = qint32(q.integer(9));
    r.FSaticiAdi = q.string(10);
    r.FSaticiTelefon = q.string(11);
    r.FSaticiMail = q.string(12);
    r.FBILGISAYARID = computerId;
    r.FVersion = readClientVersion(db);
    return r;
}

void insertSessionLog(QSqlDatabase& db, const QString& event, const TSonucBilgisi& r, const QString& remoteAddress)
{
    Storage::change(
        db,
        QStringLiteral("INSERT INTO oturum_kayitlari (OLAY, ZAMAN, UZAKADRES, VARMI, BILGISAYARID, KULLANICI,"
                       " ADI, AKTIF, MUSTERITIPI, KULLANICIMAIL, CARINO, CARIKOD, CARIADI, SATICINO, "
                       "SATICIADI,"
                       " SATICITELEFON, SATICIMAIL, BILGISAYARADI, BILGISAYARKULLANICI, DISIP, ICIP, SURUM)"
                       " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {event,
         now(),
         remoteAddress,
         r.FVarmi ? 1 : 0,
         r.FBILGISAYARID,
         r.FSirano,
         r.FADI,
         r.FAKTIF,
         r.FMusteriTipi,
         r.FKullanicimail,
         r.FCARINO,
         r.Fcarikod,
         r.FCariAdi,
         r.FSaticiNo,
         r.FSaticiAdi,
         r.FSaticiTelefon,
         r.FSaticiMail,
         r.FBilgiSayarAdi,
         r.FBilgisayarKullanici,
         r.FDisip,
         r.FIcip,
         r.FVersion});
}

// The data folder and every file in it (database, journal, logs, outbox) for the owner alone.
void keepPrivate(const QString& folder)
{
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QDir dir(folder);
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files | QDir::Hidden))
        QFile::setPermissions(file.absoluteFilePath(), QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace

StorageError::StorageError(const QString& message)
    : std::runtime_error(message.toStdString())
{
}

Engine engineOf(const QSqlDatabase& db)
{
    return db.driverName() == QLatin1String("QPSQL") ? Engine::PostgreSQL : Engine::SQLite;
}

PostgresLocation PostgresLocation::parse(const QString& text)
{
    const QString usage = QStringLiteral("beklenen biçim: postgresql://kullanıcı:şifre@sunucu:port/veritabanı");
    // QUrl takes no "/" in a host name, so a percent-encoded socket folder is cut out first.
    static const QRegularExpression encodedHost(
        QStringLiteral("^(postgres(?:ql)?://(?:[^@/?#]*@)?)(%2[Ff][^:/?#]*)(.*)$"));
    QString rest = text.trimmed();
    PostgresLocation location;
    if (const auto match = encodedHost.match(rest); match.hasMatch()) {
        location.host = QUrl::fromPercentEncoding(match.captured(2).toUtf8());
        rest = match.captured(1) + match.captured(3);
    }
    const QUrl url(rest, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("postgresql") && url.scheme() != QLatin1String("postgres")))
        throw StorageError(QStringLiteral("Geçersiz veritabanı adresi (%1)").arg(usage));
    if (location.host.isEmpty())
        location.host = url.host();
    location.port = url.port(-1);
    location.user = url.userName();
    location.password = url.password();
    location.database = url.path().mid(1);
    if (location.database.isEmpty() || location.database.contains(QLatin1Char('/')))
        throw StorageError(
            QStringLiteral("Veritabanı adresinde veritabanı adı yok: %1 (%2)").arg(passwordless(url), usage));
    const auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    for (const auto& [key, value] : items) {
        if (key == QLatin1String("host"))
            location.host = value;
        else if (key == QLatin1String("port"))
            location.port = value.toInt();
        else if (key == QLatin1String("user"))
            location.user = value;
        else if (key == QLatin1String("password"))
            location.password = value;
        else if (key == QLatin1String("dbname"))
            location.database = value;
        else if (!key.isEmpty() && !value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char(' ')))
            location.options << key + QLatin1Char('=') + value;
        else
            throw StorageError(QStringLiteral("Veritabanı adresinde geçersiz seçenek: %1").arg(key));
    }
    return location;
}

QString PostgresLocation::display() const
{
    QUrl url;
    url.setScheme(QStringLiteral("postgresql"));
    url.setUserName(user);
    if (!host.startsWith(QLatin1Char('/')))
        url.setHost(host);
    url.setPort(port);
    url.setPath(QLatin1Char('/') + database);
    QString text = url.toDisplayString();
    if (host.startsWith(QLatin1Char('/')))
        text += QStringLiteral(" (soket klasörü %1)").arg(host);
    return text;
}

QString PostgresLocation::url() const
{
    QUrl url;
    url.setScheme(QStringLiteral("postgresql"));
    url.setUserName(user);
    url.setPassword(password);
    url.setPath(QLatin1Char('/') + database);
    QUrlQuery query;
    if (!host.isEmpty())
        query.addQueryItem(QStringLiteral("host"), host);
    if (port > 0)
        query.addQueryItem(QStringLiteral("port"), QString::number(port));
    for (const QString& option : options)
        query.addQueryItem(option.section(QLatin1Char('='), 0, 0), option.section(QLatin1Char('='), 1));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

QSqlDatabase openPostgres(const QString& connectionName, const PostgresLocation& location)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        throw StorageError(QStringLiteral("PostgreSQL sürücüsü (QPSQL) yüklü değil; Debian'da libqt6sql6-psql "
                                          "paketi kurulmalı. Yüklü sürücüler: %1")
                               .arg(QSqlDatabase::drivers().join(QStringLiteral(", "))));
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
        if (!location.host.isEmpty())
            db.setHostName(location.host);
        if (location.port > 0)
            db.setPort(location.port);
        db.setUserName(location.user);
        db.setPassword(location.password);
        db.setDatabaseName(location.database);
        QStringList options = location.options;
        // An unreachable server fails within seconds, not libpq's default of waiting for ever.
        if (options.filter(QRegularExpression(QStringLiteral("^connect_timeout="))).isEmpty())
            options << QStringLiteral("connect_timeout=10");
        db.setConnectOptions(options.join(QLatin1Char(';')));
        if (db.isValid() && db.open())
            return db;
        error = db.isValid() ? db.lastError().text() : QStringLiteral("QPSQL sürücüsü yüklenemedi");
    }
    QSqlDatabase::removeDatabase(connectionName);
    throw StorageError(
        QStringLiteral("PostgreSQL veritabanına bağlanılamadı (%1): %2").arg(location.display(), error.trimmed()));
}

QString schemaSql(Engine engine, const QString& statement)
{
    if (engine == Engine::SQLite ||
        (!statement.startsWith(QLatin1String("CREATE TABLE")) && !statement.startsWith(QLatin1String("ALTER TABLE"))))
        return statement;
    static const QRegularExpression autoKey(QStringLiteral("\\bINTEGER PRIMARY KEY(?: AUTOINCREMENT)?(?=\\s*[,)])"));
    static const QRegularExpression real(QStringLiteral("\\bREAL\\b"));
    static const QRegularExpression blob(QStringLiteral("\\bBLOB\\b"));
    static const QRegularExpression text(QStringLiteral("\\bTEXT\\b"));
    QString sql = statement;
    sql.replace(autoKey, QStringLiteral("INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"));
    sql.replace(real, QStringLiteral("DOUBLE PRECISION"));
    sql.replace(blob, QStringLiteral("BYTEA"));
    sql.replace(text, QStringLiteral("TEXT COLLATE \"C\""));
    return sql;
}

qint32 insertRow(QSqlDatabase& db, const QString& table, const QString& keyColumn, qint32 id,
                 const QStringList& columns, const QVariantList& values)
{
    QStringList names = columns;
    QVariantList all = values;
    if (id != 0) {
        names.prepend(keyColumn);
        all.prepend(id);
    }
    QStringList marks;
    marks.fill(QStringLiteral("?"), names.size());
    QSqlQuery q =
        Storage::run(db,
                     QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
                         .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")), keyColumn),
                     all);
    if (!q.next())
        throw StorageError(QStringLiteral("Eklenen satırın numarası okunamadı (%1)").arg(table));
    const qint32 no = q.value(0).toInt();
    q.finish();
    if (id != 0)
        syncKeySequence(db, table, keyColumn);
    return no;
}

void syncKeySequence(QSqlDatabase& db, const QString& table, const QString& keyColumn)
{
    if (engineOf(db) != Engine::PostgreSQL)
        return;
    Storage::run(
        db,
        QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), (SELECT MAX(%2) FROM %1))").arg(table, keyColumn),
        {table, keyColumn.toLower()});
}

namespace {
// Set before SQLite starts (too late is harmless): SQLite counts every allocation under one
// process-wide lock unless told not to, and with many worker threads that lock is where they meet;
// the counts are not used. Each connection is used by one thread at a time, so SQLite need not
// lock a connection on every call into it either.
void configureSqlite()
{
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        sqlite3_config(SQLITE_CONFIG_MULTITHREAD);
    });
}
} // namespace

Storage::Storage(const QString& folder)
    : m_id(nextStorageId++)
{
    configureSqlite();
    if (!QDir().mkpath(folder))
        throw StorageError(QStringLiteral("Veri klasörü oluşturulamadı: %1").arg(folder));
    m_file = QDir(folder).absoluteFilePath(QLatin1String(fileName));
    migrate();
    keepPrivate(folder);
}

Storage::Storage(const PostgresLocation& location)
    : m_id(nextStorageId++)
    , m_engine(Engine::PostgreSQL)
    , m_postgres(location)
    , m_file(location.display())
{
    migrate();
}

Storage::~Storage()
{
    QMutexLocker lock(&m_mutex);
    m_statements.clear();
    for (const QString& name : std::as_const(m_connections)) {
        statementCaches.erase(name);
        QSqlDatabase::removeDatabase(name);
    }
}

QSqlDatabase Storage::connection()
{
    // Connection names of this thread, by storage; a storage id is never reused.
    thread_local std::map<quint64, QString> names;
    const auto found = names.find(m_id);
    if (found != names.end())
        return QSqlDatabase::database(found->second, false);

    const QString name = QStringLiteral("velmora-server-%1-%2").arg(m_id).arg(nextConnectionSerial++);
    if (m_engine == Engine::PostgreSQL) {
        QSqlDatabase db = openPostgres(name, m_postgres);
        // CREATE ... IF NOT EXISTS on every start would print a notice per table.
        run(db, QStringLiteral("SET client_min_messages = warning"));
    } else {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(m_file);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        if (!db.open()) {
            const QString error = db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw StorageError(QStringLiteral("Veritabanı açılamadı (%1): %2").arg(m_file, error));
        }
        run(db, QStringLiteral("PRAGMA journal_mode=WAL"));
        // A committed order or basket change survives a power cut: every commit reaches the disk.
        run(db, QStringLiteral("PRAGMA synchronous=FULL"));
        run(db, QStringLiteral("PRAGMA foreign_keys=ON"));
        run(db, QStringLiteral("PRAGMA cache_size=%1").arg(-qint64(m_pageCacheMiB) * 1024)); // in KiB
    }
    {
        QMutexLocker lock(&m_mutex);
        m_connections.append(name);
        m_statements.push_back(std::make_unique<StatementCache>());
        m_statements.back()->location = m_file;
        statementCaches[name] = m_statements.back().get();
    }
    names.emplace(m_id, name);
    return QSqlDatabase::database(name, false);
}

namespace {
void settlePostgres(const QSqlDatabase& db);
void startPostgres(const QSqlDatabase& db);
} // namespace

QSqlQuery Storage::run(QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    // Forward-only queries of the PostgreSQL driver read rows one at a time off the connection, so a
    // second statement while one is still being read would lose the first one's rows: there a
    // query takes its whole result at once.
    const bool postgres = engineOf(db) == Engine::PostgreSQL;
    if (postgres) {
        settlePostgres(db);
        startPostgres(db);
    }
    // PostgreSQL prepares only queries and data changes, so a statement without values (schema,
    // transaction control) goes as it is.
    if (values.isEmpty() && postgres) {
        QSqlQuery query(db);
        query.setForwardOnly(false);
        if (!query.exec(sql))
            throw StorageError(
                QStringLiteral("Veritabanı komutu çalışmadı: %1 (%2)").arg(query.lastError().text(), sql));
        return query;
    }
    StatementCache* cache = cacheOf(db);
    if (cache && !cache->open())
        cache = nullptr;
    QSqlQuery* kept = cache ? cache->take(sql) : nullptr;
    QSqlQuery query = kept ? sharedQuery(*kept) : QSqlQuery(db);
    if (!kept) {
        query.setForwardOnly(!postgres);
        if (!query.prepare(sql))
            throw StorageError(
                QStringLiteral("Veritabanı komutu hazırlanamadı: %1 (%2)").arg(query.lastError().text(), sql));
        if (cache)
            cache->keep(sql, query);
    }
    // A null QString is an empty text here; NULL is written as an invalid QVariant.
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& value = values[i];
        // PostgreSQL keeps no NUL in a text and its driver would silently cut the text there.
        if (postgres && value.typeId() == QMetaType::QString && value.toString().contains(QChar(0)))
            throw StorageError(QStringLiteral("Metin NUL karakteri içeriyor: %1").arg(sql));
        if (value.typeId() == QMetaType::QString && value.toString().isNull())
            query.bindValue(i, QStringLiteral(""));
        else
            query.bindValue(i, value);
    }
    if (!query.exec())
        throw StorageError(QStringLiteral("Veritabanı komutu çalışmadı: %1 (%2)").arg(query.lastError().text(), sql));
    return query;
}

namespace {

[[noreturn]] void failStatement(sqlite3* handle, const QString& sql)
{
    throw StorageError(
        QStringLiteral("Veritabanı komutu çalışmadı: %1 (%2)").arg(QString::fromUtf8(sqlite3_errmsg(handle)), sql));
}

sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw StorageError(QStringLiteral("SQLite bağlantısı açık değil"));
    return *static_cast<sqlite3* const*>(handle.constData());
}

// A transaction statement on SQLite, straight to the engine and prepared once per connection:
// the driver would prepare it anew each time.
void execute(const QSqlDatabase& db, const char* sql)
{
    sqlite3* handle = sqliteHandle(db);
    StatementCache* cache = cacheOf(db);
    sqlite3_stmt* statement = cache ? cache->control(handle, sql) : nullptr;
    const int status = statement ? sqlite3_step(statement) : sqlite3_exec(handle, sql, nullptr, nullptr, nullptr);
    if (statement)
        sqlite3_reset(statement);
    if (status != SQLITE_OK && status != SQLITE_DONE)
        failStatement(handle, QString::fromLatin1(sql));
}

void bind(sqlite3* handle, sqlite3_stmt* statement, const QString& sql, const QVariantList& values)
{
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& value = values[i];
        const int at = i + 1;
        int status = SQLITE_OK;
        // A null QString is an empty text here, as in run(); any other null is NULL.
        if (value.isNull() && value.typeId() != QMetaType::QString) {
            status = sqlite3_bind_null(statement, at);
        } else if (value.typeId() == QMetaType::Double) {
            status = sqlite3_bind_double(statement, at, value.toDouble());
        } else if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong ||
                   value.typeId() == QMetaType::UInt || value.typeId() == QMetaType::Bool) {
            status = sqlite3_bind_int64(statement, at, value.toLongLong());
        } else if (value.typeId() == QMetaType::QByteArray) {
            const QByteArray bytes = value.toByteArray();
            status =
                sqlite3_bind_blob64(statement, at, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
        } else {
            const QByteArray text = value.toString().toUtf8();
            status = sqlite3_bind_text64(statement, at, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                         SQLITE_UTF8);
        }
        if (status != SQLITE_OK)
            failStatement(handle, sql);
    }
}

PGconn* postgresHandle(const QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    // The driver declares the handle's type by libpq's struct name or by its typedef.
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
        throw StorageError(QStringLiteral("PostgreSQL bağlantısı açık değil"));
    return *static_cast<PGconn* const*>(handle.constData());
}

// The statement with its '?' placeholders numbered as PostgreSQL's $1, $2...; a '?' in quoted
// text or a quoted name stays.
QByteArray numberedPlaceholders(const QString& sql)
{
    const QByteArray text = sql.toUtf8();
    QByteArray numbered;
    numbered.reserve(text.size() + 16);
    char quote = 0;
    int next = 0;
    for (const char c : text) {
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '?') {
            numbered += '$' + QByteArray::number(++next);
            continue;
        }
        numbered += c;
    }
    return numbered;
}

// Values in libpq's form: text (UTF-8, numbers that read back equal), bytes as binary, NULL as none.
struct PostgresValues {
    explicit PostgresValues(const QVariantList& values, const QString& sql)
    {
        texts.reserve(size_t(values.size()));
        for (const QVariant& value : values) {
            int format = 0;
            if (value.isNull() && value.typeId() != QMetaType::QString) {
                texts.emplace_back();
            } else if (value.typeId() == QMetaType::QString) {
                const QString string = value.toString();
                // PostgreSQL keeps no NUL in a text.
                if (string.contains(QChar(0)))
                    throw StorageError(QStringLiteral("Metin NUL karakteri içeriyor: %1").arg(sql));
                texts.push_back(string.isNull() ? QByteArray("") : string.toUtf8());
            } else if (value.typeId() == QMetaType::Double) {
                char digits[32];
                const auto written = std::to_chars(std::begin(digits), std::end(digits), value.toDouble());
                texts.emplace_back(digits, written.ptr - digits);
            } else if (value.typeId() == QMetaType::Bool) {
                texts.emplace_back(value.toBool() ? "1" : "0");
            } else if (value.typeId() == QMetaType::QByteArray) {
                texts.push_back(value.toByteArray());
                format = 1;
            } else if (value.typeId() == QMetaType::QDateTime) {
                texts.push_back(value.toDateTime().toString(Qt::ISODateWithMs).toUtf8());
            } else {
                texts.push_back(value.toString().toUtf8());
            }
            formats.push_back(format);
        }
        for (const QByteArray& text : texts) {
            pointers.push_back(text.isNull() ? nullptr : text.constData());
            lengths.push_back(int(text.size()));
        }
    }
    int count() const { return int(texts.size()); }

    std::vector<QByteArray> texts;
    std::vector<const char*> pointers;
    std::vector<int> lengths;
    std::vector<int> formats;
};

[[noreturn]] void failPostgres(PGresult* result, PGconn* connection, const QString& what, const QString& sql)
{
    const QString message =
        QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(connection)).trimmed();
    PQclear(result);
    throw StorageError(QStringLiteral("Veritabanı komutu %1: %2 (%3)").arg(what, message, sql));
}

// Takes the answer of a read transaction's COMMIT sent without waiting for it, before anything
// else runs on the connection. Nothing was written, so a failure leaves nothing to report; a lost
// connection shows on the next statement.
void settlePostgres(const QSqlDatabase& db)
{
    StatementCache* cache = cacheOf(db);
    if (!cache || !cache->commitSent)
        return;
    cache->commitSent = false;
    PGconn* connection = postgresHandle(db);
    while (PGresult* result = PQgetResult(connection))
        PQclear(result);
}

// A transaction statement on PostgreSQL, straight through libpq: the driver's query object costs
// more than the statement.
void controlPostgres(const QSqlDatabase& db, const char* sql)
{
    settlePostgres(db);
    PGconn* connection = postgresHandle(db);
    PGresult* result = PQexec(connection, sql);
    if (PQresultStatus(result) != PGRES_COMMAND_OK && PQresultStatus(result) != PGRES_TUPLES_OK)
        failPostgres(result, connection, QStringLiteral("çalışmadı"), QString::fromLatin1(sql));
    PQclear(result);
}

// Opens a PostgreSQL connection again after its server ended it; its prepared statements are gone.
void reopenPostgres(QSqlDatabase db)
{
    StatementCache* cache = cacheOf(db);
    const QString location = cache ? cache->location : db.databaseName();
    if (cache)
        cache->clear();
    db.close();
    if (!db.open())
        throw StorageError(QStringLiteral("PostgreSQL veritabanına yeniden bağlanılamadı (%1): %2")
                               .arg(location, db.lastError().text().trimmed()));
    controlPostgres(db, "SET client_min_messages = warning");
}

bool lostPostgres(const QSqlDatabase& db)
{
    return PQstatus(postgresHandle(db)) == CONNECTION_BAD;
}

// Sends the statements that start the transaction on their own, before a statement that cannot
// go with them. A connection the server ended is opened again once: nothing ran in it yet.
void startPostgres(const QSqlDatabase& db)
{
    StatementCache* cache = cacheOf(db);
    if (!cache || cache->starting.empty())
        return;
    const std::vector<const char*> starting = std::exchange(cache->starting, {});
    for (bool again = false;; again = true) {
        try {
            for (const char* sql : starting)
                controlPostgres(db, sql);
            return;
        } catch (const StorageError&) {
            if (again || !lostPostgres(db))
                throw;
            reopenPostgres(db);
        }
    }
}

// How a statement on PostgreSQL is planned: prepared once per connection with the plan PostgreSQL
// chooses for it (custom plans for the first runs, then maybe one for any values); planned for its
// values on every run; or prepared once and run with one plan for any values from the first run.
enum class Planning { Chosen, EachRun, OneForAny };

// The results of the statements sent in one pipeline, up to its sync; the statement's result
// (the one of `wanted`) or a failure.
PGresult* pipelineResult(PGconn* connection, int statements, int wanted, const QString& sql)
{
    PGresult* kept = nullptr;
    PGresult* failed = nullptr;
    for (int i = 0; i < statements; ++i) {
        while (PGresult* result = PQgetResult(connection)) {
            const ExecStatusType status = PQresultStatus(result);
            if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK && !failed)
                failed = result;
            else if (i == wanted && !kept)
                kept = result;
            else
                PQclear(result);
        }
    }
    PGresult* sync = PQgetResult(connection);
    const bool synced = PQresultStatus(sync) == PGRES_PIPELINE_SYNC;
    PQclear(sync);
    const bool left = synced && PQexitPipelineMode(connection);
    if (failed || !left) {
        PQclear(kept);
        failPostgres(failed, connection, QStringLiteral("çalışmadı"), sql);
    }
    return kept;
}

// Runs `sql` on the driver's connection through libpq, prepared once per connection when the
// cache keeps it; the whole result, in text form, or `asSent` its first row alone, the rest to be
// taken one by one. The statements that start the transaction, and the setting of a plan for any
// values, go with it in one round trip (libpq's pipeline mode), where rows come only as a whole.
PGresult* runPostgresOnce(const QSqlDatabase& db, const QString& sql, const PostgresValues& bound, Planning planning,
                          bool asSent)
{
    PGconn* connection = postgresHandle(db);
    StatementCache* connectionCache = cacheOf(db);
    StatementCache* cache = planning == Planning::EachRun ? nullptr : connectionCache;
    QByteArray name = cache ? cache->postgresName(sql) : QByteArray();
    if (name.isEmpty() && cache && bound.count() > 0 && !(name = cache->newPostgresName()).isEmpty()) {
        PGresult* prepared = PQprepare(connection, name.constData(), numberedPlaceholders(sql).constData(), 0, nullptr);
        if (PQresultStatus(prepared) != PGRES_COMMAND_OK)
            failPostgres(prepared, connection, QStringLiteral("hazırlanamadı"), sql);
        PQclear(prepared);
        cache->keepPostgres(sql, name);
    }
    std::vector<const char*> before =
        connectionCache ? std::exchange(connectionCache->starting, {}) : std::vector<const char*>();
    const bool generic = planning == Planning::OneForAny && !name.isEmpty();
    if (generic)
        before.push_back("SET LOCAL plan_cache_mode = force_generic_plan");
    const auto send = [&] {
        return name.isEmpty()
                   ? PQsendQueryParams(connection, numberedPlaceholders(sql).constData(), bound.count(), nullptr,
                                       bound.pointers.data(), bound.lengths.data(), bound.formats.data(), 0)
                   : PQsendQueryPrepared(connection, name.constData(), bound.count(), bound.pointers.data(),
                                         bound.lengths.data(), bound.formats.data(), 0);
    };
    PGresult* result = nullptr;
    if (before.empty()) {
        if (!send())
            failPostgres(nullptr, connection, QStringLiteral("gönderilemedi"), sql);
        if (asSent && PQsetSingleRowMode(connection)) {
            // The first row; the rest follow one result each. With no row the result has ended.
            result = PQgetResult(connection);
            if (PQresultStatus(result) == PGRES_SINGLE_TUPLE)
                return result;
        }
        // The statement's one result, as PQexec would take it.
        while (PGresult* next = PQgetResult(connection)) {
            PQclear(result);
            result = next;
        }
    } else {
        bool sent = PQenterPipelineMode(connection);
        for (const char* statement : before)
            sent = sent && PQsendQueryParams(connection, statement, 0, nullptr, nullptr, nullptr, nullptr, 0);
        sent = sent && send();
        if (generic)
            sent = sent && PQsendQueryParams(connection, "SET LOCAL plan_cache_mode = DEFAULT", 0, nullptr, nullptr,
                                             nullptr, nullptr, 0);
        sent = sent && PQpipelineSync(connection);
        if (!sent) {
            PQexitPipelineMode(connection);
            failPostgres(nullptr, connection, QStringLiteral("gönderilemedi"), sql);
        }
        result = pipelineResult(connection, int(before.size()) + (generic ? 2 : 1), int(before.size()), sql);
    }
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
        failPostgres(result, connection, QStringLiteral("çalışmadı"), sql);
    return result;
}

// The same, once more on a connection opened again when the server had ended it before the
// transaction's first statement.
PGresult* runPostgres(const QSqlDatabase& db, const QString& sql, const QVariantList& values,
                      Planning planning = Planning::Chosen, bool asSent = false)
{
    settlePostgres(db);
    const PostgresValues bound(values, sql);
    StatementCache* cache = cacheOf(db);
    const std::vector<const char*> starting = cache ? cache->starting : std::vector<const char*>();
    try {
        return runPostgresOnce(db, sql, bound, planning, asSent);
    } catch (const StorageError&) {
        if (starting.empty() || !lostPostgres(db))
            throw;
    }
    reopenPostgres(db);
    cache->starting = starting;
    return runPostgresOnce(db, sql, bound, planning, asSent);
}

// A cell of PostgreSQL's text form as a number; a boolean is t or f, an empty or NULL cell 0.
double postgresReal(const char* text, int length)
{
    if (length == 1 && (*text == 't' || *text == 'f'))
        return *text == 't' ? 1 : 0;
    double value = 0;
    std::from_chars(text, text + length, value);
    return value;
}

qint64 postgresInteger(const char* text, int length)
{
    qint64 value = 0;
    const auto [end, error] = std::from_chars(text, text + length, value);
    if (error == std::errc() && end == text + length)
        return value;
    return qRound64(postgresReal(text, length)); // a decimal, as the driver's conversion rounds it
}

} // namespace

Rows::Rows(const QString& sql, pg_result* result)
    : m_sql(sql)
    , m_result(result)
    , m_rowCount(PQntuples(result))
{
    const char* changed = PQcmdTuples(result);
    m_changed = *changed ? QByteArray(changed).toLongLong() : 0;
}

Rows Storage::rowsPlannedEachRun(QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    if (engineOf(db) == Engine::SQLite)
        return rows(db, sql, values);
    return Rows(sql, runPostgres(db, sql, values, Planning::EachRun));
}

Rows Storage::rowsAsSent(QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    if (engineOf(db) == Engine::SQLite)
        return rows(db, sql, values);
    // The statements that start the transaction go first on their own: rows come one by one only
    // outside a pipeline.
    startPostgres(db);
    PGresult* first = runPostgres(db, sql, values, Planning::Chosen, true);
    return Rows(sql, first, PQresultStatus(first) == PGRES_SINGLE_TUPLE ? postgresHandle(db) : nullptr);
}

Rows Storage::rowsPlannedOnce(QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    if (engineOf(db) == Engine::SQLite)
        return rows(db, sql, values);
    return Rows(sql, runPostgres(db, sql, values, Planning::OneForAny));
}

Rows Storage::rows(QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    if (engineOf(db) != Engine::SQLite)
        return Rows(sql, runPostgres(db, sql, values));
    Rows rows;
    rows.m_sql = sql;
    sqlite3* handle = sqliteHandle(db);
    StatementCache* cache = cacheOf(db);
    if (cache && !cache->open())
        cache = nullptr;
    rows.m_statement = cache ? cache->takeNative(sql) : nullptr;
    if (!rows.m_statement) {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v3(handle, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &rows.m_statement,
                               nullptr) != SQLITE_OK) {
            sqlite3_finalize(rows.m_statement);
            rows.m_statement = nullptr;
            throw StorageError(QStringLiteral("Veritabanı komutu hazırlanamadı: %1 (%2)")
                                   .arg(QString::fromUtf8(sqlite3_errmsg(handle)), sql));
        }
        rows.m_owned = !(cache && cache->keepNative(sql, rows.m_statement));
    }
    bind(handle, rows.m_statement, sql, values);
    return rows;
}

qint64 Storage::change(QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    if (engineOf(db) != Engine::SQLite)
        return rows(db, sql, values).m_changed;
    Rows r = rows(db, sql, values);
    while (r.next()) {
    }
    return sqlite3_changes64(sqliteHandle(db));
}

Rows::Rows(const QString& sql, pg_result* first, pg_conn* sending)
    : Rows(sql, first)
{
    m_sending = sending;
}

Rows::Rows(Rows&& other) noexcept
    : m_statement(std::exchange(other.m_statement, nullptr))
    , m_owned(other.m_owned)
    , m_sql(std::move(other.m_sql))
    , m_result(std::exchange(other.m_result, nullptr))
    , m_row(other.m_row)
    , m_rowCount(other.m_rowCount)
    , m_changed(other.m_changed)
    , m_sending(std::exchange(other.m_sending, nullptr))
    , m_done(other.m_done)
{
}

namespace {

// Takes what is left of a result sent row by row, so that the connection can run the next
// statement; the first failure among it, if any.
PGresult* drainPostgres(PGconn* connection)
{
    PGresult* failed = nullptr;
    while (PGresult* result = PQgetResult(connection)) {
        const ExecStatusType status = PQresultStatus(result);
        if (!failed && status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK)
            failed = result;
        else
            PQclear(result);
    }
    return failed;
}

} // namespace

Rows::~Rows()
{
    if (m_statement && m_owned)
        sqlite3_finalize(m_statement);
    PQclear(m_result);
    if (m_sending)
        PQclear(drainPostgres(m_sending));
}

bool Rows::nextSent()
{
    PQclear(std::exchange(m_result, nullptr));
    PGconn* connection = std::exchange(m_sending, nullptr);
    PGresult* result = PQgetResult(connection);
    const ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_SINGLE_TUPLE) {
        m_result = result;
        m_sending = connection;
        m_row = 0;
        m_rowCount = 1;
        return true;
    }
    m_rowCount = 0;
    if (status == PGRES_TUPLES_OK) {
        PQclear(result);
        result = drainPostgres(connection);
        if (!result)
            return false;
    } else {
        PQclear(drainPostgres(connection));
    }
    failPostgres(result, connection, QStringLiteral("çalışmadı"), m_sql);
}

bool Rows::next()
{
    if (!m_statement) {
        if (m_row + 1 < m_rowCount) {
            ++m_row;
            return true;
        }
        return m_sending && nextSent();
    }
    // A statement stepped past its end would start again.
    if (m_done)
        return false;
    switch (sqlite3_step(m_statement)) {
    case SQLITE_ROW:
        return true;
    case SQLITE_DONE:
        m_done = true;
        return false;
    default:
        failStatement(sqlite3_db_handle(m_statement), m_sql);
    }
}

Rows::Cell Rows::cell(int column) const
{
    Cell cell;
    if (m_result) {
        cell.m_text = nullptr;
        cell.m_length = 0;
        if (!PQgetisnull(m_result, m_row, column)) {
            cell.m_text = PQgetvalue(m_result, m_row, column);
            cell.m_length = PQgetlength(m_result, m_row, column);
        }
    } else {
        // One call into the engine per cell; the value's own accessors take no lock, and the
        // statement is this thread's alone.
        cell.m_value = sqlite3_column_value(m_statement, column);
    }
    return cell;
}

bool Rows::Cell::isNull() const
{
    return m_length == kSqlite ? sqlite3_value_type(m_value) == SQLITE_NULL : m_text == nullptr;
}

qint64 Rows::Cell::integer() const
{
    if (m_length == kSqlite)
        return sqlite3_value_int64(m_value);
    return m_text ? postgresInteger(m_text, m_length) : 0;
}

double Rows::Cell::real() const
{
    if (m_length == kSqlite)
        return sqlite3_value_double(m_value);
    return m_text ? postgresReal(m_text, m_length) : 0;
}

namespace {

QByteArrayView sqliteText(sqlite3_value* value)
{
    // The pointer first, then its length, as the engine asks.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return QByteArrayView(bytes, sqlite3_value_bytes(value));
}

} // namespace

QByteArrayView Rows::Cell::text() const
{
    if (m_length == kSqlite)
        return sqliteText(m_value);
    return QByteArrayView(m_text, m_length);
}

QByteArrayView Rows::text(int column) const
{
    if (m_result)
        return cell(column).text();
    return sqliteText(sqlite3_column_value(m_statement, column));
}

QString Rows::string(int column) const
{
    return QString::fromUtf8(text(column));
}

void Storage::begin(QSqlDatabase& db, bool writing, bool durable)
{
    StatementCache* cache = cacheOf(db);
    if (m_engine == Engine::SQLite) {
        // The connection commits with a wait for the disk; a log-only write leaves it out.
        if (!durable)
            execute(db, "PRAGMA synchronous=NORMAL");
        try {
            execute(db, writing ? "BEGIN IMMEDIATE" : "BEGIN");
        } catch (...) {
            if (!durable)
                execute(db, "PRAGMA synchronous=FULL");
            throw;
        }
        if (cache)
            cache->begin();
        return;
    }
    // Readers see one snapshot, as a SQLite read transaction does; writers wait for each other.
    // The statements go with the transaction's first one.
    settlePostgres(db);
    std::vector<const char*> starting{writing ? "BEGIN" : "BEGIN ISOLATION LEVEL REPEATABLE READ"};
    if (writing)
        starting.push_back(kTakeWriteLock);
    if (writing && !durable)
        starting.push_back("SET LOCAL synchronous_commit = off");
    if (!cache) {
        for (const char* sql : starting)
            controlPostgres(db, sql);
        return;
    }
    cache->starting = std::move(starting);
    cache->begin();
}

bool Storage::reopenIfLost(QSqlDatabase& db)
{
    if (m_engine != Engine::PostgreSQL || !lostPostgres(db))
        return false;
    reopenPostgres(db);
    return true;
}

void Storage::startStatements(QSqlDatabase& db)
{
    if (StatementCache* cache = cacheOf(db))
        cache->begin();
}

void Storage::endStatements(QSqlDatabase& db)
{
    if (StatementCache* cache = cacheOf(db))
        cache->end();
}

namespace {

// Resets the statements of the transaction that ends; false when on PostgreSQL nothing ran in it,
// so that it never started there and there is nothing to end.
bool endTransactionStatements(const QSqlDatabase& db)
{
    StatementCache* cache = cacheOf(db);
    if (!cache)
        return true;
    cache->end();
    if (cache->starting.empty())
        return true;
    cache->starting.clear();
    return false;
}

} // namespace

void Storage::commit(QSqlDatabase& db, bool writing, bool durable)
{
    if (!endTransactionStatements(db))
        return;
    StatementCache* cache = cacheOf(db);
    if (engineOf(db) != Engine::SQLite) {
        // A reader's COMMIT only ends its snapshot: the call goes on while it travels, and its
        // answer is taken before the connection's next statement.
        if (!writing && cache && PQsendQuery(postgresHandle(db), "COMMIT")) {
            cache->commitSent = true;
            return;
        }
        controlPostgres(db, "COMMIT");
        return;
    }
    execute(db, "COMMIT");
    if (!durable)
        execute(db, "PRAGMA synchronous=FULL");
}

void Storage::rollback(QSqlDatabase& db, bool durable)
{
    if (!endTransactionStatements(db))
        return;
    if (engineOf(db) == Engine::SQLite) {
        try {
            execute(db, "ROLLBACK");
        } catch (const StorageError&) {
            // Nothing to roll back: the failed statement ended the transaction already.
        }
        if (!durable) {
            try {
                execute(db, "PRAGMA synchronous=FULL");
            } catch (const StorageError&) {
                // Called on the way out of a failure, which stays the one reported.
            }
        }
        return;
    }
    try {
        controlPostgres(db, "ROLLBACK");
    } catch (const StorageError&) {
        // The connection was lost: the server rolled back already.
    }
}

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

qint32 Storage::addRepresentative(const Representative& r)
{
    return write([&](QSqlDatabase& db) {
        return insertRow(db, QStringLiteral("saticilar"), QStringLiteral("SATICINO"), r.no,
                         {QStringLiteral("ADI"), QStringLiteral("TELEFON"), QStringLiteral("MAIL")},
                         {r.name, r.phone, r.mail});
    });
}

qint32 Storage::addCustomerAccount(const CustomerAccount& a)
{
    return write([&](QSqlDatabase& db) {
        return insertRow(db, QStringLiteral("cariler"), QStringLiteral("CARINO"), a.no,
                         QStringLiteral("CARIKOD CARIADI ADRES1 ADRES2 ILCE SEHIR ULKE TEL1 TEL2 GSM FAX1 FAX2 EMAIL"
                                        " VERGIDAIRESI VERGINO YETKILI ANAGRUP ALTGRUP OZELKOD SATICINO")
                             .split(QLatin1Char(' ')),
                         {a.code,    a.name,      a.address1, a.address2,    a.district,
                          a.city,    a.country,   a.phone1,   a.phone2,      a.mobile,
                          a.fax1,    a.fax2,      a.mail,     a.taxOffice,   a.taxNumber,
                          a.contact, a.mainGroup, a.subGroup, a.specialCode, orNull(a.representative)});
    });
}

qint32 Storage::addUser(const User& u)
{
    return write([&](QSqlDatabase& db) {
        return insertRow(db, QStringLiteral("kullanicilar"), QStringLiteral("SIRANO"), u.no,
                         QStringLiteral("ADI SIFRE AKTIF MUSTERITIPI MAIL CARINO SATICINO").split(QLatin1Char(' ')),
                         {u.name, isPasswordHash(u.password) ? u.password : hashPassword(u.password), u.active, u.type,
                          u.mail, orNull(u.account), orNull(u.representative)});
    });
}

void Storage::registerInstallation(const QString& computerId, qint32 userNo)
{
    write([&](QSqlDatabase& db) {
        run(db,
            QStringLiteral("INSERT INTO kurulumlar (BILGISAYARID, KULLANICI, KAYITZAMANI) VALUES (?, ?, ?)"
                           " ON CONFLICT (BILGISAYARID) DO UPDATE SET KULLANICI = excluded.KULLANICI,"
                           " KAYITZAMANI = excluded.KAYITZAMANI"),
            {computerId, userNo, now()});
    });
}

std::optional<qint32> Storage::userNoByName(const QString& name)
{
    return read([&](QSqlDatabase& db) -> std::optional<qint32> {
        QSqlQuery q =
            run(db, QStringLiteral("SELECT SIRANO FROM kullanicilar WHERE ADI = ? ORDER BY SIRANO LIMIT 1"), {name});
        if (!q.next())
            return std::nullopt;
        return q.value(0).toInt();
    });
}

bool Storage::hasUsers()
{
    return read([](QSqlDatabase& db) { return run(db, QStringLiteral("SELECT 1 FROM kullanicilar LIMIT 1")).next(); });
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
        QSqlQuery q = run(db, QStringLiteral("SELECT ICERIK FROM kurulum_dosyalari ORDER BY SIRANO DESC LIMIT 1"));
        if (!q.next())
            return std::nullopt;
        return q.value(0).toByteArray();
    });
}

std::optional<TSonucBilgisi> Storage::sessionFor(const QString& computerId)
{
    return read([&](QSqlDatabase& db) { return findSession(db, computerId); });
}

TSonucBilgisi Storage::loginRecord(const QString& computerId, const QString& remoteAddress)
{
    return writeLog([&](QSqlDatabase& db) {
        TSonucBilgisi record;
        if (const auto found = findSession(db, computerId)) {
            record = *found;
        } else {
            record.FBILGISAYARID = computerId;
            record.FVersion = readClientVersion(db);
        }
        insertSessionLog(db, QStringLiteral("giris"), record, remoteAddress);
        return record;
    });
}

void Storage::logSession(const QString& event, const TSonucBilgisi& record, const QString& remoteAddress)
{
    writeLog([&](QSqlDatabase& db) { insertSessionLog(db, event, record, remoteAddress); });
}

QVector<SessionLogEntry> Storage::sessionLog()
{
    return read([](QSqlDatabase& db) {
        QSqlQuery q = run(db, QStringLiteral("SELECT SIRANO, OLAY, ZAMAN, UZAKADRES, VARMI, BILGISAYARID, KULLANICI,"
                                             " ADI, AKTIF, MUSTERITIPI, KULLANICIMAIL, CARINO, CARIKOD, CARIADI,"
                                             " SATICINO, SATICIADI, SATICITELEFON, SATICIMAIL, BILGISAYARADI,"
                                             " BILGISAYARKULLANICI, DISIP, ICIP, SURUM"
                                             " FROM oturum_kayitlari ORDER BY SIRANO"));
        QVector<SessionLogEntry> entries;
        while (q.next()) {
            SessionLogEntry e;
            e.no = q.value(0).toLongLong();
            e.event = q.value(1).toString();
            e.time = QDateTime::fromString(q.value(2).toString(), Qt::ISODateWithMs);
            e.remoteAddress = q.value(3).toString();
            TSonucBilgisi& r = e.record;
            r.FVarmi = q.value(4).toInt() != 0;
            r.FBILGISAYARID = q.value(5).toString();
            r.FSirano = q.value(6).toInt();
            r.FADI = q.value(7).toString();
            r.FAKTIF = q.value(8).toInt();
            r.FMusteriTipi = q.value(9).toInt();
            r.FKullanicimail = q.value(10).toString();
            r.FCARINO = q.value(11).toInt();
            r.Fcarikod = q.value(12).toString();
            r.FCariAdi = q.value(13).toString();
            r.FSaticiNo = q.value(14).toInt();
            r.FSaticiAdi = q.value(15).toString();
            r.FSaticiTelefon = q.value(16).toString();
            r.FSaticiMail = q.value(17).toString();
            r.FBilgiSayarAdi = q.value(18).toString();
            r.FBilgisayarKullanici = q.value(19).toString();
            r.FDisip = q.value(20).toString();
            r.FIcip = q.value(21).toString();
            r.FVersion = q.value(22).toInt();
            entries.append(e);
        }
        return entries;
    });
}

QString storedTime(qint64 msecsSinceEpoch)
{
    // Days to a civil date in the proleptic Gregorian calendar, by 400-year eras.
    const qint64 days = msecsSinceEpoch >= 0 ? msecsSinceEpoch / 86400000 : (msecsSinceEpoch - 86399999) / 86400000;
    const qint64 inDay = msecsSinceEpoch - days * 86400000;
    const qint64 z = days + 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 dayOfEra = z - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 mp = (5 * dayOfYear + 2) / 153;
    const int day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    const qint64 year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    if (year < 0 || year > 9999)
        return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::UTC).toString(Qt::ISODateWithMs);
    char text[24];
    const auto put = [&text](int at, qint64 value, int width) {
        for (int i = width - 1; i >= 0; --i, value /= 10)
            text[at + i] = char('0' + value % 10);
    };
    put(0, year, 4);
    text[4] = '-';
    put(5, month, 2);
    text[7] = '-';
    put(8, day, 2);
    text[10] = 'T';
    put(11, inDay / 3600000, 2);
    text[13] = ':';
    put(14, inDay / 60000 % 60, 2);
    text[16] = ':';
    put(17, inDay / 1000 % 60, 2);
    text[19] = '.';
    put(20, inDay % 1000, 3);
    text[23] = 'Z';
    return QString::fromLatin1(text, 24);
}

QString now()
{
    return storedTime(QDateTime::currentMSecsSinceEpoch());
}

QVariant orNull(qint32 number)
{
    return number == 0 ? QVariant() : QVariant(number);
}

} // namespace velmora::server
