// The console's progress line by itself: its text at every width, and how often it speaks.
#include "app/cli/ProgressLine.h"

#include <gtest/gtest.h>

#include <vector>

namespace rv {
namespace {

LoadProgress at(int64_t done, int64_t of = 1000)
{
    LoadProgress p;
    p.version = 82;
    p.file = "TEILE.TXT";
    p.line = done;
    p.lines = of;
    p.versionLinesDone = done;
    p.versionLines = of;
    p.barStep = true;
    return p;
}

// Characters, as a terminal counts its columns.
std::size_t columns(const std::string& text)
{
    std::size_t n = 0;
    for (const char c : text)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

TEST(ProgressLine, TheTextAtEveryWidth)
{
    const LoadProgress p = at(450);
    EXPECT_EQ(ProgressLine::Text(p, 5200, 42),
              "Version 82: 45% – TEILE.TXT Zeile 450 von 1000 – 5200 Zeilen/s – noch 0:42");
    EXPECT_EQ(ProgressLine::Text(p, 5200, std::nullopt),
              "Version 82: 45% – TEILE.TXT Zeile 450 von 1000 – 5200 Zeilen/s – noch ?");
    // Narrower: the file's part is shortened first, then the rate goes; the version's share and
    // the time left stay whole, even where they alone are wider.
    struct Case {
        std::size_t width;
        bool rate;
    };
    for (const Case& c : std::vector<Case>{{70, true}, {60, true}, {45, true}, {40, false}, {30, false}, {10, false}}) {
        SCOPED_TRACE(c.width);
        const std::string text = ProgressLine::Text(p, 5200, 42, c.width);
        EXPECT_LE(columns(text), std::max<std::size_t>(c.width, columns("Version 82: 45% – noch 0:42"))) << text;
        EXPECT_EQ(text.rfind("Version 82: 45% – ", 0), 0u) << text;
        EXPECT_EQ(text.substr(text.size() - 9), "noch 0:42") << text;
        EXPECT_EQ(text.find("5200 Zeilen/s") != std::string::npos, c.rate) << text;
    }
    for (const auto& [seconds, text] : std::vector<std::pair<double, const char*>>{
             {0, "0:00"}, {59.4, "0:59"}, {61, "1:01"}, {3599, "59:59"}, {3600, "1:00:00"}, {3723, "1:02:03"}})
        EXPECT_EQ(ProgressLine::Duration(seconds), text) << seconds;
}

// Off a terminal: a line when the version has come another tenth of the way or a minute has
// passed, never for every progress; on a terminal every progress is drawn.
TEST(ProgressLine, OffATerminalATenthOrAMinute)
{
    using namespace std::chrono_literals;
    const ProgressLine::Clock::time_point start{};
    ProgressLine quiet(false);
    quiet.Begin(start);
    int said = 0;
    for (int64_t done = 1; done <= 1000; ++done)
        said += quiet.Take(at(done), start + std::chrono::milliseconds(done)).has_value();
    EXPECT_GE(said, 9);
    EXPECT_LE(said, 11);

    ProgressLine slow(false);
    slow.Begin(start);
    EXPECT_FALSE(slow.Take(at(1), start + 1s));
    EXPECT_FALSE(slow.Take(at(2), start + 30s));
    EXPECT_TRUE(slow.Take(at(3), start + 62s)); // a minute without a tenth

    ProgressLine terminal(true);
    terminal.Begin(start);
    int drawn = 0;
    for (int64_t done = 1; done <= 100; ++done)
        drawn += terminal.Take(at(done), start + std::chrono::milliseconds(done)).has_value();
    EXPECT_GE(drawn, 90);
}

} // namespace
} // namespace rv
