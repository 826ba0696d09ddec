/*
 * Checks the streaming JSON writer against two references: Qt's JSON parser and the wire codec's
 * document form of the same data. Single strings and doubles are compared byte for byte with
 * expected output, while TableWriter, fed cell by cell and row by row, must give exactly the bytes
 * wire::writeTable gives for the equal Table, also after reorderRows and when cells arrive already
 * encoded. Random and exhaustive inputs cover double round trips, escaping at every byte position
 * and invalid UTF-8.
 */
#include "wire/json_writer.h"
#include "wire/wire_codec.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using namespace velmora;

namespace {

// Wraps the fragment in brackets so a lone scalar parses as a document; a parse error throws, so
// the slot stops instead of comparing a default value.
QJsonValue parsedBack(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson("[" + json + "]", &error);
    if (error.error != QJsonParseError::NoError)
        throw std::runtime_error(("not JSON: " + json).toStdString());
    return doc.array().at(0);
}

} // namespace

class TestJsonWriter : public QObject {
    Q_OBJECT
private slots:
    void strings_data();
    void strings();
    void invalidUtf8BecomesReplacement_data();
    void invalidUtf8BecomesReplacement();
    void doubles_data();
    void doubles();
    void randomDoublesReadBackEqual();
    void tableAsTheDocumentWouldHaveIt();
    void tableWrittenRowByRowAsAWholeTable();
    void rowsReorderedAfterTheyAreWritten();
    void largeTableAsTheDocumentWouldHaveIt();
    void textsEscapedWhereverTheByteStands();
    void utf8CheckedAsTheDecoderReadsIt();
    void valuesAsTheDocumentWouldHaveThem();
};

void TestJsonWriter::strings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("empty") << QString() << QByteArray(R"("")");
    QTest::newRow("quote and backslash") << QStringLiteral("a\"b\\c/") << QByteArray(R"("a\"b\\c/")");
    QTest::newRow("short escapes") << QStringLiteral("\b\f\n\r\t") << QByteArray(R"("\b\f\n\r\t")");
    QTest::newRow("other controls") << QString(QChar(0)) + QChar(0x01) + QChar(0x1f) + QChar(0x7f)
                                    << QByteArray("\"\\u0000\\u0001\\u001f\x7f\"");
    QTest::newRow("turkish") << QStringLiteral("ğİş") << QByteArray("\"\xc4\x9f\xc4\xb0\xc5\x9f\"");
    QTest::newRow("euro") << QStringLiteral("€") << QByteArray("\"\xe2\x82\xac\"");
    QTest::newRow("non-BMP") << QStringLiteral("🚗") << QByteArray("\"\xf0\x9f\x9a\x97\"");
    // A surrogate without its partner has no UTF-8 form, so it becomes the replacement character
    // and the text around it is kept.
    QTest::newRow("lone high surrogate") << QString(QChar(0xD83D)) + QLatin1Char('x')
                                         << QByteArray("\"\xef\xbf\xbdx\"");
    QTest::newRow("lone low surrogate at end") << QString(QChar(0xDE97)) << QByteArray("\"\xef\xbf\xbd\"");
}

void TestJsonWriter::strings()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, json);
    QByteArray out;
    json::writeString(out, text);
    QCOMPARE(out, json);
    // Texts with a lone surrogate are left out here, since the written replacement character
    // cannot parse back to the original text.
    if (!text.contains(QChar(0xD83D)) && !text.contains(QChar(0xDE97))) {
        QCOMPARE(parsedBack(out).toString(), text);
        // The same text as UTF-8 bytes, as the database hands it over, is written alike.
        QByteArray fromBytes;
        json::writeUtf8String(fromBytes, text.toUtf8());
        QCOMPARE(fromBytes, json);
    }
}

void TestJsonWriter::invalidUtf8BecomesReplacement_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("lone continuation") << QByteArray("a\x80"
                                                     "b")
                                       << QByteArray("\"a\xef\xbf\xbd"
                                                     "b\"");
    QTest::newRow("cut sequence at end") << QByteArray("\xc4") << QByteArray("\"\xef\xbf\xbd\"");
    // An overlong form is refused and each of its two bytes gets its own replacement character.
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << QByteArray("\"\xef\xbf\xbd\xef\xbf\xbd\"");
    // A bad byte between bytes that need escaping must not disturb their escapes.
    QTest::newRow("escapes kept around a bad byte") << QByteArray("\"\xff\n") << QByteArray("\"\\\"\xef\xbf\xbd\\n\"");
}

