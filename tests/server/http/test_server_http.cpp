/*
 * Tests the server over real HTTP. initTestCase fills a database with two representatives, two
 * customer accounts and three users on registered computers, starts the server process and keeps a
 * dealer session token for later calls. Most slots talk through ServerConnection, and a raw
 * httplib client reaches paths and malformed bodies the connection would not send. Other slots use
 * Storage directly to check what the server logged and how statements, writers and reconnection
 * behave on each engine. All slots share one server and database, so slots that count log entries
 * measure growth from a size read at their start.
 */
#include "server/db/storage.h"
#include "server/server_process.h"
#include "server/server_test.h"

#include "platform/server_connection.h"
#include "records/kayitlar.h"
#include "wire/computer_identity.h"
#include "wire/record.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <httplib.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using velmora::server::CustomerAccount;
using velmora::server::Representative;
using velmora::server::Storage;
using velmora::server::User;

// Registers TSonucBilgisi as a metatype so it can be a column of QTest data tables and be read
// back with QFETCH.
Q_DECLARE_METATYPE(TSonucBilgisi)

namespace {

// One field per line, so that a failed comparison names the field.
QString fieldsText(const TSonucBilgisi& record)
{
    // QJsonObject keeps its keys sorted, so the lines come out in a fixed order; each value is
    // wrapped in an array to be serialised, so FADI holding BAYI prints as FADI=["BAYI"].
    const QJsonObject fields = velmora::recordFields(record);
    QStringList lines;
    for (auto it = fields.begin(); it != fields.end(); ++it)
        lines << it.key() + QLatin1Char('=') +
                     QString::fromUtf8(QJsonDocument(QJsonArray{it.value()}).toJson(QJsonDocument::Compact));
    return lines.join(QLatin1Char('\n'));
}

TSonucBilgisi sessionRecord(const QJsonValue& result)
{
    // A null decoded record throws, so a test reading a session record fails with a message
    // instead of comparing default values.
    const auto record = velmora::decodeRecord<TSonucBilgisi>(result);
    if (!record)
        throw std::runtime_error("BuyukGetir answered null");
    return *record;
}

} // namespace

class TestServerHttp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void identity();
    void ipEcho();
    void buyukGetir_data();
    void buyukGetir();
    void buyukGetirIsLogged();
    void logWritesLeaveLaterCommitsDurable();
    void writersTakeTurns();
    void rowsReadCellsAsStored();
    void rowsReadAsSent();
    void cikisGonderIsLogged();
    void malformedRequests_data();
    void malformedRequests();
    void concurrentCallsAllLand();
    void installerDownload();
    void demoData_data();
    void demoData();
    void callsGoOnAfterTheDatabaseDropsTheConnections();

private:
    velmora::CallAnswer call(const QString& method, const QJsonArray& params);
    std::unique_ptr<httplib::Client> rawClient() const;

    ServerTest m_test;
    Storage* m_storage = nullptr;
    TSonucBilgisi m_dealer;
    TSonucBilgisi m_representative;
    TSonucBilgisi m_inactive;
    QString m_token; // a session of the dealer
};

