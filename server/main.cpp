#include "server/db/storage.h"
#include "server/demo/demo_catalogue.h"
#include "server/demo/demo_data.h"
#include "server/http/http_service.h"
#include "server/mail/mail_message.h"
#include "server/mail/outbox_delivery.h"
#include "server/methods/history_methods.h"
#include "server/methods/method_table.h"
#include "server/methods/ordering_methods.h"
#include "server/methods/session_methods.h"

#include "server/memory_policy.h"
#include "wire/computer_identity.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

using namespace velmora::server;

namespace {

void say(FILE* to, const QString& text)
{
    const QByteArray line = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), to);
    std::fflush(to);
}

int fail(const QString& text)
{
    say(stderr, QStringLiteral("velmora-server: %1").arg(text));
    return 1;
}

// Waits for SIGINT or SIGTERM on a thread of its own and stops the service; the signals are
// blocked in every other thread.
class SignalWatch {
public:
    explicit SignalWatch(HttpService& service)
    {
        sigemptyset(&m_signals);
        sigaddset(&m_signals, SIGINT);
        sigaddset(&m_signals, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &m_signals, nullptr);
        m_thread = std::thread([this, &service] {
            int signal = 0;
            sigwait(&m_signals, &signal);
            // A stop that comes before the service runs is lost, so repeat it until run ends.
            std::unique_lock lock(m_mutex);
            while (!m_finished) {
                service.stop();
                m_changed.wait_for(lock, std::chrono::milliseconds(50));
            }
        });
    }
    ~SignalWatch()
    {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_changed.notify_all();
        pthread_kill(m_thread.native_handle(), SIGTERM);
        m_thread.join();
    }

private:
    sigset_t m_signals;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_finished = false;
    std::thread m_thread;
};

// Delivery of the outbox to a mail relay, and the operator's view of it.
struct MailOptions {
    QCommandLineOption relay{QStringLiteral("smtp-relay"),
                             QStringLiteral("Deliver the outbox (requests and mails) through this SMTP relay: "
                                            "smtp://host:port or smtps://host:port, user:password@ to log in. "
                                            "Without it mails stay queued."),
                             QStringLiteral("url")};
    QCommandLineOption from{QStringLiteral("smtp-from"),
                            QStringLiteral("Sender address of the mails (default the distributor's address)."),
                            QStringLiteral("address")};
    QCommandLineOption to{QStringLiteral("smtp-to"),
                          QStringLiteral("The distributor's address, stored in the database: requests go there, and "
                                         "mails of users without a representative (default b2b@velmora.example)."),
                          QStringLiteral("address")};
    QCommandLineOption retryBase{QStringLiteral("smtp-retry-base-ms"),
                                 QStringLiteral("Wait after a mail's first failed attempt; it doubles with each "
                                                "further one, up to 64 times (default 30000)."),
                                 QStringLiteral("ms"), QStringLiteral("30000")};
    QCommandLineOption outbox{QStringLiteral("outbox"),
                              QStringLiteral("Print the outbox (each mail's state, attempts, next attempt, last "
                                             "error) and exit.")};

    // Checks the values and stores the distributor's address; the delivery's settings when a relay
    // is given. An error text when a value is wrong.
    QString read(const QCommandLineParser& parser, Storage& storage,
                 std::optional<OutboxDelivery::Options>& delivery) const
    {
        for (const QCommandLineOption* address : {&from, &to}) {
            if (parser.isSet(*address) && !isMailAddress(parser.value(*address)))
                return QStringLiteral("--%1 must be a plain address such as b2b@example.com")
                    .arg(address->names().first());
        }
        if (!parser.isSet(relay) && (parser.isSet(from) || parser.isSet(retryBase)))
            return QStringLiteral("--smtp-from and --smtp-retry-base-ms need --smtp-relay");
        if (parser.isSet(to))
            setDistributorMail(storage, parser.value(to));
        if (!parser.isSet(relay))
            return {};
        if (relayDisplay(parser.value(relay)).isEmpty())
            return QStringLiteral("--smtp-relay must be smtp://host:port or smtps://host:port");
        bool ok = false;
        const qint64 base = parser.value(retryBase).toLongLong(&ok);
        if (!ok || base < 1 || base > 3600000)
            return QStringLiteral("--smtp-retry-base-ms must be 1 to 3600000");
        delivery.emplace();
        delivery->relay = parser.value(relay);
        delivery->from = parser.isSet(from) ? parser.value(from) : distributorMail(storage);
        if (!isMailAddress(delivery->from))
            return QStringLiteral("the distributor's address %1 is no sender address: give --smtp-from")
                .arg(delivery->from);
        delivery->retryBase = std::chrono::milliseconds(base);
        delivery->poll = std::min(delivery->poll, delivery->retryBase);
        delivery->log = [](const QString& line) { say(stdout, line); };
        return {};
    }
};

} // namespace

