/*
 * QTest cases pin the request rules: when text counts as empty, which required form field is the
 * first empty one and its message, whether a mail has both a title and a body, and how a memo's
 * lines become comma text for the server. The required-field test starts from a request with every
 * required field filled and blanks only the fields named in the row.
 */
#include "rules/istek_kurallari.h"
#include "rules/virgullu_metin.h"

#include <QHash>
#include <QTest>

namespace {

// Every field of a request that passes the check.
QHash<QString, QString> doluIstek()
{
    QHash<QString, QString> alanlar;
    // Filling only the required fields is enough because the check reads no others, and
    // QHash::value returns an empty string for a missing name.
    for (const ZorunluIstekAlani& a : zorunluIstekAlanlari())
        alanlar[a.ad] = QStringLiteral("x");
    return alanlar;
}

} // namespace

class TestIstekKurallari : public QObject {
    Q_OBJECT

private slots:
    // Whitespace and control characters count as empty, but a no-break space counts as content.
    void bosMetin_data()
    {
        QTest::addColumn<QString>("metin");
        QTest::addColumn<bool>("bos");
        QTest::newRow("hiç") << QString() << true;
        QTest::newRow("boşluklar") << "   " << true;
        QTest::newRow("sekme ve satır sonları") << "\t\r\n " << true;
        QTest::newRow("denetim karakterleri") << QStringLiteral("\x01\x1f") << true;
        QTest::newRow("başında boşluk") << "  a" << false;
        QTest::newRow("tek harf") << "ş" << false;
        QTest::newRow("bölünmez boşluk harf sayılır") << QStringLiteral("\u00a0") << false;
    }
    void bosMetin()
    {
        QFETCH(QString, metin);
        QFETCH(bool, bos);
        QCOMPARE(::bosMetin(metin), bos);
    }

    // The check stops at the first empty required field, in the form's order; optional fields
    // (adres2, fax, vd, vn, kargoambar) are never asked for.
    void ilkBosZorunluAlan_data()
    {
        QTest::addColumn<QStringList>("bosAlanlar");
        QTest::addColumn<QString>("alan");
        QTest::addColumn<QString>("mesaj");
        QTest::newRow("hepsi dolu") << QStringList{} << QString() << QString();
        QTest::newRow("yalnız isteğe bağlılar boş")
            << QStringList{"adres2", "fax", "vd", "vn", "kargoambar"} << QString() << QString();
        // With every field blank, the first in form order, firmaadi, is reported.
        QTest::newRow("hepsi boş") << QStringList{"firmaadi", "adres1",       "ilce",  "sehir", "telefon",
                                                  "yetkili",  "kullaniciadi", "sifre", "mail"}
                                   << "firmaadi"
                                   << "Firma Adı boş olamaz !";
        QTest::newRow("adres") << QStringList{"adres1", "mail"} << "adres1"
                               << "Adres boş olamaz !";
        // The form order decides, not the order in the row's list, so ilce is found before sehir.
        QTest::newRow("ilçe şehirden önce") << QStringList{"sehir", "ilce"} << "ilce"
                                            << "İlçe Adı boş olamaz !";
        QTest::newRow("şehir") << QStringList{"sehir"} << "sehir"
                               << "Şehir Adı boş olamaz !";
        // Some messages carry two spaces before boş, and they must match exactly.
        QTest::newRow("telefon") << QStringList{"telefon", "fax"} << "telefon"
                                 << "Telefon  boş olamaz !";
        QTest::newRow("yetkili") << QStringList{"yetkili", "sifre"} << "yetkili"
                                 << "Yetkili  boş olamaz !";
        QTest::newRow("kullanıcı") << QStringList{"kullaniciadi"} << "kullaniciadi"
                                   << "Kullanıcı  boş olamaz !";
        QTest::newRow("şifre") << QStringList{"sifre", "mail"} << "sifre"
                               << "Şifre  boş olamaz !";
        QTest::newRow("mail") << QStringList{"mail"} << "mail"
                              << "Mail  boş olamaz !";
    }
    void ilkBosZorunluAlan()
    {
        QFETCH(QStringList, bosAlanlar);
        QFETCH(QString, alan);
        QFETCH(QString, mesaj);
        QHash<QString, QString> istek = doluIstek();
        for (const QString& a : bosAlanlar)
            istek[a] = QStringLiteral("  ");
        // The lambda gives the checker field values by name. The result indexes
        // zorunluIstekAlanlari(), or is negative when no required field is empty.
        const int i = ::ilkBosZorunluAlan([&](const QString& ad) { return istek.value(ad); });
        QCOMPARE(i >= 0 ? zorunluIstekAlanlari()[i].ad : QString(), alan);
        QCOMPARE(i >= 0 ? zorunluIstekAlanlari()[i].mesaj : QString(), mesaj);
    }

    // The title is checked before the body, so when both are empty the title is reported. The body
    // counts as filled if any line has a non-blank character.
    void mailDenetle_data()
    {
        QTest::addColumn<QString>("baslik");
        QTest::addColumn<QString>("konu");
        QTest::addColumn<MailDenetimi>("sonuc");
        QTest::newRow("ikisi dolu") << "  Şasi"
                                    << "Merhaba" << MailDenetimi::Tamam;
        QTest::newRow("başlık boşluklardan") << "   "
                                             << "Merhaba" << MailDenetimi::BaslikBos;
        QTest::newRow("ikisi boş, önce başlık") << ""
                                                << "" << MailDenetimi::BaslikBos;
        QTest::newRow("yalnız boş satırlar") << "Şasi"
                                             << "\n\n  \n"
                                             << MailDenetimi::KonuBos;
        QTest::newRow("boş satırlar arasında metin") << "Şasi"
                                                     << "\n\n a\n"
                                                     << MailDenetimi::Tamam;
    }
    void mailDenetle()
    {
        QFETCH(QString, baslik);
        QFETCH(QString, konu);
        QFETCH(MailDenetimi, sonuc);
        QCOMPARE(::mailDenetle(baslik, konu), sonuc);
    }

    // The memo's lines as they go to the server, as comma text.
    void notunVirgulluMetni_data()
    {
        // The trailing underscore is needed because not is a C++ alternative operator token and
        // cannot be a name.
        QTest::addColumn<QString>("not_");
        QTest::addColumn<QString>("virgullu");
        // Fields holding a space or quote are quoted with inner quotes doubled, and both kinds of
        // line end split lines. A trailing line end adds no field, and a blank inner line gives an
        // empty field.
        QTest::newRow("iki satır") << "Merhaba dünya\n123"
                                   << "\"Merhaba dünya\",123";
        QTest::newRow("sondaki satır sonu") << "a\nb\n"
                                            << "a,b";
        QTest::newRow("ortada boş satır") << "a\n\nb"
                                          << "a,,b";
        QTest::newRow("CR LF") << "a\r\nb c\r\n"
                               << "a,\"b c\"";
        QTest::newRow("tırnak ve virgül") << "15\" jant, ön"
                                          << "\"15\"\" jant, ön\"";
        QTest::newRow("boş") << ""
                             << "";
        QTest::newRow("yalnız satır sonu") << "\n"
                                           << "";
    }
    void notunVirgulluMetni()
    {
        QFETCH(QString, not_);
        QFETCH(QString, virgullu);
        // metinSatirlari splits the memo into lines and virgulluMetin joins them, so each row
        // checks both together.
        QCOMPARE(virgulluMetin(metinSatirlari(not_)), virgullu);
    }
};

QTEST_GUILESS_MAIN(TestIstekKurallari)
#include "test_istek_kurallari.moc"
