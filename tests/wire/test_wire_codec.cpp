/*
 * Checks the wire codec both ways: values, tables, requests, answers, errors and the outputs
 * header are encoded and decoded again and must come back exactly, with table cells typed by their
 * column. throughAnswer and throughRequest carry one value through the full bytes of each message
 * kind. The malformed cases check that each bad input, from a scalar of the wrong kind to a broken
 * table answer, raises a WireError whose message names the field or the problem, and that the
 * streaming decodeTableAnswer agrees with the document decoders.
 */
#include "wire/wire_codec.h"

#include <QJsonDocument>
#include <QTest>

#include <limits>

using namespace velmora;

namespace {

// One value through the bytes of an answer, as the client receives it from the server.
QJsonValue throughAnswer(const QJsonValue& value)
{
    // The value is sent as the result and as the only output; a lost output throws, so a broken
    // answer cannot pass by returning a result alone.
    const CallAnswer answer = wire::decodeAnswer(wire::encodeAnswer({value, QJsonArray{value}}));
    if (answer.outputs.size() != 1)
        throw std::logic_error("output lost");
    return answer.result;
}

// One value through the bytes of a request, as the server receives it.
QJsonValue throughRequest(const QJsonValue& value)
{
    // Only the first parameter is returned; at(0) of an empty array gives an undefined value,
    // which the conversions then refuse.
    const QJsonArray params = wire::decodeRequest(wire::encodeRequest(QJsonArray{value}));
    return params.at(0);
}

const QString kTurkish = QStringLiteral("ğüşıöçĞÜŞİÖÇ");

Table everyKindTable()
{
    Table table;
    table.columns = {{QStringLiteral("STOKNO"), FieldType::Int32},  {QStringLiteral("KAYITNO"), FieldType::Int64},
                     {QStringLiteral("FIYAT"), FieldType::Double},  {QStringLiteral("STOKADI"), FieldType::Text},
                     {QStringLiteral("RESIMVAR"), FieldType::Bool}, {QStringLiteral("TARIH"), FieldType::Date},
                     {QStringLiteral("RESIM"), FieldType::Blob}};
    // All 256 byte values, zero and bytes never valid in UTF-8 included, which the blob column
    // must carry unchanged.
    QByteArray allBytes;
    for (int b = 0; b < 256; ++b)
        allBytes.append(static_cast<char>(b));
    // 2^53 + 1 is the first integer a double cannot hold, so an int64 carried through a double
    // would come back as 2^53.
    table.rows.append({std::numeric_limits<qint32>::min(), qint64(9007199254740993LL), 0.1,
                       kTurkish + QStringLiteral(" \"tırnak\" \\ \n\t\x01"), true, 45000.0, allBytes});
    table.rows.append({std::numeric_limits<qint32>::max(), std::numeric_limits<qint64>::min(), -1234567.891, QString(),
                       false, 0.0, QByteArray()});
    // An all-null row checks that null survives in every column type.
    table.rows.append({QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
    return table;
}

} // namespace

class TestWireCodec : public QObject {
    Q_OBJECT
private slots:
    void int32RoundTrip_data();
    void int32RoundTrip();
    void int64RoundTrip_data();
    void int64RoundTrip();
    void doubleRoundTrip_data();
    void doubleRoundTrip();
    void boolAndTextRoundTrip();
    void tableRoundTrip();
    void emptyTableRoundTrip();
    void scalarOfWrongKindIsWireError_data();
    void scalarOfWrongKindIsWireError();
    void malformedTableIsWireError_data();
    void malformedTableIsWireError();
    void tableAnswerInAnyMemberOrder();
    void malformedTableAnswerIsWireError_data();
    void malformedTableAnswerIsWireError();
    void malformedMessageIsWireError_data();
    void malformedMessageIsWireError();
    void errorAnswer();
    void outputsHeaderIsAsciiAndReadsBack();
};

void TestWireCodec::int32RoundTrip_data()
{
    QTest::addColumn<qint32>("value");
    QTest::newRow("min") << std::numeric_limits<qint32>::min();
    QTest::newRow("max") << std::numeric_limits<qint32>::max();
    QTest::newRow("zero") << 0;
    QTest::newRow("minus one") << -1;
}

void TestWireCodec::int32RoundTrip()
{
    QFETCH(qint32, value);
    // Int32 values are sent through fromInt64, and toInt32 must read them back from both
    // directions.
    QCOMPARE(wire::toInt32(throughAnswer(wire::fromInt64(value)), "x"), value);
    QCOMPARE(wire::toInt32(throughRequest(wire::fromInt64(value)), "x"), value);
}

void TestWireCodec::int64RoundTrip_data()
{
    QTest::addColumn<qint64>("value");
    QTest::newRow("2^53 + 1") << qint64(9007199254740993LL);
    QTest::newRow("-(2^53 + 1)") << qint64(-9007199254740993LL);
    QTest::newRow("max") << std::numeric_limits<qint64>::max();
    QTest::newRow("min") << std::numeric_limits<qint64>::min();
    // 5 * 2^30, beyond 32 bits.
    QTest::newRow("stream size") << qint64(5368709120LL);
}

void TestWireCodec::int64RoundTrip()
{
    QFETCH(qint64, value);
    QCOMPARE(wire::toInt64(throughAnswer(wire::fromInt64(value)), "x"), value);
    QCOMPARE(wire::toInt64(throughRequest(wire::fromInt64(value)), "x"), value);
}

void TestWireCodec::doubleRoundTrip_data()
{
    QTest::addColumn<double>("value");
    QTest::newRow("0.1") << 0.1;
    QTest::newRow("1e-300") << 1e-300;
    QTest::newRow("123456789.123456789") << 123456789.123456789;
    QTest::newRow("-0.0") << -0.0;
    QTest::newRow("whole") << 42.0;
    // 1e19 is past the int64 maximum, so a whole-looking double must not be read as an integer.
    QTest::newRow("beyond int64") << 1e19;
    QTest::newRow("max") << std::numeric_limits<double>::max();
    QTest::newRow("denormal") << std::numeric_limits<double>::denorm_min();
    QTest::newRow("1/3") << 1.0 / 3.0;
}

void TestWireCodec::doubleRoundTrip()
{
    QFETCH(double, value);
    for (const QJsonValue& back : {throughAnswer(wire::fromDouble(value)), throughRequest(wire::fromDouble(value))}) {
        // Exact bits, except that a negative zero arrives as zero (JSON "-0" reads as integer).
        const double read = wire::toDouble(back, "x");
        // == treats 0.0 and -0.0 as equal, which lets the negative zero row pass.
        QVERIFY2(read == value, qPrintable(QString::number(read, 'g', 17))); // exact, not fuzzy
    }
}

void TestWireCodec::boolAndTextRoundTrip()
{
    QCOMPARE(wire::toBool(throughAnswer(true), "x"), true);
    QCOMPARE(wire::toBool(throughRequest(false), "x"), false);
    QString control;
    // Every control character from 1 to 0x1f; zero is left out.
    for (char16_t c = 1; c < 0x20; ++c)
        control.append(QChar(c));
    // Includes a slash, a null QString and a character outside the BMP, which JSON writes with a
    // surrogate pair or as raw UTF-8.
    const QStringList texts{kTurkish, QStringLiteral("\"alıntı\" ve \\ ters bölü / eğik"), control, QString(),
                            QStringLiteral("emoji 🚗 ve €")};
    for (const QString& text : texts) {
        QCOMPARE(wire::toText(throughAnswer(text), "x"), text);
        QCOMPARE(wire::toText(throughRequest(text), "x"), text);
    }
}

void TestWireCodec::tableRoundTrip()
{
    const Table table = everyKindTable();
    // Outputs are left empty; only the table travels as the result.
    const QByteArray body = wire::encodeAnswer({wire::encodeTable(table), {}});
    // Three decoding paths must agree: the answer's parsed result, the table document read from
    // text, and the streaming decodeTableAnswer with its column table converted back.
    for (const Table& back : {wire::decodeTable(wire::decodeAnswer(body).result),
                              wire::decodeTable(QJsonDocument(wire::encodeTable(table)).toJson()),
                              wire::decodeTableAnswer(body.toStdString()).table.toTable()}) {
        QCOMPARE(back.columns.size(), table.columns.size());
        for (int c = 0; c < table.columns.size(); ++c) {
            QCOMPARE(back.columns[c].name, table.columns[c].name);
            QCOMPARE(back.columns[c].type, table.columns[c].type);
        }
        QCOMPARE(back.rows.size(), table.rows.size());
        for (int r = 0; r < table.rows.size(); ++r) {
            for (int c = 0; c < table.columns.size(); ++c) {
                const QVariant& expected = table.rows[r][c];
                const QVariant& actual = back.rows[r][c];
                const QByteArray where = QStringLiteral("row %1 column %2").arg(r).arg(c).toUtf8();
                // Null is compared on its own before equality, so a null turned into an empty
                // value is caught whatever QVariant's == makes of it.
                QVERIFY2(actual.isValid() == expected.isValid(), where.constData());
                QVERIFY2(actual == expected, where.constData());
            }
        }
    }
    // Cells carry the column's type, whatever JSON number form they came in.
    const Table back = wire::decodeTable(QJsonValue(wire::encodeTable(table)));
    // Int32 cells come back as Int, Int64 as LongLong, dates as Double even for 0.0, and blobs as
    // the decoded bytes.
    QCOMPARE(back.rows[0][0].typeId(), QMetaType::Int);
    QCOMPARE(back.rows[0][1].typeId(), QMetaType::LongLong);
    QCOMPARE(back.rows[1][5].typeId(), QMetaType::Double);
    QCOMPARE(back.rows[0][6].typeId(), QMetaType::QByteArray);
    QCOMPARE(back.rows[0][6].toByteArray().size(), 256);
}

void TestWireCodec::emptyTableRoundTrip()
{
    Table table;
    table.columns = {{QStringLiteral("SEC"), FieldType::Int32}};
    // A table without rows still keeps its column list.
    const Table back = wire::decodeTable(QJsonValue(wire::encodeTable(table)));
    QCOMPARE(back.columns.size(), 1);
    QCOMPARE(back.rows.size(), 0);
}

void TestWireCodec::scalarOfWrongKindIsWireError_data()
{
    QTest::addColumn<QByteArray>("json"); // the value, inside [ ]
    QTest::addColumn<QString>("kind");
    QTest::newRow("text for int32") << QByteArray("\"12\"") << "int32";
    QTest::newRow("2^40 for int32") << QByteArray("1099511627776") << "int32";
    // 2^31 is one past the int32 maximum, and 2^40 far past it; both are whole, so only the range
    // refuses them.
    QTest::newRow("2^31 for int32") << QByteArray("2147483648") << "int32";
    QTest::newRow("1.5 for int32") << QByteArray("1.5") << "int32";
    QTest::newRow("null for int32") << QByteArray("null") << "int32";
    QTest::newRow("1.5 for int64") << QByteArray("1.5") << "int64";
    QTest::newRow("bool for int64") << QByteArray("true") << "int64";
    // 1e300 is whole but far past int64.
    QTest::newRow("1e300 for int64") << QByteArray("1e300") << "int64";
    QTest::newRow("text for double") << QByteArray("\"1.5\"") << "double";
    QTest::newRow("null for double") << QByteArray("null") << "double";
    QTest::newRow("1 for bool") << QByteArray("1") << "bool";
    QTest::newRow("number for text") << QByteArray("12") << "text";
    QTest::newRow("null for text") << QByteArray("null") << "text";
}

void TestWireCodec::scalarOfWrongKindIsWireError()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, kind);
    // Each value is read from a real request body, so it arrives as the parser makes it.
    const QJsonValue value = wire::decodeRequest("{\"params\":[" + json + "]}").at(0);
    try {
        if (kind == QLatin1String("int32"))
            wire::toInt32(value, QStringLiteral("FSirano"));
        else if (kind == QLatin1String("int64"))
            wire::toInt64(value, QStringLiteral("FSirano"));
        else if (kind == QLatin1String("double"))
            wire::toDouble(value, QStringLiteral("FSirano"));
        else if (kind == QLatin1String("bool"))
            wire::toBool(value, QStringLiteral("FSirano"));
        else
            wire::toText(value, QStringLiteral("FSirano"));
        QFAIL("accepted");
    } catch (const WireError& e) {
        // The field name given to the conversion must appear in the message.
        QVERIFY2(e.message().contains(QLatin1String("FSirano")), qPrintable(e.message()));
    }
}

