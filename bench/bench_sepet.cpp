// Basket reload throughput: wrk posts SepetVer2 for a basket of 20 lines over kept-alive
// connections to the server's HTTP service in this process, then the same load goes to a
// do-nothing handler on the same HTTP layer, the two in turns. Prints rate, latencies and server CPU
// per call of both and their ratio. Arguments: seconds per load (10), connections (50).

#include "bench_dealer.h"
#include "platform/server_connection.h"
#include "records/kayitlar.h"
#include "remote/proxim.h"
#include "server/db/ordering_data.h"
#include "server/db/storage.h"
#include "server/http/http_service.h"
#include "server/memory_policy.h"
#include "server/methods/method_table.h"
#include "server/methods/ordering_methods.h"
#include "server/methods/result_table.h"
#include "server/methods/session_methods.h"
#include "wire/protocol.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

using namespace velmora;
using namespace velmora::server;

namespace {

// One wrk load's figures parsed from its output; latencies are in milliseconds.
struct Run {
    double rate = 0;
    double p50 = 0; // ms
    double p99 = 0; // ms
    double cpuMicrosPerCall = 0;
    // Kept as a double because it feeds the rate and CPU arithmetic directly.
    double requests = 0;
};

// Runs of the same load taken together: calls and CPU summed, the middle p50 and the worst p99.
Run combined(const std::vector<Run>& runs, int secondsEach)
{
    Run all;
    std::vector<double> p50s;
    double cpuMicros = 0;
    for (const Run& run : runs) {
        all.requests += run.requests;
        cpuMicros += run.cpuMicrosPerCall * run.requests;
        all.p99 = std::max(all.p99, run.p99);
        p50s.push_back(run.p50);
    }
    std::sort(p50s.begin(), p50s.end());
    // The middle of the sorted p50s; with 4 runs that is index 2, the upper of the two middle
    // ones.
    all.p50 = p50s[p50s.size() / 2];
    // Total requests over total seconds, e.g. 4 runs of 2 s with 80 000 requests give 10 000
    // calls/s.
    all.rate = all.requests / (double(secondsEach) * double(runs.size()));
    // CPU per call weighted by each run's request count; max with 1 keeps the division off zero.
    all.cpuMicrosPerCall = cpuMicros / std::max(all.requests, 1.0);
    return all;
}

// User plus system CPU time of this process and all its threads, in seconds; wrk runs as a child
// and is not counted, so the figure covers the two services and the main thread.
double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Converts a wrk latency to milliseconds by its unit: 850.00 with "us" gives 0.85, 1.20 with "s"
// gives 1200, and "ms" is returned unchanged.
double millis(const QString& text, const QString& unit)
{
    const double value = text.toDouble();
    if (unit == QLatin1String("us"))
        return value / 1000;
    if (unit == QLatin1String("s"))
        return value * 1000;
    return value;
}

// Runs wrk against one port and returns its figures; the program ends if wrk cannot finish within
// the load time plus one minute, exits non-zero, prints an unexpected format, or reports any
// non-2xx/3xx response.
Run load(int port, const QString& script, int seconds, int connections)
{
    // CPU is sampled around the whole wrk run, so the difference is the servers' work during that
    // load.
    const double cpuBefore = processCpuSeconds();
    QProcess wrk;
    // Two wrk threads; the URL names SepetVer2 for both services, and the reference answers that
    // name with its empty handler.
    wrk.start(QStringLiteral("wrk"),
              {QStringLiteral("-t2"), QStringLiteral("-c%1").arg(connections), QStringLiteral("-d%1s").arg(seconds),
               QStringLiteral("--latency"), QStringLiteral("-s"), script,
               QStringLiteral("http://127.0.0.1:%1/datasnap/TServerMethods1.SepetVer2").arg(port)});
    if (!wrk.waitForFinished(seconds * 1000 + 60000) || wrk.exitCode() != 0) {
        std::fprintf(stderr, "wrk failed: %s\n", wrk.readAllStandardError().constData());
        std::exit(1);
    }
    const double cpu = processCpuSeconds() - cpuBefore;
    const QString out = QString::fromLocal8Bit(wrk.readAllStandardOutput());
    Run run;
    const auto rate = QRegularExpression(QStringLiteral("Requests/sec:\\s+([0-9.]+)")).match(out);
    // The percentile lines come from the latency distribution that --latency makes wrk print; the
    // unit is captured separately for millis.
    const auto p50 = QRegularExpression(QStringLiteral("\\n\\s+50%\\s+([0-9.]+)(us|ms|s)")).match(out);
    const auto p99 = QRegularExpression(QStringLiteral("\\n\\s+99%\\s+([0-9.]+)(us|ms|s)")).match(out);
    const auto requests = QRegularExpression(QStringLiteral("(\\d+) requests in")).match(out);
    const auto failed = QRegularExpression(QStringLiteral("Non-2xx or 3xx responses: (\\d+)")).match(out);
    // Any count of failed responses rejects the run, so the rate only counts answered calls.
    if (!rate.hasMatch() || !p50.hasMatch() || !p99.hasMatch() || !requests.hasMatch() || failed.hasMatch()) {
        std::fprintf(stderr, "unexpected wrk output:\n%s\n", qPrintable(out));
        std::exit(1);
    }
    run.rate = rate.captured(1).toDouble();
    run.p50 = millis(p50.captured(1), p50.captured(2));
    run.p99 = millis(p99.captured(1), p99.captured(2));
    run.requests = requests.captured(1).toDouble();
    run.cpuMicrosPerCall = cpu * 1e6 / run.requests;
    return run;
}

} // namespace

