#pragma once
#include "db/PreparedStatement.h"

#include <functional>
#include <string>
#include <vector>

namespace rv {

// A query read whole when it is opened: record count, end test, columns by position or name; or
// streamed, one row at a time, where its rows may be more than memory should hold. Text columns come
// without trailing blanks.
class Query {
public:
    Query(Connection& connection, Transaction* transaction = nullptr);

    void SetSQL(const std::string& sql);
    void Prepare();
    void Open(const std::vector<Value>& params = {});
    void Close();
    // Reads the rows one at a time without keeping them: `each` runs with each row current (Field,
    // FieldByName); the cursor closes when the last row is done or `each` throws.
    void Stream(const std::function<void()>& each, const std::vector<Value>& params = {});
    bool Eof() const { return position_ >= rows_.size(); }
    void Next() { ++position_; }
    int RecordCount() const { return static_cast<int>(rows_.size()); }
    const Value& Field(int index) const;
    const Value& FieldByName(const std::string& name) const;
    const std::vector<std::string>& ColumnNames() const { return statement_.columnNames(); }
    const std::vector<unsigned>& ColumnTypes() const { return statement_.columnTypes(); }
    const std::vector<Row>& Rows() const { return rows_; }

private:
    Transaction& transaction_;
    std::string sql_;
    PreparedStatement statement_;
    std::vector<Row> rows_;
    std::size_t position_ = 0;
    const Row* streamed_ = nullptr; // the current row of Stream
};

// Executes one statement without parameters in the given transaction.
void ExecSQL(Connection& connection, Transaction& transaction, const std::string& sql);

} // namespace rv
