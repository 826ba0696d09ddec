#pragma once

#include <QByteArray>
#include <QString>

namespace velmora::server {

// `text` with every control character written as \n, \r, \t or \xHH and backslashes doubled, so
// that text from a request cannot start or forge a line of the log.
QString escapedForLog(const QString& text);

// Writes one line to the server's log (standard error), escaping control characters in it.
void writeLogLine(const QString& line);

// Sends the log's lines (escaped, each with its line feed) to `writer` instead of standard error;
// nullptr goes back to standard error. The fuzz targets keep the log out of their output this way.
using LogWriter = void (*)(const QByteArray& line);
void setLogWriter(LogWriter writer);

} // namespace velmora::server
