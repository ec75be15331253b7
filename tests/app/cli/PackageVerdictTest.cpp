// The package check's word against the run's deed: each damage of a package is checked, then run
// unattended on a fresh database. An error ("Fehler") must stand exactly where the run fails or
// does not load what the package's files hold; everything the run loads in full is at most a note.
#include "UnattendedSetup.h"
#include "PackageFindings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>

#include "JsonOutput.h"

namespace rv {
namespace {

using namespace test;

// The import log without the run guard's rows and the script's position and text hash (a changed
// script has others), so that a script changed without changing what it does compares equal.
const std::vector<std::string> kTables{
    "HERSTELLER", "TEILE",   "TEILE_MAP", "(SELECT * FROM IMPORT_LOG WHERE FILE_ID NOT IN (-1, -2, -3, -6, -7))",
    "SYS_CONFIG", "INIT_LOG"};

// What the undamaged example leaves in a database: the measure of "loads what the files hold".
const std::string& referenceDump()
{
    static const std::string dump = [] {
        Unattended u(TestPackage::Example());
        const auto r = u.run();
        EXPECT_EQ(r.status, 0) << r.output;
        return u.db.dump(kTables);
    }();
    return dump;
}

// Rewrites one file of the package.
std::function<void(const TestPackage&)> edit(const std::string& file, const std::string& from, const std::string& to)
{
    return [=](const TestPackage& p) { EXPECT_TRUE(p.replace(file, from, to)) << from; };
}

struct Finding {
    const char* file; // the end of its name
    int line;
    bool error;
    const char* message; // a part of it
};

struct Case {
    const char* name;
    std::function<void(const TestPackage&)> damage;
    std::optional<Finding> finding; // one that must be there
    int status; // of the unattended run
    // Whether the database holds what the damaged files hold; unset: the undamaged example's result.
    std::function<bool(const TestDatabase&)> loadsAll;
};

void checkCases(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Unattended u(TestPackage::Example());
        c.damage(*u.package);
        const auto findings = CheckPackage(u.package->folder());
        ExpectEncodedOnce(findings);
        const bool anyError = std::any_of(findings.begin(), findings.end(), [](const auto& f) { return f.error; });
        if (c.finding) {
            const Finding& want = *c.finding;
            EXPECT_TRUE(HasFinding(findings, want.file, want.line, want.error, want.message)) << Shown(findings);
        }

        const auto r = u.run();
        EXPECT_EQ(r.status, c.status) << r.output;
        const bool loadsAll = c.loadsAll ? c.loadsAll(u.db) : u.db.dump(kTables) == referenceDump();
        // The rule of the check's words.
        EXPECT_EQ(anyError, r.status != 0 || !loadsAll)
            << "run status " << r.status << (loadsAll ? ", loads everything" : ", does not load everything") << "\n"
            << Shown(findings) << r.output;
    }
}

// The run fails, or loses what the files hold, and the check says so.
TEST(PackageVerdict, WhatTheRunFailsOnOrLosesIsAnError)
{
    const std::string stammEntry = "1=10;Hersteller;HERST.TXT;INS_HERSTELLER;FLD_HERST";
    checkCases({
        {"an edition without groups",
         edit("DV82/DV82.INI", "[P]\nCOUNT=2\n", "[X]\nCOUNT=2\n"),
         Finding{"DV82.INI", 0, true, "Ausgabe P"},
         11,
         {}},
        {"a blank beside the procedure name",
         edit("DV81/DV81.INI", "INS_HERSTELLER;", "INS_HERSTELLER ;"),
         Finding{"DV81.INI", 9, true, "\"INS_HERSTELLER \""},
         11,
         {}},
        {"a NUL byte in update.sql",
         edit("DV83/update.sql", "WHERE HERST_ID = 1",
              std::string("WHERE HERST_ID = \0"
                          "1",
                          19)),
         Finding{"update.sql", 4, true, "NUL-Byte"},
         12,
         {}},
        {"one data file under two field lists, the second changes its text",
         [](const TestPackage& p) {
             edit("DV82/DV82.INI", "[GRP_TEILE]\nCOUNT=2\n",
                  "[GRP_TEILE]\nCOUNT=3\n3=21;Nummern;TEILE.TXT;INS_TEILENR;FLD_NUM\n")(p);
             edit("DV82/DV82.INI", "[FLD_MAP]", "[FLD_NUM]\nCOUNT=2\n1=TEILE_ID;1;8;2\n2=TEILENR;9;20;2\n[FLD_MAP]")(p);
         },
         Finding{"TEILE.TXT", 1, true, "Feld TEILENR: 'T-1' wird als 1 geladen"}, 0,
         [](const TestDatabase& db) {
             return db.scalar("select count(*) from teile where teilenr starting with 'T-'") == 950;
         }},
        {"two file entries with one file id",
         edit("DV82/DV82.INI", "2=61;Ersatzteilnummern", "2=20;Ersatzteilnummern"),
         Finding{"DV82.INI", 14, true, "Datei-Nr. 20 steht schon in Zeile 13"},
         11,
         {}},
        {"COUNT above the version entries (a package file cut short)",
         edit("RVIMPORT.INI", "COUNT=3", "COUNT=5"),
         Finding{"RVIMPORT.INI", 5, true, "2 Einträge fehlen (zuerst 4)"},
         4,
         {}},
        {"a listed data file that is missing",
         [](const TestPackage& p) { std::remove(p.path("DV82/TEILE.TXT").c_str()); },
         Finding{"DV82.INI", 13, true, "TEILE.TXT fehlt"},
         0,
         {}},
        {"letters in a number field", edit("DV83/HERST.TXT", "   802", "   8O2"),
         Finding{"DV83/HERST.TXT", 2, true, "Feld HERST_ID: '8O2' wird als 82 geladen"}, 0,
         [](const TestDatabase& db) { return db.scalar("select count(*) from hersteller where herst_id = 802") == 1; }},
        {"a decimal comma in a decimal field", edit("DV82/TEILE.TXT", "      1.50", "      1,50"),
         Finding{"TEILE.TXT", 1, true, "Feld PREIS: '1,50' wird als 150 geladen"}, 0,
         [](const TestDatabase& db) {
             return db.scalar("select cast(preis * 100 as integer) from teile where teile_id = 1") == 150;
         }},
        {"a file entry without its field list",
         edit("DV81/DV81.INI", stammEntry, "1=10;Hersteller;HERST.TXT;INS_HERSTELLER;FLD_NONE"),
         Finding{"DV81.INI", 9, true, "Abschnitt [FLD_NONE] hat keine Felder"},
         11,
         {}},
        {"a type code the loader does not know", edit("DV83/DV83.INI", "2=BEZEICHNUNG;7;40;1", "2=BEZEICHNUNG;7;40;4"),
         Finding{"DV83.INI", 13, true, "Typ 4"}, 0,
         [](const TestDatabase& db) {
             return db.scalar("select count(*) from hersteller where herst_id = 801 and bezeichnung is not null") == 1;
         }},
        {"a file entry beyond COUNT",
         edit("DV82/DV82.INI", "[GRP_TEILE]\nCOUNT=2\n", "[GRP_TEILE]\nCOUNT=1\n"),
         Finding{"DV82.INI", 14, true, "Eintrag 2 liegt über COUNT=1"},
         0,
         {}},
        {"an empty data file",
         [](const TestPackage& p) { p.write("DV82/MAP.TXT", ""); },
         Finding{"MAP.TXT", 0, true, "leer"},
         11,
         {}},
        {"statements after SET TERM never reset",
         edit("DV83/update.sql", "SET TERM ; ^\n", "UPDATE HERSTELLER SET BEZEICHNUNG = 'x' WHERE HERST_ID = 2;\n"),
         Finding{"update.sql", 3, true, "SET TERM nicht zurückgesetzt"},
         12,
         {}},
        {"a comment never closed hides a statement",
         edit("DV83/update.sql", "SET TERM ; ^\n", "SET TERM ; ^\n/* alt\n"),
         Finding{"update.sql", 4, true, "die Anweisungen darin werden nie ausgeführt"},
         0,
         {}},
    });
}

// The run loads everything: the check may say a word, but no error.
TEST(PackageVerdict, WhatTheRunLoadsInFullIsNoError)
{
    const std::string common = "[COMMON]\nDBVERS=27\nDATAVERS=80\n";
    checkCases({
        {"the undamaged example", [](const TestPackage&) {}, std::nullopt, 0, {}},
        {"no [COMMON]", edit("RVIMPORT.INI", common, ""), Finding{"RVIMPORT.INI", 0, false, "[COMMON] fehlt"}, 0, {}},
        {"SET TERM not reset before one last statement",
         edit("DV83/update.sql", "SET TERM ; ^\n", ""),
         Finding{"update.sql", 3, false, "sie wird trotzdem ausgeführt"},
         0,
         {}},
        {"a comment never closed at the very end",
         edit("DV83/update.sql", "HERST_ID = 1;\n", "HERST_ID = 1;\n/* Ende\n"),
         Finding{"update.sql", 5, false, "nur Kommentar"},
         0,
         {}},
        {"a NUL byte in a data file's text",
         edit("DV83/HERST.TXT", "Hersteller 802", std::string("Herstel\0er 802", 14)),
         Finding{"DV83/HERST.TXT", 2, false, "NUL-Byte"}, 0,
         [](const TestDatabase& db) {
             return db.scalar("select char_length(bezeichnung) from hersteller where herst_id = 802") == 14;
         }},
        {"a group count that differs from its lines",
         edit("DV81/DV81.INI", "1=Stammdaten;GRP_STAMM;5\n[P]", "1=Stammdaten;GRP_STAMM;9\n[P]"),
         Finding{"DV81.INI", 3, false, "Anzahl 9, die Dateien haben 5 Zeilen"},
         0,
         {}},
        {"DATAVERS that is no number",
         edit("RVIMPORT.INI", "DATAVERS=80", "DATAVERS=achtzig"),
         Finding{"RVIMPORT.INI", 3, false, "es gilt 10"},
         0,
         {}},
    });
}

// A package file that the profile rules read in a defined way runs as they read it, in every mode:
// the pending versions are the rules' own, the run ends as they say, and the check tells the maker
// with a note on the package file, never an error there.
TEST(PackageVerdict, WhatThePackageFileRulesReadRunsAsTheyRead)
{
    const std::string head = "[COMMON]\nDBVERS=27\nDATAVERS=80\n[VERSIONS]\n";
    const std::string v81 = "81;Daten Januar;DV81\\;DV81.INI", v82 = "82;Daten Februar;DV82\\;DV82.INI",
                      v83 = "83;Daten M\xE4rz;DV83\\;DV83.INI";
    const struct {
        const char* name;
        std::string file;
        std::vector<int> pending; // what --check lists over data version 80
        int finalVersion; // of the unattended run
        const char* note; // a part of the note on RVIMPORT.INI
    } cases[] = {
        {"a key missing between the entries",
         head + "COUNT=5\n1=" + v81 + "\n2=" + v82 + "\n3=" + v83 + "\n5=" + v83 + "\n",
         {81, 82, 83, 83},
         83,
         "Eintrag 4 ist leer oder fehlt"},
        {"an empty key", head + "COUNT=3\n1=" + v81 + "\n2=\n3=" + v83 + "\n", {81, 83}, 83, "Eintrag 2 ist leer"},
        {"keys not in the order of the numbers",
         head + "COUNT=3\n1=" + v82 + "\n2=" + v81 + "\n3=" + v83 + "\n",
         {82, 81, 83},
         83,
         "in der Reihenfolge der Schlüssel"},
        {"a version at DATAVERS",
         head + "COUNT=3\n1=80;Alt;DV81\\;DV81.INI\n2=" + v82 + "\n3=" + v83 + "\n",
         {82, 83},
         83,
         "liegt nicht über DATAVERS=80"},
        {"the same version twice",
         head + "COUNT=4\n1=" + v81 + "\n2=" + v82 + "\n3=" + v82 + "\n4=" + v83 + "\n",
         {81, 82, 82, 83},
         83,
         "sie wird zweimal eingespielt"},
        {"a number with a leading zero",
         head + "COUNT=3\n1=081;Daten Januar;DV81\\;DV81.INI\n2=" + v82 + "\n3=" + v83 + "\n",
         {81, 82, 83},
         83,
         ""},
        {"COUNT in hexadecimal",
         head + "COUNT=0x3\n1=" + v81 + "\n2=" + v82 + "\n3=" + v83 + "\n",
         {81, 82, 83},
         83,
         ""},
        {"an entry with extra fields",
         head + "COUNT=3\n1=" + v81 + ";mehr;und mehr\n2=" + v82 + "\n3=" + v83 + "\n",
         {81, 82, 83},
         83,
         ""},
        {"no COUNT", head + "1=" + v81 + "\n", {}, 80, "COUNT=0 und wird nie eingespielt"},
        {"no version that can ever be pending",
         head + "COUNT=1\n1=80;Alt;DV81\\;DV81.INI\n",
         {},
         80,
         "liegt nicht über DATAVERS=80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Unattended u(TestPackage::Example());
        u.package->write("RVIMPORT.INI", c.file);
        const auto findings = CheckPackage(u.package->folder());
        for (const auto& f : findings)
            EXPECT_FALSE(f.error && f.file.find("RVIMPORT.INI") != std::string::npos) << Shown(findings);
        if (*c.note)
            EXPECT_TRUE(HasFinding(findings, "RVIMPORT.INI", -1, false, c.note)) << Shown(findings);

        std::vector<std::string> check = u.checkArgs();
        check.push_back("--json");
        const auto checked = RunProgram(check);
        EXPECT_EQ(checked.status, c.pending.empty() ? 0 : 1) << checked.output;
        std::vector<int> pending;
        for (const auto& v : JsonOf(checked.output)["pending"].toArray())
            pending.push_back(v.toInt());
        EXPECT_EQ(pending, c.pending) << checked.output;

        std::vector<std::string> rehearsal = u.checkArgs();
        rehearsal[0] = "--rehearse";
        const auto rehearsed = RunProgram(rehearsal);
        EXPECT_EQ(rehearsed.status, 0) << rehearsed.output;
        const auto r = u.run();
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(u.dataVersion(), c.finalVersion);
    }
}

} // namespace
} // namespace rv