void TestServerHttp::initTestCase()
{
    VELMORA_OPEN_SERVER_TEST(m_test);
    m_storage = m_test.storage.get();
    Storage& s = *m_storage;
    // Two representatives; the first account below belongs to the first of them and the second
    // account to the second, which fixes the representative fields expected for the dealer and for
    // the inactive user.
    const qint32 ali = s.addRepresentative(
        {0, QStringLiteral("Ali Vural"), QStringLiteral("0532 111 22 33"), QStringLiteral("ali@velmora.example")});
    const qint32 zeynep = s.addRepresentative({0, QStringLiteral("Zeynep Şahin"), QStringLiteral("0533 444 55 66"),
                                               QStringLiteral("zeynep@velmora.example")});
    CustomerAccount account;
    account.code = QStringLiteral("120.01.001");
    account.name = QStringLiteral("Çınar Oto Yedek Parça");
    account.city = QStringLiteral("Bursa");
    account.representative = ali;
    const qint32 cinar = s.addCustomerAccount(account);
    account.code = QStringLiteral("120.01.002");
    account.name = QStringLiteral("Güneş Otomotiv");
    account.representative = zeynep;
    const qint32 gunes = s.addCustomerAccount(account);

    // The dealer belongs to the first account and the inactive user to the second.
    User dealer{0, QStringLiteral("BAYI"), QStringLiteral("1234"), 1, 3, QStringLiteral("bayi@cinar.example"), cinar,
                0};
    dealer.no = s.addUser(dealer);
    // A representative user speaks for himself, whatever account he is tied to.
    User representative{
        0, QStringLiteral("TEMSILCI"), QStringLiteral("5678"), 1, 2, QStringLiteral("z@velmora.example"), 0, zeynep};
    representative.no = s.addUser(representative);
    User inactive{0, QStringLiteral("PASIF"), QStringLiteral("abc"), 0, 4, QString(), gunes, 0};
    inactive.no = s.addUser(inactive);
    // Each user gets a computer identifier; logins name these identifiers, and any other
    // identifier is an unknown computer.
    s.registerInstallation(QStringLiteral("PC-BAYI"), dealer.no);
    s.registerInstallation(QStringLiteral("PC-TEMSILCI"), representative.no);
    s.registerInstallation(QStringLiteral("PC-PASIF"), inactive.no);
    // Not the compiled-in default: the answer must come from the setting.
    s.setClientVersion(19);

    // The expected dealer record: the user's own name and mail, the account's name and code, the
    // account representative's details and version 19 from the setting.
    m_dealer = dealerRecord(QStringLiteral("PC-BAYI"), dealer.no, cinar);
    m_dealer.FADI = QStringLiteral("BAYI");
    m_dealer.FKullanicimail = QStringLiteral("bayi@cinar.example");
    m_dealer.FCariAdi = QStringLiteral("Çınar Oto Yedek Parça");
    m_dealer.Fcarikod = QStringLiteral("120.01.001");
    m_dealer.FSaticiNo = ali;
    m_dealer.FSaticiAdi = QStringLiteral("Ali Vural");
    m_dealer.FSaticiTelefon = QStringLiteral("0532 111 22 33");
    m_dealer.FSaticiMail = QStringLiteral("ali@velmora.example");
    m_dealer.FVersion = 19;

    // The representative's expected record carries his own representative details and no account
    // name or code.
    m_representative = sessionRecord(QStringLiteral("PC-TEMSILCI"), representative.no, 2, 0);
    m_representative.FADI = QStringLiteral("TEMSILCI");
    m_representative.FKullanicimail = QStringLiteral("z@velmora.example");
    m_representative.FSaticiNo = zeynep;
    m_representative.FSaticiAdi = QStringLiteral("Zeynep Şahin");
    m_representative.FSaticiTelefon = QStringLiteral("0533 444 55 66");
    m_representative.FSaticiMail = QStringLiteral("zeynep@velmora.example");
    m_representative.FVersion = 19;

    // The inactive user's record still names his account and its representative, with FAKTIF 0.
    m_inactive = sessionRecord(QStringLiteral("PC-PASIF"), inactive.no, 4, gunes);
    m_inactive.FADI = QStringLiteral("PASIF");
    m_inactive.FAKTIF = 0;
    m_inactive.FCariAdi = QStringLiteral("Güneş Otomotiv");
    m_inactive.Fcarikod = QStringLiteral("120.01.002");
    m_inactive.FSaticiNo = zeynep;
    m_inactive.FSaticiAdi = QStringLiteral("Zeynep Şahin");
    m_inactive.FSaticiTelefon = QStringLiteral("0533 444 55 66");
    m_inactive.FSaticiMail = QStringLiteral("zeynep@velmora.example");
    m_inactive.FVersion = 19;

    // The server starts only after the fixture is written. The login connection closes with the
    // scope, but its token is kept and sent by call() and by the raw-client tests.
    QVERIFY2(m_test.start(), qPrintable(m_test.errorText()));
    velmora::ServerConnection connection(QStringLiteral("127.0.0.1"), m_test.server->port());
    connection.open();
    oturumAc(connection, QStringLiteral("PC-BAYI"), QStringLiteral("BAYI"), QStringLiteral("1234"));
    m_token = connection.sessionToken();
}

void TestServerHttp::cleanupTestCase()
{
    QVERIFY2(m_test.stop(), "SIGTERM must end the server with exit code 0");
}

velmora::CallAnswer TestServerHttp::call(const QString& method, const QJsonArray& params)
{
    // A new connection for each call, carrying the dealer's token, so every call() runs as the
    // dealer without logging in again.
    velmora::ServerConnection connection(QStringLiteral("127.0.0.1"), m_test.server->port());
    connection.open();
    connection.setSessionToken(m_token);
    return connection.call(method, params);
}

std::unique_ptr<httplib::Client> TestServerHttp::rawClient() const
{
    auto client = std::make_unique<httplib::Client>("127.0.0.1", m_test.server->port());
    // Timeouts keep a server that stops answering from hanging the test: five seconds to connect
    // and ten to read.
    client->set_connection_timeout(std::chrono::seconds(5));
    client->set_read_timeout(std::chrono::seconds(10));
    return client;
}

void TestServerHttp::identity()
{
    // GET on the bare root answers a JSON description that names the server and lists its methods;
    // a ServerConnection then opens against the same server.
    const auto res = rawClient()->Get("/datasnap/");
    QVERIFY(res);
    QCOMPARE(res->status, 200);
    const QJsonObject who = QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object();
    QCOMPARE(who.value(QStringLiteral("server")).toString(), QStringLiteral("velmora-server"));
    QVERIFY(who.value(QStringLiteral("methods")).toArray().contains(QStringLiteral("BuyukGetir")));

    velmora::ServerConnection connection(QStringLiteral("127.0.0.1"), m_test.server->port());
    connection.open();
    QVERIFY(connection.isOpen());
}

