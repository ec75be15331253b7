#pragma once
// The dealer's side of a sealed package: before anything changes, the seal's signature is checked
// against the trusted keys, then every sealed file's size and content; a file the package uses
// that the seal does not list counts as changed. A package without a seal runs as it always has,
// unless the settings require one.
#include "package/Minisign.h"
#include "package/PackageModel.h"
#include "package/SealManifest.h"
#include "support/Errors.h"
#include "support/Json.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace rv {

// [Package] TrustedKeys and RequireSeal.
struct SealPolicy {
    std::vector<MinisignKey> trustedKeys;
    bool requireSeal = false;
};

enum class SealState {
    Unsealed, // no seal; the package runs as it always has
    Verified, // signed by a trusted key, every file whole
    Unverified, // every file whole; no key was set to check the signature with
    Broken, // refused: `cause` says which file and what differs
};
const char* JsonNameOf(SealState state);

struct SealReport {
    bool checked = false; // a check was made
    SealState state = SealState::Unsealed;
    std::string keyId; // of the signature, where there is one
    std::string trustedComment;
    int filesChecked = 0;
    double seconds = 0;
    std::string cause;
};

// A package whose seal does not hold: nothing may change.
class ESealBroken : public Exception {
public:
    using Exception::Exception;
};

// The seal as a JSON object: state, keyId, trustedComment, filesChecked, seconds, cause.
void WriteSealJson(JsonWriter& j, const SealReport& report);

// A file as the system knows it: the same file, unchanged, while all of it stays the same.
struct FileState {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{}, changed{};
};

// Called with the bytes hashed so far and in all.
using SealProgress = std::function<void(uint64_t done, uint64_t total)>;

// A progress that calls `show` at 0, 10, 20 … percent, for a package large enough that its check
// takes a while; never for a small one.
SealProgress SealProgressInTenths(std::function<void(int percent)> show);

// The run log's line of a seal that holds, or of a package without one; empty for a broken seal
// (its cause is the log's).
std::string SealLogLine(const SealReport& report);

class StagingArea;

// A package as a run uses it: the seal's report, and the folder to read it from, which for a sealed
// package is the checked copy (see StagingArea) and for an unsealed one the package's own.
struct StagedPackage {
    SealReport report;
    std::string folder; // with its separator
};

// Checks the seal of a package. A file hashed once in this process is not read again while it stays
// the same file with the same size and times (its change time cannot be set back), so that a second
// connect, the check again at Finish and a rehearsal's check before its copy cost no second reading.
class SealCheck {
public:
    SealCheck() = default;
    explicit SealCheck(SealPolicy policy) : policy_(std::move(policy)) {}
    void SetPolicy(SealPolicy policy) { policy_ = std::move(policy); }
    bool KeysSet() const { return !policy_.trustedKeys.empty(); }

    // The report; Broken with its cause rather than an error, for the package check to report.
    // Reads the files where they lie: for a check that loads nothing.
    SealReport Check(const UpdatePackage& package, const SealProgress& progress = {});
    // The check for a run: a sealed package is copied while it is hashed, and the run reads only
    // that copy, so that nothing changed in the package's folder after the check reaches the
    // database. `dir` ends with its separator. No room for the copy raises EStagingFailed.
    StagedPackage Stage(const std::string& dir, const SealProgress& progress = {});

private:
    // A sealed file where it lies.
    struct Located {
        const SealedFile* file;
        std::string disk; // its path on disk
        FileState state;
    };
    struct ReadSeal {
        std::string text; // as signed
        SealManifest manifest;
    };
    std::optional<ReadSeal> readSeal(const std::string& dir, SealReport& report) const;
    // The sealed files copied into a staging area as they are hashed; the folder of the copy.
    std::string stageFiles(const std::string& dir, const ReadSeal& seal, const SealProgress& progress,
                           SealReport& report);
    void checkSignature(const std::string& dir, const std::string& manifestText, SealReport& report) const;
    // The sealed files of the package, each once, present and of their sealed sizes; a file the
    // package uses that the seal leaves out is refused. `total`: their bytes.
    static std::vector<Located> locate(const UpdatePackage& package, const SealManifest& manifest, uint64_t& total);
    // Hashes them, into the area's copies where one is given.
    static void hashFiles(const std::vector<Located>& files, uint64_t total, const SealProgress& progress,
                          SealReport& report, const StagingArea* area);

    SealPolicy policy_;
};

} // namespace rv
