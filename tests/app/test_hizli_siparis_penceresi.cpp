// Quick order against a real server: a pasted list matched by every kind of code, the preview's
// marks, the choice among several items, the lines put into the basket with pack quantities, and
// a report that agrees with the basket when the server goes away halfway.

#include "app/Unit1.h"
#include "platform/ui/file_dialogs.h"
#include "platform/ui/grid_view.h"
#include "remote/proxim.h"
#include "server/db/ordering_data.h"
#include "server/server_process.h"
#include "support/pencere_testi.h"

#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using namespace velmora;
using namespace onKapi;
using velmora::server::Storage;

namespace {

// Column object names are "hizliView" plus the field, e.g. hizliViewGIRDI.
QString sutun(const char* alan)
{
    return QStringLiteral("hizliView") + QLatin1String(alan);
}

// The order fixture plus items found by a maker's code with blanks, by OEM numbers, and two items
// that share one OEM number.
void hizliFixtureKur(Storage& depo)
{
    // Each urun call adds one stock item, with VAT 20 for all.
    siparisFixtureKur(depo);
    auto urun = [&](const char* kod, const char* ad, qint32 koli, double fiyat, const char* uretici, const char* oem1,
                    const char* oem2) {
        server::StockItem s;
        s.code = QString::fromUtf8(kod);
        s.name = QString::fromUtf8(ad);
        s.makerCode = QString::fromUtf8(uretici);
        s.oem1 = QString::fromUtf8(oem1);
        s.oem2 = QString::fromUtf8(oem2);
        s.packQuantity = koli;
        s.vat = 20;
        s.listPrice = fiyat;
        server::addStockItem(depo, s);
    };
    // The maker code has blanks. The list finds it both as typed and as 0986-494-123, and finds
    // the OEM number as 7700274177.
    urun("AMR-3001", "Amortisör Ön", 2, 500, "0 986 494 123", "7700 274 177", "");
    urun("DSK-5001", "Fren Diski Ön", 2, 300, "DF-4412", "", "");
    // These two OEM numbers differ only in dashes and blanks, and one list line is expected to
    // find both, which gives the choice.
    urun("DSK-5002", "Fren Diski Arka Sol", 2, 250, "", "", "1K0-615-301");
    urun("DSK-5003", "Fren Diski Arka Sağ", 2, 260, "", "", "1K0 615 301");
    urun("FLT-2002", "Hava Filtresi", 1, 40, "", "", "");
}

// Twenty lines: a header, a blank line, tabs, semicolons, commas and blanks, Turkish and plain
// decimals, stock codes, OEM numbers, finish and maker codes, two unknown codes, one shared OEM
// number and one quantity that is no number; the last line asks for more than a basket line takes.
const char kListe[] = "Kod;Adet\n"
                      "BLT-1001;13\n"
                      "blt 1002\t2\n"
                      "FLT-2001,3\n"
                      "YAG-4001 5\n"
                      "OEM-BLT-1002;1,5\n"
                      "\n"
                      "0 986 494 123   3\n"
                      "0986-494-123;1\n"
                      "DF-4412\t10\n"
                      "7700274177,1\n"
                      "1K0 615 301;2\n"
                      "YOK-9999;1\n"
                      "XX 0000 4\n"
                      "FBLT-1001;1.000\n"
                      "BLT-1001;on\n"
                      "\"OEM-YAG-4001\";\"2\"\n"
                      "amr-3001\t1,0\n"
                      "DSK 5001;0,5\n"
                      "FLT-2002;2.000.000\n";

// Writes the rows of a list as `tur` (csv, xls or xlsx) with Python's own writers, which know
// nothing of ours; false when no Python with them is at hand.
bool listeDosyasiYaz(const QString& yol, const QString& tur)
{
    // Eight rows: a header, then a shared OEM number, an unknown code, a decimal quantity, a code
    // written as a number and a quantity in words.
    static const char betik[] = R"(
import csv, sys
yol, tur = sys.argv[1], sys.argv[2]
satirlar = [["Stok Kodu", "Miktar"], ["BLT-1001", 13], ["0 986 494 123", 3], ["1K0 615 301", 2],
            ["YOK-9999", 1], ["FLT-2001", 1.5], [7700274177, 1], ["OEM-BLT-1002", "iki"]]
if tur == "csv":
    with open(yol, "w", newline="", encoding="utf-8") as f:
        csv.writer(f, delimiter=";").writerows(satirlar)
elif tur == "xls":
    import xlwt
    kitap = xlwt.Workbook()
    sayfa = kitap.add_sheet("Liste")
    for i, satir in enumerate(satirlar):
        for j, deger in enumerate(satir):
            sayfa.write(i, j, deger)
    kitap.save(yol)
else:
    import openpyxl
    kitap = openpyxl.Workbook()
    for satir in satirlar:
        kitap.active.append(satir)
    kitap.save(yol)
)";
    // Tries a fixed path first, then whatever python3 the PATH gives.
    for (const QString& python : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QProcess p;
        p.start(python, {QStringLiteral("-c"), QString::fromUtf8(betik), yol, tur});
        // A failed import of xlwt or openpyxl ends the script with a nonzero code, so this returns
        // false and the test is skipped.
        if (p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return true;
    }
    return false;
}

} // namespace

