#include "maintenance/ScratchCopy.h"

#include "db/ConnectPolicy.h"

#include "db/IBErrors.h"
#include "db/PageCopy.h"
#include "db/Query.h"
#include "db/RunGuard.h"
#include "db/Services.h"
#include "db/Transaction.h"
#include "install/Settings.h"
#include "support/FileHandle.h"
#include "support/LocalTime.h"
#include "support/PathMap.h"
#include "support/ResourceStrings.h"
#include "support/Text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace rv {

namespace {

constexpr const char* kScratchSuffix = ".rehearsal.fdb";

[[noreturn]] void throwErrno(const std::string& what)
{
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// The backup on its way from one service to the other: a file without a name, which the system
// removes with the process however it ends.
class PassingFile {
public:
    explicit PassingFile(const std::string& folder) : what_(str::Format(str::RehearsalTempFile, folder))
    {
        fd_.reset(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
        if (!fd_.valid()) { // a file system without anonymous files: a named one, unlinked at once
            std::string name = (fs::path(folder) / "rvimport-rehearsal-XXXXXX").string();
            fd_.reset(::mkostemp(name.data(), O_CLOEXEC));
            if (!fd_.valid())
                throwErrno(what_);
            ::unlink(name.c_str());
        }
    }
    void write(const char* data, std::size_t size)
    {
        if (!WriteAll(fd_.get(), data, size))
            throwErrno(what_);
        bytes_ += static_cast<int64_t>(size);
    }
    void rewind()
    {
        if (::lseek(fd_.get(), 0, SEEK_SET) != 0)
            throwErrno(what_);
    }
    std::size_t read(char* data, std::size_t size)
    {
        for (;;) {
            const ssize_t n = ::read(fd_.get(), data, size);
            if (n >= 0)
                return static_cast<std::size_t>(n);
            if (errno != EINTR)
                throwErrno(what_);
        }
    }
    int64_t bytes() const { return bytes_; }

private:
    std::string what_;
    FileDescriptor fd_;
    int64_t bytes_ = 0;
};

bool isScratchName(const std::string& name)
{
    const std::size_t n = std::strlen(kScratchSuffix);
    return name.size() > n && name.compare(name.size() - n, n, kScratchSuffix) == 0;
}

std::string folderOf(const std::string& path)
{
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string(".") : path.substr(0, cut == 0 ? 1 : cut);
}

std::string megabytes(uintmax_t bytes)
{
    return std::to_string((bytes + (1 << 20) - 1) >> 20);
}

} // namespace

std::string ScratchNameFor(const std::string& database)
{
    const std::size_t cut = database.find_last_of("/\\");
    const std::size_t nameStart = cut == std::string::npos ? 0 : cut + 1;
    std::string base = database;
    if (base.size() > nameStart + 4) {
        std::string ext = base.substr(base.size() - 4);
        for (char& c : ext)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (ext == ".fdb")
            base.erase(base.size() - 4);
    }
    return base + kScratchSuffix;
}

ScratchCopy::ScratchCopy(const WizardSettings& settings, const ConnectionTarget& database,
                         std::optional<std::string> scratch, bool logicalCopy, CopyVoice voice)
    : scratchChoice_(std::move(scratch)), logicalCopy_(logicalCopy), voice_(std::move(voice))
{
    ApplyConnectionSettings(real_, settings);
    real_.SetTarget(database);
    ApplyConnectionSettings(copy_, settings);
}

void ScratchCopy::NamePlace()
{
    databaseName_ = OwnNameOf(real_);
    scratchName_ = scratchChoice_.value_or(ScratchNameFor(databaseName_));
    if (real_.protocol == Protocol::cpLocal)
        realFile_ = IdentityOf(databaseName_, true);
    Query q(real_);
    q.SetSQL("SELECT MON$ATTACHMENT_ID, CAST(MON$TIMESTAMP AS VARCHAR(40)) FROM MON$ATTACHMENTS "
             "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION");
    q.Open();
    realAttachment_ = q.Field(0).asString() + ", " + q.Field(1).asString();
    copy_.SetTarget(real_.protocol == Protocol::cpLocal ? ConnectionTarget::Local(scratchName_)
                                                        : ConnectionTarget::Remote(real_.Server, scratchName_));
}

void ScratchCopy::tell(const std::string& text)
{
    voice_.say(text);
    voice_.log(text);
}

void ScratchCopy::recordCopyFile(bool madeHere)
{
    if ((madeHere || copy_.protocol == Protocol::cpLocal) && !claim_.File())
        if (const std::optional<FileIdentity> file = IdentityOf(scratchName_))
            claim_.RecordFile(*file);
}

void ScratchCopy::removeOwnFile(const std::optional<FileIdentity>& made) const
{
    if (made && IdentityOf(scratchName_) == made)
        fs::remove(scratchName_);
}

bool ScratchCopy::ReleasePlace()
{
    if (!(copyMade_ ? copyGone_ : placeCleared_))
        return false;
    claim_.Release(); // nothing of this rehearsal, nor of a killed one, is left at the place
    return true;
}

ScratchCopy::Found ScratchCopy::openCopy(bool mayBringOnline, std::string& why)
{
    try {
        copy_.Connect();
        return Found::Database;
    } catch (const Exception& e) {
        const Refusal refusal = RefusalOf(std::current_exception(), copy_).refusal;
        if (refusal != Refusal::ShutDown && !dynamic_cast<const EIB_ISCError*>(&e))
            throw;
        why = ErrorText(e);
        if (refusal == Refusal::InUse)
            return Found::InUse;
        if (refusal != Refusal::ShutDown)
            return Found::Nothing;
    }
    if (copy_.protocol == Protocol::cpLocal || !mayBringOnline)
        return Found::ShutDown;
    ServiceManager(LoginOf(copy_)).BringOnline(scratchName_); // a restore that did not end
    copy_.Connect();
    return Found::Database;
}

bool ScratchCopy::isTheRealDatabase(Connection& candidate)
{
    // The engine lists the attachments of the database a connection is on: the real database's
    // connection (its id and start, both of the engine's making) shows only on that database.
    Query q(candidate);
    q.SetSQL("SELECT MON$ATTACHMENT_ID, CAST(MON$TIMESTAMP AS VARCHAR(40)) FROM MON$ATTACHMENTS");
    q.Open();
    for (const Row& row : q.Rows())
        if (row.size() == 2 && row[0].asString() + ", " + row[1].asString() == realAttachment_)
            return true;
    return false;
}

std::string ScratchCopy::description(Connection& candidate)
{
    Query q(candidate);
    q.SetSQL("SELECT CAST(RDB$DESCRIPTION AS VARCHAR(2000)) FROM RDB$DATABASE");
    q.Open();
    return q.Eof() || q.Field(0).isNull() ? std::string() : q.Field(0).asString();
}

// Makes the copy's place free: a copy that a killed rehearsal left is dropped, one that another
// rehearsal works on is refused. Only a database that bears this rehearsal's mark, or that the
// claim of the killed rehearsal names, is ever dropped, and never the real database by any name.
void ScratchCopy::refusePlace(const char* reason)
{
    copy_.Disconnect();
    throw ERehearsalRefused(str::Format(str::RehearsalPlaceRefused, scratchName_, reason));
}

void ScratchCopy::mustBeACopy() const
{
    if (!isScratchName(scratchName_))
        throw ERehearsalRefused(str::Format(str::RehearsalNotACopy, scratchName_));
}

bool ScratchCopy::leftByEarlier() const
{
    if (!claim_.LeftByEarlier() || copy_.protocol != Protocol::cpLocal)
        return claim_.LeftByEarlier();
    return claim_.EarlierFile() ? claim_.EarlierFile() == IdentityOf(scratchName_)
                                : MadeSince(scratchName_, claim_.EarlierBegun());
}

void ScratchCopy::clearScratch()
{
    const bool local = copy_.protocol == Protocol::cpLocal;
    if (local) {
        CheckLocalPlace(scratchName_, realFile_);
        if (!IdentityOf(scratchName_))
            return;
    }
    std::string why;
    // A half restore on a server is brought online only when a killed rehearsal of ours left it.
    const Found found = openCopy(isScratchName(scratchName_) && leftByEarlier(), why);
    if (found == Found::InUse)
        throw ECopyInUse(str::Format(str::RehearsalCopyInUse, scratchName_, why));
    if (found == Found::Database) {
        dropOpenLeftover();
        return;
    }
    if (!local && found == Found::Nothing) {
        // The file a killed page copy made for the server on this machine, which is no database yet.
        if (leftByEarlier() && claim_.EarlierFile() && IdentityOf(scratchName_) == claim_.EarlierFile()) {
            tell(str::Format(str::RehearsalLeftover, scratchName_));
            removeOwnFile(claim_.EarlierFile());
        }
        return; // nothing there, or nothing the server lets us see: the restore says which
    }
    mustBeACopy(); // a shut-down database that is no copy stays as it is
    // Locally half a restore, or no database at all: removed only when it is the very file the
    // killed rehearsal made.
    if (!local || !leftByEarlier())
        refusePlace(str::PlaceNoDatabase);
    tell(str::Format(str::RehearsalLeftover, scratchName_));
    fs::remove(scratchName_);
}

void ScratchCopy::dropOpenLeftover()
{
    mustBeACopy();
    if (isTheRealDatabase(copy_) || OwnNameOf(copy_) == databaseName_) {
        copy_.Disconnect();
        throw ERehearsalRefused(str::Format(str::RehearsalIsTheDatabase, scratchName_));
    }
    if (description(copy_) != CopyMark(databaseName_) && !leftByEarlier())
        refusePlace(str::PlaceNoMark);
    std::optional<RunHolder> holder;
    try {
        holder = RunGuard(copy_).Probe();
    } catch (const std::exception&) {
        // half a restore, its import log or procedures not yet made: no run works on it
    }
    if (holder) {
        copy_.Disconnect();
        throw ECopyInUse(RunGuardHeldText(*holder));
    }
    tell(str::Format(str::RehearsalLeftover, scratchName_));
    try {
        copy_.Drop();
        removeOwnFile(claim_.EarlierFile());
    } catch (const EIB_ISCError& e) {
        copy_.Disconnect();
        throw ECopyInUse(str::Format(str::RehearsalCopyInUse, scratchName_, ErrorText(e)));
    }
}

// A local copy needs the database's room beside it (its pages times the page size), and a logical
// copy its backup in the temporary folder.
void ScratchCopy::checkSpace(int64_t databaseBytes, bool pages) const
{
    if (copy_.protocol != Protocol::cpLocal)
        return;
    const std::string folder = folderOf(scratchName_);
    std::error_code ec;
    const fs::space_info space = fs::space(folder, ec);
    if (ec)
        return; // a folder that cannot be asked fails at the restore, named
    uintmax_t need = static_cast<uintmax_t>(databaseBytes);
    struct stat here {
    }, temp{};
    if (!pages && ::stat(folder.c_str(), &here) == 0 && ::stat(fs::temp_directory_path(ec).c_str(), &temp) == 0
        && here.st_dev == temp.st_dev)
        need += need; // the backup on its way shares the disk
    if (space.available < need)
        throw ERehearsalRefused(
            str::Format(str::RehearsalNoSpace, folder, megabytes(need), megabytes(space.available)));
}

void ScratchCopy::Make()
{
    const int64_t databaseBytes = DatabaseBytes(real_);
    claim_ = ScratchClaim(copy_.ConnectionString(), databaseName_); // a second rehearsal here stops
    clearScratch(); // the real database stays connected: what is found there is compared with it
    placeCleared_ = true;
    claim_.PlaceCleared();
    const bool local = real_.protocol == Protocol::cpLocal;
    const bool reachable = local || serverFileHere();
    checkSpace(databaseBytes, reachable && !logicalCopy_);
    if (reachable && !logicalCopy_) {
        try {
            makePageCopy();
            real_.Disconnect();
            return;
        } catch (const EPageCopyRefused& e) {
            voice_.log(str::Format(str::LogRehearsalLogicalBecause, e.what()));
        }
    } else {
        voice_.log(str::Format(str::LogRehearsalLogicalBecause,
                               logicalCopy_ ? str::RehearsalLogicalAsked : str::RehearsalLogicalOnServer));
    }
    real_.Disconnect(); // the backup has its own connection; the database is left alone
    makeLogicalCopy();
}

void ScratchCopy::makeLogicalCopy()
{
    std::error_code ec;
    PassingFile passing(fs::temp_directory_path(ec).string());
    voice_.say(str::Format(str::RehearsalBackup, real_.ConnectionString()));
    auto started = std::chrono::steady_clock::now();
    {
        ServiceManager services(LoginOf(real_));
        services.Backup(
            ServiceDatabaseName(real_), [&](const char* data, std::size_t size) { passing.write(data, size); },
            [&] { return !voice_.stopAsked(); }, false);
    }
    figures_.backupSeconds = SecondsSince(started);
    figures_.bytes = passing.bytes();

    voice_.say(str::Format(str::RehearsalRestore, copy_.ConnectionString()));
    passing.rewind();
    started = std::chrono::steady_clock::now();
    copyMade_ = true; // from here on there may be something to drop
    claim_.BeginCopy();
    {
        ServiceManager services(LoginOf(copy_));
        services.Restore(
            scratchName_,
            [&](char* data, std::size_t size) {
                recordCopyFile();
                return passing.read(data, size);
            },
            false,
            [&] {
                recordCopyFile();
                return !voice_.stopAsked();
            });
    }
    recordCopyFile();
    figures_.restoreSeconds = SecondsSince(started);
    copy_.Connect();
    markCopy();
    voice_.log(str::Format(str::LogRehearsalCopy, scratchName_, std::to_string(figures_.bytes),
                           FixedPoint(figures_.backupSeconds, 1), FixedPoint(figures_.restoreSeconds, 1)));
}

namespace {

// The host of a server name as Firebird takes it: "host", "host/port" or "host/service", an IPv6
// address in brackets before its port.
std::string hostOfServer(const std::string& server)
{
    if (!server.empty() && server.front() == '[') {
        const std::size_t close = server.find(']');
        return close == std::string::npos ? server : server.substr(1, close - 1);
    }
    return server.substr(0, server.find('/'));
}

} // namespace

bool ScratchCopy::serverFileHere() const
{
    // A server on this machine, on whatever port: its database's file is ours to read when this
    // user may, and the copy can be given to the server when this user may give it the file's owner.
    char name[256] = "";
    ::gethostname(name, sizeof name - 1);
    const std::string host = hostOfServer(real_.Server);
    if (host != "localhost" && host != "127.0.0.1" && host != "::1" && host != name)
        return false;
    struct stat st {};
    if (::stat(databaseName_.c_str(), &st) != 0 || ::access(databaseName_.c_str(), R_OK) != 0)
        return false;
    return ::geteuid() == 0 || st.st_uid == ::geteuid();
}

void ScratchCopy::makePageCopy()
{
    voice_.say(str::Format(str::RehearsalPageCopy, scratchName_));
    copyMade_ = true; // from here on there may be something to drop
    claim_.BeginCopy();
    const bool onServer = real_.protocol != Protocol::cpLocal;
    const PageCopyTimes times = CopyDatabasePages(
        real_, databaseName_, scratchName_, [&] { recordCopyFile(true); }, [&] { return !voice_.stopAsked(); },
        onServer, [&](bool taken) { claim_.BackupLock(taken); });
    figures_.method = "pages";
    figures_.bytes = times.bytes;
    figures_.backupSeconds = times.copySeconds;
    figures_.restoreSeconds = times.fixSeconds;
    copy_.Connect();
    markCopy();
    voice_.log(str::Format(str::LogRehearsalPageCopy, scratchName_, std::to_string(times.bytes),
                           FixedPoint(times.copySeconds, 2), FixedPoint(times.fixSeconds, 2)));
}

// The copy says what it is, so that a later rehearsal finding it knows it may drop it.
void ScratchCopy::markCopy()
{
    const std::string mark = CopyMark(databaseName_);
    std::string literal;
    for (const char c : mark)
        literal += c == '\'' ? std::string("''") : std::string(1, c);
    Transaction t(copy_, Transaction::Kind::Data);
    ExecSQL(copy_, t, "COMMENT ON DATABASE IS '" + literal + "'");
    t.Commit();
    voice_.log(str::Format(str::LogRehearsalMarked, scratchName_, mark));
}

// The update on the copy failed because the copy's place is full: that says nothing of the update.
bool ScratchCopy::OutOfSpace(bool errorSaysFull) const
{
    if (errorSaysFull)
        return true;
    if (copy_.protocol != Protocol::cpLocal)
        return false;
    std::error_code ec;
    const fs::space_info space = fs::space(folderOf(scratchName_), ec);
    return !ec && space.available < (1u << 20);
}

// The copy goes, whatever the rehearsal came to; what cannot be dropped is named.
void ScratchCopy::Drop(Connection& runSession)
{
    if (!copyMade_)
        return;
    runSession.Disconnect();
    const bool local = copy_.protocol == Protocol::cpLocal;
    std::string why;
    try {
        Found found = Found::Nothing;
        // A server's restore stopped half-way may hold its database shut down for a moment after
        // the service was left: the copy is asked again for a few seconds.
        for (int tries = 0;; ++tries) {
            try {
                found = copy_.Connected() ? Found::Database : openCopy(true, why);
            } catch (const std::exception& e) {
                if (local || tries >= 40)
                    throw;
                found = Found::ShutDown;
                why = ErrorText(e);
            }
            if (local || found == Found::Database || found == Found::Nothing || tries >= 40)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        if (found == Found::Database) {
            copy_.Drop();
            removeOwnFile(claim_.File());
            copyGone_ = true;
            tell(str::Format(str::RehearsalDropped, scratchName_));
            return;
        }
        if (!local && found == Found::Nothing && !claim_.File()) {
            copyGone_ = true; // the restore never made it
            return;
        }
    } catch (const std::exception& e) {
        copy_.Disconnect();
        why = ErrorText(e);
    }
    // Nothing the engine opens or drops: locally the restore never made it, or half of it, which
    // goes when it is the very file this rehearsal made (a copy of the pages on the server's machine
    // too, which this process made itself).
    const bool byPath = local || claim_.File().has_value();
    const std::optional<FileIdentity> there = byPath ? IdentityOf(scratchName_) : std::nullopt;
    if (byPath && !there) {
        copyGone_ = true;
        return;
    }
    if (byPath && (claim_.File() ? *claim_.File() == *there : MadeSince(scratchName_, claim_.Begun()))) {
        fs::remove(scratchName_);
        copyGone_ = true;
        tell(str::Format(str::RehearsalDropped, scratchName_));
        return;
    }
    voice_.warn(str::Format(str::RehearsalDropFailed, scratchName_, why.empty() ? str::PlaceNotOurs : why));
}

} // namespace rv
