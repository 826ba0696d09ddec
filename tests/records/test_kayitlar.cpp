/*
 * Tests the record types: their defaults, Kopyala, and their encoding to and from the JSON wire
 * form. filledSonuc gives a TSonucBilgisi with every setter used and no default left, fieldsJson
 * turns recordFields into compact bytes so two records compare as one string, and throughAnswer
 * sends a value through answer encoding and decoding so records are read as they come off the
 * wire. A data table of broken values checks that decodeRecord throws WireError for each.
 */
#include "records/kayitlar.h"
#include "records/mobilstokunit.h"

#include <QJsonDocument>
#include <QTest>

#include <optional>

using namespace velmora;

namespace {

// Both cases of each Turkish letter outside ASCII; ğ, ş, ı, İ, Ğ and Ş are not even in Latin-1, so
// any narrowing of the text shows.
const QString kTurkish = QStringLiteral("ğüşıöçĞÜŞİÖÇ");

TSonucBilgisi filledSonuc()
{
    TSonucBilgisi s;
    s.setBILGISAYARID(QStringLiteral("WD-WCC4N1234567"));
    s.setSaticiMail(QStringLiteral("satıcı@velmora.example"));
    s.setSirano(17);
    s.setCariAdi(QStringLiteral("Öztürk Oto Yedek Parça Ltd. Şti."));
    // Quotes and a backslash must come back intact through JSON escaping.
    s.setSIFRE(QStringLiteral("gizli \"şifre\" \\ 1"));
    s.setSaticiNo(4);
    // The int32 maximum, the largest value an int32 field can carry.
    s.setCARINO(2147483647);
    s.setAKTIF(1);
    s.setKullanicimail(QStringLiteral("kullanici@example.com"));
    s.setADI(QStringLiteral("İSMAİL"));
    s.setSaticiTelefon(QStringLiteral("0 (212) 555 12 34"));
    s.setcarikod(QStringLiteral("120.01.Ç07"));
    s.setVarmi(true);
    s.setSaticiAdi(QStringLiteral("Gülşen Çağlar"));
    s.setBilgiSayarAdi(QStringLiteral("MAĞAZA-PC"));
    s.setDisip(QStringLiteral("203.0.113.7"));
    s.setIcip(QStringLiteral("192.168.1.20"));
    s.setBilgisayarKullanici(kTurkish);
    // MusteriTipi and Version get values other than their default of 1, so a reset by Kopyala is
    // visible.
    s.setMusteriTipi(3);
    s.setVersion(18);
    return s;
}

QByteArray fieldsJson(const QJsonObject& fields)
{
    // QJsonObject keeps its keys sorted, so equal field sets always give equal bytes.
    return QJsonDocument(fields).toJson(QJsonDocument::Compact);
}

// A record value through the bytes of an answer.
QJsonValue throughAnswer(const QJsonValue& value)
{
    // Only the result of the decoded answer is returned.
    return wire::decodeAnswer(wire::encodeAnswer({value, {}})).result;
}

} // namespace

class TestKayitlar : public QObject {
    Q_OBJECT
private slots:
    void sonucBilgisiDefaults();
    void kopyalaResetsAndCopies();
    void otherRecordsDefaultsAndKopyala();
    void recordsRoundTrip();
    void nullRecord();
    void malformedRecordIsWireError_data();
    void malformedRecordIsWireError();
};

void TestKayitlar::sonucBilgisiDefaults()
{
    const TSonucBilgisi s;
    QCOMPARE(s.MusteriTipi(), 1);
    QCOMPARE(s.Version(), 1);
    const QJsonObject fields = recordFields(s);
    // The count pins the field set of TSonucBilgisi: a field added or dropped fails here.
    QCOMPARE(fields.size(), 20);
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (it.key() == QLatin1String("FMusteriTipi") || it.key() == QLatin1String("FVersion"))
            continue;
        const QJsonValue v = it.value();
        // The failing key is printed so the field at fault is named.
        QVERIFY2(v == QJsonValue(QString()) || v == QJsonValue(0) || v == QJsonValue(false), qPrintable(it.key()));
    }
}

