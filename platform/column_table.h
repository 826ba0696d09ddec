#pragma once

#include "table.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

namespace velmora {

// One column of a table held as one typed array: 32- and 64-bit integers, doubles (dates as day
// numbers), Booleans, texts as UTF-8 in one buffer with an end offset per cell, blobs apart; and
// a null bit per cell. A null cell holds zero or an empty text in the array.
class ColumnData {
public:
    explicit ColumnData(FieldType type = FieldType::Text);

    FieldType type() const { return m_type; }
    qsizetype size() const { return static_cast<qsizetype>(m_nulls.size()); }

    bool isNull(qsizetype row) const { return m_nulls[row]; }
    qint64 integer(qsizetype row) const; // whole-number and Boolean columns; others truncate
    double number(qsizetype row) const;  // numeric columns and numbers written as text; else 0
    bool boolean(qsizetype row) const { return integer(row) != 0; }
    std::string_view utf8(qsizetype row) const; // text columns
    QString text(qsizetype row) const;          // text columns
    QByteArray blob(qsizetype row) const;       // blob columns
    // The cell as a value of the column's type; a null cell gives an invalid QVariant.
    QVariant value(qsizetype row) const;

    // The appends of a cell of the column's own kind are inline: a decoder calls them per cell.
    void appendNull();
    void appendInteger(qint64 value);
    void appendDouble(double value);
    void appendBool(bool value);
    void appendText(std::string_view utf8);
    void appendBlob(QByteArray bytes);
    // A value of any kind, converted to the column's type; one that does not convert is null.
    void appendValue(const QVariant& value);
    void setValue(qsizetype row, const QVariant& value);
    void removeAt(qsizetype row);

    void reserve(qsizetype rows);
    void reserveText(size_t bytes);
    size_t textBytes() const { return m_text.size(); }
    void squeeze(); // gives back what growth left unused, when that is worth a copy
    void release(); // empties the column and frees its memory
    size_t memoryBytes() const;

private:
    qsizetype textStart(qsizetype row) const { return row == 0 ? 0 : m_textEnds[row - 1]; }
    void appendConverted(const QVariant& value); // appends to the typed array only
    void appendOtherKind(const QVariant& value); // a value not of the column's kind, not null
    void appendTextOfOtherKind(std::string_view utf8);

    FieldType m_type;
    std::vector<bool> m_nulls;
    std::vector<qint32> m_int32;
    std::vector<qint64> m_int64;  // Int64
    std::vector<double> m_double; // Double and Date
    std::vector<quint8> m_bool;
    std::vector<char> m_text;
    std::vector<quint32> m_textEnds;
    std::vector<QByteArray> m_blobs;
};

inline void ColumnData::appendInteger(qint64 value)
{
    if (m_type == FieldType::Int32)
        m_int32.push_back(static_cast<qint32>(value));
    else if (m_type == FieldType::Int64)
        m_int64.push_back(value);
    else if (m_type == FieldType::Bool)
        m_bool.push_back(value != 0);
    else
        return appendOtherKind(QVariant::fromValue<qlonglong>(value));
    m_nulls.push_back(false);
}

inline void ColumnData::appendDouble(double value)
{
    if (m_type != FieldType::Double && m_type != FieldType::Date)
        return appendOtherKind(value);
    m_double.push_back(value);
    m_nulls.push_back(false);
}

inline void ColumnData::appendBool(bool value)
{
    if (m_type != FieldType::Bool)
        return appendOtherKind(value);
    m_bool.push_back(value);
    m_nulls.push_back(false);
}

inline void ColumnData::appendText(std::string_view utf8)
{
    if (m_type != FieldType::Text || m_text.size() + utf8.size() > std::numeric_limits<quint32>::max())
        return appendTextOfOtherKind(utf8);
    m_text.insert(m_text.end(), utf8.begin(), utf8.end());
    m_textEnds.push_back(static_cast<quint32>(m_text.size()));
    m_nulls.push_back(false);
}

// A table of typed columns: what a decoded table answer and a data set hold.
struct ColumnTable {
    QVector<Column> columns;
    std::vector<ColumnData> data; // one per column, all of one length
    qsizetype rows = 0;

    int columnIndex(const QString& name) const; // -1 when missing (case-insensitive)
    QVariant value(qsizetype row, int column) const;

    // Row form to columns; the rows of the moved table are freed one by one as they are taken.
    static ColumnTable fromTable(Table&& table);
    Table toTable() const;
    size_t memoryBytes() const;
};

} // namespace velmora
