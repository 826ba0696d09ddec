/*
 * Tests DataSet, an in-memory table with a cursor, an edit buffer and change signals. Each slot
 * builds its own DataSet, mostly from basket(). The slots check loading and assignment, cursor
 * walks over closed, empty and filled sets, locate, and the edit, append, post and cancel cycle.
 * They also check how moving or deleting affects a pending edit. Other slots check that signals
 * are held back between disableControls and enableControls, how displayText formats cells under a
 * Turkish locale, and how ragged rows and mismatched cell types are normalised. The last ones
 * check that texts, null flags and memory survive edits and deletes over many rows.
 */
#include "platform/data_set.h"

#include <QSignalSpy>
#include <QTest>

using namespace velmora;

namespace {

// A small basket: three lines, the middle one without a price.
Table basket()
{
    Table table;
    table.columns = {{QStringLiteral("STOKNO"), FieldType::Int32},
                     {QStringLiteral("STOKADI"), FieldType::Text},
                     {QStringLiteral("FIYAT"), FieldType::Double},
                     {QStringLiteral("SEC"), FieldType::Int32}};
    // SEC runs 0, 1, 0, so a search for SEC 0 has two matches and must pick row 0. The invalid
    // QVariant in row 1 is the one null cell that locate and the edit tests look for.
    table.rows = {{101, QStringLiteral("Fren balatası"), 1234.5, 0},
                  {102, QStringLiteral("Yağ filtresi"), QVariant(), 1},
                  {103, QStringLiteral("Şanzıman yağı"), -1234567.891, 0}};
    return table;
}

// Reads column c of every record through value(row, col) and converts it with toInt, so a null
// cell comes out as 0. Used to compare a whole column after edits, appends and deletes.
QVector<int> column(const DataSet& dataSet, int c)
{
    QVector<int> values;
    for (int r = 0; r < dataSet.recordCount(); ++r)
        values.append(dataSet.value(r, c).toInt());
    return values;
}

} // namespace

// Each private slot is one QtTest case. A slot with a _data twin runs once per row added there and
// reads its columns with QFETCH.
class TestDataSet : public QObject {
    Q_OBJECT
private slots:
    void loadCopiesAndAssignMoves();
    void assignKeepsFormatOfSameField();
    void cursorOnEmptyAndClosed();
    void cursorWalk();
    void locate_data();
    void locate();
    void editPostAndCancel();
    void movingWhileEditingPostsToTheEditedRow();
    void appendOnEmptyAndFilled();
    void deleteRow();
    void deleteRowWhileEditingDropsTheEdit();
    void notificationsWhileDisabled();
    void cursorMovesWhileDisabledAreReported();
    void displayText_data();
    void displayText();
    void missingFieldGivesNull();
    void raggedRowsAreFilledWithNulls();
    void textEditsAndDeletesKeepTheNeighbours();
    void editsAndDeletesOverManyRowsKeepNullsAndTexts();
    void cellsKeepTheirColumnType_data();
    void cellsKeepTheirColumnType();
    void emptyingGivesTheMemoryBack();
};

// loadFromTable leaves the source table's rows in place. assignData replaces both the columns and
// the rows with the moved-in packet. Field lookup by name ignores case, so "carino" finds CARINO.
void TestDataSet::loadCopiesAndAssignMoves()
{
    Table table = basket();
    DataSet dataSet;
    // The spy is attached before loading, so the single reset sent by loadFromTable is counted.
    QSignalSpy resets(&dataSet, &DataSet::reset);
    dataSet.loadFromTable(table);
    QCOMPARE(resets.size(), 1);
    QVERIFY(dataSet.isOpen());
    QCOMPARE(dataSet.recordCount(), 3);
    QCOMPARE(dataSet.fieldCount(), 4);
    // A freshly loaded set with rows puts the cursor on row 0.
    QCOMPARE(dataSet.recNo(), 0);
    QCOMPARE(table.rows.size(), 3); // the reader's copy leaves the source alone

    Table packet;
    packet.columns = {{QStringLiteral("CARINO"), FieldType::Int32}};
    packet.rows = {{7}};
    dataSet.assignData(std::move(packet));
    QCOMPARE(dataSet.fieldCount(), 1); // structure replaced
    QCOMPARE(dataSet.recordCount(), 1);
    QCOMPARE(dataSet.value(QStringLiteral("carino")).toInt(), 7);
    QVERIFY(!dataSet.hasField(QStringLiteral("STOKNO")));

    // toTable rebuilds a Table from the current structure and rows, which closes the round trip of
    // the assigned packet.
    const Table round = dataSet.toTable();
    QCOMPARE(round.columns.size(), 1);
    QCOMPARE(round.rows.at(0).at(0).toInt(), 7);
}

