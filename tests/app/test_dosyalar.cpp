// The files tab against a real server: the list, the confirmed download with the row's progress
// into the desktop folder, names the server should not choose, and failures that must not leave
// the tab stuck or a half file behind.

#include "app/Unit1.h"
#include "platform/tasks.h"
#include "platform/ui/grid_view.h"
#include "server/db/schema_history.h"
#include "server/server_process.h"
#include "support/pencere_testi.h"

#include <QDir>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

#include <httplib.h>

#include <thread>

using namespace velmora;
using namespace onKapi;
using velmora::server::HistoryStore;
using velmora::server::Storage;

namespace {

// Column object names are this prefix plus the field, e.g. sutun("ILERI") gives
// cxGridDBTableViewdosyalarILERI.
QString sutun(const char* alan)
{
    return QStringLiteral("cxGridDBTableViewdosyalar") + QLatin1String(alan);
}

// Repeatable bytes for each seed, so a download can be compared byte for byte with what the server
// was given. For example, seed 1 starts 1, 32, 63, since (i·31+1) mod 251 for i = 0, 1, 2.
QByteArray icerik(int boy, int tohum)
{
    QByteArray b(boy, '\0');
    for (int i = 0; i < boy; ++i)
        b[i] = static_cast<char>((i * 31 + tohum) % 251);
    return b;
}

QByteArray oku(const QString& yol)
{
    // A missing or unreadable file reads as empty, so a comparison fails rather than throwing.
    QFile f(yol);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One seeded document: the grid's description, the name stored on the server and its size in
// bytes.
struct SunucuDosyasi {
    const char* aciklama;
    const char* ad;
    int boy;
};

// clang-format off
const SunucuDosyasi kDosyalar[] = {
    {"Fiyat Listesi", "fiyat.xlsx", 2500},
    {"Tam Sayfa", "tam.PDF", 2048},
    {"Kurulum Aracı", "x.exe", 300},
    {"Parola", "passwd", 200},
    {"Sürücü", "x", 100},
    {"Dışarı Çıkan Belge", "kacak.pdf", 400},
};
// clang-format on

// The reference server keeps plain file names; this relay between the client and it hands some
// documents out under names with folders, drives and "..", as a careless or hostile server may.
class AdDegistirenAra {
public:
    AdDegistirenAra(int hedefPort, QHash<QString, QString> adlar)
        : m_adlar(std::move(adlar))
    {
        // Raises the body limit to 64 MiB, well above the test documents.
        m_sunucu.set_payload_max_length(64 * 1024 * 1024);
        const auto aktar = [this, hedefPort](const httplib::Request& req, httplib::Response& res) {
            // Each relayed request opens its own client to the reference server.
            httplib::Client hedef("127.0.0.1", hedefPort);
            hedef.set_read_timeout(std::chrono::seconds(30));
            httplib::Headers basliklar;
            // Host and the two body headers are left for the outgoing request; Content-Type is
            // passed to Post directly.
            for (const auto& [ad, deger] : req.headers)
                if (ad != "Content-Length" && ad != "Host" && ad != "Content-Type")
                    basliklar.emplace(ad, deger);
            // Only GET and POST are relayed, matching the two routes registered below.
            const auto cevap = req.method == "POST"
                                   ? hedef.Post(req.path, basliklar, req.body, req.get_header_value("Content-Type"))
                                   : hedef.Get(req.path, basliklar);
            // When the reference server gives no answer, the client receives 502.
            if (!cevap) {
                res.status = 502;
                return;
            }
            res.status = cevap->status;
            // Framing headers are dropped because set_content writes the body again with its own
            // length and type.
            for (const auto& [ad, deger] : cevap->headers)
                if (ad != "Content-Length" && ad != "Transfer-Encoding" && ad != "Content-Type" && ad != "Connection" &&
                    ad != "Keep-Alive")
                    res.set_header(ad, deger);
            // Only BelgeIndir answers carry the name to change. Element 1 of the outputs header is
            // replaced by its entry in m_adlar, and names without an entry pass unchanged: passwd
            // goes out as /etc/passwd, while fiyat.xlsx stays.
            if (req.path.ends_with(".BelgeIndir") && cevap->has_header("X-Velmora-Outputs")) {
                QJsonArray ciktilar =
                    wire::decodeOutputsHeader(QByteArray::fromStdString(cevap->get_header_value("X-Velmora-Outputs")));
                ciktilar[1] = m_adlar.value(ciktilar[1].toString(), ciktilar[1].toString());
                res.set_header("X-Velmora-Outputs", wire::encodeOutputsHeader(ciktilar).toStdString());
            }
            res.set_content(cevap->body, cevap->get_header_value("Content-Type"));
        };
        m_sunucu.Get(".*", aktar);
        m_sunucu.Post(".*", aktar);
        // Binding before the thread starts gives a known port, so port() is valid as soon as the
        // constructor returns.
        m_port = m_sunucu.bind_to_any_port("127.0.0.1");
        m_is = std::thread([this] { m_sunucu.listen_after_bind(); });
    }
    ~AdDegistirenAra()
    {
        // stop() ends listen_after_bind, so the join below can return.
        m_sunucu.stop();
        m_is.join();
    }
    int port() const { return m_port; }

private:
    QHash<QString, QString> m_adlar;
    httplib::Server m_sunucu;
    int m_port = 0;
    // Runs the listen loop for the relay's whole life.
    std::thread m_is;
};

} // namespace

// Every test logs in as the dealer through the relay, so each download passes the name rewriting.
// The relay lives for the whole run.
class TestDosyalar : public PencereTesti {
    Q_OBJECT

