#pragma once

#include <QString>

#include <chrono>
#include <functional>

namespace velmora {

enum class SystemSound {
    Exclamation,
    Hand,
    Asterisk,
    Question,
};

// Everything the program asks of the operating system that a test must not let happen for real,
// or must be able to script. Defaults do the real thing; tests replace single members. The
// computer's identity has its own sources (wire/computer_identity.h).
struct SystemHooks {
    std::function<void(int exitCode)> endProcess;             // immediate termination
    std::function<void(std::chrono::milliseconds)> retryWait; // waits between connection attempts
    std::function<void(SystemSound)> playSound;
    std::function<bool(const QString& target, const QString& parameters)> shellOpen;
    std::function<QString()> appDataFolder;   // the user's roaming application data
    std::function<QString()> documentsFolder; // empty when unknown
    std::function<QString()> desktopFolder;
};

SystemHooks& systemHooks();
// The real behaviour, for restoring a member after a test.
SystemHooks defaultSystemHooks();

} // namespace velmora
