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
#include "app/qt/WindowMain.h"
#include "app/wizard/ExitStatus.h"
#include "app/wizard/TerminationSignals.h"
#include "db/EmbeddedLockFolder.h"
#include "db/FbApi.h"
#include "support/ResourceStrings.h"
#include "support/VersionInfo.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string programFolder()
{
    const std::string exe = rv::ExecutablePath();
    const auto slash = exe.rfind('/');
    return slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
}

} // namespace

int main(int argc, char** argv)
{
    rv::TerminationSignals signals; // before the Firebird client or Qt start threads
    rv::ChooseEmbeddedLockFolder(); // before the embedded engine is loaded
    rv::fb::ShutdownOnExit firebirdShutdown;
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
    return rv::RunWindow(argv[0], line.windowPackage, folder, signals);
}
