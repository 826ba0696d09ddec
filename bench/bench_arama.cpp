// Stock search over a catalogue of a million items: the whole StokAraVelmora2 call over HTTP (the
// client proxy against the server's HTTP service in this process, the answer decoded into columns
// as the stock list takes it) next to the handler alone, the search with its answer written (no
// HTTP, no session check) and the bare full-text match of the same words, each a median of
// repeated calls. Given a second database, each text is measured on both in turn, the HTTP calls
// of the two alternating, and the ratio of their HTTP calls printed. (The basket reload's rate is bench_sepet's.)
//
//   bench_arama [data folder or postgresql:// URL, default /tmp/velmora-bench] [runs, default 5]
//               [items, default 1000000] [a second folder or URL to compare with]
//
// The catalogue is built once in each with the demo generator and reused by later runs.

#include "platform/server_connection.h"
#include "remote/proxim.h"
#include "rules/arama_kodu.h"
#include "server/db/schema_ordering.h"
#include "server/db/storage.h"
#include "server/demo/demo_catalogue.h"
#include "server/demo/demo_data.h"
#include "server/http/http_service.h"
#include "server/memory_policy.h"
#include "server/methods/method_table.h"
#include "server/methods/ordering_methods.h"
#include "server/methods/session_methods.h"
#include "server/search/stock_search.h"
#include "wire/record.h"
#include "wire/wire_codec.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

using namespace velmora;
using namespace velmora::server;

namespace {

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times.size() % 2 ? times[times.size() / 2] : (times[times.size() / 2 - 1] + times[times.size() / 2]) / 2;
}

// The median of `runs` timed calls of `f`, in milliseconds, after one untimed call.
template <class F> double medianOf(int runs, F&& f)
{
    f();
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    return median(std::move(times));
}

// The full-text match alone: how many items hold every word of three letters or more, counted
// straight on the search index (SQLite's FTS5 trigram table, PostgreSQL's trigram index).
qint64 bareMatch(QSqlDatabase& db, const QString& text)
{
    QStringList words = velmora::searchFold(text).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    words.removeIf([](const QString& w) { return w.size() < 3; });
    if (words.isEmpty())
        return 0;
    QString sql;
    QVariantList values;
    if (engineOf(db) == Engine::PostgreSQL) {
        QStringList conditions;
        for (const QString& w : words) {
            conditions << QStringLiteral("METIN LIKE ?");
            values << QLatin1Char('%') + w + QLatin1Char('%');
        }
        sql = QStringLiteral("SELECT COUNT(*) FROM stok_arama WHERE ") + conditions.join(QStringLiteral(" AND "));
    } else {
        for (QString& w : words)
            w = QLatin1Char('"') + w + QLatin1Char('"');
        sql = QStringLiteral("SELECT COUNT(*) FROM stok_arama WHERE stok_arama MATCH ?");
        values << words.join(QLatin1Char(' '));
    }
    QSqlQuery q = Storage::run(db, sql, values);
    return q.next() ? q.value(0).toLongLong() : 0;
}

// One engine's database with the server's HTTP service in this process and a logged-in client.
struct Served {
    explicit Served(const QString& location, int items)
        : storage(location.startsWith(QLatin1String("postgresql://"))
                      ? std::make_unique<Storage>(PostgresLocation::parse(location))
                      : std::make_unique<Storage>(location))
    {
        fillDemoData(*storage);
        QElapsedTimer building;
        building.start();
        if (fillDemoCatalogue(*storage, items))
            std::printf("catalogue of %d items built in %.1f s in %s\n", items, building.nsecsElapsed() / 1e9,
                        qPrintable(location));
        const QString computer = QStringLiteral("BENCHPC");
        registerDemoComputer(*storage, DemoUser::Bayi, computer);
        session = *storage->sessionFor(computer);
        name = engineName(*storage);

        addSessionMethods(methods);
        addOrderingMethods(methods);
        service = std::make_unique<HttpService>(*storage, methods, HttpService::Options{});
        const int port = service->bind(QStringLiteral("127.0.0.1"), 0);
        if (port <= 0)
            throw std::runtime_error("cannot bind");
        serving = std::thread([this] { service->run(); });
        connection = std::make_unique<ServerConnection>(QStringLiteral("127.0.0.1"), port);
        connection->open();
        proxy = std::make_unique<TServerMethods1Client>(*connection);
        const DemoCredentials login = demoCredentials(DemoUser::Bayi);
        QString token;
        int outcome = 0;
        proxy->OturumAc(computer, login.name, login.password, token, outcome);
        connection->setSessionToken(token);
    }
    ~Served()
    {
        connection->close();
        service->stop();
        serving.join();
    }

    static QString engineName(Storage& storage)
    {
        return storage.read([](QSqlDatabase& db) {
            return engineOf(db) == Engine::PostgreSQL ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite");
        });
    }

    std::unique_ptr<Storage> storage;
    TSonucBilgisi session;
    QString name;
    MethodTable methods;
    std::unique_ptr<HttpService> service;
    std::thread serving;
    std::unique_ptr<ServerConnection> connection;
    std::unique_ptr<TServerMethods1Client> proxy;
};

struct Timings {
    int rows = 0;
    qint64 matches = 0;
    double bare = 0;
    double query = 0;
    double handler = 0;
    double call = 0;
};

