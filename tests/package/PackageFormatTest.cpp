// The package format's manual page is a package a maker can copy: its worked example, taken from
// the page as it is installed, with its counts left open as a draft has them, gets them from
// --fix-counts and runs to the end on a dealer's database.
#include "ProgramRunner.h"
#include "UnattendedSetup.h"

#include "support/TextDecoding.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace rv {
namespace {

using namespace test;

// The page's example files: each block between .EX and .EE after an "example-file" comment, with
// the page's escapes undone, in the 8-bit text a package is made of.
std::map<std::string, std::string> exampleFiles()
{
    std::ifstream page(std::string(RV_FIXTURES) + "/../../packaging/rvimport-package.5");
    std::map<std::string, std::string> files;
    std::string name, text;
    bool inBlock = false;
    for (std::string line; std::getline(page, line);) {
        std::smatch m;
        if (std::regex_match(line, m, std::regex(R"(\.\\" example-file: (\S+))"))) {
            name = m[1];
        } else if (line == ".EX" && !name.empty()) {
            inBlock = true;
            text.clear();
        } else if (line == ".EE" && inBlock) {
            files[name] = DecodeTextFile("\xEF\xBB\xBF" + text, name, TextTarget::Latin1); // marked UTF-8 to Latin-1
            inBlock = false;
            name.clear();
        } else if (inBlock) {
            text += std::regex_replace(std::regex_replace(line, std::regex(R"(\\e)"), "\\"), std::regex(R"(\\-)"), "-")
                + "\r\n";
        }
    }
    return files;
}

TEST(PackageFormat, TheManualPagesExampleGetsItsCountsAndRuns)
{
    const std::map<std::string, std::string> files = exampleFiles();
    ASSERT_EQ(files.size(), 4u);
    auto u = Unattended(std::make_unique<TestPackage>());
    for (const auto& [name, text] : files) {
        // The maker's draft: every count open.
        std::string draft = std::regex_replace(text, std::regex("COUNT=[0-9]+"), "COUNT=0");
        draft = std::regex_replace(draft, std::regex("(Stammdaten;GRP_STAMM;)[0-9]+"), "$1");
        u.package->write(name, draft);
    }
    const auto fixed = RunProgram({"--validate-package", u.package->folder(), "--fix-counts"});
    EXPECT_EQ(fixed.status, 0) << fixed.output;
    for (const auto& [name, text] : files) {
        EXPECT_EQ(ReadFile(u.package->path(name)), text) << name; // as the page has it, byte for byte
        const bool counted = ReadFile(u.package->path(name)).find("COUNT=") != std::string::npos;
        EXPECT_EQ(std::ifstream(u.package->path(name + ".bak")).good(), counted) << name; // the draft kept beside
    }
    const auto run = u.run();
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(u.dataVersion(), 81);
    EXPECT_EQ(u.db.scalar("select count(*) from hersteller where herst_id in (1, 2)"), 2);
    EXPECT_EQ(u.db.scalar("select count(*) from hersteller where bezeichnung = _iso8859_1 'Lager S\xFC"
                          "dost'"),
              1);
}

} // namespace
} // namespace rv
