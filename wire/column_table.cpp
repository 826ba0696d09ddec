/*
 * Stores a table column by column: each ColumnData keeps one typed array chosen by its FieldType,
 * a bit per cell for nulls, and for text one shared UTF-8 buffer with an end offset per cell.
 * Values of other kinds are converted on append through appendValue and appendConverted, and a
 * value that does not convert becomes null. setValue reuses that append path and then moves the
 * new last cell into place. ColumnTable converts whole row tables to and from this form and
 * reports the memory held.
 */
#include "column_table.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

namespace velmora {

namespace {
// Swapping with an empty vector gives back the capacity, which clear alone would keep.
template <class T> void freeVector(std::vector<T>& v)
{
    std::vector<T>().swap(v);
}

// Reached when a text cell would push the buffer past the 32-bit range that the end offsets can
// hold.
[[noreturn]] void failTextTooLong()
{
    throw std::length_error("ColumnData: text column over 4 GiB"); // the end offsets have 32 bits
}

// Counts capacity, not size, so memory reserved but unused is reported too.
template <class T> size_t bytesOf(const std::vector<T>& v)
{
    return v.capacity() * sizeof(T);
}
} // namespace

// Row r lives in word r / 64 at bit r % 64; row 70, for example, is bit 6 of word 1.
void NullBits::set(qsizetype row, bool null)
{
    const quint64 bit = quint64(1) << (row & 63);
    quint64& word = m_words[static_cast<size_t>(row) >> 6];
    word = null ? word | bit : word & ~bit;
}

// Each later bit is copied down one place, so this costs time in proportion to the rows after
// `row`; pop_back then clears the last bit and drops a word left empty.
void NullBits::erase(qsizetype row)
{
    for (qsizetype r = row; r + 1 < m_size; ++r)
        set(r, (*this)[r + 1]);
    pop_back();
}

void NullBits::release()
{
    freeVector(m_words);
    m_size = 0;
}

// The tail is measured before any reallocation, so it must satisfy at + length <= size. Example:
// "abcxyz" with replace(2, 1, "") leaves tail 3, moves "xyz" down to offset 2 and gives "abxyz".
void TextBytes::replace(size_t at, size_t length, std::string_view bytes)
{
    const size_t tail = m_size - at - length;
    if (bytes.size() > length)
        reserve(m_size + bytes.size() - length);
    if (tail != 0)
        std::memmove(m_data.get() + at + bytes.size(), m_data.get() + at + length, tail);
    if (!bytes.empty())
        std::memcpy(m_data.get() + at, bytes.data(), bytes.size());
    m_size = m_size - length + bytes.size();
}

void TextBytes::grow(size_t needed)
{
    // Growth is at least half the capacity plus 64, so appends stay amortized: capacity 0 needing
    // 10 bytes becomes 64, and 64 becomes 160.
    reallocate(std::max(needed, m_capacity + m_capacity / 2 + 64));
}

void TextBytes::reallocate(size_t capacity)
{
    // realloc: a shrink stays in place, a growth often does.
    if (capacity == 0) {
        // Capacity zero frees the block, so shrink_to_fit of an empty buffer leaves no allocation.
        m_data.reset();
    } else {
        // realloc of a null pointer acts as malloc; on failure the old block is untouched and
        // still owned by m_data.
        void* moved = std::realloc(m_data.get(), capacity);
        if (moved == nullptr)
            throw std::bad_alloc();
        (void)m_data.release();
        m_data.reset(static_cast<char*>(moved));
    }
    m_capacity = capacity;
}

void TextBytes::release()
{
    // Freeing the buffer and zeroing size and capacity together keeps data() returning ""
    // afterwards.
    m_data.reset();
    m_size = 0;
    m_capacity = 0;
}

ColumnData::ColumnData(FieldType type)
    : m_type(type)
{
}

qint64 ColumnData::integer(qsizetype row) const
{
    // Double and Date cells are cast, which truncates toward zero; text and blob columns give 0.
    switch (m_type) {
    case FieldType::Int32:
        return m_int32[row];
    case FieldType::Int64:
        return m_int64[row];
    case FieldType::Bool:
        return m_bool[row];
    case FieldType::Double:
    case FieldType::Date:
        return static_cast<qint64>(m_double[row]);
    case FieldType::Text:
    case FieldType::Blob:
        break;
    }
    return 0;
}

double ColumnData::number(qsizetype row) const
{
    switch (m_type) {
    case FieldType::Double:
    case FieldType::Date:
        return m_double[row];
    case FieldType::Int32:
    case FieldType::Int64:
    case FieldType::Bool:
        // The integer path also covers Bool, which reads as 0 or 1.
        return static_cast<double>(integer(row));
    case FieldType::Text:
        return text(row).toDouble(); // a number written as text, as QVariant reads it
    case FieldType::Blob:
        break;
    }
    return 0;
}

std::string_view ColumnData::utf8(qsizetype row) const
{
    // A non-text column gives an empty view.
    if (m_type != FieldType::Text)
        return {};
    // A cell runs from the previous cell's end offset to its own; row 0 starts at 0.
    const qsizetype start = textStart(row);
    return {m_text.data() + start, static_cast<size_t>(m_textEnds[row] - start)};
}

QString ColumnData::text(qsizetype row) const
{
    const std::string_view bytes = utf8(row);
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QByteArray ColumnData::blob(qsizetype row) const
{
    return m_type == FieldType::Blob ? m_blobs[row] : QByteArray();
}

QVariant ColumnData::value(qsizetype row) const
{
    // Null is checked first, because a null cell still holds a placeholder in the typed array.
    if (m_nulls[row])
        return {};
    switch (m_type) {
    case FieldType::Int32:
        return m_int32[row];
    case FieldType::Int64:
        // Wrapped as qlonglong so the variant carries the 64-bit type.
        return QVariant::fromValue<qlonglong>(m_int64[row]);
    case FieldType::Double:
    case FieldType::Date:
        return m_double[row];
    case FieldType::Bool:
        return m_bool[row] != 0;
    case FieldType::Text:
        return text(row);
    case FieldType::Blob:
        return m_blobs[row];
    }
    return {};
}

void ColumnData::appendNull()
{
    // A zero or an empty text holds the place in the typed array.
    switch (m_type) {
    case FieldType::Int32:
        m_int32.push_back(0);
        break;
    case FieldType::Int64:
        m_int64.push_back(0);
        break;
    case FieldType::Double:
    case FieldType::Date:
        m_double.push_back(0);
        break;
    case FieldType::Bool:
        m_bool.push_back(0);
        break;
    case FieldType::Text:
        // Repeating the current end gives the cell zero length without writing any byte.
        m_textEnds.push_back(static_cast<quint32>(m_text.size()));
        break;
    case FieldType::Blob:
        m_blobs.emplace_back();
        break;
    }
    m_nulls.push_back(true);
}

void ColumnData::appendOtherKind(const QVariant& value)
{
    // Used by the inline appenders when the value's kind differs from the column's; the cell is
    // marked not null whatever the conversion yields.
    appendConverted(value);
    m_nulls.push_back(false);
}

void ColumnData::appendTextOfOtherKind(std::string_view utf8)
{
    // appendText only sends a text column here when the buffer would overflow, so this case always
    // throws.
    if (m_type == FieldType::Text)
        failTextTooLong();
    // Parsed as text into the column's type, so "42" fills an Int32 cell with 42 and a text that
    // fails to parse becomes null.
    appendValue(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

void ColumnData::appendBlob(QByteArray bytes)
{
    if (m_type == FieldType::Blob)
        m_blobs.push_back(std::move(bytes));
    else
        appendConverted(bytes);
    m_nulls.push_back(false);
}

void ColumnData::appendValue(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        appendNull();
        return;
    }
    bool ok = true;
    switch (m_type) {
    case FieldType::Int32:
    case FieldType::Int64:
    case FieldType::Bool:
        // Bool is handled by its own branch and stored as 1 or 0 in Int32, Int64 and Bool columns
        // alike.
        if (value.typeId() == QMetaType::Bool) {
            appendInteger(value.toBool() ? 1 : 0);
            return;
        } else {
            const qlonglong n = value.toLongLong(&ok);
            if (ok) {
                appendInteger(n);
                return;
            }
        }
        break;
    case FieldType::Double:
    case FieldType::Date: {
        const double d = value.toDouble(&ok);
        if (ok) {
            appendDouble(d);
            return;
        }
        break;
    }
    // Any non-null value has a string form, so text columns never reach the trailing appendNull.
    case FieldType::Text: {
        const QByteArray bytes = value.toString().toUtf8();
        appendText({bytes.constData(), static_cast<size_t>(bytes.size())});
        return;
    }
    case FieldType::Blob:
        appendBlob(value.toByteArray());
        return;
    }
    appendNull();
}

void ColumnData::appendConverted(const QVariant& value)
{
    // Only the typed array: the caller adds the null bit.
    switch (m_type) {
    case FieldType::Int32:
        // Narrowed to 32 bits without a range check.
        m_int32.push_back(static_cast<qint32>(value.toLongLong()));
        break;
    case FieldType::Int64:
        m_int64.push_back(value.toLongLong());
        break;
    case FieldType::Double:
    case FieldType::Date:
        m_double.push_back(value.toDouble());
        break;
    case FieldType::Bool:
        m_bool.push_back(value.toBool());
        break;
    case FieldType::Text: {
        const QByteArray bytes = value.isNull() ? QByteArray() : value.toString().toUtf8();
        // The same 4 GiB limit as appendText, since the end offsets are 32-bit.
        if (m_text.size() + bytes.size() > std::numeric_limits<quint32>::max())
            failTextTooLong();
        m_text.append({bytes.constData(), static_cast<size_t>(bytes.size())});
        m_textEnds.push_back(static_cast<quint32>(m_text.size()));
        break;
    }
    case FieldType::Blob:
        m_blobs.push_back(value.isNull() ? QByteArray() : value.toByteArray());
        break;
    }
}

void ColumnData::setValue(qsizetype row, const QVariant& value)
{
    // Appended at the end and moved into place: one conversion path for both.
    appendValue(value);
    const qsizetype last = size() - 1;
    if (row == last)
        return;
    // The new last cell's bit and value are copied into `row` and the end is popped, so size()
    // comes back to what it was.
    m_nulls.set(row, m_nulls[last]);
    m_nulls.pop_back();
    switch (m_type) {
    case FieldType::Int32:
        m_int32[row] = m_int32.back();
        m_int32.pop_back();
        break;
    case FieldType::Int64:
        m_int64[row] = m_int64.back();
        m_int64.pop_back();
        break;
    case FieldType::Double:
    case FieldType::Date:
        m_double[row] = m_double.back();
        m_double.pop_back();
        break;
    case FieldType::Bool:
        m_bool[row] = m_bool.back();
        m_bool.pop_back();
        break;
    case FieldType::Blob:
        m_blobs[row] = std::move(m_blobs.back());
        m_blobs.pop_back();
        break;
    case FieldType::Text: {
        // Copied out first, because truncating and then replace write over the bytes the view
        // points at. Example: "ab","c" with ends [2,3] and setValue(0, "xyz") gives "abcxyz";
        // after truncating, "ab" is replaced by "xyz", grow is 1 and the ends become [3,4].
        const std::string fresh(utf8(last));
        m_text.truncate(m_text.size() - fresh.size());
        m_textEnds.pop_back();
        const qsizetype start = textStart(row);
        const qsizetype oldLength = m_textEnds[row] - start;
        const qsizetype grow = static_cast<qsizetype>(fresh.size()) - oldLength;
        m_text.replace(static_cast<size_t>(start), static_cast<size_t>(oldLength), fresh);
        // A negative grow wraps in the 32-bit cast and still subtracts correctly.
        for (size_t r = static_cast<size_t>(row); r < m_textEnds.size(); ++r)
            m_textEnds[r] = static_cast<quint32>(m_textEnds[r] + grow);
        break;
    }
    }
}

void ColumnData::removeAt(qsizetype row)
{
    m_nulls.erase(row);
    switch (m_type) {
    case FieldType::Int32:
        m_int32.erase(m_int32.begin() + row);
        break;
    case FieldType::Int64:
        m_int64.erase(m_int64.begin() + row);
        break;
    case FieldType::Double:
    case FieldType::Date:
        m_double.erase(m_double.begin() + row);
        break;
    case FieldType::Bool:
        m_bool.erase(m_bool.begin() + row);
        break;
    case FieldType::Blob:
        m_blobs.erase(m_blobs.begin() + row);
        break;
    case FieldType::Text: {
        // Example: "ab","c","xyz" with ends [2,3,6] and removeAt(1) gives length 1, bytes "abxyz"
        // and ends [2,5].
        const qsizetype start = textStart(row);
        const quint32 length = static_cast<quint32>(m_textEnds[row] - start);
        m_text.replace(static_cast<size_t>(start), length, {});
        m_textEnds.erase(m_textEnds.begin() + row);
        for (size_t r = static_cast<size_t>(row); r < m_textEnds.size(); ++r)
            m_textEnds[r] -= length;
        break;
    }
    }
}

void ColumnData::reserve(qsizetype rows)
{
    m_nulls.reserve(rows);
    switch (m_type) {
    case FieldType::Int32:
        m_int32.reserve(rows);
        break;
    case FieldType::Int64:
        m_int64.reserve(rows);
        break;
    case FieldType::Double:
    case FieldType::Date:
        m_double.reserve(rows);
        break;
    case FieldType::Bool:
        m_bool.reserve(rows);
        break;
    case FieldType::Text:
        // Only the end offsets are sized here; the text bytes are sized by reserveText.
        m_textEnds.reserve(rows);
        break;
    case FieldType::Blob:
        m_blobs.reserve(rows);
        break;
    }
}

void ColumnData::reserveText(size_t bytes)
{
    if (m_type == FieldType::Text)
        m_text.reserve(bytes);
}

void ColumnData::squeeze()
{
    // Arrays the column's type does not use have size and capacity 0, and worthSqueezing(0, 0) is
    // false, so they are skipped. Example: 100 used of 120 leaves 20 spare, more than 12, so the
    // array is shrunk.
    const auto squeeze = [](auto& v) {
        if (worthSqueezing(v.size(), v.capacity()))
            v.shrink_to_fit();
    };
    if (m_nulls.worthSqueezing())
        m_nulls.shrink_to_fit();
    squeeze(m_int32);
    squeeze(m_int64);
    squeeze(m_double);
    squeeze(m_bool);
    squeeze(m_text);
    squeeze(m_textEnds);
    squeeze(m_blobs);
}

void ColumnData::release()
{
    // The type is kept, so the column can be filled again after release.
    m_nulls.release();
    freeVector(m_int32);
    freeVector(m_int64);
    freeVector(m_double);
    freeVector(m_bool);
    m_text.release();
    freeVector(m_textEnds);
    freeVector(m_blobs);
}

size_t ColumnData::memoryBytes() const
{
    size_t bytes = m_nulls.memoryBytes() + bytesOf(m_int32) + bytesOf(m_int64) + bytesOf(m_double) + bytesOf(m_bool) +
                   m_text.capacity() + bytesOf(m_textEnds) + bytesOf(m_blobs);
    // Blob payloads live outside the vector, so each one's capacity is added separately.
    for (const QByteArray& blob : m_blobs)
        bytes += static_cast<size_t>(blob.capacity());
    return bytes;
}

int ColumnTable::columnIndex(const QString& name) const
{
    // A linear scan that returns the first name matching without regard to case.
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant ColumnTable::value(qsizetype row, int column) const
{
    // An out-of-range row or column gives an invalid QVariant instead of failing.
    if (row < 0 || row >= rows || column < 0 || column >= static_cast<int>(data.size()))
        return {};
    return data[static_cast<size_t>(column)].value(row);
}

ColumnTable ColumnTable::fromTable(Table&& table)
{
    ColumnTable result;
    result.columns = std::move(table.columns);
    result.rows = table.rows.size();
    result.data.reserve(static_cast<size_t>(result.columns.size()));
    for (const Column& column : result.columns) {
        result.data.emplace_back(column.type);
        result.data.back().reserve(result.rows);
    }
    for (auto& row : table.rows) {
        for (int c = 0; c < result.columns.size(); ++c)
            result.data[static_cast<size_t>(c)].appendValue(c < row.size() ? row[c] : QVariant());
        // Each row is freed once it has been copied, so both forms are never fully held at once.
        row = {};
    }
    table.rows = {};
    for (ColumnData& column : result.data)
        column.squeeze();
    return result;
}

Table ColumnTable::toTable() const
{
    Table table;
    table.columns = columns;
    table.rows.reserve(rows);
    for (qsizetype r = 0; r < rows; ++r) {
        QVector<QVariant> row;
        row.reserve(columns.size());
        for (const ColumnData& column : data)
            row.append(column.value(r));
        table.rows.append(std::move(row));
    }
    return table;
}

size_t ColumnTable::memoryBytes() const
{
    // Counts the ColumnData objects held by the vector, plus each column's own buffers.
    size_t bytes = data.capacity() * sizeof(ColumnData);
    for (const ColumnData& column : data)
        bytes += column.memoryBytes();
    return bytes;
}

} // namespace velmora