void TestJsonWriter::invalidUtf8BecomesReplacement()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, json);
    QByteArray out;
    json::writeUtf8String(out, bytes);
    QCOMPARE(out, json);
    QVERIFY(QUtf8StringView(out).isValidUtf8());
}

void TestJsonWriter::doubles_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("0.1") << 0.1 << QByteArray("0.1");
    QTest::newRow("1/3") << 1.0 / 3.0 << QByteArray("0.3333333333333333");
    QTest::newRow("whole") << 42.0 << QByteArray("42");
    QTest::newRow("negative") << -1234567.891 << QByteArray("-1234567.891");
    QTest::newRow("tiny") << 1e-300 << QByteArray("1e-300");
    QTest::newRow("cents") << 131.45 << QByteArray("131.45");
    QTest::newRow("tenths") << 12.5 << QByteArray("12.5");
    QTest::newRow("negative cents") << -0.05 << QByteArray("-0.05");
    QTest::newRow("million") << 1e6 << QByteArray("1000000");
    QTest::newRow("negative zero") << -0.0 << QByteArray("-0");
    // 1e13 is expected in exponent form, while 1000000 above is written out in full.
    QTest::newRow("past the cents range") << 1e13 << QByteArray("1e+13");
    // NaN and infinity have no JSON form and are written as null.
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << QByteArray("null");
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << QByteArray("null");
}

void TestJsonWriter::doubles()
{
    QFETCH(double, value);
    QFETCH(QByteArray, json);
    QByteArray out;
    json::writeDouble(out, value);
    QCOMPARE(out, json);
}

// Every finite double, whatever its bits, reads back as the same double.
void TestJsonWriter::randomDoublesReadBackEqual()
{
    // A fixed seed gives every run the same values, so a failure repeats.
    QRandomGenerator random(20261212);
    QByteArray out("[");
    QVector<double> values{std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::min(),
                           9007199254740993.0,
                           5e-324,
                           0.30000000000000004};
    // Amounts to the cent and their neighbours one bit away, whole numbers up to the largest.
    for (int i = 0; i < 5000; ++i) {
        // A draw reduced to 0 up to 2e15 - 1 and shifted down by 1e15 gives whole cents from -1e13
        // to just below 1e13; e.g. a draw of 1000000000012345 gives 12345 cents, that is 123.45.
        const double cents = double(qint64(random.generate64() % 2000000000000000) - 1000000000000000) / 100;
        // The neighbours one ulp towards zero and towards the large end check that the written
        // form still tells adjacent doubles apart.
        values << cents << std::nextafter(cents, 0.0) << std::nextafter(cents, 1e300);
    }
    // Amounts at the edges of the cents range, half a cent, and 2^52 - 0.5, where only one
    // fractional bit is left.
    values << 9999999999999.99 << 10000000000000.01 << -9999999999999.99 << 0.01 << 0.005 << 4503599627370495.5;
    // Random bit patterns fill the rest up to 40000 values; NaNs and infinities are skipped
    // because they are written as null.
    while (values.size() < 40000) {
        const quint64 bits = random.generate64();
        double d = 0;
        std::memcpy(&d, &bits, sizeof d);
        if (std::isfinite(d))
            values.append(d);
    }
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            out.append(',');
        json::writeDouble(out, values[i]);
    }
    out.append(']');
    // All values go in one array so a single parse checks them, and == below allows no tolerance.
    const QJsonArray back = QJsonDocument::fromJson(out).array();
    QCOMPARE(back.size(), values.size());
    for (qsizetype i = 0; i < values.size(); ++i) {
        const double read = back.at(i).toDouble();
        QVERIFY2(read == values[i], qPrintable(QString::number(values[i], 'g', 17)));
    }
}

