#include "stock_search.h"

#include "server/db/ordering_data.h"
#include "server/db/schema_ordering.h"
#include "server/db/storage.h"
#include "server/methods/result_table.h"

#include "records/kayitlar.h"
#include "rules/arama_kodu.h"
#include "rules/day_number.h"
#include "rules/number_format.h"
#include "rules/siparis_kurallari.h"
#include "wire/table.h"
#include "wire/wire_codec.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace velmora::server {

namespace {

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

constexpr int stockColumn(std::string_view name)
{
    return columnIn(kStockColumns, name);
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

} // namespace velmora::server
