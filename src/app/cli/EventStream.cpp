/*
 * Turns the events of a run into JSON objects, one per line, and writes them to standard error, to
 * a descriptor the caller passed or to a file opened here. The constructor settles the descriptor
 * once; Start, Event and End then build a line and hand it to write, which sends it through
 * writeWithin. One mutex guards the flags, the kept early lines and the failure text, and stays
 * held during the write, so lines of different threads do not mix. The first failed write is kept
 * for Failure rather than thrown.
 */
#include "app/cli/EventStream.h"

#include "app/cli/ChangesOutput.h"

#include "support/Json.h"
#include "support/LocalTime.h"
#include "support/ResourceStrings.h"
#include "support/SafeFolder.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <type_traits>

namespace fs = std::filesystem;

namespace rv {

namespace {

// "fd:N" or a bare number: a descriptor the caller opened for us.
std::optional<int> descriptorOf(const std::string& target)
{
    const std::string digits = target.rfind("fd:", 0) == 0 ? target.substr(3) : target;
    // Six digits at most keep std::stoi in range. Whatever fails here is taken as a file name, so
    // "fd:" and "fd:x" name files, while a file called "7" is reached only through a path such as
    // "./7".
    if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoi(digits);
}

JsonWriter& begin(JsonWriter& j, const char* event)
{
    j.BeginObject();
    j.Key("event").String(event);
    j.Key("time").String(Rfc3339(std::chrono::system_clock::now(), true));
    return j;
}

// An event of a data file: its version and the file.
JsonWriter& beginFile(JsonWriter& j, const char* event, int32_t version, const std::string& file)
{
    begin(j, event).Key("version").Number(int64_t{version});
    j.Key("file").String(file);
    return j;
}

// One event as its line.
std::string EventLine(const RunEvent& event)
{
    JsonWriter j;
    std::visit(
        [&j](const auto& e) {
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, VersionStarted>) {
                begin(j, "versionStart").Key("version").Number(int64_t{e.version});
                j.Key("caption").String(e.caption);
            } else if constexpr (std::is_same_v<T, VersionEnded>) {
                begin(j, "versionEnd").Key("version").Number(int64_t{e.version});
                j.Key("result").String(e.result);
                j.Key("seconds").Number(e.seconds);
            } else if constexpr (std::is_same_v<T, FileStarted>) {
                beginFile(j, "fileStart", e.version, e.file);
                j.Key("lines").Number(e.lines);
                j.Key("firstLine").Number(e.firstLine);
            } else if constexpr (std::is_same_v<T, FileEnded>) {
                beginFile(j, "fileEnd", e.version, e.file);
                j.Key("result").String(e.result);
                j.Key("lines").Number(e.lines);
                j.Key("seconds").Number(e.seconds);
            } else if constexpr (std::is_same_v<T, LoadProgress>) {
                // Cut, not rounded: 0.4567 becomes 456 and then 45.6, and 0.9999 gives 99.9, so
                // 100 appears only once the fraction reaches 1.
                const double percent = static_cast<double>(static_cast<int64_t>(e.Fraction() * 1000)) / 10; // 45.6
                beginFile(j, "progress", e.version, e.file);
                j.Key("line").Number(e.line);
                j.Key("lines").Number(e.lines);
                j.Key("percent").Number(percent);
            } else if constexpr (std::is_same_v<T, StepEvent>) {
                begin(j, "step").Key("step").String(e.step);
                j.Key("phase").String(e.phase);
                j.Key("detail").StringOrNull(e.detail);
                j.Key("seconds").Number(e.seconds);
                j.Key("bytes");
                e.bytes >= 0 ? j.Number(e.bytes) : j.Null();
            } else if constexpr (std::is_same_v<T, ScriptEnded>) {
                begin(j, "scriptEnd").Key("version").Number(int64_t{e.version});
                j.Key("file").String(e.file);
                j.Key("statements").Number(e.statements);
                j.Key("result").String(e.result);
            } else if constexpr (std::is_same_v<T, ChangesEvent>) {
                begin(j, "changes").Key("changes");
                WriteChanges(j, e.report);
            } else {
                // Takes whatever alternative is not named above; a new event type without a text
                // member fails to compile here instead of going out as a warning.
                begin(j, "warning").Key("text").String(e.text);
            }
        },
        event);
    j.EndObject();
    return j.Text();
}

} // namespace

