#include "app/cli/Rehearsal.h"

#include "app/cli/ConsoleRun.h"
#include "maintenance/ScratchPlace.h"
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

struct RehearsalOptions {
    UnattendedOptions run;
    std::optional<std::string> scratch;
    bool logicalCopy = false; // the backup and restore even where a copy of the pages could be made
};

RehearsalOptions parse(const std::vector<std::string>& args)
{
    RehearsalOptions o;
    // The copy is updated as the unattended mode would, with no backup before it: the copy is one.
    o.run.confirmBackup = o.run.confirmNoUsers = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--rehearse" || TakeRunOption(args, i, o.run)) {
        } else if (a == "--scratch") {
            o.scratch = TakeOptionValue(args, i);
        } else if (a == "--logical-copy") {
            o.logicalCopy = true;
        } else {
            throw std::invalid_argument(str::Format(str::UnknownOption, a));
        }
    }
    return o;
}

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

// The name under which the database knows itself: its file on the server, whatever alias led to it.
std::string ownName(Connection& connection)
{
    Query q(connection);
    q.SetSQL("SELECT RDB$GET_CONTEXT('SYSTEM', 'DB_NAME') FROM RDB$DATABASE");
    q.Open();
    return q.Field(0).asString();
}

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

class Rehearsal {
public:
    Rehearsal(ConsoleRun& run, const WizardSettings& settings, const ConnectionTarget& database,
              std::optional<std::string> scratch, bool logicalCopy, TerminationSignals& signals)
        : run_(run), frm_(run.Frm()), scratchChoice_(std::move(scratch)), logicalCopy_(logicalCopy), signals_(signals)
    {
        ApplyConnectionSettings(real_, settings);
        real_.SetTarget(database);
        ApplyConnectionSettings(copy_, settings);
    }

    int Run();

private:
    std::optional<int> openDatabase();
    enum class Found { Database, ShutDown, InUse, Nothing };
    Found openCopy(bool mayBringOnline, std::string& why);
    void clearScratch();
    // What lies at the place is a database the engine opened: dropped when it is a copy of ours.
    void dropOpenLeftover();
    [[noreturn]] void refusePlace(const char* reason);
    void mustBeACopy() const;
    // A copy a killed rehearsal of this place left: its lock file says a copy was begun there, and
    // locally the file is the one it recorded (or, killed before it recorded it, a file of ours that
    // came to be after that copy began, at a place that was empty then).
    bool leftByEarlier() const;
    // Whether the database open on `candidate` is the real one, under whatever name: the real
    // database's connection, held open meanwhile, is among its attachments.
    bool isTheRealDatabase(Connection& candidate);
    std::string description(Connection& candidate);
    void markCopy();
    bool copyOutOfSpace() const;
    // The copy's file, recorded in the claim as soon as it exists: a local copy's, or any that this
    // process made itself by its path.
    void recordCopyFile(bool madeHere = false)
    {
        if ((madeHere || copy_.protocol == Protocol::cpLocal) && !claim_.File())
            if (const std::optional<FileIdentity> file = IdentityOf(scratchName_))
                claim_.RecordFile(*file);
    }
    void checkSpace(int64_t databaseBytes, bool pages) const;
    void makeCopy();
    // The copy as a copy of the database's pages; EPageCopyRefused when the engine will not lock it.
    void makePageCopy();
    bool serverFileHere() const;
    // A copy this process made by its path on the server's machine, which the server dropped but
    // may not remove (a sticky folder, a file of another owner): removed when it is that very file.
    void removeOwnFile(const std::optional<FileIdentity>& made) const
    {
        if (made && IdentityOf(scratchName_) == made)
            fs::remove(scratchName_);
    }
    void dropCopy();
    int end(int status);
    int copyFailed(const std::string& cause);
    int noConnection(const std::exception& e);
    void say(const std::string& text) const
    {
        std::fprintf(run_.Human(), "%s\n", text.c_str());
        std::fflush(run_.Human());
    }
    // Printed and logged.
    void tell(const std::string& text)
    {
        say(text);
        frm_.LogLine(text);
    }
    bool keepGoing() { return !signals_.Take(); }

