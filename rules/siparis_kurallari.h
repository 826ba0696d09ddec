#pragma once

// Rules of ordering: money of a line, basket and order totals, pack-size steps, the stock line
// dialog's variant, texts of the price cell and of the order summary, the search box's letter
// mapping. Every amount is rounded to two decimals with IkiHaneYuvarla at each step.

#include <QChar>
#include <QString>
#include <QVector>

// One basket line as the totals see it.
struct SepetSatiri {
    int SEC = 0;
    double TUTAR = 0;
    double INDIRIMTUTAR = 0;
    double KDV = 18; // the line's VAT rate in percent
};

struct SepetToplamlari {
    double toplam = 0;      // T, "Toplam:"
    double indirim = 0;     // I, "İndirim Toplam:"
    double araToplam = 0;   // N, "Ara Toplam:"
    double vergi = 0;       // V, "Vergi:" (by the lines' rates)
    double genelToplam = 0; // G, "Genel Toplam:"
};

// The value-added tax of lines that carry their own rates: the nets are added up by rate, and each
// rate's tax is IkiHaneYuvarla(net x (1 + rate / 100)) - net. With every line at 18 % this is the
// tax of the whole net at 18 %. Basket, confirmation, order detail, order list and balances all
// total their tax with it, so they agree to the kuruş.
struct OranliNet {
    double kdvOrani = 0; // percent
    double net = 0;
};
double oranlaraGoreVergi(const QVector<OranliNet>& satirlar);

// Totals of the selected lines (SEC = 1), each step rounded to two decimals.
SepetToplamlari sepetToplamlari(const QVector<SepetSatiri>& satirlar);

// Money of a basket or order line from its quantity, unit price, net unit price (after the
// discounts) and VAT rate in percent.
struct SatirTutarlari {
    double tutar = 0;    // TUTAR: quantity x unit price
    double indirim = 0;  // INDIRIMTUTAR: tutar - net
    double net = 0;      // NETTUTAR: quantity x net unit price
    double vergi = 0;    // VERGITUTARI: net x rate / 100
    double kdvOrani = 0; // KDV: the rate in percent
};
SatirTutarlari satirTutarlari(double miktar, double birimFiyat, double netBirimFiyat, double kdvOrani);

// Money of an invoice line: two discount rates one after the other, then the expense.
struct FaturaSatiri {
    double miktar = 0;
    double birimFiyat = 0;
    double indirim1 = 0; // percent
    double indirim2 = 0; // percent, on what the first leaves
    double masraf = 0;
    double kdvOrani = 0; // percent
};
struct FaturaSatirTutarlari {
    double tutar = 0;   // quantity x unit price
    double indirim = 0; // both discounts
    double net = 0;     // tutar - indirim + masraf
    double vergi = 0;   // net x rate / 100
};
FaturaSatirTutarlari faturaSatirTutarlari(const FaturaSatiri& satir);

// Totals of an order or invoice: the lines' money added up; an order's tax by the lines' rates
// (oranlaraGoreVergi), an invoice's as the sum of its lines' taxes.
struct SiparisToplamlari {
    double toplam = 0;   // sum of tutar
    double indirim = 0;  // sum of indirim
    double masraf = 0;   // sum of masraf
    double net = 0;      // sum of net (MATRAH)
    double vergi = 0;    // sum of vergi
    double kdvDahil = 0; // net + vergi
};
SiparisToplamlari siparisToplamlari(const QVector<SatirTutarlari>& satirlar);
SiparisToplamlari faturaToplamlari(const QVector<FaturaSatiri>& satirlar);

// A quantity raised to the next multiple of the pack quantity (13 with 12 gives 24).
int koliyeYuvarla(int miktar, int koliAdet);

// Where the stock line dialog takes its item from.
enum class SatirKaynagi {
    StokListesi, // stok
    YeniStoklar, // YENILER
    Kampanyali,  // kampstok
    SepetSatiri, // an existing basket line
};
// An item already in the basket opens its line; otherwise a new line from the grid's source.
SatirKaynagi satirKaynagiSec(SatirKaynagi gridKaynagi, bool sepetteVar);

// An amount as the windows show it: "#,###,##0.00" with the separators of the default locale.
QString tutarMetni(double tutar);

// The multi-line text of the drawn price cell; amounts with "#,###,##0.00".
QString fiyatBilgisiMetni(double listeFiyati, double kampanyaFiyati, double netFiyat, double kdvDahil);

// The search box's mapping of Turkish letters typed by hand.
QChar aramaHarfi(QChar yazilan);
QString aramaMetni(const QString& yazilan);

// The text a basket line searches the stock list with when no stock list is loaded: code and
// brand, with Turkish capitals replaced (ı becomes İ, as the search expects).
QString satirAramaMetni(const QString& barkod, const QString& marka);

struct SiparisOzeti {
    QString kullanici, cari, teslim, kargoTuru, tutar, kargoFirmasi, aciklama;
};
// The seven lines of the confirmation, captions padded to 11 characters, CR LF between lines.
QString siparisOzetiMetni(const SiparisOzeti& ozet);
