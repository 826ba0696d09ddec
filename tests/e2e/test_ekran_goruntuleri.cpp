// The README's pictures: the client against the demo database, saved into the folder that
// VELMORA_SCREENSHOTS names; skipped without it.

#include "app/Unit1.h"
#include "platform/tasks.h"
#include "platform/ui/grid_view.h"
#include "platform/ui/radio_group.h"
#include "platform/ui/style.h"
#include "server/demo/demo_catalogue.h"
#include "server/demo/demo_data.h"
#include "server/server_process.h"
#include "support/pencere_testi.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

using namespace velmora;
using namespace onKapi;
using velmora::server::Storage;

namespace {

// Saves the README's screenshots as PNG files by driving the client through a demo database; when
// VELMORA_SCREENSHOTS is empty, initTestCase calls QSKIP, which skips every test of the class. The
// server is filled with demo data, catalogue and orders, and both computer identities below are
// registered so that each login is accepted. resimler walks one dealer session from search to
// reorder, reusing the state each step leaves (the basket, the sent order, the search results), so
// its order of steps matters; cariSecimi captures the representative's customer selection. resim
// waits a fixed time before grabbing, while goster only waits for the grid to be enabled and
// attached.
const char kBilgisayar[] = "PCDEMO01";
const char kTemsilciBilgisayari[] = "PCDEMO02";

} // namespace

class TestEkranGoruntuleri : public PencereTesti {
    Q_OBJECT

    QString m_klasor;

    void resim(QWidget* pencere, const char* ad)
    {
        // A fixed wait rather than a condition, since nothing signals that painting is finished.
        QTest::qWait(300); // layouts, loads and the news line settle
        // The save is verified, so a folder that does not exist or cannot be written fails the
        // test.
        QVERIFY(pencere->grab().save(m_klasor + QLatin1Char('/') + QLatin1String(ad)));
    }

    void goster(const char* sekme, const char* grid)
    {
        sekmeyeGec(m_form.get(), sekme);
        auto* g = bul<GridView>(m_form.get(), grid);
        // No wait for task work here: resim's fixed wait covers the load before a picture.
        QTRY_VERIFY(g->isEnabled() && g->isAttached());
    }

private slots:
    void initTestCase()
    {
        // The folder is joined with '/' and the file name, so it must be given without a trailing
        // slash to avoid a doubled separator.
        m_klasor = qEnvironmentVariable("VELMORA_SCREENSHOTS");
        if (m_klasor.isEmpty())
            QSKIP("VELMORA_SCREENSHOTS is not set");
        sunucuyuBaslat([](Storage& depo) {
            velmora::server::fillDemoData(depo);
            velmora::server::fillDemoCatalogue(depo, 300);
            velmora::server::fillDemoOrders(depo);
            velmora::server::registerDemoComputer(depo, velmora::server::DemoUser::Bayi,
                                                  QString::fromLatin1(kBilgisayar));
            velmora::server::registerDemoComputer(depo, velmora::server::DemoUser::Temsilci,
                                                  QString::fromLatin1(kTemsilciBilgisayari));
        });
        // The style comes before the window, as the program starts.
        applyStyle(QStringLiteral("Brivo"));
    }

    void init() { testeBasla(kBilgisayar); }

    void cleanup() { testiBitir(); }

    void cleanupTestCase() { sunucuyuKapat(); }

