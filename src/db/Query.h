#pragma once
#include "db/PreparedStatement.h"

#include <string>
#include <vector>

namespace rv {

// A query read whole when it is opened: record count, end test, columns by position or name.
// Text columns come without trailing blanks.
class Query {
public:
    Query(Connection& connection, Transaction* transaction = nullptr);

    void SetSQL(const std::string& sql);
    void Prepare();
    void Open(const std::vector<Value>& params = {});
    void Close();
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
};

// Executes one statement without parameters in the given transaction.
void ExecSQL(Connection& connection, Transaction& transaction, const std::string& sql);

} // namespace rv
