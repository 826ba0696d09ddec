#include "access_rule.h"

#include "method_table.h"
#include "server/db/storage.h"

#include "records/kayitlar.h"
#include "records/yontem_katalogu.h"
#include "wire/wire_codec.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHash>
#include <QRandomGenerator>

#include <algorithm>
#include <array>

namespace velmora::server {

namespace {

using namespace std::chrono_literals;

// The longest idle limit the server takes (--session-idle).
constexpr std::chrono::seconds kLongestIdle = 7 * 24h;

// What a parameter names, and so which account it belongs to.
enum class Names {
    Account,       // an account number (CARINO)
    SessionRecord, // the session record: its user and computer must be the session's, its account visible
    Computer,      // a computer identifier: the session's own
    User,          // a user number: the session's own
    BasketLine,    // sepet.SIRANO
    Order,         // siparisler.IDNO
    OrderLine,     // siparis_satirlari.SIRANO
    Movement,      // cari_hareketler.IDNO: an invoice, collection or payment
};

struct Named {
    int ordinal;
    Names what;
};

// The parameters of each method that name an account. A method missing here names none: it needs
// a session only.
const QHash<QString, QVector<Named>>& namedParameters()
{
    using N = Names;
    static const QHash<QString, QVector<Named>> table{
        {QStringLiteral("BuyukGetir"), {{0, N::Computer}}},
        {QStringLiteral("CikisGonder"), {{0, N::SessionRecord}}},
        {QStringLiteral("MobilCariBilgisiGetir"), {{0, N::Account}, {1, N::Computer}}},
        {QStringLiteral("MailGonserCariNormal"), {{0, N::Computer}}},
        {QStringLiteral("StokAraVelmora2"), {{1, N::SessionRecord}}},
        {QStringLiteral("SepetVer2"), {{0, N::Account}}},
        {QStringLiteral("SepetEkle2"), {{0, N::SessionRecord}, {1, N::Account}}},
        {QStringLiteral("SepetGuncelle2"), {{0, N::SessionRecord}, {1, N::Account}, {10, N::BasketLine}}},
        {QStringLiteral("SepetSatirSil"), {{0, N::SessionRecord}, {1, N::BasketLine}}},
        {QStringLiteral("SepetHepsiniSil"), {{0, N::SessionRecord}}},
        {QStringLiteral("SepetSecimGuncelle"), {{0, N::BasketLine}}},
        {QStringLiteral("SiparisKaydet"), {{0, N::SessionRecord}, {1, N::Account}}},
        {QStringLiteral("OncekiSiparisler"), {{0, N::Account}}},
        {QStringLiteral("CariEkstreVer"), {{0, N::Account}}},
        {QStringLiteral("YenilerVer2"), {{0, N::Account}}},
        {QStringLiteral("KampanyaliVer2"), {{0, N::Account}}},
        {QStringLiteral("SiparisAyrintisi2"), {{0, N::Account}, {1, N::Order}}},
        {QStringLiteral("SiparisAytintisiDip"), {{0, N::Account}, {1, N::Order}}},
        {QStringLiteral("FaturaGetir"), {{0, N::Account}, {1, N::Movement}}},
        {QStringLiteral("FaturaAltGetir"), {{0, N::Movement}}},
        {QStringLiteral("Tahsilat"), {{0, N::Movement}}},
        {QStringLiteral("TumSiparislerVer"), {{0, N::Account}}},
        {QStringLiteral("BakiyelerVer2"), {{0, N::Account}}},
        {QStringLiteral("BakiyeDuzenle"), {{0, N::SessionRecord}, {2, N::OrderLine}, {3, N::OrderLine}}},
        {QStringLiteral("BakiyeDegistir"), {{0, N::SessionRecord}, {2, N::OrderLine}, {3, N::OrderLine}}},
        {QStringLiteral("BakiyeFiyatDegistir"), {{0, N::SessionRecord}, {2, N::OrderLine}, {3, N::OrderLine}}},
        {QStringLiteral("CariAra"), {{0, N::SessionRecord}}},
        {QStringLiteral("CariSepetVer"), {{0, N::SessionRecord}}},
        {QStringLiteral("SepetSayisi"), {{0, N::SessionRecord}}},
        {QStringLiteral("TusSonuclariVer"), {{0, N::SessionRecord}}},
        {QStringLiteral("RaporGetir"), {{2, N::User}, {3, N::Account}}},
        {QStringLiteral("BalonGetir"), {{0, N::SessionRecord}}},
    };
    return table;
}

CallError notLoggedIn()
{
    return CallError(401, QStringLiteral("Unauthorized"),
                     QStringLiteral("Oturum açık değil ya da süresi doldu: lütfen programa yeniden giriş yapınız"));
}

CallError forbidden(const QString& message)
{
    return CallError(403, QStringLiteral("Forbidden"), message);
}

QString digestOf(const QString& token)
{
    return QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString timeAgo(std::chrono::seconds age)
{
    return storedTime(QDateTime::currentMSecsSinceEpoch() - qint64(age.count()) * 1000);
}

bool maySee(QSqlDatabase& db, const SessionUser& u, qint32 account)
{
    const auto [condition, value] =
        visibleAccountCondition(u.isRepresentative(), u.representative, u.account, QStringLiteral("CARINO"));
    return Storage::rows(db, QStringLiteral("SELECT 1 FROM cariler WHERE CARINO = ? AND ") + condition,
                         {account, value})
        .next();
}

// The account a row belongs to; nothing when there is no such row.
std::optional<qint32> ownerOf(QSqlDatabase& db, Names what, qint32 key)
{
    QString sql;
    switch (what) {
    case Names::BasketLine:
        sql = QStringLiteral("SELECT CARINO FROM sepet WHERE SIRANO = ?");
        break;
    case Names::Order:
        sql = QStringLiteral("SELECT CARINO FROM siparisler WHERE IDNO = ?");
        break;
    case Names::OrderLine:
        sql = QStringLiteral("SELECT o.CARINO FROM siparis_satirlari l JOIN siparisler o ON o.IDNO = l.IDNO"
                             " WHERE l.SIRANO = ?");
        break;
    case Names::Movement:
        sql = QStringLiteral("SELECT CARINO FROM cari_hareketler WHERE IDNO = ?");
        break;
    default:
        return std::nullopt;
    }
    Rows r = Storage::rows(db, sql, {key});
    if (!r.next())
        return std::nullopt;
    return qint32(r.integer(0));
}

void checkNamed(QSqlDatabase& db, const SessionUser& u, const Named& named, const QJsonValue& value)
{
    const auto requireAccount = [&](qint32 account) {
        // 0 names no account.
        if (account != 0 && !maySee(db, u, account))
            throw forbidden(QStringLiteral("Bu cariye erişim yetkiniz yok: %1").arg(account));
    };
    switch (named.what) {
    case Names::Account:
        requireAccount(wire::toInt32(value, QStringLiteral("carino")));
        return;
    case Names::Computer:
        if (wire::toText(value, QStringLiteral("idsi")) != u.computerId)
            throw forbidden(QStringLiteral("Başka bir bilgisayarın kaydına erişim yetkiniz yok"));
        return;
    case Names::User:
        if (wire::toInt32(value, QStringLiteral("idno")) != u.user)
            throw forbidden(QStringLiteral("Başka bir kullanıcı adına işlem yetkiniz yok"));
        return;
    case Names::SessionRecord: {
        std::optional<TSonucBilgisi> record;
        try {
            record = velmora::decodeRecord<TSonucBilgisi>(value);
        } catch (const WireError&) {
            return; // the handler answers the unreadable record
        }
        if (!record)
            return;
        if (record->FSirano != u.user || record->FBILGISAYARID != u.computerId)
            throw forbidden(QStringLiteral("Oturum bilgisi bu oturumun kullanıcısına ait değil"));
        requireAccount(record->FCARINO);
        return;
    }
    case Names::BasketLine:
    case Names::Order:
    case Names::OrderLine:
    case Names::Movement: {
        const auto owner = ownerOf(db, named.what, wire::toInt32(value, QStringLiteral("sirano")));
        if (owner && !maySee(db, u, *owner))
            throw forbidden(QStringLiteral("Bu kayda erişim yetkiniz yok"));
        return;
    }
    }
}

} // namespace

std::pair<QString, QVariant> visibleAccountCondition(bool representative, qint32 representativeNo, qint32 account,
                                                     const QString& carino)
{
    if (representative)
        return {QStringLiteral("%1 IN (SELECT CARINO FROM cariler WHERE SATICINO = ?)").arg(carino), representativeNo};
    return {QStringLiteral("%1 = ?").arg(carino), account};
}

bool comesBeforeLogin(const QString& method)
{
    return method == QLatin1String("OturumAc") || method == QLatin1String("MailGonserCari");
}

namespace sessions {

QString open(Storage& storage, qint32 user, const QString& computerId, const QString& remoteAddress)
{
    std::array<quint32, 8> random{};
    QRandomGenerator::system()->fillRange(random.data(), random.size());
    const QString token =
        QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(random.data()), sizeof random)
                                .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    const QString at = now();
    storage.write([&](QSqlDatabase& db) {
        // Sessions unused for longer than the longest idle limit are gone for good.
        Storage::run(db, QStringLiteral("DELETE FROM oturumlar WHERE SONKULLANIM < ?"), {timeAgo(kLongestIdle)});
        Storage::run(db,
                     QStringLiteral("INSERT INTO oturumlar (ANAHTAR, KULLANICI, BILGISAYARID, UZAKADRES, ACILIS,"
                                    " SONKULLANIM) VALUES (?, ?, ?, ?, ?, ?)"),
                     {digestOf(token), user, computerId, remoteAddress, at, at});
    });
    return token;
}

namespace {

// The session of the token digest `key` while it is open and used within `idleLimit`, with the
// time it was last used.
std::optional<std::pair<SessionUser, QString>> lookUp(QSqlDatabase& db, const QString& key,
                                                      std::chrono::seconds idleLimit)
{
    Rows r = Storage::rows(
        db,
        QStringLiteral("SELECT k.SIRANO, k.MUSTERITIPI, COALESCE(k.CARINO, 0), COALESCE(k.SATICINO, 0),"
                       " o.BILGISAYARID, o.SONKULLANIM"
                       " FROM oturumlar o"
                       " JOIN kullanicilar k ON k.SIRANO = o.KULLANICI"
                       " JOIN kurulumlar i ON i.BILGISAYARID = o.BILGISAYARID AND i.KULLANICI = o.KULLANICI"
                       " WHERE o.ANAHTAR = ? AND o.SONKULLANIM > ? AND k.AKTIF = 1"),
        {key, timeAgo(idleLimit)});
    if (!r.next())
        return std::nullopt;
    return std::pair{SessionUser{qint32(r.integer(0)), qint32(r.integer(1)), qint32(r.integer(2)), qint32(r.integer(3)),
                                 r.string(4)},
                     r.string(5)};
}

// The time of last use is written at most once a minute, so that calls stay readers.
void noteUse(Storage& storage, const QString& key, const QString& lastUse, std::chrono::seconds idleLimit)
{
    if (lastUse >= timeAgo(std::min<std::chrono::seconds>(60s, idleLimit / 2)))
        return;
    storage.write([&](QSqlDatabase& db) {
        Storage::run(db, QStringLiteral("UPDATE oturumlar SET SONKULLANIM = ? WHERE ANAHTAR = ?"), {now(), key});
    });
}

} // namespace

void close(Storage& storage, const QString& token)
{
    if (token.isEmpty())
        return;
    storage.write([&](QSqlDatabase& db) {
        Storage::run(db, QStringLiteral("DELETE FROM oturumlar WHERE ANAHTAR = ?"), {digestOf(token)});
    });
}

} // namespace sessions

std::optional<SessionUser> authorize(Storage& storage, const UzakYontem& method, const QJsonArray& params,
                                     const QString& token, std::chrono::seconds idleLimit)
{
    const QString name = QLatin1String(method.ad);
    if (comesBeforeLogin(name))
        return std::nullopt;
    if (token.isEmpty())
        throw notLoggedIn();
    // The session, then the accounts the call names; each check a statement of its own.
    const QString key = digestOf(token);
    const auto named = namedParameters().constFind(name);
    const auto found = storage.readEach([&](QSqlDatabase& db) {
        auto session = sessions::lookUp(db, key, idleLimit);
        if (session && named != namedParameters().constEnd()) {
            for (const Named& n : *named)
                checkNamed(db, session->first, n, params.at(n.ordinal));
        }
        return session;
    });
    if (!found)
        throw notLoggedIn();
    sessions::noteUse(storage, key, found->second, idleLimit);
    return found->first;
}

} // namespace velmora::server
