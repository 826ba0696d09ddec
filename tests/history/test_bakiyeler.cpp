// The order balances window from each of its openers against a real server: the lines, totals by
// tax rate, the focused order's footer, the export, and deleting and changing balances.

#include "app/Unit1.h"
#include "history/bakiyesiparisleru.h"
#include "platform/tasks.h"
#include "platform/ui/file_dialogs.h"
#include "platform/ui/grid_view.h"
#include "platform/xls_read_back.h"
#include "remote/proxim.h"
#include "support/pencere_testi.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using namespace velmora;
using namespace onKapi;
using velmora::server::Storage;

namespace {

// Grid columns are named after the view plus the field, e.g. sutun("KALAN") gives
// "cxGridDBTableView1KALAN".
QString sutun(const char* alan)
{
    return QStringLiteral("cxGridDBTableView1") + QLatin1String(alan);
}

// Inserts one row and returns its key; RETURNING works on both engines.
qint32 ekle(Storage& depo, const QString& sql, const QVariantList& degerler)
{
    // Runs the insert through Storage::write and returns the first column of the RETURNING row, or
    // 0 when the statement yields none.
    return depo.write([&](QSqlDatabase& db) {
        QSqlQuery q = Storage::run(db, sql, degerler);
        return q.next() ? q.value(0).toInt() : 0;
    });
}

// TESLIMID and KARGOID are 1 for every order; the state and the ISO time text go in as given.
qint32 siparisEkle(Storage& depo, qint32 carino, int durum, const char* tarih, const char* mesaj)
{
    return ekle(depo,
                QStringLiteral("INSERT INTO siparisler (CARINO, TARIH, DURUM, TESLIMID, KARGOID, ACIKLAMA)"
                               " VALUES (?, ?, ?, 1, 1, ?) RETURNING IDNO"),
                {carino, QString::fromLatin1(tarih), durum, QString::fromUtf8(mesaj)});
}

// An order line: `miktar` ordered, `teslim` of it delivered, at `fiyat` less `ind1` %, tax `kdv` %.
qint32 satirEkle(Storage& depo, qint32 siparis, int satirNo, const char* barkod, double miktar, double teslim,
                 double fiyat, double ind1, double kdv)
{
    // For example, 100 less 20 % gives 80 net per unit, and 10 units give a NETTUTAR of 800.
    const double net = fiyat * (1 - ind1 / 100);
    // The stock number and name are read from the fixture's stoklar row for the barcode.
    const auto [stokno, adi] = depo.read([&](QSqlDatabase& db) {
        QSqlQuery q = Storage::run(db, QStringLiteral("SELECT STOKNO, ADI FROM stoklar WHERE BARKOD = ?"),
                                   {QString::fromLatin1(barkod)});
        q.next();
        return std::pair{q.value(0).toInt(), q.value(1).toString()};
    });
    return ekle(depo,
                QStringLiteral("INSERT INTO siparis_satirlari (IDNO, SATIRNO, STOKNO, BARKOD, STOKADI, MIKTAR,"
                               " TESLIMMIKTAR, BIRIMFIYAT, IND1, KDV, NETBIRIMFIYAT, NETTUTAR)"
                               " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING SIRANO"),
                {siparis, satirNo, stokno, QString::fromLatin1(barkod), adi, miktar, teslim, fiyat, ind1, kdv, net,
                 net * miktar});
}

} // namespace

// m_carino and the two order ids are set once in initTestCase and shared by every test. The tests
// run in declaration order and rely on the balances earlier ones left behind.
class TestBakiyeler : public PencereTesti {
    Q_OBJECT

    qint32 m_carino = 0;
    qint32 m_siparisA = 0, m_siparisB = 0;

    // The server's open balances of the fixture account.
    Table sunucudakiBakiyeler()
    {
        // Opens a fresh logged-in connection as the dealer on each call, so it reflects the server
        // after the window's changes.
        const auto bOturumu = oturumluBaglanti(sunucu().port(), FixtureKullanicilari::bayi);
        ServerConnection& b = *bOturumu;
        TServerMethods1Client proxy(b);
        return *proxy.BakiyelerVer2(m_carino);
    }
    // Returns the field of the first balance row with that barcode. It returns a null QVariant
    // when there is none, which proves a deletion.
    QVariant sunucuda(const char* barkod, const char* alan)
    {
        const Table t = sunucudakiBakiyeler();
        for (const auto& satir : t.rows)
            if (satir[t.columnIndex(QStringLiteral("BARKOD"))].toString() == QLatin1String(barkod))
                return satir[t.columnIndex(QLatin1String(alan))];
        return {};
    }

