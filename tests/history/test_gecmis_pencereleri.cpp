// The history windows against a real server: a previous order's detail, the document behind a
// statement row, and the order lines of the customer or of one item, driven through the main
// window's grids and actions.

#include "app/Unit1.h"
#include "platform/tasks.h"
#include "platform/ui/file_dialogs.h"
#include "platform/ui/grid_view.h"
#include "platform/xls_read_back.h"
#include "remote/proxim.h"
#include "rules/number_format.h"
#include "rules/siparis_kurallari.h"
#include "server/db/ordering_data.h"
#include "server/db/schema_history.h"
#include "server/server_process.h"
#include "support/pencere_testi.h"

#include <QAction>
#include <QDialog>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace velmora;
using namespace onKapi;
using velmora::server::HistoryStore;
using velmora::server::Storage;

namespace {

// Object names of the key columns used to find a row: the previous-orders grid's IDNO, the
// statement grid's EVRAK and the stock grid's BARKOD.
const QString kOncekiIdno = QStringLiteral("cxGridDBTableView2IDNO");
const QString kEkstreEvrak = QStringLiteral("cxGridDBTableView4EVRAK");
const QString kStokBarkod = QStringLiteral("cxGrid1DBTableView1BARKOD");
// The leading and trailing spaces are deliberate: siparisAyrintisi expects this exact text in the
// "_bizim" box, so the detail window must not trim the seller's note.
const char kSaticiNotu[] = "  Kampanya fiyatı uygulandı  ";
// The exact text of the single message baglantiYoksaAyrintiAcilmaz expects once the server is
// stopped.
const char kBaglantiMesaji[] = "Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!";

// Formats an amount with kAmountFormat, so that expected values can be compared as strings with
// the window labels' texts.
QString tutar(double d)
{
    return formatNumber(d, QString::fromLatin1(kAmountFormat));
}

// Ids returned by the fixture for its three items and its cargo company; siparisVer uses them to
// fill the basket and to send the order.
struct Stoklar {
    qint32 balata = 0;   // 18 %
    qint32 filtre = 0;   // 18 %
    qint32 antifriz = 0; // 20 %
    qint32 kargoFirmasi = 0;
};

// Dealer and representative of one account, three items at two tax rates, what an order needs,
// and the account's statement: an invoice at both rates, a collection, a payment, a carry-over.
void gecmisFixtureKur(Storage& depo, Stoklar& stoklar)
{
    // The login fixture must come first, because the account number is read from the dealer
    // session it creates.
    girisFixtureKur(depo);
    const qint32 carino = depo.sessionFor(QString::fromLatin1(FixtureKullanicilari::bayi))->CARINO();
    const qint32 marka = server::addBrand(depo, QStringLiteral("Vaxtor"));
    // Each item gets "OEM-" plus its code as OEM number, the one brand and 40 on hand; the id from
    // addStockItem is returned.
    auto urun = [&](const char* kod, const char* ad, double fiyat, double kdv) {
        server::StockItem s;
        s.code = QString::fromUtf8(kod);
        s.name = QString::fromUtf8(ad);
        s.oemNo = QStringLiteral("OEM-") + s.code;
        s.brand = marka;
        s.vat = kdv;
        s.listPrice = fiyat;
        s.onHand = 40;
        return server::addStockItem(depo, s);
    };
    stoklar.balata = urun("BLT-1002", "Fren Balatası Arka", 80.0, 18);
    stoklar.filtre = urun("FLT-2001", "Yağ Filtresi", 50.0, 18);
    stoklar.antifriz = urun("ANT-3001", "Antifriz 1 Lt", 33.33, 20);
    server::setCustomerDiscounts(depo, carino, 0, {20, 0, 0, 0});
    // Delivery kind 1 and cargo kind 1 are the ids siparisVer passes to SiparisKaydet, so these
    // names are what the order detail's footer labels must show.
    server::addDeliveryKind(depo, 1, QStringLiteral("Kargo"));
    server::addCargoKind(depo, 1, QStringLiteral("Alıcı Ödemeli"));
    stoklar.kargoFirmasi = server::addCargoCompany(depo, QStringLiteral("Hızlı Kargo"), QString(), {1});

    // The statement documents are written straight into storage rather than through the client;
    // each becomes a row that ekstreHareketi finds by its document number.
    HistoryStore gecmis(depo);
    server::Invoice fatura;
    fatura.account = carino;
    fatura.date = QDate(2026, 3, 2);
    fatura.time = QStringLiteral("10:15");
    fatura.documentNo = QStringLiteral("SF-000123");
    fatura.termDays = 30;
    fatura.representative = QStringLiteral("Kemal Aydın");
    // The invoice has two lines, at 18 % and 20 %, so its detail grid is expected to hold 2 rows.
    server::InvoiceLine balata;
    balata.barcode = QStringLiteral("BLT-1002");
    balata.oemNo = QStringLiteral("OEM-BLT-1002");
    balata.name = QStringLiteral("Fren Balatası Arka");
    balata.quantity = 12;
    balata.unitPrice = 80;
    balata.discount1 = 20;
    balata.discount2 = 5;
    balata.vat = 18;
    server::InvoiceLine antifriz;
    antifriz.barcode = QStringLiteral("ANT-3001");
    antifriz.oemNo = QStringLiteral("OEM-ANT-3001");
    antifriz.name = QStringLiteral("Antifriz 1 Lt");
    antifriz.quantity = 7;
    antifriz.unitPrice = 33.33;
    antifriz.discount1 = 10;
    antifriz.expense = 2.5;
    antifriz.vat = 20;
    fatura.lines = {balata, antifriz};
    gecmis.addInvoice(fatura);

    server::Collection tahsilat;
    tahsilat.account = carino;
    tahsilat.date = QDate(2026, 3, 10);
    tahsilat.time = QStringLiteral("14:00");
    tahsilat.documentNo = QStringLiteral("TH-0042");
    // Two entries give the collection's detail 2 rows; the payment below has one entry and so 1
    // row.
    tahsilat.entries = {
        {QStringLiteral("Nakit"), QDate(2026, 3, 10), 1000, QStringLiteral("Peşin"), QString()},
        {QStringLiteral("Çek"), QDate(2026, 5, 10), 2500.75, QStringLiteral("Vadeli"), QStringLiteral("CK-77")}};
    gecmis.addCollection(tahsilat);
    server::Collection tediye;
    tediye.account = carino;
    // Although flagged as a payment, this document opens the same "ayrinti_tahsilat" window as the
    // collection.
    tediye.payment = true;
    tediye.date = QDate(2026, 3, 12);
    tediye.documentNo = QStringLiteral("TD-0007");
    tediye.entries = {{QStringLiteral("Havale/EFT"), QDate(2026, 3, 12), 150, QStringLiteral("İade"), QString()}};
    gecmis.addCollection(tediye);
    // The carry-over appears in the statement as the "DEVİR" row, which ekstreHareketi expects to
    // open no window.
    gecmis.addOpeningBalance(carino, QDate(2026, 1, 1), 500);
}

// A modal window as the test saw it before closing it.
struct GorulenPencere {
    QString ad;
    QString baslik;
    // Stays -1 when the window has no GridView, and also when no window opens at all.
    int satirlar = -1;
    QMap<QString, QString> etiketler; // label object name -> text
    // Texts of the "_sizin" and "_bizim" boxes; each stays empty when its box is missing.
    QString sizin, bizim;
};

// Runs `ac`; a modal window it opens is recorded (and read by `oku`), then closed.
GorulenPencere modalGor(const std::function<void()>& ac, const std::function<void(QWidget*)>& oku = {})
{
    GorulenPencere g;
    // A single step that waits for any modal window; when `ac` opens none, the step never runs and
    // every field keeps its default, so tests check for an empty `ad` to assert that nothing
    // opened.
    ModalSenaryo senaryo({{QStringLiteral("pencere"), [] { return ModalSenaryo::modal() != nullptr; },
                           [&] {
                               QWidget* d = ModalSenaryo::modal();
                               g.ad = d->objectName();
                               g.baslik = d->windowTitle();
                               // Only the first GridView that findChild returns is counted.
                               if (auto* grid = d->findChild<GridView*>(); grid)
                                   g.satirlar = grid->rowCount();
                               // Labels without an object name are skipped, since the object name
                               // is the map key.
                               for (QLabel* l : d->findChildren<QLabel*>())
                                   if (!l->objectName().isEmpty())
                                       g.etiketler[l->objectName()] = l->text();
                               if (auto* k = d->findChild<QPlainTextEdit*>(QStringLiteral("_sizin")))
                                   g.sizin = k->toPlainText();
                               if (auto* k = d->findChild<QPlainTextEdit*>(QStringLiteral("_bizim")))
                                   g.bizim = k->toPlainText();
                               if (oku)
                                   oku(d);
                               // Rejecting ends the dialog's event loop, which lets `ac` return to
                               // this function.
                               qobject_cast<QDialog*>(d)->reject();
                           }}});
    // The scenario is built before `ac` runs, so the step is already waiting when the window
    // opens.
    ac();
    return g;
}

} // namespace

