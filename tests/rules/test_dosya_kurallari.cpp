/*
 * Table-driven QTest cases pin the file rules: a numeric type code from a name's last extension, a
 * bare file name from a given path, a free name built with a counter, which names count as
 * documents, download percentages, installer progress text and installer checks. Each pair of
 * slots follows the Qt data-driven pattern. The _data slot adds columns and rows, and the test
 * slot fetches one row per run and compares the free function's result. A new case only needs a
 * row whose values follow the column order.
 */
#include "rules/dosya_kurallari.h"

#include <QTest>

class TestDosyaKurallari : public QObject {
    Q_OBJECT

private slots:
    // Codes expected here: 1 mdb, 2 bmp/png/jpg, 3 doc/docx, 4 pdf, 5 ppt/pptx, 6 xls/xlsx, and 0
    // for anything else. Letter case is ignored, and jpeg is not in the image group.
    void dosyaTuru_data()
    {
        QTest::addColumn<QString>("yol");
        QTest::addColumn<int>("tur");
        QTest::newRow("pdf") << "katalog.PDF" << 4;
        QTest::newRow("küçük harfle") << "katalog.pdf" << 4;
        QTest::newRow("xls") << "fiyat.xls" << 6;
        QTest::newRow("xlsx") << "fiyat.Xlsx" << 6;
        QTest::newRow("bmp") << "a.bmp" << 2;
        QTest::newRow("png") << "a.png" << 2;
        QTest::newRow("jpg") << "a.JPG" << 2;
        QTest::newRow("jpeg başka") << "a.jpeg" << 0;
        QTest::newRow("doc") << "b.doc" << 3;
        QTest::newRow("docx") << "b.docx" << 3;
        QTest::newRow("ppt") << "c.ppt" << 5;
        QTest::newRow("pptx") << "c.pptx" << 5;
        QTest::newRow("mdb") << "d.mdb" << 1;
        QTest::newRow("uzantısız") << "BENIOKU" << 0;
        QTest::newRow("boş") << "" << 0;
        // Only the text after the last dot decides, so rapor.pdf.zip is read as zip, which has no
        // code and gives 0.
        QTest::newRow("son noktadan") << "rapor.pdf.zip" << 0;
        // Dots in directory names are ignored, and the extension is taken from liste.xlsx.
        QTest::newRow("yolla") << "belgeler/2024.v2/liste.xlsx" << 6;
        // A trailing dot leaves an empty extension, so 0.
        QTest::newRow("yalnız nokta") << "dosya." << 0;
    }
    void dosyaTuru()
    {
        QFETCH(QString, yol);
        QFETCH(int, tur);
        // The global-scope qualifier reaches the free function, which this slot of the same name
        // would otherwise hide.
        QCOMPARE(::dosyaTuru(yol), tur);
    }

    // Expected rule: only the text after the last forward or back slash, or after a drive colon,
    // is kept. Characters a file name may not hold are dropped, trailing dots and spaces are cut,
    // a device name gets a leading underscore, and a name left empty becomes belge.
    void guvenliDosyaAdi_data()
    {
        QTest::addColumn<QString>("verilen");
        QTest::addColumn<QString>("ad");
        QTest::newRow("düz ad") << "Fiyat Listesi.xlsx"
                                << "Fiyat Listesi.xlsx";
        QTest::newRow("ters bölüyle yukarı") << "..\\..\\x.exe"
                                             << "x.exe";
        QTest::newRow("bölüyle yukarı") << "../../etc/passwd"
                                        << "passwd";
        QTest::newRow("mutlak yol") << "/etc/passwd"
                                    << "passwd";
        QTest::newRow("sürücü") << "C:\\x"
                                << "x";
        // The drive prefix is removed even with no slash after it.
        QTest::newRow("sürücü bölüsüz") << "C:x.pdf"
                                        << "x.pdf";
        QTest::newRow("karışık bölüler") << "a/b\\c.pdf"
                                         << "c.pdf";
        // Two dots alone leave nothing usable, so the default name is returned, as for a trailing
        // slash or empty input.
        QTest::newRow("yalnız yukarı") << ".."
                                       << "belge";
        QTest::newRow("klasör") << "belgeler/"
                                << "belge";
        QTest::newRow("boş") << ""
                             << "belge";
        // Trailing dots and spaces are cut until none remain: 'rapor.pdf. . ' loses four
        // characters and keeps the inner dot.
        QTest::newRow("sondaki nokta ve boşluk") << "rapor.pdf. . "
                                                 << "rapor.pdf";
        // The tab is dropped along with the angle brackets, bar, question mark, star and quote,
        // leaving ab.pdf.
        QTest::newRow("yasak karakterler") << "a<b>|?*\"\t.pdf"
                                           << "ab.pdf";
        QTest::newRow("aygıt adı") << "con.txt"
                                   << "_con.txt";
        // Only an exact device name before the extension is prefixed; console is longer than con
        // and stays as given.
        QTest::newRow("aygıt adına benzer") << "console.txt"
                                            << "console.txt";
        QTest::newRow("Türkçe") << "Şubat Kampanyası.pdf"
                                << "Şubat Kampanyası.pdf";
    }
    void guvenliDosyaAdi()
    {
        QFETCH(QString, verilen);
        QFETCH(QString, ad);
        QCOMPARE(::guvenliDosyaAdi(verilen), ad);
    }

