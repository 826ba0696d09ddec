/*
 * Serves the ordering calls: stock search, stock pictures, the customer's basket, the delivery and
 * cargo lists, and saving an order. Each method reads its arguments by position from the
 * CallContext and does its database work inside a storage read or write callback. SepetEkle2 fixes
 * a basket line's prices when the line is added. SiparisKaydet later copies those prices into
 * order lines and deletes the basket lines it used. Basket deletions are logged in
 * sepet_silinenler. addOrderingMethods binds every method to the name clients call it by.
 */
#include "ordering_methods.h"

#include "caller.h"
#include "method_table.h"
#include "result_table.h"
#include "server/db/ordering_data.h"
#include "server/db/storage.h"
#include "server/search/stock_search.h"

#include "records/kayitlar.h"
#include "rules/number_format.h"
#include "rules/siparis_kurallari.h"
#include "wire/table.h"
#include "wire/wire_codec.h"

#include <QJsonArray>

#include <cmath>
#include <iterator>
#include <string_view>

namespace velmora::server {

namespace {

// The largest quantity one basket line may hold.
constexpr double kMaxQuantity = 1000000;

// Search for the session's customer: a dealer's own account, the account a representative chose
// (list prices while he has chosen none).
MethodAnswer StokAraVelmora2(const CallContext& call)
{
    // The caller is taken from argument 1 and the search text from argument 0.
    const Caller caller = callerOf(call, 1);
    const QString text = call.text(0);
    // The search writes its encoded answer itself, and those bytes go back as the answer's body
    // with a null value.
    QByteArray written = call.storage().read([&](QSqlDatabase& db) { return searchStock(db, text, caller.account()); });
    return CallAnswer{QJsonValue::Null, {}, std::move(written)};
}

// Sends the picture stored for the stock number in argument 0, as a stream with its byte count. A
// stock without a picture gets an empty stream and a count of 0.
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
// The number of columns unfolded one by one at compile time when writing each basket row.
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
    // Runs at compile time in constant expressions. The position in kBasketRead is the statement's
    // column, so "MIKTAR" gives 6 and "KALAN" gives 26.
    for (size_t i = 0; i < std::size(kBasketRead); ++i)
        if (kBasketRead[i] == name)
            return int(i);
    return -1;
}

// Streams the basket of the account in argument 0 straight into JSON bytes, without building a
// Table. Cells are read from the query, fixed, or worked out per line.
MethodAnswer SepetVer2(const CallContext& call)
{
    const qint32 account = call.int32(0);
    // Built once, on the first call, from the fixed column list.
    static const json::TableWriter::Head head = headOf(kBasketColumns);
    // The statement reads the 27 kBasketRead columns, then TARIH at 27 and IND1 to IND4 from 28.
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
            // An unknown account still gets a complete table with its columns and no rows.
            Rows c =
                Storage::rows(db, QStringLiteral("SELECT CARIKOD, CARIADI FROM cariler WHERE CARINO = ?"), {account});
            if (!c.next()) {
                out.finish(); // no such account, so no lines
                return;
            }
            // Kept as ready JSON strings, so each row copies the same bytes without encoding them
            // again.
            json::writeUtf8String(accountCode, c.text(0));
            json::writeUtf8String(accountName, c.text(1));
        }
        // The inner join to stoklar leaves out basket lines whose stock row is gone. ORDER BY
        // SIRANO gives the lines in the order they were added.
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
        // Positions fixed at compile time from the column names.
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
            // Works the amount, discount, VAT and net from the price the line keeps, not from the
            // stock's price now.
            const SatirTutarlari money = satirTutarlari(lineQuantity, lineUnitPrice, lineNetUnitPrice, lineVat);
            const Discounts d{r.real(discount), r.real(discount + 1), r.real(discount + 2), r.real(discount + 3)};
            // The line's stored time feeds VERILISTARIHI, TARIH and SAAT. A time without a
            // readable day gives JSON null for both dates.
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
                    // A basket line belongs to no order yet, so it has no order number or note.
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
                    // IDNO also carries the basket line's number.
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
                    // Any column not handled above is copied from the statement column of the same
                    // name. A column that is neither read nor handled stops the build through the
                    // static_assert.
                    constexpr int source = basketRead(name);
                    static_assert(source >= 0, "basket column neither read nor written");
                    copyCell<kBasketColumns[c].second>(out, r, source);
                }
            };
            // Writes columns 0 to N-1 in order, so each row's cells match the head built from the
            // same list.
            const auto cells = [&]<int... c>(std::integer_sequence<int, c...>)
            {
                (cell(std::integral_constant<int, c>{}), ...);
            };
            cells(std::make_integer_sequence<int, kBasketColumnCount>{});
            out.endRow();
        }
        // Closes the table after the last row. It also runs when the basket is empty.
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
    // The user from argument 0 is recorded as the line's giver. The account, stock and quantity
    // come from arguments 1, 2 and 5.
    const Caller caller = callerOf(call, 0);
    const qint32 account = call.int32(1);
    const qint32 stockNo = call.int32(2);
    const double quantity = call.number(5);
    const qint32 result = call.storage().write([&](QSqlDatabase& db) {
        // Gives 0 before touching the basket.
        if (account <= 0 || !validQuantity(quantity))
            return 0;
        QSqlQuery line = Storage::run(
            db, QStringLiteral("SELECT SIRANO, MIKTAR FROM sepet WHERE CARINO = ? AND STOKNO = ?"), {account, stockNo});
        // One line per account and stock: the same item adds to the quantity and keeps the line's
        // original prices.
        if (line.next()) {
            const double total = line.value(1).toDouble() + quantity;
            // The sum is checked too. With 999990 in the basket, adding 20 gives 1000010, so the
            // line stays as it was and the answer is 0.
            if (!validQuantity(total))
                return 0;
            Storage::run(db, QStringLiteral("UPDATE sepet SET MIKTAR = ? WHERE SIRANO = ?"), {total, line.value(0)});
            return 1;
        }
        // Discounts are the account's for the item's brand, else its general ones (MARKANO 0),
        // else 0. Only active stock is found, so an unknown or inactive item gives 0.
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
        // The price, discounts, net, VAT and campaign flag are fixed here. Later calls read them
        // from the line and do not price the item again.
        Storage::run(
            db,
            QStringLiteral("INSERT INTO sepet (CARINO, STOKNO, BARKOD, STOKADI, MIKTAR, BIRIMFIYAT, IND1, IND2,"
                           " IND3, IND4, NETBIRIMFIYAT, KDV, KAMPANYA, VERENSIRANO, TARIH)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {account, stockNo, item.value(0), item.value(1), quantity, p.list, p.discounts.ind1, p.discounts.ind2,
             p.discounts.ind3, p.discounts.ind4, p.net, vat, p.campaign ? 1 : 0, caller.user.user, now()});
        return 1;
    });
    return CallAnswer{result, {}};
}

