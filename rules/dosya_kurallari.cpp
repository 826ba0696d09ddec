/*
 * Rules for files the program downloads and saves. They give the picture code of a document type,
 * and a saved name that file systems accept and that does not clash with an existing file. They
 * also decide which documents may be opened, and produce the progress text and integrity check of
 * an installer download. Each function takes everything it checks as arguments; bosDosyaAdi learns
 * about existing files only through its callback.
 */
#include "dosya_kurallari.h"

#include <QRegularExpression>
#include <QStringList>

int dosyaTuru(const QString& dosyaYolu)
{
    const qsizetype nokta = dosyaYolu.lastIndexOf(QLatin1Char('.'));
    if (nokta < 0)
        return 0;
    // The extension runs from the last point on and is upper-cased, so "rapor.v2.pdf" gives
    // ".PDF".
    const QString uzanti = dosyaYolu.mid(nokta).toUpper();
    static const struct {
        const char* uzanti;
        int tur;
    } turler[] = {
        {".PDF", 4}, {".XLSX", 6}, {".XLS", 6}, {".BMP", 2},  {".PNG", 2}, {".JPG", 2},
        {".DOC", 3}, {".DOCX", 3}, {".PPT", 5}, {".PPTX", 5}, {".MDB", 1},
    };
    // Extensions are compared whole, so ".XLS" and ".XLSX" each need their own entry.
    for (const auto& t : turler) {
        if (uzanti == QLatin1String(t.uzanti))
            return t.tur;
    }
    return 0;
}

QString guvenliDosyaAdi(const QString& sunucununVerdigi)
{
    static const QRegularExpression ayiran(QStringLiteral("[/\\\\:]"));
    // section with -1 keeps what follows the last '/', '\' or ':', so "C:\x\a.pdf" becomes
    // "a.pdf".
    QString ad = sunucununVerdigi.section(ayiran, -1);
    QString temiz;
    temiz.reserve(ad.size());
    for (const QChar c : ad) {
        // Control characters, DEL and the characters <>"|?* are dropped, not replaced.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || QStringLiteral("<>\"|?*").contains(c))
            continue;
        temiz.append(c);
    }
    ad = temiz.trimmed();
    // Trailing points and blanks are chopped, so "." and ".." end empty and give "belge".
    while (ad.endsWith(QLatin1Char('.')) || ad.endsWith(QLatin1Char(' ')))
        ad.chop(1);
    if (ad.isEmpty())
        return QStringLiteral("belge");
    static const QRegularExpression aygit(QStringLiteral("^(CON|PRN|AUX|NUL|COM[0-9]|LPT[0-9])$"),
                                          QRegularExpression::CaseInsensitiveOption);
    // Only the part before the first point is tested, so "con.txt" and "COM1.pdf" also get '_' in
    // front.
    if (aygit.match(ad.section(QLatin1Char('.'), 0, 0).trimmed()).hasMatch())
        ad.prepend(QLatin1Char('_'));
    return ad;
}

QString bosDosyaAdi(const QString& ad, const std::function<bool(const QString&)>& varMi)
{
    if (!varMi(ad))
        return ad;
    const qsizetype nokta = ad.lastIndexOf(QLatin1Char('.'));
    // Requiring nokta > 0 keeps a leading point in the stem, so ".profile" becomes ".profile (2)".
    const QString govde = nokta > 0 ? ad.left(nokta) : ad;
    const QString uzanti = nokta > 0 ? ad.mid(nokta) : QString();
    // There is no upper bound: the loop ends only when varMi reports a free name.
    for (int sira = 2;; ++sira) {
        const QString aday = QStringLiteral("%1 (%2)%3").arg(govde).arg(sira).arg(uzanti);
        if (!varMi(aday))
            return aday;
    }
}

bool belgeMi(const QString& dosyaAdi)
{
    static const QStringList belgeler = {
        QStringLiteral("pdf"),  QStringLiteral("txt"),  QStringLiteral("csv"), QStringLiteral("rtf"),
        QStringLiteral("doc"),  QStringLiteral("docx"), QStringLiteral("xls"), QStringLiteral("xlsx"),
        QStringLiteral("ppt"),  QStringLiteral("pptx"), QStringLiteral("odt"), QStringLiteral("ods"),
        QStringLiteral("odp"),  QStringLiteral("bmp"),  QStringLiteral("png"), QStringLiteral("jpg"),
        QStringLiteral("jpeg"), QStringLiteral("gif"),  QStringLiteral("tif"), QStringLiteral("tiff"),
    };
    const qsizetype nokta = dosyaAdi.lastIndexOf(QLatin1Char('.'));
    // A name whose only point is its first character, such as ".pdf", has no extension here and is
    // not a document.
    return nokta > 0 && belgeler.contains(dosyaAdi.mid(nokta + 1).toLower());
}

int indirmeYuzdesi(qint64 alinan, qint64 duyurulan)
{
    if (duyurulan <= 0)
        return 0;
    // The multiplication is done in qint64 before dividing, so 399 received of 1000 gives 39.
    return static_cast<int>(alinan * 100 / duyurulan);
}

QString kurulumIlerlemeMetni(qint64 okunan, qint64 uzunluk, const QLocale& yerel)
{
    if (uzunluk <= 0)
        return {};
    QLocale bicim = yerel;
    // Grouping is left out, so 1234.5 MB shows as "1234,50" in a locale with a decimal comma.
    bicim.setNumberOptions(QLocale::OmitGroupSeparator);
    const auto iki = [&bicim](double deger) { return bicim.toString(deger, 'f', 2); };
    const double yuzde = static_cast<double>(okunan) / static_cast<double>(uzunluk) * 100;
    // The first '%' stays literal and the three-argument arg fills %1 to %3 in one pass, giving
    // "%40,00".
    return QStringLiteral("Bilgi: %%1  İndirilen: %2/%3 Mb")
        .arg(iki(yuzde), iki(okunan / 1024.0 / 1024.0), iki(uzunluk / 1024.0 / 1024.0));
}

QString kurulumDenetimi(int durum, qint64 duyurulanBoy, qint64 alinanBoy, const QByteArray& duyurulanOzet,
                        const QByteArray& alinanOzet)
{
    // The checks run in this order and the first failure is the one reported, so a short download
    // with a wrong digest reports its size.
    if (durum != 200)
        return QStringLiteral("Kurulum dosyası alınamadı (HTTP %1)").arg(durum);
    if (duyurulanBoy < 0)
        return QStringLiteral("Kurulum dosyasının boyu bildirilmedi");
    if (alinanBoy != duyurulanBoy)
        return QStringLiteral("Kurulum dosyası eksik indirildi (%1/%2 bayt)").arg(alinanBoy).arg(duyurulanBoy);
    if (duyurulanOzet.trimmed().isEmpty())
        return QStringLiteral("Kurulum dosyasının özeti bildirilmedi");
    // Only the announced digest is trimmed; both sides are lower-cased, so the hex may differ only
    // in case.
    if (duyurulanOzet.trimmed().toLower() != alinanOzet.toLower())
        return QStringLiteral("Kurulum dosyası doğrulanamadı (SHA-256 özeti tutmuyor)");
    return {};
}