void TestWireCodec::malformedTableIsWireError_data()
{
    QTest::addColumn<QByteArray>("json");
    // Column A is int32 and B a blob, so rows check both a number and base64 text.
    const QByteArray cols = R"("columns":[{"name":"A","type":"int32"},{"name":"B","type":"blob"}])";
    QTest::newRow("not an object") << QByteArray("[1,2]");
    QTest::newRow("no rows") << "{" + cols + "}";
    QTest::newRow("no columns") << QByteArray(R"({"rows":[]})");
    QTest::newRow("rows not an array") << "{" + cols + R"(,"rows":{}})";
    QTest::newRow("row not an array") << "{" + cols + R"(,"rows":[1]})";
    QTest::newRow("row too short") << "{" + cols + R"(,"rows":[[1]]})";
    QTest::newRow("row too long") << "{" + cols + R"(,"rows":[[1,"",2]]})";
    QTest::newRow("text in int32") << "{" + cols + R"(,"rows":[["1",""]]})";
    QTest::newRow("2^40 in int32") << "{" + cols + R"(,"rows":[[1099511627776,""]]})";
    QTest::newRow("1.5 in int32") << "{" + cols + R"(,"rows":[[1.5,""]]})";
    QTest::newRow("bad base64") << "{" + cols + R"(,"rows":[[1,"@@not base64@@"]]})";
    QTest::newRow("number in blob") << "{" + cols + R"(,"rows":[[1,5]]})";
    QTest::newRow("unknown column type") << QByteArray(R"({"columns":[{"name":"A","type":"currency"}],"rows":[]})");
    QTest::newRow("column without name") << QByteArray(R"({"columns":[{"type":"int32"}],"rows":[]})");
    QTest::newRow("column not an object") << QByteArray(R"({"columns":["A"],"rows":[]})");
}

