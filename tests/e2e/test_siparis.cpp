// The ordering workspace against a real server: search, the stock line dialog, the basket and
// sending an order, driven through the window's widgets and actions.

#include "app/Unit1.h"
#include "platform/tasks.h"
#include "platform/ui/file_dialogs.h"
#include "platform/ui/gif_view.h"
#include "platform/ui/grid_view.h"
#include "platform/ui/marquee.h"
#include "platform/ui/radio_group.h"
#include "platform/xls_read_back.h"
#include "remote/proxim.h"
#include "server/db/schema_history.h"
#include "server/demo/banner_gif.h"
#include "server/server_process.h"
#include "support/pencere_testi.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace velmora;
using namespace onKapi;
using velmora::server::HistoryStore;
using velmora::server::Storage;

namespace {

// The news line as the server keeps it: leading blanks and markup are shown as they are.
const char kKayanYazi[] = "   <b>Yeni fiyat listesi</b> yayında";
const char kBaglantiMesaji[] = "Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!";

// Object name of the stock grid's barcode column, used to find an item's row after a search.
const QString kStokBarkod = QStringLiteral("cxGrid1DBTableView1BARKOD");
// The basket grid has its own barcode column name, so basket rows are looked up with this one, not
// with the stock grid's.
const QString kSepetBarkod = QStringLiteral("cxGridDBTableView1BARKOD");
// Basket column whose check state is the line's selection; clicking a cell of it picks the column
// that "Satır Değiştir" acts on.
const QString kSepetSec = QStringLiteral("cxGridDBTableView1SEC");

// Sets the quantity in the stock line dialog and confirms it.
ModalSenaryo::Adim miktarGirVeOnayla(int miktar, int* acilistakiMiktar = nullptr, int* koliAdet = nullptr)
{
    // The step is named so that a stuck scenario can report it, and it runs only once the modal
    // called "stokayarinti" is open; the lambda copies its arguments, so the out pointers must
    // stay valid until the dialog has been handled.
    return {QStringLiteral("stok satırı"), ModalSenaryo::modalAcik("stokayarinti"), [=] {
                // The dialog is looked up when the step runs, because it does not exist when the
                // step is built.
                QWidget* d = ModalSenaryo::modal();
                auto* adet = bul<QSpinBox>(d, "adet");
                // The opening quantity is read before setValue overwrites it; callers pass a
                // pointer only when they check it.
                if (acilistakiMiktar)
                    *acilistakiMiktar = adet->value();
                // The spin box's single step is the item's pack quantity, e.g. 12 for BLT-1001, so
                // stepping moves a whole box at a time.
                if (koliAdet)
                    *koliAdet = adet->singleStep();
                // The raw quantity is set first and is rounded only by the focus-out below; with
                // boxes of 12, 13 becomes 24.
                adet->setValue(miktar);
                QFocusEvent ayrilis(QEvent::FocusOut); // leaving the box rounds to the pack quantity
                QApplication::sendEvent(adet, &ayrilis);
                // Confirming comes after the focus-out, so the dialog saves the rounded quantity
                // and not the typed one.
                bul<QPushButton>(d, "ParcaliTus1")->click();
            }};
}

} // namespace

// Drives one main window per test against a server started once for the whole case; each test logs
// in again as the dealer and starts with an empty basket, and checks both the widgets and the
// server's own tables.
class TestSiparis : public PencereTesti {
    Q_OBJECT

    qint32 m_carino = 0;

    // Stock list grid, filled by a search.
    GridView* stokIzgarasi() { return w<GridView>("cxGrid1"); }
    // Basket grid on the "ssepet" tab.
    GridView* sepetIzgarasi() { return w<GridView>("cxGrid2"); }
    // Tab captions carry a count in front of the name, as "2=Stok Listesi", and drop it when there
    // is nothing to count.
    QString baslik(const char* sekme) { return sekmeBasligi(m_form.get(), sekme); }

    // Types the text into the search box and presses Enter, as the user does.
    void ara(const QString& metin)
    {
        // Works on the search box of the current window only.
        auto* araedit = w<QLineEdit>("araedit");
        // Selecting all first makes the typed text replace the previous search instead of being
        // added to it.
        araedit->selectAll();
        QTest::keyClicks(araedit, metin);
        // Enter starts the search; clicking a button is not needed.
        QTest::keyClick(araedit, Qt::Key_Return);
        // The box is disabled while a search runs, so waiting for it to be enabled again waits for
        // the result to reach the grid.
        QTRY_VERIFY(araedit->isEnabled());
    }

