#include "statement_cache.h"

namespace velmora::server {

namespace {

// This thread's statement caches by connection name; each cache belongs to its Storage.
thread_local std::unordered_map<QString, StatementCache*> statementCaches;

} // namespace

StatementCache* cacheOf(const QSqlDatabase& db)
{
    if (statementCaches.empty())
        return nullptr;
    const auto found = statementCaches.find(db.connectionName());
    return found == statementCaches.end() ? nullptr : found->second;
}

void addStatementCache(const QString& name, StatementCache* cache)
{
    statementCaches[name] = cache;
}

void dropStatementCache(const QString& name)
{
    statementCaches.erase(name);
}

} // namespace velmora::server
