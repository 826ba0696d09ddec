// Kept-alive client count: N clients (2000) on kept-alive connections each reload their basket
// every two seconds while a new client connects and calls ten times a second; prints the new
// client's latencies, then the same against a do-nothing handler on the same HTTP layer.
// Arguments: clients (2000), seconds per run (10).

#include "bench_dealer.h"
#include "platform/server_connection.h"
#include "server/db/storage.h"
#include "server/http/http_service.h"
#include "server/memory_policy.h"
#include "server/methods/method_table.h"
#include "server/methods/ordering_methods.h"
#include "server/methods/result_table.h"
#include "server/methods/session_methods.h"
#include "wire/protocol.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

using namespace velmora;
using namespace velmora::server;

namespace {

// The call every client makes, with the session of the dealer whose basket it reads.
QByteArray kRequest;

// Opens a blocking loopback connection to `port` and ends the process if it fails. TCP_NODELAY
// sends each small request at once instead of holding it back to merge with later bytes.
int connectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        std::perror("connect");
        std::exit(1);
    }
    return fd;
}

// Whether `bytes` start with one whole answer; removes it.
bool takeAnswer(QByteArray& bytes)
{
    // An answer counts as whole only once its header end is seen and the body that Content-Length
    // names has arrived.
    const qsizetype headEnd = bytes.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return false;
    // Lowercased so the header name matches in any letter case; 15 is the length of
    // "content-length:". For a head line "Content-Length: 42" the value read is 42, and the answer
    // needs headEnd + 4 + 42 bytes.
    const QByteArray head = bytes.left(headEnd).toLower();
    const qsizetype at = head.indexOf("content-length:");
    const qsizetype lineEnd = head.indexOf('\r', at);
    const qsizetype length = head.mid(at + 15, lineEnd < 0 ? -1 : lineEnd - at - 15).trimmed().toLongLong();
    if (bytes.size() < headEnd + 4 + length)
        return false;
    // Only this answer is removed, so bytes of a following answer stay in place for the next call.
    bytes.remove(0, headEnd + 4 + length);
    return true;
}

// Times a client that has no connection yet: connect, send, read until one whole answer arrives,
// close. The figure therefore includes the server accepting the connection.
double newClientMs(int port)
{
    QElapsedTimer took;
    took.start();
    const int fd = connectTo(port);
    ::send(fd, kRequest.constData(), size_t(kRequest.size()), MSG_NOSIGNAL);
    QByteArray got;
    char buffer[4096];
    while (!takeAnswer(got)) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // The connection closed or failed before a whole answer came, and the run ends.
        if (n <= 0)
            std::exit(1);
        got.append(buffer, n);
    }
    ::close(fd);
    return took.nsecsElapsed() / 1e6;
}

