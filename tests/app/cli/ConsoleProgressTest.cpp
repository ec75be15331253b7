// What a person sees of a long run on the console: on a terminal one line redrawn in place with the
// version's share, the file's line, the rate and the time left, cleared before the final text;
// off a terminal a few lines per version; under --quiet none.
#include "ProgramRunner.h"
#include "UnattendedSetup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <sstream>

namespace rv {
namespace {

using namespace test;

const std::regex kProgress(R"(Version (\d+): (\d+)% – (\S+) Zeile (\d+) von (\d+) – (\d+) Zeilen/s – noch (\S+))");

TEST(ConsoleProgress, OnATerminalOneLineIsRedrawnInPlaceAndClearedAtTheEnd)
{
    Unattended u(TestPackage::Manufacturers(200000));
    const auto r = RunProgramOnTerminal(u.args(), 120);
    ASSERT_EQ(r.status, 0) << r.output;
    const std::size_t first = r.output.find("Version 90: ");
    ASSERT_NE(first, std::string::npos) << r.output;
    const std::size_t last = r.output.rfind("Version 90: ");
    // Each drawing begins with a carriage return and ends with the erase to the line's end; no new
    // line between them: the line stays where it is.
    const std::string drawn = r.output.substr(first, r.output.find("\x1b[K", last) - first);
    EXPECT_EQ(drawn.find('\n'), std::string::npos) << drawn;
    int drawings = 0, lastShare = -1;
    bool timeLeft = false;
    std::istringstream parts(drawn);
    for (std::string part; std::getline(parts, part, '\r');) {
        std::smatch m;
        if (!std::regex_search(part, m, kProgress))
            continue;
        ++drawings;
        EXPECT_EQ(m[3], "HERST.TXT");
        EXPECT_EQ(m[5], "200000");
        EXPECT_GE(std::stoi(m[2]), lastShare) << part;
        lastShare = std::stoi(m[2]);
        EXPECT_LE(part.size(), 120u); // cut to the terminal's width
        timeLeft = timeLeft || std::regex_match(m[7].str(), std::regex(R"(\d+:\d\d)"));
    }
    EXPECT_GE(drawings, 5) << drawn;
    EXPECT_GE(lastShare, 90);
    EXPECT_TRUE(timeLeft) << drawn;
    // Cleared before what follows: the final text stands on lines of its own.
    const std::size_t cleared = r.output.find("\r\x1b[K", last);
    ASSERT_NE(cleared, std::string::npos);
    const std::size_t finalTitle = r.output.find("== Beenden");
    EXPECT_LT(cleared, finalTitle);
    EXPECT_EQ(r.output.find("Version 90: ", finalTitle), std::string::npos);
}

// A narrow terminal cuts the file's part first and then the rate, never the time left: every drawing
// ends in "noch M:SS" (or "noch ?" before a rate is known) and fits the width.
TEST(ConsoleProgress, ANarrowTerminalKeepsTheTimeLeft)
{
    for (const unsigned short columns : {80, 56, 36}) {
        SCOPED_TRACE(columns);
        Unattended u(TestPackage::Manufacturers(150000));
        const auto r = RunProgramOnTerminal(u.args(), columns);
        ASSERT_EQ(r.status, 0) << r.output;
        int drawings = 0;
        std::istringstream parts(r.output);
        for (std::string part; std::getline(parts, part, '\r');) {
            const std::size_t start = part.find("Version 90: ");
            if (start == std::string::npos)
                continue;
            part = part.substr(start, part.find("\x1b[K") - start);
            ++drawings;
            EXPECT_TRUE(std::regex_search(part, std::regex(R"( – noch (\d+:\d\d|\?)$)"))) << part;
            const auto characters = std::count_if(
                part.begin(), part.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
            EXPECT_LT(characters, columns) << part;
        }
        EXPECT_GE(drawings, 3) << r.output;
    }
}

// The demo's package, off a terminal (a journal, a cron mail): a line per tenth of a version at
// most, each a whole line; none at all under --quiet.
TEST(ConsoleProgress, OffATerminalAFewLinesPerVersionAndNoneUnderQuiet)
{
    Unattended u(TestPackage::Example());
    // The example's files, grown to the demo's size.
    u.package->write("DV82/HERST.TXT", ManufacturerLines(1, 60000));
    u.package->write("DV82/TEILE.TXT", PartsLines(1, 50000, [](int i) { return std::to_string(i) + ".50"; }));
    const auto r = u.run();
    ASSERT_EQ(r.status, 0) << r.output;
    std::map<std::string, int> perVersion;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, kProgress)) {
            EXPECT_EQ(m.position(0), 0) << line;
            ++perVersion[m[1]];
        }
        EXPECT_EQ(line.find('\r'), std::string::npos) << line;
    }
    EXPECT_EQ(perVersion.size(), 3u) << r.output;
    for (const auto& [version, count] : perVersion)
        EXPECT_LE(count, 12) << version << "\n" << r.output;
    EXPECT_GE(perVersion["82"], 5) << r.output;

    Unattended quiet(TestPackage::Example());
    const auto q = quiet.run({"--quiet"});
    ASSERT_EQ(q.status, 0) << q.output;
    EXPECT_EQ(q.output.find("Zeilen/s"), std::string::npos) << q.output;
    EXPECT_EQ(q.output.find('%'), std::string::npos) << q.output;
}

} // namespace
} // namespace rv
