/*
 * Talks to the server over HTTP through a ServerConnection that keeps the host, port, context
 * path, time-outs and session token. open() must succeed before call, callBody or callStream,
 * which throw otherwise. It probes the context path once and keeps a keep-alive client for the
 * posts that follow. callStream instead runs its request on a worker thread that fills a bounded
 * buffer in a shared Transfer, which a RemoteStream drains through QIODevice reads. Failures
 * surface as RemoteError of kind Transport, Server or Malformed.
 */
#include "server_connection.h"

#include "http_client.h"

#include <httplib.h>

#include <charconv>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace velmora {

namespace {

// When the buffer holds this much, the receiving thread waits for the reader. The check comes
// before an append, so the buffer can pass the limit by one received piece.
constexpr size_t kStreamBufferLimit = 4 * 1024 * 1024;

QString transportText(httplib::Error error)
{
    if (error == httplib::Error::SSLServerVerification)
        return QStringLiteral("Sunucunun sertifikası doğrulanamadı; bağlantı kurulmadı (%1)")
            .arg(QString::fromStdString(httplib::to_string(error)));
    return QStringLiteral("Sunucuya bağlanılamadı (%1)").arg(QString::fromStdString(httplib::to_string(error)));
}

void configure(httplib::ClientImpl& client, const ServerConnection::Timeouts& timeouts)
{
    client.set_tcp_nodelay(true);
    client.set_keep_alive(true);
    client.set_connection_timeout(timeouts.connect);
    client.set_read_timeout(timeouts.read);
    client.set_write_timeout(timeouts.write);
}

std::unique_ptr<httplib::ClientImpl> makeClient(const QString& host, int port,
                                                const ServerConnection::Timeouts& timeouts)
{
    const ServerAddress address = parseServerAddress(host);
    auto client = makeHttpClient(address.tls, address.host, port);
    configure(*client, timeouts);
    return client;
}

[[noreturn]] void throwErrorAnswer(int status, const QByteArray& body)
{
    // An error body that decodes gives a Server error with the server's own message; anything else
    // is Malformed. Both keep the HTTP status.
    if (const auto error = wire::decodeError(body))
        throw RemoteError(RemoteError::Kind::Server, error->message, status);
    throw RemoteError(RemoteError::Kind::Malformed,
                      QStringLiteral("Sunucu beklenmeyen bir cevap verdi (HTTP %1)").arg(status), status);
}

} // namespace

RemoteError::RemoteError(Kind kind, const QString& message, int httpStatus)
    : std::runtime_error(message.toStdString())
    , m_kind(kind)
    , m_status(httpStatus)
{
}

ServerConnection::ServerConnection() = default;

ServerConnection::ServerConnection(const QString& host, int port, const QString& context)
    : m_host(host)
    , m_port(port)
    , m_context(context)
{
}

ServerConnection::~ServerConnection() = default;

void ServerConnection::open()
{
    // Calling open again while a client exists does nothing. The client is stored only after the
    // probe GET of the context path answers 200, so a failed open leaves the connection closed.
    if (m_client)
        return;
    auto client = makeClient(m_host, m_port, m_timeouts);
    const auto res = client->Get(("/" + m_context).toStdString());
    if (!res)
        throw RemoteError(RemoteError::Kind::Transport, transportText(res.error()));
    if (res->status != 200)
        throw RemoteError(RemoteError::Kind::Transport,
                          QStringLiteral("Sunucu bağlantıyı kabul etmedi (HTTP %1)").arg(res->status), res->status);
    m_client = std::move(client);
}

void ServerConnection::close()
{
    m_client.reset();
}

std::unique_ptr<ServerConnection> ServerConnection::clone() const
{
    // The copy gets the settings and the session token but no client, so it must be opened on its
    // own before use.
    auto copy = std::make_unique<ServerConnection>(m_host, m_port, m_context);
    copy->m_timeouts = m_timeouts;
    copy->m_sessionToken = m_sessionToken;
    return copy;
}

QString ServerConnection::methodPath(const QString& method) const
{
    return QLatin1Char('/') + m_context + QLatin1String(wire::kMethodClass) + method;
}

void ServerConnection::requireOpen(const QString& method) const
{
    if (!m_client)
        throw RemoteError(RemoteError::Kind::Transport, QStringLiteral("Bağlantı açık değil (%1)").arg(method));
}

