// The representative's desk against a real server: choosing the customer at the login and again
// from "Başka Cari Seç", the order status board, and the customer reports and balances.

#include "app/Unit1.h"
#include "platform/tasks.h"
#include "platform/ui/grid_view.h"
#include "remote/proxim.h"
#include "server/db/schema_history.h"
#include "server/server_process.h"
#include "support/pencere_testi.h"

#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace velmora;
using namespace onKapi;
using velmora::server::Storage;
using F = FixtureKullanicilari;

namespace {

// Builds the grid's column name from a field name, so "CARIKOD" becomes
// "cxGrid1DBTableView1CARIKOD", the form that hucre and satirBul look columns up by.
QString sutun(const char* alan)
{
    return QStringLiteral("cxGrid1DBTableView1") + QLatin1String(alan);
}

GridView* izgara(QWidget* secim)
{
    return bul<GridView>(secim, "cxGrid1");
}

QString etiket(QWidget* pencere, const char* ad)
{
    return bul<QLabel>(pencere, ad)->text();
}

// The customer codes the grid shows, in any order.
QSet<QString> listelenenler(QWidget* secim)
{
    // Every row is read into a set, so tests compare lists without depending on the grid's sort
    // order.
    QSet<QString> kodlar;
    GridView* g = izgara(secim);
    for (int i = 0; i < g->rowCount(); ++i)
        kodlar.insert(hucre(g, i, sutun("CARIKOD")));
    return kodlar;
}

void cariyeOdaklan(QWidget* secim, const QString& kod)
{
    // The row is found by its CARIKOD cell and clicked, which makes that customer the focused one
    // the dialog's details, reports and Button1 act on.
    tikla(izgara(secim), satirBul(izgara(secim), sutun("CARIKOD"), kod));
}

// Runs an INSERT ... RETURNING in a write transaction and gives back the first returned column as
// an int, or 0 when the statement returns no row.
qint32 ekle(Storage& depo, const QString& sql, const QVariantList& degerler)
{
    return depo.write([&](QSqlDatabase& db) {
        QSqlQuery q = Storage::run(db, sql, degerler);
        return q.next() ? q.value(0).toInt() : 0;
    });
}

// The login fixture's representative with three customers of his own and one of a colleague;
// orders in every state and basket lines spread over them.
void temsilciFixtureKur(Storage& depo)
{
    // The order fixture comes first: the rows below look up customer 120.01.001 and the BLT-1001
    // and BLT-1002 stock without creating them.
    siparisFixtureKur(depo);
    // The login fixture's representative's salesman number, so the customers added for him show up
    // in his selections.
    const qint32 kemal = depo.sessionFor(QString::fromLatin1(F::temsilci))->SaticiNo();
    // A second representative, so a customer of someone else can prove the lists are filtered per
    // representative.
    const qint32 selin = depo.addRepresentative(
        {0, QStringLiteral("Selin Karaca"), QStringLiteral("0533 111 22 33"), QStringLiteral("selin@velmora.example")});
    // Each customer's contact is "Yetkili " plus its code, which is what the details label is
    // later compared with.
    auto cari = [&](const char* kod, const char* ad, const char* il, qint32 temsilci) {
        velmora::server::CustomerAccount c;
        c.code = QString::fromUtf8(kod);
        c.name = QString::fromUtf8(ad);
        c.city = QString::fromUtf8(il);
        c.contact = QStringLiteral("Yetkili ") + c.code;
        c.representative = temsilci;
        return depo.addCustomerAccount(c);
    };
    cari("120.02.002", "Anadolu Rot Balans", "Ankara", kemal);
    cari("120.03.003", "Marmara Fren Sanayi", "Bursa", kemal);
    // The colleague's customer sits in İzmir on purpose: the İzmir search must still list only the
    // representative's own 120.01.001.
    cari("120.04.004", "Ege Parça", "İzmir", selin);
    // The stock number and name are copied into each order line, as the line table stores them
    // alongside the barcode.
    const auto [stokno, stokadi] = depo.read([](QSqlDatabase& db) {
        QSqlQuery q = Storage::run(db, QStringLiteral("SELECT STOKNO, ADI FROM stoklar WHERE BARKOD = 'BLT-1001'"));
        q.next();
        return std::pair{q.value(0).toInt(), q.value(1).toString()};
    });
    auto carino = [&](const char* kod) {
        return depo.read([&](QSqlDatabase& db) {
            QSqlQuery q =
                Storage::run(db, QStringLiteral("SELECT CARINO FROM cariler WHERE CARIKOD = ?"), {QLatin1String(kod)});
            q.next();
            return q.value(0).toInt();
        });
    };
    // Per customer: the DURUM of each order to add (one order per entry), how many basket rows to
    // add and the opening balance; e.g. 120.02.002 gets orders in states 1, 3 and 5, two basket
    // rows and -200.
    const struct {
        const char* kod;
        QVector<int> durumlar;
        int sepet;
        double acilis;
    } veriler[] = {
        {"120.01.001", {0, 0, 2}, 0, 1234.5},
        {"120.02.002", {1, 3, 5}, 2, -200},
        {"120.03.003", {4}, 1, 0},
        {"120.04.004", {0, 1}, 1, 50},
    };
    velmora::server::HistoryStore gecmis(depo);
    for (const auto& v : veriler) {
        const qint32 no = carino(v.kod);
        for (int durum : v.durumlar) {
            // Each order gets one line of 5 ordered and 1 delivered, so every order leaves 4 open;
            // bakiyelerBasligi relies on this, e.g. 120.02.002's states 1 and 3 count and state 5
            // does not, giving 8.
            const qint32 siparis = ekle(depo,
                                        QStringLiteral("INSERT INTO siparisler (CARINO, TARIH, DURUM)"
                                                       " VALUES (?, '2026-03-02T09:00:00.000Z', ?) RETURNING IDNO"),
                                        {no, durum});
            ekle(depo,
                 QStringLiteral("INSERT INTO siparis_satirlari (IDNO, SATIRNO, STOKNO, BARKOD, STOKADI, MIKTAR,"
                                " TESLIMMIKTAR, BIRIMFIYAT, KDV, NETBIRIMFIYAT, NETTUTAR)"
                                " VALUES (?, 1, ?, 'BLT-1001', ?, 5, 1, 100, 18, 100, 500) RETURNING SIRANO"),
                 {siparis, stokno, stokadi});
        }
        // The first basket row uses BLT-1001 and any further ones BLT-1002.
        for (int i = 0; i < v.sepet; ++i)
            ekle(depo,
                 QStringLiteral("INSERT INTO sepet (CARINO, STOKNO, BARKOD, STOKADI, MIKTAR, BIRIMFIYAT, NETBIRIMFIYAT,"
                                " KDV, TARIH) SELECT ?, STOKNO, BARKOD, ADI, 1, 100, 100, 18,"
                                " '2026-03-02T09:00:00.000Z' FROM stoklar WHERE BARKOD = ? RETURNING SIRANO"),
                 {no, i == 0 ? QStringLiteral("BLT-1001") : QStringLiteral("BLT-1002")});
        // A zero balance writes no opening entry, so 120.03.003 has none and its balance label
        // shows "0,00 ".
        if (v.acilis != 0)
            gecmis.addOpeningBalance(no, QDate(2026, 1, 2), v.acilis);
    }
}

} // namespace

