/*
 * Tests the ordering methods: stock search, pictures, the basket, sending an order, and the
 * delivery and cargo lists, against a server that ServerTest starts over a test database.
 * initTestCase creates two dealer accounts and a representative, plus stock items chosen to
 * exercise search order and discounts. It also adds 2100 generated gasket items for the search
 * bound, a picture, and the delivery and cargo choices, then starts the server and logs in one
 * connection per computer. init empties the basket and order tables before each case, while the
 * catalogue and accounts stay shared. Search cases also compare searchStock with a plain SQL scan,
 * and two cases use a separate database of their own.
 */
#include "server/db/ordering_data.h"
#include "server/db/schema_ordering.h"
#include "server/db/storage.h"
#include "server/demo/demo_catalogue.h"
#include "server/methods/ordering_methods.h"
#include "server/search/stock_search.h"
#include "server/server_process.h"
#include "server/server_test.h"
#include "server/table_cells.h"

#include "platform/server_connection.h"
#include "records/kayitlar.h"
#include "remote/proxim.h"
#include "rules/arama_kodu.h"
#include "wire/wire_codec.h"

#include <QImage>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <memory>

using namespace velmora::server;
using velmora::compactCode;
using velmora::searchFold;

namespace {

} // namespace

class TestOrderingMethods : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void search_data();
    void search();
    void searchPricesAreTheSessionCustomers();
    void searchIsBounded();
    void searchFindsEveryMatch_data();
    void searchFindsEveryMatch();
    void searchCodesAfterUpgrade();
    void searchRefusesAnUnregisteredComputer();
    void picture();
    void basketLines();
    void basketRefusals_data();
    void basketRefusals();
    void basketBelongsToOneCustomer();
    void orderTakesTheSelectedLinesOnce();
    void orderRefusesUnknownChoices();
    void orderTakesLinesWithoutGiver();
    void deliveryAndCargoLists();
    void demoCatalogue();

private:
    // Returns the logged-in connection of the computer named in the session record.
    velmora::ServerConnection& as(const TSonucBilgisi& who) { return m_test.as(who.FBILGISAYARID); }
    // Runs a read and copies every column of every row into plain vectors.
    QVector<QVector<QVariant>> query(const QString& sql, const QVariantList& values = {});
    // Runs searchStock directly for account A under a given bound and returns the result codes in
    // order.
    QStringList searchCodes(const QString& text, int bound);

    // The database, the server and a logged-in connection per computer; m_connection is dealer A's.
    ServerTest m_test;
    // Points into m_test; set in initTestCase.
    Storage* m_storage = nullptr;
    velmora::ServerConnection* m_connection = nullptr;
    qint32 m_accountA = 0;
    qint32 m_accountB = 0;
    // Session records as a client would send them; cases copy and edit them to act for another
    // account or computer.
    TSonucBilgisi m_dealerA;
    TSonucBilgisi m_dealerB;
    TSonucBilgisi m_representative;
    qint32 m_balata = 0;     // FB-1001, brand with a discount of its own, pack of 4
    qint32 m_balataArka = 0; // FB-1001-A
    qint32 m_filtre = 0;     // campaign item
    qint32 m_saft = 0;
    // Cargo kind 2: m_yurtici carries it and m_ambar does not.
    qint32 m_cargoKind = 0;
    qint32 m_yurtici = 0;
    qint32 m_ambar = 0;
    QByteArray m_picture;
};

QVector<QVector<QVariant>> TestOrderingMethods::query(const QString& sql, const QVariantList& values)
{
    // Every row is copied out before the read callback returns, so the caller gets plain values.
    return m_storage->read([&](QSqlDatabase& db) {
        QSqlQuery q = Storage::run(db, sql, values);
        QVector<QVector<QVariant>> rows;
        while (q.next()) {
            QVector<QVariant> row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i);
            rows << row;
        }
        return rows;
    });
}

