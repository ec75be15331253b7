#include "db/EmbeddedLockFolder.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace rv {

namespace {

constexpr const char* kSharedLockFolder = "/tmp/firebird";

bool usable(const char* folder)
{
    return ::access(folder, W_OK | X_OK) == 0;
}

// A folder of our own: made with mode 0700, or already there as a real folder that is ours and
// closed to others (never one that someone else put in our way).
bool ownPrivateFolder(const std::string& folder)
{
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st;
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
        && (st.st_mode & 077) == 0;
}

} // namespace

std::string ChooseEmbeddedLockFolder()
{
    if (const char* set = std::getenv("FIREBIRD_LOCK"); set && *set)
        return {};
    struct stat st;
    const bool sharedExists = ::stat(kSharedLockFolder, &st) == 0;
    if (sharedExists ? usable(kSharedLockFolder) : usable("/tmp"))
        return {}; // the engine uses or makes the shared one
    std::string folder;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime && usable(runtime))
        folder = std::string(runtime) + "/firebird";
    else
        folder = std::string(kSharedLockFolder) + "-" + std::to_string(::geteuid());
    if (!ownPrivateFolder(folder))
        return {}; // the engine then names the shared folder in its error
    ::setenv("FIREBIRD_LOCK", folder.c_str(), 1);
    return folder;
}

} // namespace rv
