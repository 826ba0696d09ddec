/*
 * Serves the representative desk's remote methods: customer search, customer lists by basket or
 * order state, basket and order-state counts, and a PDF report. Every method but the report reads
 * the session record through callerOf and runs one read against storage. customerRows builds the
 * shared customer table, limited by visibleAccounts to the accounts the caller may see and
 * narrowed by an optional extra condition. CariAra filters that table in memory on folded text.
 * RaporGetir turns day numbers into dates and returns the rendered PDF as a stream.
 */
#include "history_methods.h"

#include "caller.h"
#include "method_table.h"
#include "report_pdf.h"
#include "result_table.h"
#include "server/db/storage.h"

#include "records/kayitlar.h"
#include "rules/day_number.h"
#include "rules/number_format.h"
#include "wire/wire_codec.h"

#include <QSqlQuery>

#include <cmath>

namespace velmora::server {

namespace {

// Converts a day number from the call into a date. NaN, infinity and anything outside 1 to 2958465
// are rejected with 400 before conversion, and `what` names the offending parameter in the
// message.
QDate dayOf(double number, const char* what)
{
    if (!std::isfinite(number) || number < 1 || number > 2958465)
        throw CallError::badRequest(QStringLiteral("Geçersiz tarih (%1)").arg(QLatin1String(what)));
    return dateOfDayNumber(number);
}

// --- Representative desk -------------------------------------------------------------------

// Customer rows of the selection window for the accounts that pass `condition`.
Table customerRows(QSqlDatabase& db, const Caller& caller, const QString& condition, const QVariantList& values)
{
    // The visibility condition opens the WHERE clause and its value heads the bound list, so
    // `condition` must begin with " AND" and its placeholders must come after the owner value in
    // `values`.
    const auto [visible, owner] = visibleAccounts(caller, QStringLiteral("c.CARINO"));
    QVariantList all{owner};
    all += values;
    QSqlQuery q = Storage::run(
        db,
        QStringLiteral(
            "SELECT c.CARINO, c.CARIKOD, c.CARIADI, COALESCE(s.ADI, ''),"
            " COALESCE((SELECT SUM(BORC - ALACAK) FROM cari_hareketler h WHERE h.CARINO = c.CARINO), 0),"
            " c.OZELKOD, COALESCE(k.KOD1, ''), COALESCE(k.KOD2, ''), COALESCE(k.KOD3, ''), COALESCE(k.KOD4, ''),"
            " COALESCE(k.KOD5, ''), c.TEL1, c.TEL2, c.ILCE, c.SEHIR, c.GSM,"
            " (SELECT COUNT(*) FROM sepet b WHERE b.CARINO = c.CARINO),"
            " c.YETKILI, COALESCE(k.INDIRIM, 0), COALESCE(k.VADE, 0), COALESCE(k.VADEKONTROLGUN, 0),"
            " COALESCE(k.VADEKONTROLAY, 0), c.VERGIDAIRESI, c.VERGINO, c.ADRES1, c.ADRES2, c.ANAGRUP, c.ALTGRUP,"
            " c.FAX1, c.FAX2, c.EMAIL,"
            " (SELECT COUNT(*) FROM siparisler o WHERE o.CARINO = c.CARINO AND o.DURUM = 0),"
            " (SELECT COUNT(*) FROM siparisler o WHERE o.CARINO = c.CARINO AND o.DURUM = 1),"
            " (SELECT COUNT(*) FROM siparisler o WHERE o.CARINO = c.CARINO AND o.DURUM = 2),"
            " (SELECT COUNT(*) FROM siparisler o WHERE o.CARINO = c.CARINO AND o.DURUM = 4),"
            " (SELECT COUNT(*) FROM siparisler o WHERE o.CARINO = c.CARINO AND o.DURUM = 3),"
            " (SELECT COUNT(*) FROM siparisler o WHERE o.CARINO = c.CARINO AND o.DURUM = 5)"
            " FROM cariler c LEFT JOIN saticilar s ON s.SATICINO = c.SATICINO"
            " LEFT JOIN cari_kosullari k ON k.CARINO = c.CARINO WHERE ") +
            visible + condition + QStringLiteral(" ORDER BY c.CARIKOD, c.CARINO"),
        all);
    // The column list must follow the SELECT order one to one, since columns are matched by
    // position; index 4 (TLBAKIYE) is used below.
    Table t = tableFrom(q, columnsOf({
                               {"CARINO", FieldType::Int32},
                               {"CARIKOD", FieldType::Text},
                               {"CARIADI", FieldType::Text},
                               {"SATICISI", FieldType::Text},
                               {"TLBAKIYE", FieldType::Double},
                               {"OZELKOD", FieldType::Text},
                               {"KOD1", FieldType::Text},
                               {"KOD2", FieldType::Text},
                               {"KOD3", FieldType::Text},
                               {"KOD4", FieldType::Text},
                               {"KOD5", FieldType::Text},
                               {"TEL1", FieldType::Text},
                               {"TEL2", FieldType::Text},
                               {"ILCE", FieldType::Text},
                               {"IL", FieldType::Text},
                               {"GSM", FieldType::Text},
                               {"SEPET", FieldType::Int32},
                               {"YETKILI", FieldType::Text},
                               {"INDIRIM", FieldType::Double},
                               {"VADE", FieldType::Int32},
                               {"VADEKONTROLGUN", FieldType::Int32},
                               {"VADEKONTROLAY", FieldType::Int32},
                               {"VERGIDAIRESI", FieldType::Text},
                               {"VERGINO", FieldType::Text},
                               {"ADRES1", FieldType::Text},
                               {"ADRES2", FieldType::Text},
                               {"ANAGRUP", FieldType::Text},
                               {"ALTGRUP", FieldType::Text},
                               {"FAX1", FieldType::Text},
                               {"FAX2", FieldType::Text},
                               {"EMAIL", FieldType::Text},
                               {"ALINDI", FieldType::Int32},
                               {"ONAYLANDI", FieldType::Int32},
                               {"GORULDU", FieldType::Int32},
                               {"HAZIRLANDI", FieldType::Int32},
                               {"PARCALIHAZIRLANDI", FieldType::Int32},
                               {"SEVKEDILDI", FieldType::Int32},
                           }));
    // The balance state after the balance: debit or credit side.
    t.columns.insert(5, Column{QStringLiteral("DURUM"), FieldType::Text});
    // Each row gets a DURUM text at index 5 to match the inserted column, so every later field
    // moves up by one (OZELKOD from 5 to 6, IL from 14 to 15). A summed balance of 250 gives
    // "Borçlu", -250 gives "Alacaklı", and 0 gives an empty text.
    for (auto& row : t.rows) {
        const double balance = IkiHaneYuvarla(row[4].toDouble());
        row[4] = balance;
        row.insert(5, balance > 0 ? QStringLiteral("Borçlu") : balance < 0 ? QStringLiteral("Alacaklı") : QString());
    }
    return t;
}

// Every word of the search text must occur in the code, name, city, district or special code,
// compared in the folded form (Turkish letters to plain capitals).
MethodAnswer CariAra(const CallContext& call)
{
    const Caller caller = callerOf(call, 0);
    // Splits on single spaces with empty parts dropped, so a blank or all-space search gives no
    // words.
    const QStringList words = call.text(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return call.storage().read([&](QSqlDatabase& db) {
        Table all = customerRows(db, caller, QString(), {});
        // No words means no filter: the whole visible customer list is returned.
        if (words.isEmpty())
            return MethodAnswer{tableAnswer(all)};
        // The two strings pair by position, each Turkish letter mapping to the plain capital at
        // the same index; any other character goes through toUpper, so "şehir" and "ŞEHİR" both
        // fold to "SEHIR".
        static const QString foldFrom = QStringLiteral("ğĞüÜşŞıİöÖçÇâÂîÎûÛ");
        static const QString foldTo = QStringLiteral("GGUUSSIIOOCCAAIIUU");
        auto fold = [](QString s) {
            for (QChar& c : s) {
                const qsizetype at = foldFrom.indexOf(c);
                c = at >= 0 ? foldTo.at(at) : c.toUpper();
            }
            return s;
        };
        // These indexes already count the DURUM column inserted by customerRows; without it they
        // would point one field too far.
        const int searched[] = {1, 2, 14, 15, 6}; // code, name, district, city, special code
        Table found;
        found.columns = all.columns;
        for (const auto& row : std::as_const(all.rows)) {
            QString text;
            for (int column : searched)
                text += fold(row[column].toString()) + QLatin1Char('\n');
            bool every = true;
            // Every word must occur somewhere in the folded text, in any order; one miss drops the
            // row.
            for (const QString& word : words)
                every = every && text.contains(fold(word));
            if (every)
                found.rows.append(row);
        }
        return MethodAnswer{tableAnswer(found)};
    });
}

// List codes: 1 customers with basket lines, 2 to 7 customers with orders in state 0 to 5.
MethodAnswer CariSepetVer(const CallContext& call)
{
    const Caller caller = callerOf(call, 0);
    const qint32 code = call.int32(1);
    // Codes outside 1 to 7 are rejected with 400 before the database is touched.
    if (code < 1 || code > 7)
        throw CallError::badRequest(QStringLiteral("TServerMethods1.CariSepetVer: bilinmeyen liste kodu %1").arg(code));
    return call.storage().read([&](QSqlDatabase& db) {
        // Code 1 keeps customers with basket lines; codes 2 to 7 keep those with at least one
        // order in state code - 2, so code 4 selects state 2.
        const Table t =
            code == 1
                ? customerRows(db, caller,
                               QStringLiteral(" AND EXISTS (SELECT 1 FROM sepet b WHERE b.CARINO = c.CARINO)"), {})
                : customerRows(db, caller,
                               QStringLiteral(" AND EXISTS (SELECT 1 FROM siparisler o WHERE o.CARINO = c.CARINO"
                                              " AND o.DURUM = ?)"),
                               {code - 2});
        return MethodAnswer{tableAnswer(t)};
    });
}

// How many of the caller's customers have lines in their basket.
MethodAnswer SepetSayisi(const CallContext& call)
{
    const Caller caller = callerOf(call, 0);
    return call.storage().read([&](QSqlDatabase& db) {
        const auto [visible, owner] = visibleAccounts(caller, QStringLiteral("CARINO"));
        // COUNT(DISTINCT CARINO) counts a customer once however many basket lines he has.
        QSqlQuery q =
            Storage::run(db, QStringLiteral("SELECT COUNT(DISTINCT CARINO) FROM sepet WHERE ") + visible, {owner});
        // An aggregate query always yields one row; the fallback of 0 covers a failed step.
        return MethodAnswer{CallAnswer{q.next() ? q.value(0).toInt() : 0, {}}};
    });
}

// Orders of the caller's customers in each state.
MethodAnswer TusSonuclariVer(const CallContext& call)
{
    const Caller caller = callerOf(call, 0);
    return call.storage().read([&](QSqlDatabase& db) {
        const auto [visible, owner] = visibleAccounts(caller, QStringLiteral("CARINO"));
        QSqlQuery q = Storage::run(db,
                                   QStringLiteral("SELECT DURUM, COUNT(*) FROM siparisler WHERE ") + visible +
                                       QStringLiteral(" GROUP BY DURUM"),
                                   {owner});
        // States map to fields by number; note that state 3 fills FParcaliHazirlandi and state 4
        // FHazirlandi. States outside 0 to 5 are ignored, and states with no orders leave the
        // record's initial values.
        TTusSonuclari counts;
        while (q.next()) {
            const int n = q.value(1).toInt();
            switch (q.value(0).toInt()) {
            case 0:
                counts.FAlindi = n;
                break;
            case 1:
                counts.FOnaylandi = n;
                break;
            case 2:
                counts.FGoruldu = n;
                break;
            case 3:
                counts.FParcaliHazirlandi = n;
                break;
            case 4:
                counts.FHazirlandi = n;
                break;
            case 5:
                counts.FSevkEdildi = n;
                break;
            }
        }
        // The counts go back as an encoded record, not as a table.
        return MethodAnswer{CallAnswer{velmora::encodeRecord(&counts), {}}};
    });
}

// Unlike the other desk methods, the report takes no session record: user, account and
// representative come straight from the parameters. Parameter 1 must repeat the report number or
// the call fails with 400.
MethodAnswer RaporGetir(const CallContext& call)
{
    ReportRequest r;
    r.number = call.int32(0);
    if (call.int32(1) != r.number)
        throw CallError::badRequest(QStringLiteral("TServerMethods1.RaporGetir: bölüm rapor numarasıyla aynı olmalı"));
    r.user = call.int32(2);
    r.account = call.int32(3);
    r.representative = call.text(4);
    r.from = dayOf(call.number(5), "tarih1");
    r.to = dayOf(call.number(6), "tarih2");
    const QByteArray pdf = renderReport(call.storage(), r);
    // The PDF is sent as a stream, with its byte size as the only other value.
    return StreamAnswer{pdf, {qint64(pdf.size())}};
}

} // namespace

// Each remote method name is bound to its handler here; a handler not added is unreachable.
void addDeskMethods(MethodTable& table)
{
    table.add(QStringLiteral("CariAra"), CariAra);
    table.add(QStringLiteral("CariSepetVer"), CariSepetVer);
    table.add(QStringLiteral("SepetSayisi"), SepetSayisi);
    table.add(QStringLiteral("TusSonuclariVer"), TusSonuclariVer);
    table.add(QStringLiteral("RaporGetir"), RaporGetir);
}

} // namespace velmora::server
