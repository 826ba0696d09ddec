// The information tabs against a real server: each loads when shown, fills its caption, and the
// statement carries the running balance with its side.

#include "app/Unit1.h"
#include "platform/tasks.h"
#include "platform/ui/grid_view.h"
#include "server/db/ordering_data.h"
#include "server/db/schema_history.h"
#include "server/server_process.h"
#include "support/pencere_testi.h"

#include <QSpinBox>
#include <QTest>

using namespace velmora;
using namespace onKapi;
using velmora::server::HistoryStore;
using velmora::server::Storage;

// Drives the main window's information tabs for a dealer who logs in again before each test,
// against a server that initTestCase seeds once with the order fixture, an account history and one
// new stock item. goster is the single way a test reaches a tab: it switches to the tab, waits
// until the grid is enabled and attached, then waits for pending task work, so row counts and
// cells are read only after the load has finished. Each test also checks that no message box was
// recorded while the tabs loaded.
class TestBilgiSekmeleri : public PencereTesti {
    Q_OBJECT

    // Shows the tab and waits until its grid is back from the load.
    GridView* goster(const char* sekme, const char* grid)
    {
        sekmeyeGec(m_form.get(), sekme);
        auto* g = bul<GridView>(m_form.get(), grid);
        // QTRY_VERIFY returns from the enclosing function on failure, which only compiles in a
        // void function; the lambda gives it one, and on failure goster still returns g while the
        // test is already marked failed.
        [&] { QTRY_VERIFY(g->isEnabled() && g->isAttached()); }();
        // The grid can be attached before its rows arrive, so the task work is awaited too.
        waitForTaskWork();
        return g;
    }

private slots:
    void initTestCase()
    {
        sunucuyuBaslat([](Storage& depo) {
            siparisFixtureKur(depo);
            // The dealer's account number; every statement row below is booked to it.
            const qint32 cari = depo.sessionFor(QString::fromLatin1(FixtureKullanicilari::bayi))->CARINO();
            // The statement: carried over 1.000,00, an invoice of 590,00, then collections that
            // bring the balance to exactly 0 and then to the credit side.
            HistoryStore gecmis(depo);
            const QDate gun(2026, 11, 2);
            // The first statement row: 1.000 carried over on the base day.
            gecmis.addOpeningBalance(cari, gun, 1000);
            velmora::server::Invoice fatura;
            fatura.account = cari;
            // One day later; one line of 500 with 18 percent VAT makes 500 × 1.18 = 590.
            fatura.date = gun.addDays(1);
            fatura.time = QStringLiteral("10:00");
            fatura.documentNo = QStringLiteral("FTR-1");
            velmora::server::InvoiceLine satir;
            satir.barcode = QStringLiteral("BLT-1001");
            satir.name = QStringLiteral("Fren Balatası Ön");
            satir.quantity = 1;
            satir.unitPrice = 500;
            satir.vat = 18;
            fatura.lines = {satir};
            gecmis.addInvoice(fatura);
            // Two collections on days +2 and +3, with document numbers THS-2 and THS-3: 1.590 −
            // 1.590 = 0, then 0 − 100 = −100.
            for (const auto& [gunSonra, tutar] : {std::pair{2, 1590.0}, std::pair{3, 100.0}}) {
                velmora::server::Collection tahsilat;
                tahsilat.account = cari;
                tahsilat.date = gun.addDays(gunSonra);
                tahsilat.time = QStringLiteral("11:00");
                tahsilat.documentNo = QStringLiteral("THS-%1").arg(gunSonra);
                // A single cash entry for the whole amount, dated the collection day.
                tahsilat.entries = {{QStringLiteral("Nakit"), tahsilat.date, tutar, QString(), QString()}};
                gecmis.addCollection(tahsilat);
            }
            // One new item besides the fixture's campaign filter.
            velmora::server::StockItem yeni;
            yeni.code = QStringLiteral("AMR-3001");
            yeni.name = QStringLiteral("Amortisör Ön");
            yeni.oem1 = QStringLiteral("OEM-AMR-3001");
            yeni.listPrice = 300;
            // The new-items tab is expected below to hold exactly this one row.
            yeni.isNew = true;
            velmora::server::addStockItem(depo, yeni);
        });
    }

