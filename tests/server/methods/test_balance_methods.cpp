/*
 * Drives the balance methods of TServerMethods1Client against the fixture's history data and reads
 * the results back through BakiyelerVer2, SiparisAyrintisi2 and OncekiSiparisler. The first test
 * is one ordered story: each step relies on the database state the step before left, including a
 * customer handed to another representative by direct SQL and handed back. The second test is
 * data-driven: each row is a refused BakiyeDegistir call that must either throw a RemoteError with
 * the row's HTTP status or answer 0, and KALAN of the first balance row must not move either way.
 */
#include "history_fixture.h"

#include "server/db/storage.h"
#include "server/table_cells.h"

#include <QTest>

using namespace velmora::server;

class TestBalanceMethods : public HistoryFixture {
    Q_OBJECT

private slots:
    void balanceChangesShowOnTheNextList();
    void balanceChangeRefusals_data();
    void balanceChangeRefusals();
};

void TestBalanceMethods::balanceChangesShowOnTheNextList()
{
    TServerMethods1Client proxy(*m_connection);
    const TSonucBilgisi zeynep = session(QStringLiteral("PC-ZEYNEP"));
    TSonucBilgisi bayi = session(QStringLiteral("PC-BAYI"));
    TSonucBilgisi ali = session(QStringLiteral("PC-ALI"));
    // Ali's session is aimed at m_cinar so his calls below act on that customer's balances.
    ali.FCARINO = m_cinar;

    // Fully delivered lines and shipped orders have no balance.
    velmora::Table t = *proxy.BakiyelerVer2(m_cinar);
    QCOMPARE(column(t, "SIRANO"), (QVector<QVariant>{m_line1, m_line3}));
    QCOMPARE(column(t, "STOKHAR_NO"), (QVector<QVariant>{m_line1, m_line3}));
    QCOMPARE(column(t, "KALAN"), (QVector<QVariant>{3.0, 5.0}));
    QCOMPARE(cell(t, 0, "MIKTAR").toDouble(), 4.0);
    QCOMPARE(cell(t, 0, "IDNO").toInt(), m_order1);

    QCOMPARE(proxyFor(bayi).BakiyeDegistir(kopyasi(bayi), m_balata, m_line1, m_line1, 2, 2, QStringLiteral("FB-1001")),
             1);
    // BakiyeDegistir sets the remaining quantity rather than subtracting from it: passing 2 turns
    // KALAN of m_line1 from 3 into 2, not 1, while MIKTAR stays 4.
    t = *proxy.BakiyelerVer2(m_cinar);
    QCOMPARE(column(t, "KALAN"), (QVector<QVariant>{2.0, 5.0}));
    QCOMPARE(cell(t, 0, "MIKTAR").toDouble(), 4.0);

    // Only a user of type 2 changes prices (403 for a representative of type 1 and for a dealer),
    // and only below a discount of 100 %; the first price stays visible.
    for (const TSonucBilgisi& notEntitled : {ali, bayi}) {
        try {
            proxyFor(notEntitled)
                .BakiyeFiyatDegistir(kopyasi(notEntitled), 0, m_line3, m_line3, 5, 5, QStringLiteral("FD-3003"), 40, 0);
            QFAIL("a price change by a user not of type 2 was taken");
        } catch (const velmora::RemoteError& e) {
            QCOMPARE(e.httpStatus(), 403);
        }
    }
    // Zeynep's session is aimed at m_cinar, which is not yet her customer, so her first price
    // change must throw.
    TSonucBilgisi zeynepForCinar = zeynep;
    zeynepForCinar.FCARINO = m_cinar;
    // Not her customer.
    QVERIFY_THROWS_EXCEPTION(
        velmora::RemoteError,
        proxyFor(zeynepForCinar)
            .BakiyeFiyatDegistir(kopyasi(zeynepForCinar), 0, m_line3, m_line3, 5, 5, QStringLiteral("FD-3003"), 40, 0));
    // The customer is handed to Zeynep's SATICINO so her price changes are accepted; it is handed
    // back to Ali's afterwards because the later BakiyeDuzenle and BakiyeDegistir calls run in
    // Ali's session.
    m_storage->write([&](QSqlDatabase& db) {
        Storage::run(db, QStringLiteral("UPDATE cariler SET SATICINO = ? WHERE CARINO = ?"),
                     {zeynep.FSaticiNo, m_cinar});
    });
    // A discount of 100 is answered with 0 rather than an exception; the call with 25 is taken.
    QCOMPARE(proxyFor(zeynepForCinar)
                 .BakiyeFiyatDegistir(kopyasi(zeynepForCinar), 0, m_line3, m_line3, 5, 5, QStringLiteral("FD-3003"), 40,
                                      100),
             0);
    QCOMPARE(
        proxyFor(zeynepForCinar)
            .BakiyeFiyatDegistir(kopyasi(zeynepForCinar), 0, m_line3, m_line3, 5, 5, QStringLiteral("FD-3003"), 40, 25),
        1);
    m_storage->write([&](QSqlDatabase& db) {
        Storage::run(db, QStringLiteral("UPDATE cariler SET SATICINO = ? WHERE CARINO = ?"), {ali.FSaticiNo, m_cinar});
    });
    t = *proxy.BakiyelerVer2(m_cinar);
    // With 5 units at 40 and 25 % off: net unit price 40 × 0.75 = 30, net total 5 × 30 = 150,
    // discount amount 5 × (40 − 30) = 50, while ILKFIYAT keeps the earlier 50.
    QCOMPARE(cell(t, 1, "BIRIMFIYAT").toDouble(), 40.0);
    QCOMPARE(cell(t, 1, "INDIRIMORANI1").toDouble(), 25.0);
    QCOMPARE(cell(t, 1, "ILKFIYAT").toDouble(), 50.0);
    QCOMPARE(cell(t, 1, "NETBIRIMFIYAT").toDouble(), 30.0);
    QCOMPARE(cell(t, 1, "NETTUTAR").toDouble(), 150.0);
    QCOMPARE(cell(t, 1, "INDIRIMTUTAR").toDouble(), 50.0);
    // The changed price reaches the order's totals as well: 4 x 90 + 2 x 50 + 5 x 30.
    QCOMPARE(cell(*proxy.OncekiSiparisler(m_cinar), 0, "NETTUTAR").toDouble(), 610.0);

    // BakiyeDuzenle with the full 5 removes m_line3's balance: the row leaves the list and the
    // order's third detail row shows KALAN 0.
    QCOMPARE(proxyFor(ali).BakiyeDuzenle(kopyasi(ali), m_disk, m_line3, m_line3, 5, 5, QStringLiteral("FD-3003")), 1);
    t = *proxy.BakiyelerVer2(m_cinar);
    QCOMPARE(column(t, "SIRANO"), (QVector<QVariant>{m_line1}));
    QCOMPARE(cell(*proxy.SiparisAyrintisi2(m_cinar, m_order1), 2, "KALAN").toDouble(), 0.0);
    // A deleted balance cannot be changed again.
    QCOMPARE(proxyFor(ali).BakiyeDegistir(kopyasi(ali), m_disk, m_line3, m_line3, 3, 3, QStringLiteral("FD-3003")), 0);
}