void TestKayitlar::kopyalaResetsAndCopies()
{
    TSonucBilgisi running = filledSonuc();
    const TSonucBilgisi fresh;
    // Kopyala onto a filled record must overwrite every field, not merge; matching a fresh record
    // proves no old value stayed.
    running.Kopyala(fresh);
    QCOMPARE(fieldsJson(recordFields(running)), fieldsJson(recordFields(fresh)));

    const TSonucBilgisi source = filledSonuc();
    TSonucBilgisi copy;
    copy.Kopyala(source);
    QCOMPARE(fieldsJson(recordFields(copy)), fieldsJson(recordFields(filledSonuc())));
    // Changing the copy must leave the source as it was.
    copy.setCariAdi(QStringLiteral("Başka"));
    QCOMPARE(source.CariAdi(), QStringLiteral("Öztürk Oto Yedek Parça Ltd. Şti.")); // unchanged
}

void TestKayitlar::otherRecordsDefaultsAndKopyala()
{
    TSiparisDipAyrinti dip;
    dip.setSizinMesaj(QStringLiteral("Acele gönderin"));
    dip.setKargoCinsi(QStringLiteral("Alıcı ödemeli"));
    TSiparisDipAyrinti dipCopy;
    dipCopy.Kopyala(dip);
    QCOMPARE(dipCopy.SizinMesaj(), QStringLiteral("Acele gönderin"));
    QCOMPARE(dipCopy.KargoCinsi(), QStringLiteral("Alıcı ödemeli"));
    // Copying from a default record must put every field, all of them text here, back to empty.
    dipCopy.Kopyala(TSiparisDipAyrinti());
    for (const QJsonValue& v : recordFields(dipCopy))
        QCOMPARE(v, QJsonValue(QString()));

    TTusSonuclari tus;
    tus.setAlindi(3);
    tus.setGoruldu(9);
    TTusSonuclari tusCopy;
    tusCopy.Kopyala(tus);
    QCOMPARE(tusCopy.Alindi(), 3);
    QCOMPARE(tusCopy.Goruldu(), 9);
    // Every field of TTusSonuclari is an integer, so after the reset each must be 0.
    tusCopy.Kopyala(TTusSonuclari());
    for (const QJsonValue& v : recordFields(tusCopy))
        QCOMPARE(v, QJsonValue(0));

    TMobilCariBilgisi cari;
    cari.setTLBAKIYE(-1234.56);
    cari.setSEHIR(QStringLiteral("İstanbul"));
    TMobilCariBilgisi cariCopy;
    cariCopy.Kopyala(cari);
    QCOMPARE(cariCopy.TLBAKIYE(), -1234.56);
    QCOMPARE(cariCopy.SEHIR(), QStringLiteral("İstanbul"));
    cariCopy.Kopyala(TMobilCariBilgisi());
    QCOMPARE(cariCopy.TLBAKIYE(), 0.0);
    QCOMPARE(cariCopy.SEHIR(), QString());
    // TMobilCariBilgisi carries 30 fields, of which only two are set above.
    QCOMPARE(recordFields(cariCopy).size(), 30);
}

void TestKayitlar::recordsRoundTrip()
{
    const TSonucBilgisi sonuc = filledSonuc();
    const QJsonValue sonucValue = encodeRecord(&sonuc);
    // A record is sent as an object with a type name and a fields object.
    QCOMPARE(sonucValue.toObject().value("type").toString(), QStringLiteral("baglantiu.TSonucBilgisi"));
    const auto sonucBack = decodeRecord<TSonucBilgisi>(throughAnswer(sonucValue));
    QVERIFY(sonucBack.has_value());
    QCOMPARE(fieldsJson(recordFields(*sonucBack)), fieldsJson(recordFields(sonuc)));
    QCOMPARE(sonucBack->SIFRE(), QStringLiteral("gizli \"şifre\" \\ 1"));

    TMobilCariBilgisi cari;
    cari.setCARIADI(QStringLiteral("Çağdaş Oto Şti."));
    cari.setADRES1(QStringLiteral("Gülbahar Mah. Öğretmen Sk. No:5\nKat 2"));
    cari.setSEHIR(QStringLiteral("İZMİR"));
    cari.setILCE(kTurkish);
    // More digits than a double holds; only exact round trip keeps the value as stored.
    cari.setTLBORC(123456789.123456789);
    // 0.1 has no exact binary form, so any loss in the number text changes it.
    cari.setTLALACAK(0.1);
    cari.setTLBAKIYE(-1e-300);
    // The int32 minimum, written this way because 2147483648 does not fit an int literal.
    cari.setCARINO(-2147483647 - 1);
    const auto cariBack =
        decodeRecord<TMobilCariBilgisi>(wire::decodeRequest(wire::encodeRequest({encodeRecord(&cari)})).at(0));
    QVERIFY(cariBack.has_value());
    QCOMPARE(fieldsJson(recordFields(*cariBack)), fieldsJson(recordFields(cari)));
    // Equality with == rather than a fuzzy compare: the text form must give back the same double.
    QVERIFY(cariBack->TLBORC() == 123456789.123456789); // exact, not fuzzy
    QVERIFY(cariBack->TLBAKIYE() == -1e-300);
    QCOMPARE(cariBack->ILCE(), kTurkish);
}

