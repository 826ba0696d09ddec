/*
 * Implements the cursor data set over typed columns. Content arrives through assignData (row
 * tables converted by ColumnTable::fromTable, or columns directly), setFields, or append followed
 * by post. Each replacement resets the cursor and notifies. Edits go into m_editBuffer, a row of
 * QVariants, and reach the columns only on post, which every cursor move triggers through
 * checkBrowseMode. Notifications pass through notifyReset and setCursor. While m_disabled is
 * nonzero these only set pending flags, which the outermost enableControls turns into one reset
 * and one cursorMoved.
 */
#include "data_set.h"

#include "rules/day_number.h"
#include "rules/number_format.h"

#include <QDate>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace velmora {

DataSet::DataSet(QObject* parent)
    : QObject(parent)
{
}

void DataSet::requireOpen(const char* operation) const
{
    // Only edit, append and deleteRow check this. Reads on a closed set just return null values,
    // since close leaves it without fields.
    if (!m_open)
        throw std::logic_error(std::string("DataSet::") + operation + ": data set is closed");
}

void DataSet::loadFromTable(const Table& table)
{
    // Copies so the caller's table stays untouched and the moving overload does the work.
    Table copy = table;
    assignData(std::move(copy));
}

void DataSet::assignData(Table&& table)
{
    assignData(ColumnTable::fromTable(std::move(table)));
}

void DataSet::assignData(ColumnTable&& table)
{
    QVector<Field> fields;
    fields.reserve(table.columns.size());
    for (const Column& column : table.columns) {
        Field field{column.name, column.type, {}};
        // Keep a format set earlier on a field of the same name and type.
        const int old = fieldIndex(column.name);
        if (old >= 0 && m_fields[old].type == column.type)
            field.displayFormat = m_fields[old].displayFormat;
        fields.append(field);
    }
    m_fields = std::move(fields);
    m_columns = std::move(table.data);
    m_rowCount = static_cast<int>(table.rows);
    // The columns were moved out, so the argument is reset rather than left with a stale row
    // count.
    table = {};
    m_open = true;
    m_editing = false;
    m_appending = false;
    // The cursor goes to the first row, or to -1 with eof and bof set when the packet has no rows.
    setCursor(m_rowCount == 0 ? -1 : 0);
    notifyReset();
}

void DataSet::setFields(const QVector<Field>& fields)
{
    m_fields = fields;
    // Rebuilds one empty column per new field, so m_columns stays in step with m_fields.
    releaseRows();
    m_open = true;
    m_editing = false;
    setCursor(-1);
    notifyReset();
}

void DataSet::releaseRows()
{
    std::vector<ColumnData> columns;
    columns.reserve(static_cast<size_t>(m_fields.size()));
    for (const Field& field : m_fields)
        columns.emplace_back(field.type);
    // After the swap the local vector holds the old columns and frees their memory when it goes
    // out of scope.
    m_columns.swap(columns);
    m_rowCount = 0;
}

Table DataSet::toTable() const
{
    Table table;
    for (const Field& field : m_fields)
        table.columns.append({field.name, field.type});
    table.rows.reserve(m_rowCount);
    for (int r = 0; r < m_rowCount; ++r) {
        QVector<QVariant> row;
        row.reserve(m_fields.size());
        for (const ColumnData& column : m_columns)
            row.append(column.value(r));
        table.rows.append(std::move(row));
    }
    return table;
}

void DataSet::close()
{
    m_open = false;
    m_fields.clear();
    releaseRows();
    m_editing = false;
    setCursor(-1);
    notifyReset();
}

void DataSet::emptyDataSet()
{
    releaseRows();
    m_editing = false;
    setCursor(-1);
    notifyReset();
}

int DataSet::fieldIndex(const QString& name) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void DataSet::setDisplayFormat(const QString& fieldName, const QString& format)
{
    const int index = fieldIndex(fieldName);
    if (index < 0)
        return;
    m_fields[index].displayFormat = format;
    notifyReset();
}

