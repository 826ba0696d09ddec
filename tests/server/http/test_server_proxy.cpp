// Two server processes on one PostgreSQL database behind HAProxy: a session opened on one works on
// the other, the caller's address comes through the proxy and cannot be forged around it, and
// while one process is killed and started again every acknowledged order is stored exactly once.

#include "server/db/ordering_data.h"
#include "server/db/storage.h"
#include "server/server_process.h"
#include "server/server_test.h"
#include "server/table_cells.h"

#include "platform/server_connection.h"
#include "records/kayitlar.h"
#include "remote/proxim.h"
#include "wire/wire_codec.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace velmora::server;

namespace {

// Number of client threads in killOneServerWhileOrdering and of dealers that initTestCase creates,
// one per thread, so each thread orders from its own account and basket.
constexpr int kClients = 4;

// Binds a TCP socket to port 0 on loopback so the kernel picks an unused port, then reads the
// chosen port back with getsockname. The socket is closed before returning, so the port is only
// unused at that moment and is not held. Returns 0 when bind or getsockname fails.
int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// Result of exchange: status 0 means no well-formed HTTP answer came back; headers holds the
// status line and header lines without the blank line that ends them.
struct RawAnswer {
    int status = 0;
    QByteArray headers;
    QByteArray body;
};

// One HTTP exchange over a connection from the loopback address `source` (any of 127/8), so that
// the server or the proxy sees a caller of that address. Status 0 when it failed.
RawAnswer exchange(const char* source, int port, const QByteArray& request)
{
    RawAnswer answer;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Bounds the read loop below at 15 s per recv, so a peer that never closes cannot hang the
    // test.
    timeval timeout{15, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    // Binding before connect fixes the address the other side sees as the peer; the zero port in
    // `from` lets the kernel choose the local port.
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QByteArray response;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&from), sizeof from) == 0 &&
        ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0 &&
        ::send(fd, request.constData(), static_cast<size_t>(request.size()), MSG_NOSIGNAL) == request.size()) {
        char buffer[4096];
        ssize_t got = 0;
        // Reads until the other side closes or the timeout hits; every request built here sends
        // Connection: close, so the close marks the end of the answer.
        while ((got = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
            response.append(buffer, got);
    }
    ::close(fd);
    const qsizetype end = response.indexOf("\r\n\r\n");
    if (!response.startsWith("HTTP/1.") || end < 0)
        return answer;
    // The code sits at a fixed offset in the status line: "HTTP/1.1 " is nine characters, so for
    // "HTTP/1.1 200 OK" mid(9, 3) gives "200".
    answer.status = response.mid(9, 3).toInt();
    answer.headers = response.left(end);
    answer.body = response.mid(end + 4);
    return answer;
}

QByteArray getRequest(const QByteArray& path, const QByteArray& extraHeaders = {})
{
    // Connection: close makes the server end the connection after one answer, which exchange's
    // read-until-close loop depends on. Each line of extraHeaders must already end in CRLF; the
    // last CRLF here closes the head.
    return "GET " + path + " HTTP/1.1\r\nHost: velmora\r\nConnection: close\r\n" + extraHeaders + "\r\n";
}

QByteArray callRequest(const QString& method, const QJsonArray& params)
{
    const QByteArray body = velmora::wire::encodeRequest(params);
    // Content-Length is the byte size of the encoded body, so parameters with non-ASCII text are
    // still sized correctly.
    return "POST /datasnap/TServerMethods1." + method.toUtf8() +
           " HTTP/1.1\r\nHost: velmora\r\nConnection: close\r\nContent-Type: application/json\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// The name of the back-end server that answered through the proxy (its X-Served-By header).
QByteArray servedBy(const RawAnswer& answer)
{
    // Names are compared in lower case; mid(12) skips the twelve characters of "x-served-by:", and
    // trimmed drops the space and the \r left over from splitting on \n alone. Empty when the
    // header is missing, as after a failed exchange.
    for (const QByteArray& line : answer.headers.split('\n')) {
        if (line.toLower().startsWith("x-served-by:"))
            return line.mid(12).trimmed();
    }
    return {};
}

// HAProxy in front of two servers, as docs/haproxy.cfg sets it up, with checks fast enough for a
// test. A request is sent again to the other server only when the connection to the first could
// not be made, so a request that reached a server is never repeated.
class Haproxy {
public:
    // Searches PATH first, then sbin directories that an ordinary user's PATH may lack; an empty
    // result is what initTestCase turns into a skip.
    static QString program()
    {
        QString found = QStandardPaths::findExecutable(QStringLiteral("haproxy"));
        if (found.isEmpty())
            found = QStandardPaths::findExecutable(QStringLiteral("haproxy"),
                                                   {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")});
        return found;
    }

    // Asks HAProxy to stop, kills it if it is still running after 5 s, and waits again so the
    // process is reaped before the object goes away.
    ~Haproxy()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // %1 to %3 are filled by arg with the front-end port and the two back-end ports; %s is not an
    // arg marker, so it reaches HAProxy, which puts the answering server's name (a or b) into
    // X-Served-By. Checks every 200 ms with fall 1 and rise 1 mean one failed check takes a server
    // out and one passing check brings it back.
    bool start(int portA, int portB)
    {
        m_port = freePort();
        const QString config = QStringLiteral(R"(global
    maxconn 512
defaults
    mode http
    timeout connect 1s
    timeout client 30s
    timeout server 30s
    timeout queue 10s
    option forwardfor
    retries 3
    retry-on conn-failure
    option redispatch
frontend front
    bind 127.0.0.1:%1
    default_backend servers
backend servers
    balance roundrobin
    option httpchk GET /datasnap/
    http-check expect status 200
    http-response set-header X-Served-By %s
    default-server check inter 200ms fall 1 rise 1
    server a 127.0.0.1:%2
    server b 127.0.0.1:%3
)")
                                   .arg(m_port)
                                   .arg(portA)
                                   .arg(portB);
        // The file lives in the object's temporary directory, which is removed together with the
        // object.
        QFile file(m_dir.filePath(QStringLiteral("haproxy.cfg")));
        if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) < 0) {
            m_error = file.errorString();
            return false;
        }
        file.close();
        // Merged channels let readAll in the error message below show everything HAProxy printed.
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // Runs in the child before exec: the kernel sends SIGTERM to HAProxy when its parent dies,
        // so an aborted test does not leave the proxy running.
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        // -db keeps HAProxy in the foreground, so the QProcess tracks the proxy itself and not a
        // short-lived launcher.
        m_process.start(program(), {QStringLiteral("-db"), QStringLiteral("-f"), file.fileName()});
        if (!m_process.waitForStarted(5000)) {
            m_error = m_process.errorString();
            return false;
        }
        // Up once both servers answer through it.
        QSet<QByteArray> seen;
        QElapsedTimer waited;
        waited.start();
        // Polls every 50 ms for up to 15 s and stops early if HAProxy has exited, such as on a bad
        // config; each round records which back end answered.
        while (waited.elapsed() < 15000 && seen.size() < 2) {
            if (m_process.state() == QProcess::NotRunning)
                break;
            seen << servedBy(exchange("127.0.0.1", m_port, getRequest("/datasnap/")));
            // A failed exchange adds an empty name; removing it keeps one real server plus an
            // empty entry from passing as two.
            seen.remove(QByteArray());
            QTest::qWait(50);
        }
        if (seen.size() < 2) {
            m_error = QStringLiteral("haproxy did not reach both servers: %1")
                          .arg(QString::fromLocal8Bit(m_process.readAll()));
            return false;
        }
        return true;
    }

    int port() const { return m_port; }
    QString errorText() const { return m_error; }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_error;
    int m_port = 0;
};

// One test dealer: the record used as the session argument of remote calls, and the user name to
// log in with.
struct Dealer {
    TSonucBilgisi record;
    QString name;
};

} // namespace

class TestServerProxy : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void sessionWorksOnEitherServer();
    void callerAddress_data();
    void callerAddress();
    void failedLoginsCountPerCallerBehindTheProxy();
    void killOneServerWhileOrdering();

private:
    QStringList logs();

    // Both server processes and the test's own checks open this one PostgreSQL database, so a
    // session or order written through one server is visible to the other.
    TestDatabase m_db{TestBackend::PostgreSQL};
    std::vector<Dealer> m_dealers;
    // Stock item that baskets are filled with, and the cargo company every order in the kill test
    // names.
    qint32 m_item = 0;
    qint32 m_company = 0;
    std::unique_ptr<ServerProcess> m_a;
    std::unique_ptr<ServerProcess> m_b;
    std::unique_ptr<Haproxy> m_haproxy;
};