    ConsoleRun& run_;
    TMainFrm& frm_;
    std::optional<std::string> scratchChoice_;
    bool logicalCopy_;
    TerminationSignals& signals_;
    Connection real_;
    Connection copy_; // the scratch copy, held open from its restore to its drop
    std::string databaseName_, scratchName_;
    bool copyMade_ = false;
    bool copyGone_ = false;     // the copy was dropped, or never came to be
    bool placeCleared_ = false; // nothing was at the place, or the leftover there was dropped
    ScratchClaim claim_;
    std::optional<FileIdentity> realFile_; // a local database's file
    std::string realAttachment_;           // "id, start" of the real database's connection
    int64_t backupBytes_ = 0;
    const char* copyMethod_ = "logical"; // "pages" for a copy of the pages
    double backupSeconds_ = 0, restoreSeconds_ = 0, updateSeconds_ = 0;
    std::chrono::steady_clock::time_point began_ = std::chrono::steady_clock::now();
};

int Rehearsal::noConnection(const std::exception& e)
{
    std::fprintf(run_.Err(), "%s\n%s\n", ErrorText(e).c_str(), str::Format(str::NoConnectionBecause, str::SeeErrorAbove).c_str());
    frm_.LogLine(str::Format(str::LogNoConnection, ErrorText(e)));
    return kExitNoConnection;
}

// Opens the database to be rehearsed as a run would and finds its copy's name; the exit status
// when a run would not get that far either.
std::optional<int> Rehearsal::openDatabase()
{
    try {
        real_.Connect();
    } catch (const EIB_ISCError& e) {
        // Another process's embedded engine has the file: a run, as far as anyone can tell.
        if (const std::string inUse = EmbeddedInUseText(e, real_); !inUse.empty()) {
            std::fprintf(run_.Err(), "%s\n", inUse.c_str());
            frm_.SetCause(inUse);
            return kExitRunGuard;
        }
        return noConnection(e);
    } catch (const std::exception& e) {
        return noConnection(e);
    }
    if (const int mode = real_.ShutdownMode(); mode != 0) {
        const std::string text = str::Format(str::DatabaseShutDown, real_.ConnectionString(), "(MON$SHUTDOWN_MODE " + std::to_string(mode) + ")");
        std::fprintf(run_.Err(), "%s\n", text.c_str());
        frm_.SetCause(text);
        return kExitNoConnection;
    }
    // A run at work on the database: the rehearsal would copy half an update. It only looks.
    std::optional<RunHolder> holder;
    try {
        holder = RunGuard(real_).Probe();
    } catch (const ERunGuardUnavailable& e) {
        std::fprintf(run_.Err(), "%s\n", e.what());
        frm_.SetCause(e.what());
        return kExitNoConnection;
    }
    if (holder) {
        const std::string text = RunGuardHeldText(*holder);
        std::fprintf(run_.Err(), "%s\n", text.c_str());
        frm_.SetCause(text);
        return kExitRunGuard;
    }
    databaseName_ = ownName(real_);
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
    return std::nullopt;
}

// Connects to what the copy's place holds. A half restore that a server left shut down is brought
// online first, when that may be done. Anything but Found::Database: the engine opens nothing
// there, and `why` says what it said.
Rehearsal::Found Rehearsal::openCopy(bool mayBringOnline, std::string& why)
{
    try {
        copy_.Connect();
        return Found::Database;
    } catch (const EIB_ISCError& e) {
        why = ErrorText(e);
        if (const std::string inUse = EmbeddedInUseText(e, copy_); !inUse.empty())
            return Found::InUse;
        if (!e.Has(isc::shutdown))
            return Found::Nothing;
    } catch (const EDatabaseShutDown& e) {
        why = ErrorText(e);
    }
    if (copy_.protocol == Protocol::cpLocal || !mayBringOnline)
        return Found::ShutDown;
    ServiceManager(LoginOf(copy_)).BringOnline(scratchName_); // a restore that did not end
    copy_.Connect();
    return Found::Database;
}

bool Rehearsal::isTheRealDatabase(Connection& candidate)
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