Timings measure(Served& e, const QString& text, int runs)
{
    Timings t;
    t.bare =
        medianOf(runs, [&] { t.matches = e.storage->read([&](QSqlDatabase& db) { return bareMatch(db, text); }); });
    QByteArray written;
    t.query = medianOf(runs, [&] {
        written = e.storage->read([&](QSqlDatabase& db) { return searchStock(db, text, e.session.FCARINO); });
    });
    t.rows = static_cast<int>(wire::decodeTable(written).rows.size());
    const QJsonArray params{text, encodeRecord(&e.session)};
    t.handler = medianOf(runs, [&] {
        e.methods.call(QStringLiteral("StokAraVelmora2"), params, *e.storage, QStringLiteral("127.0.0.1"),
                       e.connection->sessionToken());
    });
    return t;
}

// The whole HTTP call on each engine, median of `runs`: the engines' calls alternate, so that
// a change in the machine's load falls on all of them alike.
std::vector<double> callTimes(const std::vector<std::unique_ptr<Served>>& engines, const QString& text, int runs,
                              const std::vector<Timings>& found)
{
    std::vector<std::vector<double>> times(engines.size());
    for (int run = -1; run < runs; ++run) {
        for (size_t i = 0; i < engines.size(); ++i) {
            Served& e = *engines[i];
            QElapsedTimer t;
            t.start();
            const int rows = static_cast<int>(e.proxy->StokAraVelmora2(text, kopyasi(e.session)).sutunlar().rows);
            if (run < 0) {
                if (rows != found[i].rows)
                    std::printf("  (the call found %d rows, the database %d)\n", rows, found[i].rows);
                continue; // untimed, as medianOf's first call
            }
            times[i].push_back(t.nsecsElapsed() / 1e6);
        }
    }
    std::vector<double> medians;
    for (std::vector<double>& all : times)
        medians.push_back(median(std::move(all)));
    return medians;
}

} // namespace

int main(int argc, char* argv[])
{
    keepFreedMemoryForReuse(); // as the server does
    // The demo catalogue draws its pictures with fonts: a GUI application on the offscreen platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/velmora-bench");
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    const int items = argc > 3 ? std::max(1000, atoi(argv[3])) : 1000000;

    std::vector<std::unique_ptr<Served>> engines;
    engines.push_back(std::make_unique<Served>(folder, items));
    if (argc > 4)
        engines.push_back(std::make_unique<Served>(QString::fromLocal8Bit(argv[4]), items));
    Served& first = *engines.front();

    // Texts from an item in the middle of the catalogue.
    const auto [count, name, oem] = first.storage->read([](QSqlDatabase& db) {
        QSqlQuery q = Storage::run(db, QStringLiteral("SELECT (SELECT COUNT(*) FROM stoklar), ADI, OEM1 FROM stoklar"
                                                      " WHERE STOKNO >= (SELECT MAX(STOKNO) / 2 FROM stoklar)"
                                                      " AND OEM1 <> '' ORDER BY STOKNO LIMIT 1"));
        if (!q.next())
            throw StorageError(QStringLiteral("the catalogue is empty"));
        return std::tuple{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()};
    });
    const QStringList texts{QStringLiteral("fil"), QStringLiteral("amortisör"),
                            QStringLiteral("fren balatası ön megane"), oem, QStringLiteral("qxjwz kvpt")};

    // A running server's workers have their connections open and their statements prepared and
    // planned (PostgreSQL plans a prepared statement anew for its first five runs on a connection):
    // every text goes through HTTP many times first, so that no timed call lands on a cold worker.
    for (const auto& e : engines) {
        for (int pass = 0; pass < 200; ++pass) {
            for (const QString& text : texts)
                e->proxy->StokAraVelmora2(text, kopyasi(e->session));
        }
    }

    // Each text on each engine in turn, so that a second engine is measured beside the first
    // under the same load of the machine.
    std::printf("stock search over %lld items, median of %d calls (ms)\n", count, runs);
    std::printf("  %-28s %-10s %6s %8s %10s %10s %10s %10s %12s\n", "text", "engine", "rows", "matches", "full-text",
                "search", "handler", "HTTP call", "call/match");
    for (const QString& text : texts) {
        std::vector<Timings> timings;
        for (const auto& e : engines)
            timings.push_back(measure(*e, text, runs));
        const std::vector<double> calls = callTimes(engines, text, runs, timings);
        for (size_t i = 0; i < engines.size(); ++i) {
            const Served* e = engines[i].get();
            Timings& t = timings[i];
            t.call = calls[i];
            std::printf("  %-28s %-10s %6d %8lld %10.2f %10.2f %10.2f %10.2f %11.1fx\n",
                        qPrintable(QLatin1Char('"') + text + QLatin1Char('"')), qPrintable(e->name), t.rows, t.matches,
                        t.bare, t.query, t.handler, t.call, t.call / std::max(t.bare, 0.001));
        }
        if (timings.size() == 2)
            std::printf("  %-28s %s / %s HTTP call: %.2f\n", "", qPrintable(engines[1]->name), qPrintable(first.name),
                        timings[1].call / std::max(timings[0].call, 0.001));
    }
    return 0;
}