// Runs the desk against a server started once per test case with temsilciFixtureKur; each test
// logs in afresh, and the expected values are computed from the database rather than hard-coded
// wherever the server decides them.
class TestCariSecimi : public PencereTesti {
    Q_OBJECT

    QString belgeler() const { return taban().klasor.path() + QStringLiteral("/belgeler"); }

    // Reads one scalar: the first column of the first row, or a default-constructed T (0, empty
    // string) when the query returns nothing.
    template <class T> T sorgu(const QString& sql, const QVariantList& degerler = {})
    {
        return sunucu().storage().read([&](QSqlDatabase& db) {
            QSqlQuery q = Storage::run(db, sql, degerler);
            return q.next() ? q.value(0).value<T>() : T{};
        });
    }
    qint32 carino(const QString& kod)
    {
        return sorgu<qint32>(QStringLiteral("SELECT CARINO FROM cariler WHERE CARIKOD = ?"), {kod});
    }
    QString cariadi(const QString& kod)
    {
        return sorgu<QString>(QStringLiteral("SELECT CARIADI FROM cariler WHERE CARIKOD = ?"), {kod});
    }
    // The representative's customers, as the database holds them.
    QString bizimkiler() const
    {
        // An SQL condition to append after WHERE or AND: the customers whose SATICINO is the
        // salesman number of the user named TEMSILCI.
        return QStringLiteral("CARINO IN (SELECT c.CARINO FROM cariler c JOIN kullanicilar u ON u.SATICINO ="
                              " c.SATICINO WHERE u.ADI = 'TEMSILCI')");
    }
    // The codes of the representative's customers with a basket (list code 1) or with orders in
    // the state of list code 2 to 7.
    QSet<QString> durumdakiler(int kod)
    {
        // List code 1 is the basket; codes 2 to 7 map to DURUM 0 to 5, so code 2 means DURUM 0 and
        // code 7 means DURUM 5, matching the order of the board's buttons in the tests.
        const QString kosul =
            kod == 1 ? QStringLiteral("CARINO IN (SELECT CARINO FROM sepet)")
                     : QStringLiteral("CARINO IN (SELECT CARINO FROM siparisler WHERE DURUM = %1)").arg(kod - 2);
        return sunucu().storage().read([&](QSqlDatabase& db) {
            QSet<QString> kodlar;
            QSqlQuery q = Storage::run(db, QStringLiteral("SELECT CARIKOD FROM cariler WHERE ") + bizimkiler() +
                                               QStringLiteral(" AND ") + kosul);
            while (q.next())
                kodlar.insert(q.value(0).toString());
            return kodlar;
        });
    }
    // What the board's button for list code `kod` should read.
    QString tusBasligi(int kod)
    {
        // The basket button counts customers and reads empty when there are none; with the fixture
        // only 120.02.002 and 120.03.003 have baskets, so it reads "2".
        if (kod == 1) {
            const int n = static_cast<int>(durumdakiler(1).size());
            return n < 1 ? QString() : QString::number(n);
        }
        // Order buttons count orders, not customers, and show "0" too; code 2 (DURUM 0) reads "2"
        // for 120.01.001's two orders, since the colleague's 120.04.004 is filtered out.
        return QString::number(sorgu<int>(
            QStringLiteral("SELECT COUNT(*) FROM siparisler WHERE DURUM = ? AND ") + bizimkiler(), {kod - 2}));
    }
    QString sepetBasligi(qint32 no)
    {
        // The basket tab title is the customer's basket row count, e.g. "2=Sepet" for 120.02.002.
        return QStringLiteral("%1=Sepet")
            .arg(sorgu<int>(QStringLiteral("SELECT COUNT(*) FROM sepet WHERE CARINO = ?"), {no}));
    }
    QString bakiyelerBasligi(qint32 no)
    {
        // Sums the undelivered quantity over the customer's orders whose DURUM is below 5, with 0
        // when there are none; 120.01.001's three orders give 3 × (5 − 1) = 12, so "12=Bakiyeler".
        const double acik = sorgu<double>(
            QStringLiteral("SELECT COALESCE(SUM(l.MIKTAR - l.TESLIMMIKTAR), 0) FROM siparis_satirlari l JOIN siparisler"
                           " o ON o.IDNO = l.IDNO WHERE o.CARINO = ? AND o.DURUM < 5"),
            {no});
        return QStringLiteral("%1=Bakiyeler").arg(acik);
    }

