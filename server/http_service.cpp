/*
 * Serves the HttpService interface over Boost.Beast. HttpService::Engine owns the I/O context, the
 * acceptor with its retry timer, the worker thread pool and the per-address connection counts.
 * accept() admits each connection by remote address and starts a Session, which reads a head and
 * then a body, posts the request to a worker and writes the reply back on its own strand, looping
 * while the connection is kept alive. On a worker, answer() routes the request to one of four
 * things: the method list, the address echo, the installer download or callMethod(), which decodes
 * the parameters and turns every failure into a logged JSON error. bind() must succeed before
 * run(), and stop() ends run().
 */
#include "http_service.h"

#include "http_request_reader.h"

#include "method_table.h"
#include "server_log.h"
#include "storage.h"

#include "platform/server_connection.h"
#include "platform/wire_codec.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

namespace velmora::server {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

// Content type of every JSON answer, error answers included.
constexpr const char* kJson = "application/json; charset=utf-8";
// POST paths starting with this are method calls, and whatever follows is the name passed to the
// method table: "/datasnap/TServerMethods1.Foo" calls "Foo".
const QByteArray kMethodPrefix = QByteArrayLiteral("/datasnap/TServerMethods1.");
// A refused body is still read, up to this much, so that the client gets to read the refusal.
constexpr std::size_t kDrainBytes = 16 * 1024 * 1024;

// One log line: UTC time with milliseconds, address, method, path, status, error class and
// message. The first arg() fills %1 to %4, and the later calls fill %5, %6 and %7 in turn.
void logFailure(const HttpRequest& req, int status, const QString& errorClass, const QString& message)
{
    writeLogLine(QStringLiteral("%1 %2 %3 %4 -> %5 %6: %7")
                     .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs), req.remoteAddress,
                          QString::fromLatin1(req.method), QString::fromUtf8(req.path))
                     .arg(status)
                     .arg(errorClass, message));
}

// Logs the failure, then answers with a JSON body from wire::encodeError and no extra headers.
HttpReply errorReply(const HttpRequest& req, int status, const QString& errorClass, const QString& message)
{
    logFailure(req, status, errorClass, message);
    return HttpReply{status, kJson, {}, wire::encodeError({errorClass, message})};
}

// A failure inside the server: the detail goes to the log, the answer names no internals.
HttpReply internalErrorReply(const HttpRequest& req, const QString& detail)
{
    // The detail is logged on its own line, so the reply itself carries only a fixed message and
    // no exception text.
    writeLogLine(QStringLiteral("%1 %2: %3").arg(req.remoteAddress, QString::fromUtf8(req.path), detail));
    return errorReply(req, 500, QStringLiteral("InternalError"),
                      QStringLiteral("Sunucu hatası; ayrıntı sunucunun kaydında"));
}

// Non-owning view over the array's bytes; it must not outlive `bytes`.
beast::string_view view(const QByteArray& bytes)
{
    return beast::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace

std::string addressText(const net::ip::address& address)
{
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6()).to_string();
    return address.to_string();
}

// A Beast parser handles one message, so every new parser needs these limits again. newParser()
// calls this after each emplace.
void limitRequestParser(RequestParser& parser, const HttpService::Options& options)
{
    parser.header_limit(static_cast<std::uint32_t>(options.maxHeaderBytes));
    parser.body_limit(options.maxBodyBytes);
}

// Fills everything except the body. The target is cut at '?' and then percent-decoded, so
// "/a%20b?x=1" gives the path "/a b". Header fields are copied in the order received, duplicates
// included.
HttpRequest requestHead(const RequestParser& parser, const std::string& remoteAddress)
{
    const auto& message = parser.get();
    HttpRequest req;
    req.method = QByteArray(message.method_string().data(), static_cast<qsizetype>(message.method_string().size()));
    QByteArray target(message.target().data(), static_cast<qsizetype>(message.target().size()));
    const qsizetype query = target.indexOf('?');
    if (query >= 0)
        target.truncate(query);
    req.path = QByteArray::fromPercentEncoding(target);
    req.remoteAddress = QString::fromStdString(remoteAddress);
    for (const auto& field : message)
        req.headers.append({QByteArray(field.name_string().data(), static_cast<qsizetype>(field.name_string().size())),
                            QByteArray(field.value().data(), static_cast<qsizetype>(field.value().size()))});
    return req;
}