// One server with its fixture and two orders is set up in initTestCase, and every test then starts
// the program and logs in afresh. Qt runs the slots in the order they are declared, so
// baglantiYoksaAyrintiAcilmaz, which stops the server, is declared last.
class TestGecmisPencereleri : public PencereTesti {
    Q_OBJECT

    Stoklar m_stoklar;
    qint32 m_carino = 0;
    qint32 m_karisik = 0; // order of 18 % and 20 % lines, with both notes
    qint32 m_tekOran = 0; // order of 18 % lines, a blank seller's note
    // Basket totals keyed by order IDNO, recorded just before each order was sent; they are the
    // expected values for the detail window's total labels.
    QHash<qint32, SepetToplamlari> m_sepettekiToplamlar;

    // Opens a new connection to the test server on its port, logged in as the dealer.
    std::unique_ptr<ServerConnection> baglan() { return oturumluBaglanti(sunucu().port(), FixtureKullanicilari::bayi); }

    // Puts the lines in the dealer's basket, notes the basket's totals, and sends the order.
    qint32 siparisVer(const QVector<QPair<qint32, double>>& satirlar, const QString& mesaj)
    {
        const TSonucBilgisi bayi = *sunucu().storage().sessionFor(QString::fromLatin1(FixtureKullanicilari::bayi));
        auto b = baglan();
        TServerMethods1Client proxy(*b);
        // Any SepetEkle2 result other than 1 makes the whole order return 0, and initTestCase's
        // QVERIFY then fails.
        for (const auto& [stok, miktar] : satirlar)
            if (proxy.SepetEkle2(kopyasi(bayi), m_carino, stok, {}, {}, miktar, 0, 0, 0, bayi.Sirano(), 0, 0, 0, 0) !=
                1)
                return 0;
        // The basket is read before SiparisKaydet, so the recorded totals are what it held when
        // the order was sent.
        const Table sepet = *proxy.SepetVer2(m_carino);
        QVector<SepetSatiri> sepetSatirlari;
        // Each row keeps only SEC, TUTAR, INDIRIMTUTAR and KDV, the values that sepetToplamlari
        // needs.
        for (const auto& r : sepet.rows)
            sepetSatirlari.append({r[sepet.columnIndex(QStringLiteral("SEC"))].toInt(),
                                   r[sepet.columnIndex(QStringLiteral("TUTAR"))].toDouble(),
                                   r[sepet.columnIndex(QStringLiteral("INDIRIMTUTAR"))].toDouble(),
                                   r[sepet.columnIndex(QStringLiteral("KDV"))].toDouble()});
        // The 1, 1 are the delivery and cargo kinds added by the fixture; `mesaj` is the
        // customer's note that the detail later shows in "_sizin".
        if (!proxy.SiparisKaydet(kopyasi(bayi), m_carino, 1, 1, mesaj, bayi.Sirano(), m_stoklar.kargoFirmasi))
            return 0;
        // The new order is taken to be the one with the largest IDNO, which holds because orders
        // are placed one at a time on a fresh fixture; initTestCase relies on this when it checks
        // m_tekOran > m_karisik.
        const Table onceki = *proxy.OncekiSiparisler(m_carino);
        qint32 idno = 0;
        for (const auto& r : onceki.rows)
            idno = std::max(idno, r[onceki.columnIndex(QStringLiteral("IDNO"))].toInt());
        m_sepettekiToplamlar[idno] = sepetToplamlari(sepetSatirlari);
        return idno;
    }

