#include "server/db/storage.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using velmora::server::PostgresLocation;
using velmora::server::StorageError;

// The --database URL as the server reads it, and what the server says when it cannot use it.
class TestDatabaseOption : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void refused_data();
    void refused();
    void urlReadsBackTheSame();
    void serverExitsWithTheReason_data();
    void serverExitsWithTheReason();
};

void TestDatabaseOption::parse_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QStringList>("options");

    QTest::newRow("tcp") << "postgresql://velmora:secret@db.example:5433/velmora"
                         << "db.example" << 5433 << "velmora"
                         << "secret"
                         << "velmora" << QStringList();
    QTest::newRow("encoded password") << "postgres://u:p%40ss%2Fw@10.0.0.7/v"
                                      << "10.0.0.7" << -1 << "u"
                                      << "p@ss/w"
                                      << "v" << QStringList();
    QTest::newRow("socket folder encoded") << "postgresql://postgres@%2Ftmp%2Fpg%20sock/velmora"
                                           << "/tmp/pg sock" << -1 << "postgres"
                                           << ""
                                           << "velmora" << QStringList();
    QTest::newRow("socket folder encoded with port") << "postgresql://postgres@%2ftmp%2fsock:5999/velmora"
                                                     << "/tmp/sock" << 5999 << "postgres"
                                                     << ""
                                                     << "velmora" << QStringList();
    QTest::newRow("socket folder as host item") << "postgresql://postgres@/velmora?host=/var/run/postgresql"
                                                << "/var/run/postgresql" << -1 << "postgres"
                                                << ""
                                                << "velmora" << QStringList();
    QTest::newRow("client options") << "postgresql://u@h/d?sslmode=require&connect_timeout=3"
                                    << "h" << -1 << "u"
                                    << ""
                                    << "d" << QStringList{"sslmode=require", "connect_timeout=3"};
    QTest::newRow("defaults") << "postgresql:///velmora"
                              << "" << -1 << ""
                              << ""
                              << "velmora" << QStringList();
}

void TestDatabaseOption::parse()
{
    QFETCH(QString, url);
    const PostgresLocation location = PostgresLocation::parse(url);
    QTEST(location.host, "host");
    QTEST(location.port, "port");
    QTEST(location.user, "user");
    QTEST(location.password, "password");
    QTEST(location.database, "database");
    QTEST(location.options, "options");
    QVERIFY(!location.display().contains(QStringLiteral("secret")));
}

void TestDatabaseOption::refused_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("other scheme") << "mysql://u:p@h/d";
    QTest::newRow("no database") << "postgresql://u:p@h";
    QTest::newRow("folder path") << "postgresql://u@h/a/b";
    QTest::newRow("not a url") << "/var/lib/velmora";
    // A value that would end the option in the client library's connection string.
    QTest::newRow("option with a blank") << "postgresql://u@h/d?sslmode=require%20host%3Devil";
}

void TestDatabaseOption::refused()
{
    QFETCH(QString, url);
    QVERIFY_THROWS_EXCEPTION(StorageError, PostgresLocation::parse(url));
}

void TestDatabaseOption::urlReadsBackTheSame()
{
    const PostgresLocation location =
        PostgresLocation::parse(QStringLiteral("postgresql://u:p%40ss@%2Ftmp%2Fsock:5444/velmora?sslmode=disable"));
    const PostgresLocation again = PostgresLocation::parse(location.url());
    QCOMPARE(again.host, location.host);
    QCOMPARE(again.port, location.port);
    QCOMPARE(again.user, location.user);
    QCOMPARE(again.password, location.password);
    QCOMPARE(again.database, location.database);
    QCOMPARE(again.options, location.options);
}

void TestDatabaseOption::serverExitsWithTheReason_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTemporaryDir nowhere;
    QTest::newRow("no server at the socket")
        << QStringList{"--database", "postgresql://postgres@/velmora?host=" + nowhere.path() + "/none"}
        << "PostgreSQL veritabanına bağlanılamadı";
    QTest::newRow("bad url") << QStringList{"--database", "postgresql://h"} << "veritabanı adı yok";
    QTest::newRow("both kinds") << QStringList{"--data", "/tmp/x", "--database", "postgresql://h/d"}
                                << "--data and --database exclude each other";
    for (const char* proxy : {"proxy.example", "10.0.0.0/33", "10.0.0.1/", "2001:db8::/129"})
        QTest::newRow(qPrintable(QStringLiteral("trusted proxy %1").arg(QLatin1String(proxy))))
            << QStringList{"--data", nowhere.path(), "--trusted-proxy", "127.0.0.1", "--trusted-proxy", proxy}
            << QStringLiteral("--trusted-proxy must be an address or a network such as 10.0.0.0/8, not %1")
                   .arg(QLatin1String(proxy));
}

void TestDatabaseOption::serverExitsWithTheReason()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QProcess server;
    server.start(qEnvironmentVariable("VELMORA_SERVER_BIN"), QStringList{"--port", "0"} + arguments);
    QVERIFY(server.waitForFinished(20000));
    const QString errors = QString::fromUtf8(server.readAllStandardError());
    QCOMPARE(server.exitStatus(), QProcess::NormalExit);
    QCOMPARE(server.exitCode(), 1);
    QVERIFY2(errors.contains(message), qPrintable(errors));
    QVERIFY(!QString::fromUtf8(server.readAllStandardOutput()).contains(QStringLiteral("listening on")));
}

QTEST_GUILESS_MAIN(TestDatabaseOption)
#include "test_database_option.moc"
