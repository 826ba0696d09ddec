/*
 * Escapes each log line so that it stays a single line, then writes it to a writer set at run
 * time, or to standard error when none is set. The writer pointer is atomic so it can be swapped
 * from any thread, and one mutex keeps lines from different threads from interleaving.
 */
#include "server_log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace velmora::server {

namespace {

std::atomic<LogWriter> logWriter{nullptr};

} // namespace

void setLogWriter(LogWriter writer)
{
    logWriter.store(writer);
}

QString escapedForLog(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Backslashes are doubled so a literal "\n" in the text cannot pass for an escaped line
        // feed. The width 2 is only a minimum: U+0001 becomes \x01 and U+2028 becomes \x2028.
        if (u == u'\\')
            out += QStringLiteral("\\\\");
        else if (u == u'\n')
            out += QStringLiteral("\\n");
        else if (u == u'\r')
            out += QStringLiteral("\\r");
        else if (u == u'\t')
            out += QStringLiteral("\\t");
        else if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0) || u == 0x2028 || u == 0x2029)
            out += QStringLiteral("\\x%1").arg(static_cast<int>(u), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

void writeLogLine(const QString& line)
{
    static std::mutex mutex;
    // Escaping and encoding happen before the lock is taken, so only the write itself is
    // serialized.
    const QByteArray bytes = (escapedForLog(line) + QLatin1Char('\n')).toUtf8();
    const std::lock_guard lock(mutex);
    if (const LogWriter writer = logWriter.load()) {
        writer(bytes);
        return;
    }
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace velmora::server
