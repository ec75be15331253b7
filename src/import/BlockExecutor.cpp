#include "import/BlockExecutor.h"

#include "db/IBErrors.h"

#include <utility>

namespace rv {

namespace {

// Over a link of 1 ms each way a block of 1000 calls loads about 1.3x as fast as one of 500, and
// larger ones gain little more. The engine takes 10 MB of statement text through its API and input
// messages well above 200 KB; the budgets stay far inside both.
constexpr std::size_t kMaxRows = 1000;
constexpr std::size_t kMaxStatementBytes = 1024 * 1024;
constexpr std::size_t kMaxMessageBytes = 128 * 1024;

// The SQL type that carries a column of a block (values row by row), or empty when its kinds are
// mixed.
std::string columnType(const std::vector<Value>& values, std::size_t columns, std::size_t column)
{
    Value::Kind kind = Value::Kind::Null;
    std::size_t longest = 0;
    for (std::size_t i = column; i < values.size(); i += columns) {
        const Value& v = values[i];
        if (v.isNull())
            continue;
        // Int and Int64 in one column count as mixed too; NULLs fit beside any kind.
        if (kind != Value::Kind::Null && kind != v.kind)
            return {};
        kind = v.kind;
        longest = std::max(longest, v.s.size());
    }
    switch (kind) {
    case Value::Kind::Null:
    case Value::Kind::Int: return "INTEGER";
    case Value::Kind::Int64: return "BIGINT";
    case Value::Kind::Double: return "DOUBLE PRECISION";
    case Value::Kind::Text: {
        // Doubling keeps the set of type texts small, so blocks with slightly different text
        // lengths share a prepared statement: 65 bytes give 128. The largest length reached is
        // 16384, because the next, 32768, is over the limit; a longer text sends the rows through
        // replay.
        std::size_t length = 64;
        while (length < longest)
            length *= 2;
        if (length > 32765)
            return {};
        return "VARCHAR(" + std::to_string(length) + ") CHARACTER SET ISO8859_1";
    }
    }
    return {};
}

std::size_t typeBytes(const std::string& type)
{
    if (type.rfind("VARCHAR(", 0) == 0)
        return std::stoul(type.substr(8)) + 4;
    return 10;
}

} // namespace

BlockExecutor::BlockExecutor(Connection& connection, StoredProc& procedure,
                             std::function<void(int32_t line)> onFailedLine, std::size_t maxRows)
    : connection_(connection), procedure_(procedure), onFailedLine_(std::move(onFailedLine))
{
    procedure_.Prepare();
    columns_ = procedure_.ParamNames().size();
    capacity_ = std::max<std::size_t>(1, std::min(CapacityFor(columns_), maxRows));
}

std::size_t BlockExecutor::CapacityFor(std::size_t parameterCount)
{
    // Each parameter of a line costs about 60 characters of declaration and call in the block.
    const std::size_t perLine = 64 + parameterCount * 64;
    // Four parameters give 320 bytes a line and 150 lines; with none or one the row cap of 256
    // applies. The lower bound of 1 keeps a very wide procedure working, line by line.
    return std::max<std::size_t>(1, std::min(kMaxRows, kMaxStatementBytes / perLine));
}

void BlockExecutor::Add(const std::vector<Value>& parameters, int32_t line)
{
    // Each call must bring exactly columns_ values, since rows are found again by position alone.
    values_.insert(values_.end(), parameters.begin(), parameters.end());
    lines_.push_back(line);
    if (++rows_ >= capacity_)
        Flush();
}

std::string BlockExecutor::blockSql(const std::vector<std::string>& types, std::size_t rows) const
{
    const std::string name = IdentifierForSql(procedure_.StoredName(), connection_.SQLDialect);
    std::string declarations, body;
    for (std::size_t r = 0; r < rows; ++r) {
        std::string call = "EXECUTE PROCEDURE " + name;
        for (std::size_t c = 0; c < types.size(); ++c) {
            // Names run row by row, P0_0, P1_0, P0_1, P1_1 for two columns and two rows, so the
            // placeholders stand in the order of values_.
            const std::string p = "P" + std::to_string(c) + "_" + std::to_string(r);
            declarations += (declarations.empty() ? "" : ", ") + p + " " + types[c] + " = ?";
            call += (c == 0 ? "(:" : ", :") + p;
        }
        body += call + (types.empty() ? ";\n" : ");\n");
    }
    return "EXECUTE BLOCK" + (declarations.empty() ? std::string() : " (" + declarations + ")") + "\nAS\nBEGIN\n" + body
        + "END";
}

void BlockExecutor::Flush()
{
    if (rows_ == 0)
        return;
    std::vector<Value> values;
    values.swap(values_);
    std::vector<int32_t> lines;
    lines.swap(lines_);
    const std::size_t rows = std::exchange(rows_, 0);
    std::vector<std::string> types;
    std::size_t rowBytes = 0;
    bool mixed = false;
    for (std::size_t c = 0; c < columns_; ++c) {
        types.push_back(columnType(values, columns_, c));
        mixed = mixed || types.back().empty();
        if (!mixed)
            rowBytes += typeBytes(types.back());
    }
    if (mixed || rows == 1) {
        replay(values, lines, 0, rows); // one call per line
        return;
    }
    // Wide lines fill the input message before the statement: the block goes in as many parts as
    // the message needs, one after the other, as the lines come.
    const std::size_t perPart = std::max<std::size_t>(1, kMaxMessageBytes / std::max<std::size_t>(1, rowBytes));
    for (std::size_t first = 0; first < rows; first += perPart)
        executePart(types, values, lines, first, std::min(perPart, rows - first));
}

void BlockExecutor::executePart(const std::vector<std::string>& types, const std::vector<Value>& values,
                                const std::vector<int32_t>& lines, std::size_t first, std::size_t count)
{
    if (count == 1) {
        replay(values, lines, first, count);
        return;
    }
    std::string key = std::to_string(count);
    for (const auto& t : types)
        key += "|" + t;
    auto& statement = prepared_[key];
    if (!statement) {
        statement = std::make_unique<PreparedStatement>(connection_);
        statement->prepare(procedure_.transaction(), blockSql(types, count));
    }
    const bool whole = first == 0 && count * columns_ == values.size();
    const std::vector<Value> part = whole
        ? std::vector<Value>()
        : std::vector<Value>(values.begin() + static_cast<long>(first * columns_),
                             values.begin() + static_cast<long>((first + count) * columns_));
    try {
        statement->execute(procedure_.transaction(), whole ? values : part);
    } catch (const EIB_ISCError& e) {
        if (e.ERRCODE == isc::cancelled)
            throw; // stopped, not refused: nothing of the block counts
        replay(values, lines, first, count); // the part was undone as a whole; find the failing line
    }
}

void BlockExecutor::replay(const std::vector<Value>& values, const std::vector<int32_t>& lines, std::size_t first,
                           std::size_t count)
{
    for (std::size_t r = first; r < first + count; ++r) {
        for (std::size_t c = 0; c < columns_; ++c)
            procedure_.Param(static_cast<int>(c)) = values[r * columns_ + c];
        try {
            procedure_.ExecProc();
        } catch (...) {
            if (!IsCancel(std::current_exception()))
                onFailedLine_(lines[r]);
            throw;
        }
    }
}

} // namespace rv
