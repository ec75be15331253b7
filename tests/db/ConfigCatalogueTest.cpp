/*
 * Checks the yes-or-no questions put to the database catalogue, and how the configuration object
 * picks one of two storage schemes. SetDatabase makes that choice from what it finds in the
 * database, and the reads and writes after it follow the choice. The tests therefore alter the
 * schema before binding, or bind again afterwards.
 */
#include "TestDatabase.h"
#include "db/CfgFunc.h"
#include "db/FBMetaInfo.h"
#include "db/IBErrors.h"

#include <gtest/gtest.h>

namespace rv {
namespace {

using test::ConfigScheme;
using test::TestDatabase;

TEST(Catalogue, QuestionsKeepCaseForObjectsAndIgnoreItForMembers)
{
    TestDatabase db;
    auto c = db.open();
    TFBMetaInfo meta(*c);
    EXPECT_TRUE(meta.TableExists("LAGER"));
    EXPECT_FALSE(meta.TableExists("lager"));
    EXPECT_TRUE(meta.TableExists("VIEW_CHECK_LAGER_REL"));
    EXPECT_TRUE(meta.ProcedureExists("NO_PARAMS"));
    EXPECT_TRUE(meta.ProcedureExists("LOG_ROW"));
    EXPECT_FALSE(meta.ProcedureExists("LAGER"));
    EXPECT_TRUE(meta.FieldExists("LAGER", "rel_id"));
    EXPECT_FALSE(meta.FieldExists("LAGER", "NOPE"));
    // With 2 as the last argument the question goes to the members of a procedure, here LOG_ROW,
    // again without regard to case.
    EXPECT_TRUE(meta.HasField("LOG_ROW", "decval", 2));
    EXPECT_EQ(meta.GetFieldNames("LOG_ROW", 2), (std::vector<std::string>{"TXT", "NUM", "DECVAL"}));
    EXPECT_TRUE(meta.GetFieldNames("NO_SUCH", 0).empty());
    EXPECT_TRUE(meta.RecordExists("SYS_CONFIG", "cfg_id", 10100));
    EXPECT_FALSE(meta.RecordExists("SYS_CONFIG", "CFG_ID", 4711));
    // An unknown table or column is a plain no, not an error from the server.
    EXPECT_FALSE(meta.RecordExists("NO_SUCH", "CFG_ID", 10100));
    EXPECT_FALSE(meta.RecordExists("SYS_CONFIG", "NO_SUCH", 10100));
    // Names are values, never SQL.
    EXPECT_FALSE(meta.TableExists("LAGER' OR '1'='1"));
    // An unknown name answers false, but 3 as the kind of object is a wrong call and throws.
    EXPECT_THROW(meta.ObjectExists("LAGER", 3), Exception);
}

TEST(ConfigValues, SchemeDetection)
{
    // `change` is SQL run before the connection opens, empty for none; `table` is the expected
    // answer of UseConfigTable.
    struct Case {
        const char* name;
        ConfigScheme scheme;
        std::string change;
        bool table;
    };
    // The table scheme needs all its parts: in the last three cases SYS_CONFIG exists, but one
    // missing row, procedure or column is enough to fall back to the older procedures.
    const Case cases[] = {
        {"configuration table", ConfigScheme::ConfigTable, "", true},
        {"older procedures", ConfigScheme::Older, "", false},
        {"SYS_CONFIG without the 10100 row", ConfigScheme::ConfigTable, "DELETE FROM SYS_CONFIG", false},
        {"SYS_CONFIG without READ_CONFIG", ConfigScheme::ConfigTable, "DROP PROCEDURE READ_CONFIG", false},
        {"SYS_CONFIG without CFG_ID", ConfigScheme::Older, "CREATE TABLE SYS_CONFIG (ID INTEGER)", false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        TestDatabase db(k.scheme);
        if (!k.change.empty())
            db.exec(k.change);
        // Stored in every case, so that a later read of 88 instead of the default 10 proves the
        // value came from CFG_VALUES.
        db.exec("UPDATE OR INSERT INTO CFG_VALUES (ID, INTVAL, STRVAL) VALUES (10102, 88, 'older') MATCHING (ID)");
        auto c = db.open();
        TrvConfig config;
        config.SetDatabase(c.get());
        EXPECT_EQ(config.UseConfigTable(), k.table);
        if (!k.table) {
            EXPECT_EQ(config.ReadInteger(10102, 10), 88);
            EXPECT_EQ(config.ReadInteger(4711, 10), 10);
            EXPECT_EQ(config.ReadString(10102, "x"), "older");
            // The read above found nothing under 4711, so this write has to add the row.
            config.WriteInteger(4711, 5);
            EXPECT_EQ(db.scalar("select intval from cfg_values where id = 4711"), 5);
        }
    }
}

TEST(ConfigValues, TableSchemeReadsAndWritesText)
{
    TestDatabase db;
    auto c = db.open();
    TrvConfig config;
    config.SetDatabase(c.get());
    ASSERT_TRUE(config.UseConfigTable());
    EXPECT_EQ(config.ReadInteger(10102, 10), 10); // the default comes back as text and converts
    db.setConfig(10102, "96");
    EXPECT_EQ(config.ReadInteger(10102, 10), 96);
    // A stored value that is no usable integer reads as 0, not as the default 10. The last one
    // consists of digits only, but exceeds 2147483647, the largest 32-bit integer.
    for (const std::string bad : {"", "abc", "9x", "99999999999"}) {
        db.setConfig(10102, bad);
        EXPECT_EQ(config.ReadInteger(10102, 10), 0) << "'" << bad << "'";
    }
    config.WriteInteger(10102, 96);
    EXPECT_EQ(db.query("select cfg_value from sys_config where cfg_id = 10102")[0][0].asString(), "96");
    config.WriteString(10001, "P");
    EXPECT_EQ(config.ReadString(10001, "L"), "P");

    // Rebinding after a reconnect detects the scheme anew.
    c->Disconnect();
    db.exec("DELETE FROM SYS_CONFIG WHERE CFG_ID = 10100");
    c->Connect();
    config.SetDatabase(c.get());
    EXPECT_FALSE(config.UseConfigTable());
    // On a lost connection the table scheme reads 0, the others raise.
    db.exec("INSERT INTO SYS_CONFIG VALUES (10100, '27')");
    // The row is back, and binding the same open connection again is enough to return to the table
    // scheme; no reconnect is needed.
    config.SetDatabase(c.get());
    ASSERT_TRUE(config.UseConfigTable());
    c->Disconnect();
    EXPECT_EQ(config.ReadInteger(10102, 10), 0);
    EXPECT_THROW(config.ReadString(10102, ""), Exception);
}

TEST(ConfigValues, AMissingUserProcedureFailsTheBinding)
{
    TestDatabase db;
    // A missing READ_CONFIG only leads to the older scheme, whereas without this procedure
    // SetDatabase itself raises the error.
    db.exec("DROP PROCEDURE WRITE_USER_CONFIG");
    auto c = db.open();
    TrvConfig config;
    EXPECT_THROW(config.SetDatabase(c.get()), EIB_ISCError);
}

} // namespace
} // namespace rv
