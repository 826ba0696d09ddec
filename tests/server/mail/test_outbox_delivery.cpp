/*
 * Tests outbox mail delivery in two layers: pure checks of the header encoder, address check,
 * message builder and retry delay, then end-to-end runs that start server processes on a
 * TestDatabase. The end-to-end runs pair a server with SmtpSink, a Python relay that writes each
 * received message to numbered files in its own temporary directory, and they queue mail through
 * the client proxy. Each run then polls three things that only share the database and the relay
 * port: the relay's files, the outbox rows read back through HistoryStore, and the server's log
 * after stopping. Results are awaited with waitFor, since delivery runs in the server in the
 * background.
 */
#include "server/db/schema_history.h"
#include "server/db/storage.h"
#include "server/mail/mail_message.h"
#include "server/mail/outbox_delivery.h"
#include "server/server_process.h"

#include "platform/server_connection.h"
#include "remote/proxim.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <stdexcept>

using namespace velmora::server;
using namespace std::chrono_literals;

namespace {

const QString kPassword = QStringLiteral("Gizli-Şifre-9876");
const QString kWanted = QStringLiteral("Yeni-Parola-55"); // what a request asks the distributor to set

// A loopback socket on a port the system picks; a listening one takes connections and never
// answers them.
class LoopbackSocket {
public:
    explicit LoopbackSocket(bool listening)
        : m_fd(::socket(AF_INET, SOCK_STREAM, 0))
    {
        // The address is zero-initialised, so sin_port is 0 and bind asks the system to pick a
        // free port, which getsockname then writes back into the same struct.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), size);
        // With a backlog of 8 the kernel completes a client's connect, but nothing accepts or
        // reads, so a relay client waits for a greeting; stopsWhileTheRelayDoesNotAnswer relies on
        // this.
        if (listening)
            ::listen(m_fd, 8);
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size);
        // sin_port is in network byte order; ntohs turns it into the number passed on in the relay
        // URL.
        m_port = ntohs(address.sin_port);
    }
    // Closing the descriptor releases the port, which is what lets freePort hand it on.
    ~LoopbackSocket() { ::close(m_fd); }
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;
    int port() const { return m_port; }

private:
    // Owned descriptor; copying is deleted so it is closed exactly once.
    int m_fd;
    int m_port = 0;
};

// A loopback port that nothing listens on.
int freePort()
{
    // The temporary socket is destroyed at the end of this statement, so the port it got is no
    // longer bound when the caller gets it and can be given to SmtpSink or used as a relay nobody
    // listens on.
    return LoopbackSocket(false).port();
}

// Polls the condition every 50 ms until it holds or the deadline (20 s by default) passes;
// returning false rather than failing lets callers wrap it in QVERIFY.
template <class Condition> bool waitFor(Condition condition, int milliseconds = 20000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // qWait keeps the event loop running while waiting, unlike a plain sleep.
        QTest::qWait(50);
    }
    return true;
}

// The test relay (smtp_sink.py beside this file) on a given port.
class SmtpSink {
public:
    // The relay binds the given port only when start() runs, so a test can pick the port first and
    // start the relay later, as relayDownAtFirst does.
    explicit SmtpSink(int port)
        : m_port(port)
    {
        // The relay's stderr goes straight to the test's stderr, while stdout stays readable for
        // the ready line that start() waits for.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The modifier runs in the child before exec; PR_SET_PDEATHSIG makes the kernel send the
        // relay SIGTERM if the test process dies, so it cannot outlive a crashed test and keep
        // holding the port.
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    }
    // Sends SIGTERM and waits up to 5 s, so the relay has stopped before its temporary directory
    // is removed with the member.
    ~SmtpSink()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }

    // Returns true only once the relay has printed the line "ready": it waits up to 10 s for the
    // process to start, then up to 15 s for a first line, and fails at once if the process exits
    // first.
    bool start()
    {
        // Prefers the absolute interpreter path and otherwise leaves "python3" to be found on
        // PATH.
        const QString python =
            QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3") : "python3";
        m_process.start(python, {QStringLiteral(VELMORA_SMTP_SINK), QString::number(m_port), m_dir.path()});
        if (!m_process.waitForStarted(10000))
            return false;
        QDeadlineTimer deadline(15000);
        // Stops on three conditions: a full line is available, the relay is no longer running, or
        // 15 s have passed; each wait blocks at most 100 ms.
        while (!m_process.canReadLine() && m_process.state() == QProcess::Running && !deadline.hasExpired())
            m_process.waitForReadyRead(100);
        return m_process.canReadLine() && m_process.readLine().trimmed() == "ready";
    }

    // What the relay received, in order: the envelope and the message as the mail parser reads it.
    QVector<QJsonObject> messages() const
    {
        // Files are numbered from 1 and the loop stops at the first missing .eml, so the result is
        // in the order the relay stored them; n.json gives the parsed fields and the raw text is
        // added under "raw".
        QVector<QJsonObject> found;
        for (int n = 1; QFile::exists(m_dir.filePath(QStringLiteral("%1.eml").arg(n))); ++n) {
            QFile file(m_dir.filePath(QStringLiteral("%1.json").arg(n)));
            file.open(QIODevice::ReadOnly);
            QJsonObject parsed = QJsonDocument::fromJson(file.readAll()).object();
            QFile raw(m_dir.filePath(QStringLiteral("%1.eml").arg(n)));
            raw.open(QIODevice::ReadOnly);
            parsed.insert(QStringLiteral("raw"), QString::fromUtf8(raw.readAll()));
            found << parsed;
        }
        return found;
    }

