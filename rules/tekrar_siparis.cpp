/*
 * Compares a line of an earlier order with today's catalogue item and renders the result as
 * preview text, or renders lines as a tab-separated quick-order list. tekrarFarki fills a
 * TekrarFarki, which farkMetni lists in a fixed order.
 */
#include "tekrar_siparis.h"

#include "hizli_siparis.h"
#include "number_format.h"

#include <QLocale>
#include <QStringList>

#include <cmath>

TekrarFarki tekrarFarki(const TekrarSatiri& satir, const std::optional<GuncelUrun>& bugun)
{
    TekrarFarki fark;
    // With no item, only satilmiyor is set; yeniMiktar stays 0 and every other flag stays false.
    if (!bugun) {
        fark.satilmiyor = true;
        return fark;
    }
    fark.stoktaYok = bugun->durum == 0;
    fark.fiyatFarki =
        velmora::IkiHaneYuvarla(velmora::IkiHaneYuvarla(bugun->netFiyat) - velmora::IkiHaneYuvarla(satir.netFiyat));
    // Both prices are rounded before subtracting, so 12.504 against 12.50 counts as no change. The
    // threshold absorbs float residue, and a difference below it is stored as 0.
    fark.fiyatDegisti = std::abs(fark.fiyatFarki) >= 0.005;
    if (!fark.fiyatDegisti)
        fark.fiyatFarki = 0;
    fark.yeniMiktar = hizliMiktar(satir.miktar, bugun->koli);
    fark.koliDegisti = fark.yeniMiktar != hizliMiktar(satir.miktar, 1);
    return fark;
}

QString farkMetni(const TekrarFarki& fark)
{
    QStringList parcalar;
    if (fark.satilmiyor)
        parcalar << QStringLiteral("Artık satılmıyor");
    if (fark.stoktaYok)
        parcalar << QStringLiteral("Stokta yok");
    if (fark.fiyatDegisti)
        parcalar << QStringLiteral("Fiyat değişti (%1%2)")
                        .arg(fark.fiyatFarki > 0 ? QStringLiteral("+") : QString(),
                             velmora::formatNumber(fark.fiyatFarki, QString::fromLatin1(velmora::kAmountFormat)));
    if (fark.koliDegisti)
        parcalar << QStringLiteral("Koli adedi değişti");
    return parcalar.join(QStringLiteral(", "));
}

QString tekrarListesi(const QVector<TekrarSatiri>& satirlar)
{
    QStringList metin;
    for (const TekrarSatiri& s : satirlar)
        metin << s.barkod + QLatin1Char('\t') + QLocale(QLocale::C).toString(s.miktar, 'g', 12);
    return metin.join(QLatin1Char('\n'));
}