    std::unique_ptr<AdDegistirenAra> m_ara;

    // The desktop folder of the test, which sits under the base folder.
    QString masaustu() const { return taban().klasor.filePath(QStringLiteral("masaustu")); }

    GridView* izgara() { return bul<GridView>(m_form.get(), "cxgriddosyalar"); }

    // Shows the files tab and waits for its list.
    GridView* goster()
    {
        sekmeyeGec(m_form.get(), "tabdosya");
        GridView* g = izgara();
        // QTRY_VERIFY may return from the function it is in, which must return void. The lambda
        // gives it one, so goster can still return the grid.
        [&] { QTRY_VERIFY(g->isEnabled() && g->isAttached()); }();
        waitForTaskWork();
        return g;
    }

    // Presses "İndir" on the row of `aciklama`, answering the question with `cevap`.
    void indir(const char* aciklama, MessageResult cevap = MessageResult::Yes)
    {
        GridView* g = izgara();
        // The row is found by its description, so the tests do not depend on the server's row
        // order.
        const int satir = satirBul(g, sutun("ACIKLAMA"), QString::fromUtf8(aciklama));
        QVERIFY(satir >= 0);
        // One recorded answer per press replies to the confirmation the button raises.
        kayit().cevaplar = {cevap};
        tikla(g, satir, sutun("BUTTON"));
    }

private slots:
    void initTestCase()
    {
        sunucuyuBaslat([](Storage& depo) {
            siparisFixtureKur(depo);
            HistoryStore gecmis(depo);
            int tohum = 0;
            // Seeds run 1 to 6 in kDosyalar order, so the document at index i has seed i+1. The
            // tests rebuild the expected bytes from that.
            for (const SunucuDosyasi& d : kDosyalar)
                gecmis.addFile(QString::fromUtf8(d.aciklama), QString::fromUtf8(d.ad), icerik(d.boy, ++tohum));
        });
        // Without a server there is nothing to relay to.
        if (!sunucu().isRunning())
            return;
        // Four names are rewritten: backslash climbs, an absolute path, a drive and forward-slash
        // climbs. fiyat.xlsx and tam.PDF pass as stored.
        m_ara = std::make_unique<AdDegistirenAra>(sunucu().port(),
                                                  QHash<QString, QString>{
                                                      {QStringLiteral("x.exe"), QStringLiteral("..\\..\\x.exe")},
                                                      {QStringLiteral("passwd"), QStringLiteral("/etc/passwd")},
                                                      {QStringLiteral("x"), QStringLiteral("C:\\x")},
                                                      {QStringLiteral("kacak.pdf"), QStringLiteral("../../kacak.pdf")},
                                                  });
    }

    void init()
    {
        testeBasla(FixtureKullanicilari::bayi);
        taban().sunucuyaYonelt(m_ara->port()); // through the relay
        QVERIFY(bayiOlarakGir());
    }

    void cleanup() { testiBitir(); }

    void cleanupTestCase()
    {
        // The relay goes first, while the server its requests target is still up.
        m_ara.reset();
        sunucuyuKapat();
    }

    // The list loads once per run: showing the tab again does not ask the server again.
    void listeBirKezYuklenir()
    {
        GridView* g = goster();
        const int adet = int(std::size(kDosyalar));
        QCOMPARE(g->rowCount(), adet);
        // The tab title carries the count, here "6=Dosyalar".
        QCOMPARE(sekmeBasligi(m_form.get(), "tabdosya"), QStringLiteral("%1=Dosyalar").arg(adet));
        QCOMPARE(hucre(g, 0, sutun("ACIKLAMA")), QStringLiteral("Fiyat Listesi"));
        QCOMPARE(hucre(g, 0, sutun("ILERI")), QStringLiteral("0"));

        // A file added after the first load must not appear after switching away and back. It is
        // deleted afterwards, so the other tests still see six rows.
        const qint32 yeni =
            HistoryStore(sunucu().storage()).addFile(QStringLiteral("Sonradan"), QStringLiteral("sonra.pdf"), "pdf");
        sekmeyeGec(m_form.get(), "sstoklistesi");
        goster();
        QCOMPARE(g->rowCount(), adet);
        sunucu().storage().write([&](QSqlDatabase& db) {
            Storage::run(db, QStringLiteral("DELETE FROM dosyalar WHERE SIRANO = ?"), {yeni});
        });
        // Neither showing of the tab raised a message.
        QVERIFY(kayit().mesajlar.isEmpty());
    }