// Reloading keeps a display format only for a field with the same name and the same type. FIYAT
// stays Double and keeps "0.00". STOKNO changes from Int32 to Int64 and loses "#,##0".
void TestDataSet::assignKeepsFormatOfSameField()
{
    DataSet dataSet;
    dataSet.loadFromTable(basket());
    dataSet.setDisplayFormat(QStringLiteral("FIYAT"), QStringLiteral("0.00"));
    dataSet.setDisplayFormat(QStringLiteral("STOKNO"), QStringLiteral("#,##0"));
    Table next = basket();
    next.columns[0].type = FieldType::Int64; // same name, other type: the format goes
    dataSet.loadFromTable(next);
    QCOMPARE(dataSet.fields()[2].displayFormat, QStringLiteral("0.00"));
    QCOMPARE(dataSet.fields()[0].displayFormat, QString());
}

// A closed set acts like an empty one for the cursor: first and next do nothing, recNo stays -1,
// eof is true and values are invalid. Both edit and append throw std::logic_error on it.
void TestDataSet::cursorOnEmptyAndClosed()
{
    DataSet closed;
    QVERIFY(!closed.isOpen());
    QVERIFY(closed.eof());
    closed.first();
    closed.next();
    QCOMPARE(closed.recNo(), -1);
    QVERIFY(!closed.value(QStringLiteral("SEC")).isValid());
    QVERIFY_THROWS_EXCEPTION(std::logic_error, closed.edit());
    QVERIFY_THROWS_EXCEPTION(std::logic_error, closed.append());

    // The columns are kept and the rows cleared, giving an open set that has a structure but no
    // records.
    Table table = basket();
    table.rows.clear();
    DataSet empty;
    empty.loadFromTable(table);
    QVERIFY(empty.isOpen());
    QVERIFY(empty.isEmpty());
    empty.first();
    QVERIFY(empty.eof());
    QVERIFY(empty.bof());
    empty.next();
    QVERIFY(empty.eof());
    QCOMPARE(empty.recNo(), -1);
    // With no current row edit still throws. appendOnEmptyAndFilled shows that append is accepted
    // on such a set.
    QVERIFY_THROWS_EXCEPTION(std::logic_error, empty.edit());
}

void TestDataSet::cursorWalk()
{
    DataSet dataSet;
    dataSet.loadFromTable(basket());
    // The spy sees three cursorMoved signals for one first and three next calls; the last next
    // only sets eof.
    QSignalSpy moves(&dataSet, &DataSet::cursorMoved);
    QVector<int> seen;
    for (dataSet.first(); !dataSet.eof(); dataSet.next())
        seen.append(dataSet.value(QStringLiteral("STOKNO")).toInt());
    QCOMPARE(seen, (QVector<int>{101, 102, 103}));
    QCOMPARE(dataSet.recNo(), 2); // past the end the cursor stays on the last row
    QCOMPARE(moves.size(), 3);

    // prior clears eof and steps back one row. prior on row 0 sets bof and leaves recNo at 0,
    // mirroring next at the end.
    dataSet.prior();
    QVERIFY(!dataSet.eof());
    QCOMPARE(dataSet.recNo(), 1);
    dataSet.first();
    dataSet.prior();
    QVERIFY(dataSet.bof());
    QCOMPARE(dataSet.recNo(), 0);
    dataSet.last();
    QCOMPARE(dataSet.recNo(), 2);
    // moveTo(99) is past the last row, and recNo stays on 2, the row it was on before the call.
    dataSet.moveTo(99);
    QCOMPARE(dataSet.recNo(), 2);
}