CallAnswer ServerConnection::call(const QString& method, const QJsonArray& params)
{
    const QByteArray body = QByteArray::fromStdString(callBody(method, params));
    try {
        return wire::decodeAnswer(body);
    } catch (const WireError& e) {
        // The HTTP exchange itself succeeded, so a body that cannot be decoded is reported as
        // Malformed with status 200.
        throw RemoteError(RemoteError::Kind::Malformed, e.message(), 200);
    }
}

std::string ServerConnection::callBody(const QString& method, const QJsonArray& params)
{
    requireOpen(method);
    httplib::Headers headers;
    if (!m_sessionToken.isEmpty())
        headers.emplace(wire::kSessionHeader, m_sessionToken.toStdString());
    auto res = m_client->Post(methodPath(method).toStdString(), headers, wire::encodeRequest(params).toStdString(),
                              "application/json");
    if (!res)
        throw RemoteError(RemoteError::Kind::Transport, transportText(res.error()));
    if (res->status != 200)
        throwErrorAnswer(res->status, QByteArray::fromStdString(res->body));
    return std::move(res->body);
}

// State shared between the thread that receives a stream and the stream that hands it out.
struct RemoteStream::Transfer {
    std::mutex mutex;
    std::condition_variable changed;
    QByteArray buffer;
    bool headersReady = false;
    bool done = false;
    bool cancelled = false;
    int status = 0;
    std::string outputsHeader;
    qint64 contentLength = -1;
    QString failure;
    std::thread thread;

    // Sets cancelled and wakes every waiter, so a receiving thread blocked on a full buffer
    // returns false and aborts its request; it then joins that thread. A second call finds the
    // thread no longer joinable.
    void stop()
    {
        {
            std::lock_guard lock(mutex);
            cancelled = true;
        }
        changed.notify_all();
        if (thread.joinable())
            thread.join();
    }
};

std::unique_ptr<RemoteStream> ServerConnection::callStream(const QString& method, const QJsonArray& params,
                                                           QJsonArray* outputs)
{
    requireOpen(method);
    // The Transfer is shared with the thread, so it lives until both this side and the thread have
    // let go of it.
    auto transfer = std::make_shared<RemoteStream::Transfer>();
    const std::string path = methodPath(method).toStdString();
    const std::string body = wire::encodeRequest(params).toStdString();

    // The thread gets copies of the host, port, time-outs and token and builds its own client, so
    // it never touches this connection or its client.
    transfer->thread = std::thread([transfer, path, body, host = m_host, port = m_port, timeouts = m_timeouts,
                                    token = m_sessionToken.toStdString()] {
        // Nothing may leave this thread: a failure ends the transfer with its text.
        try {
            auto client = makeClient(host, port, timeouts);
            httplib::Request req;
            req.method = "POST";
            req.path = path;
            req.body = body;
            req.set_header("Content-Type", "application/json");
            if (!token.empty())
                req.set_header(wire::kSessionHeader, token);
            req.response_handler = [&](const httplib::Response& response) {
                std::lock_guard lock(transfer->mutex);
                transfer->status = response.status;
                transfer->outputsHeader = response.get_header_value("X-Velmora-Outputs");
                // A length that is not a plain number stays unknown, which the caller reports.
                if (response.has_header("Content-Length")) {
                    const std::string text = response.get_header_value("Content-Length");
                    qint64 length = -1;
                    // The whole text must parse as a non-negative number: "123" gives 123, while
                    // "12a" or "-5" leave the length at -1.
                    const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), length);
                    if (fault == std::errc() && end == text.data() + text.size() && length >= 0)
                        transfer->contentLength = length;
                }
                transfer->headersReady = true;
                transfer->changed.notify_all();
                return true;
            };
            req.content_receiver = [&](const char* data, size_t length, uint64_t, uint64_t) {
                std::unique_lock lock(transfer->mutex);
                // Blocks while the buffer is full, until the reader frees room or the stream is
                // stopped; a false return makes the library abort the request.
                transfer->changed.wait(lock, [&] {
                    return transfer->cancelled || static_cast<size_t>(transfer->buffer.size()) < kStreamBufferLimit;
                });
                if (transfer->cancelled)
                    return false;
                transfer->buffer.append(data, static_cast<qsizetype>(length));
                transfer->changed.notify_all();
                return true;
            };
            httplib::Response res;
            httplib::Error error = httplib::Error::Success;
            client->send(req, res, error);
            std::lock_guard lock(transfer->mutex);
            // An error caused by stop() is not recorded, since the reader asked for it.
            if (error != httplib::Error::Success && !transfer->cancelled)
                transfer->failure = transportText(error);
            transfer->done = true;
            transfer->changed.notify_all();
        } catch (const std::exception& e) {
            std::lock_guard lock(transfer->mutex);
            // Exceptions such as a RemoteError from makeClient become the failure text, and done
            // is still set so the waiters see the end.
            transfer->failure = QString::fromUtf8(e.what());
            transfer->done = true;
            transfer->changed.notify_all();
        }
    });

    std::unique_lock lock(transfer->mutex);
    // Waits until the headers arrive or the thread ends without them. In the second case the
    // thread's failure text is used, or the generic Unknown text if it left none.
    transfer->changed.wait(lock, [&] { return transfer->headersReady || transfer->done; });
    if (!transfer->headersReady) {
        const QString failure = transfer->failure;
        lock.unlock();
        transfer->stop();
        throw RemoteError(RemoteError::Kind::Transport,
                          failure.isEmpty() ? transportText(httplib::Error::Unknown) : failure);
    }
    if (transfer->status != 200) {
        // For an error status the whole body is awaited, since the receiver puts it in the same
        // buffer and it is the error body to decode.
        transfer->changed.wait(lock, [&] { return transfer->done; });
        const int status = transfer->status;
        const QByteArray errorBody = transfer->buffer;
        lock.unlock();
        transfer->stop();
        throwErrorAnswer(status, errorBody);
    }
    const QByteArray header = QByteArray::fromStdString(transfer->outputsHeader);
    const qint64 length = transfer->contentLength;
    lock.unlock();
    try {
        // A stream without a usable Content-Length is refused inside this try, so it too stops the
        // thread and is reported as Malformed.
        if (length < 0)
            throw WireError(QStringLiteral("Sunucu cevabı okunamadı: akışın uzunluğu yok"));
        const QJsonArray decoded = header.isEmpty() ? QJsonArray() : wire::decodeOutputsHeader(header);
        if (outputs)
            *outputs = decoded;
    } catch (const WireError& e) {
        transfer->stop();
        throw RemoteError(RemoteError::Kind::Malformed, e.message(), 200);
    }
    return std::unique_ptr<RemoteStream>(new RemoteStream(std::move(transfer), length));
}

