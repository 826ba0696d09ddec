#include "engine_paths.h"

#include "statement_cache.h"
#include "storage.h"

#include <QSqlDriver>

#include <mutex>

namespace velmora::server {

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

[[noreturn]] void failSqlite(sqlite3* handle, const QString& sql)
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

void executeSqlite(const QSqlDatabase& db, const char* sql)
{
    sqlite3* handle = sqliteHandle(db);
    StatementCache* cache = cacheOf(db);
    sqlite3_stmt* statement = cache ? cache->control(handle, sql) : nullptr;
    const int status = statement ? sqlite3_step(statement) : sqlite3_exec(handle, sql, nullptr, nullptr, nullptr);
    if (statement)
        sqlite3_reset(statement);
    if (status != SQLITE_OK && status != SQLITE_DONE)
        failSqlite(handle, QString::fromLatin1(sql));
}

void bindSqlite(sqlite3* handle, sqlite3_stmt* statement, const QString& sql, const QVariantList& values)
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
            failSqlite(handle, sql);
    }
}

} // namespace velmora::server