void TestServerHttp::ipEcho()
{
    const auto res = rawClient()->Get("/ip.php");
    QVERIFY(res);
    QCOMPARE(res->status, 200);
    QCOMPARE(QString::fromStdString(res->body), QStringLiteral("127.0.0.1"));
}

void TestServerHttp::buyukGetir_data()
{
    QTest::addColumn<QString>("idsi");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<TSonucBilgisi>("expected");

    QTest::newRow("dealer, representative of his account") << "PC-BAYI"
                                                           << "BAYI"
                                                           << "1234" << m_dealer;
    QTest::newRow("representative user") << "PC-TEMSILCI"
                                         << "TEMSILCI"
                                         << "5678" << m_representative;

    // A refusal carries only the identifier, whether the computer is known and the version.
    TSonucBilgisi inactive;
    // FVarmi is true because the computer is known, though its user is inactive.
    inactive.FVarmi = true;
    inactive.FBILGISAYARID = QStringLiteral("PC-PASIF");
    inactive.FVersion = 19;
    QTest::newRow("inactive user gets no session") << "PC-PASIF"
                                                   << "PASIF"
                                                   << "abc" << inactive;
    TSonucBilgisi unknown;
    // An unknown computer leaves FVarmi unset.
    unknown.FBILGISAYARID = QStringLiteral("PC-YABANCI");
    unknown.FVersion = 19;
    QTest::newRow("unknown computer") << "PC-YABANCI"
                                      << "BAYI"
                                      << "1234" << unknown;
    // Identifiers are exact: another case is another computer.
    TSonucBilgisi otherCase = unknown;
    otherCase.FBILGISAYARID = QStringLiteral("pc-bayi");
    QTest::newRow("identifier case matters") << "pc-bayi"
                                             << "BAYI"
                                             << "1234" << otherCase;
}

// The login answers the session record without the password; with the session, BuyukGetir
// answers the same for the session's computer.
void TestServerHttp::buyukGetir()
{
    QFETCH(QString, idsi);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(TSonucBilgisi, expected);
    velmora::ServerConnection connection(QStringLiteral("127.0.0.1"), m_test.server->port());
    connection.open();
    // OturumAc takes the identifier, name and password, answers the session record and gives the
    // token as its first output.
    const velmora::CallAnswer login = connection.call(QStringLiteral("OturumAc"), {idsi, name, password});
    QCOMPARE(fieldsText(sessionRecord(login.result)), fieldsText(expected));
    const QString token = login.outputs.at(0).toString();
    // A token is handed out only when the expected record shows a known computer and an active
    // user; the refused rows end here.
    QCOMPARE(token.isEmpty(), !expected.FVarmi || !expected.FAKTIF);
    if (token.isEmpty())
        return;
    connection.setSessionToken(token);
    const velmora::CallAnswer answer = connection.call(QStringLiteral("BuyukGetir"), {idsi});
    // BuyukGetir has no outputs, unlike OturumAc.
    QVERIFY(answer.outputs.isEmpty());
    QCOMPARE(fieldsText(sessionRecord(answer.result)), fieldsText(expected));
}

void TestServerHttp::buyukGetirIsLogged()
{
    // Two entries are expected: one from BuyukGetir on the dealer's session and one from the
    // failed login of an unregistered computer. The shared log may already hold entries from other
    // slots, so growth is measured from this count.
    const qsizetype before = m_storage->sessionLog().size();
    call(QStringLiteral("BuyukGetir"), {QStringLiteral("PC-BAYI")});
    velmora::ServerConnection connection(QStringLiteral("127.0.0.1"), m_test.server->port());
    connection.open();
    connection.call(QStringLiteral("OturumAc"), {QStringLiteral("PC-YOK"), QStringLiteral("X"), QStringLiteral("Y")});
    const auto log = m_storage->sessionLog();
    QCOMPARE(log.size(), before + 2);

    // The BuyukGetir entry is the second newest: event giris, the loopback address, the dealer's
    // record with an empty password, and a time within a minute of now.
    const auto& known = log[log.size() - 2];
    QCOMPARE(known.event, QStringLiteral("giris"));
    QCOMPARE(known.remoteAddress, QStringLiteral("127.0.0.1"));
    QVERIFY(known.record.FVarmi);
    QCOMPARE(known.record.FSirano, m_dealer.FSirano);
    QCOMPARE(known.record.FCARINO, m_dealer.FCARINO);
    QVERIFY2(known.record.FSIFRE.isEmpty(), "passwords are never logged");
    QVERIFY(qAbs(known.time.secsTo(QDateTime::currentDateTimeUtc())) < 60);

    const auto& unknown = log.last();
    QVERIFY(!unknown.record.FVarmi);
    QCOMPARE(unknown.record.FBILGISAYARID, QStringLiteral("PC-YOK"));
}

