// The ordering workspace against a real server: search, the stock line dialog, the basket and
// sending an order.

#include "app/Unit1.h"
#include "app/stokayarintiU.h"
#include "gui_test_tabani.h"
#include "platform/tasks.h"
#include "platform/ui/file_dialogs.h"
#include "platform/ui/gif_view.h"
#include "platform/ui/grid_view.h"
#include "platform/ui/marquee.h"
#include "platform/ui/radio_group.h"
#include "remote/proxim.h"
#include "server/banner_gif.h"
#include "server/schema_history.h"
#include "test_sunucusu.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace velmora;
using velmora::server::HistoryStore;
using velmora::server::Storage;

namespace {

// The news line as the server keeps it: leading blanks and markup are shown as they are.
const char kKayanYazi[] = "   <b>Yeni fiyat listesi</b> yayında";

// qobject_cast yields null when the open modal is not a Tstokayarinti, so this is only called
// inside a step guarded by modalAcik("stokayarinti").
Tstokayarinti* satirPenceresi()
{
    return qobject_cast<Tstokayarinti*>(ModalSenaryo::modal());
}

// Sets the quantity in the stock line dialog and confirms it.
ModalSenaryo::Adim miktarGirVeOnayla(int miktar, int* acilistakiMiktar = nullptr, int* koliAdet = nullptr)
{
    // Returns a step that fires once a modal named stokayarinti is open. The lambda copies the two
    // out-pointers, so the ints they point to must outlive the scenario. The opening quantity and
    // the pack size are read before the new value is written, so they show what the dialog opened
    // with.
    return {QStringLiteral("stok satırı"), ModalSenaryo::modalAcik("stokayarinti"), [=] {
                Tstokayarinti* d = satirPenceresi();
                if (acilistakiMiktar)
                    *acilistakiMiktar = d->adet->value();
                if (koliAdet)
                    *koliAdet = d->koliadet();
                d->adet->setValue(miktar);
                QFocusEvent ayrilis(QEvent::FocusOut); // leaving the box rounds to the pack quantity
                // sendEvent delivers the focus-out synchronously, so the rounding is done before
                // ParcaliTus1 confirms. For example, 13 with a pack of 12 goes in as 24.
                QApplication::sendEvent(d->adet, &ayrilis);
                d->ParcaliTus1->click();
            }};
}

// Scans linearly and returns the first row whose field matches, or -1 when none does, including on
// an empty set. Values are compared both as QVariants and as strings, so a numeric cell also
// matches its text form.
int satirBul(const DataSet& v, const char* alan, const QVariant& deger)
{
    const int sutun = v.fieldIndex(QLatin1String(alan));
    for (int r = 0; r < v.recordCount(); ++r)
        if (v.value(r, sutun) == deger || v.value(r, sutun).toString() == deger.toString())
            return r;
    return -1;
}

} // namespace

// One server serves the whole case, while each test function gets a fresh GuiTestTabani and
// TForm1. init aims m_taban at the server before constructing the form, and cleanup destroys the
// form first.
class tst_siparis : public QObject {
    Q_OBJECT

    std::unique_ptr<TestSunucusu> m_sunucu;
    // Holds the hook records (kayit) from which tests read shown messages and queue answers.
    std::unique_ptr<GuiTestTabani> m_taban;
    std::unique_ptr<TForm1> m_form;

    // Only valid between init and cleanup, while m_taban exists.
    KancaKayitlari& kayit() { return m_taban->kayit; }

    // QTRY_VERIFY polls until the search box is enabled again, which the tests take as the end of
    // the search. Without the wait, a test reading the grid or captions would race the search.
    void ara(const QString& metin)
    {
        m_form->araedit->setText(metin);
        QTest::keyClick(m_form->araedit, Qt::Key_Return);
        QTRY_VERIFY(m_form->araedit->isEnabled());
    }

