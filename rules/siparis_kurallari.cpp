/*
 * Computes the money of lines, baskets, orders and invoices, rounding every intermediate sum to
 * two decimals, and builds the display and search texts. The line functions feed the total
 * functions. Basket and order totals group their nets by VAT rate through oranlaraGoreVergi, while
 * invoice totals add each line's own rounded tax, so the two methods can differ by a cent. The
 * text helpers format amounts with velmora::formatNumber and kAmountFormat, and map Turkish
 * letters for searching.
 */
#include "siparis_kurallari.h"

#include <algorithm>

#include "number_format.h"

using velmora::IkiHaneYuvarla;

// Rates are matched by exact double equality, so 18 and 18.0 share a group but 17.999 forms its
// own. At 18 %, nets of 10.00 and 5.55 give 15.55; 15.55 × 1.18 = 18.349, which rounds to 18.35,
// so the tax is 2.80.
double oranlaraGoreVergi(const QVector<OranliNet>& satirlar)
{
    QVector<OranliNet> oranlar; // the rates in the order they first come, with their nets
    for (const OranliNet& s : satirlar) {
        auto oran =
            std::find_if(oranlar.begin(), oranlar.end(), [&](const OranliNet& o) { return o.kdvOrani == s.kdvOrani; });
        if (oran == oranlar.end())
            oranlar.append({s.kdvOrani, IkiHaneYuvarla(s.net)});
        else
            oran->net = IkiHaneYuvarla(oran->net + s.net);
    }
    double vergi = 0;
    for (const OranliNet& o : oranlar)
        vergi = IkiHaneYuvarla(vergi + IkiHaneYuvarla(o.net * (1 + o.kdvOrani / 100)) - o.net);
    return vergi;
}

SepetToplamlari sepetToplamlari(const QVector<SepetSatiri>& satirlar)
{
    SepetToplamlari t;
    QVector<OranliNet> netler;
    for (const SepetSatiri& s : satirlar) {
        if (s.SEC != 1)
            continue;
        t.toplam = IkiHaneYuvarla(t.toplam + s.TUTAR);
        t.indirim = IkiHaneYuvarla(t.indirim + s.INDIRIMTUTAR);
        // Each line's net is rounded before grouping, so every per-rate net is a sum of cent
        // values.
        netler.append({s.KDV, IkiHaneYuvarla(s.TUTAR - s.INDIRIMTUTAR)});
    }
    // The subtotal is taken from the rounded totals rather than from the summed nets, so it equals
    // toplam - indirim exactly in cents.
    t.araToplam = IkiHaneYuvarla(t.toplam - t.indirim);
    t.vergi = oranlaraGoreVergi(netler);
    t.genelToplam = IkiHaneYuvarla(t.araToplam + t.vergi);
    return t;
}

SatirTutarlari satirTutarlari(double miktar, double birimFiyat, double netBirimFiyat, double kdvOrani)
{
    SatirTutarlari s;
    s.tutar = IkiHaneYuvarla(miktar * birimFiyat);
    s.net = IkiHaneYuvarla(miktar * netBirimFiyat);
    // The discount is derived from the two rounded amounts, so tutar - indirim equals net. For
    // example, 3 × 10.00 with a net unit price of 8.333 gives tutar 30.00, net 24.999 → 25.00 and
    // indirim 5.00.
    s.indirim = IkiHaneYuvarla(s.tutar - s.net);
    s.vergi = IkiHaneYuvarla(s.net * kdvOrani / 100);
    s.kdvOrani = kdvOrani;
    return s;
}

FaturaSatirTutarlari faturaSatirTutarlari(const FaturaSatiri& satir)
{
    FaturaSatirTutarlari s;
    s.tutar = IkiHaneYuvarla(satir.miktar * satir.birimFiyat);
    const double birinciden = s.tutar * (1 - satir.indirim1 / 100);
    // The second discount applies to what the first leaves. For example, 100.00 with 10 % and then
    // 5 % gives 90.00 and then 85.50, a discount of 14.50 rather than 15.00. Only the total
    // discount is rounded.
    const double ikinciden = birinciden * (1 - satir.indirim2 / 100);
    s.indirim = IkiHaneYuvarla(s.tutar - ikinciden);
    // The expense is added after the discounts, so it is never discounted but is taxed as part of
    // net.
    s.net = IkiHaneYuvarla(s.tutar - s.indirim + satir.masraf);
    s.vergi = IkiHaneYuvarla(s.net * satir.kdvOrani / 100);
    return s;
}

namespace {

void topla(SiparisToplamlari& t, double tutar, double indirim, double masraf, double net, double vergi)
{
    t.toplam = IkiHaneYuvarla(t.toplam + tutar);
    t.indirim = IkiHaneYuvarla(t.indirim + indirim);
    t.masraf = IkiHaneYuvarla(t.masraf + masraf);
    t.net = IkiHaneYuvarla(t.net + net);
    t.vergi = IkiHaneYuvarla(t.vergi + vergi);
    t.kdvDahil = IkiHaneYuvarla(t.net + t.vergi);
}

} // namespace

