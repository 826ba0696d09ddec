#include "ordering_methods.h"

#include "method_table.h"
#include "result_table.h"
#include "server/db/ordering_data.h"
#include "server/db/schema_ordering.h"
#include "server/db/storage.h"

#include "platform/table.h"
#include "platform/wire_codec.h"
#include "records/kayitlar.h"
#include "rules/arama_kodu.h"
#include "rules/day_number.h"
#include "rules/number_format.h"
#include "rules/siparis_kurallari.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QSqlRecord>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace velmora::server {

namespace {

// The largest quantity one basket line may hold.
constexpr double kMaxQuantity = 1000000;

// The session's user. The access rule has already checked that every account the call names is
// one he may act for: a dealer his own, a representative his customers.
const SessionUser& actorOf(const CallContext& call)
{
    return *call.sessionUser();
}

TSonucBilgisi sessionParameter(const CallContext& call, int ordinal)
{
    const auto session = call.record<TSonucBilgisi>(ordinal);
    if (!session)
        throw CallError::badRequest(
            QStringLiteral("TServerMethods1.%1: oturum bilgisi boş olamaz").arg(QLatin1String(call.method().ad)));
    return *session;
}

// --- Stock search ---------------------------------------------------------------------------

// The stock list's columns in the answer's order. The search statement reads the columns up to
// FIYAT in this order; the prices and discounts after it are worked out per item.
constexpr std::pair<const char*, FieldType> kStockColumns[] = {
    {"STOK_STOKNO", FieldType::Int32},
    {"STOKNO", FieldType::Int32},
    {"DURUM", FieldType::Int32},
    {"OEM1", FieldType::Text},
    {"OEM2", FieldType::Text},
    {"OEM3", FieldType::Text},
    {"OEM4", FieldType::Text},
    {"OEMNO", FieldType::Text},
    {"ADI", FieldType::Text},
    {"BARKOD", FieldType::Text},
    {"BARKOD_BARKODNO", FieldType::Text},
    {"FINISHKOD", FieldType::Text},
    {"URETICIKODU", FieldType::Text},
    {"DIGERADI", FieldType::Text},
    {"DPKOD", FieldType::Text},
    {"PKOD", FieldType::Text},
    {"MARKA", FieldType::Text},
    {"MODEL", FieldType::Text},
    {"ANAGRUP", FieldType::Text},
    {"OZELKOD", FieldType::Text},
    {"BIRIM", FieldType::Text},
    {"OZELKOD1", FieldType::Int32},
    {"RESIM", FieldType::Int32},
    {"KDV", FieldType::Double},
    {"KALAN", FieldType::Double},
    {"ALINANSIPARIS", FieldType::Double},
    {"VERILENSIPARIS", FieldType::Double},
    {"FIYAT", FieldType::Double},
    {"LISTEFIYAT1", FieldType::Double},
    {"KAMPFIYAT", FieldType::Double},
    {"NETFIYAT", FieldType::Double},
    {"KDVDAHIL", FieldType::Double},
    {"INDIRIMYAZI", FieldType::Text},
    {"IND1", FieldType::Double},
    {"IND2", FieldType::Double},
    {"IND3", FieldType::Double},
    {"IND4", FieldType::Double},
    {"Y", FieldType::Int32},
    {"K", FieldType::Int32},
};

// The position of `name` in a fixed answer's columns.
template <size_t N> constexpr int columnIn(const std::pair<const char*, FieldType> (&columns)[N], std::string_view name)
{
    for (size_t i = 0; i < N; ++i)
        if (name == columns[i].first)
            return int(i);
    throw std::logic_error("no such column");
}

constexpr int stockColumn(std::string_view name)
{
    return columnIn(kStockColumns, name);
}

// A fixed answer's column head, written once.
template <size_t N> json::TableWriter::Head headOf(const std::pair<const char*, FieldType> (&columns)[N])
{
    QVector<Column> list;
    for (const auto& [name, type] : columns)
        list.append({QString::fromLatin1(name), type});
    return json::TableWriter::Head(list);
}

// A word as a LIKE pattern's literal part (PostgreSQL's LIKE escapes with a backslash).
QString likeEscaped(const QString& word)
{
    QString escaped = word;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return escaped;
}

// An FTS5 string literal.
QString ftsQuoted(const QString& text)
{
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// The letters of a word three at a time, the last three ending it: the trigrams that cover it.
QStringList trigramsOf(const QString& word)
{
    QStringList trigrams;
    for (qsizetype at = 0; at < word.size(); at += 3)
        trigrams << word.mid(std::min(at, word.size() - 3), 3);
    trigrams.removeDuplicates();
    return trigrams;
}

// Items that the search index finds best by the words' rarest trigrams alone, the rest of each
// word checked on their text: checking a candidate's text costs about as much as reading a hundred
// entries of a trigram's list, so a few thousand candidates cost less than the lists of a word's
// common trigrams.
constexpr double kEntriesPerCheck = 100;
constexpr double kFewCandidates = 4000;

// The trigram of `trigrams` held by the fewest items.
QString rarestOf(const QStringList& trigrams, const QHash<QString, qint64>& counts)
{
    return *std::min_element(trigrams.begin(), trigrams.end(),
                             [&](const QString& a, const QString& b) { return counts.value(a) < counts.value(b); });
}

// Of trigrams each of which finds a superset of the items, those worth reading the lists of: the
// rarest first, and the next only while reading its list costs less than checking the candidates
// it would leave out (as if the trigrams occurred independently).
QStringList listsWorthReading(QStringList trigrams, const QHash<QString, qint64>& counts, qint64 items)
{
    trigrams.removeDuplicates();
    std::stable_sort(trigrams.begin(), trigrams.end(),
                     [&](const QString& a, const QString& b) { return counts.value(a) < counts.value(b); });
    QStringList chosen;
    double candidates = double(items);
    for (const QString& trigram : trigrams) {
        const double listed = double(counts.value(trigram));
        const double left = items > 0 ? candidates * listed / double(items) : 0;
        if (chosen.isEmpty() || listed < kEntriesPerCheck * (candidates - left)) {
            chosen << trigram;
            candidates = left;
        }
    }
    return chosen;
}

// How many items hold each trigram, kept for a while per database: on SQLite read from the
// full-text index's vocabulary, since a count reads the trigram's whole list of items; on
// PostgreSQL, whose trigram index cannot be counted, estimated from the texts of a sample of the
// items. Only which trigrams a search asks the index for depends on them, never the items it
// finds, so a stale or estimated count costs speed at most.
class TrigramCounts {
public:
    static TrigramCounts& shared()
    {
        static TrigramCounts counts;
        return counts;
    }

    // The counts of `trigrams` and, under the empty key, the number of items; empty when the
    // vocabulary cannot be read.
    QHash<QString, qint64> of(QSqlDatabase& db, const QStringList& trigrams)
    {
        const QString database = db.databaseName() + QChar(0);
        if (engineOf(db) == Engine::PostgreSQL)
            return sampled(db, database, trigrams);
        const QStringList wanted = QStringList(trigrams) << QString();
        QHash<QString, qint64> counts;
        QStringList missing;
        {
            QMutexLocker lock(&m_mutex);
            expireOld();
            for (const QString& trigram : wanted) {
                const auto found = m_counts.constFind(database + trigram);
                if (found == m_counts.cend())
                    missing << trigram;
                else
                    counts.insert(trigram, *found);
            }
        }
        if (missing.isEmpty())
            return counts;
        try {
            // A connection's own view of the index's vocabulary, made on its first use.
            Storage::run(db, QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS temp.stok_arama_trigramlari"
                                            " USING fts5vocab(main, stok_arama, 'row')"));
            for (const QString& trigram : std::as_const(missing)) {
                // The index keeps its trigrams in lower case.
                Rows q = trigram.isEmpty()
                             ? Storage::rows(db, QStringLiteral("SELECT count(*) FROM stoklar"))
                             : Storage::rows(
                                   db, QStringLiteral("SELECT doc FROM temp.stok_arama_trigramlari WHERE term = ?"),
                                   {trigram.toLower()});
                counts.insert(trigram, q.next() ? q.integer(0) : 0);
            }
        } catch (const StorageError&) {
            return {};
        }
        QMutexLocker lock(&m_mutex);
        for (const QString& trigram : std::as_const(missing))
            m_counts.insert(database + trigram, counts.value(trigram));
        return counts;
    }

private:
    // The number of sampled texts holding each trigram, by its three characters.
    struct Sample {
        qint64 items = 0;
        qint64 texts = 0;
        QHash<quint64, qint32> counts;
    };

    static constexpr qint64 kKeptMs = 10 * 60 * 1000;
    static constexpr qsizetype kMaxKept = 100000;
    static constexpr qint64 kSampleTexts = 10000;

    static quint64 keyOf(QStringView trigram)
    {
        return quint64(trigram[0].unicode()) << 32 | quint64(trigram[1].unicode()) << 16 | trigram[2].unicode();
    }

    void expireOld()
    {
        if (!m_age.isValid() || m_age.hasExpired(kKeptMs) || m_counts.size() > kMaxKept) {
            m_counts.clear();
            m_samples.clear();
            m_age.start();
        }
    }

    QHash<QString, qint64> sampled(QSqlDatabase& db, const QString& database, const QStringList& trigrams)
    {
        std::shared_ptr<const Sample> sample;
        {
            QMutexLocker lock(&m_mutex);
            expireOld();
            sample = m_samples.value(database);
            // One connection reads the sample; searches meanwhile go without counts.
            if (!sample && m_sampling.contains(database))
                return {};
            if (!sample)
                m_sampling.insert(database);
        }
        if (!sample) {
            try {
                sample = std::make_shared<const Sample>(sampleOf(db));
            } catch (const StorageError&) {
                QMutexLocker lock(&m_mutex);
                m_sampling.remove(database);
                return {};
            }
            QMutexLocker lock(&m_mutex);
            m_sampling.remove(database);
            m_samples.insert(database, sample);
        }
        QHash<QString, qint64> counts{{QString(), sample->items}};
        for (const QString& trigram : trigrams) {
            const qint64 found = trigram.size() == 3 ? sample->counts.value(keyOf(trigram)) : 0;
            counts.insert(trigram, sample->texts > 0 ? found * sample->items / sample->texts : 0);
        }
        return counts;
    }

    // Reads the search texts of about kSampleTexts items, whole pages of the table at random (all of
    // them in a smaller catalogue), and counts the texts holding each trigram.
    static Sample sampleOf(QSqlDatabase& db)
    {
        Sample sample;
        {
            // The planner's row count once the table has been analysed, else a count.
            Rows q =
                Storage::rows(db, QStringLiteral("SELECT CASE WHEN c.reltuples >= 1000 THEN CAST(c.reltuples AS bigint)"
                                                 " ELSE (SELECT count(*) FROM stok_arama) END"
                                                 " FROM pg_class c WHERE c.oid = CAST('stok_arama' AS regclass)"));
            sample.items = q.next() ? q.integer(0) : 0;
        }
        const QString sql = sample.items <= kSampleTexts
                                ? QStringLiteral("SELECT METIN FROM stok_arama")
                                : QStringLiteral("SELECT METIN FROM stok_arama TABLESAMPLE SYSTEM (%1)")
                                      .arg(100.0 * double(kSampleTexts) / double(sample.items));
        Rows q = Storage::rows(db, sql);
        std::vector<quint64> keys;
        while (q.next()) {
            const QString text = q.string(0);
            keys.clear();
            for (qsizetype at = 0; at + 3 <= text.size(); ++at)
                keys.push_back(keyOf(QStringView(text).mid(at, 3)));
            std::sort(keys.begin(), keys.end());
            keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
            for (const quint64 key : keys)
                ++sample.counts[key];
            ++sample.texts;
        }
        return sample;
    }

    QMutex m_mutex;
    QHash<QString, qint64> m_counts;                         // by database name, NUL, trigram
    QHash<QString, std::shared_ptr<const Sample>> m_samples; // by database name, NUL
    QSet<QString> m_sampling;                                // databases whose sample is being read
    QElapsedTimer m_age;
};

// SQLite's FTS5 query for the words of three letters and more, and those of them that must also
// be checked on the text itself. One word, or a word beyond ASCII, goes whole as a phrase. Several
// ASCII words go as trigrams, all required (searchTrigrams chooses them): the index then intersects
// lists of single tokens instead of matching phrases token by token, about twice as fast for a text
// of several words. Those trigrams find a superset of the items, so every word that is not itself
// one of them is checked whole.
struct FtsQuery {
    QString match;
    QStringList checked;
};

FtsQuery ftsQuery(QSqlDatabase& db, const QStringList& words)
{
    const bool ascii = std::all_of(words.begin(), words.end(), [](const QString& word) {
        return std::all_of(word.begin(), word.end(), [](QChar c) { return c.unicode() < 128; });
    });
    QStringList terms;
    FtsQuery query;
    if (words.size() < 2 || !ascii) {
        terms = words;
    } else {
        QStringList all;
        for (const QString& word : words)
            all << trigramsOf(word);
        const QHash<QString, qint64> counts = TrigramCounts::shared().of(db, all);
        terms = searchTrigrams(words, counts, counts.value(QString(), 0));
        for (const QString& word : words) {
            if (!terms.contains(word))
                query.checked << word;
        }
    }
    for (QString& term : terms)
        term = ftsQuoted(term);
    query.match = terms.join(QLatin1Char(' '));
    return query;
}

// PostgreSQL's LIKE patterns for the words of three letters and more. Its trigram index answers a
// LIKE through every trigram of the pattern, reading each one's whole list of items before the
// first row; a word's rarest trigram alone finds the same items once the word is checked whole on
// the text, and reads far fewer entries. Of those, only the lists worth reading are asked for, as
// on SQLite; every word is checked whole. The index splits its texts on other characters than
// letters and digits, so only trigrams of ASCII letters and digits are chosen; a word without one,
// or any word when no counts could be read, goes whole. `rare` tells that by the counts only a few
// thousand items hold the words together, which the index then finds best; `sliced` that so many
// do that the slice of the items with an index of its own holds the bound twice over, and not so
// many that PostgreSQL reads the table itself (a tenth of the items or more).
struct LikePatterns {
    QStringList patterns;
    bool rare = false;
    bool sliced = false;
};

LikePatterns likePatterns(QSqlDatabase& db, const QStringList& words, QStringList& checked, qint32 limit)
{
    const auto indexable = [](const QString& trigram) {
        return std::all_of(trigram.begin(), trigram.end(),
                           [](QChar c) { return c.unicode() < 128 && c.isLetterOrNumber(); });
    };
    QList<QStringList> trigramsByWord;
    QStringList all;
    for (const QString& word : words) {
        QStringList trigrams;
        for (qsizetype at = 0; word.size() > 3 && at + 3 <= word.size(); ++at) {
            const QString trigram = word.mid(at, 3);
            if (indexable(trigram))
                trigrams << trigram;
        }
        trigramsByWord << trigrams;
        all << trigrams;
    }
    const QHash<QString, qint64> counts =
        all.isEmpty() ? QHash<QString, qint64>() : TrigramCounts::shared().of(db, all);
    const qint64 items = counts.value(QString(), 0);
    double together = double(items);
    QStringList whole;
    QStringList rarest;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QStringList& trigrams = trigramsByWord.at(i);
        if (trigrams.isEmpty() || counts.isEmpty()) {
            whole << words.at(i);
            continue;
        }
        const QString rare = rarestOf(trigrams, counts);
        rarest << rare;
        checked << words.at(i);
        together *= items > 0 ? double(counts.value(rare)) / double(items) : 1;
    }
    LikePatterns like;
    for (const QString& part : whole + listsWorthReading(rarest, counts, items))
        like.patterns << QLatin1Char('%') + likeEscaped(part) + QLatin1Char('%');
    like.rare = !counts.isEmpty() && together <= kFewCandidates;
    like.sliced = !counts.isEmpty() && together >= 2.0 * kSearchSlices * limit && together <= double(items) / 10;
    return like;
}

