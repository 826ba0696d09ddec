// Measures how long a large table answer takes to become a client data set: the client's path
// (bytes straight into typed columns) against an on-demand JSON reader that only visits every
// value of the same bytes, and against a QJsonDocument parse with the row-wise fill.
#include "platform/data_set.h"
#include "wire/wire_codec.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTextStream>

#include <simdjson.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace velmora;

namespace {

// Rows of the made table; the check at the end expects this count in both data sets.
constexpr int kRows = 2000;
// Runs per measurement, and also the number of byte copies the project path uses up, one per run.
constexpr int kRuns = 20;

// Part words with Turkish letters, so the texts carry non-ASCII characters through the encoding.
const QStringList kWords{
    QStringLiteral("Fren"),      QStringLiteral("Balatası"), QStringLiteral("Ön"),        QStringLiteral("Arka"),
    QStringLiteral("Şanzıman"),  QStringLiteral("Yağ"),      QStringLiteral("Filtresi"),  QStringLiteral("Çamurluk"),
    QStringLiteral("Sağ"),       QStringLiteral("Sol"),      QStringLiteral("Debriyaj"),  QStringLiteral("Diski"),
    QStringLiteral("Amortisör"), QStringLiteral("Göğüs"),    QStringLiteral("Kayışı"),    QStringLiteral("Triger"),
    QStringLiteral("Rulman"),    QStringLiteral("İç"),       QStringLiteral("Dış"),       QStringLiteral("Hortum"),
    QStringLiteral("Radyatör"),  QStringLiteral("Silecek"),  QStringLiteral("Süpürgesi"), QStringLiteral("Buji"),
    QStringLiteral("Conta"),     QStringLiteral("Kapak"),    QStringLiteral("Üst"),       QStringLiteral("Alt"),
    QStringLiteral("Takım"),     QStringLiteral("Müşir"),
};

// A text of roughly `minLength`..`maxLength` characters made of part words.
QString words(QRandomGenerator& random, int minLength, int maxLength)
{
    // A target length from minLength to maxLength inclusive. Words are added until the text
    // reaches it, then the text is cut, so the last word may end midway; with 10 and 60 a text is
    // 10 to 60 characters long.
    const int target = minLength + random.bounded(maxLength - minLength + 1);
    QString text;
    while (text.size() < target) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += kWords[random.bounded(kWords.size())];
    }
    return text.left(target);
}

// A stock list as the server sends it: numbers, prices, texts, a selection flag, some nulls.
Table makeTable()
{
    struct ColumnDef {
        const char* name;
        FieldType type;
    };
    // 35 columns in the mix of types a stock list carries; this order is the order of cells in
    // every row.
    const ColumnDef definitions[] = {
        {"STOKNO", FieldType::Int32},     {"SIRANO", FieldType::Int32},      {"STOKKODU", FieldType::Text},
        {"STOKADI", FieldType::Text},     {"MARKA", FieldType::Text},        {"GRUP", FieldType::Text},
        {"ARAGRUP", FieldType::Text},     {"BARKOD", FieldType::Text},       {"OEMNO", FieldType::Text},
        {"URETICIKODU", FieldType::Text}, {"ACIKLAMA", FieldType::Text},     {"ARACMODEL", FieldType::Text},
        {"BIRIM", FieldType::Text},       {"DOVIZ", FieldType::Text},        {"FIYAT", FieldType::Double},
        {"ILKFIYAT", FieldType::Double},  {"ISKONTO1", FieldType::Double},   {"ISKONTO2", FieldType::Double},
        {"NETFIYAT", FieldType::Double},  {"KDVLIFIYAT", FieldType::Double}, {"MIKTAR", FieldType::Double},
        {"KOLIADEDI", FieldType::Int32},  {"MERKEZSTOK", FieldType::Int32},  {"DEPOSTOK", FieldType::Int32},
        {"YOLDAKI", FieldType::Int32},    {"KAMPANYA", FieldType::Int32},    {"RESIMVAR", FieldType::Bool},
        {"SEC", FieldType::Int32},        {"TARIH", FieldType::Date},        {"KAYITNO", FieldType::Int64},
        {"DURUM", FieldType::Text},       {"RAF", FieldType::Text},          {"NOT1", FieldType::Text},
        {"NOT2", FieldType::Text},        {"TUTAR", FieldType::Double},
    };
    Table table;
    for (const ColumnDef& definition : definitions)
        table.columns.append({QString::fromLatin1(definition.name), definition.type});

    // A fixed seed gives the same table, and so the same bytes, on every run of the program.
    QRandomGenerator random(20240611);
    table.rows.reserve(kRows);
    for (int r = 0; r < kRows; ++r) {
        QVector<QVariant> row;
        row.reserve(table.columns.size());
        for (const Column& column : table.columns) {
            // About one cell in twenty-five is missing, except in the key column.
            if (column.name != QLatin1String("STOKNO") && random.bounded(25) == 0) {
                row.append(QVariant());
                continue;
            }
            switch (column.type) {
            case FieldType::Int32:
                row.append(column.name == QLatin1String("STOKNO") ? 100000 + r : random.bounded(5000));
                break;
            case FieldType::Int64:
                // Values above four billion, beyond the 32-bit range, so the codec's 64-bit path
                // is used.
                row.append(qint64(4000000000LL) + random.bounded(1000000));
                break;
            case FieldType::Double:
                // Two decimals: a draw of 1234567 becomes 12345.67.
                row.append(random.bounded(10000000) / 100.0);
                break;
            case FieldType::Date:
                // Dates go in as doubles drawn from a range of 2000 values.
                row.append(double(44000 + random.bounded(2000)));
                break;
            case FieldType::Bool:
                row.append(random.bounded(2) == 1);
                break;
            case FieldType::Text:
                row.append(words(random, 10, 60));
                break;
            case FieldType::Blob:
                row.append(QByteArray());
                break;
            }
        }
        table.rows.append(std::move(row));
    }
    return table;
}