    void init()
    {
        // Each test starts from a fresh dealer login, so tabs loaded by an earlier test do not
        // carry over.
        testeBasla(FixtureKullanicilari::bayi);
        QVERIFY(bayiOlarakGir());
    }

    void cleanup() { testiBitir(); }

    void cleanupTestCase() { sunucuyuKapat(); }

    void ekstreYuruyenBakiye()
    {
        GridView* cxGrid5 = goster("sccariekstre", "cxGrid5");
        const QString v = QStringLiteral("cxGridDBTableView4");
        // Opening balance, invoice and the two collections: four rows in date order.
        QCOMPARE(cxGrid5->rowCount(), 4);
        // By hand: 1.000 debit, +590 debit, -1.590 credit, -100 credit.
        const QStringList bakiye{QStringLiteral("1.000,00"), QStringLiteral("1.590,00"), QStringLiteral("0,00"),
                                 QStringLiteral("-100,00")};
        // The side follows the sign of the balance: B while positive, a blank at exactly 0, A once
        // negative.
        const QStringList taraf{QStringLiteral("B"), QStringLiteral("B"), QStringLiteral(" "), QStringLiteral("A")};
        for (int satir = 0; satir < 4; ++satir) {
            QCOMPARE(hucre(cxGrid5, satir, v + QStringLiteral("BAKIYE")), bakiye[satir]);
            QCOMPARE(hucre(cxGrid5, satir, v + QStringLiteral("D")), taraf[satir]);
        }
        // Debit total 1.000 + 590 = 1.590; credit total 1.590 + 100 = 1.690.
        QCOMPARE(cxGrid5->summaryText(v + QStringLiteral("BORC")), QStringLiteral("1.590,00"));
        QCOMPARE(cxGrid5->summaryText(v + QStringLiteral("ALACAK")), QStringLiteral("1.690,00"));
        QVERIFY(kayit().mesajlar.isEmpty());
    }

    void stokSekmeleriSayiliBaslik()
    {
        GridView* cxGrid6 = goster("syeniler", "cxGrid6");
        QCOMPARE(cxGrid6->rowCount(), 1);
        // The caption is prefixed with the loaded row count and "=".
        QCOMPARE(sekmeBasligi(m_form.get(), "syeniler"), QStringLiteral("1=Yeni Stoklar"));
        GridView* cxkampanyali = goster("skampanyali", "cxkampanyali");
        QCOMPARE(cxkampanyali->rowCount(), 1);
        QCOMPARE(sekmeBasligi(m_form.get(), "skampanyali"), QStringLiteral("1=Kampanyalı"));
        // The fixture's campaign item is the oil filter, so it is the tab's only row.
        QCOMPARE(hucre(cxkampanyali, 0, QStringLiteral("cxGridDBTableViewkampanyaliADI")),
                 QStringLiteral("Yağ Filtresi"));

        // A double click on a campaign row opens the stock line dialog for it.
        ModalSenaryo senaryo({ModalSenaryo::pencereyiKapat("stokayarinti")});
        // The scenario is armed before the double click because the dialog is modal; its step
        // closes the dialog so the click returns, and takilanAdim names the step that never ran.
        ciftTikla(cxkampanyali, 0);
        QVERIFY2(senaryo.tamamlandi(), qPrintable(senaryo.takilanAdim()));
        QVERIFY(kayit().mesajlar.isEmpty());
    }

    void oncekiSiparislerVeDuyurular()
    {
        GridView* cxGrid3 = goster("sonceki", "cxGrid3");
        // Both note columns open 200 pixels wide.
        QCOMPARE(cxGrid3->columnWidth(QStringLiteral("cxGridDBTableView2VERENINNOTU")), 200);
        QCOMPARE(cxGrid3->columnWidth(QStringLiteral("cxGridDBTableView2ALANNOTU")), 200);
        GridView* cxGridduyuru = goster("sTabSheetduyuru", "cxGridduyuru");
        // The fixture holds no announcements, so the tab loads empty without raising a message.
        QCOMPARE(cxGridduyuru->rowCount(), 0);
        QVERIFY(kayit().mesajlar.isEmpty());
    }
};

QTEST_MAIN(TestBilgiSekmeleri)
#include "test_bilgi_sekmeleri.moc"