    // A 2500-byte document arrives in pieces of at most 1 KiB with the row's bar following, is
    // saved whole on the desktop and opened; a second download keeps the first file.
    void indirilirKaydedilirAcilir()
    {
        GridView* g = goster();
        const int satir = satirBul(g, sutun("ACIKLAMA"), QStringLiteral("Fiyat Listesi"));
        QVector<int> ilerleme;
        // Each model change records the row's progress cell, so ilerleme holds the sequence the
        // bar went through.
        const auto baglanti = connect(g->tableView()->model(), &QAbstractItemModel::dataChanged, this,
                                      [&] { ilerleme.append(hucre(g, satir, sutun("ILERI")).toInt()); });
        // The connection is dropped at scope exit, before the captured locals go.
        const auto ayir = qScopeGuard([baglanti] { disconnect(baglanti); });

        indir("Fiyat Listesi");
        // The only message is the confirmation.
        QCOMPARE(kayit().mesajlar.size(), 1);
        QCOMPARE(kayit().mesajlar[0].text, QStringLiteral("Belge: Fiyat Listesi\r\nİndirmek İstiyor musunuz ?"));
        QCOMPARE(kayit().mesajlar[0].kind, MessageKind::Confirmation);
        QCOMPARE(kayit().mesajlar[0].defaultButton, MessageButton::Yes);

        const QString yol = QDir(masaustu()).filePath(QStringLiteral("fiyat.xlsx"));
        // Seed 1, because Fiyat Listesi is the first document.
        QCOMPARE(oku(yol), icerik(2500, 1));
        QCOMPARE(kayit().acilanlar, QStringList{yol});
        QVERIFY(kayit().sesler.contains(SystemSound::Asterisk));
        // 2500 bytes in pieces of at most 1 KiB take at least three pieces (1024 + 1024 + 452), so
        // at least three changes are recorded.
        QVERIFY2(ilerleme.size() >= 3, qPrintable(QString::number(ilerleme.size())));
        QVERIFY(std::is_sorted(ilerleme.begin(), ilerleme.end()));
        QVERIFY(ilerleme.count(100) >= 1 && ilerleme.last() == 100);
        // A full first piece is 1024 of 2500 bytes, or 40.96 %, so the first nonzero step must be
        // 40 or less.
        QVERIFY(*std::find_if(ilerleme.begin(), ilerleme.end(), [](int v) { return v > 0; }) <= 40);
        QCOMPARE(hucre(g, satir, sutun("ILERI")), QStringLiteral("100"));

        // A changed file of the same name stays; the new download gets a name of its own.
        QFile eski(yol);
        // The user's edit overwrites the first download, and the second download must leave that
        // edit alone.
        QVERIFY(eski.open(QIODevice::WriteOnly));
        eski.write("kullanıcının düzenlediği");
        eski.close();
        indir("Fiyat Listesi");
        QCOMPARE(oku(yol), QByteArray("kullanıcının düzenlediği"));
        // The second copy gets " (2)" before the extension.
        const QString ikinci = QDir(masaustu()).filePath(QStringLiteral("fiyat (2).xlsx"));
        QCOMPARE(oku(ikinci), icerik(2500, 1));
        QCOMPARE(kayit().acilanlar.last(), ikinci);

        // "Hayır" downloads nothing.
        indir("Tam Sayfa", MessageResult::No);
        // Answering No writes nothing.
        QVERIFY(!QFile::exists(QDir(masaustu()).filePath(QStringLiteral("tam.PDF"))));
        // Exactly 2048 bytes: two full pieces end the document.
        indir("Tam Sayfa");
        // Seed 2: Tam Sayfa is the second document.
        QCOMPARE(oku(QDir(masaustu()).filePath(QStringLiteral("tam.PDF"))), icerik(2048, 2));
    }