SiparisToplamlari siparisToplamlari(const QVector<SatirTutarlari>& satirlar)
{
    SiparisToplamlari t;
    QVector<OranliNet> netler;
    for (const SatirTutarlari& s : satirlar) {
        // The line tax is passed as 0 because the order tax is computed once by rate below;
        // kdvDahil is then recomputed with that tax.
        topla(t, s.tutar, s.indirim, 0, s.net, 0);
        netler.append({s.kdvOrani, s.net});
    }
    t.vergi = oranlaraGoreVergi(netler);
    t.kdvDahil = IkiHaneYuvarla(t.net + t.vergi);
    return t;
}

SiparisToplamlari faturaToplamlari(const QVector<FaturaSatiri>& satirlar)
{
    SiparisToplamlari t;
    for (const FaturaSatiri& satir : satirlar) {
        const FaturaSatirTutarlari s = faturaSatirTutarlari(satir);
        // Invoice tax is the sum of each line's rounded tax, so it can differ by cents from
        // oranlaraGoreVergi on the same nets.
        topla(t, s.tutar, s.indirim, satir.masraf, s.net, s.vergi);
    }
    return t;
}

int koliyeYuvarla(int miktar, int koliAdet)
{
    if (koliAdet <= 1)
        return miktar;
    const int artik = miktar % koliAdet;
    // With 13 and a pack of 12, the remainder is 1, giving 13 + 12 - 1 = 24. A negative quantity
    // has a remainder of 0 or less and is returned unchanged. A pack of 1 or less never reaches
    // the modulo.
    return artik > 0 ? miktar + koliAdet - artik : miktar;
}

SatirKaynagi satirKaynagiSec(SatirKaynagi gridKaynagi, bool sepetteVar)
{
    return sepetteVar ? SatirKaynagi::SepetSatiri : gridKaynagi;
}

QString tutarMetni(double tutar)
{
    return velmora::formatNumber(tutar, QString::fromLatin1(velmora::kAmountFormat));
}

QString fiyatBilgisiMetni(double listeFiyati, double kampanyaFiyati, double netFiyat, double kdvDahil)
{
    const QString satirSonu = QStringLiteral("\r\n");
    QString metin = QStringLiteral("Liste Fiyatı: ") + tutarMetni(listeFiyati) + satirSonu;
    // The campaign line appears only for a positive campaign price; each line ends with CR LF.
    if (kampanyaFiyati > 0)
        metin += QStringLiteral("Kampanyalı Fiyat: ") + tutarMetni(kampanyaFiyati) + satirSonu;
    metin += QStringLiteral("NetFiyat: ") + tutarMetni(netFiyat) + satirSonu;
    metin += QStringLiteral("KDV li Fiyat: ") + tutarMetni(kdvDahil) + satirSonu;
    return metin;
}

QChar aramaHarfi(QChar yazilan)
{
    switch (yazilan.unicode()) {
    case 0x011F: // ğ
        return QLatin1Char('g');
    case 0x00FC: // ü
        return QLatin1Char('u');
    case 0x015F: // ş
        return QLatin1Char('s');
    case 0x00F6: // ö
        return QLatin1Char('o');
    case 0x00E7: // ç
        return QLatin1Char('c');
    case 0x011E: // Ğ
        return QLatin1Char('G');
    case 0x00DC: // Ü
        return QLatin1Char('U');
    case 0x015E: // Ş
        return QLatin1Char('S');
    case 0x0130: // İ
        return QLatin1Char('I');
    case 0x00D6: // Ö
        return QLatin1Char('O');
    case 0x00C7: // Ç
        return QLatin1Char('C');
    case 0x0131: // ı
        return QLatin1Char('I');
    default:
        return yazilan;
    }
}

QString aramaMetni(const QString& yazilan)
{
    QString metin;
    metin.reserve(yazilan.size());
    for (const QChar c : yazilan)
        metin += aramaHarfi(c);
    return metin.toUpper();
}

QString satirAramaMetni(const QString& barkod, const QString& marka)
{
    QString metin = barkod + QLatin1Char(' ') + marka;
    metin.replace(QChar(0x011E), QLatin1Char('G'))
        .replace(QChar(0x00DC), QLatin1Char('U'))
        .replace(QChar(0x015E), QLatin1Char('S'))
        .replace(QChar(0x0130), QLatin1Char('I'))
        .replace(QChar(0x00D6), QLatin1Char('O'))
        .replace(QChar(0x00C7), QLatin1Char('C'))
        .replace(QChar(0x0131), QChar(0x0130));
    return metin;
}

QString siparisOzetiMetni(const SiparisOzeti& o)
{
    const QStringList satirlar{
        QStringLiteral("Kullanıcı: ") + o.kullanici, QStringLiteral("Cari     : ") + o.cari,
        QStringLiteral("Teslim   : ") + o.teslim,    QStringLiteral("Kargo    : ") + o.kargoTuru,
        QStringLiteral("Tutar    : ") + o.tutar,     QStringLiteral("Kargo    : ") + o.kargoFirmasi,
        QStringLiteral("Açıklama : ") + o.aciklama,
    };
    return satirlar.join(QStringLiteral("\r\n"));
}