// A log line's commit does not wait for the disk; the connection's next commits do again.
void TestServerHttp::logWritesLeaveLaterCommitsDurable()
{
    // Only SQLite has this setting; other engines skip.
    if (m_storage->engine() != velmora::server::Engine::SQLite)
        QSKIP("SQLite's own setting");
    const auto synchronous = [&] {
        return m_storage->read([](QSqlDatabase& db) {
            QSqlQuery q = Storage::run(db, QStringLiteral("PRAGMA synchronous"));
            return q.next() ? q.value(0).toInt() : -1;
        });
    };
    constexpr int kFull = 2;
    QCOMPARE(synchronous(), kFull);
    m_storage->loginRecord(QStringLiteral("PC-BAYI"), QStringLiteral("127.0.0.1"));
    QCOMPARE(synchronous(), kFull);
    m_storage->logSession(QStringLiteral("cikis"), m_dealer, QStringLiteral("127.0.0.1"));
    QCOMPARE(synchronous(), kFull);
}

// Writers of one process on SQLite wait for their turn in the process; many at once all land, and
// a write inside a write still fails at once instead of waiting for itself.
void TestServerHttp::writersTakeTurns()
{
    if (m_storage->engine() != velmora::server::Engine::SQLite)
        QSKIP("SQLite's single writer");
    // The outer write holds the turn; the inner one throws StorageError, which passes out through
    // the outer write.
    QVERIFY_THROWS_EXCEPTION(velmora::server::StorageError,
                             m_storage->write([&](QSqlDatabase&) { m_storage->write([](QSqlDatabase&) {}); }));
    // Six threads each write their own key twenty times with the values 0 to 19; if every write
    // lands in order, each key ends at "19".
    std::vector<std::thread> writers;
    for (int w = 0; w < 6; ++w) {
        writers.emplace_back([&, w] {
            for (int i = 0; i < 20; ++i)
                m_storage->setSetting(QStringLiteral("sira_testi_%1").arg(w), QString::number(i));
        });
    }
    for (std::thread& writer : writers)
        writer.join();
    for (int w = 0; w < 6; ++w)
        QCOMPARE(m_storage->setting(QStringLiteral("sira_testi_%1").arg(w)), QStringLiteral("19"));
}

// Cells read by position come back as they went in on both engines: numbers equal, booleans as
// 1 and 0, NULL, texts with a '?' in quotes; one text run twice in a transaction keeps both results;
// a data change counts its rows.
void TestServerHttp::rowsReadCellsAsStored()
{
    using velmora::server::Rows;
    // 0.1 + 0.2 is not exactly 0.3, and 1e-300 lies near the bottom of the double range; each must
    // compare equal after the round trip.
    const double fractions[] = {0.1 + 0.2, 1e-300, -123456.789, 5e15 + 0.5};
    // 9007199254740993 is 2^53 + 1; a double would round it to 9007199254740992, so it must travel
    // as a 64-bit integer.
    constexpr qint64 big = 9007199254740993; // no double holds it
    const QString text = QStringLiteral("Çınar ğüşiöı \"'");
    m_storage->read([&](QSqlDatabase& db) {
        for (const double value : fractions) {
            Rows r = Storage::rows(db, QStringLiteral("SELECT CAST(? AS DOUBLE PRECISION)"), {value});
            QVERIFY(r.next());
            QCOMPARE(r.real(0), value);
            QVERIFY(!r.next());
        }
        // The ? inside 'a?b' is text, not a placeholder, so the three values bind to the three
        // bare ?. The last cell is expected to be "x", so a null QString binds as empty text: NULL
        // || 'x' would be NULL on both engines.
        Rows r = Storage::rows(db, QStringLiteral("SELECT 'a?b', ?, CAST(? AS BIGINT), 1 = 1, 1 = 0, NULL, ? || 'x'"),
                               {text, big, QString()});
        QVERIFY(r.next());
        QCOMPARE(r.text(0), QByteArrayView("a?b"));
        QCOMPARE(r.string(1), text);
        QCOMPARE(r.integer(2), big);
        // 1 = 1 and 1 = 0 read as the integers 1 and 0, even where the engine has a boolean type.
        QCOMPARE(r.integer(3), 1);
        QCOMPARE(r.integer(4), 0);
        QVERIFY(r.isNull(5) && !r.isNull(4));
        QCOMPARE(r.string(6), QStringLiteral("x"));

        const QString numbered = QStringLiteral("SELECT CAST(? AS INTEGER) * 2");
        // Two result sets of one statement are open at once; the second is stepped first, and each
        // keeps its own row, 42 and 100.
        Rows first = Storage::rows(db, numbered, {21});
        Rows second = Storage::rows(db, numbered, {50});
        QVERIFY(second.next() && first.next());
        QCOMPARE(first.integer(0), 42);
        QCOMPARE(second.integer(0), 100);
        QVERIFY_THROWS_EXCEPTION(velmora::server::StorageError,
                                 Storage::rows(db, QStringLiteral("SELECT * FROM no_such_table WHERE A = ?"), {1}));
    });
    m_storage->setSetting(QStringLiteral("satir_sayisi_1"), QStringLiteral("a"));
    m_storage->setSetting(QStringLiteral("satir_sayisi_2"), QStringLiteral("b"));
    // change answers the number of rows the statement touched; the two keys just set both match
    // satir_sayisi_%.
    const qint64 changed = m_storage->write([](QSqlDatabase& db) {
        return Storage::change(db, QStringLiteral("UPDATE ayarlar SET DEGER = ? WHERE ANAHTAR LIKE ?"),
                               {QStringLiteral("c"), QStringLiteral("satir_sayisi_%")});
    });
    QCOMPARE(changed, 2);
    QCOMPARE(m_storage->setting(QStringLiteral("satir_sayisi_2")), QStringLiteral("c"));
}