// Every row runs with the cursor first moved to row 1, so a failed locate shows as recNo still 1.
// Values are converted before comparing: the text "102" and a qint64 102 both find the Int32 cell
// 102. Field names ignore case. An invalid QVariant finds the null price on row 1. With several
// matches the first row wins, so SEC 0 finds row 0, not row 2.
void TestDataSet::locate_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("row");
    QTest::newRow("int") << "STOKNO" << QVariant(103) << true << 2;
    QTest::newRow("int as text") << "STOKNO" << QVariant(QStringLiteral("102")) << true << 1;
    QTest::newRow("int as int64") << "STOKNO" << QVariant(qint64(102)) << true << 1;
    QTest::newRow("text any case field") << "stokadi" << QVariant(QStringLiteral("Yağ filtresi")) << true << 1;
    QTest::newRow("first of several") << "SEC" << QVariant(0) << true << 0;
    QTest::newRow("null cell") << "FIYAT" << QVariant() << true << 1;
    QTest::newRow("no such value") << "STOKNO" << QVariant(999) << false << 1;
    QTest::newRow("no such field") << "BARKOD" << QVariant(101) << false << 1;
}

void TestDataSet::locate()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(bool, found);
    QFETCH(int, row);
    DataSet dataSet;
    dataSet.loadFromTable(basket());
    // Starting away from row 0 makes both a successful move and a failed search visible through
    // recNo.
    dataSet.moveTo(1);
    QCOMPARE(dataSet.locate(field, value), found);
    QCOMPARE(dataSet.recNo(), row);
}

// While editing, value(name) reads the edit buffer and value(row, col) reads the stored row, so
// they differ until post. cancel drops the buffer and sends no rowChanged. post writes the buffer
// and sends rowChanged once, with the row number as its first argument.
void TestDataSet::editPostAndCancel()
{
    DataSet dataSet;
    dataSet.loadFromTable(basket());
    QSignalSpy changed(&dataSet, &DataSet::rowChanged);
    dataSet.moveTo(1);
    dataSet.edit();
    dataSet.setValue(QStringLiteral("FIYAT"), 99.5);
    QCOMPARE(dataSet.value(QStringLiteral("FIYAT")).toDouble(), 99.5); // the edited value
    QVERIFY(!dataSet.value(1, 2).isValid());                           // row not yet changed
    dataSet.cancel();
    QVERIFY(!dataSet.isEditing());
    QVERIFY(!dataSet.value(QStringLiteral("FIYAT")).isValid());
    QCOMPARE(changed.size(), 0);

    dataSet.edit();
    // The lower-case name shows that setValue also finds fields regardless of case.
    dataSet.setValue(QStringLiteral("fiyat"), 99.5);
    dataSet.post();
    QCOMPARE(dataSet.value(1, 2).toDouble(), 99.5);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), 1);

    // After post the set is no longer editing, so setValue throws std::logic_error. Once edit is
    // open again, an unknown field name throws std::invalid_argument instead.
    QVERIFY_THROWS_EXCEPTION(std::logic_error, dataSet.setValue(QStringLiteral("SEC"), 1));
    dataSet.edit();
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, dataSet.setValue(QStringLiteral("YOK"), 1));
}

// Moving the cursor while editing posts the buffer to the row being edited, not to the new current
// row, and ends edit mode.
void TestDataSet::movingWhileEditingPostsToTheEditedRow()
{
    DataSet dataSet;
    dataSet.loadFromTable(basket());
    dataSet.first();
    dataSet.edit();
    dataSet.setValue(QStringLiteral("SEC"), 1);
    dataSet.next(); // leaving the row keeps its change
    QVERIFY(!dataSet.isEditing());
    // With no edit open, post changes nothing. SEC was 0, 1, 0 and now reads 1, 1, 0, so only row
    // 0 changed.
    dataSet.post();
    QCOMPARE(column(dataSet, 3), (QVector<int>{1, 1, 0}));
    QCOMPARE(dataSet.value(QStringLiteral("STOKNO")).toInt(), 102);

    // locate also posts first: SEC 0 is written to row 1 (STOKNO 102) before the cursor lands on
    // row 2.
    dataSet.edit();
    dataSet.setValue(QStringLiteral("SEC"), 0);
    QVERIFY(dataSet.locate(QStringLiteral("STOKNO"), 103));
    QCOMPARE(column(dataSet, 3), (QVector<int>{1, 0, 0}));
}

