/*
 * Writes and reads comma-separated values with double-quote escaping. virgulluMetinDegerleri
 * reverses virgulluMetin for the same separator.
 */
#include "virgullu_metin.h"

namespace {

bool tirnakGerekir(const QString& deger)
{
    for (const QChar c : deger) {
        // Code 32 is the blank, so any value containing a space is quoted; an empty value has no
        // characters and is written empty.
        if (c.unicode() <= 32 || c == QLatin1Char('"') || c == QLatin1Char(','))
            return true;
    }
    return false;
}

} // namespace

QString virgulluMetin(const QStringList& degerler)
{
    QStringList parcalar;
    parcalar.reserve(degerler.size());
    for (const QString& d : degerler) {
        if (tirnakGerekir(d))
            parcalar << QLatin1Char('"') + QString(d).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                            QLatin1Char('"');
        else
            parcalar << d;
    }
    return parcalar.join(QLatin1Char(','));
}

QStringList virgulluMetinDegerleri(const QString& metin, QChar ayirici)
{
    QStringList degerler;
    if (metin.isEmpty())
        return degerler;
    QString deger;
    bool tirnakta = false;
    // A quote outside quotes opens quoting even in the middle of a value, and a doubled quote
    // inside quotes yields one. For example, a,"b ""c""",d reads as a, b "c" and d.
    for (qsizetype i = 0; i < metin.size(); ++i) {
        const QChar c = metin[i];
        if (tirnakta) {
            if (c != QLatin1Char('"'))
                deger += c;
            else if (i + 1 < metin.size() && metin[i + 1] == QLatin1Char('"'))
                deger += metin[++i];
            else
                tirnakta = false;
        } else if (c == QLatin1Char('"')) {
            tirnakta = true;
        } else if (c == ayirici) {
            degerler << deger;
            deger.clear();
        } else {
            deger += c;
        }
    }
    // The last value is added after the loop, so "a," gives two values, a and an empty one.
    degerler << deger;
    return degerler;
}