    // The representative's login also closes the "seccari" account chooser. `takilan` reports a
    // scenario step that failed, and the messages recorded during start-up are cleared so each
    // test counts only its own.
    void girisYap(const char* bilgisayar)
    {
        taban().bilgisayarKimligi(QString::fromLatin1(bilgisayar));
        const bool temsilci = QByteArray(bilgisayar) == FixtureKullanicilari::temsilci;
        QVector<ModalSenaryo::Adim> adimlar{ModalSenaryo::girisiDoldur(
            temsilci ? QStringLiteral("TEMSILCI") : QStringLiteral("BAYI"), QStringLiteral("1234"))};
        if (temsilci)
            adimlar.append(ModalSenaryo::pencereyiKapat("seccari", true));
        QString takilan;
        m_form = programiBaslat(kayit(), adimlar, QSize(1400, 800), &takilan);
        QVERIFY2(takilan.isEmpty(), qPrintable(takilan));
        QVERIFY(m_form);
        kayit().mesajlar.clear();
    }

    // Shows the tab, waits for its grid to load, and focuses the row whose cell reads `metin`.
    GridView* satiraGit(const char* sekme, const char* grid, const QString& sutun, const QString& metin, int* satir)
    {
        sekmeyeGec(m_form.get(), sekme);
        auto* g = w<GridView>(grid);
        // QTRY_VERIFY returns on failure, which a function returning a pointer cannot do, so it
        // runs inside a void lambda; QTest still records the failure.
        [&] { QTRY_VERIFY(g->isEnabled() && g->isAttached() && g->rowCount() > 0); }();
        *satir = satirBul(g, sutun, metin);
        if (*satir >= 0)
            tikla(g, *satir);
        return g;
    }

private slots:
    void initTestCase()
    {
        // If the server did not start, the orders are not placed.
        sunucuyuBaslat([this](Storage& depo) { gecmisFixtureKur(depo, m_stoklar); });
        if (!sunucu().isRunning())
            return;
        m_carino = sunucu().storage().sessionFor(QString::fromLatin1(FixtureKullanicilari::bayi))->CARINO();

        // The mixed order holds 3 brake pads at 18 % and 7 antifreeze at 20 %; the single-rate
        // order holds 2 oil filters.
        m_karisik = siparisVer({{m_stoklar.balata, 3}, {m_stoklar.antifriz, 7}}, QStringLiteral("Acil lazım"));
        m_tekOran = siparisVer({{m_stoklar.filtre, 2}}, QStringLiteral("Öğlene kadar"));
        QVERIFY(m_karisik > 0 && m_tekOran > m_karisik);
        // The mixed order's tax by rate differs from a tax of 18 % on the whole net.
        const SepetToplamlari& k = m_sepettekiToplamlar[m_karisik];
        // If the tax equalled 18 % of the whole net, a window that applied one rate to everything
        // would still pass; this check shows the fixture really tells the two cases apart.
        QVERIFY(k.vergi != IkiHaneYuvarla(k.araToplam * 1.18) - k.araToplam);

        HistoryStore gecmis(sunucu().storage());
        // The notes are set after ordering. The mixed order gets an order note and a spaced
        // seller's note, while the other gets only a seller's note of blanks, which must show as
        // nothing.
        gecmis.setOrderNote(m_karisik, QStringLiteral("Depoya iletildi"));
        gecmis.setSellerNote(m_karisik, QString::fromUtf8(kSaticiNotu));
        gecmis.setSellerNote(m_tekOran, QStringLiteral("   "));
    }

