#pragma once

#include "records/kayitlar.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVector>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <vector>

struct sqlite3_stmt;
struct sqlite3_value;
struct pg_conn;
struct pg_result;

namespace velmora::server {

// The database could not be opened, or a statement failed.
class StorageError : public std::runtime_error {
public:
    explicit StorageError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

// A sales representative (satici).
struct Representative {
    qint32 no = 0; // 0: the database assigns one
    QString name;
    QString phone;
    QString mail;
};

// A customer account (cari) of the distributor.
struct CustomerAccount {
    qint32 no = 0; // CARINO; 0: the database assigns one
    QString code;  // CARIKOD, unique
    QString name;
    QString address1;
    QString address2;
    QString district;
    QString city;
    QString country;
    QString phone1;
    QString phone2;
    QString mobile;
    QString fax1;
    QString fax2;
    QString mail;
    QString taxOffice;
    QString taxNumber;
    QString contact;
    QString mainGroup;
    QString subGroup;
    QString specialCode;
    qint32 representative = 0; // SATICINO, 0: none
};

// A user of the ordering client. Types 1 and 2 are representatives, 3 and 4 dealers.
struct User {
    qint32 no = 0; // SIRANO; 0: the database assigns one
    QString name;
    QString password;
    qint32 active = 1;
    qint32 type = 3;
    QString mail;
    qint32 account = 0;        // CARINO, 0: none (representatives choose one after login)
    qint32 representative = 0; // SATICINO of a representative user, 0: the account's representative
};

// One line of the session log: a login lookup or a logout.
struct SessionLogEntry {
    qint64 no = 0;
    QString event; // "giris" or "cikis"
    QDateTime time;
    QString remoteAddress;
    TSonucBilgisi record; // every field but the password, which is never stored
};

// The two database engines. Statements are written once where both accept them; the few
// places where they differ ask the connection's engine (see the dialect helpers below).
enum class Engine {
    SQLite,
    PostgreSQL,
};

Engine engineOf(const QSqlDatabase& db);

// Where a PostgreSQL database is, read from a URL such as
// postgresql://user:password@host:5432/velmora. The host may be a socket folder, written
// percent-encoded (postgresql://postgres@%2Ftmp%2Fsock/velmora) or as a host= query item; other
// query items (sslmode, connect_timeout, ...) go to the client library as they are.
struct PostgresLocation {
    QString host; // name, address or socket folder; empty: the client library's default
    int port = -1;
    QString user;
    QString password;
    QString database;
    QStringList options; // key=value
    // Throws StorageError for a text that is no usable postgresql:// URL.
    static PostgresLocation parse(const QString& url);
    // The URL without its password, for messages.
    QString display() const;
    // The URL with every part, the host as a host= query item.
    QString url() const;
};

// Opens a PostgreSQL connection under `connectionName`; throws StorageError with the reason
// when the driver is missing or the server cannot be reached.
QSqlDatabase openPostgres(const QString& connectionName, const PostgresLocation& location);

// A moment (milliseconds since 1970) as it is stored: ISO 8601 in UTC with milliseconds.
QString storedTime(qint64 msecsSinceEpoch);
// The current time as it is stored.
QString now();

// 0 stands for "none" in the API and NULL in the database.
QVariant orNull(qint32 number);

// --- Dialect helpers ---------------------------------------------------------------------------

// A schema statement (CREATE TABLE, ALTER TABLE) written for SQLite, in the other engine's words:
// REAL is DOUBLE PRECISION (PostgreSQL's REAL has 4 bytes), BLOB is BYTEA, an INTEGER PRIMARY KEY
// that the database assigns is an identity column, and TEXT compares byte by byte (COLLATE "C") as
// in SQLite.
QString schemaSql(Engine engine, const QString& sqliteStatement);

// Inserts one row and returns the key the row got: `id` when it is not 0, else the database's
// next one. On PostgreSQL an explicit key moves the identity's sequence past it, so that later
// rows without a key do not collide with it.
qint32 insertRow(QSqlDatabase& db, const QString& table, const QString& keyColumn, qint32 id,
                 const QStringList& columns, const QVariantList& values);

// After rows with explicit keys: moves the key's sequence past the largest key (PostgreSQL only).
void syncKeySequence(QSqlDatabase& db, const QString& table, const QString& keyColumn);

class StatementCache;

// The rows of one query read cell by cell by position as they are stored, through each engine's
// own library: on SQLite its statement, on PostgreSQL a statement prepared by libpq on the
// driver's connection and its result in text form. Both are prepared once per connection, and no
// cell goes through a QVariant or a UTF-16 copy. A text is UTF-8 and stays valid until the next
// row. Errors throw StorageError.
class Rows {
public:
    Rows(Rows&& other) noexcept;
    Rows& operator=(Rows&&) = delete;
    ~Rows();

