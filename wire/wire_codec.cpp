/*
 * Converts between in-memory values and the JSON that travels for a call: typed scalar readers
 * that throw WireError naming the field and the expected kind, records as {"type","fields"},
 * tables as {"columns","rows"}, requests as {"params"}, answers as {"outputs","result"}, and
 * errors as {"error":{"class","message"}}. Byte-level table decoding is handed to
 * decodeColumnTable, and the writing of tables, answers and error strings goes through the json
 * writer functions. The outputs can also travel in an HTTP header, in a form that holds only ASCII
 * bytes.
 */
#include "wire_codec.h"

#include "json_writer.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>
#include <limits>

namespace velmora {

// The message is converted to a UTF-8 std::string, so what() returns its UTF-8 bytes.
WireError::WireError(const QString& message)
    : std::runtime_error(message.toStdString())
{
}

namespace wire {

namespace {

[[noreturn]] void wrongKind(const QString& what, const char* expected)
{
    throw WireError(QStringLiteral("Sunucu cevabı okunamadı: %1 %2 olmalı").arg(what, QString::fromUtf8(expected)));
}

QJsonObject parseObject(const QByteArray& body, const char* what)
{
    // `what` names the body in the message; a parse error and a top-level value that is not an
    // object both throw.
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw WireError(
            QStringLiteral("Sunucu cevabı okunamadı: %1 (%2)").arg(QLatin1String(what), error.errorString()));
    if (!doc.isObject())
        throw WireError(QStringLiteral("Sunucu cevabı okunamadı: %1 bir nesne değil").arg(QLatin1String(what)));
    return doc.object();
}

bool isWholeNumber(double d)
{
    return std::isfinite(d) && std::trunc(d) == d;
}

QJsonValue encodeCell(const QVariant& cell, FieldType type)
{
    // Both an invalid and a null QVariant become JSON null, whatever the column type.
    if (!cell.isValid() || cell.isNull())
        return QJsonValue::Null;
    switch (type) {
    case FieldType::Int32:
    case FieldType::Int64:
        return QJsonValue(cell.toLongLong());
    case FieldType::Double:
    case FieldType::Date:
        // Dates travel as their day number, a plain double.
        return QJsonValue(cell.toDouble());
    case FieldType::Bool:
        return QJsonValue(cell.toBool());
    case FieldType::Text:
        return QJsonValue(cell.toString());
    case FieldType::Blob:
        // Blob bytes travel as base64 text.
        return QJsonValue(QString::fromLatin1(cell.toByteArray().toBase64()));
    }
    return QJsonValue::Null;
}

QVariant decodeCell(const QJsonValue& value, FieldType type, const QString& what)
{
    // JSON null gives an invalid QVariant, which is how a Table marks a null cell.
    if (value.isNull())
        return {};
    switch (type) {
    case FieldType::Int32:
        return toInt32(value, what);
    case FieldType::Int64:
        return toInt64(value, what);
    case FieldType::Double:
    case FieldType::Date:
        return toDouble(value, what);
    case FieldType::Bool:
        return toBool(value, what);
    case FieldType::Text:
        return toText(value, what);
    case FieldType::Blob: {
        const auto decoded =
            QByteArray::fromBase64Encoding(toText(value, what).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            wrongKind(what, "base64");
        return *decoded;
    }
    }
    return {};
}

} // namespace

QJsonValue fromInt64(qint64 value)
{
    return QJsonValue(value);
}
QJsonValue fromDouble(double value)
{
    return QJsonValue(value);
}

qint32 toInt32(const QJsonValue& value, const QString& what)
{
    // The NaN default makes any non-number fail isWholeNumber as well. Example: 3.0 gives 3, while
    // 3.5 and 2147483648 fail.
    const double d = value.toDouble(std::numeric_limits<double>::quiet_NaN());
    if (!value.isDouble() || !isWholeNumber(d) || d < std::numeric_limits<qint32>::min() ||
        d > std::numeric_limits<qint32>::max())
        wrongKind(what, "32 bitlik tam sayı");
    return static_cast<qint32>(d);
}

qint64 toInt64(const QJsonValue& value, const QString& what)
{
    if (!value.isDouble())
        wrongKind(what, "tam sayı");
    // When the parsed value holds an integer, toVariant reports LongLong and the exact 64-bit
    // value is returned; otherwise the double must be whole and within ±2^53, so 1e16 written as a
    // double fails.
    const QVariant exact = value.toVariant();
    if (exact.typeId() == QMetaType::LongLong)
        return exact.toLongLong();
    const double d = value.toDouble();
    if (!isWholeNumber(d) || std::fabs(d) > 9007199254740992.0)
        wrongKind(what, "tam sayı");
    return static_cast<qint64>(d);
}

double toDouble(const QJsonValue& value, const QString& what)
{
    if (!value.isDouble())
        wrongKind(what, "sayı");
    return value.toDouble();
}

bool toBool(const QJsonValue& value, const QString& what)
{
    if (!value.isBool())
        wrongKind(what, "mantıksal değer");
    return value.toBool();
}

QString toText(const QJsonValue& value, const QString& what)
{
    if (!value.isString())
        wrongKind(what, "metin");
    return value.toString();
}

QJsonValue encodeRecord(const QString& type, const QJsonObject& fields)
{
    return QJsonObject{{QStringLiteral("type"), type}, {QStringLiteral("fields"), fields}};
}

std::optional<QJsonObject> decodeRecord(const QJsonValue& value, const QString& expectedType)
{
    // Both null and a missing value mean "no record", so a caller cannot tell them apart.
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    if (!value.isObject())
        wrongKind(expectedType, "kayıt");
    const QJsonObject object = value.toObject();
    // A missing or non-string "type" reads as empty and is reported as an untyped record.
    const QString type = object.value(QStringLiteral("type")).toString();
    if (type != expectedType)
        throw WireError(QStringLiteral("Sunucu cevabı okunamadı: %1 yerine %2 geldi")
                            .arg(expectedType, type.isEmpty() ? QStringLiteral("tipsiz kayıt") : type));
    const QJsonValue fields = object.value(QStringLiteral("fields"));
    // Fields must form an object, even an empty one.
    if (!fields.isObject())
        wrongKind(expectedType + QStringLiteral(".fields"), "nesne");
    return fields.toObject();
}

QJsonObject encodeTable(const Table& table)
{
    QJsonArray columns;
    for (const Column& column : table.columns)
        columns.append(
            QJsonObject{{QStringLiteral("name"), column.name}, {QStringLiteral("type"), fieldTypeName(column.type)}});
    QJsonArray rows;
    for (const auto& row : table.rows) {
        QJsonArray cells;
        // Every row gives exactly one cell per column: a short row is padded with nulls and extra
        // cells are dropped.
        for (int c = 0; c < table.columns.size(); ++c)
            cells.append(encodeCell(c < row.size() ? row[c] : QVariant(), table.columns[c].type));
        rows.append(cells);
    }
    return QJsonObject{{QStringLiteral("columns"), columns}, {QStringLiteral("rows"), rows}};
}

QByteArray writeTable(const Table& table)
{
    QByteArray out;
    // The reserve is only an estimate, for example 100 rows of 5 columns reserve 6064 bytes.
    out.reserve(64 + table.rows.size() * table.columns.size() * 12);
    json::writeTable(out, table);
    return out;
}

Table decodeTable(const QJsonValue& value)
{
    if (!value.isObject())
        wrongKind(QStringLiteral("tablo"), "nesne");
    const QJsonObject object = value.toObject();
    const QJsonValue columnsValue = object.value(QStringLiteral("columns"));
    const QJsonValue rowsValue = object.value(QStringLiteral("rows"));
    if (!columnsValue.isArray())
        wrongKind(QStringLiteral("tablo sütunları"), "dizi");
    if (!rowsValue.isArray())
        wrongKind(QStringLiteral("tablo satırları"), "dizi");

    Table table;
    const QJsonArray columns = columnsValue.toArray();
    table.columns.reserve(columns.size());
    for (const QJsonValue& c : columns) {
        // A column entry that is not an object becomes an empty object here, so it fails on its
        // missing name.
        const QJsonObject column = c.toObject();
        Column decoded;
        decoded.name = toText(column.value(QStringLiteral("name")), QStringLiteral("sütun adı"));
        const QString typeName = toText(column.value(QStringLiteral("type")), QStringLiteral("sütun tipi"));
        if (!fieldTypeFromName(typeName, &decoded.type))
            throw WireError(QStringLiteral("Sunucu cevabı okunamadı: bilinmeyen sütun tipi %1").arg(typeName));
        table.columns.append(decoded);
    }

    const QJsonArray rows = rowsValue.toArray();
    const int columnCount = table.columns.size();
    table.rows.reserve(rows.size());
    for (const QJsonValue& r : rows) {
        if (!r.isArray())
            wrongKind(QStringLiteral("tablo satırı"), "dizi");
        const QJsonArray cells = r.toArray();
        // Each row must have exactly one cell per column, and the message gives both counts.
        if (cells.size() != columnCount)
            throw WireError(QStringLiteral("Sunucu cevabı okunamadı: satırda %1 yerine %2 hücre var")
                                .arg(columnCount)
                                .arg(cells.size()));
        QVector<QVariant> row;
        row.reserve(columnCount);
        for (int c = 0; c < columnCount; ++c)
            row.append(decodeCell(cells.at(c), table.columns[c].type, table.columns[c].name));
        table.rows.append(std::move(row));
    }
    return table;
}

Table decodeTable(const QByteArray& json)
{
    // Copies the bytes into a std::string and goes through the same typed-column decoder used for
    // answers, then converts the result to a Table.
    return decodeColumnTable(json.toStdString()).toTable();
}

QByteArray encodeRequest(const QJsonArray& params)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("params"), params}}).toJson(QJsonDocument::Compact);
}