    // Searches the barcode, focuses its row in the stock grid and opens the line dialog from the
    // stock list. The scenario is built before StokSatiriAc because the dialog runs modally inside
    // that call. tamamlandi then reports whether every step ran, and takilanAdim names the step
    // that did not.
    void sepeteEkle(const char* barkod, int miktar)
    {
        ara(QString::fromLatin1(barkod));
        const int satir = satirBul(m_form->stok, "BARKOD", QString::fromLatin1(barkod));
        QVERIFY(satir >= 0);
        m_form->cxGrid1->setFocusedRow(satir);
        ModalSenaryo senaryo({miktarGirVeOnayla(miktar)});
        m_form->StokSatiriAc(SatirKaynagi::StokListesi);
        QVERIFY2(senaryo.tamamlandi(), qPrintable(senaryo.takilanAdim()));
    }

    // Captions carry counts as "N=Caption", so tests compare whole captions, e.g. "2=Stok Listesi"
    // after two hits.
    QString sekmeBasligi(QWidget* sekme) const
    {
        return m_form->sPageControl1->tabText(m_form->sPageControl1->indexOf(sekme));
    }

    // The server's view of the basket.
    Table sunucununSepeti()
    {
        // Opens a separate connection instead of using the form's, so the check sees what the
        // server stored rather than the form's cached basket. The basket is asked for by the
        // form's CARINO.
        ServerConnection b(QStringLiteral("127.0.0.1"), m_sunucu->port());
        b.open();
        TServerMethods1Client proxy(b);
        return *proxy.SepetVer2(m_form->sbilgi.CARINO());
    }

private slots:
    void initTestCase()
    {
        // The Turkish locale is set first, so amounts compare as texts like "0,00".
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        // The server starts once with the order fixture, a news line, a banner and two
        // announcements dated today. duyurularGiristenSonraGelir expects exactly these two in
        // "2=Duyurular".
        m_sunucu = std::make_unique<TestSunucusu>([](Storage& depo) {
            siparisFixtureKur(depo);
            depo.setSetting(QStringLiteral("kayan_yazi"), QString::fromUtf8(kKayanYazi));
            HistoryStore gecmis(depo);
            gecmis.storeBanner(velmora::server::drawBannerGif());
            gecmis.addAnnouncement(QDate::currentDate(), QStringLiteral("Fiyat listesi"),
                                   QStringLiteral("<p>Yeni</p>"));
            gecmis.addAnnouncement(QDate::currentDate(), QStringLiteral("Tatil"), QStringLiteral("<p>Kapalıyız</p>"));
        });
        // A failed start ends the whole case here with the server's error text, since every later
        // test needs the server.
        QVERIFY2(m_sunucu->calisiyor(), qPrintable(m_sunucu->hata()));
    }

    // Each test gets a fresh hook base aimed at the test server, with the dealer fixture user's
    // computer id.
    void init()
    {
        m_taban = std::make_unique<GuiTestTabani>();
        m_taban->sunucuyaYonelt(m_sunucu->port());
        m_taban->bilgisayarKimligi(QString::fromLatin1(FixtureKullanicilari::bayi));
        // The login scenario must exist before TForm1 is constructed, because the login runs
        // during construction and the scenario fills in BAYI / 1234.
        ModalSenaryo senaryo({ModalSenaryo::girisiDoldur(QStringLiteral("BAYI"), QStringLiteral("1234"))});
        m_form = std::make_unique<TForm1>();
        QVERIFY(m_form->girisYapildi());
        m_form->resize(1400, 800);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        // The notices of the start-up task are in before the test changes anything.
        waitForTaskWork();
        // Every test starts with an empty basket on the server.
        ServerConnection b(QStringLiteral("127.0.0.1"), m_sunucu->port());
        b.open();
        TServerMethods1Client proxy(b);
        // SepetHepsiniSil gets a copy of the session info made by kopyasi. Emptying the server
        // basket keeps counts like "1=Sepet" independent of earlier tests.
        proxy.SepetHepsiniSil(kopyasi(m_form->sbilgi));
        // Cleared last so login and start-up notices never count in the tests' message assertions.
        kayit().mesajlar.clear();
    }

    // The form goes before the base it was built against. The save-file hook is reset to empty so
    // a hook holding one test's path does not reach the next test.
    void cleanup()
    {
        m_form.reset();
        m_taban.reset();
        setSaveFileHook({});
    }

    // Stops the server once, after all test functions.
    void cleanupTestCase() { m_sunucu.reset(); }

