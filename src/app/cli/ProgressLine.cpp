#include "app/cli/ProgressLine.h"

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

std::optional<std::string> ProgressLine::Take(const LoadProgress& progress, Clock::time_point now)
{
    const double fraction = progress.Fraction();
    if (!firstFraction_)
        firstFraction_ = fraction;
    const double elapsed = std::chrono::duration<double>(now - began_).count();
    const int64_t lines = loadedBefore_ + std::max<int64_t>(progress.line - firstLine_ + 1, 0);
    const double rate = elapsed > 0 ? static_cast<double>(lines) / elapsed : 0;
    std::optional<double> left;
    if (elapsed > 0 && fraction > *firstFraction_)
        left = (1 - fraction) * elapsed / (fraction - *firstFraction_);
    const int tenth = static_cast<int>(fraction * 10);
    if (!terminal_) {
        // A new tenth shows where the bar moves, so that the lines fall on the same points run by run.
        const bool newTenth = progress.barStep && tenth > lastTenth_;
        if (!newTenth && now - lastShown_ < std::chrono::minutes(1))
            return std::nullopt;
        lastTenth_ = std::max(tenth, lastTenth_);
    }
    lastShown_ = now;
    return Text(progress, rate, left);
}

std::string ProgressLine::Text(const LoadProgress& progress, double linesPerSecond, std::optional<double> secondsLeft)
{
    const std::string& path = progress.file;
    const std::size_t slash = path.find_last_of('/');
    return str::Format(str::ConsoleProgress, std::to_string(progress.version),
                       std::to_string(static_cast<int>(progress.Fraction() * 100)),
                       EscapeControls(slash == std::string::npos ? path : path.substr(slash + 1)),
                       std::to_string(progress.line), std::to_string(progress.lines),
                       std::to_string(static_cast<int64_t>(std::llround(linesPerSecond))),
                       secondsLeft ? Duration(*secondsLeft) : std::string(str::ConsoleTimeUnknown));
}

std::string ProgressLine::Duration(double seconds)
{
    const int64_t total = std::llround(std::max(seconds, 0.0));
    char text[32];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(total / 3600),
                      static_cast<long long>(total / 60 % 60), static_cast<long long>(total % 60));
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(total / 60),
                      static_cast<long long>(total % 60));
    return text;
}

} // namespace rv