// Only meaningful once the parser has finished the message, because the body is copied out whole.
HttpRequest requestWithBody(RequestParser& parser, const std::string& remoteAddress)
{
    HttpRequest req = requestHead(parser, remoteAddress);
    const std::string& body = parser.get().body();
    req.body = QByteArray(body.data(), static_cast<qsizetype>(body.size()));
    return req;
}

// A linear, case-insensitive search that returns the first match. A header that is present but
// empty looks the same as one that is absent.
QByteArray HttpRequest::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// Four workers per core, clamped to 8..64: 1 core gives 8, 4 cores give 16, 32 cores give 128,
// capped to 64. hardware_concurrency() may report 0, which counts as 1.
int HttpService::defaultWorkers()
{
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return std::clamp(cores * 4, 8, 64);
}

// Half the cores, clamped to 1..4: 1 core gives 0 then 1, 6 cores give 3, 16 cores give 8 then 4.
int HttpService::defaultIoThreads()
{
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return std::clamp(cores / 2, 1, 4);
}

// The event loop, the acceptor and the workers; connections count by remote address.
struct HttpService::Engine {
    // Members are built in declaration order. io comes before acceptor, which takes a strand of
    // it. The retry timer shares the acceptor's strand, so its handler never runs alongside an
    // accept handler.
    Engine(HttpService& service, const Options& options)
        : service(service)
        , options(options)
        , workers(static_cast<std::size_t>(std::max(1, options.threads)))
        , io(std::max(1, options.ioThreads))
        , acceptor(net::make_strand(io))
        , retry(acceptor.get_executor())
    {
    }
    // Joining the worker pool lets every queued job finish before the Engine they reference is
    // destroyed.
    ~Engine()
    {
        stop();
        workers.join();
    }

    void accept();
    // The exchange lets only the first call act, whichever thread makes it. Closing the acceptor
    // and cancelling the timer are posted to their strand instead of done here, because those
    // objects are also used by handlers on that strand. io.stop() makes every run() call return.
    void stop()
    {
        if (stopped.exchange(true))
            return;
        net::post(acceptor.get_executor(), [this] {
            beast::error_code ignored;
            acceptor.close(ignored);
            retry.cancel();
        });
        io.stop();
    }
    // operator[] creates a zero entry for a new address. Limit 2048: the connection that brings
    // the count to 2048 is admitted and the next is refused. The erase only happens with a limit
    // of 0, and removes the entry just created.
    bool admit(const std::string& address)
    {
        std::lock_guard lock(mutex);
        std::size_t& count = perAddress[address];
        if (count >= options.maxConnectionsPerAddress) {
            if (count == 0)
                perAddress.erase(address);
            return false;
        }
        ++count;
        return true;
    }
    // Erasing at zero keeps the map down to addresses that still have a live Session; each
    // Session's destructor calls this once.
    void release(const std::string& address)
    {
        std::lock_guard lock(mutex);
        const auto found = perAddress.find(address);
        if (found != perAddress.end() && --found->second == 0)
            perAddress.erase(found);
    }

    // The engine keeps its own copy of the options, and every Session reads that copy.
    HttpService& service;
    Options options;
    // Guards perAddress. admit() runs on the acceptor strand, but release() runs wherever a
    // Session's last reference is dropped, which can be a worker.
    std::mutex mutex;
    std::unordered_map<std::string, std::size_t> perAddress;
    std::atomic<bool> stopped{false};
    // Runs answer() so that database work never blocks the I/O threads.
    net::thread_pool workers;
    net::io_context io;
    tcp::acceptor acceptor;
    net::steady_timer retry;
};

