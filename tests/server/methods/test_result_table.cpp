/*
 * Checks the stored-time helpers from result_table.h against Qt's own date handling. Each stored
 * ISO text is read three ways and all must agree: as a QString through storedDay and storedClock,
 * as UTF-8 bytes through storedDay, and through storedMoment. storedTime's output must equal Qt's
 * ISO text for the same moment. main fixes the local zone so clock texts can be predicted.
 */
#include "server/methods/result_table.h"

#include "rules/day_number.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QTest>

#include <optional>

using namespace velmora;
using namespace velmora::server;

// Stored times become day numbers and clock times on this computer's clock; the zone here has
// summer time, so the instants around its changes show a wrong offset.
class TestResultTable : public QObject {
    Q_OBJECT
private slots:
    void storedTimesOnTheLocalClock_data();
    void storedTimesOnTheLocalClock();
    void otherTexts();
    void momentsStoredAsQtWritesThem();
};

void TestResultTable::storedTimesOnTheLocalClock_data()
{
    QTest::addColumn<QString>("stored");
    // The three March rows sit a millisecond either side of 01:00 UTC on 29 March, and the October
    // rows fall inside the autumn change. The 1899, 1970 and leap-day rows probe era and day
    // bounds.
    for (const char* text :
         {"2026-03-29T00:59:59.999Z", "2026-03-29T01:00:00.000Z", "2026-03-29T01:00:00.001Z",
          "2026-10-25T00:30:00.000Z", "2026-10-25T01:15:00.000Z", "2026-12-31T23:30:00.000Z", "2026-06-15T12:00:00Z",
          "1899-12-29T18:00:00.000Z", "1970-01-01T00:00:00.000Z", "2024-02-29T23:59:59.500Z"})
        QTest::newRow(text) << QString::fromLatin1(text);
}

void TestResultTable::storedTimesOnTheLocalClock()
{
    QFETCH(QString, stored);
    // Qt's parse is the reference; a row that Qt cannot read would make every later comparison
    // meaningless, so it fails at once.
    const QDateTime time = QDateTime::fromString(stored, Qt::ISODateWithMs);
    QVERIFY(time.isValid());
    QCOMPARE(storedDay(stored).toDouble(), dayNumber(time));
    QCOMPARE(storedClock(stored), time.toLocalTime().toString(QStringLiteral("HH:mm")));
    // The same text as the database's UTF-8 bytes.
    const QByteArray bytes = stored.toUtf8();
    QCOMPARE(storedDay(QByteArrayView(bytes)), std::optional<double>(dayNumber(time)));
    const StoredMoment moment = storedMoment(bytes);
    QCOMPARE(moment.day, std::optional<double>(dayNumber(time)));
    QCOMPARE(QString::fromLatin1(moment.clockText()), storedClock(stored));
}

void TestResultTable::otherTexts()
{
    QCOMPARE(storedDay(QStringLiteral("2026-05-04")).toDouble(), dayNumber(QDate(2026, 5, 4)));
    // Each text is out of range or not a date. They include 2023 and 1900 as non-leap years, since
    // a century year is leap only when divisible by 400, and a zero month, day or year.
    for (const QString& none : {QString(), QStringLiteral("yok"), QStringLiteral("2026-13-01T00:00:00.000Z"),
                                QStringLiteral("2026-02-30T00:00:00.000Z"), QStringLiteral("2023-02-29T00:00:00.000Z"),
                                QStringLiteral("1900-02-29T12:00:00.000Z"), QStringLiteral("2026-04-31T00:00:00.000Z"),
                                QStringLiteral("2026-00-10T00:00:00.000Z"), QStringLiteral("2026-01-00T00:00:00.000Z"),
                                QStringLiteral("0000-01-01T00:00:00.000Z")}) {
        QVERIFY2(storedDay(none).isNull(), qPrintable(none));
        QVERIFY2(storedClock(none).isEmpty(), qPrintable(none));
        // The same texts as bytes must give an empty optional. A parse that wrapped an invalid
        // date into a neighbouring day would fail here.
        QVERIFY2(!storedDay(QByteArrayView(none.toUtf8())), qPrintable(none));
        const StoredMoment moment = storedMoment(none.toUtf8());
        QVERIFY2(!moment.day && moment.clockText().isEmpty(), qPrintable(none));
    }
    // A time with an offset still reads, by the general route.
    const QString offset = QStringLiteral("2026-07-01T10:00:00.000+03:00");
    const QDateTime atOffset = QDateTime::fromString(offset, Qt::ISODateWithMs);
    QCOMPARE(storedClock(offset), atOffset.toLocalTime().toString("HH:mm"));
    const StoredMoment moment = storedMoment(offset.toUtf8());
    QCOMPARE(moment.day, std::optional<double>(dayNumber(atOffset)));
    QCOMPARE(QString::fromLatin1(moment.clockText()), storedClock(offset));
}

// Written times read as Qt's own ISO form of the same moment, and read back as its day number,
// around day, month, leap-day and era bounds and at random over the years a database may hold.
void TestResultTable::momentsStoredAsQtWritesThem()
{
    QVector<qint64> moments{0,
                            -1,
                            86399999,
                            86400000,
                            QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999), Qt::UTC).toMSecsSinceEpoch(),
                            QDateTime(QDate(2000, 3, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch(),
                            QDateTime(QDate(1899, 12, 30), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch(),
                            QDateTime(QDate(2100, 2, 28), QTime(1, 2, 3, 4), Qt::UTC).toMSecsSinceEpoch(),
                            QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC).toMSecsSinceEpoch(),
                            QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch()};
    // The fixed seed makes the 20000 random moments repeat on every run. bounded(8e12) less 2e12
    // gives milliseconds in [-2e12, 6e12), which is about 1906 to 2160.
    QRandomGenerator random(1213);
    for (int i = 0; i < 20000; ++i)
        moments.append(qint64(random.bounded(8e12)) - 2'000'000'000'000LL);
    for (const qint64 moment : std::as_const(moments)) {
        const QDateTime time = QDateTime::fromMSecsSinceEpoch(moment, Qt::UTC);
        const QString stored = storedTime(moment);
        // The moment is built in UTC, so Qt's text ends in Z with three millisecond digits, and
        // storedTime must match it character for character.
        QCOMPARE(stored, time.toString(Qt::ISODateWithMs));
        QCOMPARE(storedDay(QByteArrayView(stored.toLatin1())), std::optional<double>(dayNumber(time)));
    }
}

int main(int argc, char* argv[])
{
    // TZ is set before QCoreApplication exists, so every local-time conversion in the tests uses
    // the Berlin rules.
    qputenv("TZ", "Europe/Berlin");
    QCoreApplication app(argc, argv);
    TestResultTable test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_result_table.moc"
