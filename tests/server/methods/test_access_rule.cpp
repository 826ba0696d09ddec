/*
 * Tests the server's access rule with two dealer accounts, Çınar (the owner of every named row)
 * and Güneş, plus a representative for each and an inactive user. initTestCase writes an order, an
 * order line and an invoice with fixed keys, and init resets the owner's single basket row before
 * each test. The table-driven test crosses every remote method with six kinds of caller. targets()
 * tells parametersFor which parameters must point at the owner's rows, and the data function
 * derives the expected refusal, 0, 401 or 403, for each pair. The other tests cover login answers,
 * password hashing, forged records, sessions shared across server processes, hostile input, file
 * permissions and login throttling, which must run last.
 */
#include "server/db/ordering_data.h"
#include "server/db/schema_history.h"
#include "server/db/schema_session.h"
#include "server/db/storage.h"
#include "server/methods/access_rule.h"
#include "server/server_process.h"
#include "server/server_test.h"

#include "platform/server_connection.h"
#include "records/kayitlar.h"
#include "records/mobilstokunit.h"
#include "records/yontem_katalogu.h"
#include "wire/wire_codec.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSet>
#include <QSqlQuery>
#include <QTest>

#include <httplib.h>

#include <map>
#include <memory>

using namespace velmora::server;
using velmora::ServerConnection;

namespace {

// What a call parameter names in the table below: an account (Çınar's, the owner's) or one of his
// rows.
enum class Target {
    // Each target is turned into a concrete owner value in parametersFor. Account becomes m_cinar,
    // Movement becomes m_invoice, and the others become the fixed keys below.
    Account,
    BasketLine,
    Order,
    OrderLine,
    Movement,
};

// Fixed keys are written explicitly in initTestCase and init, so the table can name the rows
// before they exist.
constexpr qint32 kBasketLine = 9001;
constexpr qint32 kOrder = 9002;
constexpr qint32 kOrderLine = 9003;

// Parameters of each method that name the owner's account or rows; the session record and the
// computer identifier are always the caller's own.
const QHash<QString, QVector<std::pair<int, Target>>>& targets()
{
    using T = Target;
    // Maps a method name to (parameter ordinal, target) pairs. For example, SepetGuncelle2 gets
    // the owner's account at 1 and the basket row at 10. A method missing here counts as naming
    // none of the owner's rows, so foreign callers are expected to pass the rule for it.
    static const QHash<QString, QVector<std::pair<int, Target>>> table{
        {QStringLiteral("MobilCariBilgisiGetir"), {{0, T::Account}}},
        {QStringLiteral("SepetVer2"), {{0, T::Account}}},
        {QStringLiteral("SepetEkle2"), {{1, T::Account}}},
        {QStringLiteral("SepetGuncelle2"), {{1, T::Account}, {10, T::BasketLine}}},
        {QStringLiteral("SepetSatirSil"), {{1, T::BasketLine}}},
        {QStringLiteral("SepetSecimGuncelle"), {{0, T::BasketLine}}},
        {QStringLiteral("SiparisKaydet"), {{1, T::Account}}},
        {QStringLiteral("OncekiSiparisler"), {{0, T::Account}}},
        {QStringLiteral("CariEkstreVer"), {{0, T::Account}}},
        {QStringLiteral("YenilerVer2"), {{0, T::Account}}},
        {QStringLiteral("KampanyaliVer2"), {{0, T::Account}}},
        {QStringLiteral("SiparisAyrintisi2"), {{0, T::Account}, {1, T::Order}}},
        {QStringLiteral("SiparisAytintisiDip"), {{1, T::Order}}},
        {QStringLiteral("FaturaGetir"), {{1, T::Movement}}},
        {QStringLiteral("FaturaAltGetir"), {{0, T::Movement}}},
        {QStringLiteral("Tahsilat"), {{0, T::Movement}}},
        {QStringLiteral("TumSiparislerVer"), {{0, T::Account}}},
        {QStringLiteral("BakiyelerVer2"), {{0, T::Account}}},
        {QStringLiteral("BakiyeDuzenle"), {{2, T::OrderLine}, {3, T::OrderLine}}},
        {QStringLiteral("BakiyeDegistir"), {{2, T::OrderLine}, {3, T::OrderLine}}},
        {QStringLiteral("BakiyeFiyatDegistir"), {{2, T::OrderLine}, {3, T::OrderLine}}},
        {QStringLiteral("RaporGetir"), {{3, T::Account}}},
    };
    return table;
}

// NoSession and Expired both log in as the owner first. everyMethodUnderTheRule then clears the
// token or expires the session.
enum class Caller {
    NoSession,
    Expired,
    OtherDealer,
    OtherRepresentative,
    OwnRepresentative,
    Owner,
};

struct Identity {
    QString computer;
    QString name;
};

} // namespace

