// The check of a package without a database: each damage is found where it is, and marked as an
// error (the run would fail or lose data) or a note (the run accepts it).
#include "ProgramRunner.h"
#include "WizardHarness.h"
#include "PackageFindings.h"

#include <gtest/gtest.h>

#include <functional>

namespace rv {
namespace {

using namespace test;

// Notes are allowed here, errors are not. The other tests start from this same package, so an
// error in it would blur what they check.
TEST(PackageCheck, TheExamplePackageHasNoErrors)
{
    const auto p = TestPackage::Example();
    for (const PackageFinding& f : CheckPackage(p->folder()))
        EXPECT_FALSE(f.error) << f.file << ":" << f.line << " " << f.message;
}

// One way to spoil the example package, with the finding it must lead to.
struct Damage {
    const char* name;
    // Works on a const package because it changes files on disk, not the object.
    std::function<void(const TestPackage&)> damage;
    const char* file; // the end of the finding's file name
    // Counted from 1; 0 when the finding concerns the file as a whole, as for a missing or empty
    // file or a description without groups.
    int line;
    bool error;
    const char* message; // a part of it
};

TEST(PackageCheck, EachDamageIsFoundWhereItIs)
{
    // HERST_ID takes columns 1-6 and BEZEICHNUNG columns 7-46, since 7 + 40 - 1 = 46. The
    // short-line case relies on that 46.
    const std::string fields = "[FLD_HERST]\nCOUNT=2\n1=HERST_ID;1;6;2\n2=BEZEICHNUNG;7;40;1\n";
    auto desc81 = [&](const std::string& groups, const std::string& rest) {
        return "[L]\nCOUNT=1\n" + groups + "[P]\nCOUNT=1\n" + groups + rest;
    };
    const std::string stamm = "[GRP_STAMM]\nCOUNT=1\n1=10;Hersteller;HERST.TXT;INS_HERSTELLER;FLD_HERST\n";
    // The expected line is that of the entry to be corrected, so adding or removing a line in a
    // damaged text means changing the number as well. The lambdas that use the texts above capture
    // them by reference, which holds because they run within this test.
    const std::vector<Damage> damages{
        {"no package file", [](const TestPackage& p) { std::remove(p.path("RVIMPORT.INI").c_str()); }, "RVIMPORT.INI",
         0, true, "fehlt"},
        {"version not a number",
         [](const TestPackage& p) {
             // The damage is the blank after 81; the number is not trimmed before it is converted.
             p.write("RVIMPORT.INI",
                     "[COMMON]\nDBVERS=27\nDATAVERS=80\n[VERSIONS]\nCOUNT=1\n1=81 ;X;DV81\\;DV81.INI\n");
         },
         "RVIMPORT.INI", 6, true, "'81 ' ist keine ganze Zahl"},
        {"COUNT too small",
         [](const TestPackage& p) {
             p.write("RVIMPORT.INI",
                     "[COMMON]\nDBVERS=27\nDATAVERS=80\n[VERSIONS]\nCOUNT=1\n1=81;X;DV81\\;DV81.INI\n2=82;Y;DV82\\;"
                     "DV82.INI\n");
         },
         "RVIMPORT.INI", 7, false, "Eintrag 2 liegt über COUNT=1 und wird nie eingespielt"},
        {"COUNT too large",
         [](const TestPackage& p) {
             p.write("RVIMPORT.INI",
                     "[COMMON]\r\nDBVERS=27\r\nDATAVERS=80\r\n[VERSIONS]\r\nCOUNT=3\r\n1=81;X;DV81\\;DV81.INI\r\n");
         },
         "RVIMPORT.INI", 5, true, "2 Einträge fehlen (zuerst 2): die Paketdatei ist unvollständig"},
        {"a huge COUNT and the largest key",
         [](const TestPackage& p) {
             // The last key equals COUNT, so the entries in between are a gap and not a cut-off
             // end, and a gap is only a note. COUNT is the largest 32-bit int, so a loop that
             // counts past it in an int would overflow.
             p.write("RVIMPORT.INI",
                     "[COMMON]\nDBVERS=27\nDATAVERS=80\n[VERSIONS]\nCOUNT=2147483647\n1=81;X;DV81\\;DV81."
                     "INI\n2147483647=83;Z;DV83\\;DV83.INI\n");
         },
         "RVIMPORT.INI", 5, false, "Eintrag 2 ist leer oder fehlt und wird übersprungen"},
        {"versions out of order",
         [](const TestPackage& p) {
             p.write("RVIMPORT.INI",
                     "[COMMON]\nDBVERS=27\nDATAVERS=80\n[VERSIONS]\nCOUNT=2\n1=82;Y;DV82\\;DV82.INI\n2=81;X;DV81\\;"
                     "DV81.INI\n");
         },
         "RVIMPORT.INI", 7, false, "Version 81 folgt auf Version 82"},
        {"DATAVERS not a number",
         [](const TestPackage& p) {
             // Only a note, since the run carries on with the fallback value 10 that the message
             // names.
             p.write("RVIMPORT.INI", "[COMMON]\nDBVERS=27\nDATAVERS=achtzig\n[VERSIONS]\nCOUNT=0\n");
         },
         "RVIMPORT.INI", 3, false, "DATAVERS: 'achtzig' ist keine ganze Zahl; es gilt 10"},
        {"description outside the package",
         [](const TestPackage& p) {
             p.write("RVIMPORT.INI", "[COMMON]\nDBVERS=27\nDATAVERS=80\n[VERSIONS]\nCOUNT=1\n1=81;X;..\\;DV81.INI\n");
         },
         "RVIMPORT.INI", 6, true, "außerhalb des Paketordners"},
        {"description missing", [](const TestPackage& p) { std::remove(p.path("DV83/DV83.INI").c_str()); },
         "RVIMPORT.INI", 8, true, "Die Beschreibungsdatei"},
        {"no groups at all", [&](const TestPackage& p) { p.write("DV81/DV81.INI", stamm + fields); }, "DV81.INI", 0,
         true, "Keine Gruppen für die Ausgabe P"},
        {"one edition without groups",
         [&](const TestPackage& p) {
             // P has its group, so the one finding expected is for L. It has no line to point to
             // and carries 0.
             p.write("DV81/DV81.INI", "[P]\nCOUNT=1\n1=Stammdaten;GRP_STAMM;5\n" + stamm + fields);
         },
         "DV81.INI", 0, true, "Ausgabe L"},
        {"group count differs",
         [&](const TestPackage& p) { p.write("DV81/DV81.INI", desc81("1=Stammdaten;GRP_STAMM;10\n", stamm + fields)); },
         "DV81.INI", 6, false, "Anzahl 10, die Dateien haben 5 Zeilen"},
        {"file id not a number",
         [&](const TestPackage& p) {
             // The id is a digit one followed by a capital letter O.
             p.write("DV81/DV81.INI",
                     desc81("1=Stammdaten;GRP_STAMM;5\n",
                            "[GRP_STAMM]\nCOUNT=1\n1=1O;Hersteller;HERST.TXT;INS_HERSTELLER;FLD_HERST\n" + fields));
         },
         "DV81.INI", 9, true, "Datei-Id: '1O'"},
        {"reserved file id",
         [&](const TestPackage& p) {
             // -5 converts without trouble; it is refused for its value, not for its form.
             p.write("DV81/DV81.INI",
                     desc81("1=Stammdaten;GRP_STAMM;5\n",
                            "[GRP_STAMM]\nCOUNT=1\n1=-5;Hersteller;HERST.TXT;INS_HERSTELLER;FLD_HERST\n" + fields));
         },
         "DV81.INI", 9, true, "reserviert"},
        {"procedure name with SQL",
         [&](const TestPackage& p) {
             p.write("DV81/DV81.INI",
                     desc81("1=Stammdaten;GRP_STAMM;5\n",
                            "[GRP_STAMM]\nCOUNT=1\n1=10;Hersteller;HERST.TXT;X(1) DROP;FLD_HERST\n" + fields));
         },
         "DV81.INI", 9, true, "kein Prozedurname"},
        {"data file outside the package",
         [&](const TestPackage& p) {
             // The path climbs out with backslashes, the separator used in package files, so the
             // check has to understand them on a system that uses slashes.
             p.write("DV81/DV81.INI",
                     desc81("1=Stammdaten;GRP_STAMM;5\n",
                            "[GRP_STAMM]\nCOUNT=1\n1=10;Hersteller;..\\..\\etc\\passwd;INS_HERSTELLER;FLD_HERST\n"
                                + fields));
         },
         "DV81.INI", 9, true, "außerhalb des Paketordners"},
        {"data file missing", [](const TestPackage& p) { std::remove(p.path("DV81/HERST.TXT").c_str()); }, "DV81.INI",
         9, true, "DV81/HERST.TXT fehlt"},
        {"field start not a number",
         [&](const TestPackage& p) {
             p.write("DV81/DV81.INI",
                     desc81("1=Stammdaten;GRP_STAMM;5\n",
                            stamm + "[FLD_HERST]\nCOUNT=2\n1=HERST_ID;eins;6;2\n2=BEZEICHNUNG;7;40;1\n"));
         },
         "DV81.INI", 12, true, "Startspalte: 'eins'"},
        {"field type unknown",
         [&](const TestPackage& p) {
             // 7 is a proper number, and the loader accepts such a field without a question but
             // leaves its parameter alone. The column would be lost silently, so the check reports
             // an error.
             p.write("DV81/DV81.INI",
                     desc81("1=Stammdaten;GRP_STAMM;5\n",
                            stamm + "[FLD_HERST]\nCOUNT=2\n1=HERST_ID;1;6;7\n2=BEZEICHNUNG;7;40;1\n"));
         },
         "DV81.INI", 12, true, "Typ 7"},
        {"empty data file", [](const TestPackage& p) { p.write("DV81/HERST.TXT", ""); }, "HERST.TXT", 0, true, "leer"},
        {"NUL byte",
         [](const TestPackage& p) {
             p.write("DV81/HERST.TXT", ManufacturerLines(1, 2) + std::string("     3Her\0steller", 17) + "\n");
         },
         "HERST.TXT", 3, false, "NUL-Byte"},
        {"short line",
         [](const TestPackage& p) { p.write("DV81/HERST.TXT", ManufacturerLines(1, 2) + "     3Kurz\n"); }, "HERST.TXT",
         3, false, "Zeile hat 10 Zeichen, das letzte Feld endet in Spalte 46"},
        {"number that does not convert",
         [](const TestPackage& p) { p.write("DV81/HERST.TXT", ManufacturerLines(1, 1) + "  .5.5Kaputt\n"); },
         "HERST.TXT", 2, true, "Feld HERST_ID"},
        {"unclosed string",
         [](const TestPackage& p) {
             p.write("DV83/update.sql", "UPDATE A SET B = 1;\n\nUPDATE A SET B = 'x;\nUPDATE A SET B = 2;\n");
         },
         "update.sql", 3, true, "' wird bis zum Ende des Skripts nicht geschlossen"},
        {"unclosed comment",
         [](const TestPackage& p) {
             p.write("DV83/update.sql", "UPDATE A SET B = 1;\n/* bis zum Ende\nUPDATE A SET B = 2;\n");
         },
         "update.sql", 2, true, "/* wird bis zum Ende des Skripts nicht geschlossen; die Anweisungen darin"},
        {"terminator never reset",
         [](const TestPackage& p) {
             p.write("DV83/update.sql",
                     "SET TERM ^ ;\nCREATE PROCEDURE P AS BEGIN END^\n\nUPDATE A SET B = 1;\nUPDATE A SET B = 2;\n");
         },
         "update.sql", 4, true, "SET TERM nicht zurückgesetzt"},
        {"UTF-8 without a byte-order mark",
         [](const TestPackage& p) {
             // C3 A4 is an umlaut in UTF-8 but two separate characters in ISO 8859-1. The package
             // still runs with a garbled caption, hence a note.
             p.write("RVIMPORT.INI",
                     "[COMMON]\nDBVERS=27\nDATAVERS=80\n[VERSIONS]\nCOUNT=1\n1=81;Daten M\xC3\xA4rz;DV81\\;"
                     "DV81.INI\n");
         },
         "RVIMPORT.INI", 6, false,
         "ohne Byte-Order-Mark und wird als ISO 8859-1 gelesen: die Umlaute in \"1=81;Daten März;"},
        {"last statement without terminator",
         [](const TestPackage& p) { p.write("DV83/update.sql", "UPDATE A SET B = 1;\nUPDATE A SET B = 2\n"); },
         "update.sql", 2, false, "kein Abschlusszeichen"},
    };
    // A fresh example package per entry, so one damage cannot hide or cause the finding of
    // another.
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        const auto p = TestPackage::Example();
        d.damage(*p);
        const auto findings = CheckPackage(p->folder());
        ExpectEncodedOnce(findings);
        EXPECT_TRUE(HasFinding(findings, d.file, d.line, d.error, d.message)) << Shown(findings);
    }
}

// Latin-1, as the package's files are made, and UTF-8 that says so by its mark are read as they
// mean: no note of their encoding.
TEST(PackageCheck, TextsThatSayTheirEncodingAreNotNoted)
{
    for (const std::string& name : {std::string("Daten M\xE4rz"), std::string("\xEF\xBB\xBF") + "Daten M\xC3\xA4rz"}) {
        const auto p = TestPackage::Example();
        // The mark in the name only tells the two variants apart. It belongs at the start of the
        // file, so it is written there and its three bytes are cut from the name.
        const bool marked = name[0] == '\xEF';
        p->write("RVIMPORT.INI",
                 std::string(marked ? "\xEF\xBB\xBF" : "")
                     + "[COMMON]\nDBVERS=27\nDATAVERS=80\n[VERSIONS]\nCOUNT=1\n1=81;" + name.substr(marked ? 3 : 0)
                     + ";DV81\\;DV81.INI\n");
        // Other findings are tolerated; only a message about the byte-order mark fails the test.
        for (const PackageFinding& f : CheckPackage(p->folder()))
            EXPECT_EQ(f.message.find("Byte-Order-Mark"), std::string::npos) << f.message;
    }
}

// The summary counts in German: "1 Hinweis", "2 Hinweise".
TEST(PackageCheck, TheSummaryCountsInWords)
{
    for (const auto& [notes, summary] : std::vector<std::pair<int, std::string>>{
             {0, "0 Fehler, 0 Hinweise\n"}, {1, "0 Fehler, 1 Hinweis\n"}, {2, "0 Fehler, 2 Hinweise\n"}}) {
        // As many empty findings as notes wanted; the summary depends on their number and on the
        // error flag cleared below.
        std::vector<PackageFinding> findings(static_cast<std::size_t>(notes));
        for (PackageFinding& f : findings)
            f.error = false;
        char* text = nullptr;
        std::size_t size = 0;
        // The report writes to a FILE, and this one collects the output in memory. Text and size
        // are only valid once the stream is flushed or closed, so fclose has to come before they
        // are read, and the buffer is then ours to free.
        std::FILE* out = ::open_memstream(&text, &size);
        ReportPackageCheck(findings, out);
        std::fclose(out);
        const std::string printed(text, size);
        std::free(text);
        // The line break at the end of the expected text matters: without it "1 Hinweis" would
        // also be found in a wrong "1 Hinweise".
        EXPECT_NE(printed.find(summary), std::string::npos) << printed;
    }
}

// The exit status carries the verdict for scripts: 0 without errors, 1 with at least one, 2 when
// the call itself is wrong.
TEST(PackageCheck, TheProgramPrintsFileLineAndExitsWithTheVerdict)
{
    const auto p = TestPackage::Example();
    const auto clean = RunProgram({"--validate-package", p->folder()});
    EXPECT_EQ(clean.status, 0) << clean.output;
    EXPECT_NE(clean.output.find("0 Fehler"), std::string::npos) << clean.output;

    p->write("DV81/HERST.TXT", ManufacturerLines(1, 1) + "  .5.5Kaputt\n");
    const auto broken = RunProgram({"--validate-package", p->folder()});
    EXPECT_EQ(broken.status, 1) << broken.output;
    EXPECT_NE(broken.output.find(p->path("DV81/HERST.TXT") + ":2:1: Fehler: Feld HERST_ID"), std::string::npos)
        << broken.output;

    // No folder, a folder that does not exist and one argument too many: each must give 2, so that
    // a mistyped call is not taken for a damaged package.
    for (const std::vector<std::string>& usage : {std::vector<std::string>{"--validate-package"},
                                                  {"--validate-package", p->path("nowhere")},
                                                  {"--validate-package", p->folder(), "extra"}})
        EXPECT_EQ(RunProgram(usage).status, 2) << usage.back();
}

} // namespace
} // namespace rv