void DataSet::setCursor(int row)
{
    if (m_rowCount == 0) {
        m_cursor = -1;
        m_eof = m_bof = true;
    } else {
        // Clamped to the rows that exist. moveTo(10) on 3 rows lands on row 2, and a negative row
        // lands on 0.
        m_cursor = std::clamp(row, 0, m_rowCount - 1);
        m_eof = m_bof = false;
    }
    // While controls are disabled, the move is only recorded for enableControls to report.
    if (m_disabled == 0)
        emit cursorMoved(m_cursor);
    else
        m_pendingCursor = true;
}

void DataSet::checkBrowseMode()
{
    if (m_editing)
        post(); // leaving a row keeps its changes
}

void DataSet::first()
{
    checkBrowseMode();
    setCursor(0);
}

void DataSet::last()
{
    checkBrowseMode();
    setCursor(m_rowCount - 1);
}

void DataSet::next()
{
    checkBrowseMode();
    // At the last row, next keeps the cursor, sets eof and sends no signal. prior mirrors this
    // with bof.
    if (m_rowCount == 0 || m_cursor >= m_rowCount - 1) {
        m_eof = true;
        return;
    }
    setCursor(m_cursor + 1);
}

void DataSet::prior()
{
    checkBrowseMode();
    if (m_rowCount == 0 || m_cursor <= 0) {
        m_bof = true;
        return;
    }
    setCursor(m_cursor - 1);
}

void DataSet::moveTo(int row)
{
    checkBrowseMode();
    setCursor(row);
}

bool DataSet::locate(const QString& fieldName, const QVariant& value)
{
    checkBrowseMode();
    const int column = fieldIndex(fieldName);
    if (column < 0)
        return false;
    const ColumnData& cells = m_columns[column];
    // A null or invalid value skips this branch and takes the general loop, where it matches the
    // first null cell.
    if (cells.type() == FieldType::Text && value.isValid() && !value.isNull()) {
        // Texts compare as UTF-8 bytes, without a string per row.
        const QByteArray wanted = value.toString().toUtf8();
        const std::string_view target(wanted.constData(), static_cast<size_t>(wanted.size()));
        for (int row = 0; row < m_rowCount; ++row) {
            if (!cells.isNull(row) && cells.utf8(row) == target) {
                setCursor(row);
                return true;
            }
        }
        return false;
    }
    for (int row = 0; row < m_rowCount; ++row) {
        const QVariant cell = cells.value(row);
        // Values of different types also match by text. For example, an Int32 cell 5 matches the
        // value "5".
        if (cell == value || (cell.isValid() && value.isValid() && cell.toString() == value.toString())) {
            setCursor(row);
            return true;
        }
    }
    return false;
}

bool DataSet::cellIn(int row, int column) const
{
    return row >= 0 && row < m_rowCount && column >= 0 && column < m_fields.size();
}

QVariant DataSet::value(const QString& fieldName) const
{
    const int column = fieldIndex(fieldName);
    if (column < 0)
        return {};
    // While editing, reads come from the buffer, so a setValue is visible before post.
    if (m_editing) // also a row being appended to an empty data set
        return m_editBuffer.value(column);
    if (m_cursor < 0)
        return {};
    return m_columns[column].value(m_cursor);
}

QVariant DataSet::value(int row, int column) const
{
    if (!cellIn(row, column))
        return {};
    return m_columns[column].value(row);
}

bool DataSet::isNull(int row, int column) const
{
    return !cellIn(row, column) || m_columns[column].isNull(row);
}

double DataSet::number(int row, int column) const
{
    if (!cellIn(row, column) || m_columns[column].isNull(row))
        return 0;
    return m_columns[column].number(row);
}

size_t DataSet::memoryBytes() const
{
    // Counts the vector's capacity as well as each column's own arrays.
    size_t bytes = m_columns.capacity() * sizeof(ColumnData);
    for (const ColumnData& column : m_columns)
        bytes += column.memoryBytes();
    return bytes;
}

