/*
 * Runs the HTTP server. An acceptor loop admits connections per remote address, and each
 * connection becomes a Session that reads one request at a time on its own strand. A worker thread
 * computes the answer through answer(), and the session writes it back, then waits for the next
 * request or closes. answer() serves a few fixed GET paths and sends POSTs under the method prefix
 * to callMethod(), which decodes the parameters and calls the method table. Callers use bind(),
 * optionally useTls(), then run(), which blocks until stop() ends the event loop.
 */
#include "http_service.h"

#include "http_request_reader.h"

#include "server/db/storage.h"
#include "server/methods/method_table.h"
#include "server/server_log.h"
#include "worker_pool.h"

#include "wire/protocol.h"
#include "wire/wire_codec.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/http/span_body.hpp>
#include <boost/beast/ssl.hpp>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace velmora::server {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

constexpr const char* kJson = "application/json; charset=utf-8";
// A QByteArray copy of the wire method prefix, so answer() can test it with startsWith() and cut
// the method name off with mid().
const QByteArray kMethodPrefix(wire::kMethodPathPrefix.data(), qsizetype(wire::kMethodPathPrefix.size()));
// A refused body is still read, up to this much, so that the client gets to read the refusal.
constexpr std::size_t kDrainBytes = 16 * 1024 * 1024;

// One log line: UTC time with milliseconds, caller address, method and decoded path, then "->
// status errorClass: message".
void logFailure(const HttpRequest& req, int status, const QString& errorClass, const QString& message)
{
    writeLogLine(QStringLiteral("%1 %2 %3 %4 -> %5 %6: %7")
                     .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs), req.remoteAddress,
                          QString::fromLatin1(req.method), QString::fromUtf8(req.path))
                     .arg(status)
                     .arg(errorClass, message));
}

// Every error reply is logged before it is built; the class and message travel in the wire error
// encoding as JSON.
HttpReply errorReply(const HttpRequest& req, int status, const QString& errorClass, const QString& message)
{
    logFailure(req, status, errorClass, message);
    return HttpReply{status, kJson, {}, wire::encodeError({errorClass, message})};
}

// A failure inside the server: the detail goes to the log, the answer names no internals.
HttpReply internalErrorReply(const HttpRequest& req, const QString& detail)
{
    // The detail is logged on its own line here, then errorReply() logs the generic message again
    // under status 500.
    writeLogLine(QStringLiteral("%1 %2: %3").arg(req.remoteAddress, QString::fromUtf8(req.path), detail));
    return errorReply(req, 500, QStringLiteral("InternalError"),
                      QStringLiteral("Sunucu hatası; ayrıntı sunucunun kaydında"));
}

// A view over the array's bytes without a copy, valid only while the array lives; in write()
// Beast's field setters store their own copy of the text.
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

namespace {

// A trusted proxy's network, in the v6 form (a v4 network as a mapped one).
struct ProxyNetwork {
    // The network address in 16 bytes; a v4 network is stored in its mapped form ::ffff:a.b.c.d.
    net::ip::address_v6::bytes_type bytes{};
    // Counts bits of the 128-bit form, so 128 means a single host.
    unsigned prefix = 128;

    // Accepts "address" or "address/prefix", each part trimmed; with no slash, left(-1) yields the
    // whole text and the prefix is the full width. A prefix that is empty, not a number or wider
    // than its address family refuses the whole text.
    static std::optional<ProxyNetwork> parse(const QString& text)
    {
        const qsizetype slash = text.indexOf(QLatin1Char('/'));
        beast::error_code ec;
        const net::ip::address address = net::ip::make_address(text.left(slash).trimmed().toStdString(), ec);
        if (ec)
            return std::nullopt;
        const unsigned width = address.is_v4() ? 32 : 128;
        unsigned prefix = width;
        if (slash >= 0) {
            bool ok = false;
            prefix = text.mid(slash + 1).trimmed().toUInt(&ok);
            if (!ok || prefix > width || text.mid(slash + 1).trimmed().isEmpty())
                return std::nullopt;
        }
        ProxyNetwork network;
        network.bytes = v6(address).to_bytes();
        network.prefix = prefix + (128 - width);
        return network;
    }

