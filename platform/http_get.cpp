#include "http_get.h"

#include "server_connection.h"

#include <QUrl>

#include <httplib.h>

namespace velmora {

namespace {

struct HttpAddress {
    std::string host;
    int port = 80;
    std::string path;
};

HttpAddress parseAddress(const QString& url)
{
    const QUrl parsed(url);
    if (!parsed.isValid() || parsed.scheme() != QLatin1String("http") || parsed.host().isEmpty())
        throw RemoteError(RemoteError::Kind::Transport, QStringLiteral("Geçersiz adres: %1").arg(url));
    QString path = parsed.path(QUrl::FullyEncoded);
    if (path.isEmpty())
        path = QStringLiteral("/");
    if (parsed.hasQuery())
        path += QLatin1Char('?') + parsed.query(QUrl::FullyEncoded);
    return {parsed.host().toStdString(), parsed.port(80), path.toStdString()};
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
    const HttpAddress address = parseAddress(url);
    httplib::Client client(address.host, address.port);
    client.set_connection_timeout(connectTimeout);
    client.set_read_timeout(readTimeout);
    client.set_follow_location(true);
    httplib::Headers requestHeaders;
    for (const auto& [name, value] : headers)
        requestHeaders.emplace(name.toStdString(), value.toStdString());

    HttpDownload answer;
    const auto res = client.Get(
        address.path, requestHeaders,
        [&](const httplib::Response& response) {
            answer.status = response.status;
            for (const auto& [name, value] : response.headers)
                answer.headers.append({QByteArray::fromStdString(name), QByteArray::fromStdString(value)});
            if (response.has_header("Content-Length"))
                answer.announcedLength =
                    QByteArray::fromStdString(response.get_header_value("Content-Length")).toLongLong();
            return true;
        },
        [&](const char* data, size_t length) {
            if (answer.status != 200)
                return true;
            answer.received += static_cast<qint64>(length);
            return sink(data, static_cast<qint64>(length));
        },
        [&](uint64_t current, uint64_t total) {
            if (progress && answer.status == 200)
                progress(static_cast<qint64>(current), static_cast<qint64>(total));
            return true;
        });
    if (!res) {
        const QString why =
            QStringLiteral("%1 alınamadı (%2)").arg(url, QString::fromStdString(httplib::to_string(res.error())));
        if (answer.status == 0)
            throw RemoteError(RemoteError::Kind::Transport, why);
        answer.failure = why;
        return answer;
    }
    answer.status = res->status;
    return answer;
}

QByteArray httpGet(const QString& url, std::chrono::milliseconds connectTimeout, std::chrono::milliseconds readTimeout)
{
    const HttpAddress address = parseAddress(url);
    httplib::Client client(address.host, address.port);
    client.set_tcp_nodelay(true);
    client.set_connection_timeout(connectTimeout);
    client.set_read_timeout(readTimeout);
    const auto res = client.Get(address.path);
    if (!res)
        throw RemoteError(
            RemoteError::Kind::Transport,
            QStringLiteral("%1 alınamadı (%2)").arg(url, QString::fromStdString(httplib::to_string(res.error()))));
    if (res->status != 200)
        throw RemoteError(RemoteError::Kind::Transport,
                          QStringLiteral("%1 alınamadı (HTTP %2)").arg(url).arg(res->status), res->status);
    return QByteArray::fromStdString(res->body);
}

} // namespace velmora
