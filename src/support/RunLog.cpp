/*
 * Opens the run log and writes stamped lines to it, falling back to a stream the caller gives when
 * the file is refused or cannot be opened. Open checks the folder through a descriptor and reaches
 * the file through that same descriptor, so the folder that was checked is the one used. Write,
 * Release and Summarise go through put under the mutex and hand its failure text to report once
 * the lock is gone. Open itself takes no lock, so it has to finish before another thread writes.
 */
#include "support/RunLog.h"

#include "support/LocalTime.h"
#include "support/ResourceStrings.h"
#include "support/SafeFolder.h"
#include "support/UserName.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace rv {

namespace {

// Each word is five characters wide, so the text starts in the same column whatever the severity.
const char* wordOf(RunLog::Severity severity)
{
    switch (severity) {
    case RunLog::Severity::Warning: return "WARN ";
    case RunLog::Severity::Error: return "ERROR";
    case RunLog::Severity::Info: break;
    }
    return "INFO ";
}

// Carries the reason a log file is turned down to the catch in Open, which puts it into the
// warning.
class Refused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The log's folder: the user's or root's, and writable by nobody else (see SafeFolder).
FileDescriptor openFolder(const std::string& folder)
{
    try {
        SafeFolder opened = OpenSafeFolder(folder);
        // Also a group of the user's may not write it: the log is the user's alone.
        struct stat st;
        if (opened.othersMayWrite || (::fstat(opened.fd.get(), &st) == 0 && (st.st_mode & S_IWGRP) != 0))
            throw Refused(str::Format(str::LogFolderOpen, folder));
        return std::move(opened.fd);
    } catch (const EUnsafePlace& e) {
        throw Refused(e.what());
    }
}

} // namespace

RunLog::~RunLog() = default;

std::string RunLog::StartLine(const std::string& version, const char* mode, const std::string& subject)
{
    // One byte less than the buffer is offered, so the zero at its end stays even when a long host
    // name is cut.
    char host[256] = "";
    ::gethostname(host, sizeof host - 1);
    return str::Format(str::LogProgramStart, version, mode, CurrentUserName(), std::to_string(::getpid()), host,
                       subject);
}

std::string RunLog::DefaultFile()
{
    // A service's log folder (systemd's LogsDirectory=) comes first, then the user's state folder.
    const char* logs = std::getenv("LOGS_DIRECTORY");
    // A relative value is passed over like an unset one, and the next variable is tried.
    if (logs && *logs == '/') {
        const std::string first(logs, std::strcspn(logs, ":")); // several folders: the first
        return first + "/rvimport.log";
    }
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && *state == '/')
        return std::string(state) + "/ravendix/rvimport.log";
    const char* home = std::getenv("HOME");
    if (home && *home == '/')
        return std::string(home) + "/.local/state/ravendix/rvimport.log";
    return {};
}

void RunLog::Open(const std::string& file, std::FILE* fallback)
{
    owned_.reset();
    out_ = fallback;
    file_.clear();
    warning_.clear();
    writeFailed_ = false;
    failure_.clear();
    if (file.empty()) {
        warning_ = str::LogToStandardError;
        return;
    }
    // Made absolute first: a bare file name has an empty parent path, which could not be checked
    // as a folder.
    const fs::path path = fs::absolute(fs::path(file));
    const std::string folder = path.parent_path().string();
    const std::string name = path.filename().string();
    try {
        std::error_code ec;
        if (!fs::exists(folder, ec)) {
            // Made for the user alone, as their state folder is.
            fs::create_directories(folder, ec);
            ::chmod(folder.c_str(), 0700);
        }
        const FileDescriptor dir = openFolder(folder);
        struct stat st;
        if (::fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISLNK(st.st_mode))
                throw Refused(str::Format(str::LogIsLink, path.string()));
            if (!S_ISREG(st.st_mode))
                throw Refused(str::Format(str::LogNotAFile, path.string()));
            // A file of exactly 1048576 bytes stays; one byte more and it is moved over an earlier
            // ".1". If the rename fails, the run appends to the big file.
            if (static_cast<std::uintmax_t>(st.st_size) > kRotateBytes)
                ::renameat(dir.get(), name.c_str(), dir.get(), (name + ".1").c_str());
        }
        // The name may point elsewhere since the look above: O_NOFOLLOW turns a link into ELOOP,
        // O_NONBLOCK keeps a pipe from stalling the start, and fstat then tests what was really
        // opened.
        FileDescriptor log(::openat(dir.get(), name.c_str(),
                                    O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
        if (!log.valid())
            throw Refused(errno == ELOOP ? str::Format(str::LogIsLink, path.string()) : std::strerror(errno));
        if (::fstat(log.get(), &st) != 0 || !S_ISREG(st.st_mode))
            throw Refused(str::Format(str::LogNotAFile, path.string()));
        FilePtr f(::fdopen(log.get(), "a"));
        if (!f)
            throw Refused(std::strerror(errno));
        log.release(); // the stream owns it now
        out_ = f.get();
        owned_ = std::move(f);
        file_ = path.string();
    } catch (const Refused& e) {
        warning_ = str::Format(str::LogUnwritable, path.string(), e.what());
    }
}

std::string RunLog::stamped(const std::string& line, Severity severity)
{
    // One line per entry: a message of several lines keeps its lines, indented.
    std::string text = Rfc3339() + " [" + std::to_string(::getpid()) + "] " + wordOf(severity) + " ";
    // For "2026-12-15T03:00:04+01:00 [4711] INFO  " that is 39 spaces.
    const std::string indent(text.size(), ' ');
    for (const char c : line) {
        text += c;
        if (c == '\n')
            text += indent;
    }
    text += '\n';
    return text;
}

void RunLog::Write(const std::string& line, Severity severity)
{
    // Stamped before any holding, so a held line keeps the time it was written at, not that of
    // Release.
    const std::string text = stamped(line, severity);
    std::string failure;
    {
        const std::lock_guard lock(mutex_);
        if (holding_)
            held_.push_back(text);
        else
            failure = put(text);
    }
    report(failure);
}

void RunLog::Hold()
{
    const std::lock_guard lock(mutex_);
    holding_ = true;
}

void RunLog::Release()
{
    std::string failure;
    {
        const std::lock_guard lock(mutex_);
        holding_ = false;
        // The first failure text must survive: after it, put returns an empty string, which would
        // overwrite it.
        for (const std::string& text : held_)
            if (failure.empty())
                failure = put(text);
        held_.clear();
    }
    report(failure);
}

void RunLog::Summarise(const std::string& line, Severity severity)
{
    const std::string text = stamped(line, severity);
    std::string failure;
    {
        const std::lock_guard lock(mutex_);
        holding_ = false;
        held_.clear();
        failure = put(text);
    }
    report(failure);
}

std::string RunLog::put(const std::string& text)
{
    if (!out_ || writeFailed_)
        return {};
    if (std::fputs(text.c_str(), out_) >= 0 && std::fflush(out_) == 0)
        return {};
    writeFailed_ = true;
    return failure_ = str::Format(str::LogWriteFailed, file_.empty() ? std::string("-") : file_, std::strerror(errno));
}

// Called without the lock, because the handler may ask Incomplete or WriteFailure, which take the
// same non-recursive mutex.
void RunLog::report(const std::string& failure)
{
    if (!failure.empty() && OnWriteError)
        OnWriteError(failure); // once: the log stays closed to further lines
}

} // namespace rv
