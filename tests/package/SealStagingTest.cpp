// A sealed package changed while the run works: whatever is renamed, cut or rewritten in the
// package folder after the check, the database ends as the sealed package makes it.
#include "JsonOutput.h"
#include "ProgramRunner.h"
#include "SealMaker.h"
#include "TestDatabase.h"
#include "UnattendedSetup.h"
#include "WizardHarness.h"

#include "package/Minisign.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>

namespace rv {
namespace {

using namespace test;
namespace fs = std::filesystem;

const std::vector<std::string> kData{"HERSTELLER", "TEILE", "TEILE_MAP", "SYS_CONFIG", "INIT_LOG"};

std::string trustedKeys(const MakerKey& key, const std::string& more = {})
{
    return "[Package]\nTrustedKeys=" + key.publicKey + "\n" + more;
}

// The example with a long first data file, so that a change while it loads lands in its load.
std::unique_ptr<TestPackage> longPackage()
{
    auto p = TestPackage::Example();
    p->write("DV81/HERST.TXT", ManufacturerLines(1, 20000));
    p->replace("DV81/DV81.INI", "GRP_STAMM;5", "GRP_STAMM;20000");
    return p;
}

// What an attacker who may write the package folder does to one of its files.
enum class Change {
    RenameOver,
    Truncate,
    WriteInPlace
};

void change(const TestPackage& p, const std::string& file, Change how)
{
    const std::string path = p.path(file);
    const std::string before = ReadFile(path);
    switch (how) {
    case Change::RenameOver: {
        std::string bytes = before;
        if (file.find("update.sql") != std::string::npos)
            bytes += "CREATE TABLE ANGREIFER (X INTEGER);\nINSERT INTO SYS_CONFIG (CFG_ID, CFG_VALUE) VALUES (4711, "
                     "'x');\n";
        else if (file == "RVIMPORT.INI")
            bytes.replace(bytes.find("COUNT=3"), 7, "COUNT=4"), bytes += "4=84;Angriff;DV83\\;DV83.INI\n";
        else if (file.find(".INI") != std::string::npos)
            bytes.replace(bytes.find("HERST.TXT"), 9, "TEILE.TXT");
        else
            bytes = ManufacturerLines(1, 3).replace(6, 10, "ANGREIFER ");
        p.write(file + ".neu", bytes);
        ASSERT_EQ(std::rename(p.path(file + ".neu").c_str(), path.c_str()), 0);
        break;
    }
    case Change::Truncate: ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(before.size() / 2)), 0); break;
    case Change::WriteInPlace: {
        std::FILE* f = std::fopen(path.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        std::fseek(f, static_cast<long>(before.size() / 3), SEEK_SET);
        std::fputs("9", f); // one digit more in a number, or a word in a name
        std::fclose(f);
        break;
    }
    }
}

// Watches one file for the moment its check has read it through.
class ReadThrough {
public:
    explicit ReadThrough(const std::string& path) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        ::inotify_add_watch(fd_, path.c_str(), IN_CLOSE_NOWRITE);
    }
    ~ReadThrough() { ::close(fd_); }
    bool happened()
    {
        alignas(inotify_event) char buffer[4096];
        return ::read(fd_, buffer, sizeof buffer) > 0;
    }

private:
    int fd_;
};

