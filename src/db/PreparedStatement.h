#pragma once
#include "db/Connection.h"
#include "db/FbHandle.h"
#include "db/Transaction.h"
#include "db/Value.h"

#include <functional>
#include <string>
#include <vector>

namespace rv {

// One prepared SQL statement with positional input values. The input message is described by the
// values' own types (the server converts them to the parameters' types) and is rebuilt only when
// those types change, so executing the same statement line after line costs no metadata work.
class PreparedStatement : public ConnectionClient {
public:
    explicit PreparedStatement(Connection& connection);
    ~PreparedStatement();
    PreparedStatement(const PreparedStatement&) = delete;
    PreparedStatement& operator=(const PreparedStatement&) = delete;

    void prepare(Transaction& transaction, const std::string& sql);
    void unprepare();
    bool prepared() const { return static_cast<bool>(statement_); }
    const std::string& sql() const { return sql_; }
    unsigned inputCount() const { return inputCount_; }
    bool returnsRows() const { return cursor_; }

    // Executes once; outputs (of EXECUTE PROCEDURE or a singleton) go to *outputs when given.
    void execute(Transaction& transaction, const std::vector<Value>& inputs, Row* outputs = nullptr);
    // Opens the statement as a cursor and reads every row.
    std::vector<Row> fetchAll(Transaction& transaction, const std::vector<Value>& inputs = {});
    // Opens the statement as a cursor and hands each row to `each` as it is fetched, keeping none;
    // the cursor is closed when the last row has been handed on or `each` throws.
    void forEachRow(Transaction& transaction, const std::vector<Value>& inputs,
                    const std::function<void(const Row&)>& each);

    const std::vector<std::string>& columnNames() const { return columnNames_; }
    // SQL type of each column as the server describes it (SQL_LONG, SQL_VARYING, ...).
    const std::vector<unsigned>& columnTypes() const { return columnTypes_; }

    void connectionClosing() override { unprepare(); }

private:
    struct InputSlot {
        unsigned type = 0;
        unsigned length = 0;
        bool operator==(const InputSlot&) const = default;
    };
    Firebird::IMessageMetadata* inputMetadata(const std::vector<Value>& inputs);
    void fillInput(const std::vector<Value>& inputs);
    Row readOutput() const;
    void releaseMetadata();

    Connection& connection_;
    std::string sql_;
    fb::Handle<Firebird::IStatement> statement_;
    unsigned inputCount_ = 0;
    bool cursor_ = false;

    fb::Handle<Firebird::IMessageMetadata> inMeta_;
    std::vector<InputSlot> inSlots_, wantedSlots_;
    std::vector<std::pair<unsigned, unsigned>> inOffsets_; // value and null flag of each input
    std::vector<unsigned char> inBuffer_;

    fb::Handle<Firebird::IMessageMetadata> outMeta_;
    std::vector<unsigned char> outBuffer_;
    struct OutputColumn {
        unsigned offset, nullOffset, type;
    };
    // The output message as the wizard reads it, described from the statement's own metadata.
    struct OutputLayout {
        fb::Handle<Firebird::IMessageMetadata> metadata;
        std::vector<OutputColumn> columns;
        std::vector<std::string> names;
        std::vector<unsigned> types;
    };
    static OutputLayout describeOutput(Firebird::IStatement* statement);
    std::vector<OutputColumn> outColumns_;
    std::vector<std::string> columnNames_;
    std::vector<unsigned> columnTypes_;
};

} // namespace rv
