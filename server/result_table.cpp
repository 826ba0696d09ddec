/*
 * Builds result tables from query rows. columnsOf names the columns, and cellOf converts a stored
 * value to a column's kind, turning dates into day numbers through storedDay. ResultTable copies
 * each query row cell by cell, either by position or through the indexes matchNames found.
 * tableFrom and tableAnswer wrap the common path of reading every row and encoding the table for
 * the wire.
 */
#include "result_table.h"

#include "platform/wire_codec.h"
#include "rules/day_number.h"

#include <QDate>
#include <QDateTime>

namespace velmora::server {

QVector<Column> columnsOf(std::initializer_list<std::pair<const char*, FieldType>> list)
{
    QVector<Column> out;
    out.reserve(static_cast<qsizetype>(list.size()));
    for (const auto& [name, type] : list)
        out.append({QString::fromLatin1(name), type});
    return out;
}

QVariant storedDay(const QVariant& value)
{
    const QString text = value.toString();
    if (text.isEmpty())
        return {};
    // A text of exactly ten characters is read as a plain day; any other length is read as a time,
    // first with milliseconds, then without.
    if (text.size() == 10)
        return dayNumber(QDate::fromString(text, Qt::ISODate));
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(text, Qt::ISODate);
    if (!time.isValid())
        return {};
    return dayNumber(time);
}

QVariant cellOf(const QVariant& value, FieldType type)
{
    // NULL is checked before the switch, so it stays null for every kind.
    if (value.isNull())
        return {};
    switch (type) {
    case FieldType::Int32:
        return value.toInt();
    case FieldType::Int64:
        return value.toLongLong();
    case FieldType::Double:
        return value.toDouble();
    case FieldType::Date:
        return storedDay(value);
    case FieldType::Bool:
        return value.toInt() != 0;
    case FieldType::Text:
        return value.toString();
    case FieldType::Blob:
        return value.toByteArray();
    }
    return {};
}

ResultTable::ResultTable(QVector<Column> columns)
{
    m_table.columns = std::move(columns);
}

void ResultTable::column(const QString& name, FieldType type)
{
    m_table.columns.append({name, type});
}

void ResultTable::columns(std::initializer_list<const char*> names, FieldType type)
{
    for (const char* name : names)
        column(QLatin1String(name), type);
}

void ResultTable::matchNames(const QSqlRecord& record)
{
    // Clearing first lets a second call replace the earlier mapping. QSqlRecord::indexOf gives -1
    // for a name the query lacks, which row() turns into a null cell.
    m_sources.clear();
    m_sources.reserve(m_table.columns.size());
    for (const Column& c : std::as_const(m_table.columns))
        m_sources.append(record.indexOf(c.name));
}

QVector<QVariant> ResultTable::row(const QSqlQuery& q) const
{
    const qsizetype count = m_table.columns.size();
    QVector<QVariant> cells;
    cells.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        // For example, with sources {2, -1}, column 0 reads the query's column 2 and column 1
        // stays null for the handler to set.
        const int source = m_sources.isEmpty() ? static_cast<int>(i) : m_sources[i];
        cells.append(source < 0 ? QVariant() : cellOf(q.value(source), m_table.columns[i].type));
    }
    return cells;
}

void ResultTable::appendRows(QSqlQuery& q)
{
    while (q.next())
        m_table.rows.append(row(q));
}

void ResultTable::set(QVector<QVariant>& row, const QString& name, const QVariant& value) const
{
    row[m_table.columnIndex(name)] = value;
}

Table tableFrom(QSqlQuery& q, const QVector<Column>& columns)
{
    ResultTable t(columns);
    t.appendRows(q);
    // The filled table is moved out of the local ResultTable rather than copied.
    return std::move(t.table());
}

CallAnswer tableAnswer(const Table& table)
{
    return CallAnswer{wire::encodeTable(table), {}};
}

} // namespace velmora::server
