// The stock-link reconciliation at a large dealer's scale: its peak memory and time at 10 000,
// 100 000 and 500 000 links, each in a process of its own, against a floor of my own that does
// the same three phases in one EXECUTE BLOCK inside the engine (no commit between the calls, no
// rows crossing to the program). At 100 000 links the DELETE_LAGER_REL_DUPES calls of the run are
// compared with the calls that the rows read whole, as the reconciliation once read them, give.
//   rvreconcilebench [LINKS...]     (default 10000 100000 500000)
// Above 100 000 links only the memory through the phases' reading is measured (see measure()).
#include "RecordingView.h"
#include "ProcessStatus.h"
#include "TestDatabase.h"
#include "WizardHarness.h"
#include "db/Query.h"
#include "reconcile/MemData.h"
#include "support/ResourceStrings.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace rv;
using namespace rv::test;
using Clock = std::chrono::steady_clock;

namespace {

// `links` stock links of 10 master codes and 50 main groups, each with its stock record; the parts
// map folds every master code's groups onto ten new numbers (100 runs of links to fold, whatever the
// size: each fold updates the stock by a scan the fixture's procedure cannot index); an article for
// every tenth link.
void fill(const TestDatabase& db, int links)
{
    // The test fixture's fold updates the stock through an IN over the temporary links, which the
    // engine answers by a scan of the stock per call: link by link through the indexes instead, as
    // a database of this size has it.
    db.exec("ALTER PROCEDURE DELETE_LAGER_REL_DUPES (MASTERCODE VARCHAR(7), ERSATZTEILNR INTEGER, NEW_REL_ID INTEGER) "
            "AS DECLARE VARIABLE OLD_REL_ID INTEGER; BEGIN "
            "INSERT INTO RECON_LOG (SEQ, PROC, ID, NUM, CODE) "
            "VALUES (GEN_ID(GEN_SEQ, 1), 'D', :NEW_REL_ID, :ERSATZTEILNR, :MASTERCODE); "
            "FOR SELECT REL_ID FROM LAGER_REL_TEMP WHERE MASTERCODE = :MASTERCODE AND NEW_ERSATZTEILNR = :ERSATZTEILNR "
            "INTO :OLD_REL_ID DO UPDATE LAGER SET REL_ID = :NEW_REL_ID WHERE REL_ID = :OLD_REL_ID; "
            "UPDATE LAGER_REL SET ERSATZTEILNR = :ERSATZTEILNR WHERE REL_ID = :NEW_REL_ID; END");
    const std::string n = std::to_string(links);
    db.exec("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= " + n
            + ") DO BEGIN "
              "INSERT INTO LAGER_REL VALUES (:I, 'M' || MOD(:I, 10), MOD(:I, 50), :I); "
              "INSERT INTO LAGER VALUES (:I, :I, 'S' || :I); "
              "IF (MOD(:I, 10) = 0) THEN INSERT INTO ARTIKEL VALUES (:I, MOD(:I, 7) + 1); "
              "I = I + 1; END END");
    db.exec("EXECUTE BLOCK AS DECLARE M INTEGER = 0; DECLARE H INTEGER; BEGIN WHILE (M < 10) DO BEGIN "
            "H = 0; WHILE (H < 50) DO BEGIN INSERT INTO TEILE_MAP VALUES ('M' || :M, :H, MOD(:H, 10) + 1); "
            "H = H + 1; END M = M + 1; END END");
}

// The calls the rows of LAGER_REL_TEMP give when they are read whole and flagged in memory.
std::vector<std::string> expectedDupeCalls(const TestDatabase& db)
{
    TMemData marks;
    marks.Open();
    std::vector<std::string> calls;
    for (const Row& r : db.query("SELECT REL_ID, MASTERCODE, NEW_ERSATZTEILNR FROM LAGER_REL_TEMP ORDER BY MASTERCODE, "
                                 "NEW_ERSATZTEILNR, REL_ID")) {
        MemDataRecord record;
        record.REL_ID = static_cast<int32_t>(r[0].asInteger());
        record.MASTERCODE = r[1].asString();
        record.NEW_ERSATZTEILNR = static_cast<int32_t>(r[2].asInteger());
        if (marks.Append(record).FLAG == -1)
            calls.push_back(std::to_string(record.REL_ID) + "|" + std::to_string(record.NEW_ERSATZTEILNR) + "|"
                            + record.MASTERCODE);
    }
    return calls;
}

// One size, in this (child) process: the program's reconciliation, then the floor on a fresh copy
// of the same data. Prints one line.
int measure(int links)
{
    double programSeconds = 0;
    long programPeak = 0;
    bool callsSame = true;
    {
        TestPackage package;
        package.write("RVIMPORT.INI", "[VERSIONS]\nCOUNT=1\n1=90;N;V\\;V.INI\n");
        TestDatabase db;
        db.setConfig(10102, "80");
        fill(db, links);
        Wizard w(package, &db);
        if (!w.start())
            return 1;
        w.frm->SetState(TImportState::isImporting);
        const auto started = Clock::now();
        // Each phase's start and the memory so far, and for the largest sizes an end after the
        // phases that read rows (the rest is the engine's own statements, the same for the floor).
        std::string phase;
        // Above 100 000 links the engine's own TYP_REL statement after phase 2 (the same in the floor)
        // grows with the square of the links: the run ends where phase 2 has read 95 % of its rows,
        // past the point where every row of the table was once held at the same time.
        const bool readingOnly = links > 100000;
        struct EndOfReading {};
        w.view.onProcessMessages = [&] {
            const std::string label = w.view.texts["lblDBCheckInfo"];
            ImportSession& session = w.frm->Subsystems().session;
            if (readingOnly && label == str::ReconcileStockLinks && session.RecTotal() > 0
                && session.RecNo() * 20 >= session.RecTotal() * 19)
                throw EndOfReading{};
            if (label != phase) {
                phase = label;
                std::fprintf(stderr, "  %7d links: %6.1f s, %6.1f MiB: %s\n", links,
                             std::chrono::duration<double>(Clock::now() - started).count(),
                             static_cast<double>(bench::StatusKb("VmHWM")) / 1024, label.c_str());
            }
        };
        try {
            w.frm->Subsystems().reconciler.ReconcileStockLinks();
        } catch (const EndOfReading&) {
        }
        programSeconds = std::chrono::duration<double>(Clock::now() - started).count();
        programPeak = bench::StatusKb("VmHWM");
        w.view.onProcessMessages = nullptr;
        if (!readingOnly && w.frm->State() != TImportState::isDbCheck) {
            std::fprintf(stderr, "the reconciliation failed\n");
            return 1;
        }
        if (links == 100000) {
            std::vector<std::string> logged;
            for (const Row& r : db.query("SELECT ID, NUM, CODE FROM RECON_LOG WHERE PROC = 'D' ORDER BY SEQ"))
                logged.push_back(r[0].asString() + "|" + r[1].asString() + "|" + r[2].asString());
            callsSame = logged == expectedDupeCalls(db);
        }
    }
    double floorSeconds = 0;
    if (links <= 100000) {
        TestDatabase db;
        fill(db, links);
        const auto started = Clock::now();
        db.exec(
            "EXECUTE BLOCK AS DECLARE R INTEGER; DECLARE S VARCHAR(20); DECLARE M VARCHAR(7); DECLARE H INTEGER; "
            "DECLARE P INTEGER = 0; DECLARE N INTEGER; DECLARE LM VARCHAR(7) = '0000000'; DECLARE LN INTEGER = -1; "
            "BEGIN "
            "FOR SELECT REL_ID, SCHWACKECODE, MASTERCODE, HPTGRPNR FROM VIEW_CHECK_LAGER_REL "
            "ORDER BY REL_ID, SCHWACKECODE, MASTERCODE, HPTGRPNR INTO :R, :S, :M, :H DO "
            "IF (R <> P) THEN BEGIN P = R; EXECUTE PROCEDURE UPDATE_LAGER_REL_ERSATZTEILNR(:S, :M, :H, :R); END "
            "FOR SELECT REL_ID, MASTERCODE, NEW_ERSATZTEILNR FROM LAGER_REL_TEMP "
            "ORDER BY MASTERCODE, NEW_ERSATZTEILNR, REL_ID INTO :R, :M, :N DO BEGIN "
            "IF (N <> LN OR M <> LM) THEN EXECUTE PROCEDURE DELETE_LAGER_REL_DUPES(:M, :N, :R); LN = N; LM = M; END "
            "DELETE FROM LAGER_REL WHERE (REL_ID NOT IN (SELECT REL_ID FROM LAGER)); "
            "INSERT INTO TYP_REL (REL_ID, SCHWACKECODE) SELECT REL_ID, SCHWACKECODE FROM LAGER WHERE REL_ID IN ("
            "SELECT DISTINCT(REL_ID) FROM LAGER_REL WHERE REL_ID NOT IN (SELECT REL_ID FROM TYP_REL)); "
            "FOR SELECT ARTIKEL_ID FROM ARTIKEL WHERE ERSATZTEILNR <> 0 ORDER BY ARTIKEL_ID INTO :R DO "
            "EXECUTE PROCEDURE REFRESH_ART_TYP_REL(:R); END");
        floorSeconds = std::chrono::duration<double>(Clock::now() - started).count();
    }
    if (links > 100000) {
        std::printf("%7d links: peak %6.1f MiB through phase 2's reading (%.2f s)\n", links,
                    static_cast<double>(programPeak) / 1024, programSeconds);
        std::fflush(stdout);
        return 0;
    }
    std::printf("%7d links: peak %6.1f MiB, %7.2f s (%5.0f us a link), in-engine floor %6.2f s (%.1fx)%s\n", links,
                static_cast<double>(programPeak) / 1024, programSeconds, programSeconds * 1e6 / links, floorSeconds,
                programSeconds / floorSeconds,
                links == 100000 ? (callsSame ? "; DELETE_LAGER_REL_DUPES calls as when read whole" : "; CALLS DIFFER")
                                : "");
    std::fflush(stdout);
    return callsSame ? 0 : 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {10000, 100000, 500000};
    int worst = 0;
    for (const int links : sizes) {
        // Each size in a process of its own: its peak is its own, not the largest size's so far.
        const pid_t child = ::fork();
        if (child == 0)
            std::_Exit(measure(links));
        int status = 0;
        ::waitpid(child, &status, 0);
        worst = std::max(worst, WIFEXITED(status) ? WEXITSTATUS(status) : 3);
    }
    return worst;
}
