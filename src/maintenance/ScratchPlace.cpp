/*
 * Checks whether a local path may take a rehearsal's copy, and keeps a claim on that place as a
 * small file of key=value lines held under flock. Constructing a ScratchClaim takes the lock,
 * reads what an earlier holder wrote and writes its own record; each later change of state
 * rewrites the whole file, and Release removes it. EndLeftBackupLock scans the same folder and
 * reads the same keys. It has to run before a new claim on the same place, because the constructor
 * rewrites the record without an earlier "backuplock" line.
 */
#include "maintenance/ScratchPlace.h"

#include "support/LocalTime.h"
#include "support/ResourceStrings.h"
#include "support/RunLog.h"
#include "support/UserName.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace rv {

namespace {

std::string folderOf(const std::string& path)
{
    const std::size_t cut = path.find_last_of('/');
    // "x.fdb" gives ".", "data/x.fdb" gives "data", and "/x.fdb" gives "/" rather than an empty
    // string.
    return cut == std::string::npos ? std::string(".") : path.substr(0, cut == 0 ? 1 : cut);
}

[[noreturn]] void refuse(const std::string& path, const char* reason)
{
    throw ERehearsalRefused(str::Format(str::RehearsalPlaceRefused, path, reason));
}

// The lock files of the places, one per place, named by a hash of the place.
// The folder of the claims: the state folder the run log lies in; empty where there is none.
std::string claimsFolder()
{
    const std::string log = RunLog::DefaultFile();
    return log.empty() ? std::string() : fs::path(log).parent_path().string();
}

std::string claimFileFor(const std::string& place)
{
    const std::string folder = claimsFolder();
    if (folder.empty())
        return {};
    // The start value, the multiplier and the name pattern must stay as they are: another name for
    // the same place would miss the lock file an earlier run left.
    uint64_t hash = 1469598103934665603ull; // FNV-1a: a stable name, not a secret
    for (const unsigned char c : place) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char name[40];
    std::snprintf(name, sizeof name, "rehearsal-%016llx.lock", static_cast<unsigned long long>(hash));
    return (fs::path(folder) / name).string();
}

std::optional<FileIdentity> parseIdentity(const std::string& text)
{
    unsigned long long device = 0, inode = 0;
    if (std::sscanf(text.c_str(), "%llu:%llu", &device, &inode) != 2)
        return std::nullopt;
    return FileIdentity{static_cast<dev_t>(device), static_cast<ino_t>(inode)};
}

std::string readAll(int fd)
{
    std::string text;
    char buffer[512];
    ::lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

// The first matching line wins, and a missing key gives an empty string, which callers treat like
// an unset value.
std::string valueOf(const std::string& text, const std::string& key)
{
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    return {};
}

} // namespace

std::optional<FileIdentity> IdentityOf(const std::string& path, bool followLinks)
{
    struct stat st {};
    if ((followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0)
        return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino};
}

std::string CopyMark(const std::string& database)
{
    return "rvimport: Kopie eines Probelaufs von " + database;
}

void CheckLocalPlace(const std::string& path, const std::optional<FileIdentity>& realDatabase)
{
    const std::string folder = folderOf(path);
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) != 0)
        return; // a folder that is not there fails at the copy, named
    // Group write counts only where the folder's group is not the effective one: 0775 under a
    // foreign group is open to others, under our own it is not.
    const bool othersWrite
        = (dir.st_mode & S_IWOTH) != 0 || ((dir.st_mode & S_IWGRP) != 0 && dir.st_gid != ::getegid());
    const bool sticky = (dir.st_mode & S_ISVTX) != 0;
    if (othersWrite && !sticky)
        refuse(path, str::PlaceFolderOpen);
    struct stat st {};
    // lstat, so that a symbolic link is seen itself and not what it points to.
    if (::lstat(path.c_str(), &st) != 0)
        return; // nothing there
    if (S_ISLNK(st.st_mode))
        refuse(path, str::PlaceIsALink);
    if (!S_ISREG(st.st_mode))
        refuse(path, str::PlaceNoFile);
    // Tested before the link count, so that a real database with a second name is reported as the
    // database and not merely as a hard link.
    if (realDatabase && *realDatabase == FileIdentity{st.st_dev, st.st_ino})
        throw ERehearsalRefused(str::Format(str::RehearsalIsTheDatabase, path));
    if (st.st_nlink > 1)
        refuse(path, str::PlaceHardLinked);
    if (othersWrite && st.st_uid != ::geteuid())
        refuse(path, str::PlaceOthersFile);
}

bool MadeSince(const std::string& path, std::time_t since)
{
    struct stat st {};
    // One second of slack, as file times can lag behind time(): with since = 1000 a change time of
    // 999 passes and 998 does not. A since of 0 means unknown and matches nothing.
    return since > 0 && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1
        && st.st_uid == ::geteuid() && st.st_ctime >= since - 1;
}

