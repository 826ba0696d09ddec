// The connection and the proxy against a small in-process HTTP server that answers what each
// case needs: good answers, every kind of malformed answer, streams that break off.

#include "platform/server_connection.h"
#include "records/yontem_katalogu.h"
#include "remote/proxim.h"

#include <QJsonDocument>
#include <QTest>

#include <httplib.h>

#include <thread>

using velmora::RemoteError;
using velmora::ServerConnection;

// One HTTP server serves every case: initTestCase starts it on a free loopback port and each case
// sets the answer with cevapla before calling. The POST handler runs on the server's thread and
// keeps the body, path and session header of the last request for the test to check afterwards.
class TestBaglanti : public QObject {
    Q_OBJECT

    httplib::Server m_sunucu;
    std::thread m_is;
    int m_port = 0;
    // The answer of the method under test: status, body, content type, extra headers.
    struct Cevap {
        int status = 200;
        std::string govde;
        std::vector<std::pair<std::string, std::string>> basliklar;
        size_t kisaKes = 0; // for streams: announce this many more bytes than are sent
    };
    Cevap m_cevap;
    // Guards m_cevap and the m_son fields, which the test thread and the server thread both use.
    std::mutex m_kilit;
    std::string m_sonIstek;
    std::string m_sonYol;
    std::string m_sonOturum; // the session header of the last call

    // The whole answer is swapped under the lock, so the handler sees either the old or the new
    // one, never a mix.
    void cevapla(Cevap c)
    {
        std::lock_guard lock(m_kilit);
        m_cevap = std::move(c);
    }