void TestOrderingMethods::initTestCase()
{
    VELMORA_OPEN_SERVER_TEST(m_test);
    m_storage = m_test.storage.get();
    Storage& s = *m_storage;
    // One representative serves both accounts, because the account struct keeps rep when it is
    // reused for B.
    const qint32 rep = s.addRepresentative({0, QStringLiteral("Ali Vural"), {}, {}});
    CustomerAccount account;
    account.code = QStringLiteral("120.01.001");
    account.name = QStringLiteral("Çınar Oto");
    account.representative = rep;
    m_accountA = s.addCustomerAccount(account);
    account.code = QStringLiteral("120.01.002");
    account.name = QStringLiteral("Güneş Otomotiv");
    m_accountB = s.addCustomerAccount(account);
    // The fifth value matches the type given to sessionRecord below: 3 for A, 4 for B, and 1 for
    // the representative, who has no account and names rep instead.
    const qint32 dealerA = s.addUser({0, QStringLiteral("BAYI"), QStringLiteral("1"), 1, 3, {}, m_accountA, 0});
    const qint32 dealerB = s.addUser({0, QStringLiteral("GUNES"), QStringLiteral("1"), 1, 4, {}, m_accountB, 0});
    const qint32 representative = s.addUser({0, QStringLiteral("TEMSILCI"), QStringLiteral("1"), 1, 1, {}, 0, rep});
    s.registerInstallation(QStringLiteral("PC-A"), dealerA);
    s.registerInstallation(QStringLiteral("PC-B"), dealerB);
    s.registerInstallation(QStringLiteral("PC-T"), representative);
    m_dealerA = sessionRecord(QStringLiteral("PC-A"), dealerA, 3, m_accountA);
    m_dealerB = sessionRecord(QStringLiteral("PC-B"), dealerB, 4, m_accountB);
    // The representative's record starts on account A; cases change FCARINO to act for B.
    m_representative = sessionRecord(QStringLiteral("PC-T"), representative, 1, m_accountA);

    const qint32 ozdemir = addBrand(s, QStringLiteral("Özdemir"));
    const qint32 karaca = addBrand(s, QStringLiteral("Karaca"));
    // Account A: 10+5 on Özdemir, 20 on every other brand; campaign prices take no discount.
    setCustomerDiscounts(s, m_accountA, ozdemir, {10, 5, 0, 0});
    setCustomerDiscounts(s, m_accountA, 0, {20, 0, 0, 0});

    StockItem item;
    item.code = QStringLiteral("FB-1001");
    item.name = QStringLiteral("Fren Balatası Ön");
    item.oem1 = QStringLiteral("0 986 494 123");
    item.brand = ozdemir;
    // The pack quantity comes back in OZELKOD1 in search results.
    item.packQuantity = 4;
    item.listPrice = 100;
    m_balata = addStockItem(s, item);
    item = {};
    item.code = QStringLiteral("FB-1001-A");
    item.name = QStringLiteral("Fren Balatası Arka");
    item.brand = ozdemir;
    item.listPrice = 80;
    m_balataArka = addStockItem(s, item);
    // Keeps FB-1001-A's brand and price but is inactive, so a search for FB-1001 must leave it
    // out.
    item.code = QStringLiteral("FB-1001-Z");
    item.name = QStringLiteral("Fren Balatası Eski");
    item.active = false;
    addStockItem(s, item);
    item = {};
    item.code = QStringLiteral("YF-2040");
    item.name = QStringLiteral("Yağ Filtresi");
    item.brand = karaca;
    item.listPrice = 40;
    // Campaign price 30 against the list price 40: the search reports IND1 = (40 − 30) / 40 = 25
    // %.
    item.campaignPrice = 30;
    m_filtre = addStockItem(s, item);
    item = {};
    item.code = QStringLiteral("SK-51");
    item.name = QStringLiteral("Şaft Kavraması İç");
    item.brand = karaca;
    item.listPrice = 250;
    m_saft = addStockItem(s, item);
    // Alphabetical order would put these the other way round.
    for (const char* code : {"AB-ZB-77", "ZB-77-K", "ZB-77"}) {
        item = {};
        item.code = QLatin1String(code);
        item.name = QStringLiteral("Rotil");
        addStockItem(s, item);
    }
    // More rows than the default bound of a search.
    s.write([](QSqlDatabase& db) {
        StockWriter writer(db);
        StockItem gasket;
        for (int i = 0; i < 2100; ++i) {
            // Codes CT-00000 to CT-02099, padded to five digits.
            gasket.code = QStringLiteral("CT-%1").arg(i, 5, 10, QLatin1Char('0'));
            // A word that 140 items hold, every fifteenth: searched with a small
            // bound, PostgreSQL tries the slice of the items with an index of its own first.
            gasket.name = i % 15 == 0 ? QStringLiteral("Conta Takımı Silindir Kapak") : QStringLiteral("Conta Takımı");
            writer.add(gasket);
        }
    });
    // The literal holds a zero byte, so the length 44 is passed; without it the array would end at
    // that byte.
    m_picture = QByteArray("\xff\xd8\xff\xe0 not really a JPEG, bytes are bytes \x00\x01\xff\xd9", 44);
    setStockPicture(s, m_balata, m_picture);

    // Delivery kinds 7 and 3 and cargo kinds 2 and 1. The first company carries both kinds and the
    // second only kind 1, which orderRefusesUnknownChoices relies on.
    addDeliveryKind(s, 7, QStringLiteral("Kargo"));
    addDeliveryKind(s, 3, QStringLiteral("Gel Al"));
    m_cargoKind = 2;
    addCargoKind(s, 2, QStringLiteral("Alıcı Ödemeli"));
    addCargoKind(s, 1, QStringLiteral("Gönderici Ödemeli"));
    m_yurtici =
        addCargoCompany(s, QStringLiteral("Yurtiçi Kargo"), QStringLiteral("16:00'dan sonra ertesi gün"), {2, 1});
    m_ambar = addCargoCompany(s, QStringLiteral("Anadolu Ambarı"), QString(), {1});

    // Started only after all data is written; errorText explains a failed start.
    QVERIFY2(m_test.start(), qPrintable(m_test.errorText()));
    // Each computer logs in with password 1, as its user was created above.
    for (const auto& [computer, name] : {std::pair{"PC-A", "BAYI"}, {"PC-B", "GUNES"}, {"PC-T", "TEMSILCI"}})
        m_test.logIn(QLatin1String(computer), QLatin1String(name), QStringLiteral("1"));
    m_connection = &as(m_dealerA);
}

void TestOrderingMethods::cleanupTestCase()
{
    // Cleared before stopping because it points into m_test.
    m_connection = nullptr;
    QVERIFY(m_test.stop());
}

void TestOrderingMethods::init()
{
    // Runs before every case, so no basket line or order is left from the case before; stock,
    // accounts and settings are kept.
    m_storage->write([](QSqlDatabase& db) {
        Storage::run(db, QStringLiteral("DELETE FROM sepet"));
        Storage::run(db, QStringLiteral("DELETE FROM siparisler"));
    });
}

void TestOrderingMethods::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    // Both active FB items; the inactive FB-1001-Z never appears.
    const QStringList balatalar{QStringLiteral("FB-1001"), QStringLiteral("FB-1001-A")};
    QTest::newRow("words as typed, any case") << QStringLiteral("fren BALATASI") << balatalar;
    QTest::newRow("Turkish letters as pasted") << QStringLiteral("Fren Balatası Ön") << QStringList{"FB-1001"};
    QTest::newRow("exact code first, then codes it starts") << QStringLiteral("FB-1001-A") << QStringList{"FB-1001-A"};
    // Typed in lower case without the dash, it still equals FB-1001's compact code, so FB-1001
    // comes before FB-1001-A.
    QTest::newRow("exact code before a longer one") << QStringLiteral("fb1001") << balatalar;
    QTest::newRow("exact code, codes starting with it, the rest")
        << QStringLiteral("zb 77") << QStringList{"ZB-77", "ZB-77-K", "AB-ZB-77"};
    QTest::newRow("OEM number without blanks") << QStringLiteral("0986494123") << QStringList{"FB-1001"};
    QTest::newRow("substring inside a word") << QStringLiteral("ILTRE") << QStringList{"YF-2040"};
    QTest::newRow("dotted capital I from the client") << QStringLiteral("KAVRAMASİ İÇ") << QStringList{"SK-51"};
    QTest::newRow("dotless i typed as I") << QStringLiteral("KAVRAMASI IC") << QStringList{"SK-51"};
    // Blanks around the text are trimmed before searching.
    QTest::newRow("two letters with blanks") << QStringLiteral("  IC ") << QStringList{"SK-51"};
    // The brand name is matched together with the item's own words.
    QTest::newRow("brand name") << QStringLiteral("OZDEMIR ARKA") << QStringList{"FB-1001-A"};
    QTest::newRow("no match") << QStringLiteral("ZZZ") << QStringList{};
    // Every three letters of BALREN occur in FB-1001-A (BAL, REN), the word does not.
    QTest::newRow("pieces of a word are not the word") << QStringLiteral("BALREN ARKA") << QStringList{};
    // FIL, ILT, LTR and TRE occur in YF-2040, REN in both FB items: the index finds an item by one
    // of them, the word then rules it out.
    QTest::newRow("a word's rarest piece is not the word") << QStringLiteral("FILTREN") << QStringList{};
    // Quotes, OR and * match nothing, so none of them acts as query syntax.
    QTest::newRow("quotes are plain text") << QStringLiteral("\"FREN\" OR *") << QStringList{};
}

