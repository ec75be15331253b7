#pragma once
#include "support/RunEvent.h"

#include <chrono>
#include <optional>
#include <string>

namespace rv {

// The console's progress of a data version for a person. On a terminal the caller redraws one
// line in place with every text it is given; elsewhere (a journal, a cron mail) it prints a line
// when the version has come another tenth of the way or a minute has passed, so that an hour's
// run leaves a few lines and not thousands. The rate is that of this run's lines; the time left
// follows from how fast the version's share grows.
class ProgressLine {
public:
    using Clock = std::chrono::steady_clock;
    explicit ProgressLine(bool terminal) : terminal_(terminal) {}

    void Begin(Clock::time_point now);
    void FileStarted(int64_t firstLine) { firstLine_ = firstLine; }
    void FileEnded(int64_t lines) { loadedBefore_ += lines; }
    // The text to show for this progress in at most `width` characters, or nothing.
    std::optional<std::string> Take(const LoadProgress& progress, Clock::time_point now,
                                    std::size_t width = std::string::npos);

    // "Version 82: 45% – TEILE.TXT Zeile 12000 von 30000 – 5200 Zeilen/s – noch 0:42", in at most
    // `width` characters: the file's part is shortened first, then the rate goes; the version's
    // share and the time left stay whole.
    static std::string Text(const LoadProgress& progress, double linesPerSecond, std::optional<double> secondsLeft,
                            std::size_t width = std::string::npos);
    // h:mm:ss, or m:ss below an hour.
    static std::string Duration(double seconds);

private:
    bool terminal_;
    Clock::time_point began_{};
    std::optional<double> firstFraction_; // the share when this run first saw the version
    int64_t firstLine_ = 1;
    int64_t loadedBefore_ = 0; // lines of this run in the version's earlier files
    int lastTenth_ = 0;
    Clock::time_point lastShown_{};
};

} // namespace rv
