// A stock search that returns 2,000 rows: the client's whole path from the search text to a
// filled grid model (connection check, call, decode, data set, model) next to the server's own
// time for the same call (the method handler run in-process, without HTTP).

#include "app/stoklistesi_sekmesi.h"
#include "bench_dealer.h"
#include "grid_helpers/veri_yardimcilari.h"
#include "platform/data_set.h"
#include "platform/ui/grid_view.h"
#include "remote/proxim.h"
#include "server/db/ordering_data.h"
#include "server/db/storage.h"
#include "server/http/http_service.h"
#include "server/methods/method_table.h"
#include "server/methods/ordering_methods.h"
#include "server/methods/session_methods.h"
#include "session/baglantiu.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cstdio>
#include <thread>

using namespace velmora;
using namespace velmora::server;

namespace {

// Runs f `runs` times and keeps the fastest time in milliseconds. A slower first run (cold caches,
// first connection) or a scheduling hiccup therefore never enters the figure; 1e300 only seeds the
// minimum.
template <class F> double bestOf(int runs, F&& f)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char* argv[])
{
    // Set before QApplication is built, so the grid can be made without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A count given below 2000 is raised to 2000; with no argument 5000 items are written.
    const int items = argc > 1 ? std::max(2000, atoi(argv[1])) : 5000;

    QTemporaryDir folder;
    Storage storage(folder.path());
    const BenchDealer dealer = addBenchDealer(storage);
    const qint32 brand = addBrand(storage, QStringLiteral("Vaxtor"));
    setCustomerDiscounts(storage, dealer.account, 0, {20, 5, 0, 0});
    // Every item's name begins with the word the search below uses, in another letter case. Codes
    // run from BLT-100000 upward, and list prices cycle through 100..499: item 401, for example,
    // gets 100 + 1 = 101.
    storage.write([&](QSqlDatabase& db) {
        StockWriter writer(db);
        for (int i = 0; i < items; ++i) {
            StockItem s;
            s.code = QStringLiteral("BLT-%1").arg(100000 + i);
            s.name = QStringLiteral("Fren Balatası Ön Takım %1").arg(i);
            s.oem1 = QStringLiteral("7700%1").arg(300000 + i);
            s.oem2 = QStringLiteral("5174%1").arg(800000 + i);
            s.finishCode = QStringLiteral("F%1").arg(i);
            s.brand = brand;
            s.model = QStringLiteral("Doblo 1.3 Multijet");
            s.packQuantity = 4;
            s.listPrice = 100 + i % 400;
            writer.add(s);
        }
        return 0;
    });

    MethodTable methods;
    addSessionMethods(methods);
    addOrderingMethods(methods);
    HttpService service(storage, methods, HttpService::Options{});
    // Port 0 lets the system pick a free port, and bind returns it. The serving thread then runs
    // the service until stop at the end.
    const int port = service.bind(QStringLiteral("127.0.0.1"), 0);
    std::thread serving([&] { service.run(); });

    ServerConnection bagc(QStringLiteral("127.0.0.1"), port);
    bagc.open();
    // The login gives the session record and token that both the in-process handler call and the
    // client calls reuse.
    const TSonucBilgisi sbilgi = logInBenchDealer(bagc, dealer);
    bagc.close();

    const QString text = QStringLiteral("FREN");
    // The params as the wire carries them: the search text and the encoded session record.
    const QJsonArray params{text, encodeRecord(&sbilgi)};
    int serverRows = 0;
    const double serverMs = bestOf(10, [&] {
        // Calls the handler through the method table directly, with the storage and the session
        // token, so no socket or HTTP framing is timed. std::get throws if the answer is not a
        // CallAnswer.
        const auto answer = std::get<CallAnswer>(methods.call(QStringLiteral("StokAraVelmora2"), params, storage,
                                                              QStringLiteral("127.0.0.1"), bagc.sessionToken()));
        // The answer holds its table either as ready JSON text or as a JSON value. Wrapping the
        // text in brackets makes a document QJsonDocument can parse whatever kind of value it is,
        // and element 0 is then the table.
        const QJsonValue table = answer.resultJson.isEmpty()
                                     ? answer.result
                                     : QJsonDocument::fromJson("[" + answer.resultJson + "]").array().at(0);
        serverRows = static_cast<int>(table.toObject().value(QStringLiteral("rows")).toArray().size());
    });

    GridView grid;
    grid.setColumns({{.objectName = QStringLiteral("ADI"),
                      .fieldName = QStringLiteral("ADI"),
                      .caption = QStringLiteral("Açıklama")},
                     {.objectName = QStringLiteral("KDVDAHIL"),
                      .fieldName = QStringLiteral("KDVDAHIL"),
                      .caption = QStringLiteral("KDV Dahil Fiyat"),
                      .kind = CellKind::Number}});
    DataSet stok;
    int clientRows = 0;
    const double clientMs = bestOf(10, [&] {
        // Detaching the grid first means it never reads the data set while assignData replaces its
        // contents.
        grid.setDataSet(nullptr);
        ColumnTable result;
        // The tab's own search, from sending the call to decoding into a column table. A failed
        // search aborts, so a broken run prints no time.
        if (!StokListesiSekmesi::StokAramaYap(bagc, sbilgi, text, result))
            std::abort();
        stok.assignData(std::move(result));
        // The tab's step on the filled set before the grid gets it; it is part of the timed client
        // path.
        OndalikBicimle(stok);
        grid.setDataSet(&stok);
        clientRows = grid.rowCount();
    });

    // The bare HTTP call of the same search on an open connection: the bytes, nothing decoded.
    ServerConnection http(QStringLiteral("127.0.0.1"), port);
    // The token is set before open, so this connection carries the earlier login's session without
    // logging in again.
    http.setSessionToken(bagc.sessionToken());
    http.open();
    size_t answerBytes = 0;
    const double httpMs =
        bestOf(10, [&] { answerBytes = http.callBody(QStringLiteral("StokAraVelmora2"), params).size(); });
    http.close();

    std::printf("stock search \"%s\" over %d items: %d rows\n", qPrintable(text), items, clientRows);
    std::printf("  server-side (handler in-process):         %8.2f ms (%d rows)\n", serverMs, serverRows);
    std::printf("  client, text to filled grid model (HTTP): %8.2f ms\n", clientMs);
    std::printf("  the HTTP call alone:                      %8.2f ms (%zu bytes)\n", httpMs, answerBytes);
    // How many times longer the full client path takes than the bare call; the gap is the
    // decoding, the data set and the grid work.
    std::printf("  filled grid / HTTP call:                  %8.2f x\n", clientMs / httpMs);

    // stop ends the service's run loop, so the serving thread can then be joined.
    service.stop();
    serving.join();
    return 0;
}
