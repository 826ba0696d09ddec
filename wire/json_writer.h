#pragma once

#include "table.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringView>

#include <array>
#include <string_view>
#include <vector>

namespace velmora::json {

// Compact JSON appended straight to a byte buffer, without building a document first. Strings
// are UTF-8 with '"', '\\' and every control character escaped (a lone surrogate becomes
// U+FFFD); doubles are a text that reads back to the same value (whole numbers and amounts to the
// cent as plain decimals, others the shortest such text), non-finite ones null.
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

// A UTF-8 text as a JSON string; invalid UTF-8 is written as U+FFFD.
void writeUtf8String(QByteArray& out, QByteArrayView utf8);

// A table in the same wire form, written as its rows are read: the columns first, then each row's
// cells in column order. finish() closes it; a row with too few or too many cells throws
// std::logic_error, since the reader would take it for a broken answer.
class TableWriter {
public:
    // The columns as written, for answers that send the same columns every time.
    struct Head {
        explicit Head(const QVector<Column>& columns);
        QByteArray json;
        qsizetype columnCount;
    };

    TableWriter(QByteArray& out, const QVector<Column>& columns);
    TableWriter(QByteArray& out, const Head& head);
    ~TableWriter();
    TableWriter(const TableWriter&) = delete;
    TableWriter& operator=(const TableWriter&) = delete;

    void null();
    void boolean(bool value);
    void integer(qint64 value);
    void real(double value);
    void text(QByteArrayView utf8);
    void text(QStringView text);
    // A cell already in JSON, copied as it is: a constant, or a value encoded once for many rows
    // (writeUtf8String and the like). The caller answers for it being one JSON value.
    void encoded(QByteArrayView json);
    void endRow();
    void finish();

    // Puts the rows written so far in another order: order[i] is the number, counted from 0 in the
    // order written, of the row to come i-th; each row once. For an answer sorted on values that
    // are only known once its rows are read.
    void reorderRows(const std::vector<int>& order);

    // The longest text of a double.
    static constexpr int kRealChars = 24;

private:
    // The separator before the next cell of the row, a literal of a byte or two; inline, as every
    // cell asks for it.
    std::string_view nextCell()
    {
        if (m_cell == m_columnCount)
            tooManyCells();
        if (m_cell++ != 0)
            return ",";
        return m_firstRow ? std::string_view("[") : std::string_view(",[");
    }
    [[noreturn]] static void tooManyCells();
    // Cells are copied into spare room at the end of the buffer, which is cut back to what was
    // written by close(): before the buffer is written any other way, on reordering, on finishing.
    char* room(qsizetype n) { return m_end - m_at >= n ? m_at : moreRoom(n); }
    char* moreRoom(qsizetype n);
    QByteArray& close();
    void raw(std::string_view before, std::string_view value);
    qsizetype written() const;

    QByteArray& m_out;
    qsizetype m_columnCount;
    qsizetype m_cell = 0;
    bool m_firstRow = true;
    qsizetype m_rowsBegin = 0;                 // where the first row starts
    std::vector<qsizetype> m_rowEnds;          // where each row written ends
    char* m_at = nullptr;                      // the spare room: where the next byte goes
    char* m_end = nullptr;                     // and where it ends
    std::array<char, kRealChars> m_lastReal{}; // the last double written in its general text
    quint8 m_lastRealSize = 0;
    quint64 m_lastRealBits = 0;
};

} // namespace velmora::json
