// A quick order of 300 lines on loopback: the window's whole path from the pasted list to a filled
// basket (preview searches, then the basket calls), next to the bare 300 single add calls on one
// open connection. Each run starts from an empty basket.

#include "app/hizlisiparisU.h"
#include "app/sekme.h"
#include "bench_dealer.h"
#include "remote/proxim.h"
#include "server/db/ordering_data.h"
#include "server/db/storage.h"
#include "server/http/http_service.h"
#include "server/memory_policy.h"
#include "server/methods/method_table.h"
#include "server/methods/ordering_methods.h"
#include "server/methods/session_methods.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstdio>
#include <thread>

using namespace velmora;
using namespace velmora::server;

namespace {

// Times one call of the given function with a monotonic timer and returns milliseconds, e.g. 2 500
// 000 ns gives 2.5.
double olc(const std::function<void()>& is)
{
    QElapsedTimer t;
    t.start();
    is();
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char* argv[])
{
    keepFreedMemoryForReuse(); // as the server does
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Lines to order (default 300) and repetitions (default 3); a zero, negative or non-numeric
    // argument makes atoi give 0 or less, and max raises it to 1.
    const int satirSayisi = argc > 1 ? std::max(1, atoi(argv[1])) : 300;
    const int tekrar = argc > 2 ? std::max(1, atoi(argv[2])) : 3;

    QTemporaryDir klasor;
    Storage storage(klasor.path());
    const BenchDealer dealer = addBenchDealer(storage);
    setCustomerDiscounts(storage, dealer.account, 0, {20, 5, 0, 0});
    QVector<int> stoknolar;
    QString liste;
    storage.write([&](QSqlDatabase& db) {
        StockWriter writer(db);
        for (int i = 0; i < satirSayisi; ++i) {
            StockItem s;
            s.code = QStringLiteral("HZL-%1").arg(10000 + i);
            s.name = QStringLiteral("Fren Balatası Ön Takım %1").arg(i);
            s.oem1 = QStringLiteral("7700%1").arg(300000 + i);
            s.packQuantity = 1 + i % 4;
            s.listPrice = 100 + i % 400;
            // stoknolar keeps the stock numbers in the same order as the codes, so the single-call
            // run adds exactly the items the window pastes.
            stoknolar.append(writer.add(s));
            // Each pasted line is a stock code, a tab and a quantity cycling from 1 to 7, e.g. i =
            // 8 gives "HZL-10008\t2".
            liste += s.code + QStringLiteral("\t%1\n").arg(1 + i % 7);
        }
        return 0;
    });

    MethodTable methods;
    addSessionMethods(methods);
    addOrderingMethods(methods);
    HttpService service(storage, methods, HttpService::Options{});
    // Port 0 lets the system pick a free port, and bind returns the port it chose.
    const int port = service.bind(QStringLiteral("127.0.0.1"), 0);
    // The service runs on its own thread so that this thread can call it over loopback; it is
    // stopped and joined at the end of main.
    std::thread serving([&] { service.run(); });

    ServerConnection bagc(QStringLiteral("127.0.0.1"), port);
    bagc.open();
    // logInBenchDealer sets the session token on bagc, and the later open and close pairs reuse
    // this same connection object.
    TSonucBilgisi sbilgi = logInBenchDealer(bagc, dealer);
    bagc.close();
    // Empties the basket table directly in storage, so each timed part starts with no lines and no
    // server call is spent on the clearing.
    auto sepetiBosalt = [&] {
        storage.write(
            [&](QSqlDatabase& db) { return Storage::run(db, QStringLiteral("DELETE FROM sepet")).isActive(); });
    };
    // Counts basket lines with one SepetVer2 call for the dealer's account, opening and closing
    // the connection around it.
    auto sepettekiler = [&] {
        bagc.open();
        TServerMethods1Client proxy(bagc);
        const int n = static_cast<int>(proxy.SepetVer2(sbilgi.CARINO())->rows.size());
        bagc.close();
        return n;
    };

    QWidget pencere;
    QTabWidget sayfalar(&pencere);
    QLineEdit araedit(&pencere);
    // The window's environment is built from the same session record and connection that the
    // single calls use.
    SekmeOrtami ortam(&pencere, sbilgi, bagc, &sayfalar, &araedit);

    // Only the best of the runs is kept, so each starts at a huge value that the first min
    // replaces.
    double onizlemeEnIyi = 1e300, ekleEnIyi = 1e300, tekTekEnIyi = 1e300;
    for (int r = 0; r < tekrar; ++r) {
        sepetiBosalt();
        // A new window each run, so nothing from the previous run's preview is left in it.
        Thizlisiparis pencereHizli(ortam, &pencere);
        pencereHizli.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"))->setPlainText(liste);
        // Preview and add are timed separately, in the order a user clicks them.
        onizlemeEnIyi = std::min(onizlemeEnIyi,
                                 olc([&] { pencereHizli.findChild<QPushButton*>(QStringLiteral("Onizle"))->click(); }));
        ekleEnIyi = std::min(ekleEnIyi,
                             olc([&] { pencereHizli.findChild<QPushButton*>(QStringLiteral("SepeteEkle"))->click(); }));
        // A run counts only if the basket holds exactly one line per pasted code; otherwise the
        // program ends with exit code 1.
        if (sepettekiler() != satirSayisi) {
            std::fprintf(stderr, "quick order filled %d of %d basket lines\n", sepettekiler(), satirSayisi);
            return 1;
        }

        sepetiBosalt();
        // The bare path for comparison: one open connection and one SepetEkle2 per stock number.
        tekTekEnIyi = std::min(tekTekEnIyi, olc([&] {
                                   bagc.open();
                                   for (int i = 0; i < satirSayisi; ++i) {
                                       // A proxy is built for each line, inside the timing.
                                       TServerMethods1Client proxy(bagc);
                                       proxy.SepetEkle2(kopyasi(sbilgi), sbilgi.CARINO(), stoknolar[i], {}, {}, 1, 20,
                                                        100, 20, sbilgi.Sirano(), 0, 5, 0, 0);
                                   }
                                   bagc.close();
                               }));
        if (sepettekiler() != satirSayisi) {
            std::fprintf(stderr, "single calls filled %d of %d basket lines\n", sepettekiler(), satirSayisi);
            return 1;
        }
    }

    std::printf("quick order of %d lines on loopback, best of %d runs\n", satirSayisi, tekrar);
    std::printf("  preview (one search per code):              %9.1f ms\n", onizlemeEnIyi);
    std::printf("  \"Sepete Ekle\" to a filled basket:           %9.1f ms\n", ekleEnIyi);
    std::printf("  %d single add calls on one open connection: %9.1f ms\n", satirSayisi, tekTekEnIyi);

    service.stop();
    serving.join();
    return 0;
}
