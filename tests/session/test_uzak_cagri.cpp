// A window's remote call through uzakCagri against a small in-process server: the connection is
// closed after the call however the call ends, and a connection that cannot be opened is
// reported as the call's opening asks.

#include "platform/system_hooks.h"
#include "platform/ui/message_dialog.h"
#include "session/uzak_cagri.h"

#include <QTest>

#include <httplib.h>

#include <thread>

// Runs uzakCagri against an httplib server on a loopback port, started once for the whole class:
// one handler answers a method with a result and another answers with a 500 error body.
// initTestCase starts the server thread and cleanupTestCase stops and joins it. Message boxes are
// captured into m_mesajlar, which is cleared before each test, so each test can count the boxes a
// call raised. The data-driven case points a connection at a closed port and checks, for each
// opening mode, whether the call throws, returns false or shows the connection message. The macro
// lets Acilis serve as a QTest column type.
Q_DECLARE_METATYPE(Acilis)

class TestUzakCagri : public QObject {
    Q_OBJECT

    httplib::Server m_sunucu;
    std::thread m_is;
    int m_port = 0;
    QStringList m_mesajlar;

private slots:
    void initTestCase()
    {
        m_sunucu.Get("/datasnap/", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"server":"test"})", "application/json");
        });
        m_sunucu.Post("/datasnap/TServerMethods1.KayanYaziGetir", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"result":"haber","outputs":[]})", "application/json");
        });
        m_sunucu.Post("/datasnap/TServerMethods1.DuyuruVer", [](const httplib::Request&, httplib::Response& res) {
            // The 500 status with an error object is what the failing-call test expects to get
            // back as a RemoteError.
            res.status = 500;
            res.set_content(R"({"error":{"class":"EDatabaseError","message":"tablo yok"}})", "application/json");
        });
        // A free port is chosen here rather than a fixed one, and the listening itself then runs
        // on the separate thread.
        m_port = m_sunucu.bind_to_any_port("127.0.0.1");
        m_is = std::thread([this] { m_sunucu.listen_after_bind(); });
        // Spins until the server thread is running, so the first test cannot connect before
        // listening starts.
        while (!m_sunucu.is_running())
            std::this_thread::yield();
        // Retry waits become no-ops, so a connection that keeps failing does not slow the run.
        velmora::systemHooks().retryWait = [](std::chrono::milliseconds) {};
        // Records each message's text and answers Ok, so no box waits for a user.
        velmora::setMessageHook([this](const velmora::MessageRequest& istek) {
            m_mesajlar.append(istek.text);
            return velmora::MessageResult::Ok;
        });
    }

    void cleanupTestCase()
    {
        // The hook captures this, so it is removed before the object can go away.
        velmora::setMessageHook({});
        m_sunucu.stop();
        // listen_after_bind returns once stop has been called, so the join ends.
        m_is.join();
    }

    void init() { m_mesajlar.clear(); }

    void sonucVerirVeKapatir()
    {
        velmora::ServerConnection baglanti(QStringLiteral("127.0.0.1"), m_port);
        const auto metin = uzakCagri(baglanti, [](TServerMethods1Client& proxy) { return proxy.KayanYaziGetir(); });
        QCOMPARE(metin, std::optional<QString>(QStringLiteral("haber")));
        QVERIFY(!baglanti.isOpen());
        QVERIFY(m_mesajlar.isEmpty());
    }

    void hataliCagridanSonraKapatir()
    {
        velmora::ServerConnection baglanti(QStringLiteral("127.0.0.1"), m_port);
        bool acikti = false;
        QVERIFY_THROWS_EXCEPTION(velmora::RemoteError, uzakCagri(baglanti, [&](TServerMethods1Client& proxy) {
                                     // Reads the state from inside the callback, proving the call
                                     // opened the connection before it threw and closed it
                                     // afterwards.
                                     acikti = baglanti.isOpen();
                                     proxy.DuyuruVer();
                                 }));
        QVERIFY(acikti);
        QVERIFY(!baglanti.isOpen());
        // The error goes on to the caller's error report: no connection message of its own.
        QVERIFY(m_mesajlar.isEmpty());
    }

    // Denetle shows exactly one message and returns false, SessizDenetle returns false without a
    // message, and Dogrudan throws RemoteError without a message.
    void acilamayanBaglanti_data()
    {
        QTest::addColumn<Acilis>("acilis");
        QTest::addColumn<int>("mesajSayisi");
        QTest::addColumn<bool>("atar");
        QTest::newRow("denetle") << Acilis::Denetle << 1 << false;
        QTest::newRow("sessiz") << Acilis::SessizDenetle << 0 << false;
        QTest::newRow("doğrudan") << Acilis::Dogrudan << 0 << true;
    }

    void acilamayanBaglanti()
    {
        QFETCH(Acilis, acilis);
        QFETCH(int, mesajSayisi);
        QFETCH(bool, atar);
        // Nothing listens on port 1 of loopback.
        velmora::ServerConnection baglanti(QStringLiteral("127.0.0.1"), 1);
        bool cagrildi = false;
        bool atti = false;
        // Starts true, so a row that expects false cannot pass on the initial value.
        bool sonuc = true;
        try {
            sonuc = uzakCagri(
                baglanti, [&](TServerMethods1Client&) { cagrildi = true; }, acilis);
        } catch (const velmora::RemoteError&) {
            atti = true;
        }
        QCOMPARE(atti, atar);
        if (!atar)
            QVERIFY(!sonuc);
        // The callback must never run when the connection cannot be opened.
        QVERIFY(!cagrildi);
        QVERIFY(!baglanti.isOpen());
        QCOMPARE(m_mesajlar.size(), mesajSayisi);
        if (mesajSayisi)
            QCOMPARE(m_mesajlar[0], QString::fromUtf8(kBaglantiKurulamiyor));
    }
};

QTEST_MAIN(TestUzakCagri)
#include "test_uzak_cagri.moc"
