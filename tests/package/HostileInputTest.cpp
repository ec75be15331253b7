// Packages made by hand the way a maker's tools or a person's editor produce them: encodings,
// bytes, line breaks, paths, lists and files that change under the program. Nothing passes
// unnoticed, nothing outside the package is read, nothing is executed cut short.
#include "ProgramRunner.h"
#include "WizardHarness.h"
#include "db/ImportSession.h"
#include "import/LineReader.h"
#include "install/Settings.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace rv {
namespace {

using namespace test;
namespace fs = std::filesystem;

// Puts the byte-order mark first and then two bytes for each input byte, with the zero byte second
// for little endian. This is enough for ASCII input.
std::string utf16(const std::string& ascii, bool littleEndian)
{
    std::string out = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    for (const char c : ascii) {
        // The braces build a string of two characters; parentheses would ask for c copies of NUL.
        const std::string unit = littleEndian ? std::string{c, '\0'} : std::string{'\0', c};
        out += unit;
    }
    return out;
}

const std::string kBom = "\xEF\xBB\xBF";
const std::string kVersion90 = "[VERSIONS]\r\nCOUNT=1\r\n1=90;Neunzig;V\\;V.INI\r\n";
// Group list L names group G, whose one data file has its fields listed in F. A field gives start
// and width: the id takes columns 1 to 6, so the name starts at column 7 and is 40 wide.
const std::string kDescription = "[L]\r\nCOUNT=1\r\n1=G;G;2\r\n[G]\r\nCOUNT=1\r\n1=10;H;HERST.TXT;INS_HERSTELLER;F\r\n"
                                 "[F]\r\nCOUNT=2\r\n1=HERST_ID;1;6;2\r\n2=BEZEICHNUNG;7;40;1\r\n";

struct Outcome {
    TImportState state;
    std::string messages; // every message box and database error of the run
    int64_t rows; // manufacturers loaded
    int64_t dataVersion;
};

// Starts the wizard on the package and, when the update-info page shows, runs the update.
Outcome run(const TestPackage& p)
{
    UpdateSetup setup(p);
    auto& [db, w] = setup;
    if (w.openUpdateInfo())
        w.frm->FinishButtonClick();
    Outcome o{w.frm->State(), {}, 0, 0};
    for (const auto& box : w.view.boxes)
        o.messages += box.text + "\n";
    for (const auto& e : w.view.dbErrors)
        for (const auto& line : e.errorMessage)
            o.messages += line + "\n";
    w.frm->FormClose();
    // Counted after the form is closed, so work left in an open transaction does not show as
    // loaded.
    o.rows = db.scalar("select count(*) from hersteller");
    o.dataVersion = db.scalar("select cast(cfg_value as integer) from sys_config where cfg_id = 10102");
    return o;
}

struct FileCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files; // written over the package of version 90
    TImportState state;
    const char* message; // in the messages; "" for none
    int64_t rows, dataVersion;
};

// Gives each case a new package: a valid version 90 with two manufacturers, then the case's own
// files on top. A case therefore states only what differs; left alone, the package would load 2
// rows and reach data version 90.
void runCases(const std::vector<FileCase>& cases)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestPackage p;
        p.write("RVIMPORT.INI", kVersion90);
        p.write("V/V.INI", kDescription);
        p.write("V/HERST.TXT", ManufacturerLines(1, 2));
        for (const auto& [file, content] : c.files)
            p.write(file, content);
        const Outcome o = run(p);
        EXPECT_EQ(o.state, c.state) << StateName(o.state) << "\n" << o.messages;
        // An empty message is a strict check: no box and no database error may have appeared, even
        // in a case that ends in a failed state.
        if (*c.message)
            EXPECT_NE(o.messages.find(c.message), std::string::npos) << o.messages;
        else
            EXPECT_EQ(o.messages, "");
        EXPECT_EQ(o.rows, c.rows);
        EXPECT_EQ(o.dataVersion, c.dataVersion);
    }
}

