/*
 * Runs real updates with a backup before them, restores from the backups, and judges the result by
 * exit status, program output, files left behind and table contents. Unattended holds the package
 * and the database and runs the update from version 80 to 83, while restores start the same
 * program with --restore. A restore test therefore first needs a run that makes the backup. The
 * Backup suite runs once against a local file and once through the server. The cancel test drives
 * the wizard's form directly, and the last test stops server restores with a signal.
 */
#include "UnattendedSetup.h"

#include "db/ImportLog.h"
#include "db/RunGuard.h"
#include "ProgramRunner.h"
#include "support/ResourceStrings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <csignal>
#include <optional>
#include <set>
#include <filesystem>

namespace rv {
namespace {

using namespace test;
namespace fs = std::filesystem;

// The tables whose contents are compared before and after a run. Both data and bookkeeping are
// among them, so leftover log rows show up as a difference too.
const std::vector<std::string> kTables{"HERSTELLER", "TEILE", "TEILE_MAP", kImportLogWork, "SYS_CONFIG", "INIT_LOG"};

// The files of a folder, by name.
std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // The directory iterator gives no fixed order, and callers compare or take the first name.
    std::sort(names.begin(), names.end());
    return names;
}

// A folder of backups that the server may write into as well.
struct BackupFolder {
    TempDir dir;
    std::string path() const { return dir.path(); }
    // Returns the names ending in .fbk, sorted as filesIn delivers them. The length is tested
    // first, so that size() - 4 cannot wrap around for a short name.
    std::vector<std::string> backups() const
    {
        std::vector<std::string> out;
        for (const std::string& name : filesIn(dir.path()))
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".fbk") == 0)
                out.push_back(name);
        return out;
    }
};

// rvimport --restore BACKUP --replace, into the database of the run.
ProgramResult restoreOver(const Unattended& u, const std::string& backup)
{
    // The database of the run exists already, so --replace is needed.
    std::vector<std::string> args{"--restore", backup, "--replace"};
    for (const std::string& a : u.target(u.db.file()))
        args.push_back(a);
    return RunProgram(args);
}

// The parameter is true for access through the server and false for the local file.
class Backup : public ::testing::TestWithParam<bool> {};

TEST_P(Backup, OneBeforeTheFirstChangeWhichRestoresTheDatabaseAsItWas)
{
    Unattended u(TestPackage::Example(), GetParam());
    // Taken before the run, to be compared with the database after the restore.
    const std::string before = u.db.dump(kTables);
    BackupFolder folder;

    const auto r = u.run({"--backup", folder.path()});
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_EQ(folder.backups().size(), 1u) << r.output;
    const std::string backup = folder.backups().front();
    EXPECT_EQ(backup.rfind("rv-80-", 0), 0u) << backup; // database name and data version before the run
    EXPECT_EQ(filesIn(folder.path()).size(), 1u) << "no partial file stays";
    // The backup has to be announced before the first import. If its line is missing, find returns
    // npos, the largest value, and the check fails as well.
    EXPECT_LT(r.output.find("Datensicherung der Datenbank"), r.output.find("Import der Version 81 gestartet"));
    EXPECT_EQ(u.dataVersion(), 83);

    // Up to date: nothing to back up.
    const auto again = u.run({"--backup", folder.path()});
    EXPECT_EQ(again.status, 0) << again.output;
    EXPECT_EQ(folder.backups().size(), 1u);

    // The way back: the database as it was before the update.
    const auto back = restoreOver(u, folder.path() + "/" + backup);
    ASSERT_EQ(back.status, 0) << back.output;
    EXPECT_NE(back.output.find("Datenversion 80"), std::string::npos) << back.output;
    EXPECT_EQ(u.db.dump(kTables), before);
    // The run log keeps what was restored, from which file, and how it ended.
    const std::string log = ReadFile(TestRunLog());
    // The run log also holds earlier runs, so the last restore entry is located first and the
    // searches below begin there.
    const std::size_t restore = log.rfind("(Wiederherstellung), Benutzer ");
    ASSERT_NE(restore, std::string::npos) << log;
    EXPECT_NE(log.find("Sicherung " + folder.path() + "/" + backup, restore), std::string::npos) << log;
    EXPECT_NE(log.find("Datenversion 80", restore), std::string::npos) << log;
    EXPECT_NE(log.find("Ende: Wiederherstellung (Exit-Status 0)", restore), std::string::npos) << log;
}

