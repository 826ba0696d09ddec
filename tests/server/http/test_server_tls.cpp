/*
 * Tests a server that serves over TLS. It generates self-signed certificates and keys into a
 * temporary directory, seeds the storage, and starts the shared server with `--tls-cert`,
 * `--tls-key` and `--installer`. It then points clients at the server's certificate through
 * `CaFile`. The tests check logins, orders, streams and downloads over https; refusal of untrusted
 * names and authorities; the protocol versions the server accepts; plain and stalled connections
 * at the socket level; redirect handling; and start-up refusal for bad certificate arguments.
 * Tests that abuse the connection end with `verifyServing`, which proves the shared server still
 * answers.
 */
#include "server/db/ordering_data.h"
#include "server/db/storage.h"
#include "server/server_process.h"
#include "server/server_test.h"

#include "platform/http_client.h"
#include "platform/http_get.h"
#include "platform/server_connection.h"
#include "records/kayitlar.h"
#include "remote/proxim.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <thread>

using namespace velmora::server;
using namespace std::chrono_literals;

namespace {

// A self-signed certificate (its own authority) and its key, as PEM, valid from `fromDays` to
// `toDays` days from now, for the names and addresses in `altNames` ("IP:127.0.0.1,DNS:x").
struct Pem {
    QByteArray certificate;
    QByteArray key;
};

// Issuer and subject are the same name, and the certificate is signed with its own key, so it can
// serve as its own authority in a CA file. The static `serial` gives each certificate in a run its
// own number, 1, 2 and 3 for server, stranger and expired. Days become seconds from now: for
// example, -10 and -1 give a certificate valid from ten days ago until one day ago. Any failing
// OpenSSL step that is checked throws `std::runtime_error`.
Pem selfSigned(const char* commonName, const char* altNames, long fromDays, long toDays)
{
    static long serial = 1;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> x509(X509_new(), X509_free);
    if (!key || !x509)
        throw std::runtime_error("no key or certificate");
    X509* cert = x509.get();
    // X509 versions count from zero, so 2 marks a version 3 certificate, which extensions require.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial++);
    X509_gmtime_adj(X509_getm_notBefore(cert), fromDays * 86400);
    X509_gmtime_adj(X509_getm_notAfter(cert), toDays * 86400);
    X509_set_pubkey(cert, key.get());
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The certificate is passed as both issuer and subject, so extensions that refer to the issuer
    // resolve to itself.
    X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
    for (const auto& [nid, value] :
         {std::pair{NID_basic_constraints, "critical,CA:TRUE"}, std::pair{NID_subject_alt_name, altNames}}) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        if (!extension)
            throw std::runtime_error("bad certificate extension");
        X509_add_ext(cert, extension, -1);
        X509_EXTENSION_free(extension);
    }
    if (X509_sign(cert, key.get(), EVP_sha256()) == 0)
        throw std::runtime_error("cannot sign the certificate");
    // Writes into a memory BIO and copies the bytes into a `QByteArray` before the BIO is freed,
    // because `data` points into the BIO's own buffer.
    const auto pem = [](const auto& write) {
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
        write(bio.get());
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio.get(), &data);
        return QByteArray(data, static_cast<qsizetype>(size));
    };
    return {pem([&](BIO* bio) { PEM_write_bio_X509(bio, cert); }),
            pem([&](BIO* bio) { PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr); })};
}

// Returns false if the file cannot be opened or if fewer bytes than given were written.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The calls of a client whose CA file is `caFile` (empty: the system's store).
class CaFile {
public:
    // Saves the variable's current value so the destructor can put it back. Nested instances
    // therefore restore in reverse order, and a test's local trust falls back to the trust set in
    // `initTestCase`. An empty `path` unsets the variable.
    explicit CaFile(const QString& path)
        : m_before(qgetenv(velmora::caFileVariable))
    {
        if (path.isEmpty())
            qunsetenv(velmora::caFileVariable);
        else
            qputenv(velmora::caFileVariable, QFile::encodeName(path));
    }
    // A previous value that was empty is restored as unset rather than set to empty.
    ~CaFile()
    {
        if (m_before.isEmpty())
            qunsetenv(velmora::caFileVariable);
        else
            qputenv(velmora::caFileVariable, m_before);
    }

private:
    QByteArray m_before;
};

