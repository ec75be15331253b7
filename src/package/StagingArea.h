#pragma once
// The place a sealed package is used from. A package folder on a share or a stick can be written by
// others while a run works, so the run never reads the package's files where they lie after the
// check: each sealed file is copied once into a folder only this process writes, hashed on the way,
// and the gate, the loader and the script step read the copy alone.
#include "support/Errors.h"
#include "support/FileHandle.h"

#include <cstdint>
#include <string>

namespace rv {

// The copy cannot be made (no room, a place this user cannot write): the package is not run.
class EStagingFailed : public EFileError {
public:
    using EFileError::EFileError;
};

// A folder of this process's own, mode 0700, made below the staging place and removed with all it
// holds when the area goes. A killed run's folder is removed by the next start (RemoveLeftovers).
class StagingArea {
public:
    // `bytes`: what will be copied; a place with less room than that refuses at once, naming itself.
    explicit StagingArea(uint64_t bytes);
    ~StagingArea();
    StagingArea(const StagingArea&) = delete;
    StagingArea& operator=(const StagingArea&) = delete;

    // The folder, with its separator.
    const std::string& Folder() const { return folder_; }
    // A new file at the path inside the folder ("/" between folders), its folders made; only the
    // owner may read it. Raises EStagingFailed.
    FileDescriptor Create(const std::string& relative) const;

    // $TMPDIR where it is set, else /var/tmp: on a disk, not in memory, as a large package needs.
    static std::string Place();
    // Removes the folders that runs of this user left when they were killed.
    static void RemoveLeftovers();

private:
    std::string folder_;
};

} // namespace rv
