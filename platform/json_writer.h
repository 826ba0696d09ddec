#pragma once

#include "table.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringView>

namespace velmora::json {

// Compact JSON appended straight to a byte buffer, without building a document first. Strings
// are UTF-8 with '"', '\\' and every control character escaped (a lone surrogate becomes
// U+FFFD); doubles are the shortest text that reads back to the same value, non-finite ones null.
// The caller writes the separators: each function appends exactly one value.
void writeNull(QByteArray& out);
void writeBool(QByteArray& out, bool value);
void writeInteger(QByteArray& out, qint64 value);
void writeDouble(QByteArray& out, double value);
void writeString(QByteArray& out, QStringView text);
void writeValue(QByteArray& out, const QJsonValue& value);
void writeArray(QByteArray& out, const QJsonArray& array);
void writeObject(QByteArray& out, const QJsonObject& object);

// A table in its wire form: {"columns":[{"name":..,"type":..}],"rows":[[cell, ...], ...]}; a
// row shorter than the columns gets null cells.
void writeTable(QByteArray& out, const Table& table);

} // namespace velmora::json
