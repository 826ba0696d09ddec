/*
 * Builds the shared data set for the history-method tests and serves it from a running test
 * server. initTestCase writes everything straight through Storage and HistoryStore:
 * representatives, customer accounts, users bound to computers, a catalogue, orders with lines,
 * basket rows, invoices, a collection, announcements, files and a banner. Only after that does it
 * start the server and log each user in from his own computer. The addOrder, addLine and
 * addBasketLine helpers write through m_storage, so they work only once initTestCase has set it.
 * proxyOf keeps one client per computer in m_proxies, and cleanupTestCase drops those clients
 * before it stops the server.
 */
#include "history_fixture.h"

#include "server/db/ordering_data.h"
#include "server/db/schema_history.h"
#include "server/db/storage.h"
#include "server/demo/banner_gif.h"
#include "server/table_cells.h"

#include <QSqlQuery>
#include <QTest>

using namespace velmora::server;

// Reads cell `name` from each row in row order. An empty table gives an empty vector.
QVector<QVariant> column(const velmora::Table& table, const char* name)
{
    QVector<QVariant> values;
    for (int row = 0; row < table.rows.size(); ++row)
        values << cell(table, row, name);
    return values;
}

TServerMethods1Client& HistoryFixture::proxyOf(const QString& computer)
{
    // A computer with no entry in m_test.sessions falls back to PC-BAYI. Every unknown computer
    // therefore shares one cached proxy.
    const QString who = m_test.sessions.count(computer) ? computer : QStringLiteral("PC-BAYI");
    // operator[] inserts an empty pointer on first use, so the check below creates each proxy only
    // once per computer.
    auto& proxy = m_proxies[who];
    if (!proxy)
        proxy = std::make_unique<TServerMethods1Client>(m_test.as(who));
    return *proxy;
}

TSonucBilgisi HistoryFixture::session(const QString& computer) const
{
    // Looks the session up in the database rather than on the server. An unknown computer yields a
    // default-constructed record instead of failing.
    const auto found = m_storage->sessionFor(computer);
    return found ? *found : TSonucBilgisi{};
}

// Inserts an order header with the fixture's delivery, cargo and cargo-company ids and a fixed
// seller note, and returns the new row id. m_company must already be set, so every call has to
// come after addCargoCompany in initTestCase.
qint32 HistoryFixture::addOrder(qint32 account, int state, const QString& time, const QString& note)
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

