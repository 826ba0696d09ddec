// Round trip of one remote call on loopback: the client proxy over a kept-alive connection to
// the server's HTTP service running in this process, with its SQLite storage; then the same call
// to a handler that answers a fixed record without the storage, on the same HTTP layer.

#include "bench_dealer.h"
#include "platform/server_connection.h"
#include "remote/proxim.h"
#include "server/db/storage.h"
#include "server/http/http_service.h"
#include "server/memory_policy.h"
#include "server/methods/method_table.h"
#include "server/methods/session_methods.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <utility>

using namespace velmora;
using namespace velmora::server;

int main(int argc, char* argv[])
{
    keepFreedMemoryForReuse(); // as the server does
    QCoreApplication app(argc, argv);
    const int calls = argc > 1 ? std::max(1, atoi(argv[1])) : 2000;

    QTemporaryDir folder;
    Storage storage(folder.path());
    const BenchDealer dealer = addBenchDealer(storage);

    MethodTable methods;
    addSessionMethods(methods);
    // The reference: the same HTTP layer and dispatch, a handler that does nothing.
    TSonucBilgisi fixed;
    fixed.FVarmi = true;
    fixed.FBILGISAYARID = QStringLiteral("BENCHPC");
    MethodTable nothing;
    nothing.add(QStringLiteral("BuyukGetir"), [&fixed](const CallContext&) -> MethodAnswer {
        return CallAnswer{velmora::encodeRecord(&fixed), {}};
    });

    // The session of the first run's login serves the reference as well: sessions live in the storage.
    QString token;
    const auto measure = [&](const MethodTable& table, bool logIn) -> std::pair<double, double> {
        HttpService service(storage, table, HttpService::Options{});
        const int port = service.bind(QStringLiteral("127.0.0.1"), 0);
        if (port <= 0) {
            std::fprintf(stderr, "cannot bind\n");
            std::exit(1);
        }
        std::thread serving([&] { service.run(); });
        ServerConnection connection(QStringLiteral("127.0.0.1"), port);
        connection.open();
        TServerMethods1Client proxy(connection);
        if (logIn) {
            // The login checks the password against its Argon2id hash: the one deliberately slow call.
            int outcome = 0;
            QVector<double> logins;
            for (int i = 0; i < 20; ++i) {
                QElapsedTimer one;
                one.start();
                proxy.OturumAc(QStringLiteral("BENCHPC"), dealer.name, dealer.password, token, outcome);
                logins.append(one.nsecsElapsed() / 1000.0);
            }
            std::sort(logins.begin(), logins.end());
            std::printf("login (OturumAc, Argon2id check): %lld logins, p50 %.0f us\n",
                        static_cast<long long>(logins.size()), logins[logins.size() / 2]);
        }
        connection.setSessionToken(token);
        QVector<double> micros;
        micros.reserve(calls);
        for (int i = 0; i < calls; ++i) {
            QElapsedTimer one;
            one.start();
            if (!proxy.BuyukGetir(QStringLiteral("BENCHPC")))
                std::exit(1);
            micros.append(one.nsecsElapsed() / 1000.0);
        }
        connection.close();
        service.stop();
        serving.join();
        std::sort(micros.begin(), micros.end());
        return {micros[calls / 2], micros[calls * 99 / 100]};
    };
    const auto [p50, p99] = measure(methods, true);
    const auto [referenceP50, referenceP99] = measure(nothing, false);
    std::printf("call round trip (BuyukGetir, loopback, kept-alive): %d calls each\n", calls);
    std::printf("  BuyukGetir  p50 %5.0f us   p99 %5.0f us\n", p50, p99);
    std::printf("  do-nothing  p50 %5.0f us   p99 %5.0f us\n", referenceP50, referenceP99);
    std::printf("  p50 ratio %.2f\n", p50 / referenceP50);
    return 0;
}