    // Searching from another tab switches to the stock list, where the fixture has two FREN items.
    // The text stays selected afterwards, so typing the next search replaces it. An unmatched
    // search shows "0=" with no message, and SpeedButton1 clears both the text and the count.
    void aramaIzgarayiDoldurur()
    {
        m_form->sPageControl1->setCurrentWidget(m_form->sonceki);
        ara(QStringLiteral("FREN"));
        QCOMPARE(m_form->sPageControl1->currentWidget(), m_form->sstoklistesi);
        QCOMPARE(sekmeBasligi(m_form->sstoklistesi), QStringLiteral("2=Stok Listesi"));
        QCOMPARE(m_form->cxGrid1->rowCount(), 2);
        QVERIFY(kayit().mesajlar.isEmpty());
        QCOMPARE(m_form->araedit->selectedText(), QStringLiteral("FREN"));

        ara(QStringLiteral("YOKBOYLEPARCA"));
        QCOMPARE(sekmeBasligi(m_form->sstoklistesi), QStringLiteral("0=Stok Listesi"));
        QVERIFY(kayit().mesajlar.isEmpty());

        m_form->SpeedButton1->click(); // "Temizle"
        QCOMPARE(sekmeBasligi(m_form->sstoklistesi), QStringLiteral("Stok Listesi"));
        QVERIFY(m_form->araedit->text().isEmpty());
    }

    // "  FR  " is six characters but only two once trimmed. The warning therefore shows that the
    // minimum counts trimmed letters. The tab still switches and the box is left enabled.
    void ucHarftenAzUyarir()
    {
        m_form->sPageControl1->setCurrentWidget(m_form->ssepet);
        kayit().mesajlar.clear();
        m_form->araedit->setText(QStringLiteral("  FR  "));
        QTest::keyClick(m_form->araedit, Qt::Key_Return);
        QCOMPARE(m_form->sPageControl1->currentWidget(), m_form->sstoklistesi);
        QCOMPARE(kayit().mesajlar.size(), 1);
        QCOMPARE(kayit().mesajlar[0].text, QStringLiteral("Lütfen en az 3 harf giriniz !"));
        QCOMPARE(kayit().mesajlar[0].kind, MessageKind::Warning);
        QVERIFY(m_form->araedit->isEnabled());
    }

    // Each character is sent as a text event with no key code. The box maps "ç" to "C" and lower
    // case to upper, so "çanta" reads "CANTA".
    void aramaKutusuHarfleriEsler()
    {
        m_form->araedit->clear();
        for (const QChar harf : QStringLiteral("çanta"))
            QTest::sendKeyEvent(QTest::Click, m_form->araedit, Qt::Key_unknown, QString(harf), Qt::NoModifier);
        QCOMPARE(m_form->araedit->text(), QStringLiteral("CANTA"));
    }

    // Opening the same barcode again must reuse the existing basket line. The dialog starts at
    // that line's 24 with pack 12. 36 is already a multiple of 12, so it is stored unrounded. The
    // server still holds one row and the caption stays "1=Sepet".
    void sepeteEklenirSepettekiSatirAcilir()
    {
        sepeteEkle("BLT-1001", 13); // boxes of 12: 13 becomes 24
        QCOMPARE(sekmeBasligi(m_form->ssepet), QStringLiteral("1=Sepet"));
        QVERIFY(m_form->_sepettevar);
        QCOMPARE(m_form->sepet.value(QStringLiteral("MIKTAR")).toDouble(), 24.0);

        // The same item again opens its basket line with the line's quantity and the item's pack.
        const int satir = satirBul(m_form->stok, "BARKOD", QStringLiteral("BLT-1001"));
        m_form->cxGrid1->setFocusedRow(satir);
        int acilis = 0;
        int koli = 0;
        ModalSenaryo senaryo({miktarGirVeOnayla(36, &acilis, &koli)});
        m_form->StokSatiriAc(SatirKaynagi::StokListesi);
        QVERIFY2(senaryo.tamamlandi(), qPrintable(senaryo.takilanAdim()));
        QCOMPARE(acilis, 24);
        QCOMPARE(koli, 12);
        QCOMPARE(sekmeBasligi(m_form->ssepet), QStringLiteral("1=Sepet"));
        // Read from the server, not the form's basket set, to show the change was sent.
        const Table sunucu = sunucununSepeti();
        QCOMPARE(sunucu.rows.size(), 1);
        QCOMPARE(sunucu.rows[0][sunucu.columnIndex(QStringLiteral("MIKTAR"))].toDouble(), 36.0);
    }