namespace {

// One connection: reads a request head within the read deadline, its body within the limit,
// hands the request to a worker and writes the answer; kept alive, it waits idle for the next.
class Session : public std::enable_shared_from_this<Session> {
public:
    // The buffer's maximum size bounds unread input: a full head plus 64 KiB of data read past it.
    Session(tcp::socket&& socket, HttpService::Engine& engine, std::string address)
        : m_stream(std::move(socket))
        , m_engine(engine)
        , m_address(std::move(address))
        , m_buffer(engine.options.maxHeaderBytes + 64 * 1024)
    {
    }
    // Runs when the last handler holding shared_from_this() finishes, so the address count drops
    // only after all of the connection's I/O is over.
    ~Session() { m_engine.release(m_address); }

    void start()
    {
        // The first head must be complete within the read deadline from the connection on.
        m_deadline = std::chrono::steady_clock::now() + m_engine.options.readTimeout;
        // Moves onto the socket's strand from accept(); every step of this session runs serialized
        // there.
        net::dispatch(m_stream.get_executor(), [self = shared_from_this()] { self->readHead(); });
    }

private:
    const HttpService::Options& options() const { return m_engine.options; }

    void newParser()
    {
        // A fresh parser for each request on the connection.
        m_parser.emplace();
        limitRequestParser(*m_parser, options());
    }

    // Kept alive: waits up to the idle time for the first byte of the next request.
    void waitForRequest()
    {
        // Bytes already buffered, for example a pipelined request, start the next head at once
        // without an idle wait.
        if (m_buffer.size() > 0) {
            m_deadline = std::chrono::steady_clock::now() + options().readTimeout;
            readHead();
            return;
        }
        // The idle timeout covers only the wait for the first byte. A timeout or closed peer ends
        // the connection silently, and once data arrives the head gets the full read timeout.
        m_stream.expires_after(options().keepAliveTimeout);
        m_stream.async_read_some(m_buffer.prepare(4096),
                                 [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                     if (ec)
                                         return self->close();
                                     self->m_buffer.commit(n);
                                     self->m_deadline = std::chrono::steady_clock::now() + self->options().readTimeout;
                                     self->readHead();
                                 });
    }

    void readHead()
    {
        newParser();
        // An absolute deadline, so a head trickled in over many reads cannot stretch past it.
        m_stream.expires_at(m_deadline);
        http::async_read_header(m_stream, m_buffer, *m_parser,
                                [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onHead(ec); });
    }

    void onHead(beast::error_code ec)
    {
        // The parser reports body_limit at the head stage when Content-Length already exceeds the
        // limit.
        if (ec == http::error::body_limit) // a declared length over the limit
            return tooLarge();
        if (ec == http::error::header_limit)
            return refuse(431, QStringLiteral("BadRequest"), QStringLiteral("İstek başlığı çok büyük"));
        // Timeouts, a peer that left and cancellation close quietly, with no answer and no log
        // line.
        if (ec == beast::error::timeout || ec == http::error::end_of_stream || ec == net::error::eof ||
            ec == net::error::connection_reset || ec == net::error::operation_aborted)
            return close();
        // Any other parse failure gets a 400 carrying the parser's own error text.
        if (ec)
            return refuse(400, QStringLiteral("BadRequest"),
                          QStringLiteral("İstek okunamadı: %1").arg(QString::fromStdString(ec.message())));
        const auto length = m_parser->content_length();
        // A declared length over the limit is refused before any body byte is read.
        if (length && *length > options().maxBodyBytes)
            return tooLarge();
        // No body to read, for example a GET or Content-Length: 0.
        if (m_parser->is_done())
            return dispatch();
        // The body gets its own read timeout, counted from now and apart from the head deadline.
        m_stream.expires_after(options().readTimeout);
        if (beast::iequals(m_parser->get()[http::field::expect], "100-continue")) {
            // The client waits for a go-ahead before it sends the body.
            auto go =
                std::make_shared<http::response<http::empty_body>>(http::status::continue_, m_parser->get().version());
            // `go` is captured so the interim 100 response lives until its write completes.
            return http::async_write(m_stream, *go, [self = shared_from_this(), go](beast::error_code ec, std::size_t) {
                if (ec)
                    return self->close();
                self->readBody();
            });
        }
        readBody();
    }

    void readBody()
    {
        http::async_read(m_stream, m_buffer, *m_parser,
                         [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onBody(ec); });
    }