void TestOrderingMethods::search()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    TServerMethods1Client proxy(*m_connection);
    // The result is compared as a list of codes, so order matters.
    const velmora::Table* stok = proxy.StokAraVelmora2(text, kopyasi(m_dealerA));
    QCOMPARE(codes(*stok), expected);
}

void TestOrderingMethods::searchPricesAreTheSessionCustomers()
{
    TServerMethods1Client proxy(*m_connection);
    const velmora::Table* stok = proxy.StokAraVelmora2(QStringLiteral("FB-1001"), kopyasi(m_dealerA));
    // Every column the client reads must be present, whatever its value.
    for (const char* column : {"STOK_STOKNO",
                               "STOKNO",
                               "DURUM",
                               "OEM1",
                               "OEM2",
                               "OEM3",
                               "OEM4",
                               "OEMNO",
                               "ADI",
                               "BARKOD",
                               "BARKOD_BARKODNO",
                               "FINISHKOD",
                               "URETICIKODU",
                               "DIGERADI",
                               "DPKOD",
                               "PKOD",
                               "MARKA",
                               "MODEL",
                               "ANAGRUP",
                               "OZELKOD",
                               "BIRIM",
                               "OZELKOD1",
                               "RESIM",
                               "KDV",
                               "KALAN",
                               "ALINANSIPARIS",
                               "VERILENSIPARIS",
                               "FIYAT",
                               "LISTEFIYAT1",
                               "KAMPFIYAT",
                               "NETFIYAT",
                               "KDVDAHIL",
                               "INDIRIMYAZI",
                               "IND1",
                               "IND2",
                               "IND3",
                               "IND4",
                               "Y",
                               "K"})
        QVERIFY2(stok->columnIndex(QLatin1String(column)) >= 0, column);
    QCOMPARE(cell(*stok, 0, "STOK_STOKNO").toInt(), m_balata);
    QCOMPARE(cell(*stok, 0, "MARKA").toString(), QStringLiteral("Özdemir"));
    // OZELKOD1 carries the pack quantity 4 of FB-1001.
    QCOMPARE(cell(*stok, 0, "OZELKOD1").toInt(), 4);
    // RESIM is 1 only for the item with a stored picture.
    QCOMPARE(cell(*stok, 0, "RESIM").toInt(), 1);
    QCOMPARE(cell(*stok, 1, "RESIM").toInt(), 0);
    // 100 less 10 % less 5 %, 20 % VAT.
    QCOMPARE(cell(*stok, 0, "FIYAT").toDouble(), 100.0);
    QCOMPARE(cell(*stok, 0, "IND1").toDouble(), 10.0);
    QCOMPARE(cell(*stok, 0, "IND2").toDouble(), 5.0);
    // 100 × 0.9 = 90, then × 0.95 = 85.5; with VAT, 85.5 × 1.2 = 102.6.
    QCOMPARE(cell(*stok, 0, "NETFIYAT").toDouble(), 85.5);
    QCOMPARE(cell(*stok, 0, "KDVDAHIL").toDouble(), 102.6);
    QCOMPARE(cell(*stok, 0, "INDIRIMYAZI").toString(), QStringLiteral("10+5"));
    QCOMPARE(cell(*stok, 0, "K").toInt(), 0);

    // A campaign price stands instead of the discounts.
    stok = proxy.StokAraVelmora2(QStringLiteral("YF-2040"), kopyasi(m_dealerA));
    QCOMPARE(cell(*stok, 0, "K").toInt(), 1);
    QCOMPARE(cell(*stok, 0, "KAMPFIYAT").toDouble(), 30.0);
    QCOMPARE(cell(*stok, 0, "NETFIYAT").toDouble(), 30.0);
    // 30 × 1.2 = 36 with VAT; the discount columns do not apply to the campaign price.
    QCOMPARE(cell(*stok, 0, "KDVDAHIL").toDouble(), 36.0);
    QCOMPARE(cell(*stok, 0, "IND1").toDouble(), 25.0);

    // A representative gets the prices of the account he chose ...
    TServerMethods1Client representative(as(m_representative));
    TSonucBilgisi forB = m_representative;
    forB.FCARINO = m_accountB;
    // Account B has no discounts, so the net is the list price 100 and the discount text is 0.
    stok = representative.StokAraVelmora2(QStringLiteral("FB-1001"), kopyasi(forB));
    QCOMPARE(cell(*stok, 0, "NETFIYAT").toDouble(), 100.0);
    QCOMPARE(cell(*stok, 0, "INDIRIMYAZI").toString(), QStringLiteral("0"));
    // SK-51's brand has no discount row of its own, so account A's 20 % applies: 250 × 0.8 = 200.
    stok = representative.StokAraVelmora2(QStringLiteral("SK-51"), kopyasi(m_representative));
    QCOMPARE(cell(*stok, 0, "NETFIYAT").toDouble(), 200.0);
    // ... a dealer whose record names another account is refused.
    TServerMethods1Client dealerB(as(m_dealerB));
    TSonucBilgisi forged = m_dealerB;
    forged.FCARINO = m_accountA;
    try {
        dealerB.StokAraVelmora2(QStringLiteral("FB-1001"), kopyasi(forged));
        QFAIL("the search must be refused");
    } catch (const velmora::RemoteError& e) {
        QCOMPARE(e.httpStatus(), 403);
    }
}

void TestOrderingMethods::searchIsBounded()
{
    TServerMethods1Client proxy(*m_connection);
    // CONTA matches all 2100 gasket items, and the default bound cuts the answer to 2000.
    QCOMPARE(proxy.StokAraVelmora2(QStringLiteral("CONTA"), kopyasi(m_dealerA))->rows.size(), 2000);
    // The bound is a setting read on each call; it is set back before the comparison so a failed
    // check cannot leave it at 3 for later cases.
    m_storage->setSetting(QStringLiteral("stok_arama_siniri"), QStringLiteral("3"));
    const velmora::Table* stok = proxy.StokAraVelmora2(QStringLiteral("CT-0"), kopyasi(m_dealerA));
    m_storage->setSetting(QStringLiteral("stok_arama_siniri"), QStringLiteral("2000"));
    // Every code starts with CT-0, and the three lowest codes are returned.
    QCOMPARE(codes(*stok), (QStringList{"CT-00000", "CT-00001", "CT-00002"}));
    // The exact code comes first even when the bound cuts the rest.
    m_storage->setSetting(QStringLiteral("stok_arama_siniri"), QStringLiteral("1"));
    stok = proxy.StokAraVelmora2(QStringLiteral("CT-02099"), kopyasi(m_dealerA));
    m_storage->setSetting(QStringLiteral("stok_arama_siniri"), QStringLiteral("2000"));
    // With bound 1, the item whose code equals the text is the one kept.
    QCOMPARE(codes(*stok), QStringList{"CT-02099"});
}