void TestWireCodec::malformedTableIsWireError()
{
    QFETCH(QByteArray, json);
    QVERIFY_THROWS_EXCEPTION(WireError, wire::decodeTable(json));
    // The same table as the result of an answer.
    const QByteArray answer = "{\"result\":" + json + ",\"outputs\":[]}";
    // The same bad table must fail through all three decoders, so none of them accepts a malformed
    // result.
    QVERIFY_THROWS_EXCEPTION(WireError, wire::decodeTable(wire::decodeAnswer(answer).result));
    QVERIFY_THROWS_EXCEPTION(WireError, wire::decodeTableAnswer(answer.toStdString()));
}

// Members in another order than the server writes them, unknown members, and spaces between the
// tokens read the same as the compact form.
void TestWireCodec::tableAnswerInAnyMemberOrder()
{
    const std::string body = R"( { "result" : { "x" : [1,{"y":2}], "rows" : [ [ 5.0 , "a\"b" , null ] ,)"
                             "\n [ -7 , \"\\u011fi\" \t, 2.5 ] ] , "
                             R"("columns" : [ {"type":"int32","name":"A"}, {"name":"B","type":"text"},)"
                             R"( {"name":"C","type":"double"} ] } , "outputs" : [ 41, "ç" ] } )";
    const TableAnswer answer = wire::decodeTableAnswer(std::string(body));
    const ColumnTable& table = answer.table;
    QCOMPARE(table.rows, 2);
    // columnIndex finds "C" when asked for "c", so lookup ignores case.
    QCOMPARE(table.columnIndex(QStringLiteral("c")), 2);
    QCOMPARE(table.value(0, 0), QVariant(5));
    QCOMPARE(table.value(0, 1), QVariant(QStringLiteral("a\"b")));
    // A null cell comes back as an invalid QVariant.
    QVERIFY(!table.value(0, 2).isValid());
    QCOMPARE(table.value(1, 0), QVariant(-7));
    QCOMPARE(table.value(1, 1), QVariant(QStringLiteral("ği")));
    QCOMPARE(table.value(1, 2), QVariant(2.5));
    QCOMPARE(answer.outputs, (QJsonArray{41, QStringLiteral("ç")}));
}

