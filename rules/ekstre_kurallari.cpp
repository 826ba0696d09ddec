/*
 * Computes a statement's running balance and its side letter, and maps a movement type name to the
 * document it opens. yuruyenBakiye starts at zero, applies bakiyeyeEkle for each movement and
 * labels every result with bakiyeIsareti.
 */
#include "ekstre_kurallari.h"

#include "number_format.h"

double bakiyeyeEkle(double bakiye, double borc, double alacak)
{
    // Rounding at every step keeps each running balance at two decimals, so errors do not
    // accumulate across a long statement.
    return velmora::IkiHaneYuvarla(bakiye + borc - alacak);
}

QString bakiyeIsareti(double bakiye)
{
    if (bakiye > 0)
        return QStringLiteral("B");
    if (bakiye < 0)
        return QStringLiteral("A");
    return QStringLiteral(" ");
}

QVector<EkstreBakiyesi> yuruyenBakiye(const QVector<EkstreHareketi>& hareketler)
{
    QVector<EkstreBakiyesi> sonuc;
    sonuc.reserve(hareketler.size());
    double bakiye = 0;
    for (const EkstreHareketi& h : hareketler) {
        bakiye = bakiyeyeEkle(bakiye, h.borc, h.alacak);
        // Zero shows as one blank, so a statement that returns to 0 shows no side.
        sonuc.append({bakiye, bakiyeIsareti(bakiye)});
    }
    return sonuc;
}

HareketEvraki hareketEvraki(const QString& turAdi)
{
    if (turAdi == QLatin1String("Tahsilat") || turAdi == QLatin1String("Tediye"))
        return HareketEvraki::Tahsilat;
    if (turAdi.contains(QLatin1String("Fatura")))
        return HareketEvraki::Fatura;
    return HareketEvraki::Yok;
}
