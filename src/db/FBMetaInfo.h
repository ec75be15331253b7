#pragma once
#include "db/Connection.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rv {

// Questions to the database catalogue, each in its own query on the default transaction.
// Names are compared as the caller gives them (no change of case, no trimming) and passed as
// parameters, never pasted into the statement; member searches ignore case.
class TFBMetaInfo {
public:
    explicit TFBMetaInfo(Connection& connection) : connection_(connection) {}

    bool ObjectExists(const std::string& name, int kind);
    bool TableExists(const std::string& name) { return ObjectExists(name, 0); }
    bool ProcedureExists(const std::string& name) { return ObjectExists(name, 2); }
    std::vector<std::string> GetFieldNames(const std::string& name, int kind);
    bool HasField(const std::string& name, const std::string& member, int kind);
    bool FieldExists(const std::string& table, const std::string& column) { return HasField(table, column, 0); }
    bool RecordExists(const std::string& table, const std::string& column, int32_t value);

private:
    Connection& connection_;
};

} // namespace rv
