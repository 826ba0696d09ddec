/*
 * QTest cases pin the quick-order rules: reading a quantity in Turkish or plain number style,
 * splitting pasted text into code and quantity lines, rounding a quantity up to whole boxes,
 * building a search key for product codes, and joining table cells into tab text that the splitter
 * reads back. Splitter results are flattened to line|code|quantity strings, so all of a line's
 * fields are compared at once.
 */
#include "rules/arama_kodu.h"
#include "rules/hizli_siparis.h"

#include <QTest>

class TestHizliSiparis : public QObject {
    Q_OBJECT

private slots:
    // With both separators present the last one is the decimal, and a lone comma is decimal. A dot
    // is read as grouping in 1.000 and 1.000.000 but as a decimal in 1.2345 and 0.250, and inner
    // spaces are dropped.
    void miktarOku_data()
    {
        QTest::addColumn<QString>("metin");
        QTest::addColumn<double>("beklenen"); // 0: not readable
        QTest::newRow("tam") << "12" << 12.0;
        QTest::newRow("Türkçe ondalık") << "2,5" << 2.5;
        QTest::newRow("düz ondalık") << "2.5" << 2.5;
        QTest::newRow("Türkçe binlik ve ondalık") << "1.234,5" << 1234.5;
        QTest::newRow("düz binlik ve ondalık") << "1,234.5" << 1234.5;
        QTest::newRow("binlik nokta") << "1.000" << 1000.0;
        QTest::newRow("iki binlik nokta") << "1.000.000" << 1000000.0;
        QTest::newRow("dört haneli ondalık") << "1.2345" << 1.2345;
        QTest::newRow("sıfırla başlayan ondalık") << "0.250" << 0.25;
        QTest::newRow("boşluklu") << " 1 000 " << 1000.0;
        QTest::newRow("sıfır") << "0" << 0.0;
        // Zero, negative and unreadable input all yield no value.
        QTest::newRow("eksi") << "-3" << 0.0;
        QTest::newRow("harf") << "on" << 0.0;
        QTest::newRow("karışık") << "12a" << 0.0;
        QTest::newRow("iki ondalık virgül") << "1.234,5,6" << 0.0;
        QTest::newRow("sonda ayraç") << "12," << 0.0;
        QTest::newRow("boş") << "" << 0.0;
    }
    void miktarOku()
    {
        QFETCH(QString, metin);
        QFETCH(double, beklenen);
        const auto miktar = ::miktarOku(metin);
        // An empty optional is compared as 0, so 0 in the column means the text must be rejected.
        QCOMPARE(miktar.value_or(0), beklenen);
    }

    // The separator may be a tab, semicolon, comma or the last run of spaces. After a comma the
    // rest may still hold a Turkish decimal, so ABC-1,1,5 gives quantity 1.5.
    void satirlar_data()
    {
        QTest::addColumn<QString>("metin");
        QTest::addColumn<QStringList>("beklenen"); // "line|code|quantity", quantity "?" when unreadable
        QTest::newRow("sekme") << "ABC-1\t4" << QStringList{"1|ABC-1|4"};
        QTest::newRow("noktalı virgül") << "ABC-1;4" << QStringList{"1|ABC-1|4"};
        QTest::newRow("virgül") << "ABC-1,4" << QStringList{"1|ABC-1|4"};
        QTest::newRow("virgül ve Türkçe ondalık") << "ABC-1,1,5" << QStringList{"1|ABC-1|1.5"};
        QTest::newRow("noktalı virgül ve Türkçe ondalık") << "ABC-1;1.234,5" << QStringList{"1|ABC-1|1234.5"};
        QTest::newRow("boşluk") << "ABC-1 4" << QStringList{"1|ABC-1|4"};
        // Spaces inside a code survive because only the last run of spaces separates.
        QTest::newRow("boşluklu kod") << "0 986 494 123   6" << QStringList{"1|0 986 494 123|6"};
        QTest::newRow("boşluk ve ondalık virgül") << "ABC 1,5" << QStringList{"1|ABC|1.5"};
        QTest::newRow("boşluklu virgül") << "0 986 494, 2" << QStringList{"1|0 986 494|2"};
        QTest::newRow("tırnaklı alan") << "\"A;B\";3" << QStringList{"1|A;B|3"};
        QTest::newRow("tablodan boş hücreler") << "ABC\t\t7\t" << QStringList{"1|ABC|7"};
        // Line numbers count every input line, blank ones too. A header line is dropped only when
        // it is first and holds header words.
        QTest::newRow("başlık ve boş satırlar")
            << "Stok Kodu;Miktar\r\n\r\nABC;2\n  \nXYZ;3" << QStringList{"3|ABC|2", "5|XYZ|3"};
        // A first line without header words is kept even though its quantity is unreadable.
        QTest::newRow("başlık sözcüğü olmayan ilk satır kalır")
            << "ABC;iki\nXYZ;3" << QStringList{"1|ABC|?", "2|XYZ|3"};
        QTest::newRow("başlık yalnız ilk satırda") << "ABC;2\nKod;Adet" << QStringList{"1|ABC|2", "2|Kod|?"};
        QTest::newRow("miktarsız kod") << "ABC" << QStringList{"1|ABC|?"};
        QTest::newRow("okunmayan miktar") << "ABC;on iki" << QStringList{"1|ABC|?"};
    }
    void satirlar()
    {
        QFETCH(QString, metin);
        QFETCH(QStringList, beklenen);
        QStringList alinan;
        for (const HizliSatir& s : hizliSiparisSatirlari(metin))
            alinan << QStringLiteral("%1|%2|%3")
                          .arg(s.satirNo)
                          .arg(s.kod, s.miktar ? QString::number(*s.miktar) : QStringLiteral("?"));
        QCOMPARE(alinan, beklenen);
    }

