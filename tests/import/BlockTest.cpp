// Lines sent in blocks over the network behave as one call per line.
#include "WizardHarness.h"
#include "db/Query.h"
#include "import/BlockExecutor.h"

#include <gtest/gtest.h>

namespace rv {
namespace {

using namespace test;

struct Outcome {
    TImportState state;
    std::string tables;
    int64_t pending = 0; // manufacturer rows the open data transaction holds at the end
    std::vector<std::string> boxes; // texts of the questions and messages
    std::vector<int32_t> errors; // codes of the database errors shown
    int blocks = 0;
    bool operator==(const Outcome& o) const
    {
        return state == o.state && tables == o.tables && pending == o.pending && boxes == o.boxes && errors == o.errors;
    }
};

std::ostream& operator<<(std::ostream& os, const Outcome& o)
{
    return os << StateName(o.state) << " pending " << o.pending << " boxes " << o.boxes.size() << "\n" << o.tables;
}

// One file of `lines` manufacturer lines (20000 lines: progress step 1000).
std::unique_ptr<TestPackage> package(const std::string& data)
{
    auto p = std::make_unique<TestPackage>();
    p->write("RVIMPORT.INI", "[VERSIONS]\nCOUNT=1\n1=90;N;V\\;V.INI\n");
    p->write("V/V.INI",
             "[L]\nCOUNT=1\n1=G;G;1\n[G]\nCOUNT=2\n1=10;H;HERST.TXT;INS_HERSTELLER;F\n"
             "2=20;T;TEILE.TXT;INS_TEILENR;FT\n"
             "[F]\nCOUNT=2\n1=HERST_ID;1;6;2\n2=BEZEICHNUNG;7;40;1\n"
             "[FT]\nCOUNT=3\n1=TEILE_ID;1;8;2\n2=TEILENR;9;20;1\n3=PREIS;29;10;3\n");
    p->write("V/HERST.TXT", data);
    p->write("V/TEILE.TXT", PartsLines(1, 3000, [](int i) { return std::to_string(i % 97) + ".25"; }));
    return p;
}

Outcome run(bool blocks, const TestPackage& p, const std::function<void(Wizard&)>& during = {})
{
    UpdateSetup setup(p, true);
    auto& [db, w] = setup;
    w.frm->Subsystems().loader.Batching = blocks ? LineBatching::OverNetwork : LineBatching::Never;
    w.view.defaultAnswer = MsgResult::Ok;
    EXPECT_TRUE(w.openUpdateInfo());
    if (during)
        during(w);
    w.frm->FinishButtonClick();
    Outcome o;
    o.state = w.frm->State();
    Query q(w.frm->Subsystems().session.Database(), &w.frm->Subsystems().session.DataTransaction());
    q.SetSQL("select count(*) from hersteller");
    q.Open();
    o.pending = q.Field(0).i;
    for (const auto& b : w.view.boxes)
        o.boxes.push_back(b.text);
    for (const auto& e : w.view.dbErrors)
        o.errors.push_back(e.code);
    w.frm->FormClose();
    o.tables = db.dump({"HERSTELLER", "TEILE", kImportLogWork});
    return o;
}

TEST(Blocks, TheSameAsOneCallPerLine)
{
    const auto p = package(ManufacturerLines(1, 20000));
    const Outcome perLine = run(false, *p), inBlocks = run(true, *p);
    EXPECT_EQ(inBlocks.state, TImportState::isFinished);
    EXPECT_EQ(inBlocks, perLine);
}

TEST(Blocks, AFailingLineInTheMiddleOfABlock)
{
    // Line 1234 fails: the lines before it stay pending in the open transaction, as per line.
    // Line 1240 of the same block has a bad field, whose question a run per line never reaches.
    std::string data = ManufacturerLines(1, 1233) + ManufacturerLines(-5, 1) + ManufacturerLines(1235, 500);
    data.replace(std::size_t{1239} * 48, 6, "  .5.5");
    const auto p = package(data);
    const Outcome perLine = run(false, *p), inBlocks = run(true, *p);
    EXPECT_EQ(perLine.state, TImportState::isGroupFailed);
    EXPECT_EQ(perLine.pending, 1233);
    ASSERT_EQ(perLine.errors.size(), 1u);
    EXPECT_TRUE(perLine.boxes.empty());
    EXPECT_EQ(inBlocks, perLine);
}

TEST(Blocks, ACancelAtAProgressPointAndBadFields)
{
    std::string data = ManufacturerLines(1, 20000);
    // Bad integer fields in lines 501 and 2702 (answered OK: the id keeps its value).
    for (int line : {501, 2702})
        data.replace(static_cast<std::size_t>(line - 1) * 48, 6, "  .5.5");
    const auto p = package(data);
    auto cancelAt3000 = [](Wizard& w) { w.atLine(3000, [&w] { w.frm->CloseRequest(); }); };
    const Outcome perLine = run(false, *p, cancelAt3000), inBlocks = run(true, *p, cancelAt3000);
    EXPECT_EQ(perLine.state, TImportState::isCancelled);
    ASSERT_EQ(perLine.boxes.size(), 3u); // two bad fields, then the cancel question
    EXPECT_EQ(inBlocks, perLine);
}

TEST(Blocks, AProcedureWithoutParameters)
{
    // 2501 lines: full blocks, and a last line of its own, which goes as a single call.
    TestPackage p;
    p.write("RVIMPORT.INI", "[VERSIONS]\nCOUNT=1\n1=90;N;V\\;V.INI\n");
    p.write("V/V.INI", "[L]\nCOUNT=1\n1=G;G;1\n[G]\nCOUNT=1\n1=10;x;D.TXT;NO_PARAMS;F\n");
    std::string lines;
    for (int i = 0; i < 2501; ++i)
        lines += "x\n";
    p.write("V/D.TXT", lines);
    UpdateSetup setup(p, true);
    auto& [db, w] = setup;
    w.frm->Subsystems().loader.Batching = LineBatching::OverNetwork;
    ASSERT_TRUE(w.openUpdateInfo());
    w.frm->FinishButtonClick();
    EXPECT_EQ(w.frm->State(), TImportState::isFinished);
    w.frm->FormClose();
    EXPECT_EQ(db.scalar("select count(*) from call_log where proc = 'NO_PARAMS'"), 2501);
}

// Lines so wide that a block's input message holds only three of them: the block goes in parts,
// one after the other. A line of the second part that the table refuses is named by its own
// number, the lines before it are in, and nothing after it is.
TEST(Blocks, WideLinesGoInPartsAndAFailingOneIsNamed)
{
    TestDatabase db(ConfigScheme::ConfigTable, true);
    db.exec("CREATE TABLE WIDE (ID INTEGER NOT NULL PRIMARY KEY, A VARCHAR(8000), B VARCHAR(8000), "
            "C VARCHAR(8000), D VARCHAR(8000), E VARCHAR(8000))");
    db.exec("CREATE PROCEDURE INS_WIDE (ID INTEGER, A VARCHAR(8000), B VARCHAR(8000), C VARCHAR(8000), "
            "D VARCHAR(8000), E VARCHAR(8000)) AS BEGIN INSERT INTO WIDE VALUES (:ID, :A, :B, :C, :D, :E); END");
    Connection c;
    db.configure(c);
    c.Connect();
    Transaction t(c, Transaction::Kind::Data);
    t.StartTransaction();
    StoredProc procedure(c, &t);
    procedure.SetStoredProcName("INS_WIDE");
    std::vector<int32_t> named;
    BlockExecutor block(c, procedure, [&](int32_t line) { named.push_back(line); });
    const auto line = [](int id) {
        std::vector<Value> values{Value::Int32(id)};
        for (char ch = 'a'; ch < 'f'; ++ch)
            values.push_back(Value::Text(std::string(6000, ch)));
        return values;
    };
    for (int i = 1; i <= 7; ++i)
        block.Add(line(i), 100 + i);
    block.Flush(); // parts of 3, 3 and 1 lines
    for (int i = 8; i <= 12; ++i)
        block.Add(line(i == 11 ? 2 : i), 100 + i); // line 111 repeats the key of line 102
    EXPECT_ANY_THROW(block.Flush());
    EXPECT_EQ(named, std::vector<int32_t>{111});
    Query q(c, &t);
    q.SetSQL("select count(*), max(id), min(char_length(e)) from wide");
    q.Open();
    EXPECT_EQ(q.Field(0).i, 10); // 1-10; not 12, which came after the failing line
    EXPECT_EQ(q.Field(1).i, 10);
    EXPECT_EQ(q.Field(2).i, 6000);
    t.Rollback();
}

} // namespace
} // namespace rv