    // Logs the representative in and chooses the customer `kod` in the selection after the login.
    void temsilciOlarakGir(const QString& kod = QStringLiteral("120.01.001"))
    {
        // programiBaslat fills this with the failure text when a scenario step cannot run; it
        // stays empty when all steps ran.
        QString takilan;
        m_form = programiBaslat(kayit(),
                                {ModalSenaryo::girisiDoldur(QStringLiteral("TEMSILCI"), QStringLiteral("1234")),
                                 {QStringLiteral("cari seçimi"), ModalSenaryo::modalAcik("seccari"),
                                  [kod] {
                                      QWidget* d = ModalSenaryo::modal();
                                      // sBitBtn2 brings back the full list before the customer is
                                      // looked up, so the row is there whatever the list showed at
                                      // opening.
                                      bul<QToolButton>(d, "sBitBtn2")->click();
                                      cariyeOdaklan(d, kod);
                                      bul<QPushButton>(d, "Button1")->click();
                                  }}},
                                QSize(1400, 800), &takilan);
        QVERIFY2(takilan.isEmpty(), qPrintable(takilan));
        QVERIFY(m_form);
        // Messages from the login are dropped, so each test sees only the messages it causes.
        kayit().mesajlar.clear();
    }

    // Opens "Başka Cari Seç" and plays `adimlar` in it.
    void baskaCariSec(QVector<ModalSenaryo::Adim> adimlar)
    {
        // The scenario is created before the click, so its timer already runs while the dialog
        // opened by the click is in its own event loop; completion is checked once the click
        // returns.
        ModalSenaryo senaryo(std::move(adimlar));
        bul<QPushButton>(m_form.get(), "musteritus")->click();
        QVERIFY2(senaryo.tamamlandi(), qPrintable(senaryo.takilanAdim()));
        // The choice starts background work (header, basket, balances); it must finish before
        // anything is compared.
        waitForTaskWork();
    }