    // Searches the item, then "Sepete Ekle" on its row with the quantity confirmed in the dialog.
    void sepeteEkle(const char* barkod, int miktar)
    {
        // Searching by the barcode keeps the stock grid short enough for the row to be found by
        // exact value.
        ara(QString::fromLatin1(barkod));
        const int satir = satirBul(stokIzgarasi(), kStokBarkod, QString::fromLatin1(barkod));
        // A missing row stops the helper here, before a dialog scenario is armed.
        QVERIFY(satir >= 0);
        tikla(stokIzgarasi(), satir);
        // The scenario is armed before the action, because the modal dialog blocks the call that
        // opens it until it is closed.
        ModalSenaryo senaryo({miktarGirVeOnayla(miktar)});
        // "S2" is the row's "Sepete Ekle" action and acts on the clicked row.
        tetikle(m_form.get(), "S2");
        // On failure the message names the step that never ran.
        QVERIFY2(senaryo.tamamlandi(), qPrintable(senaryo.takilanAdim()));
    }

    // Clicks the "Seç" cell of the basket line, which flips its selection ("Satır Değiştir").
    void secimiDegistir(const char* barkod)
    {
        // The row is looked up by barcode, because the basket's order can differ from the order of
        // adding.
        const int satir = satirBul(sepetIzgarasi(), kSepetBarkod, QString::fromLatin1(barkod));
        QVERIFY(satir >= 0);
        // Clicking in the "Seç" column makes the action below change the selection instead of some
        // other field.
        tikla(sepetIzgarasi(), satir, kSepetSec);
        tetikle(m_form.get(), "Deitir1");
    }

    // The server's view of the basket.
    Table sunucununSepeti()
    {
        // A separate session as the dealer, so the check reads the server's state and not the
        // window's cache.
        const auto bOturumu = oturumluBaglanti(sunucu().port(), FixtureKullanicilari::bayi);
        ServerConnection& b = *bOturumu;
        TServerMethods1Client proxy(b);
        // Read by the customer number taken in initTestCase; the connection is dropped when the
        // function returns.
        return *proxy.SepetVer2(m_carino);
    }

private slots:
    void initTestCase()
    {
        // The fixture is built once for the whole case: orders data, a news line with markup and
        // leading blanks, a banner GIF and two announcements dated today.
        sunucuyuBaslat([](Storage& depo) {
            siparisFixtureKur(depo);
            depo.setSetting(QStringLiteral("kayan_yazi"), QString::fromUtf8(kKayanYazi));
            HistoryStore gecmis(depo);
            gecmis.storeBanner(velmora::server::drawBannerGif());
            gecmis.addAnnouncement(QDate::currentDate(), QStringLiteral("Fiyat listesi"),
                                   QStringLiteral("<p>Yeni</p>"));
            gecmis.addAnnouncement(QDate::currentDate(), QStringLiteral("Tatil"), QStringLiteral("<p>Kapalıyız</p>"));
        });
        // If the server did not start, the tests that follow fail on their own checks, and
        // m_carino stays 0.
        if (!sunucu().isRunning())
            return;
        // The dealer's customer number keys the basket and order calls made behind the window's
        // back.
        m_carino = sunucu().storage().sessionFor(QString::fromLatin1(FixtureKullanicilari::bayi))->CARINO();
    }

    void init()
    {
        // Opens a new window logged in as the dealer.
        testeBasla(FixtureKullanicilari::bayi);
        // The notices of the start-up task are in before the test changes anything.
        QVERIFY(bayiOlarakGir());
        // Every test starts with an empty basket on the server.
        const auto bOturumu = oturumluBaglanti(sunucu().port(), FixtureKullanicilari::bayi);
        // The basket is emptied through the server after the login, so an earlier test's lines
        // cannot change the counts in captions.
        ServerConnection& b = *bOturumu;
        TServerMethods1Client proxy(b);
        // Called with a copy of the window's session data, so the basket cleared is that session's
        // basket.
        proxy.SepetHepsiniSil(kopyasi(m_form->oturumBilgisi()));
    }

    // Closes the window after every test, also after a failed one.
    void cleanup() { testiBitir(); }

    // Stops the server started in initTestCase.
    void cleanupTestCase() { sunucuyuKapat(); }