// Needed so Caller can serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(Caller)

// Two dealers and two representatives, each with a computer: Çınar (dealer BAYI, representative
// ALI) owns the rows every call names; Güneş (dealer GUNES, representative ZEYNEP) does not.
class TestAccessRule : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void loginAnswers_data();
    void loginAnswers();
    void passwordNeverLeaves();
    void everyMethodUnderTheRule_data();
    void everyMethodUnderTheRule();
    void foreignSessionRecordOrComputer();
    void sessionsSharedByProcessesAndEndedByLogout();
    void hostileTextAndLogLines();
    void dataFolderIsPrivate();
    // Last: it leaves the loopback address refused for a while.
    void guessingIsSlowedDown();

private:
    // A connection with a fresh session of the user on `who`'s computer, and his session record.
    std::unique_ptr<ServerConnection> loggedIn(const Identity& who, TSonucBilgisi* record = nullptr);
    // Builds one value per declared input of `method` from its type, then overrides the parameters
    // that name owner rows.
    QJsonArray parametersFor(const UzakYontem& method, const Identity& caller, const TSonucBilgisi& record) const;

    ServerTest m_test;
    Storage* m_storage = nullptr;
    qint32 m_cinar = 0, m_gunes = 0, m_invoice = 0;
    // Filled in initTestCase. Every caller kind maps to a computer and user name that loggedIn
    // uses.
    std::map<Caller, Identity> m_who;
};

std::unique_ptr<ServerConnection> TestAccessRule::loggedIn(const Identity& who, TSonucBilgisi* record)
{
    // Each call opens a new connection and a new session, so tests do not share tokens.
    auto c = m_test.connect();
    const TSonucBilgisi r = oturumAc(*c, who.computer, who.name, QStringLiteral("1234"));
    if (record)
        record->Kopyala(r);
    return c;
}

