/*
 * These tests start a wizard on a temporary package and database and check what its version gate
 * makes of the two together. RVIMPORT.INI supplies the required versions and the numbered update
 * entries, while the configuration values 10100 and 10102 supply the database and data versions
 * already installed. Both sides have to be written before the wizard starts, because start() reads
 * them and settles the state, the pending list and the enabled pages. The tests cover packages
 * read by defined rules, packages refused outright, one bad entry met while connecting, and the
 * edition setting.
 */
#include "WizardHarness.h"
#include "support/ResourceStrings.h"

#include <gtest/gtest.h>

namespace rv {
namespace {

using namespace test;

// One row of the table: the package text and the two installed versions go in, the state and the
// visible update lines come out.
struct GateCase {
    const char* name;
    std::string package; // RVIMPORT.INI
    int databaseVersion;
    int dataVersion;
    TImportState state;
    // Each line is the number exactly as the package writes it, a space, then the name, so "1=90"
    // without a name gives "90 " and "095" keeps its zero. It stays empty for rows that do not
    // reach isIntro.
    std::vector<std::string> pending; // update list lines
};

// The escape fixes the umlaut as the single byte E4 in the package, independent of this source
// file's encoding. It ends before "rz" because r is not a hex digit; a following letter from a to
// f would be swallowed into it.
const std::string kVersions = "[VERSIONS]\nCOUNT=3\n1=81;Daten Januar;DV81\\;DV81.INI\n"
                              "2=82;Daten Februar;DV82\\;DV82.INI\n3=83;Daten M\xE4rz;DV83\\;DV83.INI\n";

TEST(VersionGate, TableOfCases)
{
    // DBVERS and DATAVERS are minimums, and equality passes: data 79 against DATAVERS=80 is too
    // old, 81 against 81 is not. Without a usable DATAVERS the minimum is 10, so data 9 fails and
    // 10 passes. Entries are then kept in key order if their number is above the installed data
    // version: with data 88, the entries 90, 88, 89 leave 90 and 89.
    const GateCase cases[] = {
        {"example",
         "[COMMON]\nDBVERS=27\nDATAVERS=80\n" + kVersions,
         27,
         81,
         TImportState::isIntro,
         {"82 Daten Februar", "83 Daten März"}},
        {"data too old", "[COMMON]\nDBVERS=27\nDATAVERS=80\n" + kVersions, 27, 79, TImportState::isDataTooOld, {}},
        {"database outdated", "[COMMON]\nDBVERS=27\nDATAVERS=80\n" + kVersions, 26, 81, TImportState::isDbOutdated, {}},
        {"equal versions pass",
         "[COMMON]\nDBVERS=27\nDATAVERS=81\n[VERSIONS]\nCOUNT=2\n1=82;Daten Februar;DV82\\;DV82.INI\n"
         "2=83;Daten M\xE4rz;DV83\\;DV83.INI\n",
         27,
         81,
         TImportState::isIntro,
         {"82 Daten Februar", "83 Daten März"}},
        {"no COMMON, data 9", kVersions, 0, 9, TImportState::isDataTooOld, {}},
        {"no COMMON, data 10",
         kVersions,
         0,
         10,
         TImportState::isIntro,
         {"81 Daten Januar", "82 Daten Februar", "83 Daten März"}},
        {"non-numeric DATAVERS is 10", "[COMMON]\nDATAVERS=abc\n" + kVersions, 0, 9, TImportState::isDataTooOld, {}},
        {"non-numeric DBVERS is 0",
         "[COMMON]\nDBVERS=abc\n" + kVersions,
         0,
         82,
         TImportState::isIntro,
         {"83 Daten März"}},
        {"COUNT in hex",
         "[VERSIONS]\nCOUNT=0x2\n1=90;x;DV90\\;DV90.INI\n2=91;y;DV91\\;DV91.INI\n",
         27,
         50,
         TImportState::isIntro,
         {"90 x", "91 y"}},
        {"up to date", "[COMMON]\nDATAVERS=80\n" + kVersions, 27, 83, TImportState::isUpToDate, {}},
        // What the profile rules read in a defined way runs as they read it.
        {"no COUNT", "[VERSIONS]\n1=90;x;a\\;b\n", 27, 50, TImportState::isUpToDate, {}},
        {"COUNT=0", "[VERSIONS]\nCOUNT=0\n", 27, 50, TImportState::isUpToDate, {}},
        {"key 2 missing",
         "[VERSIONS]\nCOUNT=3\n1=90;x;a\\;b\n3=92;z;c\\;d\n",
         27,
         50,
         TImportState::isIntro,
         {"90 x", "92 z"}},
        {"key 4 missing of 5",
         "[VERSIONS]\nCOUNT=5\n1=90;a;a\\;b\n2=91;b;a\\;b\n3=92;c;a\\;b\n5=94;e;a\\;b\n",
         27,
         50,
         TImportState::isIntro,
         {"90 a", "91 b", "92 c", "94 e"}},
        {"key 2 empty",
         "[VERSIONS]\nCOUNT=3\n1=90;x;a\\;b\n2=\n3=92;z;c\\;d\n",
         27,
         50,
         TImportState::isIntro,
         {"90 x", "92 z"}},
        {"key order, not number order",
         "[VERSIONS]\nCOUNT=3\n1=90;a;a\\;b\n2=88;b;a\\;b\n3=89;c;a\\;b\n",
         27,
         88,
         TImportState::isIntro,
         {"90 a", "89 c"}},
        {"number only", "[VERSIONS]\nCOUNT=1\n1=90\n", 27, 50, TImportState::isIntro, {"90 "}},
        {"number only, no line break at the end", "[VERSIONS]\nCOUNT=1\n1=90", 27, 50, TImportState::isIntro, {"90 "}},
        {"the same version twice",
         "[VERSIONS]\nCOUNT=2\n1=95;a;a\\;b\n2=95;b;a\\;b\n",
         27,
         50,
         TImportState::isIntro,
         {"95 a", "95 b"}},
        {"a number written with a leading zero",
         "[VERSIONS]\nCOUNT=1\n1=095;a;a\\;b\n",
         27,
         50,
         TImportState::isIntro,
         {"095 a"}},
        {"a version at DATAVERS",
         "[COMMON]\nDATAVERS=80\n[VERSIONS]\nCOUNT=2\n1=80;a;a\\;b\n2=81;b;a\\;b\n",
         27,
         80,
         TImportState::isIntro,
         {"81 b"}},
        {"extra fields", "[VERSIONS]\nCOUNT=1\n1=90;a;a\\;b;more;and more\n", 27, 50, TImportState::isIntro, {"90 a"}},
        {"key above COUNT",
         "[VERSIONS]\nCOUNT=1\n1=90;a;a\\;b\n2=91;b;a\\;b\n",
         27,
         50,
         TImportState::isIntro,
         {"90 a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own package and database, so no file or configuration value carries
        // over into the next.
        TestPackage package;
        package.write("RVIMPORT.INI", c.package);
        TestDatabase db;
        db.setConfig(10100, std::to_string(c.databaseVersion));
        db.setConfig(10102, std::to_string(c.dataVersion));
        Wizard w(package, &db);
        // Starting succeeds even for rows that end in isDataTooOld or isDbOutdated; those are
        // states, not start failures. A false result here would end the whole test and skip the
        // remaining rows.
        ASSERT_TRUE(w.start());
        EXPECT_EQ(w.frm->State(), c.state) << StateName(w.frm->State());
        EXPECT_EQ(w.view.lists["JvInstallLabel"], c.pending);
        // The database page stays disabled in every row, since the connection is already found at
        // start. ABadVersionFieldIsAFailedConnection shows the opposite case.
        EXPECT_FALSE(w.frm->Pages().PageEnabled(Page::pgDbConfig));
        if (c.state == TImportState::isIntro) {
            EXPECT_EQ(w.view.texts["lblCurDataVers1"], std::to_string(c.dataVersion));
            // The gate's list holds just the pending entries, not all that COUNT announces: the
            // first row has three entries and data 81, so two remain.
            EXPECT_EQ(w.frm->Subsystems().gate.FVersionList().size(), c.pending.size());
        }
    }
}

// A package file that is not what its maker wrote (cut short in transit, never a profile file) is
// refused as unreadable: never "up to date", never a shorter package.
TEST(VersionGate, APackageFileItCannotTrustIsRefused)
{
    const std::string full = "[COMMON]\nDBVERS=27\nDATAVERS=80\n" + kVersions;
    std::string noise(3000, '\0');
    // The formula gives a fixed sequence, so a failure can be repeated, and its values run from 1
    // to 251, so no zero byte occurs. The first two are 14 and 152.
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 7919 + 13) % 251 + 1);
    // This package has no COMMON section and ends with entry 2, which lets the cuts below fall
    // within the last announced entry.
    const std::string two
        = "[VERSIONS]\nCOUNT=2\n1=81;Daten Januar;DV81\\;DV81.INI\n2=82;Daten Februar;DV82\\;DV82.INI\n";
    // The cuts border on inputs that TableOfCases accepts. A gap at key 2 of 3 is tolerated there,
    // but here COUNT=3 with key 3 gone is refused; "2=" followed by a line break and key 3 passes,
    // while a file ending in "2=" does not. The 30-byte cut stops right after DATAVERS=80, before
    // its line break and before any VERSIONS section.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"empty", ""},
        {"cut after 30 bytes", full.substr(0, 30)},
        {"cut in the COUNT line", full.substr(0, full.find("COUNT=") + 5)},
        {"cut after COUNT=", full.substr(0, full.find("COUNT=") + 6)},
        {"cut after the COUNT line", full.substr(0, full.find("1=81"))},
        {"cut inside the second entry", full.substr(0, full.find("2=82") + 8)},
        {"cut after the second entry", full.substr(0, full.find("3=83"))},
        {"cut inside the last entry", two.substr(0, two.find("2=82") + 10)},
        {"cut after the last key", two.substr(0, two.find("2=82") + 2)},
        {"random bytes", noise},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        TestPackage package;
        package.write("RVIMPORT.INI", text);
        TestDatabase db;
        db.setConfig(10100, "27");
        // With data 81 installed, losing entries 82 and 83 unnoticed would leave nothing to
        // install, which is how a damaged package could pass for isUpToDate.
        db.setConfig(10102, "81");
        Wizard w(package, &db);
        w.start();
        EXPECT_TRUE(w.frm->Subsystems().gate.Failed());
        EXPECT_TRUE(w.frm->Subsystems().gate.PackageFault());
        EXPECT_NE(w.frm->State(), TImportState::isUpToDate);
        // A refused package leaves no partial list, unlike a bad version field, where the entries
        // read earlier remain.
        EXPECT_TRUE(w.frm->Subsystems().gate.FVersionList().empty());
        EXPECT_NE(w.frm->Subsystems().gate.FailureCause().find("RVIMPORT.INI"), std::string::npos)
            << w.frm->Subsystems().gate.FailureCause();
        // The window says so in its message box.
        ASSERT_FALSE(w.view.boxes.empty());
        EXPECT_NE(w.view.boxes.back().text.find("Die Paketdatei "), std::string::npos) << w.view.boxes.back().text;
    }
}

TEST(VersionGate, ABadVersionFieldIsAFailedConnection)
{
    TestPackage package;
    package.write("RVIMPORT.INI", "[VERSIONS]\nCOUNT=3\n1=90;a;A\\;A.INI\n2=91 ;b;B\\;B.INI\n3=92;c;C\\;C.INI\n");
    TestDatabase db;
    // Data version 50 lies below all three entries, so none is filtered out and the trailing space
    // in "91 " is what stops the reading.
    db.setConfig(10102, "50");
    Wizard w(package, &db);
    w.frm->SetConnectionChoice(std::nullopt); // start-up through the installation: none found
    ASSERT_TRUE(w.start());
    EXPECT_TRUE(w.frm->Pages().PageEnabled(Page::pgDbConfig));

    // From the location page: connected, but the versions cannot be checked: the message names the
    // bad entry, the page stays; the entries before the bad one stay.
    w.confirmIntro();
    w.frm->NextButtonClick();
    ASSERT_EQ(w.frm->Pages().ActivePage(), Page::pgDbConfig);
    w.frm->HelpButtonClick(); // single-user
    // The file name has to be in the edit field before the next click, which makes the connection
    // and checks the versions.
    w.view.texts["edtDataBaseFile"] = db.file();
    w.frm->NextButtonClick();
    EXPECT_EQ(w.frm->Pages().ActivePage(), Page::pgDbConfig);
    ASSERT_EQ(w.view.boxes.size(), 1u);
    // The quotes in the expected text enclose the space too, so the message shows the field
    // untrimmed.
    EXPECT_NE(w.view.boxes[0].text.find("'91 '"), std::string::npos) << w.view.boxes[0].text;
    EXPECT_EQ(w.view.boxes[0].text.find("beschädigt"), std::string::npos) << w.view.boxes[0].text;
    // Entry 90 was read before the fault and is kept; 92 is valid but comes after it and is not
    // taken.
    ASSERT_EQ(w.frm->Subsystems().gate.FVersionList().size(), 1u); // the entries before the bad one stay
    EXPECT_EQ(w.frm->Subsystems().gate.FVersionList()[0].raw, "90;a;A\\;A.INI");
    EXPECT_EQ(w.frm->State(), TImportState::isIntro);
}

TEST(VersionGate, EditionComesFromConfigurationValue10001)
{
    // The stored value is compared without surrounding blanks or regard to case, so " p " gives P.
    // Anything other than P falls back to L, as X does.
    for (const auto& [stored, edition] : std::vector<std::pair<std::string, std::string>>{
             {"P", "P"}, {" p ", "P"}, {"L", "L"}, {"X", "L"}, {"", "L"}}) {
        auto package = TestPackage::Example();
        TestDatabase db;
        db.setConfig(10102, "81");
        if (!stored.empty())
            db.setConfig(10001, stored);
        Wizard w(*package, &db);
        ASSERT_TRUE(w.start());
        EXPECT_EQ(w.frm->Subsystems().gate.FEdition(), edition) << "stored '" << stored << "'";
    }
}

} // namespace
} // namespace rv
