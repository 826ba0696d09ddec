// The self-update through the login: a client older than the server downloads the installer the
// server hands out, starts it silently and ends; an answer that is not the whole, announced file
// starts nothing and leaves the previous installer where it was.

#include "app/Unit1.h"
#include "session/program_ayarlari.h"
#include "support/pencere_testi.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLabel>
#include <QTest>

#include <httplib.h>

#include <thread>

using namespace velmora;
using velmora::server::Storage;

namespace {

// Reads the whole file at the path. A file that cannot be opened gives an empty array, so a
// missing installer shows up as a failed content comparison rather than as an error.
QByteArray oku(const QString& yol)
{
    QFile f(yol);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Gives the SHA-256 of the bytes as lowercase hex text, the form the fake server puts into its
// X-Content-SHA256 header.
std::string ozet(const QByteArray& b)
{
    return QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex().toStdString();
}

// Written into the documents folder as the previous installer before every test; the
// failing-download rows require these exact bytes to be there afterwards.
const QByteArray kEskiKurulum = "önceki kurulum dosyası";

// A web server that answers the installer address as it is told to, wrongly.
class KotuSunucu {
public:
    // Each value is one way of answering the installer address badly. bozukIndirmeBaslatilmaz_data
    // pairs each value with the reason the client must report.
    enum class Cevap {
        Sayfa404,
        KisaGovde,
        YanlisOzet,
        OzetYok,
    };

    explicit KotuSunucu(Cevap cevap)
    {
        m_sunucu.Get("/exe/VelmoraSetup.exe", [cevap](const httplib::Request&, httplib::Response& res) {
            // 4000 'k' bytes: the body in every case except the 404 page.
            const std::string govde(4000, 'k');
            switch (cevap) {
            case Cevap::Sayfa404:
                res.status = 404;
                res.set_content("<html><body>Sayfa bulunamadı</body></html>", "text/html");
                break;
            case Cevap::KisaGovde:
                // Announces 4000 bytes, sends 1000 and closes.
                res.set_header("X-Content-SHA256", ozet(QByteArray::fromStdString(govde)));
                res.set_content_provider(govde.size(), "application/octet-stream",
                                         [govde](size_t offset, size_t, httplib::DataSink& sink) {
                                             // The first call comes with offset 0 and writes 1000
                                             // bytes. The next call comes with offset 1000, and
                                             // returning false there ends the response 3000 bytes
                                             // short of the announced 4000.
                                             if (offset > 0)
                                                 return false;
                                             sink.write(govde.data(), 1000);
                                             return true;
                                         });
                break;
            case Cevap::YanlisOzet:
                // The body arrives whole, but the header holds the hash of a different text, so
                // only the check of the hash can catch it.
                res.set_header("X-Content-SHA256", ozet("başka bir dosya"));
                res.set_content(govde, "application/octet-stream");
                break;
            case Cevap::OzetYok:
                // A whole body with no hash header at all.
                res.set_content(govde, "application/octet-stream");
                break;
            }
        });
        // Binds to a free loopback port; adres() builds the installer URL from the port returned
        // here.
        m_port = m_sunucu.bind_to_any_port("127.0.0.1");
        // The socket listens from the bind on; the accept loop runs on its own thread.
        m_is = std::thread([this] { m_sunucu.listen_after_bind(); });
    }
    // stop() makes listen_after_bind return on the worker thread; without it, join() would wait
    // forever.
    ~KotuSunucu()
    {
        m_sunucu.stop();
        m_is.join();
    }
    QString adres() const { return QStringLiteral("http://127.0.0.1:%1/exe/VelmoraSetup.exe").arg(m_port); }

private:
    httplib::Server m_sunucu;
    int m_port = 0;
    std::thread m_is;
};

} // namespace

// Needed for the enum to be used as a column type by QTest::addColumn and QFETCH.
Q_DECLARE_METATYPE(KotuSunucu::Cevap)

class TestGuncelleme : public PencereTesti {
    Q_OBJECT

    struct Baslatma {
        // One record per shellOpen call. The file's content and its executable flag are read at
        // the moment of the call, so they describe exactly what the client tried to start.
        QString hedef;
        QString parametreler;
        QByteArray icerik;
        bool calistirilabilir = false;
        QString bilgi;
        QString baslik;
        QString bildiri;
    };
    // Cleared in init, so each test sees only its own launches.
    QVector<Baslatma> m_baslatilanlar;

    QString belgeler() const { return taban().klasor.filePath(QStringLiteral("belgeler")); }
    QString kurulum() const { return QDir(belgeler()).filePath(QStringLiteral("VelmoraSetup.exe")); }

    // Logs the dealer in; the server's version differs from the client's, so the update runs.
    void girisYap()
    {
        // A null form means the program did not stay open after the login; the update ended it.
        auto form =
            programiBaslat(kayit(), {ModalSenaryo::girisiDoldur(QStringLiteral("BAYI"), QStringLiteral("1234"))});
        QVERIFY(!form);
    }

private slots:
    void initTestCase()
    {
        // Every login in this test case meets a server version one above the client's, so the
        // update always runs.
        sunucuyuBaslat([](Storage& depo) {
            girisFixtureKur(depo);
            depo.setClientVersion(programAyarlari().surum + 1);
        });
    }