void TestAccessRule::initTestCase()
{
    VELMORA_OPEN_SERVER_TEST(m_test);
    m_storage = m_test.storage.get();
    Storage& s = *m_storage;
    const qint32 ali = s.addRepresentative({0, QStringLiteral("Ali Vural"), {}, {}});
    const qint32 zeynep = s.addRepresentative({0, QStringLiteral("Zeynep Kaya"), {}, {}});
    CustomerAccount a;
    a.code = QStringLiteral("120.01");
    a.name = QStringLiteral("Çınar Oto");
    a.representative = ali;
    m_cinar = s.addCustomerAccount(a);
    a.code = QStringLiteral("120.02");
    a.name = QStringLiteral("Güneş Otomotiv");
    a.representative = zeynep;
    m_gunes = s.addCustomerAccount(a);
    const auto addUser = [&](const char* name, qint32 type, qint32 account, qint32 rep, const char* computer) {
        s.registerInstallation(QLatin1String(computer),
                               s.addUser({0, QLatin1String(name), QStringLiteral("1234"), 1, type, {}, account, rep}));
    };
    addUser("BAYI", 3, m_cinar, 0, "PC-BAYI");
    addUser("GUNES", 4, m_gunes, 0, "PC-GUNES");
    addUser("ALI", 1, 0, ali, "PC-ALI");
    addUser("ZEYNEP", 2, 0, zeynep, "PC-ZEYNEP");
    // PASIF belongs to the owner's account and is deactivated by direct SQL right after.
    // loginAnswers expects PasifHesap for it.
    addUser("PASIF", 3, m_cinar, 0, "PC-PASIF");
    s.write([](QSqlDatabase& db) {
        Storage::run(db, QStringLiteral("UPDATE kullanicilar SET AKTIF = 0 WHERE ADI = 'PASIF'"));
    });
    // NoSession and Expired use the owner's identity. They differ from Owner only in what
    // everyMethodUnderTheRule does to the session afterwards.
    m_who = {{Caller::NoSession, {QStringLiteral("PC-BAYI"), QStringLiteral("BAYI")}},
             {Caller::Expired, {QStringLiteral("PC-BAYI"), QStringLiteral("BAYI")}},
             {Caller::OtherDealer, {QStringLiteral("PC-GUNES"), QStringLiteral("GUNES")}},
             {Caller::OtherRepresentative, {QStringLiteral("PC-ZEYNEP"), QStringLiteral("ZEYNEP")}},
             {Caller::OwnRepresentative, {QStringLiteral("PC-ALI"), QStringLiteral("ALI")}},
             {Caller::Owner, {QStringLiteral("PC-BAYI"), QStringLiteral("BAYI")}}};

    StockItem item;
    // Stock number 501 is fixed because the order line and the basket row insert it literally.
    item.no = 501;
    item.code = QStringLiteral("FB-1001");
    item.name = QStringLiteral("Fren Balatası Ön");
    item.listPrice = 100;
    addStockItem(s, item);
    addDeliveryKind(s, 1, QStringLiteral("Kargo"));
    addCargoKind(s, 1, QStringLiteral("Alıcı Ödemeli"));
    addCargoCompany(s, QStringLiteral("Yurtiçi Kargo"), QString(), {1});
    s.write([&](QSqlDatabase& db) {
        Storage::run(db,
                     QStringLiteral("INSERT INTO siparisler (IDNO, CARINO, TARIH, DURUM, TESLIMID, KARGOID, ACIKLAMA,"
                                    " SATICINOTU) VALUES (?, ?, ?, 1, 1, 1, '', '')"),
                     {kOrder, m_cinar, now()});
        Storage::run(
            db,
            QStringLiteral("INSERT INTO siparis_satirlari (SIRANO, IDNO, SATIRNO, STOKNO, BARKOD, STOKADI,"
                           " MIKTAR, TESLIMMIKTAR, BIRIMFIYAT, IND1, KDV, NETBIRIMFIYAT, NETTUTAR)"
                           " VALUES (?, ?, 1, 501, 'FB-1001', 'Fren Balatası Ön', 4, 0, 100, 0, 20, 100, 400)"),
            {kOrderLine, kOrder});
        // Keys were given explicitly, so the sequences are synced to them before the server
        // generates keys of its own.
        syncKeySequence(db, QStringLiteral("siparisler"), QStringLiteral("IDNO"));
        syncKeySequence(db, QStringLiteral("siparis_satirlari"), QStringLiteral("SIRANO"));
    });
    Invoice invoice;
    invoice.account = m_cinar;
    invoice.date = QDate(2024, 1, 5);
    invoice.time = QStringLiteral("10:00");
    invoice.documentNo = QStringLiteral("F-1");
    invoice.lines.resize(1);
    invoice.lines[0].barcode = QStringLiteral("FB-1001");
    invoice.lines[0].name = QStringLiteral("Fren Balatası Ön");
    invoice.lines[0].quantity = 1;
    invoice.lines[0].unitPrice = 100;
    // The invoice id is what Target::Movement puts into FaturaGetir, FaturaAltGetir and Tahsilat.
    m_invoice = HistoryStore(s).addInvoice(invoice);

    QVERIFY2(m_test.start(), qPrintable(m_test.errorText()));
}