    // Checks that the main form's header and the basket and balances tab titles all follow the
    // chosen customer; the salesman line is the login fixture's representative, whoever the
    // customer is.
    void basligiIzler(const QString& kod)
    {
        const qint32 no = carino(kod);
        QCOMPARE(etiket(m_form.get(), "kullanicilbl"), QStringLiteral("TEMSILCI"));
        QCOMPARE(etiket(m_form.get(), "cariadilbl"), cariadi(kod));
        QCOMPARE(etiket(m_form.get(), "saticilbl"),
                 QStringLiteral("Kemal Aydın Telefonu: 0532 555 11 22 email: kemal.aydin@velmora.example"));
        QCOMPARE(sekmeBasligi(m_form.get(), "ssepet"), sepetBasligi(no));
        QCOMPARE(sekmeBasligi(m_form.get(), "sTabbakiyeler"), bakiyelerBasligi(no));
    }

private slots:
    // The server and its data are set up once for all tests here; tests that change data must not
    // rely on each other's effects.
    void initTestCase() { sunucuyuBaslat(temsilciFixtureKur); }

    void init() { testeBasla(F::temsilci); }

    void cleanup() { testiBitir(); }

    void cleanupTestCase() { sunucuyuKapat(); }

    // At the login: the board's counts are the server's, the search finds by city in capitals,
    // the details show the focused customer, and the choice reaches header, basket and balances.
    void giristeSecilenCariyiIzler()
    {
        QMap<QString, QString> basliklar;
        QString aranan;
        QSet<QString> izmirdekiler, hepsi, marmara;
        bool bosGizli = false, ayrintiAcik = false;
        QString yetkili, bakiye, ilce;
        const char* const tuslar[] = {"sepettus",          "alinditus",     "onaylanditus", "goruldutus",
                                      "parcalihazirlandi", "hazirlanditus", "sevktus"};
        QString takilan;
        // Everything is collected inside the step and compared after the dialog closes, because a
        // failed QCOMPARE inside the step lambda would only return from the lambda.
        m_form = programiBaslat(kayit(),
                                {ModalSenaryo::girisiDoldur(QStringLiteral("TEMSILCI"), QStringLiteral("1234")),
                                 {QStringLiteral("cari seçimi"), ModalSenaryo::modalAcik("seccari"),
                                  [&] {
                                      QWidget* d = ModalSenaryo::modal();
                                      for (const char* tus : tuslar)
                                          basliklar[QLatin1String(tus)] = bul<QToolButton>(d, tus)->text();
                                      // Before any search or focus the details group box is
                                      // expected to be hidden.
                                      bosGizli = bul<QGroupBox>(d, "GroupBox1")->isHidden();
                                      auto* ara = bul<QLineEdit>(d, "NEdit1");
                                      // Typed in lowercase; the edit is expected to hold Turkish
                                      // capitals, so "izmir" must become "İZMİR" with the dotted
                                      // İ.
                                      QTest::keyClicks(ara, QStringLiteral("izmir"));
                                      aranan = ara->text();
                                      QTest::keyClick(ara, Qt::Key_Return);
                                      izmirdekiler = listelenenler(d);
                                      // After a search, sBitBtn2 lists all of the representative's
                                      // customers again.
                                      bul<QToolButton>(d, "sBitBtn2")->click();
                                      hepsi = listelenenler(d);
                                      // "marmara" is not a city in the fixture; it finds
                                      // 120.03.003 by its name, whose city is Bursa.
                                      QTest::keyClicks(ara, QStringLiteral("marmara"));
                                      QTest::keyClick(ara, Qt::Key_Return);
                                      marmara = listelenenler(d);
                                      // With the single hit focused, the details box shows and its
                                      // labels are read for that customer.
                                      ayrintiAcik = !bul<QGroupBox>(d, "GroupBox1")->isHidden();
                                      yetkili = etiket(d, "yetkili");
                                      ilce = etiket(d, "ilce");
                                      // A balance of 0 and no state after it.
                                      bakiye = etiket(d, "bakiye");
                                      // Button1 chooses the focused customer, 120.03.003.
                                      bul<QPushButton>(d, "Button1")->click();
                                  }}},
                                QSize(1400, 800), &takilan);
        QVERIFY2(takilan.isEmpty(), qPrintable(takilan));
        QVERIFY(m_form);
        for (int kod = 1; kod <= 7; ++kod)
            QCOMPARE(basliklar[QLatin1String(tuslar[kod - 1])], tusBasligi(kod));
        QVERIFY(bosGizli);
        QCOMPARE(aranan, QStringLiteral("İZMİR"));
        // Only the representative's own customers, the colleague's İzmir customer not.
        QCOMPARE(izmirdekiler, (QSet<QString>{QStringLiteral("120.01.001")}));
        QCOMPARE(hepsi, (QSet<QString>{QStringLiteral("120.01.001"), QStringLiteral("120.02.002"),
                                       QStringLiteral("120.03.003")}));
        QCOMPARE(marmara, (QSet<QString>{QStringLiteral("120.03.003")}));
        QVERIFY(ayrintiAcik);
        QCOMPARE(yetkili, QStringLiteral("Yetkili 120.03.003"));
        // Nothing precedes the slash; the text after it is the fixture's city.
        QCOMPARE(ilce, QStringLiteral("/Bursa"));
        // Decimal comma, and a trailing space where a state word would follow, as in "-200,00
        // Alacaklı" for a negative balance.
        QCOMPARE(bakiye, QStringLiteral("0,00 "));
        basligiIzler(QStringLiteral("120.03.003"));
    }