TEST(SealedPackage, WhatTheRunLoadsIsWhatTheSealChecked)
{
    if (!minisignPresent())
        GTEST_SKIP() << "minisign is not installed";
    const MakerKey trusted;
    const std::string reference = [&] {
        Unattended u(longPackage(), false, 80, trustedKeys(trusted));
        sealAndSign(*u.package, trusted);
        const auto r = u.run();
        EXPECT_EQ(r.status, 0) << r.output;
        return u.db.dump(kData);
    }();
    enum class Moment {
        RightAfterItsCheck,
        WhileAnEarlierFileLoads,
        WhileTheLastVersionRuns
    };
    const char* files[] = {"RVIMPORT.INI", "DV82/DV82.INI", "DV82/HERST.TXT", "DV83/update.sql"};
    for (const char* file : files)
        for (const Change how : {Change::RenameOver, Change::Truncate, Change::WriteInPlace})
            for (const Moment moment :
                 {Moment::RightAfterItsCheck, Moment::WhileAnEarlierFileLoads, Moment::WhileTheLastVersionRuns}) {
                SCOPED_TRACE(std::string(file) + ", change " + std::to_string(static_cast<int>(how)) + ", moment "
                             + std::to_string(static_cast<int>(moment)));
                Unattended u(longPackage(), false, 80, trustedKeys(trusted));
                sealAndSign(*u.package, trusted);
                ReadThrough watch(u.package->path(file));
                bool done = false;
                const auto r = RunProgram(u.args(), [&](int, const std::string& out) {
                    if (done)
                        return;
                    const bool now = moment == Moment::RightAfterItsCheck
                        ? watch.happened()
                        : out.find(moment == Moment::WhileAnEarlierFileLoads ? "Import der Version 81"
                                                                             : "Import der Version 83")
                            != std::string::npos;
                    if (now) {
                        change(*u.package, file, how);
                        done = true;
                    }
                });
                EXPECT_TRUE(done);
                if (r.status == 14) { // changed before its check had read it: refused, naming it
                    EXPECT_NE(r.output.find(file), std::string::npos) << r.output;
                    EXPECT_EQ(u.dataVersion(), 80);
                } else {
                    EXPECT_EQ(r.status, 0) << r.output;
                    EXPECT_EQ(u.db.dump(kData), reference);
                }
                EXPECT_EQ(u.db.scalar("select count(*) from rdb$relations where rdb$relation_name = 'ANGREIFER'"), 0);
            }
}

// The copy goes when the run ends, and a killed run's copy goes at the next start; a place without
// room for it refuses before anything changes, naming the place and the size.
TEST(SealedPackage, TheCheckedCopyIsRemovedAndNeedsItsRoom)
{
    if (!minisignPresent())
        GTEST_SKIP() << "minisign is not installed";
    const MakerKey trusted;
    TempDir place("rvstage");
    const std::vector<std::string> env{"TMPDIR=" + place.path()};
    const auto copies = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(place.path()))
            names.push_back(e.path().filename().string());
        return names;
    };
    Unattended u(longPackage(), false, 80, trustedKeys(trusted));
    sealAndSign(*u.package, trusted);
    bool seen = false;
    const auto killed = RunProgram(
        u.args(),
        [&](int pid, const std::string& out) {
            if (!seen && out.find("Import der Version 81") != std::string::npos) {
                seen = !copies().empty();
                ::kill(pid, SIGKILL);
            }
        },
        env);
    EXPECT_EQ(killed.status, 128 + SIGKILL) << killed.output;
    EXPECT_TRUE(seen);
    ASSERT_EQ(copies().size(), 1u);
    const auto next = RunProgram(u.args(), {}, env);
    EXPECT_EQ(next.status, 0) << next.output;
    EXPECT_TRUE(copies().empty()) << ::testing::PrintToString(copies());

    // A place too small: a file system of 1 MB.
    if (::geteuid() == 0) {
        TempDir small("rvsmall");
        if (std::system(("mount -t tmpfs -o size=1m tmpfs " + small.path() + " 2>/dev/null").c_str()) == 0) {
            Unattended v(longPackage(), false, 80, trustedKeys(trusted));
            sealAndSign(*v.package, trusted);
            const auto r = RunProgram(v.args(), {}, {"TMPDIR=" + small.path()});
            EXPECT_EQ(r.status, 4) << r.output;
            EXPECT_NE(r.output.find("fehlt Platz in " + small.path()), std::string::npos) << r.output;
            EXPECT_EQ(v.dataVersion(), 80);
            std::system(("umount " + small.path()).c_str());
        }
    }
}