// A bare TCP connection to the server on loopback, for what a proper client would not send.
class RawConnection {
public:
    // When the connect fails, `m_fd` is reset to -1, so `isConnected` reports false and the
    // destructor closes nothing twice.
    explicit RawConnection(int port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~RawConnection()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isConnected() const { return m_fd >= 0; }
    bool send(const QByteArray& bytes) const
    {
        // `MSG_NOSIGNAL` makes a write to a socket the server has already closed fail with an
        // error instead of raising SIGPIPE and ending the test process. A partial write counts as
        // failure.
        return ::send(m_fd, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }
    // Reads until the server closes the connection (true) or the time is over (false).
    bool readUntilClosed(const QDeadlineTimer& deadline, QByteArray* received) const
    {
        while (!deadline.hasExpired()) {
            pollfd ready{m_fd, POLLIN, 0};
            // The wait is clamped to at least 1 ms: a remaining time of 0 would poll without
            // waiting, and -1 would wait forever. A timeout or poll error just rechecks the
            // deadline.
            if (::poll(&ready, 1, static_cast<int>(std::max<qint64>(1, deadline.remainingTime()))) <= 0)
                continue;
            char chunk[4096];
            const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
            // An orderly close (0) counts as closed, and so does a hard error such as a reset.
            // Interrupted or not-yet-ready reads keep looping.
            if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
                return true;
            if (n > 0)
                received->append(chunk, static_cast<qsizetype>(n));
        }
        return false;
    }

private:
    int m_fd = -1;
};

// Whether a TLS handshake with the server succeeds for a client that offers every protocol
// version up to `maxVersion` and every cipher the library has, checking nothing.
bool handshakes(int port, int maxVersion)
{
    // The verify mode is `SSL_VERIFY_NONE`, so trust plays no part in the result.
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
    // Security level 0, both here and in the cipher string, stops the client from refusing old
    // versions or weak ciphers itself. A failed handshake therefore reflects the server's choice.
    SSL_CTX_set_security_level(context.get(), 0);
    SSL_CTX_set_cipher_list(context.get(), "ALL:@SECLEVEL=0");
    SSL_CTX_set_min_proto_version(context.get(), TLS1_VERSION);
    SSL_CTX_set_max_proto_version(context.get(), maxVersion);
    SSL_CTX_set_verify(context.get(), SSL_VERIFY_NONE, nullptr);
    std::unique_ptr<BIO, decltype(&BIO_free_all)> bio(BIO_new_ssl_connect(context.get()), BIO_free_all);
    BIO_set_conn_hostname(bio.get(), ("127.0.0.1:" + std::to_string(port)).c_str());
    // `BIO_do_handshake` connects and negotiates in one step and returns 1 only on success.
    // `BIO_free_all` frees the SSL and socket BIOs in the chain.
    return BIO_do_handshake(bio.get()) == 1;
}

} // namespace

class TestServerTls : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void loginOrderAndStreamsOverTls();
    void untrustedServerIsRefused_data();
    void untrustedServerIsRefused();
    void protocolVersions_data();
    void protocolVersions();
    void plainHttpGetsNoAnswer();
    void stalledHandshakesAreDropped();
    void downloadRedirectsStayOnHttps();
    void badCertificateStopsTheStart_data();
    void badCertificateStopsTheStart();

private:
    QString path(const char* name) const { return m_dir.filePath(QLatin1String(name)); }
    std::unique_ptr<velmora::ServerConnection> connect(const QString& host) const;
    void verifyServing();

    // Holds the generated PEM files, the installer and any files the rows name but never write.
    QTemporaryDir m_dir;
    ServerTest m_test;
    Storage* m_storage = nullptr;
    // Trust in `server.pem`, set only after the server has started and kept until
    // `cleanupTestCase`.
    std::unique_ptr<CaFile> m_trust;
    qint32 m_account = 0;
    qint32 m_stock = 0;
    qint32 m_cargoCompany = 0;
    // Filled by the login in `loginOrderAndStreamsOverTls` and copied into each proxy call there.
    TSonucBilgisi m_dealer;
    // Kept so the streamed and downloaded bytes can be compared with what was stored.
    QByteArray m_picture;
    QByteArray m_installer;
};

