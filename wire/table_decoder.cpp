// Table answers decoded straight into typed columns: one pass over the bytes with an on-demand
// JSON reader, numbers parsed in place, texts copied once into their column's buffer.
#include "wire_codec.h"

#include <QJsonDocument>

#include <simdjson.h>

#include <cmath>
#include <limits>
#include <string>

namespace velmora::wire {

namespace {

namespace od = simdjson::ondemand;

// Answers up to this size reuse one reader per thread; a larger one gets its own, whose buffers
// (several times the answer's size) go back as soon as it is read.
constexpr size_t kKeptParserCapacity = 4 << 20;
// Rows read before the remaining rows are estimated from their byte length; also the number of
// rows, and 32 text bytes per row, reserved before any estimate exists.
constexpr size_t kSampleRows = 32;

[[noreturn]] void fail(const QString& detail)
{
    throw WireError(QStringLiteral("Sunucu cevabı okunamadı: %1").arg(detail));
}

[[noreturn]] void failJson(simdjson::error_code error)
{
    fail(QStringLiteral("geçersiz JSON (%1)").arg(QString::fromUtf8(simdjson::error_message(error))));
}

[[noreturn]] void wrongKind(const QString& what, const char* expected)
{
    fail(QStringLiteral("%1 %2 olmalı").arg(what, QString::fromUtf8(expected)));
}

// A structural error ends the read at once; a value of another kind names what was expected.
void check(simdjson::error_code error, const QString& what, const char* expected)
{
    if (error == simdjson::SUCCESS)
        return;
    // A number that is malformed, too large, or a value of the wrong type is reported as the wrong
    // kind for `what`; every other error is reported as invalid JSON with the reader's own
    // message.
    if (error == simdjson::INCORRECT_TYPE || error == simdjson::NUMBER_ERROR || error == simdjson::NUMBER_OUT_OF_RANGE)
        wrongKind(what, expected);
    failJson(error);
}

void checkJson(simdjson::error_code error)
{
    if (error != simdjson::SUCCESS)
        failJson(error);
}

QString textOf(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

bool isWholeNumber(double d)
{
    // isfinite is needed because trunc leaves infinity unchanged; so 5.0 and -3.0 pass, while 5.5,
    // infinity and NaN fail.
    return std::isfinite(d) && std::trunc(d) == d;
}

// Reached only after the fast integer read in readPlain has failed, so the number is usually
// written with a fraction or an exponent.
qint64 readWhole(od::value& cell, const Column& column, bool is32)
{
    const char* expected = is32 ? "32 bitlik tam sayı" : "tam sayı";
    int64_t whole = 0;
    // A plain integer still gets the 32-bit range check for Int32 columns.
    if (cell.get_int64().get(whole) == simdjson::SUCCESS) {
        if (is32 && (whole < std::numeric_limits<qint32>::min() || whole > std::numeric_limits<qint32>::max()))
            wrongKind(column.name, expected);
        return whole;
    }
    // 5.0 is a whole number too; beyond 64 bits only while a double holds it exactly.
    double d = 0;
    check(cell.get_double().get(d), column.name, expected);
    // For 32 bits the accepted range is -2147483648 to 2147483647; for 64 bits it is ±2^53. So 3.0
    // in an Int32 column gives 3, 2147483648.0 fails, and 1e16 in an Int64 column fails because it
    // exceeds 2^53.
    const double limit = is32 ? std::numeric_limits<qint32>::max() : 9007199254740992.0;
    if (!isWholeNumber(d) || d < -limit - (is32 ? 1 : 0) || d > limit)
        wrongKind(column.name, expected);
    return static_cast<qint64>(d);
}

// A text cell, unescaped once into the reader's buffer and copied into the column.
void readText(od::value& cell, const Column& column, ColumnData& target)
{
    std::string_view text;
    check(cell.get_string().get(text), column.name, "metin");
    target.appendText(text);
}

// The common case: a cell of its column's own kind, read without asking first whether it is null.
bool readPlain(od::value& cell, const Column& column, ColumnData& target)
{
    // Returns false with nothing appended when the cell is not of the column's plain kind (null,
    // an integer written as 7.0, any blob); readCell then takes the slower paths. An Int32 value
    // outside 32 bits throws here instead.
    switch (column.type) {
    case FieldType::Int32:
    case FieldType::Int64: {
        int64_t whole = 0;
        if (cell.get_int64().get(whole) != simdjson::SUCCESS)
            return false;
        // Out of 32-bit range is an error here rather than a fallback, because readWhole would
        // reject the same value.
        if (column.type == FieldType::Int32 &&
            (whole < std::numeric_limits<qint32>::min() || whole > std::numeric_limits<qint32>::max()))
            wrongKind(column.name, "32 bitlik tam sayı");
        target.appendInteger(whole);
        return true;
    }
    case FieldType::Double:
    case FieldType::Date: {
        double d = 0;
        if (cell.get_double().get(d) != simdjson::SUCCESS)
            return false;
        target.appendDouble(d);
        return true;
    }
    case FieldType::Bool: {
        bool b = false;
        if (cell.get_bool().get(b) != simdjson::SUCCESS)
            return false;
        target.appendBool(b);
        return true;
    }
    case FieldType::Text: {
        std::string_view text;
        if (cell.get_string().get(text) != simdjson::SUCCESS)
            return false;
        target.appendText(text);
        return true;
    }
    // Blobs always take the slow path, which handles null and the base64 decoding.
    case FieldType::Blob:
        return false;
    }
    return false;
}

// For each FieldType, exactly one value is appended to target or an exception is thrown, which
// keeps every column as long as the row count.
void readCell(od::value cell, const Column& column, ColumnData& target)
{
    if (readPlain(cell, column, target))
        return;
    // The cell is asked whether it is null only after the plain read fails, so the common path
    // costs a single type check.
    bool null = false;
    if (cell.is_null().get(null) == simdjson::SUCCESS && null) {
        target.appendNull();
        return;
    }
    switch (column.type) {
    // Int columns that reach this point accept whole numbers written as doubles, such as 7.0 or
    // 1e3.
    case FieldType::Int32:
        target.appendInteger(readWhole(cell, column, true));
        return;
    case FieldType::Int64:
        target.appendInteger(readWhole(cell, column, false));
        return;
    // A failure here means the cell is neither a number nor null; check turns it into this
    // column's wrong-kind error.
    case FieldType::Double:
    case FieldType::Date: {
        double d = 0;
        check(cell.get_double().get(d), column.name, "sayı");
        target.appendDouble(d);
        return;
    }
    case FieldType::Bool: {
        bool b = false;
        check(cell.get_bool().get(b), column.name, "mantıksal değer");
        target.appendBool(b);
        return;
    }
    case FieldType::Text:
        readText(cell, column, target);
        return;
    case FieldType::Blob: {
        std::string_view text;
        check(cell.get_string().get(text), column.name, "metin");
        // Decoding is strict: any character outside base64 makes the whole cell an error, not a
        // shortened blob.
        auto decoded = QByteArray::fromBase64Encoding(QByteArray(text.data(), static_cast<qsizetype>(text.size())),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            wrongKind(column.name, "base64");
        target.appendBlob(std::move(*decoded));
        return;
    }
    }
}

// The keys of each column object may come in any order. An unknown type name stops the read, and
// an empty array gives a table without columns.
QVector<Column> readColumns(od::array columns)
{
    QVector<Column> result;
    for (auto item : columns) {
        od::object object;
        check(item.get_object().get(object), QStringLiteral("sütun"), "nesne");
        std::string_view name;
        std::string_view type;
        check(object.find_field_unordered("name").get_string().get(name), QStringLiteral("sütun adı"), "metin");
        check(object.find_field_unordered("type").get_string().get(type), QStringLiteral("sütun tipi"), "metin");
        Column column;
        column.name = textOf(name);
        if (!fieldTypeFromName(textOf(type), &column.type))
            fail(QStringLiteral("bilinmeyen sütun tipi %1").arg(textOf(type)));
        result.append(column);
    }
    return result;
}

// Where a value starts in the answer; null when the reader cannot tell.
const char* startOf(simdjson::simdjson_result<od::value>& value)
{
    const char* at = nullptr;
    return value.current_location().get(at) == simdjson::SUCCESS ? at : nullptr;
}

// `end` is the end of the answer's bytes: the first rows' length tells how many rows the rest holds.
void readRows(od::array rows, ColumnTable& table, const char* end)
{
    // table.data has one ColumnData per column, in the same order, created by readTable before any
    // rows are read.
    const QVector<Column>& columns = table.columns;
    const int columnCount = static_cast<int>(columns.size());
    for (ColumnData& column : table.data) {
        // Before any estimate, each column gets room for 32 more cells and for 32 text bytes per
        // sample row.
        column.reserve(table.rows + static_cast<qsizetype>(kSampleRows));
        column.reserveText(column.textBytes() + kSampleRows * 32);
    }
    // read counts the rows of this array; first marks where its first row starts in the answer.
    qsizetype read = 0;
    const char* first = nullptr;
    for (auto rowValue : rows) {
        if (read == 0) {
            first = startOf(rowValue);
        } else if (static_cast<size_t>(read) == kSampleRows && first != nullptr) {
            // Size every column once for the rows to come, and each text buffer for as much text
            // as the first rows hold, an eighth more for safety.
            const char* here = startOf(rowValue);
            // The estimate is skipped when either position is unknown or out of order; the earlier
            // reservations then simply grow as rows arrive.
            if (here != nullptr && here > first && end > here) {
                // Example: 32 rows spanning 3200 bytes give 101 bytes per row; 101000 bytes left
                // give 32 + 1000 = 1032 rows, and 1032 * 9 / 8 = 1161 rows to hold.
                const auto perRow = static_cast<size_t>(here - first) / kSampleRows + 1;
                const auto expected = static_cast<size_t>(read) + static_cast<size_t>(end - here) / perRow;
                const auto rowsToHold = static_cast<qsizetype>(expected * 9 / 8);
                for (ColumnData& column : table.data) {
                    column.reserve(table.rows + rowsToHold - read);
                    // The text room scales the bytes held after 32 rows to the expected row count,
                    // for example 640 bytes gives 20 per row, times 1161 is 23220 bytes.
                    column.reserveText(column.textBytes() / kSampleRows * static_cast<size_t>(rowsToHold));
                }
            }
        }
        od::array row;
        check(rowValue.get_array().get(row), QStringLiteral("tablo satırı"), "dizi");
        int count = 0;
        for (auto cell : row) {
            od::value v;
            // Every cell is parsed, even past the column count, so the mismatch message reports
            // the row's real length.
            checkJson(cell.get(v));
            if (count < columnCount)
                readCell(v, columns[count], table.data[static_cast<size_t>(count)]);
            ++count;
        }
        // A row with 3 cells in a 4-column table fails here and names both counts.
        if (count != columnCount)
            fail(QStringLiteral("satırda %1 yerine %2 hücre var").arg(columnCount).arg(count));
        ++table.rows;
        ++read;
    }
}

// The columns come before the rows as the server writes them; rows that come first are kept as
// text and read once the column types are known.
ColumnTable readTable(od::value value, const char* end)
{
    // A second "columns" or "rows" key is skipped unread, and unknown keys are ignored.
    od::object object;
    check(value.get_object().get(object), QStringLiteral("tablo"), "nesne");
    ColumnTable table;
    bool hasColumns = false;
    bool hasRows = false;
    std::string rowsFirst; // rows met before the columns, as their JSON text
    for (auto field : object) {
        std::string_view key;
        checkJson(field.unescaped_key().get(key));
        od::value member;
        checkJson(field.value().get(member));
        if (key == "columns" && !hasColumns) {
            od::array columns;
            check(member.get_array().get(columns), QStringLiteral("tablo sütunları"), "dizi");
            table.columns = readColumns(columns);
            for (const Column& column : table.columns)
                table.data.emplace_back(column.type);
            hasColumns = true;
        } else if (key == "rows" && !hasRows) {
            hasRows = true;
            od::array rows;
            check(member.get_array().get(rows), QStringLiteral("tablo satırları"), "dizi");
            if (!hasColumns) {
                std::string_view raw;
                // The rows' raw text is copied so it can be parsed a second time after the loop,
                // once the column types are known.
                checkJson(rows.raw_json().get(raw));
                rowsFirst.assign(raw);
                continue;
            }
            readRows(rows, table, end);
        }
    }
    // Both arrays are required; an object lacking either one fails and names the array that was
    // expected.
    if (!hasColumns)
        wrongKind(QStringLiteral("tablo sütunları"), "dizi");
    if (!hasRows)
        wrongKind(QStringLiteral("tablo satırları"), "dizi");
    if (!rowsFirst.empty()) {
        // The copy needs padding room past its end for the reader; the capacity passed to iterate
        // below includes it.
        rowsFirst.reserve(rowsFirst.size() + simdjson::SIMDJSON_PADDING);
        // A separate parser for the copy, apart from the one still holding the outer document.
        od::parser parser;
        od::document document;
        checkJson(parser.iterate(rowsFirst.data(), rowsFirst.size(), rowsFirst.capacity()).get(document));
        od::array rows;
        check(document.get_array().get(rows), QStringLiteral("tablo satırları"), "dizi");
        // The end pointer is the copy's end, so the row estimate measures the copy's bytes.
        readRows(rows, table, rowsFirst.data() + rowsFirst.size());
    }
    // Spare capacity left over by the estimate is released once all rows are in.
    for (ColumnData& column : table.data)
        column.squeeze();
    return table;
}

// Parses the padded bytes, hands the document to `read` and returns its result, but only if
// nothing follows the top-level value.
template <class F> auto withDocument(const char* data, size_t size, size_t capacity, F&& read)
{
    // Callers must reserve SIMDJSON_PADDING bytes past the data; padForDecoding does this.
    if (capacity < size + simdjson::SIMDJSON_PADDING)
        throw std::logic_error("table decoder: the answer lacks its read padding");
    // The per-thread parser keeps its buffers between calls. An answer above 4 MiB uses ownParser
    // instead, whose buffers are freed when this function returns.
    thread_local od::parser keptParser;
    od::parser ownParser;
    od::parser& parser = size <= kKeptParserCapacity ? keptParser : ownParser;
    od::document document;
    checkJson(parser.iterate(data, size, capacity).get(document));
    auto result = read(document);
    const char* rest = nullptr;
    // A location that can still be read after `read` means bytes remain past the top-level value.
    if (document.current_location().get(rest) == simdjson::SUCCESS)
        fail(QStringLiteral("JSON sonrasında fazla veri"));
    return result;
}

// The reader looks a few bytes past the end of the answer.
std::string& padForDecoding(std::string& body)
{
    // Only the capacity grows; the size and the content stay the same.
    if (body.capacity() < body.size() + simdjson::SIMDJSON_PADDING)
        body.reserve(body.size() + simdjson::SIMDJSON_PADDING);
    return body;
}

} // namespace

// Decodes a bare object with "columns" and "rows". The string is taken over, so its buffer can be
// padded and read in place.
ColumnTable decodeColumnTable(std::string&& json)
{
    std::string body = std::move(padForDecoding(json));
    return withDocument(body.data(), body.size(), body.capacity(), [&](od::document& document) {
        od::value value;
        checkJson(document.get_value().get(value));
        return readTable(value, body.data() + body.size());
    });
}

// Decodes a full call answer: "result" must hold the table and "outputs" an array, while other
// keys are ignored.
TableAnswer decodeTableAnswer(std::string&& body)
{
    std::string bytes = std::move(padForDecoding(body));
    TableAnswer answer;
    answer.table = withDocument(bytes.data(), bytes.size(), bytes.capacity(), [&](od::document& document) {
        od::object object;
        check(document.get_object().get(object), QStringLiteral("cevap"), "nesne");
        bool hasResult = false;
        ColumnTable table;
        for (auto field : object) {
            std::string_view key;
            checkJson(field.unescaped_key().get(key));
            od::value value;
            checkJson(field.value().get(value));
            if (key == "result") {
                table = readTable(value, bytes.data() + bytes.size());
                hasResult = true;
            } else if (key == "outputs") {
                od::array outputs;
                check(value.get_array().get(outputs), QStringLiteral("outputs"), "dizi");
                std::string_view raw;
                checkJson(outputs.raw_json().get(raw));
                // The outputs are parsed again by QJsonDocument from their raw text, because
                // TableAnswer carries them as a QJsonArray.
                const QJsonDocument parsed =
                    QJsonDocument::fromJson(QByteArray(raw.data(), static_cast<qsizetype>(raw.size())));
                if (!parsed.isArray())
                    wrongKind(QStringLiteral("outputs"), "dizi");
                answer.outputs = parsed.array();
                answer.hasOutputs = true;
            }
        }
        if (!hasResult)
            fail(QStringLiteral("result alanı yok"));
        return table;
    });
    // This check runs after the whole document has been read, so a missing "outputs" fails only
    // after the table has been decoded.
    if (!answer.hasOutputs)
        wrongKind(QStringLiteral("outputs"), "dizi");
    return answer;
}

} // namespace velmora::wire