class TestHizliSiparisPenceresi : public PencereTesti {
    Q_OBJECT

    static qint32 carino(FixtureServer& sunucu)
    {
        // The dealer's customer number, from the session the server stored at login.
        return sunucu.storage().sessionFor(QString::fromLatin1(FixtureKullanicilari::bayi))->CARINO();
    }
    // The basket as the database holds it: code -> quantity.
    static QMap<QString, double> sepet(FixtureServer& sunucu)
    {
        // Keyed by BARKOD, so a code in several basket rows keeps only the last one read.
        const qint32 cari = carino(sunucu);
        return sunucu.storage().read([&](QSqlDatabase& db) {
            QMap<QString, double> satirlar;
            QSqlQuery q = Storage::run(db, QStringLiteral("SELECT BARKOD, MIKTAR FROM sepet WHERE CARINO = ?"), {cari});
            while (q.next())
                satirlar.insert(q.value(0).toString(), q.value(1).toDouble());
            return satirlar;
        });
    }
    static void sepetiBosalt(FixtureServer& sunucu)
    {
        const qint32 cari = carino(sunucu);
        sunucu.storage().write(
            [&](QSqlDatabase& db) { Storage::run(db, QStringLiteral("DELETE FROM sepet WHERE CARINO = ?"), {cari}); });
    }

    // Opens the window with its shortcut's action, pastes `liste` and previews it.
    QDialog* onizle(const QString& liste)
    {
        // Starts on the basket tab and fires the HizliSiparis1 action, as its shortcut would.
        sekmeyeGec(m_form.get(), "ssepet");
        tetikle(m_form.get(), "HizliSiparis1");
        auto* pencere = bul<QDialog>(m_form.get(), "hizlisiparis");
        // Null when the window did not open, so callers can QVERIFY it.
        if (!pencere->isVisible())
            return nullptr;
        auto* kutu = bul<QPlainTextEdit>(pencere, "Memo1");
        kutu->setFocus();
        // The list goes through the clipboard and Ctrl+V, arriving as a user's paste would.
        QApplication::clipboard()->setText(liste);
        QTest::keyClick(kutu, Qt::Key_V, Qt::ControlModifier);
        bul<QPushButton>(pencere, "Onizle")->click();
        return pencere;
    }
    static GridView* izgara(QWidget* pencere) { return bul<GridView>(pencere, "cxGrid1"); }
    // The preview row of the pasted line `girdi`, as its columns read.
    static QString hucreOf(QWidget* pencere, const QString& girdi, const char* alan)
    {
        // A missing row reads as "<girdi yok>", so a failed QCOMPARE names the line that was not
        // found instead of reading row -1.
        const int satir = satirBul(izgara(pencere), sutun("GIRDI"), girdi);
        return satir < 0 ? QStringLiteral("<%1 yok>").arg(girdi) : hucre(izgara(pencere), satir, sutun(alan));
    }

private slots:
    void initTestCase() { sunucuyuBaslat(hizliFixtureKur); }

    void init() { testeBasla(FixtureKullanicilari::bayi); }

    void cleanup() { testiBitir(); }

    void cleanupTestCase() { sunucuyuKapat(); }

