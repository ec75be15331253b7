#pragma once
#include "db/PreparedStatement.h"

#include <string>
#include <vector>

namespace rv {

// A stored procedure called by name, with parameters found by name without regard to case.
// The engine reports no input parameter names for EXECUTE PROCEDURE, so they are read once per
// prepare from the catalogue. The name is checked against the catalogue and written only as an identifier (IdentifierForSql):
// a name from a package file cannot change the statement. Parameters keep their values between
// executions; a change of procedure name empties them.
class StoredProc {
public:
    // transaction nullptr: the connection's default transaction (each call committed).
    StoredProc(Connection& connection, Transaction* transaction = nullptr);

    void SetStoredProcName(const std::string& name);
    const std::string& StoredProcName() const { return name_; }
    // The name as the catalogue stores it (after Prepare).
    const std::string& StoredName() const { return storedName_; }
    const std::vector<Value>& Params() const { return params_; }
    // Reads the name and parameters from the catalogue and prepares the call.
    void Prepare();
    bool Prepared() const { return statement_.prepared(); }
    // Whether the catalogue has the procedure, read without preparing the call (which waits for the
    // first ExecProc): the parameters are known after it.
    bool Exists();
    void Unprepare();

    // Reads the catalogue first; a name the procedure lacks is an error.
    Value& ParamByName(const std::string& name);
    // nullptr when the procedure has no such input parameter.
    Value* FindParam(const std::string& name);
    // Position of the input parameter, -1 when absent (reads the catalogue first).
    int ParamIndex(const std::string& name);
    Value& Param(int index) { return params_.at(static_cast<std::size_t>(index)); }
    const std::vector<std::string>& ParamNames() const { return paramNames_; }

    void ExecProc();
    // An output parameter after ExecProc; a name the procedure lacks is an error.
    const Value& OutputByName(const std::string& name) const;

    Transaction& transaction() { return transaction_; }

private:
    void describe();

    Connection& connection_;
    Transaction& transaction_;
    std::string name_;
    std::string storedName_;
    PreparedStatement statement_;
    std::vector<std::string> paramNames_;
    std::vector<Value> params_;
    std::vector<std::string> outputNames_;
    bool described_ = false; // name and parameters read from the catalogue
    bool fresh_ = false; // read since the last prepare
    bool found_ = false; // the catalogue has it
    Row outputs_;
};

// An identifier as it may stand in SQL text. Dialect 3 quotes it ("NAME", inner quotes doubled).
// Dialect 1 has no quoted identifiers, so only a regular identifier (A-Z, digits, "_", "$")
// stands bare; any other name names no object there and raises the server's "unknown" error.
std::string IdentifierForSql(const std::string& name, int dialect);

} // namespace rv