    void init() { testeBasla(); }

    void cleanup() { testiBitir(); }

    void cleanupTestCase() { sunucuyuKapat(); }

    // Both ways of opening must reach the same window: the mixed order through action S1, the
    // single-rate order by a double click on its row.
    void siparisAyrintisi_data()
    {
        QTest::addColumn<bool>("karisik");
        QTest::addColumn<bool>("ciftTik");
        QTest::newRow("18 % ve 20 %, Siparişi İncele") << true << false;
        QTest::newRow("yalnız 18 %, çift tık") << false << true;
    }
    void siparisAyrintisi()
    {
        QFETCH(bool, karisik);
        QFETCH(bool, ciftTik);
        const qint32 idno = karisik ? m_karisik : m_tekOran;
        girisYap(FixtureKullanicilari::bayi);
        int satir = -1;
        // Goes to the previous-orders tab and focuses the row whose IDNO is the order under test.
        GridView* cxGrid3 = satiraGit("sonceki", "cxGrid3", kOncekiIdno, QString::number(idno), &satir);
        QVERIFY(satir >= 0);

        const GorulenPencere g = modalGor([&] { ciftTik ? ciftTikla(cxGrid3, satir) : tetikle(m_form.get(), "S1"); });
        QCOMPARE(g.ad, QStringLiteral("ayrinti_siparis"));
        QCOMPARE(g.baslik, QStringLiteral("Sipariş Ayrıntısı"));
        // One grid row per order line: 2 for the mixed order, 1 for the single-rate order.
        QCOMPARE(g.satirlar, karisik ? 2 : 1);

        // The totals are the basket's when it was sent, and the previous-orders grid's amount.
        const SepetToplamlari& s = m_sepettekiToplamlar[idno];
        // Labels are compared as formatted text, so the window must use the same amount format as
        // tutar.
        QCOMPARE(g.etiketler["aratoplaml"], tutar(s.toplam));
        QCOMPARE(g.etiketler["indiriml"], tutar(s.indirim));
        QCOMPARE(g.etiketler["nettutarl"], tutar(s.araToplam));
        QCOMPARE(g.etiketler["vergil"], tutar(s.vergi));
        QCOMPARE(g.etiketler["geneltoplaml"], tutar(s.genelToplam));
        auto b = baglan();
        TServerMethods1Client proxy(*b);
        const Table onceki = *proxy.OncekiSiparisler(m_carino);
        // Only the row of this order is compared: its TUTAR in the previous-orders list must equal
        // the basket's grand total.
        for (const auto& r : onceki.rows)
            if (r[onceki.columnIndex(QStringLiteral("IDNO"))].toInt() == idno)
                QCOMPARE(r[onceki.columnIndex(QStringLiteral("TUTAR"))].toDouble(), s.genelToplam);

        // The footer as the server stored it; the seller's note only when it is not blank.
        QCOMPARE(g.etiketler["_teslimcinsi"], QStringLiteral("Kargo"));
        QCOMPARE(g.etiketler["_kargocinsi"], QStringLiteral("Alıcı Ödemeli"));
        QCOMPARE(g.etiketler["_kargo"], QStringLiteral("Hızlı Kargo"));
        QCOMPARE(g.etiketler["_veren"], QStringLiteral("BAYI"));
        // The status label must match what SiparisAytintisiDip reports for this order.
        QCOMPARE(g.etiketler["_sipdurun"], proxy.SiparisAytintisiDip(0, idno)->Durumu());
        QVERIFY(!g.etiketler["_sipdurun"].isEmpty());
        QCOMPARE(g.sizin, karisik ? QStringLiteral("Acil lazım") : QStringLiteral("Öğlene kadar"));
        // For the mixed order: the order note, a dashed line, a "Satıcı Notu:" heading, then the
        // seller's note with its spaces kept. The other order has no order note and a blank
        // seller's note, so its box is expected to be empty.
        QCOMPARE(g.bizim, karisik ? QStringLiteral("Depoya iletildi\n----------------------\nSatıcı Notu:\n") +
                                        QString::fromUtf8(kSaticiNotu)
                                  : QString());
        // No message box may appear while the detail opens.
        QVERIFY(kayit().mesajlar.isEmpty());
    }

