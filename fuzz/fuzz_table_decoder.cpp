// Feeds arbitrary bytes to the table answer decoder. It must either fill a consistent table or
// throw WireError; a table it accepts must come back the same through its own wire form.
#include "wire/wire_codec.h"

#include <QJsonDocument>

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TableAnswer answer;
    try {
        answer = wire::decodeTableAnswer(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const WireError&) {
        return 0;
    }
    const ColumnTable& table = answer.table;
    if (table.data.size() != static_cast<size_t>(table.columns.size()))
        std::abort();
    for (const ColumnData& column : table.data) {
        if (column.size() != table.rows)
            std::abort();
    }
    const Table rows = table.toTable();
    const QByteArray again = QJsonDocument(wire::encodeTable(rows)).toJson(QJsonDocument::Compact);
    const Table back = wire::decodeColumnTable(again.toStdString()).toTable();
    if (back.rows.size() != rows.rows.size() || back.columns.size() != rows.columns.size())
        std::abort();
    for (qsizetype r = 0; r < rows.rows.size(); ++r) {
        for (qsizetype c = 0; c < rows.columns.size(); ++c) {
            if (back.rows[r][c] != rows.rows[r][c])
                std::abort();
        }
    }
    return 0;
}