// append opens a new row only in the edit buffer. recordCount stays 0 until post, fields not set
// read as invalid, and post adds the row and puts the cursor on it.
void TestDataSet::appendOnEmptyAndFilled()
{
    Table table = basket();
    table.rows.clear();
    DataSet dataSet;
    dataSet.loadFromTable(table);
    // The spy starts after loading, so the one reset counted comes from posting the first row into
    // the empty set.
    QSignalSpy resets(&dataSet, &DataSet::reset);
    dataSet.append();
    dataSet.setValue(QStringLiteral("STOKNO"), 201);
    QCOMPARE(dataSet.value(QStringLiteral("STOKNO")).toInt(), 201);
    QVERIFY(!dataSet.value(QStringLiteral("STOKADI")).isValid());
    QCOMPARE(dataSet.recordCount(), 0);
    dataSet.post();
    QCOMPARE(dataSet.recordCount(), 1);
    QCOMPARE(dataSet.recNo(), 0);
    QCOMPARE(resets.size(), 1);

    // On a filled set cancel discards the appended row. A posted append goes to the end, after
    // 103, even though the cursor was on row 0, and the cursor follows it to row 3.
    dataSet.loadFromTable(basket());
    dataSet.first();
    dataSet.append();
    dataSet.setValue(QStringLiteral("STOKNO"), 104);
    dataSet.cancel();
    QCOMPARE(dataSet.recordCount(), 3);
    dataSet.append();
    dataSet.setValue(QStringLiteral("STOKNO"), 104);
    dataSet.post();
    QCOMPARE(column(dataSet, 0), (QVector<int>{101, 102, 103, 104}));
    QCOMPARE(dataSet.recNo(), 3);
}

// Deleting keeps the cursor's index, so the next row moves up under it: 102 goes and 103 becomes
// current.
void TestDataSet::deleteRow()
{
    DataSet dataSet;
    dataSet.loadFromTable(basket());
    dataSet.moveTo(1);
    dataSet.deleteRow();
    QCOMPARE(column(dataSet, 0), (QVector<int>{101, 103}));
    QCOMPARE(dataSet.value(QStringLiteral("STOKNO")).toInt(), 103);
    dataSet.deleteRow(); // the last row: the cursor goes to the new last
    QCOMPARE(dataSet.value(QStringLiteral("STOKNO")).toInt(), 101);
    // Deleting the only remaining row leaves an open, empty set with recNo -1 and eof set.
    dataSet.deleteRow();
    QVERIFY(dataSet.isEmpty());
    QCOMPARE(dataSet.recNo(), -1);
    QVERIFY(dataSet.eof());
    dataSet.deleteRow(); // nothing left: nothing happens
    QVERIFY(dataSet.isOpen());
}

// deleteRow during edit discards the buffer and removes the stored row. The 555 never reaches any
// row, and the later post has nothing to write.
void TestDataSet::deleteRowWhileEditingDropsTheEdit()
{
    DataSet dataSet;
    dataSet.loadFromTable(basket());
    dataSet.first();
    dataSet.edit();
    dataSet.setValue(QStringLiteral("STOKNO"), 555);
    dataSet.deleteRow();
    QVERIFY(!dataSet.isEditing());
    dataSet.post();
    QCOMPARE(column(dataSet, 0), (QVector<int>{102, 103}));

    dataSet.append(); // deleting a row being appended only drops it
    dataSet.setValue(QStringLiteral("STOKNO"), 104);
    dataSet.deleteRow();
    QVERIFY(!dataSet.isEditing());
    QCOMPARE(column(dataSet, 0), (QVector<int>{102, 103}));
}