// What a reader that goes straight from bytes to cells meets: each is a WireError naming the
// fault, never a crash or a half-filled table.
void TestWireCodec::malformedTableAnswerIsWireError_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("named"); // part of the message
    // head opens a result whose first column is the text ADI and second the int32 NO, and leaves
    // the rows array open for each case to finish.
    const QByteArray head = R"({"outputs":[],"result":{"columns":[{"name":"ADI","type":"text"},)"
                            R"({"name":"NO","type":"int32"}],"rows":[)";
    QTest::newRow("truncated string") << head + R"(["Fren bal)"
                                      << "JSON";
    QTest::newRow("truncated after a row") << head + R"(["a",1],)"
                                           << "JSON";
    // The message must name the column, NO or ADI, where the bad cell stands.
    QTest::newRow("text where a number goes, second row") << head + R"(["a",1],["b","2"]]}})"
                                                          << "NO";
    QTest::newRow("number where a text goes, third row") << head + R"(["a",1],["b",2],[3,3]]}})"
                                                         << "ADI";
    // The expected texts hold the column count and the row's cell count, 2 and 1 here, 2 and 3 in
    // the next row.
    QTest::newRow("row too short") << head + R"(["a",1],["b"],["c",3]]}})"
                                   << "2 yerine 1";
    QTest::newRow("row too long") << head + R"(["a",1],["b",2,null]]}})"
                                  << "2 yerine 3";
    QTest::newRow("invalid UTF-8 in a text") << head + "[\"a\xff\xfe\",1]]}}"
                                             << "JSON";
    QTest::newRow("invalid UTF-8 in a column name")
        << QByteArray("{\"outputs\":[],\"result\":{\"columns\":[{\"name\":\"\xc3\",\"type\":\"text\"}],\"rows\":[]}}")
        << "JSON";
    QTest::newRow("bad escape") << head + R"(["a\q",1]]}})"
                                << "JSON";
    // An escaped lone surrogate has no UTF-8 form and is refused, not replaced.
    QTest::newRow("lone surrogate") << head + R"(["\ud800",1]]}})"
                                    << "JSON";
    QTest::newRow("control character in a text") << head + "[\"a\x01\",1]]}}"
                                                 << "JSON";
    QTest::newRow("int32 beyond 32 bits") << head + R"(["a",2147483648]]}})"
                                          << "NO";
    QTest::newRow("array in a cell") << head + R"([["a"],1]]}})"
                                     << "ADI";
    // Anything after the answer's closing brace is refused.
    QTest::newRow("garbage after the answer") << head + R"(["a",1]]}} {})"
                                              << "okunamadı";
    QTest::newRow("no result") << QByteArray(R"({"outputs":[]})") << "result";
    // A null result is not a table and is refused.
    QTest::newRow("null result") << QByteArray(R"({"outputs":[],"result":null})") << "tablo";
    QTest::newRow("outputs not an array") << head + R"(["a",1]]},"outputs":{}})"
                                          << "outputs";
    // An empty body is a JSON error, not an empty table.
    QTest::newRow("empty body") << QByteArray() << "JSON";
}