    void siparisAyrintisiExceleKaydedilir()
    {
        girisYap(FixtureKullanicilari::bayi);
        int satir = -1;
        satiraGit("sonceki", "cxGrid3", kOncekiIdno, QString::number(m_karisik), &satir);
        QVERIFY(satir >= 0);
        // The path has no extension; the file is read back at this path plus ".xls", so the save
        // code adds the extension itself.
        const QString yol = taban().klasor.filePath(QStringLiteral("siparis"));
        QString filtre;
        // The hook stands in for the save dialog: it records the filter offered and answers with
        // `yol`.
        setSaveFileHook([&](const QString&, const QString& f) {
            filtre = f;
            return yol;
        });
        // Button2 is clicked inside the open detail window, before modalGor rejects it.
        modalGor([&] { tetikle(m_form.get(), "S1"); }, [](QWidget* d) { bul<QPushButton>(d, "Button2")->click(); });
        QCOMPARE(filtre, QStringLiteral("Excel (*.xls)"));

        // readXlsBack reports a failure under "error"; otherwise it returns the sheet under
        // "rows".
        const QJsonObject okunan = readXlsBack(yol + QStringLiteral(".xls"));
        QVERIFY2(!okunan.contains(QStringLiteral("error")), qPrintable(okunan[QStringLiteral("error")].toString()));
        const QJsonArray satirlar = okunan[QStringLiteral("rows")].toArray();
        // A header row plus the mixed order's two lines.
        QCOMPARE(satirlar.size(), 3);
        const QJsonArray basliklar = satirlar[0].toArray();
        // Each cell is an array whose element 1 holds the value. The column is found by comparing
        // the header row's captions, and an empty array comes back when no caption matches.
        auto hucre = [&](int s, const char* baslik) {
            for (int i = 0; i < basliklar.size(); ++i)
                if (basliklar[i].toArray()[1].toString() == QString::fromUtf8(baslik))
                    return satirlar[s].toArray()[i].toArray();
            return QJsonArray();
        };
        QCOMPARE(hucre(2, "Stok Açıklama")[1].toString(), QStringLiteral("Antifriz 1 Lt"));
        QCOMPARE(hucre(2, "Miktar")[0].toInt(), 2); // a number cell
        QCOMPARE(hucre(2, "Miktar")[1].toDouble(), 7.0);
        QCOMPARE(hucre(2, "KDV")[1].toDouble(), 20.0);
        QCOMPARE(hucre(1, "KDV")[1].toDouble(), 18.0);
        // The two line amounts must add up to the basket's total before discounts; for example, 3
        // × 80 plus 7 × 33.33 before any discount.
        QCOMPARE(hucre(1, "Tutar")[1].toDouble() + hucre(2, "Tutar")[1].toDouble(),
                 m_sepettekiToplamlar[m_karisik].toplam);
    }

