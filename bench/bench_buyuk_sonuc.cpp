// A stock search whose result is 100,000 rows, run twice as the stock list tab runs it: the peak
// resident memory of the client (VmHWM) after the first and after the second search. The server
// runs in a child process, so only the client's memory is counted.
//
//     bench_buyuk_sonuc [rows] [--keep-old]
// --keep-old holds the previous result until the new one is filled, instead of letting it go
// when the search starts.

#include "app/stoklistesi_sekmesi.h"
#include "bench_dealer.h"
#include "grid_helpers/veri_yardimcilari.h"
#include "platform/data_set.h"
#include "platform/memory_policy.h"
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
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <type_traits>
#include <unistd.h>

using namespace velmora;
using namespace velmora::server;

namespace {

// The search's result type, as the tab declares it.
template <class F> struct ResultOf;
template <class T> struct ResultOf<bool (*)(const ServerConnection&, const TSonucBilgisi&, const QString&, T&)> {
    using type = T;
};
using SearchResult = ResultOf<decltype(&StokListesiSekmesi::StokAramaYap)>::type;

long statusKiB(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

// The child: a database of `rows` matching items and the server on a free port, told through
// `out`; it serves until the parent ends it.
[[noreturn]] void serve(int rows, int out)
{
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    int argc = 1;
    char name[] = "bench_server";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    Storage storage(folder.path());
    const BenchDealer dealer = addBenchDealer(storage);
    const qint32 brand = addBrand(storage, QStringLiteral("Vaxtor"));
    setCustomerDiscounts(storage, dealer.account, 0, {20, 5, 0, 0});
    storage.setSetting(QStringLiteral("stok_arama_siniri"), QString::number(rows * 2));
    storage.write([&](QSqlDatabase& db) {
        StockWriter writer(db);
        for (int i = 0; i < rows; ++i) {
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
    const int port = service.bind(QStringLiteral("127.0.0.1"), 0);
    if (write(out, &port, sizeof port) != sizeof port)
        _exit(1);
    service.run();
    _exit(0);
}

} // namespace

int main(int argc, char* argv[])
{
    const int rows = argc > 1 && argv[1][0] != '-' ? std::max(1000, atoi(argv[1])) : 100000;
    bool keepOld = false;
    for (int i = 1; i < argc; ++i)
        keepOld = keepOld || std::strcmp(argv[i], "--keep-old") == 0;

    // The server is forked before the client has any threads or memory of its own.
    int channel[2];
    if (pipe(channel) != 0)
        return 1;
    const pid_t server = fork();
    if (server == 0) {
        close(channel[0]);
        serve(rows, channel[1]);
    }
    close(channel[1]);
    int port = 0;
    if (read(channel[0], &port, sizeof port) != sizeof port) {
        std::fprintf(stderr, "the server did not start\n");
        return 1;
    }

    returnLargeBlocksToSystem(); // as the client does at start-up
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ServerConnection bagc(QStringLiteral("127.0.0.1"), port);
    bagc.open();
    const TSonucBilgisi sbilgi = logInBenchDealer(bagc, BenchDealer{}); // the dealer the server process added
    bagc.close();

    GridView grid;
    grid.setColumns({{.objectName = QStringLiteral("ADI"),
                      .fieldName = QStringLiteral("ADI"),
                      .caption = QStringLiteral("Açıklama")},
                     {.objectName = QStringLiteral("KDVDAHIL"),
                      .fieldName = QStringLiteral("KDVDAHIL"),
                      .caption = QStringLiteral("KDV Dahil Fiyat"),
                      .kind = CellKind::Number}});
    grid.resize(1000, 600);
    DataSet stok;
    const long start = statusKiB("VmHWM");
    long peaks[2] = {};
    double times[2] = {};
    int found = 0;
    for (int search = 0; search < 2; ++search) {
        QElapsedTimer timer;
        timer.start();
        // The tab's steps: grid off, the old list let go, the search, the fill, grid on.
        grid.setDataSet(nullptr);
        if (!keepOld && stok.isOpen())
            stok.emptyDataSet();
        SearchResult result;
        if (!StokListesiSekmesi::StokAramaYap(bagc, sbilgi, QStringLiteral("FREN"), result)) {
            std::fprintf(stderr, "the search failed\n");
            kill(server, SIGTERM);
            return 1;
        }
        stok.assignData(std::move(result));
        OndalikBicimle(stok);
        grid.setDataSet(&stok);
        found = grid.rowCount();
        times[search] = timer.nsecsElapsed() / 1e6;
        peaks[search] = statusKiB("VmHWM");
    }
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);

    std::printf("stock search of %d rows x %d columns, twice%s\n", found, stok.fieldCount(),
                keepOld ? " (the old result kept during the search)" : "");
    std::printf("  peak RSS before the searches:    %8.1f MB\n", start / 1024.0);
    std::printf("  peak RSS after the first search: %8.1f MB (%.0f ms)\n", peaks[0] / 1024.0, times[0]);
    std::printf("  peak RSS after the second:       %8.1f MB (%.0f ms)\n", peaks[1] / 1024.0, times[1]);
    std::printf("  resident now:                    %8.1f MB\n", statusKiB("VmRSS") / 1024.0);
    return found == rows ? 0 : 1;
}