    // The raw line is kept with its ends trimmed and inner spaces intact, and the quantity text is
    // kept without the spaces around the separator.
    void girdiSatiriKorunur()
    {
        const auto satirlar = hizliSiparisSatirlari(QStringLiteral("  ABC-1 ; 4  "));
        QCOMPARE(satirlar.size(), 1);
        QCOMPARE(satirlar[0].girdi, QStringLiteral("ABC-1 ; 4"));
        QCOMPARE(satirlar[0].miktarMetni, QStringLiteral("4"));
    }

    // Quantities round up to the next multiple of the box size: 13 with box 12 gives 24, 12.5 with
    // box 6 gives 18, and a tiny excess over 3 still gives 3. With box size 0, 7 stays 7.
    void koliMiktari_data()
    {
        QTest::addColumn<double>("miktar");
        QTest::addColumn<int>("koli");
        QTest::addColumn<int>("beklenen");
        QTest::newRow("koliye tamam") << 24.0 << 12 << 24;
        QTest::newRow("bir fazla") << 13.0 << 12 << 24;
        QTest::newRow("koliden az") << 1.0 << 12 << 12;
        QTest::newRow("kesir tam parçaya") << 2.5 << 1 << 3;
        QTest::newRow("kesir koliye") << 12.5 << 6 << 18;
        QTest::newRow("gösterim kalıntısı") << 3.0000000001 << 1 << 3;
        QTest::newRow("koli bilinmiyor") << 7.0 << 0 << 7;
    }
    void koliMiktari()
    {
        QFETCH(double, miktar);
        QFETCH(int, koli);
        QFETCH(int, beklenen);
        QCOMPARE(hizliMiktar(miktar, koli), beklenen);
    }

    void kodAnahtari_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::newRow("boşluk, tire, nokta, bölü") << "0 986-494.123/1"
                                                   << "09864941231";
        QTest::newRow("büyük küçük harf") << "abc-12"
                                          << "ABC12";
        QTest::newRow("Türkçe harfler") << "çğış-1"
                                        << "CGIS1";
        QTest::newRow("çevre boşluklar") << "  XY 1 "
                                         << "XY1";
    }
    void kodAnahtari()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        // Codes that differ only in punctuation, case, Turkish letters or spaces must give the
        // same key, and the key must equal compacting the folded text.
        QCOMPARE(velmora::codeKey(a), velmora::codeKey(b));
        QCOMPARE(velmora::codeKey(b), velmora::compactCode(velmora::searchFold(b)));
    }

    // Cells are joined with tabs and rows with newlines. The splitter reads that back, drops the
    // header and keeps the inner space of A B.
    void tablo()
    {
        QCOMPARE(tabloMetni({{"Kod", "Miktar"}, {"ABC", "2"}}), QStringLiteral("Kod\tMiktar\nABC\t2"));
        const auto satirlar = hizliSiparisSatirlari(tabloMetni({{"Kod", "Miktar"}, {"A B", "1,5"}}));
        QCOMPARE(satirlar.size(), 1);
        QCOMPARE(satirlar[0].kod, QStringLiteral("A B"));
        QCOMPARE(satirlar[0].miktar.value_or(0), 1.5);
    }
};

QTEST_GUILESS_MAIN(TestHizliSiparis)
#include "test_hizli_siparis.moc"
