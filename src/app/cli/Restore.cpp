#include "app/cli/Restore.h"

#include "support/FileHandle.h"

#include "app/wizard/TerminationSignals.h"
#include "app/cli/Unattended.h"
#include "db/CfgFunc.h"
#include "db/IBErrors.h"
#include "db/RunGuard.h"
#include "db/Services.h"
#include "install/Settings.h"
#include "support/PathMap.h"
#include "support/RunLog.h"
#include "support/VersionInfo.h"
#include "support/ResourceStrings.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>

namespace fs = std::filesystem;

namespace rv {

namespace {

struct RestoreOptions {
    std::string backupFile;
    std::optional<std::string> database;
    std::optional<std::string> server;
    std::string settingsFile;
    bool replace = false;
};

RestoreOptions parse(const std::vector<std::string>& args)
{
    RestoreOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&] { return TakeOptionValue(args, i); };
        if (a == "--restore")
            o.backupFile = value();
        else if (a == "--database")
            o.database = value();
        else if (a == "--server")
            o.server = value();
        else if (a == "--settings")
            o.settingsFile = value();
        else if (a == "--replace")
            o.replace = true;
        else
            throw std::invalid_argument(str::Format(str::UnknownOption, a));
    }
    if (!o.database && !o.server)
        throw std::invalid_argument(str::RestoreNeedsDatabase);
    return o;
}

// A file read for the service.
class BackupReader {
public:
    explicit BackupReader(const std::string& file) : f_(std::fopen(file.c_str(), "rb"))
    {
        if (!f_)
            throw std::runtime_error(file + ": " + std::strerror(errno));
    }
    std::size_t read(char* data, std::size_t size)
    {
        const std::size_t n = std::fread(data, 1, size, f_.get());
        if (n < size && std::ferror(f_.get()))
            throw std::runtime_error(std::strerror(errno));
        return n;
    }

private:
    FilePtr f_;
};

// A local database that another program has open cannot be replaced: the embedded engine refuses
// to open it then. A damaged database can be replaced, so only the refusal to lock counts.
bool inUse(Connection& target)
{
    try {
        target.Connect();
        return false;
    } catch (const EIB_ISCError& e) {
        return !EmbeddedInUseText(e, target).empty();
    }
}

int32_t dataVersionOf(Connection& connection)
{
    TrvConfig config;
    config.SetDatabase(&connection);
    return config.ReadInteger(configid::kDataVersion, 10);
}

// Who holds the database's run guard; nothing when no run does, or when there is no database to
// hold (not there yet, or damaged: then a restore may replace it).
std::optional<RunHolder> guardHolder(Connection& target)
{
    std::optional<RunHolder> holder;
    try {
        target.Connect();
        holder = RunGuard(target).Probe();
    } catch (const std::exception&) {
    }
    target.Disconnect();
    return holder;
}

// What a server database is after a restore that failed once the service had begun: the old one
// (the service stopped before it dropped it), half a database, or none.
std::string stateAfterFailedRestore(Connection& target)
{
    const std::string name = target.ConnectionString();
    try {
        target.Connect();
    } catch (const EIB_ISCError& e) {
        if (e.Has(isc::shutdown))
            return str::Format(str::RestoreLeftHalf, name, str::HalfShutdown);
        return str::Format(str::RestoreLeftNothing, name, ErrorText(e));
    } catch (const std::exception& e) {
        return str::Format(str::RestoreLeftNothing, name, e.what());
    }
    std::string state;
    try {
        if (target.ShutdownMode() != 0) {
            state = str::Format(str::RestoreLeftHalf, name, str::HalfShutdown);
        } else {
            TrvConfig config;
            config.SetDatabase(&target);
            const int32_t version = config.ReadInteger(configid::kDataVersion, -1);
            state = version < 0 ? str::Format(str::RestoreLeftHalf, name, str::HalfNoConfiguration)
                                : str::Format(str::RestoreOldUnchanged, name, std::to_string(version));
        }
    } catch (const std::exception& e) {
        state = str::Format(str::RestoreLeftHalf, name, ErrorText(e));
    }
    target.Disconnect();
    return state;
}

} // namespace

bool IsRestore(const std::vector<std::string>& args)
{
    for (const auto& a : args)
        if (a == "--restore")
            return true;
    return false;
}