// Rows read as the server sends them: every one in order, none, a failure partway through
// thrown at its row with the rows before it read, and the connection free for the next statement
// after rows left unread.
void TestServerHttp::rowsReadAsSent()
{
    using velmora::server::Rows;
    // A recursive count from 1 to the first value that keeps the numbers above the second; %1
    // supplies the second column.
    const QString series = QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n"
                                          " WHERE x < CAST(? AS INTEGER)) SELECT x, %1 FROM n WHERE x > ?");
    m_storage->read([&](QSqlDatabase& db) {
        // 5000 rows must arrive in order, each with its number as text, and next() stays false
        // after the last.
        Rows all = Storage::rowsAsSent(db, series.arg(QStringLiteral("CAST(x AS TEXT)")), {5000, 0});
        int count = 0;
        while (all.next()) {
            ++count;
            QCOMPARE(all.integer(0), count);
            QCOMPARE(all.string(1), QString::number(count));
        }
        QCOMPARE(count, 5000);
        QVERIFY(!all.next());
        // A lower bound of 10 with 10 rows leaves none.
        QVERIFY(!Storage::rowsAsSent(db, series.arg(QStringLiteral("x")), {10, 10}).next());
        {
            // Two rows out of 5000 are read, then the result is dropped at the end of the scope;
            // the next statement on the same connection must still run.
            Rows some = Storage::rowsAsSent(db, series.arg(QStringLiteral("x")), {5000, 0});
            QVERIFY(some.next() && some.next());
            QCOMPARE(some.integer(0), 2);
        }
        Rows after = Storage::rows(db, QStringLiteral("SELECT CAST(? AS INTEGER) + 1"), {41});
        QVERIFY(after.next());
        QCOMPARE(after.integer(0), 42);
    });
    // The partial failure needs PostgreSQL, where dividing by zero raises an error.
    if (!m_test.database.postgres())
        return; // SQLite divides by zero into NULL
    // The divisor x - 3000 is zero at row 3000, so rows 1 to 2999 are read before next() throws.
    // The exception leaves the read, and afterwards the storage must still serve a setting,
    // answering the default sonra for the absent key yok.
    int read = 0;
    QVERIFY_THROWS_EXCEPTION(velmora::server::StorageError, m_storage->read([&](QSqlDatabase& db) {
        Rows failing = Storage::rowsAsSent(db, series.arg(QStringLiteral("1 / (x - 3000)")), {5000, 0});
        while (failing.next())
            ++read;
    }));
    QCOMPARE(read, 2999);
    QCOMPARE(m_storage->setting(QStringLiteral("yok"), QStringLiteral("sonra")), QStringLiteral("sonra"));
}

