#include "dosya_kurallari.h"

int dosyaTuru(const QString& dosyaYolu)
{
    const qsizetype nokta = dosyaYolu.lastIndexOf(QLatin1Char('.'));
    if (nokta < 0)
        return 0;
    const QString uzanti = dosyaYolu.mid(nokta).toUpper();
    static const struct {
        const char* uzanti;
        int tur;
    } turler[] = {
        {".PDF", 4}, {".XLSX", 6}, {".XLS", 6}, {".BMP", 2},  {".PNG", 2}, {".JPG", 2},
        {".DOC", 3}, {".DOCX", 3}, {".PPT", 5}, {".PPTX", 5}, {".MDB", 1},
    };
    for (const auto& t : turler) {
        if (uzanti == QLatin1String(t.uzanti))
            return t.tur;
    }
    return 0;
}
