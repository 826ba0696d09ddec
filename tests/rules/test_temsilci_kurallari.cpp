#include "rules/temsilci_kurallari.h"

#include <QSet>
#include <QTest>

Q_DECLARE_METATYPE(std::optional<RaporSatiri>)
Q_DECLARE_METATYPE(RaporKomutu)

class TestTemsilciKurallari : public QObject {
    Q_OBJECT

private slots:
    void secilenCari_data()
    {
        QTest::addColumn<QVariant>("carino");
        QTest::addColumn<QVariant>("kod");
        QTest::addColumn<QVariant>("ad");
        QTest::addColumn<bool>("secilir");
        QTest::addColumn<QString>("beklenenKod");
        QTest::addColumn<QString>("beklenenAd");
        const QVariant bos = QVariant(QMetaType::fromType<QString>());
        QTest::newRow("tam satır") << QVariant(120) << QVariant("120.01") << QVariant("Özgür Oto") << true << "120.01"
                                   << "Özgür Oto";
        QTest::newRow("kodu boş: üçü birlikte yazılır") << QVariant(7) << bos << QVariant("Ad") << true << ""
                                                        << "Ad";
        QTest::newRow("adı boş: üçü birlikte yazılır") << QVariant(7) << QVariant("K") << bos << true << "K"
                                                       << "";
        QTest::newRow("numara 0") << QVariant(0) << QVariant("K") << QVariant("Ad") << false << ""
                                  << "";
        QTest::newRow("numara eksi") << QVariant(-3) << QVariant("K") << QVariant("Ad") << false << ""
                                     << "";
        QTest::newRow("numara boş") << QVariant(QMetaType::fromType<int>()) << QVariant("K") << QVariant("Ad") << false
                                    << ""
                                    << "";
        QTest::newRow("numara sayı değil") << QVariant("abc") << QVariant("K") << QVariant("Ad") << false << ""
                                           << "";
    }
    void secilenCari()
    {
        QFETCH(QVariant, carino);
        QFETCH(QVariant, kod);
        QFETCH(QVariant, ad);
        QFETCH(bool, secilir);
        QFETCH(QString, beklenenKod);
        QFETCH(QString, beklenenAd);
        const auto cari = ::secilenCari(carino, kod, ad);
        QCOMPARE(cari.has_value(), secilir);
        if (!cari)
            return;
        QCOMPARE(cari->carino, carino.toInt());
        QCOMPARE(cari->carikod, beklenenKod);
        QCOMPARE(cari->cariadi, beklenenAd);
    }

    void sepetSayisiMetni_data()
    {
        QTest::addColumn<int>("sayi");
        QTest::addColumn<QString>("metin");
        QTest::newRow("eksi") << -2 << "";
        QTest::newRow("sıfır") << 0 << "";
        QTest::newRow("bir") << 1 << "1";
        QTest::newRow("çok") << 42 << "42";
    }
    void sepetSayisiMetni()
    {
        QFETCH(int, sayi);
        QFETCH(QString, metin);
        QCOMPARE(::sepetSayisiMetni(sayi), metin);
    }

    void raporIstegi_data()
    {
        QTest::addColumn<RaporKomutu>("komut");
        QTest::addColumn<std::optional<RaporSatiri>>("satir");
        QTest::addColumn<int>("tip");
        QTest::addColumn<bool>("istenir");
        QTest::addColumn<int>("raporno");
        QTest::addColumn<int>("carino");
        QTest::addColumn<QString>("satici");
        QTest::addColumn<bool>("ikiTarih");
        using K = RaporKomutu;
        const std::optional<RaporSatiri> yok;
        const std::optional<RaporSatiri> satir = RaporSatiri{120, QStringLiteral("Kemal Aydın")};
        const std::optional<RaporSatiri> sifir = RaporSatiri{0, QStringLiteral("Kemal Aydın")};
        const std::optional<RaporSatiri> saticisiz = RaporSatiri{120, QVariant(QMetaType::fromType<QString>())};
        QTest::newRow("özet") << K::CariOzeti << satir << 1 << true << 6 << 120 << "Kemal Aydın" << false;
        QTest::newRow("özet satırsız") << K::CariOzeti << yok << 1 << false << 0 << 0 << "" << false;
        QTest::newRow("özet cari 0") << K::CariOzeti << sifir << 1 << false << 0 << 0 << "" << false;
        QTest::newRow("özet satıcısız") << K::CariOzeti << saticisiz << 1 << true << 6 << 120 << "" << false;
        QTest::newRow("alış satış satırın carisi")
            << K::CariAlisSatis << satir << 2 << true << 7 << 120 << "Kemal Aydın" << true;
        QTest::newRow("alış satış satırsız") << K::CariAlisSatis << yok << 1 << false << 0 << 0 << "" << false;
        QTest::newRow("alış satış cari 0") << K::CariAlisSatis << sifir << 1 << false << 0 << 0 << "" << false;
        QTest::newRow("alış satış satıcısız") << K::CariAlisSatis << saticisiz << 1 << true << 7 << 120 << "" << true;
        QTest::newRow("toplu tip 1 kendi adı")
            << K::TopluAlacakVadeleri << yok << 1 << true << 6 << 0 << "TEMSILCI" << false;
        QTest::newRow("toplu tip 2 herkes") << K::TopluAlacakVadeleri << satir << 2 << true << 6 << 0 << "." << false;
    }
    void raporIstegi()
    {
        QFETCH(RaporKomutu, komut);
        QFETCH(std::optional<RaporSatiri>, satir);
        QFETCH(int, tip);
        QFETCH(bool, istenir);
        const auto istek = ::raporIstegi(komut, satir, tip, QStringLiteral("TEMSILCI"));
        QCOMPARE(istek.has_value(), istenir);
        if (!istek)
            return;
        QTEST(istek->raporno, "raporno");
        QTEST(istek->carino, "carino");
        QTEST(istek->saticiadi, "satici");
        QTEST(istek->ikiTarih, "ikiTarih");
    }

    // Every report and customer pair has a file of its own, also where the sums meet.
    void raporDosyaAdiAyrik()
    {
        QCOMPARE(raporDosyaAdi(6, 120), QStringLiteral("rapor6-120.pdf"));
        QCOMPARE(raporDosyaAdi(6, 0), QStringLiteral("rapor6-0.pdf"));
        QSet<QString> adlar;
        for (qint32 rapor : {6, 7})
            for (qint32 cari : {0, 1, 11, 12, 61, 71, 120})
                adlar.insert(raporDosyaAdi(rapor, cari));
        QCOMPARE(adlar.size(), 14);
        QVERIFY(raporDosyaAdi(6, 1) != raporDosyaAdi(7, 0));
        QVERIFY(raporDosyaAdi(6, 11) != raporDosyaAdi(61, 1));
    }
};

QTEST_GUILESS_MAIN(TestTemsilciKurallari)
#include "test_temsilci_kurallari.moc"