QJsonArray decodeRequest(const QByteArray& body)
{
    const QJsonObject object = parseObject(body, "istek");
    const QJsonValue params = object.value(QStringLiteral("params"));
    if (!params.isArray())
        wrongKind(QStringLiteral("params"), "dizi");
    return params.toArray();
}

QByteArray encodeAnswer(const CallAnswer& answer)
{
    QByteArray out;
    out.reserve(answer.resultJson.size() + 64);
    // The lengths passed are those of the literals, with no terminating zero.
    out.append("{\"outputs\":", 11);
    json::writeArray(out, answer.outputs);
    out.append(",\"result\":", 10);
    // A preformatted result is written verbatim; otherwise the result value is serialised.
    if (!answer.resultJson.isEmpty())
        out.append(answer.resultJson);
    else
        json::writeValue(out, answer.result);
    out.append('}');
    return out;
}

CallAnswer decodeAnswer(const QByteArray& body)
{
    const QJsonObject object = parseObject(body, "cevap");
    // A present "result" is all that is required, and its value may be null.
    if (!object.contains(QStringLiteral("result")))
        throw WireError(QStringLiteral("Sunucu cevabı okunamadı: result alanı yok"));
    const QJsonValue outputs = object.value(QStringLiteral("outputs"));
    if (!outputs.isArray())
        wrongKind(QStringLiteral("outputs"), "dizi");
    return {object.value(QStringLiteral("result")), outputs.toArray()};
}

