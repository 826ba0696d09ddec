/*
 * Answers the account statement, invoice and collection calls with tables read from the movement
 * tables. Each handler reads its arguments from the call by position, runs its statements inside
 * storage().read and returns a CallAnswer built by tableAnswer. Each Table's columns are declared
 * in the order the client expects, and each row is appended as a list in that same order, so a
 * column added to a list needs a value at the same place in every row. Invoice amounts are worked
 * out per line from quantity, price, discounts, expense and VAT by the rule functions.
 * addStatementMethods registers the four handlers under their call names.
 */
#include "history_methods.h"

#include "method_table.h"
#include "result_table.h"
#include "server/db/schema_history.h"
#include "server/db/storage.h"

#include "rules/ekstre_kurallari.h"
#include "rules/number_format.h"
#include "rules/siparis_kurallari.h"

#include <QSqlQuery>

namespace velmora::server {

namespace {

// The account statement: every movement of one account, each with the running balance after it.
MethodAnswer CariEkstreVer(const CallContext& call)
{
    const qint32 carino = call.int32(0);
    return call.storage().read([&](QSqlDatabase& db) {
        Table t;
        t.columns = columnsOf({{"CARINO", FieldType::Int32},
                               {"IDNO", FieldType::Int32},
                               {"TARIH", FieldType::Date},
                               {"TURADI", FieldType::Text},
                               {"EVRAK", FieldType::Text},
                               {"BORC", FieldType::Double},
                               {"ALACAK", FieldType::Double},
                               {"KUR", FieldType::Text},
                               {"BAKIYE", FieldType::Double},
                               {"D", FieldType::Text},
                               {"ACIKLAMA", FieldType::Text}});
        // Movements are ordered by date, then IDNO, and the running balance follows that order, so
        // changing the ORDER BY changes the balances and not only the order of the rows.
        QSqlQuery q =
            Storage::run(db,
                         QStringLiteral("SELECT CARINO, IDNO, TARIH, TUR, EVRAKNO, BORC, ALACAK, KUR, ACIKLAMA"
                                        " FROM cari_hareketler WHERE CARINO = ? ORDER BY TARIH, IDNO"),
                         {carino});
        // The balance starts at zero on each call and is carried from row to row through
        // bakiyeyeEkle. Each row's BAKIYE and its sign D therefore reflect every earlier movement
        // of the account in this order.
        double balance = 0;
        while (q.next()) {
            const double debit = q.value(5).toDouble();
            const double credit = q.value(6).toDouble();
            balance = bakiyeyeEkle(balance, debit, credit);
            // Query columns 0 to 8 are CARINO, IDNO, TARIH, TUR, EVRAKNO, BORC, ALACAK, KUR and
            // ACIKLAMA. TUR becomes its name, TARIH becomes a day number, and the balance and its
            // sign are placed before ACIKLAMA to match the column list.
            t.rows.append({q.value(0).toInt(), q.value(1).toInt(), storedDay(q.value(2)),
                           movementKindName(static_cast<MovementKind>(q.value(3).toInt())), q.value(4).toString(),
                           debit, credit, q.value(7).toString(), balance, bakiyeIsareti(balance),
                           q.value(8).toString()});
        }
        return MethodAnswer{tableAnswer(t)};
    });
}

// Invoice lines with the document's header on every row. A movement of another account, or one
// that is no invoice, gives no rows.
MethodAnswer FaturaGetir(const CallContext& call)
{
    // The call gives the account first and the movement second. The statement binds them the other
    // way round because its placeholders are IDNO, then CARINO.
    const qint32 carino = call.int32(0);
    const qint32 idno = call.int32(1);
    return call.storage().read([&](QSqlDatabase& db) {
        Table t;
        t.columns = columnsOf({
            {"IDNO", FieldType::Int32},
            {"STOKHAR_CARINO", FieldType::Int32},
            {"STOKHAR_HAREKETTARIHI", FieldType::Date},
            {"STOKHAR_SAAT", FieldType::Text},
            {"STOKHAR_HAREKETTIPI2", FieldType::Text},
            {"EVRAKNO", FieldType::Text},
            {"BELGENO", FieldType::Text},
            {"SATICIADI", FieldType::Text},
            {"STOKHAR_VADE", FieldType::Int32},
            {"OEMNO", FieldType::Text},
            {"BARKOD", FieldType::Text},
            {"STOKADI", FieldType::Text},
            {"FINISHKOD", FieldType::Text},
            {"MARKA", FieldType::Text},
            {"MODEL", FieldType::Text},
            {"ANAGRUP", FieldType::Text},
            {"OZELKOD", FieldType::Text},
            {"BIRIM", FieldType::Text},
            {"STOKHAR_MIKTAR", FieldType::Double},
            {"STOKHAR_TLBIRIMFIYATI", FieldType::Double},
            {"STOKHAR_TLTUTAR", FieldType::Double},
            {"STOKHAR_INDIRIM1", FieldType::Double},
            {"STOKHAR_INDIRIM2", FieldType::Double},
            {"KDV", FieldType::Double},
            {"STOKHAR_TOPLAMINDIRIM", FieldType::Double},
            {"STOKHAR_TOPLAMMASRAF", FieldType::Double},
            {"STOKHAR_NETTLBIRIMFIYATI", FieldType::Double},
            {"STOKHAR_NETTLTUTAR", FieldType::Double},
            {"STOKHAR_TLVERGI", FieldType::Double},
            {"SATIRACIKLMASI", FieldType::Text},
            {"IRSALIYEEVRAKNO", FieldType::Text},
            {"STOKHAR_IRSTARIHI", FieldType::Date},
            {"IRSALIYETIP2", FieldType::Text},
            {"SIPARISEVRAKNO", FieldType::Text},
            {"SIPARISTARIHI", FieldType::Date},
            {"KUR_KURSIMGE", FieldType::Text},
            {"STOKHAR_KURTL", FieldType::Double},
        });
        // The join together with CARINO and TUR IN (1, 2) is what makes a movement of another
        // account, or one that is no invoice, return no rows. Lines come in their SIRANO order.
        QSqlQuery q = Storage::run(
            db,
            QStringLiteral("SELECT h.IDNO, h.CARINO, h.TARIH, h.SAAT, h.TUR, h.EVRAKNO, h.SATICIADI, h.VADE,"
                           " f.OEMNO, f.BARKOD, f.STOKADI, f.FINISHKOD, f.MARKA, f.MODEL, f.ANAGRUP, f.OZELKOD,"
                           " f.BIRIM, f.MIKTAR, f.BIRIMFIYAT, f.INDIRIM1, f.INDIRIM2, f.MASRAF, f.KDV, f.ACIKLAMA,"
                           " f.IRSALIYENO, f.SIPARISNO, f.SIPARISTARIHI"
                           " FROM fatura_satirlari f JOIN cari_hareketler h ON h.IDNO = f.IDNO"
                           " WHERE h.IDNO = ? AND h.CARINO = ? AND h.TUR IN (1, 2) ORDER BY f.SIRANO"),
            {idno, carino});
        while (q.next()) {
            // Only the amounts go into the line. faturaSatiri and faturaSatirTutarlari then give
            // its gross, discount, net and VAT amounts, which fill the TLTUTAR, TOPLAMINDIRIM,
            // NETTLTUTAR and TLVERGI columns.
            InvoiceLine line;
            line.quantity = q.value(17).toDouble();
            line.unitPrice = q.value(18).toDouble();
            line.discount1 = q.value(19).toDouble();
            line.discount2 = q.value(20).toDouble();
            line.expense = q.value(21).toDouble();
            line.vat = q.value(22).toDouble();
            const FaturaSatirTutarlari m = faturaSatirTutarlari(faturaSatiri(line));
            const QString kind = movementKindName(static_cast<MovementKind>(q.value(4).toInt()));
            // Values follow the 37 columns by query index. EVRAKNO (index 5) fills both EVRAKNO
            // and BELGENO, the expense goes to TOPLAMMASRAF unchanged, and the net unit price is
            // the net amount divided by the quantity, rounded by IkiHaneYuvarla. A delivery-note
            // date and kind are given only when the line has a delivery-note number, and that date
            // is the invoice movement's own date. The currency is the fixed text TL with rate 1.0.
            t.rows.append({q.value(0).toInt(),
                           q.value(1).toInt(),
                           storedDay(q.value(2)),
                           q.value(3).toString(),
                           kind,
                           q.value(5).toString(),
                           q.value(5).toString(),
                           q.value(6).toString(),
                           q.value(7).toInt(),
                           q.value(8).toString(),
                           q.value(9).toString(),
                           q.value(10).toString(),
                           q.value(11).toString(),
                           q.value(12).toString(),
                           q.value(13).toString(),
                           q.value(14).toString(),
                           q.value(15).toString(),
                           q.value(16).toString(),
                           line.quantity,
                           line.unitPrice,
                           m.tutar,
                           line.discount1,
                           line.discount2,
                           line.vat,
                           m.indirim,
                           line.expense,
                           IkiHaneYuvarla(m.net / line.quantity),
                           m.net,
                           m.vergi,
                           q.value(23).toString(),
                           q.value(24).toString(),
                           q.value(24).toString().isEmpty() ? QVariant() : storedDay(q.value(2)),
                           q.value(24).toString().isEmpty() ? QString() : QStringLiteral("Satış İrsaliyesi"),
                           q.value(25).toString(),
                           storedDay(q.value(26)),
                           QStringLiteral("TL"),
                           1.0});
        }
        return MethodAnswer{tableAnswer(t)};
    });
}

// One row of invoice totals, as the lines add up: gross, discounts, net (MATRAH), VAT, total.
// No row for a movement that is no invoice.
MethodAnswer FaturaAltGetir(const CallContext& call)
{
    // Only the movement number is taken; unlike FaturaGetir, the account is not checked here.
    const qint32 idno = call.int32(0);
    return call.storage().read([&](QSqlDatabase& db) {
        Table t;
        t.columns = columnsOf({{"IDNO", FieldType::Int32},
                               {"TOPLAM", FieldType::Double},
                               {"TOPLAMINDIRIM", FieldType::Double},
                               {"TOPLAMMASRAF", FieldType::Double},
                               {"MATRAH", FieldType::Double},
                               {"KDVTUTAR", FieldType::Double},
                               {"KDVDAHIL", FieldType::Double}});
        // The totals row is appended even when no lines are found. Without this check, any IDNO,
        // including one that is no invoice, would get a row.
        if (!Storage::run(db, QStringLiteral("SELECT 1 FROM cari_hareketler WHERE IDNO = ? AND TUR IN (1, 2)"), {idno})
                 .next())
            return MethodAnswer{tableAnswer(t)};
        QSqlQuery q = Storage::run(db,
                                   QStringLiteral("SELECT MIKTAR, BIRIMFIYAT, INDIRIM1, INDIRIM2, MASRAF, KDV"
                                                  " FROM fatura_satirlari WHERE IDNO = ? ORDER BY SIRANO"),
                                   {idno});
        // Values are given in the statement's column order (quantity, price, two discounts,
        // expense, VAT). The brace initialisation assigns them to FaturaSatiri's members in their
        // declared order.
        QVector<FaturaSatiri> lines;
        while (q.next())
            lines.append({q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toDouble(),
                          q.value(4).toDouble(), q.value(5).toDouble()});
        const SiparisToplamlari sum = faturaToplamlari(lines);
        // An invoice movement with no lines still gets this single row, holding faturaToplamlari's
        // totals for an empty list.
        t.rows.append({idno, sum.toplam, sum.indirim, sum.masraf, sum.net, sum.vergi, sum.kdvDahil});
        return MethodAnswer{tableAnswer(t)};
    });
}

// Entries of a collection or payment; column names as the collection window shows them.
MethodAnswer Tahsilat(const CallContext& call)
{
    const qint32 idno = call.int32(0);
    return call.storage().read([&](QSqlDatabase& db) {
        // Only TUR 3 and 4 pass the filter, so 4 is named Tediye and 3 Tahsilat. KurTL is the
        // constant 1.0 and Döviz Tutar repeats t.TUTAR.
        QSqlQuery q = Storage::run(
            db,
            QStringLiteral("SELECT h.TARIH, CASE h.TUR WHEN 4 THEN 'Tediye' ELSE 'Tahsilat' END, t.CINS, t.VADE,"
                           " t.TUTAR, t.ACIKLAMA, h.EVRAKNO, t.REF, h.SAAT, h.KUR, 1.0, t.TUTAR"
                           " FROM tahsilat_satirlari t JOIN cari_hareketler h ON h.IDNO = t.IDNO"
                           " WHERE h.IDNO = ? AND h.TUR IN (3, 4) ORDER BY t.SIRANO"),
            {idno});
        // tableFrom reads columns by position, so these twelve names must stay in the order of the
        // SELECT list. Tarih and Vade pass through storedDay and become day numbers, or null for a
        // text that is neither a day nor a time.
        return MethodAnswer{tableAnswer(tableFrom(q, {{QStringLiteral("Tarih"), FieldType::Date},
                                                      {QStringLiteral("Türü"), FieldType::Text},
                                                      {QStringLiteral("Cins"), FieldType::Text},
                                                      {QStringLiteral("Vade"), FieldType::Date},
                                                      {QStringLiteral("Tutar"), FieldType::Double},
                                                      {QStringLiteral("Açıklama"), FieldType::Text},
                                                      {QStringLiteral("EvrakNo"), FieldType::Text},
                                                      {QStringLiteral("Ref"), FieldType::Text},
                                                      {QStringLiteral("Saat"), FieldType::Text},
                                                      {QStringLiteral("Kur"), FieldType::Text},
                                                      {QStringLiteral("KurTL"), FieldType::Double},
                                                      {QStringLiteral("Döviz Tutar"), FieldType::Double}}))};
    });
}

} // namespace

void addStatementMethods(MethodTable& table)
{
    table.add(QStringLiteral("CariEkstreVer"), CariEkstreVer);
    table.add(QStringLiteral("FaturaGetir"), FaturaGetir);
    table.add(QStringLiteral("FaturaAltGetir"), FaturaAltGetir);
    table.add(QStringLiteral("Tahsilat"), Tahsilat);
}

} // namespace velmora::server
