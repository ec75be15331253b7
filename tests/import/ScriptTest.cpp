/*
 * Tests SQL update scripts at three levels: splitting text into statements and commands, running
 * them against a database, and running them as part of an update package. The splitter cases
 * compare values without a database. The runner cases send the same script through isql-fb and
 * through ScriptRunner, then compare what the two databases contain. The ScriptStep cases write a
 * package folder, open it with openUpdateInfo, and mostly go on to press the finish button and
 * look at the form's state and the tables. Progress of a script is kept in import_log, so later
 * runs on the same database depend on earlier ones.
 */
#include "TestDatabase.h"
#include "WizardHarness.h"
#include "db/IBErrors.h"
#include "db/Query.h"
#include "import/ScriptRunner.h"
#include "import/ScriptSplitter.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace rv {
namespace {

using namespace test;
using K = ScriptItem::Kind;

// Holds what the table compares of a ScriptItem. The line number is left out here and checked by
// itself at the end of the table test.
struct Piece {
    K kind;
    std::string text; // the statement, or the argument of a command
};

// Takes the text of a statement but the argument of a command, so COMMIT appears with an empty
// text and SET TERM with its new terminator.
std::vector<Piece> pieces(const std::string& script)
{
    std::vector<Piece> out;
    for (const auto& item : SplitScript(script))
        out.push_back({item.kind, item.kind == K::Statement ? item.text : item.arg});
    return out;
}

// EXPECT_EQ on two vectors of Piece compares them element by element through this operator.
bool operator==(const Piece& a, const Piece& b)
{
    return a.kind == b.kind && a.text == b.text;
}

// GoogleTest prints a failed comparison through this operator. The brackets make an empty text or
// a stray blank at either end visible.
std::ostream& operator<<(std::ostream& os, const Piece& p)
{
    return os << static_cast<int>(p.kind) << ":[" << p.text << "]";
}

TEST(ScriptSplitter, TableOfCases)
{
    // After SET TERM ^ ; a semicolon is plain text, so "x;y^" gives the one statement "x;y". Under
    // the default terminator the semicolons of a body must not split it: in procedure P two BEGINs
    // are closed by two ENDs, and the semicolon after the second ends the statement. CASE also
    // uses up an END, and without counting it the EXECUTE BLOCK case would end too early. ALTER
    // TRIGGER T INACTIVE has no body and ends at its first semicolon.
    const std::pair<std::string, std::vector<Piece>> cases[] = {
        {"a; b;", {{K::Statement, "a"}, {K::Statement, "b"}}},
        {"a;\nb", {{K::Statement, "a"}, {K::Statement, "b"}}}, // unterminated last statement
        {"a; -- the end", {{K::Statement, "a"}}}, // ends in a comment, no newline
        {"a;;\n;b;", {{K::Statement, "a"}, {K::Statement, "b"}}}, // stray terminators
        {"/* only */ ;\n-- also\n; a;", {{K::Statement, "a"}}}, // comment-only pieces
        {"insert into t values ('a;b', 'it''s -- no comment;');",
         {{K::Statement, "insert into t values ('a;b', 'it''s -- no comment;')"}}},
        {"select \"x;y\" from t; /* ; */ b;", {{K::Statement, "select \"x;y\" from t"}, {K::Statement, "/* ; */ b"}}},
        {"/* c */ SET TERM ^ ;\nx;y^\nSET TERM ; ^\nz;",
         {{K::SetTerm, "^"}, {K::Statement, "x;y"}, {K::SetTerm, ";"}, {K::Statement, "z"}}},
        {"-- c\nSET TERM !! ;\na!!b!!SET TERM ;!!c;",
         {{K::SetTerm, "!!"}, {K::Statement, "a"}, {K::Statement, "b"}, {K::SetTerm, ";"}, {K::Statement, "c"}}},
        {"SET TERM ^ ;\na^ b", {{K::SetTerm, "^"}, {K::Statement, "a"}, {K::Statement, "b"}}}, // never reset
        {"x; SET TERM ^;", {{K::Statement, "x"}, {K::SetTerm, "^"}}},
        {"CREATE PROCEDURE P AS DECLARE VARIABLE X INTEGER; BEGIN X = 1; IF (X = 1) THEN BEGIN X = 2; END END; "
         "SELECT 1 FROM RDB$DATABASE;",
         {{K::Statement,
           "CREATE PROCEDURE P AS DECLARE VARIABLE X INTEGER; BEGIN X = 1; IF (X = 1) THEN BEGIN X = 2; "
           "END END"},
          {K::Statement, "SELECT 1 FROM RDB$DATABASE"}}},
        {"EXECUTE BLOCK AS DECLARE I INT; BEGIN I = CASE WHEN 1=1 THEN 1 ELSE 2 END; END; x;",
         {{K::Statement, "EXECUTE BLOCK AS DECLARE I INT; BEGIN I = CASE WHEN 1=1 THEN 1 ELSE 2 END; END"},
          {K::Statement, "x"}}},
        {"create or alter trigger t for x active before insert as begin new.a = 'end;'; end; y;",
         {{K::Statement, "create or alter trigger t for x active before insert as begin new.a = 'end;'; end"},
          {K::Statement, "y"}}},
        {"ALTER TRIGGER T INACTIVE; x;", {{K::Statement, "ALTER TRIGGER T INACTIVE"}, {K::Statement, "x"}}},
        {"SET AUTODDL ON; set autoddl off; SET SQL DIALECT 3; SET SQLDIALECT 1; SET IGNOREEXCEPTCNT 2;",
         {{K::AutoDDL, "ON"},
          {K::AutoDDL, "off"},
          {K::SqlDialect, "3"},
          {K::SqlDialect, "1"},
          {K::IgnoreExceptCnt, "2"}}},
        {"SET ECHO ON; SET NAMES ISO8859_1; SET GENERATOR G TO 5; SET STATISTICS INDEX I;",
         {{K::Ignored, ""},
          {K::Ignored, ""},
          {K::Statement, "SET GENERATOR G TO 5"},
          {K::Statement, "SET STATISTICS INDEX I"}}},
        {"COMMIT; commit work; ROLLBACK;", {{K::Commit, ""}, {K::Commit, ""}, {K::Rollback, ""}}},
        {"insert into t values ('unterminated;", {{K::Statement, "insert into t values ('unterminated;"}}},
        {"a; /* unterminated comment ; b;", {{K::Statement, "a"}}},
        {"SET TERM  ;\na;", {{K::SetTerm, ""}, {K::Statement, "a"}}}, // an empty terminator changes nothing
        {"", {}},
    };
    for (const auto& [script, expected] : cases)
        EXPECT_EQ(pieces(script), expected) << script;
    EXPECT_EQ(SplitScript("\n\n  a;\n b;")[1].line, 4);
}

// What a script did to a database: user tables, views, procedures, triggers and every row.
std::string catalogue(const TestDatabase& db)
{
    // The queries are sorted, so the same content gives the same text whatever order the two
    // databases were filled in. The first one lists the columns of views as well as of tables.
    std::string out;
    for (const Row& r : db.query("select trim(rdb$relation_name) || '.' || trim(rdb$field_name) from "
                                 "rdb$relation_fields where rdb$system_flag = 0 order by 1"))
        out += r[0].asString() + "\n";
    for (const Row& r : db.query("select trim(rdb$procedure_name) from rdb$procedures order by 1"))
        out += "proc " + r[0].asString() + "\n";
    // The inactive flag is part of the line, so a trigger that exists but has been switched off
    // shows up as a difference.
    for (const Row& r : db.query("select trim(rdb$trigger_name) || ' ' || rdb$trigger_inactive from rdb$triggers "
                                 "where rdb$system_flag = 0 order by 1"))
        out += "trigger " + r[0].asString() + "\n";
    // Views are left out of the row dump by the test on rdb$view_blr.
    std::vector<std::string> tables;
    for (const Row& r : db.query("select trim(rdb$relation_name) from rdb$relations where rdb$system_flag = 0 "
                                 "and rdb$view_blr is null order by 1"))
        tables.push_back(r[0].asString());
    return out + db.dump(tables);
}

// Returns void because ASSERT_EQ needs that. A failed assertion leaves just this function, and the
// calling test goes on to its comparison.
void runWithIsql(const TestDatabase& db, const std::string& script)
{
    TempDir dir;
    dir.write("script.sql", script);
    const std::string command
        = "isql-fb -q -i " + dir.file("script.sql") + " " + db.file() + " >" + dir.file("out.txt") + " 2>&1";
    // The exit code alone is not relied on: the output, with the error stream sent to the same
    // file, is also searched for a failed statement.
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string output = ReadFile(dir.file("out.txt"));
    EXPECT_EQ(output.find("Statement failed"), std::string::npos) << output;
}

// Runs the script on its own connection and commits at the end, since the script may leave work
// open that catalogue would not see. An error from Execute skips that commit and reaches the
// caller, which the EXPECT_THROW further down needs.
void runWithRunner(const TestDatabase& db, const std::string& script)
{
    auto c = db.open();
    Transaction t(*c, Transaction::Kind::Data);
    ScriptRunner runner(*c, t);
    runner.Execute(script);
    t.Commit();
}

TEST(ScriptRunner, AgreesWithIsql)
{
    // The rows show whether bodies arrived whole, as catalogue lists names but no source. In the
    // first script the trigger turns the missing name of row 1 into 'none;', and P1(5) computes X
    // = 10 and returns B = 10, which gives row 3 the name '10'. In the second, T3 ends with six
    // rows: three literals and the loop's 0, 1 and 2.
    const std::string scripts[] = {
        // terminator changes, a trigger and a procedure with comments and strings holding ";" and "--"
        "CREATE TABLE T1 (ID INTEGER, NAME VARCHAR(40));\n"
        "SET TERM ^ ;\n"
        "CREATE TRIGGER T1_BI FOR T1 ACTIVE BEFORE INSERT POSITION 0 AS\n"
        "BEGIN\n"
        "  IF (NEW.NAME IS NULL) THEN NEW.NAME = 'none;';\n"
        "END^\n"
        "/* a comment; before */ CREATE PROCEDURE P1 (A INTEGER) RETURNS (B INTEGER) AS\n"
        "DECLARE VARIABLE X INTEGER;\n"
        "BEGIN\n"
        "  X = A * 2; /* comment; with ; */ -- and -- this;\n"
        "  B = CASE WHEN X > 2 THEN X ELSE 0 END;\n"
        "  SUSPEND;\n"
        "END^\n"
        "SET TERM ; ^\n"
        "INSERT INTO T1 (ID) VALUES (1);\n"
        "INSERT INTO T1 VALUES (2, 'it''s -- not a comment; really');\n"
        "INSERT INTO T1 SELECT 3, CAST(B AS VARCHAR(10)) FROM P1(5);\n",
        // EXECUTE BLOCK, comments in odd places, SET AUTODDL, a script ending in a comment
        "-- leading comment\n"
        "/* block\n   comment */ SET AUTODDL ON;\n"
        "CREATE TABLE T3 (S VARCHAR(20)); -- trailing comment\n"
        "INSERT INTO T3 VALUES ('a;b'); INSERT INTO T3 VALUES ('--x');\n"
        "/* between */ INSERT INTO T3 VALUES ('/*y*/');\n"
        "SET TERM ^ ;\n"
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 3) DO BEGIN "
        "INSERT INTO T3 VALUES (:I); I = I + 1; END END^\n"
        "SET TERM ; ^\n"
        "COMMIT;\n"
        "UPDATE HERSTELLER SET BEZEICHNUNG = 'x' WHERE HERST_ID = 1;\n"
        "ALTER TABLE T3 ADD N INTEGER;\n"
        "-- the end, no newline",
    };
    for (const auto& script : scripts) {
        // A new pair of databases per script keeps a difference tied to the script that caused it.
        TestDatabase viaIsql, viaRunner;
        runWithIsql(viaIsql, script);
        runWithRunner(viaRunner, script);
        EXPECT_EQ(catalogue(viaRunner), catalogue(viaIsql)) << script;
    }
}

