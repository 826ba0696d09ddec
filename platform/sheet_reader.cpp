/*
 * Reads the first worksheet of an .xls or .xlsx file into rows of cell texts. readSheet picks a
 * reader by the lowercased extension. readXls walks the older workbook format cell by cell through
 * FreeXL. readXlsx opens the zip with QuaZip, loads the shared-string table, finds the first
 * sheet's path through the workbook and its relationships, and then streams the sheet's XML. Both
 * readers turn numbers into text through numberText and report problems in the error field of the
 * result.
 */
#include "sheet_reader.h"

#include <freexl.h>
#include <quazip.h>
#include <quazipfile.h>

#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>

namespace velmora {

namespace {

QString numberText(double value)
{
    // Fifteen significant digits hide binary noise: 0.1+0.2, stored as 0.30000000000000004,
    // becomes "0.3" and then "0,3". Exponent forms such as "1e+20" contain no point and pass
    // through unchanged.
    return QString::number(value, 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
}

void putCell(QVector<QStringList>& rows, int row, int column, const QString& text)
{
    // Grows the table so that cells may arrive for any row and column. Rows and cells that are
    // skipped over stay empty, so gaps in the sheet keep their positions.
    if (rows.size() <= row)
        rows.resize(row + 1);
    QStringList& cells = rows[row];
    while (cells.size() <= column)
        cells << QString();
    cells[column] = text;
}

SheetContents readXls(const QString& path)
{
    SheetContents result;
    const void* handle = nullptr;
    const QByteArray name = QFile::encodeName(path);
    if (freexl_open(name.constData(), &handle) != FREEXL_OK) {
        freexl_close(handle);
        result.error = QStringLiteral("Excel dosyası okunamadı");
        return result;
    }
    unsigned int rowCount = 0;
    unsigned short columnCount = 0;
    // Sheet 0 is the one read. The dimensions give the full rectangle, so every row below gets
    // exactly columnCount cells.
    if (freexl_select_active_worksheet(handle, 0) != FREEXL_OK ||
        freexl_worksheet_dimensions(handle, &rowCount, &columnCount) != FREEXL_OK) {
        freexl_close(handle);
        result.error = QStringLiteral("Excel dosyasında sayfa yok");
        return result;
    }
    for (unsigned int r = 0; r < rowCount; ++r) {
        QStringList cells;
        for (unsigned short c = 0; c < columnCount; ++c) {
            FreeXL_CellValue value;
            QString text;
            // A cell that cannot be read, or one of another type, still adds an empty text, which
            // keeps the columns aligned.
            if (freexl_get_cell_value(handle, r, c, &value) == FREEXL_OK) {
                switch (value.type) {
                case FREEXL_CELL_INT:
                    text = QString::number(value.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    text = numberText(value.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    text = QString::fromUtf8(value.value.text_value);
                    break;
                default:
                    break;
                }
            }
            cells << text;
        }
        result.rows << cells;
    }
    freexl_close(handle);
    return result;
}

// One member of the workbook's zip file; empty when it is missing.
QByteArray member(QuaZip& zip, const QString& name, bool* found = nullptr)
{
    // The found flag tells a missing member apart from a present but empty one, since both return
    // an empty array.
    if (found)
        *found = false;
    if (!zip.setCurrentFile(name))
        return {};
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    if (found)
        *found = true;
    return file.readAll();
}

QStringList sharedStrings(const QByteArray& xml)
{
    QStringList strings;
    QXmlStreamReader reader(xml);
    QString current;
    while (!reader.atEnd()) {
        reader.readNext();
        // Each si entry is one shared string, and its t children are joined so that rich-text runs
        // become one text. An entry's position in the list is the index that sheet cells use.
        if (reader.isStartElement() && reader.name() == QLatin1String("si"))
            current.clear();
        else if (reader.isStartElement() && reader.name() == QLatin1String("rPh"))
            reader.skipCurrentElement(); // phonetic reading, not part of the text
        else if (reader.isStartElement() && reader.name() == QLatin1String("t"))
            current += reader.readElementText();
        else if (reader.isEndElement() && reader.name() == QLatin1String("si"))
            strings << current;
    }
    return strings;
}

// The zip path of the workbook's first worksheet.
QString firstSheetPath(QuaZip& zip)
{
    QXmlStreamReader workbook(member(zip, QStringLiteral("xl/workbook.xml")));
    QString id;
    // The loop stops at the first sheet element that has an id attribute. The attribute is matched
    // by its local name, so its namespace prefix does not matter.
    while (!workbook.atEnd() && id.isEmpty()) {
        if (workbook.readNext() == QXmlStreamReader::StartElement && workbook.name() == QLatin1String("sheet"))
            for (const QXmlStreamAttribute& a : workbook.attributes())
                if (a.name() == QLatin1String("id"))
                    id = a.value().toString();
    }
    QXmlStreamReader rels(member(zip, QStringLiteral("xl/_rels/workbook.xml.rels")));
    while (!rels.atEnd()) {
        if (rels.readNext() == QXmlStreamReader::StartElement && rels.name() == QLatin1String("Relationship") &&
            rels.attributes().value(QLatin1String("Id")) == id) {
            QString target = rels.attributes().value(QLatin1String("Target")).toString();
            // Targets are relative to the xl folder unless they start with a slash, which means
            // the zip's root. "worksheets/sheet2.xml" gives "xl/worksheets/sheet2.xml", and
            // "/xl/ws.xml" gives "xl/ws.xml".
            return target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
        }
    }
    // When no relationship matches, the usual place of the first sheet is tried. If it is missing
    // too, readXlsx reports that there is no sheet.
    return QStringLiteral("xl/worksheets/sheet1.xml");
}

// "BC12" -> column 54 (from 0).
int columnOf(QStringView reference)
{
    int column = 0;
    for (const QChar c : reference) {
        if (!c.isLetter())
            break;
        // The letters form a base-26 number with A=1 to Z=26: "BC" gives 2*26+3 = 55, and the
        // final -1 makes it 54. Reading stops at the first digit.
        column = column * 26 + (c.toUpper().unicode() - 'A' + 1);
    }
    return column - 1;
}

SheetContents readXlsx(const QString& path)
{
    SheetContents result;
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip)) {
        result.error = QStringLiteral("Excel dosyası okunamadı");
        return result;
    }
    // A workbook without shared strings gives an empty list, and shared-string cells then read as
    // empty texts.
    const QStringList strings = sharedStrings(member(zip, QStringLiteral("xl/sharedStrings.xml")));
    bool found = false;
    const QByteArray sheet = member(zip, firstSheetPath(zip), &found);
    if (!found) {
        result.error = QStringLiteral("Excel dosyasında sayfa yok");
        return result;
    }
    QXmlStreamReader reader(sheet);
    int row = -1;
    int column = -1;
    QString type;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == QLatin1String("row")) {
            bool ok = false;
            const int number = reader.attributes().value(QLatin1String("r")).toInt(&ok);
            // The r attribute is one-based, so r="3" goes to index 2; a row without r follows the
            // previous one. Resetting column to -1 puts a first cell that has no reference in
            // column 0.
            row = ok ? number - 1 : row + 1;
            column = -1;
            if (result.rows.size() <= row)
                result.rows.resize(row + 1);
        } else if (reader.name() == QLatin1String("c")) {
            const QStringView reference = reader.attributes().value(QLatin1String("r"));
            // A cell without a reference takes the column after the previous cell. Its t attribute
            // decides how the v element below is read.
            column = reference.isEmpty() ? column + 1 : columnOf(reference);
            type = reader.attributes().value(QLatin1String("t")).toString();
        } else if (reader.name() == QLatin1String("v") && row >= 0 && column >= 0) {
            const QString value = reader.readElementText();
            QString text = value;
            // Type s holds an index into the shared strings; QStringList::value gives an empty
            // text for an index that is out of range.
            if (type == QLatin1String("s"))
                text = strings.value(value.toInt());
            else if (type.isEmpty() || type == QLatin1String("n")) {
                bool ok = false;
                const double number = value.toDouble(&ok);
                if (ok)
                    text = numberText(number);
            }
            putCell(result.rows, row, column, text);
        } else if (reader.name() == QLatin1String("t") && type == QLatin1String("inlineStr") && row >= 0) {
            putCell(result.rows, row, column, reader.readElementText());
        }
    }
    // A parse error keeps the rows that were read before it and adds the message.
    if (reader.hasError())
        result.error = QStringLiteral("Excel dosyası bozuk: %1").arg(reader.errorString());
    return result;
}

} // namespace

SheetContents readSheet(const QString& path)
{
    // The extension is compared in lower case, so "DATA.XLSX" is read as .xlsx; the file's content
    // is not examined.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("xls"))
        return readXls(path);
    if (suffix == QLatin1String("xlsx"))
        return readXlsx(path);
    // Any other extension gives no rows and only an error text.
    return {{}, QStringLiteral("Bu dosya türü okunamıyor")};
}

} // namespace velmora
