// Stock search over a catalogue of a million items: the whole StokAraVelmora2 call over HTTP (the
// client proxy against the server's HTTP service in this process, the answer decoded into columns
// as the stock list takes it) next to the handler alone, the search with its answer written (no
// HTTP, no session check) and the bare full-text match of the same words, each a median of
// repeated calls; then the basket reload rate next to a trivial HTTP handler's rate.
//
//   bench_arama [data folder or postgresql:// URL, default /tmp/velmora-bench] [runs, default 5]
//               [items, default 1000000]
//
// The catalogue is built once with the demo generator and reused by later runs.

#include "platform/memory_policy.h"
#include "platform/record.h"
#include "platform/server_connection.h"
#include "platform/wire_codec.h"
#include "remote/proxim.h"
#include "rules/arama_kodu.h"
#include "server/demo_catalogue.h"
#include "server/demo_data.h"
#include "server/http_service.h"
#include "server/method_table.h"
#include "server/ordering_methods.h"
#include "server/schema_ordering.h"
#include "server/session_methods.h"
#include "server/storage.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QRegularExpression>

#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

using namespace velmora;
using namespace velmora::server;

namespace {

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
    std::sort(times.begin(), times.end());
    return times.size() % 2 ? times[times.size() / 2] : (times[times.size() / 2 - 1] + times[times.size() / 2]) / 2;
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

// Calls `f` for about `ms` milliseconds (at most `limit` times); returns calls per second.
template <class F> double rateOf(qint64 ms, int limit, F&& f)
{
    QElapsedTimer t;
    t.start();
    int calls = 0;
    while (calls < limit && t.elapsed() < ms) {
        f();
        ++calls;
    }
    return calls / (t.nsecsElapsed() / 1e9);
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

    std::unique_ptr<Storage> opened = folder.startsWith(QLatin1String("postgresql://"))
                                          ? std::make_unique<Storage>(PostgresLocation::parse(folder))
                                          : std::make_unique<Storage>(folder);
    Storage& storage = *opened;
    fillDemoData(storage);
    QElapsedTimer building;
    building.start();
    if (fillDemoCatalogue(storage, items))
        std::printf("catalogue of %d items built in %.1f s in %s\n", items, building.nsecsElapsed() / 1e9,
                    qPrintable(folder));
    const QString computer = QStringLiteral("BENCHPC");
    registerDemoComputer(storage, DemoUser::Bayi, computer);
    const TSonucBilgisi session = *storage.sessionFor(computer);

    // Texts from an item in the middle of the catalogue.
    const auto [count, name, oem] = storage.read([](QSqlDatabase& db) {
        QSqlQuery q = Storage::run(db, QStringLiteral("SELECT (SELECT COUNT(*) FROM stoklar), ADI, OEM1 FROM stoklar"
                                                      " WHERE STOKNO >= (SELECT MAX(STOKNO) / 2 FROM stoklar)"
                                                      " AND OEM1 <> '' ORDER BY STOKNO LIMIT 1"));
        if (!q.next())
            throw StorageError(QStringLiteral("the catalogue is empty"));
        return std::tuple{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()};
    });
    QStringList words = name.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    std::sort(words.begin(), words.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    const QStringList texts{QStringLiteral("fil"), QStringLiteral("amortisör"),
                            QStringLiteral("fren balatası ön megane"), oem, QStringLiteral("qxjwz kvpt")};

    MethodTable methods;
    addSessionMethods(methods);
    addOrderingMethods(methods);
    HttpService service(storage, methods, HttpService::Options{});
    const int port = service.bind(QStringLiteral("127.0.0.1"), 0);
    if (port <= 0) {
        std::fprintf(stderr, "cannot bind\n");
        return 1;
    }
    std::thread serving([&] { service.run(); });
    ServerConnection connection(QStringLiteral("127.0.0.1"), port);
    connection.open();
    TServerMethods1Client proxy(connection);
    {
        const DemoCredentials login = demoCredentials(DemoUser::Bayi);
        QString token;
        int outcome = 0;
        proxy.OturumAc(computer, login.name, login.password, token, outcome);
        connection.setSessionToken(token);
    }

    // A running server's workers have their connections open and their statements prepared and
    // planned (PostgreSQL plans a prepared statement anew for its first five runs on a connection):
    // every text goes through HTTP many times first, so that no timed call lands on a cold worker.
    for (int pass = 0; pass < 200; ++pass) {
        for (const QString& text : texts)
            proxy.StokAraVelmora2(text, kopyasi(session));
    }

    std::printf("stock search over %lld items, median of %d calls (ms)\n", count, runs);
    std::printf("  %-28s %6s %8s %10s %10s %10s %10s %12s\n", "text", "rows", "matches", "full-text", "search",
                "handler", "HTTP call", "call/match");
    for (const QString& text : texts) {
        qint64 matches = 0;
        const double bare =
            medianOf(runs, [&] { matches = storage.read([&](QSqlDatabase& db) { return bareMatch(db, text); }); });
        QByteArray written;
        const double query = medianOf(runs, [&] {
            written = storage.read([&](QSqlDatabase& db) { return searchStock(db, text, session.FCARINO); });
        });
        const int rows = static_cast<int>(wire::decodeTable(written).rows.size());
        const QJsonArray params{text, encodeRecord(&session)};
        const double handler = medianOf(runs, [&] {
            methods.call(QStringLiteral("StokAraVelmora2"), params, storage, QStringLiteral("127.0.0.1"),
                         connection.sessionToken());
        });
        int callRows = 0;
        const double call = medianOf(
            runs, [&] { callRows = static_cast<int>(proxy.StokAraVelmora2(text, kopyasi(session)).sutunlar().rows); });
        if (callRows != rows)
            std::printf("  (the call found %d rows, the database %d)\n", callRows, rows);
        std::printf("  %-28s %6d %8lld %10.2f %10.2f %10.2f %10.2f %11.1fx\n",
                    qPrintable(QLatin1Char('"') + text + QLatin1Char('"')), rows, matches, bare, query, handler, call,
                    call / std::max(bare, 0.001));
    }

    // A basket of twenty lines, reloaded as the workspace does after every change.
    proxy.SepetHepsiniSil(kopyasi(session));
    const Table found = *proxy.StokAraVelmora2(words.value(0), kopyasi(session));
    const int stockColumn = found.columnIndex(QStringLiteral("STOKNO"));
    for (int row = 0; row < std::min<int>(20, found.rows.size()); ++row)
        proxy.SepetEkle2(kopyasi(session), session.FCARINO, found.rows.at(row).at(stockColumn).toInt(), "", "", 1, 0, 0,
                         0, 0, 0, 0, 0, 0);
    const int basketLines = static_cast<int>(proxy.SepetVer2(session.FCARINO)->rows.size());
    const double basketRate = rateOf(2000, 100000, [&] { proxy.SepetVer2(session.FCARINO); });
    proxy.SepetHepsiniSil(kopyasi(session));

    // The same HTTP library with a handler that does nothing, set up as the service and the client
    // proxy are: no Nagle delay, connections kept alive for 100 requests.
    httplib::Server trivial;
    trivial.set_tcp_nodelay(true);
    trivial.set_keep_alive_max_count(100);
    trivial.Get("/ping", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    const int trivialPort = trivial.bind_to_any_port("127.0.0.1");
    std::thread trivialServing([&] { trivial.listen_after_bind(); });
    httplib::Client client("127.0.0.1", trivialPort);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    const double trivialRate = rateOf(2000, 100000, [&] {
        if (!client.Get("/ping"))
            std::abort();
    });

    std::printf("basket reload (SepetVer2, %d lines, one kept-alive client): %8.0f calls/s\n", basketLines, basketRate);
    std::printf("trivial GET on the same HTTP library:                      %8.0f calls/s\n", trivialRate);

    trivial.stop();
    trivialServing.join();
    connection.close();
    service.stop();
    serving.join();
    return 0;
}
