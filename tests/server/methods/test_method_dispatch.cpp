/*
 * Checks how the method table and the HTTP service dispatch calls, using handlers registered only
 * for this test. initTestCase opens a database and fills a 300 KiB document. It registers one
 * streaming handler and several that return the wrong kind of answer, throw, or run a failing
 * statement, and then adds the session methods. It also creates a dealer account on a registered
 * computer, serves the table from a background thread on a loopback port, and logs in once to keep
 * a session token. The other cases either open their own connection with that token or post raw
 * requests through httplib, so they depend on initTestCase having run; cleanupTestCase stops the
 * service and joins its thread.
 */
#include "server/db/storage.h"
#include "server/http/http_service.h"
#include "server/methods/method_table.h"
#include "server/methods/session_methods.h"
#include "server/server_process.h"

#include "platform/server_connection.h"

#include <QTemporaryDir>
#include <QTest>

#include <httplib.h>

#include <memory>
#include <thread>

using namespace velmora::server;

// The dispatch rules with handlers made for the test, served in-process over real HTTP.
class TestMethodDispatch : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void tableAcceptsOnlyCatalogueMethodsOnce();
    void streamAnswer();
    void failingHandlers_data();
    void failingHandlers();
    void statementsKeptBetweenTransactions();

private:
    TestDatabase m_db;
    std::unique_ptr<Storage> m_storage;
    // Filled in initTestCase before m_service is created from it, so every handler is in place
    // before the first request can arrive.
    MethodTable m_methods;
    std::unique_ptr<HttpService> m_service;
    // Runs the service's run() loop; cleanupTestCase stops the service before joining this thread.
    std::thread m_thread;
    int m_port = 0;
    // Payload that the BelgeIndir handler streams; streamAnswer compares it byte for byte with
    // what the client reads.
    QByteArray m_document;
    // Token from the single login in initTestCase, reused by the cases that call with a session
    // instead of logging in again.
    QString m_token;
};

void TestMethodDispatch::initTestCase()
{
    VELMORA_REQUIRE_DATABASE(m_db);
    m_storage = m_db.openStorage();

    // 300 * 1024 = 307200 bytes.
    m_document.resize(300 * 1024);
    // Each byte is the low 8 bits of (i * 31) ^ (i >> 8); for i = 300 that is 9300 ^ 1 = 9301,
    // whose low byte is 85.
    for (int i = 0; i < m_document.size(); ++i)
        m_document[i] = static_cast<char>((i * 31) ^ (i >> 8));
    // Reads its first argument as a 32-bit integer and answers with the document as a stream and
    // two outputs: the size and a file name built from that number with non-ASCII letters.
    // streamAnswer checks both through the client and in the raw header.
    m_methods.add(QStringLiteral("BelgeIndir"), [this](const CallContext& call) -> MethodAnswer {
        const qint32 sirano = call.int32(0);
        return StreamAnswer{m_document,
                            {qint64(m_document.size()), QStringLiteral("Fiyat listesi %1 ğüşİ.pdf").arg(sirano)}};
    });
    // Handlers that break their declaration or fail.
    m_methods.add(QStringLiteral("KayanYaziGetir"), [](const CallContext&) -> MethodAnswer {
        // Answers with a number where the method's declaration expects text; failingHandlers
        // expects a 500 InternalError whose message mentions the result.
        return velmora::CallAnswer{QJsonValue(42), {}};
    });
    m_methods.add(QStringLiteral("BannerResimVer"), [](const CallContext&) -> MethodAnswer {
        // A plain null answer for a method that must answer with a stream.
        return velmora::CallAnswer{QJsonValue::Null, {}};
    });
    m_methods.add(QStringLiteral("ResimVer5"), [](const CallContext&) -> MethodAnswer {
        // A one-byte stream whose outputs are left empty although the method declares them.
        return StreamAnswer{QByteArray("x"), {}};
    });
    // failingHandlers checks that this exception text never appears in the message returned to the
    // client.
    m_methods.add(QStringLiteral("DuyuruVer"),
                  [](const CallContext&) -> MethodAnswer { throw std::runtime_error("disk dolu"); });
    m_methods.add(QStringLiteral("TeslimVer"), [](const CallContext& call) -> MethodAnswer {
        // Queries a table that does not exist so the storage layer fails; the answer must name the
        // method but not contain the SQL text.
        QSqlDatabase db = call.storage().connection();
        Storage::run(db, QStringLiteral("SELECT * FROM yok"));
        return velmora::CallAnswer{};
    });

    // Needed for the login at the end of initTestCase.
    addSessionMethods(m_methods);
    CustomerAccount dealer;
    dealer.code = QStringLiteral("120.01");
    dealer.name = QStringLiteral("Bayi");
    User user;
    user.name = QStringLiteral("BAYI");
    user.password = QStringLiteral("1234");
    // The user is tied to the new account and then registered on PC-1, the computer the login
    // below names.
    user.account = m_storage->addCustomerAccount(dealer);
    m_storage->registerInstallation(QStringLiteral("PC-1"), m_storage->addUser(user));

    // Default options; the service works on the storage and method table built above.
    m_service = std::make_unique<HttpService>(*m_storage, m_methods, HttpService::Options{});
    // Port 0 lets the system choose a free port; bind returns the chosen one, so a value above 0
    // means the bind worked.
    m_port = m_service->bind(QStringLiteral("127.0.0.1"), 0);
    QVERIFY(m_port > 0);
    // run() keeps serving, so it runs on its own thread while the test slots call it over loopback
    // from the main thread.
    m_thread = std::thread([this] { m_service->run(); });

    velmora::ServerConnection connection(QStringLiteral("127.0.0.1"), m_port);
    connection.open();
    // Logs in once; the token left on the connection is kept in m_token, and the connection itself
    // ends with this function.
    oturumAc(connection, QStringLiteral("PC-1"), QStringLiteral("BAYI"), QStringLiteral("1234"));
    m_token = connection.sessionToken();
}

