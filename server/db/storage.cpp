#include "storage.h"

#include "engine_paths.h"
#include "statement_cache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSqlError>

#include <atomic>
#include <map>
#include <utility>
#include <vector>

namespace velmora::server {

namespace {

std::atomic<quint64> nextStorageId{1};
std::atomic<quint64> nextConnectionSerial{1};

// Writers take this transaction-level advisory lock on PostgreSQL, one at a time as SQLite's
// BEGIN IMMEDIATE lets them.
constexpr const char* kTakeWriteLock = "SELECT pg_advisory_xact_lock(24283042013991489)"; // 0x56454c4d4f5241, "VELMORA"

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
        dropStatementCache(name);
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
        addStatementCache(name, m_statements.back().get());
    }
    names.emplace(m_id, name);
    return QSqlDatabase::database(name, false);
}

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

void Storage::begin(QSqlDatabase& db, bool writing, bool durable)
{
    StatementCache* cache = cacheOf(db);
    if (m_engine == Engine::SQLite) {
        // The connection commits with a wait for the disk; a log-only write leaves it out.
        if (!durable)
            executeSqlite(db, "PRAGMA synchronous=NORMAL");
        try {
            executeSqlite(db, writing ? "BEGIN IMMEDIATE" : "BEGIN");
        } catch (...) {
            if (!durable)
                executeSqlite(db, "PRAGMA synchronous=FULL");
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
    executeSqlite(db, "COMMIT");
    if (!durable)
        executeSqlite(db, "PRAGMA synchronous=FULL");
}

void Storage::rollback(QSqlDatabase& db, bool durable)
{
    if (!endTransactionStatements(db))
        return;
    if (engineOf(db) == Engine::SQLite) {
        try {
            executeSqlite(db, "ROLLBACK");
        } catch (const StorageError&) {
            // Nothing to roll back: the failed statement ended the transaction already.
        }
        if (!durable) {
            try {
                executeSqlite(db, "PRAGMA synchronous=FULL");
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