    // The window embedded in the balances tab, found by object name under the form.
    QWidget* gomulu() { return bul<QWidget>(m_form.get(), "bakiyesiparisler"); }
    static GridView* izgara(QWidget* pencere) { return bul<GridView>(pencere, "cxGrid2"); }
    static QString etiket(QWidget* pencere, const char* ad) { return bul<QLabel>(pencere, ad)->text(); }
    // Gives -1 when the barcode is not in the grid.
    static int satir(QWidget* pencere, const char* barkod)
    {
        return satirBul(izgara(pencere), sutun("BARKOD"), QString::fromLatin1(barkod));
    }

private slots:
    // Order A (state 0) holds BLT-1001 with 10 ordered and 4 delivered, plus FLT-2001 with 5.
    // Order B (state 1) holds BLT-1002 with 3 and a fully delivered FLT-2001, and a state 5 order
    // holds BLT-1002 with 7. Three open balances remain: 6, 5 and 3, which sum to the 14 in the
    // KALAN footer.
    void initTestCase()
    {
        sunucuyuBaslat([this](Storage& depo) {
            siparisFixtureKur(depo);
            const qint32 carino = depo.sessionFor(QString::fromLatin1(FixtureKullanicilari::bayi))->CARINO();
            m_siparisA = siparisEkle(depo, carino, 0, "2026-03-02T09:00:00.000Z", "Acele lütfen");
            satirEkle(depo, m_siparisA, 1, "BLT-1001", 10, 4, 100, 20, 18);
            satirEkle(depo, m_siparisA, 2, "FLT-2001", 5, 0, 50, 0, 8);
            m_siparisB = siparisEkle(depo, carino, 1, "2026-03-05T09:00:00.000Z", "İkinci sipariş");
            satirEkle(depo, m_siparisB, 1, "BLT-1002", 3, 0, 80, 10, 18);
            // Shipped and fully delivered lines are no open balances.
            const qint32 sevkEdilen = siparisEkle(depo, carino, 5, "2026-02-01T09:00:00.000Z", "");
            satirEkle(depo, sevkEdilen, 1, "BLT-1002", 7, 0, 80, 0, 18);
            satirEkle(depo, m_siparisB, 2, "FLT-2001", 2, 2, 50, 0, 8);
        });
        // Without a running server there is no session to read, and m_carino stays 0.
        if (!sunucu().isRunning())
            return;
        m_carino = sunucu().storage().sessionFor(QString::fromLatin1(FixtureKullanicilari::bayi))->CARINO();
    }

    void init()
    {
        testeBasla(FixtureKullanicilari::bayi);
        // The second order is open again whatever a test did to it.
        sunucu().storage().write([&](QSqlDatabase& db) {
            // sekmedeSilinirVeDegisir sets this order to 5; later tests need it changeable again.
            Storage::run(db, QStringLiteral("UPDATE siparisler SET DURUM = 1 WHERE IDNO = ?"), {m_siparisB});
        });
    }

    void cleanup() { testiBitir(); }

    void cleanupTestCase() { sunucuyuKapat(); }

