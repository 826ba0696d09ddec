#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace velmora::server {

// One plain-text mail as the outbox sends it.
struct MailMessage {
    QString from;      // a bare address (isMailAddress)
    QString to;        // a bare address (isMailAddress)
    QString subject;   // any text; line breaks and other control characters become blanks
    QString body;      // any text; line ends become CRLF
    QDateTime date;    // the Date header
    QString messageId; // without angle brackets, e.g. outbox.12.1700000000000@velmora.example
};

// A bare address local@domain that can go into a header and an SMTP command as it is: no display
// name, comment, blank or control character, an ASCII domain of dot-separated labels.
bool isMailAddress(const QString& address);

// A header value as RFC 2047 encoded words (UTF-8, base64) folded onto continuation lines, or the
// text itself when it is short printable ASCII. Control characters become blanks first.
QByteArray encodedHeaderText(const QString& text);

// The message in Internet message format with CRLF line ends: From, To, Subject, Date, Message-ID,
// MIME-Version and a UTF-8 text/plain body in base64. Throws std::invalid_argument for an address
// that isMailAddress refuses, so no caller's text can add a header or an SMTP command.
QByteArray buildMail(const MailMessage& message);

} // namespace velmora::server
