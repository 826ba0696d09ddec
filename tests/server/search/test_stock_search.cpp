/*
 * Table-driven test of searchTrigrams, which picks the trigrams to look up for a list of search
 * words, given a count for each trigram and a total of items. The data function names each row by
 * the rule it shows, and most rows share one table of counts. The test function only compares the
 * returned list with the expected one.
 */
#include "server/search/stock_search.h"

#include <QHash>
#include <QStringList>
#include <QTest>

using namespace velmora::server;

class TestStockSearch : public QObject {
    Q_OBJECT

private slots:
    void searchTrigramsByCount_data();
    void searchTrigramsByCount();
};

using Counts = QHash<QString, qint64>;

void TestStockSearch::searchTrigramsByCount_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<Counts>("counts");
    QTest::addColumn<qint64>("items");
    QTest::addColumn<QStringList>("expected");

    // Counts as in a catalogue of a million items.
    const Counts counts{{"FRE", 208204}, {"REN", 208204}, {"BAL", 40200}, {"ATA", 40200},
                        {"ASI", 160545}, {"MEG", 55315},  {"ANE", 55315}, {"FIL", 243868},
                        {"TRE", 243868}, {"ESI", 199318}, {"SOL", 106626}};
    QTest::newRow("each word's rarest when together they are rare, a common one left to the check")
        << QStringList{"FREN", "BALATASI", "MEGANE"} << counts << qint64(1000000) << QStringList{"BAL", "MEG"};
    // This row differs from the one above only in the FRE and REN counts, 30000 instead of 208204,
    // and FRE then joins the result.
    QTest::newRow("each word's rarest while their lists are short")
        << QStringList{"FREN", "BALATASI", "MEGANE"}
        << Counts{{"FRE", 30000},  {"REN", 30000}, {"BAL", 40200}, {"ATA", 40200},
                  {"ASI", 160545}, {"MEG", 55315}, {"ANE", 55315}}
        << qint64(1000000) << QStringList{"FRE", "BAL", "MEG"};
    QTest::newRow("a word of three letters left out")
        << QStringList{"BALATASI", "MEGANE", "FIL"} << counts << qint64(1000000) << QStringList{"BAL", "MEG"};
    QTest::newRow("every trigram when the rarest are common together")
        << QStringList{"FILTRESI", "SOL"} << counts << qint64(1000000) << QStringList{"FIL", "TRE", "ESI", "SOL"};
    Counts withoutRen = counts;
    withoutRen.remove("REN");
    QTest::newRow("every trigram when a count is missing")
        << QStringList{"FREN", "MEG"} << withoutRen << qint64(1000000) << QStringList{"FRE", "REN", "MEG"};
    // Same words and counts as the row before, but with an item total of 0.
    QTest::newRow("every trigram when no item was counted")
        << QStringList{"FREN", "MEG"} << counts << qint64(0) << QStringList{"FRE", "REN", "MEG"};
}

void TestStockSearch::searchTrigramsByCount()
{
    QFETCH(QStringList, words);
    QFETCH(Counts, counts);
    QFETCH(qint64, items);
    QFETCH(QStringList, expected);
    // QCOMPARE on a QStringList compares order as well as contents, so each expected list also
    // fixes the order searchTrigrams must return.
    QCOMPARE(searchTrigrams(words, counts, items), expected);
}

// QTEST_GUILESS_MAIN runs the test on a QCoreApplication.
QTEST_GUILESS_MAIN(TestStockSearch)
#include "test_stock_search.moc"