private:
    // Only passed to the relay as a command-line argument by start().
    int m_port;
    // Holds the numbered files; it is removed when the sink is destroyed, after the destructor has
    // stopped the relay.
    QTemporaryDir m_dir;
    QProcess m_process;
};

// The accounts of the mails: Ali represents Çınar, whose dealer uses PC-BAYI.
void fillAccounts(Storage& s)
{
    // Builds the chain the mail routing tests use: a representative with a mail address, a
    // customer account pointing at him, a user BAYI with kPassword on that account, and the
    // computer PC-BAYI registered for that user.
    const qint32 ali = s.addRepresentative(
        {0, QStringLiteral("Ali Vural"), QStringLiteral("0532 111 22 33"), QStringLiteral("ali@velmora.example")});
    CustomerAccount a;
    a.code = QStringLiteral("120.01.001");
    a.name = QStringLiteral("Çınar Oto Yedek Parça");
    a.representative = ali;
    const qint32 cinar = s.addCustomerAccount(a);
    const qint32 user =
        s.addUser({0, QStringLiteral("BAYI"), kPassword, 1, 3, QStringLiteral("bayi@example.com"), cinar, 0});
    // The end-to-end tests log in as BAYI from this computer name.
    s.registerInstallation(QStringLiteral("PC-BAYI"), user);
}

// The password field carries the sender's password in a mail and the wanted password in a request.
CariIstekAlanlari requestFields(const QString& computer, const QString& title, const QString& password = kPassword)
{
    // Only the computer, the title and the password vary; the fixed company and user fields are
    // what deliversRequestsAndMails looks for in the body, such as the company name and the user
    // name KAYA.
    return {computer,
            title,
            QStringLiteral("Kaya Oto Yedek Parça"),
            QStringLiteral("Cumhuriyet Cad. 3"),
            QString(),
            QStringLiteral("Merkez"),
            QStringLiteral("Sivas"),
            QStringLiteral("0346 222 33 44"),
            QString(),
            QString(),
            QString(),
            QStringLiteral("Ahmet Kaya"),
            QStringLiteral("KAYA"),
            password,
            QStringLiteral("a@kaya.example"),
            QString()};
}

// The decoded text of a header value made of RFC 2047 words (UTF-8, base64) or of plain text.
QString decodedHeader(const QByteArray& value)
{
    // Matches each base64 UTF-8 encoded word; anything between words, such as fold whitespace, is
    // ignored.
    static const QRegularExpression word(QStringLiteral("=\\?UTF-8\\?B\\?([A-Za-z0-9+/=]*)\\?="));
    const QString text = QString::fromLatin1(value);
    // A value not starting with an encoded word is returned as is, which is how plain headers from
    // encodedHeaderText compare.
    if (!text.startsWith(QLatin1String("=?")))
        return text;
    // The bytes of all words are joined before UTF-8 decoding, so a character whose bytes fall
    // into two words still comes out whole.
    QByteArray bytes;
    for (const auto& match : word.globalMatch(text))
        bytes += QByteArray::fromBase64(match.captured(1).toLatin1());
    return QString::fromUtf8(bytes);
}

// Lists header names in order, reading only up to the first blank line.
QStringList headerNames(const QByteArray& mail)
{
    QStringList names;
    const QByteArray head = mail.left(mail.indexOf("\r\n\r\n"));
    // The split is at LF, so each line keeps its CR; taking the text before the colon drops it.
    // Lines starting with a space continue a folded header and add no name.
    for (const QByteArray& line : head.split('\n')) {
        if (!line.startsWith(' '))
            names << QString::fromLatin1(line.left(line.indexOf(':')));
    }
    return names;
}

} // namespace

// The slots before deliversRequestsAndMails call library functions directly; the rest start server
// processes and need the test database.
class TestOutboxDelivery : public QObject {
    Q_OBJECT

private slots:
    void headerText_data();
    void headerText();
    void addresses_data();
    void addresses();
    void messageLayout();
    void retryDelays();

