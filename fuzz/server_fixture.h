#pragma once

// What the server's fuzz targets share: Qt as the server starts it, the server's log kept out of
// libFuzzer's output, and a scratch folder for a database (in /dev/shm where there is one).
#include <QByteArray>
#include <QString>

namespace velmora::fuzz {

// Starts Qt offscreen, drops Qt's own messages and keeps the server log's last lines in memory.
void startServerQt();

// The last lines the server logged, for the report of a failed check.
QByteArray lastLogLines();

// A new empty folder, removed when the process exits normally.
QString scratchFolder(const char* name);

// Prints `what` and the server's last log lines, then aborts: libFuzzer keeps the input.
[[noreturn]] void fail(const QString& what);

} // namespace velmora::fuzz
