#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace velmora::server {

class Storage;

// States of an outbox row (giden_postalar.DURUM).
namespace outbox_state {
inline constexpr const char* waiting = "bekliyor";
inline constexpr const char* sending = "gonderiliyor"; // claimed by a server until SONRAKIDENEME
inline constexpr const char* delivered = "gonderildi";
inline constexpr const char* failed = "basarisiz";
} // namespace outbox_state

// The distributor's address (setting dagitici_mail): requests go there, and mails of users without
// a representative.
QString distributorMail(Storage& storage);
void setDistributorMail(Storage& storage, const QString& address);

// What the relay made of one message.
struct SendResult {
    enum Outcome {
        Accepted,  // the relay took the message
        Transient, // no connection, a time-out or a 4xx reply: try again later
        Permanent, // a 5xx reply: the relay will never take it
        Stopped,   // the server is stopping and the message was not handed over
    };
    Outcome outcome = Transient;
    QString error;
};

// Hands one message to the relay at `relay` (smtp://host:port or smtps://...; user and password in
// the URL log in) for `to`. `stop` aborts only until the message data starts; a message being
// transferred is finished, so that a message the relay took is never reported as not sent.
SendResult sendBySmtp(const QString& relay, const QString& from, const QString& to, const QByteArray& message,
                      const std::atomic<bool>& stop);

// The wait before attempt `attempts` + 1 after `attempts` transient failures: the base, doubled
// after each failure, at most 64 times the base.
std::chrono::milliseconds retryDelay(int attempts, std::chrono::milliseconds base);

// smtp:// or smtps:// with a host; the text a message names it by (without the password) or an
// empty text when the URL is not usable.
QString relayDisplay(const QString& relay);

// Delivers the outbox on a thread of its own with its own database connection: claims due rows one
// at a time with a conditional update (so servers sharing a database never send a row twice), sends
// each, records the outcome and logs one line per delivery or failure (never the body).
class OutboxDelivery {
public:
    struct Options {
        QString relay;
        QString from;
        std::chrono::milliseconds retryBase{30000};
        std::chrono::milliseconds poll{1000};                      // looks for new rows at least this often
        std::chrono::milliseconds claim{std::chrono::minutes(10)}; // longer than any transfer
        std::function<void(const QString&)> log;
    };

    OutboxDelivery(Storage& storage, Options options);
    // Stops: waits for a transfer under way to end.
    ~OutboxDelivery();
    OutboxDelivery(const OutboxDelivery&) = delete;
    OutboxDelivery& operator=(const OutboxDelivery&) = delete;

private:
    struct Claimed;
    void run();
    bool deliverNext();
    void deliver(const Claimed& row);
    void record(const QString& sql, const QVariantList& values);
    void pause(std::chrono::milliseconds wait);

    Storage& m_storage;
    Options m_options;
    std::atomic<bool> m_stopping{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
};

// The outbox as a table for the operator: every row's number, kind, state, attempts, next attempt,
// delivery time, recipient, title and last error, then the count of each state.
QString outboxReport(Storage& storage);

} // namespace velmora::server