    void listeOnizlenipSepeteEklenir()
    {
        // The basket starts empty, so the expected totals below are exact.
        sepetiBosalt(sunucu());
        QVERIFY(bayiOlarakGir());
        // The basket already holds one of the items: the list adds to that line.
        {
            // A second session of the same dealer puts one BLT-1002 into the basket directly; the
            // call's answer 1 counts as accepted.
            const auto bOturumu = oturumluBaglanti(sunucu().port(), FixtureKullanicilari::bayi);
            ServerConnection& b = *bOturumu;
            TServerMethods1Client proxy(b);
            const auto oturum = sunucu().storage().sessionFor(QString::fromLatin1(FixtureKullanicilari::bayi));
            const int stokno = sunucu().storage().read([](QSqlDatabase& db) {
                QSqlQuery q = Storage::run(db, QStringLiteral("SELECT STOKNO FROM stoklar WHERE BARKOD = 'BLT-1002'"));
                q.next();
                return q.value(0).toInt();
            });
            QCOMPARE(proxy.SepetEkle2(std::make_unique<TSonucBilgisi>(*oturum), oturum->CARINO(), stokno,
                                      QStringLiteral("BLT-1002"), QString(), 1, 18, 80, 20, oturum->Sirano(), 0, 0, 0,
                                      0),
                     1);
        }
        QDialog* pencere = onizle(QString::fromUtf8(kListe));
        QVERIFY(pencere);
        QCOMPARE(pencere->windowTitle(), QStringLiteral("Hızlı Sipariş"));
        GridView* grid = izgara(pencere);
        // 20 lines less the header and the blank line leave 18 rows.
        QCOMPARE(grid->rowCount(), 18); // no header, no blank line

        struct Beklenen {
            const char* girdi;
            const char* barkod;
            const char* miktar;
            const char* uyari;
        };
        // clang-format off
        const Beklenen beklenenler[] = {
            {"BLT-1001;13", "BLT-1001", "24", ""},
            {"blt 1002\t2", "BLT-1002", "2", ""},
            {"FLT-2001,3", "FLT-2001", "3", ""},
            {"YAG-4001 5", "YAG-4001", "8", ""},
            {"OEM-BLT-1002;1,5", "BLT-1002", "2", ""},
            {"0 986 494 123   3", "AMR-3001", "4", ""},
            {"0986-494-123;1", "AMR-3001", "2", ""},
            {"DF-4412\t10", "DSK-5001", "10", ""},
            {"7700274177,1", "AMR-3001", "2", ""},
            {"1K0 615 301;2", "", "", "Birden çok ürün: seçiniz"},
            {"YOK-9999;1", "", "", "Bulunamadı"},
            {"XX 0000 4", "", "", "Bulunamadı"},
            {"FBLT-1001;1.000", "BLT-1001", "1.008", ""},
            {"BLT-1001;on", "BLT-1001", "", "Miktar okunamadı"},
            {"\"OEM-YAG-4001\";\"2\"", "YAG-4001", "4", ""},
            {"amr-3001\t1,0", "AMR-3001", "2", ""},
            {"DSK 5001;0,5", "DSK-5001", "2", ""},
            {"FLT-2002;2.000.000", "FLT-2002", "2.000.000", ""},
        };
        // clang-format on
        for (const Beklenen& b : beklenenler) {
            // Rows are found by their GIRDI text, so the grid's order does not matter. Quantities
            // rise to whole packs: 13 with the pack of 12 gives 24, "1.000" gives 1008 (84 packs),
            // and "0,5" of DSK-5001 with pack 2 gives 2.
            const QString girdi = QString::fromUtf8(b.girdi);
            QCOMPARE(hucreOf(pencere, girdi, "BARKOD"), QString::fromUtf8(b.barkod));
            QCOMPARE(hucreOf(pencere, girdi, "MIKTAR"), QString::fromUtf8(b.miktar));
            QCOMPARE(hucreOf(pencere, girdi, "UYARI"), QString::fromUtf8(b.uyari));
        }
        // Price, pack and total of a line: 20 % off 100, twice the box of 12.
        QCOMPARE(hucreOf(pencere, QStringLiteral("BLT-1001;13"), "NETFIYAT"), QStringLiteral("80,00"));
        QCOMPARE(hucreOf(pencere, QStringLiteral("BLT-1001;13"), "OZELKOD1"), QStringLiteral("12"));
        // 24 × 80,00 = 1.920,00, in Turkish number format.
        QCOMPARE(hucreOf(pencere, QStringLiteral("BLT-1001;13"), "TUTAR"), QStringLiteral("1.920,00"));
        // An unmatched row has no total.
        QCOMPARE(hucreOf(pencere, QStringLiteral("YOK-9999;1"), "TUTAR"), QString());

        // The shared OEM number offers both items in its row; the dealer takes the left disc.
        const int belirsiz = satirBul(grid, sutun("GIRDI"), QStringLiteral("1K0 615 301;2"));
        // The choice cell shows how many items match.
        QCOMPARE(hucre(grid, belirsiz, sutun("SECIM")), QStringLiteral("Seç (2)"));
        tikla(grid, belirsiz, sutun("SECIM"));
        auto* menu = bul<QMenu>(pencere, "adaylar");
        QCOMPARE(menu->actions().size(), 2);
        QAction* sol = nullptr;
        // The action is found by its code prefix, not by its position in the menu.
        for (QAction* a : menu->actions())
            if (a->text().startsWith(QStringLiteral("DSK-5002")))
                sol = a;
        QVERIFY(sol);
        sol->trigger();
        // The menu is closed by hand after the action is triggered from code.
        menu->close();
        QCOMPARE(hucreOf(pencere, QStringLiteral("1K0 615 301;2"), "BARKOD"), QStringLiteral("DSK-5002"));
        QCOMPARE(hucreOf(pencere, QStringLiteral("1K0 615 301;2"), "MIKTAR"), QStringLiteral("2"));
        QCOMPARE(hucreOf(pencere, QStringLiteral("1K0 615 301;2"), "UYARI"), QString());

        auto* ekle = bul<QPushButton>(pencere, "SepeteEkle");
        QVERIFY(ekle->isEnabled());
        ekle->click();
        // Lines of one item go into one basket line; the line already there grows.
        const QMap<QString, double> beklenenSepet{
            {"BLT-1001", 24 + 1008},     {"BLT-1002", 1 + 2 + 2}, {"FLT-2001", 3}, {"YAG-4001", 8 + 4},
            {"AMR-3001", 4 + 2 + 2 + 2}, {"DSK-5001", 10 + 2},    {"DSK-5002", 2},
        };
        // BLT-1001 is 24 + 1008 from two lines; BLT-1002 is the 1 already there + 2 + 2. FLT-2002
        // is absent because the server refused 2.000.000.
        QCOMPARE(sepet(sunucu()), beklenenSepet);
        QCOMPARE(hucreOf(pencere, QStringLiteral("BLT-1001;13"), "SONUC"), QStringLiteral("Sepete eklendi"));
        QCOMPARE(hucreOf(pencere, QStringLiteral("blt 1002\t2"), "SONUC"), QStringLiteral("Sepetteki satıra eklendi"));
        QCOMPARE(hucreOf(pencere, QStringLiteral("FLT-2002;2.000.000"), "SONUC"),
                 QStringLiteral("Sunucu kabul etmedi"));
        // Rows with a warning are not sent, so their result stays empty.
        QCOMPARE(hucreOf(pencere, QStringLiteral("YOK-9999;1"), "SONUC"), QString());
        QCOMPARE(hucreOf(pencere, QStringLiteral("BLT-1001;on"), "SONUC"), QString());
        // One step per item sent: seven accepted items plus the refused FLT-2002.
        QCOMPARE(bul<QProgressBar>(pencere, "ilerleme")->value(), 8);
        // The basket tab shows the new basket.
        QCOMPARE(sekmeBasligi(m_form.get(), "ssepet"), QStringLiteral("7=Sepet"));

        // Nothing is left to send: pressing again adds nothing.
        QVERIFY(!ekle->isEnabled());
        // With nothing left to send, a click on the disabled button leaves the basket as it was.
        ekle->click();
        QCOMPARE(sepet(sunucu()), beklenenSepet);
    }

