#pragma once
#include "db/Connection.h"
#include "db/FbHandle.h"

namespace rv {

// A transaction of the connection. The default transaction is read committed and commits every
// call when it returns. A data transaction has snapshot isolation and no auto-commit: the first
// statement that needs it starts it, and it ends only by Commit or Rollback. A guard transaction is
// read committed and never waits for a row another connection holds: it holds the run guard's lock.
class Transaction : public ConnectionClient {
public:
    enum class Kind {
        Default,
        Data,
        Guard
    };
    Transaction(Connection& connection, Kind kind);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Explicit start; starting a started transaction is an error.
    void StartTransaction();
    void Commit(); // no-op when not started
    void Rollback(); // no-op when not started
    bool InTransaction() const { return static_cast<bool>(handle_); }
    // Server-side auto-commit of every statement (switched by a script's SET AUTODDL).
    void SetAutoCommit(bool on) { autoCommit_ = on; }
    bool AutoCommit() const { return autoCommit_; }
    Kind kind() const { return kind_; }
    Connection& connection() { return connection_; }

    // One call's use of the transaction: the default transaction starts for the call and commits
    // when the call completes (rolls back when it failed); a data transaction is started if needed.
    class Use {
    public:
        explicit Use(Transaction& t);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        Firebird::ITransaction* handle() const { return handle_; }
        void complete();

    private:
        fb::Handle<Firebird::ITransaction> owned_; // the default transaction's, for this call
        Firebird::ITransaction* handle_ = nullptr;
    };

    void connectionClosing() override;

private:
    fb::Handle<Firebird::ITransaction> begin();
    static void finish(fb::Handle<Firebird::ITransaction>& handle, bool commit);

    Connection& connection_;
    Kind kind_;
    bool autoCommit_ = false;
    fb::Handle<Firebird::ITransaction> handle_;
};

} // namespace rv
