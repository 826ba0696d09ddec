#include "rules/day_number.h"

#include <QTest>

using velmora::dateOfDayNumber;
using velmora::dateTimeOfDayNumber;
using velmora::dayNumber;

class TestDayNumber : public QObject {
    Q_OBJECT

private slots:
    void gunler_data()
    {
        QTest::addColumn<QDate>("tarih");
        QTest::addColumn<double>("sayi");
        QTest::newRow("sıfırıncı gün") << QDate(1899, 12, 30) << 0.0;
        QTest::newRow("1900-01-01") << QDate(1900, 1, 1) << 2.0;
        QTest::newRow("artık gün") << QDate(2024, 2, 29) << 45351.0;
        QTest::newRow("ertesi gün") << QDate(2024, 3, 1) << 45352.0;
        QTest::newRow("önceki gün") << QDate(1899, 12, 29) << -1.0;
    }
    void gunler()
    {
        QFETCH(QDate, tarih);
        QFETCH(double, sayi);
        QCOMPARE(dayNumber(tarih), sayi);
        QCOMPARE(dateOfDayNumber(sayi), tarih);
    }

    void saatler_data()
    {
        QTest::addColumn<double>("sayi");
        QTest::addColumn<QDateTime>("zaman");
        QTest::newRow("sabah altı") << 45351.25 << QDateTime(QDate(2024, 2, 29), QTime(6, 0));
        QTest::newRow("öğleden sonra") << 45351.75 << QDateTime(QDate(2024, 2, 29), QTime(18, 0));
        QTest::newRow("gece yarısı") << 45352.0 << QDateTime(QDate(2024, 3, 1), QTime(0, 0));
        // Before the zero day the whole part counts back and the fraction still adds the time.
        QTest::newRow("sıfırdan önce") << -1.25 << QDateTime(QDate(1899, 12, 29), QTime(6, 0));
    }
    void saatler()
    {
        QFETCH(double, sayi);
        QFETCH(QDateTime, zaman);
        QCOMPARE(dateTimeOfDayNumber(sayi), zaman);
        QCOMPARE(dateOfDayNumber(sayi), zaman.date());
        QCOMPARE(dayNumber(zaman), sayi);
    }

    // A fraction that rounds to a whole day to the millisecond is the next midnight.
    void gunSonundaYuvarlama()
    {
        QCOMPARE(dateTimeOfDayNumber(45351.9999999999), QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
        QCOMPARE(dateTimeOfDayNumber(45351.5 + 1.0 / 86400000), QDateTime(QDate(2024, 2, 29), QTime(12, 0, 0, 1)));
    }

    // A moment in another zone is read on this computer's clock.
    void yerelSaat()
    {
        const QDateTime utc(QDate(2024, 2, 29), QTime(12, 0), Qt::UTC);
        QCOMPARE(dateTimeOfDayNumber(dayNumber(utc)), utc.toLocalTime());
    }
};

QTEST_GUILESS_MAIN(TestDayNumber)
#include "test_day_number.moc"
