#pragma once
#include "install/Settings.h"

#include <QStringList>

#include <optional>
#include <string>

namespace rv {

class TerminationSignals;

// What the window starts on.
struct WindowStart {
    WizardSettings settings;
    std::string packageDir;
};

// The settings (from the program's own folder or /etc/ravendix, never from the package) and the
// package folder for the window's arguments (after Qt took its own). Nothing when the program ends
// before the window: the message was shown and `status` is the exit status.
std::optional<WindowStart> PrepareWindowStart(const QStringList& args, const std::string& programDir, int& status);

// The program with its window: the package folder is the one optional argument, else the program's
// own folder, else the folder the person chooses. Returns the exit status.
int RunWindow(int argc, char** argv, const std::string& programDir, TerminationSignals& termination);

} // namespace rv
