#include "caller.h"

namespace velmora::server {

Caller callerOf(const CallContext& call, int ordinal)
{
    const auto record = call.record<TSonucBilgisi>(ordinal);
    if (!record)
        throw CallError::badRequest(
            QStringLiteral("TServerMethods1.%1: oturum bilgisi boş olamaz").arg(QLatin1String(call.method().ad)));
    // Every method that carries the record needs a session, so the access rule has found its user.
    return Caller{*call.sessionUser(), *record};
}

std::pair<QString, QVariant> visibleAccounts(const Caller& c, const QString& carino)
{
    return visibleAccountCondition(c.representative(), c.user.representative, c.user.account, carino);
}

} // namespace velmora::server
