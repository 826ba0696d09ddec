// Many connections at once against the velmora-server: kept-alive clients that call now and then,
// connections that never send a byte or send their head a byte a second, and a chunked body far
// over the limit. A new client must be answered quickly all the while.

#include "server/server_process.h"

#include "platform/server_connection.h"
#include "server/db/storage.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <vector>

using namespace velmora::server;

namespace {

// The single parameter 1 is the account number that initTestCase checks it received.
const QByteArray kBody = R"({"params":[1]})";
// The session header of the dealer whose basket the calls read; set once the server runs.
QByteArray sessionLine;
// This request is built once the login has given a token; all four tests send it.
QByteArray kRequest;

// Returns a connected descriptor, or -1 when the connection fails.
int connectTo(int port, bool blocking)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The 20-second send and receive timeouts keep a blocking call from hanging the test forever.
    timeval timeout{20, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    // Non-blocking mode is set only after connect, so the connection itself is still made while
    // waiting.
    if (!blocking)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

// The length of a whole answer at the start of `bytes`, 0 while it is incomplete.
qsizetype answerLength(const QByteArray& bytes)
{
    const qsizetype headEnd = bytes.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return 0;
    // The head is lowercased so that the header name is found whatever its case.
    const QByteArray head = bytes.left(headEnd).toLower();
    const qsizetype at = head.indexOf("content-length:");
    if (at < 0)
        return 0;
    const qsizetype lineEnd = head.indexOf('\r', at);
    // 15 is the length of "content-length:"; a head with "Content-Length: 42" makes the answer
    // complete once the bytes reach headEnd + 4 + 42.
    const qsizetype length = head.mid(at + 15, lineEnd < 0 ? -1 : lineEnd - at - 15).trimmed().toLongLong();
    return bytes.size() >= headEnd + 4 + length ? headEnd + 4 + length : 0;
}

// One call on a fresh connection; milliseconds until the whole answer, -1 when it failed.
qint64 newClientCall(int port)
{
    QElapsedTimer took;
    took.start();
    const int fd = connectTo(port, true);
    if (fd < 0)
        return -1;
    QByteArray got;
    // MSG_NOSIGNAL turns a send to a closed peer into an error instead of a SIGPIPE.
    bool ok = ::send(fd, kRequest.constData(), size_t(kRequest.size()), MSG_NOSIGNAL) == kRequest.size();
    // Reads until the answer is complete, or until recv reports a close, an error or the 20-second
    // timeout.
    while (ok && answerLength(got) == 0) {
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        ok = n > 0;
        if (ok)
            got.append(buffer, n);
    }
    ::close(fd);
    // The time includes the connect, so it measures how long a new client waits in all.
    return ok && got.startsWith("HTTP/1.1 200") ? took.elapsed() : -1;
}

// Reads the VmRSS line of /proc/<pid>/status; "VmRSS:   12345 kB" gives 12345, and -1 is returned
// when the file or the line is missing.
qint64 residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Raises the soft descriptor limit to the hard one; a failure leaves the limit as it was, and the
// first test then skips.
void raiseDescriptorLimit()
{
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
}

} // namespace

class TestServerLoadConnections : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void keptAliveClientsAndSilentConnections();
    void slowHeadsDoNotBlock();
    void hugeChunkedBodyRefusedEarly();
    void oversizedHeadAndContinue();

private:
    // One database and one server are shared by all four tests.
    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<ServerProcess> m_server;
};

void TestServerLoadConnections::initTestCase()
{
    raiseDescriptorLimit();
    m_database = std::make_unique<TestDatabase>();
    VELMORA_REQUIRE_DATABASE(*m_database);
    {
        const std::unique_ptr<Storage> storage = m_database->openStorage();
        User dealer;
        dealer.name = QStringLiteral("BAYI");
        dealer.password = QStringLiteral("1234");
        CustomerAccount account;
        account.code = QStringLiteral("120.01.001");
        account.name = QStringLiteral("Özgür Oto");
        dealer.account = storage->addCustomerAccount(account);
        storage->registerInstallation(QStringLiteral("PC-BAYI"), storage->addUser(dealer));
        // The calls name account 1 in their body, so the dealer must own exactly that account.
        QCOMPARE(dealer.account, 1); // the account the calls name
    }
    m_server = std::make_unique<ServerProcess>(*m_database);
    QVERIFY2(m_server->start(), qPrintable(m_server->errorText()));
    velmora::ServerConnection connection(QStringLiteral("127.0.0.1"), m_server->port());
    connection.open();
    oturumAc(connection, QStringLiteral("PC-BAYI"), QStringLiteral("BAYI"), QStringLiteral("1234"));
    // The header line carries the token of this login; it is reused by every request the tests
    // build.
    sessionLine = QByteArray(velmora::wire::kSessionHeader) + ": " + connection.sessionToken().toLatin1() + "\r\n";
    kRequest = "POST /datasnap/TServerMethods1.SepetVer2 HTTP/1.1\r\nHost: 127.0.0.1\r\n" + sessionLine +
               "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(kBody.size()) + "\r\n\r\n" +
               kBody;
}