    // The callback reports whether a candidate is taken. The first free name is returned, with '
    // (n)' put before the last extension and n starting at 2.
    void bosDosyaAdi_data()
    {
        QTest::addColumn<QString>("ad");
        QTest::addColumn<QStringList>("olanlar");
        QTest::addColumn<QString>("sonuc");
        QTest::newRow("yok") << "a.pdf" << QStringList{"b.pdf"} << "a.pdf";
        QTest::newRow("var") << "a.pdf" << QStringList{"a.pdf"} << "a (2).pdf";
        QTest::newRow("ikisi de var") << "a.pdf" << QStringList{"a.pdf", "a (2).pdf"} << "a (3).pdf";
        QTest::newRow("uzantısız") << "BENIOKU" << QStringList{"BENIOKU"} << "BENIOKU (2)";
        // Only the last extension is split off, so the counter lands after r.tar.
        QTest::newRow("iki noktalı") << "r.tar.gz" << QStringList{"r.tar.gz"} << "r.tar (2).gz";
    }
    void bosDosyaAdi()
    {
        QFETCH(QString, ad);
        QFETCH(QStringList, olanlar);
        QFETCH(QString, sonuc);
        // The lambda captures the row's list by reference, so each candidate is checked against
        // olanlar.
        QCOMPARE(::bosDosyaAdi(ad, [&](const QString& aday) { return olanlar.contains(aday); }), sonuc);
    }

    // A name counts as a document only when its last extension is in the accepted set: pdf, xlsx
    // and jpg pass, while executables, scripts, macro workbooks and mdb do not, whatever the
    // letter case.
    void belgeMi_data()
    {
        QTest::addColumn<QString>("ad");
        QTest::addColumn<bool>("belge");
        QTest::newRow("pdf") << "katalog.PDF" << true;
        QTest::newRow("xlsx") << "liste.xlsx" << true;
        QTest::newRow("jpg") << "resim.jpg" << true;
        QTest::newRow("exe") << "x.exe" << false;
        // The last extension decides, so a pdf part earlier in the name does not help.
        QTest::newRow("çift uzantı") << "fatura.pdf.exe" << false;
        QTest::newRow("betik") << "kur.sh" << false;
        QTest::newRow("bat") << "a.BAT" << false;
        QTest::newRow("makrolu") << "a.xlsm" << false;
        QTest::newRow("veritabanı") << "d.mdb" << false;
        QTest::newRow("uzantısız") << "passwd" << false;
        // A name made only of a dot and an extension is rejected, unlike katalog.PDF.
        QTest::newRow("yalnız uzantı") << ".pdf" << false;
    }
    void belgeMi()
    {
        QFETCH(QString, ad);
        QFETCH(bool, belge);
        QCOMPARE(::belgeMi(ad), belge);
    }

    // The percentage is rounded down: 1024 of 2500 is 40.96, giving 40, and 2048 of 2500 is 81.92,
    // giving 81. An announced size of 0 gives 0.
    void indirmeYuzdesi_data()
    {
        QTest::addColumn<qint64>("alinan");
        QTest::addColumn<qint64>("duyurulan");
        QTest::addColumn<int>("yuzde");
        QTest::newRow("ilk parça") << qint64(1024) << qint64(2500) << 40;
        QTest::newRow("ikinci parça, aşağı") << qint64(2048) << qint64(2500) << 81;
        QTest::newRow("tamam") << qint64(2500) << qint64(2500) << 100;
        QTest::newRow("yarı") << qint64(1024) << qint64(2048) << 50;
        QTest::newRow("duyurulmamış") << qint64(10) << qint64(0) << 0;
        // These byte counts are beyond the 32-bit int range; 3 GiB of 4 GiB must still give 75.
        QTest::newRow("büyük") << qint64(3) * 1024 * 1024 * 1024 << qint64(4) * 1024 * 1024 * 1024 << 75;
    }
    void indirmeYuzdesi()
    {
        QFETCH(qint64, alinan);
        QFETCH(qint64, duyurulan);
        QFETCH(int, yuzde);
        QCOMPARE(::indirmeYuzdesi(alinan, duyurulan), yuzde);
    }

