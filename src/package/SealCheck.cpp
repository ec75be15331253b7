#include "package/SealCheck.h"

#include "package/PackageFiles.h"
#include "package/SealCrypto.h"
#include "package/StagingArea.h"
#include "support/FileHandle.h"
#include "support/LocalTime.h"
#include "support/PathMap.h"
#include "support/ResourceStrings.h"
#include "support/Text.h"
#include "support/TextDecoding.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <filesystem>
#include <system_error>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>

namespace rv {

namespace {

// Leaves the check by exception; Check copies the text into the report's cause. Being noreturn, it
// lets the switch in checkSignature do without a break after a refusal.
[[noreturn]] void refuse(const std::string& file, const std::string& what)
{
    throw ESealBroken(str::Format(str::SealBroken, file, what));
}

bool sameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// A file swapped in by a rename normally shows another inode, and a rewrite whose modified time is
// put back still moves the changed time, so neither passes for the file that was hashed.
bool sameFile(const FileState& a, const FileState& b)
{
    return a.device == b.device && a.inode == b.inode && a.size == b.size && sameTime(a.modified, b.modified)
        && sameTime(a.changed, b.changed);
}

// False when stat fails and also for a folder, FIFO or device; state is then left as it was. stat
// follows symbolic links, so a link counts as the file it points to.
bool stateOf(const std::string& diskPath, FileState& state)
{
    struct stat st;
    if (::stat(diskPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    state = {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    return true;
}

// The hashes of this process, by path on disk, each with the file it was taken of.
struct Hashed {
    FileState state;
    std::string sha256;
};
std::mutex hashedLock;
std::map<std::string, Hashed> hashed;

// The hash of a file read through once, kept while the file stays the same (see hashOf).
void remember(const std::string& diskPath, const FileState& state, const std::string& sha)
{
    FileState after;
    if (!stateOf(diskPath, after) || !sameFile(after, state))
        return;
    const std::lock_guard lock(hashedLock);
    hashed[diskPath] = {state, sha};
}

// Returns the stored hash only if the file's state equals the one passed in, and then onRead is
// not called. An empty result means the file changed during the reading; it cannot equal the 64
// hex digits the manifest parser demands, so checkFiles refuses the file.
std::string hashOf(const std::string& diskPath, const FileState& state, const BytesRead& onRead)
{
    {
        const std::lock_guard lock(hashedLock);
        const auto known = hashed.find(diskPath);
        if (known != hashed.end() && sameFile(known->second.state, state))
            return known->second.sha256;
    }
    // The lock is not held here, so a long read does not hold up other threads. Two of them may
    // hash the same file; the later entry replaces the earlier.
    std::string sha = Sha256OfFile(diskPath, onRead);
    // Changed while it was read: the hash stands for no one state of the file.
    FileState after;
    if (!stateOf(diskPath, after) || !sameFile(after, state))
        return {};
    const std::lock_guard lock(hashedLock);
    hashed[diskPath] = {state, sha};
    return sha;
}

// A seal lists a line per file and a signature is four lines: what is larger is not read whole.
constexpr std::uintmax_t kLargestManifest = 16u << 20, kLargestSignature = 64u << 10;

std::string boundedRead(const std::string& path, std::uintmax_t largest)
{
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the name is then
    // the whole path.
    const std::string name = path.substr(path.find_last_of("/\\") + 1);
    std::error_code ec;
    // Tested before the file is opened, because opening a FIFO to read can wait for a writer.
    if (!std::filesystem::is_regular_file(MapPath(path), ec))
        refuse(name, str::SealNotRegular);
    const std::uintmax_t size = std::filesystem::file_size(MapPath(path), ec);
    if (!ec && size > largest)
        refuse(name, str::Format(str::SealFileTooLarge, std::to_string(size)));
    return ReadFileBytes(MapPath(path));
}

std::string joined(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : " ") + word;
    return text.empty() ? "-" : text;
}

// Order counts as well as content: a package listing 1001 1002 does not match a seal listing 1002
// 1001.
void checkVersions(const UpdatePackage& package, const SealManifest& manifest)
{
    std::vector<std::string> listed;
    for (const VersionEntry& version : package.Versions())
        listed.push_back(version.number.Text());
    if (listed != manifest.versions)
        refuse("RVIMPORT.INI", str::Format(str::SealWhatVersions, joined(listed), joined(manifest.versions)));
}

} // namespace

SealProgress SealProgressInTenths(std::function<void(int percent)> show)
{
    // Below this size the check passes too quickly for a progress display to help.
    constexpr uint64_t kShownFrom = 64ull << 20;
    // shown starts at -1 so that 0 percent is reported too, and lives in the lambda between calls,
    // which is why it is mutable.
    return [show = std::move(show), shown = -1](uint64_t done, uint64_t total) mutable {
        if (total < kShownFrom)
            return;
        // Integer division rounds down to a tenth: 37 MiB of 100 MiB gives 370 / 100 = 3, so 30. A
        // tenth may be skipped when a stored hash spares the reading of a large file. total cannot
        // be zero after the test above.
        const int percent = static_cast<int>(done * 10 / total) * 10;
        if (percent > shown) {
            shown = percent;
            show(percent);
        }
    };
}

std::string SealLogLine(const SealReport& seal)
{
    const std::string seconds = FixedPoint(seal.seconds, 2);
    switch (seal.state) {
    case SealState::Broken: return {};
    case SealState::Unsealed: return str::LogUnsealed;
    case SealState::Verified:
        return str::Format(str::LogSealVerified, seal.keyId, EscapeControls(seal.trustedComment),
                           std::to_string(seal.filesChecked), seconds);
    case SealState::Unverified:
        // The key id and the comment are empty if there is no signature or it could not be parsed;
        // "-" keeps their places in the line.
        return str::Format(str::LogSealUnverified, std::to_string(seal.filesChecked), seconds,
                           seal.keyId.empty() ? "-" : seal.keyId,
                           seal.trustedComment.empty() ? "-" : EscapeControls(seal.trustedComment));
    }
    return {};
}

void WriteSealJson(JsonWriter& j, const SealReport& seal)
{
    j.BeginObject();
    j.Key("state").String(JsonNameOf(seal.state));
    j.Key("keyId").StringOrNull(seal.keyId);
    j.Key("trustedComment").StringOrNull(seal.trustedComment);
    j.Key("filesChecked").Number(int64_t{seal.filesChecked});
    j.Key("seconds").Number(seal.seconds);
    j.Key("cause").StringOrNull(seal.cause);
    j.EndObject();
}

const char* JsonNameOf(SealState state)
{
    switch (state) {
    case SealState::Unsealed: return "unsealed";
    case SealState::Verified: return "verified";
    case SealState::Unverified: return "unverified";
    case SealState::Broken: return "broken";
    }
    return "";
}

// The seal's text and manifest, its signature and expiry checked; nothing for an unsealed package
// (ESealBroken where the settings require a seal).
std::optional<SealCheck::ReadSeal> SealCheck::readSeal(const std::string& dir, SealReport& report) const
{
    std::error_code ec;
    // Whatever stands at the seal's place is taken for one (a FIFO or a folder is refused there).
    if (!std::filesystem::exists(std::filesystem::symlink_status(MapPath(dir + kSealFile), ec))) {
        if (policy_.requireSeal)
            throw ESealBroken(str::SealRequired);
        return std::nullopt;
    }
    ReadSeal seal;
    seal.text = boundedRead(dir + kSealFile, kLargestManifest);
    checkSignature(dir, seal.text, report);
    try {
        seal.manifest = ParseSealManifest(seal.text);
    } catch (const std::invalid_argument& e) {
        refuse(kSealFile, e.what());
    }
    if (seal.manifest.expires && TodaysSealDate() > *seal.manifest.expires)
        refuse(kSealFile, str::Format(str::SealWhatExpired, *seal.manifest.expires));
    return seal;
}

// Runs a check, its failure the report's broken state and cause.
template <typename Check>
void checkInto(SealReport& report, const Check& check)
{
    const auto started = std::chrono::steady_clock::now();
    report.checked = true;
    try {
        check();
    } catch (const EStagingFailed&) {
        throw;
    } catch (const ESealBroken& e) {
        report.state = SealState::Broken;
        report.cause = e.what();
    } catch (const EFileError& e) {
        report.state = SealState::Broken;
        report.cause = str::Format(str::SealBroken, kSealFile, e.what());
    }
    report.seconds = SecondsSince(started);
}

SealReport SealCheck::Check(const UpdatePackage& package, const SealProgress& progress)
{
    SealReport report;
    checkInto(report, [&] {
        const std::optional<ReadSeal> seal = readSeal(package.Folder(), report);
        if (!seal)
            return;
        uint64_t total = 0;
        const std::vector<Located> files = locate(package, seal->manifest, total);
        hashFiles(files, total, progress, report, nullptr);
        checkVersions(package, seal->manifest);
    });
    return report;
}

namespace {

// The packages this process has checked and copied, by their folder, each with the seal it was
// checked against: a second connect, Finish and a rehearsal's run use the same copy.
struct Staged {
    std::string manifestText;
    std::shared_ptr<StagingArea> area;
};
std::mutex stagedLock;
std::map<std::string, Staged> staged;

} // namespace

StagedPackage SealCheck::Stage(const std::string& dir, const SealProgress& progress)
{
    StagingArea::RemoveLeftovers();
    StagedPackage out;
    out.folder = dir; // an unsealed package runs where it lies, as it always has
    checkInto(out.report, [&] {
        if (const std::optional<ReadSeal> seal = readSeal(dir, out.report))
            out.folder = stageFiles(dir, *seal, progress, out.report);
    });
    return out;
}

std::string SealCheck::stageFiles(const std::string& dir, const ReadSeal& seal, const SealProgress& progress,
                                  SealReport& report)
{
    uint64_t total = 0;
    {
        // Checked and copied already in this process: the package is checked again where it lies
        // (a file unchanged since its hashing is not read again), and the copy serves.
        std::unique_lock lock(stagedLock);
        const auto known = staged.find(dir);
        if (known != staged.end() && known->second.manifestText == seal.text) {
            const std::string folder = known->second.area->Folder();
            lock.unlock();
            hashFiles(locate(UpdatePackage(dir), seal.manifest, total), total, progress, report, nullptr);
            return folder;
        }
    }
    const std::vector<Located> files = locate(UpdatePackage(dir), seal.manifest, total);
    auto area = std::make_shared<StagingArea>(total);
    hashFiles(files, total, progress, report, area.get());
    // From here on only the copy is read: the package model, its versions and its files.
    const UpdatePackage copy(area->Folder());
    locate(copy, seal.manifest, total);
    checkVersions(copy, seal.manifest);
    const std::string folder = area->Folder();
    const std::lock_guard lock(stagedLock);
    staged[dir] = {seal.text, std::move(area)};
    return folder;
}

// The trusted keys decide how strict this is. With none set, a missing or unparsable signature
// leaves the report Unverified; with at least one, both are refused, and so is a signature by a
// key that is not listed.
void SealCheck::checkSignature(const std::string& dir, const std::string& manifestText, SealReport& report) const
{
    report.state = SealState::Unverified;
    const bool signedSeal = FileExists(dir + kSealSignatureFile);
    if (!signedSeal && policy_.trustedKeys.empty())
        return;
    if (!signedSeal)
        refuse(kSealSignatureFile, str::SealWhatUnsigned);
    MinisignSignature signature;
    try {
        signature = ParseMinisignSignature(boundedRead(dir + kSealSignatureFile, kLargestSignature));
    } catch (const std::invalid_argument& e) {
        if (policy_.trustedKeys.empty())
            return; // nothing to check it with; the files still are
        refuse(kSealSignatureFile, e.what());
    }
    // Filled in before the key is looked up, so a report refused for an unknown key still names
    // it.
    report.keyId = KeyIdText(signature.keyId);
    report.trustedComment = signature.trustedComment;
    if (policy_.trustedKeys.empty())
        return;
    const auto key = std::find_if(policy_.trustedKeys.begin(), policy_.trustedKeys.end(),
                                  [&](const MinisignKey& k) { return k.id == signature.keyId; });
    if (key == policy_.trustedKeys.end())
        refuse(kSealSignatureFile, str::Format(str::SealWhatUnknownKey, report.keyId));
    switch (VerifyMinisign(*key, signature, manifestText)) {
    case SignatureCheck::ContentInvalid: refuse(kSealSignatureFile, str::SealWhatSignature);
    case SignatureCheck::CommentInvalid: refuse(kSealSignatureFile, str::SealWhatComment);
    case SignatureCheck::Valid: break;
    }
    // Speaks for the manifest text alone; the files are compared afterwards.
    report.state = SealState::Verified;
}

std::vector<SealCheck::Located> SealCheck::locate(const UpdatePackage& package, const SealManifest& manifest,
                                                  uint64_t& total)
{
    const std::string& dir = package.Folder();
    // Sizes and presence first, and what the seal leaves out: a file cut short is refused before a
    // gigabyte is read. A file listed twice is one file, and both lines must agree on it.
    std::map<std::string, const SealedFile*> sealed; // by path on disk
    std::vector<Located> files;
    total = 0;
    for (const SealedFile& file : manifest.files) {
        Located found{&file, MapPath(dir + file.path), {}};
        if (const auto [it, first] = sealed.try_emplace(found.disk, &file); !first) {
            if (it->second->sha256 != file.sha256 || it->second->size != file.size)
                refuse(file.path, str::SealWhatContent);
            continue;
        }
        if (!stateOf(found.disk, found.state))
            refuse(file.path, str::SealWhatMissing);
        if (static_cast<uint64_t>(found.state.size) != file.size)
            refuse(file.path,
                   str::Format(str::SealWhatSize, std::to_string(file.size), std::to_string(found.state.size)));
        files.push_back(std::move(found));
        total += file.size;
    }
    for (const std::string& used : FilesOfPackage(package))
        if (!sealed.count(used)) {
            const std::string inside = PathInPackage(used, dir);
            refuse(inside.empty() ? used : inside, str::SealWhatNotSealed);
        }
    return files;
}

void SealCheck::hashFiles(const std::vector<Located>& files, uint64_t total, const SealProgress& progress,
                          SealReport& report, const StagingArea* area)
{
    uint64_t done = 0;
    for (const Located& f : files) {
        const BytesRead onRead = [&](uint64_t read) {
            if (progress)
                progress(done + read, total);
        };
        std::string sha;
        if (area) {
            // The copy is made of the very bytes hashed: what the run reads later is what was checked.
            FileDescriptor copy = area->Create(f.file->path);
            bool written = true;
            sha = Sha256OfFile(f.disk, onRead, [&](const unsigned char* data, std::size_t size) {
                written = written && WriteAll(copy.get(), reinterpret_cast<const char*>(data), size);
            });
            if (!written || copy.close() != 0)
                throw EStagingFailed(str::Format(str::StagingUnusable, area->Folder(), std::strerror(errno)));
            remember(f.disk, f.state, sha);
        } else {
            sha = hashOf(f.disk, f.state, onRead);
        }
        if (sha != f.file->sha256)
            refuse(f.file->path, str::SealWhatContent);
        done += f.file->size;
        ++report.filesChecked;
    }
}

} // namespace rv
