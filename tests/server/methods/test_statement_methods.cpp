/*
 * Checks three read methods of the server against the history HistoryFixture sets up: an account's
 * statement (CariEkstreVer), an invoice's lines and footer totals (FaturaGetir, FaturaAltGetir),
 * and a collection's entries (Tahsilat). Each test builds a TServerMethods1Client on the fixture's
 * m_connection, reads the result tables by column name through cell and column, and compares them
 * with amounts traced from the invoice and the collection. Calls made through another computer's
 * proxyOf session, or with an id of the wrong kind, are expected to give tables with no rows.
 */
#include "history_fixture.h"

#include "server/table_cells.h"

#include <QTest>

using namespace velmora::server;

class TestStatementMethods : public HistoryFixture {
    Q_OBJECT

private slots:
    void statementRunsInDateOrder();
    void invoiceLinesAndTotalsAddUp();
    void collectionEntries();
};

void TestStatementMethods::statementRunsInDateOrder()
{
    TServerMethods1Client proxy(*m_connection);
    const velmora::Table t = *proxy.CariEkstreVer(m_cinar);
    QCOMPARE(t.rows.size(), 3);
    QCOMPARE(column(t, "TURADI"), (QVector<QVariant>{QStringLiteral("Devir"), QStringLiteral("Satış Faturası"),
                                                     QStringLiteral("Tahsilat")}));
    QCOMPARE(column(t, "TARIH"), (QVector<QVariant>{day(2024, 1, 2), day(2024, 1, 10), day(2024, 1, 20)}));
    QCOMPARE(cell(t, 1, "IDNO").toInt(), m_invoice);
    QCOMPARE(cell(t, 1, "EVRAK").toString(), QStringLiteral("SF-000123"));
    // Invoice: 2 x 250 less 10 % and 5 % = 427.50, + 40 + 5 expense = 472.50 net, VAT 18 % 85.05.
    QCOMPARE(cell(t, 1, "BORC").toDouble(), 557.55);
    QCOMPARE(cell(t, 2, "ALACAK").toDouble(), 1700.5);
    // BAKIYE runs as the previous balance plus BORC less ALACAK: 1000, then 1000 + 557.55 =
    // 1557.55, then 1557.55 - 1700.5 = -142.95.
    QCOMPARE(column(t, "BAKIYE"), (QVector<QVariant>{1000.0, 1557.55, -142.95}));
    // D goes with the sign of the running balance in these rows: B for the two positive balances,
    // A for the negative one.
    QCOMPARE(column(t, "D"), (QVector<QVariant>{QStringLiteral("B"), QStringLiteral("B"), QStringLiteral("A")}));
    // These columns only have to exist; their values are not compared.
    for (const char* name : {"CARINO", "KUR", "ACIKLAMA"})
        QVERIFY(t.columnIndex(QLatin1String(name)) >= 0);
    // An account without entries, asked from PC-ZEYNEP's session, gives an empty table rather than
    // a remote error.
    QVERIFY(proxyOf(QStringLiteral("PC-ZEYNEP")).CariEkstreVer(m_deniz)->rows.isEmpty());
}