// `host` carries the scheme or none. The tests pass https, http and bare addresses, and the port
// always comes from the running shared server.
std::unique_ptr<velmora::ServerConnection> TestServerTls::connect(const QString& host) const
{
    auto connection = std::make_unique<velmora::ServerConnection>(host, m_test.server->port());
    velmora::ServerConnection::Timeouts timeouts;
    timeouts.read = 10s;
    connection->setTimeouts(timeouts);
    return connection;
}

void TestServerTls::initTestCase()
{
    QVERIFY(m_dir.isValid());
    VELMORA_REQUIRE_DATABASE(m_test.database);
    // The server's certificate names 127.0.0.1 only; "stranger" is an authority the server's
    // certificate does not come from.
    const Pem server = selfSigned("velmora-test", "IP:127.0.0.1", 0, 2);
    const Pem stranger = selfSigned("stranger", "IP:127.0.0.1", 0, 2);
    // Its validity ended one day ago, for the start-up failure row `expired certificate`.
    const Pem expired = selfSigned("velmora-old", "IP:127.0.0.1", -10, -1);
    QVERIFY(writeFile(path("server.pem"), server.certificate));
    QVERIFY(writeFile(path("server.key"), server.key));
    QVERIFY(writeFile(path("stranger.pem"), stranger.certificate));
    QVERIFY(writeFile(path("stranger.key"), stranger.key));
    QVERIFY(writeFile(path("expired.pem"), expired.certificate));
    QVERIFY(writeFile(path("expired.key"), expired.key));
    // The size is given because the literal holds zero bytes that a C-string length would stop at.
    // The result is 22 × 5000 = 110000 bytes, enough to arrive in many chunks.
    m_installer = QByteArray("MZ installer bytes \x00\x01\x02", 22).repeated(5000);
    QVERIFY(writeFile(path("setup.exe"), m_installer));

    m_test.storage = m_test.database.openStorage();
    m_storage = m_test.storage.get();
    Storage& s = *m_storage;
    const qint32 rep = s.addRepresentative({0, QStringLiteral("Ali Vural"), {}, {}});
    CustomerAccount account;
    account.code = QStringLiteral("120.01.001");
    account.name = QStringLiteral("Çınar Oto");
    account.representative = rep;
    m_account = s.addCustomerAccount(account);
    // The user is tied to `m_account`, which the login result's `FCARINO` is later compared with.
    const qint32 dealer = s.addUser({0, QStringLiteral("BAYI"), QStringLiteral("1"), 1, 3, {}, m_account, 0});
    // "PC-A" is the installation name that every later login passes.
    s.registerInstallation(QStringLiteral("PC-A"), dealer);
    StockItem item;
    item.code = QStringLiteral("FB-1001");
    item.name = QStringLiteral("Fren Balatası Ön");
    item.listPrice = 100;
    m_stock = addStockItem(s, item);
    // 24 × 20000 = 480000 bytes, read back through the stream result in
    // `loginOrderAndStreamsOverTls`.
    m_picture = QByteArray("\xff\xd8\xff\xe0 picture bytes \x00\x01\xff\xd9", 24).repeated(20000);
    setStockPicture(s, m_stock, m_picture);
    // Delivery kind 7 and cargo kind 2 are the values the order in `loginOrderAndStreamsOverTls`
    // passes. The cargo company lists kind 2 as well.
    addDeliveryKind(s, 7, QStringLiteral("Kargo"));
    addCargoKind(s, 2, QStringLiteral("Alıcı Ödemeli"));
    m_cargoCompany = addCargoCompany(s, QStringLiteral("Yurtiçi Kargo"), QString(), {2});

    QVERIFY2(m_test.start({QStringLiteral("--tls-cert"), path("server.pem"), QStringLiteral("--tls-key"),
                           path("server.key"), QStringLiteral("--installer"), path("setup.exe")}),
             qPrintable(m_test.server->errorText()));
    m_trust = std::make_unique<CaFile>(path("server.pem"));
}

void TestServerTls::cleanupTestCase()
{
    // Restores the environment before stopping, in reverse order of `initTestCase`.
    m_trust.reset();
    QVERIFY(m_test.stop());
}

