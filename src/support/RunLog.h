#pragma once
#include "support/FileHandle.h"
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace rv {

// The run log: a plain UTF-8 text file to which every run appends what it did and every error with
// its full text, one line each, so that the administrator or the hotline can see
// afterwards what happened. Kept small: at more than kRotateBytes at the start of a run the file
// becomes "<file>.1" (one old file is kept) and a new one begins. Never holds a password.
//
// A line: the time in RFC 3339 with the local offset, the process id in brackets, the severity word
// (INFO, WARN, ERROR) and the text; a text of several lines keeps them, indented under the text:
//   2026-12-15T03:00:04+01:00 [4711] INFO  Update gestartet
class RunLog {
public:
    enum class Severity {
        Info,
        Warning,
        Error
    };

    static constexpr std::uintmax_t kRotateBytes = 1024 * 1024;

    RunLog() = default;
    ~RunLog();
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;

    // The default place: $XDG_STATE_HOME/ravendix/rvimport.log, else
    // $HOME/.local/state/ravendix/rvimport.log; empty without either.
    static std::string DefaultFile();
    // The first line of a run: program version, the kind of run (mode), user, process, host, and
    // what it works on: the hotline tells a window, a nightly run, a check and a restore apart by it.
    static std::string StartLine(const std::string& version, const char* mode, const std::string& subject);

    // Opens `file` for appending (its folder is made when missing, for the user alone). The folder
    // must belong to the user (or root) and be writable by nobody else, and neither the folder nor
    // the file may be a symbolic link: a log is never written where someone else points it. Without
    // a file, or when it is refused or cannot be opened, the lines go to `fallback` (the standard
    // error output) and Warning() says why.
    void Open(const std::string& file, std::FILE* fallback);
    void Write(const std::string& line, Severity severity = Severity::Info);
    // Lines are kept back instead of written, until Release writes them as they came or Summarise
    // writes one line in their place (a routine check that found nothing wrong).
    void Hold();
    void Release();
    void Summarise(const std::string& line, Severity severity = Severity::Info);
    // The file written to; empty when the lines go to the standard error output.
    const std::string& File() const { return file_; }
    const std::string& Warning() const { return warning_; }
    // A line could not be written (a full disk): nothing more is written, and the log is known
    // to be incomplete. OnWriteError is told once, with the text for the person.
    bool Incomplete() const
    {
        const std::lock_guard lock(mutex_);
        return writeFailed_;
    }
    std::function<void(const std::string&)> OnWriteError;
    // The text OnWriteError was told; empty while the log is complete.
    std::string WriteFailure() const
    {
        const std::lock_guard lock(mutex_);
        return failure_;
    }

private:
    static std::string stamped(const std::string& line, Severity severity);
    // Writes under the lock; the text for the person when the write failed (the first time).
    std::string put(const std::string& text);
    void report(const std::string& failure);

    std::vector<std::string> held_;
    bool holding_ = false;
    mutable std::mutex mutex_; // the signal watcher may write a line while the run does
    std::FILE* out_ = nullptr; // the log file, or the fallback it was given
    FilePtr owned_; // the log file

    std::string file_;
    std::string warning_;
    bool writeFailed_ = false;
    std::string failure_;
};

} // namespace rv
