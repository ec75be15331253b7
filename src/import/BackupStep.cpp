#include "import/BackupStep.h"

#include "support/FileHandle.h"
#include "support/Text.h"

#include "db/IBErrors.h"
#include "db/ImportLog.h"
#include "db/Services.h"
#include "support/LocalTime.h"
#include "support/ResourceStrings.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace rv {

namespace {

constexpr const char* kSuffix = ".fbk";

[[noreturn]] void throwErrno(const std::string& what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

// A file written in full or not at all: the backup goes to "<name>.part" and gets its name only
// once every byte is on disk, so that no cut backup ever looks like one.
class PartFile {
public:
    explicit PartFile(std::string file) : file_(std::move(file)), part_(file_ + ".part")
    {
        fd_.reset(::open(part_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0640));
        if (!fd_.valid())
            throwErrno(part_);
    }
    ~PartFile()
    {
        fd_.reset();
        if (!done_)
            ::unlink(part_.c_str());
    }
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    void write(const char* data, std::size_t size)
    {
        if (!WriteAll(fd_.get(), data, size))
            throwErrno(part_);
        written_ += static_cast<int64_t>(size);
    }
    void commit()
    {
        if (::fsync(fd_.get()) != 0)
            throwErrno(part_);
        if (fd_.close() != 0)
            throwErrno(part_);
        if (::rename(part_.c_str(), file_.c_str()) != 0)
            throwErrno(file_);
        done_ = true;
        const FileDescriptor dir(::open(fs::path(file_).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir.valid())
            ::fsync(dir.get()); // the new name itself survives a power loss
    }
    int64_t written() const { return written_; }

private:
    std::string file_, part_;
    FileDescriptor fd_;
    bool done_ = false;
    int64_t written_ = 0;
};

std::string timeStamp()
{
    return FormatLocalTime("%Y%m%d-%H%M%S");
}

// "<database>-<version>-YYYYMMDD-HHMMSS.fbk": the part after the version sorts by time.
bool isBackupOf(const std::string& fileName, const std::string& database, std::string& stamp)
{
    const std::string prefix = database + "-";
    constexpr std::size_t kStamp = 15; // YYYYMMDD-HHMMSS
    const std::size_t suffix = std::strlen(kSuffix);
    if (fileName.size() < prefix.size() + kStamp + suffix + 2 || fileName.rfind(prefix, 0) != 0
        || fileName.compare(fileName.size() - suffix, suffix, kSuffix) != 0)
        return false;
    const std::string middle = fileName.substr(prefix.size(), fileName.size() - prefix.size() - suffix);
    const std::size_t dash = middle.find('-');
    if (dash == 0 || dash == std::string::npos || middle.size() - dash - 1 != kStamp)
        return false;
    auto digits = [](const std::string& s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    stamp = middle.substr(dash + 1);
    return digits(middle.substr(0, dash)) && digits(stamp.substr(0, 8)) && stamp[8] == '-' && digits(stamp.substr(9));
}

} // namespace

BackupStep::BackupStep(ImportSession& session, RunPort& port) : session_(session), port_(port)
{
}

std::string BackupStep::databaseName() const
{
    // The last part of the file name or alias, without its extension, in characters safe in any
    // file name.
    std::string name = ServiceDatabaseName(session_.Database());
    const std::size_t cut = name.find_last_of("/\\:");
    if (cut != std::string::npos)
        name.erase(0, cut + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    for (char& c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            c = '_';
    return name.empty() ? std::string("db") : name;
}

std::string BackupStep::fileNameFor(int32_t dataVersion) const
{
    return (fs::path(Settings.Folder)
            / (databaseName() + "-" + std::to_string(dataVersion) + "-" + timeStamp() + kSuffix))
        .string();
}

bool BackupStep::BackUpBeforeFirstChange()
{
    file_.clear();
    failed_ = false;
    if (Settings.Folder.empty())
        return true;
    ImportLog log(session_.Database());
    if (log.Get(importlog::kReconcileVersion, importlog::kBackupMade) != 0)
        return true; // an unfinished update resumes: its first run made the backup
    const int32_t dataVersion = session_.CurDataVersion();
    const std::string file = fileNameFor(dataVersion);
    port_.ShowText(Control::lblImportVers, str::BackupRunning);
    port_.ShowText(Control::lblImportInfo, file);
    port_.ShowProgress(Control::SingleStep, 0);
    port_.ProcessEvents();
    const auto start = std::chrono::steady_clock::now();
    port_.Report(StepEvent{"backup", "started", file});
    try {
        std::error_code ec;
        fs::create_directories(Settings.Folder, ec); // a folder that cannot be made fails below, named
        writeBackup(file);
    } catch (const EServiceCancelled&) {
        if (port_.State() == TImportState::isImporting)
            port_.SetState(TImportState::isCancelled);
        port_.Report(StepEvent{"backup", "cancelled", file, SecondsSince(start)});
        return false;
    } catch (const std::exception& e) {
        const bool cancelled = port_.State() != TImportState::isImporting;
        port_.Report(StepEvent{"backup", cancelled ? "cancelled" : "failed", file, SecondsSince(start)});
        if (cancelled)
            return false; // cancelled while the service was asked: the cancel is the outcome
        failed_ = true;
        port_.SetCause(str::Format(str::BackupFailed, file, ErrorText(e)));
        port_.SetState(TImportState::isFailed);
        return false;
    }
    file_ = file;
    std::error_code ec;
    const double took = SecondsSince(start);
    const auto bytes = fs::file_size(file, ec);
    port_.Report(StepEvent{"backup", "ended", file, took, ec ? -1 : static_cast<int64_t>(bytes)});
    port_.Log(str::Format(str::LogBackup, file, std::to_string(ec ? 0 : bytes), FixedPoint(took, 1)));
    log.Set(importlog::kReconcileVersion, importlog::kBackupMade, 1);
    port_.ShowProgress(Control::SingleStep, 100);
    return true;
}

void BackupStep::writeBackup(const std::string& file)
{
    const double expected = static_cast<double>(DatabaseBytes(session_.Database()));
    PartFile out(file);
    ServiceManager services(LoginOf(session_.Database()));
    int shown = -1;
    services.Backup(
        ServiceDatabaseName(session_.Database()),
        [&](const char* data, std::size_t size) {
            out.write(data, size);
            // The backup holds no index and no free space: it ends below the database's size.
            const int percent = std::min(ProgressPercent(expected, static_cast<double>(out.written())), 99);
            if (percent != shown)
                port_.ShowProgress(Control::SingleStep, shown = percent);
        },
        [&] {
            port_.ProcessEvents();
            return port_.State() == TImportState::isImporting;
        });
    out.commit();
}

void BackupStep::UpdateFinished()
{
    try {
        // Cleared even when backups have been switched off since: a mark left behind would keep
        // every later update from making its backup.
        ImportLog log(session_.Database());
        if (log.Get(importlog::kReconcileVersion, importlog::kBackupMade) != 0)
            log.Set(importlog::kReconcileVersion, importlog::kBackupMade, 0);
        if (!Settings.Folder.empty())
            removeOlderBackups();
    } catch (const std::exception& e) {
        const auto* isc = dynamic_cast<const EIB_ISCError*>(&e);
        if (isc && isc->ERRCODE == isc::prcnotdef)
            return; // a database without an import log has no mark either
        // The update itself is done; what is left is that the next update makes no backup of its
        // own (the mark stays), which the person learns of.
        port_.Warn(ErrorText(e));
    }
}

void BackupStep::removeOlderBackups() const
{
    if (Settings.Keep <= 0)
        return;
    std::vector<std::pair<std::string, fs::path>> backups; // time stamp, file
    std::error_code ec;
    const std::string database = databaseName();
    for (const fs::directory_entry& entry : fs::directory_iterator(Settings.Folder, ec)) {
        std::string stamp;
        if (entry.is_regular_file(ec) && isBackupOf(entry.path().filename().string(), database, stamp))
            backups.emplace_back(stamp, entry.path());
    }
    if (backups.size() <= static_cast<std::size_t>(Settings.Keep))
        return;
    std::sort(backups.begin(), backups.end());
    for (std::size_t i = 0; i + static_cast<std::size_t>(Settings.Keep) < backups.size(); ++i)
        if (backups[i].second.string() != file_)
            fs::remove(backups[i].second, ec); // what cannot be removed stays; the update is done
}

} // namespace rv
