#include "json_writer.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace velmora::json {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Room for n more bytes at the end of `out`, to be filled by the caller: one growth check for a
// whole cell instead of one per piece.
char* grow(QByteArray& out, qsizetype n)
{
    const qsizetype at = out.size();
    out.resize(at + n);
    return out.data() + at;
}

void put(QByteArray& out, std::string_view bytes)
{
    std::memcpy(grow(out, qsizetype(bytes.size())), bytes.data(), bytes.size());
}

// The longest integer formatInteger writes, sign included.
constexpr int kMaxIntegerChars = 20;

char* formatInteger(char* p, qint64 value)
{
    return std::to_chars(p, p + kMaxIntegerChars, value).ptr;
}

// The longest double formatDouble writes ("-2.2250738585072014e-308").
constexpr int kMaxDoubleChars = 24;
static_assert(kMaxDoubleChars == TableWriter::kRealChars);

// A UTF-16 unit that goes into a JSON string as the ASCII byte it is.
bool plainAscii(char16_t c)
{
    return c >= 0x20 && c < 0x80 && c != u'"' && c != u'\\';
}

// Whole numbers and amounts to the cent, most of what an answer holds, as plain decimals; nullptr
// for any other value. cents / 100 is the double nearest to that decimal, so when it equals the
// value the decimal reads back as the value, and below 10^13 (15 digits) no shorter text does.
char* formatCents(char* p, double value)
{
    if (!(std::fabs(value) < 1e13))
        return nullptr;
    // Whole numbers (counts, rates, zeros) without the scaling.
    if (const auto whole = static_cast<qint64>(value);
        static_cast<double>(whole) == value && (whole != 0 || !std::signbit(value)))
        return formatInteger(p, whole);
    const double scaled = value * 100;
    const auto cents = static_cast<double>(static_cast<qint64>(scaled + (scaled < 0 ? -0.5 : 0.5)));
    if (cents / 100 != value || (cents == 0 && std::signbit(value)))
        return nullptr;
    auto n = static_cast<qint64>(cents);
    if (n < 0) {
        *p++ = '-';
        n = -n;
    }
    p = formatInteger(p, n / 100);
    if (const int fraction = int(n % 100); fraction != 0) {
        *p++ = '.';
        *p++ = char('0' + fraction / 10);
        if (fraction % 10 != 0)
            *p++ = char('0' + fraction % 10);
    }
    return p;
}

// A finite double as the shortest text that reads back to it.
char* formatDouble(char* p, double value)
{
    if (char* end = formatCents(p, value))
        return end;
    return std::to_chars(p, p + kMaxDoubleChars, value).ptr;
}

