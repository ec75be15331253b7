/*
 * Makes a private folder for the copy of a package, hands out new files in it and deletes it at
 * the end. The constructor checks the free room and then puts its process id into the folder's
 * name. RemoveLeftovers reads that id back to tell a dead run's folder from one still in use, so
 * both must keep to the same name pattern.
 */
#include "package/StagingArea.h"

#include "support/ResourceStrings.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace rv {

namespace {

constexpr char kPrefix[] = "rvimport-package.";
constexpr uint64_t kMargin = 16ull << 20; // the file system's own use while the copy is written

std::string mib(uint64_t bytes)
{
    // Rounds up, so that a need is not shown too small: 1048576 bytes give 1, 1048577 give 2.
    return std::to_string((bytes + (1ull << 20) - 1) >> 20);
}

// The process that made a folder "rvimport-package.<pid>.XXXXXX", or 0 for another name.
pid_t ownerOf(const std::string& name)
{
    if (name.rfind(kPrefix, 0) != 0)
        return 0;
    // sizeof counts the closing null, hence the minus 1. For "rvimport-package.4711.aB3xYz" strtol
    // starts at "4711" and stops at the dot.
    const char* digits = name.c_str() + sizeof kPrefix - 1;
    char* end = nullptr;
    const long pid = std::strtol(digits, &end, 10);
    return end != digits && *end == '.' && pid > 0 ? static_cast<pid_t>(pid) : 0;
}

} // namespace

std::string StagingArea::Place()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string place = tmp && *tmp ? tmp : "/var/tmp";
    while (place.size() > 1 && place.back() == '/')
        place.pop_back();
    return place;
}

void StagingArea::RemoveLeftovers()
{
    std::error_code ec;
    for (fs::directory_iterator it(Place(), ec), end; !ec && it != end; it.increment(ec)) {
        // Signal 0 sends nothing and only asks whether the process exists. An error other than
        // ESRCH, such as EPERM, keeps the folder, and so does an id that a new process has taken
        // over.
        const pid_t pid = ownerOf(it->path().filename().string());
        struct stat st {};
        // Only a folder of this user's, never a link, and only where its process is gone.
        if (pid == 0 || pid == ::getpid() || ::lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode)
            || st.st_uid != ::geteuid() || ::kill(pid, 0) == 0 || errno != ESRCH)
            continue;
        std::error_code ignored;
        fs::remove_all(it->path(), ignored);
    }
}

StagingArea::StagingArea(uint64_t bytes)
{
    const std::string place = Place();
    struct statvfs vfs {};
    if (::statvfs(place.c_str(), &vfs) != 0)
        throw EStagingFailed(str::Format(str::StagingUnusable, place, std::strerror(errno)));
    const uint64_t free = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    // A copy of 100 MiB needs 116 MiB free, counted in the blocks an ordinary user may take.
    if (free < bytes + kMargin)
        throw EStagingFailed(str::Format(str::StagingNoRoom, place, mib(bytes + kMargin), mib(free)));
    std::string name = place + "/" + kPrefix + std::to_string(::getpid()) + ".XXXXXX";
    // mkdtemp overwrites the X characters in place, so it needs a writable buffer with a closing
    // null.
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) // mode 0700, a name no one else had
        throw EStagingFailed(str::Format(str::StagingUnusable, place, std::strerror(errno)));
    folder_ = std::string(buffer.data()) + "/";
}

StagingArea::~StagingArea()
{
    // The error_code form reports a failed removal without throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

FileDescriptor StagingArea::Create(const std::string& relative) const
{
    const fs::path path = fs::path(folder_) / relative;
    std::error_code ec;
    // The result is not looked at because a folder that could not be made lets the open below
    // fail, which raises. The path must not start with "/", or the join above would drop folder_.
    fs::create_directories(path.parent_path(), ec);
    // O_EXCL makes a second Create of the same path fail instead of overwriting the first copy.
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (!file.valid())
        throw EStagingFailed(str::Format(str::StagingUnusable, path.string(), std::strerror(errno)));
    return file;
}

} // namespace rv
