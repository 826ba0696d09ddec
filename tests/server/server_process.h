#pragma once

#include "server/db/storage.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// Which engine a test database is on; by default the one VELMORA_TEST_BACKEND names.
enum class TestBackend {
    FromEnvironment,
    SQLite,
    PostgreSQL,
};

// The database of one server test: a temporary SQLite folder, or, when the test runs on PostgreSQL
// (VELMORA_TEST_BACKEND=postgresql), a fresh database made through the maintenance database whose
// URL VELMORA_TEST_POSTGRES holds, dropped again when the fixture ends.
class TestDatabase {
public:
    explicit TestDatabase(TestBackend backend = TestBackend::FromEnvironment);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    // The test asks for PostgreSQL.
    static bool postgresWanted();
    // PostgreSQL is asked for but VELMORA_TEST_POSTGRES is not set: the test skips.
    bool skipped() const { return m_skipped; }
    bool isValid() const { return m_error.isEmpty() && !m_skipped; }
    QString errorText() const { return m_error; }
    bool postgres() const { return m_postgres; }

    QString folder() const { return m_dir.path(); }
    // The server's options for this database: --data <folder> or --database <url>.
    QStringList serverArguments() const;
    // A Storage on this database, as the server opens it.
    std::unique_ptr<velmora::server::Storage> openStorage() const;
    // PostgreSQL: ends every other session on this database, as a restart of the database
    // server would; returns how many were ended, -1 on failure.
    int dropConnections();

private:
    QTemporaryDir m_dir;
    bool m_postgres = false;
    bool m_skipped = false;
    QString m_error;
    velmora::server::PostgresLocation m_maintenance;
    velmora::server::PostgresLocation m_location;
    QString m_maintenanceConnection;
};

// Skips the test function (or, in initTestCase, the whole test) when the database is not there.
#define VELMORA_REQUIRE_DATABASE(database)                                                                             \
    do {                                                                                                               \
        if ((database).skipped())                                                                                      \
            QSKIP("PostgreSQL variant: VELMORA_TEST_POSTGRES holds no maintenance database URL");                      \
        QVERIFY2((database).isValid(), qPrintable((database).errorText()));                                            \
    } while (false)

// The built velmora-server (path in VELMORA_SERVER_BIN) serving a database on a free loopback
// port. Stops it with SIGTERM when destroyed.
class ServerProcess {
public:
    explicit ServerProcess(const QString& dataDir);
    explicit ServerProcess(const TestDatabase& database);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Starts the server with --port 0, the database options and `extraArguments`, and waits for
    // its "listening on" line. On failure returns false with the reason in errorText().
    bool start(const QStringList& extraArguments = {});
    // After kill() or stop(): starts it again on the port it had, with the same arguments, as a
    // proxy in front of it expects.
    bool restart();
    // SIGTERM, then waits; true when the server ended by itself with exit code 0.
    bool stop();
    // SIGKILL, as a crash or a power cut would end it; waits until it is gone.
    void kill();

    // The server's log (standard error) comes with its output lines; call before start().
    void mergeLogIntoOutput();

    int port() const { return m_port; }
    qint64 pid() const { return m_process.processId(); }
    QStringList outputLines() const { return m_lines; }
    // Every line the server printed so far, also those after its "listening on" line.
    QStringList readOutput();
    QString errorText() const { return m_error; }

private:
    void prepare();
    bool launch(int port);

    QStringList m_databaseArguments;
    QStringList m_extraArguments;
    QProcess m_process;
    QStringList m_lines;
    QString m_error;
    int m_port = 0;
};

// A test database filled by `fill` and the velmora-server serving it, as the end-to-end tests use
// them; on PostgreSQL when VELMORA_TEST_BACKEND asks for it.
class FixtureServer {
public:
    explicit FixtureServer(const std::function<void(velmora::server::Storage&)>& fill);
    ~FixtureServer();
    FixtureServer(const FixtureServer&) = delete;
    FixtureServer& operator=(const FixtureServer&) = delete;

    // False with the reason in errorText(); skipped() when PostgreSQL is asked for but not there.
    bool isRunning() const { return m_running; }
    bool skipped() const { return m_database.skipped(); }
    int port() const { return m_process.port(); }
    QString errorText() const { return m_error; }
    // A connection to the database while the server runs (for checks and changes).
    velmora::server::Storage& storage();
    // Ends the server (SIGTERM), as when it goes away under the client.
    bool stop();

private:
    TestDatabase m_database;
    ServerProcess m_process;
    std::unique_ptr<velmora::server::Storage> m_storage;
    bool m_running = false;
    QString m_error;
};

// Skips the test (PostgreSQL asked for but not there) or fails it when the fixture server did not
// start.
#define VELMORA_REQUIRE_SERVER(server)                                                                                 \
    do {                                                                                                               \
        if ((server)->skipped())                                                                                       \
            QSKIP("PostgreSQL variant: VELMORA_TEST_POSTGRES holds no maintenance database URL");                      \
        QVERIFY2((server)->isRunning(), qPrintable((server)->errorText()));                                            \
    } while (false)

namespace velmora {
class ServerConnection;
}

// Logs `connection` (it must be open) in as the user registered for `computerId`, as the client's
// login does: the session token then goes with every call of the connection and of its clones.
// Returns the session record; throws std::runtime_error with the reason when the server refuses.
TSonucBilgisi oturumAc(velmora::ServerConnection& connection, const QString& computerId, const QString& name,
                       const QString& password);