void TestBalanceMethods::balanceChangeRefusals_data()
{
    QTest::addColumn<QString>("computer");
    QTest::addColumn<int>("stock");
    QTest::addColumn<QString>("code");
    QTest::addColumn<double>("balance");
    QTest::addColumn<int>("status"); // of the error thrown; 0: answered with 0, refused
    QTest::newRow("other customer's dealer") << "PC-EGE" << 0 << "FB-1001" << 2.0 << 403;
    QTest::newRow("other representative") << "PC-ZEYNEP" << 0 << "FB-1001" << 2.0 << 403;
    QTest::newRow("unregistered computer") << "PC-YOK" << 0 << "FB-1001" << 2.0 << 403;
    QTest::newRow("wrong barcode") << "PC-BAYI" << 0 << "FD-3003" << 2.0 << 0;
    QTest::newRow("wrong stock") << "PC-BAYI" << 1 << "FB-1001" << 2.0 << 0;
    QTest::newRow("zero balance") << "PC-BAYI" << 0 << "FB-1001" << 0.0 << 0;
}

void TestBalanceMethods::balanceChangeRefusals()
{
    QFETCH(QString, computer);
    QFETCH(int, stock);
    QFETCH(QString, code);
    QFETCH(double, balance);
    QFETCH(int, status);
    // Each row's computer gets its own session, with the computer id set explicitly even for
    // PC-YOK.
    TSonucBilgisi who = session(computer);
    who.FBILGISAYARID = computer;
    // Sessions with FMusteriTipi of 2 or less are aimed at m_cinar; others keep their own FCARINO.
    who.FCARINO = who.FMusteriTipi <= 2 ? m_cinar : who.FCARINO;
    TServerMethods1Client proxy(*m_connection);
    // Taken before the call so every row, thrown or answered, can be checked to leave the balance
    // unchanged.
    const double before = cell(*proxy.BakiyelerVer2(m_cinar), 0, "KALAN").toDouble();
    try {
        // A stock of 0 selects m_balata, any other value m_disk, which is not the stock of
        // m_line1.
        const int result = proxyFor(who).BakiyeDegistir(kopyasi(who), stock == 0 ? m_balata : m_disk, m_line1, m_line1,
                                                        balance, balance, code);
        // Reaching this line means nothing was thrown, so the row must expect a plain refusal:
        // status 0 and result 0.
        QCOMPARE(status, 0);
        QCOMPARE(result, 0);
    } catch (const velmora::RemoteError& e) {
        QCOMPARE(e.httpStatus(), status);
    }
    QCOMPARE(cell(*proxy.BakiyelerVer2(m_cinar), 0, "KALAN").toDouble(), before);
}

QTEST_MAIN(TestBalanceMethods)
#include "test_balance_methods.moc"
