// A monitor follows a run through --events: every line a complete JSON object with its time, from
// the start to the end, whose result is the object --json prints; whatever way the run ends.
#include "Forwarder.h"
#include "JsonOutput.h"
#include "ProgramRunner.h"
#include "UnattendedSetup.h"
#include "db/RunGuard.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

namespace rv {
namespace {

using namespace test;
namespace fs = std::filesystem;

// A folder of the user's own, as the event stream's file wants it (a TempDir is open to the
// server's user too).
struct OwnFolder : TempDir {
    OwnFolder() : TempDir("rvevents") { fs::permissions(path(), fs::perms::owner_all); }
};

// Every line of the stream, parsed; a line that is no object with "event" and an RFC 3339 "time"
// fails the test.
std::vector<QJsonObject> eventsOf(const std::string& file)
{
    const std::regex time(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d$)");
    std::ifstream in(file);
    std::vector<QJsonObject> events;
    for (std::string line; std::getline(in, line);) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line;
        EXPECT_TRUE(doc.isObject()) << line;
        const QJsonObject e = doc.object();
        EXPECT_FALSE(e["event"].toString().isEmpty()) << line;
        EXPECT_TRUE(std::regex_match(e["time"].toString().toStdString(), time)) << line;
        events.push_back(e);
    }
    return events;
}

std::vector<std::string> kindsOf(const std::vector<QJsonObject>& events)
{
    std::vector<std::string> kinds;
    for (const QJsonObject& e : events)
        kinds.push_back(e["event"].toString().toStdString());
    return kinds;
}

// The stream's frame: one start first, one end last with --json's object, every file and version
// that began also ended, in order, and progress at most once a second.
void expectWholeStream(const std::vector<QJsonObject>& events, const ProgramResult& r)
{
    ASSERT_GE(events.size(), 2u) << r.output;
    const std::vector<std::string> kinds = kindsOf(events);
    EXPECT_EQ(kinds.front(), "start");
    EXPECT_EQ(kinds.back(), "end");
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "start"), 1);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "end"), 1);
    EXPECT_EQ(events.back()["result"].toObject(), JsonOf(r.output)) << r.output;
    EXPECT_EQ(events.back()["result"].toObject()["status"].toInt(), r.status);
    std::string openVersion, openFile;
    QString lastProgress;
    for (const QJsonObject& e : events) {
        const std::string kind = e["event"].toString().toStdString();
        const std::string version = std::to_string(e["version"].toInt());
        if (kind == "versionStart") {
            EXPECT_EQ(openVersion, "");
            openVersion = version;
        } else if (kind == "versionEnd") {
            EXPECT_EQ(openVersion, version);
            EXPECT_EQ(openFile, "");
            openVersion.clear();
        } else if (kind == "fileStart") {
            EXPECT_EQ(openVersion, version);
            openFile = e["file"].toString().toStdString();
        } else if (kind == "fileEnd") {
            EXPECT_EQ(openFile, e["file"].toString().toStdString());
            openFile.clear();
        } else if (kind == "progress") {
            EXPECT_EQ(openFile, e["file"].toString().toStdString());
            EXPECT_LE(e["line"].toInteger(), e["lines"].toInteger());
            // Seconds apart: the times' second part (ss.mmm) differs by at least one second.
            if (!lastProgress.isEmpty())
                EXPECT_NE(lastProgress.left(19), e["time"].toString().left(19));
            lastProgress = e["time"].toString();
        }
    }
    EXPECT_EQ(openVersion, "");
    EXPECT_EQ(openFile, "");
}

const QJsonObject* firstOf(const std::vector<QJsonObject>& events, const char* kind)
{
    for (const QJsonObject& e : events)
        if (e["event"].toString() == kind)
            return &e;
    return nullptr;
}

