/*
 * Seeds a demo database with staff, customer accounts, users, settings and orders. fillDemoData
 * runs only on a store without users: it adds two representatives, six accounts linked to them,
 * three users, a scrolling-text setting and an installer record, then calls fillHistoryDemoData.
 * fillDemoOrders runs separately and needs stock items and accounts in place first: it finds
 * accounts by code and draws its lines from the first eight stock items. demoCredentials is the
 * single source of the demo login names, so the users created here and the lookup in
 * registerDemoComputer stay in step.
 */
#include "demo_data.h"

#include "demo_history.h"
#include "rules/number_format.h"
#include "server/db/storage.h"

#include <QDateTime>
#include <QSqlQuery>

namespace velmora::server {

namespace {

// The domain that staffMail appends after the local part of a staff address.
const QString kMailDomain = QStringLiteral("velmora-otomotiv.example");

QString staffMail(const QString& local)
{
    return local + QLatin1Char('@') + kMailDomain;
}

} // namespace

// Both demo users have a case; the empty return only covers values outside the enum.
DemoCredentials demoCredentials(DemoUser user)
{
    switch (user) {
    case DemoUser::Bayi:
        return {QStringLiteral("BAYI"), QStringLiteral("1234")};
    case DemoUser::Temsilci:
        return {QStringLiteral("TEMSILCI"), QStringLiteral("1234")};
    }
    return {};
}

bool fillDemoData(Storage& storage)
{
    // An existing user means the data is already there, so nothing is added.
    if (storage.hasUsers())
        return false;

    // The returned representative numbers link the accounts and the representative user below.
    const qint32 murat = storage.addRepresentative(
        {0, QStringLiteral("Murat Aksoy"), QStringLiteral("0532 418 27 61"), staffMail(QStringLiteral("murat.aksoy"))});
    const qint32 selin = storage.addRepresentative({0, QStringLiteral("Selin Karaca"), QStringLiteral("0533 702 14 93"),
                                                    staffMail(QStringLiteral("selin.karaca"))});

    CustomerAccount yildiz;
    yildiz.code = QStringLiteral("120.01.001");
    yildiz.name = QStringLiteral("Yıldız Oto Yedek Parça Ltd. Şti.");
    yildiz.address1 = QStringLiteral("Fevzi Çakmak Mah. Sanayi Cad. No:14");
    yildiz.address2 = QStringLiteral("Karatay Oto Sanayi Sitesi");
    yildiz.district = QStringLiteral("Karatay");
    yildiz.city = QStringLiteral("Konya");
    yildiz.country = QStringLiteral("Türkiye");
    yildiz.phone1 = QStringLiteral("0332 342 18 90");
    yildiz.phone2 = QStringLiteral("0332 342 18 92");
    yildiz.mobile = QStringLiteral("0535 611 40 22");
    yildiz.fax1 = QStringLiteral("0332 342 18 91");
    yildiz.mail = QStringLiteral("siparis@yildizoto.example");
    yildiz.taxOffice = QStringLiteral("Selçuk");
    yildiz.taxNumber = QStringLiteral("9470312586");
    yildiz.contact = QStringLiteral("Hasan Yıldız");
    yildiz.mainGroup = QStringLiteral("BAYİ");
    yildiz.subGroup = QStringLiteral("İÇ ANADOLU");
    yildiz.specialCode = QStringLiteral("A");
    yildiz.representative = murat;
    // Only two account numbers are kept, this one and egeNo, because the users below need them;
    // fillDemoOrders finds the rest by code.
    const qint32 yildizNo = storage.addCustomerAccount(yildiz);

    CustomerAccount ege;
    ege.code = QStringLiteral("120.02.014");
    ege.name = QStringLiteral("Ege Motor Parçaları");
    ege.address1 = QStringLiteral("Kazımdirik Mah. 372. Sok. No:8");
    ege.district = QStringLiteral("Bornova");
    ege.city = QStringLiteral("İzmir");
    ege.country = QStringLiteral("Türkiye");
    ege.phone1 = QStringLiteral("0232 461 05 37");
    ege.mobile = QStringLiteral("0542 318 77 09");
    ege.fax1 = QStringLiteral("0232 461 05 38");
    ege.mail = QStringLiteral("info@egemotor.example");
    ege.taxOffice = QStringLiteral("Bornova");
    ege.taxNumber = QStringLiteral("3310587426");
    ege.contact = QStringLiteral("Ayşe Demirtaş");
    ege.mainGroup = QStringLiteral("BAYİ");
    ege.subGroup = QStringLiteral("EGE");
    ege.specialCode = QStringLiteral("B");
    ege.representative = selin;
    const qint32 egeNo = storage.addCustomerAccount(ege);

    CustomerAccount karadeniz;
    karadeniz.code = QStringLiteral("120.03.007");
    karadeniz.name = QStringLiteral("Karadeniz Oto Sanayi ve Tic. A.Ş.");
    karadeniz.address1 = QStringLiteral("Yeni Sanayi Sitesi 5. Blok No:22");
    karadeniz.district = QStringLiteral("Tekkeköy");
    karadeniz.city = QStringLiteral("Samsun");
    karadeniz.country = QStringLiteral("Türkiye");
    karadeniz.phone1 = QStringLiteral("0362 256 41 12");
    karadeniz.fax1 = QStringLiteral("0362 256 41 13");
    karadeniz.mail = QStringLiteral("muhasebe@karadenizoto.example");
    karadeniz.taxOffice = QStringLiteral("19 Mayıs");
    karadeniz.taxNumber = QStringLiteral("5820914473");
    karadeniz.contact = QStringLiteral("Kemal Öztürk");
    karadeniz.mainGroup = QStringLiteral("BAYİ");
    karadeniz.subGroup = QStringLiteral("KARADENİZ");
    karadeniz.specialCode = QStringLiteral("A");
    karadeniz.representative = murat;
    storage.addCustomerAccount(karadeniz);

    CustomerAccount akdeniz;
    akdeniz.code = QStringLiteral("120.05.032");
    akdeniz.name = QStringLiteral("Akdeniz Rot Balans");
    akdeniz.address1 = QStringLiteral("Sanayi Sitesi 3. Blok No:7");
    akdeniz.district = QStringLiteral("Kepez");
    akdeniz.city = QStringLiteral("Antalya");
    akdeniz.country = QStringLiteral("Türkiye");
    akdeniz.phone1 = QStringLiteral("0242 334 12 80");
    akdeniz.mobile = QStringLiteral("0536 402 77 15");
    akdeniz.mail = QStringLiteral("akdenizrot@akdenizrot.example");
    akdeniz.taxOffice = QStringLiteral("Kepez");
    akdeniz.taxNumber = QStringLiteral("0418295573");
    akdeniz.contact = QStringLiteral("Murat Er");
    akdeniz.mainGroup = QStringLiteral("BAYİ");
    akdeniz.subGroup = QStringLiteral("AKDENİZ");
    akdeniz.specialCode = QStringLiteral("B");
    akdeniz.representative = murat;
    storage.addCustomerAccount(akdeniz);

    CustomerAccount trakya;
    trakya.code = QStringLiteral("120.06.011");
    trakya.name = QStringLiteral("Trakya Otomotiv Yedek Parça");
    trakya.address1 = QStringLiteral("Hürriyet Mah. Sanayi Cad. No:41");
    trakya.district = QStringLiteral("Merkez");
    trakya.city = QStringLiteral("Edirne");
    trakya.country = QStringLiteral("Türkiye");
    trakya.phone1 = QStringLiteral("0284 212 45 19");
    trakya.mail = QStringLiteral("siparis@trakyaoto.example");
    trakya.taxOffice = QStringLiteral("Edirne");
    trakya.taxNumber = QStringLiteral("8590146327");
    trakya.contact = QStringLiteral("Onur Kaya");
    trakya.mainGroup = QStringLiteral("BAYİ");
    trakya.subGroup = QStringLiteral("MARMARA");
    trakya.specialCode = QStringLiteral("C");
    trakya.representative = murat;
    storage.addCustomerAccount(trakya);

    CustomerAccount baskent;
    baskent.code = QStringLiteral("120.04.021");
    baskent.name = QStringLiteral("Başkent Otomotiv");
    baskent.address1 = QStringLiteral("Ostim OSB 1234. Cad. No:31");
    baskent.district = QStringLiteral("Yenimahalle");
    baskent.city = QStringLiteral("Ankara");
    baskent.country = QStringLiteral("Türkiye");
    baskent.phone1 = QStringLiteral("0312 385 60 44");
    baskent.mobile = QStringLiteral("0530 925 13 58");
    baskent.mail = QStringLiteral("siparis@baskentotomotiv.example");
    baskent.taxOffice = QStringLiteral("Ostim");
    baskent.taxNumber = QStringLiteral("1460273395");
    baskent.contact = QStringLiteral("Serkan Güneş");
    baskent.mainGroup = QStringLiteral("BAYİ");
    baskent.subGroup = QStringLiteral("İÇ ANADOLU");
    baskent.specialCode = QStringLiteral("C");
    baskent.representative = selin;
    storage.addCustomerAccount(baskent);

    const DemoCredentials bayi = demoCredentials(DemoUser::Bayi);
    User dealer;
    dealer.name = bayi.name;
    dealer.password = bayi.password;
    // The dealer login is tied to the first account through account, not to a representative.
    dealer.type = 3;
    dealer.mail = QStringLiteral("hasan@yildizoto.example");
    dealer.account = yildizNo;
    storage.addUser(dealer);

    const DemoCredentials temsilci = demoCredentials(DemoUser::Temsilci);
    User representative;
    representative.name = temsilci.name;
    representative.password = temsilci.password;
    // This user has no account; the representative link takes its place.
    representative.type = 1;
    representative.mail = staffMail(QStringLiteral("murat.aksoy"));
    representative.representative = murat;
    storage.addUser(representative);

    User egeUser;
    egeUser.name = QStringLiteral("EGEMOTOR");
    egeUser.password = QStringLiteral("4821");
    // This login's name and password are not in demoCredentials, so registerDemoComputer cannot
    // reach it.
    egeUser.type = 4;
    egeUser.mail = QStringLiteral("info@egemotor.example");
    egeUser.account = egeNo;
    storage.addUser(egeUser);

    storage.setSetting(QStringLiteral("kayan_yazi"),
                       QStringLiteral("Velmora Otomotiv'e hoş geldiniz. Fren ve süspansiyon ürünlerinde sezon "
                                      "kampanyası başladı. Siparişleriniz 16:00'ya kadar aynı gün kargoda."));
    const qint32 version = storage.clientVersion();
    // The installer body is just one text line that carries the client version, stored under that
    // same version.
    storage.storeInstaller(QStringLiteral("VelmoraSetup.exe"), version,
                           QStringLiteral("Velmora demo kurulum dosyası, sürüm %1\n").arg(version).toUtf8());
    // History goes in last, after every account and user above exists.
    fillHistoryDemoData(storage);
    return true;
}

bool fillDemoOrders(Storage& storage)
{
    // Returns false, adding nothing, when orders already exist or the catalogue is empty.
    return storage.write([](QSqlDatabase& db) {
        if (Storage::run(db, QStringLiteral("SELECT 1 FROM siparisler LIMIT 1")).next())
            return false;
        struct Kalem {
            qint32 no;
            QString kod;
            QString ad;
            double fiyat;
            double kdv;
        };
        QVector<Kalem> kalemler;
        // Only the first eight stock items by STOKNO are used; BARKOD fills the kod field.
        QSqlQuery stok = Storage::run(
            db, QStringLiteral("SELECT STOKNO, BARKOD, ADI, LISTEFIYAT, KDV FROM stoklar ORDER BY STOKNO LIMIT 8"));
        while (stok.next())
            kalemler.append({stok.value(0).toInt(), stok.value(1).toString(), stok.value(2).toString(),
                             stok.value(3).toDouble(), stok.value(4).toDouble()});
        // The result set is released before the inserts below run on the same connection.
        stok.finish();
        if (kalemler.isEmpty())
            return false;
        // Returns 0 for an unknown code, and the loop skips that account.
        auto carino = [&](const char* kod) {
            QSqlQuery q =
                Storage::run(db, QStringLiteral("SELECT CARINO FROM cariler WHERE CARIKOD = ?"), {QLatin1String(kod)});
            return q.next() ? q.value(0).toInt() : 0;
        };
        // Per account: the states of its orders (0 received to 5 shipped) and its basket lines.
        const struct {
            const char* kod;
            QVector<int> durumlar;
            int sepet;
        } hesaplar[] = {
            {"120.01.001", {0, 1, 2, 5, 5}, 0}, {"120.03.007", {0, 4, 3}, 0}, {"120.05.032", {0, 0, 1}, 3},
            {"120.06.011", {2, 4}, 1},          {"120.02.014", {0, 5}, 1},    {"120.04.021", {1}, 0},
        };
        // One timestamp is taken so that every date is measured from the same moment.
        const QDateTime simdi = QDateTime::currentDateTimeUtc();
        int sira = 0;
        for (const auto& h : hesaplar) {
            const qint32 no = carino(h.kod);
            if (no == 0)
                continue;
            for (int i = 0; i < h.durumlar.size(); ++i) {
                const int durum = h.durumlar[i];
                // Later states are older orders.
                const QString tarih = simdi.addDays(-(durum * 3 + i)).toString(Qt::ISODateWithMs);
                QSqlQuery eklenen = Storage::run(
                    db,
                    QStringLiteral("INSERT INTO siparisler (CARINO, TARIH, DURUM, SATICINO) VALUES (?, ?, ?,"
                                   " (SELECT SATICINO FROM cariler WHERE CARINO = ?)) RETURNING IDNO"),
                    {no, tarih, durum, no});
                eklenen.next();
                const qint32 siparis = eklenen.value(0).toInt();
                eklenen.finish();
                // The order number is W plus the IDNO that RETURNING gave back, padded to six
                // digits: 42 becomes W000042.
                Storage::run(db, QStringLiteral("UPDATE siparisler SET SIPARISNO = ? WHERE IDNO = ?"),
                             {QStringLiteral("W%1").arg(siparis, 6, 10, QLatin1Char('0')), siparis});
                for (int satir = 0; satir < 2; ++satir) {
                    // sira runs on across all accounts and wraps, so with eight items the ninth
                    // line reuses the first.
                    const Kalem& k = kalemler[(sira++) % kalemler.size()];
                    const double miktar = 2 + satir * 4;
                    // Prepared and shipped orders have their lines delivered, partly prepared half.
                    const double teslim = durum == 5 ? miktar : durum == 3 ? miktar / 2 : 0;
                    // Net prices are 90% of list, matching IND1 10: 6 ordered at 100 gives
                    // NETTUTAR 540.
                    Storage::run(db,
                                 QStringLiteral("INSERT INTO siparis_satirlari (IDNO, SATIRNO, STOKNO, BARKOD, STOKADI,"
                                                " MIKTAR, TESLIMMIKTAR, BIRIMFIYAT, IND1, KDV, NETBIRIMFIYAT, NETTUTAR,"
                                                " VERILISTARIHI) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 10, ?, ?, ?, ?)"),
                                 {siparis, satir + 1, k.no, k.kod, k.ad, miktar, teslim, k.fiyat, k.kdv, k.fiyat * 0.9,
                                  IkiHaneYuvarla(miktar * k.fiyat * 0.9), tarih});
                }
            }
            // Basket lines take quantities 1, 2, 3 and so on, and continue the same rotation
            // through the items.
            for (int i = 0; i < h.sepet; ++i) {
                const Kalem& k = kalemler[(sira++) % kalemler.size()];
                Storage::run(
                    db,
                    QStringLiteral("INSERT INTO sepet (CARINO, STOKNO, BARKOD, STOKADI, MIKTAR, BIRIMFIYAT,"
                                   " IND1, NETBIRIMFIYAT, KDV, TARIH) VALUES (?, ?, ?, ?, ?, ?, 10, ?, ?, ?)"),
                    {no, k.no, k.kod, k.ad, 1 + i, k.fiyat, k.fiyat * 0.9, k.kdv, simdi.toString(Qt::ISODateWithMs)});
            }
        }
        return true;
    });
}

void registerDemoComputer(Storage& storage, DemoUser user, const QString& computerId)
{
    const QString name = demoCredentials(user).name;
    const auto userNo = storage.userNoByName(name);
    // Throws when the demo user is missing, for example before fillDemoData has run.
    if (!userNo)
        throw StorageError(QStringLiteral("Veritabanında %1 kullanıcısı yok").arg(name));
    storage.registerInstallation(computerId, *userNo);
}

} // namespace velmora::server
