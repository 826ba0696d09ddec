#include "history_methods.h"

#include "method_table.h"
#include "server/db/storage.h"

#include "records/mobilstokunit.h"
#include "rules/number_format.h"
#include "wire/wire_codec.h"

#include <QSqlQuery>

namespace velmora::server {

namespace {

// --- Customer details and mail -------------------------------------------------------------

// The account of the user registered for the computer (or `sirano`, which the access rule has
// checked), with the user's name and mail and the account's totals; never the password. Null for an
// unknown computer.
MethodAnswer MobilCariBilgisiGetir(const CallContext& call)
{
    const qint32 sirano = call.int32(0);
    const QString computerId = call.text(1);
    const auto session = call.storage().sessionFor(computerId);
    if (!session)
        return CallAnswer{QJsonValue::Null, {}};
    return call.storage().read([&](QSqlDatabase& db) {
        TMobilCariBilgisi r;
        r.FBILGISAYARID = computerId;
        r.FKULLANICIADI = session->FADI;
        r.FMAIL = session->FKullanicimail;
        r.FSATICIADI = session->FSaticiAdi;
        r.FSATICITELEFON = session->FSaticiTelefon;
        r.FSATICIMAIL = session->FSaticiMail;
        qint32 account = session->FCARINO;
        if (sirano > 0)
            account = sirano;
        QSqlQuery q = Storage::run(
            db,
            QStringLiteral("SELECT c.CARINO, c.CARIKOD, c.CARIADI, c.ADRES1, c.ADRES2, c.ILCE, c.SEHIR, c.ULKE,"
                           " c.TEL1, c.TEL2, c.GSM, c.FAX1, c.FAX2, c.EMAIL, c.VERGIDAIRESI, c.VERGINO, c.YETKILI,"
                           " c.ANAGRUP, c.ALTGRUP, c.OZELKOD,"
                           " COALESCE((SELECT SUM(BORC) FROM cari_hareketler h WHERE h.CARINO = c.CARINO), 0),"
                           " COALESCE((SELECT SUM(ALACAK) FROM cari_hareketler h WHERE h.CARINO = c.CARINO), 0)"
                           " FROM cariler c WHERE c.CARINO = ?"),
            {account});
        if (q.next()) {
            r.FCARINO = q.value(0).toInt();
            r.FCARIKOD = q.value(1).toString();
            r.FCARIADI = q.value(2).toString();
            r.FADRES1 = q.value(3).toString();
            r.FADRES2 = q.value(4).toString();
            r.FILCE = q.value(5).toString();
            r.FSEHIR = q.value(6).toString();
            r.FULKE = q.value(7).toString();
            r.FTEL1 = q.value(8).toString();
            r.FTEL2 = q.value(9).toString();
            r.FGSM = q.value(10).toString();
            r.FFAX1 = q.value(11).toString();
            r.FFAX2 = q.value(12).toString();
            r.FEMAIL = q.value(13).toString();
            r.FVERGIDAIRESI = q.value(14).toString();
            r.FVERGINO = q.value(15).toString();
            r.FYETKILI = q.value(16).toString();
            r.FAnaGrup = q.value(17).toString();
            r.FAltGrup = q.value(18).toString();
            r.FOzelKod = q.value(19).toString();
            r.FTLBORC = IkiHaneYuvarla(q.value(20).toDouble());
            r.FTLALACAK = IkiHaneYuvarla(q.value(21).toDouble());
            r.FTLBAKIYE = IkiHaneYuvarla(r.FTLBORC - r.FTLALACAK);
        }
        return MethodAnswer{CallAnswer{velmora::encodeRecord(&r), {}}};
    });
}

const char* const kRequestFields[] = {"Firma Adı",     "Adres", "Adres2",        "İlçe",       "Şehir",
                                      "Telefon",       "Fax",   "Vergi Dairesi", "Vergi No",   "Yetkili",
                                      "Kullanıcı Adı", "Şifre", "Mail",          "Kargo Ambar"};
constexpr int kPasswordField = 11;

// Queues a request or mail in the outbox for the distributor; 1 means queued, 0 refused. A mail
// goes to the account's representative when the computer's user has one, else to the
// distributor's address. A mail comes from the computer's registered user, whose session the access
// rule has checked; the password field it carries is neither checked, stored nor sent on. Requests come from computers
// the server may not know yet, so a computer may queue only so many in a day (setting `istek_gunluk_siniri`, 10 when
// unset).
MethodAnswer queueMail(const CallContext& call, bool withText)
{
    const QString method = QLatin1String(call.method().ad);
    const QString computerId = call.text(0);
    const QString title = call.text(1);
    if (computerId.trimmed().isEmpty())
        throw CallError::badRequest(QStringLiteral("%1: bilgisayar kimliği boş olamaz").arg(method));
    if (title.trimmed().isEmpty())
        throw CallError::badRequest(QStringLiteral("%1: başlık boş olamaz").arg(method));
    const auto session = call.storage().sessionFor(computerId);
    if (withText && !session)
        return CallAnswer{0, {}};
    QStringList body;
    body << QStringLiteral("Bilgisayar ID: %1").arg(computerId);
    for (int i = 0; i < 14; ++i) {
        if (withText && i == kPasswordField)
            continue;
        body << QStringLiteral("%1: %2").arg(QString::fromUtf8(kRequestFields[i]), call.text(2 + i));
    }
    if (withText)
        body << QString() << call.text(16);
    const QString office =
        call.storage().setting(QStringLiteral("dagitici_mail"), QStringLiteral("b2b@velmora.example"));
    const QString recipient = withText && session && !session->FSaticiMail.isEmpty() ? session->FSaticiMail : office;
    bool ok = false;
    int dailyLimit = call.storage().setting(QStringLiteral("istek_gunluk_siniri")).toInt(&ok);
    if (!ok)
        dailyLimit = 10;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const bool queued = call.storage().write([&](QSqlDatabase& db) {
        if (!withText) {
            QSqlQuery q = Storage::run(db,
                                       QStringLiteral("SELECT COUNT(*) FROM giden_postalar WHERE TUR = 'istek'"
                                                      " AND BILGISAYARID = ? AND ZAMAN >= ?"),
                                       {computerId, now.addDays(-1).toString(Qt::ISODateWithMs)});
            if (q.next() && q.value(0).toInt() >= dailyLimit)
                return false;
        }
        Storage::run(db,
                     QStringLiteral("INSERT INTO giden_postalar (TUR, ZAMAN, UZAKADRES, BILGISAYARID, CARINO, ALICI,"
                                    " BASLIK, GOVDE) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                     {withText ? QStringLiteral("mail") : QStringLiteral("istek"), now.toString(Qt::ISODateWithMs),
                      call.remoteAddress(), computerId, session ? session->FCARINO : 0, recipient, title,
                      body.join(QLatin1Char('\n'))});
        return true;
    });
    return CallAnswer{queued ? 1 : 0, {}};
}

MethodAnswer MailGonserCari(const CallContext& call)
{
    return queueMail(call, false);
}

MethodAnswer MailGonserCariNormal(const CallContext& call)
{
    return queueMail(call, true);
}

} // namespace

void addMailMethods(MethodTable& table)
{
    table.add(QStringLiteral("MailGonserCari"), MailGonserCari);
    table.add(QStringLiteral("MobilCariBilgisiGetir"), MobilCariBilgisiGetir);
    table.add(QStringLiteral("MailGonserCariNormal"), MailGonserCariNormal);
}

} // namespace velmora::server
