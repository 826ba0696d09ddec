#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace velmora::server {

// One schema step: the open sessions, each under the digest of its token, and the failed logins
// by remote address, which slow down guessing.
QStringList sessionSchema();

// A password as it is stored: an Argon2id hash with its own salt and limits.
QString hashPassword(const QString& password);
// Whether `password` matches the stored hash; false for a value that is no hash.
bool verifyPassword(const QString& stored, const QString& password);
bool isPasswordHash(const QString& stored);
// Replaces every password still stored as plain text by its hash.
void hashPlainPasswords(QSqlDatabase& db);

} // namespace velmora::server
