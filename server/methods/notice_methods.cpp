/*
 * Serves the notice-side remote methods: new and campaign stock lists priced for an account,
 * announcements, the file list and file download, the ticker text, the newest banner, and one
 * summary row for the client's tabs. Most handlers query inside storage().read and return either a
 * table through tableAnswer or a StreamAnswer of bytes plus outputs. The stock filters and the
 * announcement filter are shared between the lists and the counts in BalonGetir, so changing a
 * filter changes both. addNoticeMethods registers the eight handlers in one MethodTable.
 */
#include "history_methods.h"

#include "caller.h"
#include "method_table.h"
#include "order_lines.h"
#include "result_table.h"
#include "server/db/ordering_data.h"
#include "server/db/storage.h"

#include "rules/dosya_kurallari.h"

#include <QSqlQuery>

namespace velmora::server {

namespace {

// --- Stock lists ---------------------------------------------------------------------------

enum class StockList { New, Campaign };

// The stock rows of the new-stock or campaign list with this account's prices: list price less
// the account's discounts for the brand (or its general ones), or the campaign price as it is.
const QString kStockFrom = QStringLiteral(" FROM stoklar s LEFT JOIN markalar m ON m.MARKANO = s.MARKANO"
                                          " LEFT JOIN cari_iskontolari d ON d.CARINO = ? AND d.MARKANO = s.MARKANO"
                                          " LEFT JOIN cari_iskontolari g ON g.CARINO = ? AND g.MARKANO = 0"
                                          " LEFT JOIN stok_resimleri r ON r.STOKNO = s.STOKNO"
                                          " WHERE s.AKTIF = 1 AND ");

// Both stockList and stockCount append this filter after "WHERE s.AKTIF = 1 AND ", so a list and
// its count in BalonGetir select stock the same way; a campaign item is one with a positive
// campaign price.
QString stockCondition(StockList list)
{
    return list == StockList::New ? QStringLiteral("s.YENI = 1") : QStringLiteral("s.KAMPFIYAT > 0");
}

// Campaign stock is not offered to users of type 4.
bool listOffered(StockList list, qint32 userType)
{
    return list == StockList::New || userType != 4;
}

Table stockList(QSqlDatabase& db, qint32 carino, StockList list)
{
    Table t;
    // The 35 columns must stay in the order the row below is built: 19 copied values, then 16
    // values from the price and stock fields.
    t.columns = columnsOf({
        {"STOK_STOKNO", FieldType::Int32},
        {"BARKOD", FieldType::Text},
        {"BARKOD_BARKODNO", FieldType::Text},
        {"OEM1", FieldType::Text},
        {"OEM2", FieldType::Text},
        {"OEM3", FieldType::Text},
        {"OEM4", FieldType::Text},
        {"OEMNO", FieldType::Text},
        {"ADI", FieldType::Text},
        {"DIGERADI", FieldType::Text},
        {"FINISHKOD", FieldType::Text},
        {"URETICIKODU", FieldType::Text},
        {"DPKOD", FieldType::Text},
        {"PKOD", FieldType::Text},
        {"MARKA", FieldType::Text},
        {"MODEL", FieldType::Text},
        {"ANAGRUP", FieldType::Text},
        {"OZELKOD", FieldType::Text},
        {"BIRIM", FieldType::Text},
        {"KDV", FieldType::Double},
        {"RESIM", FieldType::Int32},
        {"DURUM", FieldType::Int32},
        {"KALAN", FieldType::Double},
        {"ALINANSIPARIS", FieldType::Double},
        {"VERILENSIPARIS", FieldType::Double},
        {"LISTEFIYAT1", FieldType::Double},
        {"ESKIFIYAT", FieldType::Double},
        {"KAMPFIYAT", FieldType::Double},
        {"FIYAT", FieldType::Double},
        {"Y", FieldType::Int32},
        {"K", FieldType::Int32},
        {"INDIRIM", FieldType::Double},
        {"INDIRIMYAZI", FieldType::Text},
        {"NETFIYAT", FieldType::Double},
        {"KDVDAHIL", FieldType::Double},
    });
    // The two carino bindings fill the brand discount join and the general (MARKANO 0) discount
    // join; each discount takes the brand row's value, then the general row's, then 0, column by
    // column, so a brand row with IND2 null still takes the general IND2. ALINANSIPARIS is the
    // undelivered quantity on lines of orders whose state is below 5, or 0 when there are none.
    // Newest stock comes first, with ties broken by higher STOKNO.
    QSqlQuery q = Storage::run(
        db,
        QStringLiteral("SELECT s.STOKNO, s.BARKOD, s.BARKODNO, s.OEM1, s.OEM2, s.OEM3, s.OEM4, s.OEMNO, s.ADI,"
                       " s.DIGERADI, s.FINISHKOD, s.URETICIKODU, s.DPKOD, s.PKOD, COALESCE(m.ADI, ''), s.MODEL,"
                       " s.ANAGRUP, s.OZELKOD, s.BIRIM, s.KDV, r.STOKNO IS NOT NULL, s.DURUM, s.KALAN,"
                       " (SELECT COALESCE(SUM(x.MIKTAR - x.TESLIMMIKTAR), 0) FROM siparis_satirlari x JOIN siparisler y"
                       "  ON y.IDNO = x.IDNO WHERE x.STOKNO = s.STOKNO AND y.DURUM < 5),"
                       " s.VERILENSIPARIS, s.LISTEFIYAT, s.KAMPFIYAT, s.YENI,"
                       " COALESCE(d.IND1, g.IND1, 0), COALESCE(d.IND2, g.IND2, 0), COALESCE(d.IND3, g.IND3, 0),"
                       " COALESCE(d.IND4, g.IND4, 0)") +
            kStockFrom + stockCondition(list) + QStringLiteral(" ORDER BY s.EKLENMETARIHI DESC, s.STOKNO DESC"),
        {carino, carino});
    while (q.next()) {
        // Indices follow the SELECT: 19 KDV, 20 image present, 21 DURUM, 22 KALAN, 23 received
        // orders, 24 given orders, 25 list price, 26 campaign price, 27 YENI, and 28 to 31 the
        // four discounts.
        const double listPrice = q.value(25).toDouble();
        const double campaign = q.value(26).toDouble();
        const double vat = q.value(19).toDouble();
        const double i1 = q.value(28).toDouble(), i2 = q.value(29).toDouble(), i3 = q.value(30).toDouble(),
                     i4 = q.value(31).toDouble();
        // The Price built from list price, campaign price, VAT and the four discounts supplies the
        // campaign flag, the net and VAT-inclusive prices and the label; only its first discount
        // goes to INDIRIM.
        const Price price = priceFor(listPrice, campaign, vat, {i1, i2, i3, i4});
        const bool onCampaign = price.campaign;
        const double net = price.net;
        const double discount = price.discounts.ind1;
        const QString discountLabel = price.discountText;
        QVector<QVariant> row;
        // The first 19 SELECT columns map one to one onto STOK_STOKNO through BIRIM; only the
        // stock number is sent as an integer and the rest go as text.
        for (int i = 0; i < 19; ++i)
            row.append(i == 0 ? QVariant(q.value(0).toInt()) : QVariant(q.value(i).toString()));
        // ESKIFIYAT repeats the list price, KAMPFIYAT carries the computed net only when the
        // campaign applies and 0 otherwise, and FIYAT and NETFIYAT both hold the net; e.g. a
        // campaign row gets the net in KAMPFIYAT, FIYAT and NETFIYAT and 1 in K.
        row << vat << (q.value(20).toBool() ? 1 : 0) << q.value(21).toInt() << q.value(22).toDouble()
            << q.value(23).toDouble() << q.value(24).toDouble() << listPrice << listPrice << (onCampaign ? net : 0.0)
            << net << q.value(27).toInt() << (onCampaign ? 1 : 0) << discount << discountLabel << net << price.withVat;
        t.rows.append(row);
    }
    return t;
}

int stockCount(QSqlDatabase& db, StockList list)
{
    QSqlQuery q = Storage::run(db, QStringLiteral("SELECT COUNT(*) FROM stoklar s WHERE s.AKTIF = 1 AND ") +
                                       stockCondition(list));
    return q.next() ? q.value(0).toInt() : 0;
}

MethodAnswer YenilerVer2(const CallContext& call)
{
    // The account number only selects the discount rows; the list is the same new stock for every
    // account.
    const qint32 carino = call.int32(0);
    return call.storage().read(
        [&](QSqlDatabase& db) { return MethodAnswer{tableAnswer(stockList(db, carino, StockList::New))}; });
}

// The second parameter is the user type, not a representative number.
MethodAnswer KampanyaliVer2(const CallContext& call)
{
    const qint32 carino = call.int32(0);
    const qint32 userType = call.int32(1);
    return call.storage().read([&](QSqlDatabase& db) {
        // The list is queried even for a refused user type and then emptied, so the answer keeps
        // its 35 columns with no rows; e.g. user type 4 gets an empty table, while type 1 gets the
        // full list.
        Table t = stockList(db, carino, StockList::Campaign);
        if (!listOffered(StockList::Campaign, userType))
            t.rows.clear();
        return MethodAnswer{tableAnswer(t)};
    });
}

// --- Announcements, files, notices ---------------------------------------------------------

const QString kActiveAnnouncements = QStringLiteral(" FROM duyurular WHERE AKTIF = 1");

MethodAnswer DuyuruVer(const CallContext& call)
{
    return call.storage().read([&](QSqlDatabase& db) {
        // The shared active filter keeps this list in step with the announcement count in
        // BalonGetir; rows come by newest date, then higher SIRANO.
        QSqlQuery q = Storage::run(db, QStringLiteral("SELECT SIRANO, TARIH, BASLIK, DUYURU") + kActiveAnnouncements +
                                           QStringLiteral(" ORDER BY TARIH DESC, SIRANO DESC"));
        return MethodAnswer{tableAnswer(tableFrom(q, columnsOf({{"SIRANO", FieldType::Int32},
                                                                {"TARIH", FieldType::Date},
                                                                {"BASLIK", FieldType::Text},
                                                                {"DUYURU", FieldType::Text}})))};
    });
}

MethodAnswer DosyaListesi2(const CallContext& call)
{
    return call.storage().read([&](QSqlDatabase& db) {
        Table t;
        t.columns = columnsOf({{"SIRANO", FieldType::Int32},
                               {"TUR", FieldType::Int32},
                               {"ACIKLAMA", FieldType::Text},
                               {"DOSYAYOL", FieldType::Text},
                               {"ILERI", FieldType::Int32},
                               {"BOYUT", FieldType::Int64},
                               {"TARIH", FieldType::Date}});
        // The SELECT order differs from the column order: the file name feeds TUR through
        // dosyaTuru and DOSYAYOL as it is, length(ICERIK) gives the size without fetching the
        // contents, ILERI is always 0, and TARIH is the day taken from ZAMAN via storedDay.
        QSqlQuery q = Storage::run(db, QStringLiteral("SELECT SIRANO, ACIKLAMA, DOSYAADI, length(ICERIK), ZAMAN"
                                                      " FROM dosyalar ORDER BY SIRANO"));
        while (q.next()) {
            t.rows.append({q.value(0).toInt(), dosyaTuru(q.value(2).toString()), q.value(1).toString(),
                           q.value(2).toString(), 0, q.value(3).toLongLong(), storedDay(q.value(4))});
        }
        return MethodAnswer{tableAnswer(t)};
    });
}

MethodAnswer BelgeIndir(const CallContext& call)
{
    const qint32 sirano = call.int32(0);
    return call.storage().read([&](QSqlDatabase& db) {
        QSqlQuery q =
            Storage::run(db, QStringLiteral("SELECT DOSYAADI, ICERIK FROM dosyalar WHERE SIRANO = ?"), {sirano});
        // An unknown SIRANO is a 404 NotFound rather than an empty stream.
        if (!q.next())
            throw CallError(404, QStringLiteral("NotFound"), QStringLiteral("Belge bulunamadı: %1").arg(sirano));
        const QByteArray bytes = q.value(1).toByteArray();
        // The outputs are the byte count and then the file name, the order in which checkAnswer
        // compares them with the declared outputs.
        return MethodAnswer{StreamAnswer{bytes, {qint64(bytes.size()), q.value(0).toString()}}};
    });
}

MethodAnswer KayanYaziGetir(const CallContext& call)
{
    // The stored ticker setting is the whole result, with no outputs; this handler calls setting()
    // directly instead of going through read.
    return CallAnswer{call.storage().setting(QStringLiteral("kayan_yazi")), {}};
}

// The newest banner; size 0 and no bytes when none is stored.
MethodAnswer BannerResimVer(const CallContext& call)
{
    return call.storage().read([&](QSqlDatabase& db) {
        QSqlQuery q = Storage::run(db, QStringLiteral("SELECT ICERIK FROM bannerlar ORDER BY SIRANO DESC LIMIT 1"));
        const QByteArray bytes = q.next() ? q.value(0).toByteArray() : QByteArray();
        return MethodAnswer{StreamAnswer{bytes, {qint64(bytes.size())}}};
    });
}

// Open balance lines of an account, the same lines BakiyelerVer2 lists.
double openBalance(QSqlDatabase& db, qint32 carino)
{
    // For each line, a deleted balance change counts as 0, a recorded KALAN replaces the
    // remainder, and otherwise MIKTAR less TESLIMMIKTAR counts when it is positive. E.g. 10
    // ordered, 4 delivered and no change row gives 6; a change row with KALAN 2 gives 2; one
    // marked SILINDI gives 0. The rest of the WHERE comes from kOpenBalance, and no matching lines
    // gives 0.
    QSqlQuery q = Storage::run(
        db,
        QStringLiteral("SELECT COALESCE(SUM(CASE WHEN b.SILINDI = 1 THEN 0 WHEN b.KALAN IS NOT NULL THEN b.KALAN"
                       " WHEN l.MIKTAR > l.TESLIMMIKTAR THEN l.MIKTAR - l.TESLIMMIKTAR ELSE 0 END), 0)"
                       " FROM siparis_satirlari l JOIN siparisler o ON o.IDNO = l.IDNO"
                       " LEFT JOIN bakiye_degisiklikleri b ON b.SIRANO = l.SIRANO WHERE o.CARINO = ? AND") +
            kOpenBalance,
        {carino});
    return q.next() ? q.value(0).toDouble() : 0;
}

// One row with what the tabs show: basket lines, new stock, campaign stock, announcements
// and the remaining balance quantity of the account in the session.
MethodAnswer BalonGetir(const CallContext& call)
{
    // The account comes from callerOf on parameter 0 rather than straight from the parameter, and
    // the campaign count uses the caller's user type.
    const Caller caller = callerOf(call, 0);
    return call.storage().read([&](QSqlDatabase& db) {
        const qint32 carino = caller.account();
        QSqlQuery basket = Storage::run(db, QStringLiteral("SELECT COUNT(*) FROM sepet WHERE CARINO = ?"), {carino});
        const int basketLines = basket.next() ? basket.value(0).toInt() : 0;
        // Each count query is finished before the next one runs on the same connection, which
        // releases its result set.
        basket.finish();
        QSqlQuery news = Storage::run(db, QStringLiteral("SELECT COUNT(*)") + kActiveAnnouncements);
        const int announcements = news.next() ? news.value(0).toInt() : 0;
        news.finish();
        Table t;
        t.columns = columnsOf({{"SEPET", FieldType::Int32},
                               {"YENI", FieldType::Int32},
                               {"KAMPANYA", FieldType::Int32},
                               {"DUYURU", FieldType::Int32},
                               {"BAKIYE", FieldType::Double}});
        // The values follow the five columns: the campaign count is 0 for a user type that
        // KampanyaliVer2 would refuse, and the balance is summed only for an account number above
        // 0.
        t.rows.append({basketLines, stockCount(db, StockList::New),
                       listOffered(StockList::Campaign, caller.user.type) ? stockCount(db, StockList::Campaign) : 0,
                       announcements, carino > 0 ? openBalance(db, carino) : 0.0});
        return MethodAnswer{tableAnswer(t)};
    });
}

} // namespace

// Each name must be in the catalogue and not yet in the table, or add throws std::logic_error, so
// this runs once per table.
void addNoticeMethods(MethodTable& table)
{
    table.add(QStringLiteral("YenilerVer2"), YenilerVer2);
    table.add(QStringLiteral("KampanyaliVer2"), KampanyaliVer2);
    table.add(QStringLiteral("DuyuruVer"), DuyuruVer);
    table.add(QStringLiteral("DosyaListesi2"), DosyaListesi2);
    table.add(QStringLiteral("BelgeIndir"), BelgeIndir);
    table.add(QStringLiteral("BalonGetir"), BalonGetir);
    table.add(QStringLiteral("KayanYaziGetir"), KayanYaziGetir);
    table.add(QStringLiteral("BannerResimVer"), BannerResimVer);
}

} // namespace velmora::server
