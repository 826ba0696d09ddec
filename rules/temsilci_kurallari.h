#pragma once

// The rules of the representative's desk: choosing a customer, the basket button's caption and
// the customer reports (what each command asks for, and the file a report is stored in).

#include <QString>
#include <QVariant>

#include <optional>

// The customer a focused row names: its number, code and name, always together. Null code or
// name read as empty text. None when the number is missing or not above 0.
struct SecilenCari {
    qint32 carino = 0;
    QString carikod;
    QString cariadi;
};
std::optional<SecilenCari> secilenCari(const QVariant& carino, const QVariant& carikod, const QVariant& cariadi);

// The basket button's caption: empty below 1, else the count.
QString sepetSayisiMetni(int sayi);

enum class RaporKomutu {
    CariOzeti,           // "Cari Özeti Göster": report 6 for the focused customer on one date
    CariAlisSatis,       // "Cari Alış Satış Tablosu (Satıcılı)": report 7 for the focused customer over a period
    TopluAlacakVadeleri, // "Cari Toplu Alacak Vadeleri": report 6 for every customer on one date
};

// The focused customer row as the report commands read it; a null SATICISI is an empty name.
struct RaporSatiri {
    QVariant carino;
    QVariant saticisi;
};

struct RaporIstegi {
    qint32 raporno = 0;
    qint32 carino = 0; // 0: every customer of the representative
    QString saticiadi;
    bool ikiTarih = false; // the date dialog asks for a second date
};

// What a command requests, or none when it cannot run: the customer commands need a focused row
// with a number above 0. The bulk report names the user for type 1 and "." (everyone) otherwise.
std::optional<RaporIstegi> raporIstegi(RaporKomutu komut, const std::optional<RaporSatiri>& odakli, int musteriTipi,
                                       const QString& kullaniciAdi);

// The report's file name, with both numbers apart so that no two requests share one:
// "rapor6-120.pdf" for report 6 of customer 120, "rapor6-0.pdf" for every customer.
QString raporDosyaAdi(qint32 raporno, qint32 carino);