void TestServerProxy::initTestCase()
{
    // Checked before the database is touched, so a machine without HAProxy skips the whole case.
    if (Haproxy::program().isEmpty())
        QSKIP("haproxy is not installed");
    VELMORA_REQUIRE_DATABASE(m_db);
    {
        const auto opened = m_db.openStorage();
        Storage& s = *opened;
        for (int c = 0; c < kClients; ++c) {
            CustomerAccount account;
            // Width 3 with '0' fill gives codes 120.03.000 to 120.03.003 for kClients 4.
            account.code = QStringLiteral("120.03.%1").arg(c, 3, 10, QLatin1Char('0'));
            account.name = QStringLiteral("Müşteri %1").arg(c);
            const qint32 carino = s.addCustomerAccount(account);
            Dealer dealer;
            dealer.name = QStringLiteral("BAYI%1").arg(c);
            const qint32 user = s.addUser({0, dealer.name, QStringLiteral("1"), 1, 3, {}, carino, 0});
            dealer.record = dealerRecord(QStringLiteral("PC-%1").arg(c), user, carino);
            s.registerInstallation(dealer.record.FBILGISAYARID, user);
            m_dealers.push_back(dealer);
        }
        StockItem item;
        item.code = QStringLiteral("FB-1001");
        item.name = QStringLiteral("Fren Balatası Ön");
        item.listPrice = 100;
        m_item = addStockItem(s, item);
        addDeliveryKind(s, 7, QStringLiteral("Kargo"));
        addCargoKind(s, 2, QStringLiteral("Alıcı Ödemeli"));
        m_company = addCargoCompany(s, QStringLiteral("Yurtiçi Kargo"), QString(), {2});
    }
    // A trusts the proxy's address, B a network that holds it (127.0.0.0 and 127.0.0.1).
    const QStringList arguments{QStringLiteral("--threads"), QStringLiteral("8"), QStringLiteral("--trusted-proxy")};
    m_a = std::make_unique<ServerProcess>(m_db);
    m_b = std::make_unique<ServerProcess>(m_db);
    m_a->mergeLogIntoOutput();
    m_b->mergeLogIntoOutput();
    // Both servers run eight worker threads and get a --trusted-proxy value appended to the shared
    // arguments.
    QVERIFY2(m_a->start(arguments + QStringList{QStringLiteral("127.0.0.1")}), qPrintable(m_a->errorText()));
    QVERIFY2(m_b->start(arguments + QStringList{QStringLiteral("127.0.0.0/31")}), qPrintable(m_b->errorText()));
    m_haproxy = std::make_unique<Haproxy>();
    // Started last because its start only returns once both back ends answer through it.
    QVERIFY2(m_haproxy->start(m_a->port(), m_b->port()), qPrintable(m_haproxy->errorText()));
}

