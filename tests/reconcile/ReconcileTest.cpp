#include "WizardHarness.h"
#include "support/ResourceStrings.h"
#include "reconcile/MemData.h"

#include <gtest/gtest.h>

namespace rv {
namespace {

using namespace test;

TEST(MemData, FirstRecordOfEachRunIsFlagged)
{
    struct Case {
        std::vector<std::pair<std::string, int>> rows; // MASTERCODE, NEW_ERSATZTEILNR
        std::vector<int> flags;
    };
    const Case cases[] = {
        {{{"A", 7}, {"A", 7}, {"A", 8}, {"B", 7}}, {-1, 0, -1, -1}},
        {{{"0000000", -1}, {"0000000", -1}, {"A", 1}}, {0, 0, -1}},
        {{{"a", 1}, {"A", 1}, {"A", 1}}, {-1, -1, 0}},
        {{{"", 0}, {"", 0}}, {-1, 0}},
    };
    for (const auto& c : cases) {
        TMemData table;
        table.Open();
        int relId = 0;
        std::vector<int> flags;
        for (const auto& [code, number] : c.rows) {
            MemDataRecord r;
            r.REL_ID = ++relId;
            r.MASTERCODE = code;
            r.NEW_ERSATZTEILNR = number;
            flags.push_back(table.Append(r).FLAG);
        }
        EXPECT_EQ(flags, c.flags);
    }
}

// A connected wizard in the middle of a run, ready for the reconciliation.
struct Reconciliation {
    TestPackage package;
    TestDatabase db;
    std::unique_ptr<Wizard> w;
    std::vector<std::pair<std::string, int>> points; // phase label and DBStep at each progress point

