#pragma once

#include "access_rule.h"
#include "method_table.h"

#include "records/kayitlar.h"

#include <QString>
#include <QVariant>

#include <utility>

namespace velmora::server {

// Who calls a method that carries the session record: the session's user as the access rule found
// him in the database, and the record, whose user and computer the rule has checked to be the
// session's and whose account to be one he may see. The record's other fields are not trusted.
struct Caller {
    SessionUser user;
    TSonucBilgisi record;
    bool representative() const { return user.isRepresentative(); }
    // The account he acts for: a dealer's own, the one a representative chose (0 while none).
    qint32 account() const { return representative() ? record.FCARINO : user.account; }
};

// The caller of a method whose session record is parameter `ordinal`; 400 when it is missing.
Caller callerOf(const CallContext& call, int ordinal);

// SQL condition on the account column `carino` for the accounts the caller may see, with its
// value: a representative's customers, or a dealer's own account.
std::pair<QString, QVariant> visibleAccounts(const Caller& c, const QString& carino);

} // namespace velmora::server