    void dosyadanAlinir_data()
    {
        QTest::addColumn<QString>("tur");
        QTest::newRow("csv") << "csv";
        QTest::newRow("xls") << "xls";
        QTest::newRow("xlsx") << "xlsx";
    }
    void dosyadanAlinir()
    {
        QFETCH(QString, tur);
        sepetiBosalt(sunucu());
        QVERIFY(bayiOlarakGir());
        // Written in the test's base folder, with the extension of the case.
        const QString dosya = taban().klasor.filePath(QStringLiteral("liste.") + tur);
        if (!listeDosyasiYaz(dosya, tur))
            QSKIP("No Python with csv, xlwt and openpyxl writes the fixture file");
        QString sorulanFiltre;
        // Stands in for the open-file dialog: records the filter it was given and returns the
        // fixture file.
        setOpenFileHook([&](const QString&, const QString& filtre) {
            sorulanFiltre = filtre;
            return dosya;
        });
        sekmeyeGec(m_form.get(), "ssepet");
        // Button6 on the basket tab opens the same window as the action.
        bul<QPushButton>(m_form.get(), "Button6")->click();
        auto* pencere = bul<QDialog>(m_form.get(), "hizlisiparis");
        bul<QPushButton>(pencere, "DosyaAc")->click();
        QVERIFY(sorulanFiltre.contains(QStringLiteral("*.") + tur));
        GridView* grid = izgara(pencere);
        // The header row is dropped: eight rows in the file give seven.
        QCOMPARE(grid->rowCount(), 7);
        auto satir = [&](int i, const char* alan) { return hucre(grid, i, sutun(alan)); };
        // The order follows the file. 7700274177, stored as a number in the sheet, still finds
        // AMR-3001, and 1.5 of FLT-2001 rises to 2.
        const QStringList barkodlar{"BLT-1001", "AMR-3001", "", "", "FLT-2001", "AMR-3001", "BLT-1002"};
        const QStringList miktarlar{"24", "4", "", "", "2", "2", ""};
        for (int i = 0; i < 7; ++i) {
            QCOMPARE(satir(i, "BARKOD"), barkodlar[i]);
            QCOMPARE(satir(i, "MIKTAR"), miktarlar[i]);
        }
        QCOMPARE(satir(2, "UYARI"), QStringLiteral("Birden çok ürün: seçiniz"));
        QCOMPARE(satir(3, "UYARI"), QStringLiteral("Bulunamadı"));
        QCOMPARE(satir(6, "UYARI"), QStringLiteral("Miktar okunamadı"));
        bul<QPushButton>(pencere, "SepeteEkle")->click();
        // AMR-3001 gets 4 + 2 from two rows; the three rows with warnings add nothing.
        const QMap<QString, double> beklenen{{"BLT-1001", 24}, {"AMR-3001", 6}, {"FLT-2001", 2}};
        QCOMPARE(sepet(sunucu()), beklenen);
    }

