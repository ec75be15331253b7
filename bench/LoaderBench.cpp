// Throughput of the data file loader, against a baseline that calls the same procedure through the
// OO API with one prepared statement and no parsing; and the loader's heap as the file grows.
// The same file through the loopback server, one call per line and in blocks.
//   rvbench [LINES]        (default 200000; the memory check also loads 2000000 lines)
//   rvbench --slow-link LINES   only the figures over a link of 1 ms each way
//   rvbench --load-only LINES | --floor-only LINES   one load alone (bench/loader-instructions.sh)
//   needs the loopback server of scripts/start-server.sh (RV_TEST_SERVER, RV_TEST_USER, RV_TEST_PASSWORD)
#include "RecordingView.h"
#include "Forwarder.h"
#include "ProcessStatus.h"
#include "import/BlockExecutor.h"
#include "TestDatabase.h"
#include "WizardHarness.h"
#include "db/FbApi.h"
#include "db/FbHandle.h"
#include "support/VersionInfo.h"

#include <firebird/Interface.h>

#include <chrono>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

using namespace rv;
using namespace rv::test;
using Clock = std::chrono::steady_clock;

namespace {

// The package of one file of `lines` manufacturer lines.
std::unique_ptr<TestPackage> package(int lines)
{
    auto p = std::make_unique<TestPackage>();
    p->write("RVIMPORT.INI", "[VERSIONS]\nCOUNT=1\n1=90;Bench;V\\;V.INI\n");
    p->write("V/V.INI",
             "[L]\nCOUNT=1\n1=G;G;" + std::to_string(lines)
                 + "\n[G]\nCOUNT=1\n"
                   "1=10;Hersteller;HERST.TXT;INS_HERSTELLER;F\n[F]\nCOUNT=2\n1=HERST_ID;1;6;2\n"
                   "2=BEZEICHNUNG;7;40;1\n");
    std::ofstream out(p->path("V/HERST.TXT"), std::ios::binary);
    char line[64];
    for (int i = 1; i <= lines; ++i) {
        std::snprintf(line, sizeof line, "%6dHersteller %-29d\r\n", i % 1000000, i);
        out << line;
    }
    return p;
}

struct LoaderRun {
    double seconds;
    long rssAfterKb;
};

LoaderRun runLoader(const TestPackage& p, const TestDatabase& db, LineBatching batching = LineBatching::Measured,
                    bool guarded = true, const Forwarder* link = nullptr)
{
    Wizard w(p, &db);
    if (link) { // through the forwarder in front of the server
        Connection probe;
        db.configure(probe);
        w.frm->SetConnectionChoice(ConnectionTarget::Remote(link->server(), probe.Target().path));
    }
    w.frm->Subsystems().loader.Batching = batching;
    if (!w.start())
        throw std::runtime_error("start failed");
    if (!guarded)
        w.frm->Subsystems().guard.Release(); // what the load cost before runs were guarded
    w.confirmIntro();
    w.frm->NextButtonClick();
    const auto t0 = Clock::now();
    w.frm->FinishButtonClick();
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    if (w.frm->State() != TImportState::isFinished)
        throw std::runtime_error(std::string("loader ended in ") + StateName(w.frm->State()));
    return {s, bench::StatusKb("RssAnon")};
}

// A connection of the OO API alone (through `link` where given) and a write transaction on it.
struct PlainLoad {
    Connection connection;
    Firebird::ITransaction* transaction = nullptr;
    PlainLoad(const TestDatabase& db, const Forwarder* link = nullptr)
    {
        db.configure(connection);
        if (link)
            connection.SetTarget(ConnectionTarget::Remote(link->server(), connection.Target().path));
        connection.AfterConnect = nullptr;
        connection.Connect();
        begin();
    }
    void begin()
    {
        fb::Status status;
        const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_concurrency, isc_tpb_wait};
        transaction = connection.attachment()->startTransaction(&status, sizeof tpb, tpb);
    }
    void commitAndBegin()
    {
        fb::Status status;
        transaction->commit(&status);
        begin();
    }
};

