// Program entry: the command line is parsed once into one typed value, and its mode runs: the
// wizard's window, or one of the console's modes.
#include "app/cli/Check.h"
#include "app/cli/CommandLine.h"
#include "app/cli/ConsoleRun.h"
#include "app/cli/Rehearsal.h"
#include "app/cli/SealPackage.h"
#include "app/cli/Restore.h"
#include "app/cli/Unattended.h"
#include "app/cli/ValidatePackage.h"
#include "app/cli/WindowProgram.h"
#ifdef RV_WINDOW
#include "app/qt/WindowMain.h"
#endif
#include "app/wizard/ExitStatus.h"
#include "app/wizard/TerminationSignals.h"
#include "db/EmbeddedLockFolder.h"
#include "db/FbApi.h"
#include "support/ResourceStrings.h"
#include "support/VersionInfo.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string programFolder()
{
#ifdef RV_WINDOW
    // Started by rvimport for its window: the program's folder (its settings, a package beside it)
    // is that of rvimport.
    if (const char* dir = std::getenv(rv::kProgramDirVariable); dir && *dir)
        return dir;
#endif
    const std::string exe = rv::ExecutablePath();
    const auto slash = exe.rfind('/');
    return slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
}

} // namespace

int main(int argc, char** argv)
{
    rv::CommandLine line;
    try {
        line = rv::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const rv::EUsage& e) {
        std::fprintf(stderr, "%s\n", rv::UsageErrorLine(e).c_str());
        // A caller that asked for JSON reads the refusal as JSON too.
        const std::vector<std::string> args(argv + 1, argv + argc);
        const auto end = std::find(args.begin(), args.end(), "--");
        if (std::find(args.begin(), end, "--json") != end)
            std::printf("%s\n", rv::UsageJson(rv::UsageErrorLine(e)).c_str());
        return rv::kExitUsage;
    }
#ifndef RV_WINDOW
    // The window is a program of its own, so that the console's modes load none of its libraries;
    // it replaces this process before any thread or library of this one has started.
    if (line.mode == rv::ProgramMode::Window)
        return rv::StartWindowProgram(argv, programFolder());
#endif
    rv::TerminationSignals signals; // before the Firebird client or Qt start threads
    rv::ChooseEmbeddedLockFolder(); // before the embedded engine is loaded
    rv::fb::ShutdownOnExit firebirdShutdown;
    const std::string folder = programFolder();
    switch (line.mode) {
    case rv::ProgramMode::Version: std::printf("rvimport %s\n", rv::TvlVersionInfo().FileVersion.c_str()); return 0;
    case rv::ProgramMode::Help: std::fputs(rv::str::UnattendedUsage, stdout); return 0;
    case rv::ProgramMode::ValidatePackage:
        return rv::RunValidatePackage(line.packageToValidate, line.run.json, line.run.settingsFile, folder, stdout,
                                      stderr, line.fixCounts);
    case rv::ProgramMode::SealPackage:
        return rv::RunSealPackage(line.packageToValidate, line.sealExpires, stdout, stderr);
    case rv::ProgramMode::Restore: return rv::RunRestore(line, folder, stdout, stderr, signals);
    case rv::ProgramMode::Rehearse: return rv::RunRehearsal(line.run, line.rehearse, folder, stdout, stderr, signals);
    case rv::ProgramMode::Check: return rv::RunCheck(line.run, folder, stdout, stderr, signals);
    case rv::ProgramMode::Unattended: return rv::RunUnattended(line.run, folder, stdout, stderr, signals);
    case rv::ProgramMode::Window: break;
    }
#ifdef RV_WINDOW
    return rv::RunWindow(argv[0], line.windowPackage, folder, signals);
#else
    return rv::kExitUsage; // the window mode left above
#endif
}
