/*
 * Answers whether tables, procedures, their members and single rows exist by asking the system
 * tables. A numeric kind picks the system table and its columns through kindOf, and the catalogue
 * questions then run through CatalogueQueries, which keeps its statements for the connection.
 * RecordExists alone goes on to read a user's table: it checks table and column against the
 * catalogue first, then counts with a query of its own.
 */
#include "db/FBMetaInfo.h"

#include "support/ResourceStrings.h"

#include "db/CatalogueQueries.h"
#include "db/IBErrors.h"
#include "db/Query.h"
#include "db/StoredProc.h"

#include <strings.h>

namespace rv {

namespace {

struct Kind {
    const char* objects;
    const char* name;
    const char* members;
    const char* member;
    const char* owner;
};

// Kinds 0 and 1 both lead to the relations and so give the same answer; 2 leads to the procedures,
// and any other number throws. These texts are pasted into statements, so they must stay fixed
// literals.
const Kind& kindOf(int kind)
{
    static const Kind relations{"RDB$RELATIONS", "RDB$RELATION_NAME", "RDB$RELATION_FIELDS", "RDB$FIELD_NAME",
                                "RDB$RELATION_NAME"};
    static const Kind procedures{"RDB$PROCEDURES", "RDB$PROCEDURE_NAME", "RDB$PROCEDURE_PARAMETERS",
                                 "RDB$PARAMETER_NAME", "RDB$PROCEDURE_NAME"};
    if (kind == 0 || kind == 1)
        return relations;
    if (kind == 2)
        return procedures;
    throw Exception(str::Format(str::BadObjectKind, std::to_string(kind)));
}

// No row and a null both count as 0; Eof is tested first so that no field is read without a row.
int64_t count(Connection& c, const std::string& sql, const std::vector<Value>& params)
{
    Query q(c);
    q.SetSQL(sql);
    q.Open(params);
    return q.Eof() || q.Field(0).isNull() ? 0 : q.Field(0).i;
}

// A count of the catalogue's rows: its statement is kept for the connection.
int64_t catalogueCount(Connection& c, const std::string& sql, const std::vector<Value>& params)
{
    const std::vector<Row> rows = CatalogueQueries::Rows(c, sql, params);
    return rows.empty() || rows[0][0].isNull() ? 0 : rows[0][0].i;
}

} // namespace

bool TFBMetaInfo::ObjectExists(const std::string& name, int kind)
{
    const Kind& k = kindOf(kind);
    return catalogueCount(connection_, std::string("select count(*) from ") + k.objects + " where (" + k.name + " = ?)",
                          {Value::Text(name)})
        > 0;
}

std::vector<std::string> TFBMetaInfo::GetFieldNames(const std::string& name, int kind)
{
    const Kind& k = kindOf(kind);
    std::vector<std::string> names;
    for (const Row& row : CatalogueQueries::Rows(
             connection_, std::string("select ") + k.member + " from " + k.members + "\nwhere (" + k.owner + " = ?)",
             {Value::Text(name)}))
        names.push_back(row[0].asString());
    return names;
}

bool TFBMetaInfo::HasField(const std::string& name, const std::string& member, int kind)
{
    for (const auto& field : GetFieldNames(name, kind))
        if (::strcasecmp(field.c_str(), member.c_str()) == 0)
            return true;
    return false;
}

bool TFBMetaInfo::RecordExists(const std::string& table, const std::string& column, int32_t value)
{
    if (!TableExists(table))
        return false;
    // The search ignores case but keeps the catalogue's spelling for the statement below: asked
    // for "id", it finds and uses "ID".
    std::string storedColumn;
    for (const auto& field : GetFieldNames(table, 0))
        if (::strcasecmp(field.c_str(), column.c_str()) == 0)
            storedColumn = field;
    if (storedColumn.empty())
        return false;
    const int dialect = connection_.SQLDialect;
    return count(connection_,
                 "Select count(*) from " + IdentifierForSql(table, dialect) + " where ("
                     + IdentifierForSql(storedColumn, dialect) + " = " + std::to_string(value) + ")",
                 {})
        > 0;
}

} // namespace rv
