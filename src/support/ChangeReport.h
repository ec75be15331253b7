#pragma once
// What an update changed in the dealer's data, as plain values: each table's rows added, changed
// and removed, the data version before and after, and the statements each version's update.sql
// ran. The rehearsal says it of its copy, the unattended run of its own database.
#include <cstdint>
#include <string>
#include <vector>

namespace rv {

struct TableChanges {
    std::string table;
    bool byKey = true; // rows told apart by the primary key; false: by the whole row (no changed rows then)
    int64_t added = 0;
    int64_t changed = 0;
    int64_t removed = 0;
    int64_t Total() const { return added + changed + removed; }
};

struct ScriptStatements {
    int32_t version = 0;
    int64_t statements = 0;
};

struct ChangeReport {
    int32_t dataVersionBefore = 0;
    int32_t dataVersionAfter = 0;
    std::vector<TableChanges> tables; // the tables that changed, the most rows changed first
    std::vector<ScriptStatements> scripts; // each version whose update.sql ran, in order
    int64_t tablesRead = 0; // the user tables read, before and after each
    int64_t rowsRead = 0; // the rows of both readings
    double seconds = 0; // both readings together
};

} // namespace rv