EventStream::EventStream(const std::string& target)
{
    if (target == "-") {
        fd_ = STDERR_FILENO;
        return;
    }
    if (const std::optional<int> fd = descriptorOf(target)) {
        // F_GETFL fails on a number that is not open, and the access mode shows a read-only
        // descriptor; both are refused now rather than at the first event.
        if (::fcntl(*fd, F_GETFL) < 0 || (::fcntl(*fd, F_GETFL) & O_ACCMODE) == O_RDONLY)
            throw EEventsTarget(str::Format(str::EventsTargetBroken, target, std::strerror(errno ? errno : EBADF)));
        ::fcntl(*fd, F_SETFD, FD_CLOEXEC); // the engine's helpers need not inherit it
        fd_ = *fd;
        return;
    }
    try {
        owned_ = openFile(target);
    } catch (const EUnsafePlace& e) {
        throw EEventsTarget(str::Format(str::EventsTargetBroken, target, e.what()));
    }
    fd_ = owned_.get();
}

// A file by the rules of the run log: in a folder of the user's (or root's), never through a
// symbolic link, in a folder others may write only where the file is already the user's own, a new
// one for the user alone; a FIFO without a reader is refused rather than waited for.
FileDescriptor EventStream::openFile(const std::string& target)
{
    const fs::path path = fs::absolute(fs::path(target));
    const std::string name = path.filename().string();
    const SafeFolder folder = OpenSafeFolder(path.parent_path().string());
    struct stat st {};
    const bool exists = ::fstatat(folder.fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && S_ISLNK(st.st_mode))
        throw EUnsafePlace(str::Format(str::LogIsLink, path.string()));
    // In a shared folder a missing name, a FIFO or another user's file is refused; only a regular
    // file of the effective user passes.
    if (folder.othersMayWrite && !(exists && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()))
        throw EUnsafePlace(str::Format(str::LogFolderOpen, path.parent_path().string()));
    // O_NOFOLLOW repeats the link check at the moment of opening, since the name can change after
    // fstatat. O_NONBLOCK makes a FIFO without a reader fail with ENXIO instead of hanging.
    // Emptying waits until the type is known, and 0600 applies only to a file created here.
    FileDescriptor file(
        ::openat(folder.fd.get(), name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (!file.valid())
        throw EUnsafePlace(errno == ENXIO       ? str::EventsNoReader
                               : errno == ELOOP ? str::Format(str::LogIsLink, path.string())
                                                : std::string(std::strerror(errno)));
    // Asks the open descriptor, not the name, so the type checked is that of the object that will
    // be written.
    if (::fstat(file.get(), &st) != 0)
        throw EUnsafePlace(std::strerror(errno));
    if (S_ISREG(st.st_mode)) {
        if (::ftruncate(file.get(), 0) != 0) // made or emptied
            throw EUnsafePlace(std::strerror(errno));
    } else if (!S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode)) {
        throw EUnsafePlace(str::Format(str::LogNotAFile, path.string()));
    }
    return file;
}

void EventStream::write(const std::string& text)
{
    // A failed line may have gone out in part, and a later one would run on from its broken end,
    // so the first failure ends all output.
    if (!failure_.empty())
        return;
    const std::string whole = text + "\n";
    // writeWithin leaves its cause in errno, which must be read before another call can change it.
    if (!writeWithin(whole, kReaderPatience))
        failure_ = errno == ETIMEDOUT ? str::Format(str::EventsReaderStopped, std::to_string(kReaderPatience.count()))
                                      : std::string(std::strerror(errno));
}

// Never blocks on a reader that takes nothing: each piece goes out only when the descriptor can
// take it (a pipe takes PIPE_BUF bytes whole once it says so), and a line that waits longer than
// `patience` gives the stream up.
bool EventStream::writeWithin(const std::string& line, std::chrono::seconds patience) const
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    const char* data = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        // The deadline covers the whole line, not each piece, so a reader that takes a little now
        // and then cannot stretch it. Less than a millisecond left is cut to 0 and counts as
        // expired.
        const auto wait
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (wait.count() <= 0) {
            errno = ETIMEDOUT;
            return false;
        }
        pollfd p{fd_, POLLOUT, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(wait.count(), 200)));
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready <= 0)
            continue;
        // Without POLLOUT there is nothing to try, so an error, hang-up or bad descriptor is
        // reported as EPIPE; with it, the outcome is left to the write below.
        if ((p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 && (p.revents & POLLOUT) == 0) {
            errno = EPIPE;
            return false;
        }
        // A descriptor opened elsewhere may be in blocking mode, where a larger write could hang
        // despite the poll. With a PIPE_BUF of 4096, a line of 10000 bytes goes out as 4096, 4096
        // and 1808 if each piece is taken whole.
        const ssize_t n = ::write(fd_, data, std::min<std::size_t>(left, PIPE_BUF));
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            return false;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

void EventStream::Start(const EventStart& start)
{
    JsonWriter j;
    begin(j, "start");
    j.Key("mode").String(start.mode);
    j.Key("pid").Number(int64_t{::getpid()});
    j.Key("database").StringOrNull(start.database);
    j.Key("package").StringOrNull(start.package);
    j.Key("dataVersion");
    start.dataVersion ? j.Number(int64_t{*start.dataVersion}) : j.Null();
    j.Key("pending");
    if (start.pending) {
        j.BeginArray();
        for (const int32_t version : *start.pending)
            j.Number(int64_t{version});
        j.EndArray();
    } else {
        j.Null();
    }
    j.EndObject();
    const std::lock_guard lock(mutex_);
    if (started_)
        return;
    // The flag, the start line and the kept lines go under one lock, so a concurrent event cannot
    // slip in between. Kept lines carry the time they were built, which can lie before that of the
    // start line.
    started_ = true;
    write(j.Text());
    for (const std::string& kept : early_)
        write(kept);
    early_.clear();
}

bool EventStream::Started() const
{
    const std::lock_guard lock(mutex_);
    return started_;
}

void EventStream::Event(const RunEvent& event)
{
    const bool progress = std::holds_alternative<LoadProgress>(event);
    const auto now = std::chrono::steady_clock::now();
    const std::lock_guard lock(mutex_);
    // The interval runs across all files together: after progress sent at 0 seconds, one at 0.4 is
    // dropped and one at 1.1 goes out. Other events neither wait for it nor reset it.
    if (ended_ || (progress && now - lastProgress_ < std::chrono::seconds(1)))
        return;
    if (progress)
        lastProgress_ = now;
    const std::string text = EventLine(event);
    if (started_)
        write(text);
    else
        early_.push_back(text);
}

void EventStream::End(const std::string& result)
{
    // The object is left open here; `result` is added to it unescaped with the closing brace, so
    // it must itself be valid JSON on one line.
    JsonWriter j;
    begin(j, "end");
    // The object --json prints, as it stands: one writer makes both.
    std::string text = j.Text() + ",\"result\":" + result + "}";
    const std::lock_guard lock(mutex_);
    if (ended_)
        return;
    ended_ = true;
    write(text);
}

std::string EventStream::Failure() const
{
    const std::lock_guard lock(mutex_);
    return failure_;
}

} // namespace rv