// The owner's basket line, as the calls before may have removed it.
void TestAccessRule::init()
{
    // m_storage stays null if initTestCase stopped before setting it. In that case there is
    // nothing to reset.
    if (!m_storage)
        return;
    m_storage->write([&](QSqlDatabase& db) {
        // Removes every basket row, so the owner's row with key kBasketLine is always the only
        // one. foreignSessionRecordOrComputer and sessionsSharedByProcessesAndEndedByLogout count
        // on exactly 1.
        Storage::run(db, QStringLiteral("DELETE FROM sepet"));
        Storage::run(db,
                     QStringLiteral("INSERT INTO sepet (SIRANO, CARINO, STOKNO, BARKOD, STOKADI, MIKTAR, BIRIMFIYAT,"
                                    " IND1, IND2, IND3, IND4, NETBIRIMFIYAT, KDV, KAMPANYA, TARIH)"
                                    " VALUES (?, ?, 501, 'FB-1001', 'Fren Balatası Ön', 2, 100, 0, 0, 0, 0, 100, 20,"
                                    " 0, ?)"),
                     {kBasketLine, m_cinar, now()});
        syncKeySequence(db, QStringLiteral("sepet"), QStringLiteral("SIRANO"));
    });
}

void TestAccessRule::cleanupTestCase()
{
    QVERIFY(m_test.stop());
}

void TestAccessRule::loginAnswers_data()
{
    QTest::addColumn<QString>("computer");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("outcome");

    QTest::newRow("right") << "PC-BAYI"
                           << "BAYI"
                           << "1234" << int(GirisDurumu::Tamam);
    QTest::newRow("unknown computer") << "PC-YOK"
                                      << "BAYI"
                                      << "1234" << int(GirisDurumu::BilinmeyenBilgisayar);
    QTest::newRow("another user's name") << "PC-BAYI"
                                         << "GUNES"
                                         << "1234" << int(GirisDurumu::YanlisAd);
    QTest::newRow("wrong password") << "PC-BAYI"
                                    << "BAYI"
                                    << "4321" << int(GirisDurumu::YanlisSifre);
    // The password differs only by a trailing space. Expecting YanlisSifre shows the server does
    // not trim it.
    QTest::newRow("password's case") << "PC-BAYI"
                                     << "BAYI"
                                     << "1234 " << int(GirisDurumu::YanlisSifre);
    QTest::newRow("inactive account") << "PC-PASIF"
                                      << "PASIF"
                                      << "1234" << int(GirisDurumu::PasifHesap);
}

void TestAccessRule::loginAnswers()
{
    QFETCH(QString, computer);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(int, outcome);

    auto c = m_test.connect();
    // Calls OturumAc directly to see its raw outputs: output 0 is the session token and output 1
    // is the outcome code.
    const velmora::CallAnswer answer = c->call(QStringLiteral("OturumAc"), {computer, name, password});
    const auto record = velmora::decodeRecord<TSonucBilgisi>(answer.result);
    QVERIFY(record);
    QCOMPARE(answer.outputs.at(1).toInt(), outcome);
    QCOMPARE(record->FBILGISAYARID, computer);
    QVERIFY(record->FVersion > 0);
    QCOMPARE(record->FSIFRE, QString());
    // Only the "right" row gets here, and BAYI belongs to Çınar, so the record carries m_cinar.
    if (outcome == int(GirisDurumu::Tamam)) {
        QVERIFY(answer.outputs.at(0).toString().size() >= 40);
        QCOMPARE(record->FADI, name);
        QCOMPARE(record->FCARINO, m_cinar);
        return;
    }
    // A refusal opens nothing and tells nothing of the user.
    QCOMPARE(answer.outputs.at(0).toString(), QString());
    // Every refusal except an unknown computer is expected to report that the computer exists.
    QCOMPARE(record->FVarmi, outcome != int(GirisDurumu::BilinmeyenBilgisayar));
    QCOMPARE(record->FADI, QString());
    QCOMPARE(record->FCARINO, 0);
}