    void sekmeBakiyeleriGosterir()
    {
        QVERIFY(bayiOlarakGir());
        sekmeyeGec(m_form.get(), "sTabbakiyeler");
        QPointer<QWidget> pencere = gomulu();
        GridView* grid = izgara(pencere);
        QCOMPARE(grid->rowCount(), 3);
        // 10 ordered less 4 delivered.
        QCOMPARE(hucre(grid, satir(pencere, "BLT-1001"), sutun("KALAN")), QStringLiteral("6,00"));
        QVERIFY(!bul<QPushButton>(pencere, "Button1")->isVisible()); // no "Kapat" in the tab
        // A dealer of type 3 sees no stock state and none of the representatives' columns.
        QVERIFY(!grid->isColumnVisible(sutun("DURUM")));
        QVERIFY(!grid->isColumnVisible(sutun("ILKFIYAT")));
        QVERIFY(!grid->isColumnVisible(sutun("ELDEKI")));
        QVERIFY(!bul<QAction>(pencere, "F1")->isVisible());
        // 1000 - 200 and 240 - 24 at 18 %, 250 at 8 %: tax 182,88 + 20,00.
        QCOMPARE(etiket(pencere, "aratoplaml"), QStringLiteral("1.490,00"));
        QCOMPARE(etiket(pencere, "indiriml"), QStringLiteral("224,00"));
        QCOMPARE(etiket(pencere, "nettutarl"), QStringLiteral("1.266,00"));
        QCOMPARE(etiket(pencere, "vergil"), QStringLiteral("202,88"));
        QCOMPARE(etiket(pencere, "geneltoplaml"), QStringLiteral("1.468,88"));
        QCOMPARE(grid->summaryText(sutun("KALAN")), QStringLiteral("14,00"));

        // The footer follows the order of the focused line.
        tikla(grid, satir(pencere, "BLT-1002"));
        QCOMPARE(bul<QPlainTextEdit>(pencere, "_sizin")->toPlainText(), QStringLiteral("İkinci sipariş"));
        QCOMPARE(etiket(pencere, "_sipdurun"), QStringLiteral("Onaylandı"));
        QCOMPARE(etiket(pencere, "_teslimcinsi"), QStringLiteral("Kargo"));
        tikla(grid, satir(pencere, "FLT-2001"));
        QCOMPARE(bul<QPlainTextEdit>(pencere, "_sizin")->toPlainText(), QStringLiteral("Acele lütfen"));
        QCOMPARE(etiket(pencere, "_sipdurun"), QStringLiteral("Alındı"));

        const QString dosya = taban().klasor.filePath(QStringLiteral("bakiyeler"));
        // The hook returns the path only for the Excel filter; the export adds ".xls".
        setSaveFileHook([&](const QString&, const QString& filtre) {
            return filtre == QStringLiteral("Excel (*.xls)") ? dosya : QString();
        });
        bul<QPushButton>(pencere, "Button2")->click();
        const QJsonObject okunan = readXlsBack(dosya + QStringLiteral(".xls"));
        QVERIFY2(!okunan.contains(QStringLiteral("error")),
                 qPrintable(okunan.value(QStringLiteral("error")).toString()));
        QCOMPARE(okunan.value(QStringLiteral("rows")).toArray().size(), 4);

        // Leaving the tab frees the window; coming back loads the balances again.
        sekmeyeGec(m_form.get(), "ssepet");
        QVERIFY(pencere.isNull());
        {
            const auto bOturumu = oturumluBaglanti(sunucu().port(), FixtureKullanicilari::bayi);
            ServerConnection& b = *bOturumu;
            TServerMethods1Client proxy(b);
            // The balance is changed through a second connection, outside the window, and the call
            // must return 1. Reopening the tab must then show the new KALAN of 2,00.
            const int sirano = sunucuda("BLT-1002", "SIRANO").toInt();
            // The dealer's own session record, as the server keeps it for his computer.
            auto bayi = kopyasi(*proxy.BuyukGetir(QString::fromLatin1(FixtureKullanicilari::bayi)));
            QCOMPARE(proxy.BakiyeDegistir(std::move(bayi), sunucuda("BLT-1002", "STOK_STOKNO").toInt(), sirano, sirano,
                                          2, 2, QStringLiteral("BLT-1002")),
                     1);
        }
        sekmeyeGec(m_form.get(), "sTabbakiyeler");
        QCOMPARE(hucre(izgara(gomulu()), satir(gomulu(), "BLT-1002"), sutun("KALAN")), QStringLiteral("2,00"));
        QVERIFY(kayit().mesajlar.isEmpty());
    }