    void bozukDosyaBildirilir()
    {
        QVERIFY(bayiOlarakGir());
        // Plain semicolon text saved under .xls and .xlsx names must be reported, leaving the grid
        // empty.
        for (const char* ad : {"bozuk.xls", "bozuk.xlsx"}) {
            const QString dosya = taban().klasor.filePath(QLatin1String(ad));
            QFile f(dosya);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("Kod;Adet\nBLT-1001;12\n");
            f.close();
            setOpenFileHook([&](const QString&, const QString&) { return dosya; });
            tetikle(m_form.get(), "HizliSiparis1");
            auto* pencere = bul<QDialog>(m_form.get(), "hizlisiparis");
            // Cleared, so the check below sees only the messages of this open.
            kayit().mesajlar.clear();
            bul<QPushButton>(pencere, "DosyaAc")->click();
            QVERIFY2(kayit().mesajVar(QStringLiteral("Excel dosyası okunamadı")), ad);
            QCOMPARE(izgara(pencere)->rowCount(), 0);
        }
    }

    void sunucuYaridaGiderseRaporSepeteUyar()
    {
        // This test has its own server, because it stops the server halfway; the shared one stays
        // up for the others.
        FixtureServer sunucu(hizliFixtureKur);
        QVERIFY2(sunucu.isRunning(), qPrintable(sunucu.errorText()));
        taban().sunucuyaYonelt(sunucu.port());
        QVERIFY(bayiOlarakGir());
        QDialog* pencere = onizle(QStringLiteral("BLT-1001;12\nBLT-1002;1\nFLT-2001;1\nYAG-4001;4\nAMR-3001;2\n"
                                                 "DSK-5001;2"));
        QVERIFY(pencere);
        GridView* grid = izgara(pencere);
        QCOMPARE(grid->rowCount(), 6);
        auto* ilerleme = bul<QProgressBar>(pencere, "ilerleme");
        // The server stops when the bar reaches 3, after the third item's step.
        connect(ilerleme, &QProgressBar::valueChanged, this, [&](int deger) {
            if (deger == 3)
                sunucu.stop();
        });
        bul<QPushButton>(pencere, "SepeteEkle")->click();
        QVERIFY(kayit().mesajVar(QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!")));

        const QMap<QString, double> okunan = sepet(sunucu);
        // Only the items sent before the stop reached the basket.
        QCOMPARE(okunan.size(), 3);
        // Each row's result must agree with what the database holds: "Sepete eklendi" for a code
        // in the basket, "Eklenmedi" otherwise.
        for (int satir = 0; satir < grid->rowCount(); ++satir) {
            const QString barkod = hucre(grid, satir, sutun("BARKOD"));
            const QString sonuc = hucre(grid, satir, sutun("SONUC"));
            QVERIFY2(sonuc == QString::fromUtf8(okunan.contains(barkod) ? "Sepete eklendi" : "Eklenmedi"),
                     qPrintable(barkod + QStringLiteral(": ") + sonuc));
        }
        // The summary counts the three lines left out.
        QVERIFY(bul<QLabel>(pencere, "ozet")->text().contains(QStringLiteral("Eklenmedi: 3")));
        // The lines left out may be sent again.
        QVERIFY(bul<QPushButton>(pencere, "SepeteEkle")->isEnabled());
        m_form.reset(); // before the server it watched goes
    }
};

QTEST_MAIN(TestHizliSiparisPenceresi)
#include "test_hizli_siparis_penceresi.moc"