void appendUtf8(QByteArray& out, char32_t code)
{
    if (code < 0x80) {
        out.append(static_cast<char>(code));
    } else if (code < 0x800) {
        out.append(static_cast<char>(0xC0 | (code >> 6)));
        out.append(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.append(static_cast<char>(0xE0 | (code >> 12)));
        out.append(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.append(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.append(static_cast<char>(0xF0 | (code >> 18)));
        out.append(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.append(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.append(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// The JSON escape of a character below 0x20, '"' or '\\' at `to`; returns where it ends.
char* escaped(char* to, char16_t c)
{
    char letter = 0;
    switch (c) {
    case u'"':
        letter = '"';
        break;
    case u'\\':
        letter = '\\';
        break;
    case u'\b':
        letter = 'b';
        break;
    case u'\f':
        letter = 'f';
        break;
    case u'\n':
        letter = 'n';
        break;
    case u'\r':
        letter = 'r';
        break;
    case u'\t':
        letter = 't';
        break;
    default:
        break;
    }
    *to++ = '\\';
    if (letter) {
        *to++ = letter;
        return to;
    }
    const char code[] = {'u', '0', '0', kHex[(c >> 4) & 0xF], kHex[c & 0xF]};
    std::memcpy(to, code, sizeof code);
    return to + sizeof code;
}

// The longest escape escaped() writes.
constexpr int kMaxEscapeChars = 6;

void appendEscaped(QByteArray& out, char16_t c)
{
    char buffer[kMaxEscapeChars];
    out.append(buffer, escaped(buffer, c) - buffer);
}

void writeCell(QByteArray& out, const QVariant& cell, FieldType type)
{
    if (!cell.isValid() || cell.isNull()) {
        writeNull(out);
        return;
    }
    switch (type) {
    case FieldType::Int32:
    case FieldType::Int64:
        writeInteger(out, cell.toLongLong());
        return;
    case FieldType::Double:
    case FieldType::Date:
        writeDouble(out, cell.toDouble());
        return;
    case FieldType::Bool:
        writeBool(out, cell.toBool());
        return;
    case FieldType::Text:
        if (cell.typeId() == QMetaType::QString)
            writeString(out, *static_cast<const QString*>(cell.constData()));
        else
            writeString(out, cell.toString());
        return;
    case FieldType::Blob:
        out.append('"');
        out.append(cell.toByteArray().toBase64());
        out.append('"');
        return;
    }
    writeNull(out);
}

} // namespace

void writeNull(QByteArray& out)
{
    out.append("null", 4);
}

void writeBool(QByteArray& out, bool value)
{
    if (value)
        out.append("true", 4);
    else
        out.append("false", 5);
}

void writeInteger(QByteArray& out, qint64 value)
{
    char buffer[kMaxIntegerChars];
    const char* end = formatInteger(buffer, value);
    put(out, std::string_view(buffer, size_t(end - buffer)));
}

void writeDouble(QByteArray& out, double value)
{
    if (!std::isfinite(value)) {
        writeNull(out);
        return;
    }
    char buffer[kMaxDoubleChars];
    const char* end = formatDouble(buffer, value);
    put(out, std::string_view(buffer, size_t(end - buffer)));
}

void writeString(QByteArray& out, QStringView text)
{
    out.append('"');
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    while (p < end) {
        // Runs of plain ASCII go in one append.
        const char16_t* run = p;
        while (run < end && plainAscii(*run))
            ++run;
        if (run != p) {
            const qsizetype n = run - p;
            const qsizetype at = out.size();
            out.resize(at + n);
            char* dst = out.data() + at;
            for (qsizetype i = 0; i < n; ++i)
                dst[i] = static_cast<char>(p[i]);
            p = run;
            continue;
        }
        const char16_t c = *p++;
        if (c < 0x20 || c == u'"' || c == u'\\') {
            appendEscaped(out, c);
        } else if (c >= 0xD800 && c < 0xDC00 && p < end && *p >= 0xDC00 && *p < 0xE000) {
            appendUtf8(out, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(*p) - 0xDC00));
            ++p;
        } else if (c >= 0xD800 && c < 0xE000) {
            appendUtf8(out, 0xFFFD);
        } else {
            appendUtf8(out, c);
        }
    }
    out.append('"');
}

void writeValue(QByteArray& out, const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        writeNull(out);
        return;
    case QJsonValue::Bool:
        writeBool(out, value.toBool());
        return;
    case QJsonValue::Double: {
        // Whole numbers kept as integers are written exactly, beyond a double's 53 bits too.
        const QVariant exact = value.toVariant();
        if (exact.typeId() == QMetaType::LongLong)
            writeInteger(out, exact.toLongLong());
        else
            writeDouble(out, value.toDouble());
        return;
    }
    case QJsonValue::String:
        writeString(out, value.toString());
        return;
    case QJsonValue::Array:
        writeArray(out, value.toArray());
        return;
    case QJsonValue::Object:
        writeObject(out, value.toObject());
        return;
    }
}

void writeArray(QByteArray& out, const QJsonArray& array)
{
    out.append('[');
    bool first = true;
    for (const QJsonValue& item : array) {
        if (!first)
            out.append(',');
        first = false;
        writeValue(out, item);
    }
    out.append(']');
}

void writeObject(QByteArray& out, const QJsonObject& object)
{
    out.append('{');
    bool first = true;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!first)
            out.append(',');
        first = false;
        writeString(out, it.key());
        out.append(':');
        writeValue(out, it.value());
    }
    out.append('}');
}

namespace {

enum class Utf8 { AsItIs, ToEscape, Invalid };

// Which bytes of a UTF-8 text a JSON string cannot take as they are: those from 0x80 up (valid
// only in a valid sequence) and those below 0x20, '"' and '\\'.
struct ByteScan {
    quint64 high = 0;
    quint64 toEscape = 0;

    // Eight bytes at once (the usual tests for a byte below n and for a zero byte, exact for "any").
    void word(quint64 x)
    {
        constexpr quint64 ones = 0x0101010101010101;
        constexpr quint64 highs = 0x8080808080808080;
        const auto anyBelow = [](quint64 v, quint64 n) { return (v - ones * n) & ~v & highs; };
        high |= x & highs;
        toEscape |= anyBelow(x, 0x20) | anyBelow(x ^ (ones * '"'), 1) | anyBelow(x ^ (ones * '\\'), 1);
    }
    void byte(unsigned char b)
    {
        high |= b & 0x80;
        toEscape |= b < 0x20 || b == '"' || b == '\\';
    }
};

// Scans `utf8` eight bytes at a time, the last eight overlapping those before (a shorter text in
// two overlapping halves), and with `Copy` copies it to `to` as it goes.
template <bool Copy> ByteScan scanned(QByteArrayView utf8, [[maybe_unused]] char* to = nullptr)
{
    ByteScan scan;
    const char* p = utf8.data();
    const qsizetype n = utf8.size();
    if (n < 8) {
        if (n >= 4) {
            // Two four-byte words, the second overlapping the first.
            quint32 first;
            quint32 last;
            std::memcpy(&first, p, sizeof first);
            std::memcpy(&last, p + n - 4, sizeof last);
            scan.word(quint64(first) | quint64(last) << 32);
            if constexpr (Copy) {
                std::memcpy(to, &first, sizeof first);
                std::memcpy(to + n - 4, &last, sizeof last);
            }
            return scan;
        }
        for (qsizetype i = 0; i < n; ++i) {
            scan.byte(static_cast<unsigned char>(p[i]));
            if constexpr (Copy)
                to[i] = p[i];
        }
        return scan;
    }
    quint64 x;
    for (qsizetype at = 0; at < n; at += 8) {
        at = std::min(at, n - 8);
        std::memcpy(&x, p + at, sizeof x);
        scan.word(x);
        if constexpr (Copy)
            std::memcpy(to + at, &x, sizeof x);
    }
    return scan;
}

// How a UTF-8 text goes into a JSON string: as it is, with bytes to escape, or not at all (it is
// not valid UTF-8).
Utf8 kindOf(QByteArrayView utf8, ByteScan scan)
{
    if (scan.high != 0 && !utf8.isValidUtf8())
        return Utf8::Invalid;
    return scan.toEscape == 0 ? Utf8::AsItIs : Utf8::ToEscape;
}

Utf8 kindOf(QByteArrayView utf8)
{
    return kindOf(utf8, scanned<false>(utf8));
}

// A separator of a byte or two at `to`; returns where it ends.
char* separated(char* to, std::string_view separator)
{
    for (const char c : separator)
        *to++ = c;
    return to;
}

// The separator before a cell at `to`, where there is room for two bytes: both are copied, the
// second (a cell's separators are literals, so at worst their terminating zero) to be overwritten.
char* cellSeparated(char* to, std::string_view separator)
{
    std::memcpy(to, separator.data(), 2);
    return to + separator.size();
}

// The most a valid UTF-8 text of that kind takes as a JSON string.
qsizetype quotedSize(QByteArrayView utf8, Utf8 kind)
{
    return 2 + (kind == Utf8::AsItIs ? utf8.size() : kMaxEscapeChars * utf8.size());
}

// A valid UTF-8 text as a JSON string at `to`; returns where it ends.
char* quoted(char* to, QByteArrayView utf8, Utf8 kind)
{
    *to++ = '"';
    if (kind == Utf8::AsItIs) {
        if (!utf8.isEmpty())
            std::memcpy(to, utf8.data(), size_t(utf8.size()));
        to += utf8.size();
    } else {
        for (const char c : utf8) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte == '"' || byte == '\\')
                to = escaped(to, byte);
            else
                *to++ = c;
        }
    }
    *to++ = '"';
    return to;
}

} // namespace

void writeUtf8String(QByteArray& out, QByteArrayView utf8)
{
    const Utf8 kind = kindOf(utf8);
    if (kind == Utf8::Invalid) {
        writeString(out, QString::fromUtf8(utf8));
        return;
    }
    const char* end = quoted(grow(out, quotedSize(utf8, kind)), utf8, kind);
    out.truncate(end - out.constData());
}

namespace {

void writeColumns(QByteArray& out, const QVector<Column>& columns)
{
    out.append("{\"columns\":[", 12);
    for (qsizetype c = 0; c < columns.size(); ++c) {
        if (c > 0)
            out.append(',');
        out.append("{\"name\":", 8);
        writeString(out, columns[c].name);
        out.append(",\"type\":", 8);
        writeString(out, fieldTypeName(columns[c].type));
        out.append('}');
    }
    out.append("],\"rows\":[", 10);
}

} // namespace

void writeTable(QByteArray& out, const Table& table)
{
    const qsizetype columnCount = table.columns.size();
    writeColumns(out, table.columns);
    bool firstRow = true;
    for (const auto& row : table.rows) {
        if (!firstRow)
            out.append(',');
        firstRow = false;
        out.append('[');
        for (qsizetype c = 0; c < columnCount; ++c) {
            if (c > 0)
                out.append(',');
            writeCell(out, c < row.size() ? row[c] : QVariant(), table.columns[c].type);
        }
        out.append(']');
    }
    out.append("]}", 2);
}

TableWriter::Head::Head(const QVector<Column>& columns)
    : columnCount(columns.size())
{
    writeColumns(json, columns);
}

TableWriter::TableWriter(QByteArray& out, const QVector<Column>& columns)
    : m_out(out)
    , m_columnCount(columns.size())
{
    writeColumns(out, columns);
    m_rowsBegin = out.size();
}

TableWriter::TableWriter(QByteArray& out, const Head& head)
    : m_out(out)
    , m_columnCount(head.columnCount)
{
    out.append(head.json);
    m_rowsBegin = out.size();
}

TableWriter::~TableWriter()
{
    close();
}

char* TableWriter::moreRoom(qsizetype n)
{
    close();
    // Room for a few rows at a time: the buffer's size and checks are then touched once for many
    // cells.
    const qsizetype at = m_out.size();
    m_out.resize(at + std::max<qsizetype>(n, 8192));
    m_at = m_out.data() + at;
    m_end = m_out.data() + m_out.size();
    return m_at;
}

QByteArray& TableWriter::close()
{
    if (m_at) {
        m_out.resize(m_at - m_out.constData());
        m_at = m_end = nullptr;
    }
    return m_out;
}

qsizetype TableWriter::written() const
{
    return m_at ? m_at - m_out.constData() : m_out.size();
}

void TableWriter::tooManyCells()
{
    throw std::logic_error("table row with more cells than columns");
}

void TableWriter::raw(std::string_view before, std::string_view value)
{
    char* to = room(qsizetype(before.size() + value.size()));
    to = separated(to, before);
    std::memcpy(to, value.data(), value.size());
    m_at = to + value.size();
}

void TableWriter::null()
{
    raw(nextCell(), "null");
}

void TableWriter::encoded(QByteArrayView json)
{
    raw(nextCell(), std::string_view(json.data(), size_t(json.size())));
}

void TableWriter::boolean(bool value)
{
    raw(nextCell(), value ? std::string_view("true") : std::string_view("false"));
}

// The longest separator before a cell, ",[".
constexpr int kMaxSeparatorChars = 2;

void TableWriter::integer(qint64 value)
{
    const std::string_view before = nextCell();
    m_at = formatInteger(cellSeparated(room(kMaxSeparatorChars + kMaxIntegerChars), before), value);
}

void TableWriter::real(double value)
{
    if (!std::isfinite(value)) {
        null();
        return;
    }
    const std::string_view before = nextCell();
    char* to = cellSeparated(room(kMaxSeparatorChars + kMaxDoubleChars), before);
    if (char* end = formatCents(to, value)) {
        m_at = end;
        return;
    }
    // The general text costs ten times as much, and tables repeat such values (a moment in two
    // columns, a rate down a column): the last one is kept.
    const auto bits = std::bit_cast<quint64>(value);
    if (m_lastRealSize == 0 || bits != m_lastRealBits) {
        const char* end = std::to_chars(m_lastReal.data(), m_lastReal.data() + m_lastReal.size(), value).ptr;
        m_lastRealSize = quint8(end - m_lastReal.data());
        m_lastRealBits = bits;
    }
    std::memcpy(to, m_lastReal.data(), m_lastRealSize);
    m_at = to + m_lastRealSize;
}

void TableWriter::text(QByteArrayView utf8)
{
    const std::string_view before = nextCell();
    // Copied as it is while it is checked, most texts being plain; the rest written again.
    char* to = cellSeparated(room(kMaxSeparatorChars + 2 + utf8.size()), before);
    *to++ = '"';
    if (utf8.isEmpty()) {
        *to++ = '"';
        m_at = to;
        return;
    }
    const Utf8 kind = kindOf(utf8, scanned<true>(utf8, to));
    if (kind == Utf8::AsItIs) {
        to += utf8.size();
        *to++ = '"';
        m_at = to;
        return;
    }
    if (kind == Utf8::Invalid) {
        QByteArray& out = close();
        put(out, before);
        writeUtf8String(out, utf8);
        return;
    }
    m_at = quoted(cellSeparated(room(kMaxSeparatorChars + quotedSize(utf8, kind)), before), utf8, kind);
}

void TableWriter::text(QStringView text)
{
    const std::string_view before = nextCell();
    const std::u16string_view units(text.utf16(), size_t(text.size()));
    if (!std::all_of(units.begin(), units.end(), plainAscii)) {
        QByteArray& out = close();
        put(out, before);
        writeString(out, text);
        return;
    }
    // Plain ASCII, as clock times and codes are, straight into the room.
    char* to = cellSeparated(room(kMaxSeparatorChars + text.size() + 2), before);
    *to++ = '"';
    for (const char16_t c : units)
        *to++ = static_cast<char>(c);
    *to++ = '"';
    m_at = to;
}

void TableWriter::endRow()
{
    if (m_cell != m_columnCount)
        throw std::logic_error("table row with fewer cells than columns");
    raw(m_columnCount == 0 ? (m_firstRow ? "[" : ",[") : "", "]");
    m_cell = 0;
    m_firstRow = false;
    m_rowEnds.push_back(written());
}

void TableWriter::reorderRows(const std::vector<int>& order)
{
    if (m_cell != 0)
        throw std::logic_error("table rows reordered inside a row");
    close();
    std::vector<bool> placed(m_rowEnds.size(), false);
    for (int row : order) {
        if (row < 0 || size_t(row) >= placed.size() || placed[size_t(row)])
            throw std::logic_error("table rows reordered by a list that is not its rows");
        placed[size_t(row)] = true;
    }
    if (order.size() != placed.size())
        throw std::logic_error("table rows reordered by a list that is not its rows");
    // Every row but the first written starts with its ',', which is dropped and written again
    // between the rows in their new order.
    const QByteArray written = m_out.sliced(m_rowsBegin);
    m_out.truncate(m_rowsBegin);
    std::vector<qsizetype> ends;
    ends.reserve(order.size());
    for (int row : order) {
        const qsizetype begin = row == 0 ? 0 : m_rowEnds[size_t(row) - 1] - m_rowsBegin + 1;
        if (!ends.empty())
            m_out.append(',');
        m_out.append(written.constData() + begin, m_rowEnds[size_t(row)] - m_rowsBegin - begin);
        ends.push_back(m_out.size());
    }
    m_rowEnds = std::move(ends);
}

void TableWriter::finish()
{
    if (m_cell != 0)
        throw std::logic_error("table finished inside a row");
    close().append("]}", 2);
}

} // namespace velmora::json