void TestStatementMethods::invoiceLinesAndTotalsAddUp()
{
    TServerMethods1Client proxy(*m_connection);
    const velmora::Table lines = *proxy.FaturaGetir(m_cinar, m_invoice);
    QCOMPARE(lines.rows.size(), 2);
    QCOMPARE(cell(lines, 0, "STOKADI").toString(), QStringLiteral("Fren Diski Ön"));
    QCOMPARE(cell(lines, 0, "STOKHAR_TLTUTAR").toDouble(), 500.0);
    // The discounts apply one after the other: 10 % of 500 is 50, then 5 % of the remaining 450 is
    // 22.5, together 72.5.
    QCOMPARE(cell(lines, 0, "STOKHAR_TOPLAMINDIRIM").toDouble(), 72.5);
    QCOMPARE(cell(lines, 0, "STOKHAR_NETTLTUTAR").toDouble(), 427.5);
    // The net unit price is the net amount over the quantity: 427.5 / 2 = 213.75.
    QCOMPARE(cell(lines, 0, "STOKHAR_NETTLBIRIMFIYATI").toDouble(), 213.75);
    QCOMPARE(cell(lines, 1, "STOKHAR_TOPLAMMASRAF").toDouble(), 5.0);
    QCOMPARE(cell(lines, 1, "STOKHAR_NETTLTUTAR").toDouble(), 45.0);
    // The header fields the window reads from the first row.
    QCOMPARE(cell(lines, 0, "STOKHAR_HAREKETTARIHI").toDouble(), day(2024, 1, 10));
    QCOMPARE(cell(lines, 0, "STOKHAR_HAREKETTIPI2").toString(), QStringLiteral("Satış Faturası"));
    QCOMPARE(cell(lines, 0, "SATICIADI").toString(), QStringLiteral("Ali Vural"));
    QCOMPARE(cell(lines, 0, "EVRAKNO").toString(), QStringLiteral("SF-000123"));
    QCOMPARE(cell(lines, 0, "STOKHAR_VADE").toInt(), 30);

    const velmora::Table totals = *proxy.FaturaAltGetir(m_invoice);
    QCOMPARE(totals.rows.size(), 1);
    // TOPLAM is the gross of both lines, 500 + 40, without the expense.
    QCOMPARE(cell(totals, 0, "TOPLAM").toDouble(), 540.0);
    QCOMPARE(cell(totals, 0, "TOPLAMINDIRIM").toDouble(), 72.5);
    // MATRAH is TOPLAM less the discount plus the expense: 540 - 72.5 + 5 = 472.5.
    QCOMPARE(cell(totals, 0, "MATRAH").toDouble(), 472.5);
    QCOMPARE(cell(totals, 0, "KDVTUTAR").toDouble(), 85.05);
    QCOMPARE(cell(totals, 0, "KDVDAHIL").toDouble(), 557.55); // the statement's debit

    // Another account's invoice, or a collection, has no lines here.
    QVERIFY(proxyOf(QStringLiteral("PC-ALI")).FaturaGetir(m_gunes, m_invoice)->rows.isEmpty());
    // Given as an invoice, a collection's id yields neither lines nor totals.
    QVERIFY(proxy.FaturaGetir(m_cinar, m_collection)->rows.isEmpty());
    QVERIFY(proxy.FaturaAltGetir(m_collection)->rows.isEmpty());
    QCOMPARE(
        cell(*proxyOf(QStringLiteral("PC-EGE")).FaturaGetir(m_gunes, m_returns), 0, "STOKHAR_HAREKETTIPI2").toString(),
        QStringLiteral("İade Faturası"));
}

void TestStatementMethods::collectionEntries()
{
    TServerMethods1Client proxy(*m_connection);
    const velmora::Table t = *proxy.Tahsilat(m_collection);
    QCOMPARE(t.rows.size(), 2);
    QCOMPARE(cell(t, 1, "Tarih").toDouble(), day(2024, 1, 20));
    QCOMPARE(cell(t, 1, "Türü").toString(), QStringLiteral("Tahsilat"));
    QCOMPARE(cell(t, 1, "Cins").toString(), QStringLiteral("Çek"));
    QCOMPARE(cell(t, 1, "Vade").toDouble(), day(2024, 3, 1));
    QCOMPARE(cell(t, 1, "Tutar").toDouble(), 1200.5);
    QCOMPARE(cell(t, 1, "Açıklama").toString(), QStringLiteral("Halkbank"));
    QCOMPARE(cell(t, 1, "Ref").toString(), QStringLiteral("ÇK-5521"));
    QCOMPARE(cell(t, 0, "EvrakNo").toString(), QStringLiteral("TH-77"));
    // "Döviz Tutar" has a non-ASCII letter, so these names are read with fromUtf8 and not
    // QLatin1String as in the statement test.
    for (const char* name : {"Saat", "Kur", "KurTL", "Döviz Tutar"})
        QVERIFY(t.columnIndex(QString::fromUtf8(name)) >= 0);
    QVERIFY(proxy.Tahsilat(m_invoice)->rows.isEmpty());
}

QTEST_MAIN(TestStatementMethods)
#include "test_statement_methods.moc"
