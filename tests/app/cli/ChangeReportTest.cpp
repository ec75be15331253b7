// What an update changed: the rehearsal's report of its copy and the unattended run's report of
// its own database, row by row against known changes.
#include "JsonOutput.h"
#include "UnattendedSetup.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <csignal>
#include <filesystem>
#include <unistd.h>
#include <fstream>

namespace rv {
namespace {

using namespace test;
namespace fs = std::filesystem;

std::vector<std::string> rehearse(const Unattended& u, std::vector<std::string> more)
{
    std::vector<std::string> a = u.args();
    a[0] = "--rehearse";
    a.erase(a.begin() + 1, a.begin() + 3);
    a.insert(a.end(), more.begin(), more.end());
    return a;
}

// The example package, whose version 83 changes two tables of its own in known ways: one with a
// primary key, one without (its rows told apart as a whole).
std::unique_ptr<Unattended> knownChanges(bool onServer)
{
    auto u = std::make_unique<Unattended>(TestPackage::Example(), onServer);
    u->db.exec("CREATE TABLE KNOWN_PK (ID INTEGER NOT NULL PRIMARY KEY, V VARCHAR(10))");
    u->db.exec("CREATE TABLE NO_KEY (X INTEGER, Y VARCHAR(10))");
    u->db.exec("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 10) DO BEGIN "
               "INSERT INTO KNOWN_PK VALUES (:I, 'alt'); I = I + 1; END END");
    u->db.exec("CREATE TABLE OLD_T (A INTEGER)");
    u->db.exec("INSERT INTO OLD_T VALUES (1)");
    u->db.exec("INSERT INTO OLD_T VALUES (2)");
    u->db.exec("INSERT INTO OLD_T VALUES (3)");
    u->db.exec("INSERT INTO NO_KEY VALUES (1, 'a')");
    u->db.exec("INSERT INTO NO_KEY VALUES (2, 'b')");
    u->db.exec("INSERT INTO NO_KEY VALUES (2, 'b')");
    u->db.exec("INSERT INTO NO_KEY VALUES (3, 'c')");
    u->package->write("DV83/update.sql",
                      "INSERT INTO KNOWN_PK VALUES (11, 'neu');\n"
                      "INSERT INTO KNOWN_PK VALUES (12, 'neu');\n"
                      "INSERT INTO KNOWN_PK VALUES (13, 'neu');\n"
                      "UPDATE KNOWN_PK SET V = 'anders' WHERE ID IN (1, 2);\n"
                      "UPDATE KNOWN_PK SET V = 'alt' WHERE ID = 3;\n" // the same value: no change
                      "DELETE FROM KNOWN_PK WHERE ID = 10;\n"
                      "INSERT INTO NO_KEY VALUES (4, 'd');\n"
                      "INSERT INTO NO_KEY VALUES (2, 'b');\n"
                      "DELETE FROM NO_KEY WHERE X = 3;\n"
                      "UPDATE NO_KEY SET Y = 'z' WHERE X = 1;\n"
                      "CREATE TABLE NEW_T (A INTEGER NOT NULL PRIMARY KEY);\n" // a table only after
                      "INSERT INTO NEW_T VALUES (1);\n"
                      "INSERT INTO NEW_T VALUES (2);\n"
                      "DROP TABLE OLD_T;\n"); // and one only before
    return u;
}

// The changes object without its time, which two readings never share.
QJsonObject withoutTime(QJsonObject changes)
{
    changes.remove("seconds");
    return changes;
}

QJsonObject tableIn(const QJsonObject& changes, const QString& name)
{
    for (const QJsonValue& t : changes["tables"].toArray())
        if (t.toObject()["table"].toString() == name)
            return t.toObject();
    return {};
}

class ChangeReport : public ::testing::TestWithParam<bool> {};

TEST_P(ChangeReport, TheRehearsalSaysWhatTheUpdateChangesAndTheRunAgrees)
{
    const auto u = knownChanges(GetParam());
    TempDir own("rvchanges"); // the event stream's file wants a folder of the user's own
    fs::permissions(own.path(), fs::perms::owner_all);
    const fs::path events = fs::path(own.path()) / "events.jsonl";
    const auto r = RunProgram(rehearse(*u, {"--json", "--events", events.string()}));
    ASSERT_EQ(r.status, 0) << r.output;
    const QJsonObject changes = JsonOf(r.output)["changes"].toObject();
    EXPECT_EQ(changes["dataVersionBefore"].toInt(), 80);
    EXPECT_EQ(changes["dataVersionAfter"].toInt(), 83);
    struct Expected {
        const char* table;
        bool byKey;
        int added, changed, removed;
    };
    for (const Expected& e : {Expected{"KNOWN_PK", true, 3, 2, 1}, Expected{"NO_KEY", false, 3, 0, 2},
                              Expected{"HERSTELLER", true, 803, 0, 0}, Expected{"NEW_T", true, 2, 0, 0},
                              Expected{"OLD_T", false, 0, 0, 3}}) {
        SCOPED_TRACE(e.table);
        const QJsonObject t = tableIn(changes, e.table);
        EXPECT_EQ(t["byKey"].toBool(), e.byKey);
        EXPECT_EQ(t["added"].toInt(), e.added);
        EXPECT_EQ(t["changed"].toInt(), e.changed);
        EXPECT_EQ(t["removed"].toInt(), e.removed);
    }
    // The most rows changed first.
    int64_t previous = INT64_MAX;
    for (const QJsonValue& v : changes["tables"].toArray()) {
        const QJsonObject t = v.toObject();
        const int64_t total = t["added"].toInteger() + t["changed"].toInteger() + t["removed"].toInteger();
        EXPECT_LE(total, previous) << t["table"].toString().toStdString();
        previous = total;
    }
    const QJsonArray scripts = changes["scripts"].toArray();
    ASSERT_EQ(scripts.size(), 1);
    EXPECT_EQ(scripts[0].toObject()["version"].toInt(), 83);
    EXPECT_EQ(scripts[0].toObject()["statements"].toInt(), 14);
    // The console's table names the tables too, and the event stream carries the same object.
    EXPECT_NE(r.output.find("KNOWN_PK"), std::string::npos);
    std::ifstream in(events);
    QJsonObject event;
    for (std::string line; std::getline(in, line);)
        if (line.find("\"event\":\"changes\"") != std::string::npos)
            event = JsonOf(line)["changes"].toObject();
    EXPECT_EQ(withoutTime(event), withoutTime(changes));

    // The real run on the database the rehearsal copied reports the same changes of its own.
    std::vector<std::string> run = u->args();
    run.insert(run.end(), {"--report-changes", "--json"});
    const auto real = RunProgram(run);
    ASSERT_EQ(real.status, 0) << real.output;
    EXPECT_EQ(withoutTime(JsonOf(real.output)["changes"].toObject()), withoutTime(changes)) << real.output << "\n"
                                                                                            << r.output;
    EXPECT_EQ(u->db.scalar("select count(*) from known_pk"), 12);
}

INSTANTIATE_TEST_SUITE_P(Protocols, ChangeReport, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Server" : "Embedded"; });

// A report that cannot be made (a table whose rows cannot be read) is a warning; the rehearsal's
// status is the update's, and a run without --report-changes reads no table.
TEST(ChangeReportFailure, IsAWarningNeverAFailedRehearsal)
{
    Unattended u(TestPackage::Example());
    u.db.exec("CREATE TABLE UNREADABLE (X INTEGER, Y COMPUTED BY (1 / X))");
    u.db.exec("INSERT INTO UNREADABLE (X) VALUES (0)");
    const auto r = RunProgram(rehearse(u, {"--json"}));
    EXPECT_EQ(r.status, 0) << r.output;
    const QJsonObject j = JsonOf(r.output);
    EXPECT_TRUE(j["changes"].isNull()) << r.output;
    EXPECT_NE(r.output.find("Die Übersicht der Änderungen konnte nicht erstellt werden"), std::string::npos)
        << r.output;
    std::vector<std::string> run = u.args();
    run.push_back("--json");
    const auto real = RunProgram(run);
    EXPECT_EQ(real.status, 0) << real.output;
    EXPECT_TRUE(JsonOf(real.output)["changes"].isNull());
    EXPECT_EQ(real.output.find("Übersicht der Änderungen"), std::string::npos) << real.output;
}

// A termination signal while the tables are read before the update: the run ends there, and the
// update never begins.
TEST(ChangeReportFailure, ASignalWhileTheTablesAreReadEndsTheRunBeforeAnyChange)
{
    Unattended u(TestPackage::Example());
    u.db.exec("CREATE TABLE FILLER (ID INTEGER NOT NULL PRIMARY KEY, TXT VARCHAR(60))");
    u.db.exec("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 1500000) DO BEGIN "
              "INSERT INTO FILLER VALUES (:I, LPAD(:I, 60, 'x')); I = I + 1; END END");
    std::vector<std::string> run = u.args();
    run.push_back("--report-changes");
    bool sent = false;
    const auto r = RunProgram(run, [&](int pid, const std::string& out) {
        if (!sent && out.find("Aktuelle Datenversion") != std::string::npos) {
            ::usleep(150000);
            ::kill(pid, SIGTERM);
            sent = true;
        }
    });
    ASSERT_TRUE(sent);
    EXPECT_EQ(r.status, 9) << r.output;
    EXPECT_NE(r.output.find("während die Tabellen vor dem Update gelesen wurden"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Import der Version"), std::string::npos) << r.output;
    EXPECT_EQ(u.dataVersion(), 80);
}

} // namespace
} // namespace rv
