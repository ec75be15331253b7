/*
 * Restores a database from a backup file on the command line. Arguments and settings describe a
 * target connection, the service manager pulls the backup through a reader, and a last connect
 * reads the data version for the closing message. A local target is built in a side file and
 * renamed into place, while a server target is restored under its own name. Usage errors,
 * cancellation and failures end in different exit codes.
 */
#include "app/Restore.h"

#include "app/TerminationSignals.h"
#include "app/Unattended.h"
#include "db/CfgFunc.h"
#include "db/IBErrors.h"
#include "db/Services.h"
#include "install/Settings.h"
#include "support/PathMap.h"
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

// An unknown option, or neither --database nor --server, throws std::invalid_argument, which
// RunRestore answers with the usage text.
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
    // When the open fails the constructor throws, so the destructor does not run and fclose never
    // gets a null pointer.
    explicit BackupReader(const std::string& file) : f_(std::fopen(file.c_str(), "rb"))
    {
        if (!f_)
            throw std::runtime_error(file + ": " + std::strerror(errno));
    }
    ~BackupReader() { std::fclose(f_); }
    BackupReader(const BackupReader&) = delete;
    BackupReader& operator=(const BackupReader&) = delete;
    std::size_t read(char* data, std::size_t size)
    {
        // fread returns fewer bytes than asked both at the end of the file and on a read error.
        // Only ferror tells them apart; without it a failed read would pass for the end of the
        // backup.
        const std::size_t n = std::fread(data, 1, size, f_);
        if (n < size && std::ferror(f_))
            throw std::runtime_error(std::strerror(errno));
        return n;
    }

private:
    std::FILE* f_;
};

// A local database that another program has open cannot be replaced: the embedded engine refuses
// to open it then. A damaged database can be replaced, so only the refusal to lock counts.
bool inUse(Connection& target)
{
    // On success the connection stays open: RunRestore renames the new file into place while it
    // still holds the old one, and disconnects afterwards.
    try {
        target.Connect();
        return false;
    } catch (const EIB_ISCError& e) {
        return e.ERRCODE == isc::io_error && !e.ErrorMessage.empty()
            && e.ErrorMessage.front().find("\"lock\"") != std::string::npos;
    }
}

int32_t dataVersionOf(Connection& connection)
{
    TrvConfig config;
    config.SetDatabase(&connection);
    return config.ReadInteger(10102, 10);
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

    Connection target;
    target.Username = settings.UserName;
    target.Password = settings.Password;
    target.ConnectTimeout = settings.ConnectTimeout;
    target.WireCrypt = settings.WireCrypt;
    // Without --server the target is local, and parse has made sure that --database is then given.
    // The fallback "rv" below therefore serves a server target only.
    target.protocol = o.server ? Protocol::cpTCP_IP : Protocol::cpLocal;
    target.Server = o.server.value_or("");
    target.Path = o.database.value_or("rv");
    const bool local = target.protocol == Protocol::cpLocal;
    const std::string database = ServiceDatabaseName(target);
    std::fprintf(out, "%s\n", str::Format(str::RestoreRunning, o.backupFile, target.ConnectionString()).c_str());
    std::fflush(out);

    // A local database is restored beside its place and takes it only when the restore is whole,
    // so that a failed restore leaves the database as it was.
    const std::string restoreInto = local ? database + ".restoring" : database;
    try {
        // Checked before the restore starts, so that a forgotten --replace costs no long run.
        if (local && FileExists(database) && !o.replace)
            throw std::runtime_error(str::Format(str::RestoreTargetExists, database));
        if (local) {
            // Clears a side file left by an interrupted restore; a failed removal is not reported
            // here.
            std::error_code ec;
            fs::remove(restoreInto, ec);
        }
        BackupReader backup(o.backupFile);
        ServiceManager services(LoginOf(target));
        // The replace flag reaches the service for a server target only: a local restore writes to
        // the side file, and the rename below replaces the old database. The last callback returns
        // false once a termination signal has been taken, which asks the service to stop.
        services.Restore(
            restoreInto, [&](char* data, std::size_t size) { return backup.read(data, size); },
            o.replace && !local, [&] { return !signals.Take(); });
        if (local) {
            if (FileExists(database) && inUse(target))
                throw std::runtime_error(str::Format(str::RestoreTargetInUse, database));
            fs::rename(restoreInto, database); // while we hold the old one, no one else opens it
            target.Disconnect();
        }
        // The restore counts as done only when the database opens under its final name and its
        // data version can be read.
        target.Connect();
        const int32_t version = dataVersionOf(target);
        target.Disconnect();
        std::fprintf(out, "%s\n", str::Format(str::RestoreDone, target.ConnectionString(), std::to_string(version)).c_str());
        return 0;
    } catch (const std::exception& e) {
        if (local) {
            std::error_code ec;
            fs::remove(restoreInto, ec); // a part of a restore is no database
        }
        // A cancelled restore arrives here as an exception too; it is told apart by type, so that
        // its text goes out without the failure wording and it gets its own exit code.
        const bool cancelled = dynamic_cast<const EServiceCancelled*>(&e) != nullptr;
        std::fprintf(err, "%s\n", cancelled ? e.what() : str::Format(str::RestoreFailed, e.what()).c_str());
        return cancelled ? kExitCancelled : kExitBackupFailed;
    }
}

} // namespace rv