TEST(ScriptRunner, BodiesUnderTheDefaultTerminatorAndIgnoredErrors)
{
    TestDatabase db;
    // The procedure adds 1 and 2. The ignore count of 2 covers the failing insert into NO_SUCH, so
    // the script goes on and adds 3, which makes three rows.
    runWithRunner(db,
                  "CREATE TABLE T2 (ID INTEGER);\n"
                  "CREATE PROCEDURE P2 AS BEGIN INSERT INTO T2 VALUES (1); INSERT INTO T2 VALUES (2); END;\n"
                  "EXECUTE PROCEDURE P2;\n"
                  "SET IGNOREEXCEPTCNT 2;\n"
                  "INSERT INTO NO_SUCH VALUES (1);\n"
                  "INSERT INTO T2 VALUES (3);\n"
                  "/* comment only */;\n");
    EXPECT_EQ(db.scalar("select count(*) from t2"), 3);
    // Needs a database of its own: in the first one T2 exists already, so CREATE TABLE would raise
    // the error and the insert would never be tried.
    TestDatabase failing;
    EXPECT_THROW(runWithRunner(failing, "CREATE TABLE T2 (ID INTEGER);\nINSERT INTO NO_SUCH VALUES (1);\n"),
                 EIB_ISCError);
}

TEST(ScriptStep, EmptyCommentOnlyAndUnreadableScripts)
{
    // With an unterminated string the rest of the script becomes one statement, which the database
    // refuses. The ignored failure in the third script, in contrast, still counts as a finished
    // run.
    for (const auto& [script, state] : std::vector<std::pair<std::string, TImportState>>{
             {"", TImportState::isFinished},
             {"/* nothing */\n-- at all\n", TImportState::isFinished},
             {"SET IGNOREEXCEPTCNT 2;\nINSERT INTO NO_SUCH VALUES (1);\nINSERT INTO INIT_LOG VALUES (77, 'x');\n",
              TImportState::isFinished},
             {"INSERT INTO INIT_LOG VALUES (77, 'unterminated string);\n", TImportState::isScriptFailed},
             {"SET TERM ^ ;\nINSERT INTO INIT_LOG VALUES (77, 'x');\n", TImportState::isFinished}, // never reset
         }) {
        auto p = std::make_unique<TestPackage>();
        // The package offers version 90 from folder V. Its list has one entry and no section
        // describing a data file, so the outcome rests on update.sql.
        p->write("RVIMPORT.INI", "[VERSIONS]\nCOUNT=1\n1=90;N;V\\;V.INI\n");
        p->write("V/V.INI", "[L]\nCOUNT=1\n1=Leer;NONE;0\n");
        p->write("V/update.sql", script);
        UpdateSetup setup(*p);
        auto& [db, w] = setup;
        ASSERT_TRUE(w.openUpdateInfo());
        w.frm->FinishButtonClick();
        EXPECT_EQ(w.frm->State(), state) << script;
        // Expected for the failing script too: the data version moves to 90 even when the state is
        // isScriptFailed.
        EXPECT_EQ(db.scalar("select cast(cfg_value as integer) from sys_config where cfg_id = 10102"), 90);
    }
}