QString DataSet::displayText(int row, int column, const QLocale& locale) const
{
    if (!cellIn(row, column))
        return {};
    const ColumnData& cells = m_columns[column];
    if (cells.isNull(row))
        return {};
    const Field& field = m_fields[column];
    switch (field.type) {
    case FieldType::Double:
    case FieldType::Int32:
    case FieldType::Int64:
        // A number with a format goes through formatNumber. Without one, doubles show up to 15
        // significant digits in the locale and integers show plainly.
        if (!field.displayFormat.isEmpty())
            return formatNumber(cells.number(row), field.displayFormat, locale);
        return field.type == FieldType::Double ? locale.toString(cells.number(row), 'g', 15)
                                               : QString::number(cells.integer(row));
    case FieldType::Date:
        // Dates are stored as day numbers and converted back here.
        return locale.toString(dateOfDayNumber(cells.number(row)),
                               field.displayFormat.isEmpty() ? QStringLiteral("dd.MM.yyyy") : field.displayFormat);
    case FieldType::Bool:
        return cells.boolean(row) ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Blob:
        return QStringLiteral("(BLOB)");
    case FieldType::Text:
        break;
    }
    return cells.text(row);
}

void DataSet::edit()
{
    requireOpen("edit");
    if (m_editing)
        return;
    // edit needs a current row, so it throws on an empty set.
    if (m_cursor < 0)
        throw std::logic_error("DataSet::edit: no current row");
    m_editBuffer.clear();
    m_editBuffer.reserve(m_fields.size());
    for (const ColumnData& column : m_columns)
        m_editBuffer.append(column.value(m_cursor));
    m_editing = true;
    m_appending = false;
}

void DataSet::append()
{
    requireOpen("append");
    // A fresh buffer of invalid QVariants, one per field. Fields never set still hold an invalid
    // QVariant when posted.
    m_editBuffer = QVector<QVariant>(m_fields.size());
    m_editing = true;
    m_appending = true;
}

void DataSet::setValue(const QString& fieldName, const QVariant& value)
{
    if (!m_editing)
        throw std::logic_error("DataSet::setValue: not in edit mode");
    const int column = fieldIndex(fieldName);
    if (column < 0)
        throw std::invalid_argument("DataSet::setValue: no field " + fieldName.toStdString());
    m_editBuffer[column] = value;
}

void DataSet::post()
{
    if (!m_editing)
        return;
    m_editing = false;
    if (m_appending) {
        m_appending = false;
        // Every column receives one value, so all columns stay the same length. The new row then
        // becomes current.
        for (size_t c = 0; c < m_columns.size(); ++c)
            m_columns[c].appendValue(m_editBuffer.value(static_cast<int>(c)));
        m_editBuffer.clear();
        ++m_rowCount;
        setCursor(m_rowCount - 1);
        notifyReset();
        return;
    }
    for (size_t c = 0; c < m_columns.size(); ++c)
        m_columns[c].setValue(m_cursor, m_editBuffer.value(static_cast<int>(c)));
    m_editBuffer.clear();
    // A single edited row is reported as rowChanged. While controls are disabled it becomes a
    // pending reset instead.
    if (m_disabled == 0)
        emit rowChanged(m_cursor);
    else
        m_pendingReset = true;
}

void DataSet::cancel()
{
    m_editing = false;
    m_appending = false;
    m_editBuffer.clear();
}

void DataSet::deleteRow()
{
    requireOpen("deleteRow");
    if (m_appending) { // the row being appended is the one that goes
        cancel();
        return;
    }
    cancel(); // changes to the row that goes
    if (m_cursor < 0)
        return;
    for (ColumnData& column : m_columns)
        column.removeAt(m_cursor);
    // setCursor clamps the same index. Deleting row 2 of 3 moves the cursor to row 1, and deleting
    // the only row leaves it at -1.
    --m_rowCount;
    setCursor(m_cursor);
    notifyReset();
}

void DataSet::disableControls()
{
    ++m_disabled;
}

void DataSet::enableControls()
{
    // An enableControls call without a matching disable is ignored.
    if (m_disabled == 0)
        return;
    if (--m_disabled > 0)
        return;
    // std::exchange reads and clears each flag, so a later enable does not report the same change
    // again.
    const bool wasReset = std::exchange(m_pendingReset, false);
    const bool moved = std::exchange(m_pendingCursor, false);
    if (wasReset)
        emit reset();
    // After a reset, cursorMoved is sent too, so views re-read the current row.
    if (wasReset || moved)
        emit cursorMoved(m_cursor);
}

void DataSet::notifyReset()
{
    if (m_disabled > 0) {
        m_pendingReset = true;
        return;
    }
    emit reset();
}

} // namespace velmora