void TestServerProxy::cleanupTestCase()
{
    // The proxy goes first, so its health checks do not hit servers while they stop; a null server
    // or one without a port is skipped, which lets cleanup run after initTestCase stopped early.
    m_haproxy.reset();
    for (ServerProcess* server : {m_a.get(), m_b.get()}) {
        if (server && server->port() > 0)
            QVERIFY(server->stop());
    }
}

QStringList TestServerProxy::logs()
{
    // Output of both servers, which carries their logs since each called mergeLogIntoOutput.
    return m_a->readOutput() + m_b->readOutput();
}

void TestServerProxy::sessionWorksOnEitherServer()
{
    // The session is opened on A only; B gets A's token without logging in, so B can accept it
    // only if the session is found through the shared database.
    const Dealer& dealer = m_dealers.front();
    velmora::ServerConnection onA(QStringLiteral("127.0.0.1"), m_a->port());
    onA.open();
    const TSonucBilgisi record = oturumAc(onA, dealer.record.FBILGISAYARID, dealer.name, QStringLiteral("1"));
    velmora::ServerConnection onB(QStringLiteral("127.0.0.1"), m_b->port());
    onB.open();
    onB.setSessionToken(onA.sessionToken());
    TServerMethods1Client proxyB(onB);
    // A line added on B must be read back on A; clearing the basket afterwards leaves this
    // dealer's basket empty for later tests.
    QCOMPARE(proxyB.SepetEkle2(kopyasi(record), dealer.record.FCARINO, m_item, "", "", 1, 0, 0, 0, 0, 0, 0, 0, 0), 1);
    TServerMethods1Client proxyA(onA);
    QCOMPARE(proxyA.SepetVer2(dealer.record.FCARINO)->rows.size(), 1);
    proxyA.SepetHepsiniSil(kopyasi(record));

    // Ended on B, it is ended on A.
    proxyB.CikisGonder(kopyasi(record));
    // After logout on B, A must answer 401; reaching QFAIL means A still accepted the token.
    try {
        proxyA.SepetVer2(dealer.record.FCARINO);
        QFAIL("a session ended on the other server still works");
    } catch (const velmora::RemoteError& e) {
        QCOMPARE(e.httpStatus(), 401);
    }
}