    void init()
    {
        testeBasla(FixtureKullanicilari::bayi);
        m_baslatilanlar.clear();
        // Records the launch instead of performing it, and reports success by returning true.
        systemHooks().shellOpen = [this](const QString& hedef, const QString& parametreler) {
            Baslatma b;
            b.hedef = hedef;
            b.parametreler = parametreler;
            b.icerik = oku(hedef);
            b.calistirilabilir = QFileInfo(hedef).isExecutable();
            // The download window's texts are copied only if the modal open at launch time is the
            // one named "dosyaindir".
            if (QWidget* pencere = ModalSenaryo::modal();
                pencere && pencere->objectName() == QLatin1String("dosyaindir")) {
                b.bilgi = bul<QLabel>(pencere, "bilgi")->text();
                b.baslik = pencere->windowTitle();
                b.bildiri = bul<QLabel>(pencere, "sLabel1")->text();
            }
            m_baslatilanlar.append(b);
            return true;
        };
        // Before each test the folder is created and the previous installer is written, so every
        // row starts from the same file.
        QVERIFY(QDir().mkpath(belgeler()));
        QFile eski(kurulum());
        QVERIFY(eski.open(QIODevice::WriteOnly));
        eski.write(kEskiKurulum);
    }

    void cleanup() { testiBitir(); }

    void cleanupTestCase() { sunucuyuKapat(); }

    // The notice names both versions; the installer replaces the old one, is started with /silent
    // and the program ends with 0.
    void kurulumIndirilirBaslatilir()
    {
        // 300000 bytes, each byte set to i % 253, so the content differs from the old installer
        // and from a zero-filled file of the same size.
        QByteArray yeni(300000, '\0');
        for (int i = 0; i < yeni.size(); ++i)
            yeni[i] = static_cast<char>(i % 253);
        sunucu().storage().storeInstaller(QStringLiteral("VelmoraSetup.exe"), programAyarlari().surum + 1, yeni);

        girisYap();
        QCOMPARE(m_baslatilanlar.size(), 1);
        QCOMPARE(m_baslatilanlar[0].baslik, QStringLiteral("Dosya İndir"));
        QCOMPARE(m_baslatilanlar[0].bildiri,
                 QStringLiteral("Velmora Online Sipariş Programının\nYeni versiyonu indirilecektir\n"
                                "Lütfen Bekleyiniz...!\nVersion: %1-%2")
                     .arg(programAyarlari().surum + 1)
                     .arg(programAyarlari().surum));
        QCOMPARE(m_baslatilanlar[0].hedef, kurulum());
        QCOMPARE(m_baslatilanlar[0].parametreler, QStringLiteral("/silent"));
        QCOMPARE(m_baslatilanlar[0].icerik, yeni);
        QVERIFY(m_baslatilanlar[0].calistirilabilir);
        // 300000 bytes match "0,29 Mb" when divided by 1048576 (about 0.286, shown with two
        // decimals). The count of 0 downloaded bytes is kept as the text shown.
        QCOMPARE(m_baslatilanlar[0].bilgi, QStringLiteral("Bilgi: %100,00  İndirilen: 0,29/0,29 Mb"));
        // The program ended exactly once, with code 0, and showed no message box.
        QCOMPARE(kayit().sonlandirmalar, QVector<int>{0});
        QVERIFY(kayit().mesajlar.isEmpty());
        // Only the new installer is in the folder, with no leftover side file.
        QCOMPARE(QDir(belgeler()).entryList(QDir::Files), QStringList{QStringLiteral("VelmoraSetup.exe")});
    }

    void bozukIndirmeBaslatilmaz_data()
    {
        QTest::addColumn<KotuSunucu::Cevap>("cevap");
        QTest::addColumn<QString>("neden");
        QTest::newRow("404 sayfası") << KotuSunucu::Cevap::Sayfa404 << "Kurulum dosyası alınamadı (HTTP 404)";
        QTest::newRow("kısa gövde") << KotuSunucu::Cevap::KisaGovde
                                    << "Kurulum dosyası eksik indirildi (1000/4000 bayt)";
        QTest::newRow("yanlış özet") << KotuSunucu::Cevap::YanlisOzet
                                     << "Kurulum dosyası doğrulanamadı (SHA-256 özeti tutmuyor)";
        QTest::newRow("özet yok") << KotuSunucu::Cevap::OzetYok << "Kurulum dosyasının özeti bildirilmedi";
    }
    void bozukIndirmeBaslatilmaz()
    {
        QFETCH(KotuSunucu::Cevap, cevap);
        QFETCH(QString, neden);
        KotuSunucu kotu(cevap);
        // Points the client at the bad server. kotu lives until the end of the function, so the
        // server answers during the whole login.
        programAyarlari().kurulumAdresi = kotu.adres();
        girisYap();
        QVERIFY(m_baslatilanlar.isEmpty());
        // A failed download still ends the program with 0, but only after one error message.
        QCOMPARE(kayit().sonlandirmalar, QVector<int>{0});
        QCOMPARE(kayit().mesajlar.size(), 1);
        const QString metin = kayit().mesajlar[0].text;
        QVERIFY2(metin.startsWith(QStringLiteral("Hata Oluştu !\r\nHata: ")) && metin.contains(neden),
                 qPrintable(metin));
        // The previous installer is unchanged. Listing hidden files too means no hidden partial
        // download may be left behind.
        QCOMPARE(oku(kurulum()), kEskiKurulum);
        QCOMPARE(QDir(belgeler()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("VelmoraSetup.exe")});
    }
};

QTEST_MAIN(TestGuncelleme)
#include "test_guncelleme.moc"