void TestMethodDispatch::cleanupTestCase()
{
    // Both steps are guarded because initTestCase may stop before creating the service or the
    // thread; stopping comes first so run() can return and the join can finish.
    if (m_service)
        m_service->stop();
    if (m_thread.joinable())
        m_thread.join();
}

// add accepts only names from the method catalogue, and each name only once. Both refusals are
// std::logic_error and leave the table unchanged, so names() lists just the one accepted name.
void TestMethodDispatch::tableAcceptsOnlyCatalogueMethodsOnce()
{
    MethodTable table;
    const MethodHandler handler = [](const CallContext&) -> MethodAnswer { return velmora::CallAnswer{}; };
    QVERIFY_THROWS_EXCEPTION(std::logic_error, table.add(QStringLiteral("EchoString"), handler));
    table.add(QStringLiteral("KargoVer"), handler);
    QVERIFY_THROWS_EXCEPTION(std::logic_error, table.add(QStringLiteral("KargoVer"), handler));
    QCOMPARE(table.names(), QStringList{QStringLiteral("KargoVer")});
}

void TestMethodDispatch::streamAnswer()
{
    // A fresh connection takes the saved token instead of logging in again.
    velmora::ServerConnection connection(QStringLiteral("127.0.0.1"), m_port);
    connection.open();
    connection.setSessionToken(m_token);
    QJsonArray outputs;
    // The 7 reaches the handler as its first argument; outputs receives the two values the handler
    // returned beside the stream.
    auto stream = connection.callStream(QStringLiteral("BelgeIndir"), {7}, &outputs);
    QCOMPARE(stream->size(), qint64(m_document.size()));
    QCOMPARE(stream->readAllOrThrow(), m_document);
    QCOMPARE(outputs, (QJsonArray{qint64(m_document.size()), QStringLiteral("Fiyat listesi 7 ğüşİ.pdf")}));

    // On the wire: Content-Length and an ASCII-only outputs header.
    httplib::Client raw("127.0.0.1", m_port);
    // Posts the same call by hand to see what the client hides: the body must carry an exact
    // Content-Length, and the outputs header must hold the non-ASCII file name in an ASCII-only
    // form.
    const auto res =
        raw.Post("/datasnap/TServerMethods1.BelgeIndir", {{velmora::wire::kSessionHeader, m_token.toStdString()}},
                 R"({"params":[7]})", "application/json");
    QVERIFY(res);
    QCOMPARE(res->status, 200);
    QCOMPARE(res->get_header_value("Content-Length"), std::to_string(m_document.size()));
    const std::string header = res->get_header_value("X-Velmora-Outputs");
    QVERIFY(!header.empty());
    // Every byte of the header below 0x80 means it is pure ASCII.
    for (const char c : header)
        QVERIFY(static_cast<unsigned char>(c) < 0x80);
}

