// The backup before an update next to the update itself, on the demo installation: the unattended
// run of the demo package without and with a backup, and a backup of the database once it holds
// the package's data (what the next update's backup costs).
//   rvbackupbench [LINES]   (the demo's size, as LINES of scripts/demo.sh; default 100000)
#include "ProgramRunner.h"
#include "TestDatabase.h"
#include "db/FbApi.h"
#include "db/Services.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

using namespace rv;
using namespace rv::test;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A demo installation of `lines` lines per data file in a folder of its own.
std::string makeDemo(const TempDir& dir, int lines)
{
    const std::string demo = dir.file("demo");
    const std::string command
        = std::string(RV_MKDEMO) + " " + demo + " " + RV_FIXTURES + " " + std::to_string(lines) + " >/dev/null";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("rvmkdemo failed");
    fs::copy_file(RV_PROGRAM, demo + "/rvimport");
    return demo;
}

double runDemo(const std::string& demo, const std::vector<std::string>& more)
{
    std::vector<std::string> args{"--unattended", "--confirm-backup", "--confirm-no-users"};
    args.insert(args.end(), more.begin(), more.end());
    const auto start = Clock::now();
    const ProgramResult r = RunProgramFile(demo + "/rvimport", args);
    const double seconds = secondsSince(start);
    if (r.status != 0)
        throw std::runtime_error("the demo run failed:\n" + r.output);
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    fb::ShutdownOnExit firebirdShutdown;
    const int lines = argc > 1 ? std::atoi(argv[1]) : 100000;
    try {
        TempDir plainDir, backupDir;
        const std::string plain = makeDemo(plainDir, lines);
        const std::string withBackup = makeDemo(backupDir, lines);
        const double runSeconds = runDemo(plain, {});
        const double runWithBackupSeconds = runDemo(withBackup, {"--backup", backupDir.file("backups")});

        // The updated database, backed up as the next update would back it up.
        Connection updated;
        updated.protocol = Protocol::cpLocal;
        updated.Path = plain + "/data/rv.fdb";
        const std::string file = plainDir.file("after.fbk");
        std::ofstream out(file, std::ios::binary);
        const auto start = Clock::now();
        ServiceManager(LoginOf(updated))
            .Backup(
                ServiceDatabaseName(updated),
                [&](const char* d, std::size_t n) { out.write(d, static_cast<std::streamsize>(n)); },
                [] { return true; });
        out.close();
        const double backupSeconds = secondsSince(start);

        std::printf("demo of size %d (embedded)\n", lines);
        std::printf("  update run:                   %7.2f s\n", runSeconds);
        std::printf("  update run with backup:       %7.2f s (backup of the database at data version 80)\n",
                    runWithBackupSeconds);
        std::printf("  backup of the updated database: %5.2f s, %.1f MB (database %.1f MB)\n", backupSeconds,
                    fs::file_size(file) / 1e6, fs::file_size(updated.Path) / 1e6);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