// Visits every cell of the answer as its column's type, without keeping anything.
double visitEveryValue(simdjson::ondemand::parser& parser, const std::string& body, const Table& table)
{
    namespace od = simdjson::ondemand;
    // simdjson may read past the end of the text. Passing the capacity, reserved SIMDJSON_PADDING
    // beyond the size, tells it the padding is there.
    od::document doc = parser.iterate(body.data(), body.size(), body.capacity());
    // Every value read is added to sink, so the reads have a use and are not dropped as dead code.
    double sink = 0;
    od::object result = doc["result"].get_object();
    for (auto column : result["columns"].get_array())
        sink += std::string_view(column["name"].get_string()).size();
    for (auto row : result["rows"].get_array()) {
        // c follows each cell's position, so a row's cells must come in the table's column order;
        // a null only moves c on.
        int c = 0;
        for (auto cell : row.get_array()) {
            od::value v = cell.value();
            if (v.is_null()) {
                ++c;
                continue;
            }
            // Each cell is read as its column's type, the same typed work the client's decode
            // does.
            switch (table.columns[c++].type) {
            case FieldType::Int32:
            case FieldType::Int64:
                sink += double(int64_t(v.get_int64()));
                break;
            case FieldType::Double:
            case FieldType::Date:
                sink += double(v.get_double());
                break;
            case FieldType::Bool:
                sink += bool(v.get_bool()) ? 1 : 0;
                break;
            // Text columns, read as strings and counted by their byte length.
            default:
                sink += std::string_view(v.get_string()).size();
                break;
            }
        }
    }
    return sink;
}

// Best time of `kRuns` runs, in milliseconds.
double bestOf(const std::function<void()>& run)
{
    // Starts at the largest double, so the first run always sets the minimum.
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const Table table = makeTable();
    // The answer as the server sends it: the encoded table as the result, with an empty array
    // beside it.
    const QByteArray body = wire::encodeAnswer({wire::encodeTable(table), QJsonArray()});

    // Each run reads its own copy of the bytes, as a call hands its body over.
    std::string padded = body.toStdString();
    // The on-demand reader does not consume its input, so this one padded string serves every
    // visit run.
    padded.reserve(padded.size() + simdjson::SIMDJSON_PADDING);
    // A copied std::string keeps the size but not the reserved capacity, so each copy is reserved
    // again below. decodeTableAnswer takes a copy by move, so each run needs one of its own.
    std::vector<std::string> copies(kRuns, padded);
    for (std::string& copy : copies)
        copy.reserve(copy.size() + simdjson::SIMDJSON_PADDING);

    double sink = 0;
    simdjson::ondemand::parser parser;
    const double visitOnly = bestOf([&] { sink += visitEveryValue(parser, padded, table); });
    const double qtParseOnly = bestOf([&] {
        const QJsonDocument doc = QJsonDocument::fromJson(body);
        sink += doc.isObject() ? 1 : 0;
    });
    // The row-wise path, a Qt JSON parse and then decodeTable; the project path's cells are
    // checked against it at the end.
    DataSet rowWise;
    const double qtDecodeAndAssign = bestOf([&] {
        const CallAnswer answer = wire::decodeAnswer(body);
        rowWise.assignData(wire::decodeTable(answer.result));
        sink += rowWise.recordCount();
    });
    DataSet dataSet;
    int run = 0;
    const double decodeAndAssign = bestOf([&] {
        // run++ picks the next unused copy; bestOf calls exactly kRuns times, so the index stays
        // within the vector.
        dataSet.assignData(wire::decodeTableAnswer(std::move(copies[run++])).table);
        sink += dataSet.recordCount();
    });

    QTextStream out(stdout);
    const auto ms = [](double v) { return QString::number(v, 'f', 2) + QStringLiteral(" ms"); };
    out << "table:                        " << table.rows.size() << " rows x " << table.columns.size() << " columns\n";
    out << "answer size:                  " << body.size() << " bytes\n";
    out << "runs:                         best of " << kRuns << "\n";
    out << "on-demand visit of the bytes: " << ms(visitOnly) << "\n";
    out << "QJsonDocument parse only:     " << ms(qtParseOnly) << "\n";
    out << "QJsonDocument decode + fill:  " << ms(qtDecodeAndAssign) << "\n";
    out << "project decode + fill:        " << ms(decodeAndAssign) << "\n";
    // A ratio below 1 means the project path took less time than the path it is set against.
    out << "project / on-demand visit:    " << QString::number(decodeAndAssign / visitOnly, 'f', 2) << " x\n";
    out << "project / QJsonDocument path: " << QString::number(decodeAndAssign / qtDecodeAndAssign, 'f', 2) << " x\n";
    out << "data set memory:              " << dataSet.memoryBytes() << " bytes\n";
    // A sink of 0 would mean the measured runs read nothing.
    if (dataSet.recordCount() != kRows || rowWise.recordCount() != kRows || sink == 0) {
        out << "error: the data set holds " << dataSet.recordCount() << " rows\n";
        return 1;
    }
    // Both paths must fill the same cells.
    for (int r = 0; r < kRows; r += 97) {
        for (int c = 0; c < dataSet.fieldCount(); ++c) {
            if (dataSet.value(r, c) != rowWise.value(r, c)) {
                out << "error: the paths differ at row " << r << " column " << c << "\n";
                return 1;
            }
        }
    }
    return 0;
}