    // One cell of the current row, fetched once however many of its forms are read; valid until
    // the next row.
    class Cell {
    public:
        bool isNull() const;
        qint64 integer() const;
        double real() const;
        // No bytes at all (a null data pointer) for a NULL, and on SQLite for an empty blob.
        QByteArrayView text() const;

    private:
        friend class Rows;
        // Sixteen bytes, so that a cell comes back in registers.
        union {
            sqlite3_value* m_value = nullptr; // SQLite
            const char* m_text;               // PostgreSQL: the cell's text; none for a null cell
        };
        int m_length = kSqlite; // PostgreSQL: the text's length
        static constexpr int kSqlite = -1;
    };

    bool next();
    Cell cell(int column) const;
    bool isNull(int column) const { return cell(column).isNull(); }
    qint64 integer(int column) const { return cell(column).integer(); }
    double real(int column) const { return cell(column).real(); }
    QByteArrayView text(int column) const; // as cell(column).text(), in one call
    QString string(int column) const;      // the text as a QString

private:
    friend class Storage;
    Rows() = default;
    Rows(const QString& sql, pg_result* result); // a PostgreSQL result, owned from now on
    // A PostgreSQL result sent row by row: its first row (or its end), the rest to come from `sending`.
    Rows(const QString& sql, pg_result* first, pg_conn* sending);
    bool nextSent();

    sqlite3_stmt* m_statement = nullptr;
    bool m_owned = false; // not kept by the connection's cache: finalized here
    QString m_sql;        // for messages
    pg_result* m_result = nullptr;
    int m_row = -1;
    int m_rowCount = 0;
    qint64 m_changed = 0;         // rows a PostgreSQL data change touched
    pg_conn* m_sending = nullptr; // the connection still sending the rows, one result each
    bool m_done = false;          // SQLite: the statement has given its last row
};

// The server's database: SQLite in one folder, or a PostgreSQL database. Every thread that uses a
// Storage gets its own connection; statements are parameterised and every write runs in one
// transaction, writers one at a time on both engines.
class Storage {
public:
    static constexpr const char* fileName = "velmora.sqlite";
    static constexpr int schemaVersion = 1;

    // Opens or creates the SQLite database in `folder` (created when missing) and brings its schema
    // up to date. Throws StorageError.
    explicit Storage(const QString& folder);
    // Opens the PostgreSQL database at `location` (it must exist) and brings its schema up to date.
    // Throws StorageError.
    explicit Storage(const PostgresLocation& location);
    ~Storage();
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;

    Engine engine() const { return m_engine; }
    // The SQLite file, or the PostgreSQL URL without its password.
    QString filePath() const { return m_file; }
    // SQLite's page cache for each connection opened from now on, in MiB. A search over a large
    // catalogue reads tens of MiB of the full-text index and stock rows; with a smaller cache it
    // reads the same pages again within one statement.
    static constexpr int defaultPageCacheMiB = 64;
    void setPageCache(int mebibytes) { m_pageCacheMiB = mebibytes; }

    // Demo and test data; each returns the number the row got.
    qint32 addRepresentative(const Representative& representative);
    qint32 addCustomerAccount(const CustomerAccount& account);
    qint32 addUser(const User& user);
    // Registers a computer identifier to a user, replacing an earlier registration.
    void registerInstallation(const QString& computerId, qint32 userNo);
    std::optional<qint32> userNoByName(const QString& name);
    bool hasUsers();

    QString setting(const QString& key, const QString& fallback = {});
    void setSetting(const QString& key, const QString& value);
    qint32 clientVersion();
    void setClientVersion(qint32 version);

    // The installer that GET /exe/VelmoraSetup.exe hands out: the newest one stored.
    void storeInstaller(const QString& name, qint32 version, const QByteArray& bytes);
    std::optional<QByteArray> currentInstaller();

    // The session record of the user registered for a computer, with the current client version;
    // nothing when the computer is unknown.
    std::optional<TSonucBilgisi> sessionFor(const QString& computerId);
    // What BuyukGetir answers for a computer, logged as a login in the same transaction: the
    // user's record, or FVarmi false with the identifier and the current client version.
    TSonucBilgisi loginRecord(const QString& computerId, const QString& remoteAddress);
    void logSession(const QString& event, const TSonucBilgisi& record, const QString& remoteAddress);
    QVector<SessionLogEntry> sessionLog();

    // This thread's connection.
    QSqlDatabase connection();