// Sets the quantity of one line of the customer's basket; the line keeps its prices.
MethodAnswer SepetGuncelle2(const CallContext& call)
{
    // The account and quantity come from arguments 1 and 5, and the line from argument 10.
    callerOf(call, 0);
    const qint32 account = call.int32(1);
    const double quantity = call.number(5);
    const qint32 lineNo = call.int32(10);
    const qint32 result = call.storage().write([&](QSqlDatabase& db) {
        if (account <= 0 || !validQuantity(quantity))
            return 0;
        // The account condition means a line number from another account changes nothing, and the
        // answer is then 0.
        QSqlQuery q = Storage::run(db, QStringLiteral("UPDATE sepet SET MIKTAR = ? WHERE SIRANO = ? AND CARINO = ?"),
                                   {quantity, lineNo, account});
        return q.numRowsAffected() == 1 ? 1 : 0;
    });
    return CallAnswer{result, {}};
}

// Removes one line of the session's customer's basket and notes it with the client's description.
MethodAnswer SepetSatirSil(const CallContext& call)
{
    // The account is the session's chosen customer, not a call argument, so no other basket can be
    // reached.
    const Caller caller = callerOf(call, 0);
    const qint32 lineNo = call.int32(1);
    const QString description = call.text(2);
    const qint32 result = call.storage().write([&](QSqlDatabase& db) {
        // With no customer chosen, nothing is deleted.
        if (caller.record.FCARINO <= 0)
            return 0;
        QSqlQuery q = Storage::run(db, QStringLiteral("DELETE FROM sepet WHERE SIRANO = ? AND CARINO = ?"),
                                   {lineNo, caller.record.FCARINO});
        // The log row is written only when exactly one line was deleted.
        if (q.numRowsAffected() != 1)
            return 0;
        Storage::run(db,
                     QStringLiteral("INSERT INTO sepet_silinenler (SEPETSIRANO, CARINO, ACIKLAMA, SILENSIRANO, ZAMAN)"
                                    " VALUES (?, ?, ?, ?, ?)"),
                     {lineNo, caller.record.FCARINO, description, caller.user.user, now()});
        return 1;
    });
    return CallAnswer{result, {}};
}

