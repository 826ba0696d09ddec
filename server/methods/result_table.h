#pragma once

#include "method_table.h"
#include "server/db/storage.h"

#include "wire/json_writer.h"
#include "wire/table.h"

#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVector>

#include <array>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace velmora::server {

// Columns from (name, kind) pairs, in order.
QVector<Column> columnsOf(std::initializer_list<std::pair<const char*, FieldType>> list);

// A stored day (yyyy-MM-dd) or time (ISO 8601 in UTC) as a day number; null for an empty text or
// one that is neither.
QVariant storedDay(const QVariant& value);
std::optional<double> storedDay(QByteArrayView text);
// The time of day (HH:mm) on this computer's clock of a stored time (ISO 8601 in UTC); empty for
// a text that is none.
QString storedClock(const QString& text);

// Both of a stored time, read once: its day number and its HH:mm (empty for a text that is none).
struct StoredMoment {
    std::optional<double> day;
    std::array<char, 5> clock{};
    qsizetype clockSize = 0;
    QByteArrayView clockText() const { return {clock.data(), clockSize}; }
};
StoredMoment storedMoment(QByteArrayView text);

// A stored value as a cell of a column of `type`; NULL stays null.
QVariant cellOf(const QVariant& value, FieldType type);

// A result table filled from query rows, cell by cell by position, each converted to its column's
// kind. Column i reads the query's column i, unless matchNames() has looked the columns up by name
// in the query once; a column the query does not have is left null for the handler to set.
class ResultTable {
public:
    ResultTable() = default;
    explicit ResultTable(QVector<Column> columns);

    void column(const QString& name, FieldType type);
    void columns(std::initializer_list<const char*> names, FieldType type);

    // Reads each column from the query column of the same name (case-insensitive) in `record`.
    void matchNames(const QSqlRecord& record);

    // The cells of the query's current row.
    QVector<QVariant> row(const QSqlQuery& q) const;
    // Appends every remaining row of the query.
    void appendRows(QSqlQuery& q);
    void set(QVector<QVariant>& row, const QString& name, const QVariant& value) const;

    Table& table() { return m_table; }

private:
    Table m_table;
    QVector<int> m_sources;                   // empty: by position; else the query column of each column, -1 none
    mutable QHash<QString, int> m_setIndexes; // column of each name given to set()
};

// The table read from every row of `q`, column i from the query's column i.
Table tableFrom(QSqlQuery& q, const QVector<Column>& columns);

// The cell of `rows`' column as a cell of a column of `type` (not Blob), written to `out`; NULL
// stays null.
void copyCell(json::TableWriter& out, const Rows& rows, int column, FieldType type);

// The same for a type known when compiled, for answers whose columns are.
template <FieldType type>
[[gnu::always_inline]] inline void copyCell(json::TableWriter& out, const Rows& rows, int column)
{
    static_assert(type != FieldType::Blob, "blobs are not written cell by cell");
    if constexpr (type == FieldType::Text) {
        // Only a NULL (or an empty blob) has no bytes: the engine is asked for the type then only.
        if (const QByteArrayView text = rows.text(column); text.data() || !rows.isNull(column))
            out.text(text);
        else
            out.null();
    } else if constexpr (type == FieldType::Date) {
        // A NULL has no day either.
        if (const auto day = storedDay(rows.text(column)))
            out.real(*day);
        else
            out.null();
    } else {
        const Rows::Cell cell = rows.cell(column);
        if (cell.isNull())
            out.null();
        else if constexpr (type == FieldType::Int32 || type == FieldType::Int64)
            out.integer(cell.integer());
        else if constexpr (type == FieldType::Double)
            out.real(cell.real());
        else
            out.boolean(cell.integer() != 0);
    }
}

// The position of `name` in a fixed answer's columns.
template <size_t N> constexpr int columnIn(const std::pair<const char*, FieldType> (&columns)[N], std::string_view name)
{
    for (size_t i = 0; i < N; ++i)
        if (name == columns[i].first)
            return int(i);
    throw std::logic_error("no such column");
}

// A fixed answer's column head, written once.
template <size_t N> json::TableWriter::Head headOf(const std::pair<const char*, FieldType> (&columns)[N])
{
    QVector<Column> list;
    for (const auto& [name, type] : columns)
        list.append({QString::fromLatin1(name), type});
    return json::TableWriter::Head(list);
}

// A result that is one table, written as JSON at once.
CallAnswer tableAnswer(const Table& table);

} // namespace velmora::server