// disableControls nests: after two calls, the first enableControls still leaves controls disabled.
// reset and rowChanged are held back meanwhile. The balancing enableControls sends one reset
// standing for everything done in between, and no rowChanged.
void TestDataSet::notificationsWhileDisabled()
{
    DataSet dataSet;
    dataSet.loadFromTable(basket());
    QSignalSpy resets(&dataSet, &DataSet::reset);
    QSignalSpy changed(&dataSet, &DataSet::rowChanged);

    dataSet.disableControls();
    dataSet.disableControls();
    dataSet.loadFromTable(basket());
    dataSet.edit();
    dataSet.setValue(QStringLiteral("SEC"), 1);
    dataSet.post();
    dataSet.deleteRow();
    dataSet.enableControls();
    QVERIFY(dataSet.controlsDisabled());
    QCOMPARE(resets.size(), 0);
    QCOMPARE(changed.size(), 0);
    dataSet.enableControls();
    QVERIFY(!dataSet.controlsDisabled());
    QCOMPARE(resets.size(), 1);
    QCOMPARE(changed.size(), 0);

    // The extra enableControls does not leave a debt, since one disableControls later is enough to
    // disable again. A disable/enable pair with no change in between sends no reset.
    dataSet.enableControls(); // unbalanced: nothing more
    dataSet.disableControls();
    dataSet.enableControls(); // nothing changed: no reset
    QCOMPARE(resets.size(), 1);
    dataSet.disableControls();
    QVERIFY(dataSet.controlsDisabled());
    dataSet.enableControls();
    QVERIFY(!dataSet.controlsDisabled());
}

// Cursor moves made while disabled are merged: enableControls sends one cursorMoved carrying the
// final row, 1, and no reset, because only the cursor changed.
void TestDataSet::cursorMovesWhileDisabledAreReported()
{
    DataSet dataSet;
    dataSet.loadFromTable(basket());
    QSignalSpy moves(&dataSet, &DataSet::cursorMoved);
    QSignalSpy resets(&dataSet, &DataSet::reset);
    dataSet.disableControls();
    dataSet.last();
    dataSet.first();
    dataSet.next();
    QCOMPARE(moves.size(), 0);
    dataSet.enableControls();
    QCOMPARE(moves.size(), 1); // views learn the final row once
    QCOMPARE(moves.at(0).at(0).toInt(), 1);
    QCOMPARE(resets.size(), 0);
}

// Each row becomes a one-cell set of the given type, value and format, rendered under a Turkish
// locale with "." between thousands and "," before decimals. "#,###,##0.00" groups thousands and
// keeps two decimals, so -1234567.891 becomes -1.234.567,89. A null gives an empty text. With no
// format, a double shows its short form and an int shows no grouping.
void TestDataSet::displayText_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    // The type travels through the data table as an int, and the test slot casts it back to
    // FieldType.
    const int dbl = static_cast<int>(FieldType::Double);
    const int i32 = static_cast<int>(FieldType::Int32);
    const QString amount = QStringLiteral("#,###,##0.00");
    QTest::newRow("amount") << dbl << QVariant(1234.5) << amount << "1.234,50";
    QTest::newRow("amount negative") << dbl << QVariant(-1234567.891) << amount << "-1.234.567,89";
    QTest::newRow("amount zero") << dbl << QVariant(0.0) << amount << "0,00";
    QTest::newRow("amount null") << dbl << QVariant() << amount << "";
    QTest::newRow("double plain") << dbl << QVariant(2.5) << ""
                                  << "2,5";
    QTest::newRow("int with format") << i32 << QVariant(1234567) << "#,##0"
                                     << "1.234.567";
    QTest::newRow("int plain") << i32 << QVariant(1234567) << ""
                               << "1234567";
    QTest::newRow("bool") << static_cast<int>(FieldType::Bool) << QVariant(true) << ""
                          << "True";
    QTest::newRow("date") << static_cast<int>(FieldType::Date) << QVariant(45000.0) << ""
                          << "15.03.2023";
    QTest::newRow("text") << static_cast<int>(FieldType::Text) << QVariant(QStringLiteral("Ön tampon")) << ""
                          << "Ön tampon";
}

