#pragma once
#include "db/FbHandle.h"
#include "support/Errors.h"
#include <firebird/Interface.h>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace rv {

class Transaction;

enum class Protocol {
    cpLocal,
    cpTCP_IP
};

// Where a connection goes: a local file through the embedded engine, or a path (or alias) on a
// server over TCP/IP. One value, so that every place that names a database names all of it.
struct ConnectionTarget {
    Protocol protocol = Protocol::cpLocal;
    std::string server; // empty for a local file
    std::string path;
    static ConnectionTarget Local(std::string file) { return {Protocol::cpLocal, {}, std::move(file)}; }
    static ConnectionTarget Remote(std::string host, std::string path)
    {
        return {Protocol::cpTCP_IP, std::move(host), std::move(path)};
    }
};

// Something that holds handles of a connection and must let go of them before it closes.
class Connection;
class ConnectionClient {
public:
    virtual void connectionClosing() = 0;

protected:
    ~ConnectionClient() = default;
    // From the client's start to its end: the connection tells it before it closes.
    void enlist(Connection& connection);
    void leave(Connection& connection);
};

// The one database connection. Local connections open the file through the embedded engine;
// client/server connections go to Server over TCP/IP. The after-connect handler runs inside
// Connect, and an error it raises leaves Connect (the connection stays open).
// A client/server link: whether it is encrypted and how the login was checked.
struct WireState {
    bool encrypted = false;
    std::string authMethod;
};

// What the person must hear of a link: the data cross it unencrypted (`wireCrypt` is the setting
// asked for), or the password was checked by the legacy login, which sends it open. Empty for a
// sound link.
std::vector<std::string> WireWarnings(const WireState& wire, const std::string& wireCrypt);

class PreparedStatement;

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    std::string Username;
    std::string Password; // never printed, logged or shown
    Protocol protocol = Protocol::cpTCP_IP;
    std::string Server;
    std::string Path = "rv";
    int PageSize = 4096;
    std::string CharSet = "ISO8859_1";
    int SQLDialect = 1;
    int LockTimeout = 60; // seconds a statement waits for a row another connection holds
    // Client/server only: seconds a connect may take before it gives up (0: the client's own
    // default), and the wire encryption asked for ("Required", "Enabled", "Disabled"; empty: the
    // client's own setting).
    int ConnectTimeout = 30;
    std::string WireCrypt;
    std::function<void(Connection&)> AfterConnect;

    void SetTarget(const ConnectionTarget& target)
    {
        protocol = target.protocol;
        Server = target.server;
        Path = target.path;
    }
    ConnectionTarget Target() const { return {protocol, Server, Path}; }

    void Connect();
    // Rolls back every transaction still open; never commits behind the caller's back.
    void Disconnect();
    bool Connected() const { return static_cast<bool>(attachment_); }
    // Deletes the connected database and ends the connection (a scratch copy): the engine refuses
    // while another connection has it open, and the connection then stays.
    void Drop();
    // What the client library is handed: "Server:Path", or the local file.
    std::string ConnectionString() const;

    Firebird::IAttachment* attachment() const; // EIB_ConnectionError when not connected
    Transaction& DefaultTransaction() { return *default_; }

    // Safe from another thread: stops the statement running on this connection, which fails with
    // isc::cancelled (a termination signal). Raised while no statement runs, the cancel would fail
    // the next call: the cancel path clears it with ClearCancel before its own commit.
    void CancelRunningStatement() noexcept;
    void ClearCancel() noexcept;
    // Safe from another thread: closes the link to the server under whatever call waits on it
    // (a stalled network does not carry a cancel). The call fails with a lost connection.
    void AbortConnection() noexcept;
    // Another thread: runs `f` while the client library attaches (before the connection stands,
    // not while AfterConnect works on it) and returns true; the attach cannot return before `f`
    // has. false, without running it, at any other time.
    template <typename F>
    bool WhileAttaching(F&& f)
    {
        const std::lock_guard lock(attachingMutex_);
        if (!attaching_)
            return false;
        f();
        return true;
    }

    // Creates a database file (tests and the demo; the wizard itself never creates one).
    // forcedWrites false: the engine leaves writing the pages to disk to the system (test
    // databases, which need not outlive a power loss).
    static void CreateDatabase(const std::string& connectionString, const std::string& user,
                               const std::string& password, int pageSize = 4096, bool forcedWrites = true);

private:
    friend class ConnectionClient;
    friend class CatalogueQueries; // keeps its statements, prepared once, until the connection ends
    void addClient(ConnectionClient* client) { clients_.insert(client); }
    void removeClient(ConnectionClient* client) { clients_.erase(client); }
    void attach(const std::string& target, bool remote);
    void cancel(std::initializer_list<int> options) noexcept;

    fb::Handle<Firebird::IAttachment> attachment_;
    mutable std::mutex attachmentMutex_; // the attachment as another thread's cancel sees it
    std::unique_ptr<Transaction> default_;
    std::set<ConnectionClient*> clients_;
    mutable std::mutex attachingMutex_;
    bool attaching_ = false;
    // The catalogue's statements by their text (see CatalogueQueries); unprepared with the connection's end.
    std::map<std::string, std::unique_ptr<PreparedStatement>> catalogue_;
};

// Whether the client library is attaching the connection right now (another thread may ask).
inline bool Attaching(Connection& connection)
{
    return connection.WhileAttaching([] {});
}

// A connect that failed for a reason of the wizard's own settings, named in the message: it gave up
// after ConnectTimeout (the client itself reports that as a rejected connection), or the server
// and WireCrypt do not agree on the encryption.
class EConnectFailed : public Exception {
public:
    using Exception::Exception;
};

// The database is shut down (a restore that did not end, or an administrator's shutdown).
class EDatabaseShutDown : public EConnectFailed {
public:
    using EConnectFailed::EConnectFailed;
};

// The engine's backup state of the connected database (MON$BACKUP_STATE): 0 normal, otherwise locked
// by BEGIN BACKUP or nbackup -L, every change going into the delta file beside the database.
int BackupStateOf(Connection& connection);
// ALTER DATABASE `what` (BEGIN BACKUP, END BACKUP), in a transaction of its own.
void AlterDatabase(Connection& connection, const std::string& what);
// The database's shutdown mode as the engine reports it: 0 online, otherwise shut down (a restore
// that did not end leaves its database so).
int ShutdownModeOf(Connection& connection);
// After a client/server connect: whether the link is encrypted and how the login was checked.
WireState WireStateOf(Connection& connection);
// The name under which the connected database knows itself: its file on the server, whatever alias
// led to it.
std::string OwnNameOf(Connection& connection);

} // namespace rv