qint32 searchLimit(QSqlDatabase& db)
{
    Rows q = Storage::rows(db, QStringLiteral("SELECT DEGER FROM ayarlar WHERE ANAHTAR = ?"),
                           {QStringLiteral("stok_arama_siniri")});
    bool ok = false;
    const qint32 limit = q.next() ? q.string(0).toInt(&ok) : 0;
    return ok && limit > 0 ? limit : 2000;
}

// One row of the search's answer from a row of its statement, whose columns up to FIYAT are the
// answer's; then come the list and campaign prices, Y and the discount rates.
void writeStockRow(json::TableWriter& out, const Rows& q)
{
    constexpr int listPrice = stockColumn("FIYAT");
    constexpr int vat = stockColumn("KDV");
    static_assert(stockColumn("K") == int(std::size(kStockColumns)) - 1);
    for (int c = 0; c < listPrice; ++c)
        copyCell(out, q, c, kStockColumns[c].second);
    const double campaignPrice = q.real(listPrice + 1);
    const Discounts d{q.real(listPrice + 3), q.real(listPrice + 4), q.real(listPrice + 5), q.real(listPrice + 6)};
    const Price p = priceFor(q.real(listPrice), campaignPrice, q.real(vat), d);
    out.real(p.list); // FIYAT
    out.real(p.list); // LISTEFIYAT1
    out.real(campaignPrice);
    out.real(p.net);
    out.real(p.withVat);
    out.text(p.discountText);
    out.real(p.discounts.ind1);
    out.real(p.discounts.ind2);
    out.real(p.discounts.ind3);
    out.real(p.discounts.ind4);
    out.integer(q.integer(listPrice + 2)); // Y
    out.integer(p.campaign ? 1 : 0);       // K
    out.endRow();
}