std::string Rehearsal::description(Connection& candidate)
{
    Query q(candidate);
    q.SetSQL("SELECT CAST(RDB$DESCRIPTION AS VARCHAR(2000)) FROM RDB$DATABASE");
    q.Open();
    return q.Eof() || q.Field(0).isNull() ? std::string() : q.Field(0).asString();
}

// Makes the copy's place free: a copy that a killed rehearsal left is dropped, one that another
// rehearsal works on is refused. Only a database that bears this rehearsal's mark, or that the
// claim of the killed rehearsal names, is ever dropped, and never the real database by any name.
void Rehearsal::refusePlace(const char* reason)
{
    copy_.Disconnect();
    throw ERehearsalRefused(str::Format(str::RehearsalPlaceRefused, scratchName_, reason));
}

void Rehearsal::mustBeACopy() const
{
    if (!isScratchName(scratchName_))
        throw ERehearsalRefused(str::Format(str::RehearsalNotACopy, scratchName_));
}

bool Rehearsal::leftByEarlier() const
{
    if (!claim_.LeftByEarlier() || copy_.protocol != Protocol::cpLocal)
        return claim_.LeftByEarlier();
    return claim_.EarlierFile() ? claim_.EarlierFile() == IdentityOf(scratchName_)
                                : MadeSince(scratchName_, claim_.EarlierBegun());
}

void Rehearsal::clearScratch()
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
    if (!local && found == Found::Nothing)
        return; // nothing there, or nothing the server lets us see: the restore says which
    mustBeACopy(); // a shut-down database that is no copy stays as it is
    // Locally half a restore, or no database at all: removed only when it is the very file the
    // killed rehearsal made.
    if (!local || !leftByEarlier())
        refusePlace(str::PlaceNoDatabase);
    tell(str::Format(str::RehearsalLeftover, scratchName_));
    fs::remove(scratchName_);
}

void Rehearsal::dropOpenLeftover()
{
    mustBeACopy();
    if (isTheRealDatabase(copy_) || ownName(copy_) == databaseName_) {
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
void Rehearsal::checkSpace(int64_t databaseBytes, bool pages) const
{
    if (copy_.protocol != Protocol::cpLocal)
        return;
    const std::string folder = folderOf(scratchName_);
    std::error_code ec;
    const fs::space_info space = fs::space(folder, ec);
    if (ec)
        return; // a folder that cannot be asked fails at the restore, named
    uintmax_t need = static_cast<uintmax_t>(databaseBytes);
    struct stat here {}, temp {};
    if (!pages && ::stat(folder.c_str(), &here) == 0 && ::stat(fs::temp_directory_path(ec).c_str(), &temp) == 0
        && here.st_dev == temp.st_dev)
        need += need; // the backup on its way shares the disk
    if (space.available < need)
        throw ERehearsalRefused(str::Format(str::RehearsalNoSpace, folder, megabytes(need), megabytes(space.available)));
}

void Rehearsal::makeCopy()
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
            frm_.LogLine(str::Format(str::LogRehearsalLogicalBecause, e.what()));
        }
    } else {
        frm_.LogLine(str::Format(str::LogRehearsalLogicalBecause,
                                 logicalCopy_ ? str::RehearsalLogicalAsked : str::RehearsalLogicalOnServer));
    }
    real_.Disconnect(); // the backup has its own connection; the database is left alone

    std::error_code ec;
    PassingFile passing(fs::temp_directory_path(ec).string());
    say(str::Format(str::RehearsalBackup, real_.ConnectionString()));
    auto started = std::chrono::steady_clock::now();
    {
        ServiceManager services(LoginOf(real_));
        services.Backup(ServiceDatabaseName(real_), [&](const char* data, std::size_t size) { passing.write(data, size); },
                        [&] { return keepGoing(); }, false);
    }
    backupSeconds_ = SecondsSince(started);
    backupBytes_ = passing.bytes();

    say(str::Format(str::RehearsalRestore, copy_.ConnectionString()));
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
            false, [&] {
                recordCopyFile();
                return keepGoing();
            });
    }
    recordCopyFile();
    restoreSeconds_ = SecondsSince(started);
    copy_.Connect();
    markCopy();
    frm_.LogLine(str::Format(str::LogRehearsalCopy, scratchName_, std::to_string(backupBytes_), FixedPoint(backupSeconds_, 1),
                             FixedPoint(restoreSeconds_, 1)));
}