// Empties the session's customer's basket.
MethodAnswer SepetHepsiniSil(const CallContext& call)
{
    // Every basket line is logged, with barcode-name as its description, before it is deleted. In
    // the other order there would be nothing left to copy. The answer is 1 even for an empty
    // basket.
    const Caller caller = callerOf(call, 0);
    const qint32 result = call.storage().write([&](QSqlDatabase& db) {
        if (caller.record.FCARINO <= 0)
            return 0;
        Storage::run(
            db,
            QStringLiteral("INSERT INTO sepet_silinenler (SEPETSIRANO, CARINO, ACIKLAMA, SILENSIRANO, ZAMAN)"
                           " SELECT SIRANO, CARINO, BARKOD || '-' || STOKADI, ?, ? FROM sepet WHERE CARINO = ?"),
            {caller.user.user, now(), caller.record.FCARINO});
        Storage::run(db, QStringLiteral("DELETE FROM sepet WHERE CARINO = ?"), {caller.record.FCARINO});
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
    // Other values are refused before storage is touched.
    if (selected != 0 && selected != 1)
        throw CallError::badRequest(
            QStringLiteral("TServerMethods1.SepetSecimGuncelle: seçim (secim) 0 ya da 1 olmalı, %1 geldi")
                .arg(selected));
    call.storage().write([&](QSqlDatabase& db) {
        // The update has no account condition. An unknown line changes nothing, and the answer is
        // the same null either way.
        Storage::run(db, QStringLiteral("UPDATE sepet SET SEC = ? WHERE SIRANO = ?"), {selected, lineNo});
    });
    return CallAnswer{QJsonValue::Null, {}};
}

// --- Delivery, cargo and the order ------------------------------------------------------------

CallAnswer codeList(Storage& storage, const QString& tableName)
{
    // Lists KOD and ADI of a code table in SIRA, then KOD, order. The table name goes into the
    // statement text because a placeholder cannot stand for a table name. Both callers pass fixed
    // names.
    ResultTable b;
    b.column(QStringLiteral("KOD"), FieldType::Int32);
    b.column(QStringLiteral("ADI"), FieldType::Text);
    storage.read([&](QSqlDatabase& db) {
        QSqlQuery q = Storage::run(db, QStringLiteral("SELECT KOD, ADI FROM %1 ORDER BY SIRA, KOD").arg(tableName));
        b.appendRows(q);
    });
    return tableAnswer(b.table());
}

// Delivery kinds for the order form.
MethodAnswer TeslimVer(const CallContext& call)
{
    return codeList(call.storage(), QStringLiteral("teslim_sekilleri"));
}

// Cargo kinds for the order form.
MethodAnswer KargoVer(const CallContext& call)
{
    return codeList(call.storage(), QStringLiteral("kargo_turleri"));
}

// Active companies that carry the cargo kind in argument 0, in that kind's SIRA order and then by
// name. UYARI goes along with each.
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
    // Argument 5 is not read. The message is saved as the order's note.
    const Caller caller = callerOf(call, 0);
    const qint32 account = call.int32(1);
    const qint32 delivery = call.int32(2);
    const qint32 cargoKind = call.int32(3);
    const QString message = call.text(4);
    const qint32 company = call.int32(6);
    const bool saved = call.storage().write([&](QSqlDatabase& db) {
        if (account <= 0)
            return false;
        // The delivery code must exist, and the company must carry the cargo kind and be active.
        // An unknown cargo kind has no such link, so it fails here too.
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
        // All selected lines are collected first. The select is then finished before the inserts
        // and deletes that change sepet.
        QVector<QVariantList> selected;
        while (lines.next()) {
            QVariantList line;
            for (int i = 0; i < 14; ++i)
                line << lines.value(i);
            selected << line;
        }
        lines.finish();
        // Nothing selected means no order row is created.
        if (selected.isEmpty())
            return false;

        // The order starts at status 0. Its seller is copied from the account.
        QSqlQuery inserted =
            Storage::run(db,
                         QStringLiteral("INSERT INTO siparisler (CARINO, TARIH, DURUM, TESLIMID, KARGOID, KARGOFIRMAID,"
                                        " ACIKLAMA, VERENSIRANO, SATICINO) VALUES (?, ?, 0, ?, ?, ?, ?, ?,"
                                        " (SELECT SATICINO FROM cariler WHERE CARINO = ?)) RETURNING IDNO"),
                         {account, now(), delivery, cargoKind, company, message, caller.user.user, account});
        // Throwing rather than returning false lets the write fail as a whole.
        if (!inserted.next())
            throw StorageError(QStringLiteral("Siparişin numarası okunamadı"));
        const qint32 order = inserted.value(0).toInt();
        inserted.finish();
        // The order number is W plus IDNO padded to six digits: 42 gives W000042, and 1234567
        // gives W1234567 unpadded.
        Storage::run(db, QStringLiteral("UPDATE siparisler SET SIPARISNO = ? WHERE IDNO = ?"),
                     {QStringLiteral("W%1").arg(order, 6, 10, QLatin1Char('0')), order});
        // Line numbers run from 1 in basket line order.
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
            // Each basket line is deleted once it has been copied, so it cannot be ordered twice.
            Storage::run(db, QStringLiteral("DELETE FROM sepet WHERE SIRANO = ?"), {l.at(0)});
        }
        return true;
    });
    return CallAnswer{saved, {}};
}

} // namespace

// Binds every ordering method to its wire name. Clients call the methods by these exact strings.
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