// A backup that cannot be written must stop the update before the first import. The message has to
// name the intended file and the system's reason, and the tables must stay as they were.
TEST_P(Backup, AFailingBackupChangesNothingAndNamesItsCause)
{
    Unattended u(TestPackage::Example(), GetParam());
    const std::string before = u.db.dump(kTables);
    TempDir dir;
    dir.write("file", "not a folder");

    const auto r = u.run({"--backup", dir.file("file") + "/backups"}); // below a file: even root cannot
    EXPECT_EQ(r.status, 5) << r.output;
    EXPECT_NE(r.output.find("Die Datensicherung nach " + dir.file("file") + "/backups/rv-80-"), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("Not a directory"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Import der Version"), std::string::npos) << r.output;
    EXPECT_EQ(u.db.dump(kTables), before);
}

TEST_P(Backup, KeepsTheNewestOfTheDatabaseOnceTheUpdateHasFinished)
{
    BackupFolder folder;
    // Keep=2 counts the backup that this run makes.
    Unattended u(TestPackage::Example(), GetParam(), 80, "[Backup]\nFolder=" + folder.path() + "\nKeep=2\n");
    // The content is a mere "x", so the choice of what to delete can rest on the names alone.
    for (const char* old : {"rv-79-20240101-080000.fbk", "rv-78-20230101-080000.fbk", "rv-77-20220101-080000.fbk",
                            "kunde-80-20200101-080000.fbk", "rv-notes.fbk"})
        folder.dir.write(old, "x");

    const auto r = u.run();
    ASSERT_EQ(r.status, 0) << r.output;
    const auto left = folder.backups();
    // The new rv-80 backup and rv-79 are the two kept, rv-78 and rv-77 go, and the two files that
    // are not backups of this database stay: 2 + 2 = 4.
    ASSERT_EQ(left.size(), 4u) << ::testing::PrintToString(left);
    EXPECT_NE(std::find(left.begin(), left.end(), "rv-79-20240101-080000.fbk"), left.end());
    EXPECT_NE(std::find(left.begin(), left.end(), "kunde-80-20200101-080000.fbk"), left.end()); // another database
    EXPECT_NE(std::find(left.begin(), left.end(), "rv-notes.fbk"), left.end()); // not a backup's name
    EXPECT_EQ(std::count_if(left.begin(), left.end(), [](const std::string& n) { return n.rfind("rv-80-", 0) == 0; }),
              1);
}

// The script of version 83 fails after the backup was made, and a second run resumes. Another
// backup at that point would capture a half-updated database and, with Keep=1, push out the one
// from before the update.
TEST_P(Backup, AnUnfinishedUpdateKeepsItsFirstBackup)
{
    BackupFolder folder;
    auto package = TestPackage::Example();
    package->write("DV83/update.sql", "UPDATE NO_SUCH_TABLE SET X = 1;\n");
    // The package moves into u, so the script is later corrected through u.package.
    Unattended u(std::move(package), GetParam(), 80, "[Backup]\nFolder=" + folder.path() + "\nKeep=1\n");
    folder.dir.write("rv-70-20200101-080000.fbk", "an older update's backup");

    const auto failed = u.run();
    EXPECT_EQ(failed.status, 12) << failed.output;
    // The old rv-70 and the new rv-80 are both there, although Keep=1 would allow only one.
    EXPECT_EQ(folder.backups().size(), 2u) << "nothing is removed while the update is unfinished";

    u.package->write("DV83/update.sql", "UPDATE HERSTELLER SET BEZEICHNUNG = 'Neu' WHERE HERST_ID = 1;\n");
    const auto resumed = u.run();
    ASSERT_EQ(resumed.status, 0) << resumed.output;
    // The mark left in the import log tells the resumed run that its backup exists already.
    EXPECT_EQ(resumed.output.find("Datensicherung der Datenbank"), std::string::npos) << "the resumed run makes none";
    const auto left = folder.backups();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.front().rfind("rv-80-", 0), 0u) << "the backup from before the update stays";
    // The mark is a row with version 0 and its own file_id. It falls back to 0 once the update has
    // finished, so that the next update makes a backup again.
    EXPECT_EQ(u.db.scalar("select records_write from import_log where version = 0 and file_id = "
                          + std::to_string(importlog::kBackupMade)),
              0);
}

TEST_P(Backup, RestoreRefusesADatabaseInUse)
{
    Unattended u(TestPackage::Example(), GetParam());
    BackupFolder folder;
    ASSERT_EQ(u.run({"--backup", folder.path()}).status, 0);
    // Opened after the update and kept open to the end of the test, so that the restore meets a
    // connected user.
    const auto open = u.db.open(); // someone works with it
    // This is the state after the update. The refused restore must leave that in place, not the
    // state of the backup.
    const std::string before = u.db.dump(kTables);

    const auto r = restoreOver(u, folder.path() + "/" + folder.backups().front());
    EXPECT_EQ(r.status, 5) << r.output;
    EXPECT_NE(r.output.find("Die Wiederherstellung ist fehlgeschlagen"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("wird gerade benutzt"), std::string::npos) << r.output; // known by its code
    EXPECT_EQ(u.db.dump(kTables), before);
}

// A backup the service cannot read is named by what is wrong with it, never as a database in use,
// and a restore into a new place leaves nothing there.
TEST_P(Backup, ABackupThatCannotBeReadIsNamedAndLeavesNothing)
{
    Unattended u(TestPackage::Example(), GetParam());
    BackupFolder folder;
    ASSERT_EQ(u.run({"--backup", folder.path()}).status, 0);
    const std::string good = ReadFile(folder.path() + "/" + folder.backups().front());
    // Ensures that half of the file is still a sizeable piece, and that the format byte changed
    // below exists.
    ASSERT_GT(good.size(), 4096u);
    std::string noise(20000, '\0');
    // Yields the same bytes in each run, beginning with 13 and 151, so a failure can be repeated.
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 7919 + 13) % 251);
    std::string newer = good;
    newer[3] = 42; // the backup format: one no engine knows yet (Firebird 3 writes 10, Firebird 4 11)
    // Each kind of damage must bring its own message and not the one about a database in use.
    const struct {
        const char* name;
        std::string bytes;
        const char* cause;
    } cases[] = {
        {"truncated", good.substr(0, good.size() / 2), "ist unvollständig (abgeschnitten)"},
        {"no backup", noise, "ist keine lesbare Datensicherung"},
        {"of a newer version", newer, "stammt von einer Firebird-Version, die dieser Server nicht lesen kann"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string backup = folder.path() + "/damaged.fbk";
        folder.dir.write("damaged.fbk", c.bytes);
        // A new empty folder for each case. The target does not exist in it, so --replace is not
        // needed.
        TempDir place;
        const std::string target = place.file("new.fdb");
        std::vector<std::string> args{"--restore", backup};
        for (const std::string& a : u.target(target))
            args.push_back(a);
        const auto r = RunProgram(args);
        EXPECT_EQ(r.status, 5) << r.output;
        EXPECT_NE(r.output.find(c.cause), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("wird gerade benutzt"), std::string::npos) << r.output;
        // Neither the new database nor a working file beside it may remain.
        EXPECT_TRUE(filesIn(place.path()).empty()) << ::testing::PrintToString(filesIn(place.path()));
    }
}

TEST_P(Backup, ACancelWhileItRunsChangesNothingAndLeavesNoFile)
{
    // Declared before the setup, which is given a reference to it.
    auto package = TestPackage::Example();
    BackupFolder folder;
    WizardSettings settings;
    settings.BackupFolder = folder.path();
    UpdateSetup setup(*package, GetParam(), "P", settings);
    auto& [db, w] = setup;
    const std::string before = db.dump(kTables);
    ASSERT_TRUE(w.openUpdateInfo());
    bool asked = false;
    // Called while FinishButtonClick is working, which is how the test gets a chance to cancel in
    // the middle of the backup. The flag is set before CloseRequest, so that a further call made
    // meanwhile does not cancel a second time.
    w.view.onProcessMessages = [&] {
        if (!asked && w.view.texts["lblImportVers"] == str::BackupRunning) {
            asked = true;
            w.frm->CloseRequest(); // Cancel, and Yes to the question
        }
    };
    w.frm->FinishButtonClick();
    // Without this the test could pass although the backup phase was never seen.
    EXPECT_TRUE(asked);
    EXPECT_EQ(w.frm->State(), TImportState::isCancelled);
    // The partly written backup has to be gone, not only the finished one absent.
    EXPECT_TRUE(filesIn(folder.path()).empty()) << ::testing::PrintToString(filesIn(folder.path()));
    EXPECT_EQ(db.dump(kTables), before);
}

// Each test of the suite runs twice, with Local or Server at the end of its name.
INSTANTIATE_TEST_SUITE_P(Protocols, Backup, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Server" : "Local"; });

// An update begun with a backup and finished without one (the folder setting taken away) still
// clears its mark: else no later update would make a backup again.
TEST(BackupMark, ClearedWhenTheUpdateFinishesWithBackupsOff)
{
    BackupFolder folder;
    auto package = TestPackage::Example();
    package->write("DV83/update.sql", "UPDATE NO_SUCH_TABLE SET X = 1;\n");
    Unattended u(std::move(package));
    // Status 12 is the failed script. The backup came before it, so the mark is set.
    ASSERT_EQ(u.run({"--backup", folder.path()}).status, 12);
    const std::string mark = "select records_write from import_log where version = 0 and file_id = "
        + std::to_string(importlog::kBackupMade);
    EXPECT_EQ(u.db.scalar(mark), 1);

    u.package->write("DV83/update.sql", "UPDATE HERSTELLER SET BEZEICHNUNG = 'Neu' WHERE HERST_ID = 1;\n");
    // Run without --backup, so no code path that makes a backup can be what clears the mark.
    const auto finished = u.run();
    ASSERT_EQ(finished.status, 0) << finished.output;
    EXPECT_EQ(u.db.scalar(mark), 0);
}

TEST(Restore, AnExistingFileNeedsReplaceAndAMissingBackupFails)
{
    Unattended u(TestPackage::Example());
    BackupFolder folder;
    ASSERT_EQ(u.run({"--backup", folder.path()}).status, 0);
    const std::string backup = folder.path() + "/" + folder.backups().front();

    // Without --replace an existing database is refused, and the message names the missing option.
    // The data version stays at 83.
    const auto exists = RunProgram({"--restore", backup, "--database", u.db.file()});
    EXPECT_EQ(exists.status, 5) << exists.output;
    EXPECT_NE(exists.output.find("--replace"), std::string::npos) << exists.output;
    EXPECT_EQ(u.dataVersion(), 83);

    const auto missing
        = RunProgram({"--restore", folder.path() + "/none.fbk", "--database", folder.path() + "/new.fdb"});
    EXPECT_EQ(missing.status, 5) << missing.output;
    EXPECT_FALSE(fs::exists(folder.path() + "/new.fdb"));
    // The name of the working file used during a restore; it must not survive a failure either.
    EXPECT_FALSE(fs::exists(folder.path() + "/new.fdb.restoring"));

    const auto fresh = RunProgram({"--restore", backup, "--database", folder.path() + "/new.fdb"});
    EXPECT_EQ(fresh.status, 0) << fresh.output;
    EXPECT_NE(fresh.output.find("Datenversion 80"), std::string::npos) << fresh.output;

    // Without a target database the command line itself is incomplete, which gives status 2
    // instead of the 5 of a failed restore.
    const auto usage = RunProgram({"--restore", backup});
    EXPECT_EQ(usage.status, 2) << usage.output;
}

} // namespace
} // namespace rv