void load(const char* what, int port, int clients, int seconds)
{
    std::vector<int> fds;
    std::vector<qint64> next;
    std::vector<QByteArray> got(static_cast<size_t>(clients));
    std::vector<char> waiting(size_t(clients), 0);
    for (int i = 0; i < clients; ++i) {
        fds.push_back(connectTo(port));
        ::fcntl(fds.back(), F_SETFL, ::fcntl(fds.back(), F_GETFL) | O_NONBLOCK);
        // Spreads the first calls over the first two seconds so the clients do not all send at
        // once. With 2000 clients, client i first calls at i ms.
        next.push_back(qint64(i) * 2000 / clients);
    }
    std::vector<double> probes;
    qint64 answers = 0;
    QElapsedTimer clock;
    clock.start();
    qint64 nextProbe = 100;
    std::vector<pollfd> polled(static_cast<size_t>(clients));
    while (clock.elapsed() < seconds * 1000LL) {
        const qint64 now = clock.elapsed();
        for (int i = 0; i < clients; ++i) {
            // A client sends only when its previous answer has come in and its time has arrived.
            // next moves on by 2000 ms from the schedule, not from now, so the pace holds.
            if (!waiting[size_t(i)] && now >= next[size_t(i)]) {
                ::send(fds[size_t(i)], kRequest.constData(), size_t(kRequest.size()), MSG_NOSIGNAL);
                waiting[size_t(i)] = 1;
                next[size_t(i)] += 2000;
            }
            polled[size_t(i)] = pollfd{fds[size_t(i)], POLLIN, 0};
        }
        ::poll(polled.data(), polled.size(), 2);
        for (int i = 0; i < clients; ++i) {
            if (!(polled[size_t(i)].revents & POLLIN))
                continue;
            char buffer[8192];
            const ssize_t n = ::recv(fds[size_t(i)], buffer, sizeof buffer, 0);
            if (n <= 0) {
                std::fprintf(stderr, "a kept-alive client lost its connection\n");
                std::exit(1);
            }
            got[size_t(i)].append(buffer, n);
            // One recv can hold more than one answer, or only part of one. Each whole answer taken
            // frees the client to send again.
            while (takeAnswer(got[size_t(i)])) {
                waiting[size_t(i)] = 0;
                ++answers;
            }
        }
        // The probe runs in this thread, so the kept-alive clients are not read while it waits;
        // one new client comes every 100 ms.
        if (clock.elapsed() >= nextProbe) {
            probes.push_back(newClientMs(port));
            nextProbe += 100;
        }
    }
    for (int fd : fds)
        ::close(fd);
    // Sorted, so index size/2 is the median and size*99/100 the 99th percentile; with 100 probes
    // these are indices 50 and 99.
    std::sort(probes.begin(), probes.end());
    std::printf("  %-10s %d kept-alive clients, %lld answers: new client p50 %6.2f ms  p99 %6.2f ms  max %6.2f ms "
                "(%zu probes)\n",
                what, clients, answers, probes[probes.size() / 2], probes[probes.size() * 99 / 100], probes.back(),
                probes.size());
}

} // namespace

int main(int argc, char* argv[])
{
    keepFreedMemoryForReuse(); // as the server does
    QCoreApplication app(argc, argv);
    const int clients = argc > 1 ? std::max(1, atoi(argv[1])) : 2000;
    const int seconds = argc > 2 ? std::max(1, atoi(argv[2])) : 10;
    // The soft limit on open files is raised to the hard one. Client and server sockets both live
    // in this process, so it needs more than twice the client count.
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);

    QTemporaryDir folder;
    Storage storage(folder.path());
    const BenchDealer dealer = addBenchDealer(storage);
    MethodTable methods;
    addSessionMethods(methods);
    addOrderingMethods(methods);
    MethodTable nothing;
    // The do-nothing table answers the same method name with an empty table, so the same request
    // bytes reach it through the same HTTP layer and dispatch.
    nothing.add(QStringLiteral("SepetVer2"), [](const CallContext&) -> MethodAnswer { return tableAnswer(Table{}); });

    std::printf("kept-alive clients calling every 2 s, a new client every 100 ms, %d s each:\n", seconds);
    // The real table must come first: the request and its session are built during its run, and
    // the do-nothing table has no login method.
    for (const auto& [what, table] : {std::pair{"SepetVer2", &methods}, std::pair{"do-nothing", &nothing}}) {
        HttpService service(storage, *table, HttpService::Options{});
        const int port = service.bind(QStringLiteral("127.0.0.1"), 0);
        if (port <= 0)
            return 1;
        std::thread serving([&] { service.run(); });
        if (kRequest.isEmpty()) {
            // Sessions live in the storage, so the first login serves the reference too.
            ServerConnection connection(QStringLiteral("127.0.0.1"), port);
            connection.open();
            logInBenchDealer(connection, dealer);
            // The body's only parameter is the dealer's account, whose basket SepetVer2 reads.
            const QByteArray body = R"({"params":[)" + QByteArray::number(dealer.account) + "]}";
            // A raw HTTP/1.1 request with Content-Length, so the same bytes can be resent on a
            // kept-alive connection for every call.
            kRequest = "POST /datasnap/TServerMethods1.SepetVer2 HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                       QByteArray(velmora::wire::kSessionHeader) + ": " + connection.sessionToken().toLatin1() +
                       "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
                       "\r\n\r\n" + body;
        }
        // Each table gets its own service on its own port, stopped and joined before the next
        // starts.
        load(what, port, clients, seconds);
        service.stop();
        serving.join();
    }
    return 0;
}