    void onBody(beast::error_code ec)
    {
        // body_limit here means a chunked or undeclared body grew past the limit while it was
        // read.
        if (ec == http::error::body_limit)
            return tooLarge();
        if (ec)
            return close();
        dispatch();
    }

    void dispatch()
    {
        // The parser is done with, so keep-alive and version are taken before it is reset. A later
        // refuse() then finds no parser and logs only the address.
        HttpRequest req = requestWithBody(*m_parser, m_address);
        m_keepAlive = m_parser->get().keep_alive();
        m_version = m_parser->get().version();
        m_parser.reset();
        // No deadline while the worker answers; the write has its own.
        m_stream.expires_never();
        // The captured shared pointer keeps the session alive while the job waits in the pool.
        net::post(m_engine.workers, [self = shared_from_this(), req = std::move(req)] {
            HttpReply reply;
            try {
                reply = self->m_engine.service.answer(req);
            } catch (const std::exception& e) {
                reply = errorReply(req, 500, QStringLiteral("InternalError"),
                                   QStringLiteral("Sunucu hatası: %1").arg(QString::fromUtf8(e.what())));
            }
            // The write must return to the socket's strand, because the worker thread is not on
            // it.
            net::dispatch(self->m_stream.get_executor(),
                          [self, reply = std::move(reply)]() mutable { self->write(std::move(reply), false); });
        });
    }

    // The logged request includes method, path and headers only when the head was parsed. The
    // connection always closes after a refusal, and without a parsed head the reply uses the last
    // known version, 1.1 at first.
    void refuse(int status, const QString& errorClass, const QString& message)
    {
        HttpRequest req;
        req.remoteAddress = QString::fromStdString(m_address);
        if (m_parser && m_parser->is_header_done())
            req = requestHead(*m_parser, m_address);
        m_keepAlive = false;
        if (m_parser && m_parser->is_header_done())
            m_version = m_parser->get().version();
        write(errorReply(req, status, errorClass, message), true);
    }

    void tooLarge()
    {
        // The message states the limit in bytes, for example 1048576 with the default options.
        refuse(413, QStringLiteral("PayloadTooLarge"),
               QStringLiteral("İstek çok büyük (en çok %1 bayt)").arg(options().maxBodyBytes));
    }

    // prepare_payload() sets Content-Length from the body. The write timeout covers the whole
    // answer. Afterwards the session drains, closes, or waits for the next request, in that order
    // of priority.
    void write(HttpReply reply, bool drain)
    {
        auto res =
            std::make_shared<http::response<http::string_body>>(static_cast<http::status>(reply.status), m_version);
        res->set(http::field::content_type, view(reply.contentType));
        for (const auto& [name, value] : std::as_const(reply.headers))
            res->set(view(name), view(value));
        res->body().assign(reply.body.constData(), static_cast<std::size_t>(reply.body.size()));
        res->keep_alive(m_keepAlive);
        res->prepare_payload();
        m_stream.expires_after(options().writeTimeout);
        // `res` is captured so the response outlives the asynchronous write.
        http::async_write(m_stream, *res, [self = shared_from_this(), res, drain](beast::error_code ec, std::size_t) {
            if (ec)
                return self->close();
            if (drain)
                return self->drainThenClose();
            if (!self->m_keepAlive)
                return self->closeGracefully();
            self->waitForRequest();
        });
    }

    // After a refusal the client may still be sending: read and drop a bounded amount, so that a
    // reset does not destroy the answer before the client reads it, then close.
    void drainThenClose()
    {
        beast::error_code ignored;
        // Shutting down the send side tells the client the answer is complete. Buffered input is
        // then discarded, and the read timeout bounds the draining.
        m_stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
        m_buffer.consume(m_buffer.size());
        m_stream.expires_after(options().readTimeout);
        drainSome();
    }

    void drainSome()
    {
        // Reads 16 KiB at a time until an error, EOF or timeout, or until more than kDrainBytes
        // are dropped. With the default 16 MiB that is about a thousand full reads.
        m_stream.async_read_some(net::buffer(m_scratch),
                                 [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                     self->m_drained += n;
                                     if (ec || self->m_drained > kDrainBytes)
                                         return self->close();
                                     self->drainSome();
                                 });
    }