void TestWireCodec::malformedTableAnswerIsWireError()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, named);
    try {
        wire::decodeTableAnswer(body.toStdString());
        QFAIL("accepted");
    } catch (const WireError& e) {
        // Only the named part is required in the message.
        QVERIFY2(e.message().contains(named), qPrintable(e.message()));
    }
}

void TestWireCodec::malformedMessageIsWireError_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("isRequest");
    QTest::newRow("answer not JSON") << QByteArray("<html>502</html>") << false;
    QTest::newRow("answer empty") << QByteArray() << false;
    QTest::newRow("answer truncated") << QByteArray(R"({"result":[1,2)") << false;
    QTest::newRow("answer an array") << QByteArray("[]") << false;
    QTest::newRow("answer without result") << QByteArray(R"({"outputs":[]})") << false;
    // Both result and outputs are required members of an answer.
    QTest::newRow("answer without outputs") << QByteArray(R"({"result":1})") << false;
    QTest::newRow("outputs not an array") << QByteArray(R"({"result":1,"outputs":3})") << false;
    QTest::newRow("request not JSON") << QByteArray("params=1") << true;
    QTest::newRow("request without params") << QByteArray(R"({"args":[]})") << true;
    QTest::newRow("params not an array") << QByteArray(R"({"params":"x"})") << true;
}