    void secimToplamlarVeSilme()
    {
        sepeteEkle("BLT-1002", 2);
        sepeteEkle("FLT-2001", 3);
        QCOMPARE(sekmeBasligi(m_form->ssepet), QStringLiteral("2=Sepet"));
        // Button5 clears all selections, so the total is zero; Button4 then selects every line.
        m_form->Button5->click(); // nothing selected
        QCOMPARE(m_form->geneltoplaml->text(), QStringLiteral("0,00"));
        m_form->Button4->click(); // everything selected
        QVERIFY(m_form->geneltoplaml->text() != QStringLiteral("0,00"));
        const QString hepsi = m_form->geneltoplaml->text();

        // "Satır Değiştir" on the "Seç" column flips the line's selection.
        const int satir = satirBul(m_form->sepet, "BARKOD", QStringLiteral("BLT-1002"));
        m_form->cxGrid2->setFocusedRow(satir);
        QTableView* tablo = m_form->cxGrid2->tableView();
        // The row from setFocusedRow is kept and only the column moves to the SEC column, whose
        // grid name is the view name plus the field.
        tablo->setCurrentIndex(tablo->model()->index(
            tablo->currentIndex().row(), m_form->cxGrid2->columnIndex(QStringLiteral("cxGridDBTableView1SEC"))));
        m_form->Deitir1Click();
        QVERIFY(m_form->geneltoplaml->text() != hepsi);
        const Table sunucu = sunucununSepeti();
        const int r = satirBul(m_form->sepet, "BARKOD", QStringLiteral("BLT-1002"));
        QCOMPARE(m_form->sepet.value(r, m_form->sepet.fieldIndex(QStringLiteral("SEC"))).toInt(), 0);
        // Every server row must still be selected except BLT-1002, which the flip set to 0.
        for (const auto& s : sunucu.rows)
            QCOMPARE(s[sunucu.columnIndex(QStringLiteral("SEC"))].toInt(),
                     s[sunucu.columnIndex(QStringLiteral("BARKOD"))].toString() == QStringLiteral("BLT-1002") ? 0 : 1);

        // "Satır Sil": "Hayır" sends nothing, "Evet" deletes.
        m_form->cxGrid2->setFocusedRow(satirBul(m_form->sepet, "BARKOD", QStringLiteral("BLT-1002")));
        // cevaplar queues the answers the hook gives to the next questions. No must keep both
        // lines, and the question itself defaults to No.
        kayit().cevaplar = {MessageResult::No};
        m_form->SatrSil1Click();
        QCOMPARE(sunucununSepeti().rows.size(), 2);
        QCOMPARE(kayit().mesajlar.last().defaultButton, MessageButton::No);
        kayit().cevaplar = {MessageResult::Yes};
        m_form->SatrSil1Click();
        QCOMPARE(sunucununSepeti().rows.size(), 1);
        QCOMPARE(kayit().mesajlar.last().text, QStringLiteral("Satır silindi !"));
        QCOMPARE(sekmeBasligi(m_form->ssepet), QStringLiteral("1=Sepet"));

        kayit().cevaplar = {MessageResult::Yes};
        // Yes empties the basket, resetting the caption to "0=Sepet" and clearing _sepettevar.
        m_form->HepsiniSil1Click();
        QCOMPARE(sunucununSepeti().rows.size(), 0);
        QCOMPARE(sekmeBasligi(m_form->ssepet), QStringLiteral("0=Sepet"));
        QVERIFY(!m_form->_sepettevar);
        const int onceki = int(kayit().mesajlar.size());
        m_form->HepsiniSil1Click(); // an empty basket asks nothing
        QCOMPARE(int(kayit().mesajlar.size()), onceki);
    }