    void closeGracefully()
    {
        beast::error_code ignored;
        // Sends FIN before closing so the client reads the whole answer as a clean end.
        m_stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
        close();
    }

    void close()
    {
        beast::error_code ignored;
        // Closing cancels any pending operation. Its handler then releases the last reference, and
        // the Session is destroyed.
        m_stream.socket().close(ignored);
    }

    beast::tcp_stream m_stream;
    HttpService::Engine& m_engine;
    std::string m_address;
    beast::flat_buffer m_buffer;
    std::optional<RequestParser> m_parser;
    // Absolute deadline for the current head, set once per request.
    std::chrono::steady_clock::time_point m_deadline;
    bool m_keepAlive = false;
    // 11 stands for HTTP/1.1, used for a refusal before any head has given a version.
    unsigned m_version = 11;
    std::size_t m_drained = 0;
    std::array<char, 16 * 1024> m_scratch{};
};

} // namespace

void HttpService::Engine::accept()
{
    // Each new socket gets its own strand, which becomes its Session's executor.
    acceptor.async_accept(net::make_strand(io), [this](beast::error_code ec, tcp::socket socket) {
        // Cancellation or a closed acceptor ends the accept chain; this is how stop() ends
        // accepting.
        if (ec == net::error::operation_aborted || !acceptor.is_open())
            return;
        if (ec) {
            // Out of descriptors or a similar passing trouble: try again shortly, not in a loop.
            retry.expires_after(std::chrono::milliseconds(50));
            retry.async_wait([this](beast::error_code waited) {
                if (!waited)
                    accept();
            });
            return;
        }
        // A peer whose endpoint cannot be read, or an address over its limit, is dropped without
        // any answer when the socket goes out of scope.
        beast::error_code peerError;
        const tcp::endpoint peer = socket.remote_endpoint(peerError);
        if (!peerError) {
            std::string address = addressText(peer.address());
            if (admit(address)) {
                // peerError is reused only to absorb a failure here; the session starts anyway.
                socket.set_option(tcp::no_delay(true), peerError);
                std::make_shared<Session>(std::move(socket), *this, std::move(address))->start();
            }
        }
        // Accepting continues after every connection, admitted or not.
        accept();
    });
}

// The Engine is built at once, so the worker pool's threads exist from construction on.
HttpService::HttpService(Storage& storage, const MethodTable& methods, const Options& options)
    : m_storage(storage)
    , m_methods(methods)
    , m_options(options)
    , m_engine(std::make_unique<Engine>(*this, options))
{
}

// Defined here, where Engine is a complete type, as unique_ptr requires.
HttpService::~HttpService() = default;

int HttpService::bind(const QString& address, int port)
{
    // Every kept-alive client holds a descriptor: allow as many as the system lets this process.
    rlimit files{};
    // Raises the soft descriptor limit to the hard one; a failure is ignored.
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    beast::error_code ec;
    const net::ip::address ip = net::ip::make_address(address.toStdString(), ec);
    if (ec)
        return -1;
    // Open, set the option, bind and listen each run only if the step before succeeded. On any
    // failure the acceptor is closed, so run() sees it is not open.
    tcp::acceptor& acceptor = m_engine->acceptor;
    const tcp::endpoint endpoint(ip, static_cast<unsigned short>(port));
    acceptor.open(endpoint.protocol(), ec);
    if (!ec)
        acceptor.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec)
        acceptor.bind(endpoint, ec);
    if (!ec)
        acceptor.listen(net::socket_base::max_listen_connections, ec);
    if (ec) {
        acceptor.close(ec);
        return -1;
    }
    // The port actually bound, which is the assigned port when 0 was asked for.
    return acceptor.local_endpoint().port();
}