// The customer's discount rates for the brands without rates of their own, 0 where he has none.
QVariantList generalDiscounts(QSqlDatabase& db, qint32 account)
{
    Rows q = Storage::rows(db,
                           QStringLiteral("SELECT COALESCE(IND1, 0), COALESCE(IND2, 0), COALESCE(IND3, 0),"
                                          " COALESCE(IND4, 0) FROM cari_iskontolari WHERE CARINO = ? AND MARKANO = 0"),
                           {account});
    if (!q.next())
        return {0.0, 0.0, 0.0, 0.0};
    return {q.real(0), q.real(1), q.real(2), q.real(3)};
}

// Writes the search's rows and puts them in the answer's order: by rank, then by item code in
// byte order (as SQLite and `COLLATE "C"` compare), then as the statement gave them. Ordering the
// written rows here costs less than either engine's sort of the wide rows.
void writeStockRows(json::TableWriter& out, Rows& q)
{
    constexpr int code = stockColumn("BARKOD");
    constexpr int rank = stockColumn("FIYAT") + 7; // after the prices, Y and the discount rates
    struct Placed {
        qint64 rank;
        std::string code;
        int row;
    };
    std::vector<Placed> placed;
    for (int row = 0; q.next(); ++row) {
        const QByteArrayView text = q.text(code);
        placed.push_back({q.integer(rank), std::string(std::string_view(text.data(), size_t(text.size()))), row});
        writeStockRow(out, q);
    }
    std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return std::tie(a.rank, a.code, a.row) < std::tie(b.rank, b.code, b.row);
    });
    std::vector<int> order;
    order.reserve(placed.size());
    for (const Placed& p : placed)
        order.push_back(p.row);
    out.reorderRows(order);
}

// PostgreSQL's search in two statements. The first finds the items and their ranks, planned for
// the words at hand: after five calls PostgreSQL may switch a prepared statement to one plan for
// any words, which took twice as long for a text of several. The second reads those items' rows
// with the one plan its connection keeps, so the whole answer is not planned anew each call, and
// as the server sends them, so that they are written while it still makes the rest. It sums the
// open order quantities once for all the items rather than per row.
// With `plannedOnce` the first statement too runs with the plan its connection keeps. Of several
// first statements, each a way to find items up to the bound, the first that finds the bound's
// worth answers; the last answers in any case.
void writePostgresSearch(json::TableWriter& out, QSqlDatabase& db, const QStringList& candidates, const QString& rows,
                         const QVariantList& values, qint32 account, bool plannedOnce, qint32 limit)
{
    QByteArray items;
    QByteArray ranks;
    for (const QString& statement : candidates) {
        items = "{";
        ranks = "{";
        const QString sql = statement + QStringLiteral(" SELECT NO, SIRA FROM sirali");
        Rows found =
            plannedOnce ? Storage::rowsPlannedOnce(db, sql, values) : Storage::rowsPlannedEachRun(db, sql, values);
        qint32 count = 0;
        for (; found.next(); ++count) {
            if (count > 0) {
                items += ',';
                ranks += ',';
            }
            items += QByteArray::number(found.integer(0));
            ranks += QByteArray::number(found.integer(1));
        }
        if (count >= limit)
            break;
    }
    if (items.size() == 1)
        return;
    items += '}';
    ranks += '}';
    const QString list = QString::fromLatin1(items);
    Rows q = Storage::rowsAsSent(
        db,
        rows.arg(QStringLiteral("COALESCE(al.MIKTAR, 0.0)"),
                 QStringLiteral("unnest(CAST(? AS integer[]), CAST(? AS integer[])) sirali(NO, SIRA)"
                                " JOIN stoklar s ON s.STOKNO = sirali.NO"
                                " LEFT JOIN (SELECT l.STOKNO, SUM(l.MIKTAR - l.TESLIMMIKTAR) AS MIKTAR"
                                "  FROM siparis_satirlari l JOIN siparisler o ON o.IDNO = l.IDNO"
                                "  WHERE o.DURUM < 5 AND l.STOKNO = ANY(CAST(? AS integer[])) GROUP BY l.STOKNO) al"
                                " ON al.STOKNO = s.STOKNO")),
        generalDiscounts(db, account) << list << QString::fromLatin1(ranks) << list << account);
    writeStockRows(out, q);
}

} // namespace

