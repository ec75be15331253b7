/*
 * Gives tests throwaway folders and Firebird databases, reached either locally or through the test
 * server. The first TestDatabase of a scheme builds a template from the fixture scripts; each one
 * then works on its own copy in its own folder, so changes in one test do not reach another. The
 * helpers exec, query and scalar each open a fresh connection through configure(), which decides
 * between the local file and the server, and setConfig and dump are built on them.
 */
#include "TestDatabase.h"

#include "db/Query.h"
#include "db/Transaction.h"
#include "import/ScriptSplitter.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace rv::test {

// mkdtemp replaces the X characters in the string itself, so pattern holds the real folder name
// afterwards.
TempDir::TempDir(const std::string& prefix)
{
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    ::chmod(path_.c_str(), 0777); // the server runs as its own user
}

TempDir::~TempDir()
{
    // The overload with an error code does not throw when removal fails, which matters in a
    // destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

// The name may contain subfolders, which are created as needed; an existing file is replaced.
void TempDir::write(const std::string& name, const std::string& content) const
{
    const fs::path p = fs::path(path_) / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
}

void TempDir::writePrivate(const std::string& name, const std::string& content) const
{
    write(name, content);
    fs::permissions(fs::path(path_) / name, fs::perms::owner_read | fs::perms::owner_write);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    // An empty file sets only the stream's fail bit here, so the result is an empty string and not
    // an exception.
    s << in.rdbuf();
    return s.str();
}

std::string FixturePath(const std::string& name)
{
    return std::string(RV_FIXTURES) + "/" + name;
}

// The environment is read once, at the first call; later changes have no effect in this process. A
// variable that is set but empty counts as unset and gives the fallback.
const TestServer& TestServer::get()
{
    static const TestServer server = [] {
        auto env = [](const char* name, const char* fallback) {
            const char* v = std::getenv(name);
            return std::string(v && *v ? v : fallback);
        };
        return TestServer{env("RV_TEST_SERVER", "localhost"), env("RV_TEST_USER", "RVTEST"),
                          env("RV_TEST_PASSWORD", "rvtest")};
    }();
    return server;
}

// The port is what follows the last slash of the host: "localhost/3051" gives 3051, plain
// "localhost" gives 3050. Text there that does not start with a number makes stoi throw.
int TestServer::port() const
{
    const std::size_t slash = host.rfind('/');
    return slash == std::string::npos ? 3050 : std::stoi(host.substr(slash + 1));
}

void RunFixtureScript(Connection& connection, const std::string& text)
{
    Transaction transaction(connection, Transaction::Kind::Data);
    for (const ScriptItem& item : SplitScript(text)) {
        if (item.kind != ScriptItem::Kind::Statement)
            continue;
        ExecSQL(connection, transaction, item.text);
        // Each statement is committed by itself, because a later one may use a table or procedure
        // that an earlier one defines.
        transaction.Commit();
    }
}

// The templates are created over a local connection without a user name, while server tests log in
// as the test user, who needs these rights. Routines inside packages are left out of the query, as
// rights are granted on the package as a whole.
void GrantAllToPublic(Connection& c)
{
    Query q(c);
    q.SetSQL("select trim(rdb$relation_name), 'ALL ON' from rdb$relations where rdb$system_flag = 0 "
             "union all select trim(rdb$procedure_name), 'EXECUTE ON PROCEDURE' from rdb$procedures "
             "where rdb$system_flag = 0 and rdb$package_name is null "
             "union all select trim(rdb$generator_name), 'USAGE ON GENERATOR' from rdb$generators "
             "where rdb$system_flag = 0 "
             "union all select trim(rdb$exception_name), 'USAGE ON EXCEPTION' from rdb$exceptions "
             "where rdb$system_flag = 0");
    q.Open();
    Transaction t(c, Transaction::Kind::Data);
    // Column 1 holds the right and column 0 the object, so a table T gives "GRANT ALL ON T TO
    // PUBLIC".
    for (const Row& row : q.Rows())
        ExecSQL(c, t, "GRANT " + row[1].asString() + " " + row[0].asString() + " TO PUBLIC");
    // Update scripts define objects: the server's test login may do so too.
    for (const char* kind : {"PROCEDURE", "TABLE", "VIEW", "GENERATOR", "EXCEPTION", "DOMAIN"})
        for (const std::string verb : {"CREATE ", "ALTER ANY ", "DROP ANY "})
            ExecSQL(c, t, "GRANT " + verb + kind + " TO PUBLIC");
    t.Commit();
}

namespace {

// One template database per scheme and process; tests copy it.
const std::string& templateFile(ConfigScheme scheme)
{
    // The lock is held during the whole build, so a second thread waits for the finished file. The
    // static folder removes the templates when the process ends.
    static std::mutex mutex;
    static std::map<ConfigScheme, std::string> files;
    static TempDir dir;
    std::lock_guard lock(mutex);
    auto it = files.find(scheme);
    if (it != files.end())
        return it->second;
    const std::string file = dir.file(scheme == ConfigScheme::ConfigTable ? "table.fdb" : "older.fdb");
    Connection::CreateDatabase(file, "", "", 4096, false); // no disk flush per commit: tests commit a lot
    try {
        Connection c;
        c.protocol = Protocol::cpLocal;
        c.Path = file;
        c.Connect();
        RunFixtureScript(c, ReadFile(FixturePath("schema.sql")));
        if (scheme == ConfigScheme::ConfigTable)
            RunFixtureScript(c, ReadFile(FixturePath("config_table.sql")));
        GrantAllToPublic(c);
    } catch (...) {
        // With an error code, a failed removal cannot replace the exception that is about to be
        // rethrown.
        std::error_code ec;
        fs::remove(file, ec); // the next test builds it anew instead of failing on the leftover
        throw;
    }
    // A file is remembered only after every step has succeeded, so a failed build is tried again
    // at the next call.
    return files.emplace(scheme, file).first->second;
}

} // namespace

// The order matters: the copy must exist and be writable by the server's own user before exec()
// connects to it. Both schemes start with entry 10100 set to 27, stored as text in SYS_CONFIG and
// as a number in CFG_VALUES.
TestDatabase::TestDatabase(ConfigScheme scheme, bool onServer) : onServer_(onServer)
{
    file_ = dir_.file("rv.fdb");
    // A local database's folder is sticky, as a folder others may write should be: nobody removes
    // or replaces another's file there (a rehearsal refuses to put its copy in an open folder). The
    // server's folder stays open: it replaces files of the test's user when it restores.
    if (!onServer)
        ::chmod(dir_.path().c_str(), 01777);
    fs::copy_file(templateFile(scheme), file_);
    ::chmod(file_.c_str(), 0666);
    if (scheme == ConfigScheme::ConfigTable)
        exec("INSERT INTO SYS_CONFIG (CFG_ID, CFG_VALUE) VALUES (10100, '27')");
    else
        exec("INSERT INTO CFG_VALUES (ID, INTVAL) VALUES (10100, 27)");
}

TestDatabase::~TestDatabase() = default;

void TestDatabase::configure(Connection& c) const
{
    if (onServer_) {
        const auto& server = TestServer::get();
        c.protocol = Protocol::cpTCP_IP;
        c.Server = server.host;
        c.Username = server.user;
        c.Password = server.password;
    } else {
        c.protocol = Protocol::cpLocal;
        c.Server.clear();
    }
    c.Path = file_;
}

std::unique_ptr<Connection> TestDatabase::open() const
{
    auto c = std::make_unique<Connection>();
    configure(*c);
    c->Connect();
    return c;
}

// The change is committed before the return, so connections opened afterwards see it; if the
// statement throws, the commit is not reached.
void TestDatabase::exec(const std::string& sql) const
{
    auto c = open();
    Transaction t(*c, Transaction::Kind::Data);
    ExecSQL(*c, t, sql);
    t.Commit();
}

std::vector<Row> TestDatabase::query(const std::string& sql) const
{
    auto c = open();
    Query q(*c);
    q.SetSQL(sql);
    q.Open();
    return q.Rows();
}

int64_t TestDatabase::scalar(const std::string& sql) const
{
    // The temporary connection lives until the end of the full expression, so it outlasts the call
    // that uses it.
    return ScalarOf(*open(), sql);
}

// Each call reads in a new transaction and ends it by rollback, leaving nothing open on the
// caller's connection. NULL counts as 0, but a result without rows throws.
int64_t ScalarOf(Connection& connection, const std::string& sql)
{
    Transaction look(connection, Transaction::Kind::Data);
    Query q(connection, &look);
    q.SetSQL(sql);
    q.Open();
    const std::vector<Row> rows = q.Rows();
    look.Rollback();
    if (rows.empty() || rows[0].empty())
        throw std::runtime_error("no value: " + sql);
    return rows[0][0].isNull() ? 0 : rows[0][0].i;
}

// The scheme is found by looking for the SYS_CONFIG table. In the older scheme "83" is stored as
// number 83 and text '83', while "abc" or an empty value gets NULL as its number.
void TestDatabase::setConfig(int id, const std::string& value) const
{
    const auto hasTable = scalar("select count(*) from rdb$relations where rdb$relation_name = 'SYS_CONFIG'");
    if (hasTable)
        exec("UPDATE OR INSERT INTO SYS_CONFIG (CFG_ID, CFG_VALUE) VALUES (" + std::to_string(id) + ", '" + value
             + "') MATCHING (CFG_ID)");
    else
        exec("UPDATE OR INSERT INTO CFG_VALUES (ID, INTVAL, STRVAL) VALUES (" + std::to_string(id) + ", "
             + (value.find_first_not_of("-0123456789") == std::string::npos && !value.empty() ? value : "NULL") + ", '"
             + value + "') MATCHING (ID)");
}

// Makes table contents comparable as text: a row with 1 and NULL becomes "1|<null>|" under its
// "[table]" heading.
std::string TestDatabase::dump(const std::vector<std::string>& tables) const
{
    std::string out;
    for (const auto& table : tables) {
        out += "[" + table + "]\n";
        std::vector<std::string> lines;
        for (const Row& row : query("SELECT * FROM " + table)) {
            std::string line;
            for (const Value& v : row)
                line += (v.isNull() ? std::string("<null>") : v.asString()) + "|";
            lines.push_back(line);
        }
        // A SELECT without ORDER BY promises no order, so sorting keeps equal contents equal in
        // the dump.
        std::sort(lines.begin(), lines.end());
        for (const auto& line : lines)
            out += line + "\n";
    }
    return out;
}

} // namespace rv::test
