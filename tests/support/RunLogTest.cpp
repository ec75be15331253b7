// The run log goes only where the user put it: never through a symbolic link, never into a folder
// that others may write; a log that cannot be written any further says so, once, and the final
// text calls it incomplete.
#include "JsonOutput.h"
#include "ProgramRunner.h"
#include "UnattendedSetup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <regex>
#include <set>
#include <sstream>
#include <filesystem>
#include <sys/mount.h>
#include <unistd.h>

namespace rv {
namespace {

using namespace test;
namespace fs = std::filesystem;

TEST(RunLog, ALinkOrAFolderOthersMayWriteIsRefused)
{
    Unattended u(TestPackage::Example());
    TempDir place("rvlog");
    fs::permissions(place.path(), fs::perms::owner_all); // the user's own folder (the tests' are open to the server)
    fs::create_directory(place.file("real"));
    fs::create_directory(place.file("shared"));
    fs::permissions(place.file("shared"), fs::perms::all | fs::perms::sticky_bit);
    place.write("real/owned.log", "keep\n");
    fs::create_symlink(place.file("real/owned.log"), place.file("to-file.log"));
    fs::create_symlink(place.file("real/new.log"), place.file("dangling.log"));
    fs::create_symlink(place.file("real"), place.file("to-folder"));
    struct Case {
        std::string log;
        std::string why;
    };
    for (const Case& c : {Case{place.file("to-file.log"), "ist ein symbolischer Link"},
                          Case{place.file("dangling.log"), "ist ein symbolischer Link"},
                          Case{place.file("to-folder/rv.log"), "ist ein symbolischer Link"},
                          Case{place.file("shared/rv.log"), "auch für andere beschreibbar"}}) {
        SCOPED_TRACE(c.log);
        std::vector<std::string> args{"--check", "--package", u.package->folder(), "--database", u.db.file(),
                                      "--log",   c.log};
        const auto r = RunProgram(args);
        EXPECT_EQ(r.status, 1) << r.output; // the check itself goes on, its log on the error output
        EXPECT_NE(r.output.find("Protokolldatei " + c.log + " kann nicht geschrieben werden"), std::string::npos)
            << r.output;
        EXPECT_NE(r.output.find(c.why), std::string::npos) << r.output;
        EXPECT_LT(r.output.find("Ravendix Datenimport ["), r.output.find("Protokolldatei "))
            << r.output; // banner first
    }
    EXPECT_EQ(ReadFile(place.file("real/owned.log")), "keep\n");
    EXPECT_FALSE(fs::exists(place.file("real/new.log")));
    EXPECT_FALSE(fs::exists(place.file("real/rv.log")));
    EXPECT_FALSE(fs::exists(place.file("shared/rv.log")));

    // A folder the program makes is the user's alone, and so is the file.
    const auto made = RunProgram({"--check", "--package", u.package->folder(), "--database", u.db.file(), "--log",
                                  place.file("new/deeper/rv.log")});
    EXPECT_EQ(made.status, 1) << made.output;
    EXPECT_EQ(fs::status(place.file("new/deeper")).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(place.file("new/deeper/rv.log")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
}

// A service's log folder (systemd's LogsDirectory=, in LOGS_DIRECTORY) comes before the user's state
// folder, and the final text names the file.
TEST(RunLog, AServicesLogFolderComesFirst)
{
    Unattended u(TestPackage::Example());
    TempDir logs("rvlogs");
    fs::permissions(logs.path(), fs::perms::owner_all);
    const auto r = RunProgram(u.args(), {}, {"LOGS_DIRECTORY=" + logs.path()});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Protokoll: " + logs.file("rvimport.log")), std::string::npos) << r.output;
    EXPECT_NE(ReadFile(logs.file("rvimport.log")).find("Ende: isFinished (Exit-Status 0)"), std::string::npos);
}

// A routine check leaves one line (who, the data version, what is pending, its end); a check that
// goes wrong leaves every line, with its cause.
TEST(RunLog, ACheckWritesOneLineUnlessItGoesWrong)
{
    Unattended u(TestPackage::Example());
    TempDir place("rvlog");
    fs::permissions(place.path(), fs::perms::owner_all);
    const std::string log = place.file("check.log");
    auto lines = [&] {
        const std::string text = fs::exists(log) ? ReadFile(log) : std::string();
        return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    };
    for (int round = 1; round <= 2; ++round) {
        const auto r
            = RunProgram({"--check", "--package", u.package->folder(), "--database", u.db.file(), "--log", log});
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find("Protokoll: " + log), std::string::npos) << r.output;
        EXPECT_EQ(lines(), round) << ReadFile(log);
    }
    const std::string text = ReadFile(log);
    EXPECT_NE(text.find("(Prüfung), Benutzer "), std::string::npos) << text;
    EXPECT_NE(text.find("Datenversion 80, Ausgabe P, anstehende Versionen: 81, 82, 83; Ende: isIntro (Exit-Status 1)"),
              std::string::npos)
        << text;

    const auto failed
        = RunProgram({"--check", "--package", u.package->folder(), "--database", place.file("none.fdb"), "--log", log});
    EXPECT_EQ(failed.status, 3) << failed.output;
    const std::string after = ReadFile(log).substr(text.size());
    EXPECT_GT(std::count(after.begin(), after.end(), '\n'), 2) << after;
    EXPECT_NE(after.find("none.fdb"), std::string::npos) << after;
    EXPECT_NE(after.find("Ende: isIntro (Exit-Status 3)"), std::string::npos) << after;
}

// Every cause is an ERROR line: a connect's is one German line with the engine's lines indented
// under it, a refusal of the package (here a version that is no whole number) its cause.
TEST(RunLog, CausesAreErrorsAndAConnectsCauseLeadsWithOneGermanLine)
{
    TempDir place("rvlog");
    fs::permissions(place.path(), fs::perms::owner_all);
    const std::string log = place.file("causes.log");
    Unattended u(TestPackage::Example());
    const auto none
        = RunProgram({"--check", "--package", u.package->folder(), "--database", place.file("none.fdb"), "--log", log});
    EXPECT_EQ(none.status, 3) << none.output;
    const std::string connect = ReadFile(log);
    EXPECT_TRUE(std::regex_search(connect,
                                  std::regex(" ERROR Keine Verbindung zu [^\n]*none\\.fdb: Die Datenbankdatei "
                                             "gibt es an diesem Ort nicht\\.\n +I/O error")))
        << connect;

    Unattended refused(TestPackage::Example());
    refused.package->write("RVIMPORT.INI", "[VERSIONS]\nCOUNT=1\n1=91 ;1;x;Neu\n");
    const auto r = RunProgram(
        {"--check", "--package", refused.package->folder(), "--database", refused.db.file(), "--log", log});
    EXPECT_EQ(r.status, 4) << r.output;
    const std::string gate = ReadFile(log).substr(connect.size());
    EXPECT_TRUE(std::regex_search(gate, std::regex(" ERROR Ursache: [^\n]*ist kein gültiger Integerwert"))) << gate;
}

// A small file system that fills up while the run writes its log.
TEST(RunLog, AFullDiskIsAWarningAndTheLogIsCalledIncomplete)
{
    TempDir place("rvfull");
    if (::mount("tmpfs", place.path().c_str(), "tmpfs", 0, "size=16k,mode=0700") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{place.path()};
    place.write("filler", std::string(16 * 1024 - 1200, 'x')); // what stays free holds a few lines
    Unattended u(TestPackage::Example());
    const auto r = u.run({"--log", place.file("rv.log")});
    EXPECT_EQ(r.status, 0) << r.output;
    const std::string warning = "Das Protokoll " + place.file("rv.log") + " kann nicht weitergeschrieben werden";
    const auto first = r.output.find(warning);
    EXPECT_NE(first, std::string::npos) << r.output;
    // Once on the way, and once more among the warnings of the final text, as every warning is.
    const auto again = r.output.find(warning, first + 1);
    EXPECT_GT(again, r.output.find("== Beenden")) << r.output;
    EXPECT_EQ(r.output.find(warning, again + 1), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Protokoll (unvollständig, Schreibfehler): " + place.file("rv.log")), std::string::npos)
        << r.output;
    EXPECT_EQ(u.dataVersion(), 83);

    // A monitor reads it among the warnings of --json's object.
    Unattended next(TestPackage::Example());
    const auto j = next.run({"--log", place.file("rv.log"), "--json"});
    EXPECT_EQ(j.status, 0) << j.output;
    const QJsonArray warnings = JsonOf(j.output)["warnings"].toArray();
    EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [&](const QJsonValue& w) {
        return w.toString().toStdString().find(warning) != std::string::npos;
    })) << j.output;
}

// Every line says when in a way no time zone or clock change makes doubtful, which process wrote
// it and how grave it is; a message of several lines keeps its lines under the first.
TEST(RunLog, EveryLineCarriesItsTimeWithOffsetProcessAndSeverity)
{
    Unattended u(TestPackage::Example());
    TempDir place("rvlog");
    fs::permissions(place.path(), fs::perms::owner_all);
    const std::regex line(
        R"(^(\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)([+-])(\d\d):(\d\d) \[(\d+)\] (INFO |WARN |ERROR) \S.*$)");
    struct Case {
        std::string zone;
        std::vector<std::string> offsets; // winter, summer
    };
    for (const Case& c :
         {Case{"UTC", {"+00:00"}}, Case{"America/New_York", {"-05:00", "-04:00"}}, Case{"Asia/Kolkata", {"+05:30"}}}) {
        SCOPED_TRACE(c.zone);
        const std::string log = place.file(c.zone.substr(0, 3) + ".log");
        const auto r = RunProgram(
            {"--check", "--package", u.package->folder(), "--database", place.file("none.fdb"), "--log", log}, {},
            {"TZ=" + c.zone});
        ASSERT_EQ(r.status, 3) << r.output;
        std::istringstream text(ReadFile(log));
        std::set<std::string> severities, pids;
        int entries = 0;
        for (std::string l; std::getline(text, l);) {
            if (!l.empty() && l[0] == ' ')
                continue; // a further line of the entry above
            std::smatch m;
            ASSERT_TRUE(std::regex_match(l, m, line)) << l;
            ++entries;
            EXPECT_NE(std::find(c.offsets.begin(), c.offsets.end(), m[7].str() + m[8].str() + ":" + m[9].str()),
                      c.offsets.end())
                << l;
            // The local time less its offset is the time of the run.
            std::tm tm{};
            tm.tm_year = std::stoi(m[1]) - 1900;
            tm.tm_mon = std::stoi(m[2]) - 1;
            tm.tm_mday = std::stoi(m[3]);
            tm.tm_hour = std::stoi(m[4]);
            tm.tm_min = std::stoi(m[5]);
            tm.tm_sec = std::stoi(m[6]);
            const long offset = (m[7] == "-" ? -1 : 1) * (std::stol(m[8]) * 3600 + std::stol(m[9]) * 60);
            const std::time_t utc = ::timegm(&tm) - offset;
            EXPECT_LT(std::labs(static_cast<long>(std::time(nullptr) - utc)), 600L) << l;
            pids.insert(m[10]);
            severities.insert(m[11]);
        }
        EXPECT_GE(entries, 3);
        EXPECT_EQ(pids.size(), 1u);
        EXPECT_TRUE(severities.count("INFO ") && severities.count("ERROR")) << ReadFile(log);
    }
}

} // namespace
} // namespace rv
