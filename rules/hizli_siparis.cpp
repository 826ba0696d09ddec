/*
 * Parses a quick-order text into numbered lines of code and quantity, and turns a quantity into a
 * basket quantity. hizliSiparisSatirlari splits the text into lines, and alanlar picks a separator
 * and splits each line into code and quantity text. miktarOku then reads the quantity, and
 * baslikSatiri drops a header on the first line that has content. tabloMetni turns worksheet rows
 * into text in the tab-separated form this parser reads.
 */
#include "hizli_siparis.h"

#include "siparis_kurallari.h"
#include "virgullu_metin.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// Words of a header line's code column.
bool baslikSatiri(const QString& satir)
{
    static const QRegularExpression kelime(
        QStringLiteral("\\b(kod|kodu|stok|barkod|oem|ürün|urun|parça|parca|miktar|adet|code|item|qty|quantity)\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    // Whole words only, case ignored for Unicode letters, so "Ürün Kodu" matches but "KODAK" does
    // not.
    return kelime.match(satir).hasMatch();
}

QString tirnaksiz(QString alan)
{
    alan = alan.trimmed();
    // Doubled quotes inside a quoted field become single ones, as in CSV.
    if (alan.size() >= 2 && alan.startsWith(QLatin1Char('"')) && alan.endsWith(QLatin1Char('"')))
        alan = alan.mid(1, alan.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\"")).trimmed();
    return alan;
}

// In a line with blanks, "KOD 1,5" holds a decimal comma; a comma separates fields when the line
// has no blank or a comma touches a blank or a quote ("KOD, 5", "\"KOD\",5").
bool virgulAyirir(const QString& satir)
{
    static const QRegularExpression bosluk(QStringLiteral("\\s"));
    static const QRegularExpression ayiranVirgul(QStringLiteral("[\\s\"],|,[\\s\"]"));
    return !satir.contains(bosluk) || satir.contains(ayiranVirgul);
}

// Code and quantity of one line.
std::pair<QString, QString> alanlar(const QString& satir)
{
    // A tab is tried first, then a semicolon, then a comma, and the first one the line contains
    // decides. So "A;1,5" splits at the semicolon and keeps "1,5".
    for (const QChar ayirici : {QChar(u'\t'), QChar(u';'), QChar(u',')}) {
        if (!satir.contains(ayirici))
            continue;
        if (ayirici == QLatin1Char(',') && !virgulAyirir(satir.trimmed()))
            break;
        QStringList parcalar = virgulluMetinDegerleri(satir, ayirici);
        for (QString& p : parcalar)
            p = p.trimmed();
        // Empty fields are dropped, so "KOD;;5" and ";KOD;5" both give code KOD and quantity 5.
        parcalar.removeAll(QString());
        if (parcalar.isEmpty())
            return {};
        const QString kod = parcalar.takeFirst();
        // "KOD,1,5" is a code and a Turkish decimal; other separators leave one field per value.
        return {kod, ayirici == QLatin1Char(',') ? parcalar.join(QLatin1Char(',')) : parcalar.value(0)};
    }
    // Without a separator, the last whitespace splits the line: "BOSCH 0 986 5" gives code "BOSCH
    // 0 986" and quantity "5".
    const qsizetype bosluk = satir.lastIndexOf(QRegularExpression(QStringLiteral("\\s")));
    if (bosluk < 0)
        return {tirnaksiz(satir), {}};
    return {tirnaksiz(satir.left(bosluk)), tirnaksiz(satir.mid(bosluk + 1))};
}

} // namespace