// The same calls with the OO API alone: one prepared statement, values straight into the message.
double runBaseline(const TestDatabase& db, int lines, long* rssKb = nullptr)
{
    using namespace Firebird;
    PlainLoad load(db);
    fb::Status status;
    IAttachment* att = load.connection.attachment();
    IStatement* stmt = att->prepare(&status, load.transaction, 0, "EXECUTE PROCEDURE INS_HERSTELLER(?, ?)", 1,
                                    IStatement::PREPARE_PREFETCH_METADATA);
    const fb::Handle<IMessageMetadata> meta(stmt->getInputMetadata(&status));
    std::vector<unsigned char> buffer(meta->getMessageLength(&status));
    const unsigned idOffset = meta->getOffset(&status, 0), idNull = meta->getNullOffset(&status, 0);
    const unsigned nameOffset = meta->getOffset(&status, 1), nameNull = meta->getNullOffset(&status, 1);
    std::memset(buffer.data() + idNull, 0, 2);
    std::memset(buffer.data() + nameNull, 0, 2);
    char name[48];
    const auto t0 = Clock::now();
    for (int i = 1; i <= lines; ++i) {
        const int32_t id = i % 1000000;
        std::memcpy(buffer.data() + idOffset, &id, 4);
        const auto n = static_cast<uint16_t>(std::snprintf(name, sizeof name, "Hersteller %d", i));
        std::memcpy(buffer.data() + nameOffset, &n, 2);
        std::memcpy(buffer.data() + nameOffset + 2, name, n);
        stmt->execute(&status, load.transaction, meta.get(), buffer.data(), nullptr, nullptr);
        if (i % 50000 == 0 || i == lines) {
            load.commitAndBegin();
        }
    }
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    if (rssKb)
        *rssKb = bench::StatusKb("RssAnon"); // still attached, as the loader's figure is taken
    load.transaction->commit(&status);
    stmt->free(&status);
    return s;
}

// The reference over a slow link: EXECUTE BLOCKs of `rows` procedure calls each, prepared once,
// their parameters typed as the procedure's, the values written straight into the message.
double runBlockReference(const TestDatabase& db, const Forwarder& link, int lines, int rows)
{
    using namespace Firebird;
    PlainLoad load(db, &link);
    fb::Status status;
    IAttachment* att = load.connection.attachment();
    std::string declarations, body;
    for (int r = 0; r < rows; ++r) {
        const std::string n = std::to_string(r);
        declarations
            += (r ? ", " : "") + ("I" + n) + " INTEGER = ?, N" + n + " VARCHAR(40) CHARACTER SET ISO8859_1 = ?";
        body += "EXECUTE PROCEDURE INS_HERSTELLER(:I" + n + ", :N" + n + ");\n";
    }
    const std::string sql = "EXECUTE BLOCK (" + declarations + ")\nAS\nBEGIN\n" + body + "END";
    IStatement* stmt = att->prepare(&status, load.transaction, static_cast<unsigned>(sql.size()), sql.c_str(), 3,
                                    IStatement::PREPARE_PREFETCH_METADATA);
    const fb::Handle<IMessageMetadata> meta(stmt->getInputMetadata(&status));
    std::vector<unsigned char> buffer(meta->getMessageLength(&status));
    char name[48];
    const auto t0 = Clock::now();
    for (int i = 1; i <= lines;) {
        for (int r = 0; r < rows; ++r, ++i) {
            const auto k = static_cast<unsigned>(2 * r);
            std::memset(buffer.data() + meta->getNullOffset(&status, k), 0, 2);
            std::memset(buffer.data() + meta->getNullOffset(&status, k + 1), 0, 2);
            const int32_t id = i % 1000000;
            std::memcpy(buffer.data() + meta->getOffset(&status, k), &id, 4);
            const auto len = static_cast<uint16_t>(std::snprintf(name, sizeof name, "Hersteller %d", i));
            std::memcpy(buffer.data() + meta->getOffset(&status, k + 1), &len, 2);
            std::memcpy(buffer.data() + meta->getOffset(&status, k + 1) + 2, name, len);
        }
        stmt->execute(&status, load.transaction, meta.get(), buffer.data(), nullptr, nullptr);
        if (i % 50000 < rows || i > lines) {
            load.commitAndBegin();
        }
    }
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    load.transaction->commit(&status);
    stmt->free(&status);
    return s;
}

