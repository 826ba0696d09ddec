#pragma once

#include <QString>

namespace velmora::server {

// `text` with every control character written as \n, \r, \t or \xHH and backslashes doubled, so
// that text from a request cannot start or forge a line of the log.
QString escapedForLog(const QString& text);

// Writes one line to the server's log (standard error), escaping control characters in it.
void writeLogLine(const QString& line);

} // namespace velmora::server