void TestServerTls::loginOrderAndStreamsOverTls()
{
    auto connection = connect(QStringLiteral("https://127.0.0.1"));
    connection->open();
    m_dealer = oturumAc(*connection, QStringLiteral("PC-A"), QStringLiteral("BAYI"), QStringLiteral("1"));
    QCOMPARE(m_dealer.FCARINO, m_account);

    TServerMethods1Client proxy(*connection);
    // Adds quantity 3 of the stock item, so the saved order line below must show 3.
    QCOMPARE(proxy.SepetEkle2(kopyasi(m_dealer), m_account, m_stock, "", "", 3, 0, 0, 0, 0, 0, 0, 0, 0), 1);
    QVERIFY(proxy.SiparisKaydet(kopyasi(m_dealer), m_account, 7, 2, QStringLiteral("TLS üzerinden"), m_dealer.FSirano,
                                m_cargoCompany));
    // Expects exactly one order row joined to its line. This holds only if the seeded database
    // starts without orders.
    const auto orders = m_storage->read([](QSqlDatabase& db) {
        QSqlQuery q = Storage::run(db, QStringLiteral("SELECT s.ACIKLAMA, l.STOKNO, l.MIKTAR FROM siparisler s"
                                                      " JOIN siparis_satirlari l ON l.IDNO = s.IDNO"));
        QStringList rows;
        while (q.next())
            rows << QStringLiteral("%1 %2 %3").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        return rows;
    });
    QCOMPARE(orders, QStringList{QStringLiteral("TLS üzerinden %1 3").arg(m_stock)});

    // A stream result travels on a connection of its own, a clone's calls on another.
    qint64 size = -1;
    // `size` is an out value. It must equal the stored picture length before the bytes themselves
    // are compared.
    velmora::RemoteStream* stream = proxy.ResimVer5(m_stock, size);
    QCOMPARE(size, qint64(m_picture.size()));
    QCOMPARE(stream->readAllOrThrow(), m_picture);
    // The clone is opened on its own, and a query on it must work while the stream's connection
    // exists. After the order is saved, the account's basket is expected to be empty.
    auto clone = connection->clone();
    clone->open();
    QCOMPARE(TServerMethods1Client(*clone).SepetVer2(m_account)->rows.size(), 0);

    // The address echo and the installer download take https addresses too.
    const QString base = QStringLiteral("https://127.0.0.1:%1").arg(m_test.server->port());
    // The address echo must report the loopback address the client came from.
    QCOMPARE(velmora::httpGet(base + QStringLiteral("/ip.php"), 3s, 10s), QByteArray("127.0.0.1"));
    QByteArray downloaded;
    const velmora::HttpDownload download =
        velmora::httpDownload(base + QStringLiteral("/exe/VelmoraSetup.exe"), 3s, 10s, {},
                              [&](const char* data, qint64 size) {
                                  downloaded.append(data, size);
                                  return true;
                              },
                              {});
    QCOMPARE(download.status, 200);
    QVERIFY(download.failure.isEmpty());
    QCOMPARE(downloaded, m_installer);
}

void TestServerTls::untrustedServerIsRefused_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("caFile");
    // With an empty CA file, `CaFile` unsets the variable and only the system store remains, which
    // does not hold the generated authority.
    QTest::newRow("system store only") << QStringLiteral("https://127.0.0.1") << QString();
    QTest::newRow("another authority") << QStringLiteral("https://127.0.0.1") << path("stranger.pem");
    QTest::newRow("name not in the certificate") << QStringLiteral("https://localhost") << path("server.pem");
    // This file is never written.
    QTest::newRow("CA file missing") << QStringLiteral("https://127.0.0.1") << path("missing.pem");
}

void TestServerTls::untrustedServerIsRefused()
{
    QFETCH(QString, host);
    QFETCH(QString, caFile);
    // Overrides `m_trust` for this row only and puts the server's certificate back when the row
    // ends.
    const CaFile trust(caFile);
    auto connection = connect(host);
    try {
        connection->open();
        QFAIL("the connection opened");
    } catch (const velmora::RemoteError& e) {
        QCOMPARE(e.kind(), velmora::RemoteError::Kind::Transport);
        // The error must be of the transport kind and mention the certificate in its text. On
        // failure, the actual message is printed.
        QVERIFY2(e.message().contains(QLatin1String("ertifika")), qPrintable(e.message()));
    }
    QVERIFY(!connection->isOpen());
    // Nor does an address fetch go through.
    QVERIFY_THROWS_EXCEPTION(
        velmora::RemoteError,
        velmora::httpGet(QStringLiteral("%1:%2/ip.php").arg(host).arg(m_test.server->port()), 3s, 3s));
}

