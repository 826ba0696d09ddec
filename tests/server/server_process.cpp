/*
 * Runs the built server as a child process for tests and gives it a database of its own.
 * TestDatabase makes either a temporary SQLite folder or, for PostgreSQL, a uniquely named
 * database that it creates and later drops through a separate maintenance connection. Its
 * serverArguments and openStorage point the server and the test at that same database.
 * ServerProcess launches the program with those arguments, reads its standard output until the
 * "listening on" line gives the port, and ends it with SIGTERM or SIGKILL. FixtureServer fills the
 * database before it starts the server, and oturumAc logs a connection in.
 */
#include "server_process.h"

#include "platform/server_connection.h"
#include "wire/wire_codec.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

#include <signal.h>
#include <sys/prctl.h>

using velmora::server::PostgresLocation;
using velmora::server::Storage;
using velmora::server::StorageError;

namespace {

// A serial shared by every TestDatabase of the process; it keeps maintenance connection names and
// database names apart when one test program makes several.
std::atomic<int> nextDatabase{1};

// Runs one statement on the maintenance connection; false with the reason in `error`.
bool maintenance(const QString& connection, const QString& sql, QString& error)
{
    // With false, database() hands back the named connection as it is, without opening it.
    QSqlQuery query(QSqlDatabase::database(connection, false));
    if (query.exec(sql))
        return true;
    error = QStringLiteral("%1: %2").arg(sql, query.lastError().text());
    return false;
}

} // namespace

TestDatabase::TestDatabase(TestBackend backend)
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder: %1").arg(m_dir.errorString());
        return;
    }
    // SQLite needs nothing beyond the temporary folder, which the server gets as its --data
    // folder.
    if (backend == TestBackend::SQLite || (backend == TestBackend::FromEnvironment && !postgresWanted()))
        return;
    m_postgres = true;
    const QString url = qEnvironmentVariable("VELMORA_TEST_POSTGRES");
    // PostgreSQL is asked for without a URL: skipped() is set and m_error stays empty, so
    // isValid() is false with no error text.
    if (url.isEmpty()) {
        m_skipped = true;
        return;
    }
    try {
        m_maintenance = PostgresLocation::parse(url);
        // load() reads the serial without moving it, and the post-increment below hands the same
        // value to the database name, unless another thread takes one in between.
        m_maintenanceConnection = QStringLiteral("velmora-test-maintenance-%1").arg(nextDatabase.load());
        velmora::server::openPostgres(m_maintenanceConnection, m_maintenance);
    } catch (const StorageError& e) {
        m_error = e.message();
        // An empty connection name tells the destructor there is nothing to drop or remove.
        m_maintenanceConnection.clear();
        return;
    }
    // A name of our own digits only, so it needs no quoting: the test's process, a serial and the time.
    m_location = m_maintenance;
    m_location.database = QStringLiteral("velmora_test_%1_%2_%3")
                              .arg(QCoreApplication::applicationPid())
                              .arg(nextDatabase++)
                              .arg(QDateTime::currentMSecsSinceEpoch());
    // template0 lets the new database take UTF8 whatever encoding template1 has. A failure lands
    // in m_error, so isValid() is false and the destructor skips the DROP.
    maintenance(m_maintenanceConnection,
                QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(m_location.database),
                m_error);
}

TestDatabase::~TestDatabase()
{
    if (m_maintenanceConnection.isEmpty())
        return;
    // Only a database this object created is dropped; WITH (FORCE) also ends any sessions still on
    // it.
    if (m_error.isEmpty()) {
        QString error;
        if (!maintenance(m_maintenanceConnection,
                         QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_location.database), error))
            qWarning("%s", qPrintable(error));
    }
    // The temporary handle that database() returns is gone before removeDatabase, so Qt finds no
    // copy of the connection still in use.
    QSqlDatabase::database(m_maintenanceConnection, false).close();
    QSqlDatabase::removeDatabase(m_maintenanceConnection);
}

// Any other value, an unset variable included, means SQLite.
bool TestDatabase::postgresWanted()
{
    return qEnvironmentVariable("VELMORA_TEST_BACKEND") == QLatin1String("postgresql");
}

QStringList TestDatabase::serverArguments() const
{
    if (m_postgres)
        return {QStringLiteral("--database"), m_location.url()};
    return {QStringLiteral("--data"), m_dir.path()};
}

std::unique_ptr<Storage> TestDatabase::openStorage() const
{
    if (m_postgres)
        return std::make_unique<Storage>(m_location);
    return std::make_unique<Storage>(m_dir.path());
}

int TestDatabase::dropConnections()
{
    if (!m_postgres || m_maintenanceConnection.isEmpty())
        return -1;
    QSqlQuery query(QSqlDatabase::database(m_maintenanceConnection, false));
    // pg_terminate_backend runs once for each other session on the test database, the maintenance
    // session itself excluded through pg_backend_pid, and the outer COUNT gives how many were
    // ended.
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM (SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
                                 " WHERE datname = ? AND pid <> pg_backend_pid()) ended"));
    query.addBindValue(m_location.database);
    if (!query.exec() || !query.next())
        return -1;
    return query.value(0).toInt();
}

ServerProcess::ServerProcess(const QString& dataDir)
    : m_databaseArguments{QStringLiteral("--data"), dataDir}
{
    prepare();
}

ServerProcess::ServerProcess(const TestDatabase& database)
    : m_databaseArguments(database.serverArguments())
{
    prepare();
}

