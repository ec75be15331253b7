#pragma once
#include "support/FileHandle.h"
#include "support/RunEvent.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace rv {

// The --events target cannot be opened: the message names it and the cause.
class EEventsTarget : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The facts of a run's first event: what runs, on what, and what is pending (nullopt where the start
// comes before the versions are read: a connect that failed, a rehearsal before its copy).
struct EventStart {
    std::string mode;
    std::string database;
    std::string package;
    std::optional<std::vector<int32_t>> pending;
    std::optional<int32_t> dataVersion;
};

// --events: the run as JSON Lines while it goes, for a monitor that follows an hour's run. One
// complete object per line, each with "event" and "time" (RFC 3339 with the offset, milliseconds);
// the first is "start", the last "end", whose "result" is the object --json prints. Events before
// the start (a warning while connecting) are kept back and follow it. Progress goes out at most
// once a second. A stream that cannot be written any further, or whose reader takes no line for
// three seconds, is given up; the run goes on. A file is opened by the run log's rules.
//
// Thread contract: any thread; the signal watcher writes the end while the run is blocked.
class EventStream {
public:
    // "-": the error output; "fd:N" or a bare number: the caller's open descriptor N; anything
    // else a file, made or emptied (or a FIFO a reader has open). EEventsTarget when it cannot be
    // opened or its place is refused.
    explicit EventStream(const std::string& target);

    void Start(const EventStart& start);
    bool Started() const;
    void Event(const RunEvent& event);
    // The end: `result` is the --json object's text. Nothing is written after it.
    void End(const std::string& result);
    // Why the stream was given up (a write failed); empty while it works.
    std::string Failure() const;

private:
    // How long a line may wait for a reader that takes nothing before the stream is given up.
    static constexpr std::chrono::seconds kReaderPatience{3};
    static FileDescriptor openFile(const std::string& target);
    void write(const std::string& line); // under the lock
    bool writeWithin(const std::string& line, std::chrono::seconds patience) const;

    mutable std::mutex mutex_;
    FileDescriptor owned_;
    int fd_ = -1;
    bool started_ = false;
    bool ended_ = false;
    std::string failure_;
    std::vector<std::string> early_;
    std::chrono::steady_clock::time_point lastProgress_{};
};

} // namespace rv
