// A tab's background load against a small in-process server whose answers take a while, so a
// second show arrives while the first load still runs.

#include "app/sekme_yuklemesi.h"
#include "platform/data_set.h"
#include "platform/system_hooks.h"
#include "platform/tasks.h"
#include "remote/proxim.h"

#include <QTest>

#include <httplib.h>

#include <atomic>
#include <thread>

// Runs an HTTP server on a thread of this process. Its DuyuruVer answer is held back so that
// SekmeYuklemesi can be started again while a load is still in flight.
class TestSekmeYuklemesi : public QObject {
    Q_OBJECT

    httplib::Server m_sunucu;
    std::thread m_is;
    int m_port = 0;
    // m_ayni counts the DuyuruVer requests in progress at once, m_enCok keeps the highest such
    // count, and m_cagri numbers the calls. They are atomics because the handler runs on the
    // server's threads.
    std::atomic<int> m_ayni{0};
    std::atomic<int> m_enCok{0};
    std::atomic<int> m_cagri{0};

private slots:
    void initTestCase()
    {
        m_sunucu.Get("/datasnap/", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"server":"test"})", "application/json");
        });
        // Each call counts itself in, sleeps 300 ms to keep the load running, then answers with
        // one row whose title carries its call number. The first call gives "yükleme 1".
        m_sunucu.Post("/datasnap/TServerMethods1.DuyuruVer", [this](const httplib::Request&, httplib::Response& res) {
            const int simdi = ++m_ayni;
            m_enCok = std::max(m_enCok.load(), simdi);
            const int no = ++m_cagri;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            --m_ayni;
            res.set_content(
                R"({"result":{"columns":[{"name":"BASLIK","type":"text"},{"name":"TUTAR","type":"double"}],)"
                R"("rows":[["yükleme )" +
                    std::to_string(no) + R"(",1234.5]]},"outputs":[]})",
                "application/json");
        });
        // Binds to a free local port. The wait for is_running keeps any request from being sent
        // before the server listens.
        m_port = m_sunucu.bind_to_any_port("127.0.0.1");
        m_is = std::thread([this] { m_sunucu.listen_after_bind(); });
        while (!m_sunucu.is_running())
            std::this_thread::yield();
        // The retry wait is replaced with one that returns at once, so the refused connection
        // below fails without pausing between tries.
        velmora::systemHooks().retryWait = [](std::chrono::milliseconds) {};
    }

    void cleanupTestCase()
    {
        m_sunucu.stop();
        m_is.join();
    }

    void ikinciGosterimIlkYuklemeBitinceYuklenir()
    {
        velmora::DataSet duyurular;
        SekmeYuklemesi yukleme(this, duyurular, [](TServerMethods1Client& proxy, const TSonucBilgisi&) {
            return std::move(proxy.DuyuruVer().sutunlar());
        });
        int baslama = 0;
        QVector<bool> bitisler;
        yukleme.basladi = [&] { ++baslama; };
        yukleme.bitti = [&](bool hata) {
            bitisler.append(hata);
            // Nothing else fills the data set while its completion runs.
            QVERIFY(!yukleme.calisiyor());
        };
        velmora::ServerConnection bagc(QStringLiteral("127.0.0.1"), m_port);
        TSonucBilgisi sbilgi;
        yukleme.baslat(bagc, sbilgi);
        QVERIFY(yukleme.calisiyor());
        // Three starts, but only two loads: the third start is covered by the load queued after
        // the first.
        yukleme.baslat(bagc, sbilgi); // shown again while the first load runs
        yukleme.baslat(bagc, sbilgi); // and again: one more load covers both
        QTRY_COMPARE_WITH_TIMEOUT(bitisler.size(), 2, 10000);
        QCOMPARE(bitisler, (QVector<bool>{false, false}));
        QCOMPARE(baslama, 2);
        // A highest count of 1 means the second load only began after the first had finished.
        QCOMPARE(m_enCok.load(), 1);
        QCOMPARE(duyurular.recordCount(), 1);
        // The data set holds only the second call's row, so the later load replaced the first
        // one's data.
        QCOMPARE(duyurular.value(QStringLiteral("BASLIK")).toString(), QStringLiteral("yükleme 2"));
        // Field 1 is the double column TUTAR, which is expected to get this display format.
        QCOMPARE(duyurular.fields()[1].displayFormat, QStringLiteral("#,###,##0.00"));
    }

    void baglantiYoksaHataIleBiter()
    {
        velmora::DataSet veri;
        SekmeYuklemesi yukleme(this, veri, [](TServerMethods1Client& proxy, const TSonucBilgisi&) {
            return std::move(proxy.DuyuruVer().sutunlar());
        });
        QVector<bool> bitisler;
        yukleme.bitti = [&](bool hata) { bitisler.append(hata); };
        // Port 1 on the local host is expected to refuse the connection, so the load must end with
        // bitti(true).
        velmora::ServerConnection kapali(QStringLiteral("127.0.0.1"), 1);
        yukleme.baslat(kapali, TSonucBilgisi{});
        QTRY_COMPARE_WITH_TIMEOUT(bitisler, QVector<bool>{true}, 10000);
        // A failed load leaves the data set unopened.
        QVERIFY(!veri.isOpen());
    }
};

QTEST_GUILESS_MAIN(TestSekmeYuklemesi)
#include "test_sekme_yuklemesi.moc"