    void aramaIzgarayiDoldurur()
    {
        // Starts on the previous-orders tab, to show that a search moves to the stock list by
        // itself.
        sekmeyeGec(m_form.get(), "sonceki");
        // The tab's load must finish first, so that its messages and grid state do not mix with
        // the search.
        waitForTaskWork();
        ara(QStringLiteral("FREN"));
        QCOMPARE(gecerliSekme(m_form.get()), QStringLiteral("sstoklistesi"));
        QCOMPARE(baslik("sstoklistesi"), QStringLiteral("2=Stok Listesi"));
        // Two fixture items match "FREN".
        QCOMPARE(stokIzgarasi()->rowCount(), 2);
        QVERIFY(kayit().mesajlar.isEmpty());
        // The search leaves its text selected, so the next typing replaces it.
        QCOMPARE(w<QLineEdit>("araedit")->selectedText(), QStringLiteral("FREN"));

        // A search with no hits sets the count to 0 and shows no message.
        ara(QStringLiteral("YOKBOYLEPARCA"));
        QCOMPARE(baslik("sstoklistesi"), QStringLiteral("0=Stok Listesi"));
        QVERIFY(kayit().mesajlar.isEmpty());

        // "Temizle" drops the count from the caption and empties the box.
        w<QToolButton>("SpeedButton1")->click(); // "Temizle"
        QCOMPARE(baslik("sstoklistesi"), QStringLiteral("Stok Listesi"));
        QVERIFY(w<QLineEdit>("araedit")->text().isEmpty());
    }

    void ucHarftenAzUyarir()
    {
        // Starts on the basket tab, to show that even a search that is turned down moves to the
        // stock list.
        sekmeyeGec(m_form.get(), "ssepet");
        kayit().mesajlar.clear();
        auto* araedit = w<QLineEdit>("araedit");
        // The blanks are not counted: "  FR  " is two letters and is too short.
        araedit->setText(QStringLiteral("  FR  "));
        QTest::keyClick(araedit, Qt::Key_Return);
        QCOMPARE(gecerliSekme(m_form.get()), QStringLiteral("sstoklistesi"));
        QCOMPARE(kayit().mesajlar.size(), 1);
        QCOMPARE(kayit().mesajlar[0].text, QStringLiteral("Lütfen en az 3 harf giriniz !"));
        QCOMPARE(kayit().mesajlar[0].kind, MessageKind::Warning);
        // A search that is turned down must not leave the box disabled.
        QVERIFY(araedit->isEnabled());
    }

    void aramaKutusuHarfleriEsler()
    {
        // Key events with their text are used rather than setText, so the box's own key handling
        // runs.
        auto* araedit = w<QLineEdit>("araedit");
        araedit->clear();
        // Each character goes as a separate key press, as a keyboard sends it.
        for (const QChar harf : QStringLiteral("çanta"))
            QTest::sendKeyEvent(QTest::Click, araedit, Qt::Key_unknown, QString(harf), Qt::NoModifier);
        // Letters are made upper case and "ç" becomes "C", so "çanta" shows as "CANTA".
        QCOMPARE(araedit->text(), QStringLiteral("CANTA"));
    }

    void sepeteEklenirSepettekiSatirAcilir()
    {
        // The server then holds 24, which the dialog shows when the line is opened again below.
        sepeteEkle("BLT-1001", 13); // boxes of 12: 13 becomes 24
        QCOMPARE(baslik("ssepet"), QStringLiteral("1=Sepet"));
        // Only one basket line on the server after the first add.
        QCOMPARE(sunucununSepeti().rows.size(), 1);

        // The same item again, by a double click, opens its basket line with the line's quantity
        // and the item's pack.
        const int satir = satirBul(stokIzgarasi(), kStokBarkod, QStringLiteral("BLT-1001"));
        // Both values are written by the dialog step and read only after it has run.
        int acilis = 0;
        int koli = 0;
        ModalSenaryo senaryo({miktarGirVeOnayla(36, &acilis, &koli)});
        // A double click on an item already in the basket opens that line instead of adding a new
        // one.
        ciftTikla(stokIzgarasi(), satir);
        QVERIFY2(senaryo.tamamlandi(), qPrintable(senaryo.takilanAdim()));
        // 24 is the rounded quantity from the first add, not the 13 that was typed.
        QCOMPARE(acilis, 24);
        QCOMPARE(koli, 12);
        // The count stays 1: opening the line again changes it and adds none.
        QCOMPARE(baslik("ssepet"), QStringLiteral("1=Sepet"));
        const Table sunucu = sunucununSepeti();
        QCOMPARE(sunucu.rows.size(), 1);
        // 36 is already a multiple of 12, so it is stored as typed.
        QCOMPARE(sunucu.rows[0][sunucu.columnIndex(QStringLiteral("MIKTAR"))].toDouble(), 36.0);
    }

