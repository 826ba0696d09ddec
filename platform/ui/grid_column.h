#pragma once

#include <QPixmap>
#include <QString>
#include <QStyleOptionViewItem>
#include <QVector>

#include <functional>

class QPainter;

namespace velmora {

class DataSet;

// How a grid cell shows its value.
enum class CellKind {
    Text,     // the field's text
    Number,   // the field's text in its display format, right-aligned
    CheckBox, // ticked when the value is non-zero
    Image,    // the picture at the cell's integer value in the column's list; none outside it
    Progress, // a bar filled to the value, out of the column's maximum
    Button,   // a push button; a click reports the row. Over a field the button shows the field's
              // text, and a row whose text is empty has no button
    RichText, // the value as HTML
    Drawn,    // painted by the column's own painter
};

// Paints one cell of a drawn column. `row` is the data set row; `option.rect` is the cell and
// `option.state` tells whether the row is selected.
using CellPainter =
    std::function<void(QPainter& painter, const QStyleOptionViewItem& option, const DataSet& dataSet, int row)>;

// One column of a grid; every member has a default, so designated initialisers may name only
// what differs. Columns are bound to data set fields by name; a column whose field the data set
// lacks stays empty.
struct GridColumn {
    QString objectName{};
    QString fieldName{}; // empty: bound to no field (drawn or button columns)
    QString caption{};
    int weight = 0; // share of the width under the weight rule
    bool visible = true;
    bool offered = true; // listed in the column chooser
    CellKind kind = CellKind::Text;
    Qt::Alignment alignment = {}; // empty: by kind (numbers right, pictures and check boxes centred)
    QString format{};             // number picture such as "#,##0"; empty: the field's display format
    bool wrap = false;
    bool readOnly = true; // an editable check box or text writes to the data set
    int width = 100;

    QVector<QPixmap> images{}; // Image
    int progressMaximum = 100; // Progress
    QString buttonText{};      // Button
    CellPainter painter{};     // Drawn
};

// A grid's column table, one row per column with its fields named. A column's object name is the
// view's name followed by its field (or by its own name when it shows no field); text columns wrap.
inline QVector<GridColumn> columnTable(const char* viewName, QVector<GridColumn> columns)
{
    for (GridColumn& c : columns) {
        c.objectName = QLatin1String(viewName) + (c.objectName.isEmpty() ? c.fieldName : c.objectName);
        if (c.kind == CellKind::Text)
            c.wrap = true;
    }
    return columns;
}

// The object name of the view's column over `fieldName`.
inline QString columnName(const char* viewName, const char* fieldName)
{
    return QLatin1String(viewName) + QLatin1String(fieldName);
}

} // namespace velmora
