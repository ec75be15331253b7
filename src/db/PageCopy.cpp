#include "db/PageCopy.h"

#include "db/IBErrors.h"
#include "db/Query.h"
#include "db/Services.h"
#include "db/Transaction.h"
#include "support/FileHandle.h"
#include "support/ResourceStrings.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace rv {

namespace {

// The lock is ended however the copy ends. It is recorded before it is taken and the record
// cleared once it has ended: a kill in between leaves the record, and the next start ends the lock.
class BackupLock {
public:
    BackupLock(Connection& database, const std::function<void(bool)>& record) : database_(database), record_(record)
    {
        if (record_)
            record_(true);
        try {
            AlterDatabase(database_, "BEGIN BACKUP");
        } catch (const std::exception& e) {
            if (record_)
                record_(false);
            throw EPageCopyRefused(ErrorText(e));
        }
    }
    ~BackupLock()
    {
        try {
            AlterDatabase(database_, "END BACKUP");
            if (record_)
                record_(false);
        } catch (...) {
            // a lost connection: the engine keeps the lock until an END BACKUP, and the record
            // stays for the next start to end it
        }
    }
    BackupLock(const BackupLock&) = delete;
    BackupLock& operator=(const BackupLock&) = delete;

private:
    Connection& database_;
    const std::function<void(bool)>& record_;
};

[[noreturn]] void fail(const std::string& what)
{
    throw Exception(what + ": " + std::strerror(errno));
}

// Runs the fix-up of the copy: the engine's own tool, named and given its arguments without a shell.
void fixUp(const std::string& target)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        fail("pipe");
    FileDescriptor readEnd(pipeFds[0]), writeEnd(pipeFds[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both ends of the pipe close on exec; the child keeps only these duplicates, so its messages
    // and errors arrive in one stream.
    posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), STDERR_FILENO);
    std::vector<std::string> args{"nbackup", "-F", target};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, "nbackup", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its own write end, or the read loop below would never see the end of
    // the output.
    writeEnd.reset();
    if (spawned != 0) {
        // posix_spawnp returns its error instead of setting errno, which is where fail() looks.
        errno = spawned;
        fail(str::PageCopyNoFixUp);
    }
    std::string output;
    char buffer[512];
    // Output is drained before waitpid: a child blocked on a full pipe would never exit. An
    // interrupted read is tried again.
    for (ssize_t n; (n = ::read(readEnd.get(), buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR);)
        if (n > 0)
            output.append(buffer, static_cast<std::size_t>(n));
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw Exception(str::Format(str::PageCopyFixUpFailed, target, output));
}

// One piece of the file: the kernel copies between the files (a clone where the file system has
// one), or a read and a write where it cannot. 0 at the end.
ssize_t copyPiece(int in, int out, const std::string& source, const std::string& target)
{
    for (;;) {
        // Null offsets make the kernel use and advance both descriptors' own positions, so the
        // read and write below continue exactly where the last piece ended.
        ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 64 << 20, 0);
        const bool byHand = n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL);
        if (byHand) {
            char buffer[1 << 16];
            n = ::read(in, buffer, sizeof buffer);
            if (n > 0 && !WriteAll(out, buffer, static_cast<std::size_t>(n)))
                fail(target);
        }
        if (n >= 0)
            return n;
        if (errno != EINTR)
            fail(byHand ? source : target);
    }
}

// The engine's tool that fixes a copy up, found where the system finds programs.
bool haveFixUpTool()
{
    const char* path = std::getenv("PATH");
    std::string folders = path && *path ? path : "/usr/bin:/bin";
    // With "/usr/bin:/bin" the colon is at 8, giving "/usr/bin"; start becomes 9, the missing
    // colon is capped to the size 13, giving "/bin"; start 14 ends the loop.
    for (std::size_t start = 0; start <= folders.size();) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = folders.substr(start, end - start);
        if (!folder.empty() && ::access((folder + "/nbackup").c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

PageCopyTimes CopyDatabasePages(Connection& database, const std::string& source, const std::string& target,
                                const std::function<void()>& created, const std::function<bool()>& keepGoing,
                                bool sameOwner, const std::function<void(bool)>& lockRecord)
{
    if (!haveFixUpTool())
        throw EPageCopyRefused(str::PageCopyNoFixUp); // before anything is made
    PageCopyTimes times;
    auto started = std::chrono::steady_clock::now();
    {
        const BackupLock lock(database, lockRecord);
        FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
        if (!in.valid())
            throw EPageCopyRefused(source + ": " + std::strerror(errno)); // the engine's file, out of reach
        FileDescriptor out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!out.valid())
            fail(target);
        created();
        struct stat st {};
        if (sameOwner
            && (::fstat(in.get(), &st) != 0 || ::fchown(out.get(), st.st_uid, st.st_gid) != 0
                || ::fchmod(out.get(), st.st_mode & 0666) != 0))
            fail(target);
        for (;;) {
            if (!keepGoing())
                throw EServiceCancelled(str::RestoreCancelled);
            const ssize_t n = copyPiece(in.get(), out.get(), source, target);
            if (n == 0)
                break;
            times.bytes += n;
        }
        if (::fsync(out.get()) != 0)
            fail(target);
    }
    times.copySeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    started = std::chrono::steady_clock::now();
    fixUp(target);
    times.fixSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return times;
}

} // namespace rv
