#pragma once
#include "ProgramRunner.h"
#include "WizardHarness.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rv::test {

// The program run unattended on a package and a fresh database at the given data version
// (edition P), as a local file or on the loopback server. `settings` is more of the settings
// file, which the server's login goes into as well.
struct Unattended {
    std::unique_ptr<TestPackage> package;
    TestDatabase db;
    explicit Unattended(std::unique_ptr<TestPackage> p, bool onServer = false, int dataVersion = 80,
                        const std::string& settings = {})
        : package(std::move(p)), db(ConfigScheme::ConfigTable, onServer)
    {
        db.setConfig(10102, std::to_string(dataVersion));
        db.setConfig(10001, "P");
        std::string conf = settings;
        if (onServer)
            conf += "[Login]\nUserName=" + TestServer::get().user + "\nPassword=" + TestServer::get().password + "\n";
        if (!conf.empty())
            package->writePrivate("rvimport.conf", conf);
    }
    std::vector<std::string> args() const
    {
        std::vector<std::string> a{"--unattended", "--confirm-backup", "--confirm-no-users", "--package",
                                   package->folder()};
        if (db.onServer())
            a.insert(a.end(), {"--server", TestServer::get().host});
        a.insert(a.end(), {"--database", db.file()});
        // The settings are never read from the package's folder: they are named.
        if (std::filesystem::exists(package->path("rvimport.conf")))
            a.insert(a.end(), {"--settings", package->path("rvimport.conf")});
        return a;
    }
    // The same target and package for --check, which takes no confirmations.
    std::vector<std::string> checkArgs() const
    {
        std::vector<std::string> a = args();
        a[0] = "--check";
        a.erase(a.begin() + 1, a.begin() + 3);
        return a;
    }
    ProgramResult run(const std::function<void(int, const std::string&)>& during = {}) const
    {
        return RunProgram(args(), during);
    }
    ProgramResult run(const std::vector<std::string>& more) const
    {
        std::vector<std::string> a = args();
        a.insert(a.end(), more.begin(), more.end());
        return RunProgram(a);
    }
    // The login and target options of the other commands (--restore) for this database.
    std::vector<std::string> target(const std::string& file) const
    {
        if (!db.onServer())
            return {"--database", file};
        return {"--server", TestServer::get().host, "--database", file, "--settings", package->path("rvimport.conf")};
    }
    int64_t dataVersion() const
    {
        return db.scalar("select cast(cfg_value as integer) from sys_config where cfg_id = 10102");
    }
};

} // namespace rv::test
