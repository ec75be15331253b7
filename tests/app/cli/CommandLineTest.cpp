// The one command line: each mode with --option=value and with --option value, `--`, any order,
// --help and --version over every mode, and the one line of a usage error, with and without a
// display.
#include "ProgramRunner.h"
#include "TestDatabase.h"
#include "WizardHarness.h"
#include "app/cli/CommandLine.h"
#include "support/ResourceStrings.h"

#include <gtest/gtest.h>

namespace rv {
namespace {

using namespace test;

// Gives the text before the first newline. Output without a newline comes back whole, because find
// then returns npos and substr takes everything, and empty output gives an empty string.
std::string firstLine(const std::string& output)
{
    return output.substr(0, output.find('\n'));
}

// Table test of successful parses: each row goes through ParseCommandLine, then its mode is
// compared and the row's own check looks at the values that mode carries. The rows mix the two
// ways of giving a value and put options before and after the mode.
TEST(CommandLine, OneTypedValuePerMode)
{
    struct Case {
        // The arguments without the program's name. A bare "--" ends the options, so
        // "--seltsamer-ordner" after it is taken as the window's package folder and not rejected
        // as unknown.
        std::vector<std::string> args;
        ProgramMode mode;
        // Looks at the parsed values once the mode is compared. The help and version rows leave it
        // empty because they have no values to compare.
        std::function<void(const CommandLine&)> check;
    } cases[] = {
        {{}, ProgramMode::Window, [](const CommandLine& c) { EXPECT_FALSE(c.windowPackage); }},
        {{"/pakete/dv83"},
         ProgramMode::Window,
         [](const CommandLine& c) { EXPECT_EQ(*c.windowPackage, "/pakete/dv83"); }},
        {{"--", "--seltsamer-ordner"},
         ProgramMode::Window,
         [](const CommandLine& c) { EXPECT_EQ(*c.windowPackage, "--seltsamer-ordner"); }},
        {{"--package=/p", "--unattended", "--confirm-no-users", "--database", "/d.fdb", "--confirm-backup"},
         ProgramMode::Unattended,
         [](const CommandLine& c) {
             // Both spellings meet in this row: --package carries its value after the equals sign,
             // --database takes the next argument. The mode stands between them, so neither
             // depends on following it.
             EXPECT_EQ(c.run.packageDir, "/p");
             EXPECT_EQ(*c.run.database, "/d.fdb");
             EXPECT_TRUE(c.run.confirmBackup && c.run.confirmNoUsers);
         }},
        {{"--unattended", "--confirm-no-users", "--backup=/sicherung"},
         ProgramMode::Unattended,
         [](const CommandLine& c) {
             // This row leaves out --confirm-backup on purpose. With neither that flag nor
             // --backup, the same mode is refused with ConfirmFlagsMissing, as the next test
             // shows.
             EXPECT_EQ(*c.run.backupDir, "/sicherung");
             EXPECT_TRUE(c.run.confirmBackup); // the wizard makes the backup itself
         }},
        {{"--check", "--log=/l", "--settings=/s", "--package=/p", "--database=/d"},
         ProgramMode::Check,
         [](const CommandLine& c) { EXPECT_TRUE(c.run.check); }},
        {{"--json", "--check", "--server=db.example", "--quiet", "--events=fd:3"},
         ProgramMode::Check,
         [](const CommandLine& c) {
             // --json stands before --check here, so an option can be judged against the mode only
             // once the mode is known, not at the moment it is read.
             EXPECT_EQ(*c.run.server, "db.example");
             EXPECT_TRUE(c.run.json && c.run.quiet);
             // The target is kept as the text that was given; parsing does not turn "fd:3" into a
             // number.
             EXPECT_EQ(c.run.events, "fd:3");
         }},
        {{"--rehearse", "--scratch=/tmp/x.fdb", "--logical-copy"},
         ProgramMode::Rehearse,
         [](const CommandLine& c) {
             EXPECT_EQ(*c.rehearse.scratch, "/tmp/x.fdb");
             EXPECT_TRUE(c.rehearse.logicalCopy);
             // The row passes neither confirmation, yet both must be set: the rehearsal mode sets
             // them itself. Giving --confirm-no-users together with --rehearse is even a usage
             // error in the next test.
             EXPECT_TRUE(c.run.confirmBackup && c.run.confirmNoUsers);
         }},
        {{"--database=/d.fdb", "--restore=/b.fbk", "--replace"},
         ProgramMode::Restore,
         [](const CommandLine& c) {
             // --restore chooses the mode and carries the backup file in one option. The
             // --database before it is needed too, since a restore without one is refused with
             // RestoreNeedsDatabase.
             EXPECT_EQ(c.restore.backupFile, "/b.fbk");
             EXPECT_TRUE(c.restore.replace);
         }},
        {{"--validate-package", "/p", "--json"},
         ProgramMode::ValidatePackage,
         [](const CommandLine& c) {
             // Validating and sealing share this field, so the mode alone tells which of the two
             // is to be done with the folder.
             EXPECT_EQ(c.packageToValidate, "/p");
             EXPECT_TRUE(c.run.json);
         }},
        {{"--seal-package=/p", "--expires", "2027-06-30"},
         ProgramMode::SealPackage,
         [](const CommandLine& c) {
             EXPECT_EQ(c.packageToValidate, "/p");
             // The date stays text in the year-month-day form. The same day written as 30.06.2027
             // is refused with ExpiresNoDate in the next test.
             EXPECT_EQ(c.sealExpires, "2027-06-30");
         }},
        {{"--rehearse", "--help"}, ProgramMode::Help, {}},
        {{"--restore", "/b.fbk", "-h"}, ProgramMode::Help, {}},
        {{"--validate-package", "--help"}, ProgramMode::Help, {}}, // the value is missing, --help still wins
        {{"--bogus", "--help"}, ProgramMode::Help, {}},
        {{"--unattended", "--version", "--help"}, ProgramMode::Version, {}},
    };
    for (const Case& c : cases) {
        // The rows have no names, so a failure is told apart by its printed arguments.
        SCOPED_TRACE(::testing::PrintToString(c.args));
        // A row wrongly refused throws here, outside any try, which ends the whole test and leaves
        // the rows after it unchecked.
        const CommandLine line = ParseCommandLine(c.args);
        // Help and version also win over errors: "--bogus --help" expects Help, although "--bogus"
        // alone is a usage error.
        EXPECT_EQ(line.mode, c.mode);
        // Calling an empty std::function throws std::bad_function_call, so rows without a check
        // must be skipped.
        if (c.check)
            c.check(line);
    }
}

// Table test of refused command lines: each row must throw EUsage with exactly the expected text.
// The texts are built from the same string resources, so rewording one there does not break the
// test, but naming the wrong option does.
TEST(CommandLine, AUsageErrorNamesWhatIsWrong)
{
    const struct {
        std::vector<std::string> args;
        // The bare message, without the program's name or the hint at --help. It names the option
        // without its value: "--bogus=1" is reported as "--bogus".
        std::string message;
    } cases[] = {
        {{"--bogus"}, str::Format(str::UnknownOption, "--bogus")},
        {{"--bogus=1", "--unattended"}, str::Format(str::UnknownOption, "--bogus")},
        {{"-x"}, str::Format(str::UnknownOption, "-x")},
        {{"--unattended", "--confirm-backup", "--confirm-no-users", "--package"},
         str::Format(str::OptionNeedsValue, "--package")},
        {{"--json=ja", "--check"}, str::Format(str::OptionTakesNoValue, "--json")},
        {{"--unattended"}, str::ConfirmFlagsMissing},
        {{"--unattended", "--confirm-backup"}, str::ConfirmFlagsMissing},
        {{"--restore=/b.fbk"}, str::RestoreNeedsDatabase},
        {{"--rehearse", "--check"}, str::Format(str::ModesExclude, "--rehearse", "--check")},
        // One rule for every mode: a second mode, in either order, and an option the mode does not take.
        {{"--unattended", "--confirm-backup", "--confirm-no-users", "--check"},
         str::Format(str::ModesExclude, "--unattended", "--check")},
        {{"--check", "--unattended", "--confirm-backup", "--confirm-no-users"},
         str::Format(str::ModesExclude, "--check", "--unattended")},
        {{"--check", "--backup", "/b"}, str::Format(str::OptionNotForMode, "--backup", "--check")},
        {{"--check", "--skip-bad-fields"}, str::Format(str::OptionNotForMode, "--skip-bad-fields", "--check")},
        {{"--check", "--confirm-backup"}, str::Format(str::OptionNotForMode, "--confirm-backup", "--check")},
        {{"--check", "--scratch=/s"}, str::Format(str::OptionNotForMode, "--scratch", "--check")},
        {{"--unattended", "--confirm-backup", "--confirm-no-users", "--replace"},
         str::Format(str::OptionNotForMode, "--replace", "--unattended")},
        {{"--unattended", "--confirm-backup", "--confirm-no-users", "--logical-copy"},
         str::Format(str::OptionNotForMode, "--logical-copy", "--unattended")},
        {{"--rehearse", "--confirm-no-users"}, str::Format(str::OptionNotForMode, "--confirm-no-users", "--rehearse")},
        {{"--restore=/b.fbk", "--database=/d", "--json"}, str::Format(str::OptionNotForMode, "--json", "--restore")},
        {{"--restore=/b.fbk", "--check"}, str::Format(str::ModesExclude, "--restore", "--check")},
        {{"--validate-package=/p", "--seal-package=/p"},
         str::Format(str::ModesExclude, "--validate-package", "--seal-package")},
        {{"--validate-package=/p", "--database=/d"},
         str::Format(str::OptionNotForMode, "--database", "--validate-package")},
        {{"--seal-package=/p", "--rehearse"}, str::Format(str::ModesExclude, "--seal-package", "--rehearse")},
        {{"--rehearse", "--backup=/b"}, str::Format(str::OptionNotForMode, "--backup", "--rehearse")},
        {{"--package=/p"}, str::Format(str::OptionNeedsMode, "--package")},
        {{"a", "b"}, str::Format(str::UnexpectedArgument, "b")},
        {{"--check", "ordner"}, str::Format(str::UnexpectedArgument, "ordner")},
        {{"--seal-package=/p", "--expires=30.06.2027"}, str::Format(str::ExpiresNoDate, "30.06.2027")},
        {{"--seal-package=/p", "--json"}, str::Format(str::OptionNotForMode, "--json", "--seal-package")},
        {{"--expires=2027-06-30"}, str::Format(str::OptionNeedsMode, "--expires")},
        {{"--check", "--events="}, str::Format(str::OptionNeedsValue, "--events")},
        {{"--validate-package=/p", "--events", "-"},
         str::Format(str::OptionNotForMode, "--events", "--validate-package")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        try {
            ParseCommandLine(c.args);
            // Reached only when nothing was thrown. The failure is not fatal, so the remaining
            // rows still run.
            ADD_FAILURE() << "accepted";
        } catch (const EUsage& e) {
            // Only EUsage is caught; an exception of another type leaves the loop and fails the
            // test.
            EXPECT_EQ(e.what(), c.message);
            // UsageErrorLine wraps the message into the one line a user sees. For "--bogus" that
            // is "rvimport: Unbekannte Option: --bogus (siehe rvimport --help)", which the next
            // test expects from the program itself.
            EXPECT_EQ(UsageErrorLine(e), "rvimport: " + c.message + " (siehe rvimport --help)");
        }
    }
}

// The program itself: the exit status and the first line it prints.
TEST(CommandLine, TheProgramsExitStatusAndFirstLine)
{
    // Declared before the table and kept until the loop is done, because the rows hold only the
    // folder's path as text.
    auto package = TestPackage::Example();
    TempDir dir;
    // Environment entries with empty values, handed to the started program so that it finds no
    // display even when the tests run on a desktop.
    const std::vector<std::string> noDisplay{"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="};
    const struct {
        std::vector<std::string> args;
        // True leaves the environment as it is. The rows that use it are help and usage errors,
        // which must end the same way with or without a display and open no window.
        bool display;
        // The rows expect 0 for help, version and a valid package, 2 for a usage error or a
        // missing display, 3 when the database file does not exist, and 5 when the backup to
        // restore is missing.
        int status;
        // Empty means that the line is not compared and only the status counts.
        std::string firstLine;
    } cases[] = {
        {{"--help", "--rehearse"}, false, 0, "Aufruf: rvimport --unattended --confirm-backup --confirm-no-users"},
        {{"--restore=/b.fbk", "--help"}, false, 0, "Aufruf: rvimport --unattended --confirm-backup --confirm-no-users"},
        {{"--validate-package", "--help"},
         true,
         0,
         "Aufruf: rvimport --unattended --confirm-backup --confirm-no-users"},
        {{"--check", "--version"}, false, 0, std::string("rvimport ") + RV_VERSION},
        {{"--bogus"}, false, 2, "rvimport: Unbekannte Option: --bogus (siehe rvimport --help)"},
        {{"--bogus"}, true, 2, "rvimport: Unbekannte Option: --bogus (siehe rvimport --help)"},
        {{"--unattended", "--package"}, false, 2, "rvimport: --package erwartet einen Wert (siehe rvimport --help)"},
        {{"a", "b"}, true, 2, "rvimport: Unerwartetes Argument: b (siehe rvimport --help)"},
        {{}, false, 2, str::NoDisplay},
        {{"--validate-package=" + package->folder()}, false, 0, ""},
        {{"--json", "--", "--validate-package"}, false, 2, ""},
        {{"--check", "--package=" + package->folder(), "--database=" + dir.file("missing.fdb")}, false, 3, ""},
        {{"--database=" + dir.file("missing.fdb"), "--unattended", "--confirm-backup", "--confirm-no-users",
          "--package=" + package->folder()},
         false,
         3,
         ""},
        {{"--rehearse", "--database=" + dir.file("missing.fdb"), "--package=" + package->folder()}, false, 3, ""},
        {{"--restore=" + dir.file("missing.fbk"), "--database=" + dir.file("new.fdb")}, false, 5, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        // The empty second argument is the callback on the running program's output, which is not
        // needed here. The third holds the environment entries: none with a display, the emptied
        // variables without.
        const ProgramResult r = RunProgram(c.args, {}, c.display ? std::vector<std::string>{} : noDisplay);
        EXPECT_EQ(r.status, c.status) << r.output;
        if (!c.firstLine.empty())
            EXPECT_EQ(firstLine(r.output), c.firstLine) << r.output;
    }
}

} // namespace
} // namespace rv
