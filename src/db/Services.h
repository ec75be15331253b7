#pragma once
#include "db/Connection.h"
#include "db/FbHandle.h"
#include "support/Errors.h"
#include <firebird/Interface.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace rv {

// Who talks to the engine's service manager: the embedded engine for a local database, the
// server's service manager over TCP/IP otherwise. The password is never printed or logged.
struct ServiceLogin {
    Protocol protocol = Protocol::cpLocal;
    std::string server;
    std::string user;
    std::string password;
    int connectTimeout = 0; // seconds; 0: the client's own default
    std::string wireCrypt; // as Connection::WireCrypt
};

// The login of a connection, and the database's name as its service manager knows it (the local
// file, or the path or alias on the server).
ServiceLogin LoginOf(const Connection& connection);
std::string ServiceDatabaseName(const Connection& connection);

// The size of the database's file in bytes (allocated pages times page size), as its engine reports
// it: the measure of a backup's progress.
int64_t DatabaseBytes(Connection& connection);

// Backup and restore through the engine's service manager. Both stream the backup through this
// process (the server sends it to us and takes it from us), so the backup file always lives where
// the program runs, whatever the protocol.
class ServiceManager {
public:
    // Receives a piece of the backup; throws to stop.
    using Sink = std::function<void(const char* data, std::size_t size)>;
    // Fills at most `size` bytes and returns how many; 0 at the end of the backup.
    using Source = std::function<std::size_t(char* data, std::size_t size)>;
    // Asked at least once a second while the service works: false cancels it.
    using KeepGoing = std::function<bool()>;

    explicit ServiceManager(const ServiceLogin& login);
    ~ServiceManager();
    ServiceManager(const ServiceManager&) = delete;
    ServiceManager& operator=(const ServiceManager&) = delete;

    // Backs the database up into sink. A cancel raises EServiceCancelled. collectGarbage false: the
    // backup only reads, and leaves the database's old record versions to its own users.
    void Backup(const std::string& database, const Sink& sink, const KeepGoing& keepGoing, bool collectGarbage = true);
    // Restores a backup read from source into the database. replace: an existing database is
    // overwritten (the engine refuses one that is in use); otherwise the database must not exist.
    void Restore(const std::string& database, const Source& source, bool replace, const KeepGoing& keepGoing);

    // Brings a database that a restore left shut down back online, so that it can be opened.
    void BringOnline(const std::string& database);

private:
    void start(const std::vector<unsigned char>& request);
    ServiceLogin login_;
    fb::Handle<Firebird::IService> service_;
};

// A backup or restore stopped on request; nothing of it counts.
class EServiceCancelled : public Exception {
public:
    using Exception::Exception;
};

} // namespace rv
