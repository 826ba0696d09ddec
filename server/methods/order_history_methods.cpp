/*
 * Serves the order history methods of an account: its orders with their totals, the lines of one
 * order, the footer details of one order, and all of its lines, optionally for a single stock.
 * Line queries share kLineSelect and become tables through orderLines, while OncekiSiparisler
 * recomputes each order's money from its current lines with orderLineMoney and siparisToplamlari.
 * Every query runs inside storage().read, and addOrderHistoryMethods registers the four handlers.
 */
#include "history_methods.h"

#include "method_table.h"
#include "order_lines.h"
#include "result_table.h"
#include "server/db/storage.h"

#include "records/kayitlar.h"
#include "rules/siparis_kurallari.h"
#include "wire/wire_codec.h"

#include <QSqlQuery>

namespace velmora::server {

namespace {

// Turns an order state from 0 to 5 into its display label; any other number gives an empty text.
QString orderStateText(int state)
{
    switch (state) {
    case 0:
        return QStringLiteral("Alındı");
    case 1:
        return QStringLiteral("Onaylandı");
    case 2:
        return QStringLiteral("Görüldü");
    case 3:
        return QStringLiteral("Parçalı Hazırlandı");
    case 4:
        return QStringLiteral("Hazırlandı");
    case 5:
        return QStringLiteral("Sevk Edildi");
    }
    return {};
}

// --- Account history -----------------------------------------------------------------------

MethodAnswer OncekiSiparisler(const CallContext& call)
{
    const qint32 carino = call.int32(0);
    return call.storage().read([&](QSqlDatabase& db) {
        Table t;
        t.columns = columnsOf({
            {"IDNO", FieldType::Int32},    {"SIPARISNO", FieldType::Text},  {"TARIH", FieldType::Date},
            {"KARGO", FieldType::Text},    {"TESLIM", FieldType::Text},     {"VEREN", FieldType::Text},
            {"VERGI", FieldType::Double},  {"NETTUTAR", FieldType::Double}, {"TUTAR", FieldType::Double},
            {"DURUM", FieldType::Text},    {"KARGOADI", FieldType::Text},   {"VERENINNOTU", FieldType::Text},
            {"ALANNOTU", FieldType::Text}, {"CARINO", FieldType::Int32},    {"KUR", FieldType::Text},
            {"KURTL", FieldType::Double},  {"VERENIDNO", FieldType::Int32}, {"CARIKOD", FieldType::Text},
            {"CARIADI", FieldType::Text},
        });
        // The inner join with cariler drops orders whose account row is missing; an empty or null
        // SIPARISNO falls back to the IDNO as text, and missing lookups give empty texts.
        QSqlQuery q = Storage::run(
            db,
            QStringLiteral("SELECT o.IDNO, COALESCE(NULLIF(o.SIPARISNO, ''), CAST(o.IDNO AS TEXT)), o.TARIH,"
                           " COALESCE(k.ADI, ''), COALESCE(t.ADI, ''), COALESCE(u.ADI, ''), o.DURUM,"
                           " COALESCE(f.ADI, ''), o.ACIKLAMA, COALESCE(n.ALANNOTU, ''), o.CARINO,"
                           " COALESCE(o.VERENSIRANO, 0), c.CARIKOD, c.CARIADI"
                           " FROM siparisler o JOIN cariler c ON c.CARINO = o.CARINO"
                           " LEFT JOIN kargo_turleri k ON k.KOD = o.KARGOID"
                           " LEFT JOIN teslim_sekilleri t ON t.KOD = o.TESLIMID"
                           " LEFT JOIN kargo_firmalari f ON f.SIRANO = o.KARGOFIRMAID"
                           " LEFT JOIN kullanicilar u ON u.SIRANO = o.VERENSIRANO"
                           " LEFT JOIN siparis_notlari n ON n.IDNO = o.IDNO"
                           " WHERE o.CARINO = ? ORDER BY o.TARIH DESC, o.IDNO DESC"),
            {carino});
        // Money of each order from its lines as they stand now.
        QSqlQuery lines = Storage::run(db, kLineSelect + QStringLiteral(" WHERE o.CARINO = ?"), {carino});
        QHash<int, QVector<SatirTutarlari>> money; // IDNO -> its lines
        // Lines are grouped by order in one pass, so the order loop below needs no query per
        // order.
        while (lines.next())
            money[lines.value(LIdno).toInt()].append(orderLineMoney(lines).tutarlar);
        while (q.next()) {
            // An order with no lines gets an empty list from value(), so its totals are those of
            // no lines at all.
            const SiparisToplamlari sum = siparisToplamlari(money.value(q.value(0).toInt()));
            // DURUM becomes its label, ACIKLAMA fills VERENINNOTU, the currency is always TL at
            // rate 1.0, and VERGI, NETTUTAR and TUTAR come from the recomputed totals rather than
            // stored ones.
            t.rows.append({q.value(0).toInt(), q.value(1).toString(), storedDay(q.value(2)), q.value(3).toString(),
                           q.value(4).toString(), q.value(5).toString(), sum.vergi, sum.net, sum.kdvDahil,
                           orderStateText(q.value(6).toInt()), q.value(7).toString(), q.value(8).toString(),
                           q.value(9).toString(), q.value(10).toInt(), QStringLiteral("TL"), 1.0, q.value(11).toInt(),
                           q.value(12).toString(), q.value(13).toString()});
        }
        return MethodAnswer{tableAnswer(t)};
    });
}

MethodAnswer SiparisAyrintisi2(const CallContext& call)
{
    const qint32 carino = call.int32(0);
    const qint32 idno = call.int32(1);
    return call.storage().read([&](QSqlDatabase& db) {
        // Both carino and idno must match, so asking for another account's order gives an empty
        // table; lines come by SATIRNO, then SIRANO.
        QSqlQuery q = Storage::run(
            db, kLineSelect + QStringLiteral(" WHERE o.CARINO = ? AND o.IDNO = ? ORDER BY l.SATIRNO, l.SIRANO"),
            {carino, idno});
        return MethodAnswer{tableAnswer(orderLines(q))};
    });
}

// The customer number is always 0 from the client, so the order number alone finds the order.
MethodAnswer SiparisAytintisiDip(const CallContext& call)
{
    const qint32 carino = call.int32(0);
    const qint32 idno = call.int32(1);
    return call.storage().read([&](QSqlDatabase& db) {
        // The (? = 0 OR o.CARINO = ?) test lets carino 0 match any account, while a nonzero carino
        // restricts the search to that account; the bindings therefore run idno, carino, carino.
        QSqlQuery q = Storage::run(
            db,
            QStringLiteral("SELECT o.ACIKLAMA, o.DURUM, COALESCE(u.ADI, ''), COALESCE(f.ADI, ''),"
                           " COALESCE(n.ALANNOTU, ''), COALESCE(t.ADI, ''), COALESCE(k.ADI, ''), o.SATICINOTU"
                           " FROM siparisler o"
                           " LEFT JOIN kargo_turleri k ON k.KOD = o.KARGOID"
                           " LEFT JOIN teslim_sekilleri t ON t.KOD = o.TESLIMID"
                           " LEFT JOIN kargo_firmalari f ON f.SIRANO = o.KARGOFIRMAID"
                           " LEFT JOIN kullanicilar u ON u.SIRANO = o.VERENSIRANO"
                           " LEFT JOIN siparis_notlari n ON n.IDNO = o.IDNO"
                           " WHERE o.IDNO = ? AND (? = 0 OR o.CARINO = ?)"),
            {idno, carino, carino});
        // No matching order gives a null result instead of an error.
        if (!q.next())
            return MethodAnswer{CallAnswer{QJsonValue::Null, {}}};
        // The record is filled by query column: ACIKLAMA goes to FSizinMesaj, ALANNOTU to
        // FBizimMesaj, and the state is sent as its label.
        TSiparisDipAyrinti dip;
        dip.FSizinMesaj = q.value(0).toString();
        dip.FDurumu = orderStateText(q.value(1).toInt());
        dip.FVeren = q.value(2).toString();
        dip.FKargo = q.value(3).toString();
        dip.FBizimMesaj = q.value(4).toString();
        dip.FTeslimCinsi = q.value(5).toString();
        dip.FKargoCinsi = q.value(6).toString();
        dip.FSaticiNotu = q.value(7).toString();
        return MethodAnswer{CallAnswer{velmora::encodeRecord(&dip), {}}};
    });
}

MethodAnswer TumSiparislerVer(const CallContext& call)
{
    const qint32 carino = call.int32(0);
    const qint32 stokno = call.int32(1);
    return call.storage().read([&](QSqlDatabase& db) {
        // A stokno of 0 returns every line of the account, while a nonzero one keeps only that
        // stock's lines; newest orders come first, with lines by SATIRNO within each.
        QSqlQuery q = Storage::run(db,
                                   kLineSelect + QStringLiteral(" WHERE o.CARINO = ? AND (? = 0 OR l.STOKNO = ?)"
                                                                " ORDER BY o.TARIH DESC, o.IDNO DESC, l.SATIRNO"),
                                   {carino, stokno, stokno});
        return MethodAnswer{tableAnswer(orderLines(q))};
    });
}

} // namespace

// Each name must be in the catalogue and not yet registered, or add throws std::logic_error.
void addOrderHistoryMethods(MethodTable& table)
{
    table.add(QStringLiteral("OncekiSiparisler"), OncekiSiparisler);
    table.add(QStringLiteral("SiparisAyrintisi2"), SiparisAyrintisi2);
    table.add(QStringLiteral("SiparisAytintisiDip"), SiparisAytintisiDip);
    table.add(QStringLiteral("TumSiparislerVer"), TumSiparislerVer);
}

} // namespace velmora::server
