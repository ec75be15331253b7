#pragma once
#include "db/Connection.h"
#include "db/Value.h"

#include <memory>
#include <string>
#include <vector>

namespace rv::test {

// A folder of its own under /tmp, removed with everything in it.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "rvtest");
    ~TempDir();
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& content) const;
    // A file only its owner may read (mode 0600), as a settings file with a password must be.
    void writePrivate(const std::string& name, const std::string& content) const;

private:
    std::string path_;
};

enum class ConfigScheme {
    ConfigTable,
    Older
};

// The loopback server of the client/server tests (RV_TEST_SERVER, RV_TEST_USER, RV_TEST_PASSWORD).
// The host may carry its port ("localhost/3051"); 3050 is the engine's own.
struct TestServer {
    std::string host, user, password;
    static const TestServer& get();
    int port() const;
};

// A fresh database made from the fixture schema, as a local file (embedded engine) or on the
// loopback server. Every test gets its own copy of a database built once per process.
class TestDatabase {
public:
    explicit TestDatabase(ConfigScheme scheme = ConfigScheme::ConfigTable, bool onServer = false);
    ~TestDatabase();

    const std::string& file() const { return file_; }
    bool onServer() const { return onServer_; }
    // Sets protocol, server, path and login of a connection to this database.
    void configure(Connection& connection) const;
    std::unique_ptr<Connection> open() const;

    void exec(const std::string& sql) const; // committed at once
    std::vector<Row> query(const std::string& sql) const;
    int64_t scalar(const std::string& sql) const;
    // Stores a configuration value in whichever scheme the database has.
    void setConfig(int id, const std::string& value) const;
    // A text dump of the tables a package writes, for comparing two databases.
    std::string dump(const std::vector<std::string>& tables) const;

private:
    TempDir dir_;
    std::string file_;
    bool onServer_;
};

// The import log without the run guard's rows, whose holder names the connection of the last run:
// what two runs that did the same work have alike.
inline constexpr const char* kImportLogWork = "(SELECT * FROM IMPORT_LOG WHERE FILE_ID NOT IN (-6, -7))";

// The single value of a query, read through the given connection in a transaction of its own (so
// that it sees what others committed since the last look); null reads as 0.
int64_t ScalarOf(Connection& connection, const std::string& sql);
// Runs a script of the fixtures folder statement by statement, committing each.
void RunFixtureScript(Connection& connection, const std::string& text);
// Lets every user use every object, so that the embedded engine and the server login both may.
void GrantAllToPublic(Connection& connection);
std::string ReadFile(const std::string& path);
std::string FixturePath(const std::string& name);

} // namespace rv::test