    // Puts v4 addresses into mapped form so that v4 and v6 compare in one byte layout.
    static net::ip::address_v6 v6(const net::ip::address& address)
    {
        return address.is_v4() ? net::ip::make_address_v6(net::ip::v4_mapped, address.to_v4()) : address.to_v6();
    }

    // Compares the leading prefix bits byte by byte: whole bytes while 8 or more bits remain, then
    // a partial mask on the last. For a v4 /20 (prefix 116) bytes 0 to 13 must match fully and
    // byte 14 under mask 0xf0; a prefix of 0 matches every address.
    bool contains(const net::ip::address& address) const
    {
        const auto other = v6(address).to_bytes();
        unsigned left = prefix;
        for (std::size_t i = 0; i < other.size() && left > 0; ++i, left -= std::min(left, 8u)) {
            const unsigned bits = std::min(left, 8u);
            const auto mask = static_cast<unsigned char>(0xff << (8 - bits));
            if ((other[i] & mask) != (bytes[i] & mask))
                return false;
        }
        return true;
    }
};

// The caller behind a trusted proxy: the last entry of the last X-Forwarded-For header, which
// the proxy itself appended; the proxy's own address when there is none or it is no address.
std::string forwardedAddress(const http::request<http::string_body>& message, const std::string& proxy)
{
    std::string_view last;
    for (const auto& field : message) {
        if (beast::iequals(field.name_string(), "X-Forwarded-For"))
            last = std::string_view(field.value().data(), field.value().size());
    }
    const std::size_t comma = last.rfind(',');
    if (comma != std::string_view::npos)
        last.remove_prefix(comma + 1);
    while (!last.empty() && (last.front() == ' ' || last.front() == '\t'))
        last.remove_prefix(1);
    while (!last.empty() && (last.back() == ' ' || last.back() == '\t'))
        last.remove_suffix(1);
    beast::error_code ec;
    const net::ip::address address = net::ip::make_address(std::string(last), ec);
    // Spaces and tabs around the entry are trimmed first; an empty or unparsable entry leaves the
    // proxy's own address as the caller.
    if (last.empty() || ec)
        return proxy;
    return addressText(address);
}

} // namespace

// Applied to every fresh parser in newParser(); Beast then fails a read with header_limit or
// body_limit, which onHead() and onBody() turn into 431 and 413.
void limitRequestParser(RequestParser& parser, const HttpService::Options& options)
{
    parser.header_limit(static_cast<std::uint32_t>(options.maxHeaderBytes));
    parser.body_limit(options.maxBodyBytes);
}

HttpRequest requestHead(const RequestParser& parser, const std::string& remoteAddress)
{
    const auto& message = parser.get();
    HttpRequest req;
    req.method = QByteArray(message.method_string().data(), static_cast<qsizetype>(message.method_string().size()));
    // The query is cut before percent-decoding, so an encoded %3F stays part of the path:
    // /a%20b?x=1 gives the path "/a b".
    QByteArray target(message.target().data(), static_cast<qsizetype>(message.target().size()));
    const qsizetype query = target.indexOf('?');
    if (query >= 0)
        target.truncate(query);
    req.path = QByteArray::fromPercentEncoding(target);
    req.remoteAddress = QString::fromStdString(remoteAddress);
    // Fields are kept in arrival order, duplicates included; HttpRequest::header() returns the
    // first one with a given name.
    for (const auto& field : message)
        req.headers.append({QByteArray(field.name_string().data(), static_cast<qsizetype>(field.name_string().size())),
                            QByteArray(field.value().data(), static_cast<qsizetype>(field.value().size()))});
    return req;
}

HttpRequest requestWithBody(RequestParser& parser, const std::string& remoteAddress)
{
    // Only meaningful once the parser has read the whole message; the body bytes are copied into
    // the request.
    HttpRequest req = requestHead(parser, remoteAddress);
    const std::string& body = parser.get().body();
    req.body = QByteArray(body.data(), static_cast<qsizetype>(body.size()));
    return req;
}

bool HttpService::isProxyAddress(const QString& text)
{
    // Lets options be checked up front with the same parsing the Engine uses; the Engine itself
    // drops entries that do not parse without a word.
    return ProxyNetwork::parse(text).has_value();
}