    // Each button of the board lists the customers the server has in that state; a status list
    // replaces a search and leaves its text. A double click chooses, and everything follows.
    void baskaCariSecDurumListeleriVeCiftTik()
    {
        // Starts on the default customer 120.01.001, so the later choice of 120.02.002 is visible
        // as a change.
        temsilciOlarakGir();
        basligiIzler(QStringLiteral("120.01.001"));
        const char* const tuslar[] = {"sepettus",          "alinditus",     "onaylanditus", "goruldutus",
                                      "parcalihazirlandi", "hazirlanditus", "sevktus"};
        QVector<QSet<QString>> listeler;
        QString aramaMetni;
        QString bakiye;
        // The basket tab is shown before choosing, so the test can see the choice switching to the
        // stock list tab.
        sekmeyeGec(m_form.get(), "ssepet");
        baskaCariSec({{QStringLiteral("seçim"), ModalSenaryo::modalAcik("seccari"), [&] {
                           QWidget* d = ModalSenaryo::modal();
                           auto* ara = bul<QLineEdit>(d, "NEdit1");
                           // A search comes first, so the status buttons must replace its results
                           // while leaving the text "ANKARA" in the edit.
                           QTest::keyClicks(ara, QStringLiteral("ANKARA"));
                           QTest::keyClick(ara, Qt::Key_Return);
                           // Buttons are clicked in list code order, so listeler[k − 1] lines up
                           // with durumdakiler(k).
                           for (const char* tus : tuslar) {
                               bul<QToolButton>(d, tus)->click();
                               listeler << listelenenler(d);
                           }
                           aramaMetni = ara->text();
                           bul<QToolButton>(d, "alinditus")->click();
                           // The last list is code 3 (DURUM 1), which holds 120.02.002's state 1
                           // order, so its row can be focused and double-clicked.
                           bul<QToolButton>(d, "onaylanditus")->click();
                           const int satir = satirBul(izgara(d), sutun("CARIKOD"), QStringLiteral("120.02.002"));
                           tikla(izgara(d), satir);
                           // The balance label is read before the double click closes the dialog;
                           // 120.02.002's opening balance of -200 reads "-200,00 Alacaklı".
                           bakiye = etiket(d, "bakiye");
                           ciftTikla(izgara(d), satir);
                       }}});
        for (int kod = 1; kod <= 7; ++kod)
            QCOMPARE(listeler[kod - 1], durumdakiler(kod));
        QCOMPARE(aramaMetni, QStringLiteral("ANKARA"));
        QCOMPARE(bakiye, QStringLiteral("-200,00 Alacaklı"));
        basligiIzler(QStringLiteral("120.02.002"));
        QCOMPARE(gecerliSekme(m_form.get()), QStringLiteral("sstoklistesi"));
        // A new customer leaves the stock list empty, hence the zero in the tab title.
        QCOMPARE(sekmeBasligi(m_form.get(), "sstoklistesi"), QStringLiteral("0=Stok Listesi"));
    }