void TestServerTls::protocolVersions_data()
{
    QTest::addColumn<int>("maxVersion");
    QTest::addColumn<bool>("accepted");
    // The rows expect handshakes that stop at TLS 1.0 or 1.1 to fail and those that reach 1.2 or
    // 1.3 to succeed.
    QTest::newRow("TLS 1.0") << TLS1_VERSION << false;
    QTest::newRow("TLS 1.1") << TLS1_1_VERSION << false;
    QTest::newRow("TLS 1.2") << TLS1_2_VERSION << true;
    QTest::newRow("TLS 1.3") << TLS1_3_VERSION << true;
}

void TestServerTls::protocolVersions()
{
    QFETCH(int, maxVersion);
    QFETCH(bool, accepted);
    QCOMPARE(handshakes(m_test.server->port(), maxVersion), accepted);
}

void TestServerTls::plainHttpGetsNoAnswer()
{
    // Neither a bare address nor an http address may open against the TLS port, and a failed open
    // must leave the connection closed.
    for (const QString& host : {QStringLiteral("127.0.0.1"), QStringLiteral("http://127.0.0.1")}) {
        auto connection = connect(host);
        QVERIFY_THROWS_EXCEPTION(velmora::RemoteError, connection->open());
        QVERIFY(!connection->isOpen());
    }
    // On the wire: the request gets no HTTP answer, and the connection is closed at once.
    const RawConnection raw(m_test.server->port());
    QVERIFY(raw.isConnected());
    QVERIFY(raw.send("GET /datasnap/ HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    QByteArray received;
    // The server must close within 5 s. A reply that holds an HTTP status line or echoes the path
    // fails the test, and the bytes are printed in hex.
    QVERIFY(raw.readUntilClosed(QDeadlineTimer(5000), &received));
    QVERIFY2(!received.contains("HTTP/") && !received.contains("datasnap"), received.toHex().constData());
    verifyServing();
}

void TestServerTls::stalledHandshakesAreDropped()
{
    // One client silent after connecting, one stopping inside its hello: both fall under the
    // deadline of a request's head (10 s) and are closed by the server.
    QElapsedTimer timer;
    // The timer starts before connecting, so the elapsed check below covers the whole time both
    // connections were held.
    timer.start();
    const RawConnection silent(m_test.server->port());
    const RawConnection partial(m_test.server->port());
    QVERIFY(silent.isConnected() && partial.isConnected());
    QVERIFY(partial.send(QByteArray::fromHex("160301020001")));
    // One 20 s deadline is shared by both reads, so the whole wait is capped at 20 s.
    const QDeadlineTimer deadline(20000);
    QByteArray ignored;
    QVERIFY2(silent.readUntilClosed(deadline, &ignored), "a silent client still holds its connection");
    QVERIFY2(partial.readUntilClosed(deadline, &ignored), "a stalled handshake still holds its connection");
    // More than 8 s must pass, which shows the closes came from the deadline and not from an
    // immediate refusal.
    QVERIFY2(timer.elapsed() > 8000, "closed before the deadline");
    verifyServing();
}

void TestServerTls::downloadRedirectsStayOnHttps()
{
    // A web server that sends the installer's address elsewhere: to itself over https, or to
    // plain http.
    httplib::SSLServer web(QFile::encodeName(path("server.pem")).constData(),
                           QFile::encodeName(path("server.key")).constData());
    QVERIFY(web.is_valid());
    const int port = web.bind_to_any_port("127.0.0.1");
    QVERIFY(port > 0);
    // Points at the velmora server's installer over plain http, so following this redirect would
    // really reach a file.
    const std::string plain = "http://127.0.0.1:" + std::to_string(m_test.server->port()) + "/exe/VelmoraSetup.exe";
    web.Get("/to-plain", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(plain); });
    web.Get("/to-file", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/file"); });
    web.Get("/file", [](const httplib::Request&, httplib::Response& res) { res.set_content("kurulum", "text/plain"); });
    // `bind_to_any_port` already bound the socket, so clients can connect before the thread begins
    // listening.
    std::thread serving([&] { web.listen_after_bind(); });
    // Declared after the thread, so it runs first on every exit, including an early return from a
    // failed check. It stops the server and joins the thread, which must not be destroyed while
    // still joinable.
    const auto stop = qScopeGuard([&] {
        web.stop();
        serving.join();
    });

    const QString base = QStringLiteral("https://127.0.0.1:%1").arg(port);
    QByteArray received;
    const auto sink = [&](const char* data, qint64 size) {
        received.append(data, size);
        return true;
    };
    const velmora::HttpDownload followed =
        velmora::httpDownload(base + QStringLiteral("/to-file"), 3s, 10s, {}, sink, {});
    QCOMPARE(followed.status, 200);
    QCOMPARE(received, QByteArray("kurulum"));

    received.clear();
    try {
        velmora::httpDownload(base + QStringLiteral("/to-plain"), 3s, 10s, {}, sink, {});
        QFAIL("the redirect to plain http was followed");
    } catch (const velmora::RemoteError& e) {
        // The failure must come as a `RemoteError` whose message holds the expected word, and the
        // sink must have received nothing.
        QVERIFY2(e.message().contains(QStringLiteral("şifresiz")), qPrintable(e.message()));
    }
    QVERIFY(received.isEmpty());
}

void TestServerTls::verifyServing()
{
    auto connection = connect(QStringLiteral("https://127.0.0.1"));
    connection->open();
    // After a fresh https connection, a login called by method name must return a non-empty first
    // output. Test steps that abused the connection call this last, to show the server is still
    // answering.
    const velmora::CallAnswer answer = connection->call(
        QStringLiteral("OturumAc"), {QStringLiteral("PC-A"), QStringLiteral("BAYI"), QStringLiteral("1")});
    QVERIFY(!answer.outputs.at(0).toString().isEmpty());
}

void TestServerTls::badCertificateStopsTheStart_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    const QString cert = QStringLiteral("--tls-cert");
    const QString key = QStringLiteral("--tls-key");
    QTest::newRow("certificate without key")
        << QStringList{cert, path("server.pem")} << QStringLiteral("--tls-cert and --tls-key go together");
    QTest::newRow("key of another certificate")
        << QStringList{cert, path("server.pem"), key, path("stranger.key")}
        << QStringLiteral("the key in %1 does not belong to the certificate in %2")
               .arg(path("stranger.key"), path("server.pem"));
    QTest::newRow("missing file") << QStringList{cert, path("none.pem"), key, path("server.key")}
                                  << QStringLiteral("cannot read %1").arg(path("none.pem"));
    // `server.key` holds only a private key, so no certificate can be read from it. In the next
    // row, the reverse holds for `server.pem`.
    QTest::newRow("key given as certificate") << QStringList{cert, path("server.key"), key, path("server.key")}
                                              << QStringLiteral("%1 holds no PEM certificate").arg(path("server.key"));
    QTest::newRow("certificate given as key")
        << QStringList{cert, path("server.pem"), key, path("server.pem")}
        << QStringLiteral("%1 holds no unencrypted PEM private key").arg(path("server.pem"));
    QTest::newRow("expired certificate") << QStringList{cert, path("expired.pem"), key, path("expired.key")}
                                         << QStringLiteral("the certificate in %1 expired on").arg(path("expired.pem"));
}

void TestServerTls::badCertificateStopsTheStart()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    // Each row gets its own data directory and a separate process, so the shared server keeps
    // running untouched.
    QTemporaryDir data;
    ServerProcess server(data.path());
    // Merges the log into the output, so the refusal message is found even if the server writes it
    // to its log.
    server.mergeLogIntoOutput();
    QVERIFY(!server.start(arguments));
    const QString output = server.readOutput().join(QLatin1Char('\n'));
    QVERIFY2(output.contains(QStringLiteral("velmora-server: ") + message), qPrintable(output));
    // The output must not contain "listening on", showing that the server refused the arguments
    // before it began listening.
    QVERIFY(!output.contains(QLatin1String("listening on")));
}

QTEST_GUILESS_MAIN(TestServerTls)
#include "test_server_tls.moc"