std::optional<double> miktarOku(const QString& metin)
{
    QString s = metin.trimmed();
    // Blanks and no-break spaces are removed first, so "1 234,5" reads as 1234.5.
    s.remove(QLatin1Char(' ')).remove(QChar(0x00A0));
    static const QRegularExpression bicim(QStringLiteral("^\\d[\\d.,]*$"));
    // The text must start and end with a digit, so "-5", ",5" and "5," are refused.
    if (!bicim.match(s).hasMatch() || s.endsWith(QLatin1Char('.')) || s.endsWith(QLatin1Char(',')))
        return std::nullopt;
    const qsizetype nokta = s.count(QLatin1Char('.'));
    const qsizetype virgul = s.count(QLatin1Char(','));
    if (nokta > 0 && virgul > 0) {
        // The later separator is the decimal one and occurs once.
        const bool virgulOndalik = s.lastIndexOf(QLatin1Char(',')) > s.lastIndexOf(QLatin1Char('.'));
        const QChar ondalik = virgulOndalik ? QLatin1Char(',') : QLatin1Char('.');
        const QChar binlik = virgulOndalik ? QLatin1Char('.') : QLatin1Char(',');
        // "1.234,5" has the comma last, so dots group and it reads 1234.5. "1.2,3,4" has two
        // decimal commas and is refused.
        if (s.count(ondalik) > 1)
            return std::nullopt;
        s.remove(binlik).replace(ondalik, QLatin1Char('.'));
    } else if (virgul > 1 || nokta > 1) {
        // When only one kind is repeated, it groups: "1,234,567" and "1.234.567" both become
        // 1234567.
        s.remove(virgul > 1 ? QLatin1Char(',') : QLatin1Char('.'));
    } else if (virgul == 1) {
        // A single comma is always decimal, so "1,500" is 1.5.
        s.replace(QLatin1Char(','), QLatin1Char('.'));
    } else if (nokta == 1) {
        static const QRegularExpression binlikNokta(QStringLiteral("^[1-9]\\d{0,2}\\.\\d{3}$"));
        // A single dot groups only after 1 to 3 digits without a leading zero and before exactly
        // three: "1.000" is 1000, but "0.500" and "12.5" stay decimal.
        if (binlikNokta.match(s).hasMatch())
            s.remove(QLatin1Char('.'));
    }
    bool okundu = false;
    const double deger = s.toDouble(&okundu);
    // Zero and infinite values are refused, so only finite quantities above 0 are returned.
    if (!okundu || !std::isfinite(deger) || deger <= 0)
        return std::nullopt;
    return deger;
}

int hizliMiktar(double miktar, int koliAdet)
{
    // Digits beyond the sixth decimal are noise of the notation, not a piece.
    const int adet = static_cast<int>(std::ceil(std::round(miktar * 1e6) / 1e6));
    // For example, 2.0000001 rounds to 2 at six decimals and stays 2, while 2.1 is raised to 3;
    // only then is koliAdet applied.
    return koliyeYuvarla(adet, koliAdet);
}

QVector<HizliSatir> hizliSiparisSatirlari(const QString& metin)
{
    QVector<HizliSatir> satirlar;
    // CR LF, CR and LF each end a line. Blank lines keep their place, so satirNo is the line
    // number in the text.
    const QStringList metinSatirlari = metin.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    bool ilk = true;
    for (qsizetype i = 0; i < metinSatirlari.size(); ++i) {
        const QString girdi = metinSatirlari[i].trimmed();
        if (girdi.isEmpty())
            continue;
        // alanlar gets the untrimmed line, while girdi holds the trimmed one.
        auto [kod, miktarMetni] = alanlar(metinSatirlari[i]);
        if (kod.isEmpty() && miktarMetni.isEmpty())
            continue;
        HizliSatir satir;
        satir.satirNo = static_cast<int>(i) + 1;
        satir.girdi = girdi;
        satir.kod = kod;
        satir.miktarMetni = miktarMetni;
        satir.miktar = miktarOku(miktarMetni);
        // Only the first line that reaches here can be a header, and only if its quantity does not
        // read: "Kod;Miktar" is dropped, but "Kod;5" is kept.
        const bool baslik = ilk && !satir.miktar && baslikSatiri(girdi);
        ilk = false;
        if (!baslik)
            satirlar.append(satir);
    }
    return satirlar;
}

QString tabloMetni(const QVector<QStringList>& satirlar)
{
    QStringList metin;
    metin.reserve(satirlar.size());
    for (const QStringList& hucreler : satirlar)
        metin << hucreler.join(QLatin1Char('\t'));
    return metin.join(QLatin1Char('\n'));
}