void TestKayitlar::nullRecord()
{
    // A null pointer encodes as JSON null, and null decodes to an empty optional rather than
    // throwing.
    QVERIFY(encodeRecord<TSonucBilgisi>(nullptr).isNull());
    QVERIFY(!decodeRecord<TSonucBilgisi>(throughAnswer(encodeRecord<TSonucBilgisi>(nullptr))).has_value());
    QVERIFY(!decodeRecord<TMobilCariBilgisi>(QJsonValue::Null).has_value());
}

void TestKayitlar::malformedRecordIsWireError_data()
{
    QTest::addColumn<QJsonValue>("value");
    const TSonucBilgisi sonuc = filledSonuc();
    const QJsonObject good = encodeRecord(&sonuc).toObject();
    const QJsonObject fields = good.value("fields").toObject();
    // withFields swaps the whole fields member; withField changes one field in a copy of the good
    // set, so each row breaks exactly one thing.
    auto withFields = [&](const QJsonValue& f) {
        QJsonObject o = good;
        o.insert("fields", f);
        return QJsonValue(o);
    };
    auto withField = [&](const char* name, const QJsonValue& v) {
        QJsonObject f = fields;
        f.insert(QLatin1String(name), v);
        return withFields(f);
    };
    QJsonObject missing = fields;
    // FVersion is dropped; a record lacking any field must be refused, not filled with a default.
    missing.remove("FVersion");
    QJsonObject wrongType = good;
    wrongType.insert("type", "mobilstokunit.TMobilCariBilgisi");
    QJsonObject noType = good;
    noType.remove("type");
    QJsonObject noFields = good;
    noFields.remove("fields");

    QTest::newRow("field missing") << withFields(missing);
    // Decoding does no conversion: text for a number is refused even when it reads as one.
    QTest::newRow("text for int32") << withField("FCARINO", "12");
    // 2^40 is a whole number but outside int32.
    QTest::newRow("2^40 for int32") << withField("FCARINO", 1099511627776.0);
    QTest::newRow("1.5 for int32") << withField("FSirano", 1.5);
    // A number is not taken for a bool, even 1.
    QTest::newRow("int for bool") << withField("FVarmi", 1);
    // Null is refused for a text field rather than read as an empty string.
    QTest::newRow("null for text") << withField("FADI", QJsonValue::Null);
    QTest::newRow("other record type") << QJsonValue(wrongType);
    QTest::newRow("no type") << QJsonValue(noType);
    QTest::newRow("no fields") << QJsonValue(noFields);
    QTest::newRow("fields an array") << withFields(QJsonArray{});
    QTest::newRow("not an object") << QJsonValue("baglantiu.TSonucBilgisi");
    QTest::newRow("array") << QJsonValue(QJsonArray{1, 2});
}

void TestKayitlar::malformedRecordIsWireError()
{
    QFETCH(QJsonValue, value);
    // Every row must throw WireError; none may yield a partly filled record or an empty optional.
    QVERIFY_THROWS_EXCEPTION(WireError, decodeRecord<TSonucBilgisi>(throughAnswer(value)));
}

QTEST_GUILESS_MAIN(TestKayitlar)
#include "test_kayitlar.moc"
