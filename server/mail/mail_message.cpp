/*
 * Turns a MailMessage into the bytes of an Internet message with CRLF line ends. buildMail rejects
 * bad addresses and identifiers through isMailAddress, then writes the fixed headers. It takes the
 * subject from encodedHeaderText and the date from rfc5322Date, and sends the body as base64 in
 * 76-character lines.
 */
#include "mail_message.h"

#include <QLocale>
#include <QRegularExpression>

#include <stdexcept>

namespace velmora::server {

namespace {

// Encoded words are at most 75 characters: "=?UTF-8?B?" and "?=" leave 63 for base64, which
// carries 45 bytes in 60.
constexpr qsizetype kBytesPerWord = 45;
constexpr qsizetype kPlainLimit = 60;
constexpr qsizetype kBodyLineLength = 76;

QString withoutControls(const QString& text)
{
    QString clean;
    clean.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Each control character becomes one blank, so CR, LF, the C1 range and the Unicode line
        // and paragraph separators cannot start a new header line.
        const bool control = u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0) || u == 0x2028 || u == 0x2029;
        clean.append(control ? QChar(u'\x20') : c);
    }
    return clean;
}

bool plainAscii(const QString& text)
{
    // Text over 60 characters, or text containing "=?", is encoded even when it is ASCII; an empty
    // text passes and stays empty.
    if (text.size() > kPlainLimit || text.contains(QLatin1String("=?")))
        return false;
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    }
    return true;
}

QByteArray rfc5322Date(const QDateTime& when)
{
    // The offset is in minutes, so 180 gives "+0300" and -90 gives "-0130"; the C locale keeps day
    // and month names in English.
    const int offset = when.offsetFromUtc() / 60;
    const QString zone = QStringLiteral("%1%2%3")
                             .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(qAbs(offset) / 60, 2, 10, QLatin1Char('0'))
                             .arg(qAbs(offset) % 60, 2, 10, QLatin1Char('0'));
    return (QLocale::c().toString(when, QStringLiteral("ddd, d MMM yyyy HH:mm:ss ")) + zone).toLatin1();
}

void checkAddress(const QString& address, const char* role)
{
    if (!isMailAddress(address))
        throw std::invalid_argument(std::string("not a mail address (") + role + ")");
}

} // namespace

bool isMailAddress(const QString& address)
{
    static const QRegularExpression form(
        QStringLiteral("^[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]+@[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?"
                       "(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)*$"));
    // The bound on the @ index keeps the local part to 64 characters, and the pattern admits no
    // blank, control character, angle bracket or line break.
    return address.size() <= 254 && address.indexOf(QLatin1Char('@')) <= 64 && form.match(address).hasMatch();
}

QByteArray encodedHeaderText(const QString& text)
{
    const QString clean = withoutControls(text);
    if (plainAscii(clean))
        return clean.toLatin1();
    QByteArray result;
    QByteArray chunk;
    const auto flush = [&] {
        if (chunk.isEmpty())
            return;
        if (!result.isEmpty())
            result += "\r\n ";
        result += "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    // Words end between characters, never inside one character's bytes.
    for (const char32_t codePoint : clean.toUcs4()) {
        const QByteArray bytes = QString::fromUcs4(&codePoint, 1).toUtf8();
        // For example, 30 characters of é at 2 bytes each give a first word of 22 characters (44
        // bytes, as a 23rd would make 46) and a second word of 8.
        if (chunk.size() + bytes.size() > kBytesPerWord)
            flush();
        chunk += bytes;
    }
    flush();
    return result;
}

QByteArray buildMail(const MailMessage& message)
{
    checkAddress(message.from, "From");
    checkAddress(message.to, "To");
    if (message.messageId.isEmpty() || !isMailAddress(message.messageId))
        throw std::invalid_argument("not a message identifier");

    QString body = message.body;
    // CRLF collapses to LF and a lone CR becomes LF first, so the final step turns "a\r\nb\rc"
    // into "a\r\nb\r\nc" without doubling any CR.
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    body.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    const QByteArray encoded = body.toUtf8().toBase64();

    QByteArray mail;
    mail += "From: " + message.from.toLatin1() + "\r\n";
    mail += "To: " + message.to.toLatin1() + "\r\n";
    mail += "Subject: " + encodedHeaderText(message.subject) + "\r\n";
    mail += "Date: " + rfc5322Date(message.date) + "\r\n";
    mail += "Message-ID: <" + message.messageId.toLatin1() + ">\r\n";
    mail += "MIME-Version: 1.0\r\n";
    mail += "Content-Type: text/plain; charset=UTF-8\r\n";
    mail += "Content-Transfer-Encoding: base64\r\n";
    mail += "\r\n";
    for (qsizetype at = 0; at < encoded.size(); at += kBodyLineLength)
        mail += encoded.mid(at, kBodyLineLength) + "\r\n";
    return mail;
}

} // namespace velmora::server
