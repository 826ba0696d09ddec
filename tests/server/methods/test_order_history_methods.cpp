/*
 * Tests the order history methods over HistoryFixture's data: a customer's past orders with their
 * totals, the lines of one order, one order's footer fields, and every order line of one item.
 * Each case reads through a client proxy and compares with the fixture's known orders, including
 * calls that must come back empty.
 */
#include "history_fixture.h"

#include "server/table_cells.h"

#include <QTest>

using namespace velmora::server;

class TestOrderHistoryMethods : public HistoryFixture {
    Q_OBJECT

private slots:
    void previousOrdersAndTheirLines();
    void orderFooter();
    void allOrdersOfOneItem();
};

void TestOrderHistoryMethods::previousOrdersAndTheirLines()
{
    TServerMethods1Client proxy(*m_connection);
    const velmora::Table orders = *proxy.OncekiSiparisler(m_cinar);
    QCOMPARE(column(orders, "IDNO"), (QVector<QVariant>{m_order1, m_order2})); // newest first
    // DURUM is returned as text, one per order.
    QCOMPARE(cell(orders, 0, "DURUM").toString(), QStringLiteral("Alındı"));
    QCOMPARE(cell(orders, 1, "DURUM").toString(), QStringLiteral("Sevk Edildi"));
    QCOMPARE(cell(orders, 0, "KARGO").toString(), QStringLiteral("Anlaşmalı Kargo"));
    QCOMPARE(cell(orders, 0, "TESLIM").toString(), QStringLiteral("Adrese Teslim"));
    QCOMPARE(cell(orders, 0, "KARGOADI").toString(), QStringLiteral("Hızlı Kargo"));
    QCOMPARE(cell(orders, 0, "VERENINNOTU").toString(), QStringLiteral("Acele lütfen"));
    QCOMPARE(cell(orders, 0, "ALANNOTU").toString(), QStringLiteral("Depoya iletildi"));
    // 4 x 90 + 2 x 50 + 5 x 50 = 710 net, 20 % VAT.
    QCOMPARE(cell(orders, 0, "NETTUTAR").toDouble(), 710.0);
    // VAT is 20 % of the net 710, which is 142, and the gross is 710 + 142 = 852.
    QCOMPARE(cell(orders, 0, "VERGI").toDouble(), 142.0);
    QCOMPARE(cell(orders, 0, "TUTAR").toDouble(), 852.0);
    // TARIH is compared as a number against the value of the fixture's day helper.
    QVERIFY(cell(orders, 0, "TARIH").toDouble() > day(2024, 2, 5));

    const velmora::Table lines = *proxy.SiparisAyrintisi2(m_cinar, m_order1);
    QCOMPARE(lines.rows.size(), 3);
    QCOMPARE(cell(lines, 0, "STOKADI").toString(), QStringLiteral("Ürün FB-1001"));
    // First line: 4 × 100 = 400 gross, a 10 % discount of 40, and a net of 360; with 1 of 4
    // delivered, 3 remain.
    QCOMPARE(cell(lines, 0, "TUTAR").toDouble(), 400.0);
    QCOMPARE(cell(lines, 0, "INDIRIMTUTAR").toDouble(), 40.0);
    QCOMPARE(cell(lines, 0, "NETTUTAR").toDouble(), 360.0);
    QCOMPARE(cell(lines, 0, "INDIRIMYAZI").toString(), QStringLiteral("10"));
    QCOMPARE(cell(lines, 0, "TESLIMEDILEN").toDouble(), 1.0);
    QCOMPARE(cell(lines, 0, "KALAN").toDouble(), 3.0);
    // The order number and the customer must belong together.
    QVERIFY(proxyOf(QStringLiteral("PC-ALI")).SiparisAyrintisi2(m_gunes, m_order1)->rows.isEmpty());
}

void TestOrderHistoryMethods::orderFooter()
{
    TServerMethods1Client proxy(*m_connection);
    // Called with 0 as the first argument and the order number; a found order gives a non-null
    // record.
    const TSiparisDipAyrinti* dip = proxy.SiparisAytintisiDip(0, m_order1);
    QVERIFY(dip);
    QCOMPARE(dip->FDurumu, QStringLiteral("Alındı"));
    QCOMPARE(dip->FSizinMesaj, QStringLiteral("Acele lütfen"));
    QCOMPARE(dip->FBizimMesaj, QStringLiteral("Depoya iletildi"));
    QCOMPARE(dip->FTeslimCinsi, QStringLiteral("Adrese Teslim"));
    QCOMPARE(dip->FKargoCinsi, QStringLiteral("Anlaşmalı Kargo"));
    QCOMPARE(dip->FKargo, QStringLiteral("Hızlı Kargo"));
    QCOMPARE(dip->FSaticiNotu, QStringLiteral("Perşembe sevk"));
    // An unknown order number gives a null pointer rather than raising an error.
    QVERIFY(!proxy.SiparisAytintisiDip(0, 999999));
}

void TestOrderHistoryMethods::allOrdersOfOneItem()
{
    TServerMethods1Client proxy(*m_connection);
    // Item 0 stands for every item, so all four order lines of the customer are listed.
    QCOMPARE(proxy.TumSiparislerVer(m_cinar, 0)->rows.size(), 4);
    const velmora::Table disks = *proxy.TumSiparislerVer(m_cinar, m_disk);
    // Only the lines of m_disk remain, two of them.
    QCOMPARE(column(disks, "STOK_STOKNO"), (QVector<QVariant>{m_disk, m_disk}));
    // PC-EGE asking for m_gunes gets no lines of m_disk.
    QVERIFY(proxyOf(QStringLiteral("PC-EGE")).TumSiparislerVer(m_gunes, m_disk)->rows.isEmpty());
}

QTEST_MAIN(TestOrderHistoryMethods)
#include "test_order_history_methods.moc"