namespace rv {
namespace {

using namespace test;

// A server restore over an existing database, stopped by SIGTERM at moments across its whole
// length: a fresh connect finds the restored database, the old one unchanged, or half a database,
// and the program said exactly which.
TEST(Restore, OnAServerAStopAtAnyMomentLeavesAStateTheProgramNames)
{
    // The second argument selects the server.
    Unattended u(TestPackage::Example(), true);
    BackupFolder folder;
    ASSERT_EQ(u.run({"--backup", folder.path()}).status, 0);
    const std::string backup = folder.path() + "/" + folder.backups().front();
    std::vector<std::string> args{"--restore", backup, "--replace"};
    for (const std::string& a : u.target(u.db.file()))
        args.push_back(a);

    // While a run holds the database, nothing is dropped under it.
    {
        // The guard marks a running update, which gives status 13 and its own message instead of
        // the general failure 5. At the end of the block the guard is released first and then the
        // connection, so the restores below find the database free.
        auto running = u.db.open();
        RunGuard guard(*running);
        guard.Take();
        ASSERT_TRUE(guard.Held());
        const auto refused = RunProgram(args);
        EXPECT_EQ(refused.status, 13) << refused.output;
        EXPECT_NE(refused.output.find("läuft bereits ein Datenupdate"), std::string::npos) << refused.output;
        EXPECT_EQ(u.dataVersion(), 83);
    }

    // The version the database is expected to hold, 83 at first. It becomes 80 after the first
    // completed restore, and later rounds compare with that.
    int64_t version = u.dataVersion();
    // Which outcomes occur depends on timing, so they are collected and printed but not required.
    std::set<std::string> seen;
    for (const int delayMs : {0, 40, 80, 150, 250, 400, 600, 900, 1300}) {
        SCOPED_TRACE(delayMs);
        // Counted from the program's first line: before it, the signal would meet a process that
        // has not set up its handling yet.
        std::optional<std::chrono::steady_clock::time_point> started;
        bool sent = false;
        // The callback gets the process id and the output so far, and is called again and again
        // while the program runs. It sends at most one signal. If the restore ends before the
        // delay is over, none is sent and the round counts as restored.
        const auto r = RunProgram(args, [&](int pid, const std::string& out) {
            if (!started && out.find("Wiederherstellung von") != std::string::npos)
                started = std::chrono::steady_clock::now();
            if (started && !sent && std::chrono::steady_clock::now() - *started >= std::chrono::milliseconds(delayMs)) {
                ::kill(pid, SIGTERM);
                sent = true;
            }
        });
        // Status 0 is a complete restore, 9 a stop before it began, and 5 a stop on the way. For 5
        // the message must tell whether the old database is unchanged or only part of the new one
        // is there.
        if (r.status == 0) {
            seen.insert("restored");
            EXPECT_NE(r.output.find("Datenversion 80"), std::string::npos) << r.output;
            EXPECT_EQ(u.dataVersion(), 80);
            version = 80;
        } else if (r.status == 9) {
            seen.insert("before");
            EXPECT_NE(r.output.find("bevor sie begann; an der Datenbank wurde nichts geändert"), std::string::npos)
                << r.output;
            EXPECT_EQ(u.dataVersion(), version);
        } else {
            ASSERT_EQ(r.status, 5) << r.output;
            if (r.output.find("ist unverändert (Datenversion " + std::to_string(version) + ")") != std::string::npos) {
                seen.insert("unchanged");
                EXPECT_EQ(u.dataVersion(), version);
            } else {
                seen.insert("half");
                EXPECT_NE(r.output.find("nur zum Teil wiederhergestellt"), std::string::npos) << r.output;
                // An ordinary start has to recognise the half-restored database as shut down.
                const auto check = u.run();
                EXPECT_NE(check.output.find("heruntergefahren (Shutdown)"), std::string::npos) << check.output;
                // Also needed for the next round, which must start from a whole database.
                ASSERT_EQ(RunProgram(args).status, 0); // the repair the message names
                version = 80;
            }
        }
    }
    std::printf("[ restore outcomes seen: %s ]\n", ::testing::PrintToString(seen).c_str());

    // A database left shut down (as a restore that did not end leaves it): every start says so and
    // names the repair.
    const TestServer& server = TestServer::get();
    const std::string gfix = "gfix -user " + server.user + " -password " + server.password + " ";
    const std::string database = server.host + ":" + u.db.file();
    // Puts the database into single-user shutdown at once, with no waiting time for open
    // connections. This recreates the state of an unfinished restore without depending on timing.
    ASSERT_EQ(std::system((gfix + "-shut single -force 0 " + database).c_str()), 0);
    const auto shut = u.run();
    EXPECT_EQ(shut.status, 3) << shut.output;
    EXPECT_NE(shut.output.find("heruntergefahren (Shutdown)"), std::string::npos) << shut.output;
    EXPECT_NE(shut.output.find("rvimport --restore SICHERUNG --replace"), std::string::npos) << shut.output;
    // Back online, the untouched data must be usable again, which the following run proves by
    // ending with 0.
    ASSERT_EQ(std::system((gfix + "-online " + database).c_str()), 0);
    EXPECT_EQ(u.run().status, 0);
}

} // namespace
} // namespace rv