    void deliversRequestsAndMails();
    void relayDownAtFirst();
    void rejections_data();
    void rejections();
    void waitingRowsSurviveARestartAndTwoServersShareTheQueue();
    void stopsWhileTheRelayDoesNotAnswer();
    void upgradesAnOlderOutbox();

private:
    // Starts a server on `database` that delivers through the relay on `port`.
    static std::unique_ptr<ServerProcess> startServer(const TestDatabase& database, int port,
                                                      const QStringList& more = {});
    // Each call opens a fresh Storage, so a poll sees rows written by any server process since the
    // last poll.
    static QVector<OutboxMessage> outbox(const TestDatabase& database);
};

// Each row gives a subject, the text expected after unfolding and decoding, and whether
// encodedHeaderText should leave it unencoded.
void TestOutboxDelivery::headerText_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("decoded");
    QTest::addColumn<bool>("plain");
    QTest::newRow("short ascii") << "Order 12"
                                 << "Order 12" << true;
    QTest::newRow("turkish") << "Şifre Değiştirme İsteği"
                             << "Şifre Değiştirme İsteği" << false;
    // CR and LF each become a space, hence the two spaces in the expected text, so the injected
    // Bcc stays inside the subject instead of starting a header.
    QTest::newRow("line breaks") << "Sipariş\r\nBcc: kotu@example.com"
                                 << "Sipariş  Bcc: kotu@example.com" << false;
    // A single LF in ASCII text becomes one space and the result may stay plain.
    QTest::newRow("ascii line break") << "Hello\nBcc: x@example.com"
                                      << "Hello Bcc: x@example.com" << true;
    // Text that merely looks like an encoded word is itself encoded, so a reader decodes it back
    // to the literal text.
    QTest::newRow("looks encoded") << "=?UTF-8?B?eA==?="
                                   << "=?UTF-8?B?eA==?=" << false;
    // Twelve repeats of mixed Turkish letters and an emoji need several encoded words, each of
    // which must stay within 75 characters.
    QTest::newRow("long, split between letters")
        << QStringLiteral("ğüşıöç ĞÜŞİÖÇ 😀 ").repeated(12) << QStringLiteral("ğüşıöç ĞÜŞİÖÇ 😀 ").repeated(12) << false;
    // 100 ASCII letters do not fit the length limit as one plain word, so they are expected to be
    // encoded as well.
    QTest::newRow("long ascii") << QString(100, QLatin1Char('a')) << QString(100, QLatin1Char('a')) << false;
}

// Checks the encoder's output shape and then its content.
void TestOutboxDelivery::headerText()
{
    QFETCH(QString, subject);
    QFETCH(QString, decoded);
    QFETCH(bool, plain);
    const QByteArray encoded = encodedHeaderText(subject);
    QCOMPARE(!encoded.startsWith("=?"), plain);
    // Lines break only as folds before a continuation; no word is longer than 75 characters.
    const QList<QByteArray> lines = encoded.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Splitting at LF leaves a CR at the end of every line but the last, so this proves each
        // line break is a CRLF and the value itself does not end in one.
        QVERIFY2(i + 1 == lines.size() ? !lines[i].contains('\r') : lines[i].endsWith('\r'), lines[i]);
        if (i > 0)
            QVERIFY(lines[i].startsWith(' '));
        QVERIFY(lines[i].trimmed().size() <= 75);
    }
    // Removing each CRLF plus space undoes the folding; decodedHeader then joins the words' bytes.
    QCOMPARE(decodedHeader(QByteArray(encoded).replace("\r\n ", "")), decoded);
}

// Only a bare address of ASCII characters is valid; display names, CR or LF, commas, blanks and
// non-ASCII letters are all rejected.
void TestOutboxDelivery::addresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << "ali@velmora.example" << true;
    QTest::newRow("plus and dots") << "ali.v+b2b@mail.velmora.example" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("no domain") << "ali@" << false;
    QTest::newRow("display name") << "Ali <ali@velmora.example>" << false;
    QTest::newRow("header injection") << "ali@velmora.example\r\nBcc: kotu@example.com" << false;
    QTest::newRow("smtp injection") << "ali@velmora.example>\r\nRCPT TO:<kotu@example.com" << false;
    QTest::newRow("two addresses") << "ali@velmora.example,kotu@example.com" << false;
    QTest::newRow("blank") << "ali veli@velmora.example" << false;
    QTest::newRow("turkish letters") << "şükrü@velmora.example" << false;
}

// The check runs three ways: isMailAddress must agree with buildMail, which throws
// std::invalid_argument for a bad address in To and, after the swap, in From.
void TestOutboxDelivery::addresses()
{
    QFETCH(QString, address);
    QFETCH(bool, valid);
    QCOMPARE(isMailAddress(address), valid);
    MailMessage message{QStringLiteral("b2b@velmora.example"),
                        address,
                        QStringLiteral("x"),
                        QStringLiteral("y"),
                        QDateTime::currentDateTimeUtc(),
                        QStringLiteral("outbox.1.2@velmora.example")};
    bool built = true;
    try {
        buildMail(message);
    } catch (const std::invalid_argument&) {
        built = false;
    }
    QCOMPARE(built, valid);
    // Puts the tested address in From and the fixed valid sender in To.
    std::swap(message.from, message.to);
    try {
        buildMail(message);
        built = true;
    } catch (const std::invalid_argument&) {
        built = false;
    }
    QCOMPARE(built, valid);
}

