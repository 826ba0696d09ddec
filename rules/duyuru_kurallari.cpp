/*
 * Builds the tab captions that carry counts and decides whether the news line has anything to
 * show.
 */
#include "duyuru_kurallari.h"

bool kayanYaziGosterilir(const QString& metin)
{
    for (const QChar c : metin) {
        // Any character above 0x20 makes the text visible.
        if (c.unicode() > 0x20)
            return true;
    }
    return false;
}

QString sayiliBaslik(qint64 sayi, const QString& kisaAd)
{
    return QString::number(sayi) + QLatin1Char('=') + kisaAd;
}

QVector<QString> balonBasliklari(const BalonSayilari& s, const QLocale& yerel)
{
    QLocale bicim = yerel;
    bicim.setNumberOptions(QLocale::OmitGroupSeparator);
    return {
        sayiliBaslik(s.sepet, QStringLiteral("Sepet")),
        sayiliBaslik(s.yeniler, QStringLiteral("Yeni Stoklar")),
        sayiliBaslik(s.kampanyali, QStringLiteral("Kampanyalı")),
        sayiliBaslik(s.duyurular, QStringLiteral("Duyurular")),
        bicim.toString(s.bakiyeler, 'g', 15) + QStringLiteral("=Bakiyeler"),
    };
}