QStringList TestOrderingMethods::searchCodes(const QString& text, int bound)
{
    // Like searchIsBounded, the setting is restored to 2000 before returning.
    m_storage->setSetting(QStringLiteral("stok_arama_siniri"), QString::number(bound));
    const velmora::Table found = velmora::wire::decodeTable(
        m_storage->read([&](QSqlDatabase& db) { return searchStock(db, text, m_accountA); }));
    m_storage->setSetting(QStringLiteral("stok_arama_siniri"), QStringLiteral("2000"));
    return codes(found);
}

void TestOrderingMethods::searchFindsEveryMatch_data()
{
    QTest::addColumn<QString>("text");
    // Texts that compare the search with a full scan, including single letters, separators inside
    // codes, words out of order, no match, and query-like syntax.
    for (const char* text : {"FB-1001",
                             "fb1001",
                             "FB",
                             "fb 1001 a",
                             "zb 77",
                             "77",
                             "B-7",
                             "0986494123",
                             "0 986 494 123",
                             "494 12",
                             "0 986-494.123",
                             "Fren Balatası Ön",
                             "fren BALATASI",
                             "ARKA balatası FREN",
                             "BALREN ARKA",
                             "balata",
                             "yağ filtre",
                             "ILTRE",
                             "KAVRAMASİ İÇ",
                             "şaft",
                             "OZDEMIR ARKA",
                             "ct-001",
                             "CT-02099",
                             "CONTA 2",
                             "FREN TAK",
                             "silindir",
                             "SILINDIR 77",
                             "c",
                             "ZZZ",
                             "\"FREN\" OR *"})
        QTest::newRow(text) << QString::fromUtf8(text);
}

// Every item that holds each word of the text, ordered by an equal code, a code starting with the
// text, then BARKOD, found by reading every row: what the search returns within its bound. Beyond
// the bound (2000, and five), the rows are a part of that list in its order, and items with a
// matching code come before the rest.
void TestOrderingMethods::searchFindsEveryMatch()
{
    QFETCH(QString, text);
    // Folded the way the search folds it, then compacted to compare with the stored codes.
    const QString folded = searchFold(text.trimmed());
    const QString code = compactCode(folded);
    // KODLAR holds codes between | signs, so '|X|' finds X as a whole code and '|X' finds a code
    // starting with X. The second column is true for either. stok_arama is joined on STOKNO in
    // PostgreSQL and on rowid otherwise.
    QString sql =
        QStringLiteral("SELECT s.BARKOD, instr(a.KODLAR, '|' || ? || '|') > 0 OR instr(a.KODLAR, '|' || ?) > 0"
                       " FROM stok_arama a JOIN stoklar s ON s.STOKNO = a.%1 WHERE s.AKTIF = 1")
            .arg(m_test.database.postgres() ? QStringLiteral("STOKNO") : QStringLiteral("rowid"));
    QVariantList values{code, code};
    // Each word of the folded text must occur in METIN. Words are bound as parameters, so quotes
    // and * stay plain text.
    for (const QString& word : folded.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        sql += QStringLiteral(" AND instr(a.METIN, ?) > 0");
        values << word;
    }
    // Exact codes first, then code prefixes, then by BARKOD: the order the search must keep.
    sql += QStringLiteral(" ORDER BY instr(a.KODLAR, '|' || ? || '|') > 0 DESC, instr(a.KODLAR, '|' || ?) > 0 DESC,"
                          " s.BARKOD");
    values << code << code;
    QStringList all;
    // Counts the rows with a matching code; the ordering puts all of them first.
    qsizetype withCode = 0;
    for (const QVector<QVariant>& row : query(sql, values)) {
        all << row.at(0).toString();
        withCode += row.at(1).toBool() ? 1 : 0;
    }

    for (const qsizetype bound : {2000, 5}) {
        const QStringList found = searchCodes(text, static_cast<int>(bound));
        // When the scan fits in the bound, the search must return exactly the scan.
        if (all.size() <= bound) {
            QCOMPARE(found, all);
            continue;
        }
        // Otherwise exactly bound rows come back, and each one's place in the scan must be above
        // the last one's, so the scan's order is kept.
        QCOMPARE(found.size(), bound);
        qsizetype last = -1;
        for (const QString& barkod : found) {
            const qsizetype at = all.indexOf(barkod);
            QVERIFY2(at > last, qPrintable(barkod));
            last = at;
        }
        // The first min(withCode, bound) results must all be code matches: with 3 code matches and
        // bound 5, the first 3 must be among them.
        for (qsizetype i = 0; i < std::min(withCode, bound); ++i)
            QVERIFY2(all.indexOf(found.at(i)) < withCode, qPrintable(found.at(i)));
    }
}

// A database made before the index on the compact codes gets it, filled, when the server opens it.
void TestOrderingMethods::searchCodesAfterUpgrade()
{
    TestDatabase database;
    VELMORA_REQUIRE_DATABASE(database);
    {
        // Closed at the end of this block, so the next open runs the upgrade.
        const std::unique_ptr<Storage> storage = database.openStorage();
        StockItem item;
        // The item with the longer code comes first in the search index's own order.
        item.code = QStringLiteral("AB-7700");
        item.name = QStringLiteral("Rotil");
        // Compacts to 77004125X, while RT-900's OEM below loses its blanks, slash and dot and
        // becomes 77004125.
        item.oem1 = QStringLiteral("77004125-X");
        addStockItem(*storage, item);
        item.code = QStringLiteral("RT-900");
        item.oem1 = QStringLiteral("7700 / 412.5");
        addStockItem(*storage, item);
        // Drops the code table, its triggers and the schema records from version 4 on, so the next
        // open sees an older database; trigger names differ between the two backends.
        storage->write([&](QSqlDatabase& db) {
            const QStringList undo =
                database.postgres()
                    ? QStringList{"DROP TRIGGER stoklar_kodlar ON stoklar", "DROP FUNCTION stoklar_kodlar()",
                                  "DROP TABLE stok_kodlari"}
                    : QStringList{"DROP TRIGGER stoklar_kodlar_ekle", "DROP TRIGGER stoklar_kodlar_degistir",
                                  "DROP TRIGGER stoklar_kodlar_sil", "DROP TABLE stok_kodlari"};
            for (const QString& statement : undo)
                Storage::run(db, statement);
            Storage::run(db, QStringLiteral("DELETE FROM schema_surumu WHERE SURUM >= 4"));
        });
    }
    // Opening again must recreate stok_kodlari and fill it from the existing items.
    const std::unique_ptr<Storage> storage = database.openStorage();
    const auto stored = storage->read([](QSqlDatabase& db) {
        QSqlQuery q = Storage::run(db, QStringLiteral("SELECT KOD FROM stok_kodlari ORDER BY KOD"));
        QStringList kodlar;
        while (q.next())
            kodlar << q.value(0).toString();
        return kodlar;
    });
    // Two codes per item, each item's code and OEM number compacted, in sorted order.
    QCOMPARE(stored, (QStringList{"77004125", "77004125X", "AB7700", "RT900"}));
    storage->setSetting(QStringLiteral("stok_arama_siniri"), QStringLiteral("1"));
    const velmora::Table found = velmora::wire::decodeTable(
        storage->read([](QSqlDatabase& db) { return searchStock(db, QStringLiteral("7700 412 5"), 0); }));
    QCOMPARE(codes(found), QStringList{"RT-900"});
}