void TestMethodDispatch::failingHandlers_data()
{
    // Each row gives a method, its raw JSON body, the expected status and error class, a text the
    // message must contain, an optional text it must not contain, and whether a session header is
    // sent.
    QTest::addColumn<QString>("method");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("errorClass");
    QTest::addColumn<QString>("messagePart");
    QTest::addColumn<QString>("hiddenPart");
    QTest::addColumn<bool>("withSession");

    // SepetSayisi is in the catalogue but has no handler here, so with the right number of
    // parameters it answers 501; the next row gives it none and gets 400, which shows that
    // parameters are checked first.
    QTest::newRow("catalogue method without a handler")
        << QStringLiteral("SepetSayisi") << QByteArray(R"({"params":[null]})") << 501
        << QStringLiteral("NotImplemented") << QStringLiteral("SepetSayisi") << QString() << true;
    QTest::newRow("parameters are checked before the missing handler")
        << QStringLiteral("SepetSayisi") << QByteArray(R"({"params":[]})") << 400 << QStringLiteral("BadRequest")
        << QStringLiteral("1 parametre") << QString() << true;
    QTest::newRow("lone surrogate in a text")
        << QStringLiteral("StokAraVelmora2") << QByteArray(R"({"params":["AB\ud800C",null]})") << 400
        << QStringLiteral("BadRequest") << QStringLiteral("Unicode") << QString() << true;
    QTest::newRow("number for a text result")
        << QStringLiteral("KayanYaziGetir") << QByteArray(R"({"params":[]})") << 500 << QStringLiteral("InternalError")
        << QStringLiteral("sonuç") << QString() << true;
    QTest::newRow("plain answer for a stream method")
        << QStringLiteral("BannerResimVer") << QByteArray(R"({"params":[]})") << 500 << QStringLiteral("InternalError")
        << QStringLiteral("akış") << QString() << true;
    QTest::newRow("stream without its outputs")
        << QStringLiteral("ResimVer5") << QByteArray(R"({"params":[1]})") << 500 << QStringLiteral("InternalError")
        << QStringLiteral("çıkış") << QString() << true;
    QTest::newRow("handler throws: its text stays in the log")
        << QStringLiteral("DuyuruVer") << QByteArray(R"({"params":[]})") << 500 << QStringLiteral("InternalError")
        << QStringLiteral("DuyuruVer") << QStringLiteral("disk dolu") << true;
    QTest::newRow("statement fails: no SQL in the answer")
        << QStringLiteral("TeslimVer") << QByteArray(R"({"params":[]})") << 500 << QStringLiteral("StorageError")
        << QStringLiteral("TeslimVer") << QStringLiteral("SELECT") << true;
    // Sent without the session header, so the 401 comes before DuyuruVer's handler, which would
    // otherwise throw.
    QTest::newRow("no session") << QStringLiteral("DuyuruVer") << QByteArray(R"({"params":[]})") << 401
                                << QStringLiteral("Unauthorized") << QStringLiteral("giriş") << QString() << false;
}

