#include "storage.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QUrl>
#include <QUrlQuery>

namespace velmora::server {

namespace {

QString passwordless(const QUrl& url)
{
    return url.toDisplayString(QUrl::RemovePassword);
}

} // namespace

PostgresLocation PostgresLocation::parse(const QString& text)
{
    const QString usage = QStringLiteral("beklenen biçim: postgresql://kullanıcı:şifre@sunucu:port/veritabanı");
    // QUrl takes no "/" in a host name, so a percent-encoded socket folder is cut out first.
    static const QRegularExpression encodedHost(
        QStringLiteral("^(postgres(?:ql)?://(?:[^@/?#]*@)?)(%2[Ff][^:/?#]*)(.*)$"));
    QString rest = text.trimmed();
    PostgresLocation location;
    if (const auto match = encodedHost.match(rest); match.hasMatch()) {
        location.host = QUrl::fromPercentEncoding(match.captured(2).toUtf8());
        rest = match.captured(1) + match.captured(3);
    }
    const QUrl url(rest, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("postgresql") && url.scheme() != QLatin1String("postgres")))
        throw StorageError(QStringLiteral("Geçersiz veritabanı adresi (%1)").arg(usage));
    if (location.host.isEmpty())
        location.host = url.host();
    location.port = url.port(-1);
    location.user = url.userName();
    location.password = url.password();
    location.database = url.path().mid(1);
    if (location.database.isEmpty() || location.database.contains(QLatin1Char('/')))
        throw StorageError(
            QStringLiteral("Veritabanı adresinde veritabanı adı yok: %1 (%2)").arg(passwordless(url), usage));
    const auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    for (const auto& [key, value] : items) {
        if (key == QLatin1String("host"))
            location.host = value;
        else if (key == QLatin1String("port"))
            location.port = value.toInt();
        else if (key == QLatin1String("user"))
            location.user = value;
        else if (key == QLatin1String("password"))
            location.password = value;
        else if (key == QLatin1String("dbname"))
            location.database = value;
        else if (!key.isEmpty() && !value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char(' ')))
            location.options << key + QLatin1Char('=') + value;
        else
            throw StorageError(QStringLiteral("Veritabanı adresinde geçersiz seçenek: %1").arg(key));
    }
    return location;
}

QString PostgresLocation::display() const
{
    QUrl url;
    url.setScheme(QStringLiteral("postgresql"));
    url.setUserName(user);
    if (!host.startsWith(QLatin1Char('/')))
        url.setHost(host);
    url.setPort(port);
    url.setPath(QLatin1Char('/') + database);
    QString text = url.toDisplayString();
    if (host.startsWith(QLatin1Char('/')))
        text += QStringLiteral(" (soket klasörü %1)").arg(host);
    return text;
}

QString PostgresLocation::url() const
{
    QUrl url;
    url.setScheme(QStringLiteral("postgresql"));
    url.setUserName(user);
    url.setPassword(password);
    url.setPath(QLatin1Char('/') + database);
    QUrlQuery query;
    if (!host.isEmpty())
        query.addQueryItem(QStringLiteral("host"), host);
    if (port > 0)
        query.addQueryItem(QStringLiteral("port"), QString::number(port));
    for (const QString& option : options)
        query.addQueryItem(option.section(QLatin1Char('='), 0, 0), option.section(QLatin1Char('='), 1));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

QSqlDatabase openPostgres(const QString& connectionName, const PostgresLocation& location)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        throw StorageError(QStringLiteral("PostgreSQL sürücüsü (QPSQL) yüklü değil; Debian'da libqt6sql6-psql "
                                          "paketi kurulmalı. Yüklü sürücüler: %1")
                               .arg(QSqlDatabase::drivers().join(QStringLiteral(", "))));
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
        if (!location.host.isEmpty())
            db.setHostName(location.host);
        if (location.port > 0)
            db.setPort(location.port);
        db.setUserName(location.user);
        db.setPassword(location.password);
        db.setDatabaseName(location.database);
        QStringList options = location.options;
        // An unreachable server fails within seconds, not libpq's default of waiting for ever.
        if (options.filter(QRegularExpression(QStringLiteral("^connect_timeout="))).isEmpty())
            options << QStringLiteral("connect_timeout=10");
        db.setConnectOptions(options.join(QLatin1Char(';')));
        if (db.isValid() && db.open())
            return db;
        error = db.isValid() ? db.lastError().text() : QStringLiteral("QPSQL sürücüsü yüklenemedi");
    }
    QSqlDatabase::removeDatabase(connectionName);
    throw StorageError(
        QStringLiteral("PostgreSQL veritabanına bağlanılamadı (%1): %2").arg(location.display(), error.trimmed()));
}

} // namespace velmora::server
