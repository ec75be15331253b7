#pragma once
// The engine's catalogue as a start asks it again and again: whether a table or a procedure exists,
// a table's fields, a procedure's name and parameters. Each such statement is prepared once per
// connection and kept until the connection ends, which saves a compile in the engine and, over a
// link, the round trips of a prepare. Only statements on the system tables are kept: no update.sql
// can alter those, so a kept statement never stands in the way of a script's DDL.
#include "db/Connection.h"
#include "db/Value.h"

#include <string>
#include <vector>

namespace rv {

class CatalogueQueries {
public:
    // The rows of `sql` (a query of the RDB$ tables) with `params`, read in the connection's default
    // transaction.
    static std::vector<Row> Rows(Connection& connection, const std::string& sql, const std::vector<Value>& params);
};

} // namespace rv
