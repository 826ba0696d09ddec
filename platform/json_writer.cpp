/*
 * Serializes values to compact JSON by appending bytes to a caller's buffer. writeString does the
 * text work. It copies runs of plain ASCII in bulk and sends each remaining character either
 * through appendEscaped, when it must be escaped, or through appendUtf8 for its UTF-8 bytes.
 * writeValue, writeArray and writeObject recurse over Qt JSON values. writeTable writes the column
 * list and then each row through writeCell, which picks each cell's form from its column's type
 * rather than from the variant.
 */
#include "json_writer.h"

#include <charconv>
#include <cmath>

namespace velmora::json {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Encodes one code point in one to four bytes chosen by range; for example U+00E9 becomes 0xC3
// 0xA9, from 0xC0 | (0xE9 >> 6) and 0x80 | (0xE9 & 0x3F). writeString pairs or replaces surrogates
// before calling this.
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

void appendEscaped(QByteArray& out, char16_t c)
{
    switch (c) {
    case u'"':
        out.append("\\\"", 2);
        return;
    case u'\\':
        out.append("\\\\", 2);
        return;
    case u'\b':
        out.append("\\b", 2);
        return;
    case u'\f':
        out.append("\\f", 2);
        return;
    case u'\n':
        out.append("\\n", 2);
        return;
    case u'\r':
        out.append("\\r", 2);
        return;
    case u'\t':
        out.append("\\t", 2);
        return;
    default:
        break;
    }
    const char escape[] = {'\\', 'u', '0', '0', kHex[(c >> 4) & 0xF], kHex[c & 0xF]};
    out.append(escape, sizeof escape);
}

void writeCell(QByteArray& out, const QVariant& cell, FieldType type)
{
    // A null or missing cell is written as null whatever the column type, which is also how
    // writeTable fills a short row.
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
        // A stored QString is read in place instead of going through toString; other variants are
        // converted to text.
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
    // This is reached only for a type value outside the cases above.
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
    // 24 bytes hold the longest int64 text, the 20 characters of -9223372036854775808.
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end - buffer);
}

void writeDouble(QByteArray& out, double value)
{
    if (!std::isfinite(value)) {
        writeNull(out);
        return;
    }
    char buffer[32];
    // The 32-byte buffer holds any such shortest form; long ones such as -2.2250738585072014e-308
    // take 24 characters.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end - buffer);
}

void writeString(QByteArray& out, QStringView text)
{
    out.append('"');
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    while (p < end) {
        // Runs of plain ASCII go in one append.
        const char16_t* run = p;
        // A run stops at anything below 0x20, at or above 0x80, or at a quote or backslash; 0x7F
        // is copied as it is.
        while (run < end && *run >= 0x20 && *run < 0x80 && *run != u'"' && *run != u'\\')
            ++run;
        if (run != p) {
            const qsizetype n = run - p;
            const qsizetype at = out.size();
            // Each UTF-16 unit in the run is below 0x80, so narrowing it to one byte is exact.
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
            // A high surrogate followed by a low one forms one code point: D83D DE00 gives 0x10000
            // + (0x3D << 10) + 0x200 = 0x1F600, which is written as four bytes.
            appendUtf8(out, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(*p) - 0xDC00));
            ++p;
        } else if (c >= 0xD800 && c < 0xE000) {
            // This covers a low surrogate on its own and a high surrogate not followed by a low
            // one, including one at the end of the text.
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

void writeTable(QByteArray& out, const Table& table)
{
    const qsizetype columnCount = table.columns.size();
    out.append("{\"columns\":[", 12);
    for (qsizetype c = 0; c < columnCount; ++c) {
        if (c > 0)
            out.append(',');
        out.append("{\"name\":", 8);
        writeString(out, table.columns[c].name);
        out.append(",\"type\":", 8);
        writeString(out, fieldTypeName(table.columns[c].type));
        out.append('}');
    }
    out.append("],\"rows\":[", 10);
    bool firstRow = true;
    for (const auto& row : table.rows) {
        if (!firstRow)
            out.append(',');
        firstRow = false;
        out.append('[');
        for (qsizetype c = 0; c < columnCount; ++c) {
            if (c > 0)
                out.append(',');
            // Cells past the column count are never written, and the c < row.size() test keeps a
            // short row from being read past its end.
            writeCell(out, c < row.size() ? row[c] : QVariant(), table.columns[c].type);
        }
        out.append(']');
    }
    out.append("]}", 2);
}

} // namespace velmora::json
