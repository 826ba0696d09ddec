#include "engine_paths.h"

#include "statement_cache.h"
#include "storage.h"

#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>

#include <charconv>
#include <iterator>
#include <utility>
#include <vector>

namespace velmora::server {

PGconn* postgresHandle(const QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    // The driver declares the handle's type by libpq's struct name or by its typedef.
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
        throw StorageError(QStringLiteral("PostgreSQL bağlantısı açık değil"));
    return *static_cast<PGconn* const*>(handle.constData());
}

namespace {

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

} // namespace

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

namespace {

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

} // namespace

// The same, once more on a connection opened again when the server had ended it before the
// transaction's first statement.
PGresult* runPostgres(const QSqlDatabase& db, const QString& sql, const QVariantList& values, Planning planning,
                      bool asSent)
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

} // namespace velmora::server