void TestAccessRule::passwordNeverLeaves()
{
    TSonucBilgisi record;
    auto c = loggedIn(m_who[Caller::Owner], &record);
    QCOMPARE(record.FSIFRE, QString());
    const auto big =
        velmora::decodeRecord<TSonucBilgisi>(c->call(QStringLiteral("BuyukGetir"), {QStringLiteral("PC-BAYI")}).result);
    QVERIFY(big && big->FVarmi);
    QCOMPARE(big->FSIFRE, QString());
    const auto mobile = velmora::decodeRecord<TMobilCariBilgisi>(
        c->call(QStringLiteral("MobilCariBilgisiGetir"), {0, QStringLiteral("PC-BAYI")}).result);
    QVERIFY(mobile);
    QCOMPARE(mobile->FKULLANICIADI, QStringLiteral("BAYI"));
    QCOMPARE(mobile->FSIFRE, QString());

    // At rest: a salted hash, different for equal passwords.
    const QStringList stored = m_storage->read([](QSqlDatabase& db) {
        QSqlQuery q = Storage::run(db, QStringLiteral("SELECT SIFRE FROM kullanicilar ORDER BY SIRANO"));
        QStringList all;
        while (q.next())
            all << q.value(0).toString();
        return all;
    });
    // Five users were added in initTestCase, PASIF included.
    QCOMPARE(stored.size(), 5);
    for (const QString& hash : stored) {
        QVERIFY2(hash.startsWith(QLatin1String("$argon2id$")), qPrintable(hash));
        QVERIFY(!hash.contains(QLatin1String("1234")));
    }
    // All five passwords are 1234, so distinct hashes show that each one is salted.
    QCOMPARE(QSet<QString>(stored.begin(), stored.end()).size(), stored.size());
    // The first row by SIRANO is checked against both the right password and a near miss.
    QVERIFY(verifyPassword(stored.first(), QStringLiteral("1234")));
    QVERIFY(!verifyPassword(stored.first(), QStringLiteral("12345")));

    // A database with plain passwords gets them hashed when a server opens it.
    m_storage->write([](QSqlDatabase& db) {
        Storage::run(db, QStringLiteral("UPDATE kullanicilar SET SIFRE = 'DUZ' WHERE ADI = 'PASIF'"));
    });
    // Opening a second Storage on the same database is what triggers hashing of PASIF's plain
    // password.
    const auto reopened = m_test.database.openStorage();
    const QString converted = reopened->read([](QSqlDatabase& db) {
        QSqlQuery q = Storage::run(db, QStringLiteral("SELECT SIFRE FROM kullanicilar WHERE ADI = 'PASIF'"));
        return q.next() ? q.value(0).toString() : QString();
    });
    QVERIFY(verifyPassword(converted, QStringLiteral("DUZ")));
}

QJsonArray TestAccessRule::parametersFor(const UzakYontem& method, const Identity& caller,
                                         const TSonucBilgisi& record) const
{
    QJsonArray params;
    for (const Parametre& p : method.girdiler) {
        switch (p.tip) {
        case DegerTipi::Metin:
            // Text parameters whose name contains "idsi" get the caller's computer. Every other
            // text parameter gets "FB".
            params.append(QLatin1String(p.ad).contains(QLatin1String("idsi")) ? caller.computer : QStringLiteral("FB"));
            break;
        case DegerTipi::Tamsayi:
        case DegerTipi::Tamsayi64:
            params.append(1);
            break;
        case DegerTipi::Ondalik:
            params.append(1.0);
            break;
        case DegerTipi::Mantiksal:
            params.append(false);
            break;
        case DegerTipi::Kayit:
            // Only a session-record parameter gets the caller's record. Any other record type is
            // sent as null.
            params.append(QLatin1String(p.kayitTipi) == QLatin1String("baglantiu.TSonucBilgisi")
                              ? velmora::encodeRecord(&record)
                              : QJsonValue());
            break;
        default:
            params.append(QJsonValue());
            break;
        }
    }
    // Overrides the defaults. For SiparisAyrintisi2, for example, parameter 0 becomes m_cinar and
    // parameter 1 becomes kOrder.
    for (const auto& [ordinal, target] : targets().value(QLatin1String(method.ad))) {
        switch (target) {
        case Target::Account:
            params[ordinal] = m_cinar;
            break;
        case Target::BasketLine:
            params[ordinal] = kBasketLine;
            break;
        case Target::Order:
            params[ordinal] = kOrder;
            break;
        case Target::OrderLine:
            params[ordinal] = kOrderLine;
            break;
        case Target::Movement:
            params[ordinal] = m_invoice;
            break;
        }
    }
    // RaporGetir copies parameter 0 into parameter 1 and puts the caller's own user number in
    // parameter 2. The report is then in his own name, unlike the foreign case tested elsewhere.
    if (method.ad == QLatin1String("RaporGetir")) {
        params[1] = params[0];
        params[2] = record.FSirano;
    }
    // Login gets real credentials, so OturumAc is called as an actual login.
    if (method.ad == QLatin1String("OturumAc"))
        params = {caller.computer, caller.name, QStringLiteral("1234")};
    return params;
}