QByteArray HttpRequest::header(const QByteArray& name) const
{
    // Case-insensitive; a missing header and an empty one both give an empty array.
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

int HttpService::defaultWorkers()
{
    // Four workers per core, kept between 8 and 64: 1 core gives 8, 4 cores give 16, 32 cores give
    // 64. hardware_concurrency() may report 0, hence the floor of 1.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return std::clamp(cores * 4, 8, 64);
}

int HttpService::defaultIoThreads()
{
    // Half the core count, kept between 1 and 4: 1 core gives 1, 6 cores give 3, 16 cores give 4.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return std::clamp(cores / 2, 1, 4);
}

// The event loop, the acceptor and the workers; connections count by remote address.
struct HttpService::Engine {
    // The acceptor lives on its own strand and the retry timer shares that executor, so accept
    // handlers, retries and the close posted by stop() never overlap. Trusted-proxy entries that
    // do not parse are skipped.
    Engine(HttpService& service, const Options& options)
        : service(service)
        , options(options)
        , workers(options.threads)
        , io(std::max(1, options.ioThreads))
        , acceptor(net::make_strand(io))
        , retry(acceptor.get_executor())
    {
        for (const QString& text : options.trustedProxies) {
            if (const auto network = ProxyNetwork::parse(text))
                trustedProxies.push_back(*network);
        }
    }
    // stop() ends the event loop, then joining the workers waits for answers still being computed
    // before any member is destroyed.
    ~Engine()
    {
        stop();
        workers.join();
    }

    void accept();
    void stop()
    {
        // exchange() lets only the first call act, from any thread. The acceptor is closed and the
        // retry cancelled on the acceptor's strand, where its handlers run, and io.stop() then
        // makes every run() return.
        if (stopped.exchange(true))
            return;
        net::post(acceptor.get_executor(), [this] {
            beast::error_code ignored;
            acceptor.close(ignored);
            retry.cancel();
        });
        io.stop();
    }
    // Counts one more connection for the address unless it already holds maxConnectionsPerAddress.
    // A zero entry created by the lookup (only possible when that maximum is 0) is erased again,
    // so refused addresses leave nothing behind. Guarded by the mutex because sessions release
    // from their own strands on any I/O thread.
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
    bool trusted(const net::ip::address& address) const
    {
        // Linear over the configured networks; the list is written only in the constructor, so it
        // is read without the mutex.
        return std::any_of(trustedProxies.begin(), trustedProxies.end(),
                           [&](const ProxyNetwork& network) { return network.contains(address); });
    }
    void release(const std::string& address)
    {
        // Each admit() that returned true is matched by one release() in ~Session; the entry goes
        // when its count reaches zero, and an unknown address is ignored.
        std::lock_guard lock(mutex);
        const auto found = perAddress.find(address);
        if (found != perAddress.end() && --found->second == 0)
            perAddress.erase(found);
    }

    HttpService& service;
    Options options;
    std::mutex mutex;
    // Open connections per address text; only addresses with a nonzero count stay in the map.
    std::unordered_map<std::string, std::size_t> perAddress;
    std::vector<ProxyNetwork> trustedProxies;
    std::atomic<bool> stopped{false};
    WorkerPool workers;
    net::io_context io;
    tcp::acceptor acceptor;
    net::steady_timer retry;
    std::optional<net::ssl::context> tls; // set: every connection speaks TLS, nothing else
};

namespace {

using PlainStream = beast::tcp_stream;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

// One connection: reads a request head within the read deadline, its body within the limit,
// hands the request to a worker and writes the answer; kept alive, it waits idle for the next.
// Over TLS the handshake comes first and counts against the first head's deadline, so a client
// that stays silent or stalls in the handshake holds the connection no longer than one that
// stalls in its head.
template <class Stream> class Session : public std::enable_shared_from_this<Session<Stream>> {
    // Selects the handshake and the TLS shutdown paths at compile time.
    static constexpr bool kTls = std::is_same_v<Stream, TlsStream>;

public:
    // `proxied`: the peer is a trusted proxy, which names the caller of each request; its
    // connection is not counted against its address.
    Session(tcp::socket&& socket, HttpService::Engine& engine, std::string address, bool proxied) requires(!kTls)
        : m_stream(std::move(socket))
        , m_engine(engine)
        , m_address(std::move(address))
        , m_proxied(proxied)
        , m_buffer(engine.options.maxHeaderBytes + 64 * 1024)
    {
    }
    // accept() builds this only when the engine holds a TLS context. The buffer's maximum is the
    // head limit plus 64 KiB, which bounds how much is read ahead past a head.
    Session(tcp::socket&& socket, HttpService::Engine& engine, std::string address, bool proxied) requires kTls
        : m_stream(std::move(socket), *engine.tls),
          m_engine(engine),
          m_address(std::move(address)),
          m_proxied(proxied),
          m_buffer(engine.options.maxHeaderBytes + 64 * 1024)
    {
    }
    // Runs once the last handler holding the session drops it. Proxied sessions never went through
    // admit(), so they release nothing.
    ~Session()
    {
        if (!m_proxied)
            m_engine.release(m_address);
    }

    // The deadline is absolute, so the handshake and the first head share it. The first step runs
    // on the socket's strand, as every later handler does.
    void start()
    {
        // The first head must be complete within the read deadline from the connection on.
        m_deadline = std::chrono::steady_clock::now() + m_engine.options.readTimeout;
        net::dispatch(m_stream.get_executor(), [self = this->shared_from_this()] {
            if constexpr (kTls)
                self->handshake();
            else
                self->readHead();
        });
    }

private:
    using std::enable_shared_from_this<Session<Stream>>::shared_from_this;

    const HttpService::Options& options() const { return m_engine.options; }
    // The TCP layer under any TLS: it carries the timeouts and the raw socket.
    beast::tcp_stream& lowest() { return beast::get_lowest_layer(m_stream); }

    // A failed handshake (plain HTTP, a client that does not trust the certificate, a scanner)
    // ends the connection without an answer: nothing is ever served unencrypted.
    void handshake() requires kTls
    {
        // The same absolute deadline as the head that follows, so a silent client is cut when it
        // passes.
        lowest().expires_at(m_deadline);
        m_stream.async_handshake(net::ssl::stream_base::server, [self = shared_from_this()](beast::error_code ec) {
            if (ec)
                return self->close();
            self->readHead();
        });
    }

    void newParser()
    {
        // A Beast parser serves one message only, so each request gets a fresh one with the limits
        // applied.
        m_parser.emplace();
        limitRequestParser(*m_parser, options());
    }

    // Kept alive: waits up to the idle time for the first byte of the next request.
    void waitForRequest()
    {
        // Bytes already buffered are the start of a pipelined request: its head is read at once
        // under a fresh read deadline instead of the idle wait.
        if (m_buffer.size() > 0) {
            m_deadline = std::chrono::steady_clock::now() + options().readTimeout;
            readHead();
            return;
        }
        // The idle timeout covers only the wait for the first byte; from that byte on the read
        // deadline runs, so a slow head after a long idle still gets the full read time.
        lowest().expires_after(options().keepAliveTimeout);
        m_stream.async_read_some(m_buffer.prepare(4096),
                                 [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                     if (ec)
                                         return self->close();
                                     // The byte is committed so the parser sees it in readHead().
                                     self->m_buffer.commit(n);
                                     self->m_deadline = std::chrono::steady_clock::now() + self->options().readTimeout;
                                     self->readHead();
                                 });
    }

    void readHead()
    {
        newParser();
        // The head read uses the absolute deadline, not a fresh one, so a head sent piece by piece
        // cannot stretch it.
        lowest().expires_at(m_deadline);
        http::async_read_header(m_stream, m_buffer, *m_parser,
                                [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onHead(ec); });
    }

    void onHead(beast::error_code ec)
    {
        if (ec == http::error::body_limit) // a declared length over the limit
            return tooLarge();
        if (ec == http::error::header_limit)
            return refuse(431, QStringLiteral("BadRequest"), QStringLiteral("İstek başlığı çok büyük"));
        // Timeouts, a peer that goes away and cancelled reads end the connection without an
        // answer; any other parse error gets a 400 carrying Beast's message.
        if (ec == beast::error::timeout || ec == http::error::end_of_stream || ec == net::error::eof ||
            ec == net::error::connection_reset || ec == net::error::operation_aborted)
            return close();
        if (ec)
            return refuse(400, QStringLiteral("BadRequest"),
                          QStringLiteral("İstek okunamadı: %1").arg(QString::fromStdString(ec.message())));
        // A declared Content-Length above the limit is refused before any body byte is read.
        const auto length = m_parser->content_length();
        if (length && *length > options().maxBodyBytes)
            return tooLarge();
        // A head without a body is already a complete request.
        if (m_parser->is_done())
            return dispatch();
        // The body gets its own read time, counted from here.
        lowest().expires_after(options().readTimeout);
        if (beast::iequals(m_parser->get()[http::field::expect], "100-continue")) {
            // The client waits for a go-ahead before it sends the body.
            auto go =
                std::make_shared<http::response<http::empty_body>>(http::status::continue_, m_parser->get().version());
            // The response is captured in the handler so it stays alive until its write completes.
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
        // Takes bytes already in the buffer first; a chunked body that grows past the limit fails
        // with body_limit.
        http::async_read(m_stream, m_buffer, *m_parser,
                         [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onBody(ec); });
    }

    void onBody(beast::error_code ec)
    {
        if (ec == http::error::body_limit)
            return tooLarge();
        if (ec)
            return close();
        dispatch();
    }

    void dispatch()
    {
        // Everything needed from the parser is copied out before it is reset: the request, and the
        // keep-alive and version that write() uses later.
        HttpRequest req = requestWithBody(*m_parser, caller());
        m_keepAlive = m_parser->get().keep_alive();
        m_version = m_parser->get().version();
        m_parser.reset();
        // No deadline while the worker answers; the write has its own.
        lowest().expires_never();
        // The answer is computed on a worker so a slow method does not hold an I/O thread. An
        // exception becomes a 500, and the write is dispatched back to the stream's strand, the
        // only place the stream is touched. The captured pointer keeps the session alive
        // meanwhile.
        m_engine.workers.post([self = shared_from_this(), req = std::move(req)] {
            HttpReply reply;
            try {
                reply = self->m_engine.service.answer(req);
            } catch (const std::exception& e) {
                reply = errorReply(req, 500, QStringLiteral("InternalError"),
                                   QStringLiteral("Sunucu hatası: %1").arg(QString::fromUtf8(e.what())));
            }
            net::dispatch(self->m_stream.get_executor(),
                          [self, reply = std::move(reply)]() mutable { self->write(std::move(reply), false); });
        });
    }

    // The caller of the request whose head is read: behind a trusted proxy the one it names.
    std::string caller() const { return m_proxied ? forwardedAddress(m_parser->get(), m_address) : m_address; }

    // Without a parsed head the logged request carries only the peer address, and the version
    // keeps its last value (HTTP/1.1 before any head). A refusal never keeps the connection alive,
    // and its write drains what the client is still sending.
    void refuse(int status, const QString& errorClass, const QString& message)
    {
        HttpRequest req;
        req.remoteAddress = QString::fromStdString(m_address);
        if (m_parser && m_parser->is_header_done())
            req = requestHead(*m_parser, caller());
        m_keepAlive = false;
        if (m_parser && m_parser->is_header_done())
            m_version = m_parser->get().version();
        write(errorReply(req, status, errorClass, message), true);
    }

    void tooLarge()
    {
        // The message names the body limit in bytes.
        refuse(413, QStringLiteral("PayloadTooLarge"),
               QStringLiteral("İstek çok büyük (en çok %1 bayt)").arg(options().maxBodyBytes));
    }

    // An answer on its way out: the body is sent from the reply's own bytes, not a copy.
    struct Outgoing {
        // Owns the bytes; the message's span points into them.
        QByteArray body;
        http::response<http::span_body<const char>> message;
    };

    void write(HttpReply reply, bool drain)
    {
        // Shared with the completion handler so the bytes and the message outlive the asynchronous
        // write. The body is moved in before the span is taken, so the span points at the bytes
        // this object keeps.
        auto out = std::make_shared<Outgoing>();
        out->body = std::move(reply.body);
        http::response<http::span_body<const char>>& res = out->message;
        res.result(static_cast<http::status>(reply.status));
        res.version(m_version);
        res.set(http::field::content_type, view(reply.contentType));
        for (const auto& [name, value] : std::as_const(reply.headers))
            res.set(view(name), view(value));
        res.body() =
            http::span_body<const char>::value_type(out->body.constData(), static_cast<std::size_t>(out->body.size()));
        res.keep_alive(m_keepAlive);
        // Sets Content-Length from the span's size and the Connection header from the keep-alive
        // flag.
        res.prepare_payload();
        lowest().expires_after(options().writeTimeout);
        // After the write: an error closes, a refusal drains, an answer without keep-alive closes
        // gracefully, and otherwise the session waits for the next request.
        http::async_write(m_stream, res, [self = shared_from_this(), out, drain](beast::error_code ec, std::size_t) {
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
        // Shutting down the send side ends the answer with a FIN while reads stay open for
        // draining; request bytes still buffered are dropped.
        lowest().socket().shutdown(tcp::socket::shutdown_send, ignored);
        m_buffer.consume(m_buffer.size());
        // One read time covers the whole drain; it is not renewed per read.
        lowest().expires_after(options().readTimeout);
        drainSome();
    }

    void drainSome()
    {
        // Reads into the scratch array and discards it until an error, end of stream, the
        // deadline, or more than kDrainBytes: with full 16 KiB reads the 1025th read passes the
        // limit.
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
        if constexpr (kTls) {
            // close_notify tells the client the answer is complete; a client that does not answer
            // it is given the read time at most.
            lowest().expires_after(options().readTimeout);
            // Whatever the shutdown reports, the send side is shut and the socket closed.
            m_stream.async_shutdown([self = shared_from_this()](beast::error_code) {
                beast::error_code ignored;
                self->lowest().socket().shutdown(tcp::socket::shutdown_send, ignored);
                self->close();
            });
        } else {
            beast::error_code ignored;
            lowest().socket().shutdown(tcp::socket::shutdown_send, ignored);
            close();
        }
    }

    void close()
    {
        // Closing the socket cancels pending operations; their handlers fail and drop the last
        // references, which destroys the session.
        beast::error_code ignored;
        lowest().socket().close(ignored);
    }

    Stream m_stream;
    HttpService::Engine& m_engine;
    std::string m_address;
    bool m_proxied = false;
    beast::flat_buffer m_buffer;
    std::optional<RequestParser> m_parser;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_keepAlive = false;
    // HTTP version of the last head, echoed in replies; 11 stands for HTTP/1.1 until a head is
    // read.
    unsigned m_version = 11;
    // Bytes thrown away by the drain so far.
    std::size_t m_drained = 0;
    std::array<char, 16 * 1024> m_scratch{};
};

} // namespace

void HttpService::Engine::accept()
{
    // Each accepted socket gets a new strand for its session; the loop keeps one accept pending at
    // a time.
    acceptor.async_accept(net::make_strand(io), [this](beast::error_code ec, tcp::socket socket) {
        // Cancellation or a closed acceptor means stop() ran, so the loop ends here.
        if (ec == net::error::operation_aborted || !acceptor.is_open())
            return;
        if (ec) {
            // Out of descriptors or a similar passing trouble: try again shortly, not in a loop.
            retry.expires_after(std::chrono::milliseconds(50));
            // A timer cancelled by stop() does not restart accepting.
            retry.async_wait([this](beast::error_code waited) {
                if (!waited)
                    accept();
            });
            return;
        }
        beast::error_code peerError;
        // A peer whose endpoint cannot be read is dropped; the socket closes when it goes out of
        // scope.
        const tcp::endpoint peer = socket.remote_endpoint(peerError);
        if (!peerError) {
            std::string address = addressText(peer.address());
            const bool proxied = trusted(peer.address());
            // Trusted proxies skip the per-address count; an address over its limit is dropped the
            // same way, without an answer.
            if (proxied || admit(address)) {
                // A failure to set no_delay is ignored.
                socket.set_option(tcp::no_delay(true), peerError);
                if (tls)
                    std::make_shared<Session<TlsStream>>(std::move(socket), *this, std::move(address), proxied)
                        ->start();
                else
                    std::make_shared<Session<PlainStream>>(std::move(socket), *this, std::move(address), proxied)
                        ->start();
            }
        }
        // Re-armed after every connection, whether it was served or dropped.
        accept();
    });
}

HttpService::HttpService(Storage& storage, const MethodTable& methods, const Options& options)
    : m_storage(storage)
    , m_methods(methods)
    , m_options(options)
    , m_engine(std::make_unique<Engine>(*this, options))
{
}

HttpService::~HttpService() = default;

// Returns the bound port, chosen by the system when port is 0, or -1 when the address does not
// parse or any step fails. On failure the acceptor is closed again, so run() refuses to start.
int HttpService::bind(const QString& address, int port)
{
    // Every kept-alive client holds a descriptor: allow as many as the system lets this process.
    rlimit files{};
    // Raises the soft descriptor limit to the hard one; a failure here is ignored.
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    beast::error_code ec;
    const net::ip::address ip = net::ip::make_address(address.toStdString(), ec);
    if (ec)
        return -1;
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
    return acceptor.local_endpoint().port();
}

bool HttpService::run()
{
    // Blocks. Accepting starts, ioThreads - 1 extra threads join the calling one on the event loop
    // (3 gives two new threads plus the caller), and true comes back once stop() has ended the
    // loop and every thread is joined. Returns false at once when bind() has not succeeded.
    Engine& engine = *m_engine;
    if (!engine.acceptor.is_open())
        return false;
    engine.accept();
    std::vector<std::thread> threads;
    for (int i = 1; i < std::max(1, m_options.ioThreads); ++i)
        threads.emplace_back([&engine] { engine.io.run(); });
    engine.io.run();
    for (auto& thread : threads)
        thread.join();
    return true;
}

void HttpService::stop()
{
    // Callable from any thread; calls after the first have no effect.
    m_engine->stop();
}

namespace {

// The text of the earliest OpenSSL error still queued, and the queue emptied.
QString openSslError()
{
    // The earliest code is kept and the rest of the queue cleared, so stale errors do not reach
    // the next message.
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return QStringLiteral("unknown reason");
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return QString::fromLatin1(text);
}

QDateTime certificateTime(const ASN1_TIME* time)
{
    // UTC time of a certificate field; an invalid QDateTime when OpenSSL cannot convert it.
    std::tm parts{};
    if (ASN1_TIME_to_tm(time, &parts) != 1)
        return {};
    return QDateTime(QDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday),
                     QTime(parts.tm_hour, parts.tm_min, parts.tm_sec), Qt::UTC);
}

} // namespace

// Returns an empty string on success, otherwise a message. The engine's context is replaced only
// after every check passes, so a failed call changes nothing; summary, when given, receives the
// subject and expiry date.
QString HttpService::useTls(const QString& certificateFile, const QString& keyFile, QString* summary)
{
    // Unreadable files are told as such, before OpenSSL's less plain words about them.
    for (const QString& name : {certificateFile, keyFile}) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("cannot read %1: %2").arg(name, file.errorString());
    }
    // Clears errors queued by earlier OpenSSL calls so they are not reported as this one's.
    ERR_clear_error();
    net::ssl::context context(net::ssl::context::tls_server);
    SSL_CTX* native = context.native_handle();
    // TLS 1.2 and later only; no renegotiation (a client could make the server work for nothing
    // with it) and no compression.
    if (SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION) != 1)
        return QStringLiteral("TLS 1.2 is not available: %1").arg(openSslError());
    // With server preference, the server's cipher order wins over the client's.
    SSL_CTX_set_options(native, SSL_OP_NO_RENEGOTIATION | SSL_OP_NO_COMPRESSION | SSL_OP_CIPHER_SERVER_PREFERENCE);
    // An encrypted key would make OpenSSL ask for its password on the terminal: refuse it instead.
    SSL_CTX_set_default_passwd_cb(native, [](char*, int, int, void*) { return 0; });

    // The file may hold the certificate followed by its intermediates; OpenSSL sends the chain to
    // clients.
    if (SSL_CTX_use_certificate_chain_file(native, QFile::encodeName(certificateFile).constData()) != 1)
        return QStringLiteral("%1 holds no PEM certificate (%2)").arg(certificateFile, openSslError());
    if (SSL_CTX_use_PrivateKey_file(native, QFile::encodeName(keyFile).constData(), SSL_FILETYPE_PEM) != 1) {
        // A key from another pair is recognised from the queued error and told plainly. Any other
        // failure, an encrypted key refused by the callback included, reports OpenSSL's text.
        const unsigned long code = ERR_peek_error();
        if (ERR_GET_LIB(code) == ERR_LIB_X509 && ERR_GET_REASON(code) == X509_R_KEY_VALUES_MISMATCH) {
            ERR_clear_error();
            return QStringLiteral("the key in %1 does not belong to the certificate in %2")
                .arg(keyFile, certificateFile);
        }
        return QStringLiteral("%1 holds no unencrypted PEM private key (%2)").arg(keyFile, openSslError());
    }
    if (SSL_CTX_check_private_key(native) != 1)
        return QStringLiteral("the key in %1 does not belong to the certificate in %2").arg(keyFile, certificateFile);

    // Every client would refuse an expired certificate; better to say so here, once.
    X509* certificate = SSL_CTX_get0_certificate(native);
    const QDateTime notAfter = certificateTime(X509_get0_notAfter(certificate));
    // X509_cmp_current_time gives a negative value for a past time and 0 on an error, so an end
    // date that cannot be read is refused as well.
    if (X509_cmp_current_time(X509_get0_notAfter(certificate)) <= 0)
        return QStringLiteral("the certificate in %1 expired on %2")
            .arg(certificateFile, notAfter.toString(Qt::ISODate));
    if (summary) {
        char subject[512];
        X509_NAME_oneline(X509_get_subject_name(certificate), subject, sizeof subject);
        *summary = QStringLiteral("%1, valid until %2").arg(QString::fromUtf8(subject), notAfter.toString(Qt::ISODate));
    }
    m_engine->tls.emplace(std::move(context));
    return {};
}

HttpReply HttpService::answer(const HttpRequest& req) const
{
    // Matches exact methods and decoded paths; any other method, or a GET on a method path, ends
    // in a logged 404.
    if (req.method == "GET") {
        if (req.path == "/datasnap" || req.path == "/datasnap/") {
            // Describes the server as compact JSON: its name, version and every method name from
            // the table.
            QJsonArray methods;
            for (const QString& name : m_methods.names())
                methods.append(name);
            const QJsonObject who{{QStringLiteral("server"), QLatin1String(serverName)},
                                  {QStringLiteral("version"), QStringLiteral(VELMORA_SERVER_VERSION)},
                                  {QStringLiteral("methods"), methods}};
            return HttpReply{200, kJson, {}, QJsonDocument(who).toJson(QJsonDocument::Compact)};
        }
        if (req.path == "/ip.php")
            return HttpReply{200, "text/plain; charset=us-ascii", {}, req.remoteAddress.toLatin1()};
        if (req.path == "/exe/VelmoraSetup.exe") {
            try {
                // No installer gives a 404; a storage exception gives a 500, with the detail only
                // in the log.
                const auto installer = m_storage.currentInstaller();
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
        // The rest of the path after the prefix is taken as the method name.
        return callMethod(req, QString::fromUtf8(req.path.mid(kMethodPrefix.size())));
    }
    return errorReply(
        req, 404, QStringLiteral("NotFound"),
        QStringLiteral("Bilinmeyen adres: %1 %2").arg(QString::fromLatin1(req.method), QString::fromUtf8(req.path)));
}

HttpReply HttpService::callMethod(const HttpRequest& req, const QString& name) const
{
    // Wire decoding errors become a CallError inside the outer try, so they leave through the same
    // catch as method errors with the status CallError carries. Any other exception becomes a 500,
    // with the detail only in the log.
    try {
        QJsonArray params;
        try {
            params = wire::decodeRequest(req.body);
        } catch (const WireError& e) {
            throw CallError::badRequest(
                QStringLiteral("TServerMethods1.%1: istek okunamadı: %2").arg(name, e.message()));
        }
        // The session header's value goes to the method, empty when the header is absent.
        const MethodAnswer answer = m_methods.call(name, params, m_storage, req.remoteAddress,
                                                   QString::fromUtf8(req.header(velmora::wire::kSessionHeader)));
        // A stream answer is sent as raw bytes with its outputs encoded in a header; any other
        // answer is sent as the JSON encoding of the call answer.
        if (const auto* stream = std::get_if<StreamAnswer>(&answer))
            return HttpReply{200,
                             "application/octet-stream",
                             {{"X-Velmora-Outputs", wire::encodeOutputsHeader(stream->outputs)}},
                             stream->bytes};
        return HttpReply{200, kJson, {}, wire::encodeAnswer(std::get<CallAnswer>(answer))};
    } catch (const CallError& e) {
        return errorReply(req, e.status(), e.errorClass(), e.message());
    } catch (const std::exception& e) {
        return internalErrorReply(req, QString::fromUtf8(e.what()));
    }
}

} // namespace velmora::server
