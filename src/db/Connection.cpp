#include "db/Connection.h"

#include "support/ResourceStrings.h"

#include "db/EngineRoot.h"
#include "db/FbApi.h"
#include "db/IBErrors.h"
#include "db/PreparedStatement.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "support/PathMap.h"

#include <ibase.h>
#include <chrono>
#include <vector>

using namespace Firebird;

namespace rv {

namespace {

// Builds a DPB; the builder is disposed on every path.
class Dpb {
public:
    Dpb() : builder_(fb::util()->getXpbBuilder(&status_, IXpbBuilder::DPB, nullptr, 0)) {}
    ~Dpb() { builder_->dispose(); }
    void text(unsigned char tag, const std::string& v) { builder_->insertString(&status_, tag, v.c_str()); }
    void number(unsigned char tag, int v) { builder_->insertInt(&status_, tag, v); }
    // The login, where one is given (the embedded engine takes the process's user without).
    void login(const std::string& user, const std::string& password)
    {
        if (!user.empty())
            text(isc_dpb_user_name, user);
        if (!password.empty())
            text(isc_dpb_password, password);
    }
    unsigned length() { return builder_->getBufferLength(&status_); }
    const unsigned char* buffer() { return builder_->getBuffer(&status_); }

private:
    fb::Status status_;
    IXpbBuilder* builder_;
};

} // namespace

Connection::Connection() : default_(std::make_unique<Transaction>(*this, Transaction::Kind::Default))
{
}

Connection::~Connection()
{
    // An exception that left a destructor would end the program.
    try {
        Disconnect();
    } catch (...) {
    }
}

std::string Connection::ConnectionString() const
{
    // A local path goes through MapPath; a remote one is sent as it stands, since it is the server
    // that resolves it. Server "db1" and Path "/data/a.fdb" give "db1:/data/a.fdb".
    if (protocol == Protocol::cpLocal)
        return MapPath(Path);
    return Server + ":" + Path;
}

IAttachment* Connection::attachment() const
{
    if (!attachment_)
        throw EIB_ConnectionError(str::NoConnection);
    return attachment_.get();
}

void Connection::Connect()
{
    // A second call does nothing, and AfterConnect does not run again.
    if (attachment_)
        return;
    const std::string target = ConnectionString();
    const bool remote = protocol == Protocol::cpTCP_IP;
    // Only the attach itself counts: the run guard and the version gate after it work on a
    // connection that stands, which a termination signal stops statement by statement.
    struct Attaching {
        Connection& c;
        explicit Attaching(Connection& connection) : c(connection) { set(true); }
        ~Attaching() { set(false); }
        void set(bool on)
        {
            const std::lock_guard lock(c.attachingMutex_);
            c.attaching_ = on;
        }
    };
    const auto started = std::chrono::steady_clock::now();
    try {
        // Lives inside the try block, so the flag is down again before a handler or AfterConnect
        // runs, also when the attach throws.
        const Attaching attaching(*this);
        attach(target, remote);
    } catch (const EIB_ISCError& e) {
        // The client says "connection rejected" when its time is up; the person needs to know
        // that it was the time, and which setting gives more.
        const bool timedOut = remote && ConnectTimeout > 0
            && std::chrono::steady_clock::now() - started
                >= std::chrono::seconds(ConnectTimeout) - std::chrono::milliseconds(500);
        // With ConnectTimeout 10, a failure after 9.5 seconds or more counts as timed out. A login
        // error keeps its own meaning however late it comes.
        if (timedOut && !e.Has(isc::login))
            throw EConnectFailed(str::Format(str::ConnectTimedOut, std::to_string(ConnectTimeout), target));
        if (e.Has(isc::shutdown))
            throw EDatabaseShutDown(str::Format(str::DatabaseShutDown, target, ErrorText(e)));
        if (e.Has(isc::wirecrypt_incompatible))
            throw EConnectFailed(str::Format(str::WireCryptRefused, WireCrypt, ErrorText(e)));
        throw;
    }
    // Runs with the attachment in place, so the callback can query. If it throws, the exception
    // leaves Connect and the attachment stays open.
    if (AfterConnect)
        AfterConnect(*this);
}

void Connection::attach(const std::string& target, bool remote)
{
    if (!remote)
        ChooseEngineFor(target);
    fb::guarded({}, [&] {
        fb::Status status;
        Dpb dpb;
        dpb.login(Username, Password);
        dpb.text(isc_dpb_lc_ctype, CharSet);
        dpb.number(isc_dpb_sql_dialect, SQLDialect);
        if (remote && ConnectTimeout > 0)
            dpb.number(isc_dpb_connect_timeout, ConnectTimeout);
        if (remote && !WireCrypt.empty())
            dpb.text(isc_dpb_config, "WireCrypt = " + WireCrypt);
        const fb::Handle<IProvider> provider(fb::master()->getDispatcher());
        IAttachment* attachment = provider->attachDatabase(&status, target.c_str(), dpb.length(), dpb.buffer());
        const std::lock_guard lock(attachmentMutex_);
        attachment_.reset(attachment);
    });
}

void Connection::Disconnect()
{
    if (!attachment_)
        return;
    // Copy: clients may unregister themselves while they let go.
    const std::vector<ConnectionClient*> clients(clients_.begin(), clients_.end());
    for (ConnectionClient* client : clients)
        client->connectionClosing();
    // Clients and the default transaction let go while the attachment still stands, because ending
    // their statements and transactions needs it. The lock is taken after that and held through
    // the detach.
    default_->connectionClosing();
    fb::Status status;
    const std::lock_guard lock(attachmentMutex_);
    try {
        attachment_.end([&](IAttachment* a) { a->detach(&status); });
    } catch (const FbException&) {
        // A failed detach still leaves the object disconnected, so that Connect can attach anew.
        attachment_.reset();
    }
}

// Deletes the database along with the attachment. Unlike Disconnect it throws when nothing is
// attached.
void Connection::Drop()
{
    if (!attachment_)
        throw EIB_ConnectionError(str::NoConnection);
    const std::vector<ConnectionClient*> clients(clients_.begin(), clients_.end());
    for (ConnectionClient* client : clients)
        client->connectionClosing();
    default_->connectionClosing();
    const std::lock_guard lock(attachmentMutex_);
    fb::guarded({}, [&] {
        fb::Status status;
        attachment_.end([&](IAttachment* a) { a->dropDatabase(&status); });
    });
}

void Connection::cancel(std::initializer_list<int> options) noexcept
{
    const std::lock_guard lock(attachmentMutex_);
    if (!attachment_)
        return;
    // The options are applied in the order given, and one that fails does not keep the next from
    // being tried.
    for (const int option : options) {
        fb::Status status;
        try {
            attachment_->cancelOperation(&status, option);
        } catch (const FbException&) {
            // nothing runs that could be cancelled, or the connection is gone
        }
    }
}

void Connection::CancelRunningStatement() noexcept
{
    // Makes the running statement fail with a cancel error; the attachment stays usable.
    cancel({fb_cancel_raise});
}

// The two checks are independent: an unencrypted link with a Legacy_Auth login gives two warnings,
// an encrypted one with another login gives an empty list.
std::vector<std::string> WireWarnings(const WireState& wire, const std::string& wireCrypt)
{
    std::vector<std::string> warnings;
    if (!wire.encrypted)
        warnings.push_back(str::Format(str::WireUnencrypted, wireCrypt));
    if (wire.authMethod == "Legacy_Auth")
        warnings.push_back(str::WireLegacyLogin);
    return warnings;
}

WireState WireStateOf(Connection& connection)
{
    Query q(connection);
    q.SetSQL("SELECT RDB$GET_CONTEXT('SYSTEM', 'WIRE_ENCRYPTED'), MON$AUTH_METHOD FROM MON$ATTACHMENTS "
             "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION");
    q.Open();
    WireState state;
    if (!q.Eof()) {
        state.encrypted = q.Field(0).asString() == "TRUE";
        state.authMethod = q.Field(1).asString();
    }
    return state;
}

namespace {

// A number of the monitoring table of the connected database.
int monDatabase(Connection& connection, const std::string& column)
{
    Query q(connection);
    q.SetSQL("SELECT " + column + " FROM MON$DATABASE");
    q.Open();
    return q.Eof() ? 0 : q.Field(0).asInteger();
}

} // namespace

int ShutdownModeOf(Connection& connection)
{
    return monDatabase(connection, "MON$SHUTDOWN_MODE");
}

int BackupStateOf(Connection& connection)
{
    return monDatabase(connection, "MON$BACKUP_STATE");
}

void AlterDatabase(Connection& connection, const std::string& what)
{
    Transaction t(connection, Transaction::Kind::Data);
    ExecSQL(connection, t, "ALTER DATABASE " + what);
    t.Commit();
}

void ConnectionClient::enlist(Connection& connection)
{
    connection.addClient(this);
}

void ConnectionClient::leave(Connection& connection)
{
    connection.removeClient(this);
}

std::string OwnNameOf(Connection& connection)
{
    Query q(connection);
    q.SetSQL("SELECT RDB$GET_CONTEXT('SYSTEM', 'DB_NAME') FROM RDB$DATABASE");
    q.Open();
    return q.Field(0).asString();
}

void Connection::AbortConnection() noexcept
{
    // Closes the client's side of the connection without the server's help, so it works on a
    // stalled link too. The attachment is of no use for statements afterwards.
    cancel({fb_cancel_abort});
}

void Connection::ClearCancel() noexcept
{
    // Enabling after disabling drops a raised cancel that no statement has taken yet.
    cancel({fb_cancel_disable, fb_cancel_enable});
}

void Connection::CreateDatabase(const std::string& connectionString, const std::string& user,
                                const std::string& password, int pageSize, bool forcedWrites)
{
    fb::guarded({}, [&] {
        fb::Status status;
        Dpb dpb;
        dpb.login(user, password);
        dpb.number(isc_dpb_page_size, pageSize);
        dpb.number(isc_dpb_force_write, forcedWrites ? 1 : 0);
        dpb.number(isc_dpb_sql_dialect, 1);
        dpb.text(isc_dpb_set_db_charset, "ISO8859_1");
        const fb::Handle<IProvider> provider(fb::master()->getDispatcher());
        fb::Handle<IAttachment> att(
            provider->createDatabase(&status, connectionString.c_str(), dpb.length(), dpb.buffer()));
        att.end([&](IAttachment* a) { a->detach(&status); });
    });
}

} // namespace rv