bool Rehearsal::serverFileHere() const
{
    // A server on this machine: its database's file is ours to read when this user may, and the
    // copy can be given to the server when this user may give it the file's owner.
    char host[256] = "";
    ::gethostname(host, sizeof host - 1);
    const std::string& server = real_.Server;
    if (server != "localhost" && server != "127.0.0.1" && server != "::1" && server != host)
        return false;
    struct stat st {};
    if (::stat(databaseName_.c_str(), &st) != 0 || ::access(databaseName_.c_str(), R_OK) != 0)
        return false;
    return ::geteuid() == 0 || st.st_uid == ::geteuid();
}

void Rehearsal::makePageCopy()
{
    say(str::Format(str::RehearsalPageCopy, scratchName_));
    copyMade_ = true; // from here on there may be something to drop
    claim_.BeginCopy();
    const bool onServer = real_.protocol != Protocol::cpLocal;
    const PageCopyTimes times = CopyDatabasePages(
        real_, databaseName_, scratchName_, [&] { recordCopyFile(true); }, [&] { return keepGoing(); }, onServer);
    copyMethod_ = "pages";
    backupBytes_ = times.bytes;
    backupSeconds_ = times.copySeconds;
    restoreSeconds_ = times.fixSeconds;
    copy_.Connect();
    markCopy();
    frm_.LogLine(str::Format(str::LogRehearsalPageCopy, scratchName_, std::to_string(times.bytes),
                             FixedPoint(times.copySeconds, 2), FixedPoint(times.fixSeconds, 2)));
}

// The copy says what it is, so that a later rehearsal finding it knows it may drop it.
void Rehearsal::markCopy()
{
    const std::string mark = CopyMark(databaseName_);
    std::string literal;
    for (const char c : mark)
        literal += c == '\'' ? std::string("''") : std::string(1, c);
    Transaction t(copy_, Transaction::Kind::Data);
    ExecSQL(copy_, t, "COMMENT ON DATABASE IS '" + literal + "'");
    t.Commit();
    frm_.LogLine(str::Format(str::LogRehearsalMarked, scratchName_, mark));
}

// The update on the copy failed because the copy's place is full: that says nothing of the update.
bool Rehearsal::copyOutOfSpace() const
{
    const std::string cause = frm_.Cause();
    if (cause.find(std::strerror(ENOSPC)) != std::string::npos || cause.find("No space left on device") != std::string::npos)
        return true;
    if (copy_.protocol != Protocol::cpLocal)
        return false;
    std::error_code ec;
    const fs::space_info space = fs::space(folderOf(scratchName_), ec);
    return !ec && space.available < (1u << 20);
}

// The copy goes, whatever the rehearsal came to; what cannot be dropped is named.
void Rehearsal::dropCopy()
{
    if (!copyMade_)
        return;
    frm_.Database().Disconnect();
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
    frm_.Warn(str::Format(str::RehearsalDropFailed, scratchName_, why.empty() ? str::PlaceNotOurs : why));
}

int Rehearsal::end(int status)
{
    dropCopy();
    if (copyMade_ ? copyGone_ : placeCleared_)
        claim_.Release(); // nothing of this rehearsal, nor of a killed one, is left at the place
    if (!scratchName_.empty()) {
        frm_.LogLine(str::Format(str::LogRehearsalTimes, FixedPoint(backupSeconds_, 1), FixedPoint(restoreSeconds_, 1),
                                 FixedPoint(updateSeconds_, 1), FixedPoint(SecondsSince(began_), 1)));
        say(str::Format(str::RehearsalOutcome, StateName(frm_.State()), std::to_string(status), databaseName_));
    }
    return run_.End(status, [&](JsonWriter& j) {
        j.Key("rehearsal").BeginObject();
        j.Key("database").StringOrNull(databaseName_);
        j.Key("scratch").StringOrNull(scratchName_);
        j.Key("copyMethod").String(copyMethod_);
        j.Key("backupBytes").Number(backupBytes_);
        j.Key("backupSeconds").Number(backupSeconds_);
        j.Key("restoreSeconds").Number(restoreSeconds_);
        j.Key("updateSeconds").Number(updateSeconds_);
        j.EndObject();
    });
}