    // Walks the send checks in order: nothing selected, then no cargo type, then no company. Each
    // check stops with its own message before any confirmation. Only FLT-2001 is selected when
    // sending, so the order must hold just that line while BLT-1002 stays in the basket.
    void siparisSeciliSatirlarlaGider()
    {
        sepeteEkle("BLT-1002", 2);
        sepeteEkle("FLT-2001", 3);
        m_form->sPageControl1->setCurrentWidget(m_form->ssepet); // reloads the basket and the lists
        // Three delivery choices with the second preselected, and no cargo type chosen yet; that
        // empty type triggers the cargo-type message later.
        QCOMPARE(m_form->teslimbox->count(), 3);
        QCOMPARE(m_form->teslimbox->itemIndex(), 1);
        QCOMPARE(m_form->boxkargo->itemIndex(), -1);

        // Clears the records, presses Button1 and returns the first message of that press, or an
        // empty string when it raised none.
        auto gonderMesaji = [&] {
            kayit().mesajlar.clear();
            m_form->Button1->click();
            return kayit().mesajlar.isEmpty() ? QString() : kayit().mesajlar.first().text;
        };
        m_form->Button5->click();
        QCOMPARE(gonderMesaji(), QStringLiteral("Gönderilecek Parça Yok "));
        m_form->cxGrid2->setFocusedRow(satirBul(m_form->sepet, "BARKOD", QStringLiteral("FLT-2001")));
        QTableView* tablo = m_form->cxGrid2->tableView();
        tablo->setCurrentIndex(tablo->model()->index(
            tablo->currentIndex().row(), m_form->cxGrid2->columnIndex(QStringLiteral("cxGridDBTableView1SEC"))));
        m_form->Deitir1Click(); // select the filter line only
        QCOMPARE(gonderMesaji(), QStringLiteral("Lütfen Kargo Türünü Seçiniz !"));
        // boxkargoClick is called by hand after setItemIndex. It fills kargocombo, which must then
        // offer three companies.
        m_form->boxkargo->setItemIndex(0);
        m_form->boxkargoClick();
        QCOMPARE(m_form->kargocombo->count(), 3);
        QCOMPARE(gonderMesaji(), QStringLiteral("Lütfen Kargo  Seçiniz !"));
        m_form->kargocombo->setCurrentIndex(m_form->kargocombo->findText(QStringLiteral("Hızlı Kargo")));
        // Picking the company shows that company's note in uyarikargo.
        QCOMPARE(m_form->uyarikargo->text(), QStringLiteral("Cumartesi teslimat yoktur."));
        m_form->aciklamagir->setPlainText(QStringLiteral("Öğleden önce lütfen"));

        // "Hayır" in the confirmation sends nothing.
        ModalSenaryo vazgec({ModalSenaryo::pencereyiKapat("ONAYSIP", false)});
        // pencereyiKapat with false closes the ONAYSIP confirmation as a refusal. The note text
        // and both server lines must survive it.
        m_form->Button1->click();
        QVERIFY(vazgec.tamamlandi());
        QCOMPARE(m_form->aciklamagir->toPlainText(), QStringLiteral("Öğleden önce lütfen"));
        QCOMPARE(sunucununSepeti().rows.size(), 2);

        QString ozet;
        // This step reads Label2 before accepting, so the summary text is kept for the checks
        // below.
        ModalSenaryo onay({{QStringLiteral("onay"), ModalSenaryo::modalAcik("ONAYSIP"), [&ozet] {
                                auto* d = qobject_cast<QDialog*>(ModalSenaryo::modal());
                                ozet = d->findChild<QLabel*>(QStringLiteral("Label2"))->text();
                                d->accept();
                            }}});
        kayit().mesajlar.clear();
        m_form->Button1->click();
        QVERIFY(onay.tamamlandi());
        // The summary separates lines with CR LF. Seven parts are expected, with delivery at index
        // 2 and the cargo type and company at 3 and 5.
        const QStringList satirlar = ozet.split(QStringLiteral("\r\n"));
        QCOMPARE(satirlar.size(), 7);
        QCOMPARE(satirlar[2], QStringLiteral("Teslim   : Ambar"));
        QCOMPARE(satirlar[3], QStringLiteral("Kargo    : Alıcı Ödemeli"));
        QCOMPARE(satirlar[5], QStringLiteral("Kargo    : Hızlı Kargo"));
        QCOMPARE(kayit().mesajlar.first().text, QStringLiteral("Siparişiniz Gönderildi !"));
        // A sent order empties the note box.
        QVERIFY(m_form->aciklamagir->toPlainText().isEmpty());

        // The order holds exactly the selected line; the other one stays in the basket.
        const Table kalan = sunucununSepeti();
        QCOMPARE(kalan.rows.size(), 1);
        QCOMPARE(kalan.rows[0][kalan.columnIndex(QStringLiteral("BARKOD"))].toString(), QStringLiteral("BLT-1002"));
        QCOMPARE(sekmeBasligi(m_form->ssepet), QStringLiteral("1=Sepet"));
        ServerConnection b(QStringLiteral("127.0.0.1"), m_sunucu->port());
        b.open();
        TServerMethods1Client proxy(b);
        // The test takes the largest IDNO as the order just sent, so the loop does not rely on row
        // order. That order's lines must be the single FLT-2001 line.
        const Table siparisler = *proxy.OncekiSiparisler(m_form->sbilgi.CARINO());
        QVERIFY(!siparisler.rows.isEmpty());
        const int idno = siparisler.rows.last()[siparisler.columnIndex(QStringLiteral("IDNO"))].toInt();
        int enBuyuk = idno;
        for (const auto& s : siparisler.rows)
            enBuyuk = std::max(enBuyuk, s[siparisler.columnIndex(QStringLiteral("IDNO"))].toInt());
        const Table satirTablosu = *proxy.SiparisAyrintisi2(m_form->sbilgi.CARINO(), enBuyuk);
        QCOMPARE(satirTablosu.rows.size(), 1);
        QCOMPARE(satirTablosu.rows[0][satirTablosu.columnIndex(QStringLiteral("BARKOD"))].toString(),
                 QStringLiteral("FLT-2001"));
    }

