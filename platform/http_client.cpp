/*
 * Turns a configured server address into a TLS flag and a host name, and builds a library client
 * for a host and port. The client is plain for HTTP. For HTTPS it is a TLS client that verifies
 * the server's certificate, requires at least TLS 1.2, and can take an extra CA file named in the
 * environment.
 */
#include "http_client.h"

#include "server_connection.h"

#include <QFile>

#include <httplib.h>

namespace velmora {

ServerAddress parseServerAddress(const QString& address)
{
    QString rest = address.trimmed();
    ServerAddress parsed;
    const qsizetype scheme = rest.indexOf(QLatin1String("://"));
    if (scheme >= 0) {
        const QString name = rest.left(scheme).toLower();
        if (name == QLatin1String("https"))
            parsed.tls = true;
        else if (name != QLatin1String("http"))
            throw RemoteError(RemoteError::Kind::Transport,
                              QStringLiteral("Sunucu adresi http:// ya da https:// ile başlamalı: %1").arg(address));
        rest = rest.mid(scheme + 3);
    }
    while (rest.endsWith(QLatin1Char('/')))
        rest.chop(1);
    if (rest.isEmpty() || rest.contains(QLatin1Char('/')))
        throw RemoteError(RemoteError::Kind::Transport, QStringLiteral("Geçersiz sunucu adresi: %1").arg(address));
    // An IPv6 address in brackets, as a URL writes it.
    if (rest.startsWith(QLatin1Char('[')) && rest.endsWith(QLatin1Char(']')))
        rest = rest.mid(1, rest.size() - 2);
    parsed.host = rest.toStdString();
    return parsed;
}

std::unique_ptr<httplib::ClientImpl> makeHttpClient(bool tls, const std::string& host, int port)
{
    if (!tls)
        return std::make_unique<httplib::ClientImpl>(host, port);
    const QString caFile = qEnvironmentVariable(caFileVariable);
    if (!caFile.isEmpty()) {
        // The file is opened only to fail early with a readable reason; the library is given the
        // path itself further down.
        QFile file(caFile);
        if (!file.open(QIODevice::ReadOnly))
            throw RemoteError(RemoteError::Kind::Transport,
                              QStringLiteral("Sertifika dosyası %1 okunamadı: %2").arg(caFile, file.errorString()));
    }
    auto client = std::make_unique<httplib::SSLClient>(host, port);
    if (!client->is_valid())
        throw RemoteError(RemoteError::Kind::Transport, QStringLiteral("TLS kurulamadı"));
    SSL_CTX_set_min_proto_version(client->ssl_context(), TLS1_2_VERSION);
    client->enable_server_certificate_verification(true);
    if (!caFile.isEmpty())
        client->set_ca_cert_path(QFile::encodeName(caFile).toStdString());
    return client;
}

} // namespace velmora
