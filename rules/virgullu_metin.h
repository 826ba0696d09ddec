#pragma once

#include <QString>
#include <QStringList>

// Comma text: values joined with commas. A value that contains a character with code 0 to 32
// (control characters and the blank), a double quote or a comma is enclosed in double quotes,
// with every double quote inside it doubled; other values are written as they are.
QString virgulluMetin(const QStringList& degerler);

// The values of a comma text, the reverse of virgulluMetin: quoted values lose their quotes and
// doubled quotes become one; an empty text is no value. `ayirici` stands for the comma in texts
// separated by another character (semicolon, tab).
QStringList virgulluMetinDegerleri(const QString& metin, QChar ayirici = QLatin1Char(','));
