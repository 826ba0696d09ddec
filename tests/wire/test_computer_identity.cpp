/*
 * Checks how the computer identity is built from two replaceable sources, a disk serial and a
 * network address, which each data row swaps through identitySources(). A serial with its blanks
 * removed and upper-cased is preferred; without a usable serial the address is formatted as six
 * upper-case hex pairs joined by dashes. Sources that throw or are null give an empty text rather
 * than an exception.
 */
#include "wire/computer_identity.h"

#include <QTest>

#include <stdexcept>

using velmora::identitySources;

class TestBilgisayarKimligi : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void bilgisayarIdAl_data();
    void bilgisayarIdAl();
    void failingSourcesGiveEmptyTexts();
    void macAdresiBicimle_data();
    void macAdresiBicimle();
};

// Runs after every data row, so the lambdas a row installs, which hold that row's values, never
// reach the next row or test function.
void TestBilgisayarKimligi::cleanup()
{
    identitySources() = velmora::defaultIdentitySources();
}

void TestBilgisayarKimligi::bilgisayarIdAl_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<bool>("serialThrows");
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("expected");
    const QString mac = QStringLiteral("aa:bb:cc:dd:ee:ff");
    const QStringList& fixed = sabitBilgisayarIdleri();

    QTest::newRow("plain") << "WD-WCC4N1234567" << false << mac << "WD-WCC4N1234567";
    // Spaces, tabs and line ends anywhere in the serial are removed, not only those at its ends.
    QTest::newRow("blanks everywhere") << "  WD-WCC4 N12\t34567 \r\n" << false << mac << "WD-WCC4N1234567";
    QTest::newRow("lower case") << "s3z9nb0k123456x" << false << mac << "S3Z9NB0K123456X";
    // An empty or all-blank serial counts as none, so the formatted address is used.
    QTest::newRow("empty serial") << "" << false << mac << "AA-BB-CC-DD-EE-FF";
    QTest::newRow("blank serial") << "   " << false << mac << "AA-BB-CC-DD-EE-FF";
    // A throwing serial source is treated like an empty serial.
    QTest::newRow("serial throws") << "" << true << mac << "AA-BB-CC-DD-EE-FF";
    // With no serial and an address too short to format, the identity is empty.
    QTest::newRow("no serial, bad mac") << "" << false << "AA-BB-CC"
                                        << "";
    // fixed[0] and fixed[2] are expected to come out as fixed[1], which stays as it is; a serial
    // only close to one of them is kept unchanged.
    QTest::newRow("fixed first") << fixed[0] << false << mac << fixed[1];
    QTest::newRow("fixed third") << fixed[2] << false << mac << fixed[1];
    QTest::newRow("fixed second") << fixed[1] << false << mac << fixed[1];
    // Blanks and case are normalised before the fixed list is consulted, so this altered form
    // still maps to fixed[1].
    QTest::newRow("fixed first spaced, lower")
        << " " + fixed[0].left(4).toLower() + " " + fixed[0].mid(4) << false << mac << fixed[1];
    QTest::newRow("near a fixed one") << fixed[0] + "0" << false << mac << fixed[0] + "0";
}

void TestBilgisayarKimligi::bilgisayarIdAl()
{
    QFETCH(QString, serial);
    QFETCH(bool, serialThrows);
    QFETCH(QString, mac);
    QFETCH(QString, expected);
    // Captured by value, since the lambda outlives this function until cleanup replaces it.
    identitySources().diskSerial = [=]() -> QString {
        if (serialThrows)
            throw std::runtime_error("WMI unavailable");
        return serial;
    };
    identitySources().networkAddress = [=] { return mac; };
    const QString id = BilgisayarIdAl();
    QCOMPARE(id, expected);
    // 17 is six pairs of two hex digits plus five dashes, so nothing else is joined to the
    // formatted address.
    if (expected == QLatin1String("AA-BB-CC-DD-EE-FF"))
        QCOMPARE(id.size(), 17);
}

void TestBilgisayarKimligi::failingSourcesGiveEmptyTexts()
{
    identitySources().diskSerial = []() -> QString { throw std::runtime_error("WMI unavailable"); };
    identitySources().networkAddress = []() -> QString { throw std::runtime_error("no adapter"); };
    QCOMPARE(DiskSeriNoAl(), QString());
    QCOMPARE(MacAdresiAl(), QString());
    QCOMPARE(BilgisayarIdAl(), QString());
    // Null sources, and not only throwing ones, must also give an empty identity.
    identitySources().diskSerial = nullptr;
    identitySources().networkAddress = nullptr;
    QCOMPARE(BilgisayarIdAl(), QString());
}

void TestBilgisayarKimligi::macAdresiBicimle_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("expected");
    QTest::newRow("dashes") << "00-1A-2b-3C-4d-5E"
                            << "00-1A-2B-3C-4D-5E";
    QTest::newRow("colons") << "00:1a:2b:3c:4d:5e"
                            << "00-1A-2B-3C-4D-5E";
    QTest::newRow("bare") << "001a2b3c4d5e"
                          << "00-1A-2B-3C-4D-5E";
    QTest::newRow("blanks around") << "  001a2b3c4d5e\n"
                                   << "00-1A-2B-3C-4D-5E";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("too short") << "00-1A-2B-3C-4D"
                               << "";
    QTest::newRow("too long") << "00-1A-2B-3C-4D-5E-6F"
                              << "";
    QTest::newRow("not hex") << "00-1A-2B-3C-4D-5G"
                             << "";
    // Only a text that is wholly hex pairs is accepted; hex digits inside other words are not
    // picked out.
    QTest::newRow("hex hidden in words") << "adapter 001a2b3c4d5e"
                                         << "";
}

void TestBilgisayarKimligi::macAdresiBicimle()
{
    QFETCH(QString, raw);
    QFETCH(QString, expected);
    // Called with :: because the slot of the same name hides the free function inside the class.
    QCOMPARE(::macAdresiBicimle(raw), expected);
    // MacAdresiAl must apply the same formatting to whatever the source returns.
    identitySources().networkAddress = [=] { return raw; };
    QCOMPARE(MacAdresiAl(), expected);
}

QTEST_GUILESS_MAIN(TestBilgisayarKimligi)
#include "test_computer_identity.moc"