    // Checks what the start-up task loaded after login, which init already waited for. It expects
    // one marquee item with the stored text verbatim in HTML style and a banner picture. The tab
    // captions must be built from BalonGetir's single row.
    void duyurularGiristenSonraGelir()
    {
        QCOMPARE(m_form->kayanyazi->itemCount(), 1);
        QCOMPARE(m_form->kayanyazi->item(0).text, QString::fromUtf8(kKayanYazi)); // blanks kept
        QVERIFY(m_form->kayanyazi->item(0).style == Marquee::ItemStyle::Html);
        QVERIFY(m_form->kayanyazi->isActive());
        QVERIFY(m_form->RxGIFAnimator1->hasPicture());

        // The counts as the server gives them for this session, in the five captions.
        ServerConnection b(QStringLiteral("127.0.0.1"), m_sunucu->port());
        b.open();
        TServerMethods1Client proxy(b);
        const Table sayilar = *proxy.BalonGetir(kopyasi(m_form->sbilgi));
        QCOMPARE(sayilar.rows.size(), 1);
        const auto& satir = sayilar.rows[0];
        // Column 3 is checked against 2. Columns 1, 2 and 4 feed the new-stock, campaign and
        // balance captions below.
        QCOMPARE(satir[3].toInt(), 2);
        QVERIFY(sekmeBasligi(m_form->ssepet).endsWith(QStringLiteral("=Sepet")));
        QCOMPARE(sekmeBasligi(m_form->syeniler), QStringLiteral("%1=Yeni Stoklar").arg(satir[1].toInt()));
        QCOMPARE(sekmeBasligi(m_form->skampanyali), QStringLiteral("%1=Kampanyalı").arg(satir[2].toInt()));
        QCOMPARE(sekmeBasligi(m_form->sTabSheetduyuru), QStringLiteral("2=Duyurular"));
        // The balance caption uses the locale's text with 15 significant digits and group
        // separators removed, e.g. 1234,5 where the locale would write 1.234,5.
        QCOMPARE(sekmeBasligi(m_form->sTabbakiyeler),
                 QLocale().toString(satir[4].toDouble(), 'g', 15).remove(QLocale().groupSeparator()) +
                     QStringLiteral("=Bakiyeler"));
        QVERIFY(kayit().mesajlar.isEmpty());
    }