    // Without the mouse: Enter searches, the down arrow goes on into the list, Enter chooses.
    void klavyeIleSecilir()
    {
        temsilciOlarakGir();
        // Keys go to the dialog once it is the active window, as they do for the user.
        const auto etkin = [] {
            QWidget* m = ModalSenaryo::modal();
            return m && m->objectName() == QLatin1String("seccari") && m->isActiveWindow();
        };
        baskaCariSec({{QStringLiteral("klavye"), etkin, [] {
                           QWidget* d = ModalSenaryo::modal();
                           auto* ara = bul<QLineEdit>(d, "NEdit1");
                           // "rot" is matched by name against 120.02.002's "Anadolu Rot Balans",
                           // which ends up chosen.
                           QTest::keyClicks(ara, QStringLiteral("rot"));
                           QTest::keyClick(ara, Qt::Key_Return);
                           QTest::keyClick(ara, Qt::Key_Down);
                           QWidget* odak = QApplication::focusWidget();
                           // The down arrow must move focus out of the search edit into the list;
                           // Return is then sent to whatever holds focus.
                           QVERIFY(odak && odak != ara);
                           QTest::keyClick(odak, Qt::Key_Return);
                       }}});
        basligiIzler(QStringLiteral("120.02.002"));
    }

    // The close box keeps the customer, yet the stock list starts over; "Vazgeç" ends the program.
    void kapatmaVeVazgec()
    {
        // Logs in on 120.02.002 instead of the default, so keeping the customer cannot pass just
        // by falling back to 120.01.001.
        temsilciOlarakGir(QStringLiteral("120.02.002"));
        auto* ara = bul<QLineEdit>(m_form.get(), "araedit");
        // The stock list is filled first; the check below makes sure the later reset to "0=Stok
        // Listesi" is a real change.
        ara->setText(QStringLiteral("BLT"));
        QTest::keyClick(ara, Qt::Key_Return);
        waitForTaskWork();
        QVERIFY(sekmeBasligi(m_form.get(), "sstoklistesi") != QStringLiteral("0=Stok Listesi"));
        baskaCariSec({ModalSenaryo::pencereyiKapat("seccari")});
        basligiIzler(QStringLiteral("120.02.002"));
        QCOMPARE(sekmeBasligi(m_form.get(), "sstoklistesi"), QStringLiteral("0=Stok Listesi"));
        QCOMPARE(bul<GridView>(bul<QWidget>(m_form.get(), "sstoklistesi"), "cxGrid1")->rowCount(), 0);
        // The close box is a reject of the dialog and must not end the process; endProcess calls
        // are recorded here instead of exiting.
        QVERIFY(kayit().sonlandirmalar.isEmpty());

        baskaCariSec({{QStringLiteral("vazgeç"), ModalSenaryo::modalAcik("seccari"),
                       [] { bul<QPushButton>(ModalSenaryo::modal(), "Button2")->click(); }}});
        QCOMPARE(kayit().sonlandirmalar, QVector<int>{0});
    }