    std::unique_ptr<ServerConnection> acikBaglanti()
    {
        // The connection is opened before use; kapaliPortaBaglanilamaz shows that open throws when
        // nothing listens.
        auto b = std::make_unique<ServerConnection>(QStringLiteral("127.0.0.1"), m_port);
        b->open();
        return b;
    }

private slots:
    void initTestCase()
    {
        m_sunucu.Get("/datasnap/", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"server":"test"})", "application/json");
        });
        // Only TServerMethods1.<word> paths reach this handler; any other path gets the library's
        // not-found answer.
        m_sunucu.Post(R"(/datasnap/TServerMethods1\.(\w+))",
                      [this](const httplib::Request& req, httplib::Response& res) {
                          Cevap c;
                          {
                              std::lock_guard lock(m_kilit);
                              // The answer is copied under the lock so the rest of the handler
                              // runs without holding it.
                              c = m_cevap;
                              m_sonIstek = req.body;
                              m_sonYol = req.path;
                              m_sonOturum = req.get_header_value(velmora::wire::kSessionHeader);
                          }
                          res.status = c.status;
                          for (const auto& [k, v] : c.basliklar)
                              res.set_header(k, v);
                          // With kisaKes zero the body goes out whole with its true length.
                          if (c.kisaKes == 0) {
                              res.set_content(c.govde, "application/json");
                              return;
                          }
                          // The provider is called after the handler returns, so it captures its
                          // own copy of the body.
                          const std::string govde = c.govde;
                          // The announced length runs past the body: with 1000 bytes and kisaKes
                          // 1000, 2000 are announced, the first call writes all 1000 and the call
                          // at offset 1000 returns false.
                          res.set_content_provider(govde.size() + c.kisaKes, "application/octet-stream",
                                                   [govde](size_t offset, size_t, httplib::DataSink& sink) {
                                                       if (offset < govde.size()) {
                                                           sink.write(govde.data() + offset, govde.size() - offset);
                                                           return true;
                                                       }
                                                       return false; // the connection breaks off short
                                                   });
                      });
        // Binding to any free port keeps the cases off a fixed port that may be taken.
        m_port = m_sunucu.bind_to_any_port("127.0.0.1");
        QVERIFY(m_port > 0);
        // listen_after_bind blocks, so it runs on its own thread; the loop waits until it accepts
        // before the first case connects.
        m_is = std::thread([this] { m_sunucu.listen_after_bind(); });
        while (!m_sunucu.is_running())
            std::this_thread::yield();
    }

    void cleanupTestCase()
    {
        // stop makes listen_after_bind return, so the join can finish.
        m_sunucu.stop();
        m_is.join();
    }

    void cagriYoluVeParametreler()
    {
        // Fields in order: status, body, extra headers, kisaKes.
        cevapla({200, R"({"result":7,"outputs":[]})", {}, 0});
        auto b = acikBaglanti();
        TServerMethods1Client proxy(*b);
        TSonucBilgisi bilgi;
        bilgi.setADI(QStringLiteral("ÇAĞRI"));
        // The call must return the result value and send its three arguments, as the server sees
        // them, in order.
        QCOMPARE(proxy.SepetSatirSil(kopyasi(bilgi), 42, QStringLiteral("açıklama \"tırnak\"")), 7);
        QCOMPARE(QString::fromStdString(m_sonYol), QStringLiteral("/datasnap/TServerMethods1.SepetSatirSil"));
        const QJsonArray params =
            QJsonDocument::fromJson(QByteArray::fromStdString(m_sonIstek)).object()["params"].toArray();
        QCOMPARE(params.size(), 3);
        QCOMPARE(params[0].toObject()["type"].toString(), QStringLiteral("baglantiu.TSonucBilgisi"));
        // A record argument is sent as its type name and fields, with Turkish text intact.
        QCOMPARE(params[0].toObject()["fields"].toObject()["FADI"].toString(), QStringLiteral("ÇAĞRI"));
        QCOMPARE(params[1].toInt(), 42);
        QCOMPARE(params[2].toString(), QStringLiteral("açıklama \"tırnak\""));
    }

    void komutBirKezHazirlanirSonucIkinciCagridaBirakilir()
    {
        cevapla({200,
                 R"({"result":{"type":"baglantiu.TTusSonuclari","fields":{"FAlindi":1,"FOnaylandi":2,)"
                 R"("FParcaliHazirlandi":3,"FSevkEdildi":4,"FHazirlandi":5,"FGoruldu":6}},"outputs":[]})",
                 {},
                 0});
        auto b = acikBaglanti();
        TServerMethods1Client proxy(*b);
        // No command is prepared before the first call.
        QCOMPARE(proxy.hazirlananKomutSayisi(), 0);
        TTusSonuclari* ilk = proxy.TusSonuclariVer(std::make_unique<TSonucBilgisi>());
        QVERIFY(ilk);
        QCOMPARE(ilk->Goruldu(), 6);
        // ilk is read only before this second call.
        TTusSonuclari* ikinci = proxy.TusSonuclariVer(std::make_unique<TSonucBilgisi>());
        QVERIFY(ikinci);
        QCOMPARE(ikinci->SevkEdildi(), 4);
        // Two calls of the same method leave one prepared command, so it is prepared once and
        // reused.
        QCOMPARE(proxy.hazirlananKomutSayisi(), 1);

        cevapla({200, R"({"result":null,"outputs":[]})", {}, 0});
        // A null result must come back as nullptr, and a null record argument goes out as JSON
        // null.
        QVERIFY(proxy.TusSonuclariVer(nullptr) == nullptr);
        const QJsonArray params =
            QJsonDocument::fromJson(QByteArray::fromStdString(m_sonIstek)).object()["params"].toArray();
        QVERIFY(params[0].isNull());
    }

    void bozukCevaplar_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("govde");
        QTest::addColumn<int>("tur");
        QTest::addColumn<QString>("mesajParcasi");
        // The kind is kept as int so it can sit in a data column.
        const int sunucu = int(RemoteError::Kind::Server);
        const int bozuk = int(RemoteError::Kind::Malformed);
        // Each row gives the status, the body, the expected kind and a piece of text the error
        // message must contain.
        QTest::newRow("json değil") << 200 << QByteArray("<html>oops") << bozuk << "okunamadı";
        QTest::newRow("result yok") << 200 << QByteArray(R"({"outputs":[]})") << bozuk << "result";
        QTest::newRow("outputs yok") << 200 << QByteArray(R"({"result":1})") << bozuk << "outputs";
        QTest::newRow("yanlış tip") << 200 << QByteArray(R"({"result":"bir","outputs":[]})") << bozuk << "tam sayı";
        QTest::newRow("kesirli sayı") << 200 << QByteArray(R"({"result":1.5,"outputs":[]})") << bozuk << "tam sayı";
        // Only a well-formed error object gives a Server error, carrying the server's own message.
        QTest::newRow("sunucu hatası") << 500
                                       << QByteArray(
                                              R"({"error":{"class":"EDatabase","message":"Veritabanı kilitli"}})")
                                       << sunucu << "Veritabanı kilitli";
        // An error body that is not JSON is Malformed, and its message names the HTTP status.
        QTest::newRow("hata biçimsiz") << 502 << QByteArray("Bad Gateway") << bozuk << "502";
    }

    void bozukCevaplar()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, govde);
        QFETCH(int, tur);
        QFETCH(QString, mesajParcasi);
        cevapla({status, govde.toStdString(), {}, 0});
        auto b = acikBaglanti();
        TServerMethods1Client proxy(*b);
        // try/catch rather than QVERIFY_THROWS_EXCEPTION, so the kind and message can be checked.
        try {
            proxy.SepetHepsiniSil(std::make_unique<TSonucBilgisi>());
            QFAIL("hata bekleniyordu");
        } catch (const RemoteError& e) {
            QCOMPARE(int(e.kind()), tur);
            QVERIFY2(e.message().contains(mesajParcasi), qPrintable(e.message()));
        }
    }

    void bozukKayitVeTablo_data()
    {
        QTest::addColumn<QByteArray>("sonuc");
        QTest::newRow("eksik alan") << QByteArray(R"({"type":"baglantiu.TSonucBilgisi","fields":{"FADI":"A"}})");
        QTest::newRow("başka sınıf") << QByteArray(R"({"type":"baglantiu.TTusSonuclari","fields":{}})");
        QTest::newRow("alan tipi") << QByteArray(R"({"type":"baglantiu.TSonucBilgisi","fields":[]})");
    }

    void bozukKayitVeTablo()
    {
        QFETCH(QByteArray, sonuc);
        // The broken record is put in place of the result of an otherwise well-formed answer.
        cevapla({200, "{\"result\":" + sonuc.toStdString() + ",\"outputs\":[]}", {}, 0});
        auto b = acikBaglanti();
        TServerMethods1Client proxy(*b);
        QVERIFY_THROWS_EXCEPTION(RemoteError, proxy.BuyukGetir(QStringLiteral("X")));
        // A table with one column but a row of two cells must be refused too.
        cevapla({200, R"({"result":{"columns":[{"name":"A","type":"int32"}],"rows":[[1,2]]},"outputs":[]})", {}, 0});
        QVERIFY_THROWS_EXCEPTION(RemoteError, proxy.DuyuruVer());
    }

    void akisOkunurCiktilarBasliktan()
    {
        // 7 is odd, so i * 7 modulo 256 runs through all 256 byte values, zero included; any text
        // handling of the body would show.
        std::string bayt(300000, '\0');
        for (size_t i = 0; i < bayt.size(); ++i)
            bayt[i] = char(i * 7);
        Cevap c{200, bayt, {{"X-Velmora-Outputs", R"({"outputs":[300000,"Fiyat Listesi \u015eubat.pdf"]})"}}, 0};
        cevapla(c);
        auto b = acikBaglanti();
        TServerMethods1Client proxy(*b);
        qint64 boy = 0;
        QString adi;
        // boy and adi are filled from the header's outputs in order.
        velmora::RemoteStream* akis = proxy.BelgeIndir(5, boy, adi);
        QCOMPARE(boy, qint64(300000));
        QCOMPARE(adi, QStringLiteral("Fiyat Listesi Şubat.pdf"));
        // The stream's size comes from the body announced by the server.
        QCOMPARE(akis->size(), qint64(300000));
        QCOMPARE(akis->readAllOrThrow(), QByteArray::fromStdString(bayt));
    }

    // The session goes with every call of the connection and of its clones, streams included; a
    // connection without one sends no header.
    void oturumHerCagriylaGider()
    {
        cevapla({200, R"({"result":7,"outputs":[]})", {}, 0});
        auto b = acikBaglanti();
        // get_header_value gives an empty string when the header is absent.
        TServerMethods1Client(*b).SepetSayisi(kopyasi(TSonucBilgisi()));
        QCOMPARE(m_sonOturum, std::string());
        b->setSessionToken(QStringLiteral("oturum-123"));
        TServerMethods1Client(*b).SepetSayisi(kopyasi(TSonucBilgisi()));
        QCOMPARE(m_sonOturum, std::string("oturum-123"));

        // A clone takes the session token along but must be opened on its own.
        std::unique_ptr<ServerConnection> klon = b->clone();
        klon->open();
        TServerMethods1Client(*klon).SepetSayisi(kopyasi(TSonucBilgisi()));
        QCOMPARE(m_sonOturum, std::string("oturum-123"));
        // Cleared so that the stream call must send the token again for the check after it to
        // pass.
        m_sonOturum.clear();
        cevapla({200, "abc", {{"X-Velmora-Outputs", R"({"outputs":[3]})"}}, 0});
        qint64 boy = 0;
        TServerMethods1Client akisli(*klon);
        QCOMPARE(akisli.BannerResimVer(boy)->readAllOrThrow(), QByteArray("abc"));
        QCOMPARE(m_sonOturum, std::string("oturum-123"));
    }

    void kisaAkisHataOlur()
    {
        // 1000 bytes are sent while 2000 are announced, both by the outputs and by kisaKes.
        cevapla({200, std::string(1000, 'x'), {{"X-Velmora-Outputs", R"({"outputs":[2000]})"}}, 1000});
        auto b = acikBaglanti();
        TServerMethods1Client proxy(*b);
        qint64 boy = 0;
        velmora::RemoteStream* akis = proxy.BannerResimVer(boy);
        // The size from the header is known before any byte of the body is read.
        QCOMPARE(boy, qint64(2000));
        // Reading must throw at the short end, not return the 1000 bytes received.
        QVERIFY_THROWS_EXCEPTION(RemoteError, akis->readAllOrThrow());
    }

    // A length that is no number is a malformed answer, reported to the caller; it must not end
    // the program from the receiving thread.
    void akisUzunluguSayiDegilse()
    {
        // The Content-Length header set here is not a number.
        cevapla({200, "abc", {{"Content-Length", "x3"}, {"X-Velmora-Outputs", R"({"outputs":[3]})"}}, 0});
        auto b = acikBaglanti();
        TServerMethods1Client proxy(*b);
        qint64 boy = 0;
        try {
            proxy.BannerResimVer(boy);
            QFAIL("accepted");
        } catch (const RemoteError& e) {
            QCOMPARE(int(e.kind()), int(RemoteError::Kind::Malformed));
        }
    }

    void kapaliPortaBaglanilamaz()
    {
        // Nothing listens on port 1 of loopback: the connection is refused at once.
        ServerConnection b(QStringLiteral("127.0.0.1"), 1);
        try {
            b.open();
            QFAIL("bağlantı açılmamalıydı");
        } catch (const RemoteError& e) {
            QCOMPARE(e.kind(), RemoteError::Kind::Transport);
        }
        // A failed open must leave the connection closed.
        QVERIFY(!b.isOpen());
    }

    void katalogIkiTarafaAyniYontemleriVerir()
    {
        // Every proxy method is in the catalogue with its ordinals.
        const UzakYontem* resim = uzakYontemBul(QStringLiteral("ResimVer5"));
        QVERIFY(resim);
        QCOMPARE(resim->girdiler.size(), 1);
        QCOMPARE(resim->ciktilar.size(), 1);
        // ResimVer5 takes one input, gives one output and returns a stream.
        QCOMPARE(resim->sonuc.tip, DegerTipi::Akis);
        QCOMPARE(uzakYontemBul(QStringLiteral("SepetEkle2"))->girdiler.size(), 14);
        QCOMPARE(uzakYontemBul(QStringLiteral("MailGonserCariNormal"))->girdiler.size(), 17);
        // EchoString is not in the catalogue, so the lookup gives null.
        QVERIFY(!uzakYontemBul(QStringLiteral("EchoString")));
    }
};

QTEST_GUILESS_MAIN(TestBaglanti)
#include "test_baglanti.moc"
#include "wire/protocol.h"
