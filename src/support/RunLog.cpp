#include "support/RunLog.h"

#include "support/LocalTime.h"
#include "support/ResourceStrings.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace fs = std::filesystem;

namespace rv {

namespace {

std::string now()
{
    return FormatLocalTime("%Y-%m-%d %H:%M:%S");
}

} // namespace

RunLog::~RunLog()
{
    if (ownsOut_)
        std::fclose(out_);
}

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
    if (ownsOut_)
        std::fclose(out_);
    out_ = fallback;
    ownsOut_ = false;
    file_.clear();
    warning_.clear();
    if (file.empty()) {
        warning_ = str::LogToStandardError;
        return;
    }
    std::error_code ec;
    const fs::path path(file);
    if (path.has_parent_path())
        fs::create_directories(path.parent_path(), ec);
    if (fs::file_size(path, ec) > kRotateBytes && !ec)
        fs::rename(path, file + ".1", ec);
    std::FILE* f = std::fopen(file.c_str(), "ae");
    if (!f) {
        warning_ = str::Format(str::LogUnwritable, file, std::strerror(errno));
        return;
    }
    out_ = f;
    ownsOut_ = true;
    file_ = file;
}

void RunLog::Write(const std::string& line)
{
    if (!out_)
        return;
    // One line per entry: a message of several lines keeps its lines, indented.
    std::string text = now() + "  ";
    for (const char c : line) {
        text += c;
        if (c == '\n')
            text += "                     ";
    }
    text += '\n';
    const std::lock_guard lock(mutex_);
    std::fputs(text.c_str(), out_);
    std::fflush(out_);
}

} // namespace rv
