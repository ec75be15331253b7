/*
 * Turns record counts into shares of the whole run and, from the run's events, into a line with
 * the version and the time left. Begin() sets the shares and resets the state; Take() then moves
 * through them, one VersionStarted at a time.
 */
#include "app/wizard/WholeRunLine.h"

#include "package/VersionGate.h"

#include "support/ResourceStrings.h"
#include "support/Text.h"

#include <numeric>

namespace rv {

std::vector<int64_t> RecordCountsOf(const VersionGate& gate)
{
    std::vector<int64_t> counts;
    for (const VersionEntry& version : gate.FVersionList()) {
        int64_t records = 0;
        try {
            for (const GroupEntry& group : gate.Package().Description(version).Groups(gate.FEdition()))
                records += group.countText.empty() ? 0 : group.RecordCount();
        } catch (const std::exception&) {
            // Drops a partial sum too; the version still gets its entry, so positions keep
            // matching the run's order.
            records = 0; // the run itself says what cannot be read
        }
        counts.push_back(records);
    }
    return counts;
}

void WholeRunLine::Begin(const std::vector<int64_t>& recordCounts)
{
    // A version the package does not count weighs as much as the counted ones do on average.
    int64_t counted = 0, total = 0;
    for (const int64_t c : recordCounts)
        if (c > 0) {
            ++counted;
            total += c;
        }
    // Counts of 300, 0 and 100 give a fallback of 200 and shares of 1/2, 1/3 and 1/6; with nothing
    // counted all versions weigh the same.
    const double fallback = counted > 0 ? static_cast<double>(total) / static_cast<double>(counted) : 1.0;
    shares_.clear();
    for (const int64_t c : recordCounts)
        shares_.push_back(c > 0 ? static_cast<double>(c) : fallback);
    const double sum = std::accumulate(shares_.begin(), shares_.end(), 0.0);
    for (double& s : shares_)
        s /= sum;
    index_ = 0;
    started_ = false;
    firstLoad_.reset();
}

double WholeRunLine::shareDone(double versionFraction) const
{
    const double before = std::accumulate(shares_.begin(), shares_.begin() + static_cast<long>(index_), 0.0);
    return before + (index_ < shares_.size() ? shares_[index_] * versionFraction : 0.0);
}

std::string WholeRunLine::text(std::optional<double> secondsLeft) const
{
    const std::string which
        = str::Format(str::WholeRunVersion, std::to_string(index_ + 1), std::to_string(shares_.size()));
    return secondsLeft ? which + str::Format(str::WholeRunLeft, FormatDuration(*secondsLeft)) : which;
}

std::optional<std::string> WholeRunLine::Take(const RunEvent& event, Clock::time_point now)
{
    if (shares_.empty())
        return std::nullopt;
    if (std::holds_alternative<VersionStarted>(event)) {
        // The first start stays at index 0; later ones advance, but not past the last share.
        if (started_ && index_ + 1 < shares_.size())
            ++index_;
        started_ = true;
        lastShown_ = now;
        return text(std::nullopt);
    }
    const auto* progress = std::get_if<LoadProgress>(&event);
    if (!progress || !started_)
        return std::nullopt;
    const double done = shareDone(progress->Fraction());
    if (!firstLoad_) {
        firstLoad_ = now; // the backup before the first change is no measure of the loading
        doneAtFirstLoad_ = done;
    }
    if (now - lastShown_ < std::chrono::seconds(1))
        return std::nullopt;
    lastShown_ = now;
    const double seconds = std::chrono::duration<double>(now - *firstLoad_).count();
    std::optional<double> left;
    // With 0.25 done in 10 seconds since a first load at 0, the remaining 0.75 takes 30 more. The
    // condition also keeps the divisor above zero.
    if (seconds >= 2 && done > doneAtFirstLoad_)
        left = (1.0 - done) * seconds / (done - doneAtFirstLoad_);
    return text(left);
}

} // namespace rv
