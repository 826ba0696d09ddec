#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace velmora {

// The cells of a workbook's first worksheet as texts, row by row; empty rows stay as empty lists
// and missing cells as empty texts. Numbers are written with a decimal comma ("1,5"), so that a
// reader of Turkish notation takes them as they were. Reads the older Excel format (.xls) and
// Office Open XML workbooks (.xlsx), chosen by the file's extension.
struct SheetContents {
    QVector<QStringList> rows;
    QString error; // empty on success
};
SheetContents readSheet(const QString& path);

} // namespace velmora
