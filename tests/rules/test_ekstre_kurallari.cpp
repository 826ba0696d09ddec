/*
 * QTest cases pin the statement rules: a running balance over debit and credit lines with a
 * one-letter sign per line, the sign of a single balance, and which document kind a movement type
 * name opens.
 */
#include "rules/ekstre_kurallari.h"

#include <QTest>

// addColumn and QFETCH need these types declared as metatypes so they can travel through the test
// data columns.
Q_DECLARE_METATYPE(QVector<EkstreHareketi>)
Q_DECLARE_METATYPE(HareketEvraki)

class TestEkstreKurallari : public QObject {
    Q_OBJECT

private slots:
    void yuruyenBakiye_data()
    {
        QTest::addColumn<QVector<EkstreHareketi>>("hareketler");
        QTest::addColumn<QVector<double>>("bakiyeler");
        QTest::addColumn<QString>("isaretler");
        QTest::newRow("boş") << QVector<EkstreHareketi>{} << QVector<double>{} << QString();
        // Each line adds its first value and subtracts its second: 1000, then 600, 0, -250 and
        // -150. Positive balances get B, negative ones A, and zero a space.
        QTest::newRow("borç alacak sırayla")
            << QVector<EkstreHareketi>{{1000, 0}, {0, 400}, {0, 600}, {0, 250}, {100, 0}}
            << QVector<double>{1000, 600, 0, -250, -150} << QStringLiteral("BB AA");
        // Cents add up exactly: 0.1 + 0.2 - 0.3 is no balance at all.
        QTest::newRow("kuruşlar birikmez") << QVector<EkstreHareketi>{{0.1, 0}, {0.2, 0}, {0, 0.3}}
                                           << QVector<double>{0.1, 0.3, 0} << QStringLiteral("BB ");
        // Debit and credit on one line cancel to 0. 10.005 is expected to appear as 10.01, so the
        // balance is rounded to cents.
        QTest::newRow("aynı satırda borç ve alacak")
            << QVector<EkstreHareketi>{{500, 500}, {10.005, 0}} << QVector<double>{0, 10.01} << QStringLiteral(" B");
    }
    void yuruyenBakiye()
    {
        QFETCH(QVector<EkstreHareketi>, hareketler);
        QFETCH(QVector<double>, bakiyeler);
        QFETCH(QString, isaretler);
        const QVector<EkstreBakiyesi> sonuc = ::yuruyenBakiye(hareketler);
        QCOMPARE(sonuc.size(), bakiyeler.size());
        for (qsizetype i = 0; i < sonuc.size(); ++i) {
            QCOMPARE(sonuc[i].bakiye, bakiyeler[i]);
            // isaretler holds one character per line, so its length has to match the number of
            // lines.
            QCOMPARE(sonuc[i].isaret, QString(isaretler[i]));
        }
    }

    void isaret()
    {
        QCOMPARE(bakiyeIsareti(0.01), QStringLiteral("B"));
        QCOMPARE(bakiyeIsareti(-0.01), QStringLiteral("A"));
        QCOMPARE(bakiyeIsareti(0.0), QStringLiteral(" "));
        // Negative zero is treated like zero and gives a space, while one cent either way gives a
        // sign.
        QCOMPARE(bakiyeIsareti(-0.0), QStringLiteral(" "));
    }

    // Fatura anywhere in the name, with a capital F, gives Fatura. Tahsilat and Tediye must match
    // the whole name, with case and spaces counted. Anything else is Yok.
    void hareketEvraki_data()
    {
        QTest::addColumn<QString>("turAdi");
        QTest::addColumn<HareketEvraki>("evrak");
        QTest::newRow("satış faturası") << QStringLiteral("Satış Faturası") << HareketEvraki::Fatura;
        QTest::newRow("başta") << QStringLiteral("Fatura İade") << HareketEvraki::Fatura;
        QTest::newRow("ortada") << QStringLiteral("İadeFaturaSı") << HareketEvraki::Fatura;
        QTest::newRow("yalnız Fatura") << QStringLiteral("Fatura") << HareketEvraki::Fatura;
        QTest::newRow("küçük harfle fatura") << QStringLiteral("satış faturası") << HareketEvraki::Yok;
        QTest::newRow("Tahsilat") << QStringLiteral("Tahsilat") << HareketEvraki::Tahsilat;
        QTest::newRow("Tediye") << QStringLiteral("Tediye") << HareketEvraki::Tahsilat;
        QTest::newRow("küçük harfle tahsilat") << QStringLiteral("tahsilat") << HareketEvraki::Yok;
        QTest::newRow("sonunda boşluk") << QStringLiteral("Tediye ") << HareketEvraki::Yok;
        QTest::newRow("Tahsilat ile başlayan") << QStringLiteral("Tahsilat Çek") << HareketEvraki::Yok;
        QTest::newRow("devir") << QStringLiteral("Devir") << HareketEvraki::Yok;
        QTest::newRow("boş") << QString() << HareketEvraki::Yok;
    }
    void hareketEvraki()
    {
        QFETCH(QString, turAdi);
        QFETCH(HareketEvraki, evrak);
        QCOMPARE(::hareketEvraki(turAdi), evrak);
    }
};

QTEST_GUILESS_MAIN(TestEkstreKurallari)
#include "test_ekstre_kurallari.moc"