    // The text uses the locale's decimal separator with two decimals and sizes in units of 1048576
    // bytes: 419430 bytes is 0.40 Mb and 40.00 percent. An unknown length gives an empty string.
    void kurulumIlerlemeMetni_data()
    {
        QTest::addColumn<qint64>("okunan");
        QTest::addColumn<qint64>("uzunluk");
        QTest::addColumn<QString>("dil");
        QTest::addColumn<QString>("metin");
        QTest::newRow("türkçe") << qint64(419430) << qint64(1048576) << "tr_TR"
                                << "Bilgi: %40,00  İndirilen: 0,40/1,00 Mb";
        QTest::newRow("ingilizce") << qint64(1048576) << qint64(1048576) << "en_US"
                                   << "Bilgi: %100.00  İndirilen: 1.00/1.00 Mb";
        // 1500 Mb is written 1500,00 in Turkish, with no group separator.
        QTest::newRow("binlik ayırıcısız") << qint64(1500) * 1024 * 1024 << qint64(3000) * 1024 * 1024 << "tr_TR"
                                           << "Bilgi: %50,00  İndirilen: 1500,00/3000,00 Mb";
        QTest::newRow("boyu bilinmiyor") << qint64(100) << qint64(0) << "tr_TR"
                                         << "";
    }
    void kurulumIlerlemeMetni()
    {
        QFETCH(qint64, okunan);
        QFETCH(qint64, uzunluk);
        QFETCH(QString, dil);
        QFETCH(QString, metin);
        QCOMPARE(::kurulumIlerlemeMetni(okunan, uzunluk, QLocale(dil)), metin);
    }
    // The first failing check's message is returned, or an empty string if all pass. The order is
    // status 200, a known size, received bytes equal to it, a present announced digest, then the
    // digests equal regardless of letter case.
    void kurulumDenetimi_data()
    {
        QTest::addColumn<int>("durum");
        QTest::addColumn<qint64>("duyurulan");
        QTest::addColumn<qint64>("alinan");
        QTest::addColumn<QByteArray>("duyurulanOzet");
        QTest::addColumn<QString>("hata");
        const QByteArray ozet = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
        QTest::newRow("sağlam") << 200 << qint64(4) << qint64(4) << ozet << "";
        QTest::newRow("büyük harfli özet") << 200 << qint64(4) << qint64(4) << ozet.toUpper() << "";
        QTest::newRow("404 sayfası") << 404 << qint64(4) << qint64(0) << ozet << "Kurulum dosyası alınamadı (HTTP 404)";
        // A failing status is reported before the missing size and digest are looked at.
        QTest::newRow("yönlendirme sonu 500")
            << 500 << qint64(-1) << qint64(0) << QByteArray() << "Kurulum dosyası alınamadı (HTTP 500)";
        // With status 200 and size -1 the size message comes first, even though the digest
        // matches.
        QTest::newRow("boysuz") << 200 << qint64(-1) << qint64(4) << ozet << "Kurulum dosyasının boyu bildirilmedi";
        // The message shows received over announced bytes, 3/4.
        QTest::newRow("kısa") << 200 << qint64(4) << qint64(3) << ozet << "Kurulum dosyası eksik indirildi (3/4 bayt)";
        QTest::newRow("özetsiz") << 200 << qint64(4) << qint64(4) << QByteArray()
                                 << "Kurulum dosyasının özeti bildirilmedi";
        // A full-length digest that differs gives the mismatch message.
        QTest::newRow("yanlış özet") << 200 << qint64(4) << qint64(4) << QByteArray(64, 'a')
                                     << "Kurulum dosyası doğrulanamadı (SHA-256 özeti tutmuyor)";
    }
    void kurulumDenetimi()
    {
        QFETCH(int, durum);
        QFETCH(qint64, duyurulan);
        QFETCH(qint64, alinan);
        QFETCH(QByteArray, duyurulanOzet);
        QFETCH(QString, hata);
        // The digest of "test".
        const QByteArray alinanOzet = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
        // Only the announced digest varies between rows; the received one is fixed, so a row
        // passes the digest step only when its value matches this one.
        QCOMPARE(::kurulumDenetimi(durum, duyurulan, alinan, duyurulanOzet, alinanOzet), hata);
    }
};

QTEST_GUILESS_MAIN(TestDosyaKurallari)
#include "test_dosya_kurallari.moc"