void TestDataSet::displayText()
{
    QFETCH(int, type);
    QFETCH(QVariant, value);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    Table table;
    table.columns = {{QStringLiteral("ALAN"), static_cast<FieldType>(type)}};
    table.rows = {{value}};
    DataSet dataSet;
    dataSet.loadFromTable(table);
    // Rows with an empty format are expected to render as plain values, so setting "" leaves no
    // format in effect.
    dataSet.setDisplayFormat(QStringLiteral("ALAN"), format);
    // The locale is passed per call. missingFieldGivesNull also calls the overload without one.
    QCOMPARE(dataSet.displayText(0, 0, QLocale(QLocale::Turkish, QLocale::Turkey)), expected);
}

// An unknown name, a row past the end, a column past the end and a negative row all give an
// invalid QVariant rather than an exception. displayText gives an empty text for a missing column.
void TestDataSet::missingFieldGivesNull()
{
    DataSet dataSet;
    dataSet.loadFromTable(basket());
    QVERIFY(!dataSet.value(QStringLiteral("BARKOD")).isValid());
    QVERIFY(!dataSet.value(3, 0).isValid());
    QVERIFY(!dataSet.value(0, 4).isValid());
    QVERIFY(!dataSet.value(-1, 0).isValid());
    QCOMPARE(dataSet.displayText(0, 9), QString());
    QCOMPARE(dataSet.fieldIndex(QStringLiteral("BARKOD")), -1);
    dataSet.setDisplayFormat(QStringLiteral("BARKOD"), QStringLiteral("0.00")); // ignored
    // close also drops the structure: fieldCount becomes 0 and lookups by name give invalid
    // values.
    dataSet.close();
    QVERIFY(!dataSet.value(QStringLiteral("STOKNO")).isValid());
    QCOMPARE(dataSet.fieldCount(), 0);
}

// On load, short rows are padded with nulls and long rows cut to the column count. Row 0 loses SEC
// and reads it as null, and row 1's extra value is dropped.
void TestDataSet::raggedRowsAreFilledWithNulls()
{
    Table table = basket();
    table.rows[0].resize(2);
    table.rows[1].append(QStringLiteral("fazla"));
    DataSet dataSet;
    dataSet.loadFromTable(table);
    QVERIFY(!dataSet.value(0, 3).isValid());
    // SEC on row 1 stayed in place despite the extra trailing value, so locate still finds it
    // there.
    QVERIFY(dataSet.locate(QStringLiteral("SEC"), 1));
    QCOMPARE(dataSet.recNo(), 1);
    QCOMPARE(dataSet.toTable().rows[1].size(), 4);
}

// Texts share one buffer per column: a longer, a shorter and a null text in the middle, then the
// middle row deleted, must leave every other cell as it was.
void TestDataSet::textEditsAndDeletesKeepTheNeighbours()
{
    DataSet dataSet;
    dataSet.loadFromTable(basket());
    // names() renders a null cell as "<null>", so a null and an empty text give different lists.
    const auto names = [&] {
        QStringList list;
        for (int r = 0; r < dataSet.recordCount(); ++r)
            list << (dataSet.value(r, 1).isValid() ? dataSet.value(r, 1).toString() : QStringLiteral("<null>"));
        return list;
    };
    // Row 1 gets a longer text, then a one-letter text, then a null. After each post the check
    // requires rows 0 and 2 to read exactly as before.
    dataSet.moveTo(1);
    for (const QVariant& text : {QVariant(QStringLiteral("Yağ filtresi, uzun adıyla: çok daha uzun")),
                                 QVariant(QStringLiteral("Ş")), QVariant()}) {
        dataSet.edit();
        dataSet.setValue(QStringLiteral("STOKADI"), text);
        dataSet.post();
        QCOMPARE(names(), (QStringList{QStringLiteral("Fren balatası"),
                                       text.isValid() ? text.toString() : QStringLiteral("<null>"),
                                       QStringLiteral("Şanzıman yağı")}));
    }
    dataSet.edit();
    dataSet.setValue(QStringLiteral("STOKADI"), QStringLiteral("Orta"));
    dataSet.post();
    dataSet.first();
    dataSet.edit();
    // An empty QString is stored as an empty text: names() returns QString() for row 0 and isNull
    // is false.
    dataSet.setValue(QStringLiteral("STOKADI"), QString());
    dataSet.post();
    QCOMPARE(names(), (QStringList{QString(), QStringLiteral("Orta"), QStringLiteral("Şanzıman yağı")}));
    QVERIFY(!dataSet.isNull(0, 1)); // an empty text is not a null
    dataSet.moveTo(1);
    // Deleting the middle row must keep both neighbours, and locate must no longer find the
    // deleted text.
    dataSet.deleteRow();
    QCOMPARE(names(), (QStringList{QString(), QStringLiteral("Şanzıman yağı")}));
    QVERIFY(dataSet.locate(QStringLiteral("STOKADI"), QStringLiteral("Şanzıman yağı")));
    QCOMPARE(dataSet.recNo(), 1);
    QVERIFY(!dataSet.locate(QStringLiteral("STOKADI"), QStringLiteral("Orta")));
}

