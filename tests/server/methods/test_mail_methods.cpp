/*
 * Tests the mobile customer details returned by MobilCariBilgisiGetir and the two mail methods
 * that put messages into the outbox that HistoryStore reads. The details test checks which
 * computer may ask for which account. The outbox test counts the messages first so it only looks
 * at what its own calls add, and checks that refused calls add nothing. The last test lowers the
 * daily request limit through a storage setting, fills it for one computer and shows another
 * computer is still accepted.
 */
#include "history_fixture.h"

#include "server/db/schema_history.h"
#include "server/table_cells.h"

#include <QTest>

using namespace velmora::server;

class TestMailMethods : public HistoryFixture {
    Q_OBJECT

private slots:
    void customerDetailsForTheComputer();
    void requestsAndMailsGoToTheOutbox();
    void requestsOfAComputerAreLimitedADay();
};

void TestMailMethods::customerDetailsForTheComputer()
{
    TServerMethods1Client proxy(*m_connection);
    // Account 0 asks for the computer's own account; this plain connection is answered for PC-BAYI
    // but refused for PC-ALI.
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
    // FTLBAKIYE is FTLBORC minus FTLALACAK: 1557.55 − 1700.5 = −142.95.
    QCOMPARE(r->FTLBORC, 1557.55);
    QCOMPARE(r->FTLALACAK, 1700.5);
    QCOMPARE(r->FTLBAKIYE, -142.95);
    // The password comes back empty.
    QCOMPARE(r->FSIFRE, QString());
    // Only the session's own computer.
    QVERIFY_THROWS_EXCEPTION(velmora::RemoteError, proxy.MobilCariBilgisiGetir(0, QStringLiteral("PC-YOK")));
    QVERIFY_THROWS_EXCEPTION(velmora::RemoteError, proxy.MobilCariBilgisiGetir(0, QStringLiteral("PC-ALI")));
    // A representative has no account of his own, yet gets his details for the mail form.
    const TMobilCariBilgisi* rep = proxyOf(QStringLiteral("PC-ALI")).MobilCariBilgisiGetir(0, QStringLiteral("PC-ALI"));
    QVERIFY(rep);
    QCOMPARE(rep->FCARINO, 0);
    QCOMPARE(rep->FKULLANICIADI, QStringLiteral("ALI"));
    // Another account by number only when the computer's user may see it.
    QCOMPARE(proxyOf(QStringLiteral("PC-ALI")).MobilCariBilgisiGetir(m_gunes, QStringLiteral("PC-ALI"))->FCARIADI,
             QStringLiteral("Güneş Otomotiv"));
    QVERIFY_THROWS_EXCEPTION(velmora::RemoteError, proxy.MobilCariBilgisiGetir(m_gunes, QStringLiteral("PC-BAYI")));
}

void TestMailMethods::requestsAndMailsGoToTheOutbox()
{
    HistoryStore h(*m_storage);
    // Counted first so the checks below read only this test's messages, at before and before + 1.
    const int before = h.outbox().size();
    TServerMethods1Client proxy(*m_connection);
    // The two leading blanks of the address and the password 9876 are looked for in the request
    // body below.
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
    // A computer with no registration, PC-YENI, may still file a request.
    QCOMPARE(proxy.MailGonserCari(f), 1);
    f.idsi = QStringLiteral("PC-BAYI");
    f.baslik = QStringLiteral("Şasi: WVWZZZ1JZXW000001");
    // The session names the sender; a password in the mail goes no further.
    f.sifre = QStringLiteral("1234");
    // The text argument forms the end of the mail body, quotes and comma included.
    QCOMPARE(proxy.MailGonserCariNormal(f, QStringLiteral("\"Merhaba dünya\",123")), 1);
    f.idsi = QStringLiteral("PC-YOK");
    // This refused call must leave the outbox as it was, so the total grows by exactly 2.
    QVERIFY_THROWS_EXCEPTION(velmora::RemoteError, proxy.MailGonserCariNormal(f, QStringLiteral("x")));
    f.idsi = QStringLiteral("PC-BAYI");

    const QVector<OutboxMessage> out = h.outbox();
    QCOMPARE(out.size(), before + 2);
    const OutboxMessage& request = out[before];
    QCOMPARE(request.kind, QStringLiteral("istek"));
    QCOMPARE(request.computerId, QStringLiteral("PC-YENI"));
    QCOMPARE(request.title, QStringLiteral("B2B Yeni Kullanıcı İstek"));
    // "Adres: " followed by the field's two leading blanks gives three blanks.
    QVERIFY(request.body.contains(QStringLiteral("Adres:   Cumhuriyet Cad. 3"))); // sent as typed
    QVERIFY(request.body.contains(QStringLiteral("Kullanıcı Adı: KAYA")));
    QVERIFY(request.body.contains(QStringLiteral("Şifre: 9876"))); // the password the request asks for
    const OutboxMessage& mail = out[before + 1];
    QCOMPARE(mail.kind, QStringLiteral("mail"));
    QCOMPARE(mail.account, m_cinar);
    QCOMPARE(mail.recipient, QStringLiteral("ali@velmora.example")); // the account's representative
    QVERIFY(mail.body.endsWith(QStringLiteral("\"Merhaba dünya\",123")));
    QVERIFY(!mail.body.contains(QStringLiteral("1234")));
    QVERIFY(!mail.body.contains(QStringLiteral("Şifre")));

    // A title of blanks only is refused and adds nothing.
    f.baslik = QStringLiteral("   ");
    QVERIFY_THROWS_EXCEPTION(velmora::RemoteError, proxy.MailGonserCariNormal(f, QStringLiteral("x")));
    QCOMPARE(h.outbox().size(), before + 2);
}

void TestMailMethods::requestsOfAComputerAreLimitedADay()
{
    HistoryStore h(*m_storage);
    // The limit is stored as the text "2", so the first two requests from PC-SINIR are taken.
    m_storage->setSetting(QStringLiteral("istek_gunluk_siniri"), QStringLiteral("2"));
    TServerMethods1Client proxy(*m_connection);
    CariIstekAlanlari f;
    f.baslik = QStringLiteral("Şifre Değiştirme İsteği");
    f.idsi = QStringLiteral("PC-SINIR");
    QCOMPARE(proxy.MailGonserCari(f), 1);
    QCOMPARE(proxy.MailGonserCari(f), 1);
    const int before = h.outbox().size();
    // The third request from the same computer is answered with 0 and writes nothing.
    QCOMPARE(proxy.MailGonserCari(f), 0);
    QCOMPARE(h.outbox().size(), before);
    f.idsi = QStringLiteral("PC-SINIR2"); // another computer still may
    QCOMPARE(proxy.MailGonserCari(f), 1);
    // The limit is set back at the end; when a check above fails, the test returns first and this
    // line does not run.
    m_storage->setSetting(QStringLiteral("istek_gunluk_siniri"), QString());
}

QTEST_MAIN(TestMailMethods)
#include "test_mail_methods.moc"
