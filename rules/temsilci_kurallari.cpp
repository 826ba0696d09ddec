/*
 * Turns focused grid values, which may be null QVariants, into a chosen customer, a basket caption
 * and report requests. A null or non-integer customer number reads as 0 and therefore as no
 * customer.
 */
#include "temsilci_kurallari.h"

namespace {

// The value as a customer number, or 0 when it is null or no whole number.
qint32 cariNumarasi(const QVariant& deger)
{
    if (deger.isNull())
        return 0;
    bool tamam = false;
    const qint32 no = deger.toInt(&tamam);
    return tamam ? no : 0;
}

QString metin(const QVariant& deger)
{
    return deger.isNull() ? QString() : deger.toString();
}

} // namespace

std::optional<SecilenCari> secilenCari(const QVariant& carino, const QVariant& carikod, const QVariant& cariadi)
{
    const qint32 no = cariNumarasi(carino);
    if (no <= 0)
        return std::nullopt;
    return SecilenCari{no, metin(carikod), metin(cariadi)};
}

QString sepetSayisiMetni(int sayi)
{
    return sayi < 1 ? QString() : QString::number(sayi);
}

std::optional<RaporIstegi> raporIstegi(RaporKomutu komut, const std::optional<RaporSatiri>& odakli, int musteriTipi,
                                       const QString& kullaniciAdi)
{
    // The bulk report ignores the focused row and asks for customer 0 with a single date.
    if (komut == RaporKomutu::TopluAlacakVadeleri)
        return RaporIstegi{6, 0, musteriTipi == 1 ? kullaniciAdi : QStringLiteral("."), false};
    if (!odakli)
        return std::nullopt;
    const qint32 carino = cariNumarasi(odakli->carino);
    if (carino <= 0)
        return std::nullopt;
    const bool alisSatis = komut == RaporKomutu::CariAlisSatis;
    // CariAlisSatis on customer 120 gives report 7 for customer 120 with two dates; CariOzeti
    // gives report 6 with one date.
    return RaporIstegi{alisSatis ? 7 : 6, carino, metin(odakli->saticisi), alisSatis};
}

QString raporDosyaAdi(qint32 raporno, qint32 carino)
{
    // Both numbers go into the name, so report 6 for customer 120 is stored as "rapor6-120.pdf".
    return QStringLiteral("rapor%1-%2.pdf").arg(raporno).arg(carino);
}
