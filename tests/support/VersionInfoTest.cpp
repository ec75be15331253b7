#include "TestDatabase.h"
#include "support/VersionInfo.h"

#include <gtest/gtest.h>

namespace rv {
namespace {

const std::string NA = kInfoNotAvailable;

TEST(VersionInfo, SplitsTheFileVersion)
{
    struct Case {
        std::string version, major, minor, release, build;
    };
    const Case cases[] = {
        {"5.0.2.14", "5", "0", "2", "14"},
        {"5,0,2,14", "5", "0", "2", "14"},
        {"5.0", "5", "", "", "0"},
        {"1.2.3.4.5", "1", "2", "3", "4.5"},
        {"5", NA, NA, NA, NA},
        {"", NA, NA, NA, NA},
    };
    for (const auto& c : cases) {
        TvlVersionInfo info("/nonexistent");
        info.ReadBlock(BuildVersionBlock({{"FileVersion", c.version}, {"CompanyName", "Virelon"}}, 0x0407, 1252));
        EXPECT_EQ(info.FileVersion, c.version);
        EXPECT_EQ(info.MajorVersion, c.major) << c.version;
        EXPECT_EQ(info.MinorVersion, c.minor) << c.version;
        EXPECT_EQ(info.Release, c.release) << c.version;
        EXPECT_EQ(info.Build, c.build) << c.version;
        EXPECT_EQ(info.CompanyName, "Virelon");
        EXPECT_EQ(info.Comments, NA);
    }
}

TEST(VersionInfo, MissingAndDamagedResources)
{
    TvlVersionInfo info("/nonexistent");
    EXPECT_EQ(info.FileVersion, NA);
    // No translation table: every property keeps its placeholder.
    info.ReadBlock(BuildVersionBlock({{"FileVersion", "1.2.3.4"}}, 0x0407, 1252, false));
    EXPECT_EQ(info.FileVersion, NA);
    // Another language than the translation names: not found.
    const std::string block = BuildVersionBlock({{"FileVersion", "1.2.3.4"}, {"comments", ""}}, 0x0409, 1252);
    info.ReadBlock(block);
    EXPECT_EQ(info.FileVersion, "1.2.3.4");
    EXPECT_EQ(info.Comments, ""); // present but empty; names match without regard to case
    // Every truncation and a few corruptions of a real block: no crash, no exception.
    for (std::size_t n = 0; n < block.size(); n += 3) {
        info.ReadBlock(block.substr(0, n));
        std::string corrupt = block;
        corrupt[n] = static_cast<char>(0xFF);
        info.ReadBlock(corrupt);
    }
    // A file that is not an ELF file, and the test program itself, which has no resource.
    test::TempDir dir;
    dir.write("x", "MZ not elf");
    EXPECT_EQ(TvlVersionInfo(dir.file("x")).FileVersion, NA);
    EXPECT_EQ(TvlVersionInfo().FileVersion, NA);
}

TEST(VersionInfo, TheProgramCarriesItsVersion)
{
    const TvlVersionInfo info(RV_PROGRAM);
    EXPECT_EQ(info.FileVersion, RV_VERSION);
    EXPECT_EQ(info.ProductName, "Ravendix");
}

} // namespace
} // namespace rv