// The body mixes LF, a lone CR, CRLF and lines made of dots, to see how buildMail normalises line
// ends before base64.
void TestOutboxDelivery::messageLayout()
{
    const QString body = QStringLiteral("Çarşamba günü teslim\n.\n..iki nokta\rson satır ğüşıöç\r\n");
    // The time zone offset of 3 × 3600 s must appear in the Date header as +0300, and the day is
    // written without a leading zero.
    const QByteArray mail = buildMail({QStringLiteral("b2b@velmora.example"), QStringLiteral("ali@velmora.example"),
                                       QStringLiteral("Sipariş notu"), body,
                                       QDateTime(QDate(2026, 3, 5), QTime(9, 7, 2), QTimeZone(3 * 3600)),
                                       QStringLiteral("outbox.7.1@velmora.example")});
    // Exactly these eight headers in this order; deliversRequestsAndMails relies on the count of
    // eight.
    QCOMPARE(headerNames(mail), (QStringList{"From", "To", "Subject", "Date", "Message-ID", "MIME-Version",
                                             "Content-Type", "Content-Transfer-Encoding"}));
    QVERIFY(mail.contains("\r\nDate: Thu, 5 Mar 2026 09:07:02 +0300\r\n"));
    QVERIFY(mail.contains("\r\nMessage-ID: <outbox.7.1@velmora.example>\r\n"));
    QVERIFY(mail.contains("\r\nContent-Type: text/plain; charset=UTF-8\r\n"));
    // Together with the next check this proves every LF and every CR in the mail belongs to a CRLF
    // pair.
    QCOMPARE(mail.count('\n'), mail.count("\r\n"));
    QCOMPARE(mail.count('\r'), mail.count("\r\n"));
    // The body starts after the first blank line; split at LF each line still holds its CR, so 77
    // bytes allows 76 base64 characters plus CR.
    const QList<QByteArray> bodyLines = mail.mid(mail.indexOf("\r\n\r\n") + 4).split('\n');
    QByteArray encoded;
    for (const QByteArray& line : bodyLines) {
        QVERIFY(line.size() <= 77);
        encoded += line.trimmed();
    }
    // Every line end, the lone CR included, decodes as CRLF, and the dot lines come through
    // unchanged.
    QCOMPARE(QString::fromUtf8(QByteArray::fromBase64(encoded)),
             QStringLiteral("Çarşamba günü teslim\r\n.\r\n..iki nokta\r\nson satır ğüşıöç\r\n"));
}

// With a 100 ms base the delay is the base for attempts 0 and 1, then doubles: 2 gives 200, 3
// gives 400, 7 gives 6400; from there it stays capped at 6400, even at 40 attempts.
void TestOutboxDelivery::retryDelays()
{
    const std::pair<int, std::chrono::milliseconds> cases[] = {
        {0, 100ms}, {1, 100ms}, {2, 200ms}, {3, 400ms}, {7, 6400ms}, {8, 6400ms}, {40, 6400ms},
    };
    for (const auto& [attempts, wait] : cases)
        QCOMPARE(retryDelay(attempts, 100ms).count(), wait.count());
}

// A failed start is only logged; callers check server->port() > 0 instead.
std::unique_ptr<ServerProcess> TestOutboxDelivery::startServer(const TestDatabase& database, int port,
                                                               const QStringList& more)
{
    auto server = std::make_unique<ServerProcess>(database);
    // A 100 ms retry base keeps the retries in these tests within a second or two.
    const QStringList options{QStringLiteral("--smtp-relay"),         QStringLiteral("smtp://127.0.0.1:%1").arg(port),
                              QStringLiteral("--smtp-from"),          QStringLiteral("b2b@velmora.example"),
                              QStringLiteral("--smtp-retry-base-ms"), QStringLiteral("100")};
    if (!server->start(options + more))
        qWarning("server: %s", qPrintable(server->errorText()));
    return server;
}

QVector<OutboxMessage> TestOutboxDelivery::outbox(const TestDatabase& database)
{
    return HistoryStore(*database.openStorage()).outbox();
}