bool HttpService::run()
{
    Engine& engine = *m_engine;
    // Without a successful bind() there is nothing to serve.
    if (!engine.acceptor.is_open())
        return false;
    engine.accept();
    std::vector<std::thread> threads;
    // ioThreads - 1 extra threads plus the calling thread run the context, so ioThreads 1 uses
    // only the caller. This returns once stop() has stopped the context and every thread has been
    // joined.
    for (int i = 1; i < std::max(1, m_options.ioThreads); ++i)
        threads.emplace_back([&engine] { engine.io.run(); });
    engine.io.run();
    for (auto& thread : threads)
        thread.join();
    return true;
}

void HttpService::stop()
{
    m_engine->stop();
}

HttpReply HttpService::answer(const HttpRequest& req) const
{
    if (req.method == "GET") {
        // The method list is JSON of the form {"server":..., "version":..., "methods":[...]}.
        if (req.path == "/datasnap" || req.path == "/datasnap/") {
            QJsonArray methods;
            for (const QString& name : m_methods.names())
                methods.append(name);
            const QJsonObject who{{QStringLiteral("server"), QLatin1String(serverName)},
                                  {QStringLiteral("version"), QStringLiteral(VELMORA_SERVER_VERSION)},
                                  {QStringLiteral("methods"), methods}};
            return HttpReply{200, kJson, {}, QJsonDocument(who).toJson(QJsonDocument::Compact)};
        }
        // Echoes the caller's address as computed by addressText(), v4 form for mapped addresses.
        if (req.path == "/ip.php")
            return HttpReply{200, "text/plain; charset=us-ascii", {}, req.remoteAddress.toLatin1()};
        if (req.path == "/exe/VelmoraSetup.exe") {
            try {
                const auto installer = m_storage.currentInstaller();
                // No current installer answers 404. A storage exception becomes a 500 whose detail
                // goes only to the log.
                if (!installer)
                    return errorReply(req, 404, QStringLiteral("NotFound"), QStringLiteral("Kurulum dosyası yok"));
                // The digest lets the client refuse a damaged or foreign file before it starts it.
                return HttpReply{
                    200,
                    "application/octet-stream",
                    {{"X-Content-SHA256", QCryptographicHash::hash(*installer, QCryptographicHash::Sha256).toHex()}},
                    *installer};
            } catch (const std::exception& e) {
                return internalErrorReply(req, QString::fromUtf8(e.what()));
            }
        }
    } else if (req.method == "POST" && req.path.startsWith(kMethodPrefix)) {
        return callMethod(req, QString::fromUtf8(req.path.mid(kMethodPrefix.size())));
    }
    return errorReply(
        req, 404, QStringLiteral("NotFound"),
        QStringLiteral("Bilinmeyen adres: %1 %2").arg(QString::fromLatin1(req.method), QString::fromUtf8(req.path)));
}

HttpReply HttpService::callMethod(const HttpRequest& req, const QString& name) const
{
    try {
        QJsonArray params;
        try {
            // A decoding failure becomes a bad-request CallError, so the catch below answers it
            // with that error's status and class.
            params = wire::decodeRequest(req.body);
        } catch (const WireError& e) {
            throw CallError::badRequest(
                QStringLiteral("TServerMethods1.%1: istek okunamadı: %2").arg(name, e.message()));
        }
        // The session token comes from the request header named by
        // ServerConnection::sessionHeader, empty when absent.
        const MethodAnswer answer = m_methods.call(name, params, m_storage, req.remoteAddress,
                                                   QString::fromUtf8(req.header(ServerConnection::sessionHeader)));
        if (const auto* stream = std::get_if<StreamAnswer>(&answer))
            return HttpReply{200,
                             "application/octet-stream",
                             {{"X-Velmora-Outputs", wire::encodeOutputsHeader(stream->outputs)}},
                             stream->bytes};
        // If the answer holds no CallAnswer, std::get throws bad_variant_access, which the
        // std::exception handler turns into a 500.
        return HttpReply{200, kJson, {}, wire::encodeAnswer(std::get<CallAnswer>(answer))};
    } catch (const CallError& e) {
        // Errors from the method table keep their own status, class and message.
        return errorReply(req, e.status(), e.errorClass(), e.message());
    } catch (const std::exception& e) {
        return internalErrorReply(req, QString::fromUtf8(e.what()));
    }
}

} // namespace velmora::server