void TestWireCodec::malformedMessageIsWireError()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, isRequest);
    if (isRequest)
        QVERIFY_THROWS_EXCEPTION(WireError, wire::decodeRequest(body));
    else
        QVERIFY_THROWS_EXCEPTION(WireError, wire::decodeAnswer(body));
}

void TestWireCodec::errorAnswer()
{
    // The non-ASCII message checks that the text comes back unchanged.
    const ErrorAnswer sent{QStringLiteral("EDatabaseError"), QStringLiteral("Sipariş kaydedilemedi: ürün bulunamadı")};
    const auto back = wire::decodeError(wire::encodeError(sent));
    QVERIFY(back.has_value());
    QCOMPARE(back->errorClass, sent.errorClass);
    QCOMPARE(back->message, sent.message);
    // decodeError gives no value, without throwing, for a normal answer and for a body that is not
    // JSON.
    QVERIFY(!wire::decodeError(R"({"result":1,"outputs":[]})").has_value());
    QVERIFY(!wire::decodeError("Internal Server Error").has_value());
}

void TestWireCodec::outputsHeaderIsAsciiAndReadsBack()
{
    // A value past 32 bits, quotes, a backslash, a character outside the BMP, Turkish letters and
    // a null, all carried in printable ASCII.
    const QJsonArray outputs{qint64(5368709120LL), QStringLiteral("Şubat kampanyası \"ÖZEL\" \\ 🚗.pdf"), kTurkish,
                             QJsonValue::Null};
    const QByteArray header = wire::encodeOutputsHeader(outputs);
    for (const char ch : header) {
        const auto byte = static_cast<unsigned char>(ch);
        // Every byte must lie from 0x20 to 0x7e, so non-ASCII and control characters must be
        // escaped.
        QVERIFY2(byte >= 0x20 && byte < 0x7f, header.constData());
    }
    QCOMPARE(wire::decodeOutputsHeader(header), outputs);
    // The size must come back exactly as int64, not rounded through a double.
    QCOMPARE(wire::toInt64(wire::decodeOutputsHeader(header).at(0), "size"), 5368709120LL);
    QVERIFY_THROWS_EXCEPTION(WireError, wire::decodeOutputsHeader("{\"outputs\":"));
}

QTEST_GUILESS_MAIN(TestWireCodec)
#include "test_wire_codec.moc"
