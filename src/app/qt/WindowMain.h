#pragma once
#include "install/Settings.h"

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
// package folder for the window's argument. Nothing when the program ends before the window: the
// message was shown and `status` is the exit status.
std::optional<WindowStart> PrepareWindowStart(const std::optional<std::string>& package, const std::string& programDir,
                                              int& status);

// The program with its window: the package folder is the one optional argument, else the program's
// own folder, else the folder the person chooses. Returns the exit status.
int RunWindow(char* programName, const std::optional<std::string>& package, const std::string& programDir,
              TerminationSignals& termination);

} // namespace rv
