// A whole order by keyboard alone against a real server: every key goes to the widget that has the
// focus, from the search to the confirmation, and the order is then read from the database.

#include "app/Unit1.h"
#include "platform/ui/grid_view.h"
#include "support/pencere_testi.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

using namespace velmora;
using namespace onKapi;
using velmora::server::Storage;

namespace {

// Returns the application's focus widget, or null when no window of this application has the
// focus.
QWidget* odak()
{
    return QApplication::focusWidget();
}

// The focus is `w` or inside it.
bool odakta(const QWidget* w)
{
    // A null focus counts as outside `w`. The equality test is needed because isAncestorOf never
    // counts a widget as its own ancestor, and it only counts descendants in the same window as
    // `w`.
    return odak() && (odak() == w || w->isAncestorOf(odak()));
}

// A modal window has come and holds the focus.
std::function<bool()> modalOdakta(const char* ad)
{
    // The check passes only when the current modal has the given object name and also holds the
    // focus, so a window that has opened but not yet taken the focus does not count. The lambda
    // keeps the pointer `ad`, so the string must outlive the check; the literals passed here do.
    return [ad] {
        QWidget* m = ModalSenaryo::modal();
        return m && m->objectName() == QLatin1String(ad) && odakta(m);
    };
}

} // namespace

// Drives the main form with key presses sent to whatever widget has the focus. Each test checks
// where the focus lands after each key and reads the results back from the server's database.
class TestKlavyeSiparis : public PencereTesti {
    Q_OBJECT

    // Keys arrive through the event loop, which runs between two of them.
    void tus(int tus, Qt::KeyboardModifiers tuslar = Qt::NoModifier)
    {
        // Draining pending events first lets focus changes and queued work from the previous key
        // settle, so this key goes to the widget that holds the focus now.
        QCoreApplication::processEvents();
        QWidget* w = odak();
        // On failure QVERIFY2 returns only from this helper, so the calling test keeps running and
        // its next checks usually fail as well.
        QVERIFY2(w, "no widget has the focus");
        QTest::keyClick(w, static_cast<Qt::Key>(tus), tuslar);
    }
    // Works like tus, but sends each character of `metin` as its own key click to the focused
    // widget.
    void yaz(const QString& metin)
    {
        QCoreApplication::processEvents();
        QWidget* w = odak();
        QVERIFY2(w, "no widget has the focus");
        QTest::keyClicks(w, metin);
    }

    // Types a code into the search box, searches, goes down into the list and opens the first
    // row's line with Enter, where the quantity is typed and confirmed.
    void satirEkle(const QString& kod, const QString& miktar)
    {
        auto* araedit = bul<QLineEdit>(m_form.get(), "araedit");
        auto* liste = bul<GridView>(bul<QWidget>(m_form.get(), "sstoklistesi"), "cxGrid1");
        // The caller must give the search box the focus first: Ctrl+F does it for the first line,
        // and the last wait of the previous call does it for the lines after.
        QVERIFY(odakta(araedit));
        yaz(kod);
        tus(Qt::Key_Return);
        // Polls, for five seconds by default, until the search has finished: the box is enabled
        // again, the grid is attached and it has at least one row.
        QTRY_VERIFY(araedit->isEnabled() && liste->isAttached() && liste->rowCount() > 0);
        QTRY_VERIFY(odakta(araedit)); // after a search the box takes the keys again
        tus(Qt::Key_Down);
        QVERIFY(odakta(liste));
        // The search must leave the stock with the typed code on the focused row, or Enter would
        // open the wrong line.
        QCOMPARE(hucre(liste, liste->focusedRow(), QStringLiteral("cxGrid1DBTableView1BARKOD")), kod);
        // The scenario is built before the Enter that opens the "stokayarinti" window, so that its
        // step is ready to type the quantity and confirm once that window holds the focus.
        ModalSenaryo senaryo({{QStringLiteral("stok satırı"), modalOdakta("stokayarinti"), [this, miktar] {
                                   yaz(miktar);
                                   tus(Qt::Key_Return);
                               }}});
        tus(Qt::Key_Return);
        // This is a plain QVERIFY, not a polling one, so the line window must have come and gone
        // within the Enter key click itself.
        QVERIFY2(senaryo.tamamlandi(), qPrintable(senaryo.takilanAdim()));
        QTRY_VERIFY(odakta(araedit)); // the next code is typed straight away
    }