    // Runs `work` in a read (deferred) or write (immediate) transaction on this thread's
    // connection; rolls back when it throws.
    template <class F> auto read(F&& work) -> std::invoke_result_t<F, QSqlDatabase&>
    {
        return inTransaction(false, std::forward<F>(work));
    }
    template <class F> auto write(F&& work) -> std::invoke_result_t<F, QSqlDatabase&>
    {
        return inTransaction(true, std::forward<F>(work));
    }
    // A write of log lines alone: its commit does not wait for the disk, so a power cut may lose
    // the last such lines (never half of one, nor anything a durable write committed).
    template <class F> auto writeLog(F&& work) -> std::invoke_result_t<F, QSqlDatabase&>
    {
        return inTransaction(true, std::forward<F>(work), false);
    }
    // Runs `work` with each of its statements on its own, outside a transaction: for reads that need
    // no common snapshot, such as a session check. PostgreSQL is spared the round trips of BEGIN and
    // COMMIT. When the database server has ended this thread's connection, it is opened again and
    // `work`, which must only read, runs once more.
    template <class F> auto readEach(F&& work) -> std::invoke_result_t<F, QSqlDatabase&>
    {
        QSqlDatabase db = connection();
        for (bool again = false;; again = true) {
            startStatements(db);
            try {
                if constexpr (std::is_void_v<std::invoke_result_t<F, QSqlDatabase&>>) {
                    work(db);
                    endStatements(db);
                    return;
                } else {
                    auto result = work(db);
                    endStatements(db);
                    return result;
                }
            } catch (const StorageError&) {
                endStatements(db);
                if (again || !reopenIfLost(db))
                    throw;
            } catch (...) {
                endStatements(db);
                throw;
            }
        }
    }

    // Prepares and runs one statement with positional values; throws StorageError. Inside read()
    // and write() a statement is prepared once per connection and kept for the transactions after.
    static QSqlQuery run(QSqlDatabase& db, const QString& sql, const QVariantList& values = {});
    // The same for a query whose rows the hot paths read without conversions.
    static Rows rows(QSqlDatabase& db, const QString& sql, const QVariantList& values = {});
    // The same, planned for its values on every run on PostgreSQL (libpq's unnamed statement in the
    // one round trip), where a plan kept for any values may read far more than one for these.
    static Rows rowsPlannedEachRun(QSqlDatabase& db, const QString& sql, const QVariantList& values);
    // The same, run on PostgreSQL with the one plan for any values that its connection keeps from the
    // first run on, where planning would cost more than the statement. Inside read() or write().
    static Rows rowsPlannedOnce(QSqlDatabase& db, const QString& sql, const QVariantList& values);
    // The same, read on PostgreSQL row by row as the server sends them, so that the first rows are
    // used while the server still makes the rest: for many rows read straight through. Nothing else
    // may run on the connection until they are read or the Rows is gone.
    static Rows rowsAsSent(QSqlDatabase& db, const QString& sql, const QVariantList& values);
    // A data change by the same route; returns the number of rows it changed.
    static qint64 change(QSqlDatabase& db, const QString& sql, const QVariantList& values = {});

private:
    template <class F>
    auto inTransaction(bool writing, F&& work, bool durable = true) -> std::invoke_result_t<F, QSqlDatabase&>
    {
        QSqlDatabase db = connection();
        // SQLite lets one connection write at a time. This process's writers take turns here and
        // the next one starts as soon as the one before ends, where on the database's lock they
        // would poll with growing sleeps. Recursive, so a nested transaction fails as before
        // rather than waiting for itself.
        std::unique_lock<QRecursiveMutex> turn(m_writeTurn, std::defer_lock);
        if (writing && m_engine == Engine::SQLite)
            turn.lock();
        begin(db, writing, durable);
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<F, QSqlDatabase&>>) {
                work(db);
                commit(db, writing, durable);
            } else {
                auto result = work(db);
                commit(db, writing, durable);
                return result;
            }
        } catch (...) {
            rollback(db, durable);
            throw;
        }
    }
    void begin(QSqlDatabase& db, bool writing, bool durable = true);
    static void startStatements(QSqlDatabase& db);
    static void endStatements(QSqlDatabase& db);
    // Opens a PostgreSQL connection again when its server ended it; false when it was not lost.
    bool reopenIfLost(QSqlDatabase& db);
    static void commit(QSqlDatabase& db, bool writing, bool durable = true);
    static void rollback(QSqlDatabase& db, bool durable = true);
    void migrate();

    quint64 m_id;
    Engine m_engine = Engine::SQLite;
    PostgresLocation m_postgres;
    QString m_file;
    std::atomic<int> m_pageCacheMiB = defaultPageCacheMiB;
    QMutex m_mutex;
    QRecursiveMutex m_writeTurn;
    QStringList m_connections;
    std::vector<std::unique_ptr<StatementCache>> m_statements; // one per connection
};

} // namespace velmora::server
