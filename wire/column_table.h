#pragma once

#include "table.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

namespace velmora {

// Whether a buffer's unused room is worth a copy to give back: more than an eighth of what it uses.
inline bool worthSqueezing(size_t used, size_t capacity)
{
    return capacity - used > used / 8;
}

// A bit per cell, set for a null; appending a cell that is not null only counts it.
class NullBits {
public:
    qsizetype size() const { return m_size; }
    bool operator[](qsizetype row) const { return (m_words[static_cast<size_t>(row) >> 6] >> (row & 63)) & 1U; }
    void set(qsizetype row, bool null);
    void push_back(bool null)
    {
        if ((m_size & 63) == 0)
            m_words.push_back(0);
        if (null)
            m_words.back() |= quint64(1) << (m_size & 63);
        ++m_size;
    }
    void pop_back()
    {
        set(--m_size, false);
        if ((m_size & 63) == 0)
            m_words.pop_back();
    }
    void erase(qsizetype row); // the bits after `row` move down one
    void reserve(qsizetype rows) { m_words.reserve(static_cast<size_t>(rows + 63) / 64); }
    void shrink_to_fit() { m_words.shrink_to_fit(); }
    size_t memoryBytes() const { return m_words.capacity() * sizeof(quint64); }
    bool worthSqueezing() const { return velmora::worthSqueezing(m_words.size(), m_words.capacity()); }
    void release();

private:
    std::vector<quint64> m_words;
    qsizetype m_size = 0;
};

// The UTF-8 bytes of a text column, one cell after another; grows without zero-filling.
class TextBytes {
public:
    const char* data() const { return m_data ? m_data.get() : ""; }
    size_t size() const { return m_size; }
    size_t capacity() const { return m_capacity; }
    void append(std::string_view bytes)
    {
        if (m_capacity - m_size < bytes.size())
            grow(m_size + bytes.size());
        if (!bytes.empty())
            std::memcpy(m_data.get() + m_size, bytes.data(), bytes.size());
        m_size += bytes.size();
    }
    // Replaces `length` bytes at `at` with `bytes`, moving what follows.
    void replace(size_t at, size_t length, std::string_view bytes);
    void truncate(size_t size) { m_size = size; }
    void reserve(size_t bytes)
    {
        if (bytes > m_capacity)
            reallocate(bytes);
    }
    void shrink_to_fit() { reallocate(m_size); }
    void release();

private:
    void grow(size_t needed);
    void reallocate(size_t capacity);

    struct Free {
        void operator()(char* bytes) const { std::free(bytes); }
    };
    std::unique_ptr<char, Free> m_data; // malloc'ed, so that it can be resized in place
    size_t m_size = 0;
    size_t m_capacity = 0;
};

// One column of a table held as one typed array: 32- and 64-bit integers, doubles (dates as day
// numbers), Booleans, texts as UTF-8 in one buffer with an end offset per cell, blobs apart; and
// a null bit per cell. A null cell holds zero or an empty text in the array.
class ColumnData {
public:
    explicit ColumnData(FieldType type = FieldType::Text);

    FieldType type() const { return m_type; }
    qsizetype size() const { return m_nulls.size(); }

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
    NullBits m_nulls;
    std::vector<qint32> m_int32;
    std::vector<qint64> m_int64;  // Int64
    std::vector<double> m_double; // Double and Date
    std::vector<quint8> m_bool;
    TextBytes m_text;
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
    m_text.append(utf8);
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