// The round trips of a run of one line through `link`: connecting and the version gate, the pages
// up to Finish, and the run itself. Returns the run's seconds: what a run costs beside its lines.
double roundTripsOfOneLine(const Forwarder& link)
{
    auto p = package(1);
    TestDatabase db(ConfigScheme::ConfigTable, true);
    Wizard w(*p, &db);
    Connection probe;
    db.configure(probe);
    w.frm->SetConnectionChoice(ConnectionTarget::Remote(link.server(), probe.Target().path));
    const long t0 = link.roundTrips();
    if (!w.start())
        throw std::runtime_error("start failed");
    const long connected = link.roundTrips();
    w.confirmIntro();
    w.frm->NextButtonClick();
    const long finish = link.roundTrips();
    long firstLine = -1;
    w.atLine(1, [&] { firstLine = link.roundTrips(); });
    const auto t0Run = Clock::now();
    w.frm->FinishButtonClick();
    const double seconds = std::chrono::duration<double>(Clock::now() - t0Run).count();
    const long end = link.roundTrips();
    std::printf("  round trips of a run of one line: %ld connecting and the gate, %ld to Finish, %ld from Finish "
                "to the first line, %ld the run in all\n",
                connected - t0, finish - connected, firstLine - finish, end - finish);
    return seconds;
}

// Over a slow link (every answer of the server 2 ms late: 1 ms each way) the loader's blocks against
// the reference of EXECUTE BLOCKs of 500 calls and against one call per line (on a hundredth of the
// file: it is slow).
void slowLinkFigures(const TestPackage& p, int lines)
{
    Forwarder slow;
    slow.delayAnswers(2);
    auto hundredth = package(lines / 100);
    TestDatabase a(ConfigScheme::ConfigTable, true), b(ConfigScheme::ConfigTable, true),
        c(ConfigScheme::ConfigTable, true);
    const LoaderRun inBlocks = runLoader(p, a, LineBatching::Measured, true, &slow);
    const double reference = runBlockReference(c, slow, lines, 500);
    const LoaderRun oneByOne = runLoader(*hundredth, b, LineBatching::Never, true, &slow);
    std::printf("a link of 1 ms each way, %d lines\n", lines);
    std::printf("  loader (blocks of up to %zu lines): %9.0f lines/s; reference blocks of 500 calls: %9.0f lines/s "
                "(%.2f of them); one call per line: %9.0f lines/s\n",
                BlockExecutor::CapacityFor(2), lines / inBlocks.seconds, lines / reference,
                reference / inBlocks.seconds, (lines / 100) / oneByOne.seconds);
    const double fixed = roundTripsOfOneLine(slow);
    const double load = inBlocks.seconds - fixed;
    std::printf("  the load alone (the run less a run of one line, %.2f s): %9.0f lines/s (%.2f of the reference)\n",
                fixed, (lines - 1) / load, reference / load);
}

// Runs this program again with the arguments and returns the number it prints.
long measureInChild(const std::string& what, int lines)
{
    const std::string command = ExecutablePath() + " " + what + " " + std::to_string(lines);
    FILE* child = ::popen(command.c_str(), "r");
    if (!child)
        return -1;
    long value = -1;
    if (std::fscanf(child, "%ld", &value) != 1)
        value = -1;
    ::pclose(child);
    return value;
}

} // namespace

