/*
 * Runs one background thread that sends queued mail from the giden_postalar table to an SMTP relay
 * through libcurl. run repeatedly calls deliverNext, which claims the earliest due row under a
 * time lease and hands it to deliver. deliver builds the mail, calls sendBySmtp and writes the
 * outcome back through record, with retryDelay spacing out transient failures. The atomic
 * m_stopping is read both by the loop and by the curl progress callback, and the destructor sets
 * it under m_mutex and wakes m_wake before joining. The file also keeps the distributor address
 * setting and renders the outbox as a text table.
 */
#include "outbox_delivery.h"

#include "mail_message.h"
#include "server/db/schema_history.h"
#include "server/db/storage.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace velmora::server {

namespace {

using namespace std::chrono_literals;

QString timeText(const QDateTime& time)
{
    // UTC with milliseconds gives fixed-width text, so SONRAKIDENEME values compare in time order
    // as plain strings in the SQL below.
    return time.toUTC().toString(Qt::ISODateWithMs);
}

struct Upload {
    const QByteArray* bytes;
    qsizetype at = 0;
};

// Hands curl up to size*count bytes from the current position and advances it; returning 0 once
// everything is copied ends the upload.
size_t readUpload(char* buffer, size_t size, size_t count, void* data)
{
    auto* upload = static_cast<Upload*>(data);
    const size_t left = static_cast<size_t>(upload->bytes->size() - upload->at);
    const size_t n = std::min(left, size * count);
    std::copy_n(upload->bytes->constData() + upload->at, n, buffer);
    upload->at += static_cast<qsizetype>(n);
    return n;
}

struct Progress {
    const std::atomic<bool>* stop;
    const Upload* upload;
};

int checkStop(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* progress = static_cast<const Progress*>(data);
    // The abort is requested only while readUpload has given curl no byte, so a stop never cuts a
    // message off partway; once the upload has begun, the send runs to its end or its timeout.
    return progress->stop->load() && progress->upload->at == 0 ? 1 : 0;
}

// Values bound to the curl handle; curl keeps pointers to them until the transfer ends.
struct Transfer {
    CURL* curl = curl_easy_init();
    curl_slist* recipients = nullptr;
    ~Transfer()
    {
        curl_slist_free_all(recipients);
        curl_easy_cleanup(curl);
    }
};

// Shared by the selection and the claim, so the claim rechecks it. A row still 'gonderiliyor'
// becomes due again once its lease in SONRAKIDENEME passes, and an empty SONRAKIDENEME compares
// below any time text, so such a row is due at once.
const QLatin1String kDue("DURUM IN ('bekliyor', 'gonderiliyor') AND SONRAKIDENEME <= ?");

} // namespace

QString distributorMail(Storage& storage)
{
    return storage.setting(QStringLiteral("dagitici_mail"), QStringLiteral("b2b@velmora.example"));
}

void setDistributorMail(Storage& storage, const QString& address)
{
    storage.setSetting(QStringLiteral("dagitici_mail"), address);
}

