/*
 * Checks the desk-side methods: which customers each computer's session may list and search with
 * CariAra, the status lists of CariSepetVer with the counts from SepetSayisi and TusSonuclariVer,
 * and the PDF reports streamed by RaporGetir. pdfTitle pulls the document title out of the raw
 * report bytes so a test can compare it with the report name and its dates. The report tests are
 * data-driven in three sets: one checks the stream, its announced size and its title; one checks
 * the HTTP status for each refused argument; one checks which computer may get which account's
 * report, every refusal there being a 403.
 */
#include "history_fixture.h"

#include "server/table_cells.h"

#include <QTest>

using namespace velmora::server;

namespace {

// The document title from the PDF information dictionary: a literal string of UTF-16 with a
// byte-order mark, brackets and backslashes escaped.
QString pdfTitle(const QByteArray& pdf)
{
    // Only the first "/Title (" is read; with none the title is empty.
    qsizetype at = pdf.indexOf("/Title (");
    if (at < 0)
        return {};
    QByteArray raw;
    // Starts past the 8 characters of "/Title (" and stops at the first ')' that no backslash
    // precedes, or at the end of the data.
    for (at += 8; at < pdf.size() && pdf[at] != ')'; ++at) {
        // A backslash is dropped and the byte after it kept as it is, so "\)" gives ")" and "\\"
        // gives one backslash.
        if (pdf[at] == '\\')
            ++at;
        raw.append(pdf[at]);
    }
    // Without the byte-order mark the bytes are taken as Latin-1.
    if (!raw.startsWith("\xfe\xff"))
        return QString::fromLatin1(raw);
    QString title;
    // After the two mark bytes each pair forms one UTF-16 unit, high byte first; a last unpaired
    // byte is ignored.
    for (qsizetype i = 2; i + 1 < raw.size(); i += 2)
        title.append(QChar(static_cast<char16_t>((uchar(raw[i]) << 8) | uchar(raw[i + 1]))));
    return title;
}

} // namespace

class TestDeskMethods : public HistoryFixture {
    Q_OBJECT

private slots:
    void representativesSeeOnlyTheirCustomers();
    void customerSearch_data();
    void customerSearch();
    void statusListsAndCounts();
    void reportsArePdfWithTheirDates_data();
    void reportsArePdfWithTheirDates();
    void reportRefusals_data();
    void reportRefusals();
    void reportsOnlyForWhoMaySeeThem_data();
    void reportsOnlyForWhoMaySeeThem();
};