    // Each report lands as a PDF of its own in the documents folder and is opened. The purchases
    // and sales table is for the focused row's customer, not the session's.
    void raporlarPdfOlarakAcilir()
    {
        temsilciOlarakGir();
        const qint32 marmara = carino(QStringLiteral("120.03.003"));
        bool tekTarihte2Gizli = false, ikiTarihte2Acik = false;
        QString ikinciEtiket;
        // Builds a step for the date dialog: it notes the second date label (when asked) and
        // whether the second date picker is hidden, sets the first date and confirms.
        auto tarihSec = [](QString* etiketMetni, bool* ikinciGizli) {
            return ModalSenaryo::Adim{QStringLiteral("tarih"), ModalSenaryo::modalAcik("tarihsec"),
                                      [etiketMetni, ikinciGizli] {
                                          QWidget* t = ModalSenaryo::modal();
                                          if (etiketMetni)
                                              *etiketMetni = etiket(t, "Label2");
                                          *ikinciGizli = bul<QDateEdit>(t, "DateTimePicker2")->isHidden();
                                          bul<QDateEdit>(t, "DateTimePicker1")->setDate(QDate(2026, 1, 1));
                                          bul<QPushButton>(t, "Button1")->click();
                                      }};
        };
        // Starts as true, so if the two-date step never runs the check that the second date was
        // shown fails.
        bool ikinciGizli2 = true;
        baskaCariSec({{QStringLiteral("özet"), ModalSenaryo::modalAcik("seccari"),
                       [] {
                           QWidget* d = ModalSenaryo::modal();
                           bul<QToolButton>(d, "sBitBtn2")->click();
                           cariyeOdaklan(d, QStringLiteral("120.03.003"));
                           // The report is triggered with 120.03.003 focused, so its file carries
                           // that customer's number.
                           QTimer::singleShot(0, d, [d] { tetikle(d, "C1"); });
                       }},
                      tarihSec(nullptr, &tekTarihte2Gizli),
                      {QStringLiteral("alış satış"), ModalSenaryo::modalAcik("seccari"),
                       [] {
                           // The date dialog is modal in its turn: opened after this step returns.
                           QWidget* d = ModalSenaryo::modal();
                           QTimer::singleShot(0, d, [d] { tetikle(d, "CariAlSatTablosuSatcl1"); });
                       }},
                      tarihSec(&ikinciEtiket, &ikinciGizli2),
                      {QStringLiteral("toplu"), ModalSenaryo::modalAcik("seccari"),
                       [] {
                           // The bulk report needs no row: the list is emptied first.
                           QWidget* d = ModalSenaryo::modal();
                           auto* ara = bul<QLineEdit>(d, "NEdit1");
                           // A search nothing matches empties the list; the bulk report then runs
                           // with no row, and its file name carries 0.
                           ara->setText(QStringLiteral("YOK BOYLE CARI"));
                           QTest::keyClick(ara, Qt::Key_Return);
                           QTimer::singleShot(0, d, [d] { tetikle(d, "CariTopluAlacakVadeleri1"); });
                       }},
                      tarihSec(nullptr, &tekTarihte2Gizli),
                      ModalSenaryo::pencereyiKapat("seccari")});
        ikiTarihte2Acik = !ikinciGizli2;
        QVERIFY(tekTarihte2Gizli);
        QVERIFY(ikiTarihte2Acik);
        QCOMPARE(ikinciEtiket, QStringLiteral("Tarih 2:"));
        QVERIFY2(kayit().mesajlar.isEmpty(), qPrintable(kayit().mesajlar.value(0).text));
        // Files are named by report number and customer number, in the order the reports were run;
        // the bulk report's customer number is 0.
        const QStringList beklenen{
            QStringLiteral("rapor6-%1.pdf").arg(marmara),
            QStringLiteral("rapor7-%1.pdf").arg(marmara),
            QStringLiteral("rapor6-0.pdf"),
        };
        QCOMPARE(kayit().acilanlar.size(), beklenen.size());
        for (int i = 0; i < beklenen.size(); ++i) {
            // The shellOpen hook records what would have been opened, in order; each path must
            // also exist under the documents folder.
            QCOMPARE(QFileInfo(kayit().acilanlar[i]).fileName(), beklenen[i]);
            QFile dosya(QDir(belgeler()).filePath(beklenen[i]));
            QVERIFY2(dosya.open(QIODevice::ReadOnly), qPrintable(dosya.fileName()));
            const QByteArray icerik = dosya.readAll();
            QVERIFY(icerik.startsWith("%PDF"));
            // A page object must be present; the character after "/Page" keeps "/Type /Pages" from
            // counting as a page.
            QVERIFY(icerik.contains("/Type /Page\n") || icerik.contains("/Type /Page\r") ||
                    icerik.contains("/Type /Page "));
        }
    }

