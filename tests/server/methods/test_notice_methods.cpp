/*
 * Tests the methods that list new and campaign stock, tab counts, announcements, documents, the
 * banner and the news line, against the data and logged-in connections that HistoryFixture
 * provides. Each case builds a TServerMethods1Client over a connection and compares the returned
 * tables or values with the fixture's known data.
 */
#include "history_fixture.h"

#include "server/table_cells.h"

#include <QBuffer>
#include <QImageReader>
#include <QTest>

using namespace velmora::server;

class TestNoticeMethods : public HistoryFixture {
    Q_OBJECT

private slots:
    void stockListsWithTheAccountsPrices();
    void tabCountsMatchTheLists();
    void announcementsAreTheActiveOnes();
    void documentsRoundTrip();
    void bannerIsAnAnimatedGif();
    void newsLine();
};

void TestNoticeMethods::stockListsWithTheAccountsPrices()
{
    TServerMethods1Client proxy(*m_connection);
    // The table is read for account m_cinar over the default connection.
    const velmora::Table news = *proxy.YenilerVer2(m_cinar);
    QCOMPARE(column(news, "STOK_STOKNO"), (QVector<QVariant>{m_balata})); // the inactive one is left out
    QCOMPARE(cell(news, 0, "LISTEFIYAT1").toDouble(), 100.0);
    QCOMPARE(cell(news, 0, "NETFIYAT").toDouble(), 85.5); // 10 % then 5 %
    // VAT on the net price: 85.5 × 1.2 = 102.6.
    QCOMPARE(cell(news, 0, "KDVDAHIL").toDouble(), 102.6);
    QCOMPARE(cell(news, 0, "INDIRIMYAZI").toString(), QStringLiteral("10+5"));
    // K is 0 for an item without a campaign price and 1 for the campaign item below.
    QCOMPARE(cell(news, 0, "K").toInt(), 0);
    QCOMPARE(cell(news, 0, "ADI").toString(), QStringLiteral("Fren Balatası Ön"));
    // Without discounts of its own an account pays the list price.
    QCOMPARE(cell(*proxyOf(QStringLiteral("PC-ZEYNEP")).YenilerVer2(m_deniz), 0, "NETFIYAT").toDouble(), 100.0);

    // The second argument is the customer type, as the type-4 call and the tab counts show. The
    // campaign item sells at 150 with no discount, and ESKIFIYAT keeps the list price 200.
    const velmora::Table campaign = *proxy.KampanyaliVer2(m_cinar, 3);
    QCOMPARE(column(campaign, "STOK_STOKNO"), (QVector<QVariant>{m_filtre}));
    QCOMPARE(cell(campaign, 0, "ESKIFIYAT").toDouble(), 200.0);
    QCOMPARE(cell(campaign, 0, "FIYAT").toDouble(), 150.0);
    QCOMPARE(cell(campaign, 0, "NETFIYAT").toDouble(), 150.0);
    QCOMPARE(cell(campaign, 0, "K").toInt(), 1);
    QCOMPARE(cell(campaign, 0, "Y").toInt(), 0);
    QCOMPARE(cell(campaign, 0, "RESIM").toInt(), 0);
    QCOMPARE(cell(campaign, 0, "DURUM").toInt(), 1);
    // Columns the campaign table must carry even though this case does not read their values.
    for (const char* name : {"OEM1", "OEM2", "OEM3", "FINISHKOD", "BIRIM", "BARKOD", "KALAN", "ALINANSIPARIS",
                             "VERILENSIPARIS", "INDIRIM", "KAMPFIYAT", "MARKA"})
        QVERIFY2(campaign.columnIndex(QLatin1String(name)) >= 0, name);
    // Users of type 4 get no campaign stock.
    QVERIFY(proxyOf(QStringLiteral("PC-EGE")).KampanyaliVer2(m_gunes, 4)->rows.isEmpty());
}