void TestServerProxy::callerAddress_data()
{
    // Each row gives the target (a, b or proxy), the loopback source to connect from, extra
    // request headers, and the caller address that /ip.php and the log must report.
    QTest::addColumn<QByteArray>("to"); // a or b directly, or the proxy
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<QString>("expected");

    // The proxy connects from 127.0.0.1; every other loopback address is a caller.
    QTest::newRow("untrusted peer, forged header ignored")
        << QByteArray("a") << QByteArray("127.0.0.2") << QByteArray("X-Forwarded-For: 203.0.113.7\r\n") << "127.0.0.2";
    QTest::newRow("trusted peer, last entry")
        << QByteArray("a") << QByteArray("127.0.0.1") << QByteArray("X-Forwarded-For: 203.0.113.7, 198.51.100.2\r\n")
        << "198.51.100.2";
    // Several headers count as one list in order, names match in any case, spaces around entries
    // are dropped and an IPv6 entry is accepted.
    QTest::newRow("trusted peer, last of several headers")
        << QByteArray("a") << QByteArray("127.0.0.1")
        << QByteArray("X-Forwarded-For: 203.0.113.7\r\nx-forwarded-for: 10.1.1.1 , 2001:db8::5 \r\n") << "2001:db8::5";
    // When the last entry is not an address, the peer is reported and the earlier entry is not
    // used instead.
    QTest::newRow("trusted peer, no address in the header")
        << QByteArray("a") << QByteArray("127.0.0.1") << QByteArray("X-Forwarded-For: 203.0.113.7, unknown\r\n")
        << "127.0.0.1";
    QTest::newRow("trusted peer without the header")
        << QByteArray("a") << QByteArray("127.0.0.1") << QByteArray() << "127.0.0.1";
    QTest::newRow("peer inside a trusted network") << QByteArray("b") << QByteArray("127.0.0.1")
                                                   << QByteArray("X-Forwarded-For: 198.51.100.9\r\n") << "198.51.100.9";
    QTest::newRow("peer just outside a trusted network")
        << QByteArray("b") << QByteArray("127.0.0.2") << QByteArray("X-Forwarded-For: 198.51.100.9\r\n") << "127.0.0.2";
    // Through the proxy the reported caller must be the source address, even with a forged header,
    // because HAProxy appends the real peer after any entry the client sent.
    QTest::newRow("through the proxy") << QByteArray("proxy") << QByteArray("127.0.0.2") << QByteArray() << "127.0.0.2";
    QTest::newRow("through the proxy, forged header") << QByteArray("proxy") << QByteArray("127.0.0.3")
                                                      << QByteArray("X-Forwarded-For: 203.0.113.7\r\n") << "127.0.0.3";
}

void TestServerProxy::callerAddress()
{
    QFETCH(QByteArray, to);
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, headers);
    QFETCH(QString, expected);
    // Row "a" goes straight to A, "b" straight to B, anything else to the proxy.
    const int port = to == "a" ? m_a->port() : to == "b" ? m_b->port() : m_haproxy->port();
    const RawAnswer answer = exchange(source.constData(), port, getRequest("/ip.php", headers));
    QCOMPARE(answer.status, 200);
    QCOMPARE(QString::fromLatin1(answer.body), expected);

    // The log names the same caller.
    const QByteArray path = QByteArray("/nowhere-") + QTest::currentDataTag();
    QCOMPARE(exchange(source.constData(), port, getRequest(path.toPercentEncoding("/"), headers)).status, 404);
    const QString line = QStringLiteral(" %1 GET %2 -> 404").arg(expected, QString::fromUtf8(path));
    // QTRY retries because the log line may be written after the answer arrives; exactly one match
    // shows the request was logged once.
    QTRY_VERIFY2(logs().filter(line).size() == 1, qPrintable(line));
}

