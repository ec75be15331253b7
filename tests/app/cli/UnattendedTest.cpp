/*
 * Runs the rvimport program as a child process and judges it by its exit status, its output, its
 * run log and what it leaves in the database. An Unattended takes over a package and has a
 * database to import it into; a test damages the package or edits the argument list, then starts
 * the program through run() or RunProgram. Runs on one Unattended share its database, so a second
 * run starts from what the first one left and the order of runs matters. The parameterized suites
 * repeat their tests for both ways of reaching the database.
 */
#include "JsonOutput.h"
#include "UnattendedSetup.h"
#include "support/ResourceStrings.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>


#include <csignal>
#include <filesystem>
#include <unistd.h>

namespace rv {
namespace {

using namespace test;


// The parameter goes to Unattended as its second argument: false reaches the database embedded,
// true through the server. A test written with TEST_P here must hold for both.
class UnattendedRun : public ::testing::TestWithParam<bool> {};

TEST_P(UnattendedRun, ThreeVersionsFinish)
{
    Unattended u(TestPackage::Example(), GetParam());
    const auto r = u.run();
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Import der Version 82 gestartet"), std::string::npos);
    EXPECT_NE(r.output.find("Teilenummern TEILE.TXT"), std::string::npos);
    // Heading and message are looked for as one text, so the success message has to stand directly
    // under the final heading and not merely somewhere in the output.
    EXPECT_NE(r.output.find("== Beenden\nDer Datenimport wurde erfolgreich durchgeführt."), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("gestartet :"), std::string::npos);
    EXPECT_EQ(u.db.scalar("select count(*) from hersteller"), 803);
    EXPECT_EQ(u.db.scalar("select count(*) from teile"), 950);
    // One addend per data file, 1761 records in all. The condition leaves out log rows with a
    // negative file_id, which would otherwise change the sum.
    EXPECT_EQ(u.db.scalar("select sum(records_write) from import_log where file_id >= 0"), 5 + 800 + 950 + 3 + 3);
    EXPECT_EQ(u.dataVersion(), 83);
    EXPECT_EQ(r.output.find(TestServer::get().password), std::string::npos);

    // Run again: nothing to do.
    const auto again = u.run();
    // Nothing to do is a success, with the same status as a finished import; the message tells the
    // two apart.
    EXPECT_EQ(again.status, 0);
    EXPECT_NE(again.output.find("Ihre Datenversion ist auf dem akutellen Stand"), std::string::npos);
}

// One file id twice in a version would make the second file resume at the first one's count: the
// version is refused before any of its files is loaded. A listed data file that is missing is
// skipped with a warning. Both are in the output and the run log, which ends with one end line.
TEST_P(UnattendedRun, AFileIdTwiceIsRefusedAndAMissingFileIsAWarning)
{
    auto twice = TestPackage::Example();
    // Both entries of the group carry file id 20 and even name the same existing TEILE.TXT, so the
    // repeated id is the one thing that can stop this version.
    twice->write("DV82/DV82.INI",
                 "[P]\nCOUNT=1\n1=Teile;GRP_TEILE;953\n"
                 "[GRP_TEILE]\nCOUNT=2\n1=20;Teilenummern;TEILE.TXT;INS_TEILENR;FLD_TEILE\n"
                 "2=20;Nochmal;TEILE.TXT;INS_TEILENR;FLD_TEILE\n"
                 "[FLD_TEILE]\nCOUNT=3\n1=TEILE_ID;1;8;2\n2=TEILENR;9;20;1\n3=PREIS;29;10;3\n");
    Unattended refused(std::move(twice), GetParam());
    const auto r = refused.run();
    EXPECT_EQ(r.status, 11) << r.output;
    EXPECT_NE(r.output.find("die Datei-Nr. 20 steht zweimal in dieser Version"), std::string::npos) << r.output;
    // Version 81 was complete before 82 was refused. No row in teile and a data version of 81
    // together show that not even the first, valid entry of 82 was loaded.
    EXPECT_EQ(refused.db.scalar("select count(*) from teile"), 0);
    EXPECT_EQ(refused.dataVersion(), 81);
    std::string log = ReadFile(TestRunLog());
    EXPECT_NE(log.find("die Datei-Nr. 20 steht zweimal"), std::string::npos) << log;
    // The place of this end line must also be the place of the last "Ende: " in the log, so no
    // other end line may follow it.
    EXPECT_EQ(log.find("Ende: isGroupFailed (Exit-Status 11)"), log.rfind("Ende: ")) << log;

    auto missing = TestPackage::Example();
    // The file has to go before the package is moved into the Unattended; afterwards the local
    // pointer must not be used, and the path is taken from skipped.package.
    std::remove(missing->path("DV82/TEILE.TXT").c_str());
    Unattended skipped(std::move(missing), GetParam());
    const auto s = skipped.run();
    EXPECT_EQ(s.status, 0) << s.output;
    const std::string warning
        = "Die Datendatei " + skipped.package->path("DV82/TEILE.TXT") + " (Version 82) fehlt; sie wird übersprungen";
    EXPECT_NE(s.output.find(warning), std::string::npos) << s.output;
    log = ReadFile(TestRunLog());
    EXPECT_NE(log.find(warning), std::string::npos) << log;
    // A skipped file does not hold back its version: 82 counts as done and 83 follows.
    EXPECT_EQ(skipped.dataVersion(), 83);
}

// The package is read as the run goes: a description file of version 83 that cannot be read fails
// that version, after 81 and 82 are in.
TEST_P(UnattendedRun, ABrokenDescriptionFileFailsOnlyItsVersion)
{
    auto p = TestPackage::Example();
    p->write("DV83/DV83.INI", "\xEF\xBB\xBF[L]\n\xFF\xFE\n"); // a UTF-8 mark, then no UTF-8
    Unattended u(std::move(p), GetParam());
    const auto r = u.run();
    EXPECT_EQ(r.status, 11) << r.output;
    EXPECT_NE(r.output.find("DV83.INI"), std::string::npos) << r.output;
    EXPECT_EQ(u.dataVersion(), 82);
    EXPECT_EQ(u.db.scalar("select count(*) from teile"), 950);
}

// --quiet: a run that succeeds prints nothing; one that fails prints its final page with the cause.
TEST_P(UnattendedRun, QuietPrintsOnlyWhatGoesWrong)
{
    Unattended good(TestPackage::Example(), GetParam());
    const auto r = good.run({"--quiet"});
    EXPECT_EQ(r.status, 0) << r.output;
    // The progress lines and the "== " page headings are looked for separately, because either
    // could slip through while the other is held back.
    EXPECT_EQ(r.output.find("Import der Version"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("== "), std::string::npos) << r.output;
    EXPECT_EQ(good.dataVersion(), 83);

    auto p = TestPackage::Example();
    // The statement names a table that does not exist, so the failure comes from the script
    // (status 12) and not from loading a data file (status 11). The cause must name that table
    // even under --quiet.
    p->write("DV83/update.sql", "UPDATE NO_SUCH_TABLE SET X = 1;\n");
    Unattended bad(std::move(p), GetParam());
    const auto f = bad.run({"--quiet"});
    EXPECT_EQ(f.status, 12) << f.output;
    EXPECT_EQ(f.output.find("Import der Version"), std::string::npos) << f.output;
    EXPECT_NE(f.output.find("Ursache:"), std::string::npos) << f.output;
    EXPECT_NE(f.output.find("NO_SUCH_TABLE"), std::string::npos) << f.output;
}

// Turns a JSON array of version numbers into a vector that can be compared in one step. A value
// that is not an array gives an empty vector and an element that is not a number gives 0, so a
// malformed report shows up as a failed comparison, not as a crash.
std::vector<int> versionsIn(const QJsonValue& array)
{
    std::vector<int> versions;
    for (const QJsonValue& v : array.toArray())
        versions.push_back(v.toInt());
    return versions;
}

// --json for --check, a run, a failed run, an up-to-date database and a package with errors.
TEST_P(UnattendedRun, JsonForEveryMode)
{
    // The first three calls use one database and depend on their order: the check sees version 80
    // with three updates pending, the run takes it to 83, and the last call finds nothing to do.
    Unattended u(TestPackage::Example(), GetParam());
    auto check = u.checkArgs();
    check.push_back("--json");
    const auto pending = RunProgram(check);
    QJsonObject j = JsonOf(pending.output);
    EXPECT_EQ(pending.status, 1) << pending.output;
    EXPECT_EQ(j["mode"].toString(), "check");
    EXPECT_EQ(j["status"].toInt(), 1);
    EXPECT_EQ(j["database"].toObject().value("dataVersion").toInt(), 80);
    EXPECT_EQ(j["database"].toObject().value("edition").toString(), "P");
    EXPECT_EQ(j["package"].toObject().value("minimumDataVersion").toInt(), 80);
    // The parentheses around the vector are needed: the preprocessor does not treat braces as
    // grouping and would split the macro's arguments at the commas.
    EXPECT_EQ(versionsIn(j["pending"]), (std::vector<int>{81, 82, 83}));
    EXPECT_TRUE(j["cause"].isNull());

    const auto run = u.run({"--json"});
    j = JsonOf(run.output);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(j["mode"].toString(), "unattended");
    EXPECT_EQ(j["state"].toString(), "isFinished");
    // The report keeps what was pending when the run began, so 81 to 83 are listed here although
    // the database has reached 83. What went in is listed under "applied".
    EXPECT_EQ(versionsIn(j["pending"]), (std::vector<int>{81, 82, 83}));
    EXPECT_FALSE(j["log"].toString().isEmpty());
    EXPECT_GE(j["seconds"].toDouble(), 0.0);
    // What it applied: the versions, and per data file the lines loaded and the seconds taken.
    EXPECT_EQ(versionsIn(j["applied"]), (std::vector<int>{81, 82, 83}));
    const QJsonArray files = j["files"].toArray();
    // An empty array would let the loop below pass without checking anything, so the test stops
    // here.
    ASSERT_FALSE(files.isEmpty()) << run.output;
    for (const QJsonValue& f : files) {
        EXPECT_GT(f.toObject().value("lines").toInt(), 0);
        // Zero is allowed, since a small file can load faster than the clock resolves; the line
        // count above must be greater than zero.
        EXPECT_GE(f.toObject().value("seconds").toDouble(), 0.0);
        EXPECT_TRUE(f.toObject().value("file").toString().endsWith(".TXT")) << run.output;
    }

    const auto upToDate = u.run({"--json"});
    j = JsonOf(upToDate.output);
    EXPECT_EQ(upToDate.status, 0) << upToDate.output;
    EXPECT_EQ(j["state"].toString(), "isUpToDate");
    EXPECT_EQ(j["database"].toObject().value("dataVersion").toInt(), 83);
    EXPECT_TRUE(j["pending"].toArray().isEmpty());

    auto broken = TestPackage::Example();
    broken->write("DV83/update.sql", "UPDATE NO_SUCH_TABLE SET X = 1;\n");
    // A second Unattended with its own database, so the broken script is really reached; the first
    // database is already at 83 and would have nothing to run.
    Unattended failing(std::move(broken), GetParam());
    const auto failed = failing.run({"--json"});
    j = JsonOf(failed.output);
    EXPECT_EQ(failed.status, 12) << failed.output;
    EXPECT_EQ(j["status"].toInt(), 12);
    EXPECT_EQ(j["state"].toString(), "isScriptFailed");
    EXPECT_TRUE(j["cause"].toString().contains("NO_SUCH_TABLE")) << j["cause"].toString().toStdString();

    failing.package->write("DV81/HERST.TXT", ManufacturerLines(1, 1) + "  .5.5Kaputt\n");
    const auto validated = RunProgram({"--validate-package", failing.package->folder(), "--json"});
    j = JsonOf(validated.output);
    EXPECT_EQ(validated.status, 1) << validated.output;
    EXPECT_EQ(j["mode"].toString(), "validate-package");
    EXPECT_GE(j["errors"].toInt(), 1);
    // One finding must match in kind, file, line and column together. The others are ignored, so
    // the order and number of findings may change without breaking this.
    bool named = false;
    for (const QJsonValue& f : j["findings"].toArray())
        named = named
            || (f["kind"].toString() == "error" && f["file"].toString().endsWith("DV81/HERST.TXT")
                && f["line"].toInt() == 2 && f["column"].toInt() == 1);
    EXPECT_TRUE(named) << validated.output;
}

// Stops a run in the middle of one large data file, then compares three accounts of how far it
// got: the rows in the table, the count in import_log and the line numbers in the run log. A
// second run on the same database must then complete the import.
TEST_P(UnattendedRun, SigtermDuringALargeFileCancelsResumably)
{
    Unattended u(TestPackage::Manufacturers(300000), GetParam());
    bool sent = false;
    // The callback sees the output while the program is still working, which is how the signal
    // lands in the middle of the file. The flag keeps it to one signal, even if the callback meets
    // "18%" again.
    const auto r = u.run([&](int pid, const std::string& out) {
        if (!sent && out.find("18%") != std::string::npos) {
            ::kill(pid, SIGTERM);
            sent = true;
        }
    });
    EXPECT_EQ(r.status, 9) << r.output;
    EXPECT_NE(r.output.find("== Abbruch"), std::string::npos) << r.output;
    const auto done = u.db.scalar("select count(*) from hersteller");
    const auto logged = u.db.scalar("select records_write from import_log where file_id >= 0");
    EXPECT_GT(done, 0);
    EXPECT_EQ(logged, done - 4);
    // The version is not complete, so the data version must not move, although many of its rows
    // are already committed.
    EXPECT_EQ(u.dataVersion(), 80);
    // The log says where the run stopped and where the next one goes on, and ends once.
    const std::string log = ReadFile(TestRunLog());
    const std::string stopped = "HERST.TXT: abgebrochen nach Zeile " + std::to_string(done)
        + "; der nächste Lauf setzt bei Zeile " + std::to_string(logged + 1) + " fort";
    EXPECT_NE(log.find(stopped), std::string::npos) << log;
    // The log can hold earlier runs too. Searching backwards for the start line finds the latest
    // run, and the checks below begin there.
    const std::size_t start = log.rfind("(unbeaufsichtigt), Benutzer ");
    ASSERT_NE(start, std::string::npos) << log;
    // The first end line after this start is also the last one in the log, so the cancelled run
    // wrote exactly one.
    EXPECT_EQ(log.find("Ende: ", start), log.rfind("Ende: ")) << log;
    EXPECT_NE(log.find("Ende: isCancelled (Exit-Status 9)", start), std::string::npos) << log;

    const auto resumed = u.run();
    EXPECT_EQ(resumed.status, 0) << resumed.output;
    EXPECT_EQ(u.db.scalar("select count(*) from hersteller"), 300000);
    EXPECT_EQ(u.dataVersion(), 90);
}

// Runs each test of the suite twice and names the variants by the parameter, so a failure shows at
// once which way of connecting it concerns.
INSTANTIATE_TEST_SUITE_P(Protocols, UnattendedRun, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Server" : "Embedded"; });

// Goes through the exit statuses in a table. Each case gets a new example package and a new
// database, so no case sees what another one left. A new outcome needs one more row here.
TEST(Unattended, ExitStatusOfEveryOutcome)
{
    // The change is applied to the package before the run, dataVersion is the version the database
    // starts at, and message is a piece of text the output must contain.
    struct Case {
        const char* name;
        std::function<void(TestPackage&)> change;
        int dataVersion;
        int status;
        const char* message;
    };
    // The messages must match the program's output letter for letter, spelling included. If a text
    // changes in the program, it has to change here too.
    const Case cases[] = {
        {"data too old", [](TestPackage&) {}, 79, 10, "Version zu alt"},
        {"database outdated", [](TestPackage& p) { p.write("RVIMPORT.INI", "[COMMON]\nDBVERS=99\n"); }, 80, 8,
         "Datenbankupdate"},
        {"up to date", [](TestPackage&) {}, 83, 0, "akutellen Stand"},
        {"group failed", [](TestPackage& p) { p.write("DV82/DV82.INI", "[L]\nCOUNT=0\n"); }, 80, 11,
         "Gruppe konnte nicht"},
        {"failing line", [](TestPackage& p) { p.write("DV81/HERST.TXT", ManufacturerLines(-1, 1)); }, 80, 11,
         "Datenbankfehler"},
        {"script failed", [](TestPackage& p) { p.write("DV81/update.sql", "INSERT INTO NO_SUCH VALUES (1);"); }, 80, 12,
         "Sql-Scriptes"},
        {"reconciliation failed",
         [](TestPackage& p) { p.write("DV83/update.sql", "INSERT INTO ARTIKEL VALUES (-999, 5);"); }, 80, 6,
         "fehlgeschlagen"},
        {"no package file", [](TestPackage& p) { std::remove(p.path("RVIMPORT.INI").c_str()); }, 80, 2,
         "Konfiugrationdatei"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = TestPackage::Example();
        c.change(*p);
        // Each case runs embedded. The package is changed before this line, because the move hands
        // it over to the Unattended.
        Unattended u(std::move(p), false, c.dataVersion);
        const auto r = u.run();
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
}

TEST(Unattended, UsageAndConnectionErrors)
{
    auto p = TestPackage::Example();
    // In turn: both confirmations are missing, the second one is missing, an option is unknown,
    // and --package has no value. All are usage errors, found before any database is needed.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--unattended"},
             {"--unattended", "--confirm-backup"},
             {"--unattended", "--confirm-backup", "--confirm-no-users", "--bogus"},
             {"--unattended", "--confirm-backup", "--confirm-no-users", "--package"},
         }) {
        const auto r = RunProgram(args);
        EXPECT_EQ(r.status, 2) << r.output;
        // One line that names the fault, and where the usage is found.
        EXPECT_EQ(r.output.rfind("rvimport: ", 0), 0u) << r.output;
        EXPECT_NE(r.output.find("(siehe rvimport --help)\n"), std::string::npos) << r.output;
        // The first line break is also the last character, so the message is exactly one line.
        EXPECT_EQ(r.output.find('\n'), r.output.size() - 1) << r.output;
    }
    // A request for help is answered even though the confirmations are missing, which would
    // otherwise be a usage error.
    const auto help = RunProgram({"--unattended", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("--skip-bad-fields"), std::string::npos);

    TempDir dir;
    // One path will exist but hold no database, the other is never created. Both must end as a
    // connection error with the same status.
    dir.write("not-a-database.fdb", std::string(8192, 'x'));
    for (const std::string& file : {dir.file("missing.fdb"), dir.file("not-a-database.fdb")}) {
        const auto r = RunProgram({"--unattended", "--confirm-backup", "--confirm-no-users", "--package", p->folder(),
                                   "--database", file, "--json"});
        EXPECT_EQ(r.status, 3) << r.output;
        EXPECT_NE(r.output.find("Datenbankfehler"), std::string::npos) << r.output;
        // The cause for a monitor, and the target in the log.
        EXPECT_FALSE(JsonOf(r.output)["cause"].toString().isEmpty()) << r.output;
        EXPECT_NE(ReadFile(TestRunLog()).find("Keine Verbindung zu " + file + ": "), std::string::npos);
    }
    // A refused login on the server: the password is never shown.
    TestDatabase remote(ConfigScheme::ConfigTable, true);
    // The file must be closed to other users: a password from a file others can read is ignored,
    // and the login would then be refused for a different reason than the one meant here.
    p->writePrivate("secret.conf", "[Login]\nUserName=" + TestServer::get().user + "\nPassword=Geheim-4711\n");
    const auto refused
        = RunProgram({"--unattended", "--confirm-backup", "--confirm-no-users", "--package", p->folder(), "--settings",
                      p->path("secret.conf"), "--server", TestServer::get().host, "--database", remote.file()});
    EXPECT_EQ(refused.status, 3) << refused.output;
    EXPECT_NE(refused.output.find("335544472"), std::string::npos) << refused.output;
    EXPECT_EQ(refused.output.find("Geheim-4711"), std::string::npos);
    // No installation and no database named.
    const auto none = RunProgram({"--unattended", "--confirm-backup", "--confirm-no-users", "--package", p->folder(),
                                  "--settings", p->path("secret.conf")});
    EXPECT_EQ(none.status, 3) << none.output;
}

TEST(Unattended, BadFieldsCancelOrAreSkipped)
{
    for (bool skip : {false, true}) {
        auto p = TestPackage::Example();
        p->write("DV81/HERST.TXT", ManufacturerLines(1, 2) + "  .5.5Kaputt\r\n" + ManufacturerLines(3, 2));
        Unattended u(std::move(p));
        auto args = u.args();
        if (skip)
            args.push_back("--skip-bad-fields");
        const auto r = RunProgram(args);
        EXPECT_EQ(r.status, skip ? 0 : 11) << r.output;
        // The bad text is expected in both cases: skipping a field must still report it.
        EXPECT_NE(r.output.find(".5.5Kaputt"), std::string::npos);
        if (!skip) { // the cause names the file, the line and the field
            EXPECT_NE(r.output.find("/DV81/HERST.TXT, Zeile 3:\nFeld HERST_ID: "), std::string::npos) << r.output;
        }
    }
}

// What works without a display and without a database.
TEST(CommandLine, VersionHelpAndTheWindowWithoutADisplay)
{
    const auto version = RunProgram({"--version"});
    EXPECT_EQ(version.status, 0);
    // The whole output is compared, so any extra line, such as a warning from a library, fails the
    // test.
    EXPECT_EQ(version.output, std::string("rvimport ") + RV_VERSION + "\n");

    const auto help = RunProgram({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("rvimport --check"), std::string::npos) << help.output;
    EXPECT_NE(help.output.find("durchgeführt"), std::string::npos) << help.output;
    // The blanks around each option ask for its own indented entry in the help, not for a mention
    // in running text.
    for (const char* option : {"  --unattended ", "  --quiet ", "  --json "})
        EXPECT_NE(help.output.find(option), std::string::npos) << option;

    // The variables are set to empty so that the child does not inherit a display from the desktop
    // or build machine. The exact comparison below also rules out any message of Qt's own.
    const auto window = RunProgram({}, {}, {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="});
    EXPECT_EQ(window.status, 2) << window.output;
    EXPECT_EQ(window.output, std::string(str::NoDisplay) + "\n");
}

// The settings come from the program's own folder or from the named file, never from the
// package's folder: a package must not choose the login, the database or where the log goes. A
// password in a file everybody can read is not used, and the message says which file to protect.
TEST(Settings, NeverFromThePackageAndNoPasswordFromAnOpenFile)
{
    Unattended local(TestPackage::Example());
    const auto args = local.args();
    // The planted file sends the log into the package folder. If the program read it,
    // from-package.log would appear there, so its absence after a successful run shows that the
    // file had no effect.
    local.package->write("rvimport.conf",
                         "[Log]\nFile=" + local.package->path("from-package.log")
                             + "\n[Installation]\nRegistryFile=" + local.package->path("none.reg") + "\n");
    const auto r = RunProgram(args);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_FALSE(std::filesystem::exists(local.package->path("from-package.log")));
    EXPECT_EQ(ReadFile(TestRunLog()).find(local.package->path("rvimport.conf")), std::string::npos);

    Unattended remote(TestPackage::Example(), true);
    const std::string open = remote.package->path("open.conf");
    // Works on a copy, so the two settings files have the same content and differ only in the read
    // permission for others.
    std::filesystem::copy_file(remote.package->path("rvimport.conf"), open);
    std::filesystem::permissions(open, std::filesystem::perms::others_read, std::filesystem::perm_options::add);
    auto openArgs = remote.args();
    // Relies on args() putting the path of the settings file last. If an argument is ever added
    // after it, this line replaces the wrong one.
    openArgs.back() = open;
    // The Firebird client also takes a password from ISC_PASSWORD. Without emptying it, a value
    // set on the test machine could let the login succeed and hide that the file's password was
    // dropped.
    const auto refused = RunProgram(openArgs, {}, {"ISC_PASSWORD="});
    EXPECT_EQ(refused.status, 3) << refused.output;
    EXPECT_NE(refused.output.find("Warnung: " + str::Format(str::PasswordFileTooOpen, open)), std::string::npos)
        << refused.output;
    EXPECT_EQ(remote.dataVersion(), 80);
}

// A desktop user outside the group of the engine's shared lock folder opens a local database; while
// another process has the file open, the second is refused instead of working beside it.
TEST(CommandLine, AnUnprivilegedUserOpensALocalDatabase)
{
    // Both the change of owner and the switch to another user need root, so without it the test is
    // skipped and not failed.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to start the program as another user";
    namespace fs = std::filesystem;
    Unattended u(TestPackage::Example());
    // Program and database are copied into a folder that is handed to the other user below, since
    // the originals may lie where that user cannot read or write.
    TempDir home("rvuser");
    const std::string program = home.file("rvimport"), file = home.file("rv.fdb");
    fs::copy_file(RV_PROGRAM, program);
    fs::copy_file(u.db.file(), file);
    for (const std::string& path : {home.path(), u.package->folder()})
        for (const auto& entry : fs::recursive_directory_iterator(path))
            if (::chown(entry.path().c_str(), 65534, 65534) != 0)
                FAIL() << entry.path();
    // The iterator above yields what is inside a folder but not the folder itself, which the other
    // user must own as well to create files in it.
    for (const std::string& folder : {home.path(), u.package->folder()})
        if (::chown(folder.c_str(), 65534, 65534) != 0)
            FAIL() << folder;
    // Arguments for setpriv: up to --clear-groups they set the user, and from env on they are the
    // command to run. Clearing the groups matters, because an inherited membership could open the
    // lock folder and defeat the test. HOME and the state folder point to a place this user may
    // write to.
    const std::vector<std::string> asNobody{"--reuid=65534",
                                            "--regid=65534",
                                            "--clear-groups",
                                            "env",
                                            "HOME=" + home.path(),
                                            "XDG_STATE_HOME=" + home.path(),
                                            "XDG_RUNTIME_DIR=",
                                            program,
                                            "--check",
                                            "--package",
                                            u.package->folder(),
                                            "--database",
                                            file};
    const auto r = RunProgramFile("/usr/bin/setpriv", asNobody);
    // Status 1 means updates are pending, which the program can say only after opening and reading
    // the database.
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("Es stehen Updates an"), std::string::npos) << r.output;

    // The file held by this process (through the shared lock folder): the other user is refused.
    Connection held;
    // This connection has to stay open until the second run has returned, or there would be
    // nothing to refuse.
    held.protocol = Protocol::cpLocal;
    held.Path = file;
    held.Connect();
    const auto refused = RunProgramFile("/usr/bin/setpriv", asNobody);
    // A file in use has its own status, apart from the 3 of a connection that fails for other
    // reasons.
    EXPECT_EQ(refused.status, 13) << refused.output;
    EXPECT_NE(refused.output.find("ein anderes Programm hat die Datei geöffnet"), std::string::npos) << refused.output;
}

// The unattended output of the two package faults the run now names: a file id twice in one
// version fails that version (exit 11) before anything of it is loaded; a missing data file is a
// warning, and the run goes on.
TEST(CommandLine, AFileIdTwiceFailsAndAMissingFileIsWarned)
{
    // entries is the second line of the file group, put into the description below; rows is what
    // hersteller must hold after the run.
    struct Case {
        const char* entries;
        int status;
        const char* output;
        int rows;
    };
    // The repeated id 10 leaves 0 rows, although the first entry alone would be valid. The missing
    // file with id 11 leaves the 20 rows of HERST.TXT.
    for (const Case& c : {Case{"2=10;Mehr;MEHR.TXT;INS_HERSTELLER;F", 11, "die Datei-Nr. 10 steht zweimal", 0},
                          Case{"2=11;Fehlt;FEHLT.TXT;INS_HERSTELLER;F", 0, "Warnung: Die Datendatei", 20}}) {
        SCOPED_TRACE(c.entries);
        Unattended u(TestPackage::Manufacturers(20));
        u.package->write("V90/V90.INI",
                         std::string("[P]\nCOUNT=1\n1=Hersteller;G;20\n[G]\nCOUNT=2\n"
                                     "1=10;Hersteller;HERST.TXT;INS_HERSTELLER;F\n")
                             + c.entries + "\n[F]\nCOUNT=2\n1=HERST_ID;1;6;2\n2=BEZEICHNUNG;7;40;1\n");
        // The file really exists, so the first case cannot fail for want of it. If it were loaded
        // beside HERST.TXT, the table would hold 40 rows instead of 0.
        u.package->write("V90/MEHR.TXT", ManufacturerLines(21, 20));
        const auto r = u.run();
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_NE(r.output.find(c.output), std::string::npos) << r.output;
        EXPECT_EQ(u.db.scalar("select count(*) from hersteller"), c.rows);
        EXPECT_NE(ReadFile(TestRunLog()).rfind(c.output), std::string::npos);
    }
}

// Every user table of the database, as text: what --check must leave as it was.
std::string dumpAll(const TestDatabase& db)
{
    std::vector<std::string> tables;
    // The flag leaves out system tables and the test on the view column leaves out views. Firebird
    // pads these names with blanks, hence the trim. The fixed order is needed because two dumps
    // are compared as text.
    for (const Row& row : db.query("select trim(rdb$relation_name) from rdb$relations "
                                   "where rdb$system_flag = 0 and rdb$view_blr is null order by 1"))
        tables.push_back(row[0].asString());
    return db.dump(tables);
}

// A suite of its own with the same kind of parameter: false for a local database file, true for
// the server.
class Check : public ::testing::TestWithParam<bool> {};

TEST_P(Check, SaysWhatIsPendingAndChangesNothing)
{
    Unattended u(TestPackage::Example(), GetParam());
    std::vector<std::string> args{"--check", "--package", u.package->folder()};
    for (const std::string& a : u.target(u.db.file()))
        args.push_back(a);
    // Taken before the first check and compared right after it; the real import further down
    // changes the tables on purpose.
    const std::string before = dumpAll(u.db);

    const auto pending = RunProgram(args);
    EXPECT_EQ(pending.status, 1) << pending.output;
    for (const char* line :
         {"Strukturversion der Datenbank: 27 (das Paket braucht 27)\n", "Datenversion: 80, Ausgabe P\n",
          "  Update 81 Daten Januar\n  Update 82 Daten Februar\n", "Es stehen Updates an\n"})
        EXPECT_NE(pending.output.find(line), std::string::npos) << line << "\n" << pending.output;
    EXPECT_EQ(pending.output.find("Import der Version"), std::string::npos) << pending.output;
    EXPECT_EQ(dumpAll(u.db), before);

    // The next check expects an up-to-date database, so a failed import ends the test here instead
    // of giving a misleading second failure.
    ASSERT_EQ(u.run().status, 0);
    const auto upToDate = RunProgram(args);
    EXPECT_EQ(upToDate.status, 0) << upToDate.output;
    EXPECT_NE(upToDate.output.find("Die Datenbank ist aktuell"), std::string::npos) << upToDate.output;

    u.db.setConfig(10100, "20"); // the structure is older than the package needs
    const auto outdated = RunProgram(args);
    // No data is pending any more, yet the older structure (20 where the package needs 27) still
    // decides the status.
    EXPECT_EQ(outdated.status, 8) << outdated.output;
}

// A package file cut short in transit, empty or no profile file at all is an unreadable package in
// every mode (exit 4, naming the package file), never "up to date" and never a shorter package.
TEST_P(Check, ACutPackageFileIsUnreadableInEveryMode)
{
    Unattended u(TestPackage::Example(), GetParam());
    const std::string full = ReadFile(u.package->path("RVIMPORT.INI"));
    std::string noise(3000, ' ');
    // The noise comes from a formula, not a random generator, so a failure can be repeated with
    // the same bytes. For i = 0 the byte is 0; for i = 1 it is 2654435761 >> 7 = 20737779, and
    // modulo 256 that is 243.
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 2654435761u >> 7) % 256);
    // Named tables instead of a dump of all of them, because a run may leave a holder row of the
    // run guard in another table.
    const std::vector<std::string> data{"HERSTELLER", "TEILE", "TEILE_MAP", "SYS_CONFIG", kImportLogWork};
    const std::string before = u.db.dump(data);
    // Each text is cut from the full file. "Inside an entry" keeps "2=82" and two more characters,
    // while "before the last entry" leaves 81 and 82 whole, the cut that most resembles a valid,
    // shorter package.
    for (const auto& [name, text] :
         std::vector<std::pair<std::string, std::string>>{{"empty", ""},
                                                          {"30 bytes", full.substr(0, 30)},
                                                          {"before the first entry", full.substr(0, full.find("1=81"))},
                                                          {"inside an entry", full.substr(0, full.find("2=82") + 6)},
                                                          {"before the last entry", full.substr(0, full.find("3=83"))},
                                                          {"random bytes", noise}}) {
        u.package->write("RVIMPORT.INI", text);
        std::vector<std::string> check{"--check", "--package", u.package->folder(), "--json"};
        for (const std::string& a : u.target(u.db.file()))
            check.push_back(a);
        std::vector<std::string> rehearse = u.args();
        rehearse[0] = "--rehearse";
        // Relies on the order in args(): the mode comes first, then the two confirmations, which
        // are erased here because the end of the range, index 3, is not included.
        rehearse.erase(rehearse.begin() + 1, rehearse.begin() + 3);
        std::vector<std::string> unattended = u.args();
        unattended.push_back("--json");
        for (const auto& [mode, args] :
             {std::pair{"unattended", unattended}, std::pair{"check", check}, std::pair{"rehearse", rehearse}}) {
            SCOPED_TRACE(name + ", " + mode);
            const auto r = RunProgram(args);
            EXPECT_EQ(r.status, 4) << r.output;
            EXPECT_NE(r.output.find("RVIMPORT.INI"), std::string::npos) << r.output;
            EXPECT_EQ(r.output.find("aktuell"), std::string::npos) << r.output;
            // mode is a plain C string, so it is turned into a std::string to compare the text and
            // not the address. The rehearsal is left out because it runs without --json and its
            // output cannot be parsed.
            if (std::string(mode) != "rehearse")
                EXPECT_NE(JsonOf(r.output)["state"].toString(), "isUpToDate") << r.output;
        }
    }
    EXPECT_EQ(u.db.dump(data), before); // nothing but the run guard's holder row
}

// Names the variants of this suite; the parameter means the same as in the suite above, under the
// name Local instead of Embedded.
INSTANTIATE_TEST_SUITE_P(Protocols, Check, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Server" : "Local"; });

} // namespace
} // namespace rv
