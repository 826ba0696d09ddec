/*
 * Serves the client's account, order, stock and desk calls. addHistoryMethods registers each
 * handler under the method name the client sends. A handler reads its positional arguments from
 * the CallContext, runs its SQL inside one storage read or write, and answers with a table, an
 * encoded record, a value or a byte stream. Calls carrying a session record resolve the caller
 * through callerOf, and visibleAccounts turns that caller into an SQL condition limiting
 * representatives to their customers and dealers to their own account. Order-line lists share one
 * SELECT whose column positions LineField names, and kOpenBalance decides which lines count as
 * open balance.
 */
#include "history_methods.h"

#include "method_table.h"
#include "ordering_data.h"
#include "outbox_delivery.h"
#include "report_pdf.h"
#include "result_table.h"
#include "schema_history.h"
#include "storage.h"

#include "platform/table.h"
#include "platform/wire_codec.h"
#include "records/kayitlar.h"
#include "records/mobilstokunit.h"
#include "rules/bakiye_kurallari.h"
#include "rules/day_number.h"
#include "rules/dosya_kurallari.h"
#include "rules/ekstre_kurallari.h"
#include "rules/number_format.h"
#include "rules/siparis_kurallari.h"

#include <QLocale>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>
#include <optional>

namespace velmora::server {

namespace {

using velmora::Column;
using velmora::FieldType;
using velmora::Table;

QDate dayOf(double number, const char* what)
{
    // Anything not finite or outside 1 to 2958465 inclusive is refused with a bad-request error
    // naming the argument ("tarih1" or "tarih2" for RaporGetir). A fractional day number passes
    // the check and goes to dateOfDayNumber unchanged.
    if (!std::isfinite(number) || number < 1 || number > 2958465)
        throw CallError::badRequest(QStringLiteral("Geçersiz tarih (%1)").arg(QLatin1String(what)));
    return dateOfDayNumber(number);
}

QString orderStateText(int state)
{
    // The six order states 0 to 5 map to fixed labels, with partly prepared (3) before prepared
    // (4); any other value gives an empty label rather than an error.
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

// --- Who is calling ------------------------------------------------------------------------

// The caller's user as the database knows it, found by the computer identifier in the session
// record; the record's own user, account and representative fields are not trusted.
struct Caller {
    // The stored session record of the caller's computer; callerOf may replace only its FCARINO.
    TSonucBilgisi record;
    // Customer types 1 and 2 act as representatives over many accounts; every other type is
    // treated as a dealer tied to its own FCARINO.
    bool representative() const { return record.FMusteriTipi == 1 || record.FMusteriTipi == 2; }
};

Caller callerOf(const CallContext& call, int ordinal)
{
    // The session record is argument `ordinal`. A missing one is a bad request, and the message
    // names the method from the method table.
    const auto bil = call.record<TSonucBilgisi>(ordinal);
    if (!bil)
        throw CallError::badRequest(
            QStringLiteral("TServerMethods1.%1: oturum bilgisi boş olamaz").arg(QLatin1String(call.method().ad)));
    // Only the computer identifier from the client's record is used to find the registered user.
    // An unknown computer, or a user whose FAKTIF is 0, gets 403 before any data is read.
    const auto known = call.storage().sessionFor(bil->FBILGISAYARID);
    if (!known || known->FAKTIF == 0)
        throw CallError(403, QStringLiteral("Forbidden"),
                        QStringLiteral("Bu bilgisayar için etkin bir kullanıcı kayıtlı değil"));
    // Starting from the stored record means the user type, representative number and user number
    // all come from the database, not from the client.
    Caller c{*known};
    // The customer a representative chose lives only in the client's record.
    c.record.FCARINO = bil->FCARINO;
    // For a dealer the client's value is replaced by the registered account. A representative's
    // value may be 0 when no customer is chosen yet; BalonGetir, which reads it, checks a non-zero
    // one with requireVisibleAccount.
    if (!c.representative())
        c.record.FCARINO = known->FCARINO;
    return c;
}

// SQL condition on the account column `carino` for the accounts the caller may see, with its
// value: a representative's customers, or a dealer's own account.
std::pair<QString, QVariant> visibleAccounts(const Caller& c, const QString& carino)
{
    // Returns condition text with exactly one placeholder, plus the value that fills it; callers
    // must bind that value where the condition lands in their statement. For a representative with
    // seller number 7 and column "c.CARINO", the text is "c.CARINO IN (SELECT CARINO FROM cariler
    // WHERE SATICINO = ?)", bound to 7.
    if (c.representative())
        return {QStringLiteral("%1 IN (SELECT CARINO FROM cariler WHERE SATICINO = ?)").arg(carino),
                c.record.FSaticiNo};
    return {QStringLiteral("%1 = ?").arg(carino), c.record.FCARINO};
}

void requireVisibleAccount(QSqlDatabase& db, const Caller& c, qint32 account)
{
    const auto [condition, value] = visibleAccounts(c, QStringLiteral("CARINO"));
    // The account is bound first and the visibility value second, matching the placeholders in
    // order. An account that does not exist fails the same way and also gets 403.
    if (!Storage::run(db, QStringLiteral("SELECT 1 FROM cariler WHERE CARINO = ? AND ") + condition, {account, value})
             .next())
        throw CallError(403, QStringLiteral("Forbidden"),
                        QStringLiteral("Bu cariye erişim yetkiniz yok: %1").arg(account));
}

// --- Order lines ---------------------------------------------------------------------------

// Effective values of an order line after balance changes (bakiye_degisiklikleri): price and
// first discount as last set, the remaining balance as last set or ordered - delivered.
const QString kLineSelect = QStringLiteral(
    "SELECT l.SIRANO, COALESCE(NULLIF(o.SIPARISNO, ''), CAST(o.IDNO AS TEXT)), o.CARINO, o.TARIH,"
    " COALESCE(NULLIF(l.VERILISTARIHI, ''), o.TARIH), l.STOKNO, l.BARKOD, COALESCE(s.FINISHKOD, ''),"
    " COALESCE(s.OEMNO, ''), COALESCE(s.OEM1, ''), COALESCE(s.OEM2, ''), COALESCE(s.OEM3, ''), COALESCE(s.OEM4, ''),"
    " COALESCE(s.URETICIKODU, ''), COALESCE(s.DIGERADI, ''), COALESCE(s.DPKOD, ''), COALESCE(s.PKOD, ''),"
    " COALESCE(m.ADI, ''), COALESCE(s.MODEL, ''), COALESCE(s.ANAGRUP, ''), COALESCE(s.OZELKOD, ''), l.STOKADI,"
    " l.MIKTAR, COALESCE(b.BIRIMFIYAT, l.BIRIMFIYAT), COALESCE(b.IND1, l.IND1), l.IND2, l.IND3, l.IND4, l.KDV,"
    " COALESCE(u.ADI, ''), COALESCE(l.VERENSIRANO, 0), l.TESLIMMIKTAR,"
    " CASE WHEN b.SILINDI = 1 THEN 0 WHEN b.KALAN IS NOT NULL THEN b.KALAN"
    "  WHEN l.MIKTAR > l.TESLIMMIKTAR THEN l.MIKTAR - l.TESLIMMIKTAR ELSE 0 END,"
    " o.IDNO, COALESCE(o.TESLIMID, 0), COALESCE(o.KARGOID, 0), COALESCE(t.ADI, ''), COALESCE(k.ADI, ''),"
    " o.ACIKLAMA, c.CARIKOD, c.CARIADI, COALESCE(s.DURUM, 0), COALESCE(s.KALAN, 0),"
    " COALESCE(b.ILKFIYAT, l.BIRIMFIYAT), COALESCE(s.VERILENSIPARIS, 0),"
    " (SELECT COALESCE(SUM(x.MIKTAR - x.TESLIMMIKTAR), 0) FROM siparis_satirlari x JOIN siparisler y"
    "  ON y.IDNO = x.IDNO WHERE x.STOKNO = l.STOKNO AND y.DURUM < 5), o.DURUM,"
    " l.NETBIRIMFIYAT, b.BIRIMFIYAT IS NOT NULL OR b.IND1 IS NOT NULL"
    " FROM siparis_satirlari l"
    " JOIN siparisler o ON o.IDNO = l.IDNO"
    " JOIN cariler c ON c.CARINO = o.CARINO"
    " LEFT JOIN stoklar s ON s.STOKNO = l.STOKNO"
    " LEFT JOIN markalar m ON m.MARKANO = s.MARKANO"
    " LEFT JOIN kullanicilar u ON u.SIRANO = l.VERENSIRANO"
    " LEFT JOIN teslim_sekilleri t ON t.KOD = o.TESLIMID"
    " LEFT JOIN kargo_turleri k ON k.KOD = o.KARGOID"
    " LEFT JOIN bakiye_degisiklikleri b ON b.SIRANO = l.SIRANO");

// Each enumerator is the column position of its expression in kLineSelect, from SIRANO at 0 to the
// price-changed flag at 48. A column added to that SELECT needs its enumerator at the same place,
// or every later field reads the wrong column. LAlinanSiparis is the open quantity of the same
// stock over all orders not yet in state 5. LFiyatDegisti is true when a balance change set a
// price or a first discount.
enum LineField {
    LSirano,
    LSiparisNo,
    LCarino,
    LTarih,
    LVerilis,
    LStokno,
    LBarkod,
    LFinish,
    LOemNo,
    LOem1,
    LOem2,
    LOem3,
    LOem4,
    LUretici,
    LDigerAdi,
    LDpKod,
    LPKod,
    LMarka,
    LModel,
    LAnaGrup,
    LOzelKod,
    LStokAdi,
    LMiktar,
    LFiyat,
    LInd1,
    LInd2,
    LInd3,
    LInd4,
    LKdv,
    LVeren,
    LVerenNo,
    LTeslim,
    LKalan,
    LIdno,
    LTeslimId,
    LKargoId,
    LTeslimAdi,
    LKargoAdi,
    LAciklama,
    LCariKod,
    LCariAdi,
    LStokDurum,
    LEldeki,
    LIlkFiyat,
    LVerilenSiparis,
    LAlinanSiparis,
    LSiparisDurum,
    LNetBirimFiyat,
    LFiyatDegisti,
};

struct LineMoneyRow {
    // The net unit price after any price change, plus the gross, discount, net and tax amounts
    // satirTutarlari derives from it.
    double netUnit;
    SatirTutarlari tutarlar;
};

// Money of an order line: the net unit price stored with the order, or after a price change the
// new price less the discounts one after another.
LineMoneyRow orderLineMoney(const QSqlQuery& q)
{
    // LFiyat and LInd1 already hold the changed values when a balance row set them. Recomputing
    // with all four rates applies the new price or discount together with the untouched discounts
    // 2 to 4; campaign price and VAT go in as 0, so only the discount chain counts. Without a
    // change, the net unit stored on the line is used as ordered.
    auto v = [&](LineField f) { return q.value(static_cast<int>(f)).toDouble(); };
    const double quantity = v(LMiktar);
    const double price = v(LFiyat);
    const double netUnit = q.value(LFiyatDegisti).toBool()
                               ? priceFor(price, 0, 0, {v(LInd1), v(LInd2), v(LInd3), v(LInd4)}).net
                               : v(LNetBirimFiyat);
    return {netUnit, satirTutarlari(quantity, price, netUnit, v(LKdv))};
}

// Columns of every list of order lines: order detail, all orders and balances.
Table orderLines(QSqlQuery& q)
{
    // The column list and the values appended per row below match by position only, so both must
    // change together. Several columns repeat a value: STOKHAR_NO is SIRANO, STOK_STOKNO is
    // STOKNO, and VERENIDNO and VERENSIRANO are both the giving user's number. KUR, KURTL and
    // AKTAR are fixed at TL, 1.0 and 0.
    Table t;
    t.columns = columnsOf({
        {"SIRANO", FieldType::Int32},
        {"STOKHAR_NO", FieldType::Int32},
        {"SIPARISNO", FieldType::Text},
        {"IDNO", FieldType::Int32},
        {"CARINO", FieldType::Int32},
        {"CARIKOD", FieldType::Text},
        {"CARIADI", FieldType::Text},
        {"TARIH", FieldType::Date},
        {"VERILISTARIHI", FieldType::Date},
        {"SAAT", FieldType::Text},
        {"STOKNO", FieldType::Int32},
        {"STOK_STOKNO", FieldType::Int32},
        {"BARKOD", FieldType::Text},
        {"FINISHKOD", FieldType::Text},
        {"OEMNO", FieldType::Text},
        {"OEM1", FieldType::Text},
        {"OEM2", FieldType::Text},
        {"OEM3", FieldType::Text},
        {"OEM4", FieldType::Text},
        {"URETICIKODU", FieldType::Text},
        {"DIGERADI", FieldType::Text},
        {"DPKOD", FieldType::Text},
        {"PKOD", FieldType::Text},
        {"MARKA", FieldType::Text},
        {"MODEL", FieldType::Text},
        {"ANAGRUP", FieldType::Text},
        {"OZELKOD", FieldType::Text},
        {"STOKADI", FieldType::Text},
        {"ACIKLAMA", FieldType::Text},
        {"MIKTAR", FieldType::Double},
        {"BIRIMFIYAT", FieldType::Double},
        {"ILKFIYAT", FieldType::Double},
        {"TUTAR", FieldType::Double},
        {"INDIRIMORANI1", FieldType::Double},
        {"INDIRIMORANI2", FieldType::Double},
        {"INDIRIMORANI3", FieldType::Double},
        {"INDIRIMORANI4", FieldType::Double},
        {"INDIRIMYAZI", FieldType::Text},
        {"INDIRIMTUTAR", FieldType::Double},
        {"NETBIRIMFIYAT", FieldType::Double},
        {"NETTUTAR", FieldType::Double},
        {"KDV", FieldType::Double},
        {"VERGITUTARI", FieldType::Double},
        {"VEREN", FieldType::Text},
        {"VERENIDNO", FieldType::Int32},
        {"VERENSIRANO", FieldType::Int32},
        {"TESLIMEDILEN", FieldType::Double},
        {"KALAN", FieldType::Double},
        {"ELDEKI", FieldType::Double},
        {"DURUM", FieldType::Int32},
        {"ALINANSIPARIS", FieldType::Double},
        {"VERILENSIPARIS", FieldType::Double},
        {"TESLIMID", FieldType::Int32},
        {"KARGOID", FieldType::Int32},
        {"TESLIM", FieldType::Text},
        {"KARGO", FieldType::Text},
        {"KUR", FieldType::Text},
        {"KURTL", FieldType::Double},
        {"AKTAR", FieldType::Int32},
    });
    while (q.next()) {
        auto v = [&](LineField f) { return q.value(static_cast<int>(f)); };
        const double quantity = v(LMiktar).toDouble();
        const double i1 = v(LInd1).toDouble(), i2 = v(LInd2).toDouble(), i3 = v(LInd3).toDouble(),
                     i4 = v(LInd4).toDouble();
        const LineMoneyRow m = orderLineMoney(q);
        // SAAT is the delivery time as local HH:mm, parsed from the stored ISO text with
        // milliseconds. When that text does not parse as a date-time, SAAT stays empty.
        const QDateTime given = QDateTime::fromString(v(LVerilis).toString(), Qt::ISODateWithMs);
        t.rows.append({
            v(LSirano).toInt(),
            v(LSirano).toInt(),
            v(LSiparisNo).toString(),
            v(LIdno).toInt(),
            v(LCarino).toInt(),
            v(LCariKod).toString(),
            v(LCariAdi).toString(),
            storedDay(v(LTarih)),
            storedDay(v(LVerilis)),
            given.isValid() ? given.toLocalTime().toString(QStringLiteral("HH:mm")) : QString(),
            v(LStokno).toInt(),
            v(LStokno).toInt(),
            v(LBarkod).toString(),
            v(LFinish).toString(),
            v(LOemNo).toString(),
            v(LOem1).toString(),
            v(LOem2).toString(),
            v(LOem3).toString(),
            v(LOem4).toString(),
            v(LUretici).toString(),
            v(LDigerAdi).toString(),
            v(LDpKod).toString(),
            v(LPKod).toString(),
            v(LMarka).toString(),
            v(LModel).toString(),
            v(LAnaGrup).toString(),
            v(LOzelKod).toString(),
            v(LStokAdi).toString(),
            v(LAciklama).toString(),
            quantity,
            v(LFiyat).toDouble(),
            v(LIlkFiyat).toDouble(),
            m.tutarlar.tutar,
            i1,
            i2,
            i3,
            i4,
            discountText(Discounts{i1, i2, i3, i4}),
            m.tutarlar.indirim,
            m.netUnit,
            m.tutarlar.net,
            v(LKdv).toDouble(),
            m.tutarlar.vergi,
            v(LVeren).toString(),
            v(LVerenNo).toInt(),
            v(LVerenNo).toInt(),
            v(LTeslim).toDouble(),
            v(LKalan).toDouble(),
            v(LEldeki).toDouble(),
            v(LStokDurum).toInt(),
            v(LAlinanSiparis).toDouble(),
            v(LVerilenSiparis).toDouble(),
            v(LTeslimId).toInt(),
            v(LKargoId).toInt(),
            v(LTeslimAdi).toString(),
            v(LKargoAdi).toString(),
            QStringLiteral("TL"),
            1.0,
            0,
        });
    }
    return t;
}

// Uses the same remaining-balance rule as kLineSelect's KALAN: a deleted balance counts 0, a set
// balance counts as set, otherwise ordered minus delivered, never below 0. A line is open only
// when that is above 0 and its order is below state 5. Example: 10 ordered, 4 delivered gives 6
// open; set to 2 it gives 2; deleted it gives 0 and drops out. The text starts with a space and
// uses aliases o, l and b, so it goes right after "AND" in queries joining those.
const QString kOpenBalance =
    QStringLiteral(" o.DURUM < 5 AND (CASE WHEN b.SILINDI = 1 THEN 0 WHEN b.KALAN IS NOT NULL THEN b.KALAN"
                   "  WHEN l.MIKTAR > l.TESLIMMIKTAR THEN l.MIKTAR - l.TESLIMMIKTAR ELSE 0 END) > 0");

// --- Account history -----------------------------------------------------------------------

MethodAnswer OncekiSiparisler(const CallContext& call)
{
    // Returns one row per order of the account, newest date first and the higher IDNO first within
    // a day. SIPARISNO falls back to the IDNO as text when the order number is empty or NULL.
    // KARGO and TESLIM are the cargo and delivery kind names, KARGOADI the cargo firm, VERENINNOTU
    // the order's own note, and ALANNOTU the note from siparis_notlari.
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
        // Lines are grouped by IDNO in one pass, so the totals need no query per order; an order
        // without lines gets the totals of an empty list.
        QHash<int, QVector<SatirTutarlari>> money; // IDNO -> its lines
        while (lines.next())
            money[lines.value(LIdno).toInt()].append(orderLineMoney(lines).tutarlar);
        while (q.next()) {
            // TUTAR receives the VAT-inclusive total, NETTUTAR the net and VERGI the tax, all from
            // the lines as changed by any balance price change.
            const SiparisToplamlari sum = siparisToplamlari(money.value(q.value(0).toInt()));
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
    // Lists the lines of one order in line order. Both account and order must match, so an order
    // of another account gives an empty table that still has its columns.
    const qint32 carino = call.int32(0);
    const qint32 idno = call.int32(1);
    return call.storage().read([&](QSqlDatabase& db) {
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
        // With carino 0 the test "? = 0 OR o.CARINO = ?" is true for any account, so IDNO alone
        // selects the order; a non-zero carino also requires the order to belong to it. carino is
        // bound twice, once for each placeholder.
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
        // An unknown order answers JSON null rather than an empty record.
        if (!q.next())
            return MethodAnswer{CallAnswer{QJsonValue::Null, {}}};
        TSiparisDipAyrinti dip;
        // FSizinMesaj is the note written with the order and FBizimMesaj the order-desk note from
        // siparis_notlari. FKargo is the cargo firm, while FKargoCinsi and FTeslimCinsi are the
        // cargo and delivery kinds.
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
        // stokno 0 switches the stock filter off and lists every line of the account; any other
        // value narrows the list to that stock. Newest orders come first.
        QSqlQuery q = Storage::run(db,
                                   kLineSelect + QStringLiteral(" WHERE o.CARINO = ? AND (? = 0 OR l.STOKNO = ?)"
                                                                " ORDER BY o.TARIH DESC, o.IDNO DESC, l.SATIRNO"),
                                   {carino, stokno, stokno});
        return MethodAnswer{tableAnswer(orderLines(q))};
    });
}

MethodAnswer BakiyelerVer2(const CallContext& call)
{
    const qint32 carino = call.int32(0);
    return call.storage().read([&](QSqlDatabase& db) {
        // Lists only lines kOpenBalance counts as open, oldest order first; kOpenBalance supplies
        // its own leading space after "AND".
        QSqlQuery q = Storage::run(db,
                                   kLineSelect + QStringLiteral(" WHERE o.CARINO = ? AND") + kOpenBalance +
                                       QStringLiteral(" ORDER BY o.TARIH, o.IDNO, l.SATIRNO"),
                                   {carino});
        return MethodAnswer{tableAnswer(orderLines(q))};
    });
}

// The three balance changes: the line is named by its number (sepetsirano and siparissirano
// both carry SIRANO/STOKHAR_NO of the balance row) with its barcode, and for delete and
// quantity also its stock number. Result 1: changed; 0: refused, nothing changed (the balance is
// no longer open or not the caller's to change, a price change by a user not entitled to it, a
// discount of 100 % or more, a negative price, a new balance that is not above zero).
enum class BalanceChange { Delete, Quantity, Price };

MethodAnswer changeBalance(const CallContext& call, BalanceChange change)
{
    // Argument layout: 0 session record, 1 stock number, 2 and 3 the line number twice, 4 a
    // quantity that is only logged, 5 the new balance, 6 the barcode, and for a price change 7 the
    // price and 8 the first discount. Only mismatched line numbers throw; every other rejection
    // answers 0.
    const Caller caller = callerOf(call, 0);
    const qint32 stokno = call.int32(1);
    const qint32 line = call.int32(2);
    const qint32 orderLine = call.int32(3);
    const double newBalance = call.number(5);
    const QString barkod = call.text(6);
    const QString method = QLatin1String(call.method().ad);
    if (line != orderLine)
        throw CallError::badRequest(
            QStringLiteral("%1: satır numaraları farklı (%2, %3)").arg(method).arg(line).arg(orderLine));
    const MethodAnswer refused{CallAnswer{0, {}}};
    double price = 0, discount = 0;
    if (change == BalanceChange::Price) {
        price = call.number(7);
        discount = call.number(8);
        // Only user type 2 may change prices, and price and discount must pass gecerliFiyat and
        // gecerliIndirimOrani before any database work.
        if (caller.record.FMusteriTipi != 2 || !gecerliFiyat(price) || !gecerliIndirimOrani(discount))
            return refused;
    }
    // A new quantity must be a finite number above 0. Zero, a negative value or NaN is refused
    // rather than treated as a deletion.
    if (change == BalanceChange::Quantity && !(std::isfinite(newBalance) && newBalance > 0))
        return refused;

    return call.storage().write([&](QSqlDatabase& db) {
        // The line is found only while kOpenBalance counts it as open, so a line in a state-5
        // order, or one already at 0 or deleted, gives 0. The barcode must match in every case;
        // the stock number is compared only for delete and quantity changes.
        QSqlQuery q = Storage::run(db,
                                   QStringLiteral("SELECT o.CARINO, l.STOKNO, l.BARKOD, l.BIRIMFIYAT, o.DURUM"
                                                  " FROM siparis_satirlari l JOIN siparisler o ON o.IDNO = l.IDNO"
                                                  " LEFT JOIN bakiye_degisiklikleri b ON b.SIRANO = l.SIRANO"
                                                  " WHERE l.SIRANO = ? AND") +
                                       kOpenBalance,
                                   {line});
        if (!q.next() || q.value(2).toString() != barkod ||
            (change != BalanceChange::Price && q.value(1).toInt() != stokno))
            return refused;
        const qint32 account = q.value(0).toInt();
        const double firstPrice = q.value(3).toDouble();
        // finish releases the first result before the next statement runs on the same connection.
        q.finish();
        // Visibility is checked against the line's own account, not one the client names. A line
        // outside the caller's accounts is refused with 0 rather than 403.
        const auto [condition, value] = visibleAccounts(caller, QStringLiteral("CARINO"));
        if (!Storage::run(db, QStringLiteral("SELECT 1 FROM cariler WHERE CARINO = ? AND ") + condition,
                          {account, value})
                 .next())
            return refused;

        // Creates the balance row with the line's original unit price as ILKFIYAT. When this
        // insert conflicts with an existing row for the line, DO NOTHING leaves that row and its
        // ILKFIYAT as they were.
        Storage::run(db,
                     QStringLiteral("INSERT INTO bakiye_degisiklikleri (SIRANO, ILKFIYAT) VALUES (?, ?)"
                                    " ON CONFLICT DO NOTHING"),
                     {line, firstPrice});
        // Each change sets only its own column, so earlier changes of other kinds stay in force; a
        // price change after a quantity change keeps the new KALAN.
        switch (change) {
        case BalanceChange::Delete:
            // SILINDI 1 makes the remaining balance 0 in kLineSelect and kOpenBalance, so the line
            // leaves every open-balance list while the order line itself stays.
            Storage::run(db, QStringLiteral("UPDATE bakiye_degisiklikleri SET SILINDI = 1 WHERE SIRANO = ?"), {line});
            break;
        case BalanceChange::Quantity:
            // KALAN overrides ordered minus delivered. A line with 10 ordered and 4 delivered, set
            // to 3, now shows 3 open.
            Storage::run(db, QStringLiteral("UPDATE bakiye_degisiklikleri SET KALAN = ? WHERE SIRANO = ?"),
                         {newBalance, line});
            break;
        case BalanceChange::Price:
            // The new price and first discount make LFiyatDegisti true, so orderLineMoney
            // recomputes the net unit from them instead of using the stored one.
            Storage::run(db,
                         QStringLiteral("UPDATE bakiye_degisiklikleri SET BIRIMFIYAT = ?, IND1 = ? WHERE SIRANO = ?"),
                         {price, discount, line});
            break;
        }
        // Every accepted change is logged with the method name, the user's number, the time and
        // the arguments as received; price and discount are logged as 0 for delete and quantity
        // changes.
        Storage::run(db,
                     QStringLiteral("INSERT INTO bakiye_degisiklik_kayitlari (SIRANO, ISLEM, KULLANICI, ZAMAN, ADET,"
                                    " BAKIYE, FIYAT, INDIRIM) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                     {line, method, caller.record.FSirano, now(), call.number(4), newBalance, price, discount});
        return MethodAnswer{CallAnswer{1, {}}};
    });
}

MethodAnswer BakiyeDuzenle(const CallContext& call)
{
    return changeBalance(call, BalanceChange::Delete);
}

MethodAnswer BakiyeDegistir(const CallContext& call)
{
    return changeBalance(call, BalanceChange::Quantity);
}

MethodAnswer BakiyeFiyatDegistir(const CallContext& call)
{
    return changeBalance(call, BalanceChange::Price);
}

// The statement in date order; BAKIYE and D carry the running balance (the client recomputes them).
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
        // Movements come in date order, and ties are broken by IDNO.
        QSqlQuery q =
            Storage::run(db,
                         QStringLiteral("SELECT CARINO, IDNO, TARIH, TUR, EVRAKNO, BORC, ALACAK, KUR, ACIKLAMA"
                                        " FROM cari_hareketler WHERE CARINO = ? ORDER BY TARIH, IDNO"),
                         {carino});
        // The running balance starts at 0 on each call and is folded row by row with bakiyeyeEkle,
        // so the sort order decides each row's BAKIYE; D is the side text bakiyeIsareti gives for
        // that balance.
        double balance = 0;
        while (q.next()) {
            const double debit = q.value(5).toDouble();
            const double credit = q.value(6).toDouble();
            balance = bakiyeyeEkle(balance, debit, credit);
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
        // Only movements of kind 1 or 2 whose account matches give rows: one per invoice line, in
        // line order, each repeating the header fields.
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
            InvoiceLine line;
            line.quantity = q.value(17).toDouble();
            line.unitPrice = q.value(18).toDouble();
            line.discount1 = q.value(19).toDouble();
            line.discount2 = q.value(20).toDouble();
            line.expense = q.value(21).toDouble();
            line.vat = q.value(22).toDouble();
            // Line amounts depend only on quantity, unit price, the two discounts, expense and VAT
            // rate; names and codes are copied as stored.
            const FaturaSatirTutarlari m = faturaSatirTutarlari(faturaSatiri(line));
            const QString kind = movementKindName(static_cast<MovementKind>(q.value(4).toInt()));
            // EVRAKNO is sent as both EVRAKNO and BELGENO. The net unit price is the line net
            // divided by the quantity, rounded to two places: 3 pieces with a net of 2616.30 give
            // 872.10. The waybill date and type are filled only when the line has a waybill
            // number, and that date is the invoice date.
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
        // The movement is looked up by IDNO; when it is no invoice, the table goes back with its
        // columns and no row.
        if (!Storage::run(db, QStringLiteral("SELECT 1 FROM cari_hareketler WHERE IDNO = ? AND TUR IN (1, 2)"), {idno})
                 .next())
            return MethodAnswer{tableAnswer(t)};
        QSqlQuery q = Storage::run(db,
                                   QStringLiteral("SELECT MIKTAR, BIRIMFIYAT, INDIRIM1, INDIRIM2, MASRAF, KDV"
                                                  " FROM fatura_satirlari WHERE IDNO = ? ORDER BY SIRANO"),
                                   {idno});
        // Each FaturaSatiri is built from the six selected columns in their SELECT order.
        QVector<FaturaSatiri> lines;
        while (q.next())
            lines.append({q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toDouble(),
                          q.value(4).toDouble(), q.value(5).toDouble()});
        // An invoice without lines still gives one row, holding the totals faturaToplamlari
        // returns for an empty list; MATRAH gets the net total.
        const SiparisToplamlari sum = faturaToplamlari(lines);
        t.rows.append({idno, sum.toplam, sum.indirim, sum.masraf, sum.net, sum.vergi, sum.kdvDahil});
        return MethodAnswer{tableAnswer(t)};
    });
}

// Entries of a collection or payment; column names as the collection window shows them.
MethodAnswer Tahsilat(const CallContext& call)
{
    const qint32 idno = call.int32(0);
    return call.storage().read([&](QSqlDatabase& db) {
        // Only movement kinds 3 and 4 count: 4 is labelled "Tediye", 3 "Tahsilat", and any other
        // movement gives an empty table. tableFrom pairs the twelve selected expressions with the
        // twelve columns by position; KurTL is a constant 1.0 and "Döviz Tutar" repeats the
        // amount.
        QSqlQuery q = Storage::run(
            db,
            QStringLiteral("SELECT h.TARIH, CASE h.TUR WHEN 4 THEN 'Tediye' ELSE 'Tahsilat' END, t.CINS, t.VADE,"
                           " t.TUTAR, t.ACIKLAMA, h.EVRAKNO, t.REF, h.SAAT, h.KUR, 1.0, t.TUTAR"
                           " FROM tahsilat_satirlari t JOIN cari_hareketler h ON h.IDNO = t.IDNO"
                           " WHERE h.IDNO = ? AND h.TUR IN (3, 4) ORDER BY t.SIRANO"),
            {idno});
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

// --- Stock lists ---------------------------------------------------------------------------

enum class StockList { New, Campaign };

// The stock rows of the new-stock or campaign list with this account's prices: list price less
// the account's discounts for the brand (or its general ones), or the campaign price as it is.
const QString kStockFrom = QStringLiteral(" FROM stoklar s LEFT JOIN markalar m ON m.MARKANO = s.MARKANO"
                                          " LEFT JOIN cari_iskontolari d ON d.CARINO = ? AND d.MARKANO = s.MARKANO"
                                          " LEFT JOIN cari_iskontolari g ON g.CARINO = ? AND g.MARKANO = 0"
                                          " LEFT JOIN stok_resimleri r ON r.STOKNO = s.STOKNO"
                                          " WHERE s.AKTIF = 1 AND ");

QString stockCondition(StockList list)
{
    // The condition is also used without the account joins in stockCount, so it may refer only to
    // stoklar as s.
    return list == StockList::New ? QStringLiteral("s.YENI = 1") : QStringLiteral("s.KAMPFIYAT > 0");
}

// Campaign stock is not offered to users of type 4.
bool listOffered(StockList list, qint32 userType)
{
    // Campaign lists return no rows for user type 4; new stock is offered to every type.
    return list == StockList::New || userType != 4;
}

Table stockList(QSqlDatabase& db, qint32 carino, StockList list)
{
    Table t;
    // Matches, in order, the 19 copied fields and the 16 values appended to each row below.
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
    // Both account placeholders in kStockFrom take carino. d gives the brand's discounts and g the
    // account's general ones (MARKANO 0); COALESCE takes each rate from the brand row first, and
    // uses 0 when neither row exists. Newest added stock comes first.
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
        const double listPrice = q.value(25).toDouble();
        const double campaign = q.value(26).toDouble();
        const double vat = q.value(19).toDouble();
        const double i1 = q.value(28).toDouble(), i2 = q.value(29).toDouble(), i3 = q.value(30).toDouble(),
                     i4 = q.value(31).toDouble();
        // priceFor takes the list price, campaign price, VAT and the four rates, and says whether
        // the stock is on campaign and what its net and VAT-inclusive prices are; INDIRIM shows
        // its first discount.
        const Price price = priceFor(listPrice, campaign, vat, {i1, i2, i3, i4});
        const bool onCampaign = price.campaign;
        const double net = price.net;
        const double discount = price.discounts.ind1;
        const QString discountLabel = price.discountText;
        QVector<QVariant> row;
        // The first 19 selected columns go out unchanged, the stock number as an integer and the
        // rest as text.
        for (int i = 0; i < 19; ++i)
            row.append(i == 0 ? QVariant(q.value(0).toInt()) : QVariant(q.value(i).toString()));
        // LISTEFIYAT1 and ESKIFIYAT both carry the list price. KAMPFIYAT holds the net price only
        // when on campaign and 0 otherwise. FIYAT and NETFIYAT both carry the net.
        row << vat << (q.value(20).toBool() ? 1 : 0) << q.value(21).toInt() << q.value(22).toDouble()
            << q.value(23).toDouble() << q.value(24).toDouble() << listPrice << listPrice << (onCampaign ? net : 0.0)
            << net << q.value(27).toInt() << (onCampaign ? 1 : 0) << discount << discountLabel << net << price.withVat;
        t.rows.append(row);
    }
    return t;
}

int stockCount(QSqlDatabase& db, StockList list)
{
    // Counts every active stock the list condition admits, regardless of account or user type;
    // BalonGetir shows these counts on its tabs.
    QSqlQuery q = Storage::run(db, QStringLiteral("SELECT COUNT(*) FROM stoklar s WHERE s.AKTIF = 1 AND ") +
                                       stockCondition(list));
    return q.next() ? q.value(0).toInt() : 0;
}

MethodAnswer YenilerVer2(const CallContext& call)
{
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
        // The list is built in full and its rows are dropped afterwards for user type 4, so that
        // caller still receives the columns.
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
        // Only active announcements are listed, newest date first, then the higher SIRANO first.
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
        // TUR comes from the file name via dosyaTuru, BOYUT is the content length computed in SQL
        // so the content is not fetched, and ILERI is always 0.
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
        // An unknown number ends the call with 404; otherwise the stored bytes stream out with
        // their size and stored file name.
        if (!q.next())
            throw CallError(404, QStringLiteral("NotFound"), QStringLiteral("Belge bulunamadı: %1").arg(sirano));
        const QByteArray bytes = q.value(1).toByteArray();
        return MethodAnswer{StreamAnswer{bytes, {qint64(bytes.size()), q.value(0).toString()}}};
    });
}

MethodAnswer KayanYaziGetir(const CallContext& call)
{
    // The setting is answered as a bare value, with no table around it.
    return CallAnswer{call.storage().setting(QStringLiteral("kayan_yazi")), {}};
}

// The newest banner; size 0 and no bytes when none is stored.
MethodAnswer BannerResimVer(const CallContext& call)
{
    return call.storage().read([&](QSqlDatabase& db) {
        // The banner with the highest SIRANO is taken.
        QSqlQuery q = Storage::run(db, QStringLiteral("SELECT ICERIK FROM bannerlar ORDER BY SIRANO DESC LIMIT 1"));
        const QByteArray bytes = q.next() ? q.value(0).toByteArray() : QByteArray();
        return MethodAnswer{StreamAnswer{bytes, {qint64(bytes.size())}}};
    });
}

// Open balance lines of an account, the same lines BakiyelerVer2 lists.
double openBalance(QSqlDatabase& db, qint32 carino)
{
    // Sums remaining quantities, not money: lines open by 6 and 2 give 8. Because kOpenBalance is
    // applied as well, lines at 0 and lines in state-5 orders add nothing.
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
    const Caller caller = callerOf(call, 0);
    return call.storage().read([&](QSqlDatabase& db) {
        // FCARINO is the representative's chosen customer or the dealer's own account. A chosen
        // account outside the caller's reach ends with 403, while 0 skips the check and the
        // balance is reported as 0.
        const qint32 carino = caller.record.FCARINO;
        if (carino > 0)
            requireVisibleAccount(db, caller, carino);
        QSqlQuery basket = Storage::run(db, QStringLiteral("SELECT COUNT(*) FROM sepet WHERE CARINO = ?"), {carino});
        const int basketLines = basket.next() ? basket.value(0).toInt() : 0;
        // Each count query is finished before the next statement so its result no longer holds the
        // connection.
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
        // The campaign count follows listOffered, so user type 4 sees 0 here, just as
        // KampanyaliVer2 gives them no rows.
        t.rows.append(
            {basketLines, stockCount(db, StockList::New),
             listOffered(StockList::Campaign, caller.record.FMusteriTipi) ? stockCount(db, StockList::Campaign) : 0,
             announcements, carino > 0 ? openBalance(db, carino) : 0.0});
        return MethodAnswer{tableAnswer(t)};
    });
}

// --- Representative desk -------------------------------------------------------------------

// Customer rows of the selection window for the accounts that pass `condition`.
Table customerRows(QSqlDatabase& db, const Caller& caller, const QString& condition, const QVariantList& values)
{
    // The visibility condition comes first in WHERE, so its value is bound first and `values`
    // follow. `condition` must be empty or start with " AND", as CariSepetVer's texts do.
    const auto [visible, owner] = visibleAccounts(caller, QStringLiteral("c.CARINO"));
    QVariantList all{owner};
    all += values;
    // TLBAKIYE is debit minus credit over all movements, 0 when there are none; SEPET counts
    // basket lines. The last six subqueries count orders in states 0, 1, 2, 4, 3 and 5, in that
    // order, matching the column names below.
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
    // After the DURUM insert every later column moves one place right, so OZELKOD sits at 6 and
    // district and city at 14 and 15, the positions CariAra searches. A sum of 1250.456 is rounded
    // to 1250.46 and marked "Borçlu", -80 gives "Alacaklı", and 0 gives empty text.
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
    // The text is split on single spaces with empty parts dropped, so repeated spaces add no empty
    // words; an empty or all-space text returns every visible customer.
    const QStringList words = call.text(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return call.storage().read([&](QSqlDatabase& db) {
        // Filtering runs in memory over every visible customer row.
        Table all = customerRows(db, caller, QString(), {});
        if (words.isEmpty())
            return MethodAnswer{tableAnswer(all)};
        static const QString foldFrom = QStringLiteral("ğĞüÜşŞıİöÖçÇâÂîÎûÛ");
        static const QString foldTo = QStringLiteral("GGUUSSIIOOCCAAIIUU");
        // Each letter in foldFrom maps to the capital at the same index in foldTo, and any other
        // character is upper-cased, so "Şişli" and "sisli" both fold to "SISLI". The two strings
        // must stay the same length.
        auto fold = [](QString s) {
            for (QChar& c : s) {
                const qsizetype at = foldFrom.indexOf(c);
                c = at >= 0 ? foldTo.at(at) : c.toUpper();
            }
            return s;
        };
        // These positions assume the DURUM column that customerRows inserts at 5.
        const int searched[] = {1, 2, 14, 15, 6}; // code, name, district, city, special code
        Table found;
        found.columns = all.columns;
        for (const auto& row : std::as_const(all.rows)) {
            QString text;
            for (int column : searched)
                text += fold(row[column].toString()) + QLatin1Char('\n');
            bool every = true;
            // A row is kept only when every word occurs somewhere in its folded text; a search for
            // two words needs both.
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
    // Codes outside 1 to 7 are a bad request. Code n from 2 to 7 selects state n − 2, so 7 lists
    // customers with orders in state 5.
    if (code < 1 || code > 7)
        throw CallError::badRequest(QStringLiteral("TServerMethods1.CariSepetVer: bilinmeyen liste kodu %1").arg(code));
    return call.storage().read([&](QSqlDatabase& db) {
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
        // A dealer's count is 0 or 1, since only its own account passes the condition.
        const auto [visible, owner] = visibleAccounts(caller, QStringLiteral("CARINO"));
        QSqlQuery q =
            Storage::run(db, QStringLiteral("SELECT COUNT(DISTINCT CARINO) FROM sepet WHERE ") + visible, {owner});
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
        // States outside 0 to 5 are counted in SQL but ignored by the switch. A state with no
        // orders is absent from the result and keeps the record's initial value.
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
        return MethodAnswer{CallAnswer{velmora::encodeRecord(&counts), {}}};
    });
}

MethodAnswer RaporGetir(const CallContext& call)
{
    ReportRequest r;
    r.number = call.int32(0);
    // The second argument must repeat the report number. User, account and representative go to
    // renderReport as received, and both dates must pass dayOf. The answer is the PDF bytes with
    // only their size.
    if (call.int32(1) != r.number)
        throw CallError::badRequest(QStringLiteral("TServerMethods1.RaporGetir: bölüm rapor numarasıyla aynı olmalı"));
    r.user = call.int32(2);
    r.account = call.int32(3);
    r.representative = call.text(4);
    r.from = dayOf(call.number(5), "tarih1");
    r.to = dayOf(call.number(6), "tarih2");
    const QByteArray pdf = renderReport(call.storage(), r);
    return StreamAnswer{pdf, {qint64(pdf.size())}};
}

// --- Customer details and mail -------------------------------------------------------------

// The account of the user registered for the computer (or `sirano` when the user may see it),
// with the user's name, password and mail and the account's totals. Null for an unknown
// computer.
MethodAnswer MobilCariBilgisiGetir(const CallContext& call)
{
    // Argument 0 is an account to show instead of the user's own (0 or less keeps the own
    // account); argument 1 is the computer identifier.
    const qint32 sirano = call.int32(0);
    const QString computerId = call.text(1);
    const auto session = call.storage().sessionFor(computerId);
    if (!session)
        return CallAnswer{QJsonValue::Null, {}};
    const Caller caller{*session};
    return call.storage().read([&](QSqlDatabase& db) {
        TMobilCariBilgisi r;
        // User, password, mail and representative fields come from the session whether or not the
        // account is found.
        r.FBILGISAYARID = computerId;
        r.FKULLANICIADI = session->FADI;
        r.FSIFRE = session->FSIFRE;
        r.FMAIL = session->FKullanicimail;
        r.FSATICIADI = session->FSaticiAdi;
        r.FSATICITELEFON = session->FSaticiTelefon;
        r.FSATICIMAIL = session->FSaticiMail;
        qint32 account = session->FCARINO;
        if (sirano > 0) {
            // A requested account must be visible to the registered user, else the call ends with
            // 403.
            requireVisibleAccount(db, caller, sirano);
            account = sirano;
        }
        QSqlQuery q = Storage::run(
            db,
            QStringLiteral("SELECT c.CARINO, c.CARIKOD, c.CARIADI, c.ADRES1, c.ADRES2, c.ILCE, c.SEHIR, c.ULKE,"
                           " c.TEL1, c.TEL2, c.GSM, c.FAX1, c.FAX2, c.EMAIL, c.VERGIDAIRESI, c.VERGINO, c.YETKILI,"
                           " c.ANAGRUP, c.ALTGRUP, c.OZELKOD,"
                           " COALESCE((SELECT SUM(BORC) FROM cari_hareketler h WHERE h.CARINO = c.CARINO), 0),"
                           " COALESCE((SELECT SUM(ALACAK) FROM cari_hareketler h WHERE h.CARINO = c.CARINO), 0)"
                           " FROM cariler c WHERE c.CARINO = ?"),
            {account});
        // When no account row matches, the account fields keep the record's initial values and
        // only the session fields are filled.
        if (q.next()) {
            r.FCARINO = q.value(0).toInt();
            r.FCARIKOD = q.value(1).toString();
            r.FCARIADI = q.value(2).toString();
            r.FADRES1 = q.value(3).toString();
            r.FADRES2 = q.value(4).toString();
            r.FILCE = q.value(5).toString();
            r.FSEHIR = q.value(6).toString();
            r.FULKE = q.value(7).toString();
            r.FTEL1 = q.value(8).toString();
            r.FTEL2 = q.value(9).toString();
            r.FGSM = q.value(10).toString();
            r.FFAX1 = q.value(11).toString();
            r.FFAX2 = q.value(12).toString();
            r.FEMAIL = q.value(13).toString();
            r.FVERGIDAIRESI = q.value(14).toString();
            r.FVERGINO = q.value(15).toString();
            r.FYETKILI = q.value(16).toString();
            r.FAnaGrup = q.value(17).toString();
            r.FAltGrup = q.value(18).toString();
            r.FOzelKod = q.value(19).toString();
            r.FTLBORC = IkiHaneYuvarla(q.value(20).toDouble());
            r.FTLALACAK = IkiHaneYuvarla(q.value(21).toDouble());
            // The balance is taken from the already rounded totals: debit 1000.004 and credit
            // 250.5 give 1000.00 − 250.50 = 749.50.
            r.FTLBAKIYE = IkiHaneYuvarla(r.FTLBORC - r.FTLALACAK);
        }
        return MethodAnswer{CallAnswer{velmora::encodeRecord(&r), {}}};
    });
}

// Fourteen field labels, in the order of arguments 2 to 15 of both mail calls.
const char* const kRequestFields[] = {"Firma Adı",     "Adres", "Adres2",        "İlçe",       "Şehir",
                                      "Telefon",       "Fax",   "Vergi Dairesi", "Vergi No",   "Yetkili",
                                      "Kullanıcı Adı", "Şifre", "Mail",          "Kargo Ambar"};
// The index of "Şifre" in kRequestFields; its value arrives as argument 13.
constexpr int kPasswordField = 11;

// Queues a request or mail in the outbox for the distributor; 1 means queued, 0 refused. A mail
// goes to the account's representative when the computer's user has one, else to the
// distributor's address. A mail comes from the computer's registered user: the password it
// carries checks the sender and is neither stored nor sent on. Requests come from computers the
// server may not know yet, so a computer may queue only so many in a day (setting
// `istek_gunluk_siniri`, 10 when unset).
MethodAnswer queueMail(const CallContext& call, bool withText)
{
    const QString method = QLatin1String(call.method().ad);
    const QString computerId = call.text(0);
    const QString title = call.text(1);
    // Identifier and title must each hold something other than spaces; an empty one is a bad
    // request that throws rather than answering 0.
    if (computerId.trimmed().isEmpty())
        throw CallError::badRequest(QStringLiteral("%1: bilgisayar kimliği boş olamaz").arg(method));
    if (title.trimmed().isEmpty())
        throw CallError::badRequest(QStringLiteral("%1: başlık boş olamaz").arg(method));
    const auto session = call.storage().sessionFor(computerId);
    // A mail needs a registered computer and an argument 13 equal to the stored password, else it
    // answers 0 and queues nothing. A request is queued without any session check.
    if (withText && (!session || session->FSIFRE != call.text(2 + kPasswordField)))
        return CallAnswer{0, {}};
    QStringList body;
    body << QStringLiteral("Bilgisayar ID: %1").arg(computerId);
    // The body starts with the computer identifier and lists each labelled argument. For a mail
    // the password line is skipped, and the free text, argument 16, follows after an empty line.
    for (int i = 0; i < 14; ++i) {
        if (withText && i == kPasswordField)
            continue;
        body << QStringLiteral("%1: %2").arg(QString::fromUtf8(kRequestFields[i]), call.text(2 + i));
    }
    if (withText)
        body << QString() << call.text(16);
    const QString office =
        call.storage().setting(QStringLiteral("dagitici_mail"), QStringLiteral("b2b@velmora.example"));
    // A mail goes to the representative's address when the session has one; requests, and mails
    // without it, go to the distributor setting.
    const QString recipient = withText && session && !session->FSaticiMail.isEmpty() ? session->FSaticiMail : office;
    bool ok = false;
    // A missing or non-integer setting falls back to 10.
    int dailyLimit = call.storage().setting(QStringLiteral("istek_gunluk_siniri")).toInt(&ok);
    if (!ok)
        dailyLimit = 10;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Only requests are limited, over the last 24 hours rather than the calendar day: with a limit
    // of 10, an eleventh request within 24 hours answers 0. ZAMAN is compared as text against a
    // UTC ISO time in the same format the insert below writes. Counting and inserting happen
    // within the same write call.
    const bool queued = call.storage().write([&](QSqlDatabase& db) {
        if (!withText) {
            QSqlQuery q = Storage::run(db,
                                       QStringLiteral("SELECT COUNT(*) FROM giden_postalar WHERE TUR = 'istek'"
                                                      " AND BILGISAYARID = ? AND ZAMAN >= ?"),
                                       {computerId, now.addDays(-1).toString(Qt::ISODateWithMs)});
            if (q.next() && q.value(0).toInt() >= dailyLimit)
                return false;
        }
        // CARINO is the session's account for a registered computer and 0 otherwise; the caller's
        // remote address is stored with each row.
        Storage::run(db,
                     QStringLiteral("INSERT INTO giden_postalar (TUR, ZAMAN, UZAKADRES, BILGISAYARID, CARINO, ALICI,"
                                    " BASLIK, GOVDE) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                     {withText ? QStringLiteral("mail") : QStringLiteral("istek"), now.toString(Qt::ISODateWithMs),
                      call.remoteAddress(), computerId, session ? session->FCARINO : 0, recipient, title,
                      body.join(QLatin1Char('\n'))});
        return true;
    });
    return CallAnswer{queued ? 1 : 0, {}};
}

MethodAnswer MailGonserCari(const CallContext& call)
{
    return queueMail(call, false);
}

MethodAnswer MailGonserCariNormal(const CallContext& call)
{
    return queueMail(call, true);
}

} // namespace

// A handler is reachable by the client only through the name it is added under here, so each name
// must match the method name the client sends, character for character.
void addHistoryMethods(MethodTable& table)
{
    table.add(QStringLiteral("MailGonserCari"), MailGonserCari);
    table.add(QStringLiteral("MobilCariBilgisiGetir"), MobilCariBilgisiGetir);
    table.add(QStringLiteral("MailGonserCariNormal"), MailGonserCariNormal);
    table.add(QStringLiteral("OncekiSiparisler"), OncekiSiparisler);
    table.add(QStringLiteral("CariEkstreVer"), CariEkstreVer);
    table.add(QStringLiteral("YenilerVer2"), YenilerVer2);
    table.add(QStringLiteral("KampanyaliVer2"), KampanyaliVer2);
    table.add(QStringLiteral("DuyuruVer"), DuyuruVer);
    table.add(QStringLiteral("SiparisAyrintisi2"), SiparisAyrintisi2);
    table.add(QStringLiteral("SiparisAytintisiDip"), SiparisAytintisiDip);
    table.add(QStringLiteral("FaturaGetir"), FaturaGetir);
    table.add(QStringLiteral("FaturaAltGetir"), FaturaAltGetir);
    table.add(QStringLiteral("Tahsilat"), Tahsilat);
    table.add(QStringLiteral("TumSiparislerVer"), TumSiparislerVer);
    table.add(QStringLiteral("BakiyelerVer2"), BakiyelerVer2);
    table.add(QStringLiteral("BakiyeDuzenle"), BakiyeDuzenle);
    table.add(QStringLiteral("BakiyeDegistir"), BakiyeDegistir);
    table.add(QStringLiteral("BakiyeFiyatDegistir"), BakiyeFiyatDegistir);
    table.add(QStringLiteral("DosyaListesi2"), DosyaListesi2);
    table.add(QStringLiteral("BelgeIndir"), BelgeIndir);
    table.add(QStringLiteral("CariAra"), CariAra);
    table.add(QStringLiteral("CariSepetVer"), CariSepetVer);
    table.add(QStringLiteral("SepetSayisi"), SepetSayisi);
    table.add(QStringLiteral("TusSonuclariVer"), TusSonuclariVer);
    table.add(QStringLiteral("RaporGetir"), RaporGetir);
    table.add(QStringLiteral("BalonGetir"), BalonGetir);
    table.add(QStringLiteral("KayanYaziGetir"), KayanYaziGetir);
    table.add(QStringLiteral("BannerResimVer"), BannerResimVer);
}

} // namespace velmora::server
