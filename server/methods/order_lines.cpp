/*
 * Builds the shared order-line query and turns its rows into the order-line table and its money.
 * kLineSelect joins each line to its order, account, stock, brand, giver, delivery and cargo names
 * and any balance change. It has no WHERE of its own, and its columns sit at the LineField
 * positions, so readers index the row by enum. orderLines walks an executed query and calls
 * orderLineMoney on each row to get the net unit and totals. kOpenBalance repeats the select's
 * remaining-balance CASE as a condition.
 */
#include "order_lines.h"

#include "result_table.h"
#include "server/db/ordering_data.h"
#include "server/db/storage.h"

#include "records/kayitlar.h"
#include "rules/siparis_kurallari.h"

#include <QSqlQuery>

namespace velmora::server {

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

// Money of an order line: the net unit price stored with the order, or after a price change the
// new price less the discounts one after another.
LineMoneyRow orderLineMoney(const QSqlQuery& q)
{
    // Reads a column by its LineField position as a double, so a NULL value reads as 0.
    auto v = [&](LineField f) { return q.value(static_cast<int>(f)).toDouble(); };
    const double quantity = v(LMiktar);
    const double price = v(LFiyat);
    // LFiyatDegisti is true when a balance change sets the price or the first discount. The net is
    // then worked out again from the effective price and the four discounts, with 0 passed where
    // SepetEkle2 passes the campaign price and VAT. Otherwise the net unit stored on the line is
    // taken as it is.
    const double netUnit = q.value(LFiyatDegisti).toBool()
                               ? priceFor(price, 0, 0, {v(LInd1), v(LInd2), v(LInd3), v(LInd4)}).net
                               : v(LNetBirimFiyat);
    // The totals use the effective price, which is the changed one when a balance change sets it,
    // so the amount and discount follow the change as well.
    return {netUnit, satirTutarlari(quantity, price, netUnit, v(LKdv))};
}

// Columns of every list of order lines: order detail, all orders and balances.
Table orderLines(QSqlQuery& q)
{
    // Each row appended below must give one cell per column, in this order, or cells land under
    // the wrong heading.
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
    // An empty result gives a table with all its columns and no rows.
    while (q.next()) {
        auto v = [&](LineField f) { return q.value(static_cast<int>(f)); };
        const double quantity = v(LMiktar).toDouble();
        const double i1 = v(LInd1).toDouble(), i2 = v(LInd2).toDouble(), i3 = v(LInd3).toDouble(),
                     i4 = v(LInd4).toDouble();
        // Worked from the row the query is on now, so the money always belongs to the line being
        // appended.
        const LineMoneyRow m = orderLineMoney(q);
        // SIRANO, STOKNO and VERENSIRANO each fill two columns. SAAT comes from the same
        // giving-date value as VERILISTARIHI, which falls back to the order date when the line has
        // none. KUR, KURTL and AKTAR are fixed at TL, 1 and 0.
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
            storedClock(v(LVerilis).toString()),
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
    // The query is left after its last row, so it cannot be read through again without being run
    // again.
    return t;
}

// Must keep the same CASE as the KALAN column of kLineSelect, so the lines this filter keeps are
// the ones that show a KALAN above 0. For example, 10 ordered and 4 delivered with no change gives
// 6, which is open. A change with KALAN 0 gives 0, which is closed. A deleted change (SILINDI 1)
// is always closed. Orders with status 5 or above never pass, the same cut the ALINANSIPARIS
// subquery uses.
const QString kOpenBalance =
    QStringLiteral(" o.DURUM < 5 AND (CASE WHEN b.SILINDI = 1 THEN 0 WHEN b.KALAN IS NOT NULL THEN b.KALAN"
                   "  WHEN l.MIKTAR > l.TESLIMMIKTAR THEN l.MIKTAR - l.TESLIMMIKTAR ELSE 0 END) > 0");

} // namespace velmora::server
