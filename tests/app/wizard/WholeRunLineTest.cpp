// The line under the bars counts the run's versions and estimates the time left from the package's
// record counts and the rate since loading began (not since the backup).
#include "app/wizard/WholeRunLine.h"

#include <gtest/gtest.h>

namespace rv {
namespace {

using Clock = WholeRunLine::Clock;

LoadProgress progressOf(int32_t version, int64_t done, int64_t lines)
{
    LoadProgress p;
    p.version = version;
    p.versionLinesDone = done;
    p.versionLines = lines;
    return p;
}

TEST(WholeRunLine, CountsTheVersionsAndEstimatesTheRestFromTheCounts)
{
    const Clock::time_point t0 = Clock::now();
    auto at = [&](double seconds) { return t0 + std::chrono::milliseconds(static_cast<int>(seconds * 1000)); };
    WholeRunLine line;
    line.Begin({100, 300}); // the second version is three times the first
    EXPECT_EQ(line.Take(VersionStarted{81, "Januar"}, at(0)), "Version 1 von 2");
    EXPECT_EQ(line.Take(progressOf(81, 50, 100), at(0.5)), std::nullopt); // the first load: the rate's start
    EXPECT_EQ(line.Take(progressOf(81, 60, 100), at(0.9)), std::nullopt); // at most once a second
    // 2 s after the first load an eighth of the whole more is done: the remaining 3/4 take 12 s.
    EXPECT_EQ(line.Take(progressOf(81, 100, 100), at(2.5)), "Version 1 von 2 – noch etwa 0:12");
    EXPECT_EQ(line.Take(VersionStarted{82, "Februar"}, at(2.6)), "Version 2 von 2");
    // Five eighths done after 4 s of loading, half of it since the start: the rest takes 3 s.
    EXPECT_EQ(line.Take(progressOf(82, 150, 300), at(4.5)), "Version 2 von 2 – noch etwa 0:03");
}

TEST(WholeRunLine, VersionsWithoutCountsWeighAsTheOthersDo)
{
    const Clock::time_point t0 = Clock::now();
    WholeRunLine line;
    line.Begin({0, 0, 0}); // a package that counts nothing: each version a third
    EXPECT_EQ(line.Take(VersionStarted{81, "a"}, t0), "Version 1 von 3");
    line.Take(progressOf(81, 0, 0), t0 + std::chrono::milliseconds(100));
    EXPECT_EQ(line.Take(VersionStarted{82, "b"}, t0 + std::chrono::seconds(3)), "Version 2 von 3");
    EXPECT_EQ(line.Take(VersionStarted{83, "c"}, t0 + std::chrono::seconds(6)), "Version 3 von 3");
    EXPECT_EQ(line.Take(VersionStarted{84, "beyond"}, t0 + std::chrono::seconds(7)), "Version 3 von 3");
}

} // namespace
} // namespace rv
