#include "changes/TableDigest.h"

#include "db/PreparedStatement.h"
#include "db/StoredProc.h" // IdentifierForSql
#include "db/Transaction.h"
#include "support/LocalTime.h"
#include "support/Text.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <set>
#include <string_view>

namespace rv {

namespace {

// The values of a row as bytes, each with its kind, so that 1 and '1' and NULL differ.
void appendValue(std::string& bytes, const Value& v)
{
    bytes += static_cast<char>(v.kind);
    switch (v.kind) {
    case Value::Kind::Null: break;
    case Value::Kind::Int:
    case Value::Kind::Int64: bytes.append(reinterpret_cast<const char*>(&v.i), sizeof v.i); break;
    case Value::Kind::Double: bytes.append(reinterpret_cast<const char*>(&v.d), sizeof v.d); break;
    case Value::Kind::Text: {
        const auto n = static_cast<uint32_t>(v.s.size());
        bytes.append(reinterpret_cast<const char*>(&n), sizeof n);
        bytes += v.s;
        break;
    }
    }
}

uint64_t digest(const std::string& bytes)
{
    return std::hash<std::string_view>{}(bytes);
}

std::vector<std::string> names(Connection& c, Transaction& t, const std::string& sql, const std::vector<Value>& in = {})
{
    PreparedStatement s(c);
    s.prepare(t, sql);
    std::vector<std::string> found;
    s.forEachRow(t, in, [&](const Row& row) { found.emplace_back(TrimTrailingBlanks(row[0].asString())); });
    return found;
}

// Every user table read in one snapshot transaction of its own, which is rolled back, each handed on
// as its digests as soon as it is read.
void forEachTable(Connection& connection, const std::function<bool()>& stopped,
                  const std::function<void(const std::string&, DatabaseDigest::Table&&)>& each)
{
    const auto stop = [&] {
        if (stopped && stopped())
            throw EDigestStopped("stopped");
    };
    stop();
    Transaction t(connection, Transaction::Kind::Data);
    t.StartTransaction();
    const std::vector<std::string> tables
        = names(connection, t,
                "select rdb$relation_name from rdb$relations where coalesce(rdb$system_flag, 0) = 0 "
                "and rdb$view_blr is null and coalesce(rdb$relation_type, 0) = 0 order by 1");
    std::string keyBytes, rowBytes;
    for (const std::string& table : tables) {
        stop();
        const std::vector<std::string> key
            = names(connection, t,
                    "select s.rdb$field_name from rdb$relation_constraints c join rdb$index_segments s "
                    "on s.rdb$index_name = c.rdb$index_name where c.rdb$relation_name = ? "
                    "and c.rdb$constraint_type = 'PRIMARY KEY' order by s.rdb$field_position",
                    {Value::Text(table)});
        PreparedStatement rows(connection);
        rows.prepare(t, "select * from " + IdentifierForSql(table, connection.SQLDialect));
        std::vector<std::size_t> keyColumns;
        for (const std::string& column : key) {
            const auto& all = rows.columnNames();
            const auto at = std::find_if(all.begin(), all.end(),
                                         [&](const std::string& n) { return TrimTrailingBlanks(n) == column; });
            if (at != all.end())
                keyColumns.push_back(static_cast<std::size_t>(at - all.begin()));
        }
        DatabaseDigest::Table digests;
        digests.byKey = !keyColumns.empty() && keyColumns.size() == key.size();
        rows.forEachRow(t, {}, [&](const Row& row) {
            rowBytes.clear();
            for (const Value& v : row)
                appendValue(rowBytes, v);
            const uint64_t whole = digest(rowBytes);
            uint64_t keyDigest = whole;
            if (digests.byKey) {
                keyBytes.clear();
                for (const std::size_t c : keyColumns)
                    appendValue(keyBytes, row[c]);
                keyDigest = digest(keyBytes);
            }
            digests.rows.emplace_back(keyDigest, whole);
            if ((digests.rows.size() & 4095) == 0)
                stop();
        });
        std::sort(digests.rows.begin(), digests.rows.end());
        each(table, std::move(digests));
    }
    t.Rollback();
}

// One table's rows before and after, both sorted: one walk through the two. By key, a key in both
// is a row kept (changed when its digest differs); by whole rows, equal digests pair off as the
// same row.
TableChanges compareTable(const std::string& name, const DatabaseDigest::Table* before,
                          const DatabaseDigest::Table* after)
{
    static const DatabaseDigest::Table none;
    const DatabaseDigest::Table& a = before ? *before : none;
    const DatabaseDigest::Table& b = after ? *after : none;
    TableChanges c;
    c.table = name;
    c.byKey = (after ? b : a).byKey;
    std::size_t i = 0, j = 0;
    while (i < a.rows.size() || j < b.rows.size()) {
        const bool fromBefore = j == b.rows.size() || (i < a.rows.size() && a.rows[i].first < b.rows[j].first);
        const bool fromAfter = i == a.rows.size() || (j < b.rows.size() && b.rows[j].first < a.rows[i].first);
        if (fromBefore) {
            ++c.removed;
            ++i;
        } else if (fromAfter) {
            ++c.added;
            ++j;
        } else {
            if (a.rows[i].second != b.rows[j].second)
                ++c.changed;
            ++i;
            ++j;
        }
    }
    return c;
}

void sortLargestFirst(ChangeReport& report)
{
    std::sort(report.tables.begin(), report.tables.end(), [](const TableChanges& x, const TableChanges& y) {
        return x.Total() != y.Total() ? x.Total() > y.Total() : x.table < y.table;
    });
}

} // namespace

DatabaseDigest DatabaseDigest::Read(Connection& connection, const std::function<bool()>& stopped)
{
    const auto started = std::chrono::steady_clock::now();
    DatabaseDigest d;
    forEachTable(connection, stopped, [&](const std::string& name, Table&& table) {
        d.rows_ += static_cast<int64_t>(table.rows.size());
        d.tables_.emplace(name, std::move(table));
    });
    d.seconds_ = SecondsSince(started);
    return d;
}

ChangeReport CompareWithDatabase(const DatabaseDigest& before, Connection& connection,
                                 const std::function<bool()>& stopped)
{
    const auto started = std::chrono::steady_clock::now();
    ChangeReport report;
    report.rowsRead = before.Rows();
    std::set<std::string> seen;
    forEachTable(connection, stopped, [&](const std::string& name, DatabaseDigest::Table&& after) {
        report.rowsRead += static_cast<int64_t>(after.rows.size());
        seen.insert(name);
        const auto found = before.Tables().find(name);
        TableChanges c = compareTable(name, found == before.Tables().end() ? nullptr : &found->second, &after);
        if (c.Total() > 0)
            report.tables.push_back(std::move(c));
    });
    for (const auto& [name, table] : before.Tables()) // a table the update dropped
        if (!seen.count(name))
            if (TableChanges c = compareTable(name, &table, nullptr); c.Total() > 0)
                report.tables.push_back(std::move(c));
    for (const auto& [name, table] : before.Tables())
        seen.insert(name);
    report.tablesRead = static_cast<int64_t>(seen.size()); // in either reading
    report.seconds = before.Seconds() + SecondsSince(started);
    sortLargestFirst(report);
    return report;
}

} // namespace rv