TEST(Events, ASuccessfulRunFromStartToEnd)
{
    Unattended u(TestPackage::Example());
    OwnFolder place;
    const std::string file = place.file("run.jsonl");
    const auto r = u.run({"--json", "--events", file, "--backup", place.file("backup")});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::vector<QJsonObject> events = eventsOf(file);
    expectWholeStream(events, r);
    const QJsonObject& start = events.front();
    EXPECT_EQ(start["mode"].toString(), "unattended");
    EXPECT_EQ(start["database"].toString().toStdString(), u.db.file());
    EXPECT_EQ(start["package"].toString().toStdString(), u.package->folder());
    EXPECT_EQ(start["dataVersion"].toInt(), 80);
    EXPECT_EQ(start["pending"].toArray(), QJsonArray({81, 82, 83}));
    const std::vector<std::string> kinds = kindsOf(events);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "versionEnd"), 3);
    // The backup's steps come before the first version.
    const QJsonObject* backup = firstOf(events, "step");
    ASSERT_NE(backup, nullptr);
    EXPECT_EQ((*backup)["step"].toString(), "backup");
    EXPECT_EQ((*backup)["phase"].toString(), "started");
    EXPECT_LT(std::find(kinds.begin(), kinds.end(), "step"), std::find(kinds.begin(), kinds.end(), "versionStart"));
    for (const QJsonObject& e : events)
        if (e["event"] == "versionEnd")
            EXPECT_EQ(e["result"].toString(), "applied");
        else if (e["event"] == "fileEnd")
            EXPECT_EQ(e["result"].toString(), "loaded");

    // "-": the same stream on the error output, beside the person's text.
    Unattended again(TestPackage::Example());
    const auto onErr = again.run({"--events", "-", "--quiet"});
    EXPECT_EQ(onErr.status, 0) << onErr.output;
    EXPECT_EQ(onErr.output.rfind("{\"event\":\"start\"", 0), 0u) << onErr.output;
    EXPECT_NE(onErr.output.find("{\"event\":\"end\""), std::string::npos) << onErr.output;
}

// The ends that are not a success: a data line that fails, a termination signal in the middle of
// a file, a database whose guard another run holds, a connection that is cut while the run loads.
TEST(Events, EveryOtherEndClosesTheStreamToo)
{
    struct Case {
        const char* name;
        bool onServer;
        int status;
        std::string fileResult; // of the last file, "" when none began
    };
    for (const Case& c : {Case{"failing line", false, 11, "failed"}, Case{"SIGTERM mid-file", false, 9, "cancelled"},
                          Case{"guard held", true, 13, ""}, Case{"connection cut", true, 11, "failed"}}) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        auto package = name == "failing line" ? TestPackage::Example() : TestPackage::Manufacturers(150000);
        if (name == "failing line") {
            std::string bad = ManufacturerLines(1, 800);
            bad.replace(399 * 48, 6, "    -5"); // line 400: a key the procedure refuses
            package->write("DV82/HERST.TXT", bad);
        }
        Unattended u(std::move(package), c.onServer);
        Forwarder forwarder;
        std::vector<std::string> args = u.args();
        if (name == "connection cut")
            std::replace(args.begin(), args.end(), TestServer::get().host, forwarder.server());
        std::unique_ptr<Connection> other;
        std::optional<RunGuard> guard;
        if (name == "guard held") {
            other = u.db.open();
            guard.emplace(*other);
            guard->Take();
        }
        OwnFolder place;
        const std::string file = place.file("run.jsonl");
        args.insert(args.end(), {"--json", "--events", file});
        bool done = false;
        const auto r = RunProgram(args, [&](int pid, const std::string&) {
            if (done || (name != "SIGTERM mid-file" && name != "connection cut"))
                return;
            std::ifstream in(file);
            std::stringstream text;
            text << in.rdbuf();
            if (text.str().find("\"event\":\"progress\"") == std::string::npos)
                return;
            if (name == "connection cut")
                forwarder.cut();
            else
                ::kill(pid, SIGTERM);
            done = true;
        });
        EXPECT_EQ(r.status, c.status) << r.output;
        const std::vector<QJsonObject> events = eventsOf(file);
        expectWholeStream(events, r);
        const QJsonObject result = events.back()["result"].toObject();
        EXPECT_FALSE(result["cause"].toString().isEmpty() && c.status != 9) << r.output;
        const QJsonObject* fileEnd = nullptr;
        for (const QJsonObject& e : events)
            if (e["event"] == "fileEnd")
                fileEnd = &e;
        if (c.fileResult.empty()) {
            EXPECT_EQ(fileEnd, nullptr);
            EXPECT_EQ(events.front()["pending"], QJsonValue()); // refused before the versions were read
        } else {
            ASSERT_NE(fileEnd, nullptr);
            EXPECT_EQ((*fileEnd)["result"].toString().toStdString(), c.fileResult);
        }
    }
}

// A run that never begins (a usage error, an event target that cannot be opened) still answers a
// caller that asked for JSON with an object: status 2 and the cause.
TEST(Events, ARefusalBeforeTheRunIsAnObjectUnderJson)
{
    TempDir place("rvevents");
    struct Case {
        std::vector<std::string> args;
        std::string cause;
    };
    for (const Case& c :
         {Case{{"--check", "--json", "--bogus"}, "--bogus"},
          Case{{"--check", "--json", "--database", place.file("x.fdb"), "--events", place.file("missing/run.jsonl")},
               place.file("missing/run.jsonl")}}) {
        SCOPED_TRACE(c.cause);
        const auto r = RunProgram(c.args);
        EXPECT_EQ(r.status, 2) << r.output;
        const QJsonObject j = JsonOf(r.output);
        EXPECT_EQ(j["status"].toInt(), 2) << r.output;
        EXPECT_NE(j["cause"].toString().toStdString().find(c.cause), std::string::npos) << r.output;
    }
}

