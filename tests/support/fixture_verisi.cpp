/*
 * Fills a server Storage with the records that the end-to-end tests log in and order with, and
 * opens logged-in connections that use them. girisFixtureKur adds one representative and one
 * customer account, then five users, each tied to that account and registered against a computer
 * identifier. siparisFixtureKur runs it first, then adds a brand, four stock items, discounts for
 * the dealer, and delivery and cargo lookup data. oturumluBaglanti maps a computer identifier back
 * to the user name given here and logs in with the shared password, so the names and the password
 * must match in both places.
 */
#include "fixture_verisi.h"

#include "server/db/ordering_data.h"
#include "server/server_process.h"

#include "platform/server_connection.h"

#include <QHash>

using namespace velmora::server;

void girisFixtureKur(Storage& depo)
{
    Representative temsilci;
    temsilci.name = QStringLiteral("Kemal Aydın");
    temsilci.phone = QStringLiteral("0532 555 11 22");
    temsilci.mail = QStringLiteral("kemal.aydin@velmora.example");
    // The returned number goes on the account and on the users of type 1 or 2.
    const qint32 temsilciNo = depo.addRepresentative(temsilci);

    CustomerAccount cari;
    cari.code = QStringLiteral("120.01.001");
    cari.name = QStringLiteral("Özgür Oto Yedek Parça Ltd. Şti.");
    cari.city = QStringLiteral("İzmir");
    cari.representative = temsilciNo;
    const qint32 cariNo = depo.addCustomerAccount(cari);

    // Adds a user with the shared password and the one account, then ties the new user id to the
    // computer identifier.
    auto kullanici = [&](const char* bilgisayar, const char* ad, qint32 aktif, qint32 tip) {
        User u;
        u.name = QString::fromUtf8(ad);
        u.password = QStringLiteral("1234");
        u.active = aktif;
        u.type = tip;
        u.account = cariNo;
        // Only types 1 and 2 get the representative: the type 3 and type 4 users get 0.
        u.representative = tip <= 2 ? temsilciNo : 0;
        depo.registerInstallation(QString::fromUtf8(bilgisayar), depo.addUser(u));
    };
    kullanici(FixtureKullanicilari::bayi, "BAYI", 1, 3);
    kullanici(FixtureKullanicilari::pasif, "PASIF", 0, 3);
    kullanici(FixtureKullanicilari::temsilci, "TEMSILCI", 1, 1);
    kullanici(FixtureKullanicilari::tip2, "YONETICI", 1, 2);
    kullanici(FixtureKullanicilari::tip4, "KAMPANYASIZ", 1, 4);
}

std::unique_ptr<velmora::ServerConnection> oturumluBaglanti(int port, const char* bilgisayar)
{
    // Built once per process. It has no entry for the inactive user, so for that id, or any id
    // missing here, value() gives an empty name.
    static const QHash<QString, QString> adlar{
        {QString::fromLatin1(FixtureKullanicilari::bayi), QStringLiteral("BAYI")},
        {QString::fromLatin1(FixtureKullanicilari::temsilci), QStringLiteral("TEMSILCI")},
        {QString::fromLatin1(FixtureKullanicilari::tip2), QStringLiteral("YONETICI")},
        {QString::fromLatin1(FixtureKullanicilari::tip4), QStringLiteral("KAMPANYASIZ")}};
    auto b = std::make_unique<velmora::ServerConnection>(QStringLiteral("127.0.0.1"), port);
    // The connection is opened before oturumAc logs in on it.
    b->open();
    const QString id = QString::fromLatin1(bilgisayar);
    oturumAc(*b, id, adlar.value(id), QStringLiteral("1234"));
    return b;
}

void siparisFixtureKur(Storage& depo)
{
    girisFixtureKur(depo);
    const qint32 marka = addBrand(depo, QStringLiteral("Vaxtor"));
    // VAT defaults to 18. The other codes come from the stock code: BLT-1001, for example, gets
    // OEM-BLT-1001 and FBLT-1001.
    auto urun = [&](const char* kod, const char* ad, qint32 koli, double fiyat, double kampanya, qint32 durum,
                    double kdv = 18) {
        StockItem s;
        s.code = QString::fromUtf8(kod);
        s.name = QString::fromUtf8(ad);
        s.oem1 = QStringLiteral("OEM-") + s.code;
        s.finishCode = QStringLiteral("F") + s.code;
        s.brand = marka;
        s.model = QStringLiteral("Doblo");
        s.packQuantity = koli;
        s.vat = kdv;
        s.state = durum;
        s.listPrice = fiyat;
        s.campaignPrice = kampanya;
        return addStockItem(depo, s);
    };
    urun("BLT-1001", "Fren Balatası Ön", 12, 100.0, 0, 1);
    urun("BLT-1002", "Fren Balatası Arka", 1, 80.0, 0, 2);
    urun("FLT-2001", "Yağ Filtresi", 1, 50.0, 40.0, 3);
    // The only item whose VAT is passed, at 20.
    urun("YAG-4001", "Motor Yağı 5W-30", 4, 333.33, 0, 1, 20);
    // The dealer's session is looked up in storage only to get its account number; the first of
    // the four discount values is 20.
    setCustomerDiscounts(depo, depo.sessionFor(QString::fromLatin1(FixtureKullanicilari::bayi))->CARINO(), 0,
                         {20, 0, 0, 0});
    addDeliveryKind(depo, 1, QStringLiteral("Kargo"));
    addDeliveryKind(depo, 2, QStringLiteral("Ambar"));
    addDeliveryKind(depo, 3, QStringLiteral("Gel Al"));
    addCargoKind(depo, 1, QStringLiteral("Alıcı Ödemeli"));
    addCargoKind(depo, 2, QStringLiteral("Gönderici Ödemeli"));
    addCargoCompany(depo, QStringLiteral("Hızlı Kargo"), QStringLiteral("Cumartesi teslimat yoktur."), {1, 2});
    addCargoCompany(depo, QStringLiteral("Anadolu Ambar"), QString(), {1});
}