QByteArray encodeError(const ErrorAnswer& error)
{
    QByteArray out("{\"error\":{\"class\":");
    json::writeString(out, error.errorClass);
    out.append(",\"message\":", 11);
    json::writeString(out, error.message);
    out.append("}}", 2);
    return out;
}

std::optional<ErrorAnswer> decodeError(const QByteArray& body)
{
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
    // Returns nothing, rather than throwing, for a body that is not a JSON object or has no error
    // object, so callers can try this on any answer.
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonValue inner = doc.object().value(QStringLiteral("error"));
    if (!inner.isObject())
        return std::nullopt;
    const QJsonObject error = inner.toObject();
    // A missing or non-string class or message becomes an empty string.
    return ErrorAnswer{error.value(QStringLiteral("class")).toString(),
                       error.value(QStringLiteral("message")).toString()};
}

QByteArray encodeOutputsHeader(const QJsonArray& outputs)
{
    const QByteArray utf8 =
        QJsonDocument(QJsonObject{{QStringLiteral("outputs"), outputs}}).toJson(QJsonDocument::Compact);
    const QString text = QString::fromUtf8(utf8);
    QByteArray ascii;
    ascii.reserve(text.size());
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80)
            ascii.append(static_cast<char>(ch.unicode()));
        else
            ascii.append(QStringLiteral("\\u%1").arg(ch.unicode(), 4, 16, QLatin1Char('0')).toLatin1());
    }
    return ascii;
}

QJsonArray decodeOutputsHeader(const QByteArray& header)
{
    // Reads back what encodeOutputsHeader wrote: an object whose "outputs" must be an array.
    const QJsonObject object = parseObject(header, "çıkış parametreleri");
    const QJsonValue outputs = object.value(QStringLiteral("outputs"));
    if (!outputs.isArray())
        wrongKind(QStringLiteral("outputs"), "dizi");
    return outputs.toArray();
}

} // namespace wire
} // namespace velmora
