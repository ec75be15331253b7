/*
 * Calls a stored procedure by name, with its parameters read from the catalogue. Parameter lookups
 * and Prepare trigger describe(), so values can be set before anything is prepared. ExecProc
 * passes params_ by position and fills outputs_, which OutputByName pairs with outputNames_ by
 * position. Unprepare drops the statement, description and outputs but keeps the input values.
 */
#include "db/StoredProc.h"

#include "support/ResourceStrings.h"

#include "db/CatalogueQueries.h"
#include "db/IBErrors.h"
#include "support/Text.h"

#include <algorithm>
#include <strings.h>

namespace rv {

std::string IdentifierForSql(const std::string& name, int dialect)
{
    if (dialect >= 3) {
        std::string quoted = "\"";
        for (char c : name) {
            quoted += c;
            // A quote inside the name is doubled, so A"B becomes "A""B" and does not end the
            // identifier early.
            if (c == '"')
                quoted += '"';
        }
        return quoted + '"';
    }
    // Below dialect 3 double quotes do not delimit names, so only a name that can stand unquoted
    // passes; one with lower-case letters is refused, since the server would fold it to another
    // name.
    const bool regular = !name.empty() && name.size() <= 63 && name[0] >= 'A' && name[0] <= 'Z'
        && std::all_of(name.begin(), name.end(),
                       [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$'; });
    if (!regular)
        // The name quoted: a blank at its end is part of it and must be seen.
        throw EIB_ISCError(isc::prcnotdef, {"Object unknown", "Prozedur \"" + name + "\""}, {"SQLCODE: -204"}, {});
    return name;
}

namespace {

int indexOf(const std::vector<std::string>& names, const std::string& name)
{
    for (std::size_t i = 0; i < names.size(); ++i)
        if (::strcasecmp(names[i].c_str(), name.c_str()) == 0)
            return static_cast<int>(i);
    return -1;
}

} // namespace

StoredProc::StoredProc(Connection& connection, Transaction* transaction)
    : connection_(connection), transaction_(transaction ? *transaction : connection.DefaultTransaction()),
      statement_(connection)
{
}

void StoredProc::SetStoredProcName(const std::string& name)
{
    if (name == name_)
        return;
    name_ = name;
    Unprepare();
    // Unprepare keeps the inputs, so they are dropped here; otherwise a procedure with the same
    // parameter names would inherit the old values.
    params_.clear();
    paramNames_.clear();
}

void StoredProc::Unprepare()
{
    statement_.unprepare();
    described_ = false;
    outputNames_.clear();
    outputs_.clear();
}

bool StoredProc::Exists()
{
    describe();
    return found_;
}

void StoredProc::describe()
{
    if (described_)
        return;
    // Names the procedure as the catalogue stores it: as given, or in upper case as an unquoted
    // name is stored; the name and its parameters come in one query (over a slow link every query
    // is round trips).
    const std::string upper = UpperAscii(name_);
    const std::vector<Row> rows = CatalogueQueries::Rows(
        connection_,
        "select p.rdb$procedure_name, pp.rdb$parameter_name, pp.rdb$parameter_type "
        "from rdb$procedures p left join rdb$procedure_parameters pp "
        "on pp.rdb$procedure_name = p.rdb$procedure_name where p.rdb$procedure_name in (?, ?) "
        "order by iif(p.rdb$procedure_name = ?, 0, 1), pp.rdb$parameter_type, pp.rdb$parameter_number",
        {Value::Text(name_), Value::Text(upper), Value::Text(name_)});
    // For Foo the query asks for Foo and FOO, exact spelling first, so a first row of FOO means
    // that only FOO exists. With no rows the name stays as given.
    const std::string stored = !rows.empty() && TrimTrailingBlanks(rows.front()[0].asString()) != name_ ? upper : name_;
    std::vector<std::string> inputs, outputs;
    for (const Row& row : rows) {
        if (TrimTrailingBlanks(row[0].asString()) != stored)
            break; // the other spelling's procedure, when both exist
        if (!row[1].isNull())
            (row[2].asInteger() == 0 ? inputs : outputs).push_back(row[1].asString());
    }

    storedName_ = stored;
    // The left join gives a procedure without parameters one row with null parameter columns, so
    // no rows means no procedure.
    found_ = !rows.empty();
    // Values already set survive a reread while the input names are unchanged; otherwise all are
    // reset, and pointers from FindParam no longer hold.
    if (inputs != paramNames_) {
        paramNames_ = inputs;
        params_.assign(inputs.size(), Value{});
    }
    outputNames_ = outputs;
    described_ = true;
    fresh_ = true;
}

void StoredProc::Prepare()
{
    if (statement_.prepared())
        return;
    // A description from before (an earlier prepare, an ended connection) is read again: the
    // procedure may have changed since.
    if (!fresh_)
        described_ = false;
    describe();
    // Used up by this prepare: the next one rereads the catalogue unless describe() has run again
    // in between.
    fresh_ = false;
    std::string sql = "EXECUTE PROCEDURE " + IdentifierForSql(storedName_, connection_.SQLDialect);
    if (!paramNames_.empty()) {
        sql += "(";
        for (std::size_t i = 0; i < paramNames_.size(); ++i)
            sql += i ? ", ?" : "?";
        sql += ")";
    }
    statement_.prepare(transaction_, sql);
}

int StoredProc::ParamIndex(const std::string& name)
{
    describe();
    return indexOf(paramNames_, name);
}

Value* StoredProc::FindParam(const std::string& name)
{
    const int i = ParamIndex(name);
    return i < 0 ? nullptr : &params_[static_cast<std::size_t>(i)];
}

Value& StoredProc::ParamByName(const std::string& name)
{
    Value* p = FindParam(name);
    if (!p)
        throw Exception(str::Format(str::ParameterNotFound, name, name_));
    return *p;
}

void StoredProc::ExecProc()
{
    Prepare();
    statement_.execute(transaction_, params_, &outputs_);
}

const Value& StoredProc::OutputByName(const std::string& name) const
{
    const int i = indexOf(outputNames_, name);
    // outputs_ is empty until ExecProc has run, so asking too early raises the same error as an
    // unknown name.
    if (i < 0 || static_cast<std::size_t>(i) >= outputs_.size())
        throw Exception(str::Format(str::OutputNotFound, name, name_));
    return outputs_[static_cast<std::size_t>(i)];
}

} // namespace rv
