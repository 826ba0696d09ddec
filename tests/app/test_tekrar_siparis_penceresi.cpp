// Reorder against a real server: an earlier order taken again from the previous-orders tab, the
// order detail and the balances, previewed with the ordered price and quantity beside today's,
// the differences named, and the lines put into the basket at today's pack quantities.

#include "app/Unit1.h"
#include "platform/ui/grid_view.h"
#include "remote/proxim.h"
#include "server/db/ordering_data.h"
#include "server/server_process.h"
#include "support/pencere_testi.h"

#include <QDialog>
#include <QPushButton>
#include <QTest>

using namespace velmora;
using namespace onKapi;
using velmora::server::Storage;

namespace {

// Gives the quick-order grid's column name for a field; for example, sutun("FARK") gives
// "hizliViewFARK".
QString sutun(const char* alan)
{
    return QStringLiteral("hizliView") + QLatin1String(alan);
}

} // namespace

class TestTekrarSiparisPenceresi : public PencereTesti {
    Q_OBJECT

    qint32 m_carino = 0;
    // The dealer number and the earlier order's IDNO are both set once in initTestCase and used by
    // every test.
    qint32 m_idno = 0;

    // The basket as the database holds it: code -> quantity.
    QMap<QString, double> sepet()
    {
        // Reads only this dealer's basket rows. Keying by code makes the comparison independent of
        // row order.
        return sunucu().storage().read([&](QSqlDatabase& db) {
            QMap<QString, double> satirlar;
            QSqlQuery q =
                Storage::run(db, QStringLiteral("SELECT BARKOD, MIKTAR FROM sepet WHERE CARINO = ?"), {m_carino});
            while (q.next())
                satirlar.insert(q.value(0).toString(), q.value(1).toDouble());
            return satirlar;
        });
    }
    void degistir(const char* sql)
    {
        // Runs one statement through the storage's write path, for setting up data directly in the
        // database.
        sunucu().storage().write([&](QSqlDatabase& db) { Storage::run(db, QString::fromUtf8(sql)); });
    }

    // The reorder window's row of the pasted line `girdi`, by one of its columns.
    static QString satir(QWidget* pencere, const char* girdi, const char* alan)
    {
        auto* grid = bul<GridView>(pencere, "cxGrid1");
        const int i = satirBul(grid, sutun("GIRDI"), QString::fromLatin1(girdi));
        // When no row matches, this returns a marker text instead of a cell, so a missing line
        // shows up in the QCOMPARE failure message.
        return i < 0 ? QStringLiteral("<%1 yok>").arg(QLatin1String(girdi)) : hucre(grid, i, sutun(alan));
    }

private slots:
    void initTestCase()
    {
        sunucuyuBaslat(siparisFixtureKur);
        // If the server did not start, setup stops here and the tests fail on their own checks.
        if (!sunucu().isRunning())
            return;
        const TSonucBilgisi bayi = *sunucu().storage().sessionFor(QString::fromLatin1(FixtureKullanicilari::bayi));
        m_carino = bayi.CARINO();

        // The earlier order, sent as the dealer sends one.
        const auto b = oturumluBaglanti(sunucu().port(), FixtureKullanicilari::bayi);
        TServerMethods1Client proxy(*b);
        const QVector<QPair<QString, double>> satirlar{
            {"BLT-1001", 24}, {"YAG-4001", 8}, {"FLT-2001", 3}, {"BLT-1002", 2}};
        // Each line is added through SepetEkle2 by its STOKNO, looked up by barcode. Each call
        // must return 1.
        for (const auto& [barkod, miktar] : satirlar) {
            const int stokno = sunucu().storage().read([&](QSqlDatabase& db) {
                QSqlQuery q = Storage::run(db, QStringLiteral("SELECT STOKNO FROM stoklar WHERE BARKOD = ?"), {barkod});
                q.next();
                return q.value(0).toInt();
            });
            QCOMPARE(
                proxy.SepetEkle2(kopyasi(bayi), m_carino, stokno, {}, {}, miktar, 0, 0, 0, bayi.Sirano(), 0, 0, 0, 0),
                1);
        }
        const int firma = sunucu().storage().read([](QSqlDatabase& db) {
            QSqlQuery q = Storage::run(db, QStringLiteral("SELECT MIN(SIRANO) FROM kargo_firmalari"));
            q.next();
            return q.value(0).toInt();
        });
        // Sends the basket as an order with the lowest-numbered cargo company.
        QVERIFY(
            proxy.SiparisKaydet(kopyasi(bayi), m_carino, 1, 1, QStringLiteral("İlk sipariş"), bayi.Sirano(), firma));
        // The dealer's highest IDNO is taken as the order just saved.
        m_idno = sunucu().storage().read([&](QSqlDatabase& db) {
            QSqlQuery q =
                Storage::run(db, QStringLiteral("SELECT MAX(IDNO) FROM siparisler WHERE CARINO = ?"), {m_carino});
            q.next();
            return q.value(0).toInt();
        });
        QVERIFY(m_idno > 0);

        // Since then: a dearer pad, a bigger oil box, a filter out of the range, a rear pad run out.
        degistir("UPDATE stoklar SET LISTEFIYAT = 110 WHERE BARKOD = 'BLT-1001'");
        degistir("UPDATE stoklar SET KOLIADET = 6 WHERE BARKOD = 'YAG-4001'");
        degistir("UPDATE stoklar SET AKTIF = 0 WHERE BARKOD = 'FLT-2001'");
        degistir("UPDATE stoklar SET DURUM = 0 WHERE BARKOD = 'BLT-1002'");
    }