TEST(HostileInput, PackageAndDescriptionEncodings)
{
    // A fault in RVIMPORT.INI leaves the state at isIntro, while one in V.INI shows up during the
    // run as isGroupFailed. In the first case DBVERS=99 takes effect only if the mark is not read
    // as part of [COMMON]. In the last one the bytes AC 20 are U+20AC in little endian and follow
    // three complete lines, hence Zeile 4.
    runCases({
        {"package file with a UTF-8 mark: its first section counts",
         {{"RVIMPORT.INI", kBom + "[COMMON]\r\nDBVERS=99\r\n" + kVersion90}},
         TImportState::isDbOutdated,
         "",
         0,
         80},
        {"package file in UTF-16 (little endian)",
         {{"RVIMPORT.INI", utf16(kVersion90, true)}},
         TImportState::isFinished,
         "",
         2,
         90},
        {"package file in UTF-16 (big endian)",
         {{"RVIMPORT.INI", utf16(kVersion90, false)}},
         TImportState::isFinished,
         "",
         2,
         90},
        {"a character Latin-1 lacks names file and line",
         {{"RVIMPORT.INI", kBom + "[VERSIONS]\r\nCOUNT=1\r\n1=90;Preis in \xE2\x82\xAC;V\\;V.INI\r\n"}},
         TImportState::isIntro,
         "RVIMPORT.INI, Zeile 3: das Zeichen U+20AC",
         0,
         80},
        {"broken UTF-8 after the mark",
         {{"RVIMPORT.INI", kBom + "[VERSIONS]\r\nCOUNT=1\r\n1=90;M\xE4rz;V\\;V.INI\r\n"}},
         TImportState::isIntro,
         "ungültige UTF-8-Zeichenfolge",
         0,
         80},
        {"description file with a UTF-8 mark", {{"V/V.INI", kBom + kDescription}}, TImportState::isFinished, "", 2, 90},
        {"description file in UTF-16", {{"V/V.INI", utf16(kDescription, true)}}, TImportState::isFinished, "", 2, 90},
        {"description file that Latin-1 cannot hold",
         {{"V/V.INI", utf16("[L]\r\nCOUNT=1\r\n1=G;G;2\r\n", true) + std::string("\xAC\x20", 2)}},
         TImportState::isGroupFailed,
         "V.INI, Zeile 4",
         0,
         80},
    });
}

TEST(HostileInput, ListsAndKeys)
{
    // The effect of an empty entry depends on its list. In a file list it fails after the first
    // file was loaded, so 2 rows stay; in a field list it fails before a row goes in; in the group
    // list it does no harm. A COUNT without a value leaves no groups, which fails without a
    // message.
    runCases({
        {"a file list with COUNT beyond its last key: an empty entry fails",
         {{"V/V.INI",
           "[L]\nCOUNT=1\n1=G;G;2\n[G]\nCOUNT=2\n1=10;H;HERST.TXT;INS_HERSTELLER;F\n"
           "[F]\nCOUNT=2\n1=HERST_ID;1;6;2\n2=BEZEICHNUNG;7;40;1\n"}},
         TImportState::isGroupFailed,
         "'' ist kein gültiger Integerwert",
         2,
         80},
        {"a field list with its last field forgotten",
         {{"V/V.INI",
           "[L]\nCOUNT=1\n1=G;G;2\n[G]\nCOUNT=1\n1=10;H;HERST.TXT;INS_HERSTELLER;F\n"
           "[F]\nCOUNT=3\n1=HERST_ID;1;6;2\n2=BEZEICHNUNG;7;40;1\n"}},
         TImportState::isGroupFailed,
         "'' ist kein gültiger Integerwert",
         0,
         80},
        {"a huge COUNT of a group list costs nothing",
         {{"V/V.INI",
           "[L]\nCOUNT=2000000000\n1=G;G;2\n[G]\nCOUNT=1\n1=10;H;HERST.TXT;INS_HERSTELLER;F\n"
           "[F]\nCOUNT=2\n1=HERST_ID;1;6;2\n2=BEZEICHNUNG;7;40;1\n"}},
         TImportState::isFinished,
         "",
         2,
         90},
        {"a key without \"=\" hides the later one",
         {{"V/V.INI", "[L]\nCOUNT\nCOUNT=1\n1=G;G;2\n"}},
         TImportState::isGroupFailed,
         "",
         0,
         80},
    });
}

