/*
 * Turns each basket record into a SepetSatiri of SEC, TUTAR, INDIRIMTUTAR and KDV, looking each
 * column up once before the loop.
 */
#include "sepet_satirlari.h"

#include "platform/data_set.h"

QVector<SepetSatiri> sepetSatirlari(const velmora::DataSet& sepet)
{
    QVector<SepetSatiri> satirlar;
    const int sec = sepet.fieldIndex(QStringLiteral("SEC"));
    const int tutar = sepet.fieldIndex(QStringLiteral("TUTAR"));
    const int indirim = sepet.fieldIndex(QStringLiteral("INDIRIMTUTAR"));
    const int kdv = sepet.fieldIndex(QStringLiteral("KDV"));
    satirlar.reserve(sepet.recordCount());
    // When the data set has no KDV column, every line gets 18.0 as its KDV.
    for (int r = 0; r < sepet.recordCount(); ++r)
        satirlar.append({sepet.value(r, sec).toInt(), sepet.value(r, tutar).toDouble(),
                         sepet.value(r, indirim).toDouble(), kdv < 0 ? 18.0 : sepet.value(r, kdv).toDouble()});
    return satirlar;
}