    void duyurularSunucuYoksaBirerMesaj()
    {
        // Each notice checks its own connection with a message; the next one still runs and the
        // window keeps what it had.
        const QString yeniler = sekmeBasligi(m_form->syeniler);
        const ServerConnection kapali(QStringLiteral("127.0.0.1"), 1); // nothing listens there
        TForm1* form = m_form.get();
        const QPointer<QObject> pencere(form);
        // BalonYaz gets a copy of the session info owned by this test. pencere is a QPointer,
        // which becomes null if the form is destroyed.
        const std::unique_ptr<TSonucBilgisi> bilgi = kopyasi(form->sbilgi);
        // The three calls run as one task for the form. waitForTaskWork returns once that work is
        // done, so all messages are recorded before the count.
        runTask(form, [&] {
            form->KayanYaziYaz(pencere, kapali);
            form->BannerREsimAl(pencere, kapali);
            form->BalonYaz(pencere, kapali, *bilgi);
        });
        waitForTaskWork();
        // Three identical messages, one per call, show that no failure stops the next call.
        QCOMPARE(kayit().mesajlar.size(), 3);
        for (const auto& mesaj : std::as_const(kayit().mesajlar))
            QCOMPARE(mesaj.text, QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"));
        QCOMPARE(m_form->kayanyazi->itemCount(), 1);
        QVERIFY(m_form->RxGIFAnimator1->hasPicture());
        QCOMPARE(sekmeBasligi(m_form->syeniler), yeniler);
    }

    // Only the form's own connection port changes, so the search fails. A single connection
    // message is expected, the caption keeps no count, and both the grid and the box end up
    // enabled.
    void baglantiYoksaTekMesaj()
    {
        m_form->bagc.setPort(1); // nothing listens there
        ara(QStringLiteral("FREN"));
        QCOMPARE(kayit().mesajlar.size(), 1);
        QCOMPARE(kayit().mesajlar[0].text, QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"));
        QCOMPARE(sekmeBasligi(m_form->sstoklistesi), QStringLiteral("Stok Listesi"));
        QVERIFY(m_form->cxGrid1->isEnabled());
        QVERIFY(m_form->araedit->isEnabled());
    }

    // The save hook answers only the Excel filter, with a path that has no extension; the export
    // adds ".xls" itself, and the exists check relies on that.
    void sepetExceleKaydedilir()
    {
        sepeteEkle("BLT-1001", 24);
        m_form->sPageControl1->setCurrentWidget(m_form->ssepet);
        const QString yol = m_taban->klasor.filePath(QStringLiteral("sepet"));
        setSaveFileHook([yol](const QString&, const QString& filtre) {
            return filtre == QStringLiteral("Excel (*.xls)") ? yol : QString();
        });
        m_form->Button2->click();
        QVERIFY(QFile::exists(yol + QStringLiteral(".xls")));
        // The file is read back with Python's xlrd. The script prints the column index of 'Stok
        // Açıklama', then row 1's description and quantity.
        QProcess python;
        // Debian's interpreter carries the python3-xlrd package.
        python.start(QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                       : QStringLiteral("python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import xlrd,sys\n"
                                     "s=xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                                     "h=s.row_values(0)\n"
                                     "print(h.index('Stok Açıklama'), s.cell_value(1,h.index('Stok Açıklama')), "
                                     "s.cell_value(1,h.index('Miktar')))\n"),
                      yol + QStringLiteral(".xls")});
        // The interpreter gets 20 s; on failure its stderr is appended to the message.
        QVERIFY(python.waitForFinished(20000));
        const QString cikti = QString::fromUtf8(python.readAllStandardOutput()).trimmed();
        // endsWith skips the column index at the start of the line. The quantity prints as 24.0
        // because xlrd returns numeric cells as floats.
        QVERIFY2(cikti.endsWith(QStringLiteral("Fren Balatası Ön 24.0")),
                 qPrintable(cikti + QString::fromUtf8(python.readAllStandardError())));
    }
};

QTEST_MAIN(tst_siparis)
#include "tst_siparis.moc"