void TestServerHttp::cikisGonderIsLogged()
{
    TSonucBilgisi bilgi = m_representative;
    bilgi.FBilgiSayarAdi = QStringLiteral("MUHASEBE-PC");
    bilgi.FBilgisayarKullanici = QStringLiteral("Hasan");
    bilgi.FDisip = QStringLiteral("85.105.12.7");
    bilgi.FIcip = QStringLiteral("192.168.1.23");
    // A representative who chose a customer logs out with that customer.
    bilgi.FCARINO = m_inactive.FCARINO;
    bilgi.FCariAdi = QStringLiteral("Seçilen Müşteri Ltd.");

    // The representative logs in on his own connection, then CikisGonder sends the changed record;
    // it must answer null with no outputs.
    velmora::ServerConnection connection(QStringLiteral("127.0.0.1"), m_test.server->port());
    connection.open();
    oturumAc(connection, QStringLiteral("PC-TEMSILCI"), QStringLiteral("TEMSILCI"), QStringLiteral("5678"));
    const qsizetype before = m_storage->sessionLog().size();
    const velmora::CallAnswer answer = connection.call(QStringLiteral("CikisGonder"), {velmora::encodeRecord(&bilgi)});
    QVERIFY(answer.result.isNull());
    QVERIFY(answer.outputs.isEmpty());

    // Exactly one cikis entry is added. It holds the sent record field for field with the password
    // cleared, so the customer the representative chose is what gets logged.
    const auto log = m_storage->sessionLog();
    QCOMPARE(log.size(), before + 1);
    const auto& entry = log.last();
    QCOMPARE(entry.event, QStringLiteral("cikis"));
    QCOMPARE(entry.remoteAddress, QStringLiteral("127.0.0.1"));
    TSonucBilgisi expected = bilgi;
    expected.FSIFRE.clear();
    QCOMPARE(fieldsText(entry.record), fieldsText(expected));
}

void TestServerHttp::malformedRequests_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body"); // null: a GET
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("errorClass");

    const QString buyuk = QStringLiteral("/datasnap/TServerMethods1.BuyukGetir");
    const QString cikis = QStringLiteral("/datasnap/TServerMethods1.CikisGonder");
    const QString cariBilgisi = QStringLiteral("/datasnap/TServerMethods1.MobilCariBilgisiGetir");
    const QString bad = QStringLiteral("BadRequest");

    // Each row names a path, a body sent with the dealer's token, and the expected status and
    // error class; all parameter errors are 400 BadRequest.
    QTest::newRow("not JSON") << buyuk << QByteArray("{params: [") << 400 << bad;
    QTest::newRow("body not an object") << buyuk << QByteArray(R"(["PC-BAYI"])") << 400 << bad;
    QTest::newRow("params missing") << buyuk << QByteArray("{}") << 400 << bad;
    QTest::newRow("params not an array") << buyuk << QByteArray(R"({"params":"PC-BAYI"})") << 400 << bad;
    QTest::newRow("too few params") << buyuk << QByteArray(R"({"params":[]})") << 400 << bad;
    QTest::newRow("too many params") << buyuk << QByteArray(R"({"params":["PC-BAYI","x"]})") << 400 << bad;
    QTest::newRow("number where text") << buyuk << QByteArray(R"({"params":[42]})") << 400 << bad;
    QTest::newRow("null where text") << buyuk << QByteArray(R"({"params":[null]})") << 400 << bad;
    // MobilCariBilgisiGetir's first parameter is an integer: a text, a fraction and 4294967296,
    // which is 2^32, are all refused.
    QTest::newRow("text where int") << cariBilgisi << QByteArray(R"({"params":["0","PC-BAYI"]})") << 400 << bad;
    QTest::newRow("fraction where int") << cariBilgisi << QByteArray(R"({"params":[1.5,"PC-BAYI"]})") << 400 << bad;
    QTest::newRow("int beyond 32 bits") << cariBilgisi << QByteArray(R"({"params":[4294967296,"PC-BAYI"]})") << 400
                                        << bad;
    QTest::newRow("record of another type")
        << cikis << QByteArray(R"({"params":[{"type":"baglantiu.TTusSonuclari","fields":{}}]})") << 400 << bad;
    QTest::newRow("record as text") << cikis << QByteArray(R"({"params":["PC-BAYI"]})") << 400 << bad;
    QTest::newRow("record without fields")
        << cikis << QByteArray(R"({"params":[{"type":"baglantiu.TSonucBilgisi"}]})") << 400 << bad;
    QTest::newRow("record missing a field")
        << cikis << QByteArray(R"({"params":[{"type":"baglantiu.TSonucBilgisi","fields":{"FADI":"BAYI"}}]})") << 400
        << bad;
    // A valid dealer record with one field, FSirano, replaced by the text "1".
    QJsonObject record = velmora::encodeRecord(&m_dealer).toObject();
    QJsonObject fields = record.value(QStringLiteral("fields")).toObject();
    fields.insert(QStringLiteral("FSirano"), QStringLiteral("1"));
    record.insert(QStringLiteral("fields"), fields);
    QTest::newRow("record field of the wrong kind") << cikis << velmora::wire::encodeRequest({record}) << 400 << bad;
    QTest::newRow("null session record") << cikis << QByteArray(R"({"params":[null]})") << 400 << bad;
    // A method name the server lacks gives 404 UnknownMethod, and a path that is not a method call
    // gives 404 NotFound.
    QTest::newRow("unknown method") << QStringLiteral("/datasnap/TServerMethods1.StokSil")
                                    << QByteArray(R"({"params":[]})") << 404 << QStringLiteral("UnknownMethod");
    QTest::newRow("unknown path") << QStringLiteral("/datasnap/baska") << QByteArray() << 404
                                  << QStringLiteral("NotFound");
    // 1,048,576 x characters plus the 15 characters around them make a body past 1 MiB, refused
    // with 413.
    QByteArray huge = R"({"params":[")" + QByteArray(1024 * 1024, 'x') + R"("]})";
    QTest::newRow("body over 1 MiB") << buyuk << huge << 413 << QStringLiteral("PayloadTooLarge");
}