void TestOrderingMethods::searchRefusesAnUnregisteredComputer()
{
    TServerMethods1Client proxy(*m_connection);
    TSonucBilgisi stranger = m_dealerA;
    // A computer ID never registered; the rest of the record is dealer A's.
    stranger.FBILGISAYARID = QStringLiteral("PC-YABANCI");
    try {
        proxy.StokAraVelmora2(QStringLiteral("FREN"), kopyasi(stranger));
        QFAIL("the search must be refused");
    } catch (const velmora::RemoteError& e) {
        QCOMPARE(e.httpStatus(), 403);
    }
}

void TestOrderingMethods::picture()
{
    TServerMethods1Client proxy(*m_connection);
    qint64 boy = -1;
    // Fills boy with the picture size and returns the stream of its bytes.
    velmora::RemoteStream* stream = proxy.ResimVer5(m_balata, boy);
    QCOMPARE(boy, qint64(m_picture.size()));
    QCOMPARE(stream->readAllOrThrow(), m_picture);

    // A second client on the same connection asks for an item without a picture and gets size 0
    // and an empty stream, not an error.
    TServerMethods1Client other(*m_connection);
    boy = -1;
    stream = other.ResimVer5(m_saft, boy);
    QCOMPARE(boy, qint64(0));
    QVERIFY(stream->readAllOrThrow().isEmpty());
}

void TestOrderingMethods::basketLines()
{
    TServerMethods1Client proxy(*m_connection);
    // The session's FSirano is passed as the giver.
    const int verenid = m_dealerA.FSirano;
    // The client's price, discount and VAT are not taken: the customer's own apply.
    QCOMPARE(proxy.SepetEkle2(kopyasi(m_dealerA), m_accountA, m_balata, "X", "Y", 4, 1, 1.0, 99, verenid, 0, 0, 0, 0),
             1);
    const velmora::Table* sepet = proxy.SepetVer2(m_accountA);
    QCOMPARE(sepet->rows.size(), 1);
    const int line = cell(*sepet, 0, "SIRANO").toInt();
    QCOMPARE(cell(*sepet, 0, "STOKNO").toInt(), m_balata);
    QCOMPARE(cell(*sepet, 0, "BARKOD").toString(), QStringLiteral("FB-1001"));
    QCOMPARE(cell(*sepet, 0, "STOKADI").toString(), QStringLiteral("Fren Balatası Ön"));
    QCOMPARE(cell(*sepet, 0, "MARKA").toString(), QStringLiteral("Özdemir"));
    QCOMPARE(cell(*sepet, 0, "SEC").toInt(), 1);
    QCOMPARE(cell(*sepet, 0, "MIKTAR").toDouble(), 4.0);
    QCOMPARE(cell(*sepet, 0, "BIRIMFIYAT").toDouble(), 100.0);
    QCOMPARE(cell(*sepet, 0, "NETBIRIMFIYAT").toDouble(), 85.5);
    QCOMPARE(cell(*sepet, 0, "KDV").toDouble(), 20.0);
    // Line totals: 4 × 100 = 400 gross, a discount of 400 − 4 × 85.5 = 58, a net of 342, and VAT
    // of 342 × 0.2 = 68.4.
    QCOMPARE(cell(*sepet, 0, "TUTAR").toDouble(), 400.0);
    QCOMPARE(cell(*sepet, 0, "INDIRIMTUTAR").toDouble(), 58.0);
    QCOMPARE(cell(*sepet, 0, "NETTUTAR").toDouble(), 342.0);
    QCOMPARE(cell(*sepet, 0, "VERGITUTARI").toDouble(), 68.4);
    QCOMPARE(cell(*sepet, 0, "INDIRIMORANI1").toDouble(), 10.0);
    QCOMPARE(cell(*sepet, 0, "INDIRIMYAZI").toString(), QStringLiteral("10+5"));
    QCOMPARE(cell(*sepet, 0, "VEREN").toString(), QStringLiteral("BAYI"));
    // A day number; above 45000 means the field was filled rather than left at zero.
    QVERIFY(cell(*sepet, 0, "VERILISTARIHI").toDouble() > 45000);
    QCOMPARE(cell(*sepet, 0, "CARINO").toInt(), m_accountA);
    QCOMPARE(cell(*sepet, 0, "CARIKOD").toString(), QStringLiteral("120.01.001"));
    QCOMPARE(cell(*sepet, 0, "CARIADI").toString(), QStringLiteral("Çınar Oto"));

    // The same item again adds to its line.
    QCOMPARE(proxy.SepetEkle2(kopyasi(m_dealerA), m_accountA, m_balata, "", "", 4, 20, 100, 10, verenid, 0, 5, 0, 0),
             1);
    sepet = proxy.SepetVer2(m_accountA);
    QCOMPARE(sepet->rows.size(), 1);
    QCOMPARE(cell(*sepet, 0, "MIKTAR").toDouble(), 8.0);

    // Sets the line's quantity to 12; the other numbers sent do not change the unit price, which
    // stays 100.
    QCOMPARE(proxy.SepetGuncelle2(kopyasi(m_dealerA), m_accountA, 0, "", "", 12, 20, 1, 0, verenid, line, 0, 0, 0), 1);
    // SEC is the selection flag: 0 and 1 are accepted, and 2 raises an error.
    proxy.SepetSecimGuncelle(line, 0);
    sepet = proxy.SepetVer2(m_accountA);
    QCOMPARE(cell(*sepet, 0, "MIKTAR").toDouble(), 12.0);
    QCOMPARE(cell(*sepet, 0, "BIRIMFIYAT").toDouble(), 100.0);
    QCOMPARE(cell(*sepet, 0, "SEC").toInt(), 0);
    proxy.SepetSecimGuncelle(line, 1);
    QCOMPARE(cell(*proxy.SepetVer2(m_accountA), 0, "SEC").toInt(), 1);
    QVERIFY_THROWS_EXCEPTION(velmora::RemoteError, proxy.SepetSecimGuncelle(line, 2));

    QCOMPARE(proxy.SepetEkle2(kopyasi(m_dealerA), m_accountA, m_filtre, "", "", 1, 0, 0, 0, verenid, 1, 0, 0, 0), 1);
    // Deleting returns 1 and stores the given text in sepet_silinenler; deleting the same line
    // again returns 0.
    QCOMPARE(proxy.SepetSatirSil(kopyasi(m_dealerA), line, QStringLiteral("FB-1001-Fren Balatası Ön")), 1);
    QCOMPARE(proxy.SepetSatirSil(kopyasi(m_dealerA), line, QStringLiteral("again")), 0);
    sepet = proxy.SepetVer2(m_accountA);
    QCOMPARE(codes(*sepet), QStringList{"YF-2040"});
    // The filter's unit price stays the list price 40, and its net price is the campaign price 30.
    QCOMPARE(cell(*sepet, 0, "BIRIMFIYAT").toDouble(), 40.0);
    QCOMPARE(cell(*sepet, 0, "NETBIRIMFIYAT").toDouble(), 30.0);
    QCOMPARE(
        query(QStringLiteral("SELECT ACIKLAMA FROM sepet_silinenler WHERE SEPETSIRANO = ?"), {line}).value(0).value(0),
        QVariant(QStringLiteral("FB-1001-Fren Balatası Ön")));

    // Empties the basket of the session's account.
    QCOMPARE(proxy.SepetHepsiniSil(kopyasi(m_dealerA)), 1);
    QCOMPARE(proxy.SepetVer2(m_accountA)->rows.size(), 0);
}

