/*
 * Prepares one SQL statement on a connection and runs it with typed values in and rows out.
 * Preparing settles the output side once: the engine is asked to deliver each column in a reduced
 * set of types, and one buffer takes every row. The input side is described at each run from the
 * values given and rebuilt only when they no longer fit the last description. So each run first
 * describes its inputs, then fills the input buffer, then calls the engine and decodes the output
 * buffer. Preparing must come first; running an unprepared statement throws.
 */
#include "db/PreparedStatement.h"

#include "support/ResourceStrings.h"

#include "db/FbApi.h"
#include "db/IBErrors.h"
#include "support/Text.h"

#include <cmath>
#include <cstring>
#include <ibase.h>

using namespace Firebird;

namespace rv {

namespace {

constexpr unsigned kCharsetIso8859_1 = 21;
// The longest VARCHAR that Firebird allows, in bytes; it also fits the two-byte length that
// precedes the text in a message.
constexpr unsigned kMaxVarchar = 32765;

// Rounds a text length up so that values of varying size share one description: 10 gives 64, 100
// gives 128. The last doubling, from 16384, is cut to 32765, which also ends the loop for larger
// n.
unsigned roundedTextLength(std::size_t n)
{
    unsigned length = 64;
    while (length < n && length < kMaxVarchar)
        length = std::min(length * 2, kMaxVarchar);
    return length;
}

} // namespace

PreparedStatement::PreparedStatement(Connection& connection) : connection_(connection)
{
    enlist(connection_);
}

PreparedStatement::~PreparedStatement()
{
    // Freed while the statement is still enlisted with its connection; the reverse order of the
    // construction.
    unprepare();
    leave(connection_);
}

// The input description and its slots are dropped together: inputMetadata reuses the one only when
// the other matches, so the next run with inputs builds both anew.
void PreparedStatement::releaseMetadata()
{
    inMeta_.reset();
    inSlots_.clear();
    inOffsets_.clear();
    outMeta_.reset();
}

void PreparedStatement::unprepare()
{
    releaseMetadata();
    // Nothing prepared, nothing to free: a status object would start the client library, whose
    // engine is chosen only at the first attach.
    if (statement_) {
        fb::Status status;
        try {
            statement_.end([&](IStatement* s) { s->free(&status); });
        } catch (const FbException&) {
            // The free failed, so end() left the handle owning the interface; it is released here
            // and the error goes no further, which lets the destructor call this method.
            statement_.reset();
        }
    }
    columnNames_.clear();
    columnTypes_.clear();
    outColumns_.clear();
}

// Changes the statement's own output description into the types that readOutput decodes. The names
// and original types are kept for the caller, with the nullable bit (the lowest) masked off, while
// the columns carry the converted types.
PreparedStatement::OutputLayout PreparedStatement::describeOutput(IStatement* statement)
{
    fb::Status status;
    OutputLayout layout;
    // Outputs are read as 64-bit integers, doubles or text, whatever their declared type.
    const fb::Handle<IMessageMetadata> out(statement->getOutputMetadata(&status));
    const unsigned count = out->getCount(&status);
    const fb::Handle<IMetadataBuilder> builder(out->getBuilder(&status));
    for (unsigned i = 0; i < count; ++i) {
        const unsigned type = out->getType(&status, i) & ~1u;
        const int scale = out->getScale(&status, i);
        const char* alias = out->getAlias(&status, i);
        layout.names.emplace_back(alias ? alias : "");
        layout.types.push_back(type);
        switch (type) {
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64:
            // A scaled number becomes a double, so a NUMERIC(9,2) stored as 12345 arrives as
            // 123.45; whole numbers stay exact as 64-bit integers. The + 1 marks the column
            // nullable, so that the engine can report NULL in it.
            builder->setType(&status, i, (scale == 0 ? SQL_INT64 : SQL_DOUBLE) + 1);
            builder->setScale(&status, i, 0);
            builder->setLength(&status, i, 8);
            break;
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            builder->setType(&status, i, SQL_DOUBLE + 1);
            builder->setLength(&status, i, 8);
            break;
        case SQL_TEXT:
        case SQL_VARYING: builder->setType(&status, i, SQL_VARYING + 1); break;
        case SQL_BLOB:
        case SQL_ARRAY: break; // not read by the wizard; reads as NULL
        default: // dates, times, booleans: as text
            builder->setType(&status, i, SQL_VARYING + 1);
            builder->setLength(&status, i, 64);
            builder->setCharSet(&status, i, 0);
            break;
        }
    }
    layout.metadata.reset(builder->getMetadata(&status));
    // Offsets are read from the finished description, not the original one: the changed types and
    // lengths move the columns within the message.
    for (unsigned i = 0; i < count; ++i)
        layout.columns.push_back({layout.metadata->getOffset(&status, i), layout.metadata->getNullOffset(&status, i),
                                  layout.metadata->getType(&status, i) & ~1u});
    return layout;
}

void PreparedStatement::prepare(Transaction& transaction, const std::string& sql)
{
    unprepare();
    sql_ = sql;
    IAttachment* att = connection_.attachment();
    Transaction::Use use(transaction);
    // Everything is described before the object takes it: a statement that the server refuses,
    // or whose metadata cannot be read, leaves the object unprepared and nothing held.
    fb::guarded(sql_, [&] {
        fb::Status status;
        fb::Handle<IStatement> statement(att->prepare(&status, use.handle(), 0, sql_.c_str(),
                                                      static_cast<unsigned>(connection_.SQLDialect),
                                                      IStatement::PREPARE_PREFETCH_METADATA));
        const bool cursor = (statement->getFlags(&status) & IStatement::FLAG_HAS_CURSOR) != 0;
        const fb::Handle<IMessageMetadata> in(statement->getInputMetadata(&status));
        const unsigned inputCount = in->getCount(&status);
        OutputLayout out = describeOutput(statement.get());
        outBuffer_.assign(out.metadata->getMessageLength(&status), 0);

        // What can fail at the server is behind us; from here the results are only moved in. Until
        // this point the local handles own everything and release it on an exception.
        statement_ = std::move(statement);
        cursor_ = cursor;
        inputCount_ = inputCount;
        outMeta_ = std::move(out.metadata);
        outColumns_ = std::move(out.columns);
        columnNames_ = std::move(out.names);
        columnTypes_ = std::move(out.types);
    });
    use.complete();
}

// Returns the description of the inputs, or null when there are none. A NULL value has no type of
// its own and takes a 4-byte integer slot, so a parameter that changes between NULL and text
// forces a rebuild each time.
IMessageMetadata* PreparedStatement::inputMetadata(const std::vector<Value>& inputs)
{
    if (inputs.empty())
        return nullptr;
    std::vector<InputSlot>& slots = wantedSlots_; // kept between calls: no allocation per line
    slots.resize(inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const Value& v = inputs[i];
        switch (v.kind) {
        case Value::Kind::Null:
        case Value::Kind::Int: slots[i] = {SQL_LONG, 4}; break;
        case Value::Kind::Int64: slots[i] = {SQL_INT64, 8}; break;
        case Value::Kind::Double: slots[i] = {SQL_DOUBLE, 8}; break;
        case Value::Kind::Text:
            if (v.s.size() > kMaxVarchar)
                throw Exception(str::Format(str::ParameterTooLong, std::to_string(kMaxVarchar)));
            slots[i] = {SQL_VARYING, roundedTextLength(v.s.size())};
            // A text slot that is already wide enough keeps its width. After a 100-byte value
            // (128), a 5-byte one still asks for 128 rather than 64, so the slots compare equal
            // and nothing is rebuilt.
            if (i < inSlots_.size() && inSlots_[i].type == SQL_VARYING && inSlots_[i].length >= v.s.size())
                slots[i].length = inSlots_[i].length;
            break;
        }
    }
    if (inMeta_ && slots == inSlots_)
        return inMeta_.get();

    fb::guarded(sql_, [&] {
        fb::Status status;
        const fb::Handle<IMetadataBuilder> builder(
            fb::master()->getMetadataBuilder(&status, static_cast<unsigned>(slots.size())));
        for (unsigned i = 0; i < slots.size(); ++i) {
            builder->setType(&status, i, slots[i].type + 1);
            builder->setLength(&status, i, slots[i].length);
            if (slots[i].type == SQL_VARYING)
                builder->setCharSet(&status, i, kCharsetIso8859_1);
            else
                builder->setScale(&status, i, 0);
        }
        inMeta_.reset(builder->getMetadata(&status));
        inSlots_.clear(); // described again below; a failure on the way leaves no stale slots
        // The buffer and offsets belong to this description and are replaced with it; fillInput
        // relies on both.
        inBuffer_.assign(inMeta_->getMessageLength(&status), 0);
        inOffsets_.clear();
        for (unsigned i = 0; i < slots.size(); ++i)
            inOffsets_.push_back({inMeta_->getOffset(&status, i), inMeta_->getNullOffset(&status, i)});
    });
    inSlots_ = slots;
    return inMeta_.get();
}

// Writes the values where the current description places them, so inputMetadata must have run with
// the same inputs just before. Each value has a separate null flag, -1 for NULL, in which case its
// data bytes are left as they are.
void PreparedStatement::fillInput(const std::vector<Value>& inputs)
{
    for (unsigned i = 0; i < inputs.size(); ++i) {
        const Value& v = inputs[i];
        unsigned char* data = inBuffer_.data() + inOffsets_[i].first;
        auto* nullFlag = reinterpret_cast<short*>(inBuffer_.data() + inOffsets_[i].second);
        *nullFlag = v.isNull() ? -1 : 0;
        switch (v.kind) {
        case Value::Kind::Null: break;
        case Value::Kind::Int: {
            const auto x = static_cast<int32_t>(v.i);
            std::memcpy(data, &x, 4);
            break;
        }
        case Value::Kind::Int64: std::memcpy(data, &v.i, 8); break;
        case Value::Kind::Double: std::memcpy(data, &v.d, 8); break;
        case Value::Kind::Text: {
            // The cast loses nothing, since inputMetadata refuses text over 32765 bytes. A varying
            // value is this length followed by the bytes, without a terminator.
            const auto n = static_cast<uint16_t>(v.s.size());
            std::memcpy(data, &n, 2);
            std::memcpy(data + 2, v.s.data(), n);
            break;
        }
        }
    }
}

// Decodes the row now in the output buffer into values of its own, so the next fetch may overwrite
// the buffer. A column whose null flag is set keeps the default value of its Row entry.
Row PreparedStatement::readOutput() const
{
    Row row(columnNames_.size());
    for (unsigned i = 0; i < row.size(); ++i) {
        const OutputColumn& column = outColumns_[i];
        const unsigned char* data = outBuffer_.data() + column.offset;
        if (*reinterpret_cast<const short*>(outBuffer_.data() + column.nullOffset))
            continue;
        switch (column.type) {
        case SQL_INT64: {
            int64_t x;
            std::memcpy(&x, data, 8);
            row[i] = Value::Int64(x);
            break;
        }
        case SQL_DOUBLE: {
            double x;
            std::memcpy(&x, data, 8);
            row[i] = Value::Double(x);
            break;
        }
        case SQL_VARYING: {
            uint16_t n;
            std::memcpy(&n, data, 2);
            // CHAR columns arrive padded with blanks to their declared width, hence the trim;
            // VARCHAR columns go through it too, as both are described as varying.
            row[i] = Value::Text(std::string(TrimTrailingBlanks({reinterpret_cast<const char*>(data + 2), n})));
            break;
        }
        default: break;
        }
    }
    return row;
}

// For statements that return at most one row, without a cursor. The inputs are checked and packed
// before the transaction is used, so a text that is too long throws before the engine is called.
void PreparedStatement::execute(Transaction& transaction, const std::vector<Value>& inputs, Row* outputs)
{
    if (!statement_)
        throw EIB_ConnectionError(str::NotPrepared);
    IMessageMetadata* meta = inputMetadata(inputs);
    fillInput(inputs);
    Transaction::Use use(transaction);
    fb::guarded(sql_, [&] {
        fb::Status status;
        statement_->execute(&status, use.handle(), meta, meta ? inBuffer_.data() : nullptr,
                            columnNames_.empty() ? nullptr : outMeta_.get(), outBuffer_.data());
    });
    use.complete();
    if (outputs)
        *outputs = readOutput();
}

// Collects the whole result in memory; forEachRow holds one row at a time instead. If a fetch
// throws, the cursor's handle releases it and the rows read so far are lost.
std::vector<Row> PreparedStatement::fetchAll(Transaction& transaction, const std::vector<Value>& inputs)
{
    if (!statement_)
        throw EIB_ConnectionError(str::NotPrepared);
    IMessageMetadata* meta = inputMetadata(inputs);
    fillInput(inputs);
    std::vector<Row> rows;
    Transaction::Use use(transaction);
    fb::guarded(sql_, [&] {
        fb::Status status;
        fb::Handle<IResultSet> cursor(
            statement_->openCursor(&status, use.handle(), meta, meta ? inBuffer_.data() : nullptr, outMeta_.get(), 0));
        while (cursor->fetchNext(&status, outBuffer_.data()) == IStatus::RESULT_OK)
            rows.push_back(readOutput());
        cursor.end([&](IResultSet* c) { c->close(&status); });
    });
    use.complete();
    return rows;
}


void PreparedStatement::forEachRow(Transaction& transaction, const std::vector<Value>& inputs,
                                   const std::function<void(const Row&)>& each)
{
    if (!statement_)
        throw EIB_ConnectionError(str::NotPrepared);
    IMessageMetadata* meta = inputMetadata(inputs);
    fillInput(inputs);
    Transaction::Use use(transaction);
    // Declared after the transaction's use, so that an exception, from the callback too, releases
    // the cursor before that use ends.
    fb::Handle<IResultSet> cursor;
    fb::guarded(sql_, [&] {
        fb::Status status;
        cursor.reset(
            statement_->openCursor(&status, use.handle(), meta, meta ? inBuffer_.data() : nullptr, outMeta_.get(), 0));
    });
    for (;;) {
        const bool fetched = fb::guarded(sql_, [&] {
            fb::Status status;
            return cursor->fetchNext(&status, outBuffer_.data()) == IStatus::RESULT_OK;
        });
        if (!fetched)
            break;
        // Called outside guarded, so that a Firebird error from the callback is not reported with
        // this statement's SQL.
        each(readOutput()); // its own statements may run meanwhile: this statement's buffers are its own
    }
    fb::guarded(sql_, [&] {
        fb::Status status;
        // Closing can fail like any other call; the handle then still owns the cursor and releases
        // it on the way out, and the use is not completed.
        cursor.end([&](IResultSet* c) { c->close(&status); });
    });
    use.complete();
}

} // namespace rv