    // Runs one read query and returns the first column of the first row. With no row it returns a
    // null QVariant, which toInt turns into 0.
    QVariant sor(const QString& sql, const QVariantList& degerler = {})
    {
        return sunucu().storage().read([&](QSqlDatabase& db) {
            QSqlQuery q = Storage::run(db, sql, degerler);
            return q.next() ? q.value(0) : QVariant();
        });
    }

private slots:
    void initTestCase() { sunucuyuBaslat(siparisFixtureKur); }

    void init()
    {
        testeBasla(FixtureKullanicilari::bayi);
        QVERIFY(bayiOlarakGir());
        // Without an active window there is no focus widget, and tus and yaz would fail at once.
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    }

    void cleanup() { testiBitir(); }

    void cleanupTestCase() { sunucuyuKapat(); }

    void klavyeyleSiparis()
    {
        tus(Qt::Key_F, Qt::ControlModifier);
        QVERIFY(odakta(bul<QLineEdit>(m_form.get(), "araedit")));
        satirEkle(QStringLiteral("BLT-1001"), QStringLiteral("24"));
        satirEkle(QStringLiteral("FLT-2001"), QStringLiteral("3"));
        satirEkle(QStringLiteral("YAG-4001"), QStringLiteral("8"));

        // The basket, its list taking the keys.
        tus(Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(gecerliSekme(m_form.get()), QStringLiteral("ssepet"));
        auto* sepet = bul<GridView>(bul<QWidget>(m_form.get(), "ssepet"), "cxGrid2");
        QVERIFY(odakta(sepet));
        // One basket row for each of the three codes added above.
        QCOMPARE(sepet->rowCount(), 3);
        const QString barkod = QStringLiteral("cxGridDBTableView1BARKOD");
        // Reads SEC from the database, so each toggle is checked as the server stored it and not
        // as the grid shows it.
        auto secili = [&](const char* kod) {
            return sor(QStringLiteral("SELECT SEC FROM sepet WHERE BARKOD = ?"), {QString::fromLatin1(kod)}).toInt();
        };

        // Space takes the filter out of the order and puts it back.
        while (hucre(sepet, sepet->focusedRow(), barkod) != QLatin1String("FLT-2001") &&
               sepet->focusedRow() < sepet->rowCount() - 1)
            tus(Qt::Key_Down);
        // The loop before this also stops on the last row, so this check catches the case where
        // the filter was never found.
        QCOMPARE(hucre(sepet, sepet->focusedRow(), barkod), QStringLiteral("FLT-2001"));
        QCOMPARE(secili("FLT-2001"), 1);
        // The value is read back straight after the key with no polling, so the write must be done
        // by the time the key click returns.
        tus(Qt::Key_Space);
        QCOMPARE(secili("FLT-2001"), 0);
        tus(Qt::Key_Space);
        QCOMPARE(secili("FLT-2001"), 1);

        // Delete asks first; the oil goes.
        while (hucre(sepet, sepet->focusedRow(), barkod) != QLatin1String("YAG-4001") &&
               sepet->focusedRow() < sepet->rowCount() - 1)
            tus(Qt::Key_Down);
        // Answers Yes in advance to the question that Delete asks.
        kayit().cevaplar = {MessageResult::Yes};
        tus(Qt::Key_Delete);
        QVERIFY(kayit().mesajVar(QStringLiteral("Satırı silmek istiyor musunuz ")));
        // The oil line is gone. That is why it is missing from the order lines read back at the
        // end.
        QCOMPARE(sepet->rowCount(), 2);
        QVERIFY(odakta(sepet));

        // Delivery "Kargo", cargo kind "Gönderici Ödemeli", its one company, a message.
        tus(Qt::Key_T, Qt::AltModifier);
        QVERIFY(odakta(bul<QWidget>(m_form.get(), "teslimbox")));
        // Up moves the delivery choice one entry. The order is later checked to hold TESLIMID 1.
        tus(Qt::Key_Up);
        tus(Qt::Key_K, Qt::AltModifier);
        QVERIFY(odakta(bul<QWidget>(m_form.get(), "boxkargo")));
        // Space and then Down set the cargo kind, which the order is later checked to hold as
        // KARGOID 2.
        tus(Qt::Key_Space);
        tus(Qt::Key_Down);
        tus(Qt::Key_F, Qt::AltModifier);
        auto* kargo = bul<QComboBox>(m_form.get(), "kargocombo");
        QVERIFY(odakta(kargo));
        tus(Qt::Key_Down); // past the empty entry
        // The second Down lands on the company whose name the order is checked for through the
        // kargo_firmalari join.
        tus(Qt::Key_Down);
        QCOMPARE(kargo->currentText(), QStringLiteral("Hızlı Kargo"));
        // Alt+M moves the focus to the message field. The typed text must come back as the order's
        // ACIKLAMA.
        tus(Qt::Key_M, Qt::AltModifier);
        yaz(QStringLiteral("Klavyeyle verildi"));

        // Send, and confirm with Enter.
        kayit().mesajlar.clear();
        // The step waits for the "ONAYSIP" window to hold the focus, then presses Enter on it.
        ModalSenaryo onay({{QStringLiteral("onay"), modalOdakta("ONAYSIP"), [this] { tus(Qt::Key_Return); }}});
        tus(Qt::Key_Return, Qt::ControlModifier);
        // A button's key presses it as a click would, shortly after.
        QTRY_VERIFY2(onay.tamamlandi(), qPrintable(onay.takilanAdim()));
        // The message list was cleared just before sending, so a message left over from adding the
        // lines cannot pass this check.
        QTRY_VERIFY(kayit().mesajVar(QStringLiteral("Siparişiniz Gönderildi !")));
        QTRY_VERIFY(odakta(bul<QLineEdit>(m_form.get(), "araedit")));

        // Takes the highest IDNO as the order just sent. MAX over no rows gives NULL, which
        // becomes 0 and fails the next check.
        const int idno = sor(QStringLiteral("SELECT MAX(IDNO) FROM siparisler")).toInt();
        QVERIFY(idno > 0);
        QCOMPARE(sor(QStringLiteral("SELECT TESLIMID FROM siparisler WHERE IDNO = ?"), {idno}).toInt(), 1);
        QCOMPARE(sor(QStringLiteral("SELECT KARGOID FROM siparisler WHERE IDNO = ?"), {idno}).toInt(), 2);
        QCOMPARE(sor(QStringLiteral("SELECT f.ADI FROM siparisler o JOIN kargo_firmalari f"
                                    " ON f.SIRANO = o.KARGOFIRMAID WHERE o.IDNO = ?"),
                     {idno})
                     .toString(),
                 QStringLiteral("Hızlı Kargo"));
        QCOMPARE(sor(QStringLiteral("SELECT ACIKLAMA FROM siparisler WHERE IDNO = ?"), {idno}).toString(),
                 QStringLiteral("Klavyeyle verildi"));
        const QVariant satirlar = sunucu().storage().read([&](QSqlDatabase& db) {
            QStringList s;
            QSqlQuery q = Storage::run(
                db, QStringLiteral("SELECT BARKOD, MIKTAR FROM siparis_satirlari WHERE IDNO = ? ORDER BY BARKOD"),
                {idno});
            while (q.next())
                s << q.value(0).toString() + QLatin1Char('=') + QString::number(q.value(1).toDouble());
            return QVariant(s.join(QLatin1Char(' ')));
        });
        QCOMPARE(satirlar.toString(), QStringLiteral("BLT-1001=24 FLT-2001=3"));
        // Sending the order must empty the basket.
        QCOMPARE(sor(QStringLiteral("SELECT COUNT(*) FROM sepet")).toInt(), 0);
    }

    // F1 lists the keys the window offers, each with where it works.
    void kisayollarListelenir()
    {
        // A multimap, because one action in one place can be listed with more than one key.
        QMultiMap<QString, QString> gorulen; // "action @ place" -> keys
        ModalSenaryo senaryo({{QStringLiteral("kısayollar"), modalOdakta("kisayollar"), [&] {
                                   QWidget* m = ModalSenaryo::modal();
                                   QCOMPARE(m->windowTitle(), QStringLiteral("Kısayollar"));
                                   auto* liste = bul<QTableWidget>(m, "liste");
                                   // Columns are read as 0 for the action, 2 for the place and 1
                                   // for the key text. Escape then closes the window so the
                                   // scenario can finish.
                                   for (int i = 0; i < liste->rowCount(); ++i)
                                       gorulen.insert(liste->item(i, 0)->text() + QStringLiteral(" @ ") +
                                                          liste->item(i, 2)->text(),
                                                      liste->item(i, 1)->text());
                                   tus(Qt::Key_Escape);
                               }}});
        tus(Qt::Key_F1);
        QVERIFY2(senaryo.tamamlandi(), qPrintable(senaryo.takilanAdim()));
        // The expected keys use NativeText, the platform's own key names, so the list must write
        // its keys the same way.
        auto metin = [](const QKeySequence& k) { return k.toString(QKeySequence::NativeText); };
        const QMap<QString, QString> beklenen{
            {"Arama Kutusu @ Her yerde", metin(Qt::CTRL | Qt::Key_F)},
            {"Kısayollar @ Her yerde", metin(Qt::Key_F1)},
            {"Hızlı Sipariş @ Her yerde", metin(Qt::CTRL | Qt::SHIFT | Qt::Key_H)},
            {"Sekme: Sepet @ Her yerde", metin(Qt::CTRL | Qt::Key_2)},
            {"Listeye Geç @ Stok Listesi", metin(Qt::Key_Down)},
            {"Sepete Ekle @ Stok Listesi", metin(Qt::Key_Return)},
            {"Satır Sil @ Sepet", metin(Qt::Key_Delete)},
            {"Seç / Seçimi Kaldır @ Sepet", metin(Qt::Key_Space)},
            {"Teslim Durumu @ Sepet", metin(Qt::ALT | Qt::Key_T)},
            {"Gönder @ Sepet", metin(Qt::CTRL | Qt::Key_Return)},
            {"Tekrar Sipariş @ Önceki Siparişler", metin(Qt::CTRL | Qt::Key_R)},
        };
        // Each expected action and place must be listed with its key. On failure, the text names
        // all the keys that were listed for it.
        for (auto it = beklenen.cbegin(); it != beklenen.cend(); ++it)
            QVERIFY2(gorulen.contains(it.key(), it.value()),
                     qPrintable(it.key() + " -> " + gorulen.values(it.key()).join(QLatin1Char(' '))));
        // One key does one thing in one place.
        QMap<QString, QString> tuslar;
        for (auto it = gorulen.cbegin(); it != gorulen.cend(); ++it) {
            // Builds "place key" from the entry, for example "Sepet Del". A second action with the
            // same place and key fails the check and names both actions.
            const QString yerTus = it.key().section(QStringLiteral(" @ "), 1) + QLatin1Char(' ') + it.value();
            QVERIFY2(!tuslar.contains(yerTus), qPrintable(yerTus + ": " + tuslar.value(yerTus) + ", " + it.key()));
            tuslar.insert(yerTus, it.key());
        }
    }
};

QTEST_MAIN(TestKlavyeSiparis)
#include "test_klavye_siparis.moc"
