/*
 * Fetches http and https addresses with the client that makeHttpClient builds. httpGet makes one
 * request and keeps a 200 body whole in memory. httpDownload loops over downloadOnce and follows
 * each redirect itself up to a fixed count. downloadOnce streams a 200 body to the caller's sink
 * and reports the status and headers of any other answer. parseAddress turns each URL into the
 * host, port and encoded path that the client needs.
 */
#include "http_get.h"

#include "http_client.h"
#include "server_connection.h"

#include <QUrl>

#include <httplib.h>

namespace velmora {

namespace {

// The limit is checked before each redirect is taken, so at most six requests are made before the
// seventh is refused.
constexpr int kMaxRedirects = 5;

struct HttpAddress {
    bool tls = false;
    std::string host;
    int port = 80;
    std::string path;
};

HttpAddress parseAddress(const QUrl& parsed)
{
    const bool tls = parsed.scheme() == QLatin1String("https");
    if (!parsed.isValid() || (!tls && parsed.scheme() != QLatin1String("http")) || parsed.host().isEmpty())
        throw RemoteError(RemoteError::Kind::Transport,
                          QStringLiteral("Geçersiz adres: %1").arg(parsed.toDisplayString()));
    QString path = parsed.path(QUrl::FullyEncoded);
    if (path.isEmpty())
        path = QStringLiteral("/");
    if (parsed.hasQuery())
        path += QLatin1Char('?') + parsed.query(QUrl::FullyEncoded);
    return {tls, parsed.host().toStdString(), parsed.port(tls ? 443 : 80), path.toStdString()};
}

QString failureText(const QString& url, httplib::Error error)
{
    if (error == httplib::Error::SSLServerVerification)
        return QStringLiteral("%1 alınamadı: sunucunun sertifikası doğrulanamadı").arg(url);
    return QStringLiteral("%1 alınamadı (%2)").arg(url, QString::fromStdString(httplib::to_string(error)));
}

// One GET, redirects not followed: a redirect comes back as its status and headers.
HttpDownload downloadOnce(const QUrl& url, std::chrono::milliseconds connectTimeout,
                          std::chrono::milliseconds readTimeout, const httplib::Headers& requestHeaders,
                          const std::function<bool(const char* data, qint64 size)>& sink,
                          const std::function<void(qint64 received, qint64 total)>& progress)
{
    const HttpAddress address = parseAddress(url);
    const auto client = makeHttpClient(address.tls, address.host, address.port);
    client->set_connection_timeout(connectTimeout);
    client->set_read_timeout(readTimeout);

    HttpDownload answer;
    const auto res = client->Get(
        address.path, requestHeaders,
        [&](const httplib::Response& response) {
            // This runs once the headers arrive and before any body, so status is already set when
            // the body and progress callbacks test it.
            answer.status = response.status;
            for (const auto& [name, value] : response.headers)
                answer.headers.append({QByteArray::fromStdString(name), QByteArray::fromStdString(value)});
            if (response.has_header("Content-Length"))
                answer.announcedLength =
                    QByteArray::fromStdString(response.get_header_value("Content-Length")).toLongLong();
            return true;
        },
        [&](const char* data, size_t length) {
            // The body of a non-200 answer, such as a redirect's, is read and dropped so it never
            // reaches the sink.
            if (answer.status != 200)
                return true;
            answer.received += static_cast<qint64>(length);
            // A false return from the sink stops the transfer, which the library then reports as
            // an error while status is already set.
            return sink(data, static_cast<qint64>(length));
        },
        [&](uint64_t current, uint64_t total) {
            if (progress && answer.status == 200)
                progress(static_cast<qint64>(current), static_cast<qint64>(total));
            return true;
        });
    if (!res) {
        const QString why = failureText(url.toDisplayString(), res.error());
        // Status 0 means no headers ever came, so there is no answer to return. Once headers came,
        // a broken body is reported through failure together with the bytes received so far.
        if (answer.status == 0)
            throw RemoteError(RemoteError::Kind::Transport, why);
        answer.failure = why;
        return answer;
    }
    answer.status = res->status;
    return answer;
}

} // namespace

QByteArray HttpDownload::header(const char* name) const
{
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

HttpDownload httpDownload(const QString& url, std::chrono::milliseconds connectTimeout,
                          std::chrono::milliseconds readTimeout, const QList<QPair<QByteArray, QByteArray>>& headers,
                          const std::function<bool(const char* data, qint64 size)>& sink,
                          const std::function<void(qint64 received, qint64 total)>& progress)
{
    httplib::Headers requestHeaders;
    for (const auto& [name, value] : headers)
        requestHeaders.emplace(name.toStdString(), value.toStdString());

    // Redirects are followed here rather than by the library, so that one from https to plain
    // http is refused instead of silently taken.
    QUrl current(url);
    for (int redirects = 0;; ++redirects) {
        HttpDownload answer = downloadOnce(current, connectTimeout, readTimeout, requestHeaders, sink, progress);
        const QByteArray location = answer.header("Location");
        // A non-3xx answer, a 304 or a 3xx without Location is the final answer and goes back as
        // it is.
        if (answer.status < 300 || answer.status >= 400 || answer.status == 304 || location.isEmpty())
            return answer;
        if (redirects == kMaxRedirects)
            throw RemoteError(RemoteError::Kind::Transport,
                              QStringLiteral("%1 alınamadı (çok fazla yönlendirme)").arg(url));
        // Location may be relative and is resolved against the current address; http to https is
        // allowed, and only the step down to plain http is refused.
        const QUrl next = current.resolved(QUrl::fromEncoded(location));
        if (current.scheme() == QLatin1String("https") && next.scheme() != QLatin1String("https"))
            throw RemoteError(
                RemoteError::Kind::Transport,
                QStringLiteral("%1 alınamadı: şifresiz bir adrese yönlendirdi (%2)").arg(url, next.toDisplayString()));
        current = next;
    }
}

// Unlike httpDownload, this is a single request with no redirect handling, so a 3xx answer throws
// like any other non-200 status, with that status attached.
QByteArray httpGet(const QString& url, std::chrono::milliseconds connectTimeout, std::chrono::milliseconds readTimeout)
{
    const HttpAddress address = parseAddress(QUrl(url));
    const auto client = makeHttpClient(address.tls, address.host, address.port);
    client->set_tcp_nodelay(true);
    client->set_connection_timeout(connectTimeout);
    client->set_read_timeout(readTimeout);
    const auto res = client->Get(address.path);
    if (!res)
        throw RemoteError(RemoteError::Kind::Transport, failureText(url, res.error()));
    if (res->status != 200)
        throw RemoteError(RemoteError::Kind::Transport,
                          QStringLiteral("%1 alınamadı (HTTP %2)").arg(url).arg(res->status), res->status);
    return QByteArray::fromStdString(res->body);
}

} // namespace velmora
