/*
 * Puts one ChangeReport into two forms, a JSON object for programs and an aligned text table for
 * the console. The JSON holds the report's tables in full, while the text shows the first `rows`
 * of them and adds up the rest. Both follow the order the report holds and sort nothing, so a
 * largest-first table depends on whoever fills the report.
 */
#include "app/cli/ChangesOutput.h"

#include "support/ResourceStrings.h"

#include <algorithm>

namespace rv {

void WriteChanges(JsonWriter& j, const ChangeReport& report)
{
    j.BeginObject();
    j.Key("dataVersionBefore").Number(int64_t{report.dataVersionBefore});
    j.Key("dataVersionAfter").Number(int64_t{report.dataVersionAfter});
    j.Key("tables").BeginArray();
    for (const TableChanges& t : report.tables) {
        j.BeginObject();
        j.Key("table").String(t.table);
        j.Key("byKey").Bool(t.byKey);
        j.Key("added").Number(t.added);
        j.Key("changed").Number(t.changed);
        j.Key("removed").Number(t.removed);
        j.EndObject();
    }
    j.EndArray();
    j.Key("scripts").BeginArray();
    for (const ScriptStatements& s : report.scripts) {
        j.BeginObject();
        j.Key("version").Number(int64_t{s.version});
        j.Key("statements").Number(s.statements);
        j.EndObject();
    }
    j.EndArray();
    j.Key("tablesRead").Number(report.tablesRead);
    j.Key("rowsRead").Number(report.rowsRead);
    j.Key("seconds").Number(report.seconds);
    j.EndObject();
}

namespace {

// The width a text takes on a terminal: its characters, not its UTF-8 bytes.
std::size_t widthOf(const std::string& text)
{
    // UTF-8 continuation bytes have the form 10xxxxxx and are not counted. "geändert" is 9 bytes
    // but 8 characters, so padLeft to 10 puts two spaces before it; counting bytes would shift the
    // column by one.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string padRight(std::string text, std::size_t width)
{
    const std::size_t has = widthOf(text);
    if (has < width)
        text.append(width - has, ' ');
    return text;
}

std::string padLeft(const std::string& text, std::size_t width)
{
    const std::size_t has = widthOf(text);
    return has < width ? std::string(width - has, ' ') + text : text;
}

} // namespace

std::string ChangesTable(const ChangeReport& report, std::size_t rows)
{
    std::string out = str::Format(str::ChangesHeading, std::to_string(report.dataVersionBefore),
                                  std::to_string(report.dataVersionAfter))
        + "\n";
    if (report.tables.empty())
        out += std::string(str::ChangesNone) + "\n";
    std::size_t nameWidth = 7;
    // Only tables that get their own line widen the name column, which is never narrower than 7; a
    // long name among the summed-up ones has no effect.
    for (std::size_t i = 0; i < report.tables.size() && i < rows; ++i)
        nameWidth = std::max(nameWidth, widthOf(report.tables[i].table));
    if (!report.tables.empty())
        out += "  " + padRight(str::ChangesTableColumn, nameWidth) + "  " + padLeft("neu", 9) + "  "
            + padLeft("geändert", 10) + "  " + padLeft("gelöscht", 10) + "\n";
    int64_t restTables = 0, restRows = 0;
    for (std::size_t i = 0; i < report.tables.size(); ++i) {
        const TableChanges& t = report.tables[i];
        // With 20 tables and rows = 15, indexes 15 to 19 end up in the closing line as 5 tables
        // with their totals added; with rows = 0 all of them do.
        if (i >= rows) {
            ++restTables;
            restRows += t.Total();
            continue;
        }
        // Without byKey the changed column shows "-" and the line ends in a remark, whereas the
        // JSON still writes the number beside its byKey flag.
        out += "  " + padRight(t.table, nameWidth) + "  " + padLeft(std::to_string(t.added), 9) + "  "
            + padLeft(t.byKey ? std::to_string(t.changed) : "-", 10) + "  " + padLeft(std::to_string(t.removed), 10)
            + (t.byKey ? "" : str::ChangesWholeRows) + "\n";
    }
    if (restTables > 0)
        out += str::Format(str::ChangesMore, std::to_string(restTables), std::to_string(restRows)) + "\n";
    for (const ScriptStatements& s : report.scripts)
        out += str::Format(str::ChangesScript, std::to_string(s.version), std::to_string(s.statements)) + "\n";
    return out;
}

} // namespace rv
