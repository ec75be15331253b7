#pragma once
#include "db/PreparedStatement.h"
#include "db/StoredProc.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace rv {

// Over the network one procedure call per line costs one round trip per line. This sends the calls
// of many lines in one EXECUTE BLOCK whose body calls the procedure once per line, its inputs being
// the lines' parameter values. A block that fails is undone as a whole by its statement savepoint;
// its lines are then replayed one call each, so the lines before the failing one are executed and
// the failing line raises its own error, as one call per line would.
class BlockExecutor {
public:
    // onFailedLine runs before a replayed line's error passes on, with the number the line was
    // added under: the caller names the line that failed, not the last line of its block.
    // `maxRows`: the most lines of a block where fewer than the server's limits are faster.
    BlockExecutor(Connection& connection, StoredProc& procedure, std::function<void(int32_t line)> onFailedLine,
                  std::size_t maxRows = SIZE_MAX);

    // Takes the parameter values of one line (its number in the file); executes the block when it
    // is full.
    void Add(const std::vector<Value>& parameters, int32_t line);
    // Executes the lines taken so far.
    void Flush();

    // The most lines one block may carry for a procedure of that many parameters, within the
    // server's limits on statement length and message size.
    static std::size_t CapacityFor(std::size_t parameterCount);

private:
    // Executes lines [first, first + count) of a flushed block in one statement.
    void executePart(const std::vector<std::string>& types, const std::vector<Value>& values,
                     const std::vector<int32_t>& lines, std::size_t first, std::size_t count);
    // Executes those lines one call each: the failing line raises its own error.
    void replay(const std::vector<Value>& values, const std::vector<int32_t>& lines, std::size_t first,
                std::size_t count);
    std::string blockSql(const std::vector<std::string>& types, std::size_t rows) const;

    Connection& connection_;
    StoredProc& procedure_;
    std::function<void(int32_t line)> onFailedLine_;
    std::size_t columns_;
    std::size_t capacity_;
    std::vector<Value> values_; // the lines taken so far, row by row: the block's input as it is sent
    std::vector<int32_t> lines_; // the number of each line taken, in the same order
    std::size_t rows_ = 0;
    std::map<std::string, std::unique_ptr<PreparedStatement>> prepared_; // by types and row count
};

} // namespace rv