QStringList searchTrigrams(const QStringList& words, const QHash<QString, qint64>& counts, qint64 items)
{
    QStringList all;
    QStringList rarest;
    bool counted = items > 0;
    double estimate = double(items);
    for (const QString& word : words) {
        const QStringList trigrams = trigramsOf(word);
        all << trigrams;
        counted = counted &&
                  std::all_of(trigrams.begin(), trigrams.end(), [&](const QString& t) { return counts.contains(t); });
        if (!counted)
            continue;
        const QString rare = rarestOf(trigrams, counts);
        rarest << rare;
        estimate *= double(counts.value(rare)) / double(items);
    }
    if (!counted || estimate > kFewCandidates) {
        all.removeDuplicates();
        return all;
    }
    return listsWorthReading(rarest, counts, items);
}

// Every word of the search text must occur in an item's codes or names. Words of three letters and
// more go through the trigram index, shorter ones are checked on the rows it leaves (or on every
// row when there is no longer word). Items whose code equals the whole text come first, then those
// with a code that starts with it.
QByteArray searchStock(QSqlDatabase& db, const QString& text, qint32 account)
{
    static const json::TableWriter::Head head = headOf(kStockColumns);
    QByteArray written;
    json::TableWriter out(written, head);
    const QString folded = searchFold(text.trimmed());
    QStringList words = folded.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    words.removeDuplicates();
    // No stored text holds a NUL (PostgreSQL cannot), so a word with one matches nothing. Passed on,
    // it ended SQLite's FTS5 query text early ("unterminated string", a server error) and would be
    // cut short by the PostgreSQL driver.
    if (words.isEmpty() || folded.contains(QChar(0))) {
        out.finish();
        return written;
    }
    QString code = compactCode(folded);
    if (code.isEmpty())
        code = QStringLiteral("\x01"); // matches no code

    const bool postgres = engineOf(db) == Engine::PostgreSQL;
    QStringList indexed;
    QStringList checkedWords;
    for (const QString& word : words) {
        if (word.size() < 3)
            checkedWords << word;
        else
            indexed << word;
    }
    const qint32 limit = searchLimit(db);
    QStringList where;
    QVariantList wordValues;
    bool rareWords = false;
    bool slicedWords = false;
    if (!indexed.isEmpty()) {
        if (postgres) {
            const LikePatterns like = likePatterns(db, indexed, checkedWords, limit);
            // One LIKE per pattern, which the trigram index answers.
            for (const QString& pattern : like.patterns) {
                where << QStringLiteral("a.METIN LIKE ?");
                wordValues << pattern;
            }
            rareWords = like.rare;
            slicedWords = like.sliced;
        } else {
            where << QStringLiteral("stok_arama MATCH ?");
            FtsQuery fts = ftsQuery(db, indexed);
            wordValues << fts.match;
            checkedWords << fts.checked;
        }
    }
    // The words checked on the text itself: the short ones, and those that the index is asked for
    // by some of their trigrams only. One condition per word while they are few; a pasted text of
    // thousands of them would pass SQLite's bound on the depth of an expression, so many go as one
    // JSON list.
    constexpr qsizetype checkConditions = 16;
    if (checkedWords.size() <= checkConditions) {
        for (const QString& word : checkedWords) {
            where << QStringLiteral("instr(a.METIN, ?) > 0");
            wordValues << word;
        }
    } else {
        where << QStringLiteral("NOT EXISTS (SELECT 1 FROM %1 WHERE instr(a.METIN, w.value) = 0)")
                     .arg(postgres ? QStringLiteral("json_array_elements_text(CAST(? AS json)) w(value)")
                                   : QStringLiteral("json_each(?) w"));
        wordValues << QString::fromUtf8(
            QJsonDocument(QJsonArray::fromStringList(checkedWords)).toJson(QJsonDocument::Compact));
    }
    const QString matches = where.join(QStringLiteral(" AND "));
    const QString key = postgres ? QStringLiteral("STOKNO") : QStringLiteral("rowid");
    // The largest character after the text: every code starting with it sorts below.
    const QString codeEnd = code + QString::fromUcs4(U"\U0010FFFF");
    // Found items that are active: the few inactive ones are read once per statement from their
    // small index, where a look-up per found item cost more than the search index itself.
    const QString active = QStringLiteral("a.%1 NOT IN (SELECT p.STOKNO FROM stoklar p WHERE p.AKTIF = 0)").arg(key);

    // With no code starting with the text, the candidates are the items the search index finds,
    // all of rank 2, from a statement without the code part (PostgreSQL plans it in a third of the
    // time). On PostgreSQL its one plan for any words reads the index first; it is kept and reused
    // for words that few items hold, where that is the best plan anyway and planning cost more
    // than the search.
    const bool codeStarts =
        Storage::rows(db, QStringLiteral("SELECT 1 FROM stok_kodlari WHERE KOD >= ? AND KOD < ? LIMIT 1"),
                      {code, codeEnd})
            .next();
    QString candidates;
    // Tried first on PostgreSQL: the same over the slice of the items with a trigram index of
    // their own (answering the first `limit` matches there, like any others beyond the bound).
    QString sliceCandidates;
    QVariantList values;
    if (codeStarts) {
        // The items with a code equal to the text or starting with it, in code order through the
        // index on the compact codes (CROSS JOIN keeps SQLite's loop on that index); then the items
        // the search index finds, in its own order. Each part stops at the bound; the first `limit`
        // distinct items by part are taken, and only those are joined. With fewer matches than the
        // bound that is every match. Whether a taken item's code equals the text or starts with it
        // is looked up in the compact codes by item, not read from the search index's code list,
        // which costs a read of the index's stored row per item; the two answers make one rank.
        candidates =
            QStringLiteral(
                "WITH aday AS ("
                " SELECT * FROM (SELECT k.STOKNO AS NO, CASE WHEN k.KOD = ? THEN 0 ELSE 1 END AS ONCELIK"
                "  FROM stok_kodlari k CROSS JOIN stok_arama a"
                "  WHERE k.KOD >= ? AND k.KOD < ? AND a.%2 = k.STOKNO AND %1 AND %3"
                "  ORDER BY k.KOD LIMIT ?) kodlu"
                " UNION ALL"
                " SELECT * FROM (SELECT a.%2 AS NO, 2 AS ONCELIK"
                "  FROM stok_arama a WHERE %1 AND %3 LIMIT ?) metinli),"
                " bulunan AS ("
                " SELECT NO FROM aday GROUP BY NO ORDER BY MIN(ONCELIK), NO LIMIT ?),"
                " sirali AS ("
                " SELECT bulunan.NO,"
                " CASE WHEN EXISTS (SELECT 1 FROM stok_kodlari c WHERE c.KOD = ? AND c.STOKNO = bulunan.NO) THEN 0"
                " WHEN EXISTS (SELECT 1 FROM stok_kodlari c WHERE c.STOKNO = bulunan.NO"
                " AND c.KOD >= ? AND c.KOD < ?) THEN 1"
                " ELSE 2 END AS SIRA"
                " FROM bulunan)")
                .arg(matches, key, active);
        values = {code, code, codeEnd};
        values << wordValues << limit << wordValues << limit << limit << code << code << codeEnd;
    } else {
        const QString textOnly =
            QStringLiteral("WITH sirali AS (SELECT a.%2 AS NO, 2 AS SIRA FROM stok_arama a WHERE %1 AND %3 LIMIT ?)");
        candidates = textOnly.arg(matches, key, active);
        if (postgres && slicedWords)
            sliceCandidates = textOnly.arg(
                searchSliceCondition(QStringLiteral("a")) + QStringLiteral(" AND ") + matches, key, active);
        values = wordValues;
        values << limit;
    }
    // The answer's rows for the items in `sirali`, each with its rank last: %1 their open order
    // quantity and %2 where `sirali` comes from. A brand without discounts of its own for the
    // customer takes his general ones, bound here rather than joined again on every row.
    const QString rows = QStringLiteral(
        "SELECT s.STOKNO AS STOK_STOKNO, s.STOKNO, s.DURUM, s.OEM1, s.OEM2, s.OEM3, s.OEM4, s.OEMNO, s.ADI, s.BARKOD,"
        " s.BARKODNO AS BARKOD_BARKODNO, s.FINISHKOD, s.URETICIKODU, s.DIGERADI, s.DPKOD, s.PKOD,"
        " COALESCE(m.ADI, '') AS MARKA, s.MODEL, s.ANAGRUP, s.OZELKOD, s.BIRIM, s.KOLIADET AS OZELKOD1,"
        " EXISTS (SELECT 1 FROM stok_resimleri r WHERE r.STOKNO = s.STOKNO) AS RESIM, s.KDV, s.KALAN,"
        " %1 AS ALINANSIPARIS,"
        " s.VERILENSIPARIS, s.LISTEFIYAT, s.KAMPFIYAT, s.YENI AS Y,"
        " COALESCE(d1.IND1, ?) AS D1, COALESCE(d1.IND2, ?) AS D2,"
        " COALESCE(d1.IND3, ?) AS D3, COALESCE(d1.IND4, ?) AS D4, sirali.SIRA"
        " FROM %2"
        " LEFT JOIN markalar m ON m.MARKANO = s.MARKANO"
        " LEFT JOIN cari_iskontolari d1 ON d1.CARINO = ? AND d1.MARKANO = s.MARKANO");
    written.reserve(65536);
    if (postgres) {
        const QStringList tried =
            sliceCandidates.isEmpty() ? QStringList{candidates} : QStringList{sliceCandidates, candidates};
        writePostgresSearch(out, db, tried, rows, values, account, !codeStarts && rareWords, limit);
    } else {
        Rows q =
            Storage::rows(db,
                          candidates + QLatin1Char(' ') +
                              rows.arg(QStringLiteral("(SELECT COALESCE(SUM(l.MIKTAR - l.TESLIMMIKTAR), 0.0)"
                                                      " FROM siparis_satirlari l JOIN siparisler o ON o.IDNO = l.IDNO"
                                                      " WHERE l.STOKNO = s.STOKNO AND o.DURUM < 5)"),
                                       QStringLiteral("sirali JOIN stoklar s ON s.STOKNO = sirali.NO")),
                          values << generalDiscounts(db, account) << account);
        writeStockRows(out, q);
    }
    out.finish();
    return written;
}

