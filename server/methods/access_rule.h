#pragma once

#include <QJsonArray>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <chrono>
#include <optional>
#include <utility>

struct UzakYontem;

namespace velmora::server {

class Storage;

// The user of an open session, as the database knows him now.
struct SessionUser {
    qint32 user = 0;
    qint32 type = 0;           // 1, 2: representative; 3, 4: dealer
    qint32 account = 0;        // a dealer's own account
    qint32 representative = 0; // a representative's own number
    QString computerId;
    bool isRepresentative() const { return type == 1 || type == 2; }
};

// Sessions live in the database, so that every server process on it serves the same dealers.
// The table keeps a digest of each token, never the token itself.
namespace sessions {

// Opens a session for `user` and returns its token.
QString open(Storage& storage, qint32 user, const QString& computerId, const QString& remoteAddress);
void close(Storage& storage, const QString& token);

} // namespace sessions

// The one access rule of every remote method, applied before its handler runs: a method that does
// not come before the login needs an open session, and every account the call names (directly, or
// through a basket line, an order, an order line, an account movement, the session record or the
// computer identifier) must be visible to the session's user, for reading and writing alike.
// Returns the session's user (nothing for a method before the login); throws CallError 401 or 403.
std::optional<SessionUser> authorize(Storage& storage, const UzakYontem& method, const QJsonArray& params,
                                     const QString& token, std::chrono::seconds idleLimit);

// Methods that are called before there is a session: the login and the new-account request.
bool comesBeforeLogin(const QString& method);

// SQL condition on the account column `carino` for the accounts a user may see, with its value:
// a representative's customers, or a dealer's own account.
std::pair<QString, QVariant> visibleAccountCondition(bool representative, qint32 representativeNo, qint32 account,
                                                     const QString& carino);

} // namespace velmora::server