RemoteStream::RemoteStream(std::shared_ptr<Transfer> transfer, qint64 size)
    : m_transfer(std::move(transfer))
    , m_size(size)
{
    QIODevice::open(QIODevice::ReadOnly);
}

RemoteStream::~RemoteStream()
{
    // Cancels a transfer that is still running and joins its thread, so no receiving thread
    // outlives the stream.
    m_transfer->stop();
}

qint64 RemoteStream::bytesAvailable() const
{
    std::lock_guard lock(m_transfer->mutex);
    return m_transfer->buffer.size() + QIODevice::bytesAvailable();
}

bool RemoteStream::atEnd() const
{
    // m_read counts bytes taken from the transfer, and some of them may still wait in QIODevice's
    // own buffer, so both must be used up.
    return m_read >= m_size && QIODevice::bytesAvailable() == 0;
}

qint64 RemoteStream::readData(char* data, qint64 maxSize)
{
    if (m_read >= m_size)
        return -1;
    std::unique_lock lock(m_transfer->mutex);
    // Waits for data or for the thread to end. An empty buffer after the end means the body broke
    // off. With m_size 1000 and m_read 600, for example, the text reports 400 bytes missing,
    // unless the thread left its own failure.
    m_transfer->changed.wait(lock, [&] { return !m_transfer->buffer.isEmpty() || m_transfer->done; });
    if (m_transfer->buffer.isEmpty()) {
        setErrorString(m_transfer->failure.isEmpty()
                           ? QStringLiteral("Sunucu akışı %1 bayt eksik gönderdi").arg(m_size - m_read)
                           : m_transfer->failure);
        return -1;
    }
    // Never hands out more than the announced length, so bytes beyond it are never returned.
    const qint64 count = std::min<qint64>({maxSize, m_transfer->buffer.size(), m_size - m_read});
    memcpy(data, m_transfer->buffer.constData(), static_cast<size_t>(count));
    m_transfer->buffer.remove(0, count);
    m_read += count;
    m_transfer->changed.notify_all();
    return count;
}

QByteArray RemoteStream::readAllOrThrow()
{
    QByteArray all;
    all.reserve(static_cast<qsizetype>(m_size));
    char chunk[64 * 1024];
    while (!atEnd()) {
        const qint64 n = read(chunk, sizeof chunk);
        // A -1 from read carries the text that readData set through setErrorString.
        if (n < 0)
            throw RemoteError(RemoteError::Kind::Transport, errorString());
        all.append(chunk, static_cast<qsizetype>(n));
    }
    return all;
}

} // namespace velmora
