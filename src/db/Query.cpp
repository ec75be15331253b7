/*
 * Runs one SQL text through a prepared statement and gives its rows as a stored list or one at a
 * time in a callback. Both ways prepare on demand and reuse the statement until the text is set
 * again. Field serves both, looking at the streamed row first and then at the stored position.
 */
#include "db/Query.h"

#include "support/ResourceStrings.h"

#include "db/IBErrors.h"

#include <strings.h>

namespace rv {

Query::Query(Connection& connection, Transaction* transaction)
    : transaction_(transaction ? *transaction : connection.DefaultTransaction()), statement_(connection)
{
}

void Query::SetSQL(const std::string& sql)
{
    Close();
    statement_.unprepare();
    sql_ = sql;
}

void Query::Prepare()
{
    if (!statement_.prepared())
        statement_.prepare(transaction_, sql_);
}

void Query::Open(const std::vector<Value>& params)
{
    Prepare();
    rows_ = statement_.fetchAll(transaction_, params);
    position_ = 0;
}

void Query::Close()
{
    rows_.clear();
    position_ = 0;
}

void Query::Stream(const std::function<void()>& each, const std::vector<Value>& params)
{
    Prepare();
    Close();
    // Clears streamed_ on every way out, also when each throws; otherwise Field would go on
    // reading a row that is no longer being handed out.
    struct Current {
        const Row*& row;
        ~Current() { row = nullptr; }
    } current{streamed_};
    statement_.forEachRow(transaction_, params, [&](const Row& row) {
        streamed_ = &row;
        each();
    });
}

const Value& Query::Field(int index) const
{
    if (streamed_)
        return streamed_->at(static_cast<std::size_t>(index));
    if (Eof())
        throw Exception(str::NoCurrentRow);
    // A negative index turns into a huge size_t, so at() throws for it too.
    return rows_[position_].at(static_cast<std::size_t>(index));
}

const Value& Query::FieldByName(const std::string& name) const
{
    const auto& names = statement_.columnNames();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (::strcasecmp(names[i].c_str(), name.c_str()) == 0)
            return Field(static_cast<int>(i));
    throw Exception(str::Format(str::ColumnNotFound, name));
}

void ExecSQL(Connection& connection, Transaction& transaction, const std::string& sql)
{
    PreparedStatement statement(connection);
    statement.prepare(transaction, sql);
    statement.execute(transaction, {});
}

} // namespace rv
