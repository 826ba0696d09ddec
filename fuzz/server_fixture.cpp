/*
 * Starts Qt offscreen with its own messages dropped, sends each server log line into a ring of the
 * last eight, and creates scratch folders that an exit handler deletes. The ring is written by
 * keepLogLine, which startServerQt installs as the server's log writer, and read by lastLogLines,
 * which fail prints after its message before aborting. Every folder scratchFolder makes is
 * remembered in one list, and removeScratchFolders empties it from disk when the process exits
 * normally.
 */
#include "server_fixture.h"

#include "server/server_log.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace velmora::fuzz {

namespace {

// A ring of eight lines; nextLogLine is the slot written next, which is also the oldest line once
// the ring has wrapped.
constexpr int kKeptLogLines = 8;
QByteArray keptLog[kKeptLogLines];
int nextLogLine = 0;

void keepLogLine(const QByteArray& line)
{
    keptLog[nextLogLine] = line;
    // After nine lines, slot 0 holds the ninth and nextLogLine is 1, so the oldest kept line is
    // the second.
    nextLogLine = (nextLogLine + 1) % kKeptLogLines;
}

void dropQtMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

std::vector<std::string>& scratchFolders()
{
    static auto* folders = new std::vector<std::string>; // outlives every static destructor
    return *folders;
}

void removeScratchFolders()
{
    for (const std::string& folder : scratchFolders()) {
        // The error-code form of remove_all does not throw, so a folder that cannot be removed
        // does not escape from an exit handler.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}

} // namespace

void startServerQt()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(dropQtMessage);
    // QGuiApplication keeps references to argc and argv for its whole life, so both live in
    // statics.
    static int argc = 1;
    static char name[] = "velmora-fuzz";
    static char* argv[] = {name, nullptr};
    // Never destroyed: libFuzzer leaves through exit(), after which Qt must not tear down.
    new QGuiApplication(argc, argv);
    QFontDatabase::families(); // loads the fonts once, before the first input draws text
    server::setLogWriter(keepLogLine);
    std::atexit(removeScratchFolders);
}

QByteArray lastLogLines()
{
    QByteArray all;
    // Starting at nextLogLine gives the oldest line first; slots never written are empty and add
    // nothing.
    for (int i = 0; i < kKeptLogLines; ++i)
        all += keptLog[(nextLogLine + i) % kKeptLogLines];
    return all;
}

QString scratchFolder(const char* name)
{
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    // The process id keeps two processes running at once out of each other's folder.
    const std::filesystem::path folder = base / ("velmora-fuzz-" + std::string(name) + "-" + std::to_string(getpid()));
    // Clears what an earlier process with the same id left, so the folder starts empty; these
    // calls throw on failure.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    scratchFolders().push_back(folder.string());
    return QString::fromStdString(folder.string());
}

void fail(const QString& what)
{
    const QByteArray text = what.toUtf8() + "\nlast lines of the server log:\n" + lastLogLines();
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stderr);
    std::fflush(stderr);
    std::abort();
}

} // namespace velmora::fuzz

// The font configuration library keeps what it loads once for the life of the process.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}
