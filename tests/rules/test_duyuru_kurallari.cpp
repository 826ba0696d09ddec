/*
 * Data-driven QTest cases pin the announcement rules: when a scrolling text is worth showing, how
 * a count is joined to a short label, and the five balloon titles built from a count record. One
 * test passes its locale in, and the other sets the process default around its call.
 */
#include "rules/duyuru_kurallari.h"

#include <QTest>

class TestDuyuruKurallari : public QObject {
    Q_OBJECT

private slots:
    // Text is shown only if something other than whitespace or control characters remains; leading
    // spaces or markup do not hide it.
    void kayanYazi_data()
    {
        QTest::addColumn<QString>("metin");
        QTest::addColumn<bool>("gosterilir");
        QTest::newRow("bos") << QString() << false;
        QTest::newRow("yalniz bosluk") << QStringLiteral("     ") << false;
        QTest::newRow("satir sonlari ve sekmeler") << QStringLiteral("\t\r\n \n") << false;
        QTest::newRow("denetim karakterleri") << QStringLiteral("\x01 \x1f") << false;
        QTest::newRow("bastaki bosluklarla metin") << QStringLiteral("   Yeni kampanya") << true;
        QTest::newRow("isaretli metin") << QStringLiteral("<b>Duyuru</b>") << true;
        QTest::newRow("Turkce harf") << QStringLiteral(" ş ") << true;
    }
    void kayanYazi()
    {
        QFETCH(QString, metin);
        QFETCH(bool, gosterilir);
        QCOMPARE(kayanYaziGosterilir(metin), gosterilir);
    }

    void sayiliBaslik_data()
    {
        QTest::addColumn<qint64>("sayi");
        QTest::addColumn<QString>("kisaAd");
        QTest::addColumn<QString>("baslik");
        QTest::newRow("arama") << qint64(25) << "Stok Listesi"
                               << "25=Stok Listesi";
        QTest::newRow("boş sepet") << qint64(0) << "Sepet"
                                   << "0=Sepet";
        // 12345 gets no group separator even in the Turkish locale.
        QTest::newRow("gruplanmaz") << qint64(12345) << "Dosyalar"
                                    << "12345=Dosyalar";
    }
    void sayiliBaslik()
    {
        QFETCH(qint64, sayi);
        QFETCH(QString, kisaAd);
        QFETCH(QString, baslik);
        // The default locale is set before the call and put back to C afterwards, so later tests
        // do not see Turkish formatting.
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        QCOMPARE(::sayiliBaslik(sayi, kisaAd), baslik);
        QLocale::setDefault(QLocale::c());
    }

    void balonBasliklari_data()
    {
        QTest::addColumn<double>("bakiye");
        QTest::addColumn<QString>("turkce");
        QTest::addColumn<QString>("ingilizce");
        QTest::newRow("kesirli") << 12.5 << QStringLiteral("12,5=Bakiyeler") << QStringLiteral("12.5=Bakiyeler");
        QTest::newRow("tam") << 3.0 << QStringLiteral("3=Bakiyeler") << QStringLiteral("3=Bakiyeler");
        QTest::newRow("gruplanmaz") << 1234567.25 << QStringLiteral("1234567,25=Bakiyeler")
                                    << QStringLiteral("1234567.25=Bakiyeler");
        QTest::newRow("sifir") << 0.0 << QStringLiteral("0=Bakiyeler") << QStringLiteral("0=Bakiyeler");
    }
    void balonBasliklari()
    {
        QFETCH(double, bakiye);
        QFETCH(QString, turkce);
        QFETCH(QString, ingilizce);
        // The record's values map in order to Sepet, Yeni Stoklar, Kampanyalı, Duyurular and the
        // balance title. Only the last value is a double.
        const BalonSayilari s{7, 12, 0, 3, bakiye};
        const QVector<QString> tr = ::balonBasliklari(s, QLocale(QLocale::Turkish, QLocale::Turkey));
        QCOMPARE(tr, (QVector<QString>{QStringLiteral("7=Sepet"), QStringLiteral("12=Yeni Stoklar"),
                                       QStringLiteral("0=Kampanyalı"), QStringLiteral("3=Duyurular"), turkce}));
        // Index 4 is the balance title. The C locale uses a dot for decimals, and whole values
        // drop the fraction in both locales.
        QCOMPARE(::balonBasliklari(s, QLocale::c())[4], ingilizce);
    }
};

QTEST_MAIN(TestDuyuruKurallari)
#include "test_duyuru_kurallari.moc"