    // The change dialog shows the old balance 6 and the ordered 10. Enter with 4 confirms it, and
    // the grid and server then both hold 4.
    void sekmedeSilinirVeDegisir()
    {
        QVERIFY(bayiOlarakGir());
        sekmeyeGec(m_form.get(), "sTabbakiyeler");
        QWidget* pencere = gomulu();

        // A new quantity: the dialog starts at the current balance; Enter confirms it.
        tikla(izgara(pencere), satir(pencere, "BLT-1001"));
        // Queued for a question the change may ask.
        kayit().cevaplar = {MessageResult::Yes};
        int acilistaki = 0;
        ModalSenaryo senaryo({{QStringLiteral("bakiye değiştir"), ModalSenaryo::modalAcik("bakiyedegistir"), [&] {
                                   QWidget* d = ModalSenaryo::modal();
                                   auto* adet = bul<QSpinBox>(d, "adet");
                                   acilistaki = adet->value();
                                   QCOMPARE(etiket(d, "eskibakiye"), QStringLiteral("6"));
                                   QCOMPARE(etiket(d, "alinansiparis"), QStringLiteral("10"));
                                   adet->setValue(4);
                                   QTest::keyClick(adet, Qt::Key_Return);
                               }}});
        tetikle(pencere, "B2");
        QVERIFY2(senaryo.tamamlandi(), qPrintable(senaryo.takilanAdim()));
        QCOMPARE(acilistaki, 6);
        QVERIFY(kayit().mesajVar(QStringLiteral("Bakiye Değiştirildi !")));
        QCOMPARE(hucre(izgara(pencere), satir(pencere, "BLT-1001"), sutun("KALAN")), QStringLiteral("4,00"));
        QCOMPARE(sunucuda("BLT-1001", "KALAN").toDouble(), 4.0);

        // Deleting asks first: "Hayır" keeps the balance, "Evet" deletes it.
        tikla(izgara(pencere), satir(pencere, "FLT-2001"));
        kayit().cevaplar = {MessageResult::No};
        tetikle(pencere, "B1");
        // After No the server still holds all three balances.
        QCOMPARE(sunucudakiBakiyeler().rows.size(), 3);
        kayit().cevaplar = {MessageResult::Yes};
        tetikle(pencere, "B1");
        QCOMPARE(satir(pencere, "FLT-2001"), -1);
        QVERIFY(sunucuda("FLT-2001", "KALAN").isNull());
        QCOMPARE(izgara(pencere)->rowCount(), 2);

        // The order is shipped meanwhile: the server refuses, the window says so and stays as it was.
        sunucu().storage().write([&](QSqlDatabase& db) {
            Storage::run(db, QStringLiteral("UPDATE siparisler SET DURUM = 5 WHERE IDNO = ?"), {m_siparisB});
        });
        kayit().mesajlar.clear();
        tikla(izgara(pencere), satir(pencere, "BLT-1002"));
        kayit().cevaplar = {MessageResult::Yes};
        // pencereyiKapat with true accepts the dialog. The server refuses because the order is now
        // in state 5. The 2,00 kept in the grid comes from the change in sekmeBakiyeleriGosterir,
        // which init does not undo.
        ModalSenaryo reddedilen({ModalSenaryo::pencereyiKapat("bakiyedegistir", true)});
        tetikle(pencere, "B2");
        QVERIFY2(reddedilen.tamamlandi(), qPrintable(reddedilen.takilanAdim()));
        QVERIFY(kayit().mesajVar(QStringLiteral("Bakiye Değiştirilemedi !")));
        QVERIFY(!kayit().mesajVar(QStringLiteral("Bakiye Değiştirildi !")));
        QCOMPARE(hucre(izgara(pencere), satir(pencere, "BLT-1002"), sutun("KALAN")), QStringLiteral("2,00"));
    }

    // From the previous-orders tab the window opens as a modal and hides ALINANSIPARIS. It shows
    // two lines because sekmedeSilinirVeDegisir deleted the FLT-2001 balance.
    void oncekiSiparislerdenAcilir()
    {
        QVERIFY(bayiOlarakGir());
        sekmeyeGec(m_form.get(), "sonceki");
        // Waits for the tab's task work before triggering the menu action.
        waitForTaskWork();
        int satirlar = -1;
        bool siparisSutunlari = true;
        ModalSenaryo senaryo({{QStringLiteral("bakiyeler"), ModalSenaryo::modalAcik("bakiyesiparisler"), [&] {
                                   QWidget* d = ModalSenaryo::modal();
                                   satirlar = izgara(d)->rowCount();
                                   siparisSutunlari = izgara(d)->isColumnVisible(sutun("ALINANSIPARIS"));
                                   bul<QPushButton>(d, "Button1")->click(); // "Kapat"
                               }}});
        tetikle(m_form.get(), "SipariBakiyeleriniz1");
        QVERIFY2(senaryo.tamamlandi(), qPrintable(senaryo.takilanAdim()));
        QCOMPARE(satirlar, 2);
        QVERIFY(!siparisSutunlari);
    }