void TestMethodDispatch::failingHandlers()
{
    QFETCH(QString, method);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, errorClass);
    QFETCH(QString, messagePart);
    QFETCH(QString, hiddenPart);
    QFETCH(bool, withSession);
    // An empty token stands for no session, both for the raw request and for the client below.
    const QString token = withSession ? m_token : QString();

    httplib::Client raw("127.0.0.1", m_port);
    httplib::Headers headers;
    if (withSession)
        headers.emplace(velmora::wire::kSessionHeader, token.toStdString());
    // The path is /datasnap/TServerMethods1.<method>, the same path streamAnswer uses.
    const auto res = raw.Post(("/datasnap/TServerMethods1." + method).toStdString(), headers, body.toStdString(),
                              "application/json");
    QVERIFY(res);
    QCOMPARE(res->status, status);
    // The body must decode as an error; if it does not, the raw body is printed.
    const auto error = velmora::wire::decodeError(QByteArray::fromStdString(res->body));
    QVERIFY2(error, res->body.c_str());
    QCOMPARE(error->errorClass, errorClass);
    QVERIFY2(error->message.contains(messagePart), qPrintable(error->message));
    // Only rows with a hidden part check it, because every message contains an empty string.
    if (!hiddenPart.isEmpty())
        QVERIFY2(!error->message.contains(hiddenPart), qPrintable(error->message));

    // The client reports the server's message.
    velmora::ServerConnection connection(QStringLiteral("127.0.0.1"), m_port);
    connection.open();
    connection.setSessionToken(token);
    try {
        // decodeRequest turns the body back into the parameter list, so the client sends what the
        // raw request sent.
        connection.call(method, velmora::wire::decodeRequest(body));
        QFAIL("the call should fail");
    } catch (const velmora::RemoteError& e) {
        // A refusal from the server gives Kind::Server, the same status and exactly the message
        // read from the raw answer.
        QCOMPARE(e.kind(), velmora::RemoteError::Kind::Server);
        QCOMPARE(e.httpStatus(), status);
        QCOMPARE(e.message(), error->message);
    }
}

// Statements are prepared once per connection and kept: a text run again while its first rows are
// still being read gets rows of its own, and a kept statement sees its new values and new data.
void TestMethodDispatch::statementsKeptBetweenTransactions()
{
    // Two keys in the settings table that the query below reads.
    m_storage->setSetting(QStringLiteral("deneme1"), QStringLiteral("bir"));
    m_storage->setSetting(QStringLiteral("deneme2"), QStringLiteral("iki"));
    const QString sql = QStringLiteral("SELECT DEGER FROM ayarlar WHERE ANAHTAR = ?");
    const auto value = [&](QSqlDatabase& db, const QString& key) {
        QSqlQuery q = Storage::run(db, sql, {key});
        return q.next() ? q.value(0).toString() : QStringLiteral("-");
    };
    // After round 0, deneme1 is changed to üç, so round 1 must see the new value through the
    // statement kept from round 0.
    for (int round = 0; round < 2; ++round) {
        m_storage->read([&](QSqlDatabase& db) {
            // outer stays open with no row read yet while value() runs the same SQL with another
            // key. If both shared one statement, the inner run would replace outer's rows.
            QSqlQuery outer = Storage::run(db, sql, {QStringLiteral("deneme1")});
            QCOMPARE(value(db, QStringLiteral("deneme2")), QStringLiteral("iki"));
            // outer must still yield its own row after the inner run has finished.
            QVERIFY(outer.next());
            QCOMPARE(outer.value(0).toString(), round == 0 ? QStringLiteral("bir") : QStringLiteral("üç"));
        });
        m_storage->setSetting(QStringLiteral("deneme1"), QStringLiteral("üç"));
    }
    // An unknown key gives no row, so value() falls back to "-".
    m_storage->read([&](QSqlDatabase& db) { QCOMPARE(value(db, QStringLiteral("yok")), QStringLiteral("-")); });
}

QTEST_GUILESS_MAIN(TestMethodDispatch)
#include "test_method_dispatch.moc"
#include "wire/protocol.h"