int main(int argc, char** argv)
{
    fb::ShutdownOnExit firebirdShutdown;
    if (argc == 3 && (std::strcmp(argv[1], "--measure-loader") == 0 || std::strcmp(argv[1], "--measure-api") == 0)) {
        const int n = std::atoi(argv[2]);
        TestDatabase db;
        long kb;
        if (std::strcmp(argv[1], "--measure-loader") == 0) {
            auto p = package(n);
            kb = runLoader(*p, db).rssAfterKb;
        } else {
            runBaseline(db, n, &kb);
        }
        std::printf("%ld\n", kb);
        return 0;
    }
    if (argc == 3 && (std::strcmp(argv[1], "--load-only") == 0 || std::strcmp(argv[1], "--floor-only") == 0)) {
        // One load and nothing else, for bench/loader-instructions.sh: the loader, or the floor of
        // the same calls made by a PSQL loop inside the engine.
        const int n = std::atoi(argv[2]);
        TestDatabase db;
        if (std::strcmp(argv[1], "--load-only") == 0) {
            auto p = package(n);
            runLoader(*p, db);
        } else {
            db.exec("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= " + std::to_string(n)
                    + ") DO BEGIN EXECUTE PROCEDURE INS_HERSTELLER(MOD(:I, 1000000), 'Hersteller ' || :I); "
                      "I = I + 1; END END");
        }
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--slow-link") == 0) {
        const int n = std::atoi(argv[2]);
        try {
            slowLinkFigures(*package(n), n);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "benchmark failed: %s\n", e.what());
            return 1;
        }
        return 0;
    }
    const int lines = argc > 1 ? std::atoi(argv[1]) : 200000;
    try {
        auto p = package(lines);
        TestDatabase loaderDb, baselineDb;
        const LoaderRun loader = runLoader(*p, loaderDb);
        const double baseline = runBaseline(baselineDb, lines);
        std::printf("embedded, %d lines\n", lines);
        std::printf("  loader:   %9.0f lines/s (%.2f s)\n", lines / loader.seconds, loader.seconds);
        std::printf("  baseline: %9.0f lines/s (%.2f s)\n", lines / baseline, baseline);
        std::printf("  ratio:    %9.2f\n", baseline / loader.seconds);
        // The loader's blocks of 50 lines (above) against one call per line and blocks as large as the
        // server's limits allow, each pair side by side three times: the machine's drift hits all.
        double perCall = 0, fullBlocks = 0, measured = 0;
        for (int round = 0; round < 3; ++round) {
            TestDatabase a, b, c;
            perCall += runLoader(*p, a, LineBatching::Never).seconds;
            fullBlocks += runLoader(*p, b, LineBatching::Always).seconds;
            measured += runLoader(*p, c, LineBatching::Measured).seconds;
        }
        std::printf("  one call per line: %9.0f lines/s; blocks of 50 (the loader's): %9.0f lines/s (%.2f of the "
                    "per-call time); blocks as large as the limits allow: %9.0f lines/s\n",
                    3 * lines / perCall, 3 * lines / measured, measured / perCall, 3 * lines / fullBlocks);

        // Over the loopback server: one call per line, and many lines per round trip.
        TestDatabase perLineDb(ConfigScheme::ConfigTable, true), blocksDb(ConfigScheme::ConfigTable, true);
        const LoaderRun perLine = runLoader(*p, perLineDb, LineBatching::Never);
        const LoaderRun blocks = runLoader(*p, blocksDb, LineBatching::OverNetwork);
        std::printf("loopback server, %d lines\n", lines);
        std::printf("  per line: %9.0f lines/s (%.2f s)\n", lines / perLine.seconds, perLine.seconds);
        std::printf("  blocks:   %9.0f lines/s (%.2f s)\n", lines / blocks.seconds, blocks.seconds);
        std::printf("  speed-up: %9.2f\n", perLine.seconds / blocks.seconds);
        if (perLineDb.dump({"HERSTELLER", kImportLogWork}) != blocksDb.dump({"HERSTELLER", kImportLogWork}))
            throw std::runtime_error("the two server loads differ");

        slowLinkFigures(*p, lines);

        // The run guard holds an uncommitted row for the whole run: the same loads with and
        // without it, each pair side by side.
        std::printf("run guard, %d lines (seconds without / with, ratio)\n", lines);
        for (const bool server : {false, true}) {
            double without = 0, with = 0;
            for (int round = 0; round < 3; ++round) { // alternating, so that the machine's drift hits both
                TestDatabase a(ConfigScheme::ConfigTable, server), b(ConfigScheme::ConfigTable, server);
                without += runLoader(*p, a, LineBatching::OverNetwork, false).seconds;
                with += runLoader(*p, b, LineBatching::OverNetwork, true).seconds;
            }
            std::printf("  %-8s %7.2f / %7.2f  ratio %.3f\n", server ? "server" : "embedded", without / 3, with / 3,
                        with / without);
        }

        // Heap: each load in a process of its own, so that nothing of an earlier load counts. The
        // embedded engine keeps its page cache in the process too; the plain OO API shows its share.
        std::printf("heap (RssAnon at the end of the load, each in a fresh process)\n");
        for (const int n : {lines, 10 * lines}) {
            const long withLoader = measureInChild("--measure-loader", n);
            const long engineOnly = measureInChild("--measure-api", n);
            std::printf("  %8d lines: loader %6ld kB, plain OO API %6ld kB, difference %6ld kB\n", n, withLoader,
                        engineOnly, withLoader - engineOnly);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
