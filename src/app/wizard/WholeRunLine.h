#pragma once
// How far the whole update is, for the dealer: "Version 2 von 3 – noch etwa 1:20". The page's bars
// restart with every version; this line counts the versions of the run and estimates the time
// left from the package's record counts (each version's share of the whole) and this run's rate.
//
// Thread contract: fed by the thread that runs the update (the run's events, in order); it only
// returns texts, which that thread hands to the view.
#include "support/RunEvent.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace rv {

class VersionGate;

// The record counts of the versions the gate found pending, in order, as Begin takes them (0 for a
// version whose description cannot be read: the run itself says why).
std::vector<int64_t> RecordCountsOf(const VersionGate& gate);

class WholeRunLine {
public:
    using Clock = std::chrono::steady_clock;
    // The versions of the run, in order, each by its record count (0 where the package gives none).
    void Begin(const std::vector<int64_t>& recordCounts);
    // The line's text after this event, or nothing: at the start of each version, and then at most
    // once a second.
    std::optional<std::string> Take(const RunEvent& event, Clock::time_point now);

private:
    std::string text(std::optional<double> secondsLeft) const;
    double shareDone(double versionFraction) const;

    std::vector<double> shares_; // each version's part of the whole, summing to 1
    std::size_t index_ = 0; // of the version at work
    bool started_ = false;
    std::optional<Clock::time_point> firstLoad_;
    double doneAtFirstLoad_ = 0;
    Clock::time_point lastShown_{};
};

} // namespace rv
