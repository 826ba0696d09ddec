/*
 * Exercises the server's history, account, stock, document, report and mail methods end to end.
 * initTestCase writes the data through Storage and HistoryStore: two representatives, three
 * customer accounts, four users registered on PC-BAYI, PC-EGE, PC-ALI and PC-ZEYNEP, catalogue
 * items, orders with lines, basket lines, an invoice, a returns invoice, a collection,
 * announcements, files and a banner. It then starts the server and logs each computer in, keeping
 * the connection in m_sessions. Each test function calls the server through a
 * TServerMethods1Client on one of those connections and compares tables or records with figures
 * traced from that data. QtTest runs the slots in declaration order, and some of them change
 * balances, prices, settings or the outbox for those that follow.
 */
#include "rules/day_number.h"
#include "server/db/ordering_data.h"
#include "server/db/schema_history.h"
#include "server/db/storage.h"
#include "server/demo/banner_gif.h"
#include "server/table_cells.h"
#include "server_process.h"

#include "platform/server_connection.h"
#include "records/kayitlar.h"
#include "remote/proxim.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <memory>

using namespace velmora::server;

namespace {

// Reads a whole column through cell, so a missing column throws instead of giving nulls.
QVector<QVariant> column(const velmora::Table& table, const char* name)
{
    QVector<QVariant> values;
    for (int row = 0; row < table.rows.size(); ++row)
        values << cell(table, row, name);
    return values;
}

// The document title from the PDF information dictionary: a literal string of UTF-16 with a
// byte-order mark, brackets and backslashes escaped.
QString pdfTitle(const QByteArray& pdf)
{
    // Only the first /Title entry is read; a PDF without one gives an empty string.
    qsizetype at = pdf.indexOf("/Title (");
    if (at < 0)
        return {};
    QByteArray raw;
    // Skips the 8 bytes of "/Title (" and copies up to the first closing bracket that is not
    // escaped. A backslash is dropped and the byte after it is kept, so an escaped bracket does
    // not end the title.
    for (at += 8; at < pdf.size() && pdf[at] != ')'; ++at) {
        if (pdf[at] == '\\')
            ++at;
        raw.append(pdf[at]);
    }
    // Without the byte-order mark, the bytes are taken as Latin-1.
    if (!raw.startsWith("\xfe\xff"))
        return QString::fromLatin1(raw);
    QString title;
    // After the two mark bytes, each pair is one big-endian UTF-16 unit; an odd last byte is
    // dropped.
    for (qsizetype i = 2; i + 1 < raw.size(); i += 2)
        title.append(QChar(static_cast<char16_t>((uchar(raw[i]) << 8) | uchar(raw[i + 1]))));
    return title;
}

double day(int y, int m, int d)
{
    return velmora::dayNumber(QDate(y, m, d));
}

} // namespace

class TestHistoryMethods : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void statementRunsInDateOrder();
    void invoiceLinesAndTotalsAddUp();
    void collectionEntries();
    void previousOrdersAndTheirLines();
    void orderFooter();
    void allOrdersOfOneItem();
    void balanceChangesShowOnTheNextList();
    void balanceChangeRefusals_data();
    void balanceChangeRefusals();
    void representativesSeeOnlyTheirCustomers();
    void customerSearch_data();
    void customerSearch();
    void statusListsAndCounts();
    void stockListsWithTheAccountsPrices();
    void tabCountsMatchTheLists();
    void announcementsAreTheActiveOnes();
    void documentsRoundTrip();
    void reportsArePdfWithTheirDates_data();
    void reportsArePdfWithTheirDates();
    void reportRefusals_data();
    void reportRefusals();
    void reportsOnlyForWhoMaySeeThem_data();
    void reportsOnlyForWhoMaySeeThem();
    void bannerIsAnAnimatedGif();
    void gifEncoderRoundTripsEveryPixel();
    void newsLine();
    void customerDetailsForTheComputer();
    void requestsAndMailsGoToTheOutbox();
    void requestsOfAComputerAreLimitedADay();

private:
    // Reads the session record stored for a computer straight from the database, not through the
    // server; a computer without one gives a default-constructed record.
    TSonucBilgisi session(const QString& computer) const;
    // A proxy on a connection logged in as the user of `computer`; a computer without a user
    // borrows the dealer's session.
    TServerMethods1Client& proxyOf(const QString& computer);
    TServerMethods1Client& proxyFor(const TSonucBilgisi& who) { return proxyOf(who.FBILGISAYARID); }
    qint32 addOrder(qint32 account, int state, const QString& time, const QString& note);
    qint32 addLine(qint32 order, int lineNo, qint32 stock, const QString& code, double quantity, double delivered,
                   double price, double ind1);
    void addBasketLine(qint32 account, qint32 stock, const QString& code);

    TestDatabase m_db;
    std::unique_ptr<Storage> m_storage;
    std::unique_ptr<ServerProcess> m_server;
    velmora::ServerConnection* m_connection = nullptr; // the dealer's
    std::map<QString, std::unique_ptr<velmora::ServerConnection>> m_sessions;
    std::map<QString, std::unique_ptr<TServerMethods1Client>> m_proxies;
    qint32 m_cinar = 0, m_gunes = 0, m_deniz = 0; // Ali's two customers, Zeynep's one
    qint32 m_balata = 0, m_filtre = 0, m_disk = 0, m_eski = 0;
    qint32 m_order1 = 0, m_order2 = 0, m_order3 = 0, m_order4 = 0;
    qint32 m_line1 = 0, m_line2 = 0, m_line3 = 0;
    qint32 m_invoice = 0, m_returns = 0, m_collection = 0;
    qint32 m_priceList = 0;
    QByteArray m_priceListBytes;
    QByteArray m_banner;
    qint32 m_delivery = 1, m_cargo = 1, m_company = 0;
};

TServerMethods1Client& TestHistoryMethods::proxyOf(const QString& computer)
{
    // Proxies are cached under the computer actually used, so every computer without a session
    // shares PC-BAYI's proxy.
    const QString who = m_sessions.count(computer) ? computer : QStringLiteral("PC-BAYI");
    auto& proxy = m_proxies[who];
    if (!proxy)
        proxy = std::make_unique<TServerMethods1Client>(*m_sessions.at(who));
    return *proxy;
}

TSonucBilgisi TestHistoryMethods::session(const QString& computer) const
{
    const auto found = m_storage->sessionFor(computer);
    return found ? *found : TSonucBilgisi{};
}