// The written table parses to exactly what the document form of the same table holds.
void TestJsonWriter::tableAsTheDocumentWouldHaveIt()
{
    Table table;
    table.columns = {{QStringLiteral("STOKNO"), FieldType::Int32},  {QStringLiteral("KAYITNO"), FieldType::Int64},
                     {QStringLiteral("FİYAT"), FieldType::Double},  {QStringLiteral("STOKADI"), FieldType::Text},
                     {QStringLiteral("RESIMVAR"), FieldType::Bool}, {QStringLiteral("TARIH"), FieldType::Date},
                     {QStringLiteral("RESIM"), FieldType::Blob},    {QStringLiteral("ADET"), FieldType::Int32}};
    // The Date column gets the double 45000.75, the blob two bytes including a zero, and the int64
    // maximum, which a double would round.
    table.rows.append({std::numeric_limits<qint32>::min(), std::numeric_limits<qint64>::max(), 0.1,
                       QStringLiteral("\"tırnak\" \\ \n\t\x01 🚗"), true, 45000.75, QByteArray("\0\xff", 2),
                       QStringLiteral("7")});
    table.rows.append({QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
    table.rows.append({1, 2}); // short row: the rest null
    const QByteArray written = wire::writeTable(table);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(written, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    // The parsed object is compared, so member order and spacing do not matter here; the exact
    // bytes are compared in the tests below.
    QCOMPARE(doc.object(), wire::encodeTable(table));
    // Reading the written bytes must give back the int64 maximum exactly; through a double it
    // would round up to 2^63.
    QCOMPARE(wire::decodeTable(written).rows[0][1].toLongLong(), std::numeric_limits<qint64>::max());
}

// Rows written cell by cell come out as writeTable writes the same table; a row with a cell too
// many or too few is refused rather than sent.
void TestJsonWriter::tableWrittenRowByRowAsAWholeTable()
{
    Table table;
    table.columns = {{QStringLiteral("STOKNO"), FieldType::Int32},
                     {QStringLiteral("FİYAT"), FieldType::Double},
                     {QStringLiteral("STOKADI"), FieldType::Text},
                     {QStringLiteral("RESIMVAR"), FieldType::Bool}};
    table.rows.append({7, 0.1, QStringLiteral("fren \"balata\"\t🚗"), true});
    table.rows.append({QVariant(), -2.5, QStringLiteral("ş"), false});
    QByteArray out;
    json::TableWriter w(out, table.columns);
    w.integer(7);
    w.real(0.1);
    // This text goes in as raw UTF-8 bytes and the one in the second row as a QStringView; both
    // paths must write the same bytes.
    w.text(QByteArrayView("fren \"balata\"\t\xf0\x9f\x9a\x97"));
    w.boolean(true);
    w.endRow();
    w.null();
    w.real(-2.5);
    w.text(QStringView(u"ş"));
    w.boolean(false);
    w.endRow();
    w.finish();
    QCOMPARE(out, wire::writeTable(table));

    // The same row from the columns written once, with cells encoded before.
    QByteArray again;
    QByteArray name;
    json::writeUtf8String(name, QByteArrayView("ş"));
    const json::TableWriter::Head head(table.columns);
    json::TableWriter written(again, head);
    // encoded() takes a cell that is already JSON text, and the result must equal what the typed
    // calls give.
    written.encoded("null");
    written.real(-2.5);
    written.encoded(name);
    written.encoded("false");
    written.endRow();
    written.finish();
    // The expected table holds only the second row, as a table of its own.
    QCOMPARE(again, wire::writeTable(Table{table.columns, {table.rows[1]}}));

    QByteArray empty;
    json::TableWriter none(empty, table.columns);
    // finish with no rows still closes the document, matching an empty table.
    none.finish();
    QCOMPARE(empty, wire::writeTable(Table{table.columns, {}}));

    QByteArray bad;
    json::TableWriter shortRow(bad, table.columns);
    shortRow.integer(1);
    // Too few cells are refused at endRow, too many at the extra cell itself.
    QVERIFY_THROWS_EXCEPTION(std::logic_error, shortRow.endRow());
    // Reuses bad, where the first writer left bytes; only the exceptions are checked.
    json::TableWriter longRow(bad, {{QStringLiteral("A"), FieldType::Int32}});
    longRow.integer(1);
    QVERIFY_THROWS_EXCEPTION(std::logic_error, longRow.integer(2));
}

// Rows put in another order once written come out as the table written in that order, again after
// a second reordering; a list that is not each row once is refused.
void TestJsonWriter::rowsReorderedAfterTheyAreWritten()
{
    Table table;
    table.columns = {{QStringLiteral("STOKNO"), FieldType::Int32}, {QStringLiteral("ADI"), FieldType::Text}};
    table.rows = {{1, QStringLiteral("a,[b]")}, {22, QStringLiteral("")}, {333, QStringLiteral("ş")}};
    const json::TableWriter::Head head(table.columns);
    QByteArray out;
    json::TableWriter w(out, head);
    for (const QVariantList& row : table.rows) {
        w.integer(row[0].toLongLong());
        w.text(row[1].toString());
        w.endRow();
    }
    // Builds the expected bytes by writing the chosen rows of the table in the given order.
    const auto inOrder = [&](std::initializer_list<int> order) {
        Table expected{table.columns, {}};
        for (int row : order)
            expected.rows.append(table.rows[row]);
        return wire::writeTable(expected);
    };
    // Entry i names the row, as currently placed, that goes to position i, so {2, 0, 1} puts row 2
    // first.
    w.reorderRows({2, 0, 1});
    // Before finish the output lacks the closing of the rows array and the object, so "]}" is
    // added to compare with a whole table.
    QCOMPARE(out + "]}", inOrder({2, 0, 1}));
    // Applied to [2, 0, 1], order {1, 2, 0} takes the rows at positions 1, 2 and 0, which are rows
    // 0, 1 and 2.
    w.reorderRows({1, 2, 0}); // of the rows as they now stand: 0, 1, 2
    w.finish();
    QCOMPARE(out, inOrder({0, 1, 2}));

    QByteArray bad;
    json::TableWriter two(bad, head);
    for (int row = 0; row < 2; ++row) {
        two.integer(row);
        two.text(QStringView(u"x"));
        two.endRow();
    }
    // With two rows written, each order is refused: too short, a repeat, an index out of range,
    // too long with a repeat, and a negative index.
    for (const std::vector<int>& order : {std::vector<int>{0}, {0, 0}, {1, 2}, {0, 1, 1}, {-1, 0}})
        QVERIFY_THROWS_EXCEPTION(std::logic_error, two.reorderRows(order));
    QByteArray none;
    json::TableWriter empty(none, head);
    // An empty order is accepted when no rows were written.
    empty.reorderRows({});
    empty.finish();
    QCOMPARE(none, inOrder({}));
}

// A table far larger than the writer's spare room, with texts longer than it, cells of every kind
// mixed with texts to escape and rows reordered, comes out as the document form of it.
void TestJsonWriter::largeTableAsTheDocumentWouldHaveIt()
{
    Table table;
    table.columns = {{QStringLiteral("NO"), FieldType::Int64},
                     {QStringLiteral("TUTAR"), FieldType::Double},
                     {QStringLiteral("GUN"), FieldType::Date},
                     {QStringLiteral("ADI"), FieldType::Text},
                     {QStringLiteral("VAR"), FieldType::Bool}};
    QRandomGenerator random(7);
    QByteArray out;
    json::TableWriter w(out, table.columns);
    for (int i = 0; i < 3000; ++i) {
        // Shifting right by one gives 0 up to 2^63 - 1, and subtracting 2^61 gives values of both
        // signs, most beyond the 2^53 a double holds exactly.
        const qint64 number = qint64(random.generate64() >> 1) - (qint64(1) << 61);
        // Whole cents from -1000000 to 999999; e.g. a bounded value of 0 gives -10000.
        const double amount = double(int(random.bounded(2000000)) - 1000000) / 100;
        QString name = QStringLiteral("Fren Balatası %1").arg(i);
        if (i % 7 == 0)
            name += QStringLiteral(" \"ön\"\t");
        // Every 500th name gets a tail of 9000 or more characters, so single texts run past the
        // writer's spare room.
        if (i % 500 == 0)
            name += QString(9000 + i, QLatin1Char('x'));
        // Moments of the day, not amounts: each repeats over three rows, some one bit away.
        double day = 46000 + double(i / 3) / 7;
        // i / 3 is integer division: rows 0 to 2 share 46000, rows 3 to 5 get 46000 + 1/7, and
        // rows 0, 4, 8 and so on move one ulp up.
        if (i % 4 == 0)
            day = std::nextafter(day, 1e9);
        table.rows.append({number, amount, day, name, i % 2 == 0});
        w.integer(number);
        w.real(amount);
        w.real(day);
        // Every third row goes through the UTF-16 path and the others through the UTF-8 path, so
        // both meet escapes and long texts.
        if (i % 3 == 0)
            w.text(QStringView(name));
        else
            w.text(QByteArrayView(name.toUtf8()));
        w.boolean(i % 2 == 0);
        w.endRow();
    }
    // The order reverses all 3000 rows: position i takes row 2999 - i.
    std::vector<int> order(size_t(table.rows.size()));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(order.size() - 1 - i);
    w.reorderRows(order);
    std::reverse(table.rows.begin(), table.rows.end());
    // A row written after the reorder lands at the end; NaN is expected as null and an empty text
    // as an empty string, not null.
    w.null();
    w.real(std::numeric_limits<double>::quiet_NaN());
    w.null();
    w.text(QByteArrayView(""));
    w.boolean(false);
    w.endRow();
    table.rows.append({QVariant(), QVariant(), QVariant(), QString(""), false});
    w.finish();
    QCOMPARE(out, wire::writeTable(table));
}

// A byte to escape, a character beyond ASCII or a broken sequence at every place in a text, in
// and past the first eight bytes, comes out as the document form of the text.
void TestJsonWriter::textsEscapedWhereverTheByteStands()
{
    Table table;
    table.columns = {{QStringLiteral("ADI"), FieldType::Text}};
    QByteArray out;
    json::TableWriter w(out, table.columns);
    // Each odd byte is placed at every offset of texts of each size; \xff and a lone \xc5 are
    // invalid UTF-8 and must come out as the decoder reads them.
    for (const QByteArray& odd : {QByteArray("\""), QByteArray("\\"), QByteArray("\n"), QByteArray("\x1f"),
                                  QByteArray("\x7f"), QByteArray("ş"), QByteArray("\xff"), QByteArray("\xc5")}) {
        // Short texts are read in two overlapping halves, longer ones eight bytes at a time.
        for (const int size : {1, 2, 3, 4, 5, 7, 8, 9, 18}) {
            for (int at = 0; at < size; ++at) {
                // E.g. size 5 with the quote at 2 gives aa"bb.
                const QByteArray text = QByteArray(at, 'a') + odd + QByteArray(size - 1 - at, 'b');
                table.rows.append({QString::fromUtf8(text)});
                w.text(QByteArrayView(text));
                w.endRow();
            }
        }
    }
    w.finish();
    QCOMPARE(out, wire::writeTable(table));
}

// Texts made of the bytes where UTF-8 goes wrong (continuations, leads of every length, the
// surrogate and beyond-U+10FFFF leads, bytes never valid) and ASCII runs: a valid one is written as
// it is, an invalid one as the decoder reads it, U+FFFD in place of what it cannot read.
void TestJsonWriter::utf8CheckedAsTheDecoderReadsIt()
{
    const QByteArray parts[] = {"a",    "\x80", "\x8f", "\x90", "\x9f", "\xa0", "\xbf", "\xc0", "\xc1",     "\xc2",
                                "\xdf", "\xe0", "\xed", "\xef", "\xf0", "\xf4", "\xf5", "\xff", "abcdefghi"};
    QRandomGenerator random(20261214);
    Table table;
    table.columns = {{QStringLiteral("ADI"), FieldType::Text}};
    QByteArray out;
    json::TableWriter w(out, table.columns);
    int valid = 0;
    for (int i = 0; i < 20000; ++i) {
        QByteArray text;
        // Up to eleven parts per text; zero parts give an empty text.
        for (int n = int(random.bounded(12)); n > 0; --n)
            text += parts[random.bounded(int(std::size(parts)))];
        valid += QUtf8StringView(text).isValidUtf8();
        // QString::fromUtf8 is the decoder whose reading the writer must match, replacement
        // characters included.
        table.rows.append({QString::fromUtf8(text)});
        w.text(QByteArrayView(text));
        w.endRow();
    }
    w.finish();
    QCOMPARE(out, wire::writeTable(table));
    QVERIFY(valid > 1000); // both kinds are well represented
}

void TestJsonWriter::valuesAsTheDocumentWouldHaveThem()
{
    // The keys are given out of order with a non-ASCII one; QJsonObject keeps keys sorted, so the
    // writer must follow the order Qt's compact output has, and 2^53 + 1 must stay exact.
    const QJsonObject object{
        {QStringLiteral("b"), QJsonArray{1, 2.5, QJsonValue::Null, true, QStringLiteral("ş")}},
        {QStringLiteral("a"), QJsonObject{{QStringLiteral("iç"), qint64(9007199254740993LL)}}},
        {QStringLiteral("c"), QJsonArray{}},
    };
    QByteArray out;
    json::writeObject(out, object);
    QCOMPARE(out, QJsonDocument(object).toJson(QJsonDocument::Compact));
    // The expected bytes take the result [] from the already encoded third member rather than the
    // null first one, and put outputs before result.
    const QByteArray answer = wire::encodeAnswer({QJsonValue::Null, {1, QStringLiteral("x")}, "[]"});
    QCOMPARE(answer, QByteArray(R"({"outputs":[1,"x"],"result":[]})"));
}

QTEST_GUILESS_MAIN(TestJsonWriter)
#include "test_json_writer.moc"
