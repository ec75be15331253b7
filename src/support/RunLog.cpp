#include "support/RunLog.h"

#include "support/LocalTime.h"
#include "support/ResourceStrings.h"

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

std::string now()
{
    return FormatLocalTime("%Y-%m-%d %H:%M:%S");
}

class Refused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The log's folder, opened without following a symbolic link at its place: it must belong to the
// user (or to root) and be writable by nobody else, so that no one else can put a link or a file
// of their choosing where the log goes.
FileDescriptor openFolder(const std::string& folder)
{
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir.valid()) {
        struct stat st;
        if (::lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            throw Refused(str::Format(str::LogIsLink, folder));
        throw Refused(std::strerror(errno));
    }
    struct stat st;
    if (::fstat(dir.get(), &st) != 0)
        throw Refused(std::strerror(errno));
    const bool owner = st.st_uid == ::geteuid() || st.st_uid == 0;
    if (!owner || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        throw Refused(str::Format(str::LogFolderOpen, folder));
    return dir;
}

} // namespace

RunLog::~RunLog() = default;

std::string RunLog::DefaultFile()
{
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
    if (file.empty()) {
        warning_ = str::LogToStandardError;
        return;
    }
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
            if (static_cast<std::uintmax_t>(st.st_size) > kRotateBytes)
                ::renameat(dir.get(), name.c_str(), dir.get(), (name + ".1").c_str());
        }
        FileDescriptor log(::openat(dir.get(), name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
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

void RunLog::Write(const std::string& line)
{
    // One line per entry: a message of several lines keeps its lines, indented.
    std::string text = now() + "  ";
    for (const char c : line) {
        text += c;
        if (c == '\n')
            text += "                     ";
    }
    text += '\n';
    std::function<void(const std::string&)> report;
    std::string failure;
    {
        const std::lock_guard lock(mutex_);
        if (!out_ || writeFailed_)
            return;
        if (std::fputs(text.c_str(), out_) < 0 || std::fflush(out_) != 0) {
            writeFailed_ = true;
            failure = str::Format(str::LogWriteFailed, file_.empty() ? std::string("-") : file_, std::strerror(errno));
            report = OnWriteError;
        }
    }
    if (report)
        report(failure); // once: the log stays closed to further lines
}

} // namespace rv