void TestDeskMethods::representativesSeeOnlyTheirCustomers()
{
    TServerMethods1Client proxy(*m_connection);
    // Collects CARIADI in row order, so the comparisons also check the order of the results.
    auto names = [](const velmora::Table& t) {
        QStringList list;
        for (const QVariant& v : column(t, "CARIADI"))
            list << v.toString();
        return list;
    };
    // An empty search text lists every customer the session may see: two for Ali, one for Zeynep.
    QCOMPARE(names(*proxyFor(session(QStringLiteral("PC-ALI")))
                        .CariAra(kopyasi(session(QStringLiteral("PC-ALI"))), QString())),
             (QStringList{QStringLiteral("Çınar Oto Yedek Parça"), QStringLiteral("Güneş Otomotiv")}));
    QCOMPARE(names(*proxyFor(session(QStringLiteral("PC-ZEYNEP")))
                        .CariAra(kopyasi(session(QStringLiteral("PC-ZEYNEP"))), QString())),
             (QStringList{QStringLiteral("Deniz Motor")}));
    // A forged representative number in the record changes nothing: the computer decides.
    TSonucBilgisi forged = session(QStringLiteral("PC-ZEYNEP"));
    // Zeynep's session is given Ali's FSaticiNo, yet the answer stays her own single customer.
    forged.FSaticiNo = session(QStringLiteral("PC-ALI")).FSaticiNo;
    QCOMPARE(names(*proxyFor(forged).CariAra(kopyasi(forged), QString())),
             (QStringList{QStringLiteral("Deniz Motor")}));
    // A dealer sees his own account only.
    QCOMPARE(names(*proxyFor(session(QStringLiteral("PC-BAYI")))
                        .CariAra(kopyasi(session(QStringLiteral("PC-BAYI"))), QString())),
             (QStringList{QStringLiteral("Çınar Oto Yedek Parça")}));
    // A session for an unregistered computer is refused with an exception rather than given an
    // empty list.
    TSonucBilgisi unknown;
    unknown.FBILGISAYARID = QStringLiteral("PC-YOK");
    QVERIFY_THROWS_EXCEPTION(velmora::RemoteError, proxyFor(unknown).CariAra(kopyasi(unknown), QString()));

    // The capitals ÇINAR still find the customer stored as Çınar Oto Yedek Parça.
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
    // A negative TLBAKIYE comes with DURUM Alacaklı; the mail tests check the same −142.95 as
    // debit minus credit.
    QCOMPARE(cell(t, 0, "TLBAKIYE").toDouble(), -142.95);
    QCOMPARE(cell(t, 0, "DURUM").toString(), QStringLiteral("Alacaklı"));
    QCOMPARE(cell(t, 0, "SEPET").toInt(), 2);
    QCOMPARE(cell(t, 0, "ALINDI").toInt(), 1);
    // These columns are only required to exist; QVERIFY2 names the column that is missing.
    for (const char* name :
         {"OZELKOD",       "KOD5",         "TEL1",    "TEL2",      "GSM",     "YETKILI",    "VADEKONTROLGUN",
          "VADEKONTROLAY", "VERGIDAIRESI", "VERGINO", "ADRES1",    "ADRES2",  "ANAGRUP",    "ALTGRUP",
          "FAX1",          "FAX2",         "EMAIL",   "ONAYLANDI", "GORULDU", "HAZIRLANDI", "PARCALIHAZIRLANDI"})
        QVERIFY2(t.columnIndex(QLatin1String(name)) >= 0, name);
}

void TestDeskMethods::customerSearch_data()
{
    // Each row gives Ali's search text and the CARIKOD values expected, in order.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("codes");
    QTest::newRow("empty lists all") << "" << QStringList{"120.01.001", "120.01.002"};
    QTest::newRow("blanks list all") << "   " << QStringList{"120.01.001", "120.01.002"};
    QTest::newRow("Turkish capitals") << "GÜNEŞ" << QStringList{"120.01.002"};
    QTest::newRow("folded letters") << "GUNES" << QStringList{"120.01.002"};
    QTest::newRow("city") << "ANKARA" << QStringList{"120.01.002"};
    // Part of a code matches: 01.001 lies inside 120.01.001.
    QTest::newRow("code part") << "01.001" << QStringList{"120.01.001"};
    // Nothing is found because Çınar's IL is Bursa, while the Ankara customer's name has no ÇINAR.
    QTest::newRow("every word must match") << "ÇINAR ANKARA" << QStringList{};
    // Deniz Motor belongs to Zeynep, so Ali's search finds nothing.
    QTest::newRow("other representative's customer") << "DENİZ" << QStringList{};
}

void TestDeskMethods::customerSearch()
{
    QFETCH(QString, text);
    QFETCH(QStringList, codes);
    TServerMethods1Client proxy(*m_connection);
    QStringList found;
    for (const QVariant& v :
         column(*proxyFor(session(QStringLiteral("PC-ALI"))).CariAra(kopyasi(session(QStringLiteral("PC-ALI"))), text),
                "CARIKOD"))
        found << v.toString();
    QCOMPARE(found, codes);
}

