// What a link to the server can do to a run: a server that never answers, a link that stalls or is
// cut, a closed terminal, a server that insists on encryption. The run ends within seconds with
// what is true, and the next run finishes the work.
#include "Forwarder.h"
#include "JsonOutput.h"
#include "ProgramRunner.h"
#include "UnattendedSetup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

namespace rv {
namespace {

using namespace test;
using Clock = std::chrono::steady_clock;

constexpr int kLines = 120000; // crosses two commits (50000, 100000)

// The unattended run on the server, its connection through the forwarder; `conf` is more of the
// settings.
struct LinkSetup {
    Unattended u;
    Forwarder forwarder;
    explicit LinkSetup(const std::string& conf = {}, int lines = kLines)
        : u(TestPackage::Manufacturers(lines), true, 80, conf)
    {
    }
    std::vector<std::string> args() const
    {
        std::vector<std::string> a = u.args();
        for (std::size_t i = 0; i + 1 < a.size(); ++i)
            if (a[i] == "--server")
                a[i + 1] = forwarder.server();
        return a;
    }
    void expectEveryLineOnce() const
    {
        EXPECT_EQ(u.db.scalar("select count(*) from hersteller"), kLines);
        EXPECT_EQ(u.db.scalar("select min(herst_id) from hersteller"), 1);
        EXPECT_EQ(u.db.scalar("select max(herst_id) from hersteller"), kLines);
        EXPECT_EQ(u.dataVersion(), 90);
    }
};

std::string runLog()
{
    std::ifstream in(TestRunLog());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Link, AServerThatNeverAnswersIsATimeOutNamedAsSuch)
{
    LinkSetup s("[Database]\nConnectTimeout=2\n");
    s.forwarder.set(Forwarder::Mode::Silent);
    const auto started = Clock::now();
    const auto r = RunProgram(s.args());
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(15));
    EXPECT_EQ(r.status, 3) << r.output;
    EXPECT_NE(r.output.find("Zeitüberschreitung beim Verbinden (ConnectTimeout = 2 s)"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("rejected"), std::string::npos) << r.output;
}

// A termination signal ends the run within 10 s whatever the link does, with the final text and
// the end line in the log: while connecting to a server that never answers, while the link stalls
// in the middle of a file, and right when the first commit has landed on the server (before or
// after its import-log mark); after the forwarder has closed both sides, the next run finishes.
TEST(Link, ASignalEndsTheRunWithinTenSecondsWhateverTheLinkDoes)
{
    enum class Stall {
        Never,
        AtOutput,
        AtCommit
    };
    struct Case {
        const char* name;
        int signal;
        Stall stall;
        const char* output = nullptr; // Stall::AtOutput: the progress line to stall at
    };
    for (const Case& c : {Case{"connecting", SIGTERM, Stall::Never}, Case{"mid-file", SIGTERM, Stall::AtOutput, "18%"},
                          Case{"terminal closed", SIGHUP, Stall::AtOutput, "36%"},
                          Case{"at the first commit", SIGTERM, Stall::AtCommit}}) {
        SCOPED_TRACE(c.name);
        LinkSetup s;
        if (c.stall == Stall::Never)
            s.forwarder.set(Forwarder::Mode::Silent);
        auto look = s.u.db.open(); // the test's own view of what the server has committed
        Clock::time_point signalled{};
        const Clock::time_point started = Clock::now();
        std::vector<std::string> args = s.args();
        args.push_back("--json"); // a monitor gets its object on every way out, a signal while connecting too
        const auto r = RunProgram(args, [&](int pid, const std::string& out) {
            if (signalled != Clock::time_point{})
                return;
            bool now = false;
            switch (c.stall) {
            case Stall::Never: // the connect to a silent server prints nothing: a second on, it waits in it
                now = Clock::now() - started > std::chrono::seconds(1);
                break;
            case Stall::AtOutput: now = out.find(c.output) != std::string::npos; break;
            case Stall::AtCommit: now = ScalarOf(*look, "select count(*) from hersteller") >= 50000; break;
            }
            if (!now)
                return;
            if (c.stall != Stall::Never)
                s.forwarder.set(Forwarder::Mode::Stalled);
            ::kill(pid, c.signal);
            signalled = Clock::now();
        });
        ASSERT_NE(signalled, Clock::time_point{}) << r.output;
        EXPECT_LT(Clock::now() - signalled, std::chrono::seconds(10));
        EXPECT_EQ(r.status, 9) << r.output;
        EXPECT_NE(r.output.find("== Abbruch"), std::string::npos) << r.output;
        EXPECT_NE(runLog().rfind("Ende: isCancelled"), std::string::npos);
        const QJsonObject j = JsonOf(r.output);
        EXPECT_EQ(j["status"].toInt(), 9) << r.output;
        EXPECT_EQ(j["state"].toString(), "isCancelled") << r.output;
        if (c.stall == Stall::Never) {
            EXPECT_NE(j["cause"].toString().toStdString().find("während des Verbindens"), std::string::npos);
        }
        if (c.stall == Stall::AtOutput) { // a cancel does not cross a stalled link: the connection was aborted
            EXPECT_NE(runLog().rfind("Die Verbindung wurde nach dem Signal getrennt"), std::string::npos);
        }

        s.forwarder.cut();
        s.forwarder.restore();
        const auto next = RunProgram(s.args());
        EXPECT_EQ(next.status, 0) << next.output;
        s.expectEveryLineOnce();
    }
}

// A link cut while the update script runs a long statement: the cause names the script and the
// statement; the next run carries the script out.
TEST(Link, ACutInsideTheScriptNamesTheScriptAndTheStatement)
{
    LinkSetup s({}, 10);
    s.u.package->write("V90/update.sql",
                       "SET TERM ^ ;\n"
                       "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN\n"
                       "  WHILE (I < 30000000) DO I = I + 1;\n"
                       "END^\n"
                       "SET TERM ; ^\n"
                       "UPDATE HERSTELLER SET BEZEICHNUNG = 'Skript' WHERE HERST_ID = 1;\n");
    bool cut = false;
    const auto r = RunProgram(s.args(), [&](int, const std::string&) {
        if (!cut
            && s.u.db.scalar("select count(*) from mon$statements where mon$state = 1 and "
                             "mon$attachment_id <> current_connection and mon$sql_text containing 'WHILE (I <'")
                > 0) {
            s.forwarder.cut();
            cut = true;
        }
    });
    ASSERT_TRUE(cut) << r.output;
    EXPECT_EQ(r.status, 12) << r.output;
    EXPECT_NE(r.output.find("Die Verbindung zur Datenbank ist abgerissen: " + s.u.package->path("V90/update.sql")
                            + ", Anweisung 1 (Zeile 2): EXECUTE BLOCK"),
              std::string::npos)
        << r.output;
    s.forwarder.restore();
    const auto next = RunProgram(s.args());
    EXPECT_EQ(next.status, 0) << next.output;
    EXPECT_EQ(s.u.db.scalar("select count(*) from hersteller where bezeichnung = 'Skript'"), 1);
}

TEST(Link, TheEncryptionIsLoggedAndARefusedSettingNamed)
{
    {
        LinkSetup s({}, 10);
        const auto r = s.u.run();
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_NE(runLog().find("Verbindung: Verschlüsselung ja, Anmeldung Srp"), std::string::npos) << runLog();
        EXPECT_EQ(r.output.find("Warnung"), std::string::npos) << r.output;
    }
    {
        // The test server requires encryption.
        LinkSetup s("[Database]\nWireCrypt=Disabled\n", 10);
        const auto r = s.u.run();
        EXPECT_EQ(r.status, 3) << r.output;
        EXPECT_NE(r.output.find("[Database] WireCrypt = Disabled"), std::string::npos) << r.output;
        EXPECT_EQ(s.u.dataVersion(), 80);
    }
    {
        LinkSetup s("[Database]\nWireCrypt=Sometimes\n", 10);
        const auto r = s.u.run();
        EXPECT_EQ(r.status, 2) << r.output;
        EXPECT_NE(r.output.find("[Database] WireCrypt = Sometimes ist kein gültiger Wert"), std::string::npos)
            << r.output;
    }
}

} // namespace
} // namespace rv
