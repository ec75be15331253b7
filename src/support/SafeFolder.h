#pragma once
// The rule of the places the program writes its own files to on a user's say (the run log, the
// event stream): a folder is opened without following a symbolic link at its place, and it must
// belong to the user or to root, so that no one else could have put a link or a file of their
// choosing where the file goes. Files are then opened relative to that very folder.
#include "support/FileHandle.h"

#include <stdexcept>
#include <string>

namespace rv {

// The place is refused; the message says why (a link, a folder of another user).
class EUnsafePlace : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SafeFolder {
    FileDescriptor fd;
    bool othersMayWrite = false; // by its group (another than the user's) or by everyone
};

SafeFolder OpenSafeFolder(const std::string& folder);

} // namespace rv
