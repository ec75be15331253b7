/*
 * Decides when the progress of a data version is worth a line and builds its text. Begin resets
 * the measurements for a version; Take then works out the rate and the time left and either
 * withholds the line or passes both to Text. Text fits the parts into the given width, counting
 * characters rather than bytes. The times come from the caller, so no clock is read here.
 */
#include "app/cli/ProgressLine.h"

#include <algorithm>

#include "support/ResourceStrings.h"
#include "support/Text.h"

#include <cmath>

namespace rv {

void ProgressLine::Begin(Clock::time_point now)
{
    began_ = lastShown_ = now;
    firstFraction_.reset();
    firstLine_ = 1;
    loadedBefore_ = 0;
    lastTenth_ = 0;
}

std::optional<std::string> ProgressLine::Take(const LoadProgress& progress, Clock::time_point now, std::size_t width)
{
    const double fraction = progress.Fraction();
    if (!firstFraction_)
        firstFraction_ = fraction;
    const double elapsed = std::chrono::duration<double>(now - began_).count();
    const int64_t lines = loadedBefore_ + std::max<int64_t>(progress.line - firstLine_ + 1, 0);
    const double rate = elapsed > 0 ? static_cast<double>(lines) / elapsed : 0;
    std::optional<double> left;
    // Only the share gained since the first call counts: from 0.2 to 0.5 in 60 seconds leaves 0.5
    // * 60 / 0.3 = 100 seconds. Without any gain the divisor would be zero, so the time stays
    // unknown.
    if (elapsed > 0 && fraction > *firstFraction_)
        left = (1 - fraction) * elapsed / (fraction - *firstFraction_);
    const int tenth = static_cast<int>(fraction * 10);
    if (!terminal_) {
        // A new tenth shows where the bar moves, so that the lines fall on the same points run by run.
        const bool newTenth = progress.barStep && tenth > lastTenth_;
        if (!newTenth && now - lastShown_ < std::chrono::minutes(1))
            return std::nullopt;
        // A line shown because a minute passed uses up its tenth too, and a share that falls back
        // does not announce a tenth twice.
        lastTenth_ = std::max(tenth, lastTenth_);
    }
    lastShown_ = now;
    return Text(progress, rate, left, width);
}

namespace {

// Characters, not bytes: the dash and an umlaut in a file name take one column each.
std::size_t columnsOf(const std::string& text)
{
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The first `columns` characters of a text, with "…" for what is cut; empty below two.
std::string shortened(const std::string& text, std::size_t columns)
{
    if (columnsOf(text) <= columns)
        return text;
    if (columns < 2)
        return {};
    std::string kept;
    std::size_t count = 0;
    for (const char c : text) {
        const bool starts = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        // Stops at the first byte of a character, so none is split, and leaves one column for the
        // ellipsis: "ABCDEF" in 4 columns becomes "ABC…".
        if (starts && ++count == columns)
            break;
        kept += c;
    }
    return kept + "…";
}

} // namespace

std::string ProgressLine::Text(const LoadProgress& progress, double linesPerSecond, std::optional<double> secondsLeft,
                               std::size_t width)
{
    const std::string& path = progress.file;
    const std::size_t slash = path.find_last_of('/');
    const std::string version = str::Format(str::ConsoleProgressVersion, std::to_string(progress.version),
                                            std::to_string(static_cast<int>(progress.Fraction() * 100)));
    std::string file = str::Format(str::ConsoleProgressFile,
                                   EscapeControls(slash == std::string::npos ? path : path.substr(slash + 1)),
                                   std::to_string(progress.line), std::to_string(progress.lines));
    std::string rate
        = str::Format(str::ConsoleProgressRate, std::to_string(static_cast<int64_t>(std::llround(linesPerSecond))));
    const std::string left = str::Format(str::ConsoleProgressLeft,
                                         secondsLeft ? Duration(*secondsLeft) : std::string(str::ConsoleTimeUnknown));
    const std::string join = str::ConsoleProgressJoin;
    auto whole = [&] {
        std::string text = version;
        for (const std::string* part : std::initializer_list<const std::string*>{&file, &rate, &left})
            if (!part->empty())
                text += join + *part;
        return text;
    };
    std::string text = whole();
    if (columnsOf(text) > width) {
        // With 70 columns for a width of 60, a file part of 25 is cut to 15; one of 10 or fewer
        // goes entirely, and its joining text with it.
        const std::size_t over = columnsOf(text) - width;
        const std::size_t fileColumns = columnsOf(file);
        file = fileColumns > over ? shortened(file, fileColumns - over) : std::string();
        text = whole();
    }
    if (columnsOf(text) > width) {
        rate.clear();
        text = whole();
    }
    return text;
}

std::string ProgressLine::Duration(double seconds)
{
    return FormatDuration(seconds);
}

} // namespace rv