// Over more rows than one word of null bits holds: deletes at and around the word bounds and
// edits that lengthen, shorten and null texts leave every other cell as it was.
void TestDataSet::editsAndDeletesOverManyRowsKeepNullsAndTexts()
{
    // Rows whose r is a multiple of 5 get a null NO and multiples of 7 a null ADI, so the nulls
    // fall unevenly across the word bounds.
    Table table;
    table.columns = {{QStringLiteral("NO"), FieldType::Int32}, {QStringLiteral("ADI"), FieldType::Text}};
    for (int r = 0; r < 198; ++r) // six deletes later, 192 rows: three full words
        table.rows.append({r % 5 == 0 ? QVariant() : QVariant(r),
                           r % 7 == 0 ? QVariant() : QVariant(QStringLiteral("satır %1").arg(r))});
    // expected receives every delete and edit applied to the set, so agrees() can compare the
    // whole table after each step.
    QVector<QVector<QVariant>> expected = table.rows;
    DataSet dataSet;
    dataSet.loadFromTable(table);

    // For each cell, agrees compares the null flag, and for non-null cells also the value, against
    // expected.
    const auto agrees = [&] {
        if (dataSet.recordCount() != expected.size())
            return false;
        for (int r = 0; r < expected.size(); ++r) {
            for (int c = 0; c < 2; ++c) {
                if (dataSet.isNull(r, c) != !expected[r][c].isValid() ||
                    (expected[r][c].isValid() && dataSet.value(r, c) != expected[r][c]))
                    return false;
            }
        }
        return true;
    };
    // With 192 rows filling three words, a word holds 64 rows, so 128, 64 and 63 sit on and just
    // below its bounds. 197 is the last row and 0 the first. expected.remove uses the same index,
    // so both shift alike.
    for (int row : {197, 128, 64, 63, 0, 100}) {
        dataSet.moveTo(row);
        dataSet.deleteRow();
        expected.remove(row);
        QVERIFY2(agrees(), qPrintable(QStringLiteral("after deleting row %1").arg(row)));
    }
    const QVariant edits[] = {QVariant(), QStringLiteral("çok daha uzun bir ad, iki satır boyu"), QStringLiteral("k"),
                              QVariant()};
    int row = 0;
    for (const QVariant& text : edits) {
        // Each pass edits its own row (0, 30, 60, then 90), rows 62 to 64 around the first word
        // bound, and the last row. A null text also nulls NO, so both columns are tested.
        for (int at : {row, 62, 63, 64, int(expected.size()) - 1}) {
            dataSet.moveTo(at);
            dataSet.edit();
            dataSet.setValue(QStringLiteral("ADI"), text);
            dataSet.setValue(QStringLiteral("NO"), text.isValid() ? QVariant(at) : QVariant());
            dataSet.post();
            expected[at] = {text.isValid() ? QVariant(at) : QVariant(), text};
            QVERIFY2(agrees(), qPrintable(QStringLiteral("after editing row %1").arg(at)));
        }
        row += 30;
    }
}