    void init()
    {
        // Emptying the basket before each test leaves only the lines that this reorder adds for
        // the final comparison.
        degistir("DELETE FROM sepet");
        testeBasla(FixtureKullanicilari::bayi);
        QVERIFY(bayiOlarakGir());
    }

    void cleanup() { testiBitir(); }

    void cleanupTestCase() { sunucuyuKapat(); }

    // The same reorder is run from each of three places, with the same expectations.
    void tekrarSiparis_data()
    {
        QTest::addColumn<QString>("nereden");
        QTest::newRow("önceki siparişler, kısayol") << "onceki";
        QTest::newRow("sipariş ayrıntısı") << "ayrinti";
        QTest::newRow("bakiyeler sekmesi") << "bakiyeler";
    }
    void tekrarSiparis()
    {
        QFETCH(QString, nereden);
        if (nereden == QLatin1String("bakiyeler")) {
            sekmeyeGec(m_form.get(), "sTabbakiyeler");
            // The balances route works inside the "bakiyesiparisler" dialog on that tab: it clicks
            // the first order row, then triggers the reorder action.
            auto* pencere = bul<QDialog>(bul<QWidget>(m_form.get(), "sTabbakiyeler"), "bakiyesiparisler");
            auto* grid = bul<GridView>(pencere, "cxGrid2");
            QTRY_VERIFY(grid->rowCount() > 0);
            tikla(grid, 0);
            bul<QAction>(pencere, "TekrarSiparis1")->trigger();
        } else {
            sekmeyeGec(m_form.get(), "sonceki");
            auto* grid = bul<GridView>(m_form.get(), "cxGrid3");
            QTRY_VERIFY(grid->isEnabled() && grid->isAttached() && grid->rowCount() > 0);
            // The earlier order's row is found by its IDNO, so other rows in the list do not
            // matter.
            const int satir = satirBul(grid, QStringLiteral("cxGridDBTableView2IDNO"), QString::number(m_idno));
            QVERIFY(satir >= 0);
            tikla(grid, satir);
            if (nereden == QLatin1String("onceki")) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::ControlModifier);
            } else {
                // The detail route opens the "ayrinti_siparis" window with S1 and clicks its
                // Button3, which must be visible.
                ModalSenaryo senaryo({{QStringLiteral("ayrıntı"), ModalSenaryo::modalAcik("ayrinti_siparis"), [] {
                                           auto* dugme = bul<QPushButton>(ModalSenaryo::modal(), "Button3");
                                           QVERIFY(dugme->isVisible());
                                           dugme->click();
                                       }}});
                tetikle(m_form.get(), "S1");
                QVERIFY2(senaryo.tamamlandi(), qPrintable(senaryo.takilanAdim()));
            }
        }
        auto* pencere = bul<QDialog>(m_form.get(), "hizlisiparis");
        QTRY_VERIFY(pencere->isVisible());
        // One preview row for each of the four lines of the earlier order.
        QCOMPARE(bul<GridView>(pencere, "cxGrid1")->rowCount(), 4);

        struct Beklenen {
            const char* girdi;
            const char* sipMiktar;
            const char* sipFiyat;
            const char* netFiyat;
            const char* miktar;
            const char* fark;
        };
        // clang-format off
        const Beklenen beklenenler[] = {
            {"BLT-1001\t24", "24", "80,00", "88,00", "24", "Fiyat değişti (+8,00)"},
            {"YAG-4001\t8", "8", "266,66", "266,66", "12", "Koli adedi değişti"},
            {"FLT-2001\t3", "3", "40,00", "", "", "Artık satılmıyor"},
            {"BLT-1002\t2", "2", "64,00", "64,00", "2", "Stokta yok"},
        };
        // clang-format on
        for (const Beklenen& b : beklenenler) {
            QCOMPARE(satir(pencere, b.girdi, "SIPMIKTAR"), QString::fromUtf8(b.sipMiktar));
            QCOMPARE(satir(pencere, b.girdi, "SIPFIYAT"), QString::fromUtf8(b.sipFiyat));
            QCOMPARE(satir(pencere, b.girdi, "NETFIYAT"), QString::fromUtf8(b.netFiyat));
            QCOMPARE(satir(pencere, b.girdi, "MIKTAR"), QString::fromUtf8(b.miktar));
            QCOMPARE(satir(pencere, b.girdi, "FARK"), QString::fromUtf8(b.fark));
        }

        // Only lines with a quantity reach the basket. The filter is left out, and the oil goes in
        // at 12.
        bul<QPushButton>(pencere, "SepeteEkle")->click();
        const QMap<QString, double> beklenenSepet{{"BLT-1001", 24}, {"YAG-4001", 12}, {"BLT-1002", 2}};
        QCOMPARE(sepet(), beklenenSepet);
    }

    // A plain quick order shows no order columns.
    void hizliSiparisteSiparisSutunuYok()
    {
        // Opened from the basket with HizliSiparis1 instead of as a reorder, the grid must hide
        // the three order-only columns.
        sekmeyeGec(m_form.get(), "ssepet");
        tetikle(m_form.get(), "HizliSiparis1");
        auto* grid = bul<GridView>(bul<QDialog>(m_form.get(), "hizlisiparis"), "cxGrid1");
        for (const char* alan : {"SIPMIKTAR", "SIPFIYAT", "FARK"})
            QVERIFY(!grid->isColumnVisible(sutun(alan)));
    }
};

QTEST_MAIN(TestTekrarSiparisPenceresi)
#include "test_tekrar_siparis_penceresi.moc"
