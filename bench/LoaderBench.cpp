// Throughput of the data file loader, against a baseline that calls the same procedure through the
// OO API with one prepared statement and no parsing; and the loader's heap as the file grows.
//   rvbench [LINES]        (default 200000; the memory check also loads 2000000 lines)
#include "RecordingView.h"
#include "TestDatabase.h"
#include "WizardHarness.h"
#include "db/FbApi.h"

#include <firebird/Interface.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

using namespace rv;
using namespace rv::test;
using Clock = std::chrono::steady_clock;

namespace {

long rssAnonKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("RssAnon:", 0) == 0)
            return std::stol(line.substr(8));
    return -1;
}

// The package of one file of `lines` manufacturer lines.
std::unique_ptr<TestPackage> package(int lines)
{
    auto p = std::make_unique<TestPackage>();
    p->write("RVIMPORT.INI", "[VERSIONS]\nCOUNT=1\n1=90;Bench;V\\;V.INI\n");
    p->write("V/V.INI", "[L]\nCOUNT=1\n1=G;G;" + std::to_string(lines) + "\n[G]\nCOUNT=1\n"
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

LoaderRun runLoader(const TestPackage& p, const TestDatabase& db)
{
    Wizard w(p, &db);
    if (!w.start())
        throw std::runtime_error("start failed");
    w.confirmIntro();
    w.frm->NextButtonClick();
    const auto t0 = Clock::now();
    w.frm->FinishButtonClick();
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    if (w.frm->State() != TImportState::isFinished)
        throw std::runtime_error(std::string("loader ended in ") + StateName(w.frm->State()));
    return {s, rssAnonKb()};
}

// The same calls with the OO API alone: one prepared statement, values straight into the message.
double runBaseline(const TestDatabase& db, int lines)
{
    using namespace Firebird;
    Connection c;
    db.configure(c);
    c.AfterConnect = nullptr;
    c.Connect();
    fb::Status status;
    IAttachment* att = c.attachment();
    const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_concurrency, isc_tpb_wait};
    ITransaction* tra = att->startTransaction(&status, sizeof tpb, tpb);
    IStatement* stmt = att->prepare(&status, tra, 0, "EXECUTE PROCEDURE INS_HERSTELLER(?, ?)", 1,
                                    IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata* meta = stmt->getInputMetadata(&status);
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
        stmt->execute(&status, tra, meta, buffer.data(), nullptr, nullptr);
        if (i % 50000 == 0 || i == lines) {
            tra->commit(&status);
            tra = att->startTransaction(&status, sizeof tpb, tpb);
        }
    }
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    tra->commit(&status);
    meta->release();
    stmt->free(&status);
    return s;
}

} // namespace

int main(int argc, char** argv)
{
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

        const long before = rssAnonKb();
        TestDatabase big;
        auto bigPackage = package(10 * lines);
        const LoaderRun large = runLoader(*bigPackage, big);
        std::printf("heap (RssAnon) after %d lines: %ld kB; after %d lines: %ld kB (before the large run: %ld kB)\n",
                    lines, loader.rssAfterKb, 10 * lines, large.rssAfterKb, before);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
