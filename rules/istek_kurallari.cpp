/*
 * Checks the required fields of account and password-change requests and the mail form, and splits
 * a multi-line text into editor lines. ilkBosZorunluAlan walks zorunluIstekAlanlari in order, asks
 * the caller's callback for each field's text and tests it with bosMetin. mailDenetle applies the
 * same test to the title, then the subject.
 */
#include "istek_kurallari.h"

#include <QRegularExpression>

bool bosMetin(const QString& metin)
{
    for (const QChar c : metin) {
        // Any character above code 32 counts as content, so a text of only tabs and line breaks is
        // empty.
        if (c.unicode() > 32)
            return false;
    }
    return true;
}

const QVector<ZorunluIstekAlani>& zorunluIstekAlanlari()
{
    static const QVector<ZorunluIstekAlani> alanlar{
        {QStringLiteral("firmaadi"), QStringLiteral("Firma Adı boş olamaz !")},
        {QStringLiteral("adres1"), QStringLiteral("Adres boş olamaz !")},
        {QStringLiteral("ilce"), QStringLiteral("İlçe Adı boş olamaz !")},
        {QStringLiteral("sehir"), QStringLiteral("Şehir Adı boş olamaz !")},
        {QStringLiteral("telefon"), QStringLiteral("Telefon  boş olamaz !")},
        {QStringLiteral("yetkili"), QStringLiteral("Yetkili  boş olamaz !")},
        {QStringLiteral("kullaniciadi"), QStringLiteral("Kullanıcı  boş olamaz !")},
        {QStringLiteral("sifre"), QStringLiteral("Şifre  boş olamaz !")},
        {QStringLiteral("mail"), QStringLiteral("Mail  boş olamaz !")},
    };
    return alanlar;
}

int ilkBosZorunluAlan(const std::function<QString(const QString&)>& metin)
{
    const QVector<ZorunluIstekAlani>& alanlar = zorunluIstekAlanlari();
    for (int i = 0; i < alanlar.size(); ++i) {
        // The returned index picks both the field name and its warning from the same table.
        if (bosMetin(metin(alanlar[i].ad)))
            return i;
    }
    return -1;
}

MailDenetimi mailDenetle(const QString& baslik, const QString& konu)
{
    if (bosMetin(baslik))
        return MailDenetimi::BaslikBos;
    if (bosMetin(konu))
        return MailDenetimi::KonuBos;
    return MailDenetimi::Tamam;
}

QStringList metinSatirlari(const QString& metin)
{
    if (metin.isEmpty())
        return {};
    static const QRegularExpression satirSonu(QStringLiteral("\r\n|\n|\r"));
    QStringList satirlar = metin.split(satirSonu);
    // split leaves an empty last part after a trailing break. Dropping it turns "a\nb\n" into two
    // lines, and "\n" into one empty line.
    if (satirlar.last().isEmpty())
        satirlar.removeLast();
    return satirlar;
}