namespace {

// Search for the session's customer: a dealer's own account, the account a representative chose
// (list prices while he has chosen none).
MethodAnswer StokAraVelmora2(const CallContext& call)
{
    const TSonucBilgisi session = sessionParameter(call, 1);
    const QString text = call.text(0);
    QByteArray written = call.storage().read([&](QSqlDatabase& db) {
        const SessionUser& actor = actorOf(call);
        const qint32 account = actor.isRepresentative() ? session.FCARINO : actor.account;
        return searchStock(db, text, account);
    });
    return CallAnswer{QJsonValue::Null, {}, std::move(written)};
}

MethodAnswer ResimVer5(const CallContext& call)
{
    const qint32 stockNo = call.int32(0);
    const QByteArray bytes = call.storage().read([&](QSqlDatabase& db) {
        QSqlQuery q = Storage::run(db, QStringLiteral("SELECT RESIM FROM stok_resimleri WHERE STOKNO = ?"), {stockNo});
        return q.next() ? q.value(0).toByteArray() : QByteArray();
    });
    return StreamAnswer{bytes, QJsonArray{wire::fromInt64(bytes.size())}};
}

// --- Basket ---------------------------------------------------------------------------------

// The basket's columns in the answer's order.
constexpr std::pair<const char*, FieldType> kBasketColumns[] = {
    {"SIRANO", FieldType::Int32},
    {"SEC", FieldType::Int32},
    {"VERILISTARIHI", FieldType::Date},
    {"BARKOD", FieldType::Text},
    {"FINISHKOD", FieldType::Text},
    {"OEMNO", FieldType::Text},
    {"STOKADI", FieldType::Text},
    {"MIKTAR", FieldType::Double},
    {"BIRIMFIYAT", FieldType::Double},
    {"TUTAR", FieldType::Double},
    {"INDIRIMYAZI", FieldType::Text},
    {"NETBIRIMFIYAT", FieldType::Double},
    {"KDV", FieldType::Double},
    {"VERGITUTARI", FieldType::Double},
    {"NETTUTAR", FieldType::Double},
    {"VEREN", FieldType::Text},
    {"DURUM", FieldType::Int32},
    {"SIPARISNO", FieldType::Text},
    {"TARIH", FieldType::Date},
    {"KUR", FieldType::Text},
    {"SAAT", FieldType::Text},
    {"ACIKLAMA", FieldType::Text},
    {"OEM1", FieldType::Text},
    {"OEM2", FieldType::Text},
    {"OEM3", FieldType::Text},
    {"OEM4", FieldType::Text},
    {"DIGERADI", FieldType::Text},
    {"DPKOD", FieldType::Text},
    {"MARKA", FieldType::Text},
    {"MODEL", FieldType::Text},
    {"ANAGRUP", FieldType::Text},
    {"OZELKOD", FieldType::Text},
    {"PKOD", FieldType::Text},
    {"INDIRIMORANI1", FieldType::Double},
    {"INDIRIMORANI2", FieldType::Double},
    {"INDIRIMORANI3", FieldType::Double},
    {"INDIRIMORANI4", FieldType::Double},
    {"CARINO", FieldType::Int32},
    {"AKTAR", FieldType::Int32},
    {"STOKNO", FieldType::Int32},
    {"INDIRIMTUTAR", FieldType::Double},
    {"KURTL", FieldType::Double},
    {"VERENIDNO", FieldType::Int32},
    {"TESLIMID", FieldType::Int32},
    {"KARGOID", FieldType::Int32},
    {"IDNO", FieldType::Int32},
    {"VERENSIRANO", FieldType::Int32},
    {"CARIKOD", FieldType::Text},
    {"CARIADI", FieldType::Text},
    {"STOK_STOKNO", FieldType::Int32},
    {"URETICIKODU", FieldType::Text},
    {"KALAN", FieldType::Double},
};
constexpr int kBasketColumnCount = int(std::size(kBasketColumns));

// The answer's columns the basket statement reads, in its order; it then reads the line's time
// and discount rates. The other cells are fixed, the account's, or worked out from these.
constexpr std::string_view kBasketRead[] = {
    "SIRANO", "SEC",   "BARKOD",  "FINISHKOD", "OEMNO", "STOKADI", "MIKTAR",    "BIRIMFIYAT",  "NETBIRIMFIYAT",
    "KDV",    "VEREN", "DURUM",   "OEM1",      "OEM2",  "OEM3",    "OEM4",      "DIGERADI",    "DPKOD",
    "MARKA",  "MODEL", "ANAGRUP", "OZELKOD",   "PKOD",  "STOKNO",  "VERENIDNO", "URETICIKODU", "KALAN",
};

// The statement's column for an answer column; -1 for one it does not read.
constexpr int basketRead(std::string_view name)
{
    for (size_t i = 0; i < std::size(kBasketRead); ++i)
        if (kBasketRead[i] == name)
            return int(i);
    return -1;
}

MethodAnswer SepetVer2(const CallContext& call)
{
    const qint32 account = call.int32(0);
    static const json::TableWriter::Head head = headOf(kBasketColumns);
    constexpr int given = int(std::size(kBasketRead));
    constexpr int discount = given + 1;

    QByteArray written;
    // The columns and a few dozen lines (~600 bytes each) without growing: the writer asks for
    // 8 KiB of spare room at a time.
    written.reserve(32768);
    call.storage().read([&](QSqlDatabase& db) {
        json::TableWriter out(written, head);
        // The account's code and name are the same on every line: read and encoded once, not
        // joined to each.
        QByteArray accountCode;
        QByteArray accountName;
        {
            Rows c =
                Storage::rows(db, QStringLiteral("SELECT CARIKOD, CARIADI FROM cariler WHERE CARINO = ?"), {account});
            if (!c.next()) {
                out.finish(); // no such account, so no lines
                return;
            }
            json::writeUtf8String(accountCode, c.text(0));
            json::writeUtf8String(accountName, c.text(1));
        }
        Rows r = Storage::rows(
            db,
            QStringLiteral("SELECT p.SIRANO, p.SEC, p.BARKOD, s.FINISHKOD, s.OEMNO, p.STOKADI, p.MIKTAR, p.BIRIMFIYAT,"
                           " p.NETBIRIMFIYAT, p.KDV, COALESCE(k.ADI, ''), s.DURUM, s.OEM1, s.OEM2, s.OEM3, s.OEM4,"
                           " s.DIGERADI, s.DPKOD, COALESCE(m.ADI, ''), s.MODEL, s.ANAGRUP, s.OZELKOD, s.PKOD,"
                           " p.STOKNO, COALESCE(p.VERENSIRANO, 0), s.URETICIKODU, s.KALAN, p.TARIH,"
                           " p.IND1, p.IND2, p.IND3, p.IND4"
                           " FROM sepet p JOIN stoklar s ON s.STOKNO = p.STOKNO"
                           " LEFT JOIN markalar m ON m.MARKANO = s.MARKANO"
                           " LEFT JOIN kullanicilar k ON k.SIRANO = p.VERENSIRANO"
                           " WHERE p.CARINO = ? ORDER BY p.SIRANO"),
            {account});
        constexpr int quantity = basketRead("MIKTAR");
        constexpr int unitPrice = basketRead("BIRIMFIYAT");
        constexpr int netUnitPrice = basketRead("NETBIRIMFIYAT");
        constexpr int vat = basketRead("KDV");
        while (r.next()) {
            // Read once and written as they are, twice for the numbers the answer repeats (none
            // can be NULL: the line's key, a NOT NULL column, a COALESCE).
            const qint64 lineNo = r.integer(basketRead("SIRANO"));
            const qint64 stockNo = r.integer(basketRead("STOKNO"));
            const qint64 giverNo = r.integer(basketRead("VERENIDNO"));
            const double lineQuantity = r.real(quantity);
            const double lineUnitPrice = r.real(unitPrice);
            const double lineNetUnitPrice = r.real(netUnitPrice);
            const double lineVat = r.real(vat);
            const SatirTutarlari money = satirTutarlari(lineQuantity, lineUnitPrice, lineNetUnitPrice, lineVat);
            const Discounts d{r.real(discount), r.real(discount + 1), r.real(discount + 2), r.real(discount + 3)};
            const StoredMoment added = storedMoment(r.text(given));
            // Each column's cell, the choice of how made when compiled.
            const auto cell = [&]<int c>(std::integral_constant<int, c>) {
                constexpr std::string_view name = kBasketColumns[c].first;
                if constexpr (name == "VERILISTARIHI" || name == "TARIH") {
                    if (added.day)
                        out.real(*added.day);
                    else
                        out.null();
                } else if constexpr (name == "SAAT") {
                    out.text(added.clockText());
                } else if constexpr (name == "SIPARISNO" || name == "ACIKLAMA") {
                    out.encoded(R"("")");
                } else if constexpr (name == "KUR") {
                    out.encoded(R"("TL")");
                } else if constexpr (name == "AKTAR" || name == "TESLIMID" || name == "KARGOID") {
                    out.encoded("0");
                } else if constexpr (name == "KURTL") {
                    out.encoded("1");
                } else if constexpr (name == "CARINO") {
                    out.integer(account);
                } else if constexpr (name == "CARIKOD") {
                    out.encoded(accountCode);
                } else if constexpr (name == "CARIADI") {
                    out.encoded(accountName);
                } else if constexpr (name == "SIRANO" || name == "IDNO") {
                    out.integer(lineNo);
                } else if constexpr (name == "STOKNO" || name == "STOK_STOKNO") {
                    out.integer(stockNo);
                } else if constexpr (name == "VERENIDNO" || name == "VERENSIRANO") {
                    out.integer(giverNo);
                } else if constexpr (name == "MIKTAR") {
                    out.real(lineQuantity);
                } else if constexpr (name == "BIRIMFIYAT") {
                    out.real(lineUnitPrice);
                } else if constexpr (name == "NETBIRIMFIYAT") {
                    out.real(lineNetUnitPrice);
                } else if constexpr (name == "KDV") {
                    out.real(lineVat);
                } else if constexpr (name == "TUTAR") {
                    out.real(money.tutar);
                } else if constexpr (name == "NETTUTAR") {
                    out.real(money.net);
                } else if constexpr (name == "INDIRIMTUTAR") {
                    out.real(money.indirim);
                } else if constexpr (name == "VERGITUTARI") {
                    out.real(money.vergi);
                } else if constexpr (name == "INDIRIMYAZI") {
                    out.text(discountText(d));
                } else if constexpr (name == "INDIRIMORANI1") {
                    out.real(d.ind1);
                } else if constexpr (name == "INDIRIMORANI2") {
                    out.real(d.ind2);
                } else if constexpr (name == "INDIRIMORANI3") {
                    out.real(d.ind3);
                } else if constexpr (name == "INDIRIMORANI4") {
                    out.real(d.ind4);
                } else {
                    constexpr int source = basketRead(name);
                    static_assert(source >= 0, "basket column neither read nor written");
                    copyCell<kBasketColumns[c].second>(out, r, source);
                }
            };
            const auto cells = [&]<int... c>(std::integer_sequence<int, c...>)
            {
                (cell(std::integral_constant<int, c>{}), ...);
            };
            cells(std::make_integer_sequence<int, kBasketColumnCount>{});
            out.endRow();
        }
        out.finish();
    });
    return CallAnswer{QJsonValue::Null, {}, written};
}

bool validQuantity(double quantity)
{
    return std::isfinite(quantity) && quantity > 0 && quantity <= kMaxQuantity;
}

// Adds the item to the customer's basket at the customer's price; an item already in the basket
// gets the quantity added to its line. The prices, discounts, VAT, code and name the client sends
// are not taken: the server's own apply.
MethodAnswer SepetEkle2(const CallContext& call)
{
    sessionParameter(call, 0);
    const qint32 account = call.int32(1);
    const qint32 stockNo = call.int32(2);
    const double quantity = call.number(5);
    const qint32 result = call.storage().write([&](QSqlDatabase& db) {
        if (account <= 0 || !validQuantity(quantity))
            return 0;
        QSqlQuery line = Storage::run(
            db, QStringLiteral("SELECT SIRANO, MIKTAR FROM sepet WHERE CARINO = ? AND STOKNO = ?"), {account, stockNo});
        if (line.next()) {
            const double total = line.value(1).toDouble() + quantity;
            if (!validQuantity(total))
                return 0;
            Storage::run(db, QStringLiteral("UPDATE sepet SET MIKTAR = ? WHERE SIRANO = ?"), {total, line.value(0)});
            return 1;
        }
        QSqlQuery item =
            Storage::run(db,
                         QStringLiteral("SELECT s.BARKOD, s.ADI, s.KDV, s.LISTEFIYAT, s.KAMPFIYAT,"
                                        " COALESCE(d1.IND1, d0.IND1, 0), COALESCE(d1.IND2, d0.IND2, 0),"
                                        " COALESCE(d1.IND3, d0.IND3, 0), COALESCE(d1.IND4, d0.IND4, 0)"
                                        " FROM stoklar s"
                                        " LEFT JOIN cari_iskontolari d1 ON d1.CARINO = ? AND d1.MARKANO = s.MARKANO"
                                        " LEFT JOIN cari_iskontolari d0 ON d0.CARINO = ? AND d0.MARKANO = 0"
                                        " WHERE s.STOKNO = ? AND s.AKTIF = 1"),
                         {account, account, stockNo});
        if (!item.next())
            return 0;
        const double vat = item.value(2).toDouble();
        const Price p = priceFor(
            item.value(3).toDouble(), item.value(4).toDouble(), vat,
            {item.value(5).toDouble(), item.value(6).toDouble(), item.value(7).toDouble(), item.value(8).toDouble()});
        Storage::run(
            db,
            QStringLiteral("INSERT INTO sepet (CARINO, STOKNO, BARKOD, STOKADI, MIKTAR, BIRIMFIYAT, IND1, IND2,"
                           " IND3, IND4, NETBIRIMFIYAT, KDV, KAMPANYA, VERENSIRANO, TARIH)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {account, stockNo, item.value(0), item.value(1), quantity, p.list, p.discounts.ind1, p.discounts.ind2,
             p.discounts.ind3, p.discounts.ind4, p.net, vat, p.campaign ? 1 : 0, actorOf(call).user, now()});
        return 1;
    });
    return CallAnswer{result, {}};
}

// Sets the quantity of one line of the customer's basket; the line keeps its prices.
MethodAnswer SepetGuncelle2(const CallContext& call)
{
    sessionParameter(call, 0);
    const qint32 account = call.int32(1);
    const double quantity = call.number(5);
    const qint32 lineNo = call.int32(10);
    const qint32 result = call.storage().write([&](QSqlDatabase& db) {
        if (account <= 0 || !validQuantity(quantity))
            return 0;
        QSqlQuery q = Storage::run(db, QStringLiteral("UPDATE sepet SET MIKTAR = ? WHERE SIRANO = ? AND CARINO = ?"),
                                   {quantity, lineNo, account});
        return q.numRowsAffected() == 1 ? 1 : 0;
    });
    return CallAnswer{result, {}};
}

// Removes one line of the session's customer's basket and notes it with the client's description.
MethodAnswer SepetSatirSil(const CallContext& call)
{
    const TSonucBilgisi session = sessionParameter(call, 0);
    const qint32 lineNo = call.int32(1);
    const QString description = call.text(2);
    const qint32 result = call.storage().write([&](QSqlDatabase& db) {
        const SessionUser& actor = actorOf(call);
        if (session.FCARINO <= 0)
            return 0;
        QSqlQuery q = Storage::run(db, QStringLiteral("DELETE FROM sepet WHERE SIRANO = ? AND CARINO = ?"),
                                   {lineNo, session.FCARINO});
        if (q.numRowsAffected() != 1)
            return 0;
        Storage::run(db,
                     QStringLiteral("INSERT INTO sepet_silinenler (SEPETSIRANO, CARINO, ACIKLAMA, SILENSIRANO, ZAMAN)"
                                    " VALUES (?, ?, ?, ?, ?)"),
                     {lineNo, session.FCARINO, description, actor.user, now()});
        return 1;
    });
    return CallAnswer{result, {}};
}

// Empties the session's customer's basket.
MethodAnswer SepetHepsiniSil(const CallContext& call)
{
    const TSonucBilgisi session = sessionParameter(call, 0);
    const qint32 result = call.storage().write([&](QSqlDatabase& db) {
        const SessionUser& actor = actorOf(call);
        if (session.FCARINO <= 0)
            return 0;
        Storage::run(
            db,
            QStringLiteral("INSERT INTO sepet_silinenler (SEPETSIRANO, CARINO, ACIKLAMA, SILENSIRANO, ZAMAN)"
                           " SELECT SIRANO, CARINO, BARKOD || '-' || STOKADI, ?, ? FROM sepet WHERE CARINO = ?"),
            {actor.user, now(), session.FCARINO});
        Storage::run(db, QStringLiteral("DELETE FROM sepet WHERE CARINO = ?"), {session.FCARINO});
        return 1;
    });
    return CallAnswer{result, {}};
}

// Marks a line for the next order (1) or not (0). A line that is gone (ordered or deleted in the
// meantime) is left alone.
MethodAnswer SepetSecimGuncelle(const CallContext& call)
{
    const qint32 lineNo = call.int32(0);
    const qint32 selected = call.int32(1);
    if (selected != 0 && selected != 1)
        throw CallError::badRequest(
            QStringLiteral("TServerMethods1.SepetSecimGuncelle: seçim (secim) 0 ya da 1 olmalı, %1 geldi")
                .arg(selected));
    call.storage().write([&](QSqlDatabase& db) {
        Storage::run(db, QStringLiteral("UPDATE sepet SET SEC = ? WHERE SIRANO = ?"), {selected, lineNo});
    });
    return CallAnswer{QJsonValue::Null, {}};
}

// --- Delivery, cargo and the order ------------------------------------------------------------

CallAnswer codeList(Storage& storage, const QString& tableName)
{
    ResultTable b;
    b.column(QStringLiteral("KOD"), FieldType::Int32);
    b.column(QStringLiteral("ADI"), FieldType::Text);
    storage.read([&](QSqlDatabase& db) {
        QSqlQuery q = Storage::run(db, QStringLiteral("SELECT KOD, ADI FROM %1 ORDER BY SIRA, KOD").arg(tableName));
        b.appendRows(q);
    });
    return tableAnswer(b.table());
}

MethodAnswer TeslimVer(const CallContext& call)
{
    return codeList(call.storage(), QStringLiteral("teslim_sekilleri"));
}

MethodAnswer KargoVer(const CallContext& call)
{
    return codeList(call.storage(), QStringLiteral("kargo_turleri"));
}

MethodAnswer KargolarVer(const CallContext& call)
{
    const qint32 kind = call.int32(0);
    ResultTable b;
    b.column(QStringLiteral("ADI"), FieldType::Text);
    b.column(QStringLiteral("SIRANO"), FieldType::Int32);
    b.column(QStringLiteral("UYARI"), FieldType::Text);
    call.storage().read([&](QSqlDatabase& db) {
        QSqlQuery q = Storage::run(db,
                                   QStringLiteral("SELECT f.ADI, f.SIRANO, f.UYARI FROM kargo_turu_firmalari t"
                                                  " JOIN kargo_firmalari f ON f.SIRANO = t.FIRMA"
                                                  " WHERE t.KARGOTURU = ? AND f.AKTIF = 1 ORDER BY t.SIRA, f.ADI"),
                                   {kind});
        b.appendRows(q);
    });
    return tableAnswer(b.table());
}

// Turns the customer's selected basket lines into one order, in one transaction: false, changing
// nothing, when no line is selected, the session may not order for the customer, or the delivery
// kind, the cargo kind or the company (which must carry that kind) is unknown.
MethodAnswer SiparisKaydet(const CallContext& call)
{
    sessionParameter(call, 0);
    const qint32 account = call.int32(1);
    const qint32 delivery = call.int32(2);
    const qint32 cargoKind = call.int32(3);
    const QString message = call.text(4);
    const qint32 company = call.int32(6);
    const bool saved = call.storage().write([&](QSqlDatabase& db) {
        const SessionUser& actor = actorOf(call);
        if (account <= 0)
            return false;
        if (!Storage::run(db, QStringLiteral("SELECT 1 FROM teslim_sekilleri WHERE KOD = ?"), {delivery}).next() ||
            !Storage::run(
                 db,
                 QStringLiteral("SELECT 1 FROM kargo_turu_firmalari t JOIN kargo_firmalari f"
                                " ON f.SIRANO = t.FIRMA WHERE t.KARGOTURU = ? AND t.FIRMA = ? AND f.AKTIF = 1"),
                 {cargoKind, company})
                 .next())
            return false;

        QSqlQuery lines =
            Storage::run(db,
                         QStringLiteral("SELECT SIRANO, STOKNO, BARKOD, STOKADI, MIKTAR, BIRIMFIYAT, IND1,"
                                        " IND2, IND3, IND4, KDV, NETBIRIMFIYAT, VERENSIRANO, TARIH"
                                        " FROM sepet WHERE CARINO = ? AND SEC = 1 ORDER BY SIRANO"),
                         {account});
        QVector<QVariantList> selected;
        while (lines.next()) {
            QVariantList line;
            for (int i = 0; i < 14; ++i)
                line << lines.value(i);
            selected << line;
        }
        lines.finish();
        if (selected.isEmpty())
            return false;

        QSqlQuery inserted =
            Storage::run(db,
                         QStringLiteral("INSERT INTO siparisler (CARINO, TARIH, DURUM, TESLIMID, KARGOID, KARGOFIRMAID,"
                                        " ACIKLAMA, VERENSIRANO, SATICINO) VALUES (?, ?, 0, ?, ?, ?, ?, ?,"
                                        " (SELECT SATICINO FROM cariler WHERE CARINO = ?)) RETURNING IDNO"),
                         {account, now(), delivery, cargoKind, company, message, actor.user, account});
        if (!inserted.next())
            throw StorageError(QStringLiteral("Siparişin numarası okunamadı"));
        const qint32 order = inserted.value(0).toInt();
        inserted.finish();
        Storage::run(db, QStringLiteral("UPDATE siparisler SET SIPARISNO = ? WHERE IDNO = ?"),
                     {QStringLiteral("W%1").arg(order, 6, 10, QLatin1Char('0')), order});
        int position = 0;
        for (const QVariantList& l : selected) {
            // A line without a giver keeps NULL; as read, the NULL would be written as an empty text.
            const double net = IkiHaneYuvarla(l.at(4).toDouble() * l.at(11).toDouble());
            Storage::run(db,
                         QStringLiteral("INSERT INTO siparis_satirlari (IDNO, SATIRNO, STOKNO, SEPETSIRANO, BARKOD,"
                                        " STOKADI, MIKTAR, BIRIMFIYAT, IND1, IND2, IND3, IND4, KDV, NETBIRIMFIYAT,"
                                        " NETTUTAR, VERENSIRANO, VERILISTARIHI)"
                                        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                         {order, ++position, l.at(1), l.at(0), l.at(2), l.at(3), l.at(4), l.at(5), l.at(6), l.at(7),
                          l.at(8), l.at(9), l.at(10), l.at(11), net, orNull(l.at(12).toInt()), l.at(13)});
            Storage::run(db, QStringLiteral("DELETE FROM sepet WHERE SIRANO = ?"), {l.at(0)});
        }
        return true;
    });
    return CallAnswer{saved, {}};
}

} // namespace

void addOrderingMethods(MethodTable& table)
{
    table.add(QStringLiteral("StokAraVelmora2"), StokAraVelmora2);
    table.add(QStringLiteral("ResimVer5"), ResimVer5);
    table.add(QStringLiteral("SepetVer2"), SepetVer2);
    table.add(QStringLiteral("SepetEkle2"), SepetEkle2);
    table.add(QStringLiteral("SepetGuncelle2"), SepetGuncelle2);
    table.add(QStringLiteral("SepetSatirSil"), SepetSatirSil);
    table.add(QStringLiteral("SepetHepsiniSil"), SepetHepsiniSil);
    table.add(QStringLiteral("SepetSecimGuncelle"), SepetSecimGuncelle);
    table.add(QStringLiteral("TeslimVer"), TeslimVer);
    table.add(QStringLiteral("KargoVer"), KargoVer);
    table.add(QStringLiteral("KargolarVer"), KargolarVer);
    table.add(QStringLiteral("SiparisKaydet"), SiparisKaydet);
}

} // namespace velmora::server
