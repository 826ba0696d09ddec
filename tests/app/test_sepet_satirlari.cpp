/*
 * Builds a basket data set whose columns are in an order of their own, reads it back through
 * sepetSatirlari, and checks that each field is matched by column name. It then checks the grand
 * total that sepetToplamlari gives for the three lines.
 */
#include "app/sepet_satirlari.h"
#include "platform/data_set.h"

#include <QTest>

class TestSepetSatirlari : public QObject {
    Q_OBJECT

private slots:
    // The lines come off the data set by column name, whatever the column order.
    void veriKumesinden()
    {
        velmora::DataSet sepet;
        velmora::Table t;
        t.columns = {{"INDIRIMTUTAR", velmora::FieldType::Double},
                     {"SIRANO", velmora::FieldType::Int32},
                     {"TUTAR", velmora::FieldType::Double},
                     {"SEC", velmora::FieldType::Int32}};
        // Each row's values follow the column order above, so row two is INDIRIMTUTAR 0, SIRANO 2,
        // TUTAR 40 and SEC 0.
        t.rows = {{10.0, 1, 100.0, 1}, {0.0, 2, 40.0, 0}, {5.0, 3, 50.0, 1}};
        sepet.assignData(std::move(t));
        const QVector<SepetSatiri> satirlar = sepetSatirlari(sepet);
        QCOMPARE(satirlar.size(), 3);
        QCOMPARE(satirlar[1].SEC, 0);
        QCOMPARE(satirlar[1].TUTAR, 40.0);
        QCOMPARE(satirlar[2].INDIRIMTUTAR, 5.0);
        QCOMPARE(sepetToplamlari(satirlar).genelToplam, 159.30);
    }
};

QTEST_GUILESS_MAIN(TestSepetSatirlari)
#include "test_sepet_satirlari.moc"