void TestAccessRule::everyMethodUnderTheRule_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<Caller>("caller");
    QTest::addColumn<int>("refusal"); // 0: the rule lets the call through

    const std::pair<Caller, const char*> callers[] = {
        {Caller::NoSession, "no session"},
        {Caller::Expired, "expired session"},
        {Caller::OtherDealer, "other dealer"},
        {Caller::OtherRepresentative, "other representative"},
        {Caller::OwnRepresentative, "own representative"},
        {Caller::Owner, "owner"},
    };
    for (const UzakYontem& m : uzakYontemler()) {
        const QString name = QLatin1String(m.ad);
        const bool named = targets().contains(name);
        for (const auto& [caller, text] : callers) {
            int refusal = 0;
            // Methods that come before login are expected to pass every caller, even one without a
            // session.
            if (comesBeforeLogin(name))
                refusal = 0;
            else if (caller == Caller::NoSession || caller == Caller::Expired)
                refusal = 401;
            else if (named && (caller == Caller::OtherDealer || caller == Caller::OtherRepresentative))
                refusal = 403;
            // Past the rule the method lets only a user of type 2 change prices, and neither the
            // owner (a dealer) nor his representative here (type 1) is one.
            else if (name == QLatin1String("BakiyeFiyatDegistir"))
                refusal = 403;
            QTest::addRow("%s as %s", m.ad, text) << name << caller << refusal;
        }
    }
}

void TestAccessRule::everyMethodUnderTheRule()
{
    QFETCH(QString, method);
    QFETCH(Caller, caller);
    QFETCH(int, refusal);

    const UzakYontem& m = *uzakYontemBul(method);
    TSonucBilgisi record;
    // A representative's record carries the customer he works for. Setting FCARINO here changes
    // only the record sent as a parameter.
    auto c = loggedIn(m_who[caller], &record);
    // A representative works for the customer he chose: the owner, or his own one.
    if (caller == Caller::OwnRepresentative)
        record.FCARINO = m_cinar;
    if (caller == Caller::OtherRepresentative)
        record.FCARINO = m_gunes;
    // Clearing the token on the client makes the call arrive with no session.
    if (caller == Caller::NoSession)
        c->setSessionToken({});
    // Sets the expiry of every row in oturumlar to the past. Each data row logs in afresh through
    // loggedIn, so later rows get new sessions.
    if (caller == Caller::Expired)
        m_storage->write([](QSqlDatabase& db) {
            Storage::run(db, QStringLiteral("UPDATE oturumlar SET SONKULLANIM = '2020-01-01T00:00:00.000Z'"));
        });

    const QJsonArray params = parametersFor(m, m_who[caller], record);
    int status = 200;
    QString message;
    try {
        // Methods with a stream result go through callStream. All others use call.
        if (m.sonuc.tip == DegerTipi::Akis) {
            QJsonArray outputs;
            c->callStream(method, params, &outputs);
        } else {
            c->call(method, params);
        }
    } catch (const velmora::RemoteError& e) {
        // Every error must come from the server; a client-side failure would fail the test instead
        // of giving a status.
        QCOMPARE(e.kind(), velmora::RemoteError::Kind::Server);
        status = e.httpStatus();
        message = e.message();
    }
    if (refusal) {
        QCOMPARE(status, refusal);
        QVERIFY2(message.contains(refusal == 401 ? QStringLiteral("giriş") : QStringLiteral("yetkiniz yok")),
                 qPrintable(message));
    } else {
        // Any other status is accepted, including failures caused by the dummy parameter values.
        // It only has to show that the rule did not refuse the call.
        QVERIFY2(status != 401 && status != 403, qPrintable(QStringLiteral("%1: %2").arg(status).arg(message)));
    }
}