void TestDeskMethods::statusListsAndCounts()
{
    TServerMethods1Client proxy(*m_connection);
    const TSonucBilgisi ali = session(QStringLiteral("PC-ALI"));
    // The CARINO values CariSepetVer returns for one status code in Ali's session.
    auto carinos = [&](int code) {
        QVector<QVariant> list = column(*proxyFor(ali).CariSepetVer(kopyasi(ali), code), "CARINO");
        return list;
    };
    QCOMPARE(carinos(1), (QVector<QVariant>{m_cinar})); // basket lines
    QCOMPARE(carinos(2), (QVector<QVariant>{m_cinar})); // received
    QCOMPARE(carinos(3), (QVector<QVariant>{m_gunes})); // approved
    QCOMPARE(carinos(4), (QVector<QVariant>{}));        // seen
    QCOMPARE(carinos(7), (QVector<QVariant>{m_cinar})); // shipped
    // Code 8 is refused with an exception, not answered with an empty list.
    QVERIFY_THROWS_EXCEPTION(velmora::RemoteError, proxyFor(ali).CariSepetVer(kopyasi(ali), 8));

    // SepetSayisi counts per session: 1 for Ali and for Zeynep, 0 for PC-EGE.
    QCOMPARE(proxyFor(ali).SepetSayisi(kopyasi(ali)), 1);
    QCOMPARE(proxyFor(session(QStringLiteral("PC-ZEYNEP"))).SepetSayisi(kopyasi(session(QStringLiteral("PC-ZEYNEP")))),
             1);
    QCOMPARE(proxyFor(session(QStringLiteral("PC-EGE"))).SepetSayisi(kopyasi(session(QStringLiteral("PC-EGE")))), 0);

    // The counts agree with the lists above: one received, one approved, none seen, one shipped.
    const TTusSonuclari* counts = proxyFor(ali).TusSonuclariVer(kopyasi(ali));
    QVERIFY(counts);
    QCOMPARE(counts->FAlindi, 1);
    QCOMPARE(counts->FOnaylandi, 1);
    QCOMPARE(counts->FGoruldu, 0);
    QCOMPARE(counts->FParcaliHazirlandi, 0);
    QCOMPARE(counts->FHazirlandi, 0);
    QCOMPARE(counts->FSevkEdildi, 1);
    QCOMPARE(proxyFor(session(QStringLiteral("PC-ZEYNEP")))
                 .TusSonuclariVer(kopyasi(session(QStringLiteral("PC-ZEYNEP"))))
                 ->FAlindi,
             1);
}

void TestDeskMethods::reportsArePdfWithTheirDates_data()
{
    QTest::addColumn<int>("report");
    QTest::addColumn<bool>("oneAccount");
    QTest::addColumn<QString>("representative");
    QTest::addColumn<QString>("title");
    // Report 6 for one account gives the account summary; without an account it gives the
    // receivables title, whether the representative text is "." or "ALI". Report 7 names both ends
    // of its period.
    QTest::newRow("account summary") << 6 << true << "Ali Vural"
                                     << "Cari Özeti 15.01.2024";
    QTest::newRow("receivables of all") << 6 << false << "."
                                        << "Cari Toplu Alacak Vadeleri 15.01.2024";
    QTest::newRow("receivables of one representative") << 6 << false << "ALI"
                                                       << "Cari Toplu Alacak Vadeleri 15.01.2024";
    QTest::newRow("purchases and sales") << 7 << true << "Ali Vural"
                                         << "Cari Alış Satış Tablosu (Satıcılı) 15.01.2024 - 29.02.2024";
}

void TestDeskMethods::reportsArePdfWithTheirDates()
{
    QFETCH(int, report);
    QFETCH(bool, oneAccount);
    QFETCH(QString, representative);
    QFETCH(QString, title);
    // The test's representative computer is used for every row.
    TServerMethods1Client& proxy = proxyOf(QStringLiteral("PC-ALI"));
    // RaporGetir fills size as an out parameter; starting at −1 keeps an unset value from matching
    // the byte count.
    qint64 size = -1;
    // Report and part are passed equal; report 7 gets a period ending 29.02.2024, the others a
    // single day.
    velmora::RemoteStream* stream =
        proxy.RaporGetir(report, report, session(QStringLiteral("PC-ALI")).FSirano, oneAccount ? m_cinar : 0,
                         representative, day(2024, 1, 15), report == 7 ? day(2024, 2, 29) : day(2024, 1, 15), size);
    const QByteArray pdf = stream->readAllOrThrow();
    // A complete PDF: the header at the start and %%EOF at the end once trailing whitespace is
    // trimmed.
    QVERIFY(pdf.startsWith("%PDF-"));
    QCOMPARE(size, qint64(pdf.size()));
    QVERIFY(pdf.trimmed().endsWith("%%EOF"));
    // The document's title, in its metadata, names the report with its dates.
    QCOMPARE(pdfTitle(pdf), title);
}

