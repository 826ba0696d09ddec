/*
 * Helpers behind ServerTest: a session record built by hand, and starting, connecting to, logging
 * in to and stopping the server on the test's database.
 */
#include "server_test.h"

TSonucBilgisi sessionRecord(const QString& computer, qint32 user, qint32 type, qint32 account)
{
    TSonucBilgisi s;
    s.FVarmi = true;
    s.FBILGISAYARID = computer;
    s.FSirano = user;
    s.FMusteriTipi = type;
    s.FAKTIF = 1;
    s.FCARINO = account;
    return s;
}

bool ServerTest::start(const QStringList& arguments)
{
    // Each call makes a new ServerProcess; destroying the one made before ends it if it still
    // runs.
    server = std::make_unique<ServerProcess>(database);
    return server->start(arguments);
}

std::unique_ptr<velmora::ServerConnection> ServerTest::connect() const
{
    auto connection = std::make_unique<velmora::ServerConnection>(QStringLiteral("127.0.0.1"), server->port());
    connection->open();
    return connection;
}

TSonucBilgisi ServerTest::logIn(const QString& computer, const QString& name, const QString& password)
{
    auto connection = connect();
    const TSonucBilgisi record = oturumAc(*connection, computer, name, password);
    sessions[computer] = std::move(connection);
    return record;
}

bool ServerTest::stop()
{
    sessions.clear();
    // True when there is no server, when it never reported a port, or after a clean stop.
    return !server || server->port() <= 0 || server->stop();
}