    void resimler()
    {
        const auto giris = velmora::server::demoCredentials(velmora::server::DemoUser::Bayi);
        // The login scenario fills in the demo dealer's credentials while the window is built at
        // 1350 × 652.
        m_form = programiBaslat(kayit(), {ModalSenaryo::girisiDoldur(giris.name, giris.password)}, QSize(1350, 652));
        QVERIFY(m_form);

        auto* araedit = bul<QLineEdit>(m_form.get(), "araedit");
        // Return starts the search for CONTA; the picture is taken once the search box is enabled.
        araedit->setText(QStringLiteral("CONTA"));
        QTest::keyClick(araedit, Qt::Key_Return);
        QTRY_VERIFY(araedit->isEnabled());
        resim(m_form.get(), "stok-listesi.png");

        GridView* cxGrid1 = bul<GridView>(m_form.get(), "cxGrid1");
        // The first two result rows go into the basket one after the other; each row is selected
        // before S2 opens its stock line dialog.
        for (int satir : {0, 1}) {
            tikla(cxGrid1, satir);
            // The scenario is armed before S2 fires because the dialog is modal: its step sets
            // quantity 10 and presses ParcaliTus1, which lets the trigger return.
            ModalSenaryo senaryo({{QStringLiteral("stok satırı"), ModalSenaryo::modalAcik("stokayarinti"), [] {
                                       bul<QSpinBox>(ModalSenaryo::modal(), "adet")->setValue(10);
                                       bul<QPushButton>(ModalSenaryo::modal(), "ParcaliTus1")->click();
                                   }}});
            tetikle(m_form.get(), "S2");
            QVERIFY(senaryo.tamamlandi());
        }
        sekmeyeGec(m_form.get(), "ssepet");
        resim(m_form.get(), "sepet.png");

        // The basket goes out as an order, which the previous orders and the balances then show.
        bul<RadioGroup>(m_form.get(), "boxkargo")->findChildren<QRadioButton*>().value(0)->click();
        // The first cargo option and the second courier entry are chosen before Button1 sends the
        // basket.
        bul<QComboBox>(m_form.get(), "kargocombo")->setCurrentIndex(1);
        // The confirmation window is closed with true, so the order is really sent and the later
        // tabs have it to show.
        ModalSenaryo onay({ModalSenaryo::pencereyiKapat("ONAYSIP", true)});
        bul<QPushButton>(m_form.get(), "Button1")->click();
        QVERIFY(onay.tamamlandi());

        goster("sonceki", "cxGrid3");
        resim(m_form.get(), "onceki-siparisler.png");
        // The detail dialog can only be grabbed while it is open, so the picture is taken inside
        // the scenario step, which then closes it.
        ModalSenaryo ayrinti({{QStringLiteral("sipariş ayrıntısı"), ModalSenaryo::modalAcik("ayrinti_siparis"), [this] {
                                   QWidget* pencere = ModalSenaryo::modal();
                                   resim(pencere, "siparis-ayrintisi.png");
                                   pencere->close();
                               }}});
        // The newest order, row 0, is selected and S1 opens its detail.
        tikla(bul<GridView>(m_form.get(), "cxGrid3"), 0);
        tetikle(m_form.get(), "S1");
        QVERIFY(ayrinti.tamamlandi());

        sekmeyeGec(m_form.get(), "sTabbakiyeler");
        resim(m_form.get(), "bakiyeler.png");

        // The files tab after the price list came down: its bar is full.
        goster("tabdosya", "cxgriddosyalar");
        // The queued Yes answers the question that the file row's button asks.
        kayit().cevaplar = {MessageResult::Yes};
        tikla(bul<GridView>(m_form.get(), "cxgriddosyalar"), 0, QStringLiteral("cxGridDBTableViewdosyalarBUTTON"));
        // A non-empty list of opened items shows that the download went ahead.
        QVERIFY(!kayit().acilanlar.isEmpty());
        resim(m_form.get(), "dosyalar.png");

        // Requests to the distributor: a password change, its firm fields from the server, and a mail.
        ModalSenaryo sifre(
            {{QStringLiteral("şifre değiştirme isteği"), ModalSenaryo::modalAcik("kullanicikayit"), [this] {
                  QWidget* pencere = ModalSenaryo::modal();
                  bul<QLineEdit>(pencere, "yetkili")->setText(QStringLiteral("Murat Demir"));
                  bul<QLineEdit>(pencere, "sifre")->setText(QStringLiteral("YENI2026"));
                  bul<QLineEdit>(pencere, "mail")->setText(QStringLiteral("murat@demir.example"));
                  resim(pencere, "sifre-degistirme-istegi.png");
                  pencere->close();
              }}});
        // N4 opens the request form; the step fills it only for the picture and closes it without
        // sending.
        tetikle(m_form.get(), "N4");
        QVERIFY(sifre.tamamlandi());
        ModalSenaryo mail({{QStringLiteral("mail"), ModalSenaryo::modalAcik("mailform"), [this] {
                                QWidget* pencere = ModalSenaryo::modal();
                                bul<QLineEdit>(pencere, "baslik")->setText(QStringLiteral("Şasi: WVWZZZ1KZ8W123456"));
                                bul<QPlainTextEdit>(pencere, "konu")
                                    ->setPlainText(QStringLiteral("Merhaba,\nbu şasi için ön fren balatası ve disk "
                                                                  "arıyoruz.\nTeşekkürler."));
                                resim(pencere, "mail-gonder.png");
                                pencere->close();
                            }}});
        // M1 opens the mail form, which is likewise filled, grabbed and closed unsent.
        tetikle(m_form.get(), "M1");
        QVERIFY(mail.tamamlandi());

        // Quick order: codes of the search's items in several notations, an unknown code and a
        // quantity that is no number.
        goster("sstoklistesi", "cxGrid1");
        // Reads a code from the CONTA search results still held by cxGrid1, by the column's field
        // suffix.
        const auto kod = [&](int satir, const char* alan) {
            return hucre(cxGrid1, satir, QStringLiteral("cxGrid1DBTableView1") + QLatin1String(alan));
        };
        tetikle(m_form.get(), "HizliSiparis1");
        auto* hizli = bul<QWidget>(m_form.get(), "hizlisiparis");
        // Enlarged so the whole preview fits the picture.
        hizli->resize(1300, 560);
        // One header line and then one line per separator: OEM code with ';' and 5, a lower-cased
        // finish code with a tab and 12, an OEM code with a space and the decimal-comma quantity
        // 2,5, an unknown code, and a quantity written as a word.
        bul<QPlainTextEdit>(hizli, "Memo1")
            ->setPlainText(QStringLiteral("Kod;Adet\n%1;5\n%2\t12\n%3 2,5\nXYZ-0000;3\n%4;on\n")
                               .arg(kod(2, "OEM1"), kod(3, "FINISHKOD").toLower(), kod(4, "OEM1"), kod(5, "OEM1")));
        // The preview is grabbed without placing the order.
        bul<QPushButton>(hizli, "Onizle")->click();
        resim(hizli, "hizli-siparis.png");
        hizli->close();

        // Reorder of the order sent above after one of its items became dearer.
        sunucu().storage().write([](QSqlDatabase& db) {
            // Makes the lowest stock number in the latest order 8 percent dearer, so the reorder
            // screen has a changed price to show; write's result is whether the statement ran.
            return Storage::run(db, QStringLiteral("UPDATE stoklar SET LISTEFIYAT = LISTEFIYAT * 1.08 WHERE STOKNO ="
                                                   " (SELECT MIN(STOKNO) FROM siparis_satirlari WHERE IDNO ="
                                                   " (SELECT MAX(IDNO) FROM siparisler))"))
                .isActive();
        });
        goster("sonceki", "cxGrid3");
        tikla(bul<GridView>(m_form.get(), "cxGrid3"), 0);
        // TekrarSiparis1 belongs to the previous-orders tab and acts on the order selected just
        // above.
        tetikle(bul<QWidget>(m_form.get(), "sonceki"), "TekrarSiparis1");
        // The reorder screen comes up as a separate top-level window, so it is looked up by name
        // among visible top-level widgets rather than under the main window.
        auto acik = []() -> QWidget* {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("hizlisiparis") && w->isVisible())
                    return w;
            return nullptr;
        };
        // The window appears asynchronously; QTRY waits for it before it is resized and grabbed.
        QTRY_VERIFY(acik());
        QWidget* tekrar = acik();
        tekrar->resize(1600, 400);
        resim(tekrar, "tekrar-siparis.png");
        tekrar->close();
    }

    // The representative's customer selection: the status board over the demo orders, the
    // customers with orders received, the focused one's details.
    void cariSecimi()
    {
        // The representative's computer identity must be set before the window is built, since the
        // login runs during construction.
        taban().bilgisayarKimligi(QString::fromLatin1(kTemsilciBilgisayari));
        const auto giris = velmora::server::demoCredentials(velmora::server::DemoUser::Temsilci);
        m_form = programiBaslat(kayit(),
                                {ModalSenaryo::girisiDoldur(giris.name, giris.password),
                                 {QStringLiteral("cari seçimi"), ModalSenaryo::modalAcik("seccari"),
                                  [this] {
                                      QWidget* pencere = ModalSenaryo::modal();
                                      // Positioned and sized explicitly so the wide selection
                                      // window fits the picture.
                                      pencere->setGeometry(0, 0, 1720, 700);
                                      bul<QToolButton>(pencere, "sBitBtn2")->click();
                                      tikla(bul<GridView>(pencere, "cxGrid1"), 1);
                                      resim(pencere, "cari-secimi.png");
                                      // Button1 ends the selection, so the login can finish and
                                      // m_form is returned.
                                      bul<QPushButton>(pencere, "Button1")->click();
                                  }}},
                                QSize(1350, 652));
        QVERIFY(m_form);
    }
};

QTEST_MAIN(TestEkranGoruntuleri)
#include "test_ekran_goruntuleri.moc"