// Inserts an order row directly with the delivery kind, cargo kind and cargo company made in
// initTestCase, plus a fixed seller note that orderFooter reads back. Returns the new IDNO from
// lastInsertId.
qint32 TestHistoryMethods::addOrder(qint32 account, int state, const QString& time, const QString& note)
{
    return m_storage->write([&](QSqlDatabase& db) {
        return Storage::run(
                   db,
                   QStringLiteral("INSERT INTO siparisler (CARINO, TARIH, DURUM, TESLIMID, KARGOID,"
                                  " KARGOFIRMAID, ACIKLAMA, SATICINOTU) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                   {account, time, state, m_delivery, m_cargo, m_company, note, QStringLiteral("Perşembe sevk")})
            .lastInsertId()
            .toInt();
    });
}

qint32 TestHistoryMethods::addLine(qint32 order, int lineNo, qint32 stock, const QString& code, double quantity,
                                   double delivered, double price, double ind1)
{
    // priceFor gives the net unit price from the price and a discount list holding only ind1: 100
    // less 10 % is 90, so m_line1 is stored with NETTUTAR 90 x 4 = 360.
    const Price p = priceFor(price, 0, 20, {ind1, 0, 0, 0});
    return m_storage->write([&](QSqlDatabase& db) {
        // The item name is "Ürün " followed by the code, which previousOrdersAndTheirLines
        // expects.
        return Storage::run(db,
                            QStringLiteral("INSERT INTO siparis_satirlari (IDNO, SATIRNO, STOKNO, BARKOD, STOKADI,"
                                           " MIKTAR, TESLIMMIKTAR, BIRIMFIYAT, IND1, KDV, NETBIRIMFIYAT, NETTUTAR)"
                                           " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 20, ?, ?)"),
                            {order, lineNo, stock, code, QStringLiteral("Ürün ") + code, quantity, delivered, price,
                             ind1, p.net, p.net * quantity})
            .lastInsertId()
            .toInt();
    });
}

// One basket line of fixed quantity, price and date; only the account and the item vary.
void TestHistoryMethods::addBasketLine(qint32 account, qint32 stock, const QString& code)
{
    m_storage->write([&](QSqlDatabase& db) {
        Storage::run(db,
                     QStringLiteral("INSERT INTO sepet (CARINO, STOKNO, BARKOD, STOKADI, MIKTAR, BIRIMFIYAT,"
                                    " NETBIRIMFIYAT, KDV, TARIH) VALUES (?, ?, ?, 'x', 1, 10, 10, 20, '2024-02-01')"),
                     {account, stock, code});
    });
}

void TestHistoryMethods::initTestCase()
{
    // In initTestCase, the macro skips the whole test when PostgreSQL is asked for without a URL.
    VELMORA_REQUIRE_DATABASE(m_db);
    m_storage = m_db.openStorage();
    Storage& s = *m_storage;
    HistoryStore h(s);

    // The record goes in with id 0; the call returns the id it was stored under.
    const qint32 ali = s.addRepresentative(
        {0, QStringLiteral("Ali Vural"), QStringLiteral("0532 111 22 33"), QStringLiteral("ali@velmora.example")});
    const qint32 zeynep = s.addRepresentative({0, QStringLiteral("Zeynep Şahin"), QStringLiteral("0533 444 55 66"),
                                               QStringLiteral("zeynep@velmora.example")});
    CustomerAccount a;
    a.code = QStringLiteral("120.01.001");
    a.name = QStringLiteral("Çınar Oto Yedek Parça");
    a.address1 = QStringLiteral("Sanayi Cad. No:5");
    a.district = QStringLiteral("Osmangazi");
    a.city = QStringLiteral("Bursa");
    a.phone1 = QStringLiteral("0224 111 22 33");
    a.fax1 = QStringLiteral("0224 111 22 34");
    a.taxOffice = QStringLiteral("Uludağ");
    a.taxNumber = QStringLiteral("1234567890");
    a.contact = QStringLiteral("Mehmet Çınar");
    a.specialCode = QStringLiteral("A");
    a.representative = ali;
    m_cinar = s.addCustomerAccount(a);
    // Reset so Güneş takes none of Çınar's fields. Deniz below is not reset and keeps Güneş's
    // district.
    a = CustomerAccount{};
    a.code = QStringLiteral("120.01.002");
    a.name = QStringLiteral("Güneş Otomotiv");
    a.district = QStringLiteral("Çankaya");
    a.city = QStringLiteral("Ankara");
    a.representative = ali;
    m_gunes = s.addCustomerAccount(a);
    a.code = QStringLiteral("120.02.001");
    a.name = QStringLiteral("Deniz Motor");
    a.city = QStringLiteral("İzmir");
    a.representative = zeynep;
    m_deniz = s.addCustomerAccount(a);

    auto addUser = [&](const char* name, qint32 type, qint32 account, qint32 rep, const char* computer) {
        const qint32 no = s.addUser({0, QLatin1String(name), QStringLiteral("1234"), 1, type,
                                     QStringLiteral("%1@example.com").arg(QLatin1String(name)), account, rep});
        s.registerInstallation(QLatin1String(computer), no);
    };
    // Types 3 and 4 are dealers, each with an account; 1 and 2 are representatives, with account 0
    // and a representative number.
    addUser("BAYI", 3, m_cinar, 0, "PC-BAYI");
    addUser("EGE", 4, m_gunes, 0, "PC-EGE");
    addUser("ALI", 1, 0, ali, "PC-ALI");
    addUser("ZEYNEP", 2, 0, zeynep, "PC-ZEYNEP");
    // Leading blanks and markup are kept; newsLine expects the text unchanged.
    s.setSetting(QStringLiteral("kayan_yazi"), QStringLiteral("  <b>Kış</b> kampanyası başladı"));

    // These terms show up in CariAra as INDIRIM 15, VADE 60 and KOD1 MARMARA.
    CustomerTerms terms;
    terms.account = m_cinar;
    terms.discount = 15;
    terms.termDays = 60;
    terms.codes[0] = QStringLiteral("MARMARA");
    h.setTerms(terms);

    // Catalogue: a new item, a campaign item, a plain one and an inactive new one.
    const qint32 brand = addBrand(s, QStringLiteral("Kartal"));
    // Çınar's discounts of 10 and 5 apply in turn: 100 x 0.90 x 0.95 = 85.5, the new item's
    // NETFIYAT.
    setCustomerDiscounts(s, m_cinar, 0, {10, 5, 0, 0});
    // One record is reused for every item, so each keeps what the one before set unless it is
    // changed. The filter keeps the brand, the disk's campaign price goes back to 0, and the
    // inactive item is a copy of the disk with isNew set.
    StockItem item;
    item.code = QStringLiteral("FB-1001");
    item.name = QStringLiteral("Fren Balatası Ön");
    item.brand = brand;
    item.listPrice = 100;
    item.isNew = true;
    m_balata = addStockItem(s, item);
    item.code = QStringLiteral("YF-2002");
    item.name = QStringLiteral("Yağ Filtresi");
    item.listPrice = 200;
    item.campaignPrice = 150;
    item.isNew = false;
    m_filtre = addStockItem(s, item);
    item.code = QStringLiteral("FD-3003");
    item.name = QStringLiteral("Fren Diski");
    item.listPrice = 50;
    item.campaignPrice = 0;
    m_disk = addStockItem(s, item);
    item.code = QStringLiteral("ES-4004");
    item.isNew = true;
    item.active = false;
    m_eski = addStockItem(s, item);
    // These kinds get the ids held in m_delivery and m_cargo, which addOrder writes into every
    // order.
    addDeliveryKind(s, m_delivery, QStringLiteral("Adrese Teslim"));
    addCargoKind(s, m_cargo, QStringLiteral("Anlaşmalı Kargo"));
    m_company = addCargoCompany(s, QStringLiteral("Hızlı Kargo"), QString(), {m_cargo});

    // Orders: Çınar has an open one and a shipped one; Güneş an approved, Deniz a received one.
    m_order1 = addOrder(m_cinar, 0, QStringLiteral("2024-02-05T08:30:00.000Z"), QStringLiteral("Acele lütfen"));
    // m_line1 has 4 ordered and 1 delivered, a balance of 3. m_line2 is fully delivered. m_line3
    // has 5 ordered and none delivered, a balance of 5.
    m_line1 = addLine(m_order1, 1, m_balata, QStringLiteral("FB-1001"), 4, 1, 100, 10);
    m_line2 = addLine(m_order1, 2, m_disk, QStringLiteral("FD-3003"), 2, 2, 50, 0);
    m_line3 = addLine(m_order1, 3, m_disk, QStringLiteral("FD-3003"), 5, 0, 50, 0);
    h.setOrderNote(m_order1, QStringLiteral("Depoya iletildi"));
    m_order2 = addOrder(m_cinar, 5, QStringLiteral("2024-01-15T10:00:00.000Z"), QString());
    addLine(m_order2, 1, m_balata, QStringLiteral("FB-1001"), 3, 0, 100, 10);
    m_order3 = addOrder(m_gunes, 1, QStringLiteral("2024-02-06T09:00:00.000Z"), QString());
    addLine(m_order3, 1, m_filtre, QStringLiteral("YF-2002"), 1, 0, 200, 0);
    m_order4 = addOrder(m_deniz, 0, QStringLiteral("2024-02-07T09:00:00.000Z"), QString());
    addLine(m_order4, 1, m_balata, QStringLiteral("FB-1001"), 1, 0, 100, 0);
    // Two basket lines for Çınar and one for Deniz, so CariAra's SEPET reads 2 for Çınar.
    addBasketLine(m_cinar, m_balata, QStringLiteral("FB-1001"));
    addBasketLine(m_cinar, m_disk, QStringLiteral("FD-3003"));
    addBasketLine(m_deniz, m_balata, QStringLiteral("FB-1001"));

    // Çınar's account: carried-over debit, an invoice, a collection; Güneş a returns invoice.
    h.addOpeningBalance(m_cinar, QDate(2024, 1, 2), 1000);
    Invoice inv;
    inv.account = m_cinar;
    inv.date = QDate(2024, 1, 10);
    inv.documentNo = QStringLiteral("SF-000123");
    inv.termDays = 30;
    inv.representative = QStringLiteral("Ali Vural");
    InvoiceLine line;
    line.oemNo = QStringLiteral("1K0 615 301");
    line.name = QStringLiteral("Fren Diski Ön");
    line.make = QStringLiteral("Kartal");
    line.quantity = 2;
    line.unitPrice = 250;
    // 10 % and then 5 % off 2 x 250 = 500 leaves 427.5.
    line.discount1 = 10;
    line.discount2 = 5;
    inv.lines << line;
    line.name = QStringLiteral("Montaj Seti");
    line.quantity = 1;
    line.unitPrice = 40;
    line.discount1 = 0;
    line.discount2 = 0;
    line.expense = 5;
    inv.lines << line;
    m_invoice = h.addInvoice(inv);
    Collection c;
    c.account = m_cinar;
    c.date = QDate(2024, 1, 20);
    c.documentNo = QStringLiteral("TH-77");
    // Cash of 500 and a cheque of 1200.5 due on 1 March make a credit of 1700.5, which takes
    // Çınar's balance from 1557.55 to -142.95.
    c.entries << CollectionEntry{QStringLiteral("Nakit"), QDate(2024, 1, 20), 500, QString(), QString()}
              << CollectionEntry{QStringLiteral("Çek"), QDate(2024, 3, 1), 1200.5, QStringLiteral("Halkbank"),
                                 QStringLiteral("ÇK-5521")};
    m_collection = h.addCollection(c);
    // The returns invoice reuses the record, so it keeps the date, term and representative; it is
    // for Güneş, and resize(1) keeps only the first line.
    inv.account = m_gunes;
    inv.returns = true;
    inv.documentNo = QStringLiteral("IF-9");
    inv.lines.resize(1);
    m_returns = h.addInvoice(inv);

    // Dated 1 and 3 February; the one dated 1 January is added inactive and should appear in no
    // list.
    h.addAnnouncement(QDate(2024, 2, 1), QStringLiteral("Tatil"), QStringLiteral("<p><b>1 Mayıs</b> kapalıyız</p>"));
    h.addAnnouncement(QDate(2024, 2, 3), QStringLiteral("Yeni depo"), QStringLiteral("<p>Yeni depomuz açıldı</p>"));
    h.addAnnouncement(QDate(2024, 1, 1), QStringLiteral("Eski"), QStringLiteral("<p>eski</p>"), false);

    // 2500 bytes of a fixed pattern (i x 7 wrapped into a char), so a download can be compared
    // byte for byte.
    for (int i = 0; i < 2500; ++i)
        m_priceListBytes.append(static_cast<char>(i * 7));
    // A file name with Turkish letters, checked unchanged both in the list and in BelgeIndir's out
    // parameter.
    m_priceList =
        h.addFile(QStringLiteral("Fiyat Listesi"), QStringLiteral("Fiyat listesi Şubat ğüşİ.pdf"), m_priceListBytes);
    h.addFile(QStringLiteral("Katalog"), QStringLiteral("katalog.XLSX"), QByteArray("xlsx"));
    h.addFile(QStringLiteral("Notlar"), QStringLiteral("BENIOKU"), QByteArray("n"));
    // The exact bytes stored are kept to compare with BannerResimVer's download.
    m_banner = drawBannerGif();
    h.storeBanner(m_banner);

    // Started only after all the data is written.
    m_server = std::make_unique<ServerProcess>(m_db);
    QVERIFY2(m_server->start(), qPrintable(m_server->errorText()));
    // Every user's password is 1234; oturumAc throws std::runtime_error if a login is refused.
    for (const char* name : {"BAYI", "EGE", "ALI", "ZEYNEP"}) {
        const QString computer = QStringLiteral("PC-") + QLatin1String(name);
        auto c = std::make_unique<velmora::ServerConnection>(QStringLiteral("127.0.0.1"), m_server->port());
        c->open();
        oturumAc(*c, computer, QLatin1String(name), QStringLiteral("1234"));
        m_sessions[computer] = std::move(c);
    }
    // A raw pointer into m_sessions; it stays valid as long as the map holds that connection.
    m_connection = m_sessions.at(QStringLiteral("PC-BAYI")).get();
}

void TestHistoryMethods::cleanupTestCase()
{
    // Proxies go before the connections they were made on, and the raw pointer is cleared before
    // its connection is destroyed.
    m_proxies.clear();
    m_connection = nullptr;
    m_sessions.clear();
    // stop() is true only when the server ended by itself with exit code 0, so an unclean shutdown
    // fails the test.
    if (m_server)
        QVERIFY(m_server->stop());
}

void TestHistoryMethods::statementRunsInDateOrder()
{
    TServerMethods1Client proxy(*m_connection);
    const velmora::Table t = *proxy.CariEkstreVer(m_cinar);
    // Three rows in date order: the opening debit, the invoice and the collection.
    QCOMPARE(t.rows.size(), 3);
    QCOMPARE(column(t, "TURADI"), (QVector<QVariant>{QStringLiteral("Devir"), QStringLiteral("Satış Faturası"),
                                                     QStringLiteral("Tahsilat")}));
    QCOMPARE(column(t, "TARIH"), (QVector<QVariant>{day(2024, 1, 2), day(2024, 1, 10), day(2024, 1, 20)}));
    QCOMPARE(cell(t, 1, "IDNO").toInt(), m_invoice);
    QCOMPARE(cell(t, 1, "EVRAK").toString(), QStringLiteral("SF-000123"));
    // Invoice: 2 x 250 less 10 % and 5 % = 427.50, + 40 + 5 expense = 472.50 net, VAT 18 % 85.05.
    QCOMPARE(cell(t, 1, "BORC").toDouble(), 557.55);
    QCOMPARE(cell(t, 2, "ALACAK").toDouble(), 1700.5);
    // Running balance: 1000; then 1000 + 557.55 = 1557.55; then 1557.55 - 1700.5 = -142.95, where
    // 1700.5 is the cash of 500 plus the cheque.
    QCOMPARE(column(t, "BAKIYE"), (QVector<QVariant>{1000.0, 1557.55, -142.95}));
    // B for the two rows whose balance is positive, A for the last one, which is negative.
    QCOMPARE(column(t, "D"), (QVector<QVariant>{QStringLiteral("B"), QStringLiteral("B"), QStringLiteral("A")}));
    for (const char* name : {"CARINO", "KUR", "ACIKLAMA"})
        QVERIFY(t.columnIndex(QLatin1String(name)) >= 0);
    // Deniz has no invoice or collection, so its statement, asked from its representative's
    // computer, has no rows.
    QVERIFY(proxyOf(QStringLiteral("PC-ZEYNEP")).CariEkstreVer(m_deniz)->rows.isEmpty());
}

void TestHistoryMethods::invoiceLinesAndTotalsAddUp()
{
    TServerMethods1Client proxy(*m_connection);
    const velmora::Table lines = *proxy.FaturaGetir(m_cinar, m_invoice);
    QCOMPARE(lines.rows.size(), 2);
    QCOMPARE(cell(lines, 0, "STOKADI").toString(), QStringLiteral("Fren Diski Ön"));
    QCOMPARE(cell(lines, 0, "STOKHAR_TLTUTAR").toDouble(), 500.0);
    // 10 % of 500 is 50, then 5 % of 450 is 22.5: 72.5 off.
    QCOMPARE(cell(lines, 0, "STOKHAR_TOPLAMINDIRIM").toDouble(), 72.5);
    QCOMPARE(cell(lines, 0, "STOKHAR_NETTLTUTAR").toDouble(), 427.5);
    // 427.5 over the quantity of 2.
    QCOMPARE(cell(lines, 0, "STOKHAR_NETTLBIRIMFIYATI").toDouble(), 213.75);
    QCOMPARE(cell(lines, 1, "STOKHAR_TOPLAMMASRAF").toDouble(), 5.0);
    // 40 plus the line's expense of 5.
    QCOMPARE(cell(lines, 1, "STOKHAR_NETTLTUTAR").toDouble(), 45.0);
    // The header fields the window reads from the first row.
    QCOMPARE(cell(lines, 0, "STOKHAR_HAREKETTARIHI").toDouble(), day(2024, 1, 10));
    QCOMPARE(cell(lines, 0, "STOKHAR_HAREKETTIPI2").toString(), QStringLiteral("Satış Faturası"));
    QCOMPARE(cell(lines, 0, "SATICIADI").toString(), QStringLiteral("Ali Vural"));
    QCOMPARE(cell(lines, 0, "EVRAKNO").toString(), QStringLiteral("SF-000123"));
    QCOMPARE(cell(lines, 0, "STOKHAR_VADE").toInt(), 30);

    const velmora::Table totals = *proxy.FaturaAltGetir(m_invoice);
    QCOMPARE(totals.rows.size(), 1);
    // The gross, 500 + 40; the expense is not in it.
    QCOMPARE(cell(totals, 0, "TOPLAM").toDouble(), 540.0);
    QCOMPARE(cell(totals, 0, "TOPLAMINDIRIM").toDouble(), 72.5);
    // 540 - 72.5 + 5 expense.
    QCOMPARE(cell(totals, 0, "MATRAH").toDouble(), 472.5);
    QCOMPARE(cell(totals, 0, "KDVTUTAR").toDouble(), 85.05);
    QCOMPARE(cell(totals, 0, "KDVDAHIL").toDouble(), 557.55); // the statement's debit

    // Another account's invoice, or a collection, has no lines here.
    QVERIFY(proxyOf(QStringLiteral("PC-ALI")).FaturaGetir(m_gunes, m_invoice)->rows.isEmpty());
    // The collection's id is no invoice, so neither lines nor totals come back.
    QVERIFY(proxy.FaturaGetir(m_cinar, m_collection)->rows.isEmpty());
    QVERIFY(proxy.FaturaAltGetir(m_collection)->rows.isEmpty());
    // The returns invoice belongs to Güneş, whose dealer user is registered on PC-EGE.
    QCOMPARE(
        cell(*proxyOf(QStringLiteral("PC-EGE")).FaturaGetir(m_gunes, m_returns), 0, "STOKHAR_HAREKETTIPI2").toString(),
        QStringLiteral("İade Faturası"));
}

void TestHistoryMethods::collectionEntries()
{
    TServerMethods1Client proxy(*m_connection);
    const velmora::Table t = *proxy.Tahsilat(m_collection);
    // Cash first, then the cheque.
    QCOMPARE(t.rows.size(), 2);
    // Tarih is the collection's date; Vade is the cheque's due date.
    QCOMPARE(cell(t, 1, "Tarih").toDouble(), day(2024, 1, 20));
    QCOMPARE(cell(t, 1, "Türü").toString(), QStringLiteral("Tahsilat"));
    QCOMPARE(cell(t, 1, "Cins").toString(), QStringLiteral("Çek"));
    QCOMPARE(cell(t, 1, "Vade").toDouble(), day(2024, 3, 1));
    QCOMPARE(cell(t, 1, "Tutar").toDouble(), 1200.5);
    QCOMPARE(cell(t, 1, "Açıklama").toString(), QStringLiteral("Halkbank"));
    QCOMPARE(cell(t, 1, "Ref").toString(), QStringLiteral("ÇK-5521"));
    QCOMPARE(cell(t, 0, "EvrakNo").toString(), QStringLiteral("TH-77"));
    // "Döviz Tutar" has a non-ASCII letter and a blank, hence fromUtf8.
    for (const char* name : {"Saat", "Kur", "KurTL", "Döviz Tutar"})
        QVERIFY(t.columnIndex(QString::fromUtf8(name)) >= 0);
    // An invoice's id gives no collection entries.
    QVERIFY(proxy.Tahsilat(m_invoice)->rows.isEmpty());
}

void TestHistoryMethods::previousOrdersAndTheirLines()
{
    TServerMethods1Client proxy(*m_connection);
    const velmora::Table orders = *proxy.OncekiSiparisler(m_cinar);
    // Only Çınar's two orders, 5 February before 15 January; the other accounts' orders are left
    // out.
    QCOMPARE(column(orders, "IDNO"), (QVector<QVariant>{m_order1, m_order2})); // newest first
    // State 0 of m_order1 and state 5 of m_order2, as text.
    QCOMPARE(cell(orders, 0, "DURUM").toString(), QStringLiteral("Alındı"));
    QCOMPARE(cell(orders, 1, "DURUM").toString(), QStringLiteral("Sevk Edildi"));
    // Names of the delivery kind, cargo kind and cargo company that addOrder wrote into the order.
    QCOMPARE(cell(orders, 0, "KARGO").toString(), QStringLiteral("Anlaşmalı Kargo"));
    QCOMPARE(cell(orders, 0, "TESLIM").toString(), QStringLiteral("Adrese Teslim"));
    QCOMPARE(cell(orders, 0, "KARGOADI").toString(), QStringLiteral("Hızlı Kargo"));
    QCOMPARE(cell(orders, 0, "VERENINNOTU").toString(), QStringLiteral("Acele lütfen"));
    QCOMPARE(cell(orders, 0, "ALANNOTU").toString(), QStringLiteral("Depoya iletildi"));
    // 4 x 90 + 2 x 50 + 5 x 50 = 710 net, 20 % VAT.
    QCOMPARE(cell(orders, 0, "NETTUTAR").toDouble(), 710.0);
    // 20 % of 710 is 142, and 710 + 142 = 852. These hold only until
    // balanceChangesShowOnTheNextList, which runs later, lowers m_line3's price.
    QCOMPARE(cell(orders, 0, "VERGI").toDouble(), 142.0);
    QCOMPARE(cell(orders, 0, "TUTAR").toDouble(), 852.0);
    // The order was placed at 08:30 UTC on 5 February, so this needs TARIH to carry part of the
    // day above the midnight value that day() gives.
    QVERIFY(cell(orders, 0, "TARIH").toDouble() > day(2024, 2, 5));

    const velmora::Table lines = *proxy.SiparisAyrintisi2(m_cinar, m_order1);
    // The three lines of m_order1, the fully delivered one included.
    QCOMPARE(lines.rows.size(), 3);
    QCOMPARE(cell(lines, 0, "STOKADI").toString(), QStringLiteral("Ürün FB-1001"));
    // 4 x 100 gross; 10 % of that, 40, comes off, leaving 360. KALAN is 4 ordered less 1
    // delivered.
    QCOMPARE(cell(lines, 0, "TUTAR").toDouble(), 400.0);
    QCOMPARE(cell(lines, 0, "INDIRIMTUTAR").toDouble(), 40.0);
    QCOMPARE(cell(lines, 0, "NETTUTAR").toDouble(), 360.0);
    // The discount as text: one discount shows as its number alone, against "10+5" for two in
    // YenilerVer2.
    QCOMPARE(cell(lines, 0, "INDIRIMYAZI").toString(), QStringLiteral("10"));
    QCOMPARE(cell(lines, 0, "TESLIMEDILEN").toDouble(), 1.0);
    QCOMPARE(cell(lines, 0, "KALAN").toDouble(), 3.0);
    // The order number and the customer must belong together.
    QVERIFY(proxyOf(QStringLiteral("PC-ALI")).SiparisAyrintisi2(m_gunes, m_order1)->rows.isEmpty());
}

void TestHistoryMethods::orderFooter()
{
    TServerMethods1Client proxy(*m_connection);
    // With account 0, the footer is still found by the order number.
    const TSiparisDipAyrinti* dip = proxy.SiparisAytintisiDip(0, m_order1);
    QVERIFY(dip);
    QCOMPARE(dip->FDurumu, QStringLiteral("Alındı"));
    QCOMPARE(dip->FSizinMesaj, QStringLiteral("Acele lütfen"));
    QCOMPARE(dip->FBizimMesaj, QStringLiteral("Depoya iletildi"));
    QCOMPARE(dip->FTeslimCinsi, QStringLiteral("Adrese Teslim"));
    QCOMPARE(dip->FKargoCinsi, QStringLiteral("Anlaşmalı Kargo"));
    QCOMPARE(dip->FKargo, QStringLiteral("Hızlı Kargo"));
    // The seller note that addOrder writes into every order.
    QCOMPARE(dip->FSaticiNotu, QStringLiteral("Perşembe sevk"));
    // An unknown order number gives a null record rather than an exception.
    QVERIFY(!proxy.SiparisAytintisiDip(0, 999999));
}

void TestHistoryMethods::allOrdersOfOneItem()
{
    TServerMethods1Client proxy(*m_connection);
    // Stock 0 lists every order line of Çınar: the three of m_order1 and the one of m_order2.
    QCOMPARE(proxy.TumSiparislerVer(m_cinar, 0)->rows.size(), 4);
    const velmora::Table disks = *proxy.TumSiparislerVer(m_cinar, m_disk);
    // The disk is on m_line2 and m_line3, both in m_order1.
    QCOMPARE(column(disks, "STOK_STOKNO"), (QVector<QVariant>{m_disk, m_disk}));
    // Güneş ordered only the filter.
    QVERIFY(proxyOf(QStringLiteral("PC-EGE")).TumSiparislerVer(m_gunes, m_disk)->rows.isEmpty());
}

void TestHistoryMethods::balanceChangesShowOnTheNextList()
{
    TServerMethods1Client proxy(*m_connection);
    const TSonucBilgisi zeynep = session(QStringLiteral("PC-ZEYNEP"));
    TSonucBilgisi bayi = session(QStringLiteral("PC-BAYI"));
    TSonucBilgisi ali = session(QStringLiteral("PC-ALI"));
    // A representative's record carries no account, so Ali's copy names Çınar for the calls that
    // need one.
    ali.FCARINO = m_cinar;

    // Fully delivered lines and shipped orders have no balance.
    velmora::Table t = *proxy.BakiyelerVer2(m_cinar);
    // m_line1 and m_line3 remain; KALAN is ordered less delivered: 4 - 1 and 5 - 0.
    QCOMPARE(column(t, "SIRANO"), (QVector<QVariant>{m_line1, m_line3}));
    QCOMPARE(column(t, "STOKHAR_NO"), (QVector<QVariant>{m_line1, m_line3}));
    QCOMPARE(column(t, "KALAN"), (QVector<QVariant>{3.0, 5.0}));
    QCOMPARE(cell(t, 0, "MIKTAR").toDouble(), 4.0);
    QCOMPARE(cell(t, 0, "IDNO").toInt(), m_order1);

    // The dealer lowers m_line1's balance from 3 to 2 and gets 1; the ordered quantity stays 4.
    QCOMPARE(proxyFor(bayi).BakiyeDegistir(kopyasi(bayi), m_balata, m_line1, m_line1, 2, 2, QStringLiteral("FB-1001")),
             1);
    t = *proxy.BakiyelerVer2(m_cinar);
    QCOMPARE(column(t, "KALAN"), (QVector<QVariant>{2.0, 5.0}));
    QCOMPARE(cell(t, 0, "MIKTAR").toDouble(), 4.0);

    // Only a user of type 2 changes prices, and only below a discount of 100 %; the first price
    // stays visible.
    QCOMPARE(
        proxyFor(ali).BakiyeFiyatDegistir(kopyasi(ali), 0, m_line3, m_line3, 5, 5, QStringLiteral("FD-3003"), 40, 0),
        0);
    // Zeynep's record, pointed at Çınar, who is Ali's customer: the server throws rather than
    // answering 0.
    TSonucBilgisi zeynepForCinar = zeynep;
    zeynepForCinar.FCARINO = m_cinar;
    // Not her customer.
    QVERIFY_THROWS_EXCEPTION(
        velmora::RemoteError,
        proxyFor(zeynepForCinar)
            .BakiyeFiyatDegistir(kopyasi(zeynepForCinar), 0, m_line3, m_line3, 5, 5, QStringLiteral("FD-3003"), 40, 0));
    // Makes Zeynep Çınar's representative for the two calls below; the next write gives the
    // account back to Ali.
    m_storage->write([&](QSqlDatabase& db) {
        Storage::run(db, QStringLiteral("UPDATE cariler SET SATICINO = ? WHERE CARINO = ?"),
                     {zeynep.FSaticiNo, m_cinar});
    });
    // A discount of 100 % is answered with 0.
    QCOMPARE(proxyFor(zeynepForCinar)
                 .BakiyeFiyatDegistir(kopyasi(zeynepForCinar), 0, m_line3, m_line3, 5, 5, QStringLiteral("FD-3003"), 40,
                                      100),
             0);
    // A 25 % discount on a price of 40 is taken and answered with 1.
    QCOMPARE(
        proxyFor(zeynepForCinar)
            .BakiyeFiyatDegistir(kopyasi(zeynepForCinar), 0, m_line3, m_line3, 5, 5, QStringLiteral("FD-3003"), 40, 25),
        1);
    // Restores Ali, whom the later tests expect as Çınar's representative.
    m_storage->write([&](QSqlDatabase& db) {
        Storage::run(db, QStringLiteral("UPDATE cariler SET SATICINO = ? WHERE CARINO = ?"), {ali.FSaticiNo, m_cinar});
    });
    t = *proxy.BakiyelerVer2(m_cinar);
    // m_line3 now: 40 less 25 % is 30 net, x 5 = 150, with (40 - 30) x 5 = 50 off; ILKFIYAT keeps
    // the 50 it was ordered at.
    QCOMPARE(cell(t, 1, "BIRIMFIYAT").toDouble(), 40.0);
    QCOMPARE(cell(t, 1, "INDIRIMORANI1").toDouble(), 25.0);
    QCOMPARE(cell(t, 1, "ILKFIYAT").toDouble(), 50.0);
    QCOMPARE(cell(t, 1, "NETBIRIMFIYAT").toDouble(), 30.0);
    QCOMPARE(cell(t, 1, "NETTUTAR").toDouble(), 150.0);
    QCOMPARE(cell(t, 1, "INDIRIMTUTAR").toDouble(), 50.0);
    // The changed price reaches the order's totals as well: 4 x 90 + 2 x 50 + 5 x 30.
    QCOMPARE(cell(*proxy.OncekiSiparisler(m_cinar), 0, "NETTUTAR").toDouble(), 610.0);

    // Ali's call removes m_line3's balance and is answered 1, so only m_line1 stays listed.
    QCOMPARE(proxyFor(ali).BakiyeDuzenle(kopyasi(ali), m_disk, m_line3, m_line3, 5, 5, QStringLiteral("FD-3003")), 1);
    t = *proxy.BakiyelerVer2(m_cinar);
    QCOMPARE(column(t, "SIRANO"), (QVector<QVariant>{m_line1}));
    // Row 2 of the order's lines is m_line3.
    QCOMPARE(cell(*proxy.SiparisAyrintisi2(m_cinar, m_order1), 2, "KALAN").toDouble(), 0.0);
    // A deleted balance cannot be changed again.
    QCOMPARE(proxyFor(ali).BakiyeDegistir(kopyasi(ali), m_disk, m_line3, m_line3, 3, 3, QStringLiteral("FD-3003")), 0);
}

void TestHistoryMethods::balanceChangeRefusals_data()
{
    QTest::addColumn<QString>("computer");
    QTest::addColumn<int>("stock");
    QTest::addColumn<QString>("code");
    QTest::addColumn<double>("balance");
    QTest::addColumn<int>("status"); // of the error thrown; 0: answered with 0, refused
    // A dealer row keeps its own account: EGE's record names Güneş, while the line is Çınar's.
    QTest::newRow("other customer's dealer") << "PC-EGE" << 0 << "FB-1001" << 2.0 << 403;
    QTest::newRow("other representative") << "PC-ZEYNEP" << 0 << "FB-1001" << 2.0 << 403;
    // PC-YOK has no session, so proxyFor falls back to the dealer's connection while the record
    // names the unregistered computer.
    QTest::newRow("unregistered computer") << "PC-YOK" << 0 << "FB-1001" << 2.0 << 403;
    // A real line with a barcode or stock that is not its item is answered with 0, not thrown.
    QTest::newRow("wrong barcode") << "PC-BAYI" << 0 << "FD-3003" << 2.0 << 0;
    QTest::newRow("wrong stock") << "PC-BAYI" << 1 << "FB-1001" << 2.0 << 0;
    // A new balance of 0 is refused the same way.
    QTest::newRow("zero balance") << "PC-BAYI" << 0 << "FB-1001" << 0.0 << 0;
}

void TestHistoryMethods::balanceChangeRefusals()
{
    QFETCH(QString, computer);
    QFETCH(int, stock);
    QFETCH(QString, code);
    QFETCH(double, balance);
    QFETCH(int, status);
    TSonucBilgisi who = session(computer);
    who.FBILGISAYARID = computer;
    // Records of type 2 or below get Çınar's account; dealers keep their own.
    who.FCARINO = who.FMusteriTipi <= 2 ? m_cinar : who.FCARINO;
    TServerMethods1Client proxy(*m_connection);
    // m_line1's balance before the call, read through the dealer's session; 2 when the slots run
    // in order.
    const double before = cell(*proxy.BakiyelerVer2(m_cinar), 0, "KALAN").toDouble();
    try {
        // Stock 0 picks m_line1's own item; 1 picks the disk, which is not its item.
        const int result = proxyFor(who).BakiyeDegistir(kopyasi(who), stock == 0 ? m_balata : m_disk, m_line1, m_line1,
                                                        balance, balance, code);
        // No exception was thrown, so the row must expect a plain refusal and the answer must be
        // 0.
        QCOMPARE(status, 0);
        QCOMPARE(result, 0);
    } catch (const velmora::RemoteError& e) {
        QCOMPARE(e.httpStatus(), status);
    }
    // Refused either way, so the balance is unchanged.
    QCOMPARE(cell(*proxy.BakiyelerVer2(m_cinar), 0, "KALAN").toDouble(), before);
}

void TestHistoryMethods::representativesSeeOnlyTheirCustomers()
{
    TServerMethods1Client proxy(*m_connection);
    auto names = [](const velmora::Table& t) {
        QStringList list;
        for (const QVariant& v : column(t, "CARIADI"))
            list << v.toString();
        return list;
    };
    // Ali's two customers, in this order.
    QCOMPARE(names(*proxyFor(session(QStringLiteral("PC-ALI")))
                        .CariAra(kopyasi(session(QStringLiteral("PC-ALI"))), QString())),
             (QStringList{QStringLiteral("Çınar Oto Yedek Parça"), QStringLiteral("Güneş Otomotiv")}));
    QCOMPARE(names(*proxyFor(session(QStringLiteral("PC-ZEYNEP")))
                        .CariAra(kopyasi(session(QStringLiteral("PC-ZEYNEP"))), QString())),
             (QStringList{QStringLiteral("Deniz Motor")}));
    // A forged representative number in the record changes nothing: the computer decides.
    TSonucBilgisi forged = session(QStringLiteral("PC-ZEYNEP"));
    // Ali's representative number in Zeynep's record; the result still follows PC-ZEYNEP.
    forged.FSaticiNo = session(QStringLiteral("PC-ALI")).FSaticiNo;
    QCOMPARE(names(*proxyFor(forged).CariAra(kopyasi(forged), QString())),
             (QStringList{QStringLiteral("Deniz Motor")}));
    // A dealer sees his own account only.
    QCOMPARE(names(*proxyFor(session(QStringLiteral("PC-BAYI")))
                        .CariAra(kopyasi(session(QStringLiteral("PC-BAYI"))), QString())),
             (QStringList{QStringLiteral("Çınar Oto Yedek Parça")}));
    // A record naming an unregistered computer throws.
    TSonucBilgisi unknown;
    unknown.FBILGISAYARID = QStringLiteral("PC-YOK");
    QVERIFY_THROWS_EXCEPTION(velmora::RemoteError, proxyFor(unknown).CariAra(kopyasi(unknown), QString()));

    // Capitals with Turkish letters match the name.
    const velmora::Table t = *proxyFor(session(QStringLiteral("PC-ALI")))
                                  .CariAra(kopyasi(session(QStringLiteral("PC-ALI"))), QStringLiteral("ÇINAR"));
    QCOMPARE(t.rows.size(), 1);
    QCOMPARE(cell(t, 0, "CARINO").toInt(), m_cinar);
    QCOMPARE(cell(t, 0, "SATICISI").toString(), QStringLiteral("Ali Vural"));
    QCOMPARE(cell(t, 0, "IL").toString(), QStringLiteral("Bursa"));
    QCOMPARE(cell(t, 0, "ILCE").toString(), QStringLiteral("Osmangazi"));
    QCOMPARE(cell(t, 0, "VADE").toInt(), 60);
    QCOMPARE(cell(t, 0, "INDIRIM").toDouble(), 15.0);
    QCOMPARE(cell(t, 0, "KOD1").toString(), QStringLiteral("MARMARA"));
    // The statement's closing balance, negative, so DURUM reads Alacaklı.
    QCOMPARE(cell(t, 0, "TLBAKIYE").toDouble(), -142.95);
    QCOMPARE(cell(t, 0, "DURUM").toString(), QStringLiteral("Alacaklı"));
    // Two basket lines and one received order, m_order1.
    QCOMPARE(cell(t, 0, "SEPET").toInt(), 2);
    QCOMPARE(cell(t, 0, "ALINDI").toInt(), 1);
    // Only their presence is checked; QVERIFY2 names the one that is missing.
    for (const char* name :
         {"OZELKOD",       "KOD5",         "TEL1",    "TEL2",      "GSM",     "YETKILI",    "VADEKONTROLGUN",
          "VADEKONTROLAY", "VERGIDAIRESI", "VERGINO", "ADRES1",    "ADRES2",  "ANAGRUP",    "ALTGRUP",
          "FAX1",          "FAX2",         "EMAIL",   "ONAYLANDI", "GORULDU", "HAZIRLANDI", "PARCALIHAZIRLANDI"})
        QVERIFY2(t.columnIndex(QLatin1String(name)) >= 0, name);
}

void TestHistoryMethods::customerSearch_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("codes");
    // The searches run as Ali, so Deniz, Zeynep's customer, never appears.
    QTest::newRow("empty lists all") << "" << QStringList{"120.01.001", "120.01.002"};
    QTest::newRow("blanks list all") << "   " << QStringList{"120.01.001", "120.01.002"};
    QTest::newRow("Turkish capitals") << "GÜNEŞ" << QStringList{"120.01.002"};
    // The name still matches when typed without Turkish letters.
    QTest::newRow("folded letters") << "GUNES" << QStringList{"120.01.002"};
    QTest::newRow("city") << "ANKARA" << QStringList{"120.01.002"};
    // Part of the account code matches, as names and cities do.
    QTest::newRow("code part") << "01.001" << QStringList{"120.01.001"};
    // ÇINAR and ANKARA each match one account, but no account matches both.
    QTest::newRow("every word must match") << "ÇINAR ANKARA" << QStringList{};
    QTest::newRow("other representative's customer") << "DENİZ" << QStringList{};
}

void TestHistoryMethods::customerSearch()
{
    QFETCH(QString, text);
    QFETCH(QStringList, codes);
    TServerMethods1Client proxy(*m_connection);
    QStringList found;
    // The codes come in the order the server returns them, which QCOMPARE checks.
    for (const QVariant& v :
         column(*proxyFor(session(QStringLiteral("PC-ALI"))).CariAra(kopyasi(session(QStringLiteral("PC-ALI"))), text),
                "CARIKOD"))
        found << v.toString();
    QCOMPARE(found, codes);
}

void TestHistoryMethods::statusListsAndCounts()
{
    TServerMethods1Client proxy(*m_connection);
    const TSonucBilgisi ali = session(QStringLiteral("PC-ALI"));
    // The account numbers that CariSepetVer lists under one status code for Ali's customers.
    auto carinos = [&](int code) {
        QVector<QVariant> list = column(*proxyFor(ali).CariSepetVer(kopyasi(ali), code), "CARINO");
        return list;
    };
    QCOMPARE(carinos(1), (QVector<QVariant>{m_cinar})); // basket lines
    QCOMPARE(carinos(2), (QVector<QVariant>{m_cinar})); // received
    QCOMPARE(carinos(3), (QVector<QVariant>{m_gunes})); // approved
    QCOMPARE(carinos(4), (QVector<QVariant>{}));        // seen
    QCOMPARE(carinos(7), (QVector<QVariant>{m_cinar})); // shipped
    // Code 8 is refused with an exception.
    QVERIFY_THROWS_EXCEPTION(velmora::RemoteError, proxyFor(ali).CariSepetVer(kopyasi(ali), 8));

    // 1, not 2, although Çınar holds two basket lines; Güneş has none.
    QCOMPARE(proxyFor(ali).SepetSayisi(kopyasi(ali)), 1);
    // Deniz's single basket line.
    QCOMPARE(proxyFor(session(QStringLiteral("PC-ZEYNEP"))).SepetSayisi(kopyasi(session(QStringLiteral("PC-ZEYNEP")))),
             1);
    // Güneş, EGE's account, has no basket line.
    QCOMPARE(proxyFor(session(QStringLiteral("PC-EGE"))).SepetSayisi(kopyasi(session(QStringLiteral("PC-EGE")))), 0);

    const TTusSonuclari* counts = proxyFor(ali).TusSonuclariVer(kopyasi(ali));
    QVERIFY(counts);
    // m_order1, m_order3 and m_order2 fill the received, approved and shipped counts; m_order4
    // belongs to Zeynep's customer.
    QCOMPARE(counts->FAlindi, 1);
    QCOMPARE(counts->FOnaylandi, 1);
    QCOMPARE(counts->FGoruldu, 0);
    QCOMPARE(counts->FParcaliHazirlandi, 0);
    QCOMPARE(counts->FHazirlandi, 0);
    QCOMPARE(counts->FSevkEdildi, 1);
    // Zeynep's count is m_order4, received.
    QCOMPARE(proxyFor(session(QStringLiteral("PC-ZEYNEP")))
                 .TusSonuclariVer(kopyasi(session(QStringLiteral("PC-ZEYNEP"))))
                 ->FAlindi,
             1);
}

void TestHistoryMethods::stockListsWithTheAccountsPrices()
{
    TServerMethods1Client proxy(*m_connection);
    // Only m_balata: m_eski is new but inactive, and the others are not new.
    const velmora::Table news = *proxy.YenilerVer2(m_cinar);
    QCOMPARE(column(news, "STOK_STOKNO"), (QVector<QVariant>{m_balata})); // the inactive one is left out
    QCOMPARE(cell(news, 0, "LISTEFIYAT1").toDouble(), 100.0);
    QCOMPARE(cell(news, 0, "NETFIYAT").toDouble(), 85.5); // 10 % then 5 %
    // 85.5 with 20 % VAT.
    QCOMPARE(cell(news, 0, "KDVDAHIL").toDouble(), 102.6);
    QCOMPARE(cell(news, 0, "INDIRIMYAZI").toString(), QStringLiteral("10+5"));
    QCOMPARE(cell(news, 0, "K").toInt(), 0);
    QCOMPARE(cell(news, 0, "ADI").toString(), QStringLiteral("Fren Balatası Ön"));
    // Without discounts of its own an account pays the list price.
    QCOMPARE(cell(*proxyOf(QStringLiteral("PC-ZEYNEP")).YenilerVer2(m_deniz), 0, "NETFIYAT").toDouble(), 100.0);

    // The second argument is the caller's user type, 3 for the dealer.
    const velmora::Table campaign = *proxy.KampanyaliVer2(m_cinar, 3);
    // m_filtre is the item given a campaign price.
    QCOMPARE(column(campaign, "STOK_STOKNO"), (QVector<QVariant>{m_filtre}));
    QCOMPARE(cell(campaign, 0, "ESKIFIYAT").toDouble(), 200.0);
    QCOMPARE(cell(campaign, 0, "FIYAT").toDouble(), 150.0);
    // NETFIYAT equals the campaign price: Çınar's 10 % and 5 % are not applied to it.
    QCOMPARE(cell(campaign, 0, "NETFIYAT").toDouble(), 150.0);
    QCOMPARE(cell(campaign, 0, "K").toInt(), 1);
    QCOMPARE(cell(campaign, 0, "Y").toInt(), 0);
    QCOMPARE(cell(campaign, 0, "RESIM").toInt(), 0);
    QCOMPARE(cell(campaign, 0, "DURUM").toInt(), 1);
    for (const char* name : {"OEM1", "OEM2", "OEM3", "FINISHKOD", "BIRIM", "BARKOD", "KALAN", "ALINANSIPARIS",
                             "VERILENSIPARIS", "INDIRIM", "KAMPFIYAT", "MARKA"})
        QVERIFY2(campaign.columnIndex(QLatin1String(name)) >= 0, name);
    // Users of type 4 get no campaign stock.
    QVERIFY(proxyOf(QStringLiteral("PC-EGE")).KampanyaliVer2(m_gunes, 4)->rows.isEmpty());
}

void TestHistoryMethods::tabCountsMatchTheLists()
{
    TServerMethods1Client proxy(*m_connection);
    TSonucBilgisi ali = session(QStringLiteral("PC-ALI"));
    ali.FCARINO = m_cinar;
    // One row of five counts, each checked against the list or sum it stands for.
    velmora::Table t = *proxyFor(ali).BalonGetir(kopyasi(ali));
    QCOMPARE(t.rows.size(), 1);
    QCOMPARE(t.rows[0].size(), 5);
    // In order: basket rows, new items, campaign items for the user's type, announcements.
    QCOMPARE(t.rows[0][0].toInt(), proxy.SepetVer2(m_cinar)->rows.size());
    QCOMPARE(t.rows[0][1].toInt(), proxy.YenilerVer2(m_cinar)->rows.size());
    QCOMPARE(t.rows[0][2].toInt(), proxy.KampanyaliVer2(m_cinar, ali.FMusteriTipi)->rows.size());
    QCOMPARE(t.rows[0][3].toInt(), proxy.DuyuruVer()->rows.size());
    // The last cell is the sum of Çınar's remaining balances.
    double balance = 0;
    for (const QVariant& v : column(*proxy.BakiyelerVer2(m_cinar), "KALAN"))
        balance += v.toDouble();
    QCOMPARE(t.rows[0][4].toDouble(), balance);

    t = *proxyFor(session(QStringLiteral("PC-EGE"))).BalonGetir(kopyasi(session(QStringLiteral("PC-EGE"))));
    QCOMPARE(t.rows[0][2].toInt(), 0); // type 4: no campaign tab
    // Güneş's one undelivered filter on m_order3.
    QCOMPARE(t.rows[0][4].toDouble(), 1.0);
    // A representative's record naming another's customer is refused.
    TSonucBilgisi zeynep = session(QStringLiteral("PC-ZEYNEP"));
    zeynep.FCARINO = m_cinar;
    QVERIFY_THROWS_EXCEPTION(velmora::RemoteError, proxyFor(zeynep).BalonGetir(kopyasi(zeynep)));
}

void TestHistoryMethods::announcementsAreTheActiveOnes()
{
    TServerMethods1Client proxy(*m_connection);
    const velmora::Table t = *proxy.DuyuruVer();
    // Active announcements only, newest first: 3 February before 1 February.
    QCOMPARE(column(t, "BASLIK"), (QVector<QVariant>{QStringLiteral("Yeni depo"), QStringLiteral("Tatil")}));
    // The HTML comes back as stored.
    QCOMPARE(cell(t, 1, "DUYURU").toString(), QStringLiteral("<p><b>1 Mayıs</b> kapalıyız</p>"));
}

void TestHistoryMethods::documentsRoundTrip()
{
    TServerMethods1Client proxy(*m_connection);
    const velmora::Table list = *proxy.DosyaListesi2();
    // The three files, the price list first.
    QCOMPARE(column(list, "TUR"), (QVector<QVariant>{4, 6, 0}));
    QCOMPARE(column(list, "ILERI"), (QVector<QVariant>{0, 0, 0}));
    QCOMPARE(cell(list, 0, "ACIKLAMA").toString(), QStringLiteral("Fiyat Listesi"));
    QCOMPARE(cell(list, 0, "DOSYAYOL").toString(), QStringLiteral("Fiyat listesi Şubat ğüşİ.pdf"));

    qint64 size = -1;
    QString name;
    // size and name are out parameters, filled from the stored file.
    velmora::RemoteStream* stream = proxy.BelgeIndir(cell(list, 0, "SIRANO").toInt(), size, name);
    QCOMPARE(size, qint64(2500));
    QCOMPARE(name, QStringLiteral("Fiyat listesi Şubat ğüşİ.pdf"));
    QCOMPARE(stream->readAllOrThrow(), m_priceListBytes);
    // An unknown file id throws.
    QVERIFY_THROWS_EXCEPTION(velmora::RemoteError, proxy.BelgeIndir(999999, size, name));
}

void TestHistoryMethods::reportsArePdfWithTheirDates_data()
{
    QTest::addColumn<int>("report");
    QTest::addColumn<bool>("oneAccount");
    QTest::addColumn<QString>("representative");
    QTest::addColumn<QString>("title");
    // Titles carry dates as dd.MM.yyyy; report 7 names a period, the others a single date.
    QTest::newRow("account summary") << 6 << true << "Ali Vural"
                                     << "Cari Özeti 15.01.2024";
    QTest::newRow("receivables of all") << 6 << false << "."
                                        << "Cari Toplu Alacak Vadeleri 15.01.2024";
    // The same report limited to one representative's customers has the same title.
    QTest::newRow("receivables of one representative") << 6 << false << "ALI"
                                                       << "Cari Toplu Alacak Vadeleri 15.01.2024";
    QTest::newRow("purchases and sales") << 7 << true << "Ali Vural"
                                         << "Cari Alış Satış Tablosu (Satıcılı) 15.01.2024 - 29.02.2024";
}

void TestHistoryMethods::reportsArePdfWithTheirDates()
{
    QFETCH(int, report);
    QFETCH(bool, oneAccount);
    QFETCH(QString, representative);
    QFETCH(QString, title);
    // Every report is asked for by Ali.
    TServerMethods1Client& proxy = proxyOf(QStringLiteral("PC-ALI"));
    qint64 size = -1;
    // The report number goes in twice (reportRefusals shows that a differing second number is
    // refused). Report 7 gets a period up to 29 February; the others get a single day.
    velmora::RemoteStream* stream =
        proxy.RaporGetir(report, report, session(QStringLiteral("PC-ALI")).FSirano, oneAccount ? m_cinar : 0,
                         representative, day(2024, 1, 15), report == 7 ? day(2024, 2, 29) : day(2024, 1, 15), size);
    const QByteArray pdf = stream->readAllOrThrow();
    QVERIFY(pdf.startsWith("%PDF-"));
    // The size out parameter must match the bytes read.
    QCOMPARE(size, qint64(pdf.size()));
    // Trimmed, since a line break may follow %%EOF.
    QVERIFY(pdf.trimmed().endsWith("%%EOF"));
    // The document's title, in its metadata, names the report with its dates.
    QCOMPARE(pdfTitle(pdf), title);
}

void TestHistoryMethods::reportRefusals_data()
{
    QTest::addColumn<int>("report");
    QTest::addColumn<int>("part");
    QTest::addColumn<int>("account");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<int>("status");
    // Refusals of the request itself are answered with 400.
    QTest::newRow("unknown report") << 5 << 5 << 0 << day(2024, 1, 1) << day(2024, 1, 1) << 400;
    QTest::newRow("part differs") << 6 << 7 << 0 << day(2024, 1, 1) << day(2024, 1, 1) << 400;
    // The access rule answers first: no account that the user may not see.
    QTest::newRow("unknown account") << 6 << 6 << 999999 << day(2024, 1, 1) << day(2024, 1, 1) << 403;
    // The from date lies after the to date.
    QTest::newRow("period backwards") << 7 << 7 << 1 << day(2024, 2, 1) << day(2024, 1, 1) << 400;
    // Report 7 needs a single account; 0 is refused.
    QTest::newRow("report 7 for all") << 7 << 7 << 0 << day(2024, 1, 1) << day(2024, 2, 1) << 400;
    // Day number 0 for both dates.
    QTest::newRow("no date") << 6 << 6 << 0 << 0.0 << 0.0 << 400;
}

void TestHistoryMethods::reportRefusals()
{
    QFETCH(int, report);
    QFETCH(int, part);
    QFETCH(int, account);
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(int, status);
    TServerMethods1Client& proxy = proxyOf(QStringLiteral("PC-ALI"));
    qint64 size = -1;
    try {
        proxy.RaporGetir(report, part, session(QStringLiteral("PC-ALI")).FSirano, account, QStringLiteral("."), from,
                         to, size);
        // Reached only when the server made the report.
        QFAIL("the report was made");
    } catch (const velmora::RemoteError& e) {
        QCOMPARE(e.httpStatus(), status);
    }
}

void TestHistoryMethods::reportsOnlyForWhoMaySeeThem_data()
{
    QTest::addColumn<QString>("computer");
    QTest::addColumn<int>("report");
    QTest::addColumn<int>("account"); // 0: every account; -1: Zeynep's customer; -2: the dealer's own
    QTest::addColumn<bool>("made");
    QTest::newRow("dealer, own summary") << "PC-BAYI" << 6 << -2 << true;
    QTest::newRow("dealer, another account") << "PC-BAYI" << 6 << -1 << false;
    QTest::newRow("dealer, every account") << "PC-BAYI" << 6 << 0 << false;
    // Çınar is Ali's customer, so report 7 for it is made.
    QTest::newRow("representative, own customer") << "PC-ALI" << 7 << -2 << true;
    QTest::newRow("representative, another's customer") << "PC-ALI" << 7 << -1 << false;
    // A representative may ask for report 6 over every account.
    QTest::newRow("representative, every account") << "PC-ALI" << 6 << 0 << true;
    // No computer: the user is 999999, and proxyOf falls back to the dealer's connection.
    QTest::newRow("unknown user") << "" << 6 << -2 << false;
}

void TestHistoryMethods::reportsOnlyForWhoMaySeeThem()
{
    QFETCH(QString, computer);
    QFETCH(int, report);
    QFETCH(int, account);
    QFETCH(bool, made);
    const qint32 user = computer.isEmpty() ? 999999 : session(computer).FSirano;
    const qint32 carino = account == -1 ? m_deniz : account == -2 ? m_cinar : account;
    TServerMethods1Client& proxy = proxyOf(computer);
    qint64 size = -1;
    try {
        const QByteArray pdf =
            proxy
                .RaporGetir(report, report, user, carino, QStringLiteral("."), day(2024, 1, 15), day(2024, 2, 29), size)
                ->readAllOrThrow();
        QVERIFY(made);
        QVERIFY(pdf.startsWith("%PDF-"));
    } catch (const velmora::RemoteError& e) {
        QVERIFY2(!made, qPrintable(e.message()));
        // Every refusal here is an access refusal, 403.
        QCOMPARE(e.httpStatus(), 403);
    }
}

void TestHistoryMethods::bannerIsAnAnimatedGif()
{
    TServerMethods1Client proxy(*m_connection);
    qint64 size = -1;
    // size is an out parameter and must equal the number of bytes read.
    const QByteArray gif = proxy.BannerResimVer(size)->readAllOrThrow();
    QCOMPARE(size, qint64(gif.size()));
    QCOMPARE(gif, m_banner);
    QBuffer buffer;
    buffer.setData(gif);
    // Read as GIF, so supportsAnimation and size come from Qt's GIF reader.
    QImageReader reader(&buffer, "gif");
    QVERIFY(reader.supportsAnimation());
    QCOMPARE(reader.size(), QSize(409, 100));
    int frames = 0;
    // Counts frames until read() returns a null image.
    for (QImage frame = reader.read(); !frame.isNull(); frame = reader.read())
        ++frames;
    QVERIFY2(frames > 1, qPrintable(reader.errorString()));
}

// Exact pixels after decoding, through frames that fill and restart the code table.
void TestHistoryMethods::gifEncoderRoundTripsEveryPixel()
{
    QVector<QImage> frames;
    QImage noise(157, 93, QImage::Format_RGB32); // 256 colours at random: many table restarts
    // Fixed seed 7, so every run encodes the same noise.
    QRandomGenerator random(7);
    QVector<QRgb> palette;
    for (int i = 0; i < 256; ++i)
        palette << qRgb(i, (i * 37) & 0xff, 255 - i);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, palette[random.bounded(256)]);
    frames << noise;
    QImage flat(157, 93, QImage::Format_RGB32); // one colour: long runs, the widest codes
    flat.fill(qRgb(12, 34, 56));
    frames << flat;
    QImage drawn(157, 93, QImage::Format_RGB32);
    drawn.fill(Qt::white);
    QPainter p(&drawn);
    p.setPen(Qt::red);
    // 31 red lines on white, one every third row, each running across to the mirrored row on the
    // right.
    for (int i = 0; i < 93; i += 3)
        p.drawLine(0, i, 156, 92 - i);
    p.end();
    frames << drawn;

    QBuffer buffer;
    // One delay per frame.
    buffer.setData(encodeGif(frames, {5, 10, 20}));
    QImageReader reader(&buffer, "gif");
    for (int i = 0; i < frames.size(); ++i) {
        // Converted to the format the frames were drawn in before the pixels are compared.
        const QImage decoded = reader.read().convertToFormat(QImage::Format_RGB32);
        QVERIFY2(!decoded.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(decoded, frames[i]);
    }
    // Exactly three frames, no more.
    QVERIFY(reader.read().isNull());
    // An empty frame list throws.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, encodeGif({}, {1}));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, encodeGif({noise, QImage(10, 10, QImage::Format_RGB32)}, {1}));
}

void TestHistoryMethods::newsLine()
{
    TServerMethods1Client proxy(*m_connection);
    // The leading blanks and markup come back untouched.
    QCOMPARE(proxy.KayanYaziGetir(), QStringLiteral("  <b>Kış</b> kampanyası başladı"));
}

void TestHistoryMethods::customerDetailsForTheComputer()
{
    TServerMethods1Client proxy(*m_connection);
    // Account 0 asks for the computer's own account.
    const TMobilCariBilgisi* r = proxy.MobilCariBilgisiGetir(0, QStringLiteral("PC-BAYI"));
    QVERIFY(r);
    QCOMPARE(r->FCARINO, m_cinar);
    QCOMPARE(r->FCARIADI, QStringLiteral("Çınar Oto Yedek Parça"));
    QCOMPARE(r->FADRES1, QStringLiteral("Sanayi Cad. No:5"));
    QCOMPARE(r->FILCE, QStringLiteral("Osmangazi"));
    QCOMPARE(r->FSEHIR, QStringLiteral("Bursa"));
    QCOMPARE(r->FTEL1, QStringLiteral("0224 111 22 33"));
    QCOMPARE(r->FFAX1, QStringLiteral("0224 111 22 34"));
    QCOMPARE(r->FVERGIDAIRESI, QStringLiteral("Uludağ"));
    QCOMPARE(r->FVERGINO, QStringLiteral("1234567890"));
    QCOMPARE(r->FYETKILI, QStringLiteral("Mehmet Çınar"));
    QCOMPARE(r->FKULLANICIADI, QStringLiteral("BAYI"));
    QCOMPARE(r->FMAIL, QStringLiteral("BAYI@example.com"));
    QCOMPARE(r->FSATICIADI, QStringLiteral("Ali Vural"));
    QCOMPARE(r->FBILGISAYARID, QStringLiteral("PC-BAYI"));
    // Debit 1000 + 557.55, credit 500 + 1200.5, and the balance is their difference.
    QCOMPARE(r->FTLBORC, 1557.55);
    QCOMPARE(r->FTLALACAK, 1700.5);
    QCOMPARE(r->FTLBAKIYE, -142.95);
    // The password is not sent back.
    QCOMPARE(r->FSIFRE, QString());
    // Only the session's own computer.
    QVERIFY_THROWS_EXCEPTION(velmora::RemoteError, proxy.MobilCariBilgisiGetir(0, QStringLiteral("PC-YOK")));
    // PC-ALI is registered, but it is not this session's computer.
    QVERIFY_THROWS_EXCEPTION(velmora::RemoteError, proxy.MobilCariBilgisiGetir(0, QStringLiteral("PC-ALI")));
    // A representative has no account of his own, yet gets his details for the mail form.
    const TMobilCariBilgisi* rep = proxyOf(QStringLiteral("PC-ALI")).MobilCariBilgisiGetir(0, QStringLiteral("PC-ALI"));
    QVERIFY(rep);
    // He has no account of his own, so 0.
    QCOMPARE(rep->FCARINO, 0);
    QCOMPARE(rep->FKULLANICIADI, QStringLiteral("ALI"));
    // Another account by number only when the computer's user may see it.
    QCOMPARE(proxyOf(QStringLiteral("PC-ALI")).MobilCariBilgisiGetir(m_gunes, QStringLiteral("PC-ALI"))->FCARIADI,
             QStringLiteral("Güneş Otomotiv"));
    // The dealer may not look up Güneş.
    QVERIFY_THROWS_EXCEPTION(velmora::RemoteError, proxy.MobilCariBilgisiGetir(m_gunes, QStringLiteral("PC-BAYI")));
}

void TestHistoryMethods::requestsAndMailsGoToTheOutbox()
{
    HistoryStore h(*m_storage);
    // Earlier outbox rows are counted first, so the checks below look only at new ones.
    const int before = h.outbox().size();
    TServerMethods1Client proxy(*m_connection);
    CariIstekAlanlari f{QStringLiteral("PC-YENI"),
                        QStringLiteral("B2B Yeni Kullanıcı İstek"),
                        QStringLiteral("Kaya Oto"),
                        QStringLiteral("  Cumhuriyet Cad. 3"),
                        QString(),
                        QStringLiteral("Merkez"),
                        QStringLiteral("Sivas"),
                        QStringLiteral("0346 222 33 44"),
                        QString(),
                        QString(),
                        QString(),
                        QStringLiteral("Ahmet Kaya"),
                        QStringLiteral("KAYA"),
                        QStringLiteral("9876"),
                        QStringLiteral("a@kaya.example"),
                        QString()};
    // A new-user request from an unregistered computer is accepted with 1.
    QCOMPARE(proxy.MailGonserCari(f), 1);
    f.idsi = QStringLiteral("PC-BAYI");
    f.baslik = QStringLiteral("Şasi: WVWZZZ1JZXW000001");
    // The session names the sender; a password in the mail goes no further.
    f.sifre = QStringLiteral("1234");
    // The second argument is the message text, which ends the mail's body.
    QCOMPARE(proxy.MailGonserCariNormal(f, QStringLiteral("\"Merhaba dünya\",123")), 1);
    f.idsi = QStringLiteral("PC-YOK");
    // An unregistered computer may not send a mail.
    QVERIFY_THROWS_EXCEPTION(velmora::RemoteError, proxy.MailGonserCariNormal(f, QStringLiteral("x")));
    // Back to the registered computer for the blank-title check below.
    f.idsi = QStringLiteral("PC-BAYI");

    const QVector<OutboxMessage> out = h.outbox();
    QCOMPARE(out.size(), before + 2);
    // The request, then the mail, in the order sent; the refused call left no row.
    const OutboxMessage& request = out[before];
    QCOMPARE(request.kind, QStringLiteral("istek"));
    QCOMPARE(request.computerId, QStringLiteral("PC-YENI"));
    QCOMPARE(request.title, QStringLiteral("B2B Yeni Kullanıcı İstek"));
    QVERIFY(request.body.contains(QStringLiteral("Adres:   Cumhuriyet Cad. 3"))); // sent as typed
    QVERIFY(request.body.contains(QStringLiteral("Kullanıcı Adı: KAYA")));
    QVERIFY(request.body.contains(QStringLiteral("Şifre: 9876"))); // the password the request asks for
    const OutboxMessage& mail = out[before + 1];
    QCOMPARE(mail.kind, QStringLiteral("mail"));
    QCOMPARE(mail.account, m_cinar);
    // Çınar's representative is Ali, whose address was stored with him.
    QCOMPARE(mail.recipient, QStringLiteral("ali@velmora.example")); // the account's representative
    QVERIFY(mail.body.endsWith(QStringLiteral("\"Merhaba dünya\",123")));
    QVERIFY(!mail.body.contains(QStringLiteral("1234")));
    QVERIFY(!mail.body.contains(QStringLiteral("Şifre")));

    // A title of blanks only is refused and adds no row.
    f.baslik = QStringLiteral("   ");
    QVERIFY_THROWS_EXCEPTION(velmora::RemoteError, proxy.MailGonserCariNormal(f, QStringLiteral("x")));
    QCOMPARE(h.outbox().size(), before + 2);
}

void TestHistoryMethods::requestsOfAComputerAreLimitedADay()
{
    HistoryStore h(*m_storage);
    // A limit of 2 requests a day for each computer.
    m_storage->setSetting(QStringLiteral("istek_gunluk_siniri"), QStringLiteral("2"));
    TServerMethods1Client proxy(*m_connection);
    CariIstekAlanlari f;
    f.baslik = QStringLiteral("Şifre Değiştirme İsteği");
    // No other test sends from this computer, so its count starts at 0.
    f.idsi = QStringLiteral("PC-SINIR");
    QCOMPARE(proxy.MailGonserCari(f), 1);
    QCOMPARE(proxy.MailGonserCari(f), 1);
    const int before = h.outbox().size();
    // The third request is answered with 0 and writes nothing to the outbox.
    QCOMPARE(proxy.MailGonserCari(f), 0);
    QCOMPARE(h.outbox().size(), before);
    f.idsi = QStringLiteral("PC-SINIR2"); // another computer still may
    QCOMPARE(proxy.MailGonserCari(f), 1);
    // Clears the limit for anything run afterwards.
    m_storage->setSetting(QStringLiteral("istek_gunluk_siniri"), QString());
}

QTEST_MAIN(TestHistoryMethods)
#include "test_history_methods.moc"