// Two requests go to the --smtp-to address and a mail goes to the representative linked to the
// sender's account; then the relay's view, the outbox rows and the log are each checked.
void TestOutboxDelivery::deliversRequestsAndMails()
{
    TestDatabase database;
    VELMORA_REQUIRE_DATABASE(database);
    fillAccounts(*database.openStorage());
    const int port = freePort();
    SmtpSink sink(port);
    QVERIFY(sink.start());
    const auto server =
        startServer(database, port, {QStringLiteral("--smtp-to"), QStringLiteral("istek@velmora.example")});
    QVERIFY(server->port() > 0);

    velmora::ServerConnection connection(QStringLiteral("127.0.0.1"), server->port());
    connection.open();
    // Logs in with the user, password and computer that fillAccounts created.
    oturumAc(connection, QStringLiteral("PC-BAYI"), QStringLiteral("BAYI"), kPassword);
    TServerMethods1Client proxy(connection);
    // Sent from PC-YENI, a computer that fillAccounts does not register; its ID has to appear in
    // the body.
    QCOMPARE(proxy.MailGonserCari(
                 requestFields(QStringLiteral("PC-YENI"), QStringLiteral("B2B Yeni Kullanıcı İstek"), kWanted)),
             1);
    QCOMPARE(proxy.MailGonserCari(
                 requestFields(QStringLiteral("PC-BAYI"), QStringLiteral("Şifre Değiştirme İsteği"), kWanted)),
             1);
    const QString text = QStringLiteral("Çarşamba günü ğüşıöç İĞÜŞÖÇ\n.\nTeşekkürler");
    // The subject carries a CRLF and a Bcc line; it must arrive as one subject with two spaces.
    QCOMPARE(proxy.MailGonserCariNormal(
                 requestFields(QStringLiteral("PC-BAYI"), QStringLiteral("Sipariş\r\nBcc: kotu@example.com")), text),
             1);

    // Waits for exactly three stored messages, then reads them again for the checks; their order
    // is the order they were sent.
    QVERIFY(waitFor([&] { return sink.messages().size() == 3; }));
    const QVector<QJsonObject> received = sink.messages();
    struct Expected {
        const char* to;
        QString subject;
    };
    const Expected expected[] = {
        {"istek@velmora.example", QStringLiteral("B2B Yeni Kullanıcı İstek")},
        {"istek@velmora.example", QStringLiteral("Şifre Değiştirme İsteği")},
        {"ali@velmora.example", QStringLiteral("Sipariş  Bcc: kotu@example.com")},
    };
    QSet<QString> ids;
    for (int i = 0; i < 3; ++i) {
        const QJsonObject m = received[i];
        QCOMPARE(m[QStringLiteral("mail_from")].toString(), QStringLiteral("b2b@velmora.example"));
        QCOMPARE(m[QStringLiteral("rcpt_tos")].toArray(), QJsonArray{QLatin1String(expected[i].to)});
        QCOMPARE(m[QStringLiteral("to")].toString(), QLatin1String(expected[i].to));
        QCOMPARE(m[QStringLiteral("from")].toString(), QStringLiteral("b2b@velmora.example"));
        QCOMPARE(m[QStringLiteral("subject")].toString(), expected[i].subject);
        QCOMPARE(m[QStringLiteral("content_type")].toString(), QStringLiteral("text/plain"));
        QCOMPARE(m[QStringLiteral("charset")].toString(), QStringLiteral("utf-8"));
        QVERIFY(!m[QStringLiteral("date")].toString().isEmpty());
        QCOMPARE(m[QStringLiteral("defects")].toArray(), QJsonArray());
        // buildMail writes eight headers, so a ninth would mean the subject's Bcc line became a
        // header.
        QCOMPARE(m[QStringLiteral("header_names")].toArray().size(), 8); // no Bcc or other added header
        ids << m[QStringLiteral("message_id")].toString();
        const QString body = m[QStringLiteral("body")].toString();
        QVERIFY2(body.contains(QStringLiteral("Firma Adı: Kaya Oto Yedek Parça")), qPrintable(body));
        QVERIFY(body.contains(QStringLiteral("Kullanıcı Adı: KAYA")));
        QVERIFY(!body.contains(kPassword));
        QVERIFY(!m[QStringLiteral("raw")].toString().contains(QStringLiteral("9876")));
        // A request carries the password it asks for; a mail's password only checks its sender.
        QCOMPARE(body.contains(QStringLiteral("Şifre: ") + kWanted), i < 2);
    }
    // Each mail gets its own Message-ID.
    QCOMPARE(ids.size(), 3);
    QVERIFY(received[0][QStringLiteral("body")].toString().contains(QStringLiteral("Bilgisayar ID: PC-YENI")));
    // The text arrives whole, in the canonical CRLF line ends, a line of a single dot included.
    QVERIFY(received[2][QStringLiteral("body")].toString().endsWith(
        QStringLiteral("\r\n\r\nÇarşamba günü ğüşıöç İĞÜŞÖÇ\r\n.\r\nTeşekkürler")));

    QVERIFY(waitFor([&] {
        const auto rows = outbox(database);
        // The delivered state is the text value gonderildi as it stands.
        return std::all_of(rows.begin(), rows.end(), [](const OutboxMessage& m) { return m.state == "gonderildi"; });
    }));
    // Each row was delivered on its first attempt and keeps no error.
    for (const OutboxMessage& m : outbox(database)) {
        QCOMPARE(m.attempts, 1);
        QVERIFY(!m.deliveredAt.isEmpty());
        QVERIFY(m.lastError.isEmpty());
        QVERIFY(!m.body.contains(kPassword));
    }
    QVERIFY(server->stop());
    // The log is read only after stopping the server.
    const QStringList log = server->readOutput();
    // One delivered line per mail, whatever its number and address.
    QCOMPARE(log.filter(QRegularExpression(QStringLiteral("^outbox: mail \\d+ .*: delivered$"))).size(), 3);
    // Neither password nor the mail's text appears anywhere in the log.
    QVERIFY(log.filter(QStringLiteral("9876")).isEmpty());
    QVERIFY(log.filter(kWanted).isEmpty());
    QVERIFY(log.filter(QStringLiteral("Teşekkürler")).isEmpty());
}