TEST(HostileInput, Paths)
{
    TempDir outside;
    // The line fits the field layout, an id in six columns and then the name, so importing this
    // file would load a row. The expected 0 rows show that it was not taken.
    outside.write("secret.txt", "     7Geheim\n");
    const std::string secret = outside.file("secret.txt");
    auto entry = [](const std::string& file) {
        return "[L]\nCOUNT=1\n1=G;G;2\n[G]\nCOUNT=1\n1=10;H;" + file
            + ";INS_HERSTELLER;F\n"
              "[F]\nCOUNT=2\n1=HERST_ID;1;6;2\n2=BEZEICHNUNG;7;40;1\n";
    };
    const std::string lines = ManufacturerLines(1, 2);
    // File names are relative to folder V, so one ".." reaches the package root and two leave it.
    // The absolute path is looked up below the package, where nothing has that name; a missing
    // data file is no failure, so that run finishes with 0 rows and version 90. Letter case is
    // ignored for Ä and ä as well.
    runCases({
        {"backslashes and a sub folder",
         {{"V/V.INI", entry("Sub\\Herst.txt")}, {"V/Sub/Herst.txt", lines}},
         TImportState::isFinished,
         "",
         2,
         90},
        {"another letter case", {{"V/V.INI", entry("herst.TXT")}}, TImportState::isFinished, "", 2, 90},
        {"a Latin-1 name in the package, its UTF-8 spelling on disk",
         {{"V/V.INI", entry("M\xC4RZ.TXT")}, {"V/M\xC3\xA4rz.txt", lines}},
         TImportState::isFinished,
         "",
         2,
         90},
        {"a Latin-1 name on disk too",
         {{"V/V.INI", entry("M\xE4rz.TXT")}, {"V/M\xE4rz.txt", lines}},
         TImportState::isFinished,
         "",
         2,
         90},
        {"\"..\" that stays inside the package",
         {{"V/V.INI", entry("..\\V\\HERST.TXT")}},
         TImportState::isFinished,
         "",
         2,
         90},
        {"\"..\" that leaves it",
         {{"V/V.INI", entry("..\\..\\" + fs::path(outside.path()).filename().string() + "\\secret.txt")}},
         TImportState::isGroupFailed,
         "außerhalb des Paketordners",
         0,
         80},
        {"an absolute path is one inside the package",
         {{"V/V.INI", entry(secret)}},
         TImportState::isFinished,
         "",
         0,
         90},
        {"a version folder that leaves the package",
         {{"RVIMPORT.INI",
           "[VERSIONS]\nCOUNT=1\n1=90;N;..\\" + fs::path(outside.path()).filename().string() + "\\;x.ini\n"}},
         TImportState::isGroupFailed,
         "außerhalb des Paketordners",
         0,
         80},
    });
    // A symbolic link in the package that points out of it is judged by where it points.
    TestPackage p;
    p.write("RVIMPORT.INI", kVersion90);
    p.write("V/V.INI", entry("LINK.TXT"));
    // By its text V/LINK.TXT lies inside the package, so a check of the written path alone would
    // let it through.
    fs::create_symlink(secret, p.path("V/LINK.TXT"));
    const Outcome o = run(p);
    EXPECT_EQ(o.state, TImportState::isGroupFailed);
    EXPECT_EQ(o.rows, 0);
}

TEST(HostileInput, ScriptBytesAndLineBreaks)
{
    const std::string two = ManufacturerLines(1, 2);
    // Cut at the NUL, the first script would be DELETE FROM HERSTELLER and empty the table; the
    // length 44 keeps the bytes after it. If CR did not end a line, the opening comment would
    // swallow the whole second script; instead its DELETE leaves one row. A failed script still
    // shows version 90, because the data is in by then. In the last case the DELETE stands before
    // the bad character, yet 2 rows stay: the text is converted before a statement runs.
    runCases({
        {"a NUL byte: the statement is refused, never run cut short",
         {{"V/update.sql", std::string("DELETE FROM HERSTELLER\0 WHERE HERST_ID = 1;\n", 44)}},
         TImportState::isScriptFailed,
         "",
         2,
         90},
        {"CR alone ends lines, and a -- comment with them",
         {{"V/update.sql",
           "-- eins\rUPDATE HERSTELLER SET BEZEICHNUNG = 'a' WHERE HERST_ID = 1;\r-- zwei\r"
           "DELETE FROM HERSTELLER WHERE HERST_ID = 2;\r"}},
         TImportState::isFinished,
         "",
         1,
         90},
        {"a UTF-8 mark is dropped",
         {{"V/update.sql", kBom + "DELETE FROM HERSTELLER WHERE BEZEICHNUNG STARTING 'Hersteller';\n"}},
         TImportState::isFinished,
         "",
         0,
         90},
        {"UTF-8 text Latin-1 cannot hold",
         {{"V/update.sql", kBom + "DELETE FROM HERSTELLER; -- \xE2\x82\xAC\n"}},
         TImportState::isScriptFailed,
         "",
         2,
         90},
    });
    // The text of a UTF-8 script reaches the database as Latin-1.
    TestPackage p;
    p.write("RVIMPORT.INI", kVersion90);
    p.write("V/V.INI", kDescription);
    p.write("V/HERST.TXT", two);
    p.write("V/update.sql", kBom + "UPDATE HERSTELLER SET BEZEICHNUNG = 'M\xC3\xA4rz';\n");
    UpdateSetup setup(p);
    auto& [db, w] = setup;
    ASSERT_TRUE(w.openUpdateInfo());
    w.frm->FinishButtonClick();
    // The UPDATE has no WHERE, so one row is enough to look at. The bytes C3 A4 of the script must
    // arrive as the single byte E4.
    EXPECT_EQ(db.query("select first 1 bezeichnung from hersteller")[0][0].asString(), "M\xE4rz");
}

