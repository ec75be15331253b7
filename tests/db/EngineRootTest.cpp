#include "UnattendedSetup.h"
#include "db/EngineRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

namespace rv {
namespace {

using namespace test;
namespace fs = std::filesystem;

std::optional<EngineHere> engineFor(int ods)
{
    const std::vector<EngineHere> engines = EnginesHere();
    const auto it = std::find_if(engines.begin(), engines.end(), [&](const EngineHere& e) { return e.ods == ods; });
    return it == engines.end() ? std::nullopt : std::optional<EngineHere>(*it);
}

// The run's dealer database made by the given engine, in a process of its own.
void makeWith(const EngineHere& engine, const std::string& file)
{
    std::vector<std::string> environment{"FIREBIRD=" + engine.root};
    if (!engine.version.empty())
        environment.push_back("FIREBIRD_VERSION=" + engine.version);
    const auto made = RunProgramFile(RV_FIXTURE_DATABASE, {file, "10102=80", "10001=P"}, {}, environment);
    ASSERT_EQ(made.status, 0) << made.output;
}

// A database file that says it has another on-disk structure: its header's ODS word rewritten.
void writeOds(const std::string& file, int ods)
{
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(18);
    const unsigned word = 0x8000u | static_cast<unsigned>(ods);
    f.put(static_cast<char>(word & 0xff));
    f.put(static_cast<char>(word >> 8));
}

// Each database file opens with the engine of its own on-disk structure where this system has
// one (Debian 13 has Firebird 3's and 4's): the update runs and the file keeps its structure.
// Where none reads it, the run ends before any attach with exit 3, naming the file's version,
// the engines there are and the way out. ODS 11 (Firebird 2) is never served here.
TEST(EngineRoot, EachFileOpensWithTheEngineOfItsStructureOrIsNamed)
{
    for (const int ods : {11, 12, 13}) {
        SCOPED_TRACE(ods);
        Unattended u(TestPackage::Example());
        const std::optional<EngineHere> engine = engineFor(ods);
        if (engine)
            makeWith(*engine, u.db.file());
        else
            writeOds(u.db.file(), ods);
        ASSERT_EQ(OdsMajorOf(u.db.file()), ods);
        const auto check = RunProgram(u.checkArgs());
        if (!engine) {
            EXPECT_EQ(check.status, 3) << check.output;
            EXPECT_NE(
                check.output.find("hat das Dateiformat ODS " + std::to_string(ods) + " (" + FirebirdOfOds(ods) + ")"),
                std::string::npos)
                << check.output;
            EXPECT_NE(check.output.find("vorhanden: "), std::string::npos) << check.output;
            EXPECT_NE(check.output.find("rvimport --restore"), std::string::npos) << check.output;
            EXPECT_EQ(check.output.find("unsupported on-disk structure"), std::string::npos) << check.output;
            continue;
        }
        EXPECT_EQ(check.status, 1) << check.output; // versions pending
        const auto run = u.run();
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(OdsMajorOf(u.db.file()), ods);
        EXPECT_EQ(RunProgram(u.checkArgs()).status, 0); // up to date
    }
}

// A backup made by Firebird 4 does not go back onto Firebird 3's engine: the restore over a
// Firebird 3 file says the backup is of a newer version. Only where both engines are here.
TEST(EngineRoot, ABackupOfTheNewerEngineIsNamedOnTheOlder)
{
    const std::optional<EngineHere> older = engineFor(12), newer = engineFor(13);
    if (!older || !newer || newer->version.empty())
        GTEST_SKIP() << "needs Firebird 3's and Firebird 4's engines beside each other";
    Unattended u(TestPackage::Example());
    TempDir place;
    const std::string source = place.file("new.fdb"), backup = place.file("new.fbk");
    makeWith(*newer, source);
    makeWith(*older, u.db.file());
    const std::string gbak = "FIREBIRD=" + newer->root + " FIREBIRD_VERSION=" + newer->version + " gbak -b " + source
        + " " + backup + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(gbak.c_str()), 0);
    const auto r = RunProgram({"--restore", backup, "--replace", "--database", u.db.file()});
    EXPECT_EQ(r.status, 5) << r.output;
    EXPECT_NE(r.output.find("stammt von einer Firebird-Version, die dieser Server nicht lesen kann"), std::string::npos)
        << r.output;
    EXPECT_EQ(OdsMajorOf(u.db.file()), 12); // the dealer's file as it was
}

} // namespace
} // namespace rv