// No relay listens at first, so delivery fails and is retried; once a relay starts on the same
// port the waiting row goes out exactly once.
void TestOutboxDelivery::relayDownAtFirst()
{
    TestDatabase database;
    VELMORA_REQUIRE_DATABASE(database);
    fillAccounts(*database.openStorage());
    const int port = freePort();
    const auto server = startServer(database, port);
    QVERIFY(server->port() > 0);
    velmora::ServerConnection connection(QStringLiteral("127.0.0.1"), server->port());
    connection.open();
    oturumAc(connection, QStringLiteral("PC-BAYI"), QStringLiteral("BAYI"), kPassword);
    TServerMethods1Client proxy(connection);
    QCOMPARE(proxy.MailGonserCariNormal(requestFields(QStringLiteral("PC-BAYI"), QStringLiteral("Deneme")),
                                        QStringLiteral("Merhaba")),
             1);
    QVERIFY(waitFor([&] {
        const auto rows = outbox(database);
        // Two or more attempts show a retry happened after the first failure.
        return rows.size() == 1 && rows[0].attempts >= 2;
    }));
    const OutboxMessage waiting = outbox(database).first();
    QCOMPARE(waiting.state, QStringLiteral("bekliyor"));
    QVERIFY(!waiting.lastError.isEmpty());
    // Both sides are ISO text in the same format, so string order is time order; the row must be
    // scheduled no earlier than 5 s ago.
    QVERIFY(waiting.nextAttempt > QDateTime::currentDateTimeUtc().addSecs(-5).toString(Qt::ISODateWithMs));

    SmtpSink sink(port);
    QVERIFY(sink.start());
    QVERIFY(waitFor([&] { return outbox(database).first().state == "gonderildi"; }));
    // The extra second would let a second copy arrive and fail the count of one.
    QTest::qWait(1000);
    QCOMPARE(sink.messages().size(), 1);
    const QStringList log = server->readOutput();
    QVERIFY(!log.filter(QRegularExpression(QStringLiteral(": failed \\(.*\\), next attempt at "))).isEmpty());
}

// Each row maps a distributor address to the end state and a text expected in the row's last
// error; the first two expect the relay to answer with that code.
void TestOutboxDelivery::rejections_data()
{
    QTest::addColumn<QString>("recipient");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("error");
    QTest::newRow("550: failed at once, not tried again") << "kalici@velmora.example"
                                                          << "basarisiz"
                                                          << "550";
    QTest::newRow("451: tried again") << "gecici@velmora.example"
                                      << "bekliyor"
                                      << "451";
    // This address has a display name, so it fails the address check and the row fails before any
    // connection.
    QTest::newRow("no plain address: failed without the relay") << "Ali <ali@velmora.example>"
                                                                << "basarisiz"
                                                                << "no mail address";
}

void TestOutboxDelivery::rejections()
{
    QFETCH(QString, recipient);
    QFETCH(QString, state);
    QFETCH(QString, error);
    TestDatabase database;
    VELMORA_REQUIRE_DATABASE(database);
    // No accounts and no login: the request is accepted without a session and goes to the address
    // stored here.
    setDistributorMail(*database.openStorage(), recipient);
    const int port = freePort();
    SmtpSink sink(port);
    QVERIFY(sink.start());
    const auto server = startServer(database, port);
    QVERIFY(server->port() > 0);
    velmora::ServerConnection connection(QStringLiteral("127.0.0.1"), server->port());
    connection.open();
    TServerMethods1Client proxy(connection);
    QCOMPARE(proxy.MailGonserCari(requestFields(QStringLiteral("PC-YENI"), QStringLiteral("İstek"))), 1);

    // The value basarisiz marks the one end state that must never be tried again.
    const bool permanent = state == QLatin1String("basarisiz");
    // A refused message ends at its first attempt; a deferred one is tried again and again.
    QVERIFY(waitFor([&] {
        const OutboxMessage row = outbox(database).first();
        // Three attempts prove the deferred row was retried twice, with waits of 100 and 100 ms at
        // this base.
        return row.state == state && row.attempts >= (permanent ? 1 : 3);
    }));
    if (permanent) {
        QTest::qWait(1000); // several retry waits of 100, 200, 400 ms
        // Still one attempt after the waits, so a refused message was not retried.
        QCOMPARE(outbox(database).first().attempts, 1);
    }
    const OutboxMessage row = outbox(database).first();
    QCOMPARE(row.state, state);
    QVERIFY2(row.lastError.contains(error), qPrintable(row.lastError));
    // The relay stored nothing in any case.
    QVERIFY(sink.messages().isEmpty());
    QVERIFY(server->stop()); // also while retrying: the delivery thread ends and the server exits with 0
}

