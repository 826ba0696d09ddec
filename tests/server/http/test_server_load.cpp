// Twenty clients working at once for a few seconds, each through the client proxy on a kept-alive
// connection of its own: searches, basket reloads, additions and orders. Every call must succeed;
// the rate and the latencies are printed.

#include "server/db/ordering_data.h"
#include "server/db/storage.h"
#include "server/server_process.h"
#include "server/server_test.h"

#include "platform/server_connection.h"
#include "records/kayitlar.h"
#include "remote/proxim.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace velmora::server;

class TestServerLoad : public QObject {
    Q_OBJECT

private slots:
    void mixedCallsFromTwentyClients();
};

void TestServerLoad::mixedCallsFromTwentyClients()
{
    // VELMORA_LOAD_CLIENTS and VELMORA_LOAD_SECONDS make a longer run for measuring.
    const int clients = qEnvironmentVariableIntValue("VELMORA_LOAD_CLIENTS") > 0
                            ? qEnvironmentVariableIntValue("VELMORA_LOAD_CLIENTS")
                            : 20;
    // The seconds are multiplied as qint64, so a large VELMORA_LOAD_SECONDS cannot overflow an
    // int; the default run is 4000 ms.
    const qint64 runMs = qEnvironmentVariableIntValue("VELMORA_LOAD_SECONDS") > 0
                             ? qEnvironmentVariableIntValue("VELMORA_LOAD_SECONDS") * qint64(1000)
                             : 4000;
    // The catalogue size also bounds the item numbers the basket additions name, which run from 1
    // to 5000.
    constexpr int items = 5000;

    TestDatabase database;
    VELMORA_REQUIRE_DATABASE(database);
    // Index c of sessions, tokens, micros, microsByKind and firstError all belong to client c.
    std::vector<TSonucBilgisi> sessions;
    qint32 company = 0;
    {
        const auto opened = database.openStorage();
        Storage& s = *opened;
        for (int c = 0; c < clients; ++c) {
            CustomerAccount account;
            // The account code is padded to three digits, so client 7 gets "120.03.007".
            account.code = QStringLiteral("120.03.%1").arg(c, 3, 10, QLatin1Char('0'));
            account.name = QStringLiteral("Yük Müşterisi %1").arg(c);
            const qint32 carino = s.addCustomerAccount(account);
            const QString computer = QStringLiteral("PC-YUK-%1").arg(c);
            const qint32 user =
                s.addUser({0, QStringLiteral("YUK%1").arg(c), QStringLiteral("1"), 1, 3, {}, carino, 0});
            s.registerInstallation(computer, user);
            // This record is what each worker hands to its calls, through kopyasi or by its
            // fields.
            sessions.push_back(dealerRecord(computer, user, carino));
        }
        const QStringList names{QStringLiteral("Fren Balatası Ön"), QStringLiteral("Yağ Filtresi"),
                                QStringLiteral("Amortisör Arka"), QStringLiteral("Debriyaj Seti"),
                                QStringLiteral("Conta Takımı")};
        // All 5000 items go in through one write callback.
        s.write([&](QSqlDatabase& db) {
            StockWriter writer(db);
            StockItem item;
            for (int i = 0; i < items; ++i) {
                // Codes are padded to five digits, so i=1234 gives "YK-01234", the exact text of
                // the first search.
                item.code = QStringLiteral("YK-%1").arg(i, 5, 10, QLatin1Char('0'));
                // Names cycle through the five words with the suffix i % 97; for example i=7 gives
                // "Amortisör Arka 7".
                item.name = names.at(i % names.size()) + QStringLiteral(" %1").arg(i % 97);
                // For i=100 the OEM number is "0 986 100700", the last search text with its spaces
                // kept.
                item.oem1 = QStringLiteral("0 986 %1").arg(100000 + i * 7);
                // List prices run from 10 to 309.
                item.listPrice = 10 + i % 300;
                writer.add(item);
            }
        });
        // Delivery kind 7, cargo kind 2 and the returned company id are the values every order
        // passes to SiparisKaydet.
        addDeliveryKind(s, 7, QStringLiteral("Kargo"));
        addCargoKind(s, 2, QStringLiteral("Alıcı Ödemeli"));
        company = addCargoCompany(s, QStringLiteral("Yurtiçi Kargo"), QString(), {2});
        // A running PostgreSQL has statistics from autovacuum a minute after a bulk write; the
        // load is measured in that state, not in the first minute (as the demo catalogue does).
        if (s.engine() == velmora::server::Engine::PostgreSQL)
            s.write([](QSqlDatabase& db) { Storage::run(db, QStringLiteral("ANALYZE")); });
    }
    // The storage opened above is released when its block ends, before the server starts.
    ServerProcess server(database);
    QVERIFY2(server.start(), qPrintable(server.errorText()));

    // Searches as dealers type them: a code, part of a code, words of a name, an OEM number.
    const QStringList texts{QStringLiteral("YK-01234"), QStringLiteral("yk 0456"), QStringLiteral("fren balata 12"),
                            QStringLiteral("FILTRE"), QStringLiteral("0986100700")};
    // Each worker appends only to its own vectors, so no lock is needed; they are read only after
    // every thread has joined.
    std::vector<std::vector<qint64>> micros(clients);
    std::vector<QString> firstError(clients);
    // Search, basket reload, basket add, order.
    std::vector<std::array<std::vector<qint64>, 4>> microsByKind(clients);
    // Both counters are updated by several workers at once, hence atomics.
    std::atomic<int> errors{0};
    std::atomic<int> orders{0};
    // Every dealer logs in before the clock runs.
    std::vector<QString> tokens(clients);
    // Logins run one after another before the clock starts, so session setup is not counted in the
    // rate.
    for (int c = 0; c < clients; ++c) {
        velmora::ServerConnection login(QStringLiteral("127.0.0.1"), server.port());
        login.open();
        oturumAc(login, sessions[size_t(c)].FBILGISAYARID, QStringLiteral("YUK%1").arg(c), QStringLiteral("1"));
        tokens[size_t(c)] = login.sessionToken();
    }
    QElapsedTimer clock;
    clock.start();
    std::vector<std::thread> workers;
    for (int c = 0; c < clients; ++c) {
        // Only c is captured by value; the rest is captured by reference and outlives the threads,
        // which are joined below.
        workers.emplace_back([&, c] {
            const TSonucBilgisi& me = sessions[size_t(c)];
            try {
                // Each worker keeps one connection and reuses it for all of its calls.
                velmora::ServerConnection connection(QStringLiteral("127.0.0.1"), server.port());
                connection.open();
                connection.setSessionToken(tokens[size_t(c)]);
                TServerMethods1Client proxy(connection);
                // The loop ends when the run time is over, or after a million calls at most.
                for (int i = 0; i < 1000000 && clock.elapsed() < runMs; ++i) {
                    QElapsedTimer one;
                    one.start();
                    // Of every ten calls, i % 10 of 0–3 is a search, 4–6 a reload, 7–8 an addition
                    // and 9 an order; for example, i=17 gives 7, which is kind 2.
                    const int kind = i % 10 < 4 ? 0 : i % 10 < 7 ? 1 : i % 10 < 9 ? 2 : 3;
                    switch (i % 10) {
                    case 0:
                    case 1:
                    case 2:
                    case 3:
                        // Adding c rotates the search text per client: client 3 starts with
                        // texts[3], "FILTRE".
                        if (proxy.StokAraVelmora2(texts.at((i + c) % texts.size()), kopyasi(me))->rows.isEmpty())
                            throw std::runtime_error("a search found nothing");
                        break;
                    case 4:
                    case 5:
                    case 6:
                        proxy.SepetVer2(me.FCARINO);
                        break;
                    case 7:
                    case 8:
                        // For client 0 at i=7 the item number is 1 + 217 % 5000 = 218.
                        if (proxy.SepetEkle2(kopyasi(me), me.FCARINO, 1 + (i * 31 + c) % items, "", "", 1, 0, 0, 0, 0,
                                             0, 0, 0, 0) != 1)
                            throw std::runtime_error("a basket line was refused");
                        break;
                    default:
                        if (!proxy.SiparisKaydet(kopyasi(me), me.FCARINO, 7, 2, {}, me.FSirano, company))
                            throw std::runtime_error("an order was refused");
                        // Only accepted orders are counted, and at the end the count must equal
                        // the stored rows.
                        ++orders;
                    }
                    // Latencies are kept in microseconds; the second read of the timer is taken
                    // slightly later.
                    micros[size_t(c)].push_back(one.nsecsElapsed() / 1000);
                    microsByKind[size_t(c)][size_t(kind)].push_back(one.nsecsElapsed() / 1000);
                }
            } catch (const std::exception& e) {
                ++errors;
                firstError[size_t(c)] = QString::fromUtf8(e.what());
            }
        });
    }
    for (auto& worker : workers)
        worker.join();
    const double seconds = clock.nsecsElapsed() / 1e9;
    // On any error, the messages of all clients are joined into the failure text.
    QVERIFY2(errors == 0, qPrintable(QStringList(firstError.begin(), firstError.end()).join(QLatin1Char(' '))));

    std::vector<qint64> all;
    // The count starts at the largest size so that the first std::min takes the first client's
    // count.
    size_t fewest = all.max_size();
    for (const auto& each : micros) {
        // This check also guarantees that all is not empty, so the indexing below stays in range.
        QVERIFY2(!each.empty(), "a client made no call");
        all.insert(all.end(), each.begin(), each.end());
        fewest = std::min(fewest, each.size());
    }
    std::sort(all.begin(), all.end());
    // Percentiles are taken by index into the sorted list: with 1000 calls, p50 is all[500] and
    // p99 is all[990].
    qInfo("%d clients, %.1f s: %zu calls, %.0f calls/s, p50 %.1f ms, p99 %.1f ms, max %.1f ms, %d orders, fewest calls "
          "of a client %zu",
          clients, seconds, all.size(), all.size() / seconds, all[all.size() / 2] / 1000.0,
          all[all.size() * 99 / 100] / 1000.0, all.back() / 1000.0, orders.load(), fewest);

    const char* kindNames[] = {"search", "reload", "add", "order"};
    for (size_t kind = 0; kind < 4; ++kind) {
        std::vector<qint64> calls;
        for (const auto& each : microsByKind)
            calls.insert(calls.end(), each[kind].begin(), each[kind].end());
        std::sort(calls.begin(), calls.end());
        // A kind with no calls is skipped, since indexing an empty list is out of range.
        if (!calls.empty())
            qInfo("  %-6s %6zu calls, p50 %.1f ms, p99 %.1f ms", kindNames[kind], calls.size(),
                  calls[calls.size() / 2] / 1000.0, calls[calls.size() * 99 / 100] / 1000.0);
    }

    // A connection that waits for a worker waits until another connection closes or idles.
    QVERIFY2(all.back() < 4000000, "a client waited seconds for a worker");

    QVERIFY(server.stop());
    // The rows are counted through a newly opened storage; -1 for a missing row can never equal
    // the order count.
    const qint64 stored = database.openStorage()->read([](QSqlDatabase& db) {
        QSqlQuery q = Storage::run(db, QStringLiteral("SELECT COUNT(*) FROM siparisler"));
        return q.next() ? q.value(0).toLongLong() : -1;
    });
    QCOMPARE(stored, qint64(orders.load()));
}

QTEST_GUILESS_MAIN(TestServerLoad)
#include "test_server_load.moc"