// Targets a monitor must not be able to turn against the run: a place another user prepared is
// refused before anything (exit 2, --json's object), one that stops taking lines is given up with
// the warning; either way the run's result is what it would be, and SIGTERM ends it within 10 s.
TEST(Events, TargetsThatWouldHangOrMisleadAreRefusedOrGivenUp)
{
    OwnFolder own;
    TempDir open("rvopen"); // writable by everyone, not sticky
    const std::string victim = own.file("victim");
    std::ofstream(victim) << "kept\n";
    ::chmod(victim.c_str(), 0600);
    fs::create_symlink(victim, own.file("link"));
    fs::create_symlink(own.file("nowhere/cron"), own.file("dangling"));
    fs::create_symlink(victim, open.file("planted"));
    ASSERT_EQ(::mkfifo(own.file("fifo").c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::string target;
        bool refused; // before the run; otherwise given up while it goes
        const char* cause;
    };
    const Case cases[] = {
        {"a symbolic link", own.file("link"), true, "symbolischer Link"},
        {"a dangling link", own.file("dangling"), true, "symbolischer Link"},
        {"a link in a folder others may write", open.file("planted"), true, "symbolischer Link"},
        {"a new file in a folder others may write", open.file("new.jsonl"), true, "auch für andere beschreibbar"},
        {"a FIFO without a reader", own.file("fifo"), true, "liest niemand"},
        {"/dev/full", "/dev/full", false, "No space left"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Unattended u(TestPackage::Example());
        const auto started = std::chrono::steady_clock::now();
        const auto r = u.run({"--json", "--events", c.target});
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
        const QJsonObject j = JsonOf(r.output);
        EXPECT_NE(r.output.find(c.cause), std::string::npos) << r.output;
        if (c.refused) {
            EXPECT_EQ(r.status, 2) << r.output;
            EXPECT_EQ(j["status"].toInt(), 2) << r.output;
            EXPECT_EQ(u.dataVersion(), 80);
        } else {
            EXPECT_EQ(r.status, 0) << r.output;
            EXPECT_EQ(u.dataVersion(), 83);
        }
    }
    EXPECT_EQ(ReadFile(victim), "kept\n");
    EXPECT_FALSE(fs::exists(own.file("nowhere")));
    EXPECT_FALSE(fs::exists(open.file("new.jsonl")));

    // A reader that opens the FIFO and then takes nothing: the run does its work, gives the stream
    // up with the warning, and ends; SIGTERM while it waits ends it within 10 s with --json printed.
    for (const bool term : {false, true}) {
        SCOPED_TRACE(term ? "SIGTERM" : "to its end");
        const int reader = ::open(own.file("fifo").c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        {
            // The pipe full before the run: its first line already waits.
            const int filler = ::open(own.file("fifo").c_str(), O_WRONLY | O_NONBLOCK);
            ASSERT_GE(filler, 0);
            const std::string block(4096, 'x');
            while (::write(filler, block.data(), block.size()) > 0) {
            }
            ::close(filler);
        }
        Unattended u(TestPackage::Manufacturers(2000));
        std::vector<std::string> args = u.args();
        args.insert(args.end(), {"--json", "--events", own.file("fifo")});
        std::optional<std::chrono::steady_clock::time_point> sent;
        const auto r = RunProgram(args, [&](int pid, const std::string& out) {
            if (term && !sent && !out.empty()) {
                ::kill(pid, SIGTERM);
                sent = std::chrono::steady_clock::now();
            }
        });
        ::close(reader);
        EXPECT_EQ(JsonOf(r.output)["status"].toInt(), r.status) << r.output;
        if (term) {
            ASSERT_TRUE(sent);
            EXPECT_LT(std::chrono::steady_clock::now() - *sent, std::chrono::seconds(10));
            EXPECT_EQ(r.status, 9) << r.output;
        } else {
            EXPECT_EQ(r.status, 0) << r.output;
            EXPECT_NE(r.output.find("nichts angenommen"), std::string::npos) << r.output;
            EXPECT_EQ(u.db.scalar("select count(*) from hersteller"), 2000);
        }
    }
}

} // namespace
} // namespace rv
