#include "session_methods.h"

#include "access_rule.h"
#include "method_table.h"
#include "server/db/schema_session.h"
#include "server/db/storage.h"

#include "records/kayitlar.h"
#include "records/yontem_katalogu.h"

#include <QDateTime>
#include <QSqlQuery>

namespace velmora::server {

namespace {

// Failed logins and unknown computers from one address within the window; past the limit the
// address is refused until the window has moved on, without holding a worker.
constexpr int kFailedLoginLimit = 10;
constexpr qint64 kFailedLoginWindowSeconds = 10 * 60;

QString windowStart()
{
    return QDateTime::currentDateTimeUtc().addSecs(-kFailedLoginWindowSeconds).toString(Qt::ISODateWithMs);
}

void refuseWhenGuessing(Storage& storage, const QString& address)
{
    const int failures = storage.read([&](QSqlDatabase& db) {
        QSqlQuery q =
            Storage::run(db, QStringLiteral("SELECT COUNT(*) FROM giris_denemeleri WHERE UZAKADRES = ? AND ZAMAN > ?"),
                         {address, windowStart()});
        return q.next() ? q.value(0).toInt() : 0;
    });
    if (failures >= kFailedLoginLimit)
        throw CallError(429, QStringLiteral("TooManyAttempts"),
                        QStringLiteral("Çok sayıda hatalı giriş denemesi yapıldı: lütfen %1 dakika sonra tekrar "
                                       "deneyiniz")
                            .arg(kFailedLoginWindowSeconds / 60));
}

void recordFailure(Storage& storage, const QString& address)
{
    storage.write([&](QSqlDatabase& db) {
        Storage::run(db, QStringLiteral("DELETE FROM giris_denemeleri WHERE ZAMAN < ?"), {windowStart()});
        Storage::run(db, QStringLiteral("INSERT INTO giris_denemeleri (UZAKADRES, ZAMAN) VALUES (?, ?)"),
                     {address, now()});
    });
}

QString storedPassword(Storage& storage, qint32 user)
{
    return storage.read([&](QSqlDatabase& db) {
        QSqlQuery q = Storage::run(db, QStringLiteral("SELECT SIFRE FROM kullanicilar WHERE SIRANO = ?"), {user});
        return q.next() ? q.value(0).toString() : QString();
    });
}

MethodAnswer loginAnswer(const TSonucBilgisi& record, const QString& token, GirisDurumu outcome)
{
    return CallAnswer{velmora::encodeRecord(&record), {token, static_cast<int>(outcome)}};
}

// The login: checks the name and password of the user registered for the computer and opens a
// session. A refusal says why and carries only what the client needs to route the user: the
// identifier, whether the computer is known and the current client version. Every lookup goes to
// the session log.
MethodAnswer OturumAc(const CallContext& call)
{
    const QString computerId = call.text(0);
    const QString name = call.text(1);
    const QString password = call.text(2);
    Storage& storage = call.storage();
    refuseWhenGuessing(storage, call.remoteAddress());

    const TSonucBilgisi found = storage.loginRecord(computerId, call.remoteAddress());
    TSonucBilgisi refused;
    refused.FVarmi = found.FVarmi;
    refused.FBILGISAYARID = computerId;
    refused.FVersion = found.FVersion;
    if (!found.FVarmi) {
        recordFailure(storage, call.remoteAddress());
        return loginAnswer(refused, {}, GirisDurumu::BilinmeyenBilgisayar);
    }
    // The password is checked even for a wrong name, so that the answer takes as long either way.
    const bool passwordRight = verifyPassword(storedPassword(storage, found.FSirano), password);
    if (found.FADI != name || !passwordRight) {
        recordFailure(storage, call.remoteAddress());
        return loginAnswer(refused, {}, found.FADI != name ? GirisDurumu::YanlisAd : GirisDurumu::YanlisSifre);
    }
    if (found.FAKTIF != 1)
        return loginAnswer(refused, {}, GirisDurumu::PasifHesap);
    const QString token = sessions::open(storage, found.FSirano, computerId, call.remoteAddress());
    return loginAnswer(found, token, GirisDurumu::Tamam);
}

// The session record of the computer the session was opened on, without the password.
MethodAnswer BuyukGetir(const CallContext& call)
{
    const TSonucBilgisi bilgi = call.storage().loginRecord(call.text(0), call.remoteAddress());
    return CallAnswer{velmora::encodeRecord(&bilgi), {}};
}

// Ends the session and records the logout with the session record the client sends.
MethodAnswer CikisGonder(const CallContext& call)
{
    const auto bilgi = call.record<TSonucBilgisi>(0);
    if (!bilgi)
        throw CallError::badRequest(QStringLiteral("TServerMethods1.CikisGonder: oturum bilgisi (bilgi) boş olamaz"));
    sessions::close(call.storage(), call.sessionToken());
    call.storage().logSession(QStringLiteral("cikis"), *bilgi, call.remoteAddress());
    return CallAnswer{QJsonValue::Null, {}};
}

} // namespace

void addSessionMethods(MethodTable& table)
{
    table.add(QStringLiteral("OturumAc"), OturumAc);
    table.add(QStringLiteral("BuyukGetir"), BuyukGetir);
    table.add(QStringLiteral("CikisGonder"), CikisGonder);
}

} // namespace velmora::server
