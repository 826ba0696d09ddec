// The grid with tens of thousands of rows: attaching a filled data set, the first paint, paints
// while scrolling through it, a header filter, the footer sums and a best fit; and the memory
// that the rows take in the data set.

#include "platform/data_set.h"
#include "platform/ui/grid_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <vector>

using namespace velmora;

namespace {

// Reads the resident size from /proc/self/statm, whose second field counts resident pages, taken
// here as 4 KiB each; returns 0 when the file cannot be opened or has fewer than two fields.
long residentKiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = statm.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLong() * 4 : 0;
}

double msSince(const QElapsedTimer& t)
{
    return t.nsecsElapsed() / 1e6;
}

// Four solid 24×24 squares, matching the 0 to 3 range that DURUM is filled with below.
QVector<QPixmap> stateImages()
{
    QVector<QPixmap> images;
    for (const QColor& colour : {QColor(200, 54, 54), QColor(46, 150, 72), QColor(37, 99, 170), QColor(230, 140, 30)}) {
        QPixmap p(24, 24);
        p.fill(colour);
        images.append(p);
    }
    return images;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Row count from the first argument, at least 1000, default 50 000.
    const int rows = argc > 1 ? std::max(1000, atoi(argv[1])) : 50000;

    static const char* brands[] = {"Vaxtor", "Ferro", "Karaca Fren", "Mavi Filtre", "Kuzey", "Delta Conta"};
    static const char* names[] = {"Fren Balatası Ön Takım", "Egzoz Contası", "Yağ Filtresi", "Debriyaj Seti",
                                  "Amortisör Arka Sol",     "Triger Kayışı", "Su Pompası",   "Rot Başı Sağ"};
    // Resident size before the table is built, so the growth measured after the data set is filled
    // approximates the memory the rows take.
    const long before = residentKiB();
    Table table;
    table.columns = {{QStringLiteral("STOKNO"), FieldType::Int32},    {QStringLiteral("DURUM"), FieldType::Int32},
                     {QStringLiteral("OEM1"), FieldType::Text},       {QStringLiteral("OEM2"), FieldType::Text},
                     {QStringLiteral("ADI"), FieldType::Text},        {QStringLiteral("FINISHKOD"), FieldType::Text},
                     {QStringLiteral("MARKA"), FieldType::Text},      {QStringLiteral("MODEL"), FieldType::Text},
                     {QStringLiteral("KOLI"), FieldType::Int32},      {QStringLiteral("LISTEFIYAT"), FieldType::Double},
                     {QStringLiteral("NETFIYAT"), FieldType::Double}, {QStringLiteral("KDVDAHIL"), FieldType::Double},
                     {QStringLiteral("Y"), FieldType::Int32}};
    // The fixed seed 7 gives the same prices, states and scroll jumps on every run with the same
    // row count.
    QRandomGenerator random(7);
    table.rows.reserve(rows);
    for (int i = 0; i < rows; ++i) {
        // Prices run from 10.00 to 2009.99 in steps of a cent: bounded(200000) gives 0 to 199 999,
        // and divided by 100 that is at most 1999.99.
        const double price = 10 + random.bounded(200000) / 100.0;
        // Values follow the column order above: NETFIYAT is 90% of the list price, KDVDAHIL is the
        // net times 1.2, and Y is 1 on every 11th row (i = 0, 11, 22, ...).
        table.rows.append({i + 1, int(random.bounded(4)), QStringLiteral("7700%1").arg(300000 + i),
                           QStringLiteral("51 74 %1").arg(800000 + i),
                           QStringLiteral("%1 %2").arg(QString::fromUtf8(names[i % 8])).arg(i),
                           QStringLiteral("F%1").arg(i), QString::fromUtf8(brands[i % 6]),
                           QStringLiteral("Doblo 1.3 Multijet"), 4, price, price * 0.9, price * 0.9 * 1.2,
                           int(i % 11 == 0)});
    }
    DataSet stok;
    // The table is passed as an rvalue and is not used again after this call.
    stok.assignData(std::move(table));
    for (const char* field : {"LISTEFIYAT", "NETFIYAT", "KDVDAHIL"})
        stok.setDisplayFormat(QLatin1String(field), QStringLiteral("#,###,##0.00"));
    malloc_trim(0); // the row form it was filled from is gone: give its pages back
    // filled - before gives the first memory line, e.g. 40 960 KiB over 50 000 rows prints 40.0
    // MiB and about 839 bytes a row.
    const long filled = residentKiB();

    GridView grid;
    // Builds a column bound to the field of the same name; only text columns wrap.
    auto column = [](const char* field, const char* caption, CellKind kind, int weight) {
        GridColumn c;
        c.objectName = QLatin1String(field);
        c.fieldName = QLatin1String(field);
        c.caption = QString::fromUtf8(caption);
        c.kind = kind;
        c.weight = weight;
        c.wrap = kind == CellKind::Text;
        return c;
    };
    GridColumn state = column("DURUM", "Durum", CellKind::Image, 1);
    state.images = stateImages();
    grid.setColumns({state, column("OEM1", "Oem1", CellKind::Text, 2), column("OEM2", "Oem2", CellKind::Text, 2),
                     column("ADI", "Açıklama", CellKind::Text, 3), column("FINISHKOD", "Finish Kod", CellKind::Text, 2),
                     column("MARKA", "Marka", CellKind::Text, 2), column("MODEL", "Model", CellKind::Text, 2),
                     column("KOLI", "Koli", CellKind::Number, 1), column("LISTEFIYAT", "Liste", CellKind::Number, 2),
                     column("NETFIYAT", "Net", CellKind::Number, 2),
                     column("KDVDAHIL", "KDV Dahil", CellKind::Number, 2), column("Y", "Yeni", CellKind::CheckBox, 1)});
    grid.setSummary(QStringLiteral("ADI"), SummaryKind::Count);
    grid.setSummary(QStringLiteral("KDVDAHIL"), SummaryKind::Sum);
    grid.setRowHeight(70);
    grid.resize(1350, 600);
    grid.show();
    // The grid is sized, shown and its widths spread by weight over 1350 pixels before any timing,
    // and processEvents lets the pending show events finish, so the first layout stays out of the
    // figures.
    grid.applyWeightWidths(1350);
    QApplication::processEvents();

    QElapsedTimer t;
    t.start();
    // Only the attach of the already filled data set is timed here.
    grid.setDataSet(&stok);
    const double attachMs = msSince(t);

    t.restart();
    QTableView* view = grid.tableView();
    // grab() renders the viewport into a pixmap, which forces a full paint even on the offscreen
    // platform; the footer sum is read inside the same timing.
    view->viewport()->grab();
    const QString sum = grid.summaryText(QStringLiteral("KDVDAHIL"));
    const double firstPaintMs = msSince(t);

    // Jumps to random places, as a dragged scroll bar does, each followed by a full repaint.
    std::vector<double> frames;
    QScrollBar* bar = view->verticalScrollBar();
    for (int i = 0; i < 300; ++i) {
        t.restart();
        // bounded(maximum + 1) can return any position from 0 to maximum, since bounded excludes
        // its bound.
        bar->setValue(random.bounded(bar->maximum() + 1));
        view->viewport()->grab();
        frames.push_back(msSince(t));
    }
    // Sorted so that percentiles can be indexed: with 300 frames the median is index 150 and p99
    // is index 297.
    std::sort(frames.begin(), frames.end());

    t.restart();
    // MARKA is Ferro on the rows with i % 6 == 1; the filter, the new row count, the filtered sum
    // and a paint are timed together.
    grid.setFilter(QStringLiteral("MARKA"), QStringLiteral("Ferro"));
    const int filteredRows = grid.rowCount();
    const QString filteredSum = grid.summaryText(QStringLiteral("KDVDAHIL"));
    view->viewport()->grab();
    const double filterMs = msSince(t);
    t.restart();
    grid.clearFilters();
    view->viewport()->grab();
    const double unfilterMs = msSince(t);

    t.restart();
    // Best fit measures every column over the rows, so it is timed with the paint that follows it.
    grid.bestFitAll();
    view->viewport()->grab();
    const double bestFitMs = msSince(t);

    std::printf("grid of %d rows x 12 columns (text, numbers, pictures, check boxes), 1350 x 600, rows 70 px\n", rows);
    std::printf("  data set memory (resident):       %8.1f MiB (%.0f bytes a row)\n", (filled - before) / 1024.0,
                (filled - before) * 1024.0 / rows);
    // The second line is what the data set reports for its own arrays, next to the resident
    // growth, which counts everything the process allocated in between.
    std::printf("  data set memory (its arrays):     %8.1f MiB (%.0f bytes a row)\n", stok.memoryBytes() / 1048576.0,
                double(stok.memoryBytes()) / rows);
    std::printf("  attach the filled data set:       %8.2f ms\n", attachMs);
    std::printf("  first paint with footer sums:     %8.2f ms (sum %s)\n", firstPaintMs, qPrintable(sum));
    // Median, p99 and maximum are read from the sorted frames.
    std::printf("  repaint after a scroll jump:      %8.2f ms median, %.2f ms p99, %.2f ms max\n",
                frames[frames.size() / 2], frames[frames.size() * 99 / 100], frames.back());
    std::printf("  filter a column, sum and paint:   %8.2f ms (%d rows, sum %s)\n", filterMs, filteredRows,
                qPrintable(filteredSum));
    std::printf("  clear the filter and paint:       %8.2f ms\n", unfilterMs);
    std::printf("  best fit of every column:         %8.2f ms\n", bestFitMs);
    return 0;
}