void TestOrderingMethods::basketRefusals_data()
{
    QTest::addColumn<double>("quantity");
    QTest::addColumn<int>("stock");
    QTest::addColumn<bool>("stranger");

    // Each row sends a bad quantity, an unknown item, or a record from an unregistered computer;
    // the basket must stay as set up.
    QTest::newRow("zero quantity") << 0.0 << 0 << false;
    QTest::newRow("negative quantity") << -4.0 << 0 << false;
    QTest::newRow("beyond the largest quantity") << 2e6 << 0 << false;
    QTest::newRow("unknown item") << 1.0 << 999999 << false;
    QTest::newRow("computer not registered") << 1.0 << 0 << true;
}

void TestOrderingMethods::basketRefusals()
{
    QFETCH(double, quantity);
    QFETCH(int, stock);
    QFETCH(bool, stranger);
    TSonucBilgisi who = m_dealerA;
    if (stranger)
        who.FBILGISAYARID = QStringLiteral("PC-YABANCI");
    TServerMethods1Client proxy(*m_connection);
    // Sets up one SK-51 line of quantity 1 that no refusal may change.
    QCOMPARE(proxy.SepetEkle2(kopyasi(m_dealerA), m_accountA, m_saft, "", "", 1, 0, 0, 0, 0, 0, 0, 0, 0), 1);
    const int line = cell(*proxy.SepetVer2(m_accountA), 0, "SIRANO").toInt();
    // A record of another computer than the session's is refused before the handler.
    const int refusal = stranger ? -403 : 0;
    // Returns the method's result, or the negated HTTP status when it raises: a bad quantity or
    // item must return 0, and a foreign computer must give -403.
    const auto outcome = [](auto&& call) {
        try {
            return call();
        } catch (const velmora::RemoteError& e) {
            return -e.httpStatus();
        }
    };
    // Adds m_filtre, or the unknown item when the row names one.
    QCOMPARE(outcome([&] {
                 return proxy.SepetEkle2(kopyasi(who), m_accountA, stock ? stock : m_filtre, "", "", quantity, 0, 0, 0,
                                         0, 0, 0, 0, 0);
             }),
             refusal);
    // The update is tried on the existing line only for rows without an unknown item.
    if (!stock)
        QCOMPARE(outcome([&] {
                     return proxy.SepetGuncelle2(kopyasi(who), m_accountA, 0, "", "", quantity, 0, 0, 0, 0, line, 0, 0,
                                                 0);
                 }),
                 refusal);
    const velmora::Table* sepet = proxy.SepetVer2(m_accountA);
    // Neither call may add a line or change the quantity.
    QCOMPARE(codes(*sepet), QStringList{"SK-51"});
    QCOMPARE(cell(*sepet, 0, "MIKTAR").toDouble(), 1.0);
}

void TestOrderingMethods::basketBelongsToOneCustomer()
{
    TServerMethods1Client proxy(*m_connection);
    QCOMPARE(proxy.SepetEkle2(kopyasi(m_dealerA), m_accountA, m_balata, "", "", 4, 0, 0, 0, 0, 0, 0, 0, 0), 1);
    const int lineA = cell(*proxy.SepetVer2(m_accountA), 0, "SIRANO").toInt();

    // Dealer B can neither add to, change nor delete from A's basket, with his own account or A's.
    TServerMethods1Client dealerB(as(m_dealerB));
    // True only when the call raises with status 403; a normal return counts as not refused.
    const auto refused = [](auto&& call) {
        try {
            call();
        } catch (const velmora::RemoteError& e) {
            return e.httpStatus() == 403;
        }
        return false;
    };
    QVERIFY(refused(
        [&] { dealerB.SepetEkle2(kopyasi(m_dealerB), m_accountA, m_saft, "", "", 1, 0, 0, 0, 0, 0, 0, 0, 0); }));
    QVERIFY(refused(
        [&] { dealerB.SepetGuncelle2(kopyasi(m_dealerB), m_accountA, 0, "", "", 40, 0, 0, 0, 0, lineA, 0, 0, 0); }));
    QVERIFY(refused(
        [&] { dealerB.SepetGuncelle2(kopyasi(m_dealerB), m_accountB, 0, "", "", 40, 0, 0, 0, 0, lineA, 0, 0, 0); }));
    QVERIFY(refused([&] { dealerB.SepetSatirSil(kopyasi(m_dealerB), lineA, QString()); }));
    // SepetSecimGuncelle carries no record, yet B's connection still cannot change A's line.
    QVERIFY(refused([&] { dealerB.SepetSecimGuncelle(lineA, 0); }));
    TSonucBilgisi forged = m_dealerB;
    forged.FCARINO = m_accountA;
    QVERIFY(refused([&] { dealerB.SepetSatirSil(kopyasi(forged), lineA, QString()); }));
    QVERIFY(refused([&] { dealerB.SepetHepsiniSil(kopyasi(forged)); }));
    // Clearing his own basket still works and returns 1.
    QCOMPARE(dealerB.SepetHepsiniSil(kopyasi(m_dealerB)), 1);
    // Sending an order for A with the forged record is refused as well.
    QVERIFY(refused([&] { dealerB.SiparisKaydet(kopyasi(forged), m_accountA, 7, m_cargoKind, {}, 0, m_yurtici); }));

    // A representative works on the account in the call only.
    TServerMethods1Client representative(as(m_representative));
    QCOMPARE(
        representative.SepetEkle2(kopyasi(m_representative), m_accountB, m_saft, "", "", 2, 0, 0, 0, 0, 0, 0, 0, 0), 1);
    TSonucBilgisi repForB = m_representative;
    repForB.FCARINO = m_accountB;
    // Acting for account B, the representative does not find A's line: 0 and no error.
    QCOMPARE(representative.SepetSatirSil(kopyasi(repForB), lineA, QString()), 0);
    // Clears B's basket only; A's line stays, as checked below.
    QCOMPARE(representative.SepetHepsiniSil(kopyasi(repForB)), 1);

    const velmora::Table* sepet = proxy.SepetVer2(m_accountA);
    QCOMPARE(codes(*sepet), QStringList{"FB-1001"});
    QCOMPARE(cell(*sepet, 0, "MIKTAR").toDouble(), 4.0);
    QCOMPARE(cell(*sepet, 0, "SEC").toInt(), 1);
    // B's basket is empty: B cleared it, and the representative's SK-51 line was cleared with it.
    QCOMPARE(dealerB.SepetVer2(m_accountB)->rows.size(), 0);
}

