#include "rules/hizli_siparis.h"
#include "rules/tekrar_siparis.h"

#include <QTest>

class TestTekrarSiparis : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey)); }

    void fark_data()
    {
        QTest::addColumn<double>("miktar");
        QTest::addColumn<double>("siparisFiyati");
        QTest::addColumn<bool>("satiliyor");
        QTest::addColumn<int>("durum");
        QTest::addColumn<double>("bugunFiyati");
        QTest::addColumn<int>("koli");
        QTest::addColumn<int>("yeniMiktar");
        QTest::addColumn<QString>("metin");
        QTest::newRow("aynı") << 12.0 << 80.0 << true << 1 << 80.0 << 12 << 12 << "";
        QTest::newRow("kuruş altı fark yok sayılır") << 2.0 << 80.004 << true << 1 << 79.996 << 1 << 2 << "";
        QTest::newRow("bir kuruş artış") << 2.0 << 80.0 << true << 1 << 80.01 << 1 << 2 << "Fiyat değişti (+0,01)";
        QTest::newRow("indirim") << 2.0 << 100.0 << true << 1 << 87.5 << 1 << 2 << "Fiyat değişti (-12,50)";
        QTest::newRow("satılmıyor") << 3.0 << 40.0 << false << 1 << 0.0 << 1 << 0 << "Artık satılmıyor";
        QTest::newRow("stokta yok") << 3.0 << 40.0 << true << 0 << 40.0 << 1 << 3 << "Stokta yok";
        QTest::newRow("koli büyüdü") << 12.0 << 80.0 << true << 1 << 80.0 << 10 << 20 << "Koli adedi değişti";
        QTest::newRow("koli katı") << 20.0 << 80.0 << true << 1 << 80.0 << 10 << 20 << "";
        QTest::newRow("kesirli miktar tam adede") << 1.5 << 80.0 << true << 1 << 80.0 << 1 << 2 << "";
        QTest::newRow("hepsi birden") << 5.0 << 10.0 << true << 0 << 11.0 << 4 << 8
                                      << "Stokta yok, Fiyat değişti (+1,00), Koli adedi değişti";
    }
    void fark()
    {
        QFETCH(double, miktar);
        QFETCH(double, siparisFiyati);
        QFETCH(bool, satiliyor);
        QFETCH(int, durum);
        QFETCH(double, bugunFiyati);
        QFETCH(int, koli);
        QFETCH(int, yeniMiktar);
        QFETCH(QString, metin);
        TekrarSatiri satir;
        satir.barkod = QStringLiteral("BLT-1001");
        satir.miktar = miktar;
        satir.netFiyat = siparisFiyati;
        std::optional<GuncelUrun> bugun;
        if (satiliyor)
            bugun = GuncelUrun{durum, bugunFiyati, koli};
        const TekrarFarki f = tekrarFarki(satir, bugun);
        QCOMPARE(f.yeniMiktar, yeniMiktar);
        QCOMPARE(farkMetni(f), metin);
        QCOMPARE(f.farkVar(), !metin.isEmpty());
    }

    // The list a reorder puts into the paste box reads back as the same codes and quantities.
    void listeGeriOkunur()
    {
        const QVector<TekrarSatiri> satirlar{{1, QStringLiteral("0 986 494 123"), QStringLiteral("Amortisör"), 4, 500},
                                             {2, QStringLiteral("BLT-1001"), QString(), 1000, 80},
                                             {3, QStringLiteral("FLT-2001"), QString(), 2.5, 40}};
        const QVector<HizliSatir> okunan = hizliSiparisSatirlari(tekrarListesi(satirlar));
        QCOMPARE(okunan.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(okunan[i].kod, satirlar[i].barkod);
            QCOMPARE(okunan[i].miktar.value_or(-1), satirlar[i].miktar);
        }
    }
};

QTEST_MAIN(TestTekrarSiparis)
#include "test_tekrar_siparis.moc"