// The run reads the copy, but tells the person of the package's own files: a failing line is named
// where the maker and the dealer find it.
TEST(SealedPackage, MessagesNameThePackagesOwnFiles)
{
    if (!minisignPresent())
        GTEST_SKIP() << "minisign is not installed";
    const MakerKey trusted;
    auto package = TestPackage::Example();
    package->replace("DV81/DV81.INI", "2=BEZEICHNUNG;7;40;1", "2=BEZEICHNUNG;7;60;1");
    package->write("DV81/HERST.TXT", ManufacturerLines(1, 2) + "     3" + std::string(55, 'W') + "\n");
    Unattended u(std::move(package), false, 80, trustedKeys(trusted));
    sealAndSign(*u.package, trusted);
    const auto r = u.run({"--json"});
    EXPECT_EQ(r.status, 11) << r.output;
    const std::string cause = JsonOf(r.output)["cause"].toString().toStdString();
    EXPECT_NE(cause.find(u.package->path("DV81/HERST.TXT") + ", Zeile 3:"), std::string::npos) << cause;
    EXPECT_EQ(r.output.find("rvimport-package."), std::string::npos) << r.output;
}

// A seal taken away where keys are set runs (RequireSeal=no) but is never silent: a warning in the
// JSON, on the console, in the log and on the window's final page.
TEST(SealedPackage, ARemovedSealIsAWarning)
{
    if (!minisignPresent())
        GTEST_SKIP() << "minisign is not installed";
    const MakerKey trusted;
    Unattended u(TestPackage::Example(), false, 80, trustedKeys(trusted, "RequireSeal=no\n"));
    sealAndSign(*u.package, trusted);
    fs::remove(u.package->path("RVIMPORT.SEAL"));
    fs::remove(u.package->path("RVIMPORT.SEAL.minisig"));
    const auto r = u.run({"--json"});
    EXPECT_EQ(r.status, 0) << r.output;
    bool warned = false;
    for (const auto& w : JsonOf(r.output)["warnings"].toArray())
        warned = warned || w.toString().contains("kein Siegel");
    EXPECT_TRUE(warned) << r.output;
    EXPECT_NE(ReadFile(TestRunLog()).find("trägt kein Siegel"), std::string::npos);

    auto package = TestPackage::Example();
    WizardSettings settings;
    settings.Seal.trustedKeys = ParseMinisignKeys(trusted.publicKey);
    UpdateSetup setup(*package, false, "P", settings);
    auto& [db, w] = setup;
    ASSERT_TRUE(w.openUpdateInfo());
    w.frm->FinishButtonClick();
    EXPECT_EQ(w.frm->State(), TImportState::isFinished);
    EXPECT_NE(w.view.texts["lblMsg"].find("trägt kein Siegel"), std::string::npos) << w.view.texts["lblMsg"];
}

// The maker's side: an expiry already past is refused, a manifest padded with repeated lines
// counts its files once, and the signing command printed is whole.
TEST(SealedPackage, TheMakersSmallerCases)
{
    if (!minisignPresent())
        GTEST_SKIP() << "minisign is not installed";
    const MakerKey trusted;
    auto package = TestPackage::Example();
    const auto past = RunProgram({"--seal-package", package->folder(), "--expires", "2020-01-31"});
    EXPECT_EQ(past.status, 2) << past.output;
    EXPECT_NE(past.output.find("2020-01-31 liegt in der Vergangenheit"), std::string::npos) << past.output;
    EXPECT_FALSE(fs::exists(package->path("RVIMPORT.SEAL")));

    const auto sealed = RunProgram({"--seal-package", package->folder()});
    ASSERT_EQ(sealed.status, 0) << sealed.output;
    EXPECT_NE(
        sealed.output.find("minisign -Sm '" + package->path("RVIMPORT.SEAL") + "' -t 'Ravendix Datenupdate 81 82 83'"),
        std::string::npos)
        << sealed.output;

    Unattended u(TestPackage::Example(), false, 80, trustedKeys(trusted));
    sealAndSign(*u.package, trusted);
    std::string manifest = ReadFile(u.package->path("RVIMPORT.SEAL"));
    const std::size_t first = manifest.find("\nfile ") + 1;
    const std::string line = manifest.substr(first, manifest.find('\n', first) + 1 - first);
    for (int i = 0; i < 500; ++i)
        manifest += line;
    u.package->write("RVIMPORT.SEAL", manifest);
    ASSERT_EQ(trusted.sign(*u.package).status, 0);
    const auto r = u.run({"--json"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(JsonOf(r.output)["seal"].toObject()["filesChecked"].toInt(), 10) << r.output;
}

} // namespace
} // namespace rv