SendResult sendBySmtp(const QString& relay, const QString& from, const QString& to, const QByteArray& message,
                      const std::atomic<bool>& stop)
{
    static std::once_flag curlReady;
    // curl_global_init must run once before the first handle, and call_once keeps that true when
    // several threads send.
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    Transfer t;
    if (!t.curl)
        return {SendResult::Transient, QStringLiteral("curl_easy_init failed")};
    Upload upload{&message};
    Progress progress{&stop, &upload};
    char error[CURL_ERROR_SIZE] = {};
    const QByteArray url = relay.toUtf8();
    const QByteArray sender = "<" + from.toUtf8() + ">";
    const QByteArray recipient = "<" + to.toUtf8() + ">";
    t.recipients = curl_slist_append(nullptr, recipient.constData());
    curl_easy_setopt(t.curl, CURLOPT_URL, url.constData());
    // Only SMTP and SMTPS are allowed, whatever scheme the relay setting names.
    curl_easy_setopt(t.curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(t.curl, CURLOPT_MAIL_FROM, sender.constData());
    curl_easy_setopt(t.curl, CURLOPT_MAIL_RCPT, t.recipients);
    curl_easy_setopt(t.curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(t.curl, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(t.curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(t.curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(t.curl, CURLOPT_XFERINFOFUNCTION, checkStop);
    curl_easy_setopt(t.curl, CURLOPT_XFERINFODATA, &progress);
    curl_easy_setopt(t.curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(t.curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(t.curl, CURLOPT_CONNECTTIMEOUT_MS, 10000L);
    curl_easy_setopt(t.curl, CURLOPT_TIMEOUT_MS, 120000L);
    const CURLcode result = curl_easy_perform(t.curl);
    if (result == CURLE_OK)
        return {SendResult::Accepted, {}};
    long reply = 0;
    curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &reply);
    QString text = QString::fromUtf8(error).trimmed();
    if (text.isEmpty())
        text = QString::fromUtf8(curl_easy_strerror(result));
    if (result == CURLE_ABORTED_BY_CALLBACK)
        return {SendResult::Stopped, text};
    // A refused login is the relay's setting, not the message's fault.
    if (reply >= 500 && reply < 600 && result != CURLE_LOGIN_DENIED)
        return {SendResult::Permanent, text};
    return {SendResult::Transient, text};
}

std::chrono::milliseconds retryDelay(int attempts, std::chrono::milliseconds base)
{
    // The delay doubles with each attempt and stops growing at the seventh: with a base of 1 min,
    // attempt 1 waits 1 min, attempt 3 waits 4 min, and attempt 7 and later wait 64 min; attempt 0
    // counts as 1.
    return base * (qint64(1) << std::clamp(attempts - 1, 0, 6));
}

QString relayDisplay(const QString& relay)
{
    const QUrl url(relay, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("smtp") && url.scheme() != QLatin1String("smtps")))
        return {};
    return url.toDisplayString(QUrl::RemovePassword);
}

// The fields of one claimed row; attempt is DENEME after the claim's increment, so the first send
// is attempt 1.
struct OutboxDelivery::Claimed {
    qint64 no = 0;
    QString kind;
    QString recipient;
    QString title;
    QString body;
    QDateTime queued;
    int attempt = 0;
};

OutboxDelivery::OutboxDelivery(Storage& storage, Options options)
    : m_storage(storage)
    , m_options(std::move(options))
{
    m_thread = std::thread([this] { run(); });
}

OutboxDelivery::~OutboxDelivery()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex so that a pause about to wait cannot miss the notify. The same flag
        // makes the progress callback abort a send that has not begun uploading, and join waits
        // for the current delivery to end.
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void OutboxDelivery::pause(std::chrono::milliseconds wait)
{
    std::unique_lock lock(m_mutex);
    m_wake.wait_for(lock, wait, [this] { return m_stopping.load(); });
}

void OutboxDelivery::run()
{
    while (!m_stopping) {
        std::chrono::milliseconds wait = m_options.poll;
        try {
            while (!m_stopping && deliverNext()) {
            }
            const QString next = m_storage.read([](QSqlDatabase& db) {
                QSqlQuery q = Storage::run(db, QStringLiteral("SELECT MIN(SONRAKIDENEME) FROM giden_postalar"
                                                              " WHERE DURUM IN ('bekliyor', 'gonderiliyor')"));
                return q.next() ? q.value(0).toString() : QString();
            });
            // With no open row, MIN gives NULL and the full poll interval is waited. Otherwise the
            // wait runs to the earliest SONRAKIDENEME, clamped to 0..poll: with a 30 s poll, a row
            // due in 5 s gives 5 s, one already past gives 0, and a lease ending in 10 min gives
            // 30 s.
            if (!next.isEmpty()) {
                const qint64 until =
                    QDateTime::currentDateTimeUtc().msecsTo(QDateTime::fromString(next, Qt::ISODateWithMs));
                wait = std::clamp(std::chrono::milliseconds(until), 0ms, m_options.poll);
            }
        } catch (const std::exception& e) {
            // A failure is logged and the loop goes on after the same wait, so a database that is
            // away is tried again at each poll.
            m_options.log(QStringLiteral("outbox: %1").arg(QString::fromUtf8(e.what())));
        }
        pause(wait);
    }
}

bool OutboxDelivery::deliverNext()
{
    const std::optional<Claimed> claimed = m_storage.write([this](QSqlDatabase& db) -> std::optional<Claimed> {
        const QString time = now();
        QSqlQuery due = Storage::run(
            db,
            QStringLiteral("SELECT SIRANO FROM giden_postalar WHERE %1 ORDER BY SONRAKIDENEME, SIRANO LIMIT 1")
                .arg(kDue),
            {time});
        if (!due.next())
            return std::nullopt;
        const qint64 no = due.value(0).toLongLong();
        due.finish();
        // Another server may have taken the row since: only the one whose update matches sends it.
        const QString leaseEnd = timeText(QDateTime::currentDateTimeUtc().addMSecs(m_options.claim.count()));
        QSqlQuery claim =
            Storage::run(db,
                         QStringLiteral("UPDATE giden_postalar SET DURUM = 'gonderiliyor', DENEME = DENEME + 1,"
                                        " SONRAKIDENEME = ? WHERE SIRANO = ? AND %1")
                             .arg(kDue),
                         {leaseEnd, no, time});
        if (claim.numRowsAffected() != 1)
            return std::nullopt;
        QSqlQuery row = Storage::run(db,
                                     QStringLiteral("SELECT TUR, ALICI, BASLIK, GOVDE, ZAMAN, DENEME"
                                                    " FROM giden_postalar WHERE SIRANO = ?"),
                                     {no});
        if (!row.next())
            return std::nullopt;
        return Claimed{no,
                       row.value(0).toString(),
                       row.value(1).toString(),
                       row.value(2).toString(),
                       row.value(3).toString(),
                       QDateTime::fromString(row.value(4).toString(), Qt::ISODateWithMs),
                       row.value(5).toInt()};
    });
    if (!claimed)
        return false;
    deliver(*claimed);
    return true;
}

void OutboxDelivery::deliver(const Claimed& row)
{
    const QString name = QStringLiteral("outbox: mail %1 (%2) to %3, attempt %4")
                             .arg(row.no)
                             .arg(row.kind, isMailAddress(row.recipient) ? row.recipient : QStringLiteral("?"))
                             .arg(row.attempt);
    SendResult sent;
    if (!isMailAddress(row.recipient)) {
        sent = {SendResult::Permanent, QStringLiteral("the recipient is no mail address")};
    } else {
        MailMessage mail;
        mail.from = m_options.from;
        mail.to = row.recipient;
        mail.subject = row.title;
        mail.body = row.body;
        // The queued time is used, so every attempt carries the same Date as well.
        mail.date = row.queued.isValid() ? row.queued : QDateTime::currentDateTimeUtc();
        // The same identifier on every attempt, so that a receiver can tell a repeated message.
        mail.messageId = QStringLiteral("outbox.%1.%2@%3")
                             .arg(row.no)
                             .arg(mail.date.toMSecsSinceEpoch())
                             .arg(m_options.from.section(QLatin1Char('@'), 1));
        // If buildMail throws, for example for a sender address that isMailAddress refuses,
        // nothing is recorded; the exception reaches run's handler and the row stays
        // 'gonderiliyor' until its lease ends.
        sent = sendBySmtp(m_options.relay, m_options.from, row.recipient, buildMail(mail), m_stopping);
    }
    switch (sent.outcome) {
    case SendResult::Accepted:
        record(QStringLiteral("UPDATE giden_postalar SET DURUM = 'gonderildi', GONDERIMZAMANI = ?, SONHATA = ''"
                              " WHERE SIRANO = ?"),
               {now(), row.no});
        m_options.log(name + QStringLiteral(": delivered"));
        break;
    case SendResult::Transient: {
        // The delay grows with the attempt just made: attempt 2 with a retryBase of 1 min is due
        // again in 2 min.
        const QString next =
            timeText(QDateTime::currentDateTimeUtc().addMSecs(retryDelay(row.attempt, m_options.retryBase).count()));
        record(QStringLiteral("UPDATE giden_postalar SET DURUM = 'bekliyor', SONRAKIDENEME = ?, SONHATA = ?"
                              " WHERE SIRANO = ?"),
               {next, sent.error, row.no});
        m_options.log(name + QStringLiteral(": failed (%1), next attempt at %2").arg(sent.error, next));
        break;
    }
    case SendResult::Permanent:
        record(QStringLiteral("UPDATE giden_postalar SET DURUM = 'basarisiz', SONHATA = ? WHERE SIRANO = ?"),
               {sent.error, row.no});
        m_options.log(name + QStringLiteral(": failed permanently (%1)").arg(sent.error));
        break;
    case SendResult::Stopped:
        // Nothing reached the relay: the row is due again at once and the attempt does not count.
        record(QStringLiteral("UPDATE giden_postalar SET DURUM = 'bekliyor', SONRAKIDENEME = '',"
                              " DENEME = DENEME - 1 WHERE SIRANO = ?"),
               {row.no});
        break;
    }
}

void OutboxDelivery::record(const QString& sql, const QVariantList& values)
{
    // The outcome must reach the database, or the claim runs out and the row is sent again: a
    // database that is away for a moment is waited for.
    for (int attempt = 1;; ++attempt) {
        try {
            m_storage.write([&](QSqlDatabase& db) { Storage::run(db, sql, values); });
            return;
        } catch (const StorageError& e) {
            m_options.log(QStringLiteral("outbox: cannot record a delivery: %1").arg(e.message()));
            // The write gives up after ten failures with a one-second sleep between them;
            // exceptions other than StorageError are not caught here and reach the caller.
            if (attempt == 10)
                return;
            std::this_thread::sleep_for(1s);
        }
    }
}

QString outboxReport(Storage& storage)
{
    const QVector<OutboxMessage> rows = HistoryStore(storage).outbox();
    const auto cell = [](QString text, int width) {
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        // Newlines become blanks, and text wider than the column is cut to width-1 characters plus
        // an ellipsis: cell("recipient", 5) gives "reci…" and cell("ab", 5) gives "ab   ".
        return text.size() > width ? text.left(width - 1) + QChar(0x2026) : text.leftJustified(width);
    };
    QStringList lines;
    lines << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                 .arg(cell(QStringLiteral("no"), 6), cell(QStringLiteral("kind"), 5), cell(QStringLiteral("state"), 12),
                      cell(QStringLiteral("tries"), 5), cell(QStringLiteral("next attempt"), 24),
                      cell(QStringLiteral("delivered"), 24), cell(QStringLiteral("recipient"), 28),
                      cell(QStringLiteral("title"), 28), QStringLiteral("last error"));
    std::map<QString, int> counts;
    for (const OutboxMessage& m : rows) {
        ++counts[m.state];
        const bool open =
            m.state == QLatin1String(outbox_state::waiting) || m.state == QLatin1String(outbox_state::sending);
        lines << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                     .arg(
                         cell(QString::number(m.no), 6), cell(m.kind, 5), cell(m.state, 12),
                         cell(QString::number(m.attempts), 5),
                         cell(open ? (m.nextAttempt.isEmpty() ? QStringLiteral("now") : m.nextAttempt) : QString(), 24),
                         cell(m.deliveredAt, 24), cell(m.recipient, 28), cell(m.title, 28), m.lastError)
                     .trimmed();
    }
    QStringList summary;
    for (const char* state :
         {outbox_state::waiting, outbox_state::sending, outbox_state::delivered, outbox_state::failed})
        summary << QStringLiteral("%1 %2").arg(counts[QLatin1String(state)]).arg(QLatin1String(state));
    lines << summary.join(QStringLiteral(", "));
    return lines.join(QLatin1Char('\n'));
}

} // namespace velmora::server
