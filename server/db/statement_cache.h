#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringView>

#include <sqlite3.h>

#include <atomic>
#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velmora::server {

// A second handle on the same prepared statement and its result. Qt deprecates copying a query
// because both handles then see every later run; the cache below wants exactly that and hands out
// a statement only while nothing else reads it.
inline QSqlQuery sharedQuery(const QSqlQuery& query)
{
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    return QSqlQuery(query);
    QT_WARNING_POP
}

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

// This thread's statement cache of the connection `db`; nothing for a connection without one.
StatementCache* cacheOf(const QSqlDatabase& db);
// Registers and forgets the cache of this thread's connection `name`; the Storage owns it.
void addStatementCache(const QString& name, StatementCache* cache);
void dropStatementCache(const QString& name);

} // namespace velmora::server