// The script of version 90 on a database that an earlier run of that script left behind: the
// position it recorded decides where this run starts.
TEST(ScriptStep, ARunGoesOnWhereTheScriptStopped)
{
    auto p = std::make_unique<TestPackage>();
    p->write("RVIMPORT.INI", "[VERSIONS]\nCOUNT=1\n1=90;N;V\\;V.INI\n");
    p->write("V/V.INI", "[L]\nCOUNT=1\n1=Leer;NONE;0\n");
    UpdateSetup setup(*p);
    auto& [db, w] = setup;
    // Each call starts a new wizard on the same database, so what one run passes to the next is
    // what the tables hold. The init-capture of db is needed because before C++20 a lambda cannot
    // capture a structured binding.
    auto run = [&, &db = db](const std::string& script) {
        p->write("V/update.sql", script);
        db.setConfig(10102, "80"); // as after a kill before the new data version
        Wizard again(*p, &db);
        EXPECT_TRUE(again.openUpdateInfo());
        again.frm->FinishButtonClick();
        return again.frm->State();
    };
    // The range separates this test's rows from others that init_log may hold.
    auto rows = [&, &db = db] { return db.scalar("select count(*) from init_log where seq between 9100 and 9199"); };
    auto position = [&, &db = db] {
        return db.scalar("select records_write from import_log where version = 90 and file_id = -1");
    };

    const std::string script = "SET IGNOREEXCEPTCNT 2;\nINSERT INTO INIT_LOG VALUES (9101, 'a');\n"
                               "INSERT INTO NO_SUCH VALUES (1);\nINSERT INTO INIT_LOG VALUES (9102, 'b');\n";
    EXPECT_EQ(run(script), TImportState::isFinished);
    EXPECT_EQ(rows(), 2);
    // The position counts items, not successful inserts: the SET command, the two inserts and the
    // ignored failure make 4.
    EXPECT_EQ(position(), 4);

    // As if killed after the first insert had committed: the ignore count before the position is
    // applied again and counts the insert, so the failing statement after it is still ignored.
    db.exec("delete from init_log where seq = 9102");
    // Position 2 stands for the SET command and the first insert, so the run resumes at the insert
    // into NO_SUCH.
    db.exec("update import_log set records_write = 2 where version = 90 and file_id = -1");
    EXPECT_EQ(run(script), TImportState::isFinished);
    EXPECT_EQ(rows(), 2); // 'a' not inserted twice, 'b' once more

    // Complete: nothing of it runs again.
    db.exec("delete from init_log where seq between 9100 and 9199");
    EXPECT_EQ(run(script), TImportState::isFinished);
    EXPECT_EQ(rows(), 0);

    // Another text starts from its beginning.
    EXPECT_EQ(run(script + "INSERT INTO INIT_LOG VALUES (9103, 'c');\n"), TImportState::isFinished);
    // All five items ran, giving 9101, 9102 and 9103. Had the old position 4 been applied to the
    // new text, only 9103 would be there.
    EXPECT_EQ(rows(), 3);
    EXPECT_EQ(position(), 5);

    // A failing statement: what ran before it stays, the position stays at it, and once the
    // database lets it run, the next run starts there.
    const std::string failing = "INSERT INTO INIT_LOG VALUES (9104, 'd');\nINSERT INTO DV_LATER VALUES (1);\n"
                                "INSERT INTO INIT_LOG VALUES (9105, 'e');\n";
    EXPECT_EQ(run(failing), TImportState::isScriptFailed);
    // Three rows from the previous run plus 9104. Position 1 then means that one item is done and
    // the second is the one to try next.
    EXPECT_EQ(rows(), 4);
    EXPECT_EQ(position(), 1);
    db.exec("CREATE TABLE DV_LATER (ID INTEGER)");
    EXPECT_EQ(run(failing), TImportState::isFinished);
    // Only 9105 is new. A run from the beginning would have written 9104 a second time and given
    // six.
    EXPECT_EQ(rows(), 5);
    EXPECT_EQ(db.scalar("select count(*) from dv_later"), 1);
}