// One server queues twelve mails and stops; two rows are then marked as claimed, and two servers
// started together on the same database must deliver every other row once and leave the live claim
// alone.
void TestOutboxDelivery::waitingRowsSurviveARestartAndTwoServersShareTheQueue()
{
    TestDatabase database;
    VELMORA_REQUIRE_DATABASE(database);
    fillAccounts(*database.openStorage());
    constexpr int count = 12;
    {
        // Started without relay options; the listing below shows its rows still waiting after it
        // stops.
        ServerProcess queueing(database);
        QVERIFY2(queueing.start(), qPrintable(queueing.errorText()));
        velmora::ServerConnection connection(QStringLiteral("127.0.0.1"), queueing.port());
        connection.open();
        oturumAc(connection, QStringLiteral("PC-BAYI"), QStringLiteral("BAYI"), kPassword);
        TServerMethods1Client proxy(connection);
        for (int i = 0; i < count; ++i)
            QCOMPARE(
                proxy.MailGonserCariNormal(requestFields(QStringLiteral("PC-BAYI"), QStringLiteral("Mail %1").arg(i)),
                                           QStringLiteral("Metin %1").arg(i)),
                1);
        connection.close();
        QVERIFY(queueing.stop());
    }
    // Two rows that servers claimed: one whose server ended while sending (its claim ran out) and
    // one another server is sending now.
    const QVector<OutboxMessage> queued = outbox(database);
    // DENEME = 1 makes the re-sent row's count come out as 2; a claim time far in the past counts
    // as expired, a far-future one as still held.
    database.openStorage()->write([&](QSqlDatabase& db) {
        const QString sql = QStringLiteral("UPDATE giden_postalar SET DURUM = 'gonderiliyor', DENEME = 1,"
                                           " SONRAKIDENEME = ? WHERE SIRANO = ?");
        Storage::run(db, sql, {QStringLiteral("2000-01-01T00:00:00.000Z"), queued[0].no});
        Storage::run(db, sql, {QStringLiteral("2999-01-01T00:00:00.000Z"), queued[1].no});
    });
    // The operator's view lists the rows.
    QProcess listing;
    // The server binary in list mode prints one line per row and a count per state, then exits 0.
    listing.start(qEnvironmentVariable("VELMORA_SERVER_BIN"), database.serverArguments() << QStringLiteral("--outbox"));
    QVERIFY(listing.waitForFinished(20000));
    QCOMPARE(listing.exitCode(), 0);
    const QString table = QString::fromUtf8(listing.readAllStandardOutput());
    QCOMPARE(table.count(QStringLiteral("ali@velmora.example")), count);
    QVERIFY2(table.contains(QStringLiteral("%1 bekliyor, 2 gonderiliyor, 0 gonderildi, 0 basarisiz").arg(count - 2)),
             qPrintable(table));

    const int port = freePort();
    SmtpSink sink(port);
    QVERIFY(sink.start());
    const auto first = startServer(database, port);
    const auto second = startServer(database, port);
    QVERIFY(first->port() > 0 && second->port() > 0);
    // Waiting for at least count − 1 and then a further second makes any duplicate send show up in
    // the exact count.
    QVERIFY(waitFor([&] { return sink.messages().size() >= count - 1; }));
    QTest::qWait(1000);
    const QVector<QJsonObject> received = sink.messages();
    QCOMPARE(received.size(), count - 1);
    QSet<QString> subjects;
    for (const QJsonObject& m : received)
        subjects << m[QStringLiteral("subject")].toString();
    QCOMPARE(subjects.size(), count - 1);
    // The row with the live claim was never sent and keeps its state.
    QVERIFY(!subjects.contains(queued[1].title));
    const QVector<OutboxMessage> rows = outbox(database);
    QCOMPARE(rows[0].state, QStringLiteral("gonderildi"));
    // The expired claim was taken over and sent, counting as its second attempt.
    QCOMPARE(rows[0].attempts, 2);
    QCOMPARE(rows[1].state, QStringLiteral("gonderiliyor"));
    for (const OutboxMessage& m : rows.mid(2)) {
        QCOMPARE(m.state, QStringLiteral("gonderildi"));
        QCOMPARE(m.attempts, 1);
    }
}