    // Selection, totals and the delete actions of the basket tab, each checked against the server.
    void secimToplamlarVeSilme()
    {
        sepeteEkle("BLT-1002", 2);
        sepeteEkle("FLT-2001", 3);
        QCOMPARE(baslik("ssepet"), QStringLiteral("2=Sepet"));
        sekmeyeGec(m_form.get(), "ssepet");
        auto* geneltoplaml = w<QLabel>("geneltoplaml");
        // With no line selected the grand total is zero, so the totals count only selected lines.
        w<QPushButton>("Button5")->click(); // nothing selected
        QCOMPARE(geneltoplaml->text(), QStringLiteral("0,00"));
        w<QPushButton>("Button4")->click(); // everything selected
        QVERIFY(geneltoplaml->text() != QStringLiteral("0,00"));
        // The total with both lines selected, to compare with after one line is cleared.
        const QString hepsi = geneltoplaml->text();

        // "Satır Değiştir" on the "Seç" column flips the line's selection, here and on the server.
        secimiDegistir("BLT-1002");
        // Clearing one line's selection lowers the total.
        QVERIFY(geneltoplaml->text() != hepsi);
        const int satir = satirBul(sepetIzgarasi(), kSepetBarkod, QStringLiteral("BLT-1002"));
        // The grid shows the cleared selection as an unchecked cell.
        QCOMPARE(sepetIzgarasi()
                     ->tableView()
                     ->model()
                     ->index(satir, sepetIzgarasi()->columnIndex(kSepetSec))
                     .data(Qt::CheckStateRole),
                 QVariant(Qt::Unchecked));
        const Table sunucu = sunucununSepeti();
        for (const auto& s : sunucu.rows)
            QCOMPARE(s[sunucu.columnIndex(QStringLiteral("SEC"))].toInt(),
                     s[sunucu.columnIndex(QStringLiteral("BARKOD"))].toString() == QStringLiteral("BLT-1002") ? 0 : 1);

        // "Satır Sil": "Hayır" sends nothing, "Evet" deletes.
        tikla(sepetIzgarasi(), satirBul(sepetIzgarasi(), kSepetBarkod, QStringLiteral("BLT-1002")));
        // The answer is queued before the action that asks the question.
        kayit().cevaplar = {MessageResult::No};
        tetikle(m_form.get(), "SatrSil1");
        QCOMPARE(sunucununSepeti().rows.size(), 2);
        // The question defaults to "Hayır", so the basket is not lost by pressing Enter.
        QCOMPARE(kayit().mesajlar.last().defaultButton, MessageButton::No);
        kayit().cevaplar = {MessageResult::Yes};
        tetikle(m_form.get(), "SatrSil1");
        // "Evet" deletes the clicked line on the server and updates the caption to 1.
        QCOMPARE(sunucununSepeti().rows.size(), 1);
        QCOMPARE(kayit().mesajlar.last().text, QStringLiteral("Satır silindi !"));
        QCOMPARE(baslik("ssepet"), QStringLiteral("1=Sepet"));

        kayit().cevaplar = {MessageResult::Yes};
        // "Hepsini Sil" also asks first; the queued "Evet" empties the basket.
        tetikle(m_form.get(), "HepsiniSil1");
        QCOMPARE(sunucununSepeti().rows.size(), 0);
        QCOMPARE(baslik("ssepet"), QStringLiteral("0=Sepet"));
        const int onceki = int(kayit().mesajlar.size());
        // With nothing in the basket the action shows no question or message at all.
        tetikle(m_form.get(), "HepsiniSil1"); // an empty basket asks nothing
        QCOMPARE(int(kayit().mesajlar.size()), onceki);
    }