// A package whose file entries would write over the wizard's own marks in the import log.
TEST(ScriptStep, ReservedFileIdsAreRefusedBeforeAnyChange)
{
    // The script's own position is stored under file id -1, as the query in the test above shows,
    // so a data file with that id would share its row.
    for (const char* id : {"-1", "-4", "-9"}) {
        TestPackage p;
        p.write("RVIMPORT.INI", "[VERSIONS]\nCOUNT=1\n1=90;N;V\\;V.INI\n");
        p.write("V/V.INI",
                std::string("[L]\nCOUNT=1\n1=G;G;1\n[G]\nCOUNT=1\n1=") + id
                    + ";x;H.TXT;INS_HERSTELLER;F\n[F]\nCOUNT=1\n1=HERST_ID;1;6;2\n");
        p.write("V/H.TXT", "     1\n");
        UpdateSetup setup(p);
        auto& [db, w] = setup;
        // The refusal comes while the package is being opened, before the finish button is
        // pressed.
        EXPECT_FALSE(w.openUpdateInfo()) << id;
        EXPECT_EQ(db.scalar("select count(*) from hersteller"), 0);
        // Must stop the test when no box was shown, because back() on an empty vector is
        // undefined.
        ASSERT_FALSE(w.view.boxes.empty());
        EXPECT_NE(w.view.boxes.back().text.find("reserviert"), std::string::npos) << w.view.boxes.back().text;
    }
}

} // namespace
} // namespace rv
