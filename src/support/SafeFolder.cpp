/*
 * Opens a folder and judges it by the descriptor just obtained, so owner and mode are those of the
 * folder held, whatever the path names later.
 */
#include "support/SafeFolder.h"

#include "support/ResourceStrings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace rv {

SafeFolder OpenSafeFolder(const std::string& folder)
{
    SafeFolder opened;
    opened.fd.reset(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!opened.fd.valid()) {
        struct stat st;
        if (::lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            throw EUnsafePlace(str::Format(str::LogIsLink, folder));
        throw EUnsafePlace(std::strerror(errno));
    }
    struct stat st;
    if (::fstat(opened.fd.get(), &st) != 0)
        throw EUnsafePlace(std::strerror(errno));
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
        throw EUnsafePlace(str::Format(str::LogFolderOpen, folder));
    // Reported to the caller, not refused: mode 0775 with the caller's own effective group gives
    // false, with another group true.
    opened.othersMayWrite = (st.st_mode & S_IWOTH) != 0 || ((st.st_mode & S_IWGRP) != 0 && st.st_gid != ::getegid());
    return opened;
}

} // namespace rv