void TestAccessRule::foreignSessionRecordOrComputer()
{
    TSonucBilgisi owner;
    loggedIn(m_who[Caller::Owner], &owner);
    auto other = loggedIn(m_who[Caller::OtherDealer]);
    // True only for a 403 error. A successful call or any other status counts as not refused.
    const auto refused = [&](const QString& method, const QJsonArray& params) {
        try {
            other->call(method, params);
        } catch (const velmora::RemoteError& e) {
            return e.httpStatus() == 403;
        }
        return false;
    };
    QVERIFY(refused(QStringLiteral("BuyukGetir"), {QStringLiteral("PC-BAYI")}));
    QVERIFY(refused(QStringLiteral("MobilCariBilgisiGetir"), {0, QStringLiteral("PC-BAYI")}));
    QVERIFY(refused(QStringLiteral("SepetHepsiniSil"), {velmora::encodeRecord(&owner)}));
    QVERIFY(refused(QStringLiteral("StokAraVelmora2"), {QStringLiteral("FB"), velmora::encodeRecord(&owner)}));
    // A report in another user's name.
    QVERIFY(refused(QStringLiteral("RaporGetir"), {6, 6, m_storage->userNoByName(QStringLiteral("ALI")).value(), 0,
                                                   QStringLiteral("."), 45300.0, 45330.0}));
    // His own record with the owner's account in it.
    TSonucBilgisi forged;
    forged.Kopyala(owner);
    forged.FSirano = m_storage->userNoByName(QStringLiteral("GUNES")).value();
    forged.FBILGISAYARID = QStringLiteral("PC-GUNES");
    QVERIFY(refused(QStringLiteral("SepetHepsiniSil"), {velmora::encodeRecord(&forged)}));
    // The basket row from init is still there, so none of the refused SepetHepsiniSil calls
    // deleted anything.
    QCOMPARE(m_storage->read([](QSqlDatabase& db) {
        QSqlQuery q = Storage::run(db, QStringLiteral("SELECT COUNT(*) FROM sepet"));
        return q.next() ? q.value(0).toInt() : -1;
    }),
             1);
}

void TestAccessRule::sessionsSharedByProcessesAndEndedByLogout()
{
    TSonucBilgisi record;
    auto first = loggedIn(m_who[Caller::Owner], &record);
    // A second server process on the same database accepts the first process's token. This shows
    // sessions are kept in the database.
    ServerProcess second(m_test.database);
    QVERIFY2(second.start(), qPrintable(second.errorText()));
    ServerConnection other(QStringLiteral("127.0.0.1"), second.port());
    other.open();
    other.setSessionToken(first->sessionToken());
    QCOMPARE(velmora::wire::decodeTable(other.call(QStringLiteral("SepetVer2"), {m_cinar}).result).rows.size(), 1);

    // Logging out through the first process must end the session for the second one as well.
    first->call(QStringLiteral("CikisGonder"), {velmora::encodeRecord(&record)});
    try {
        other.call(QStringLiteral("SepetVer2"), {m_cinar});
        QFAIL("the session should have ended");
    } catch (const velmora::RemoteError& e) {
        QCOMPARE(e.httpStatus(), 401);
    }
    QVERIFY(second.stop());
}