    void siparisSeciliSatirlarlaGider()
    {
        sepeteEkle("BLT-1002", 2);
        sepeteEkle("FLT-2001", 3);
        // Showing the basket tab reloads the basket, the delivery choices and the carrier lists.
        sekmeyeGec(m_form.get(), "ssepet"); // reloads the basket and the lists
        auto* teslimbox = w<RadioGroup>("teslimbox");
        auto* boxkargo = w<RadioGroup>("boxkargo");
        auto* kargocombo = w<QComboBox>("kargocombo");
        auto* aciklamagir = w<QPlainTextEdit>("aciklamagir");
        QCOMPARE(teslimbox->count(), 3);
        // Delivery starts on its second choice (index 1), while no cargo type is chosen (-1).
        QCOMPARE(teslimbox->itemIndex(), 1);
        QCOMPARE(boxkargo->itemIndex(), -1);

        // Each call starts with an empty message log, so only the messages of that send attempt
        // are returned.
        auto gonderMesaji = [&] {
            kayit().mesajlar.clear();
            w<QPushButton>("Button1")->click();
            return kayit().mesajlar.isEmpty() ? QString() : kayit().mesajlar.first().text;
        };
        w<QPushButton>("Button5")->click();
        // With nothing selected the order is refused before cargo is checked.
        QCOMPARE(gonderMesaji(), QStringLiteral("Gönderilecek Parça Yok "));
        secimiDegistir("FLT-2001"); // select the filter line only
        // With a line selected, the cargo type is the next thing checked.
        QCOMPARE(gonderMesaji(), QStringLiteral("Lütfen Kargo Türünü Seçiniz !"));
        // Choosing a cargo type fills the carrier combo with three entries.
        boxkargo->findChildren<QRadioButton*>().value(0)->click(); // "Alıcı Ödemeli"
        QCOMPARE(kargocombo->count(), 3);
        // The message text has two blanks between its words; the check matches it exactly.
        QCOMPARE(gonderMesaji(), QStringLiteral("Lütfen Kargo  Seçiniz !"));
        kargocombo->setCurrentIndex(kargocombo->findText(QStringLiteral("Hızlı Kargo")));
        // Choosing the carrier shows the carrier's notice.
        QCOMPARE(w<QLabel>("uyarikargo")->text(), QStringLiteral("Cumartesi teslimat yoktur."));
        aciklamagir->setPlainText(QStringLiteral("Öğleden önce lütfen"));

        // "Hayır" in the confirmation sends nothing.
        ModalSenaryo vazgec({ModalSenaryo::pencereyiKapat("ONAYSIP", false)});
        w<QPushButton>("Button1")->click();
        QVERIFY(vazgec.tamamlandi());
        // A cancelled send keeps the note and the basket unchanged.
        QCOMPARE(aciklamagir->toPlainText(), QStringLiteral("Öğleden önce lütfen"));
        QCOMPARE(sunucununSepeti().rows.size(), 2);

        QString ozet;
        // The summary is read while the dialog is open, since its label exists only then.
        ModalSenaryo onay({{QStringLiteral("onay"), ModalSenaryo::modalAcik("ONAYSIP"), [&ozet] {
                                QWidget* d = ModalSenaryo::modal();
                                ozet = bul<QLabel>(d, "Label2")->text();
                                bul<QPushButton>(d, "Evet")->click();
                            }}});
        kayit().mesajlar.clear();
        w<QPushButton>("Button1")->click();
        QVERIFY(onay.tamamlandi());
        // The summary lines are joined with CR LF, seven lines in all.
        const QStringList satirlar = ozet.split(QStringLiteral("\r\n"));
        QCOMPARE(satirlar.size(), 7);
        QCOMPARE(satirlar[2], QStringLiteral("Teslim   : Ambar"));
        QCOMPARE(satirlar[3], QStringLiteral("Kargo    : Alıcı Ödemeli"));
        QCOMPARE(satirlar[5], QStringLiteral("Kargo    : Hızlı Kargo"));
        QCOMPARE(kayit().mesajlar.first().text, QStringLiteral("Siparişiniz Gönderildi !"));
        // A sent order clears the note.
        QVERIFY(aciklamagir->toPlainText().isEmpty());

        // The order holds exactly the selected line; the other one stays in the basket.
        const Table kalan = sunucununSepeti();
        QCOMPARE(kalan.rows.size(), 1);
        QCOMPARE(kalan.rows[0][kalan.columnIndex(QStringLiteral("BARKOD"))].toString(), QStringLiteral("BLT-1002"));
        QCOMPARE(baslik("ssepet"), QStringLiteral("1=Sepet"));
        const auto bOturumu = oturumluBaglanti(sunucu().port(), FixtureKullanicilari::bayi);
        ServerConnection& b = *bOturumu;
        TServerMethods1Client proxy(b);
        // The orders are read back by customer number on a separate session.
        const Table siparisler = *proxy.OncekiSiparisler(m_carino);
        QVERIFY(!siparisler.rows.isEmpty());
        int enBuyuk = 0;
        // The largest IDNO is taken as the order just sent.
        for (const auto& s : siparisler.rows)
            enBuyuk = std::max(enBuyuk, s[siparisler.columnIndex(QStringLiteral("IDNO"))].toInt());
        // The order's lines hold only the filter that was selected.
        const Table satirTablosu = *proxy.SiparisAyrintisi2(m_carino, enBuyuk);
        QCOMPARE(satirTablosu.rows.size(), 1);
        QCOMPARE(satirTablosu.rows[0][satirTablosu.columnIndex(QStringLiteral("BARKOD"))].toString(),
                 QStringLiteral("FLT-2001"));

        // The previous-orders tab shows it once shown.
        sekmeyeGec(m_form.get(), "sonceki");
        auto* cxGrid3 = w<GridView>("cxGrid3");
        // The grid is loaded when the tab is shown; the test waits until it is enabled and
        // attached.
        QTRY_VERIFY(cxGrid3->isEnabled() && cxGrid3->isAttached());
        QVERIFY(satirBul(cxGrid3, QStringLiteral("cxGridDBTableView2IDNO"), QString::number(enBuyuk)) >= 0);
    }

