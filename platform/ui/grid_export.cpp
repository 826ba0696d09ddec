/*
 * Writes a grid's visible columns and its shown rows to an Excel workbook file. Columns follow the
 * grid's on-screen order and rows follow its filtered order, each mapped back to its data set row.
 * Each cell's value is converted by the bound field's type, and columns bound to no field, or
 * drawn or button columns, export as empty cells.
 */
#include "grid_export.h"

#include "platform/data_set.h"
#include "platform/ui/data_set_model.h"
#include "platform/ui/grid_view.h"
#include "platform/xls_writer.h"
#include "rules/day_number.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTextDocumentFragment>

#include <cmath>

namespace velmora {
namespace {

// Makes sure the path ends in ".xls", ignoring case: "report.XLS" stays as it is, "report.xlsx"
// loses its last letter and becomes "report.xls", and "report" or "report.csv" gets ".xls" added
// on the end.
QString withXlsExtension(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("xls"))
        return path;
    if (suffix == QLatin1String("xlsx"))
        return path.chopped(1);
    return path + QStringLiteral(".xls");
}

// The value a cell carries into the workbook.
QVariant exportValue(const DataSet& dataSet, int row, int field, const GridColumn& column)
{
    const QVariant value = dataSet.value(row, field);
    // Null and invalid values become empty cells, whatever the field type.
    if (!value.isValid() || value.isNull())
        return {};
    switch (dataSet.fields()[field].type) {
    case FieldType::Int32:
    case FieldType::Int64:
        return value.toLongLong();
    case FieldType::Double:
        return value.toDouble();
    case FieldType::Bool:
        return value.toBool();
    // Date fields hold day numbers. A whole number such as 45000.0 becomes a date, and one with a
    // fraction such as 45000.5 becomes a date and time.
    case FieldType::Date: {
        const double day = value.toDouble();
        if (day == std::trunc(day))
            return dateOfDayNumber(day);
        return dateTimeOfDayNumber(day);
    }
    // Binary fields have no cell form and export empty.
    case FieldType::Blob:
        return {};
    case FieldType::Text:
        break;
    }
    // Rich-text columns store HTML; the workbook gets only its plain text, without the markup.
    if (column.kind == CellKind::RichText)
        return QTextDocumentFragment::fromHtml(value.toString()).toPlainText();
    return value.toString();
}

} // namespace

QString exportGridToXls(const GridView& grid, const QString& path)
{
    const QString target = withXlsExtension(path);
    QStringList header;
    QVector<int> columns;
    // Visible columns come in visual order, so the sheet matches what the user sees after moving
    // or hiding columns.
    for (const QString& name : grid.visibleColumns()) {
        const int column = grid.columnIndex(name);
        columns.append(column);
        header.append(grid.columns()[column].caption);
    }

    QVector<QVector<QVariant>> rows;
    const DataSet* dataSet = grid.dataSet();
    // Without a data set only the header row is written.
    if (dataSet) {
        rows.reserve(grid.rowCount());
        for (int shown = 0; shown < grid.rowCount(); ++shown) {
            // Shown rows are mapped to data set rows so that filtered-out rows are skipped.
            const int row = grid.dataRow(shown);
            QVector<QVariant> cells;
            cells.reserve(columns.size());
            for (int column : columns) {
                const int field = grid.model()->fieldIndex(column);
                const GridColumn& definition = grid.columns()[column];
                const bool bound =
                    field >= 0 && definition.kind != CellKind::Drawn && definition.kind != CellKind::Button;
                cells.append(bound ? exportValue(*dataSet, row, field, definition) : QVariant());
            }
            rows.append(std::move(cells));
        }
    }
    writeXls(target, QStringLiteral("Sayfa1"), header, rows);
    // The path returned is the one actually written, which may differ from `path` in its
    // extension.
    return target;
}

} // namespace velmora