void TestServerProxy::failedLoginsCountPerCallerBehindTheProxy()
{
    // From the eleventh failure within the window on, that caller is refused; the next caller
    // behind the same proxy is not.
    const QByteArray unknown = callRequest(QStringLiteral("OturumAc"), {"PC-YOK", "X", "Y"});
    for (int attempt = 1; attempt <= 10; ++attempt)
        QCOMPARE(exchange("127.0.0.4", m_haproxy->port(), unknown).status, 200);
    QCOMPARE(exchange("127.0.0.4", m_haproxy->port(), unknown).status, 429);
    // A different caller through the same proxy connection address is not refused, so the count is
    // per forwarded caller, not per proxy.
    QCOMPARE(exchange("127.0.0.5", m_haproxy->port(), unknown).status, 200);
    QTRY_VERIFY(!logs().filter(QStringLiteral(" 127.0.0.4 POST /datasnap/TServerMethods1.OturumAc -> 429")).isEmpty());
}

void TestServerProxy::killOneServerWhileOrdering()
{
    // One order as the client sent it: its key, which is also the order's message, and whether a
    // call returned true for it.
    struct Attempt {
        QString key;
        bool acknowledged = false;
    };
    // Each thread writes only its own entry in these vectors, and the main thread reads them after
    // join, so they need no lock.
    std::vector<std::vector<Attempt>> attempts(kClients);
    std::vector<QString> faults(kClients);
    std::atomic<bool> finish{false};
    std::atomic<int> failedCalls{0};
    // Milliseconds since clock started at the most recent failed call, -1 while none failed.
    std::atomic<qint64> lastFailure{-1};
    std::atomic<int> acknowledgedAfterRestart{0};
    std::atomic<bool> restarted{false};
    QElapsedTimer clock;
    clock.start();
    std::atomic<qint64> killedAt{-1};

    const int port = m_haproxy->port();
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            const Dealer& dealer = m_dealers[size_t(c)];
            // Counts the failure, stamps its time and waits 20 ms before the thread tries again.
            auto failed = [&] {
                ++failedCalls;
                lastFailure = clock.elapsed();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            };
            try {
                velmora::ServerConnection connection(QStringLiteral("127.0.0.1"), port);
                velmora::ServerConnection::Timeouts timeouts;
                // A 20 s read timeout lets a call wait out the kill and the proxy's switch to B
                // instead of failing at the client.
                timeouts.read = std::chrono::milliseconds(20000);
                connection.setTimeouts(timeouts);
                connection.open();
                const TSonucBilgisi me =
                    oturumAc(connection, dealer.record.FBILGISAYARID, dealer.name, QStringLiteral("1"));
                TServerMethods1Client proxy(connection);
                for (int i = 0; !finish; ++i) {
                    try {
                        // A logic_error is not a RemoteError, so it skips the inner handlers and
                        // ends the thread through the outer catch, recording a fault.
                        if (proxy.SepetEkle2(kopyasi(me), me.FCARINO, m_item, "", "", 1, 0, 0, 0, 0, 0, 0, 0, 0) != 1)
                            throw std::logic_error("a basket line was refused");
                    } catch (const velmora::RemoteError&) {
                        // The line may or may not be there; the next one adds to it.
                        failed();
                        continue;
                    }
                    // The order's message is its key. Unacknowledged, it is sent again, as the
                    // user would: the basket it took is gone if it was stored, so it is refused.
                    Attempt attempt{QStringLiteral("k%1-%2").arg(c).arg(i)};
                    // Sends the same key until a call returns; on the first send false is a fault,
                    // on a later send false means an earlier send was stored and emptied the
                    // basket, and the attempt stays unacknowledged. After 200 failed retries the
                    // error is rethrown.
                    for (int send = 0;; ++send) {
                        try {
                            attempt.acknowledged =
                                proxy.SiparisKaydet(kopyasi(me), me.FCARINO, 7, 2, attempt.key, me.FSirano, m_company);
                            if (!attempt.acknowledged && send == 0)
                                throw std::logic_error("an order of a full basket was refused");
                            break;
                        } catch (const velmora::RemoteError&) {
                            failed();
                            if (send == 200)
                                throw;
                        }
                    }
                    // restarted is read after the acknowledgement, so only orders confirmed once A
                    // was restarted count here.
                    if (attempt.acknowledged && restarted)
                        ++acknowledgedAfterRestart;
                    attempts[size_t(c)].push_back(attempt);
                }
            } catch (const std::exception& e) {
                faults[size_t(c)] = QString::fromUtf8(e.what());
            }
        });
    }

    // Orders run for 1.5 s through both servers, then A is killed mid-traffic.
    QTest::qWait(1500);
    killedAt = clock.elapsed();
    m_a->kill();
    // The proxy sees it gone and sends everything to the other server.
    QTest::qWait(1500);
    const qint64 restartAt = clock.elapsed();
    QVERIFY2(m_a->restart(), qPrintable(m_a->errorText()));
    restarted = true;
    // Back in the proxy's rotation: it answers requests again.
    qint64 backAt = -1;
    // Polls every 20 ms for up to 15 s until a request through the proxy is answered by a, which
    // shows A is back in rotation.
    while (clock.elapsed() - restartAt < 15000) {
        if (servedBy(exchange("127.0.0.1", port, getRequest("/datasnap/"))) == "a") {
            backAt = clock.elapsed();
            break;
        }
        QTest::qWait(20);
    }
    // One more second of traffic so that orders can go through while A is back in rotation.
    QTest::qWait(1000);
    finish = true;
    for (auto& client : clients)
        client.join();
    // Faults are checked only after every thread has joined, since the threads write them.
    for (const QString& fault : faults)
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QVERIFY2(backAt >= 0, "the restarted server got no request through the proxy");

    // Stored orders by key.
    QHash<QString, int> stored;
    {
        const auto opened = m_db.openStorage();
        opened->read([&](QSqlDatabase& db) {
            // Counts stored orders per message; each attempt's key was sent as the message, so
            // this is the count per key.
            QSqlQuery q =
                Storage::run(db, QStringLiteral("SELECT ACIKLAMA, COUNT(*) FROM siparisler GROUP BY ACIKLAMA"));
            while (q.next())
                stored.insert(q.value(0).toString(), q.value(1).toInt());
        });
    }
    int acknowledged = 0;
    int sent = 0;
    int storedTotal = 0;
    for (const auto& list : attempts) {
        for (const Attempt& attempt : list) {
            ++sent;
            // take removes the key, so whatever is left afterwards was stored under a key no
            // client sent.
            const int times = stored.take(attempt.key);
            storedTotal += times;
            if (attempt.acknowledged) {
                ++acknowledged;
                // An acknowledged order must be stored exactly once; an unacknowledged one may be
                // stored once, when its lost answer came after a successful write, but never
                // twice.
                QVERIFY2(times == 1,
                         qPrintable(QStringLiteral("order %1 stored %2 times").arg(attempt.key).arg(times)));
            } else {
                QVERIFY2(times <= 1,
                         qPrintable(QStringLiteral("order %1 stored %2 times").arg(attempt.key).arg(times)));
            }
        }
    }
    QVERIFY2(stored.isEmpty(), qPrintable(QStringList(stored.keyBegin(), stored.keyEnd()).join(QLatin1Char(' '))));
    qInfo("orders sent %d, acknowledged %d, stored %d; calls failed %d, the last %lld ms after the kill; the "
          "restarted server served %lld ms after its start, %d orders acknowledged after it",
          sent, acknowledged, storedTotal, failedCalls.load(), lastFailure < 0 ? -1 : lastFailure - killedAt,
          backAt - restartAt, acknowledgedAfterRestart.load());
    QVERIFY2(acknowledgedAfterRestart > 0, "no order went through after the restart");
    // Every failure must come before A's restart: by then the proxy has dropped the killed server
    // and retries failed connections elsewhere, so later calls should all succeed.
    QVERIFY2(lastFailure < restartAt, "calls failed after the proxy had given up the killed server");
}

QTEST_GUILESS_MAIN(TestServerProxy)
#include "test_server_proxy.moc"