    void vergiSatirlarinOranlariyla()
    {
        // 2 x 64,00 net at 18 % and 4 x 266,66 net at 20 %: the tax is 23,04 + 213,33, not 18 % of
        // the whole net (215,04); the order list shows the same figures once it is sent.
        sepeteEkle("BLT-1002", 2);
        // 3 is rounded up to 4 by the pack of 4, which gives the 4 x 266,66 of the comment above.
        sepeteEkle("YAG-4001", 3); // boxes of 4
        sekmeyeGec(m_form.get(), "ssepet");
        // All lines are selected so the totals cover both.
        w<QPushButton>("Button4")->click();
        // Net 128,00 + 1.066,64 = 1.194,64, and 1.493,32 - 298,68 gives that same net.
        QCOMPARE(w<QLabel>("aratoplaml")->text(), QStringLiteral("1.493,32"));
        QCOMPARE(w<QLabel>("indiriml")->text(), QStringLiteral("298,68"));
        QCOMPARE(w<QLabel>("nettutarl")->text(), QStringLiteral("1.194,64"));
        // 23,04 + 213,328 is rounded to 236,37.
        QCOMPARE(w<QLabel>("vergil")->text(), QStringLiteral("236,37"));
        // 1.194,64 net + 236,37 tax = 1.431,01.
        QCOMPARE(w<QLabel>("geneltoplaml")->text(), QStringLiteral("1.431,01"));

        w<RadioGroup>("boxkargo")->findChildren<QRadioButton*>().value(0)->click();
        auto* kargocombo = w<QComboBox>("kargocombo");
        kargocombo->setCurrentIndex(kargocombo->findText(QStringLiteral("Hızlı Kargo")));
        // Closing the confirmation with true stands for "Evet", so the order is sent.
        ModalSenaryo onay({ModalSenaryo::pencereyiKapat("ONAYSIP", true)});
        w<QPushButton>("Button1")->click();
        QVERIFY(onay.tamamlandi());
        QCOMPARE(kayit().mesajlar.last().text, QStringLiteral("Siparişiniz Gönderildi !"));

        // The grid is looked up before the tab is shown, so the same widget is then waited on.
        GridView* cxGrid3 = w<GridView>("cxGrid3");
        sekmeyeGec(m_form.get(), "sonceki");
        QTRY_VERIFY(cxGrid3->isEnabled() && cxGrid3->isAttached());
        const QString v = QStringLiteral("cxGridDBTableView2");
        int satir = -1;
        // The loop keeps the row with the largest IDNO; the first row is taken while satir is
        // still -1.
        for (int r = 0; r < cxGrid3->rowCount(); ++r)
            if (satir < 0 || hucre(cxGrid3, r, v + QStringLiteral("IDNO")).toInt() >
                                 hucre(cxGrid3, satir, v + QStringLiteral("IDNO")).toInt())
                satir = r;
        QVERIFY(satir >= 0);
        // The order list shows the same net, tax and total as the basket, so both use the rates
        // per line.
        QCOMPARE(hucre(cxGrid3, satir, v + QStringLiteral("NETTUTAR")), QStringLiteral("1.194,64"));
        QCOMPARE(hucre(cxGrid3, satir, v + QStringLiteral("VERGI")), QStringLiteral("236,37"));
        QCOMPARE(hucre(cxGrid3, satir, v + QStringLiteral("TUTAR")), QStringLiteral("1.431,01"));
    }