int Rehearsal::copyFailed(const std::string& cause)
{
    std::fprintf(run_.Err(), "%s\n", cause.c_str());
    frm_.SetCause(cause);
    frm_.SetState(TImportState::isFailed);
    return end(kExitBackupFailed);
}

int Rehearsal::Run()
{
    if (const std::optional<int> status = openDatabase())
        return end(*status);
    frm_.LogLine(str::Format(str::LogRehearsalSubject, real_.ConnectionString(), scratchName_));
    say(str::Format(str::RehearsalStart, real_.ConnectionString(), scratchName_));
    try {
        makeCopy();
    } catch (const EServiceCancelled&) {
        std::fprintf(run_.Err(), "%s\n", str::Format(str::RehearsalCopyCancelled, scratchName_).c_str());
        frm_.SetState(TImportState::isCancelled);
        return end(kExitCancelled);
    } catch (const ECopyInUse& e) {
        std::fprintf(run_.Err(), "%s\n", e.what());
        frm_.SetCause(e.what());
        return end(kExitRunGuard);
    } catch (const ERehearsalRefused& e) {
        return copyFailed(e.what());
    } catch (const std::exception& e) {
        return copyFailed(str::Format(str::RehearsalCopyFailed, scratchName_, ErrorText(e)));
    }

    const auto started = std::chrono::steady_clock::now();
    frm_.SetConnectionChoice(copy_.Target());
    int status = 0;
    if (const std::optional<int> refused = run_.Start()) {
        status = *refused;
    } else {
        status = run_.Update();
        if (status != 0 && status != kExitCancelled && copyOutOfSpace()) {
            // Not the update's failure: the copy's place is full. The status says the copy failed.
            const std::string cause = str::Format(str::RehearsalCopyFull, scratchName_) + "\n" + frm_.Cause();
            std::fprintf(run_.Err(), "%s\n", cause.c_str());
            frm_.SetCause(cause);
            status = kExitBackupFailed;
        }
        run_.Close(status);
    }
    updateSeconds_ = SecondsSince(started);
    return end(status);
}

} // namespace

bool IsRehearsal(const std::vector<std::string>& args)
{
    return std::find(args.begin(), args.end(), "--rehearse") != args.end();
}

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

int RunRehearsal(const std::vector<std::string>& args, const std::string& programDir, std::FILE* out, std::FILE* err,
                 TerminationSignals& signals)
{
    RehearsalOptions o;
    WizardSettings settings;
    try {
        o = parse(args);
        settings = LoadSettings(o.run.settingsFile, programDir + "/");
    } catch (const std::exception& e) {
        std::fprintf(err, "%s\n\n%s", e.what(), str::UnattendedUsage);
        return kExitUsage;
    }
    settings.BackupFolder.clear(); // the copy is updated without a backup before it: it is one
    const std::string packageDir = o.run.packageDir.empty() ? programDir : o.run.packageDir;
    ConsoleRun run(o.run, settings, packageDir, out, err, signals, str::ModeRehearsal, "rehearsal");
    if (!FileExists(packageDir + "/RVIMPORT.INI")) { // before the copy, which would be for nothing
        std::fprintf(err, "%s\n", str::PackageFileMissing);
        return run.End(kExitUsage);
    }
    std::optional<ConnectionTarget> database;
    try {
        database = o.run.database || o.run.server ? TargetOf(o.run.server, o.run.database) : run.Frm().InstalledDatabase();
    } catch (const std::exception& e) {
        std::fprintf(err, "%s\n", ErrorText(e).c_str());
    }
    if (!database) {
        std::fprintf(err, "%s\n", str::Format(str::NoConnectionBecause, str::InstallationNotFound).c_str());
        return run.End(kExitNoConnection);
    }
    return Rehearsal(run, settings, *database, o.scratch, o.logicalCopy, signals).Run();
}

} // namespace rv