TEST(HostileInput, SettingsFileAndUnreadablePackage)
{
    TempDir dir;
    dir.write("rvimport.conf",
              kBom + "[Login]\nUserName=verwalter\n[Import]\nDecimalSeparator=.\nThousandsSeparator=\n");
    // The mark has to be dropped for [Login] to be recognised. An empty ThousandsSeparator is a
    // setting of its own: it gives NUL and does not fall back to the default.
    const WizardSettings s = ReadSettingsFile(dir.file("rvimport.conf"));
    EXPECT_EQ(s.UserName, "verwalter");
    EXPECT_EQ(s.DecimalSeparator, '.');
    EXPECT_EQ(s.ThousandsSeparator, '\0');

    if (::geteuid() == 0)
        return; // permissions do not keep root out: the rest needs an ordinary user
    TestPackage p;
    p.write("RVIMPORT.INI", kVersion90);
    ::chmod(p.path("RVIMPORT.INI").c_str(), 0);
    TestDatabase db;
    const auto r = RunProgram(
        {"--unattended", "--confirm-backup", "--confirm-no-users", "--package", p.folder(), "--database", db.file()});
    EXPECT_EQ(r.status, 4) << r.output;
    EXPECT_NE(r.output.find("RVIMPORT.INI"), std::string::npos) << r.output;
}

// The same package gives the same numbers whatever the locale of the process: the separators
// come from the settings, German by default.
TEST(HostileInput, NumbersDoNotDependOnTheLocale)
{
    TestPackage p;
    p.write("RVIMPORT.INI", kVersion90);
    // Columns 1 to 4 are text and columns 5 to 12 the number, which is "   1.234" in the data
    // line. With the point as German thousands separator that is 1234; read as a decimal point it
    // would not be.
    p.write("V/V.INI",
            "[L]\nCOUNT=1\n1=G;G;1\n[G]\nCOUNT=1\n1=10;x;D.TXT;LOG_ROW;F\n"
            "[F]\nCOUNT=2\n1=TXT;1;4;1\n2=NUM;5;8;2\n");
    p.write("V/D.TXT", "abc    1.234\n");
    for (const char* locale : {"C", "de_DE.UTF-8", "en_US.UTF-8"}) {
        // Each locale needs its own database: a finished run stores version 90, and the package
        // would then have nothing left to import.
        TestDatabase db;
        db.setConfig(10102, "80");
        const auto r = RunProgram({"--unattended", "--confirm-backup", "--confirm-no-users", "--package", p.folder(),
                                   "--database", db.file()},
                                  {}, {std::string("LC_ALL=") + locale});
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(db.scalar("select num from call_log"), 1234) << locale;
    }
}

TEST(HostileInput, DataFileChangedWhileItIsRead)
{
    TempDir dir;
    dir.write("d.txt", ManufacturerLines(1, 100000));
    LineReader reader(dir.file("d.txt"));
    ASSERT_EQ(reader.LineCount(), 100000);
    EXPECT_EQ(reader.Line(1).substr(0, 6), "     1");
    ::truncate(dir.file("d.txt").c_str(), 48 * 10);
    // Lines read ahead may still be served after the cut, so the test does not fix the line at
    // which the error comes. FAIL returns from the test and throws nothing, so the handler below
    // does not catch it.
    try {
        for (int i = 2; i <= 100000; ++i)
            reader.Line(i);
        FAIL() << "the cut file read to its end";
    } catch (const EFileError& e) {
        EXPECT_NE(std::string(e.what()).find("d.txt"), std::string::npos) << e.what();
    }
}

TEST(HostileInput, ProgressArithmeticStaysInRange)
{
    EXPECT_EQ(ProgressPercent(10, 1000), 100); // a record count stated too low
    // The cap must come before any conversion to int, since converting 1e15 to a 32-bit int is
    // undefined in C++.
    EXPECT_EQ(ProgressPercent(1, 1e15), 100); // far beyond the integer range
    EXPECT_EQ(ProgressPercent(0, 5), 0);
    // Plain signed addition would overflow here, which is undefined in C++, so the wrap has to be
    // made explicitly.
    EXPECT_EQ(WrappingAdd(INT32_MAX, 1), INT32_MIN); // the 32-bit counters wrap
}

} // namespace
} // namespace rv