    Reconciliation()
    {
        package.write("RVIMPORT.INI", "[VERSIONS]\nCOUNT=1\n1=90;N;V\\;V.INI\n");
        db.setConfig(10102, "80");
    }
    void run()
    {
        w = std::make_unique<Wizard>(package, &db);
        ASSERT_TRUE(w->start());
        w->view.onProcessMessages = [this] {
            const auto& steps = w->view.progress["DBStep"];
            points.emplace_back(w->view.texts["lblDBCheckInfo"], steps.empty() ? -1 : steps.back());
        };
        w->frm->SetState(TImportState::isImporting);
        HandleEvent(*w->frm, [&] { w->frm->Subsystems().reconciler.ReconcileStockLinks(); });
        w->view.onProcessMessages = nullptr;
    }
    std::vector<std::string> calls(const std::string& proc)
    {
        std::vector<std::string> out;
        for (const Row& r : db.query("select id, num, code from recon_log where proc = '" + proc + "' order by seq"))
            out.push_back(r[0].asString() + "|" + r[1].asString() + "|" + r[2].asString());
        return out;
    }
    std::vector<int> steps(const std::string& label)
    {
        std::vector<int> out;
        for (const auto& [l, s] : points)
            if (l == label && s > 0)
                out.push_back(s);
        return out;
    }
};

TEST(Reconcile, PhasesCallsAndCommits)
{
    Reconciliation r;
    // Links 11..14 of master codes A and B; the parts map gives them new numbers 7, 7, 8, 7.
    r.db.exec("insert into teile_map values ('A', 1, 7)");
    r.db.exec("insert into teile_map values ('A', 2, 7)");
    r.db.exec("insert into teile_map values ('A', 3, 8)");
    r.db.exec("insert into teile_map values ('B', 1, 7)");
    r.db.exec("insert into lager_rel values (11, 'A', 1, 1)");
    r.db.exec("insert into lager_rel values (12, 'A', 2, 2)");
    r.db.exec("insert into lager_rel values (13, 'A', 3, 3)");
    r.db.exec("insert into lager_rel values (14, 'B', 1, 4)");
    r.db.exec("insert into lager_rel values (0, 'C', 1, 4)"); // a first link id of 0: no call
    r.db.exec("insert into lager_rel values (99, 'X', 1, 4)"); // an orphan: no stock record
    for (const auto& [id, rel] : std::vector<std::pair<int, int>>{{1, 11}, {2, 11}, {3, 12}, {4, 13}, {5, 14}, {6, 0}})
        r.db.exec("insert into lager values (" + std::to_string(id) + ", " + std::to_string(rel) + ", 'S"
                  + std::to_string(rel) + "')");
    r.db.exec("insert into typ_rel values (14, 'S14')");
    r.db.exec("insert into artikel values (100, 7)");
    r.db.exec("insert into artikel values (101, 0)");
    r.db.exec("insert into artikel values (102, 8)");
    r.run();
    EXPECT_EQ(r.w->frm->State(), TImportState::isDbCheck);
    // Phase 1: one call per link id (11 appears twice in the view), none for 0.
    EXPECT_EQ(r.calls("U"), (std::vector<std::string>{"11|1|A", "12|2|A", "13|3|A", "14|1|B"}));
    // Phase 2: once per master code and new number, with the first link id of each.
    EXPECT_EQ(r.calls("D"), (std::vector<std::string>{"11|7|A", "13|8|A", "14|7|B"}));
    EXPECT_EQ(r.db.scalar("select count(*) from lager_rel where rel_id = 99"), 0);
    EXPECT_EQ(r.db.scalar("select count(*) from lager where rel_id = 12"), 0); // renumbered to 11
    EXPECT_EQ(r.db.dump({"TYP_REL"}), "[TYP_REL]\n0|S0|\n11|S11|\n11|S11|\n11|S12|\n13|S13|\n14|S14|\n");
    // Phase 3: every article with a spare-part number.
    EXPECT_EQ(r.calls("R"), (std::vector<std::string>{"100||", "102||"}));
    EXPECT_EQ(r.w->view.texts["lblDBCheckInfo"], str::ReconcileArticleLinks);
}

// Phase 1 fills LAGER_REL_TEMP; a run interrupted and finished later fills it again over the pages
// the first left. Here the check procedure writes the work table's rows in one order or the other
// (the second after the rows were written and deleted once), so that the table's physical order
// differs: the link every duplicate is folded into is the smallest id in both.
TEST(Reconcile, TheKeptLinkDoesNotDependOnThePhysicalOrder)
{
    auto fill = [](const char* order) {
        return std::string("CREATE OR ALTER PROCEDURE UPDATE_LAGER_REL_ERSATZTEILNR (SCHWACKECODE VARCHAR(20), "
                           "MASTERCODE VARCHAR(7), HPTGRPNR INTEGER, REL_ID INTEGER) AS "
                           "DECLARE R INTEGER; DECLARE M VARCHAR(7); DECLARE O INTEGER; DECLARE N INTEGER; BEGIN "
                           "INSERT INTO RECON_LOG (SEQ, PROC, ID, NUM, CODE) VALUES (GEN_ID(GEN_SEQ, 1), 'U', :REL_ID, "
                           ":HPTGRPNR, :MASTERCODE); "
                           "IF (NOT EXISTS (SELECT 1 FROM LAGER_REL_TEMP)) THEN "
                           "FOR SELECT L.REL_ID, L.MASTERCODE, L.ERSATZTEILNR, T.ERSATZTEILNR FROM LAGER_REL L "
                           "JOIN TEILE_MAP T ON T.MASTERCODE = L.MASTERCODE AND T.HPTGRPNR = L.HPTGRPNR "
                           "ORDER BY L.REL_ID ")
            + order
            + " INTO :R, :M, :O, :N DO "
              "INSERT INTO LAGER_REL_TEMP VALUES (:R, :M, :O, :N, 1, 1); END";
    };
    struct Result {
        std::vector<std::string> calls;
        std::string rows;
    };
    auto reconcile = [&](bool reversed) {
        Reconciliation r;
        for (int h = 1; h <= 6; ++h) { // six links of master code A, all to the new number 7
            const std::string id = std::to_string(10 + h);
            r.db.exec("insert into teile_map values ('A', " + std::to_string(h) + ", 7)");
            r.db.exec("insert into lager_rel values (" + id + ", 'A', " + std::to_string(h) + ", " + id + ")");
            r.db.exec("insert into lager values (" + std::to_string(h) + ", " + id + ", 'S" + id + "')");
        }
        r.db.exec(fill(reversed ? "DESC" : "ASC"));
        if (reversed) { // written and deleted once, as by a run that stopped after phase 1
            r.db.exec("insert into lager_rel_temp select rel_id, mastercode, ersatzteilnr, 7, 1, 1 from lager_rel "
                      "order by rel_id");
            r.db.exec("delete from lager_rel_temp");
        }
        r.run();
        EXPECT_EQ(r.w->frm->State(), TImportState::isDbCheck);
        return Result{r.calls("D"), r.db.dump({"LAGER", "LAGER_REL"})};
    };
    const Result forward = reconcile(false), reversed = reconcile(true);
    EXPECT_EQ(forward.calls, (std::vector<std::string>{"11|7|A"}));
    EXPECT_EQ(reversed.calls, forward.calls);
    EXPECT_EQ(reversed.rows, forward.rows);
}

TEST(Reconcile, EmptyViewAndEmptyTemporaryTable)
{
    Reconciliation r;
    r.db.exec("insert into lager_rel_temp values (1, 'A', 1, 1, 1, 1)"); // emptied first
    r.run();
    EXPECT_EQ(r.w->frm->State(), TImportState::isDbCheck);
    EXPECT_TRUE(r.calls("U").empty());
    EXPECT_TRUE(r.calls("D").empty());
    EXPECT_EQ(r.db.scalar("select count(*) from lager_rel_temp"), 0);
}

TEST(Reconcile, AnErrorInTheLastCallOfPhase3)
{
    Reconciliation r;
    r.db.exec("insert into teile_map values ('A', 1, 7)");
    r.db.exec("insert into lager_rel values (11, 'A', 1, 1)");
    r.db.exec("insert into lager values (1, 11, 'S11')");
    r.db.exec("insert into artikel values (100, 7)");
    r.db.exec("insert into artikel values (-999, 7)");
    r.run();
    EXPECT_EQ(r.w->frm->State(), TImportState::isFailed);
    ASSERT_EQ(r.w->view.dbErrors.size(), 1u);
    EXPECT_EQ(r.w->view.progress["DBStep"].back(), 0);
    r.w->frm->FormClose(); // the open transaction is rolled back
    EXPECT_EQ(r.db.scalar("select count(*) from lager_rel_temp"), 1); // phase 1 committed
    EXPECT_EQ(r.calls("D"), std::vector<std::string>{"11|7|A"}); // phase 2 committed
    EXPECT_EQ(r.db.scalar("select ersatzteilnr from lager_rel where rel_id = 11"), 7);
    EXPECT_EQ(r.db.scalar("select count(*) from typ_rel"), 0); // with phase 3: not committed
    EXPECT_TRUE(r.calls("R").empty());
}

TEST(Reconcile, ProgressSteps)
{
    {
        Reconciliation r;
        r.db.exec("insert into teile_map values ('A', 1, 7)");
        r.db.exec("execute block as declare i integer = 1; begin while (i <= 100) do begin "
                  "insert into lager_rel values (:i, 'A', 1, 1); insert into lager values (:i, :i, 'S'); "
                  "i = i + 1; end end");
        r.run();
        std::vector<int> expected;
        for (int p = 5; p <= 100; p += 5)
            expected.push_back(p);
        EXPECT_EQ(r.steps(str::ReconcilePartNumbers), expected);
        EXPECT_EQ(r.steps(str::ReconcileStockLinks), expected);
    }
    {
        // 40001 links in phase 1 move the bar once, to 89.
        Reconciliation r;
        r.db.exec("execute block as declare i integer = 1; begin while (i <= 40001) do begin "
                  "insert into lager_rel values (:i, 'A', 1, 1); insert into lager values (:i, :i, 'S'); "
                  "insert into typ_rel values (:i, 'S'); i = i + 1; end end");
        r.db.exec("create or alter procedure update_lager_rel_ersatzteilnr (schwackecode varchar(20), "
                  "mastercode varchar(7), hptgrpnr integer, rel_id integer) as begin end");
        r.run();
        EXPECT_EQ(r.steps(str::ReconcilePartNumbers), std::vector<int>{89});
        EXPECT_EQ(r.w->frm->State(), TImportState::isDbCheck);
    }
    {
        // 50001 rows in phase 2: step 4500, eleven moves, the first to 8.
        // Phase 1 empties the table first; one view row has the procedure refill it with 50001 rows.
        Reconciliation r;
        r.db.exec("create table refill (n integer)");
        r.db.exec("insert into refill values (1)");
        r.db.exec("create or alter view view_check_lager_rel (rel_id, schwackecode, mastercode, hptgrpnr) as "
                  "select n, 'S', 'A', 1 from refill");
        r.db.exec("create or alter procedure update_lager_rel_ersatzteilnr (schwackecode varchar(20), "
                  "mastercode varchar(7), hptgrpnr integer, rel_id integer) as "
                  "declare i integer = 1; begin while (i <= 50001) do begin "
                  "insert into lager_rel_temp values (:i, 'A', 1, 7, 1, 1); i = i + 1; end end");
        r.run();
        const auto steps = r.steps(str::ReconcileStockLinks);
        ASSERT_EQ(steps.size(), 11u);
        EXPECT_EQ(steps.front(), 8);
    }
}

TEST(Reconcile, ACancelDuringTheReconciliationLetsItFinish)
{
    Reconciliation r;
    r.package.write("RVIMPORT.INI", "[VERSIONS]\nCOUNT=1\n1=90;N;V\\;V.INI\n");
    r.package.write("V/V.INI", "[L]\nCOUNT=1\n1=Teile;G;0\n[G]\nCOUNT=1\n1=61;Fehlt;MISSING.TXT;INS_TEILE_MAP;F\n");
    r.db.exec("insert into teile_map values ('A', 1, 7)");
    r.db.exec("execute block as declare i integer = 1; begin while (i <= 100) do begin "
              "insert into lager_rel values (:i, 'A', 1, 1); insert into lager values (:i, :i, 'S'); "
              "insert into artikel values (:i, 7); i = i + 1; end end");
    Wizard w(r.package, &r.db);
    ASSERT_TRUE(w.openUpdateInfo());
    w.view.onProcessMessages = [&] {
        if (w.frm->State() == TImportState::isDbCheck && w.view.progress["DBStep"].size() == 3)
            w.frm->CloseRequest();
    };
    w.frm->FinishButtonClick();
    EXPECT_EQ(w.frm->State(), TImportState::isCancelled);
    EXPECT_EQ(w.view.titles[Page::pgInfo], str::TitleCancelled);
    EXPECT_FALSE(w.view.visible["lblStartTime"]);
    EXPECT_EQ(r.calls("R").size(), 100u); // ran to its end
    EXPECT_EQ(r.db.scalar("select cast(cfg_value as integer) from sys_config where cfg_id = 10102"), 90);
}

} // namespace
} // namespace rv
