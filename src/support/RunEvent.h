#pragma once
#include "support/ChangeReport.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <variant>

namespace rv {

// What a run reports as it goes, for a reader that follows it while it works: the console's
// progress line and the event stream a monitor reads. Plain values; each reader makes its own text
// of them. The run's start and end belong to the mode that runs it, not to these.

// A data version begins: what the update page heads its work with.
struct VersionStarted {
    int32_t version = 0;
    std::string caption;
};

// A data version's work ended: "applied", "failed" or "cancelled".
struct VersionEnded {
    int32_t version = 0;
    std::string result;
    double seconds = 0;
};

// A data file begins, at `firstLine` (above 1 when an interrupted run left it there).
struct FileStarted {
    int32_t version = 0;
    std::string file;
    int64_t lines = 0;
    int64_t firstLine = 1;
};

// A data file ended: the lines this run loaded of it, and the time it took.
struct FileEnded {
    int32_t version = 0;
    std::string file;
    int64_t lines = 0;
    double seconds = 0;
    std::string result; // "loaded", "failed" or "cancelled"
};

// How far the version is: the current file's line of its lines, and the version's measure. The
// measure is the package's line counts of the version; where the package gives none (or too few),
// the bytes of its data files stand in.
struct LoadProgress {
    int32_t version = 0;
    std::string file;
    int64_t line = 0;
    int64_t lines = 0;
    int64_t versionLinesDone = 0;
    int64_t versionLines = 0; // the package's count; 0 when it gives none
    int64_t versionBytesDone = 0;
    int64_t versionBytes = 0;
    bool barStep = false; // the file's bar moves here (every few percent); the others come with time
    // The version's share done, 0..1, from its lines where the package counts them, else its bytes.
    double Fraction() const
    {
        if (versionLines > 0 && versionLinesDone <= versionLines)
            return static_cast<double>(versionLinesDone) / static_cast<double>(versionLines);
        if (versionBytes > 0)
            return std::min(1.0, static_cast<double>(versionBytesDone) / static_cast<double>(versionBytes));
        return lines > 0 ? static_cast<double>(line) / static_cast<double>(lines) : 0.0;
    }
};

// A step around the update: the backup before it, the rehearsal's copy, its removal. `phase` is
// "started", "ended" or "failed"; `detail` the file or database it concerns.
struct StepEvent {
    std::string step;
    std::string phase;
    std::string detail;
    double seconds = 0;
    int64_t bytes = -1; // -1: none to tell
};

// A version's update.sql ended: the statements it ran in this run, and "ran", "failed" or "cancelled".
struct ScriptEnded {
    int32_t version = 0;
    std::string file;
    int64_t statements = 0;
    std::string result;
};

// What the update changed, once both readings are made (the rehearsal; the run asked to report).
struct ChangesEvent {
    ChangeReport report;
};

// A warning that leaves the outcome as it is.
struct WarningEvent {
    std::string text;
};

using RunEvent = std::variant<VersionStarted, VersionEnded, FileStarted, FileEnded, LoadProgress, StepEvent,
                              ScriptEnded, ChangesEvent, WarningEvent>;

} // namespace rv