void TestDeskMethods::reportRefusals_data()
{
    QTest::addColumn<int>("report");
    QTest::addColumn<int>("part");
    QTest::addColumn<int>("account");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<int>("status");
    // Every row must throw: 400 for a bad argument, and 403 where the account is out of reach even
    // though nothing else is wrong.
    QTest::newRow("unknown report") << 5 << 5 << 0 << day(2024, 1, 1) << day(2024, 1, 1) << 400;
    QTest::newRow("part differs") << 6 << 7 << 0 << day(2024, 1, 1) << day(2024, 1, 1) << 400;
    // The access rule answers first: no account that the user may not see.
    QTest::newRow("unknown account") << 6 << 6 << 999999 << day(2024, 1, 1) << day(2024, 1, 1) << 403;
    // The start date lies after the end date.
    QTest::newRow("period backwards") << 7 << 7 << 1 << day(2024, 2, 1) << day(2024, 1, 1) << 400;
    // Report 7 needs one account, so account 0 is refused.
    QTest::newRow("report 7 for all") << 7 << 7 << 0 << day(2024, 1, 1) << day(2024, 2, 1) << 400;
    // Dates of 0 are refused.
    QTest::newRow("no date") << 6 << 6 << 0 << 0.0 << 0.0 << 400;
}

void TestDeskMethods::reportRefusals()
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
        // "." goes as representative in every row, so only the row's own fields can cause the
        // refusal.
        proxy.RaporGetir(report, part, session(QStringLiteral("PC-ALI")).FSirano, account, QStringLiteral("."), from,
                         to, size);
        QFAIL("the report was made");
    } catch (const velmora::RemoteError& e) {
        QCOMPARE(e.httpStatus(), status);
    }
}

void TestDeskMethods::reportsOnlyForWhoMaySeeThem_data()
{
    QTest::addColumn<QString>("computer");
    QTest::addColumn<int>("report");
    QTest::addColumn<int>("account"); // 0: every account; -1: Zeynep's customer; -2: the dealer's own
    QTest::addColumn<bool>("made");
    QTest::newRow("dealer, own summary") << "PC-BAYI" << 6 << -2 << true;
    QTest::newRow("dealer, another account") << "PC-BAYI" << 6 << -1 << false;
    QTest::newRow("dealer, every account") << "PC-BAYI" << 6 << 0 << false;
    QTest::newRow("representative, own customer") << "PC-ALI" << 7 << -2 << true;
    QTest::newRow("representative, another's customer") << "PC-ALI" << 7 << -1 << false;
    QTest::newRow("representative, every account") << "PC-ALI" << 6 << 0 << true;
    // An empty computer gives a session the server does not know, with user 999999.
    QTest::newRow("unknown user") << "" << 6 << -2 << false;
}

void TestDeskMethods::reportsOnlyForWhoMaySeeThem()
{
    QFETCH(QString, computer);
    QFETCH(int, report);
    QFETCH(int, account);
    QFETCH(bool, made);
    const qint32 user = computer.isEmpty() ? 999999 : session(computer).FSirano;
    // −1 becomes m_deniz, −2 m_cinar, and 0 stays 0 for every account.
    const qint32 carino = account == -1 ? m_deniz : account == -2 ? m_cinar : account;
    TServerMethods1Client& proxy = proxyOf(computer);
    qint64 size = -1;
    try {
        const QByteArray pdf =
            proxy
                .RaporGetir(report, report, user, carino, QStringLiteral("."), day(2024, 1, 15), day(2024, 2, 29), size)
                ->readAllOrThrow();
        // A row that should be refused fails here if its report was made.
        QVERIFY(made);
        QVERIFY(pdf.startsWith("%PDF-"));
    } catch (const velmora::RemoteError& e) {
        // A refusal must be a 403, and the server's message is printed if the row expected a
        // report.
        QVERIFY2(!made, qPrintable(e.message()));
        QCOMPARE(e.httpStatus(), 403);
    }
}

QTEST_MAIN(TestDeskMethods)
#include "test_desk_methods.moc"