    // A report the server refuses is shown, nothing opens and the earlier file stays.
    void basarisizRaporGosterilir()
    {
        temsilciOlarakGir();
        // The file the purchases and sales report would write for 120.03.003 is created
        // beforehand, so a failed report can be shown to leave it untouched.
        const QString eski =
            QDir(belgeler()).filePath(QStringLiteral("rapor7-%1.pdf").arg(carino(QStringLiteral("120.03.003"))));
        QVERIFY(QDir().mkpath(belgeler()));
        {
            QFile f(eski);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("eski rapor");
        }
        baskaCariSec({{QStringLiteral("alış satış"), ModalSenaryo::modalAcik("seccari"),
                       [] {
                           QWidget* d = ModalSenaryo::modal();
                           bul<QToolButton>(d, "sBitBtn2")->click();
                           cariyeOdaklan(d, QStringLiteral("120.03.003"));
                           QTimer::singleShot(0, d, [d] { tetikle(d, "CariAlSatTablosuSatcl1"); });
                       }},
                      {QStringLiteral("ters tarihler"), ModalSenaryo::modalAcik("tarihsec"),
                       [] {
                           QWidget* t = ModalSenaryo::modal();
                           // The first date is after the second, and the server is expected to
                           // refuse the report.
                           bul<QDateEdit>(t, "DateTimePicker1")->setDate(QDate(2026, 3, 1));
                           bul<QDateEdit>(t, "DateTimePicker2")->setDate(QDate(2026, 2, 1));
                           bul<QPushButton>(t, "Button1")->click();
                       }},
                      ModalSenaryo::pencereyiKapat("seccari")});
        QCOMPARE(kayit().mesajlar.size(), 1);
        // Exactly one message, whose text starts with the report failure wording, and no file
        // opened.
        QVERIFY2(kayit().mesajlar[0].text.startsWith(QStringLiteral("Rapor alınamadı.")),
                 qPrintable(kayit().mesajlar[0].text));
        QVERIFY(kayit().acilanlar.isEmpty());
        QFile f(eski);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("eski rapor"));
    }

    // "Bakiyelerini Göster" opens the focused customer's open balances, as the server lists them.
    void bakiyeleriniGoster()
    {
        temsilciOlarakGir();
        const qint32 anadolu = carino(QStringLiteral("120.02.002"));
        // Starts at -1, which can never equal the positive server count checked below, so a
        // skipped step fails.
        int satirlar = -1;
        baskaCariSec({{QStringLiteral("bakiyeler"), ModalSenaryo::modalAcik("seccari"),
                       [] {
                           QWidget* d = ModalSenaryo::modal();
                           bul<QToolButton>(d, "sBitBtn2")->click();
                           cariyeOdaklan(d, QStringLiteral("120.02.002"));
                           // The balances dialog is modal too, so it is opened from a deferred
                           // call and handled by the next step.
                           QTimer::singleShot(0, d, [d] { tetikle(d, "B1"); });
                       }},
                      {QStringLiteral("bakiye penceresi"), ModalSenaryo::modalAcik("bakiyesiparisler"),
                       [&] {
                           QWidget* b = ModalSenaryo::modal();
                           satirlar = bul<GridView>(b, "cxGrid2")->rowCount();
                           // Rejecting the balances dialog hands control back to the selection,
                           // which the next step then closes.
                           qobject_cast<QDialog*>(b)->reject();
                       }},
                      ModalSenaryo::pencereyiKapat("seccari")});
        // A separate session asks the server directly for the same customer's balances, to compare
        // with what the grid showed.
        const auto bagOturumu = oturumluBaglanti(sunucu().port(), F::temsilci);
        ServerConnection& bag = *bagOturumu;
        TServerMethods1Client proxy(bag);
        const int sunucuda = static_cast<int>(proxy.BakiyelerVer2(anadolu)->rows.size());
        // The fixture must give at least one row, or an empty grid would match an empty answer.
        QVERIFY(sunucuda > 0);
        QCOMPARE(satirlar, sunucuda);
    }
};

QTEST_MAIN(TestCariSecimi)
#include "test_cari_secimi.moc"
