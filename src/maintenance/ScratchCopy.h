#pragma once
#include "db/Connection.h"
#include "maintenance/ScratchPlace.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace rv {

struct WizardSettings;

// The scratch copy of a database: "<name>.rehearsal.fdb" beside it (a ".fdb" of the name gives way
// to it), one fixed name per database, so that a copy a killed rehearsal left is found again.
std::string ScratchNameFor(const std::string& database);

// What the copy says on its way, and whether it is to stop (a termination signal).
struct CopyVoice {
    std::function<void(const std::string&)> say; // for the person
    std::function<void(const std::string&)> log; // for the run log
    std::function<void(const std::string&)> warn; // a warning of the run: logged, shown, kept
    std::function<bool()> stopAsked;
};

// What making the copy took.
struct CopyFigures {
    const char* method = "logical"; // "pages" for a copy of the pages
    int64_t bytes = 0;
    double backupSeconds = 0, restoreSeconds = 0;
};

// A copy of a database that a rehearsal updates in its place, and drops again. Its place is made
// free first: a copy that a killed rehearsal left is dropped, one that another rehearsal works on is
// refused; only a database that bears this copy's mark, or that the claim of the killed rehearsal
// names, is ever dropped, and never the real database by any name. The copy is made of the pages
// under the engine's backup lock where this process can read the database's file, else by a
// backup and restore through the service manager, which changes nothing of the database.
class ScratchCopy {
public:
    ScratchCopy(const WizardSettings& settings, const ConnectionTarget& database, std::optional<std::string> scratch,
                bool logicalCopy, CopyVoice voice);

    // The database to be copied: the caller connects it and checks that a run may copy it.
    Connection& Real() { return real_; }
    // Once the database is open: its own name, the copy's name and place.
    void NamePlace();
    const std::string& DatabaseName() const { return databaseName_; }
    const std::string& ScratchName() const { return scratchName_; }
    ConnectionTarget CopyTarget() const { return copy_.Target(); }
    // Makes the place free, then the copy, and marks it. The database is disconnected after it.
    // ERehearsalRefused, ECopyInUse, EServiceCancelled or the engine's errors when it cannot.
    void Make();
    // The update on the copy failed because the copy's place is full: that says nothing of the update.
    bool OutOfSpace(bool errorSaysFull) const;
    // The copy goes, whatever the rehearsal came to; `runSession` (the run's connection to it) is
    // closed first. What cannot be dropped is named as a warning.
    void Drop(Connection& runSession);
    // Lets the place go when nothing of this copy, nor of a killed one, is left there.
    bool ReleasePlace();
    const CopyFigures& Figures() const { return figures_; }

private:
    enum class Found {
        Database,
        ShutDown,
        InUse,
        Nothing
    };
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
    // The copy's file, recorded in the claim as soon as it exists: a local copy's, or any that this
    // process made itself by its path.
    void recordCopyFile(bool madeHere = false);
    void checkSpace(int64_t databaseBytes, bool pages) const;
    // The copy as a copy of the database's pages; EPageCopyRefused when the engine will not lock it.
    void makePageCopy();
    // The copy as a backup through the service manager, restored at the copy's place.
    void makeLogicalCopy();
    bool serverFileHere() const;
    // A copy this process made by its path on the server's machine, which the server dropped but
    // may not remove (a sticky folder, a file of another owner): removed when it is that very file.
    void removeOwnFile(const std::optional<FileIdentity>& made) const;
    // Printed and logged.
    void tell(const std::string& text);

    std::optional<std::string> scratchChoice_;
    bool logicalCopy_;
    CopyVoice voice_;
    Connection real_;
    Connection copy_; // the scratch copy, held open from its restore to its drop
    std::string databaseName_, scratchName_;
    bool copyMade_ = false;
    bool copyGone_ = false; // the copy was dropped, or never came to be
    bool placeCleared_ = false; // nothing was at the place, or the leftover there was dropped
    ScratchClaim claim_;
    std::optional<FileIdentity> realFile_; // a local database's file
    std::string realAttachment_; // "id, start" of the real database's connection
    CopyFigures figures_;
};

} // namespace rv
