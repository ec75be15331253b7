#include "JsonOutput.h"
#include "UnattendedSetup.h"
#include "app/cli/Rehearsal.h"
#include "db/RunGuard.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>

namespace rv {
namespace {

using namespace test;
namespace fs = std::filesystem;

// Every user table of a database, as text: what a rehearsal must leave as it was.
std::string everyUserTable(const TestDatabase& db)
{
    std::vector<std::string> tables;
    for (const Row& row : db.query("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                                   "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL ORDER BY 1"))
        tables.push_back(row[0].asString());
    return db.dump(tables);
}

// The database files in the test database's folder.
std::vector<std::string> databaseFiles(const TestDatabase& db)
{
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(fs::path(db.file()).parent_path()))
        if (entry.path().extension() == ".fdb")
            files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> rehearse(const Unattended& u, std::vector<std::string> more = {})
{
    std::vector<std::string> a = u.args();
    a[0] = "--rehearse";
    a.erase(a.begin() + 1, a.begin() + 3); // the confirmations: a rehearsal changes nothing
    a.insert(a.end(), more.begin(), more.end());
    return a;
}

class Rehearsal : public ::testing::TestWithParam<bool> {};

// A good package: the copy is updated through to the end and dropped, the database is as it was,
// and the real run afterwards ends as the rehearsal said.
TEST_P(Rehearsal, AGoodPackageFinishesOnTheCopyAndTheRealRunAgrees)
{
    Unattended u(TestPackage::Example(), GetParam());
    const std::string before = everyUserTable(u.db);
    const std::vector<std::string> files = databaseFiles(u.db);

    const auto r = RunProgram(rehearse(u, {"--json"}));
    const QJsonObject j = JsonOf(r.output);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(j["mode"].toString(), "rehearsal");
    EXPECT_EQ(j["state"].toString(), "isFinished");
    const QJsonObject copy = j["rehearsal"].toObject();
    EXPECT_EQ(copy["scratch"].toString().toStdString(), ScratchNameFor(u.db.file()));
    // The database's file is within reach (the test's server runs on this machine and its files
    // are the test's): copied page by page under the engine's backup lock.
    EXPECT_EQ(copy["copyMethod"].toString(), "pages");
    EXPECT_GT(copy["backupBytes"].toInt(), 0);
    EXPECT_GT(copy["updateSeconds"].toDouble(), 0.0);
    EXPECT_EQ(everyUserTable(u.db), before);
    EXPECT_EQ(databaseFiles(u.db), files);

    // The log names the mode, the copy and the times of its steps, and ends once.
    const std::string log = ReadFile(TestRunLog());
    const std::size_t start = log.rfind("(Probelauf), Benutzer ");
    ASSERT_NE(start, std::string::npos) << log;
    EXPECT_NE(log.find("Kopie " + ScratchNameFor(u.db.file()) + " angelegt", start), std::string::npos) << log;
    EXPECT_NE(log.find("Probelauf: Datensicherung ", start), std::string::npos) << log;
    EXPECT_NE(log.find("Ende: isFinished (Exit-Status 0)", start), std::string::npos) << log;

    const auto real = u.run({"--json"});
    EXPECT_EQ(real.status, 0) << real.output;
    EXPECT_EQ(JsonOf(real.output)["state"].toString(), "isFinished");
    EXPECT_EQ(u.dataVersion(), 83);
}

// A server of this machine named with its port is still this machine: its file is copied page by page.
TEST(Rehearsal, AServerOfThisMachineWithItsPortCopiesPages)
{
    Unattended u(TestPackage::Example(), true);
    const std::string port = "/" + std::to_string(TestServer::get().port());
    for (const std::string server : {"127.0.0.1" + port, "localhost" + port}) {
        SCOPED_TRACE(server);
        std::vector<std::string> args = rehearse(u, {"--json"});
        const auto at = std::find(args.begin(), args.end(), "--server");
        ASSERT_NE(at, args.end());
        *(at + 1) = server;
        const auto r = RunProgram(args);
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(JsonOf(r.output)["rehearsal"].toObject()["copyMethod"].toString(), "pages") << r.output;
    }
}

// What fails on the real database fails on the copy, with the same status and cause, and the
// database is left as it was.
TEST_P(Rehearsal, FailuresOnlyADatabaseKnowsExitAsTheRunWould)
{
    struct Case {
        const char* what;
        std::function<void(TestPackage&)> damage;
        int status;
        const char* cause;
    };
    const std::vector<Case> cases = {
        {"a statement the server rejects",
         [](TestPackage& p) { p.write("DV83/update.sql", "UPDATE NO_SUCH_TABLE SET X = 1;\n"); }, 12, "NO_SUCH_TABLE"},
        {"a value too wide for its column",
         [](TestPackage& p) {
             p.replace("DV81/DV81.INI", "2=BEZEICHNUNG;7;40;1", "2=BEZEICHNUNG;7;60;1");
             p.write("DV81/HERST.TXT", ManufacturerLines(1, 2) + "     3" + std::string(55, 'W') + "\n");
         },
         11, "/DV81/HERST.TXT, Zeile 3:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto package = TestPackage::Example();
        c.damage(*package);
        Unattended u(std::move(package), GetParam());
        const std::string before = everyUserTable(u.db);

        const auto r = RunProgram(rehearse(u, {"--json"}));
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_TRUE(JsonOf(r.output)["cause"].toString().contains(c.cause)) << r.output;
        EXPECT_EQ(everyUserTable(u.db), before);
        EXPECT_FALSE(fs::exists(ScratchNameFor(u.db.file())));

        const auto real = u.run();
        EXPECT_EQ(real.status, c.status) << real.output;
        EXPECT_NE(real.output.find(c.cause), std::string::npos) << real.output;
    }
}

// A rehearsal killed while it updates the copy leaves the copy; another rehearsal at work on it
// keeps it, and the next one after that drops it and makes its own.
TEST_P(Rehearsal, ACopyAKilledRehearsalLeftIsDroppedByTheNext)
{
    Unattended u(TestPackage::Manufacturers(100000), GetParam());
    const std::string before = everyUserTable(u.db);
    const std::vector<std::string> files = databaseFiles(u.db);
    const std::string scratch = ScratchNameFor(u.db.file());

    bool killed = false;
    const auto r = RunProgram(rehearse(u), [&](int pid, const std::string& out) {
        if (!killed && out.find("Import der Version 90 gestartet") != std::string::npos) {
            ::kill(pid, SIGKILL);
            killed = true;
        }
    });
    ASSERT_TRUE(killed) << r.output;
    EXPECT_TRUE(fs::exists(scratch));
    EXPECT_EQ(everyUserTable(u.db), before);

    {
        // Another rehearsal holds the copy.
        Connection holder;
        u.db.configure(holder);
        holder.Path = scratch;
        holder.Connect();
        RunGuard guard(holder);
        guard.Take();
        ASSERT_TRUE(guard.Held());
        const auto refused = RunProgram(rehearse(u));
        EXPECT_EQ(refused.status, 13) << refused.output;
        EXPECT_NE(refused.output.find(GetParam() ? "läuft bereits ein Datenupdate" : "läuft bereits ein Probelauf"),
                  std::string::npos)
            << refused.output;
        EXPECT_TRUE(fs::exists(scratch));
    }

    const auto next = RunProgram(rehearse(u));
    EXPECT_EQ(next.status, 0) << next.output;
    EXPECT_NE(next.output.find("eines abgebrochenen Probelaufs wird gelöscht"), std::string::npos) << next.output;
    EXPECT_EQ(databaseFiles(u.db), files);
    EXPECT_EQ(everyUserTable(u.db), before);
}

// A termination signal cancels the rehearsal as it cancels a run, and the copy goes.
TEST_P(Rehearsal, ASignalCancelsAndTheCopyGoes)
{
    Unattended u(TestPackage::Manufacturers(100000), GetParam());
    const std::vector<std::string> files = databaseFiles(u.db);
    bool sent = false;
    const auto r = RunProgram(rehearse(u), [&](int pid, const std::string& out) {
        if (!sent && out.find("18%") != std::string::npos) {
            ::kill(pid, SIGTERM);
            sent = true;
        }
    });
    EXPECT_EQ(r.status, 9) << r.output;
    EXPECT_NE(r.output.find("wurde gelöscht"), std::string::npos) << r.output;
    EXPECT_EQ(databaseFiles(u.db), files);
    EXPECT_EQ(u.db.scalar("select count(*) from hersteller"), 0);
}

// Killed while the copy is restored: half a database, which the next rehearsal drops.
TEST_P(Rehearsal, HalfARestoreIsDroppedByTheNext)
{
    Unattended u(TestPackage::Example(), GetParam());
    // Enough data for the restore to take a while.
    u.db.exec("CREATE TABLE FILLER (ID INTEGER, TXT VARCHAR(200))");
    u.db.exec("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 300000) DO BEGIN "
              "INSERT INTO FILLER VALUES (:I, LPAD('', 150, 'x')); I = I + 1; END END");
    const std::string before = everyUserTable(u.db);
    const std::vector<std::string> files = databaseFiles(u.db);

    bool killed = false;
    RunProgram(rehearse(u, {"--logical-copy"}), [&](int pid, const std::string& out) {
        if (!killed && out.find("Wiederherstellung in die Kopie") != std::string::npos) {
            ::usleep(200000);
            ::kill(pid, SIGKILL);
            killed = true;
        }
    });
    ASSERT_TRUE(killed);
    EXPECT_TRUE(fs::exists(ScratchNameFor(u.db.file())));

    const auto next = RunProgram(rehearse(u));
    EXPECT_EQ(next.status, 0) << next.output;
    EXPECT_EQ(databaseFiles(u.db), files);
    EXPECT_EQ(everyUserTable(u.db), before);
}

// The engine's backup state of the database: 0 normal, 1 locked (changes go to the delta file).
// Right after a kill the engine's tool that the killed rehearsal started on its copy may still hold
// the embedded engine's locks a moment: the state is read once the file opens again.
int64_t backupState(const TestDatabase& db)
{
    for (int attempt = 0;; ++attempt) {
        try {
            return db.scalar("select mon$backup_state from mon$database");
        } catch (const std::exception&) {
            if (attempt == 50)
                throw;
            ::usleep(100000);
        }
    }
}

// Killed at moments across its page copy, the rehearsal leaves the database locked at some of
// them; whichever mode starts next ends that lock and says so, and the database is as before, with
// no delta file beside it.
TEST_P(Rehearsal, ALockAKilledRehearsalLeftIsEndedByTheNextStart)
{
    Unattended u(TestPackage::Example(), GetParam());
    u.db.exec("CREATE TABLE FILLER (ID INTEGER, TXT VARCHAR(200))");
    u.db.exec("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 400000) DO BEGIN "
              "INSERT INTO FILLER VALUES (:I, LPAD('', 150, 'x')); I = I + 1; END END");
    const std::string before = everyUserTable(u.db);
    const std::string delta = u.db.file() + ".delta";
    const std::vector<std::vector<std::string>> modes{u.checkArgs(), rehearse(u), u.args()};
    std::set<std::string> seen;
    int round = 0;
    for (const int delayUs : {0, 2000, 5000, 10000, 20000, 35000, 50000, 80000, 120000, 200000}) {
        SCOPED_TRACE(delayUs);
        bool killed = false;
        RunProgram(rehearse(u), [&](int pid, const std::string& out) {
            if (!killed && out.find("Kopie der Datenbankseiten") != std::string::npos) {
                ::usleep(static_cast<useconds_t>(delayUs));
                ::kill(pid, SIGKILL);
                killed = true;
            }
        });
        ASSERT_TRUE(killed);
        const bool deltaAfterKill = fs::exists(delta);
        const bool locked = backupState(u.db) != 0;
        seen.insert(locked ? "locked" : "not locked");
        // The next start, of one mode after the other; the update's own run comes last of all.
        const std::vector<std::string>& next = modes[static_cast<std::size_t>(round++ % 2)];
        const auto r = RunProgram(next);
        EXPECT_TRUE(r.status == 0 || r.status == 1) << r.output;
        EXPECT_EQ(backupState(u.db), 0) << r.output;
        EXPECT_EQ(r.output.find("Sicherungssperre eines abgebrochenen Probelaufs") != std::string::npos, locked)
            << r.output;
        EXPECT_FALSE(fs::exists(delta)) << "delta after the kill: " << deltaAfterKill << "\n" << r.output;
        EXPECT_EQ(everyUserTable(u.db), before);
    }
    std::printf("[ states after the kill: %s ]\n", ::testing::PrintToString(seen).c_str());
    const auto real = RunProgram(modes[2]);
    EXPECT_EQ(real.status, 0) << real.output;
    EXPECT_EQ(u.dataVersion(), 83);
}

// A rehearsal killed after its lock had ended leaves the lock's record behind. The next start
// clears it, so a lock the dealer takes later is the dealer's: named and left, never ended.
TEST(Rehearsal, TheRecordOfALockThatEndedIsClearedBeforeTheDealerLocks)
{
    Unattended u(TestPackage::Example());
    const std::string name = fs::canonical(u.db.file()).string(); // the name the engine gives it
    fs::create_directories(TestStateHome() + "/ravendix");
    const std::string record = TestStateHome() + "/ravendix/rehearsal-0000000000000001.lock";
    std::ofstream(record) << "holder=Prozess 1\nplace=" << name << ".rehearsal.fdb\ndatabase=" << name
                          << "\nbackuplock=1\n";
    EXPECT_LE(RunProgram(u.checkArgs()).status, 1); // 1: versions pending
    u.db.exec("ALTER DATABASE BEGIN BACKUP");
    const auto r = RunProgram(u.checkArgs());
    EXPECT_NE(r.output.find("den nicht rvimport gesetzt hat"), std::string::npos) << r.output;
    EXPECT_EQ(backupState(u.db), 1);
    u.db.exec("ALTER DATABASE END BACKUP");
    fs::remove(record);
}

// A database the dealer locked with nbackup is named in every mode with what to do, and left so.
TEST(Rehearsal, TheDealersOwnBackupLockIsNamedAndLeft)
{
    Unattended u(TestPackage::Example());
    u.db.exec("ALTER DATABASE BEGIN BACKUP");
    ASSERT_EQ(backupState(u.db), 1);
    for (const auto& args : {u.checkArgs(), rehearse(u), u.args()}) {
        SCOPED_TRACE(args[0]);
        const auto r = RunProgram(args);
        EXPECT_NE(r.output.find("den nicht rvimport gesetzt hat"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("nbackup -N"), std::string::npos) << r.output;
        EXPECT_EQ(backupState(u.db), 1);
    }
    u.db.exec("ALTER DATABASE END BACKUP");
}

// A run at work on the database: the rehearsal would copy half an update, and refuses.
TEST_P(Rehearsal, ARunAtWorkOnTheDatabaseIsNotRehearsed)
{
    Unattended u(TestPackage::Example(), GetParam());
    const std::unique_ptr<Connection> run = u.db.open();
    RunGuard guard(*run);
    guard.Take();
    ASSERT_TRUE(guard.Held());
    const auto r = RunProgram(rehearse(u));
    EXPECT_EQ(r.status, 13) << r.output;
    EXPECT_NE(r.output.find("läuft bereits ein Datenupdate"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(ScratchNameFor(u.db.file())));
}

// What lies at the copy's place and is no copy of this rehearsal is never dropped: the real
// database under another name, a symbolic link planted in a folder anybody may write, an unrelated
// database, a text file. Each is refused with exit 5 naming the place, and is left as it was.
TEST_P(Rehearsal, NothingButItsOwnCopyIsEverDropped)
{
    Unattended u(TestPackage::Example(), GetParam());
    const std::string before = everyUserTable(u.db);
    const std::string scratch = ScratchNameFor(u.db.file());
    TestDatabase other(ConfigScheme::ConfigTable, GetParam());
    other.setConfig(10102, "42");
    const std::string otherTables = everyUserTable(other);
    TempDir open;
    ::chmod(open.path().c_str(), 01777); // like /tmp: anybody may write, only the owner remove
    struct Case {
        const char* name;
        std::function<std::string()> place; // puts something there; the --scratch value or empty
    };
    const std::vector<Case> cases{
        {"a hard link to the database",
         [&] {
             fs::create_hard_link(u.db.file(), scratch);
             return std::string();
         }},
        {"a symbolic link to another database in a folder anybody may write",
         [&] {
             fs::create_symlink(other.file(), open.file("x.rehearsal.fdb"));
             return open.file("x.rehearsal.fdb");
         }},
        {"another database at the name",
         [&] {
             fs::copy_file(other.file(), scratch);
             struct stat st {};
             ::stat(other.file().c_str(), &st);
             EXPECT_EQ(::chown(scratch.c_str(), st.st_uid, st.st_gid), 0); // the server's, on the server
             return std::string();
         }},
        {"a text file at the name",
         [&] {
             std::FILE* f = std::fopen(scratch.c_str(), "w");
             std::fputs("keine Datenbank", f);
             std::fclose(f);
             return std::string();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string place = c.place();
        const std::string shown = place.empty() ? scratch : place;
        // A database's header changes when it is merely opened: its size stands for it.
        const bool regular = fs::is_regular_file(fs::symlink_status(shown));
        const std::string content = regular ? ReadFile(shown) : std::string();
        const auto r = RunProgram(
            rehearse(u, place.empty() ? std::vector<std::string>{} : std::vector<std::string>{"--scratch", place}));
        EXPECT_EQ(r.status, 5) << r.output;
        EXPECT_NE(r.output.find(shown), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("wird gelöscht"), std::string::npos) << r.output;
        EXPECT_TRUE(fs::exists(fs::symlink_status(shown)));
        if (regular && content.rfind("keine", 0) == 0)
            EXPECT_EQ(ReadFile(shown), content);
        else if (regular)
            EXPECT_EQ(ReadFile(shown).size(), content.size());
        EXPECT_EQ(everyUserTable(u.db), before);
        EXPECT_EQ(everyUserTable(other), otherTables);
        fs::remove(shown);
    }
    EXPECT_EQ(u.run().status, 0); // the database is whole
}

// A rehearsal stopped while its copy is restored drops the half copy itself and speaks of the copy.
TEST_P(Rehearsal, AStopDuringTheRestoreDropsTheHalfCopy)
{
    Unattended u(TestPackage::Example(), GetParam());
    u.db.exec("CREATE TABLE FILLER (ID INTEGER, TXT VARCHAR(200))");
    u.db.exec("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 300000) DO BEGIN "
              "INSERT INTO FILLER VALUES (:I, LPAD('', 150, 'x')); I = I + 1; END END");
    const std::vector<std::string> files = databaseFiles(u.db);
    bool sent = false;
    const auto r = RunProgram(rehearse(u, {"--logical-copy"}), [&](int pid, const std::string& out) {
        if (!sent && out.find("Wiederherstellung in die Kopie") != std::string::npos) {
            ::usleep(200000);
            ::kill(pid, SIGTERM);
            sent = true;
        }
    });
    EXPECT_EQ(r.status, 9) << r.output;
    EXPECT_NE(r.output.find("während die Kopie"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("--replace"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("gfix"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(ScratchNameFor(u.db.file()))) << r.output;
    EXPECT_EQ(databaseFiles(u.db), files);
    const auto next = RunProgram(rehearse(u));
    EXPECT_EQ(next.status, 0) << next.output;
}

// Two rehearsals on one copy: the second is refused with 13 and names the first.
TEST_P(Rehearsal, ASecondRehearsalOnTheSameCopyWaitsItsTurn)
{
    Unattended u(TestPackage::Manufacturers(100000), GetParam());
    bool tried = false;
    ProgramResult second;
    int firstPid = 0;
    const auto first = RunProgram(rehearse(u), [&](int pid, const std::string& out) {
        if (!tried && out.find("Import der Version 90") != std::string::npos) { // the first works on its copy
            tried = true;
            firstPid = pid;
            // The first holds still while the second tries: on a fast machine it would be done first.
            ::kill(pid, SIGSTOP);
            second = RunProgram(rehearse(u));
            ::kill(pid, SIGCONT);
        }
    });
    ASSERT_TRUE(tried) << first.output;
    EXPECT_EQ(first.status, 0) << first.output;
    EXPECT_EQ(second.status, 13) << second.output;
    EXPECT_NE(second.output.find("arbeitet bereits ein Probelauf (Prozess " + std::to_string(firstPid)),
              std::string::npos)
        << second.output;
    EXPECT_FALSE(fs::exists(ScratchNameFor(u.db.file())));
}

// A copy place that runs full while the update works on the copy says nothing of the update: the
// rehearsal ends with the copy's exit status (5) and says so; the real run succeeds. The small
// place is a file system of its own, which only an administrator may mount.
TEST(RehearsalScratch, AFullCopyPlaceIsACopyFailure)
{
    Unattended u(TestPackage::Manufacturers(300000));
    TempDir small;
    const auto databaseBytes = fs::file_size(u.db.file());
    const std::string size = "size=" + std::to_string(databaseBytes / 1024 + 1024) + "k";
    if (::geteuid() != 0 || std::system(("mount -t tmpfs -o " + size + " tmpfs " + small.path()).c_str()) != 0)
        GTEST_SKIP() << "no small file system to fill (needs root)";
    const std::string place = small.file("voll.rehearsal.fdb");
    const auto r = RunProgram(rehearse(u, {"--scratch", place, "--json"}));
    std::system(("umount " + small.path()).c_str());
    EXPECT_EQ(r.status, 5) << r.output;
    EXPECT_NE(r.output.find("Am Ort der Kopie " + place + " ist der Platz ausgegangen"), std::string::npos) << r.output;
    EXPECT_EQ(u.dataVersion(), 80);
    EXPECT_EQ(u.run().status, 0);
}

// A database the engine will not lock for a copy of its pages (here: the dealer's own physical
// backup holds it locked) gets the logical copy, and the log says why; the dealer's lock stays.
TEST(RehearsalCopy, ADatabaseThatCannotBeLockedGetsTheLogicalCopy)
{
    Unattended u(TestPackage::Example());
    ASSERT_EQ(std::system(("nbackup -L " + u.db.file() + " >/dev/null 2>&1").c_str()), 0);
    const auto r = RunProgram(rehearse(u, {"--json"}));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(JsonOf(r.output)["rehearsal"].toObject()["copyMethod"].toString(), "logical") << r.output;
    const std::string log = ReadFile(TestRunLog());
    EXPECT_NE(log.find("da die Seitenkopie nicht möglich ist", log.rfind("(Probelauf), Benutzer ")), std::string::npos)
        << log;
    EXPECT_EQ(u.db.scalar("SELECT MON$BACKUP_STATE FROM MON$DATABASE"), 1); // still the dealer's lock
    ASSERT_EQ(std::system(("nbackup -UN " + u.db.file() + " >/dev/null 2>&1").c_str()), 0);
    EXPECT_EQ(u.run().status, 0);

    // Without the engine's tool that fixes a copy of pages up, the copy is a backup and a restore.
    const auto without = RunProgram(rehearse(u, {"--json"}), {}, {"PATH=/nonexistent"});
    EXPECT_EQ(without.status, 0) << without.output;
    EXPECT_EQ(JsonOf(without.output)["rehearsal"].toObject()["copyMethod"].toString(), "logical") << without.output;
}

// The dealer's own physical backups (nbackup level 0, then level 1) around a rehearsal still restore
// to the database as it was at the level-1 backup: the rehearsal's copy is no backup in the
// database's history.
TEST(RehearsalCopy, TheDealersOwnLevelBackupsStillRestore)
{
    Unattended u(TestPackage::Example());
    TempDir backups;
    auto nbackup = [&](const std::string& args) {
        const std::string command = "nbackup " + args + " >/dev/null 2>&1";
        return std::system(command.c_str());
    };
    ASSERT_EQ(nbackup("-B 0 " + u.db.file() + " " + backups.file("level0.nbk")), 0);
    u.db.exec("INSERT INTO HERSTELLER (HERST_ID, BEZEICHNUNG) VALUES (1, 'vor dem Probelauf')");
    const auto r = RunProgram(rehearse(u, {"--json"}));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(JsonOf(r.output)["rehearsal"].toObject()["copyMethod"].toString(), "pages");
    u.db.exec("INSERT INTO HERSTELLER (HERST_ID, BEZEICHNUNG) VALUES (2, 'nach dem Probelauf')");
    EXPECT_EQ(u.db.scalar("SELECT COUNT(*) FROM RDB$BACKUP_HISTORY"), 1); // the dealer's level 0 alone
    ASSERT_EQ(nbackup("-B 1 " + u.db.file() + " " + backups.file("level1.nbk")), 0);
    const std::string expected = everyUserTable(u.db);

    const std::string restored = backups.file("restored.fdb");
    ASSERT_EQ(nbackup("-R " + restored + " " + backups.file("level0.nbk") + " " + backups.file("level1.nbk")), 0);
    fs::remove(u.db.file());
    fs::copy_file(restored, u.db.file());
    EXPECT_EQ(everyUserTable(u.db), expected);
}

INSTANTIATE_TEST_SUITE_P(Protocols, Rehearsal, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Server" : "Embedded"; });

// A place for the copy that is the database itself, or another database, is refused before
// anything is made: only a copy's own name is ever dropped.
TEST(RehearsalScratch, OnlyACopyIsEverDropped)
{
    Unattended u(TestPackage::Example());
    TempDir other;
    other.write("kunden.fdb", "not a copy");
    for (const std::string& place : {u.db.file(), other.file("kunden.fdb")}) {
        SCOPED_TRACE(place);
        const auto r = RunProgram(rehearse(u, {"--scratch", place}));
        EXPECT_EQ(r.status, 5) << r.output;
        EXPECT_NE(r.output.find(place), std::string::npos) << r.output;
    }
    EXPECT_EQ(ReadFile(other.file("kunden.fdb")), "not a copy");
    EXPECT_EQ(u.run().status, 0); // the database is whole
}

TEST(RehearsalScratch, OneNameBesideEachDatabase)
{
    const std::vector<std::pair<std::string, std::string>> names = {
        {"/srv/rv/rv.fdb", "/srv/rv/rv.rehearsal.fdb"},     {"/srv/rv/RV.FDB", "/srv/rv/RV.rehearsal.fdb"},
        {"/srv/rv/rv.gdb", "/srv/rv/rv.gdb.rehearsal.fdb"}, {"C:\\Daten\\rv.fdb", "C:\\Daten\\rv.rehearsal.fdb"},
        {"/srv/a.fdb/rv", "/srv/a.fdb/rv.rehearsal.fdb"},   {"/srv/.fdb", "/srv/.fdb.rehearsal.fdb"},
    };
    for (const auto& [database, scratch] : names)
        EXPECT_EQ(ScratchNameFor(database), scratch) << database;
}

// A server that may not write beside the database cannot make the copy there: the rehearsal says
// where it tried, how to choose another place, and ends in words, not with a state's name.
TEST(RehearsalCopy, AFolderTheServerMayNotWriteNamesItAndTheWayOut)
{
    Unattended u(TestPackage::Example(), true);
    const fs::path folder = fs::path(u.db.file()).parent_path();
    const auto open = fs::status(folder).permissions();
    fs::permissions(folder,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read
                        | fs::perms::others_exec);
    const auto r = RunProgram(rehearse(u, {"--logical-copy"}));
    fs::permissions(folder, open);
    EXPECT_EQ(r.status, 5) << r.output;
    EXPECT_NE(r.output.find("im Ordner " + folder.string() + ", den der Serverprozess schreiben"), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("--scratch PFAD"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Probelauf beendet: fehlgeschlagen (Exit-Status 5)"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("isFailed"), std::string::npos) << r.output;
    EXPECT_LT(r.output.find("--scratch PFAD"), r.output.find("Probelauf beendet")) << r.output; // the cause first
}

} // namespace
} // namespace rv