int RunRestore(const std::vector<std::string>& args, const std::string& programDir, std::FILE* out, std::FILE* err,
               TerminationSignals& signals)
{
    RestoreOptions o;
    WizardSettings settings;
    try {
        o = parse(args);
        settings = LoadSettings(o.settingsFile, programDir + "/");
    } catch (const std::exception& e) {
        std::fprintf(err, "%s\n\n%s", e.what(), str::UnattendedUsage);
        return kExitUsage;
    }

    RunLog log;
    log.Open(!settings.LogFile.empty() ? settings.LogFile : RunLog::DefaultFile(), err);
    if (!log.Warning().empty())
        std::fprintf(err, "%s\n", log.Warning().c_str());
    // What the person reads is what the log keeps.
    auto say = [&](std::FILE* to, const std::string& text) {
        std::fprintf(to, "%s\n", text.c_str());
        log.Write(text);
    };
    const int status = [&]() -> int {
        Connection target;
        ApplyConnectionSettings(target, settings);
        target.SetTarget(TargetOf(o.server, o.database));
        const bool local = target.protocol == Protocol::cpLocal;
        const std::string database = ServiceDatabaseName(target);
        log.Write(RunLog::StartLine(TvlVersionInfo().FileVersion, str::ModeRestore,
                                    str::Format(str::LogRestoreSubject, o.backupFile, target.ConnectionString())));
        say(out, str::Format(str::RestoreRunning, o.backupFile, target.ConnectionString()));
        std::fflush(out);

        // A run at work on the database keeps it: nothing is dropped under it.
        if (!local) {
            if (const std::optional<RunHolder> holder = guardHolder(target)) {
                say(err, RunGuardHeldText(*holder));
                return kExitRunGuard;
            }
        }

        // A local database is restored beside its place and takes it only when the restore is whole,
        // so that a failed restore leaves the database as it was. On a server the service replaces the
        // database itself: once it has begun, a stop would leave half a database, so it is not stopped.
        const std::string restoreInto = local ? database + ".restoring" : database;
        bool started = false, stopDeferred = false;
        try {
            if (local && FileExists(database) && !o.replace)
                throw std::runtime_error(str::Format(str::RestoreTargetExists, database));
            if (local) {
                std::error_code ec;
                fs::remove(restoreInto, ec);
            }
            BackupReader backup(o.backupFile);
            ServiceManager services(LoginOf(target));
            if (signals.Take())
                throw EServiceCancelled(str::RestoreCancelledBeforeStart);
            if (!local) {
                say(out, str::RestoreNoCancel);
                std::fflush(out);
            }
            started = true;
            services.Restore(
                restoreInto, [&](char* data, std::size_t size) { return backup.read(data, size); },
                o.replace && !local, [&] {
                    if (!signals.Take())
                        return true;
                    if (local)
                        return false;
                    stopDeferred = true;
                    return true;
                });
            if (local) {
                if (FileExists(database) && inUse(target))
                    throw std::runtime_error(str::Format(str::RestoreTargetInUse, database));
                fs::rename(restoreInto, database); // while we hold the old one, no one else opens it
                target.Disconnect();
            }
            target.Connect();
            const int32_t version = dataVersionOf(target);
            target.Disconnect();
            if (stopDeferred)
                say(out, str::RestoreCancelTooLate);
            say(out, str::Format(str::RestoreDone, target.ConnectionString(), std::to_string(version)));
            return 0;
        } catch (const std::exception& e) {
            if (local) {
                std::error_code ec;
                fs::remove(restoreInto, ec); // a part of a restore is no database
            }
            if (dynamic_cast<const EServiceCancelled*>(&e)) {
                say(err, e.what());
                return kExitCancelled;
            }
            if (!local && std::string(e.what()).find("in use") != std::string::npos) {
                // The service met another connection before it changed anything.
                if (const std::optional<RunHolder> holder = guardHolder(target)) {
                    say(err, RunGuardHeldText(*holder));
                    return kExitRunGuard;
                }
                say(err, str::Format(str::RestoreFailed, str::Format(str::RestoreTargetInUse, database)));
                return kExitBackupFailed;
            }
            std::string text = str::Format(str::RestoreFailed, ErrorText(e));
            if (!local && started)
                text += "\n" + stateAfterFailedRestore(target);
            say(err, text);
            return kExitBackupFailed;
        }
    }();
    log.Write(str::Format(str::LogRestoreEnd, std::to_string(status)));
    return status;
}

} // namespace rv