int main(int argc, char* argv[])
{
    keepFreedMemoryForReuse(); // as the server does
    QCoreApplication app(argc, argv);
    // Seconds per load (default 10) and connections (default 50), each raised to at least 1.
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const int connections = argc > 2 ? std::max(1, atoi(argv[2])) : 50;

    QTemporaryDir folder;
    Storage storage(folder.path());
    const BenchDealer dealer = addBenchDealer(storage);
    // The dealer's account is the customer whose basket is filled and then read under load.
    const qint32 carino = dealer.account;
    QVector<qint32> items;
    for (int i = 0; i < 20; ++i) {
        StockItem item;
        // Codes are padded to four digits, e.g. i = 7 gives "BN-0007".
        item.code = QStringLiteral("BN-%1").arg(i, 4, 10, QLatin1Char('0'));
        item.name = QStringLiteral("Fren Balatası Ön \"%1\"").arg(i);
        item.oem1 = QStringLiteral("0 986 %1").arg(100000 + i);
        item.listPrice = 10.5 + i;
        items.append(addStockItem(storage, item));
    }

    MethodTable methods;
    addSessionMethods(methods);
    addOrderingMethods(methods);
    HttpService service(storage, methods, HttpService::Options{});
    // The reference: the same HTTP layer and dispatch, a handler that does nothing.
    MethodTable nothing;
    // The reference answers with an empty table, so its cost is the HTTP layer and dispatch alone.
    nothing.add(QStringLiteral("SepetVer2"), [](const CallContext&) -> MethodAnswer { return tableAnswer(Table{}); });
    HttpService reference(storage, nothing, HttpService::Options{});
    // Port 0 lets the system pick a free port for each service; a result of 0 or less means the
    // bind failed.
    const int port = service.bind(QStringLiteral("127.0.0.1"), 0);
    const int referencePort = reference.bind(QStringLiteral("127.0.0.1"), 0);
    if (port <= 0 || referencePort <= 0) {
        std::fprintf(stderr, "cannot bind\n");
        return 1;
    }
    std::thread serving([&] { service.run(); });
    std::thread referenceServing([&] { reference.run(); });

    QString token;
    {
        // The login and basket filling happen on one connection in this block, and only the
        // session token is kept for wrk.
        ServerConnection connection(QStringLiteral("127.0.0.1"), port);
        connection.open();
        const TSonucBilgisi session = logInBenchDealer(connection, dealer);
        token = connection.sessionToken();
        TServerMethods1Client proxy(connection);
        for (const qint32 stockNo : std::as_const(items)) {
            // SepetEkle2 must return 1 for each of the 20 items, or the program stops before any
            // load.
            if (proxy.SepetEkle2(kopyasi(session), carino, stockNo, "", "", 2, 0, 0, 0, 0, 0, 0, 0, 0) != 1) {
                std::fprintf(stderr, "basket line refused\n");
                return 1;
            }
        }
        // The basket must hold exactly the 20 lines, so every SepetVer2 under load returns the
        // same rows.
        if (proxy.SepetVer2(carino)->rows.size() != items.size()) {
            std::fprintf(stderr, "basket incomplete\n");
            return 1;
        }
    }

    const QString script = folder.filePath(QStringLiteral("sepet.lua"));
    QFile lua(script);
    if (!lua.open(QIODevice::WriteOnly))
        return 1;
    // Every wrk request becomes a POST with a JSON body holding the account number and the session
    // header with the token, e.g. account 1 gives the body {"params":[1]}.
    lua.write(QStringLiteral("wrk.method = \"POST\"\nwrk.body = '{\"params\":[%1]}'\n"
                             "wrk.headers[\"Content-Type\"] = \"application/json\"\n"
                             "wrk.headers[\"%2\"] = \"%3\"\n")
                  .arg(carino)
                  .arg(QLatin1String(velmora::wire::kSessionHeader), token)
                  .toUtf8());
    lua.close();

    // The two loads take turns, a quarter of the time each turn, so that a change in the machine's
    // speed during the run falls on both alike.
    constexpr int kTurns = 4;
    // Each turn gets a quarter of the seconds, at least 1; the default 10 s gives 2 s per load per
    // turn, 8 s per load in all.
    const int secondsEach = std::max(1, seconds / kTurns);
    std::vector<Run> basketRuns;
    std::vector<Run> emptyRuns;
    // In each turn the basket load runs first and the reference right after it, never at the same
    // time.
    for (int turn = 0; turn < kTurns; ++turn) {
        basketRuns.push_back(load(port, script, secondsEach, connections));
        emptyRuns.push_back(load(referencePort, script, secondsEach, connections));
    }
    const Run basket = combined(basketRuns, secondsEach);
    const Run empty = combined(emptyRuns, secondsEach);
    std::printf("SepetVer2, 20 lines, %d kept-alive connections, %d turns of %d s each (wrk):\n", connections, kTurns,
                secondsEach);
    std::printf("  SepetVer2   %8.0f calls/s   p50 %7.2f ms   p99 %7.2f ms   CPU %7.1f us/call\n", basket.rate,
                basket.p50, basket.p99, basket.cpuMicrosPerCall);
    std::printf("  do-nothing  %8.0f calls/s   p50 %7.2f ms   p99 %7.2f ms   CPU %7.1f us/call\n", empty.rate,
                empty.p50, empty.p99, empty.cpuMicrosPerCall);
    // The basket rate as a percentage of the reference, e.g. 6000 against 12 000 calls/s prints
    // 50.0 %.
    std::printf("  SepetVer2 / do-nothing rate: %.1f %%\n", 100.0 * basket.rate / empty.rate);

    // Both services are stopped before their threads are joined, so run() can return.
    service.stop();
    reference.stop();
    serving.join();
    referenceServing.join();
    return 0;
}