void TestOrderingMethods::orderTakesTheSelectedLinesOnce()
{
    TServerMethods1Client proxy(*m_connection);
    for (const qint32 stock : {m_balata, m_balataArka, m_filtre})
        QCOMPARE(proxy.SepetEkle2(kopyasi(m_dealerA), m_accountA, stock, "", "", 2, 0, 0, 0, 0, 0, 0, 0, 0), 1);
    TServerMethods1Client dealerB(as(m_dealerB));
    QCOMPARE(dealerB.SepetEkle2(kopyasi(m_dealerB), m_accountB, m_saft, "", "", 1, 0, 0, 0, 0, 0, 0, 0, 0), 1);
    const velmora::Table* sepet = proxy.SepetVer2(m_accountA);
    // Unselects the second line, FB-1001-A, which later stays in the basket.
    proxy.SepetSecimGuncelle(cell(*sepet, 1, "SIRANO").toInt(), 0);

    // Delivery kind 7, cargo kind 2 with a company that carries it, a note, and the giver.
    QVERIFY(proxy.SiparisKaydet(kopyasi(m_dealerA), m_accountA, 7, m_cargoKind, QStringLiteral("Öğlene kadar"),
                                m_dealerA.FSirano, m_yurtici));
    const auto orders = query(QStringLiteral("SELECT IDNO, CARINO, DURUM, TESLIMID, KARGOID, KARGOFIRMAID, ACIKLAMA,"
                                             " VERENSIRANO, SIPARISNO FROM siparisler"));
    QCOMPARE(orders.size(), 1);
    const QVector<QVariant>& order = orders.first();
    QCOMPARE(order.at(1).toInt(), m_accountA);
    // A new order starts with DURUM 0.
    QCOMPARE(order.at(2).toInt(), 0);
    QCOMPARE(order.at(3).toInt(), 7);
    QCOMPARE(order.at(4).toInt(), m_cargoKind);
    QCOMPARE(order.at(5).toInt(), m_yurtici);
    QCOMPARE(order.at(6).toString(), QStringLiteral("Öğlene kadar"));
    QCOMPARE(order.at(7).toInt(), m_dealerA.FSirano);
    // SIPARISNO is W followed by IDNO padded to six digits: IDNO 12 gives W000012.
    QCOMPARE(order.at(8).toString(), QStringLiteral("W%1").arg(order.at(0).toInt(), 6, 10, QLatin1Char('0')));
    const auto lines = query(QStringLiteral("SELECT SATIRNO, STOKNO, MIKTAR, BIRIMFIYAT, NETBIRIMFIYAT, NETTUTAR"
                                            " FROM siparis_satirlari WHERE IDNO = ? ORDER BY SATIRNO"),
                             {order.at(0)});
    QCOMPARE(lines.size(), 2);
    // Lines are renumbered 1 and 2 over the selected items only, with nets 2 × 85.5 = 171 and 2 ×
    // 30 = 60.
    QCOMPARE(lines.at(0), (QVector<QVariant>{1, m_balata, 2.0, 100.0, 85.5, 171.0}));
    QCOMPARE(lines.at(1), (QVector<QVariant>{2, m_filtre, 2.0, 40.0, 30.0, 60.0}));

    // The unselected line stays, the other customer's basket is untouched, and a second send has
    // nothing to take.
    QCOMPARE(codes(*proxy.SepetVer2(m_accountA)), QStringList{"FB-1001-A"});
    QCOMPARE(codes(*dealerB.SepetVer2(m_accountB)), QStringList{"SK-51"});
    // A second send finds no selected line and returns false without writing an order.
    QCOMPARE(proxy.SiparisKaydet(kopyasi(m_dealerA), m_accountA, 7, m_cargoKind, {}, 0, m_yurtici), false);
    QCOMPARE(query(QStringLiteral("SELECT COUNT(*) FROM siparisler")).value(0).value(0).toInt(), 1);

    // What is ordered counts as received orders of the item.
    const velmora::Table* stok = proxy.StokAraVelmora2(QStringLiteral("FB-1001"), kopyasi(m_dealerA));
    // The 2 ordered of FB-1001 show as received orders; FB-1001-A was not ordered.
    QCOMPARE(cell(*stok, 0, "ALINANSIPARIS").toDouble(), 2.0);
    QCOMPARE(cell(*stok, 1, "ALINANSIPARIS").toDouble(), 0.0);
}

void TestOrderingMethods::orderRefusesUnknownChoices()
{
    TServerMethods1Client proxy(*m_connection);
    QCOMPARE(proxy.SepetEkle2(kopyasi(m_dealerA), m_accountA, m_balata, "", "", 4, 0, 0, 0, 0, 0, 0, 0, 0), 1);
    // Unknown delivery kind; a company that does not carry the cargo kind; an unknown company.
    QCOMPARE(proxy.SiparisKaydet(kopyasi(m_dealerA), m_accountA, 99, m_cargoKind, {}, 0, m_yurtici), false);
    QCOMPARE(proxy.SiparisKaydet(kopyasi(m_dealerA), m_accountA, 7, m_cargoKind, {}, 0, m_ambar), false);
    QCOMPARE(proxy.SiparisKaydet(kopyasi(m_dealerA), m_accountA, 7, m_cargoKind, {}, 0, 0), false);
    // No refused choice writes an order or takes a line from the basket.
    QCOMPARE(query(QStringLiteral("SELECT COUNT(*) FROM siparisler")).value(0).value(0).toInt(), 0);
    QCOMPARE(proxy.SepetVer2(m_accountA)->rows.size(), 1);
    // The same basket goes through with valid choices, sent by a representative for the account.
    TServerMethods1Client representative(as(m_representative));
    // Delivery kind 3, cargo kind 1, and m_ambar, which carries only kind 1.
    QVERIFY(representative.SiparisKaydet(kopyasi(m_representative), m_accountA, 3, 1, {}, 0, m_ambar));
    // The giver argument is 0 here, yet VERENSIRANO is the representative's FSirano.
    QCOMPARE(query(QStringLiteral("SELECT VERENSIRANO FROM siparisler")).value(0).value(0).toInt(),
             m_representative.FSirano);
}