    void duyurularGiristenSonraGelir()
    {
        auto* kayanyazi = w<Marquee>("kayanyazi");
        // The news line arrives as one item, with markup and blanks kept as stored.
        QCOMPARE(kayanyazi->itemCount(), 1);
        QCOMPARE(kayanyazi->item(0).text, QString::fromUtf8(kKayanYazi)); // blanks kept
        QVERIFY(kayanyazi->item(0).style == Marquee::ItemStyle::Html);
        QVERIFY(kayanyazi->isActive());
        // The banner stored by the fixture is loaded at login.
        QVERIFY(w<GifView>("RxGIFAnimator1")->hasPicture());

        // The counts as the server gives them for this session, in the five captions.
        const auto bOturumu = oturumluBaglanti(sunucu().port(), FixtureKullanicilari::bayi);
        ServerConnection& b = *bOturumu;
        TServerMethods1Client proxy(b);
        // The counts are read with the window's own session data, so they match what its captions
        // should show.
        const Table sayilar = *proxy.BalonGetir(kopyasi(m_form->oturumBilgisi()));
        QCOMPARE(sayilar.rows.size(), 1);
        const auto& satir = sayilar.rows[0];
        // Column 3 is the announcements count: the two announcements dated today.
        QCOMPARE(satir[3].toInt(), 2);
        // Only the name is checked, since the count depends on the basket.
        QVERIFY(baslik("ssepet").endsWith(QStringLiteral("=Sepet")));
        QCOMPARE(baslik("syeniler"), QStringLiteral("%1=Yeni Stoklar").arg(satir[1].toInt()));
        QCOMPARE(baslik("skampanyali"), QStringLiteral("%1=Kampanyalı").arg(satir[2].toInt()));
        QCOMPARE(baslik("sTabSheetduyuru"), QStringLiteral("2=Duyurular"));
        // The balance goes through the locale with 15 digits and without group separators before
        // the "=".
        QCOMPARE(baslik("sTabbakiyeler"),
                 QLocale().toString(satir[4].toDouble(), 'g', 15).remove(QLocale().groupSeparator()) +
                     QStringLiteral("=Bakiyeler"));
        QVERIFY(kayit().mesajlar.isEmpty());

        // The announcements tab loads its two rows when shown.
        sekmeyeGec(m_form.get(), "sTabSheetduyuru");
        auto* cxGridduyuru = w<GridView>("cxGridduyuru");
        // The announcements grid loads only when its tab is shown, so the test waits for it.
        QTRY_VERIFY(cxGridduyuru->isEnabled() && cxGridduyuru->isAttached());
        QCOMPARE(cxGridduyuru->rowCount(), 2);
    }

    // Each row names a menu action, the object name of the dialog it opens and that dialog's
    // title.
    void menuOgeleriBagli_data()
    {
        // The general menu's items open their windows.
        QTest::addColumn<QByteArray>("eylem");
        QTest::addColumn<QByteArray>("pencere");
        QTest::addColumn<QString>("baslik");
        QTest::newRow("Şasi Gönder") << QByteArray("M1") << QByteArray("mailform") << "Mail Gönder";
        QTest::newRow("Şifre Değiştirme İsteği")
            << QByteArray("N4") << QByteArray("kullanicikayit") << "Şifre Değiştirme İsteği";
    }

    void menuOgeleriBagli()
    {
        QFETCH(QByteArray, eylem);
        QFETCH(QByteArray, pencere);
        QFETCH(QString, baslik);
        QString gorulen;
        // The step records the title and rejects the dialog, so the action returns without side
        // effects.
        ModalSenaryo senaryo({{QString::fromLatin1(pencere), ModalSenaryo::modalAcik(pencere.constData()), [&] {
                                   gorulen = ModalSenaryo::modal()->windowTitle();
                                   qobject_cast<QDialog*>(ModalSenaryo::modal())->reject();
                               }}});
        // The action opens its dialog as a modal, so the scenario must be set up first.
        tetikle(m_form.get(), eylem.constData());
        QVERIFY2(senaryo.tamamlandi(), qPrintable(senaryo.takilanAdim()));
        QCOMPARE(gorulen, baslik);
        QVERIFY(kayit().mesajlar.isEmpty());
    }