// A cell comes back as a value of its column's type, whatever was put in; what does not convert
// to the column's type is a null, not a made-up zero.
void TestDataSet::cellsKeepTheirColumnType_data()
{
    // Each row stores a value through setValue and expects it back converted to the column's type.
    // The text "12" becomes int 12, true becomes 1, and an int becomes 3.0 or the text "5". A text
    // that does not parse, such as "on", becomes a null. Int64 keeps values beyond 32 bits, and a
    // blob keeps its zero byte.
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QVariant>("expected");
    // t() turns a FieldType into the int that the type column holds.
    const auto t = [](FieldType type) { return static_cast<int>(type); };
    QTest::newRow("int32 from int") << t(FieldType::Int32) << QVariant(7) << QVariant(7);
    QTest::newRow("int32 from text") << t(FieldType::Int32) << QVariant(QStringLiteral("12")) << QVariant(12);
    QTest::newRow("int32 from bool") << t(FieldType::Int32) << QVariant(true) << QVariant(1);
    QTest::newRow("int32 from word") << t(FieldType::Int32) << QVariant(QStringLiteral("on")) << QVariant();
    QTest::newRow("int64 beyond 32 bits")
        << t(FieldType::Int64) << QVariant(qlonglong(1) << 40) << QVariant(qlonglong(1) << 40);
    QTest::newRow("double from int") << t(FieldType::Double) << QVariant(3) << QVariant(3.0);
    QTest::newRow("date as day number") << t(FieldType::Date) << QVariant(45000.25) << QVariant(45000.25);
    QTest::newRow("bool") << t(FieldType::Bool) << QVariant(true) << QVariant(true);
    QTest::newRow("text from number") << t(FieldType::Text) << QVariant(5) << QVariant(QStringLiteral("5"));
    QTest::newRow("blob") << t(FieldType::Blob) << QVariant(QByteArray("\0\xff", 2))
                          << QVariant(QByteArray("\0\xff", 2));
    QTest::newRow("null") << t(FieldType::Double) << QVariant() << QVariant();
}

void TestDataSet::cellsKeepTheirColumnType()
{
    QFETCH(int, type);
    QFETCH(QVariant, stored);
    QFETCH(QVariant, expected);
    DataSet dataSet;
    // setFields gives the set this one field and no rows. append needs that, since on a closed set
    // it throws.
    dataSet.setFields({{QStringLiteral("A"), static_cast<FieldType>(type), {}}});
    dataSet.append();
    dataSet.setValue(QStringLiteral("A"), stored);
    dataSet.post();
    const QVariant back = dataSet.value(0, 0);
    QCOMPARE(back.isValid(), expected.isValid());
    QCOMPARE(dataSet.isNull(0, 0), !expected.isValid());
    if (expected.isValid()) {
        // The type id is compared as well, because value equality alone would not tell 3 from 3.0.
        QCOMPARE(back.typeId(), expected.typeId());
        QCOMPARE(back, expected);
    }
}

// 10,003 rows of Int32, Text, Double and Int32 are assigned. emptyDataSet must then bring
// memoryBytes below 1 KB while keeping all four fields.
void TestDataSet::emptyingGivesTheMemoryBack()
{
    Table table = basket();
    for (int i = 0; i < 10000; ++i)
        table.rows.append({i, QStringLiteral("Kalem %1").arg(i), i * 1.5, 0});
    DataSet dataSet;
    dataSet.assignData(std::move(table));
    // 4 + 8 + 4 + 4 is 20 bytes a row, so the floor for the 10,000 added rows is 200,000 bytes.
    QVERIFY(dataSet.memoryBytes() > 10000 * (4 + 8 + 4 + 4));
    dataSet.emptyDataSet();
    QVERIFY2(dataSet.memoryBytes() < 1024, qPrintable(QString::number(dataSet.memoryBytes())));
    QCOMPARE(dataSet.fieldCount(), 4);
}

// Runs the slots under a QCoreApplication, since DataSet needs no widgets.
QTEST_GUILESS_MAIN(TestDataSet)
#include "test_data_set.moc"