    // One row per statement document; the carry-over row expects no window, so the name is empty
    // and the row count is -1.
    void ekstreHareketi_data()
    {
        QTest::addColumn<QString>("evrak");
        QTest::addColumn<bool>("ciftTik");
        QTest::addColumn<QString>("pencere");
        QTest::addColumn<int>("satirlar");
        QTest::newRow("satış faturası") << QStringLiteral("SF-000123") << false << QStringLiteral("ayrinti_fatura")
                                        << 2;
        QTest::newRow("tahsilat, çift tık")
            << QStringLiteral("TH-0042") << true << QStringLiteral("ayrinti_tahsilat") << 2;
        QTest::newRow("tediye") << QStringLiteral("TD-0007") << false << QStringLiteral("ayrinti_tahsilat") << 1;
        QTest::newRow("devir açılmaz") << QStringLiteral("DEVİR") << true << QString() << -1;
    }
    void ekstreHareketi()
    {
        QFETCH(QString, evrak);
        QFETCH(bool, ciftTik);
        QFETCH(QString, pencere);
        QFETCH(int, satirlar);
        girisYap(FixtureKullanicilari::bayi);
        int satir = -1;
        // Goes to the statement tab and focuses the row whose EVRAK column reads `evrak`.
        GridView* cxGrid5 = satiraGit("sccariekstre", "cxGrid5", kEkstreEvrak, evrak, &satir);
        QVERIFY(satir >= 0);

        QStringList basliklar;
        // Records the captions of cxGrid2's visible columns in display order; for the carry-over
        // row no window opens, so this never runs.
        const GorulenPencere g = modalGor([&] { ciftTik ? ciftTikla(cxGrid5, satir) : tetikle(m_form.get(), "H1"); },
                                          [&](QWidget* d) {
                                              auto* grid = bul<GridView>(d, "cxGrid2");
                                              for (const QString& sutun : grid->visibleColumns())
                                                  basliklar << grid->columns()[grid->columnIndex(sutun)].caption;
                                          });
        QCOMPARE(g.ad, pencere);
        QCOMPARE(g.satirlar, satirlar);
        // Collections and payments share one window with the same six columns.
        if (pencere == QLatin1String("ayrinti_tahsilat")) {
            QCOMPARE(g.baslik, QStringLiteral("Evrak Ayrıntı"));
            QCOMPARE(basliklar, QStringList({"Tarih", "Türü", "Cins", "Vade", "Tutar", "Açıklama"}));
        }
        if (pencere == QLatin1String("ayrinti_fatura")) {
            QCOMPARE(g.baslik, QStringLiteral("Evrak Ayrıntısı"));
            QCOMPARE(basliklar.first(), QStringLiteral("Oem No"));
            // The server's totals as they come, and the header of the first line.
            auto b = baglan();
            TServerMethods1Client proxy(*b);
            // The invoice's IDNO is looked up through its statement row, by document number.
            const Table ekstre = *proxy.CariEkstreVer(m_carino);
            qint32 idno = 0;
            for (const auto& r : ekstre.rows)
                if (r[ekstre.columnIndex(QStringLiteral("EVRAK"))].toString() == evrak)
                    idno = r[ekstre.columnIndex(QStringLiteral("IDNO"))].toInt();
            // FaturaAltGetir must give one totals row; each label must show the matching field in
            // the amount format.
            const Table alt = *proxy.FaturaAltGetir(idno);
            QCOMPARE(alt.rows.size(), 1);
            auto deger = [&](const char* alan) {
                return tutar(alt.rows[0][alt.columnIndex(QLatin1String(alan))].toDouble());
            };
            QCOMPARE(g.etiketler["aratoplaml"], deger("TOPLAM"));
            QCOMPARE(g.etiketler["indiriml"], deger("TOPLAMINDIRIM"));
            QCOMPARE(g.etiketler["nettutarl"], deger("MATRAH"));
            QCOMPARE(g.etiketler["vergil"], deger("KDVTUTAR"));
            QCOMPARE(g.etiketler["geneltoplaml"], deger("KDVDAHIL"));
            // Rules out a pass in which both the labels and the server's totals are zero.
            QVERIFY(g.etiketler["geneltoplaml"] != tutar(0));
            QCOMPARE(g.etiketler["_evrakno"], QStringLiteral("SF-000123"));
            QCOMPARE(g.etiketler["_saticiadi"], QStringLiteral("Kemal Aydın"));
            // Term days are shown as a plain integer, without the amount format.
            QCOMPARE(g.etiketler["_vadegun"], QStringLiteral("30"));
            QCOMPARE(g.etiketler["_evrakcinsi"], QStringLiteral("Satış Faturası"));
            // Only the year is checked, so the test does not depend on the date format in use.
            QVERIFY2(g.etiketler["_tarih"].contains(QStringLiteral("2026")), qPrintable(g.etiketler["_tarih"]));
        }
        QVERIFY(kayit().mesajlar.isEmpty());
    }