    // Names with folders, drives or ".." land in the desktop folder under their last part; only
    // documents are opened, anything else is shown in its folder.
    void sunucununAdlariMasaustundeKalir_data()
    {
        QTest::addColumn<QString>("aciklama");
        QTest::addColumn<QString>("ad");
        QTest::addColumn<int>("tohum");
        QTest::addColumn<bool>("acilir");
        // tohum is the row's position in kDosyalar plus one, ad is the last part of the rewritten
        // name, and acilir tells whether the file itself is opened.
        QTest::newRow("ters bölülerle yukarı, program") << "Kurulum Aracı"
                                                        << "x.exe" << 3 << false;
        QTest::newRow("mutlak yol") << "Parola"
                                    << "passwd" << 4 << false;
        QTest::newRow("sürücü") << "Sürücü"
                                << "x" << 5 << false;
        QTest::newRow("yukarı çıkan belge") << "Dışarı Çıkan Belge"
                                            << "kacak.pdf" << 6 << true;
    }
    void sunucununAdlariMasaustundeKalir()
    {
        QFETCH(QString, aciklama);
        QFETCH(QString, ad);
        QFETCH(int, tohum);
        QFETCH(bool, acilir);
        goster();
        // The bytes the server holds for this document, rebuilt from its size and seed.
        const QByteArray sunucudaki = icerik(kDosyalar[tohum - 1].boy, tohum);
        indir(aciklama.toUtf8().constData());

        const QString yol = QDir(masaustu()).filePath(ad);
        QCOMPARE(oku(yol), sunucudaki);
        // The desktop folder holds only this one file, with no leftover partial file.
        QCOMPARE(QDir(masaustu()).entryList(QDir::Files), QStringList{ad});
        // A program or a name without an extension is not opened; the desktop folder is opened
        // instead.
        QCOMPARE(kayit().acilanlar, QStringList{acilir ? yol : QDir(masaustu()).absolutePath()});
        // Nothing next to or above the desktop folder, nor where the name points.
        QVERIFY(QDir(taban().klasor.path()).entryList(QDir::Files).isEmpty());
        QVERIFY(!QFile::exists(QDir(taban().klasor.path()).filePath(QStringLiteral("../kacak.pdf"))));
        // Where /etc/passwd exists, it does not hold the test bytes.
        QVERIFY(oku(QStringLiteral("/etc/passwd")) != sunucudaki);
    }

    // A failed download reports its reason, leaves no file and lets the next download run.
    void hataIndirmeyiKilitlemez()
    {
        goster();
        const QString klasor = masaustu();
        // An empty desktop path makes the save fail; the expected text is the app's report for
        // that case.
        systemHooks().desktopFolder = [] { return QString(); };
        indir("Fiyat Listesi");
        QCOMPARE(kayit().mesajlar.last().text,
                 QStringLiteral("Hata: DosyaYazmaHatasi: SHGetPathFromIDList failed : invalid pidl"));
        QCOMPARE(kayit().mesajlar.last().kind, MessageKind::Error);
        systemHooks().desktopFolder = [klasor] { return klasor; };
        indir("Fiyat Listesi");
        // The next press works and leaves exactly one file, so the failed attempt left nothing
        // behind.
        QCOMPARE(QDir(klasor).entryList(QDir::Files), QStringList{QStringLiteral("fiyat.xlsx")});

        // A document gone from the server since the list came.
        const qint32 gidecek =
            HistoryStore(sunucu().storage()).addFile(QStringLiteral("Gidecek"), QStringLiteral("gidecek.pdf"), "x");
        // The guard also deletes the row when the test stops early; a second delete of the same
        // SIRANO matches nothing.
        const auto sil = qScopeGuard([&] {
            sunucu().storage().write([&](QSqlDatabase& db) {
                Storage::run(db, QStringLiteral("DELETE FROM dosyalar WHERE SIRANO = ?"), {gidecek});
            });
        });
        // A new main form is needed because the list loads once per run, and only a new form will
        // show Gidecek.
        m_form.reset();
        m_form = bayiOlarakBaslat(kayit());
        QVERIFY(m_form);
        goster();
        // The document leaves the server after the list has been shown, so the row still offers
        // it.
        sunucu().storage().write([&](QSqlDatabase& db) {
            Storage::run(db, QStringLiteral("DELETE FROM dosyalar WHERE SIRANO = ?"), {gidecek});
        });
        kayit().mesajlar.clear();
        indir("Gidecek");
        // Two messages: the confirmation and the RemoteError report.
        QCOMPARE(kayit().mesajlar.size(), 2);
        QVERIFY2(kayit().mesajlar[1].text.startsWith(QStringLiteral("Hata: RemoteError: ")),
                 qPrintable(kayit().mesajlar[1].text));
        QVERIFY(!QFile::exists(QDir(klasor).filePath(QStringLiteral("gidecek.pdf"))));
        // The tab is not stuck: another document still downloads whole.
        indir("Tam Sayfa");
        QCOMPARE(oku(QDir(klasor).filePath(QStringLiteral("tam.PDF"))), icerik(2048, 2));
    }
};

QTEST_MAIN(TestDosyalar)
#include "test_dosyalar.moc"