int main(int argc, char* argv[])
{
    // Everything the server creates (database, journal, files) is for its own user alone.
    umask(077);
    velmora::keepFreedMemoryForReuse();
    // Threads inherit the signal mask: block the stop signals before the GUI application or the
    // demo's drawing start threads of their own, so that only SignalWatch receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Reports and the banner are drawn with fonts, which need a GUI application; the server
    // never shows a window, so it runs on the offscreen platform unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QLatin1String(HttpService::serverName));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Application server of the Velmora ordering client.\n"
                       "Answers the remote methods under /datasnap/, the address echo /ip.php and the\n"
                       "installer download /exe/VelmoraSetup.exe. Prints \"listening on <address>:<port>\"\n"
                       "once it accepts connections; SIGINT or SIGTERM stop it."));
    parser.addHelpOption();
    const QCommandLineOption address(QStringLiteral("address"),
                                     QStringLiteral("Address to listen on (default 127.0.0.1)."),
                                     QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(
        QStringLiteral("port"),
        QStringLiteral("Port to listen on; 0 picks a free one (default %1).").arg(VELMORA_SERVER_PORT),
        QStringLiteral("port"), QString::number(VELMORA_SERVER_PORT));
    const QCommandLineOption data(
        QStringLiteral("data"),
        QStringLiteral("Folder of the database, created when missing (default ./velmora-data)."), QStringLiteral("dir"),
        QStringLiteral("velmora-data"));
    const QCommandLineOption database(
        QStringLiteral("database"),
        QStringLiteral("Use this PostgreSQL database instead of SQLite in --data: "
                       "postgresql://user:password@host:port/dbname (a socket folder as host=/path or "
                       "percent-encoded host). The database must exist; its schema is created on start."),
        QStringLiteral("url"));
    const QCommandLineOption passwordFile(
        QStringLiteral("database-password-file"),
        QStringLiteral("Read the PostgreSQL password from this file (its first line) instead of the URL, "
                       "where every user of the computer could see it. VELMORA_DATABASE_PASSWORD in the "
                       "environment serves as well."),
        QStringLiteral("file"));
    const QCommandLineOption sessionIdle(
        QStringLiteral("session-idle"),
        QStringLiteral("Minutes after which an unused session ends and its user logs in again (default 30)."),
        QStringLiteral("minutes"), QStringLiteral("30"));
    const QCommandLineOption threads(
        QStringLiteral("threads"),
        QStringLiteral("Database worker threads; connections do not hold one (default %1).")
            .arg(HttpService::Options{}.threads),
        QStringLiteral("count"), QString::number(HttpService::Options{}.threads));
    const QCommandLineOption cache(QStringLiteral("cache-mb"),
                                   QStringLiteral("SQLite page cache of each database worker, in MiB (default %1).")
                                       .arg(Storage::defaultPageCacheMiB),
                                   QStringLiteral("MiB"), QString::number(Storage::defaultPageCacheMiB));
    const QCommandLineOption demo(QStringLiteral("demo"),
                                  QStringLiteral("Fill an empty database with demo data and register this computer "
                                                 "as an installation of a demo user."));
    const QCommandLineOption demoUser(QStringLiteral("demo-user"),
                                      QStringLiteral("Demo user this computer is registered to: bayi (dealer, "
                                                     "default) or temsilci (representative). Needs --demo."),
                                      QStringLiteral("user"), QStringLiteral("bayi"));
    const QCommandLineOption installer(QStringLiteral("installer"),
                                       QStringLiteral("Store this file as the current installer before serving."),
                                       QStringLiteral("file"));
    const QCommandLineOption clientVersion(QStringLiteral("client-version"),
                                           QStringLiteral("Set the client version number the server reports."),
                                           QStringLiteral("number"));
    const QCommandLineOption items(QStringLiteral("items"),
                                   QStringLiteral("Stock items of the demo catalogue (default 300). Needs --demo."),
                                   QStringLiteral("count"), QStringLiteral("300"));
    parser.addOptions({address, port, data, threads, cache, demo, demoUser, installer, clientVersion});
    const QCommandLineOption tlsCert(
        QStringLiteral("tls-cert"),
        QStringLiteral("Serve HTTPS only (TLS 1.2 or later) with this certificate, a PEM file: the server's "
                       "certificate first, then the intermediate ones. Needs --tls-key."),
        QStringLiteral("file"));
    const QCommandLineOption tlsKey(
        QStringLiteral("tls-key"),
        QStringLiteral("The certificate's private key, an unencrypted PEM file readable only by the server's user. "
                       "Needs --tls-cert."),
        QStringLiteral("file"));
    parser.addOption(items);
    parser.addOption(database);
    const QCommandLineOption trustedProxy(
        QStringLiteral("trusted-proxy"),
        QStringLiteral("A reverse proxy in front of this server (an address, or a network as address/prefix; "
                       "repeat for several). For its requests the caller's address is the last entry of "
                       "X-Forwarded-For; from any other peer that header is ignored."),
        QStringLiteral("address"));
    parser.addOptions({passwordFile, sessionIdle, trustedProxy});
    parser.addOptions({tlsCert, tlsKey});
    const MailOptions mail;
    parser.addOptions({mail.relay, mail.from, mail.to, mail.retryBase, mail.outbox});
    parser.process(app);
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument %1 (see --help)").arg(parser.positionalArguments().first()));

    bool ok = false;
    const int portNumber = parser.value(port).toInt(&ok);
    if (!ok || portNumber < 0 || portNumber > 65535)
        return fail(QStringLiteral("--port must be 0 to 65535"));
    HttpService::Options options;
    options.threads = parser.value(threads).toInt(&ok);
    if (!ok || options.threads < 1 || options.threads > 256)
        return fail(QStringLiteral("--threads must be 1 to 256"));
    const int cacheMiB = parser.value(cache).toInt(&ok);
    if (!ok || cacheMiB < 1 || cacheMiB > 65536)
        return fail(QStringLiteral("--cache-mb must be 1 to 65536"));
    DemoUser whom = DemoUser::Bayi;
    const QString whomText = parser.value(demoUser);
    if (whomText == QLatin1String("temsilci"))
        whom = DemoUser::Temsilci;
    else if (whomText != QLatin1String("bayi"))
        return fail(QStringLiteral("--demo-user must be bayi or temsilci"));
    if (parser.isSet(demoUser) && !parser.isSet(demo))
        return fail(QStringLiteral("--demo-user needs --demo"));
    const int itemCount = parser.value(items).toInt(&ok);
    if (!ok || itemCount < 0 || itemCount > 5000000)
        return fail(QStringLiteral("--items must be 0 to 5000000"));
    if (parser.isSet(items) && !parser.isSet(demo))
        return fail(QStringLiteral("--items needs --demo"));
    if (parser.isSet(database) && parser.isSet(data))
        return fail(QStringLiteral("--data and --database exclude each other"));
    if (parser.isSet(passwordFile) && !parser.isSet(database))
        return fail(QStringLiteral("--database-password-file needs --database"));
    options.trustedProxies = parser.values(trustedProxy);
    for (const QString& proxy : std::as_const(options.trustedProxies)) {
        if (!HttpService::isProxyAddress(proxy))
            return fail(QStringLiteral("--trusted-proxy must be an address or a network such as 10.0.0.0/8, not %1")
                            .arg(proxy));
    }
    if (parser.isSet(tlsCert) != parser.isSet(tlsKey))
        return fail(QStringLiteral("--tls-cert and --tls-key go together"));
    const double idleMinutes = parser.value(sessionIdle).toDouble(&ok);
    if (!ok || !(idleMinutes > 0) || idleMinutes > 7 * 24 * 60)
        return fail(QStringLiteral("--session-idle must be more than 0 and at most 10080 minutes"));

    try {
        std::unique_ptr<Storage> opened;
        if (parser.isSet(database)) {
            PostgresLocation location = PostgresLocation::parse(parser.value(database));
            if (parser.isSet(passwordFile)) {
                QFile file(parser.value(passwordFile));
                if (!file.open(QIODevice::ReadOnly))
                    return fail(QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString()));
                location.password = QString::fromUtf8(file.readLine()).trimmed();
            } else if (const QByteArray fromEnvironment = qgetenv("VELMORA_DATABASE_PASSWORD");
                       !fromEnvironment.isEmpty()) {
                location.password = QString::fromUtf8(fromEnvironment);
            }
            opened = std::make_unique<Storage>(location);
        } else {
            opened = std::make_unique<Storage>(parser.value(data));
        }
        Storage& storage = *opened;
        storage.setPageCache(cacheMiB);

        std::optional<OutboxDelivery::Options> delivery;
        if (const QString error = mail.read(parser, storage, delivery); !error.isEmpty())
            return fail(error);
        if (parser.isSet(mail.outbox)) {
            say(stdout, outboxReport(storage));
            return 0;
        }
        if (parser.isSet(clientVersion)) {
            const int version = parser.value(clientVersion).toInt(&ok);
            if (!ok || version < 1)
                return fail(QStringLiteral("--client-version must be a positive number"));
            storage.setClientVersion(version);
        }
        if (parser.isSet(demo)) {
            if (!fillDemoData(storage))
                say(stdout, QStringLiteral("demo: the database already holds users; no demo data added"));
            if (fillDemoCatalogue(storage, itemCount))
                say(stdout, QStringLiteral("demo: catalogue of %1 stock items added").arg(itemCount));
            if (fillDemoOrders(storage))
                say(stdout, QStringLiteral("demo: orders and basket lines of the demo accounts added"));
            const QString computerId = BilgisayarIdAl();
            if (computerId.isEmpty())
                return fail(QStringLiteral("this computer has no identifier to register"));
            registerDemoComputer(storage, whom, computerId);
            const DemoCredentials login = demoCredentials(whom);
            say(stdout, QStringLiteral("demo: computer %1 is registered to user %2, password %3")
                            .arg(computerId, login.name, login.password));
            const DemoCredentials other = demoCredentials(whom == DemoUser::Bayi ? DemoUser::Temsilci : DemoUser::Bayi);
            say(stdout, QStringLiteral("demo: the other demo user is %1, password %2 (start with --demo-user %3)")
                            .arg(other.name, other.password,
                                 whom == DemoUser::Bayi ? QStringLiteral("temsilci") : QStringLiteral("bayi")));
        }
        // After the demo data, so that the given file is the one served.
        if (parser.isSet(installer)) {
            QFile file(parser.value(installer));
            if (!file.open(QIODevice::ReadOnly))
                return fail(QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString()));
            storage.storeInstaller(QStringLiteral("VelmoraSetup.exe"), storage.clientVersion(), file.readAll());
        }

        MethodTable methods;
        methods.setSessionIdleLimit(std::chrono::seconds(qRound64(idleMinutes * 60)));
        addSessionMethods(methods);
        addOrderingMethods(methods);
        addHistoryMethods(methods);

        HttpService service(storage, methods, options);
        if (parser.isSet(tlsCert)) {
            QString certificate;
            if (const QString error = service.useTls(parser.value(tlsCert), parser.value(tlsKey), &certificate);
                !error.isEmpty())
                return fail(error);
            say(stdout, QStringLiteral("tls: serving HTTPS only, certificate %1").arg(certificate));
            const QFileDevice::Permissions shared = QFileDevice::ReadGroup | QFileDevice::ReadOther;
            if (QFile::permissions(parser.value(tlsKey)) & shared)
                say(stderr, QStringLiteral("velmora-server: warning: other users can read the key %1; "
                                           "make it readable by the server's user alone (chmod 600)")
                                .arg(parser.value(tlsKey)));
        }
        SignalWatch watch(service);
        const int boundPort = service.bind(parser.value(address), portNumber);
        if (boundPort < 0)
            return fail(QStringLiteral("cannot listen on %1:%2").arg(parser.value(address)).arg(portNumber));
        std::unique_ptr<OutboxDelivery> outbox;
        if (delivery) {
            say(stdout, QStringLiteral("outbox: delivering through %1 from %2")
                            .arg(relayDisplay(delivery->relay), delivery->from));
            outbox = std::make_unique<OutboxDelivery>(storage, *delivery);
        }
        say(stdout, QStringLiteral("listening on %1:%2").arg(parser.value(address)).arg(boundPort));
        if (!service.run())
            return fail(QStringLiteral("the service stopped unexpectedly"));
    } catch (const StorageError& e) {
        return fail(e.message());
    }
    return 0;
}