    // Durum and Eldeki must be both visible and offered in the column chooser only for the
    // representative.
    void tumSiparisler_data()
    {
        QTest::addColumn<QByteArray>("bilgisayar");
        QTest::addColumn<QString>("stok"); // searched and focused for "Siparişleri Göster"; empty: "Tüm Siparişler"
        QTest::addColumn<int>("satirlar");
        QTest::addColumn<bool>("durum");  // "Durum" shown and offered
        QTest::addColumn<bool>("eldeki"); // "Eldeki" shown and offered
        const QByteArray bayi(FixtureKullanicilari::bayi);
        // Both orders together contain three lines, one for each item; ANT-3001 occurs only in the
        // mixed order, hence 1 row in the next case.
        QTest::newRow("bayi, Tüm Siparişler") << bayi << QString() << 3 << false << false;
        QTest::newRow("bayi, Siparişleri Göster") << bayi << QStringLiteral("ANT-3001") << 1 << false << false;
        QTest::newRow("temsilci, Tüm Siparişler")
            << QByteArray(FixtureKullanicilari::temsilci) << QString() << 3 << true << true;
    }
    void tumSiparisler()
    {
        QFETCH(QByteArray, bilgisayar);
        QFETCH(QString, stok);
        QFETCH(int, satirlar);
        QFETCH(bool, durum);
        QFETCH(bool, eldeki);
        girisYap(bilgisayar.constData());
        std::function<void()> ac;
        // Searches the item code, waits until the search box is enabled again, which marks the
        // search as finished, then focuses the item's row so that S3 opens only that item's
        // orders.
        if (!stok.isEmpty()) {
            auto* araedit = w<QLineEdit>("araedit");
            araedit->setText(stok);
            QTest::keyClick(araedit, Qt::Key_Return);
            QTRY_VERIFY(araedit->isEnabled());
            auto* cxGrid1 = w<GridView>("cxGrid1");
            const int satir = satirBul(cxGrid1, kStokBarkod, stok);
            QVERIFY(satir >= 0);
            tikla(cxGrid1, satir);
            ac = [&] { tetikle(m_form.get(), "S3"); };
        } else {
            // Without an item, T1 opens every order line of the account from the previous-orders
            // tab.
            sekmeyeGec(m_form.get(), "sonceki");
            ac = [&] { tetikle(m_form.get(), "T1"); };
        }

        QStringList barkodlar, sunulanlar;
        bool durumGorunur = false, eldekiGorunur = false;
        // Reads the barcode of each row, the visibility of Durum and Eldeki, and the texts in the
        // grid's column chooser menu, which the unique_ptr deletes afterwards.
        const GorulenPencere g = modalGor(ac, [&](QWidget* d) {
            auto* grid = bul<GridView>(d, "cxGrid1");
            for (int r = 0; r < grid->rowCount(); ++r)
                barkodlar << hucre(grid, r, QStringLiteral("cxGridDBTableView1BARKOD"));
            durumGorunur = grid->isColumnVisible(QStringLiteral("cxGridDBTableView1DURUM"));
            eldekiGorunur = grid->isColumnVisible(QStringLiteral("cxGridDBTableView1ELDEKI"));
            std::unique_ptr<QMenu> secici(grid->createColumnChooserMenu());
            for (const QAction* a : secici->actions())
                sunulanlar << a->text();
        });
        QCOMPARE(g.ad, QStringLiteral("tumsiparisler"));
        QCOMPARE(g.baslik, QStringLiteral("Sipariş Hareketleri"));
        QCOMPARE(g.satirlar, satirlar);
        if (!stok.isEmpty())
            QCOMPARE(barkodlar, QStringList{stok});
        else
            QCOMPARE(QSet<QString>(barkodlar.begin(), barkodlar.end()),
                     (QSet<QString>{"BLT-1002", "ANT-3001", "FLT-2001"}));
        QCOMPARE(durumGorunur, durum);
        QCOMPARE(sunulanlar.contains(QStringLiteral("Durum")), durum);
        QCOMPARE(eldekiGorunur, eldeki);
        QCOMPARE(sunulanlar.contains(QStringLiteral("Eldeki")), eldeki);
        // In every case Marka is offered and İlk Fiyat is not.
        QVERIFY(sunulanlar.contains(QStringLiteral("Marka")));
        QVERIFY(!sunulanlar.contains(QStringLiteral("İlk Fiyat")));
    }