// Lines of the demo data and of older databases name no giver; they are ordered all the same.
void TestOrderingMethods::orderTakesLinesWithoutGiver()
{
    TServerMethods1Client proxy(*m_connection);
    QCOMPARE(proxy.SepetEkle2(kopyasi(m_dealerA), m_accountA, m_balata, "", "", 4, 0, 0, 0, 0, 0, 0, 0, 0), 1);
    QCOMPARE(proxy.SepetEkle2(kopyasi(m_dealerA), m_accountA, m_filtre, "", "", 1, 0, 0, 0, 0, 0, 0, 0, 0), 1);
    // Clears the giver of the FB-1001 line, leaving a line that names none.
    m_storage->write([&](QSqlDatabase& db) {
        Storage::run(db, QStringLiteral("UPDATE sepet SET VERENSIRANO = NULL WHERE STOKNO = ?"), {m_balata});
    });
    QVERIFY(proxy.SiparisKaydet(kopyasi(m_dealerA), m_accountA, 7, m_cargoKind, {}, 0, m_yurtici));
    const auto lines = query(QStringLiteral("SELECT STOKNO, VERENSIRANO FROM siparis_satirlari ORDER BY SATIRNO"));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0).at(0).toInt(), m_balata);
    // The null giver is copied as null; the other line, added with giver 0, carries dealer A's
    // FSirano.
    QVERIFY(lines.at(0).at(1).isNull());
    QCOMPARE(lines.at(1).at(1).toInt(), m_dealerA.FSirano);
    // Both lines were selected, so the basket is empty afterwards.
    QCOMPARE(proxy.SepetVer2(m_accountA)->rows.size(), 0);
}

void TestOrderingMethods::deliveryAndCargoLists()
{
    TServerMethods1Client proxy(*m_connection);
    const velmora::Table* teslim = proxy.TeslimVer();
    QCOMPARE(teslim->columns.size(), 2);
    // The first column is typed Int32 on the wire.
    QCOMPARE(teslim->columns.at(0).type, velmora::FieldType::Int32);
    // Rows come as 7 then 3, so they are sorted neither by code nor by name.
    QCOMPARE(teslim->rows, (QVector<QVector<QVariant>>{{7, QStringLiteral("Kargo")}, {3, QStringLiteral("Gel Al")}}));
    const velmora::Table* kargoTurleri = proxy.KargoVer();
    QCOMPARE(kargoTurleri->rows, (QVector<QVector<QVariant>>{{2, QStringLiteral("Alıcı Ödemeli")},
                                                             {1, QStringLiteral("Gönderici Ödemeli")}}));

    // Companies carrying kind 1: both; kind 2: one; the unknown kind 42: none.
    const velmora::Table* kargo = proxy.KargolarVer(1);
    QCOMPARE(kargo->rows.size(), 2);
    QCOMPARE(cell(*kargo, 0, "ADI").toString(), QStringLiteral("Yurtiçi Kargo"));
    QCOMPARE(cell(*kargo, 0, "SIRANO").toInt(), m_yurtici);
    QCOMPARE(cell(*kargo, 0, "UYARI").toString(), QStringLiteral("16:00'dan sonra ertesi gün"));
    QCOMPARE(cell(*kargo, 1, "SIRANO").toInt(), m_ambar);
    // An empty warning comes back as an empty string.
    QCOMPARE(cell(*kargo, 1, "UYARI").toString(), QString());
    QCOMPARE(proxy.KargolarVer(m_cargoKind)->rows.size(), 1);
    QCOMPARE(proxy.KargolarVer(42)->rows.size(), 0);
}

void TestOrderingMethods::demoCatalogue()
{
    TestDatabase database;
    VELMORA_REQUIRE_DATABASE(database);
    const auto opened = database.openStorage();
    Storage& storage = *opened;
    CustomerAccount account;
    account.code = QStringLiteral("120.09.001");
    account.name = QStringLiteral("Demo Oto");
    storage.addCustomerAccount(account);
    // The first fill of 300 items succeeds; a second call on the same database returns false, and
    // the counts below stay at 300.
    QVERIFY(fillDemoCatalogue(storage, 300));
    QVERIFY(!fillDemoCatalogue(storage, 300));

    const auto count = [&](const QString& sql) {
        return storage.read([&](QSqlDatabase& db) {
            QSqlQuery q = Storage::run(db, sql);
            return q.next() ? q.value(0).toInt() : -1;
        });
    };
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM stoklar")), 300);
    // Each item also gets a row in the search table.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM stok_arama")), 300);
    // Seven distinct DURUM values occur among the 300 items.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(DISTINCT DURUM) FROM stoklar")), 7);
    QVERIFY(count(QStringLiteral("SELECT COUNT(*) FROM stoklar WHERE KAMPFIYAT > 0")) > 0);
    QVERIFY(count(QStringLiteral("SELECT COUNT(*) FROM stoklar WHERE KOLIADET > 1")) > 0);
    QVERIFY(count(QStringLiteral("SELECT COUNT(*) FROM cari_iskontolari")) > 0);
    QVERIFY(count(QStringLiteral("SELECT COUNT(*) FROM teslim_sekilleri")) >= 2);
    // At least one company has a warning text.
    QVERIFY(count(QStringLiteral("SELECT COUNT(*) FROM kargo_firmalari WHERE UYARI <> ''")) >= 1);
    // Every company carries at least one cargo kind, and every kind has a company.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM kargo_firmalari WHERE SIRANO NOT IN"
                                  " (SELECT FIRMA FROM kargo_turu_firmalari)")),
             0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM kargo_turleri WHERE KOD NOT IN"
                                  " (SELECT KARGOTURU FROM kargo_turu_firmalari)")),
             0);
    const QByteArray jpeg = storage.read([](QSqlDatabase& db) {
        QSqlQuery q = Storage::run(db, QStringLiteral("SELECT RESIM FROM stok_resimleri LIMIT 1"));
        return q.next() ? q.value(0).toByteArray() : QByteArray();
    });
    // The first stored picture must load as a JPEG through Qt.
    QVERIFY(!QImage::fromData(jpeg, "JPG").isNull());
}

QTEST_GUILESS_MAIN(TestOrderingMethods)
#include "test_ordering_methods.moc"