void TestServerHttp::malformedRequests()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, errorClass);

    auto client = rawClient();
    const httplib::Headers session{{velmora::wire::kSessionHeader, m_token.toStdString()}};
    // A null body makes a GET and any other body a JSON POST; both carry the session header.
    const auto res = body.isNull() ? client->Get(path.toStdString(), session)
                                   : client->Post(path.toStdString(), session, body.toStdString(), "application/json");
    QVERIFY2(res, httplib::to_string(res.error()).c_str());
    QCOMPARE(res->status, status);
    // Every refusal has a JSON error body with its class and a non-empty message.
    const auto error = velmora::wire::decodeError(QByteArray::fromStdString(res->body));
    QVERIFY2(error, res->body.c_str());
    QCOMPARE(error->errorClass, errorClass);
    QVERIFY(!error->message.isEmpty());

    // The server goes on serving.
    const TSonucBilgisi after = sessionRecord(call(QStringLiteral("BuyukGetir"), {QStringLiteral("PC-BAYI")}).result);
    QCOMPARE(after.FADI, QStringLiteral("BAYI"));
}

void TestServerHttp::concurrentCallsAllLand()
{
    // Eight threads, each on its own connection, make 25 calls: even ones log in and call
    // BuyukGetir, odd ones send CikisGonder with a computer name of their own.
    constexpr int threads = 8;
    constexpr int callsEach = 25;
    const qsizetype before = m_storage->sessionLog().size();
    // Counts the calls that returned; an exception stops that worker and is printed, so its
    // remaining calls are missing from the expected 200.
    std::atomic<int> good{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            try {
                velmora::ServerConnection connection(QStringLiteral("127.0.0.1"), m_test.server->port());
                connection.open();
                for (int i = 0; i < callsEach; ++i) {
                    if (i % 2 == 0) {
                        // The logout before ended the session.
                        oturumAc(connection, QStringLiteral("PC-BAYI"), QStringLiteral("BAYI"), QStringLiteral("1234"));
                        const auto answer = connection.call(QStringLiteral("BuyukGetir"), {QStringLiteral("PC-BAYI")});
                        if (sessionRecord(answer.result).FSirano == m_dealer.FSirano)
                            ++good;
                    } else {
                        TSonucBilgisi bilgi = m_dealer;
                        bilgi.FBilgiSayarAdi = QStringLiteral("PC-%1-%2").arg(t).arg(i);
                        connection.call(QStringLiteral("CikisGonder"), {velmora::encodeRecord(&bilgi)});
                        ++good;
                    }
                }
            } catch (const std::exception& e) {
                qWarning("worker %d: %s", t, e.what());
            }
        });
    }
    for (auto& worker : workers)
        worker.join();
    QCOMPARE(good.load(), threads * callsEach);
    // Logins happen at i = 0, 2, ..., 24, which is 13. Each thread thus logs 13 logins, 13
    // BuyukGetir calls and 12 logouts, 38 entries, and eight threads log 304.
    const int logins = (callsEach + 1) / 2;
    QCOMPARE(m_storage->sessionLog().size(), before + threads * (callsEach + logins));
}

void TestServerHttp::installerDownload()
{
    auto client = rawClient();
    // Before any installer is stored, the download answers 404 with an error body.
    auto res = client->Get("/exe/VelmoraSetup.exe");
    QVERIFY(res);
    QCOMPARE(res->status, 404);
    QVERIFY(velmora::wire::decodeError(QByteArray::fromStdString(res->body)));

    QByteArray older(3000, '\0');
    for (int i = 0; i < older.size(); ++i)
        older[i] = static_cast<char>(i * 7);
    // Two versions of one file are stored; the download must give the newer one, version 20, with
    // the hex SHA-256 of its bytes in X-Content-SHA256.
    m_storage->storeInstaller(QStringLiteral("VelmoraSetup.exe"), 19, older);
    const QByteArray newer = "MZ newer installer \x00\x01\xff";
    m_storage->storeInstaller(QStringLiteral("VelmoraSetup.exe"), 20, newer);

    res = client->Get("/exe/VelmoraSetup.exe");
    QVERIFY(res);
    QCOMPARE(res->status, 200);
    QCOMPARE(QByteArray::fromStdString(res->body), newer);
    QCOMPARE(QByteArray::fromStdString(res->get_header_value("X-Content-SHA256")),
             QCryptographicHash::hash(newer, QCryptographicHash::Sha256).toHex());
}

