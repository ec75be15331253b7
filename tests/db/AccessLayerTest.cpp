/*
 * Exercises the database layer on a scratch database: stored procedures with parameters bound by
 * name, prepared statements, free queries, and the errors of refused connections. The
 * parameterised cases run once per kind of database, and each opens its own connection beside the
 * helper object. That helper reads outside the case's transactions, so comparing its counts before
 * and after a commit tells pending rows from committed ones.
 */
#include "TestDatabase.h"
#include "db/IBErrors.h"
#include "db/PreparedStatement.h"
#include "db/Query.h"
#include "db/StoredProc.h"
#include "db/Transaction.h"

#include <gtest/gtest.h>

namespace rv {
namespace {

using test::ConfigScheme;
using test::TestDatabase;

// The parameter is passed on as the second argument of TestDatabase; the instantiation further
// down labels true as Server and false as Embedded.
class AccessLayer : public ::testing::TestWithParam<bool> {};

TEST_P(AccessLayer, TransactionsBehaveAsStated)
{
    TestDatabase db(ConfigScheme::Older, GetParam());
    auto c = db.open();
    ASSERT_TRUE(c->Connected());

    // The default transaction commits every call at once: another connection sees it.
    StoredProc write(*c);
    write.SetStoredProcName("WRITE_CFGINTVALUE");
    write.ParamByName("id") = Value::Int32(5);
    write.ParamByName("IntVal") = Value::Int32(42);
    write.ExecProc();
    EXPECT_EQ(db.scalar("select intval from cfg_values where id = 5"), 42);

    // The data transaction: visible only after commit; rollback discards.
    Transaction data(*c, Transaction::Kind::Data);
    // Passing the data transaction here is what delays the write; the procedure above was given
    // none and so ran in the connection's default transaction.
    StoredProc ins(*c, &data);
    ins.SetStoredProcName("INS_HERSTELLER");
    ins.ParamByName("HERST_ID") = Value::Int32(1);
    ins.ParamByName("BEZEICHNUNG") = Value::Text("Erster");
    ins.ExecProc();
    EXPECT_TRUE(data.InTransaction()); // started implicitly
    // The 0 means pending, not lost: the same count is 1 right after Commit.
    EXPECT_EQ(db.scalar("select count(*) from hersteller"), 0);
    data.Commit();
    EXPECT_EQ(db.scalar("select count(*) from hersteller"), 1);

    // The same object runs again after the commit, with only the id set anew and the procedure not
    // named a second time.
    ins.ParamByName("HERST_ID") = Value::Int32(2);
    ins.ExecProc();
    data.Rollback();
    EXPECT_EQ(db.scalar("select count(*) from hersteller"), 1);

    data.StartTransaction();
    // Starts do not nest. The refused second start leaves the first one open, and the insert below
    // still runs in it.
    EXPECT_THROW(data.StartTransaction(), Exception);
    ins.ParamByName("HERST_ID") = Value::Int32(3);
    ins.ExecProc();
    // Closing the connection with the data transaction open rolls it back, never commits.
    c->Disconnect();
    // Row 1 is the only one left: row 2 went with the Rollback, row 3 with the Disconnect.
    EXPECT_EQ(db.scalar("select count(*) from hersteller"), 1);
    // The Transaction object outlives the closed connection, so it has to report that nothing is
    // open any more.
    EXPECT_FALSE(data.InTransaction());
}

// A statement the server refuses leaves the object unprepared, holding nothing (the sanitized run
// reports a leaked interface); the same object then prepares and runs a good one, in both the
// default and the data transaction.
TEST_P(AccessLayer, ARefusedPrepareLeavesTheStatementUsable)
{
    TestDatabase db(ConfigScheme::Older, GetParam());
    auto c = db.open();
    Transaction data(*c, Transaction::Kind::Data);
    // Each round gets a fresh statement, while the data transaction must stay usable after the
    // refusals.
    for (Transaction* t : {&c->DefaultTransaction(), &data}) {
        PreparedStatement statement(*c);
        // One text is well formed but names an unknown table, the other fails on its syntax, so
        // both kinds of refusal are covered.
        for (const char* refused : {"SELECT * FROM NO_SUCH_TABLE", "SELEC 1 FROM RDB$DATABASE"}) {
            EXPECT_THROW(statement.prepare(*t, refused), EIB_ISCError) << refused;
            EXPECT_FALSE(statement.prepared());
            EXPECT_TRUE(statement.columnNames().empty());
        }
        // The table has no rows yet, so two columns and an empty result are both right: the column
        // names come from the prepare, not from a fetched row.
        statement.prepare(*t, "SELECT HERST_ID, BEZEICHNUNG FROM HERSTELLER");
        ASSERT_TRUE(statement.prepared());
        EXPECT_EQ(statement.columnNames().size(), 2u);
        EXPECT_TRUE(statement.fetchAll(*t).empty());
        // A refused prepare also drops the good statement held before it. Fetching then raises
        // EIB_ConnectionError instead of running the earlier text again.
        EXPECT_THROW(statement.prepare(*t, "SELECT NO_SUCH_COLUMN FROM HERSTELLER"), EIB_ISCError);
        EXPECT_FALSE(statement.prepared());
        EXPECT_THROW(statement.fetchAll(*t), EIB_ConnectionError);
    }
    data.Commit();
}

TEST_P(AccessLayer, ProceduresByNameAndQueries)
{
    TestDatabase db(ConfigScheme::Older, GetParam());
    db.exec("insert into cfg_values (id, strval) values (7, 'Wert   ')");
    auto c = db.open();

    StoredProc read(*c);
    read.SetStoredProcName("read_cfgstrvalue"); // an unquoted name, as the catalogue stores it in upper case
    read.ParamByName("ID") = Value::Int32(7);
    // DEFVAL is what comes back for an id without a row: 7 has one and gives its own text, 8 has
    // none and gives "x".
    read.ParamByName("DEFVAL") = Value::Text("x");
    read.ExecProc();
    // The row was stored with three trailing blanks, which the output no longer has. The output
    // name matches in lower case here and in upper case below.
    EXPECT_EQ(read.OutputByName("strval").asString(), "Wert");
    // FindParam answers an unknown name with a null pointer, ParamByName with an exception.
    EXPECT_EQ(read.FindParam("NOPE"), nullptr);
    EXPECT_THROW(read.ParamByName("NOPE"), Exception);

    // Only the id changes; DEFVAL keeps its "x" from the first call, as the result below shows.
    read.ParamByName("ID") = Value::Int32(8);
    read.ExecProc();
    EXPECT_EQ(read.OutputByName("STRVAL").asString(), "x");

    Query q(*c);
    q.SetSQL("select rdb$relation_name, rdb$system_flag from rdb$relations where rdb$relation_name = 'LAGER'");
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.Field(0).asString(), "LAGER"); // CHAR(31) without its trailing blanks
    EXPECT_EQ(q.FieldByName("RDB$SYSTEM_FLAG").asInteger(), 0);
    q.Next();
    EXPECT_TRUE(q.Eof());
}

TEST_P(AccessLayer, NamesFromPackagesCannotChangeTheStatement)
{
    TestDatabase db(ConfigScheme::Older, GetParam());
    auto c = db.open();
    // Each name would change the meaning of a statement it was pasted into: the first ends a
    // quoted identifier and adds a DELETE, the second ends a string literal, the third ends the
    // statement after a real procedure name.
    for (const std::string name : {"NO_PARAMS\"; DELETE FROM CFG_VALUES; --", "X' OR '1'='1", "NO_PARAMS; --"}) {
        StoredProc p(*c);
        p.SetStoredProcName(name);
        try {
            p.ExecProc();
            FAIL() << "executed " << name;
        } catch (const EIB_ISCError& e) {
            EXPECT_FALSE(e.ErrorMessage.empty());
        }
    }
    // A call of NO_PARAMS would have left a row in call_log, and the DELETE would have removed row
    // 10100.
    EXPECT_EQ(db.scalar("select count(*) from call_log"), 0);
    EXPECT_EQ(db.scalar("select count(*) from cfg_values where id = 10100"), 1);
}

INSTANTIATE_TEST_SUITE_P(Protocols, AccessLayer, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Server" : "Embedded"; });

TEST(AccessLayerErrors, CodesAsTheRoutingNeedsThem)
{
    test::TempDir dir;
    Connection local;
    local.protocol = Protocol::cpLocal;
    local.Path = dir.file("missing.fdb");
    try {
        local.Connect();
        FAIL();
    } catch (const EIB_ISCError& e) {
        EXPECT_EQ(e.ERRCODE, isc::io_error);
        EXPECT_FALSE(e.ErrorMessage.empty());
    }

    TestDatabase db(ConfigScheme::Older, true);
    Connection remote;
    db.configure(remote);
    // Replaced after configure, so the password is the only setting that differs from a working
    // connection.
    remote.Password = "wrong-password";
    try {
        remote.Connect();
        FAIL();
    } catch (const EIB_ISCError& e) {
        EXPECT_EQ(e.ERRCODE, isc::login);
        EXPECT_FALSE(e.ErrorMessage.empty());
        for (const auto& line : e.ErrorMessage)
            EXPECT_EQ(line.find("wrong-password"), std::string::npos);
    }

    // A connection that was never opened has no attachment to hand out and throws instead.
    Connection none;
    EXPECT_THROW(none.attachment(), EIB_ConnectionError);
}

TEST(AccessLayerErrors, AfterConnectRunsInsideConnectAndItsErrorLeavesConnect)
{
    TestDatabase db;
    Connection c;
    db.configure(c);
    bool ran = false;
    c.AfterConnect = [&](Connection& conn) {
        ran = conn.Connected();
        throw EConvertError("gate failed");
    };
    // The callback's own exception type reaches the caller of Connect unchanged.
    EXPECT_THROW(c.Connect(), EConvertError);
    EXPECT_TRUE(ran);
    // An error in the callback does not undo the connection: whoever catches it still holds an
    // open one.
    EXPECT_TRUE(c.Connected());
}

} // namespace
} // namespace rv