    void bosStokListesindenAcilmaz()
    {
        girisYap(FixtureKullanicilari::bayi);
        // Right after login nothing has been searched, so the stock grid is empty; S3 with no
        // focused item must open no window and show no message.
        QCOMPARE(w<GridView>("cxGrid1")->rowCount(), 0);
        const GorulenPencere g = modalGor([&] { tetikle(m_form.get(), "S3"); });
        QVERIFY2(g.ad.isEmpty(), qPrintable(g.ad));
        QVERIFY(kayit().mesajlar.isEmpty());
    }

    // Runs last: stops the server. The detail whose lines cannot be loaded shows the connection
    // message once and opens no window.
    void baglantiYoksaAyrintiAcilmaz()
    {
        girisYap(FixtureKullanicilari::bayi);
        int satir = -1;
        satiraGit("sonceki", "cxGrid3", kOncekiIdno, QString::number(m_karisik), &satir);
        QVERIFY(satir >= 0);
        // Stopping must succeed; the previous-orders grid is already loaded, so the detail's own
        // load of its lines is the call that fails.
        QVERIFY(sunucu().stop());
        const GorulenPencere g = modalGor([&] { tetikle(m_form.get(), "S1"); });
        QVERIFY2(g.ad.isEmpty(), qPrintable(g.ad));
        // Exactly one message, not one per failed request.
        QCOMPARE(kayit().mesajlar.size(), 1);
        QCOMPARE(kayit().mesajlar[0].text, QString::fromUtf8(kBaglantiMesaji));
    }
};

// The .moc include is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestGecmisPencereleri)
#include "test_gecmis_pencereleri.moc"