void TestServerHttp::demoData_data()
{
    QTest::addColumn<QString>("demoUser");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("userType");

    // An empty demoUser passes no --demo-user and must give the dealer.
    QTest::newRow("dealer by default") << QString() << QStringLiteral("BAYI") << 3;
    QTest::newRow("representative") << QStringLiteral("temsilci") << QStringLiteral("TEMSILCI") << 1;
}

void TestServerHttp::demoData()
{
    QFETCH(QString, demoUser);
    QFETCH(QString, name);
    QFETCH(int, userType);

    // A database of its own, so the demo server's rows do not mix with the fixture's.
    TestDatabase database;
    VELMORA_REQUIRE_DATABASE(database);
    QStringList arguments{QStringLiteral("--demo")};
    if (!demoUser.isEmpty())
        arguments << QStringLiteral("--demo-user") << demoUser;
    ServerProcess demo(database);
    // The server's output must name the demo user with the password 1234.
    QVERIFY2(demo.start(arguments), qPrintable(demo.errorText()));
    QVERIFY(demo.outputLines().join(QLatin1Char('\n')).contains(name + QStringLiteral(", password 1234")));

    velmora::ServerConnection connection(QStringLiteral("127.0.0.1"), demo.port());
    connection.open();
    // The login uses this machine's own identifier, so the demo data must have registered it.
    oturumAc(connection, BilgisayarIdAl(), name, QStringLiteral("1234"));
    const TSonucBilgisi bilgi = sessionRecord(connection.call(QStringLiteral("BuyukGetir"), {BilgisayarIdAl()}).result);
    QVERIFY(bilgi.FVarmi);
    QCOMPARE(bilgi.FADI, name);
    QCOMPARE(bilgi.FSIFRE, QString());
    QCOMPARE(bilgi.FAKTIF, 1);
    QCOMPARE(bilgi.FMusteriTipi, userType);
    // 18 here, where no version was set, against the 19 set in the fixture's database.
    QCOMPARE(bilgi.FVersion, 18);
    QVERIFY(!bilgi.FSaticiAdi.isEmpty());
    // Dealers work for their account; representatives choose one after login.
    QCOMPARE(bilgi.FCARINO != 0, userType >= 3);
    QCOMPARE(!bilgi.FCariAdi.isEmpty(), userType >= 3);

    // The demo data include an installer, so the download succeeds here, unlike in the fixture
    // before one is stored.
    auto client = httplib::Client("127.0.0.1", demo.port());
    const auto res = client.Get("/exe/VelmoraSetup.exe");
    QVERIFY(res);
    QCOMPARE(res->status, 200);
    QVERIFY(!res->body.empty());
    connection.close();
    QVERIFY(demo.stop());
}

// PostgreSQL may end sessions (a restart, an administrator): each thread opens its connection
// again on its next transaction, in the server and in this process alike.
void TestServerHttp::callsGoOnAfterTheDatabaseDropsTheConnections()
{
    if (!m_test.database.postgres())
        QSKIP("SQLite has no server to drop connections");
    try {
        // The first answer is the reference that every later one must equal field for field.
        const auto before = call(QStringLiteral("BuyukGetir"), {m_dealer.FBILGISAYARID});
        QVERIFY(m_storage->hasUsers());
        // At least two sessions are dropped; the three calls that follow check that the server's
        // worker reconnects on its own.
        QVERIFY(m_test.database.dropConnections() >= 2); // the server's worker and this process
        for (int i = 0; i < 3; ++i) {
            const velmora::CallAnswer again = call(QStringLiteral("BuyukGetir"), {m_dealer.FBILGISAYARID});
            QCOMPARE(fieldsText(sessionRecord(again.result)), fieldsText(sessionRecord(before.result)));
        }
        // This process's own storage reconnects as well, for a read and for a write that is read
        // back.
        QVERIFY(m_storage->hasUsers());
        m_storage->setSetting(QStringLiteral("yeniden"), QStringLiteral("bağlandı"));
        QCOMPARE(m_storage->setting(QStringLiteral("yeniden")), QStringLiteral("bağlandı"));
        // Dropped again, a transaction whose first statement goes through the engine's own library.
        const qint32 version = m_storage->clientVersion();
        // The version read before the drop must read the same after it, and the server must then
        // still answer the same record.
        QVERIFY(m_test.database.dropConnections() >= 2);
        QCOMPARE(m_storage->clientVersion(), version);
        const velmora::CallAnswer after = call(QStringLiteral("BuyukGetir"), {m_dealer.FBILGISAYARID});
        QCOMPARE(fieldsText(sessionRecord(after.result)), fieldsText(sessionRecord(before.result)));
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }
}

QTEST_GUILESS_MAIN(TestServerHttp)
#include "test_server_http.moc"
#include "wire/protocol.h"
