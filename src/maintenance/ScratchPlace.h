#pragma once
// The place of a rehearsal's copy and what the rehearsal may do there. The copy is a database of
// its own beside the real one (or at --scratch), and the rehearsal drops it when it ends; a copy a
// killed rehearsal left is dropped by the next one. Nothing else that lies at that place may ever
// be dropped: the real database under another name (a hard link), a symbolic link planted in a
// folder others may write, an unrelated database or file. These types hold what proves a copy to
// be the rehearsal's own.
#include "support/Errors.h"
#include "support/FileHandle.h"

#include <sys/types.h>

#include <ctime>
#include <functional>

#include <optional>
#include <string>

namespace rv {

// The copy cannot be made, or what lies at its place cannot be dropped; nothing was changed.
class ERehearsalRefused : public Exception {
public:
    using Exception::Exception;
};

// Another rehearsal works on the copy, or a run holds it.
class ECopyInUse : public Exception {
public:
    using Exception::Exception;
};

// A file by its identity on disk: the same file under any name.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
// The identity of the file a path names itself (a symbolic link is not followed); none when
// nothing is there.
std::optional<FileIdentity> IdentityOf(const std::string& path, bool followLinks = false);

// The mark a rehearsal writes into its copy as the database's description, right after the copy
// is made: what a later rehearsal looks for before it drops a copy left at the place.
std::string CopyMark(const std::string& database);

// Refuses (ERehearsalRefused, naming the path and the reason) a local place where a file the
// rehearsal did not make could be taken for its copy: a folder others may write that is not
// sticky, and at the path a symbolic link, anything but a regular file, a file with more than one
// name (a hard link, the real database perhaps), the real database itself, or in a sticky folder
// a file of another user.
void CheckLocalPlace(const std::string& path, const std::optional<FileIdentity>& realDatabase);

// A local file of this user that came to be (or was last changed) at or after `since`: what a
// rehearsal's restore made at a place that was empty when it began.
bool MadeSince(const std::string& path, std::time_t since);

// The rehearsal's hold on its copy's place: a lock file in the user's state folder, one per place,
// held for the whole rehearsal. A second rehearsal on the same place is refused (ECopyInUse naming
// the first); a lock file that an earlier rehearsal left (killed) says that what lies at the place
// may be that rehearsal's half-made copy, and which file it was.
class ScratchClaim {
public:
    // No state folder: a claim that holds nothing (the engine's own checks stay).
    ScratchClaim() = default;
    // place: the copy's connection string; database: the real database's name.
    ScratchClaim(const std::string& place, const std::string& database);
    ScratchClaim(ScratchClaim&&) = default;
    ScratchClaim& operator=(ScratchClaim&&) = default;

    // An earlier rehearsal on this place began its copy and ended without dropping it.
    bool LeftByEarlier() const { return leftByEarlier_; }
    // The file the earlier rehearsal's copy was, when it was a local file and was recorded.
    const std::optional<FileIdentity>& EarlierFile() const { return earlierFile_; }
    // When the earlier rehearsal began its copy (seconds since the epoch; 0 when unknown): a file at
    // the place that it made but had not yet recorded is younger than that.
    std::time_t EarlierBegun() const { return earlierBegun_; }
    // What an earlier rehearsal left is gone (or nothing was there). Until then the lock file
    // keeps saying what it left, for a later rehearsal should this one stop first.
    void PlaceCleared();
    // This rehearsal's copy is begun: from here on the place holds its copy, or half of it.
    void BeginCopy();
    // The engine's backup lock on the real database (ALTER DATABASE BEGIN BACKUP) is about to be
    // taken (true), or has been ended (false): recorded first, so that a start after a kill finds
    // the lock as this rehearsal's and ends it.
    void BackupLock(bool taken);
    // Records the local file of this rehearsal's copy as soon as it exists.
    void RecordFile(const FileIdentity& file);
    const std::optional<FileIdentity>& File() const { return file_; }
    std::time_t Begun() const { return begun_; }
    // The copy is gone: the lock file goes too.
    void Release();

private:
    void write();

    std::string path_, place_, database_, holder_;
    FileDescriptor fd_;
    bool leftByEarlier_ = false;
    bool copy_ = false; // the place holds a copy begun by this rehearsal or left by an earlier one
    bool backupLock_ = false; // the real database's backup lock may be held by this rehearsal
    std::time_t begun_ = 0, earlierBegun_ = 0;
    std::optional<FileIdentity> earlierFile_, file_;
};

// What a rehearsal killed in its page copy left on the database of this name (as the engine names
// its file): a claim that no running rehearsal holds and that says the backup lock was taken and
// not ended. `endLock` ends it; the record is cleared once it has. A claim held by a rehearsal at
// work is left as it is.
enum class LeftBackupLock {
    None, // no record: the lock is not a rehearsal's
    Ended,
    Running, // a rehearsal at work holds it now
};
LeftBackupLock EndLeftBackupLock(const std::string& database, const std::function<void()>& endLock);

} // namespace rv