void TestAccessRule::hostileTextAndLogLines()
{
    TSonucBilgisi record;
    auto c = loggedIn(m_who[Caller::Owner], &record);
    httplib::Client raw("127.0.0.1", m_test.server->port());
    const QByteArray session = QJsonDocument(velmora::encodeRecord(&record).toObject()).toJson(QJsonDocument::Compact);
    const std::string body = R"({"params":["FREN \ud800 ON",)" + session.toStdString() + "]}";
    const auto res =
        raw.Post("/datasnap/TServerMethods1.StokAraVelmora2",
                 {{velmora::wire::kSessionHeader, c->sessionToken().toStdString()}}, body, "application/json");
    QVERIFY(res);
    QCOMPARE(res->status, 400);
    // The error body must not contain the SQL text.
    QVERIFY2(res->body.find("SELECT") == std::string::npos, res->body.c_str());

    // A request path with a line feed stays on its own line of the log.
    ServerProcess logging(m_test.database);
    logging.mergeLogIntoOutput();
    QVERIFY2(logging.start(), qPrintable(logging.errorText()));
    const auto forged = httplib::Client("127.0.0.1", logging.port())
                            .Get("/datasnap/yok%0A2099-01-01T00:00:00.000Z 10.0.0.1 POST giris -> 200");
    QVERIFY(forged);
    QCOMPARE(forged->status, 404);
    QStringList lines;
    // Waits until the request has been logged before stopping the process and checking the lines.
    QTRY_VERIFY((lines = logging.readOutput()).join('\n').contains(QLatin1String("/datasnap/yok")));
    QVERIFY(logging.stop());
    bool escaped = false;
    for (const QString& line : lines) {
        QVERIFY2(!line.startsWith(QLatin1String("2099-01-01")), qPrintable(line));
        // The line feed must appear escaped as \n inside the logged path.
        escaped = escaped || line.contains(QLatin1String("/datasnap/yok\\n2099"));
    }
    QVERIFY2(escaped, qPrintable(lines.join('\n')));
}

void TestAccessRule::dataFolderIsPrivate()
{
    // The permission check needs the database to live in a folder of files.
    if (m_test.database.postgres())
        QSKIP("the database is on PostgreSQL");
    const auto others =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // Neither the group nor others may have any permission on the folder or on any file in it.
    QCOMPARE(QFileInfo(m_test.database.folder()).permissions() & others, QFile::Permissions());
    const QFileInfoList files = QDir(m_test.database.folder()).entryInfoList(QDir::Files | QDir::Hidden);
    QVERIFY(files.size() >= 2); // the database and its journal
    for (const QFileInfo& file : files)
        QVERIFY2((file.permissions() & others) == QFile::Permissions(), qPrintable(file.fileName()));
}

void TestAccessRule::guessingIsSlowedDown()
{
    auto c = m_test.connect();
    int refusedAt = 0;
    QString message;
    // Tries at most 12 wrong passwords and stops at the first 429. Each try before that must be
    // answered as a wrong password.
    for (int attempt = 1; attempt <= 12 && !refusedAt; ++attempt) {
        try {
            const auto answer = c->call(QStringLiteral("OturumAc"),
                                        {QStringLiteral("PC-BAYI"), QStringLiteral("BAYI"), QStringLiteral("TAHMIN")});
            QCOMPARE(answer.outputs.at(1).toInt(), int(GirisDurumu::YanlisSifre));
        } catch (const velmora::RemoteError& e) {
            QCOMPARE(e.httpStatus(), 429);
            refusedAt = attempt;
            message = e.message();
        }
    }
    // Earlier tests failed a few logins from this address too.
    QVERIFY(refusedAt > 1 && refusedAt <= 11);
    QVERIFY2(message.contains(QLatin1String("tekrar deneyiniz")), qPrintable(message));
    // The right password too waits until the window has moved on.
    QVERIFY_THROWS_EXCEPTION(velmora::RemoteError,
                             oturumAc(*c, QStringLiteral("PC-BAYI"), QStringLiteral("BAYI"), QStringLiteral("1234")));
}

QTEST_GUILESS_MAIN(TestAccessRule)
#include "test_access_rule.moc"
#include "wire/protocol.h"