    // A representative of type 2 opens a customer's balances from the reports and changes a price.
    void cariRaporundanFiyatDegisir()
    {
        // The type-2 user's stored session is copied and its FCARINO zeroed in the copy; the
        // account comes from the m_carino argument instead.
        TSonucBilgisi temsilci = *sunucu().storage().sessionFor(QString::fromLatin1(FixtureKullanicilari::tip2));
        taban().bilgisayarKimligi(QString::fromLatin1(FixtureKullanicilari::tip2));
        temsilci.FCARINO = 0;
        const auto bagOturumu = oturumluBaglanti(sunucu().port(), FixtureKullanicilari::tip2);
        ServerConnection& bag = *bagOturumu;
        QWidget sahip;
        bool buyuk = false, sutunlar = false;
        QString net, kdvDahil, fiyatSonra;
        int uyarilar = -1;
        bool uyaridaAcik = false;
        // The steps run in order: the balances window, the price dialog it opens, and the balances
        // window shown again after the change.
        ModalSenaryo senaryo({
            {QStringLiteral("bakiyeler"), ModalSenaryo::modalAcik("bakiyesiparisler"),
             [&] {
                 QWidget* d = ModalSenaryo::modal();
                 buyuk = d->isMaximized();
                 GridView* grid = izgara(d);
                 sutunlar = grid->isColumnVisible(sutun("ILKFIYAT")) && grid->isColumnVisible(sutun("ELDEKI")) &&
                            grid->isColumnVisible(sutun("VERILENSIPARIS")) && grid->isColumnVisible(sutun("DURUM")) &&
                            bul<QAction>(d, "F1")->isVisible();
                 tikla(grid, satir(d, "BLT-1001"));
                 // The price dialog is modal in its turn: opened after this step returns.
                 QTimer::singleShot(0, d, [d] { tetikle(d, "F1"); });
             }},
            {QStringLiteral("fiyat değiştir"), ModalSenaryo::modalAcik("fiyatdegistir"),
             [&] {
                 QWidget* d = ModalSenaryo::modal();
                 auto* fiyat = bul<QDoubleSpinBox>(d, "_fiyat");
                 auto* iskonto = bul<QDoubleSpinBox>(d, "_iskonto");
                 iskonto->setValue(100); // the whole price: refused here, the dialog stays
                 bul<QPushButton>(d, "Button1")->click();
                 uyarilar = kayit().mesajlar.size();
                 // Checked right after the click: exactly one warning, with the dialog still the
                 // open modal.
                 uyaridaAcik = ModalSenaryo::modal() == d;
                 // 200 less 25 % gives 150,00 net, and BLT-1001's 18 % tax makes 177,00.
                 fiyat->setValue(200);
                 iskonto->setValue(25);
                 net = etiket(d, "LBLNET");
                 kdvDahil = etiket(d, "LABELKDV");
                 bul<QPushButton>(d, "Button1")->click();
             }},
            {QStringLiteral("değişen bakiyeler"), ModalSenaryo::modalAcik("bakiyesiparisler"),
             [&] {
                 QWidget* d = ModalSenaryo::modal();
                 fiyatSonra = hucre(izgara(d), satir(d, "BLT-1001"), sutun("BIRIMFIYAT"));
                 qobject_cast<QDialog*>(d)->reject();
             }},
        });
        // The steps run while this call shows the window, so the scenario has finished when it
        // returns.
        Tbakiyesiparisler::CariBakiyeleri(&sahip, bag, temsilci, m_carino);
        QVERIFY2(senaryo.tamamlandi(), qPrintable(senaryo.takilanAdim()));
        QVERIFY(buyuk);
        QVERIFY(sutunlar);
        QCOMPARE(uyarilar, 1);
        QCOMPARE(kayit().mesajlar[0].text, QStringLiteral("İndirim Oranı 100'den küçük olmalıdır !"));
        QVERIFY(uyaridaAcik);
        QCOMPARE(net, QStringLiteral("150,00"));
        QCOMPARE(kdvDahil, QStringLiteral("177,00"));
        QCOMPARE(kayit().mesajlar.size(), 2);
        QCOMPARE(kayit().mesajlar[1].text, QStringLiteral("Fiyat Değiştirildi !"));
        QCOMPARE(kayit().mesajlar[1].source, MessageSource::StandardBox);
        QCOMPARE(fiyatSonra, QStringLiteral("200,00"));
        QCOMPARE(sunucuda("BLT-1001", "BIRIMFIYAT").toDouble(), 200.0);
        QCOMPARE(sunucuda("BLT-1001", "INDIRIMORANI1").toDouble(), 25.0);
        // ILKFIYAT keeps the first price of 100, while BIRIMFIYAT becomes 200, INDIRIMORANI1 25
        // and the net 150.
        QCOMPARE(sunucuda("BLT-1001", "ILKFIYAT").toDouble(), 100.0);
        QCOMPARE(sunucuda("BLT-1001", "NETBIRIMFIYAT").toDouble(), 150.0);
    }
};

QTEST_MAIN(TestBakiyeler)
#include "test_bakiyeler.moc"
