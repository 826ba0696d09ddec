#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstddef>
#include <memory>
#include <utility>

namespace velmora::server {

class MethodTable;
class Storage;

// One request as the dispatch sees it, whatever carried it.
struct HttpRequest {
    QByteArray method; // GET, POST, ...
    QByteArray path;   // percent-decoded, without the query
    QByteArray body;
    QString remoteAddress; // a v4 address mapped into v6 in its v4 form
    QList<std::pair<QByteArray, QByteArray>> headers;
    // The first header of that name (case-insensitive); empty when there is none.
    QByteArray header(const QByteArray& name) const;
};

struct HttpReply {
    int status = 200;
    QByteArray contentType;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
};

// The HTTP face of the server: remote calls under /datasnap/, the address echo and the
// installer download. A few I/O threads read and write every connection; the database work of
// each request runs on a bounded pool of workers, each with its own storage connection, so an
// idle kept-alive connection costs no thread.
class HttpService {
public:
    struct Options {
        int threads = defaultWorkers(); // database workers
        int ioThreads = defaultIoThreads();
        std::size_t maxBodyBytes = 1024 * 1024; // also for chunked bodies
        std::size_t maxHeaderBytes = 16 * 1024;
        std::size_t maxConnectionsPerAddress = 2048;
        std::chrono::seconds keepAliveTimeout{5}; // idle between requests
        std::chrono::seconds readTimeout{10};     // the whole head of a request, then its body
        std::chrono::seconds writeTimeout{30};    // the whole answer
        // Peers (an address, or a network as address/prefix) whose X-Forwarded-For names the
        // caller: a reverse proxy in front of several servers. Their connections do not count
        // against the per-address limit, as they carry many callers.
        QStringList trustedProxies;
    };
    // Whether `text` is an address or a network (address/prefix) for Options::trustedProxies.
    static bool isProxyAddress(const QString& text);
    static int defaultWorkers();
    static int defaultIoThreads();

    static constexpr const char* serverName = "velmora-server";

    HttpService(Storage& storage, const MethodTable& methods, const Options& options);
    ~HttpService();
    HttpService(const HttpService&) = delete;
    HttpService& operator=(const HttpService&) = delete;

    // Serves HTTPS (TLS 1.2 or later) with this certificate chain and private key, PEM files;
    // call before run(). An error text when they cannot be used, empty on success; `summary`
    // then names the certificate's subject and end of validity.
    QString useTls(const QString& certificateFile, const QString& keyFile, QString* summary = nullptr);

    // Binds to the address and port (0: any free port); returns the port, or -1 on failure.
    int bind(const QString& address, int port);
    // Serves until stop(); false when it could not serve.
    bool run();
    // Safe from any thread.
    void stop();

    // The answer to one request, independent of the transport; runs the database work, so it is
    // called on a worker.
    HttpReply answer(const HttpRequest& request) const;

    struct Engine;

private:
    HttpReply callMethod(const HttpRequest& request, const QString& name) const;

    Storage& m_storage;
    const MethodTable& m_methods;
    Options m_options;
    std::unique_ptr<Engine> m_engine;
};

} // namespace velmora::server
