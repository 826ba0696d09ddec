#pragma once

// The statements that go past QtSql to each engine's own library on the driver's connection:
// shared by the storage's own files, not for use outside server/db.

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <libpq-fe.h>
#include <sqlite3.h>

namespace velmora::server {

// --- SQLite -------------------------------------------------------------------------------------

// Process-wide settings, before SQLite starts.
void configureSqlite();
sqlite3* sqliteHandle(const QSqlDatabase& db);
[[noreturn]] void failSqlite(sqlite3* handle, const QString& sql);
// A transaction statement on SQLite, straight to the engine and prepared once per connection:
// the driver would prepare it anew each time.
void executeSqlite(const QSqlDatabase& db, const char* sql);
// Binds `values` to a SQLite statement: a null QString as an empty text, any other null as NULL.
void bindSqlite(sqlite3* handle, sqlite3_stmt* statement, const QString& sql, const QVariantList& values);

// --- PostgreSQL ---------------------------------------------------------------------------------

PGconn* postgresHandle(const QSqlDatabase& db);
[[noreturn]] void failPostgres(PGresult* result, PGconn* connection, const QString& what, const QString& sql);
// Takes the answer of a read transaction's COMMIT sent without waiting for it.
void settlePostgres(const QSqlDatabase& db);
// A transaction statement on PostgreSQL, straight through libpq.
void controlPostgres(const QSqlDatabase& db, const char* sql);
// Opens a PostgreSQL connection again after its server ended it; its prepared statements are gone.
void reopenPostgres(QSqlDatabase db);
bool lostPostgres(const QSqlDatabase& db);
// Sends the statements that start the transaction on their own, before a statement that cannot
// go with them.
void startPostgres(const QSqlDatabase& db);

// How a statement on PostgreSQL is planned: prepared once per connection with the plan PostgreSQL
// chooses for it (custom plans for the first runs, then maybe one for any values); planned for its
// values on every run; or prepared once and run with one plan for any values from the first run.
enum class Planning { Chosen, EachRun, OneForAny };

// Runs `sql` through libpq: the whole result in text form, or `asSent` its first row alone, the
// rest to be taken one by one. A connection the server ended before the transaction's first
// statement is opened again once.
PGresult* runPostgres(const QSqlDatabase& db, const QString& sql, const QVariantList& values,
                      Planning planning = Planning::Chosen, bool asSent = false);
// Takes what is left of a result sent row by row; the first failure among it, if any.
PGresult* drainPostgres(PGconn* connection);

} // namespace velmora::server