void ServerProcess::prepare()
{
    // Standard error goes straight to the test's own, while standard output is read line by line
    // for the listening line.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test program that is killed (a time-out) takes its server with it, so no orphan keeps
    // holding a port and database connections.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

ServerProcess::~ServerProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        // Ten seconds for a clean end after SIGTERM, then SIGKILL and a shorter wait so the
        // process is reaped.
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool ServerProcess::start(const QStringList& extraArguments)
{
    // Kept for restart(), which launches again with the same arguments.
    m_extraArguments = extraArguments;
    return launch(0);
}

bool ServerProcess::restart()
{
    // m_port is above 0 only after a launch has read the listening line, so a server that never
    // got that far cannot be restarted.
    if (m_port <= 0 || m_process.state() != QProcess::NotRunning) {
        m_error = QStringLiteral("restart needs a server that ran and has ended");
        return false;
    }
    return launch(m_port);
}

bool ServerProcess::launch(int port)
{
    const QString program = qEnvironmentVariable("VELMORA_SERVER_BIN");
    if (program.isEmpty()) {
        m_error = QStringLiteral("VELMORA_SERVER_BIN is not set");
        return false;
    }
    // On start the port is 0 and the real one comes from the output; restart passes the port read
    // then.
    m_process.start(program, QStringList{QStringLiteral("--port"), QString::number(port)} + m_databaseArguments +
                                 m_extraArguments);
    if (!m_process.waitForStarted(10000)) {
        m_error = m_process.errorString();
        return false;
    }
    // Anchored at both ends and matched against the trimmed line; the second group is the port.
    static const QRegularExpression listening(QStringLiteral("^listening on (\\S+):(\\d+)$"));
    // One 15-second budget covers the whole wait, however many reads it takes.
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        // Every complete line is kept in m_lines, including those before the listening line. Lines
        // after it that arrived in the same read stay in the buffer for readOutput().
        while (m_process.canReadLine()) {
            const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
            m_lines.append(line);
            const auto match = listening.match(line);
            if (match.hasMatch()) {
                m_port = match.captured(2).toInt();
                return true;
            }
        }
        // This is checked after draining, so the lines of a server that printed and then ended are
        // recorded before the launch fails.
        if (m_process.state() == QProcess::NotRunning) {
            m_error = QStringLiteral("the server ended with code %1").arg(m_process.exitCode());
            return false;
        }
        // At least 1 ms, so a deadline about to expire still gives a short blocking wait instead
        // of a call with 0 that returns at once.
        m_process.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
    }
    m_error = QStringLiteral("no \"listening on\" line within 15 s");
    return false;
}

bool ServerProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return false;
    m_process.terminate();
    if (!m_process.waitForFinished(10000))
        return false;
    // A server that ended through a signal, or with a nonzero code, counts as a failed stop.
    return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

void ServerProcess::mergeLogIntoOutput()
{
    // QProcess applies the channel mode at the next start(), so this is too late once the server
    // runs.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

QStringList ServerProcess::readOutput()
{
    // Waits in 20 ms steps for as long as output keeps arriving, so it returns once the server has
    // been quiet for 20 ms.
    while (m_process.waitForReadyRead(20)) {
    }
    // Only complete lines are taken; a line still missing its newline stays buffered for a later
    // call.
    while (m_process.canReadLine())
        m_lines.append(QString::fromUtf8(m_process.readLine()).trimmed());
    return m_lines;
}

void ServerProcess::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(10000);
}

// m_database is declared before m_process, so it is built first and its serverArguments are ready
// for the ServerProcess constructor.
FixtureServer::FixtureServer(const std::function<void(Storage&)>& fill)
    : m_process(m_database)
{
    if (!m_database.isValid()) {
        m_error = m_database.skipped() ? QStringLiteral("PostgreSQL variant: VELMORA_TEST_POSTGRES is not set")
                                       : m_database.errorText();
        return;
    }
    try {
        // The filling Storage lives only in this block, so it is destroyed before the server
        // starts.
        const std::unique_ptr<Storage> storage = m_database.openStorage();
        if (fill)
            fill(*storage);
    } catch (const StorageError& e) {
        m_error = e.message();
        return;
    }
    // A window opens a handful of connections at once; a few workers keep the database's
    // connection count low when several test programs run side by side.
    m_running = m_process.start({QStringLiteral("--threads"), QStringLiteral("16")});
    if (!m_running)
        m_error = m_process.errorText();
}

FixtureServer::~FixtureServer()
{
    // The members then go in reverse order of declaration: the server process has ended before
    // TestDatabase drops the PostgreSQL database it served.
    m_storage.reset();
    m_process.stop();
}

Storage& FixtureServer::storage()
{
    // Opened on first use and kept until the destructor.
    if (!m_storage)
        m_storage = m_database.openStorage();
    return *m_storage;
}

bool FixtureServer::stop()
{
    m_running = false;
    return m_process.stop();
}

TSonucBilgisi oturumAc(velmora::ServerConnection& connection, const QString& computerId, const QString& name,
                       const QString& password)
{
    // OturumAc answers with the session token as its first output and a number as its second; on a
    // refusal, that number goes into the message.
    const velmora::CallAnswer answer = connection.call(QStringLiteral("OturumAc"), {computerId, name, password});
    const QString token = answer.outputs.at(0).toString();
    // An empty token is a refusal.
    if (token.isEmpty())
        throw std::runtime_error(QStringLiteral("login of %1 on %2 refused (%3)")
                                     .arg(name, computerId)
                                     .arg(answer.outputs.at(1).toInt())
                                     .toStdString());
    connection.setSessionToken(token);
    return *velmora::decodeRecord<TSonucBilgisi>(answer.result);
}
