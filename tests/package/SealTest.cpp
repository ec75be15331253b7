// A sealed package: what the maker sealed (RVIMPORT.SEAL, signed with Debian's minisign) arrives
// whole, or the run refuses it before anything changes.
#include "JsonOutput.h"
#include "ProgramRunner.h"
#include "SealMaker.h"
#include "TestDatabase.h"
#include "UnattendedSetup.h"
#include "WizardHarness.h"

#include "package/SealManifest.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

namespace rv {
namespace {

using namespace test;

// Runs the real program on packages sealed with keys made for the test, and checks its exit code,
// JSON, log and database against what the seal promises. A rows table of damages drives the first
// test: a fresh package and database are set up, sealed, damaged and run, and the tables in kData
// are dumped before and after to show that nothing was written. The later tests take the same
// steps through the check, the rehearsal and the package check. The last one calls the manifest's
// parser and writer directly and needs no minisign. A change counts as damage only when it is made
// after sealing.
const std::vector<std::string> kData{"HERSTELLER", "TEILE", "TEILE_MAP", "SYS_CONFIG", "IMPORT_LOG", "INIT_LOG"};

// Sets the key and nothing else. The tests rely on that being enough to require a seal: with these
// settings a package without one is refused with a cause that names RequireSeal.
std::string trustedKeys(const MakerKey& key)
{
    return "[Package]\nTrustedKeys=" + key.publicKey + "\n";
}

// Works on a copy of the arguments, so the same Unattended can be run again without them. Only the
// path of the backup directory is passed on, so the TempDir must outlive the run.
std::vector<std::string> withJsonAndBackup(const Unattended& u, const TempDir& backups)
{
    std::vector<std::string> args = u.args();
    args.insert(args.end(), {"--json", "--backup", backups.path()});
    return args;
}

// One row of the table. The test hands apply a package that is already sealed and signed, so a row
// that wants its change covered by a good signature has to sign again itself.
struct Damage {
    const char* name;
    // Returns void because the ASSERT macros need that. A failed ASSERT leaves only this function,
    // and the test then goes on with the row.
    std::function<void(const TestPackage&, const MakerKey& trusted, const MakerKey& other)> apply;
    std::vector<std::string> causeNames; // what the cause must name: the file, and what differs
    bool minisignRejects; // the seal itself is damaged: minisign -V refuses it too
};

// The table is built at the first call and lives until the program ends, so the returned reference
// stays good. A new row needs only its change and the words its cause must contain; the test loop
// takes it up by itself.
const std::vector<Damage>& damages()
{
    static const std::vector<Damage> table{
        {"a data file cut short",
         [](const TestPackage& p, const MakerKey&, const MakerKey&) {
             // A file of another length is reported by its size. The rows that expect "Inhalt
             // geändert" must therefore keep the length.
             p.write("DV82/HERST.TXT", ManufacturerLines(1, 500));
         },
         {"DV82/HERST.TXT", "Größe geändert"},
         false},
        {"one byte changed in update.sql",
         [](const TestPackage& p, const MakerKey&, const MakerKey&) {
             // Five letters and quotes become as many others, 'dv83' to 'dv84', so the size still
             // matches and only the hash can tell.
             ASSERT_TRUE(p.replace("DV83/update.sql", "'dv83'", "'dv84'"));
         },
         {"DV83/update.sql", "Inhalt geändert"},
         false},
        {"a description file changed",
         [](const TestPackage& p, const MakerKey&, const MakerKey&) {
             // Both names have nine characters, which keeps the size as sealed. The new name is
             // also a data file of the package, so a missing file cannot be the reason.
             ASSERT_TRUE(p.replace("DV81/DV81.INI", "HERST.TXT", "TEILE.TXT"));
         },
         {"DV81/DV81.INI", "Inhalt geändert"},
         false},
        {"a data file added and listed in its description",
         [](const TestPackage& p, const MakerKey&, const MakerKey&) {
             p.write("DV83/MEHR.TXT", ManufacturerLines(900, 2));
             // The description is itself a sealed file, so listing the new data file breaks its
             // seal. That is why the cause names the description and not MEHR.TXT.
             ASSERT_TRUE(p.replace("DV83/DV83.INI", "[GRP_STAMM]\nCOUNT=1\n",
                                   "[GRP_STAMM]\nCOUNT=2\n2=11;Mehr;MEHR.TXT;INS_HERSTELLER;FLD_HERST\n"));
         },
         {"DV83/DV83.INI"},
         false},
        {"a file the seal leaves out, signed so",
         [](const TestPackage& p, const MakerKey& trusted, const MakerKey&) {
             const std::string seal = ReadFile(p.path("RVIMPORT.SEAL"));
             const auto at = seal.find(" DV83/update.sql\n");
             ASSERT_NE(at, std::string::npos);
             // The manifest line reads "file", hash, size, path. The position found is the blank
             // before the path, so the search runs back to the start of that line. Adding 17 skips
             // the blank, the 15 characters of DV83/update.sql and the line end, which cuts out
             // exactly one line.
             const auto start = seal.rfind("file ", at);
             p.write("RVIMPORT.SEAL", seal.substr(0, start) + seal.substr(at + 17));
             // Signed again with the trusted key, so the signature holds and the refusal can only
             // come from the file that the manifest does not list.
             ASSERT_EQ(trusted.sign(p).status, 0);
         },
         {"DV83/update.sql", "nicht versiegelt"},
         false},
        {"RVIMPORT.INI changed to add a version",
         [](const TestPackage& p, const MakerKey&, const MakerKey&) {
             ASSERT_TRUE(p.replace("RVIMPORT.INI", "COUNT=3", "COUNT=4"));
             // The added version points to the description of version 83, so no new file is
             // needed. The extra line changes the length, hence the size in the cause.
             p.write("RVIMPORT.INI", ReadFile(p.path("RVIMPORT.INI")) + "4=84;Daten April;DV83\\;DV83.INI\n");
         },
         {"RVIMPORT.INI", "Größe geändert"},
         false},
        {"the manifest edited after signing",
         [](const TestPackage& p, const MakerKey&, const MakerKey&) {
             // Whoever changed a data file puts its new hash into the manifest.
             p.write("DV81/HERST.TXT", ManufacturerLines(1, 4) + ManufacturerLines(99, 1));
             const std::string seal = ReadFile(p.path("RVIMPORT.SEAL"));
             const auto at = seal.find(" DV81/HERST.TXT\n");
             // Goes back from the path to the start of its line and skips the five characters of
             // "file ", which leaves the position of the hash.
             const auto hash = seal.rfind("file ", at) + 5;
             std::string edited = seal;
             // The hash has the right form, 64 characters, but is not that of the new data. It
             // need not be: the expected cause is the signature, which must be judged before the
             // files are compared.
             edited.replace(hash, 64, std::string(64, 'a'));
             p.write("RVIMPORT.SEAL", edited);
         },
         {"RVIMPORT.SEAL.minisig", "Signatur ungültig"},
         true},
        {"the signature by an untrusted key",
         [](const TestPackage& p, const MakerKey&, const MakerKey& other) { ASSERT_EQ(other.sign(p).status, 0); },
         {"RVIMPORT.SEAL.minisig", "nicht zu den vertrauenswürdigen Schlüsseln"},
         true},
        {"the trusted comment edited",
         [](const TestPackage& p, const MakerKey&, const MakerKey&) {
             // Only the signature file changes. The manifest and its own signature still match, so
             // this row reaches the separate check of the trusted comment.
             ASSERT_TRUE(p.replace("RVIMPORT.SEAL.minisig", "trusted comment: Datenupdate 83",
                                   "trusted comment: Datenupdate 93"));
         },
         {"RVIMPORT.SEAL.minisig", "vertrauenswürdige Kommentar"},
         true},
        {"an expired seal",
         [](const TestPackage& p, const MakerKey& trusted, const MakerKey&) {
             // The date goes in before the file lines, where the format has it.
             ASSERT_TRUE(p.replace("RVIMPORT.SEAL", "\nfile ", "\nexpires 2020-01-31\nfile "));
             // Without a new signature the run would stop at the edited manifest and never show
             // that it looks at the date.
             ASSERT_EQ(trusted.sign(p).status, 0);
         },
         {"RVIMPORT.SEAL", "2020-01-31", "abgelaufen"},
         false},
        {"the seal missing where the settings require one",
         [](const TestPackage& p, const MakerKey&, const MakerKey&) {
             // Both files go, so the package looks like one that was never sealed, and only the
             // settings can refuse it.
             std::filesystem::remove(p.path("RVIMPORT.SEAL"));
             std::filesystem::remove(p.path("RVIMPORT.SEAL.minisig"));
         },
         {"nicht versiegelt", "RequireSeal"},
         false},
        {"a FIFO in the seal's place, which must not hold the run",
         [](const TestPackage& p, const MakerKey&, const MakerKey&) {
             std::filesystem::remove(p.path("RVIMPORT.SEAL"));
             // Opening a FIFO for reading waits until someone writes to it, so the program has to
             // look at the kind of file before it reads. The row's false also keeps minisign from
             // being started on it.
             ASSERT_EQ(::mkfifo(p.path("RVIMPORT.SEAL").c_str(), 0644), 0);
         },
         {"RVIMPORT.SEAL", "keine gewöhnliche Datei"},
         false},
        {"the signature missing where keys are set",
         [](const TestPackage& p, const MakerKey&, const MakerKey&) {
             std::filesystem::remove(p.path("RVIMPORT.SEAL.minisig"));
         },
         {"RVIMPORT.SEAL.minisig", "Signatur fehlt"},
         false},
    };
    return table;
}

// Every damage is refused in the unattended run before any change: exit 14, the cause naming the
// file and what differs, the database row for row as it was, no backup made. minisign judges the
// seal itself as we do.
TEST(Seal, EveryDamageIsRefusedBeforeAnyChange)
{
    if (!minisignPresent())
        GTEST_SKIP() << "minisign is not installed (scripts/install-deps.sh installs it)";
    // The settings name only the first key. The second one makes signatures that are good in
    // themselves but come from a stranger.
    const MakerKey trusted, other;
    for (const Damage& damage : damages()) {
        SCOPED_TRACE(damage.name);
        // Each row needs its own package and database, because the damage stays in the folder.
        Unattended u(TestPackage::Example(), false, 80, trustedKeys(trusted));
        sealAndSign(*u.package, trusted);
        // Shows that minisign accepted the seal beforehand, so that a later refusal is due to the
        // damage.
        EXPECT_TRUE(trusted.verifies(*u.package));
        damage.apply(*u.package, trusted, other);
        // A false in the table makes no claim about minisign: it is simply not asked.
        if (damage.minisignRejects)
            EXPECT_FALSE(trusted.verifies(*u.package));
        // Taken after the damage and just before the run, so a difference could only come from the
        // run.
        const std::string before = u.db.dump(kData);
        const TempDir backups("rvbackups");

        const auto r = RunProgram(withJsonAndBackup(u, backups));
        EXPECT_EQ(r.status, 14) << r.output;
        const QJsonObject json = JsonOf(r.output);
        EXPECT_EQ(json["seal"].toObject()["state"].toString(), "broken") << r.output;
        const std::string cause = json["cause"].toString().toStdString();
        // Each part is looked for on its own; their order in the cause does not matter.
        for (const std::string& part : damage.causeNames)
            EXPECT_NE(cause.find(part), std::string::npos) << part << " in: " << cause;
        EXPECT_EQ(u.db.dump(kData), before);
        // The run was asked for a backup, so an empty directory shows that the refusal came before
        // that step.
        EXPECT_TRUE(std::filesystem::is_empty(backups.path()));
        // The refusal's cause is an error of the log, as every cause is.
        EXPECT_NE(ReadFile(TestRunLog()).find(" ERROR Ursache: " + cause.substr(0, 60)), std::string::npos)
            << ReadFile(TestRunLog());
    }
}

// The check and the rehearsal refuse as the run does; the rehearsal makes no copy for it.
TEST(Seal, CheckAndRehearsalRefuseBeforeTheirWork)
{
    if (!minisignPresent())
        GTEST_SKIP() << "minisign is not installed";
    const MakerKey trusted;
    for (const bool onServer : {false, true}) {
        SCOPED_TRACE(onServer ? "server" : "local");
        Unattended u(TestPackage::Example(), onServer, 80, trustedKeys(trusted));
        sealAndSign(*u.package, trusted);
        // The new prices must leave the file as long as it was, since the cause expected below is
        // the content and not the size.
        u.package->write("DV82/TEILE.TXT", PartsLines(1, 950, [](int i) { return std::to_string(i) + ".60"; }));
        const std::string before = u.db.dump(kData);
        std::vector<std::string> check = u.checkArgs();
        check.push_back("--json");
        const auto checked = RunProgram(check);
        EXPECT_EQ(checked.status, 14) << checked.output;
        EXPECT_NE(checked.output.find("DV82/TEILE.TXT: Inhalt geändert"), std::string::npos) << checked.output;

        const TempDir scratch("rvscratch");
        std::vector<std::string> rehearse = u.args();
        rehearse[0] = "--rehearse";
        // Turns the arguments of a run into those of a rehearsal: the first becomes the new mode
        // and the two after it are dropped. This depends on the order in which args() builds them.
        rehearse.erase(rehearse.begin() + 1, rehearse.begin() + 3);
        if (!onServer)
            rehearse.insert(rehearse.end(), {"--scratch", scratch.file("copy.fdb"), "--json"});
        else
            rehearse.push_back("--json");
        const auto rehearsed = RunProgram(rehearse);
        EXPECT_EQ(rehearsed.status, 14) << rehearsed.output;
        EXPECT_EQ(JsonOf(rehearsed.output)["seal"].toObject()["state"].toString(), "broken") << rehearsed.output;
        // On the server no scratch path is passed, so there this search for the word, not the
        // empty directory, shows that no copy was begun.
        EXPECT_EQ(rehearsed.output.find("Kopie"), std::string::npos) << rehearsed.output;
        EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
        EXPECT_EQ(u.db.dump(kData), before);
    }
}

// A whole sealed package runs to the end exactly as the same package unsealed; without keys its
// files are still checked, the signature said unchecked; an unsealed one runs as it always has.
TEST(Seal, AWholeSealedPackageRunsAsUnsealed)
{
    if (!minisignPresent())
        GTEST_SKIP() << "minisign is not installed";
    const MakerKey trusted;
    Unattended plain(TestPackage::Example());
    const auto unsealed = plain.run({"--json"});
    ASSERT_EQ(unsealed.status, 0) << unsealed.output;
    EXPECT_EQ(JsonOf(unsealed.output)["seal"].toObject()["state"].toString(), "unsealed");
    EXPECT_NE(ReadFile(TestRunLog()).find("Das Update-Paket ist nicht versiegelt"), std::string::npos);

    Unattended sealed(TestPackage::Example(), false, 80, trustedKeys(trusted));
    sealAndSign(*sealed.package, trusted);
    const auto run = sealed.run({"--json"});
    ASSERT_EQ(run.status, 0) << run.output;
    const QJsonObject seal = JsonOf(run.output)["seal"].toObject();
    EXPECT_EQ(seal["state"].toString(), "verified");
    EXPECT_EQ(seal["filesChecked"].toInt(), 10); // the package file, 3 descriptions, 5 data files, 1 script
    EXPECT_EQ(seal["trustedComment"].toString(), "Datenupdate 83");
    const std::string keyId = seal["keyId"].toString().toStdString();
    // Stops here on an empty ID, because the search in the log below would then match a line that
    // names no key.
    ASSERT_FALSE(keyId.empty());
    // The key's number as minisign names it in the public key's comment: 0.11 prints it without
    // leading zeros, 0.12 with 16 digits.
    const std::string pub = ReadFile(trusted.dir.file("maker.pub"));
    // The first line of the public key file is its comment, and the last word of that line is the
    // key's number.
    const std::string comment = pub.substr(0, pub.find('\n'));
    const std::string named = comment.substr(comment.rfind(' ') + 1);
    // Cuts the leading zeros: "00A1B2" has its first other digit at 2 and becomes "A1B2". For a
    // number of zeros only the search finds nothing, and the minimum keeps the last digit, so
    // "0000" becomes "0".
    EXPECT_EQ(named.substr(std::min(named.find_first_not_of('0'), named.size() - 1)), keyId) << comment;
    EXPECT_NE(ReadFile(TestRunLog()).find("Siegel: gültig, Schlüssel-ID " + keyId), std::string::npos);
    // SYS_CONFIG and IMPORT_LOG are not compared row for row here; the data version is compared by
    // itself.
    const std::vector<std::string> data{"HERSTELLER", "TEILE", "TEILE_MAP", "INIT_LOG"};
    EXPECT_EQ(sealed.db.dump(data), plain.db.dump(data));
    EXPECT_EQ(sealed.dataVersion(), plain.dataVersion());

    // No keys: integrity only, and a damaged file is still refused.
    Unattended noKeys(TestPackage::Example());
    // Signed with a key that the program is not told of, so it can compare the files but not say
    // who sealed them.
    sealAndSign(*noKeys.package, trusted);
    const auto whole = noKeys.run({"--json"});
    EXPECT_EQ(whole.status, 0) << whole.output;
    EXPECT_EQ(JsonOf(whole.output)["seal"].toObject()["state"].toString(), "unverified");
    EXPECT_NE(ReadFile(TestRunLog()).find("die Signatur wurde nicht geprüft"), std::string::npos);
    noKeys.package->write("DV81/HERST.TXT", ManufacturerLines(1, 4));
    // The package has already been loaded, so the damage is tried with the check, which needs no
    // second database.
    const std::vector<std::string> check = noKeys.checkArgs();
    EXPECT_EQ(RunProgram(check).status, 14);
}

// The package check reports the seal: a differing file as an error, no seal as a note, a seal
// that holds on its own line; --json carries it. A package with errors is not sealed.
TEST(Seal, ThePackageCheckReportsTheSeal)
{
    if (!minisignPresent())
        GTEST_SKIP() << "minisign is not installed";
    const MakerKey trusted;
    auto package = TestPackage::Example();
    const auto unsealed = RunProgram({"--validate-package", package->folder()});
    EXPECT_EQ(unsealed.status, 0) << unsealed.output;
    EXPECT_NE(unsealed.output.find("RVIMPORT.INI: Hinweis: Das Paket ist nicht versiegelt"), std::string::npos)
        << unsealed.output;
    // With keys set a seal is required: its absence is an error.
    package->writePrivate("rvimport.conf", trustedKeys(trusted));
    // The same arguments serve all three calls below, so a change in the result comes from the
    // package alone.
    const std::vector<std::string> validate{"--validate-package", package->folder(), "--settings",
                                            package->path("rvimport.conf"), "--json"};
    const auto required = RunProgram(validate);
    // The package check reports a broken seal as one of its errors and ends with 1, where the run
    // and its check end with 14.
    EXPECT_EQ(required.status, 1) << required.output;
    EXPECT_EQ(JsonOf(required.output)["seal"].toObject()["state"].toString(), "broken");

    sealAndSign(*package, trusted);
    const auto whole = RunProgram(validate);
    EXPECT_EQ(whole.status, 0) << whole.output;
    EXPECT_NE(whole.output.find("Versiegelt, Schlüssel-ID"), std::string::npos) << whole.output;
    EXPECT_NE(whole.output.find("Datenupdate 83"), std::string::npos) << whole.output;
    EXPECT_EQ(JsonOf(whole.output)["seal"].toObject()["state"].toString(), "verified");

    package->write("DV82/MAP.TXT", "A      0001      7\n");
    const auto damaged = RunProgram(validate);
    EXPECT_EQ(damaged.status, 1) << damaged.output;
    EXPECT_NE(damaged.output.find("Fehler: Das Siegel des Update-Pakets hält nicht: DV82/MAP.TXT: Größe geändert"),
              std::string::npos)
        << damaged.output;

    // The maker's side refuses a package with errors, and a date that is none.
    ASSERT_TRUE(package->replace("DV81/DV81.INI", "INS_HERSTELLER", "INS HERSTELLER"));
    // The old seal no longer fits the package either, yet exactly one error is expected: the seal
    // about to be replaced does not count against the package.
    const auto refused = RunProgram({"--seal-package", package->folder()});
    EXPECT_EQ(refused.status, 1) << refused.output;
    EXPECT_NE(refused.output.find("Das Paket wird nicht versiegelt: 1 Fehler"), std::string::npos) << refused.output;
    // The package still has its error, which alone would give 1. The 2 shows that the date is
    // refused as a wrong argument first; dates are written as year, month, day.
    EXPECT_EQ(RunProgram({"--seal-package", package->folder(), "--expires", "31.01.2027"}).status, 2);
}

// The manifest's own format: a text that is no manifest of it is refused with its line.
TEST(Seal, AManifestThatIsNoneIsRefusedWithItsLine)
{
    const std::string hash(64, 'a');
    const std::string good = "rvimport-seal 1\nversions 81 82\nexpires 2030-12-31\nfile " + hash + " 12 DV81/A.TXT\n";
    const SealManifest parsed = ParseSealManifest(good);
    EXPECT_EQ(parsed.versions, (std::vector<std::string>{"81", "82"}));
    ASSERT_EQ(parsed.files.size(), 1u);
    EXPECT_EQ(parsed.files[0].path, "DV81/A.TXT");
    EXPECT_EQ(parsed.files[0].size, 12u);
    // Writing must give back the same bytes, the expiry line included, because the signature is
    // made over the manifest's text.
    EXPECT_EQ(WriteSealManifest(parsed), good);
    for (const auto& [text, line] : std::vector<std::pair<std::string, std::string>>{
             {"rvimport-seal 2\nversions 81\n", "Zeile 1"},
             {"rvimport-seal 1\nfile " + hash + " 12 A.TXT\n", "Zeile 2: die Zeile \"versions\" fehlt"},
             {"rvimport-seal 1\nversions 81\nfile " + hash + " 12 ../A.TXT\n", "Zeile 3"},
             {"rvimport-seal 1\nversions 81\nfile " + hash + " 12 /etc/passwd\n", "Zeile 3"},
             {"rvimport-seal 1\nversions 81\nfile " + hash + " 12 DV81//A.TXT\n", "Zeile 3"},
             {"rvimport-seal 1\nversions 81\nfile " + hash.substr(1) + " 12 A.TXT\n", "Zeile 3"},
             {"rvimport-seal 1\nversions 81\nfile " + hash + " -1 A.TXT\n", "Zeile 3"},
             {"rvimport-seal 1\nversions 81\nexpires 2030-13-01\n", "Zeile 3"},
             {"rvimport-seal 1\nversions 81\nsomething else\n", "Zeile 3: unbekannte Zeile"},
         }) {
        SCOPED_TRACE(text);
        try {
            ParseSealManifest(text);
            // Reached only when the parser did not throw. It records the failure without ending
            // the loop, so the remaining texts are still tried.
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(line), std::string::npos) << e.what();
        }
    }
}

} // namespace
} // namespace rv
