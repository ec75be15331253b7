#pragma once
#include "db/FbHandle.h"
#include <firebird/Interface.h>

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace rv {

class Transaction;

enum class Protocol { cpLocal, cpTCP_IP };

// Something that holds handles of a connection and must let go of them before it closes.
class ConnectionClient {
public:
    virtual void connectionClosing() = 0;

protected:
    ~ConnectionClient() = default;
};

// The one database connection. Local connections open the file through the embedded engine;
// client/server connections go to Server over TCP/IP. The after-connect handler runs inside
// Connect, and an error it raises leaves Connect (the connection stays open).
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
    std::function<void(Connection&)> AfterConnect;

    void Connect();
    // Rolls back every transaction still open; never commits behind the caller's back.
    void Disconnect();
    bool Connected() const { return static_cast<bool>(attachment_); }
    // What the client library is handed: "Server:Path", or the local file.
    std::string ConnectionString() const;

    Firebird::IAttachment* attachment() const; // EIB_ConnectionError when not connected
    Transaction& DefaultTransaction() { return *default_; }
    int dialect() const { return SQLDialect; }

    // Safe from another thread: stops the statement running on this connection, which fails with
    // isc::cancelled (a termination signal). Raised while no statement runs, the cancel would fail
    // the next call: the cancel path clears it with ClearCancel before its own commit.
    void CancelRunningStatement() noexcept;
    void ClearCancel() noexcept;

    void addClient(ConnectionClient* client) { clients_.insert(client); }
    void removeClient(ConnectionClient* client) { clients_.erase(client); }

    // Creates a database file (tests and the demo; the wizard itself never creates one).
    // forcedWrites false: the engine leaves writing the pages to disk to the system (test
    // databases, which need not outlive a power loss).
    static void CreateDatabase(const std::string& connectionString, const std::string& user,
                               const std::string& password, int pageSize = 4096, bool forcedWrites = true);

private:
    fb::Handle<Firebird::IAttachment> attachment_;
    mutable std::mutex attachmentMutex_; // the attachment as another thread's cancel sees it
    std::unique_ptr<Transaction> default_;
    std::set<ConnectionClient*> clients_;
};

} // namespace rv
