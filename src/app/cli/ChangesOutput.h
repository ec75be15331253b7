#pragma once
// The change report as --json's "changes" object (and the "changes" event's), and as the console's
// short table.
#include "support/ChangeReport.h"
#include "support/Json.h"

#include <string>

namespace rv {

// "changes": {"dataVersionBefore", "dataVersionAfter", "tables": [{"table", "byKey", "added",
// "changed", "removed"}], "scripts": [{"version", "statements"}], "tablesRead", "rowsRead", "seconds"}
void WriteChanges(JsonWriter& j, const ChangeReport& report);

// The lines for the person: the versions, then one line a table (at most `rows` of them, the
// largest first, the rest summed up), then the statements.
std::string ChangesTable(const ChangeReport& report, std::size_t rows = 15);

} // namespace rv
