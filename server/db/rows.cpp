/*
 * Wraps one query's result for SQLite or PostgreSQL behind Rows, so callers step with next() and
 * read columns through cell(), text() or string() without knowing the engine. The Storage
 * functions here choose the engine. SQLite statements come from a per-connection StatementCache or
 * are prepared here, then stepped lazily. PostgreSQL results arrive whole, or one row at a time
 * when rowsAsSent leaves the connection in m_sending. Cells point into the current row, so read
 * them before the next call to next().
 */
#include "storage.h"

#include "engine_paths.h"
#include "statement_cache.h"

#include <charconv>
#include <utility>

namespace velmora::server {

namespace {

// A cell of PostgreSQL's text form as a number; a boolean is t or f, an empty or NULL cell 0.
double postgresReal(const char* text, int length)
{
    // PostgreSQL sends a boolean in text form as a single t or f, which from_chars cannot read:
    // "t" gives 1 and "f" gives 0.
    if (length == 1 && (*text == 't' || *text == 'f'))
        return *text == 't' ? 1 : 0;
    double value = 0;
    // A failed parse leaves value at 0, so empty or non-numeric text gives 0, and characters after
    // a number are ignored: "2.5x" gives 2.5.
    std::from_chars(text, text + length, value);
    return value;
}

// The integer reading is used only when the whole cell parsed: "42" gives 42, while "12.6" stops
// at the dot, goes through postgresReal and rounds to 13, and "t" becomes 1 the same way.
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
    // PQcmdTuples gives an empty string for commands that report no count, such as CREATE TABLE,
    // so those count as 0; "3" after an UPDATE of three rows gives 3.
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
    // A single-row first result keeps the connection so next() can fetch more; any other status
    // leaves m_sending null, so next() reads only first.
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
    // A cache that exists but is not open counts as none, so the statement is prepared and owned
    // here.
    if (cache && !cache->open())
        cache = nullptr;
    rows.m_statement = cache ? cache->takeNative(sql) : nullptr;
    if (!rows.m_statement) {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v3(handle, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &rows.m_statement,
                               nullptr) != SQLITE_OK) {
            // sqlite3_finalize accepts the null handle a failed prepare leaves; the pointer is
            // cleared before the error is thrown.
            sqlite3_finalize(rows.m_statement);
            rows.m_statement = nullptr;
            throw StorageError(QStringLiteral("Veritabanı komutu hazırlanamadı: %1 (%2)")
                                   .arg(QString::fromUtf8(sqlite3_errmsg(handle)), sql));
        }
        // If keepNative takes the statement, the cache keeps it and the destructor leaves it
        // alone; with no cache or a refusal, this Rows finalizes it.
        rows.m_owned = !(cache && cache->keepNative(sql, rows.m_statement));
    }
    bindSqlite(handle, rows.m_statement, sql, values);
    return rows;
}

qint64 Storage::change(QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    if (engineOf(db) != Engine::SQLite)
        return rows(db, sql, values).m_changed;
    Rows r = rows(db, sql, values);
    // Stepping to SQLITE_DONE finishes the statement, so sqlite3_changes64 then counts the rows
    // that this INSERT, UPDATE or DELETE changed on the connection.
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

Rows::~Rows()
{
    if (m_statement && m_owned)
        sqlite3_finalize(m_statement);
    PQclear(m_result);
    // A Rows dropped before its last single-row result still passes the connection to
    // drainPostgres and clears what that returns.
    if (m_sending)
        PQclear(drainPostgres(m_sending));
}

bool Rows::nextSent()
{
    // The previous single row is freed first. m_sending goes back only when another row arrives,
    // so the destructor drains only a connection still mid-stream.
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
    // In single-row mode a zero-row PGRES_TUPLES_OK closes the stream. A null from drainPostgres
    // then ends the rows, and anything it returns is passed on as the failure.
    if (status == PGRES_TUPLES_OK) {
        PQclear(result);
        result = drainPostgres(connection);
        if (!result)
            return false;
    } else {
        // On an error status the remaining results are drained and discarded, and the error result
        // itself goes to failPostgres.
        PQclear(drainPostgres(connection));
    }
    failPostgres(result, connection, QStringLiteral("çalışmadı"), m_sql);
}

bool Rows::next()
{
    if (!m_statement) {
        // A whole PostgreSQL result is walked by index; once its rows run out, more can come only
        // from a connection still sending.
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
        failSqlite(sqlite3_db_handle(m_statement), m_sql);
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
    // The SQLite branch of cell() leaves m_length at its initial value, and the accessors compare
    // it with kSqlite to choose the engine; a PostgreSQL length is a byte count.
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

} // namespace velmora::server
