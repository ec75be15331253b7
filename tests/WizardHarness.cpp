/*
 * Builds update packages as real files in a temporary folder and drives the wizard's form on a
 * recording view, so tests can run updates without a window. The line generators produce
 * fixed-width data, and the package factories write it beside INI files whose field sections give
 * start column and width for the same layout, so the two must change together. A wizard is built
 * on a finished package and an optional database; its start-up is a separate, later step.
 */
#include "WizardHarness.h"

#include <cstdio>

namespace rv::test {

std::string ManufacturerLines(int first, int count)
{
    std::string out;
    char line[64];
    for (int i = first; i < first + count; ++i) {
        // Six columns of id, 11 of text and 29 of padded number make 46, and CR LF brings the line
        // to 48 bytes. Tests patch a line by that offset (100 * 48 is the 101st), which holds
        // while ids have at most six digits.
        std::snprintf(line, sizeof line, "%6dHersteller %-29d\r\n", i, i);
        out += line;
    }
    return out;
}

std::string PartsLines(int first, int count, const std::function<std::string(int)>& price)
{
    std::string out;
    char line[64];
    for (int i = first; i < first + count; ++i) {
        // 8 + 2 + 18 + 10 columns; %10s pads a short price on the left but does not cut one longer
        // than 10 characters.
        std::snprintf(line, sizeof line, "%8dT-%-18d%10s\n", i, i, price(i).c_str());
        out += line;
    }
    return out;
}

bool TestPackage::replace(const std::string& relative, const std::string& from, const std::string& to) const
{
    std::string text = ReadFile(path(relative));
    const std::size_t at = text.find(from);
    // The file stays unwritten when nothing matches, so a test can assert on the result that its
    // change took effect.
    if (at == std::string::npos)
        return false;
    write(relative, text.replace(at, from.size(), to));
    return true;
}

std::unique_ptr<TestPackage> TestPackage::Example()
{
    auto p = std::make_unique<TestPackage>();
    p->write("RVIMPORT.INI",
             "[COMMON]\nDBVERS=27\nDATAVERS=80\n[VERSIONS]\nCOUNT=3\n"
             "1=81;Daten Januar;DV81\\;DV81.INI\n"
             "2=82;Daten Februar;DV82\\;DV82.INI\n"
             "3=83;Daten M\xE4rz;DV83\\;DV83.INI\n");
    // Appended to all three description files, though versions 81 and 83 refer only to FLD_HERST.
    const std::string fields = "[FLD_HERST]\nCOUNT=2\n1=HERST_ID;1;6;2\n2=BEZEICHNUNG;7;40;1\n"
                               "[FLD_TEILE]\nCOUNT=3\n1=TEILE_ID;1;8;2\n2=TEILENR;9;20;1\n3=PREIS;29;10;3\n"
                               "[FLD_MAP]\nCOUNT=3\n1=MASTERCODE;1;7;1\n2=HPTGRPNR;8;4;2\n3=ERSATZTEILNR;12;8;2\n";
    p->write("DV81/DV81.INI",
             "[L]\nCOUNT=1\n1=Stammdaten;GRP_STAMM;5\n[P]\nCOUNT=1\n1=Stammdaten;GRP_STAMM;5\n"
             "[GRP_STAMM]\nCOUNT=1\n1=10;Hersteller;HERST.TXT;INS_HERSTELLER;FLD_HERST\n"
                 + fields);
    p->write("DV81/HERST.TXT", ManufacturerLines(1, 5));
    // The record counts match the data: 800 manufacturers under [L], and 950 parts plus 3 map
    // lines, 953, for the second group under [P].
    p->write("DV82/DV82.INI",
             "[L]\nCOUNT=1\n1=Stammdaten;GRP_STAMM;800\n"
             "[P]\nCOUNT=2\n1=Stammdaten;GRP_STAMM;800\n2=Teile;GRP_TEILE;953\n"
             "[GRP_STAMM]\nCOUNT=1\n1=10;Hersteller;HERST.TXT;INS_HERSTELLER;FLD_HERST\n"
             "[GRP_TEILE]\nCOUNT=2\n1=20;Teilenummern;TEILE.TXT;INS_TEILENR;FLD_TEILE\n"
             "2=61;Ersatzteilnummern;MAP.TXT;INS_TEILE_MAP;FLD_MAP\n"
                 + fields);
    p->write("DV82/HERST.TXT", ManufacturerLines(1, 800));
    p->write("DV82/TEILE.TXT", PartsLines(1, 950, [](int i) { return std::to_string(i) + ".50"; }));
    p->write("DV82/MAP.TXT", "A      0001      7\nA      0002      7\nA      0003      8\n");
    p->write("DV83/DV83.INI",
             "[L]\nCOUNT=1\n1=Stammdaten;GRP_STAMM;3\n[P]\nCOUNT=1\n1=Stammdaten;GRP_STAMM;3\n"
             "[GRP_STAMM]\nCOUNT=1\n1=10;Hersteller;HERST.TXT;INS_HERSTELLER;FLD_HERST\n"
                 + fields);
    p->write("DV83/HERST.TXT", ManufacturerLines(801, 3));
    // The terminator becomes ^ so that the semicolon inside the procedure body does not end the
    // statement.
    p->write("DV83/update.sql",
             "SET TERM ^ ;\n"
             "CREATE PROCEDURE DV83_MARK AS BEGIN INSERT INTO INIT_LOG (SEQ, NAME) "
             "VALUES (GEN_ID(GEN_SEQ, 1), 'dv83'); END^\n"
             "SET TERM ; ^\n"
             "UPDATE HERSTELLER SET BEZEICHNUNG = 'Geaendert' WHERE HERST_ID = 1;\n");
    return p;
}

std::unique_ptr<TestPackage> TestPackage::Manufacturers(int lines)
{
    auto p = std::make_unique<TestPackage>();
    p->write("RVIMPORT.INI", "[VERSIONS]\nCOUNT=1\n1=90;Neunzig;V90\\;V90.INI\n");
    // One group line serves [L] and [P], so both announce the same count as the data file holds.
    const std::string group = "1=Hersteller;G;" + std::to_string(lines) + "\n";
    p->write("V90/V90.INI",
             "[L]\nCOUNT=1\n" + group + "[P]\nCOUNT=1\n" + group
                 + "[G]\nCOUNT=1\n1=10;Hersteller;HERST.TXT;INS_HERSTELLER;F\n"
                   "[F]\nCOUNT=2\n1=HERST_ID;1;6;2\n2=BEZEICHNUNG;7;40;1\n");
    p->write("V90/HERST.TXT", ManufacturerLines(1, lines));
    return p;
}

Wizard::Wizard(const TestPackage& package, const TestDatabase* db, WizardSettings settings)
{
    // Replaces whatever the caller set, with a name inside the package folder that the factories
    // never write.
    settings.RegistryFile = package.path("no-registry.reg");
    if (db && db->onServer()) {
        settings.UserName = TestServer::get().user;
        settings.Password = TestServer::get().password;
    }
    frm = std::make_unique<TMainFrm>(view, settings, package.folder());
    frm->SetGuardPolicy(GuardPolicy::TakeAtRun); // as the window holds it
    if (db) {
        // Only carries the target from the database to the form; it is not opened here.
        Connection probe;
        db->configure(probe);
        frm->SetConnectionChoice(probe.Target());
    }
}

bool Wizard::start()
{
    return frm->FormCreate() != StartOutcome::NoPackage;
}

bool Wizard::openUpdateInfo()
{
    if (!start())
        return false;
    confirmIntro();
    frm->NextButtonClick();
    return frm->Pages().ActivePage() == Page::pgUpdateInfo;
}

// Replaces any earlier handler. The action runs at every call that finds this line current, so it
// may repeat, for instance when a second file reaches the same line. The handler keeps a pointer
// to this wizard, which must stay in place.
void Wizard::atLine(int line, std::function<void()> act)
{
    view.onProcessMessages = [this, line, act = std::move(act)] {
        if (frm->Subsystems().session.RecNo() == line && frm->State() == TImportState::isImporting)
            act();
    };
}

void Wizard::confirmIntro()
{
    view.checked["cbBackup"] = true;
    view.checked["cbNoUser"] = true;
    // Comes after both ticks, so the form's idle handler sees them together.
    frm->ApplicationEventsIdle();
}

namespace {

// Returns its argument so that it can run inside an initialiser list; an empty edition leaves the
// fixture's value.
const TestDatabase& atDataVersion80(const TestDatabase& db, const std::string& edition)
{
    db.setConfig(10102, "80");
    if (!edition.empty())
        db.setConfig(10001, edition);
    return db;
}

} // namespace

// Relies on db being declared before w: the database exists and holds its version before the
// wizard is constructed on it.
UpdateSetup::UpdateSetup(const TestPackage& package, bool onServer, const std::string& edition, WizardSettings settings)
    : db(ConfigScheme::ConfigTable, onServer), w(package, &atDataVersion80(db, edition), std::move(settings))
{
}

} // namespace rv::test