qint32 HistoryFixture::addLine(qint32 order, int lineNo, qint32 stock, const QString& code, double quantity,
                               double delivered, double price, double ind1)
{
    // The net unit price comes from priceFor with only the first discount set. The same VAT of 20
    // is written into the KDV column, and NETTUTAR is that net price times quantity.
    const Price p = priceFor(price, 0, 20, {ind1, 0, 0, 0});
    return m_storage->write([&](QSqlDatabase& db) {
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

void HistoryFixture::addBasketLine(qint32 account, qint32 stock, const QString& code)
{
    // Each basket row has a fixed quantity of 1, a price of 10 and a date. Only the account, stock
    // and code vary between rows.
    m_storage->write([&](QSqlDatabase& db) {
        Storage::run(db,
                     QStringLiteral("INSERT INTO sepet (CARINO, STOKNO, BARKOD, STOKADI, MIKTAR, BIRIMFIYAT,"
                                    " NETBIRIMFIYAT, KDV, TARIH) VALUES (?, ?, ?, 'x', 1, 10, 10, 20, '2024-02-01')"),
                     {account, stock, code});
    });
}

void HistoryFixture::initTestCase()
{
    VELMORA_OPEN_SERVER_TEST(m_test);
    m_storage = m_test.storage.get();
    Storage& s = *m_storage;
    HistoryStore h(s);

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
    // Resets the record so Güneş does not inherit Çınar's address, phones and tax data.
    a = CustomerAccount{};
    a.code = QStringLiteral("120.01.002");
    a.name = QStringLiteral("Güneş Otomotiv");
    a.district = QStringLiteral("Çankaya");
    a.city = QStringLiteral("Ankara");
    a.representative = ali;
    m_gunes = s.addCustomerAccount(a);
    // The record is not reset here, so Deniz keeps the district set for Güneş. Only its code,
    // name, city and representative change.
    a.code = QStringLiteral("120.02.001");
    a.name = QStringLiteral("Deniz Motor");
    a.city = QStringLiteral("İzmir");
    a.representative = zeynep;
    m_deniz = s.addCustomerAccount(a);

    // Every user gets the password 1234 and is registered as the user of the named computer.
    // proxyOf and logIn rely on that binding.
    auto addUser = [&](const char* name, qint32 type, qint32 account, qint32 rep, const char* computer) {
        const qint32 no = s.addUser({0, QLatin1String(name), QStringLiteral("1234"), 1, type,
                                     QStringLiteral("%1@example.com").arg(QLatin1String(name)), account, rep});
        s.registerInstallation(QLatin1String(computer), no);
    };
    addUser("BAYI", 3, m_cinar, 0, "PC-BAYI");
    addUser("EGE", 4, m_gunes, 0, "PC-EGE");
    addUser("ALI", 1, 0, ali, "PC-ALI");
    addUser("ZEYNEP", 2, 0, zeynep, "PC-ZEYNEP");
    s.setSetting(QStringLiteral("kayan_yazi"), QStringLiteral("  <b>Kış</b> kampanyası başladı"));

    CustomerTerms terms;
    terms.account = m_cinar;
    terms.discount = 15;
    terms.termDays = 60;
    terms.codes[0] = QStringLiteral("MARMARA");
    h.setTerms(terms);

    // Catalogue: a new item, a campaign item, a plain one and an inactive new one.
    const qint32 brand = addBrand(s, QStringLiteral("Kartal"));
    setCustomerDiscounts(s, m_cinar, 0, {10, 5, 0, 0});
    // One StockItem is reused for all four items, so each one inherits whatever is not reassigned.
    // The brand stays the same for all of them.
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
    // The campaign price is reset to 0 so this item is not a campaign item like the filter.
    m_disk = addStockItem(s, item);
    // ES-4004 inherits the disc's name, "Fren Diski", and its list price of 50. It differs only in
    // being new and inactive.
    item.code = QStringLiteral("ES-4004");
    item.isNew = true;
    item.active = false;
    m_eski = addStockItem(s, item);
    addDeliveryKind(s, m_delivery, QStringLiteral("Adrese Teslim"));
    addCargoKind(s, m_cargo, QStringLiteral("Anlaşmalı Kargo"));
    m_company = addCargoCompany(s, QStringLiteral("Hızlı Kargo"), QString(), {m_cargo});

    // Orders: Çınar has an open one and a shipped one; Güneş an approved, Deniz a received one.
    m_order1 = addOrder(m_cinar, 0, QStringLiteral("2024-02-05T08:30:00.000Z"), QStringLiteral("Acele lütfen"));
    // The lines cover partial, full and no delivery: line1 has 1 of 4 delivered, line2 2 of 2, and
    // line3 0 of 5. line2 and line3 share a stock item.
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
    line.discount1 = 10;
    line.discount2 = 5;
    inv.lines << line;
    // The second line keeps the first line's OEM number and make. It changes name, quantity and
    // price, clears both discounts and adds an expense of 5.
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
    // A cash entry of 500 on the collection date and a cheque of 1200.5 due on 2024-03-01 with
    // bank and cheque number. Together they give Çınar's account a credit of 1700.5 in one
    // collection.
    c.entries << CollectionEntry{QStringLiteral("Nakit"), QDate(2024, 1, 20), 500, QString(), QString()}
              << CollectionEntry{QStringLiteral("Çek"), QDate(2024, 3, 1), 1200.5, QStringLiteral("Halkbank"),
                                 QStringLiteral("ÇK-5521")};
    m_collection = h.addCollection(c);
    // The returns invoice reuses Çınar's invoice, keeping its date, term and representative.
    // resize(1) keeps only the first line: 2 × 250 with discounts of 10 and 5.
    inv.account = m_gunes;
    inv.returns = true;
    inv.documentNo = QStringLiteral("IF-9");
    inv.lines.resize(1);
    m_returns = h.addInvoice(inv);

    h.addAnnouncement(QDate(2024, 2, 1), QStringLiteral("Tatil"), QStringLiteral("<p><b>1 Mayıs</b> kapalıyız</p>"));
    h.addAnnouncement(QDate(2024, 2, 3), QStringLiteral("Yeni depo"), QStringLiteral("<p>Yeni depomuz açıldı</p>"));
    h.addAnnouncement(QDate(2024, 1, 1), QStringLiteral("Eski"), QStringLiteral("<p>eski</p>"), false);

    // The loop generates a 2500-byte payload. It is kept in m_priceListBytes so tests can compare
    // downloaded contents byte for byte.
    for (int i = 0; i < 2500; ++i)
        m_priceListBytes.append(static_cast<char>(i * 7));
    m_priceList =
        h.addFile(QStringLiteral("Fiyat Listesi"), QStringLiteral("Fiyat listesi Şubat ğüşİ.pdf"), m_priceListBytes);
    // The three files vary in name shape: non-ASCII letters, an upper-case extension, and no
    // extension at all.
    h.addFile(QStringLiteral("Katalog"), QStringLiteral("katalog.XLSX"), QByteArray("xlsx"));
    h.addFile(QStringLiteral("Notlar"), QStringLiteral("BENIOKU"), QByteArray("n"));
    // The drawn banner is kept in m_banner so tests can compare what the server returns against
    // the stored bytes.
    m_banner = drawBannerGif();
    h.storeBanner(m_banner);

    // The server starts only after all rows are written. If it fails, QVERIFY2 returns here and no
    // user is logged in.
    QVERIFY2(m_test.start(), qPrintable(m_test.errorText()));
    // Logs each user in from the computer named PC- plus his name, matching the installations
    // registered above.
    for (const char* name : {"BAYI", "EGE", "ALI", "ZEYNEP"})
        m_test.logIn(QStringLiteral("PC-") + QLatin1String(name), QLatin1String(name), QStringLiteral("1234"));
    m_connection = &m_test.as(QStringLiteral("PC-BAYI"));
}

void HistoryFixture::cleanupTestCase()
{
    // The proxies are destroyed before the server stops because they were built on m_test's
    // connections. The dealer's connection pointer is also cleared.
    m_proxies.clear();
    m_connection = nullptr;
    QVERIFY(m_test.stop());
}