// The relay accepts the connection but never speaks, so the delivery thread is blocked mid-send
// when the server is told to stop.
void TestOutboxDelivery::stopsWhileTheRelayDoesNotAnswer()
{
    TestDatabase database;
    VELMORA_REQUIRE_DATABASE(database);
    fillAccounts(*database.openStorage());
    // Kept alive until the end so the connection stays pending through the stop.
    const LoopbackSocket silent(true);
    const auto server = startServer(database, silent.port());
    QVERIFY(server->port() > 0);
    velmora::ServerConnection connection(QStringLiteral("127.0.0.1"), server->port());
    connection.open();
    oturumAc(connection, QStringLiteral("PC-BAYI"), QStringLiteral("BAYI"), kPassword);
    TServerMethods1Client proxy(connection);
    QCOMPARE(proxy.MailGonserCariNormal(requestFields(QStringLiteral("PC-BAYI"), QStringLiteral("Deneme")),
                                        QStringLiteral("Merhaba")),
             1);
    // The claimed state shows delivery has started against the silent relay.
    QVERIFY(waitFor([&] { return outbox(database).first().state == "gonderiliyor"; }));
    connection.close();
    QElapsedTimer stopping;
    stopping.start();
    QVERIFY(server->stop());
    // Stopping must not wait for a relay timeout; 5 s is the bound.
    QVERIFY2(stopping.elapsed() < 5000, qPrintable(QString::number(stopping.elapsed())));
    // Nothing was handed over: the row waits for the next start, its attempt not counted.
    const OutboxMessage row = outbox(database).first();
    QCOMPARE(row.state, QStringLiteral("bekliyor"));
    QCOMPARE(row.attempts, 0);
    QCOMPARE(row.nextAttempt, QString());
}

// Turns a fresh database back into the older layout, adds a mail row whose body holds a password
// line, and checks what the upgrade leaves of it.
void TestOutboxDelivery::upgradesAnOlderOutbox()
{
    TestDatabase database;
    VELMORA_REQUIRE_DATABASE(database);
    // A database as it was before delivery: the outbox without its delivery columns, and a mail
    // that kept the sender's password.
    {
        std::unique_ptr<Storage> storage = database.openStorage();
        storage->write([](QSqlDatabase& db) {
            Storage::run(db, QStringLiteral("DROP INDEX giden_postalar_sira"));
            for (const char* column : {"DENEME", "SONRAKIDENEME", "SONHATA", "GONDERIMZAMANI"})
                Storage::run(db,
                             QStringLiteral("ALTER TABLE giden_postalar DROP COLUMN %1").arg(QLatin1String(column)));
            // Removes the schema history entries from version 3 on, so the next open treats the
            // database as older.
            Storage::run(db, QStringLiteral("DELETE FROM schema_surumu WHERE SURUM >= 3"));
            Storage::run(db,
                         QStringLiteral("INSERT INTO giden_postalar (TUR, ZAMAN, BILGISAYARID, ALICI, BASLIK, GOVDE)"
                                        " VALUES ('mail', '2025-01-02T03:04:05.000Z', 'PC-ESKI', 'b2b@velmora.example',"
                                        " 'Şasi', ?)"),
                         {QStringLiteral("Bilgisayar ID: PC-ESKI\nKullanıcı Adı: ESKI\nŞifre: eski-1234\nMail: "
                                         "e@example.com\nKargo Ambar: ")});
        });
    }
    // outbox() opens a new Storage on the changed database, which is where the upgraded rows are
    // read.
    const QVector<OutboxMessage> rows = outbox(database);
    QCOMPARE(rows.size(), 1);
    // The restored columns start as a waiting row with no attempts and no next attempt time.
    QCOMPARE(rows[0].state, QStringLiteral("bekliyor"));
    QCOMPARE(rows[0].attempts, 0);
    QCOMPARE(rows[0].nextAttempt, QString());
    // Only the password line is gone; the other lines and the trailing empty field remain.
    QCOMPARE(rows[0].body,
             QStringLiteral("Bilgisayar ID: PC-ESKI\nKullanıcı Adı: ESKI\nMail: e@example.com\nKargo Ambar: "));

    const int port = freePort();
    SmtpSink sink(port);
    QVERIFY(sink.start());
    const auto server = startServer(database, port);
    QVERIFY(server->port() > 0);
    QVERIFY(waitFor([&] { return sink.messages().size() == 1; }));
    // The Date header comes from the row's stored time, not from when it is sent.
    QCOMPARE(sink.messages().first()[QStringLiteral("date")].toString(),
             QStringLiteral("Thu, 02 Jan 2025 03:04:05 +0000"));
}

QTEST_MAIN(TestOutboxDelivery)
#include "test_outbox_delivery.moc"