void TestServerLoadConnections::cleanupTestCase()
{
    // Stops the server only when initTestCase got as far as creating it.
    if (m_server)
        QVERIFY(m_server->stop());
}

// 1,000 kept-alive clients each calling every two seconds and 100 connections that never send a
// byte; a new client's call is answered within a second throughout.
void TestServerLoadConnections::keptAliveClientsAndSilentConnections()
{
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    // 1400 leaves room above the 1,100 test sockets for the probes and the process's other
    // descriptors.
    if (files.rlim_cur < 1400)
        QSKIP("too few file descriptors for 1,100 connections");
    const int port = m_server->port();
    constexpr int clients = 1000;
    constexpr qint64 periodMs = 2000;
    constexpr qint64 runMs = 9000;

    // The silent connections are non-blocking and are never written to.
    std::vector<int> silent;
    for (int i = 0; i < 100; ++i) {
        silent.push_back(connectTo(port, false));
        QVERIFY(silent.back() >= 0);
    }
    // Per-client state: waiting is true from a send until its full answer arrives, so each client
    // has at most one call in flight.
    struct Client {
        int fd = -1;
        qint64 nextCall = 0; // ms on the run's clock
        bool waiting = false;
        QByteArray got;
        int answers = 0;
    };
    std::vector<Client> all(clients);
    for (int i = 0; i < clients; ++i) {
        all[size_t(i)].fd = connectTo(port, false);
        QVERIFY2(all[size_t(i)].fd >= 0, "a client could not connect");
        // Start times are spread over one period: client 500 first calls at 1000 ms.
        all[size_t(i)].nextCall = i * periodMs / clients;
    }

    QElapsedTimer clock;
    clock.start();
    qint64 nextProbe = 500, slowestProbe = 0;
    int probes = 0, failures = 0;
    std::vector<pollfd> fds(clients);
    while (clock.elapsed() < runMs) {
        const qint64 now = clock.elapsed();
        for (Client& c : all) {
            // nextCall advances by the period and not from now, so a late loop does not shift a
            // client's schedule.
            if (!c.waiting && now >= c.nextCall) {
                if (::send(c.fd, kRequest.constData(), size_t(kRequest.size()), MSG_NOSIGNAL) != kRequest.size())
                    ++failures;
                c.waiting = true;
                c.nextCall += periodMs;
            }
        }
        for (int i = 0; i < clients; ++i)
            fds[size_t(i)] = pollfd{all[size_t(i)].fd, POLLIN, 0};
        ::poll(fds.data(), fds.size(), 5);
        for (int i = 0; i < clients; ++i) {
            if (!(fds[size_t(i)].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            Client& c = all[size_t(i)];
            char buffer[8192];
            const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
            // A close or an error counts as a failure; the descriptor stays in the set, so later
            // sends on it fail as well.
            if (n <= 0) {
                ++failures;
                c.waiting = false;
                continue;
            }
            c.got.append(buffer, n);
            // Only the first complete answer is removed; any bytes of a later one stay in got.
            if (const qsizetype length = answerLength(c.got)) {
                if (!c.got.startsWith("HTTP/1.1 200"))
                    ++failures;
                c.got.remove(0, length);
                c.waiting = false;
                ++c.answers;
            }
        }
        // A probe every 500 ms gives about 17 probes in 9 s; it blocks the loop while it waits for
        // its answer.
        if (clock.elapsed() >= nextProbe) {
            const qint64 ms = newClientCall(port);
            QVERIFY2(ms >= 0, "a new client got no answer");
            slowestProbe = std::max(slowestProbe, ms);
            ++probes;
            nextProbe += 500;
        }
    }
    int fewest = INT_MAX;
    for (const Client& c : all) {
        fewest = std::min(fewest, c.answers);
        ::close(c.fd);
    }
    for (int fd : silent)
        ::close(fd);
    qInfo("%d kept-alive clients, 100 silent connections: a new client answered in at most %lld ms (%d probes); "
          "fewest answers of a client %d",
          clients, slowestProbe, probes, fewest);
    QCOMPARE(failures, 0);
    // Client 999 first calls at 1998 ms, then at 3998, 5998 and 7998 ms within the 9 s run, so
    // four answers are the fewest a served client can have.
    QVERIFY2(fewest >= 4, "a kept-alive client was not served every two seconds");
    QVERIFY2(slowestProbe < 1000, "a new client waited a second or more");
}

// 70 connections sending their head a byte a second hold nothing that a normal client needs.
void TestServerLoadConnections::slowHeadsDoNotBlock()
{
    const int port = m_server->port();
    std::vector<int> slow;
    for (int i = 0; i < 70; ++i) {
        slow.push_back(connectTo(port, false));
        QVERIFY(slow.back() >= 0);
    }
    qint64 slowest = 0;
    // In second k every slow connection sends byte k of kRequest, so after six rounds each has
    // sent "POST /".
    for (int second = 0; second < 6; ++second) {
        for (int fd : slow)
            ::send(fd, kRequest.constData() + second, 1, MSG_NOSIGNAL);
        const qint64 ms = newClientCall(port);
        QVERIFY2(ms >= 0, "a normal client got no answer");
        slowest = std::max(slowest, ms);
        // qWait keeps the event loop running during the pause.
        QTest::qWait(1000);
    }
    for (int fd : slow)
        ::close(fd);
    qInfo("70 slow heads: a normal client answered in at most %lld ms", slowest);
    QVERIFY(slowest < 1000);
}

// A chunked body of 200 MiB is refused once it passes the limit, long before its end, and the
// server's memory stays bounded.
void TestServerLoadConnections::hugeChunkedBodyRefusedEarly()
{
    const qint64 before = residentKiB(m_server->pid());
    QVERIFY(before > 0);
    const int fd = connectTo(m_server->port(), true);
    QVERIFY(fd >= 0);
    const QByteArray head = "POST /datasnap/TServerMethods1.SepetVer2 HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                            "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
    QVERIFY(::send(fd, head.constData(), size_t(head.size()), MSG_NOSIGNAL) == head.size());
    // The chunk size 10000 is hexadecimal, 65,536 bytes; each frame adds 9 bytes of size line and
    // CRLF.
    const QByteArray chunk = "10000\r\n" + QByteArray(0x10000, 'x') + "\r\n";
    qint64 sent = 0;
    QByteArray answer;
    while (sent < 200LL * 1024 * 1024) {
        // The loop ends once a send fails after the server closes; the non-blocking recv gathers
        // any early answer without stalling the sends.
        const ssize_t n = ::send(fd, chunk.constData(), size_t(chunk.size()), MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += n;
        char buffer[4096];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got > 0)
            answer.append(buffer, got);
    }
    // Up to 50 more blocking reads look for the end of the answer's head.
    for (int i = 0; i < 50 && !answer.contains("\r\n\r\n"); ++i) {
        char buffer[4096];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        answer.append(buffer, got);
    }
    ::close(fd);
    const qint64 after = residentKiB(m_server->pid());
    qInfo("chunked body: refused after %lld bytes sent; server memory %lld KiB before, %lld KiB after", sent, before,
          after);
    QVERIFY2(answer.startsWith("HTTP/1.1 413"), answer.left(100).constData());
    QVERIFY2(sent < 40LL * 1024 * 1024, "the body was read far past the limit");
    // 64 * 1024 KiB is 64 MiB of growth at most.
    QVERIFY2(after - before < 64 * 1024, "the server's memory grew with the body");
    // The server must still answer a new client after refusing the body.
    QVERIFY(newClientCall(m_server->port()) >= 0);
}

// A head over the size limit is refused; a client that waits for a go-ahead before its body gets
// one and then its answer.
void TestServerLoadConnections::oversizedHeadAndContinue()
{
    // Sends first and reads once; when then is given and something arrived, sends then and reads
    // until a complete answer follows the first head.
    const auto exchange = [&](const QByteArray& first, const QByteArray& then) {
        const int fd = connectTo(m_server->port(), true);
        QByteArray got;
        ::send(fd, first.constData(), size_t(first.size()), MSG_NOSIGNAL);
        char buffer[4096];
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        got.append(buffer, std::max<ssize_t>(n, 0));
        if (!then.isEmpty() && n > 0) {
            ::send(fd, then.constData(), size_t(then.size()), MSG_NOSIGNAL);
            // Skipping the first head leaves out the interim 100 Continue, so answerLength sees
            // only the final answer.
            while (answerLength(got.mid(got.indexOf("\r\n\r\n") + 4)) == 0 &&
                   (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
                got.append(buffer, n);
        }
        ::close(fd);
        return got;
    };
    const QByteArray big =
        exchange("GET /ip.php HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Big: " + QByteArray(20000, 'x') + "\r\n\r\n", {});
    QVERIFY2(big.startsWith("HTTP/1.1 431"), big.left(100).constData());
    const QByteArray head = "POST /datasnap/TServerMethods1.SepetVer2 HTTP/1.1\r\nHost: 127.0.0.1\r\n" + sessionLine +
                            "Expect: 100-continue\r\nContent-Type: application/json\r\nContent-Length: " +
                            QByteArray::number(kBody.size()) + "\r\n\r\n";
    const QByteArray continued = exchange(head, kBody);
    // The interim 100 Continue must come before the body is sent, then the 200 answer on the same
    // connection.
    QVERIFY2(continued.startsWith("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200"), continued.left(200).constData());
}

QTEST_GUILESS_MAIN(TestServerLoadConnections)
#include "test_server_load_connections.moc"
#include "wire/protocol.h"