ScratchClaim::ScratchClaim(const std::string& place, const std::string& database)
    : path_(claimFileFor(place)), place_(place), database_(database)
{
    if (path_.empty())
        return;
    std::error_code ec;
    fs::create_directories(fs::path(path_).parent_path(), ec);
    // Opened without O_TRUNC because the earlier record is still to be read. O_CLOEXEC keeps a
    // started program from inheriting the descriptor, which would keep the lock alive after this
    // process ends.
    fd_.reset(::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd_.valid())
        return; // an unwritable state folder: the engine's own checks stay
    // The kernel drops the lock when its holder dies, so a file that is there but can be locked
    // was left by a run that is gone.
    if (::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0) {
        const std::string other = readAll(fd_.get());
        throw ECopyInUse(str::Format(str::RehearsalPlaceBusy, place, valueOf(other, "holder")));
    }
    const std::string earlier = readAll(fd_.get());
    leftByEarlier_ = valueOf(earlier, "copy") == "1";
    if (leftByEarlier_) {
        earlierFile_ = parseIdentity(valueOf(earlier, "file"));
        earlierBegun_ = static_cast<std::time_t>(std::atoll(valueOf(earlier, "begun").c_str()));
    }
    // Carried over before write() below, or a kill between here and PlaceCleared would lose the
    // trace of the earlier copy.
    copy_ = leftByEarlier_;
    file_ = earlierFile_;
    begun_ = earlierBegun_;
    holder_ = str::Format(str::RehearsalHolder, std::to_string(::getpid()), CurrentUserName(),
                          FormatLocalTime("%Y-%m-%d %H:%M:%S %z"));
    write();
}

void ScratchClaim::PlaceCleared()
{
    copy_ = false;
    file_.reset();
    write();
}

void ScratchClaim::BeginCopy()
{
    copy_ = true;
    // Taken before the copy's file exists, so it can serve as the lower bound for MadeSince.
    begun_ = std::time(nullptr);
    file_.reset();
    write();
}

void ScratchClaim::BackupLock(bool taken)
{
    backupLock_ = taken;
    write();
}

// Needs BeginCopy first: that call clears file_, and write() leaves the identity out while no copy
// is noted.
void ScratchClaim::RecordFile(const FileIdentity& file)
{
    if (file_ == file)
        return;
    file_ = file;
    write();
}

void ScratchClaim::write()
{
    if (!fd_.valid())
        return;
    std::string text = "holder=" + holder_ + "\nplace=" + place_ + "\ndatabase=" + database_ + "\n";
    if (copy_)
        text += "copy=1\nbegun=" + std::to_string(static_cast<long long>(begun_)) + "\n";
    if (copy_ && file_)
        text += "file=" + std::to_string(file_->device) + ":" + std::to_string(file_->inode) + "\n";
    if (backupLock_)
        text += "backuplock=1\n";
    // Rewritten in place, since the lock belongs to this open file and a renamed replacement would
    // be unlocked. Truncating first leaves no tail of a longer record.
    if (::ftruncate(fd_.get(), 0) == 0 && ::lseek(fd_.get(), 0, SEEK_SET) == 0)
        WriteAll(fd_.get(), text.data(), text.size());
}

void ScratchClaim::Release()
{
    if (!fd_.valid())
        return;
    // A lock whose END BACKUP failed (a lost connection) is still the engine's: its record stays
    // for the next start to end it.
    if (!backupLock_)
        ::unlink(path_.c_str());
    // Closed only after the unlink: the other way round, another rehearsal could lock the file and
    // then have it removed under it.
    fd_.reset();
}

LeftBackupLock EndLeftBackupLock(const std::string& database, const std::function<void()>& endLock)
{
    const std::string folder = claimsFolder();
    if (folder.empty())
        return LeftBackupLock::None;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("rehearsal-", 0) != 0 || it->path().extension() != ".lock")
            continue;
        FileDescriptor fd(::open(it->path().c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
        if (!fd.valid())
            continue;
        // A held lock is no answer yet, as the claim may concern another database; the text can be
        // read without the lock.
        const bool free = ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0;
        const std::string text = readAll(fd.get());
        if (valueOf(text, "database") != database || valueOf(text, "backuplock") != "1")
            continue;
        if (!free)
            return LeftBackupLock::Running;
        // Runs with the claim locked and before the record is rewritten, so if it throws,
        // "backuplock=1" stays for a later start.
        endLock();
        // The record goes; what the claim says of a copy left at its place stays for the next rehearsal.
        std::string kept;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            if (line != "backuplock=1")
                kept += line + "\n";
        if (::ftruncate(fd.get(), 0) == 0 && ::lseek(fd.get(), 0, SEEK_SET) == 0)
            WriteAll(fd.get(), kept.data(), kept.size());
        return LeftBackupLock::Ended;
    }
    return LeftBackupLock::None;
}

} // namespace rv