void TestNoticeMethods::tabCountsMatchTheLists()
{
    TServerMethods1Client proxy(*m_connection);
    TSonucBilgisi ali = session(QStringLiteral("PC-ALI"));
    ali.FCARINO = m_cinar;
    // BalonGetir answers one row of five numbers, each checked against the method it summarises:
    // basket lines, new items, campaign items for the user's type, announcements, and the sum of
    // the balances.
    velmora::Table t = *proxyFor(ali).BalonGetir(kopyasi(ali));
    QCOMPARE(t.rows.size(), 1);
    QCOMPARE(t.rows[0].size(), 5);
    QCOMPARE(t.rows[0][0].toInt(), proxy.SepetVer2(m_cinar)->rows.size());
    QCOMPARE(t.rows[0][1].toInt(), proxy.YenilerVer2(m_cinar)->rows.size());
    QCOMPARE(t.rows[0][2].toInt(), proxy.KampanyaliVer2(m_cinar, ali.FMusteriTipi)->rows.size());
    QCOMPARE(t.rows[0][3].toInt(), proxy.DuyuruVer()->rows.size());
    // The fifth number is the sum of KALAN over the balance rows, not a row count.
    double balance = 0;
    for (const QVariant& v : column(*proxy.BakiyelerVer2(m_cinar), "KALAN"))
        balance += v.toDouble();
    QCOMPARE(t.rows[0][4].toDouble(), balance);

    // PC-EGE's session names its own account, so its record is sent unchanged.
    t = *proxyFor(session(QStringLiteral("PC-EGE"))).BalonGetir(kopyasi(session(QStringLiteral("PC-EGE"))));
    QCOMPARE(t.rows[0][2].toInt(), 0); // type 4: no campaign tab
    QCOMPARE(t.rows[0][4].toDouble(), 1.0);
    // A representative's record naming another's customer is refused.
    TSonucBilgisi zeynep = session(QStringLiteral("PC-ZEYNEP"));
    zeynep.FCARINO = m_cinar;
    // The edited record names m_cinar from PC-ZEYNEP's session, and the call raises RemoteError.
    QVERIFY_THROWS_EXCEPTION(velmora::RemoteError, proxyFor(zeynep).BalonGetir(kopyasi(zeynep)));
}

void TestNoticeMethods::announcementsAreTheActiveOnes()
{
    TServerMethods1Client proxy(*m_connection);
    const velmora::Table t = *proxy.DuyuruVer();
    // Only active announcements appear, in this order, and their text comes back as stored HTML.
    QCOMPARE(column(t, "BASLIK"), (QVector<QVariant>{QStringLiteral("Yeni depo"), QStringLiteral("Tatil")}));
    QCOMPARE(cell(t, 1, "DUYURU").toString(), QStringLiteral("<p><b>1 Mayıs</b> kapalıyız</p>"));
}

void TestNoticeMethods::documentsRoundTrip()
{
    TServerMethods1Client proxy(*m_connection);
    const velmora::Table list = *proxy.DosyaListesi2();
    QCOMPARE(column(list, "TUR"), (QVector<QVariant>{4, 6, 0}));
    QCOMPARE(column(list, "ILERI"), (QVector<QVariant>{0, 0, 0}));
    QCOMPARE(cell(list, 0, "ACIKLAMA").toString(), QStringLiteral("Fiyat Listesi"));
    QCOMPARE(cell(list, 0, "DOSYAYOL").toString(), QStringLiteral("Fiyat listesi Şubat ğüşİ.pdf"));

    qint64 size = -1;
    QString name;
    // The SIRANO of the first row selects the document; size and name are filled as out-parameters
    // before the stream is read.
    velmora::RemoteStream* stream = proxy.BelgeIndir(cell(list, 0, "SIRANO").toInt(), size, name);
    QCOMPARE(size, qint64(2500));
    QCOMPARE(name, QStringLiteral("Fiyat listesi Şubat ğüşİ.pdf"));
    QCOMPARE(stream->readAllOrThrow(), m_priceListBytes);
    // An unknown number raises RemoteError instead of returning an empty stream.
    QVERIFY_THROWS_EXCEPTION(velmora::RemoteError, proxy.BelgeIndir(999999, size, name));
}

void TestNoticeMethods::bannerIsAnAnimatedGif()
{
    TServerMethods1Client proxy(*m_connection);
    qint64 size = -1;
    const QByteArray gif = proxy.BannerResimVer(size)->readAllOrThrow();
    // The reported size must equal the number of bytes actually read.
    QCOMPARE(size, qint64(gif.size()));
    QCOMPARE(gif, m_banner);
    QBuffer buffer;
    buffer.setData(gif);
    // Qt's GIF reader must report animation support, a 409×100 size and more than one frame.
    QImageReader reader(&buffer, "gif");
    QVERIFY(reader.supportsAnimation());
    QCOMPARE(reader.size(), QSize(409, 100));
    int frames = 0;
    // read() returns a null image once the frames run out.
    for (QImage frame = reader.read(); !frame.isNull(); frame = reader.read())
        ++frames;
    QVERIFY2(frames > 1, qPrintable(reader.errorString()));
}

void TestNoticeMethods::newsLine()
{
    TServerMethods1Client proxy(*m_connection);
    // The text is compared with its leading blanks and HTML tags kept.
    QCOMPARE(proxy.KayanYaziGetir(), QStringLiteral("  <b>Kış</b> kampanyası başladı"));
}

QTEST_MAIN(TestNoticeMethods)
#include "test_notice_methods.moc"
