#include "rules/siparis_kurallari.h"

#include <QTest>

Q_DECLARE_METATYPE(FaturaSatiri)

class TestSiparisKurallari : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey)); }

    void sepetToplamlari_data()
    {
        QTest::addColumn<QVector<SepetSatiri>>("satirlar");
        QTest::addColumn<double>("toplam");
        QTest::addColumn<double>("indirim");
        QTest::addColumn<double>("ara");
        QTest::addColumn<double>("vergi");
        QTest::addColumn<double>("genel");
        QTest::newRow("boş") << QVector<SepetSatiri>{} << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
        QTest::newRow("iki seçili") << QVector<SepetSatiri>{{1, 100, 10}, {1, 50, 5}} << 150.0 << 15.0 << 135.0 << 24.30
                                    << 159.30;
        QTest::newRow("seçili olmayan sayılmaz")
            << QVector<SepetSatiri>{{1, 100, 10}, {0, 999, 99}, {2, 7, 1}, {1, 50, 5}} << 150.0 << 15.0 << 135.0
            << 24.30 << 159.30;
        // 1.25 net: 1.475 with tax reads as 1.48, so the tax is 0.23.
        QTest::newRow("yarım kuruş yukarı")
            << QVector<SepetSatiri>{{1, 1.25, 0}} << 1.25 << 0.0 << 1.25 << 0.23 << 1.48;
        QTest::newRow("kuruş birikimi") << QVector<SepetSatiri>{{1, 0.105, 0}, {1, 0.105, 0}} << 0.22 << 0.0 << 0.22
                                        << 0.04 << 0.26;
        // Each line carries its rate: 18 % of 135 and 20 % of 90.
        QTest::newRow("%18 ve %20") << QVector<SepetSatiri>{{1, 100, 10, 18}, {1, 100, 10, 20}, {1, 50, 5, 18}} << 250.0
                                    << 25.0 << 225.0 << 42.30 << 267.30;
    }

    void sepetToplamlari()
    {
        QFETCH(QVector<SepetSatiri>, satirlar);
        const SepetToplamlari t = ::sepetToplamlari(satirlar);
        QFETCH(double, toplam);
        QFETCH(double, indirim);
        QFETCH(double, ara);
        QFETCH(double, vergi);
        QFETCH(double, genel);
        QCOMPARE(t.toplam, toplam);
        QCOMPARE(t.indirim, indirim);
        QCOMPARE(t.araToplam, ara);
        QVERIFY(qAbs(t.vergi - vergi) < 1e-9);
        QCOMPARE(t.genelToplam, genel);
    }

    void oranlaraGoreVergi_data()
    {
        QTest::addColumn<QVector<OranliNet>>("netler");
        QTest::addColumn<double>("vergi");
        QTest::newRow("hiç satır") << QVector<OranliNet>{} << 0.0;
        QTest::newRow("yüz, %18") << QVector<OranliNet>{{18, 100}} << 18.0;
        QTest::newRow("yarım kuruş yukarı") << QVector<OranliNet>{{18, 1.25}} << 0.23; // 1.475 reads as 1.48
        QTest::newRow("84,75") << QVector<OranliNet>{{18, 84.75}} << 15.26;            // 100.005 -> 100.01
        QTest::newRow("eksi") << QVector<OranliNet>{{18, -100}} << -18.0;
        // All at 18 %: the nets are added first, as the fixed-rate rule has it (0.105 + 0.105
        // rounds to 0.22, whose tax is 0.04; line by line it would be 0.02 + 0.02).
        QTest::newRow("tek oran, önce toplanır") << QVector<OranliNet>{{18, 0.11}, {18, 0.11}} << 0.04;
        QTest::newRow("%18 ve %20") << QVector<OranliNet>{{18, 100}, {20, 100}, {18, 35}} << 44.30;
        QTest::newRow("%1, %10, %20") << QVector<OranliNet>{{1, 999.99}, {10, 50.05}, {20, 0.05}} << 15.02;
    }
    void oranlaraGoreVergi()
    {
        QFETCH(QVector<OranliNet>, netler);
        QFETCH(double, vergi);
        QVERIFY2(qAbs(::oranlaraGoreVergi(netler) - vergi) < 1e-9,
                 qPrintable(QString::number(::oranlaraGoreVergi(netler), 'f', 6)));
    }

    void satirTutarlari_data()
    {
        QTest::addColumn<double>("miktar");
        QTest::addColumn<double>("fiyat");
        QTest::addColumn<double>("netFiyat");
        QTest::addColumn<double>("kdv");
        QTest::addColumn<double>("tutar");
        QTest::addColumn<double>("indirim");
        QTest::addColumn<double>("net");
        QTest::addColumn<double>("vergi");
        QTest::newRow("indirimsiz") << 2.0 << 10.0 << 10.0 << 18.0 << 20.0 << 0.0 << 20.0 << 3.6;
        QTest::newRow("indirimli") << 3.0 << 1090.0 << 863.28 << 20.0 << 3270.0 << 680.16 << 2589.84 << 517.97;
        // Each amount is rounded before the next uses it: 3 x 0.335 = 1.005 -> 1.01.
        QTest::newRow("yarım kuruşlar") << 3.0 << 0.335 << 0.165 << 10.0 << 1.01 << 0.51 << 0.5 << 0.05;
        QTest::newRow("sıfır adet") << 0.0 << 99.9 << 80.0 << 18.0 << 0.0 << 0.0 << 0.0 << 0.0;
    }
    void satirTutarlari()
    {
        QFETCH(double, miktar);
        QFETCH(double, fiyat);
        QFETCH(double, netFiyat);
        QFETCH(double, kdv);
        const SatirTutarlari s = ::satirTutarlari(miktar, fiyat, netFiyat, kdv);
        QTEST(s.tutar, "tutar");
        QTEST(s.indirim, "indirim");
        QTEST(s.net, "net");
        QTEST(s.vergi, "vergi");
    }

    void faturaSatiri_data()
    {
        QTest::addColumn<FaturaSatiri>("satir");
        QTest::addColumn<double>("tutar");
        QTest::addColumn<double>("indirim");
        QTest::addColumn<double>("net");
        QTest::addColumn<double>("vergi");
        QTest::newRow("indirimsiz") << FaturaSatiri{2, 185, 0, 0, 0, 18} << 370.0 << 0.0 << 370.0 << 66.6;
        // 2180 less 20 % is 1744, less 5 % of that 1656.80: 523.20 discount in all.
        QTest::newRow("iki indirim art arda")
            << FaturaSatiri{2, 1090, 20, 5, 0, 20} << 2180.0 << 523.2 << 1656.8 << 331.36;
        QTest::newRow("masraf indirimden sonra")
            << FaturaSatiri{1, 100, 10, 0, 12.5, 10} << 100.0 << 10.0 << 102.5 << 10.25;
        QTest::newRow("iade satırı") << FaturaSatiri{-1, 250, 10, 0, 0, 18} << -250.0 << -25.0 << -225.0 << -40.5;
    }
    void faturaSatiri()
    {
        QFETCH(FaturaSatiri, satir);
        const FaturaSatirTutarlari s = faturaSatirTutarlari(satir);
        QTEST(s.tutar, "tutar");
        QTEST(s.indirim, "indirim");
        QTEST(s.net, "net");
        QTEST(s.vergi, "vergi");
    }

    // The tax of order totals adds each line's own rate, unlike the basket's fixed rate.
    void siparisToplamlari()
    {
        const SiparisToplamlari bos = ::siparisToplamlari({});
        QCOMPARE(bos.kdvDahil, 0.0);
        const SiparisToplamlari t =
            ::siparisToplamlari({::satirTutarlari(2, 10, 9, 20), ::satirTutarlari(1, 50.05, 50.05, 10)});
        QCOMPARE(t.toplam, 70.05);
        QCOMPARE(t.indirim, 2.0);
        QCOMPARE(t.net, 68.05);
        QCOMPARE(t.vergi, 8.61); // 3.60 + 5.01 (5.005 rounds up)
        QCOMPARE(t.kdvDahil, 76.66);
        QCOMPARE(t.masraf, 0.0);
    }

    void faturaToplamlari()
    {
        const SiparisToplamlari t =
            ::faturaToplamlari({FaturaSatiri{2, 1090, 20, 5, 0, 20}, FaturaSatiri{1, 100, 10, 0, 12.5, 10}});
        QCOMPARE(t.toplam, 2280.0);
        QCOMPARE(t.indirim, 533.2);
        QCOMPARE(t.masraf, 12.5);
        QCOMPARE(t.net, 1759.3);
        QCOMPARE(t.vergi, 341.61);
        QCOMPARE(t.kdvDahil, 2100.91);
    }

    void koliyeYuvarla_data()
    {
        QTest::addColumn<int>("miktar");
        QTest::addColumn<int>("koli");
        QTest::addColumn<int>("sonuc");
        QTest::newRow("13/12") << 13 << 12 << 24;
        QTest::newRow("24/12") << 24 << 12 << 24;
        QTest::newRow("12/12") << 12 << 12 << 12;
        QTest::newRow("1/12") << 1 << 12 << 12;
        QTest::newRow("5/1") << 5 << 1 << 5;
        QTest::newRow("bozuk koli 0") << 5 << 0 << 5;
    }

    void koliyeYuvarla()
    {
        QFETCH(int, miktar);
        QFETCH(int, koli);
        QFETCH(int, sonuc);
        QCOMPARE(::koliyeYuvarla(miktar, koli), sonuc);
    }

    void satirKaynagi()
    {
        QCOMPARE(satirKaynagiSec(SatirKaynagi::StokListesi, false), SatirKaynagi::StokListesi);
        QCOMPARE(satirKaynagiSec(SatirKaynagi::Kampanyali, false), SatirKaynagi::Kampanyali);
        QCOMPARE(satirKaynagiSec(SatirKaynagi::YeniStoklar, true), SatirKaynagi::SepetSatiri);
        QCOMPARE(satirKaynagiSec(SatirKaynagi::StokListesi, true), SatirKaynagi::SepetSatiri);
    }

    void tutarMetni_data()
    {
        QTest::addColumn<double>("tutar");
        QTest::addColumn<QString>("metin");
        QTest::newRow("sıfır") << 0.0 << "0,00";
        QTest::newRow("binler") << 1234567.891 << "1.234.567,89";
        QTest::newRow("yarım yukarı") << 2.675 << "2,68";
        QTest::newRow("eksi") << -1234.5 << "-1.234,50";
        QTest::newRow("eksi sıfır") << -0.001 << "0,00";
    }

    void tutarMetni()
    {
        QFETCH(double, tutar);
        QFETCH(QString, metin);
        QCOMPARE(::tutarMetni(tutar), metin);
    }

    void fiyatBilgisi_data()
    {
        QTest::addColumn<double>("kampanya");
        QTest::addColumn<QString>("metin");
        QTest::newRow("kampanyasız") << 0.0
                                     << "Liste Fiyatı: 1.234,50\r\nNetFiyat: 987,60\r\nKDV li Fiyat: 1.165,37\r\n";
        QTest::newRow("kampanyalı") << 1100.0
                                    << "Liste Fiyatı: 1.234,50\r\nKampanyalı Fiyat: 1.100,00\r\nNetFiyat: "
                                       "987,60\r\nKDV li Fiyat: 1.165,37\r\n";
    }

    void fiyatBilgisi()
    {
        QFETCH(double, kampanya);
        QFETCH(QString, metin);
        QCOMPARE(fiyatBilgisiMetni(1234.5, kampanya, 987.6, 1165.368), metin);
    }

    void aramaHarfleri()
    {
        QCOMPARE(aramaMetni(QStringLiteral("çanta")), QStringLiteral("CANTA"));
        QCOMPARE(aramaMetni(QStringLiteral("ğüşöçıİĞÜŞÖÇ")), QStringLiteral("GUSOCIIGUSOC"));
        QCOMPARE(aramaMetni(QStringLiteral(" fren-12/a")), QStringLiteral(" FREN-12/A"));
    }

    void satirAramasi()
    {
        QCOMPARE(satirAramaMetni(QStringLiteral("BLT-1001"), QStringLiteral("GÜÇLÜ ışık")),
                 QStringLiteral("BLT-1001 GUCLU İşİk"));
    }

    void siparisOzeti()
    {
        const QString metin =
            siparisOzetiMetni({QStringLiteral("BAYI"), QStringLiteral("Özgür Oto"), QStringLiteral("Kargo"),
                               QStringLiteral("Alıcı Ödemeli"), QStringLiteral("159,30"), QStringLiteral("Hızlı Kargo"),
                               QStringLiteral("Acil")});
        const QStringList satirlar = metin.split(QStringLiteral("\r\n"));
        QCOMPARE(satirlar.size(), 7);
        QCOMPARE(satirlar[0], QStringLiteral("Kullanıcı: BAYI"));
        QCOMPARE(satirlar[4], QStringLiteral("Tutar    : 159,30"));
        QCOMPARE(satirlar[5], QStringLiteral("Kargo    : Hızlı Kargo"));
        QCOMPARE(satirlar[6], QStringLiteral("Açıklama : Acil"));
        for (const QString& s : satirlar)
            QCOMPARE(s.indexOf(QLatin1Char(':')), 9); // values line up in a fixed-pitch font
        QVERIFY(!metin.endsWith(QLatin1Char('\n')));
    }
};

QTEST_GUILESS_MAIN(TestSiparisKurallari)
#include "test_siparis_kurallari.moc"
