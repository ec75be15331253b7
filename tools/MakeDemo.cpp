// Creates a demo installation: settings file, registry file, an embedded database made from the
// fixture schema (data version 80, edition "P") and an update package with three versions.
//   rvmkdemo DEMO_FOLDER FIXTURES_FOLDER [LINES_PER_VERSION]
#include "db/Connection.h"
#include "db/FbApi.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "import/ScriptSplitter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace fs = std::filesystem;
using namespace rv;

namespace {

// Reads in binary mode, so the bytes, line ends included, arrive unchanged. A file that cannot be
// opened gives an empty string, not an exception.
std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Makes the missing parent folders first, because an ofstream creates files but no folders.
// Existing files are truncated, and binary mode keeps the line ends exactly as the callers spell
// them, CRLF or LF. The stream is a temporary, so the file is closed when the statement ends.
void writeFile(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Splits the text and executes the items that are statements; items of other kinds are passed
// over. An exception part way leaves the statements before it committed.
void runSchema(Connection& c, const std::string& text)
{
    Transaction t(c, Transaction::Kind::Data);
    for (const ScriptItem& item : SplitScript(text))
        if (item.kind == ScriptItem::Kind::Statement) {
            ExecSQL(c, t, item.text);
            // Firebird makes a new table usable for data only once its CREATE is committed, so a
            // single commit at the end would break the INSERTs that follow in a script.
            t.Commit();
        }
}

void makeDatabase(const fs::path& file, const fs::path& fixtures)
{
    fs::create_directories(file.parent_path());
    // Clears the database of an earlier run, since Firebird refuses to create one over an existing
    // file. It is no error if there is none.
    fs::remove(file);
    Connection::CreateDatabase(file.string(), "", "");
    Connection c;
    c.protocol = Protocol::cpLocal;
    c.Path = file.string();
    c.Connect();
    runSchema(c, readFile(fixtures / "schema.sql"));
    runSchema(c, readFile(fixtures / "config_table.sql"));
    // These rows need the tables, so they come after both fixture scripts. The values '27' and
    // '80' are the same figures as DBVERS and DATAVERS in RVIMPORT.INI; change them together.
    runSchema(c,
              "INSERT INTO SYS_CONFIG VALUES (10100, '27');\n"
              "INSERT INTO SYS_CONFIG VALUES (10102, '80');\n"
              "INSERT INTO SYS_CONFIG VALUES (10001, 'P');\n"
              "INSERT INTO LAGER VALUES (1, 11, 'SC-0001');\n"
              "INSERT INTO LAGER VALUES (2, 12, 'SC-0002');\n"
              "INSERT INTO LAGER_REL VALUES (11, 'A', 1, 5);\n"
              "INSERT INTO LAGER_REL VALUES (12, 'A', 2, 6);\n"
              "INSERT INTO LAGER_REL VALUES (99, 'B', 1, 9);\n"
              "INSERT INTO ARTIKEL VALUES (100, 7);\n"
              "INSERT INTO ARTIKEL VALUES (101, 0);\n");
}

// Builds fixed-width lines that fit FLD_HERST: the number right-aligned in columns 1 to 6, then 15
// characters of text plus a number padded to 25, which fill the 40 columns from 7 on. A number of
// more than six digits would shift the rest.
std::string manufacturers(int first, int count)
{
    std::string out;
    char line[80];
    for (int i = first; i < first + count; ++i) {
        std::snprintf(line, sizeof line, "%6dHersteller Nr. %-25d\r\n", i, i);
        out += line;
    }
    return out;
}

// The columns follow FLD_TEILE: 8 for the number, 20 for "T-" and its padded number, 10 for the
// price. The price is derived from the number: 1234 gives 1234 % 1000 = 234 and 1234 % 100 = 34,
// so 234.34.
std::string parts(int first, int count)
{
    std::string out;
    char line[80];
    for (int i = first; i < first + count; ++i) {
        std::snprintf(line, sizeof line, "%8dT-%-18d%7d.%02d\r\n", i, i, i % 1000, i % 100);
        out += line;
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::cerr << "Aufruf: rvmkdemo DEMO_FOLDER FIXTURES_FOLDER [ZEILEN]\n";
        return 2;
    }
    // Declared outside the try block so that it is destroyed after the connection made in
    // makeDatabase, on the error path too.
    rv::fb::ShutdownOnExit firebirdShutdown;
    // Made absolute because the path is written into the registry, INI and configuration files,
    // which must still hold when read from another working directory. The fixtures path is used
    // only during this run.
    const fs::path demo = fs::absolute(argv[1]);
    const fs::path fixtures = argv[2];
    const int lines = argc > 3 ? std::stoi(argv[3]) : 100000;
    // Goes into both the uninstall key of hklm.reg, with "_is1" appended, and InstallerId in
    // rvimport.conf, so the two agree.
    const std::string installerId = "{6E1F3C2A-9B4D-4F7E-A1C5-3D8B2E7F9A10}";
    try {
        fs::create_directories(demo);
        // The installation: mode 5 (MajorVersion 0x50000), single-user, database in data/.
        writeFile(
            demo / "hklm.reg",
            "Windows Registry Editor Version 5.00\r\n\r\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                + installerId + "_is1]\r\n\"InstallLocation\"=\"" + demo.string() + "\"\r\n"
                + "\"MajorVersion\"=dword:00050000\r\n\r\n"
                  "[HKEY_LOCAL_MACHINE\\Software\\Virelon Software GmbH\\Ravendix]\r\n\"Local\"=dword:00000001\r\n");
        writeFile(demo / "System" / "rv.ini", "[CONNECT]\r\nDBFolder=" + (demo / "data").string() + "\r\n");
        writeFile(demo / "rvimport.conf",
                  "[Installation]\nRegistryFile=" + (demo / "hklm.reg").string()
                      + "\nCommonAppData=" + (demo / "common").string() + "\nInstallerId=" + installerId
                      + "\n\n[Login]\nUserName=\nPassword=\n\n[Support]\nHotline=0800 123 456\n");
        // The folder has to be the one that rv.ini gives as DBFolder.
        makeDatabase(demo / "data" / "rv.fdb", fixtures);

        // The package: three versions above data version 80.
        writeFile(demo / "RVIMPORT.INI",
                  "[COMMON]\r\nDBVERS=27\r\nDATAVERS=80\r\n[VERSIONS]\r\nCOUNT=3\r\n"
                  "1=81;Daten Januar;DV81\\;DV81.INI\r\n"
                  "2=82;Daten Februar;DV82\\;DV82.INI\r\n"
                  "3=83;Daten M\xE4rz;DV83\\;DV83.INI\r\n");
        // In each entry the second and third values are the 1-based start column and the width,
        // and must match the generators above and the MAP.TXT lines. ERSATZTEILNR, for example,
        // takes columns 12 to 19. All three versions get all three sections, though only version
        // 82 refers to FLD_MAP.
        const std::string fields
            = "[FLD_HERST]\r\nCOUNT=2\r\n1=HERST_ID;1;6;2\r\n2=BEZEICHNUNG;7;40;1\r\n"
              "[FLD_TEILE]\r\nCOUNT=3\r\n1=TEILE_ID;1;8;2\r\n2=TEILENR;9;20;1\r\n3=PREIS;29;10;3\r\n"
              "[FLD_MAP]\r\nCOUNT=3\r\n1=MASTERCODE;1;7;1\r\n2=HPTGRPNR;8;4;2\r\n3=ERSATZTEILNR;12;8;2\r\n";
        // Each data file holds half the lines; the group counts are what the files hold, so that
        // the overall bar ends at 100 % with each version.
        const int perFile = lines / 2;
        const std::string n = std::to_string(perFile);
        for (int v = 81; v <= 83; ++v) {
            const std::string dir = "DV" + std::to_string(v);
            // The 2 is the number of lines in MAP.TXT, so with the default of 100000 the parts
            // group of version 82 counts 50002 and the others 50000.
            const std::string partLines = std::to_string(perFile + (v == 82 ? 2 : 0)); // version 82 adds the map
            // The group lists give each group's section and line count; the group sections give
            // the data file, the procedure and the field section of each step. The text ends
            // inside GRP_TEILE on purpose.
            std::string desc = "[L]\r\nCOUNT=1\r\n1=Stammdaten;GRP_STAMM;" + n
                + "\r\n[P]\r\nCOUNT=2\r\n"
                  "1=Stammdaten;GRP_STAMM;"
                + n + "\r\n2=Teile;GRP_TEILE;" + partLines
                + "\r\n[GRP_STAMM]\r\nCOUNT=1\r\n1=10;Hersteller;HERST.TXT;INS_HERSTELLER;FLD_HERST\r\n"
                  "[GRP_TEILE]\r\nCOUNT="
                + (v == 82 ? "2" : "1") + "\r\n1=20;Teilenummern;TEILE.TXT;INS_TEILENR;FLD_TEILE\r\n";
            // Must be appended before the field sections, or the entry would land under another
            // heading and no longer belong to GRP_TEILE, whose COUNT is already 2.
            if (v == 82)
                desc += "2=61;Ersatzteilnummern;MAP.TXT;INS_TEILE_MAP;FLD_MAP\r\n";
            writeFile(demo / dir / (dir + ".INI"), desc + fields);
            // Numbers start at 1, 1001 and 2001, so with more than 1000 lines per file the
            // versions overlap and a later one brings many manufacturers again. Part numbers start
            // a whole "lines" apart and stay distinct.
            writeFile(demo / dir / "HERST.TXT", manufacturers((v - 81) * 1000 + 1, perFile));
            writeFile(demo / dir / "TEILE.TXT", parts((v - 81) * lines + 1, perFile));
        }
        writeFile(demo / "DV82" / "MAP.TXT", "A      0001       7\r\nA      0002       7\r\n");
        // The procedure body contains semicolons, so the terminator is switched to ^ around it;
        // otherwise the script would be cut inside the body. The call comes last because it needs
        // the procedure.
        writeFile(demo / "DV83" / "update.sql",
                  "/* Version 83: a view of the parts and a procedure that marks the update */\r\n"
                  "CREATE VIEW VIEW_TEILE_PREIS (TEILE_ID, PREIS) AS SELECT TEILE_ID, PREIS FROM TEILE;\r\n"
                  "SET TERM ^ ;\r\n"
                  "CREATE PROCEDURE DV83_MARK AS\r\n"
                  "BEGIN\r\n"
                  "  INSERT INTO INIT_LOG (SEQ, NAME) VALUES (GEN_ID(GEN_SEQ, 1), 'dv83');\r\n"
                  "END^\r\n"
                  "SET TERM ; ^\r\n"
                  "EXECUTE PROCEDURE DV83_MARK;\r\n");
    } catch (const std::exception& e) {
        std::cerr << "Demo konnte nicht angelegt werden: " << e.what() << "\n";
        return 1;
    }
    // Only the folder goes to standard output, with messages on standard error, so a calling
    // script can take the path from there.
    std::cout << demo.string() << "\n";
    return 0;
}
