// Calls the server's remote methods without a socket, over the demo database in a scratch folder.
// The first byte chooses the method of the catalogue, the second the session the call carries
// (the dealer's, the representative's, none or an unknown one); the rest is the request body.
// Besides the sanitizers it checks that the server never fails (500) and that every answer is one
// the client can read. The database is put back to its first state every few thousand calls, and
// a demo session that a call ends is opened again: the state does not grow without bound.
#include "server_fixture.h"

#include "records/yontem_katalogu.h"
#include "server/db/storage.h"
#include "server/demo/demo_catalogue.h"
#include "server/demo/demo_data.h"
#include "server/http/http_service.h"
#include "server/methods/access_rule.h"
#include "server/methods/history_methods.h"
#include "server/methods/method_table.h"
#include "server/methods/ordering_methods.h"
#include "server/methods/session_methods.h"
#include "wire/protocol.h"
#include "wire/wire_codec.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

using namespace velmora;
using namespace velmora::server;

namespace {

constexpr int kRestoreEvery = 5000;
constexpr int kDemoItems = 40;
const QString kAddress = QStringLiteral("127.0.0.1");

struct DemoSession {
    DemoUser user;
    QString computerId;
    QByteArray token;
    qint32 userNo = 0;
};

class Server {
public:
    Server()
        : m_folder(fuzz::scratchFolder("dispatch"))
    {
        m_methods.setSessionIdleLimit(std::chrono::hours(24 * 365));
        addSessionMethods(m_methods);
        addOrderingMethods(m_methods);
        addHistoryMethods(m_methods);
        open();
        fillDemoData(*m_storage);
        fillDemoCatalogue(*m_storage, kDemoItems);
        fillDemoOrders(*m_storage);
        for (DemoSession& session : m_sessions) {
            registerDemoComputer(*m_storage, session.user, session.computerId);
            logIn(session);
        }
        // The first state, sessions included, as files.
        close();
        for (const QString& name : QDir(m_folder).entryList(QDir::Files)) {
            QFile file(QDir(m_folder).filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                fuzz::fail(QStringLiteral("cannot read %1").arg(file.fileName()));
            m_snapshot.emplace_back(name, file.readAll());
        }
        open();
    }

    const DemoSession& session(int i) const { return m_sessions[i]; }

    HttpReply answer(const HttpRequest& request) { return m_service->answer(request); }

    // Back to the first state.
    void restore()
    {
        close();
        QDir folder(m_folder);
        for (const QString& name : folder.entryList(QDir::Files))
            folder.remove(name);
        for (const auto& [name, bytes] : m_snapshot) {
            QFile file(folder.filePath(name));
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                fuzz::fail(QStringLiteral("cannot write %1").arg(file.fileName()));
        }
        open();
        m_calls = 0;
    }

    // A new session for a demo user whose session a call ended (the logout), without the
    // password check that OturumAc did once.
    void reopen(int i)
    {
        DemoSession& session = m_sessions[i];
        session.token = sessions::open(*m_storage, session.userNo, session.computerId, kAddress).toUtf8();
    }

    // Counts a call; restores the first state after a number of them.
    void called()
    {
        if (++m_calls >= kRestoreEvery)
            restore();
    }

private:
    void open()
    {
        m_storage = std::make_unique<Storage>(m_folder);
        HttpService::Options options;
        options.threads = 1;
        options.ioThreads = 1;
        m_service = std::make_unique<HttpService>(*m_storage, m_methods, options);
    }
    void close()
    {
        m_service.reset();
        m_storage.reset();
    }

    void logIn(DemoSession& session)
    {
        const DemoCredentials login = demoCredentials(session.user);
        HttpRequest request;
        request.method = "POST";
        request.path = QByteArray(wire::kMethodPathPrefix.data()) + "OturumAc";
        request.remoteAddress = kAddress;
        request.body = wire::encodeRequest({session.computerId, login.name, login.password});
        const HttpReply reply = answer(request);
        if (reply.status != 200)
            fuzz::fail(QStringLiteral("the demo login failed: %1").arg(QString::fromUtf8(reply.body)));
        const CallAnswer opened = wire::decodeAnswer(reply.body);
        session.token = opened.outputs.at(0).toString().toUtf8();
        session.userNo = opened.result[QLatin1String("fields")][QLatin1String("FSirano")].toInt();
        if (session.token.isEmpty() || session.userNo <= 0)
            fuzz::fail(QStringLiteral("the demo login gave no session"));
    }

    QString m_folder;
    MethodTable m_methods;
    std::unique_ptr<Storage> m_storage;
    std::unique_ptr<HttpService> m_service;
    std::vector<std::pair<QString, QByteArray>> m_snapshot;
    std::array<DemoSession, 2> m_sessions{DemoSession{DemoUser::Bayi, QStringLiteral("FUZZ-BAYI"), {}},
                                          DemoSession{DemoUser::Temsilci, QStringLiteral("FUZZ-TEMSILCI"), {}}};
    int m_calls = 0;
};

Server* demo = nullptr;

// With VELMORA_FUZZ_REPORT set, the answers by method and status are printed at exit: which
// methods the inputs reached beyond the parameter and session checks.
struct Answers {
    int ok = 0, badRequest = 0, unauthorized = 0, other = 0;
};
std::vector<Answers> answers;

void printAnswers()
{
    std::fprintf(stderr, "%-22s %6s %6s %6s %6s\n", "method", "2xx", "400", "401", "other");
    for (qsizetype i = 0; i < uzakYontemler().size(); ++i) {
        const Answers& n = answers[static_cast<size_t>(i)];
        std::fprintf(stderr, "%-22s %6d %6d %6d %6d\n", uzakYontemler()[i].ad, n.ok, n.badRequest, n.unauthorized,
                     n.other);
    }
}

void count(qsizetype method, int status)
{
    Answers& n = answers[static_cast<size_t>(method)];
    if (status >= 200 && status < 300)
        ++n.ok;
    else if (status == 400)
        ++n.badRequest;
    else if (status == 401)
        ++n.unauthorized;
    else
        ++n.other;
}

// The answer must be one the client reads: a table, a record or value with its outputs, a stream
// with its outputs header, or the error form.
void checkReadable(const UzakYontem& method, const HttpReply& reply)
{
    const QString name = QLatin1String(method.ad);
    try {
        if (reply.status >= 400) {
            if (!wire::decodeError(reply.body))
                fuzz::fail(QStringLiteral("%1: %2 without the error form").arg(name).arg(reply.status));
            return;
        }
        if (method.sonuc.tip == DegerTipi::Akis) {
            for (const auto& [header, value] : reply.headers) {
                if (header == "X-Velmora-Outputs")
                    wire::decodeOutputsHeader(value);
            }
        } else if (method.sonuc.tip == DegerTipi::Okuyucu || method.sonuc.tip == DegerTipi::Paket) {
            wire::decodeTableAnswer(reply.body.toStdString());
        } else {
            wire::decodeAnswer(reply.body);
        }
    } catch (const WireError& e) {
        fuzz::fail(QStringLiteral("%1: the client cannot read the answer: %2").arg(name, e.message()));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startServerQt();
    demo = new Server; // never destroyed, like Qt
    answers.resize(static_cast<size_t>(uzakYontemler().size()));
    if (qEnvironmentVariableIsSet("VELMORA_FUZZ_REPORT"))
        std::atexit(printAnswers);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const auto& catalogue = uzakYontemler();
    const qsizetype index = data[0] % catalogue.size();
    const UzakYontem& method = catalogue[index];
    HttpRequest request;
    request.method = "POST";
    request.path = QByteArray(wire::kMethodPathPrefix.data()) + QByteArray(method.ad);
    request.remoteAddress = kAddress;
    const int sessionChoice = data[1] % 4;
    if (sessionChoice < 2)
        request.headers.append({QByteArray(velmora::wire::kSessionHeader), demo->session(sessionChoice).token});
    else if (sessionChoice == 3)
        request.headers.append({QByteArray(velmora::wire::kSessionHeader), QByteArray("0123456789abcdef")});
    request.body = QByteArray(reinterpret_cast<const char*>(data) + 2, static_cast<qsizetype>(size - 2));

    const HttpReply reply = demo->answer(request);
    count(index, reply.status);
    if (reply.status == 500 || reply.status < 200 || reply.status > 599)
        fuzz::fail(QStringLiteral("%1 answered %2: %3")
                       .arg(QLatin1String(method.ad))
                       .arg(reply.status)
                       .arg(QString::fromUtf8(reply.body)));
    checkReadable(method, reply);

    if (sessionChoice < 2 && reply.status == 401)
        demo->reopen(sessionChoice); // the call ended its demo session
    demo->called();
    return 0;
}
