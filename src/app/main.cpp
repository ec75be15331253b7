// Program entry: the wizard window, or with --unattended the same wizard on the console.
#include "support/ResourceStrings.h"
#include "app/wizard/TerminationSignals.h"
#include "app/cli/Rehearsal.h"
#include "app/cli/Restore.h"
#include "app/cli/Unattended.h"
#include "app/qt/WindowMain.h"
#include "db/EmbeddedLockFolder.h"
#include "db/FbApi.h"
#include "support/VersionInfo.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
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
    rv::TerminationSignals terminationSignals; // before the Firebird client or Qt start threads
    rv::ChooseEmbeddedLockFolder();            // before the embedded engine is loaded
    rv::fb::ShutdownOnExit firebirdShutdown;
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (rv::IsRestore(args))
        return rv::RunRestore(args, programFolder(), stdout, stderr, terminationSignals);
    if (std::find(args.begin(), args.end(), "--version") != args.end()) {
        std::printf("rvimport %s\n", rv::TvlVersionInfo().FileVersion.c_str());
        return 0;
    }
    const bool help = std::find(args.begin(), args.end(), "--help") != args.end()
        || std::find(args.begin(), args.end(), "-h") != args.end();
    if (rv::IsRehearsal(args) && !help)
        return rv::RunRehearsal(args, programFolder(), stdout, stderr, terminationSignals);
    if (rv::IsPackageCheck(args))
        return rv::RunPackageCheck(args, stdout, stderr);
    if (rv::IsUnattended(args)) {
        rv::UnattendedOptions options;
        try {
            options = rv::ParseUnattended(args);
        } catch (const std::invalid_argument& e) {
            std::fprintf(stderr, "%s\n\n%s", e.what(), rv::UnattendedUsage());
            return rv::kExitUsage;
        }
        if (options.help) {
            std::fputs(rv::UnattendedUsage(), stdout);
            return 0;
        }
        return rv::RunUnattended(options, programFolder(), stdout, stderr, terminationSignals);
    }

    return rv::RunWindow(argc, argv, programFolder(), terminationSignals);
}
