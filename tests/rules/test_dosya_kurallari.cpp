#include "rules/dosya_kurallari.h"

#include <QTest>

class TestDosyaKurallari : public QObject {
    Q_OBJECT

private slots:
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
        QTest::newRow("son noktadan") << "rapor.pdf.zip" << 0;
        QTest::newRow("yolla") << "belgeler/2024.v2/liste.xlsx" << 6;
        QTest::newRow("yalnız nokta") << "dosya." << 0;
    }
    void dosyaTuru()
    {
        QFETCH(QString, yol);
        QFETCH(int, tur);
        QCOMPARE(::dosyaTuru(yol), tur);
    }
};

QTEST_GUILESS_MAIN(TestDosyaKurallari)
#include "test_dosya_kurallari.moc"
