/*
 * Table tests for the price preview and the discount rate check of the balance rules. The default
 * locale is set to Turkish, so formatNumber with kOnizlemeBicimi writes a comma before the
 * decimals and dots between thousands. Each preview row gives price, new discount, kdv rate and
 * further discounts, and expects the net and kdv-included text.
 */
#include "rules/bakiye_kurallari.h"
#include "rules/number_format.h"

#include <QTest>

#include <limits>

class TestBakiyeKurallari : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey)); }

    void fiyatOnizlemesi_data()
    {
        QTest::addColumn<double>("fiyat");
        QTest::addColumn<double>("indirim");
        QTest::addColumn<double>("kdv");
        QTest::addColumn<QVector<double>>("sonraki");
        QTest::addColumn<QString>("net");
        QTest::addColumn<QString>("kdvDahil");
        // 200 less 25% is 150, and 150 plus 18% is 177.
        QTest::newRow("200, %25, %18") << 200.0 << 25.0 << 18.0 << QVector<double>{} << "150,00"
                                       << "177,00";
        QTest::newRow("indirimsiz") << 200.0 << 0.0 << 18.0 << QVector<double>{} << "200,00"
                                    << "236,00";
        // A negative discount counts as none: the same result as 0.
        QTest::newRow("eksi indirim sayılmaz") << 200.0 << -5.0 << 18.0 << QVector<double>{} << "200,00"
                                               << "236,00";
        QTest::newRow("satırın oranı %8") << 100.0 << 10.0 << 8.0 << QVector<double>{} << "90,00"
                                          << "97,20";
        // The format pads to at least two integer digits: 4.5 prints as 04,50.
        QTest::newRow("en az iki hane") << 5.0 << 10.0 << 18.0 << QVector<double>{} << "04,50"
                                        << "05,31";
        // 12500 less 20% is 10000, and plus 20% is 12000.
        QTest::newRow("binlik ayraç") << 12500.0 << 20.0 << 20.0 << QVector<double>{} << "10.000,00"
                                      << "12.000,00";
        // The line's further discounts follow the new one, as the server prices the line.
        QTest::newRow("sonraki indirimler") << 200.0 << 25.0 << 18.0 << QVector<double>{10, 0} << "135,00"
                                            << "159,30";
        // 9.99 less 33% is 6.6933, shown as 06,69; 07,89 is 6.69 times 1.18 (7.8942), not 6.6933
        // times 1.18 (7.898).
        QTest::newRow("kuruş yuvarlanır") << 9.99 << 33.0 << 18.0 << QVector<double>{} << "06,69"
                                          << "07,89";
    }

    void fiyatOnizlemesi()
    {
        QFETCH(double, fiyat);
        QFETCH(double, indirim);
        QFETCH(double, kdv);
        QFETCH(QVector<double>, sonraki);
        QFETCH(QString, net);
        QFETCH(QString, kdvDahil);
        const FiyatOnizlemesi o = ::fiyatOnizlemesi(fiyat, indirim, kdv, sonraki);
        const QString bicim = QString::fromLatin1(kOnizlemeBicimi);
        QCOMPARE(velmora::formatNumber(o.net, bicim), net);
        QCOMPARE(velmora::formatNumber(o.kdvDahil, bicim), kdvDahil);
    }

    void gecerliIndirimOrani_data()
    {
        QTest::addColumn<double>("oran");
        QTest::addColumn<bool>("gecerli");
        QTest::newRow("sıfır") << 0.0 << true;
        QTest::newRow("99,99") << 99.99 << true;
        // A rate is valid only from 0 up to, but not including, 100.
        QTest::newRow("yüz") << 100.0 << false;
        QTest::newRow("yüzden çok") << 150.0 << false;
        QTest::newRow("eksi") << -1.0 << false;
        // NaN fails every comparison and must be refused.
        QTest::newRow("sayı değil") << std::numeric_limits<double>::quiet_NaN() << false;
    }

    void gecerliIndirimOrani()
    {
        QFETCH(double, oran);
        QFETCH(bool, gecerli);
        QCOMPARE(::gecerliIndirimOrani(oran), gecerli);
    }
};

QTEST_APPLESS_MAIN(TestBakiyeKurallari)
#include "test_bakiye_kurallari.moc"
