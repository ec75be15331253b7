#include "app/cli/EventStream.h"

#include "support/Json.h"
#include "support/LocalTime.h"
#include "support/ResourceStrings.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <type_traits>
#include <unistd.h>

namespace rv {

namespace {

// "fd:N" or a bare number: a descriptor the caller opened for us.
std::optional<int> descriptorOf(const std::string& target)
{
    const std::string digits = target.rfind("fd:", 0) == 0 ? target.substr(3) : target;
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
                begin(j, "fileStart").Key("version").Number(int64_t{e.version});
                j.Key("file").String(e.file);
                j.Key("lines").Number(e.lines);
                j.Key("firstLine").Number(e.firstLine);
            } else if constexpr (std::is_same_v<T, FileEnded>) {
                begin(j, "fileEnd").Key("version").Number(int64_t{e.version});
                j.Key("file").String(e.file);
                j.Key("result").String(e.result);
                j.Key("lines").Number(e.lines);
                j.Key("seconds").Number(e.seconds);
            } else if constexpr (std::is_same_v<T, LoadProgress>) {
                begin(j, "progress").Key("version").Number(int64_t{e.version});
                j.Key("file").String(e.file);
                j.Key("line").Number(e.line);
                j.Key("lines").Number(e.lines);
                j.Key("percent").Number(static_cast<double>(static_cast<int64_t>(e.Fraction() * 1000)) / 10);
            } else if constexpr (std::is_same_v<T, StepEvent>) {
                begin(j, "step").Key("step").String(e.step);
                j.Key("phase").String(e.phase);
                j.Key("detail").StringOrNull(e.detail);
                j.Key("seconds").Number(e.seconds);
                j.Key("bytes");
                e.bytes >= 0 ? j.Number(e.bytes) : j.Null();
            } else {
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
        if (::fcntl(*fd, F_GETFL) < 0 || (::fcntl(*fd, F_GETFL) & O_ACCMODE) == O_RDONLY)
            throw EEventsTarget(str::Format(str::EventsTargetBroken, target, std::strerror(errno ? errno : EBADF)));
        ::fcntl(*fd, F_SETFD, FD_CLOEXEC); // the engine's helpers need not inherit it
        fd_ = *fd;
        return;
    }
    owned_.reset(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!owned_.valid())
        throw EEventsTarget(str::Format(str::EventsTargetBroken, target, std::strerror(errno)));
    fd_ = owned_.get();
}

void EventStream::write(const std::string& text)
{
    if (!failure_.empty())
        return;
    const std::string whole = text + "\n";
    if (!WriteAll(fd_, whole.data(), whole.size()))
        failure_ = std::strerror(errno);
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
