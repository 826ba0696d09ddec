/*
 * Builds the real operating-system hooks and keeps one shared set of them, whose members tests may
 * replace.
 */
#include "system_hooks.h"

#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <cstdio>
#include <unistd.h>

namespace velmora {

SystemHooks defaultSystemHooks()
{
    SystemHooks h;
    h.endProcess = [](int code) {
        // All C streams are flushed first, because _exit ends the process without exit handlers or
        // static destructors, and buffered output would otherwise be lost.
        std::fflush(nullptr);
        ::_exit(code);
    };
    h.retryWait = [](std::chrono::milliseconds wait) { QThread::msleep(static_cast<unsigned long>(wait.count())); };
    h.playSound = [](SystemSound) {}; // the widget layer installs the desktop's beep
    // Without parameters the target goes to xdg-open, which opens it with the desktop's program.
    // With parameters the target is started as a program, and the parameters are split like a
    // shell command line.
    h.shellOpen = [](const QString& target, const QString& parameters) {
        if (parameters.isEmpty())
            return QProcess::startDetached(QStringLiteral("xdg-open"), {target});
        return QProcess::startDetached(target, QProcess::splitCommand(parameters));
    };
    h.appDataFolder = [] { return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation); };
    h.documentsFolder = [] { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); };
    h.desktopFolder = [] { return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation); };
    return h;
}

SystemHooks& systemHooks()
{
    // Built once, on first use. Every caller and test works on this same object.
    static SystemHooks hooks = defaultSystemHooks();
    return hooks;
}

} // namespace velmora
