#include "rules/virgullu_metin.h"

#include <QTest>

class TestVirgulluMetin : public QObject {
    Q_OBJECT

private slots:
    void virgulluMetin_data()
    {
        QTest::addColumn<QStringList>("degerler");
        QTest::addColumn<QString>("metin");
        QTest::newRow("sayılar") << QStringList{"1", "2", "3"} << "1,2,3";
        QTest::newRow("tek") << QStringList{"42"} << "42";
        QTest::newRow("boşluklu") << QStringList{"Merhaba dünya", "tamam"} << "\"Merhaba dünya\",tamam";
        QTest::newRow("virgüllü") << QStringList{"a,b"} << "\"a,b\"";
        QTest::newRow("tırnaklı") << QStringList{"15\" jant"} << "\"15\"\" jant\"";
        QTest::newRow("denetim karakteri") << QStringList{"a\tb", "c"} << "\"a\tb\",c";
        QTest::newRow("boş değer ortada") << QStringList{"a", "", "b"} << "a,,b";
        QTest::newRow("Türkçe harfler tırnaksız") << QStringList{"Şişli", "Göztepe"} << "Şişli,Göztepe";
    }
    void virgulluMetin()
    {
        QFETCH(QStringList, degerler);
        QFETCH(QString, metin);
        QCOMPARE(::virgulluMetin(degerler), metin);
        QCOMPARE(virgulluMetinDegerleri(metin), degerler);
    }

    void bosMetin()
    {
        QCOMPARE(::virgulluMetin({}), QString());
        QCOMPARE(virgulluMetinDegerleri(QString()), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestVirgulluMetin)
#include "test_virgullu_metin.moc"
