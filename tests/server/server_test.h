#pragma once

#include "server_process.h"

#include "server/db/storage.h"

#include "platform/server_connection.h"
#include "records/kayitlar.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>

// A session record with the fields the server checks of the caller: his computer, user number,
// user type (1, 2 representatives, 3, 4 dealers) and account; active and found.
TSonucBilgisi sessionRecord(const QString& computer, qint32 user, qint32 type, qint32 account);
inline TSonucBilgisi dealerRecord(const QString& computer, qint32 user, qint32 account)
{
    return sessionRecord(computer, user, 3, account);
}

// What a server test sets up: its database with a Storage on it for filling and checking, the
// velmora-server serving it, and a logged-in connection for each computer a test calls from.
struct ServerTest {
    TestDatabase database;
    std::unique_ptr<velmora::server::Storage> storage;
    std::unique_ptr<ServerProcess> server;
    std::map<QString, std::unique_ptr<velmora::ServerConnection>> sessions;

    // Starts the server on the database with `arguments`; false with the reason in errorText().
    bool start(const QStringList& arguments = {});
    QString errorText() const { return server ? server->errorText() : database.errorText(); }
    // A new open connection to the server, not logged in.
    std::unique_ptr<velmora::ServerConnection> connect() const;
    // Logs in as the user `name` of `computer` on a connection kept for that computer; the record.
    TSonucBilgisi logIn(const QString& computer, const QString& name, const QString& password);
    // The connection logged in from `computer`.
    velmora::ServerConnection& as(const QString& computer) { return *sessions.at(computer); }
    // Ends the sessions' connections and the server (SIGTERM); true when it ended with exit code 0
    // or never ran.
    bool stop();
};

// In initTestCase: opens the test's storage, or skips the test where its database is not there.
#define VELMORA_OPEN_SERVER_TEST(test)                                                                                 \
    do {                                                                                                               \
        VELMORA_REQUIRE_DATABASE((test).database);                                                                     \
        (test).storage = (test).database.openStorage();                                                                \
    } while (false)