    void sunucuGidinceBirerMesaj()
    {
        // A server of its own, stopped right after the login: the start-up task's three notices
        // each report the connection once, the window keeps its captions, and a search reports it
        // once and leaves the search box usable.
        m_form.reset();
        // A server of its own with the login fixture, leaving the shared server running for the
        // other tests.
        FixtureServer sunucu(girisFixtureKur);
        QVERIFY2(sunucu.isRunning(), qPrintable(sunucu.errorText()));
        // Later logins go to this server's port.
        taban().sunucuyaYonelt(sunucu.port());
        bool durdu = false;
        // The callback runs after login and stops the server before the start-up task's requests
        // arrive.
        auto form = bayiOlarakBaslat(kayit(), [&] { durdu = sunucu.stop(); });
        QVERIFY(form);
        QVERIFY(durdu);
        // Three notices, one per failed start-up request, with the same connection text.
        QCOMPARE(kayit().mesajlar.size(), 3);
        for (const auto& mesaj : std::as_const(kayit().mesajlar))
            QCOMPARE(mesaj.text, QString::fromUtf8(kBaglantiMesaji));
        QCOMPARE(bul<Marquee>(form.get(), "kayanyazi")->itemCount(), 0);
        QVERIFY(!bul<GifView>(form.get(), "RxGIFAnimator1")->hasPicture());
        // With no counts the caption keeps its bare name.
        QCOMPARE(sekmeBasligi(form.get(), "syeniler"), QStringLiteral("Yeni Stoklar"));

        kayit().mesajlar.clear();
        auto* araedit = bul<QLineEdit>(form.get(), "araedit");
        araedit->setText(QStringLiteral("FREN"));
        QTest::keyClick(araedit, Qt::Key_Return);
        // A failed search still enables the box again.
        QTRY_VERIFY(araedit->isEnabled());
        QCOMPARE(kayit().mesajlar.size(), 1);
        QCOMPARE(kayit().mesajlar[0].text, QString::fromUtf8(kBaglantiMesaji));
        // The stock list caption gets no count, and its grid stays usable.
        QCOMPARE(sekmeBasligi(form.get(), "sstoklistesi"), QStringLiteral("Stok Listesi"));
        QVERIFY(bul<GridView>(form.get(), "cxGrid1")->isEnabled());

        // A tab shown while the server is gone: the grid comes back enabled, one message.
        kayit().mesajlar.clear();
        sekmeyeGec(form.get(), "sonceki");
        auto* cxGrid3 = bul<GridView>(form.get(), "cxGrid3");
        // A tab whose load fails still enables its grid, with one message.
        QTRY_VERIFY(cxGrid3->isEnabled() && cxGrid3->isAttached());
        QCOMPARE(kayit().mesajlar.size(), 1);
        QCOMPARE(kayit().mesajlar[0].text, QString::fromUtf8(kBaglantiMesaji));
    }

    void sepetExceleKaydedilir()
    {
        sepeteEkle("BLT-1001", 24);
        sekmeyeGec(m_form.get(), "ssepet");
        // A path with no extension: the save adds ".xls", which the read-back path below appends.
        const QString yol = taban().klasor.filePath(QStringLiteral("sepet"));
        QString sorulanFiltre;
        // The hook stands in for the save dialog; it records the filter asked for and returns the
        // path.
        setSaveFileHook([&](const QString&, const QString& filtre) {
            sorulanFiltre = filtre;
            return yol;
        });
        w<QPushButton>("Button2")->click();
        QCOMPARE(sorulanFiltre, QStringLiteral("Excel (*.xls)"));
        const QJsonObject okunan = readXlsBack(yol + QStringLiteral(".xls"));
        QVERIFY2(!okunan.contains(QStringLiteral("error")), qPrintable(okunan[QStringLiteral("error")].toString()));
        // Row 0 holds the headers, so two rows are the header and the one basket line.
        const QJsonArray satirlar = okunan[QStringLiteral("rows")].toArray();
        QCOMPARE(satirlar.size(), 2);
        // Each cell is an array whose element 1 is the value; columns are found by header text,
        // not by position.
        auto hucreDegeri = [&](int satir, const QString& baslikMetni) {
            const QJsonArray basliklar = satirlar[0].toArray();
            for (int i = 0; i < basliklar.size(); ++i)
                if (basliklar[i].toArray()[1].toString() == baslikMetni)
                    return satirlar[satir].toArray()[i].toArray()[1].toVariant();
            // An unknown header gives an empty QVariant, which fails the comparison.
            return QVariant();
        };
        QCOMPARE(hucreDegeri(1, QStringLiteral("Stok Açıklama")).toString(), QStringLiteral("Fren Balatası Ön"));
        // 24 is already two boxes of 12, so it is stored as typed.
        QCOMPARE(hucreDegeri(1, QStringLiteral("Miktar")).toDouble(), 24.0);
    }
};

// Builds the application object and runs the private slots; the .moc include is needed because the
// Q_OBJECT class is in this .cpp file.
QTEST_MAIN(TestSiparis)
#include "test_siparis.moc"
