/*
 * Streams database backups and restores through the engine's service manager, and takes a login, a
 * service-side name and a size from an open connection. Constructing a ServiceManager attaches to
 * the service; each operation then builds a parameter block with Spb, hands it to start() and
 * polls with query() until an answer holds neither data nor a sign of more. Backup passes the
 * answer's bytes to the caller's sink, while Restore sends what the previous answer asked for.
 * Both ask keepGoing before each query, and the query's timeout keeps a quiet service from holding
 * that question up.
 */
#include "db/Services.h"

#include "db/FbApi.h"
#include "db/IBErrors.h"
#include "support/PathMap.h"
#include "support/ResourceStrings.h"

#include <ibase.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace Firebird;

namespace rv {

namespace {

// Builds a service parameter block; the builder is disposed on every path.
class Spb {
public:
    explicit Spb(unsigned kind) : builder_(fb::util()->getXpbBuilder(&status_, kind, nullptr, 0)) {}
    ~Spb() { builder_->dispose(); }
    Spb(const Spb&) = delete;
    Spb& operator=(const Spb&) = delete;
    void tag(unsigned char t) { builder_->insertTag(&status_, t); }
    void text(unsigned char t, const std::string& v) { builder_->insertString(&status_, t, v.c_str()); }
    void number(unsigned char t, int v) { builder_->insertInt(&status_, t, v); }
    // Copies the block out of the builder, so the bytes outlive this Spb and the buffer it
    // disposes.
    std::vector<unsigned char> bytes()
    {
        const unsigned char* p = builder_->getBuffer(&status_);
        return {p, p + builder_->getBufferLength(&status_)};
    }

private:
    // Declared before builder_: members are initialised in this order, and the constructor already
    // passes status_ to getXpbBuilder.
    fb::Status status_;
    IXpbBuilder* builder_;
};

// The service takes the answer buffer's length as 16 bits: 64 KiB would read as nothing.
constexpr std::size_t kAnswerBytes = 32000;

// The little-endian two-byte length of an item of the service's answer.
unsigned itemLength(const unsigned char* p)
{
    // Low byte first: the bytes 00 7D read as 0x7D00, which is 32000.
    return static_cast<unsigned>(p[0]) | static_cast<unsigned>(p[1]) << 8;
}

// Appends n as two bytes, low byte first. Higher bits are dropped, so n must stay below 65536;
// 32768 goes out as 00 80.
void putLength(std::vector<unsigned char>& out, std::size_t n)
{
    out.push_back(static_cast<unsigned char>(n & 0xFF));
    out.push_back(static_cast<unsigned char>((n >> 8) & 0xFF));
}

// One answer of the service: the data it gave and whether more is to come.
struct Answer {
    std::size_t dataBytes = 0; // of isc_info_svc_to_eof
    std::size_t stdinWanted = 0; // of isc_info_svc_stdin
    bool more = false; // truncated, not ready yet or timed out
};

// The answer buffer holds items of a tag, a two-byte length and data, and single-byte flags.
template <typename OnData>
Answer parseAnswer(const std::vector<unsigned char>& buffer, OnData&& onData)
{
    Answer a;
    const unsigned char* p = buffer.data();
    const unsigned char* end = p + buffer.size();
    // Stops at the end mark, since the callers reuse one buffer and bytes behind the mark may be
    // left from an earlier answer. An item that does not fit in the rest of the buffer ends the
    // parse with what was gathered so far.
    while (p < end && *p != isc_info_end) {
        const unsigned char item = *p++;
        switch (item) {
        case isc_info_truncated:
        case isc_info_data_not_ready:
        // These flags carry neither length nor data, so the tag alone is consumed and the next
        // byte is a tag again.
        case isc_info_svc_timeout: a.more = true; break;
        case isc_info_svc_stdin: // a four-byte number without a length
            if (end - p < 4)
                return a;
            a.stdinWanted = static_cast<std::size_t>(isc_portable_integer(p, 4));
            p += 4;
            break;
        case isc_info_svc_to_eof:
        case isc_info_svc_line: {
            if (end - p < 2)
                return a;
            const unsigned n = itemLength(p);
            p += 2;
            // Checked before the data is touched, so that onData is never handed bytes beyond the
            // buffer.
            if (static_cast<std::size_t>(end - p) < n)
                return a;
            if (item == isc_info_svc_to_eof) {
                onData(reinterpret_cast<const char*>(p), n);
                // An item of length 0 leaves the count unchanged, which Backup takes as the end
                // unless a flag has set more.
                a.dataBytes += n;
            } else if (n > 0) {
                // the service's own messages; its errors come with the status of the query
                a.more = true;
            }
            p += n;
            break;
        }
        default: return a; // an item we did not ask for: stop reading this answer
        }
    }
    return a;
}

// A query that waits at most a second for the service, so that a cancel is seen in time.
std::vector<unsigned char> timeoutItem()
{
    // The item is the tag, a length of 4 and the seconds, both low byte first: 04 00 01 00 00 00
    // follow the tag.
    std::vector<unsigned char> send{isc_info_svc_timeout};
    putLength(send, 4);
    const int seconds = 1;
    for (int i = 0; i < 4; ++i)
        send.push_back(static_cast<unsigned char>((seconds >> (8 * i)) & 0xFF));
    return send;
}

} // namespace

ServiceLogin LoginOf(const Connection& connection)
{
    return {connection.protocol, connection.Server,         connection.Username,
            connection.Password, connection.ConnectTimeout, connection.WireCrypt};
}

std::string ServiceDatabaseName(const Connection& connection)
{
    // Only a local path goes through MapPath. Any other is passed on as it stands, because it
    // means something on the server, not here.
    return connection.protocol == Protocol::cpLocal ? MapPath(connection.Path) : connection.Path;
}

int64_t DatabaseBytes(Connection& connection)
{
    const unsigned char items[] = {isc_info_page_size, isc_info_allocation, isc_info_end};
    unsigned char answer[64] = {};
    fb::guarded({}, [&] {
        fb::Status status;
        connection.attachment()->getInfo(&status, sizeof items, items, sizeof answer, answer);
    });
    int64_t pageSize = 0, pages = 0;
    // Each item is a tag, a two-byte length and a number of that many bytes. A tag that was not
    // requested ends the loop, since its layout is not known here.
    for (const unsigned char* p = answer; p < answer + sizeof answer && *p != isc_info_end;) {
        const unsigned char item = *p++;
        const int n = isc_portable_integer(p, 2);
        p += 2;
        if (item == isc_info_page_size)
            pageSize = isc_portable_integer(p, static_cast<short>(n));
        else if (item == isc_info_allocation)
            pages = isc_portable_integer(p, static_cast<short>(n));
        else
            break;
        p += n;
    }
    // Multiplied in 64 bits, so large databases do not overflow: 8192-byte pages times 1000000
    // pages give 8192000000. If either item is absent, the result is 0.
    return pageSize * pages;
}

ServiceManager::ServiceManager(const ServiceLogin& login) : login_(login)
{
    // For a server named "db1" this gives "db1:service_mgr"; without a host the client library
    // uses the local engine.
    const std::string manager = login.protocol == Protocol::cpLocal ? "service_mgr" : login.server + ":service_mgr";
    fb::guarded({}, [&] {
        fb::Status status;
        Spb spb(IXpbBuilder::SPB_ATTACH);
        // An empty user or password is left out of the block rather than sent as an empty string.
        if (!login.user.empty())
            spb.text(isc_spb_user_name, login.user);
        if (!login.password.empty())
            spb.text(isc_spb_password, login.password);
        if (login.protocol == Protocol::cpTCP_IP && login.connectTimeout > 0)
            spb.number(isc_spb_connect_timeout, login.connectTimeout);
        if (login.protocol == Protocol::cpTCP_IP && !login.wireCrypt.empty())
            spb.text(isc_spb_config, "WireCrypt = " + login.wireCrypt);
        // Held in a local because the attach call takes a bare pointer and a length; the bytes
        // must live until it returns.
        const std::vector<unsigned char> bytes = spb.bytes();
        const fb::Handle<IProvider> provider(fb::master()->getDispatcher());
        service_.reset(provider->attachServiceManager(&status, manager.c_str(), static_cast<unsigned>(bytes.size()),
                                                      bytes.data()));
    });
}

ServiceManager::~ServiceManager()
{
    fb::Status status;
    // A failed detach must not leave a destructor as an exception, so it is swallowed and the
    // interface is only released.
    try {
        service_.end([&](IService* s) { s->detach(&status); });
    } catch (const FbException&) {
        service_.reset();
    }
}

void ServiceManager::start(const std::vector<unsigned char>& request)
{
    fb::guarded({}, [&] {
        fb::Status status;
        // This only sets the action going. Its progress, and errors that come up later, arrive
        // through query(), so each caller has to poll until the service is done.
        service_->start(&status, static_cast<unsigned>(request.size()), request.data());
    });
}

void ServiceManager::Backup(const std::string& database, const Sink& sink, const KeepGoing& keepGoing,
                            bool collectGarbage)
{
    {
        Spb spb(IXpbBuilder::SPB_START);
        spb.tag(isc_action_svc_backup);
        spb.text(isc_spb_dbname, database);
        // The name "stdout" makes the service return the backup in its answers to query() instead
        // of writing a file.
        spb.text(isc_spb_bkp_file, "stdout");
        if (!collectGarbage)
            spb.number(isc_spb_options, isc_spb_bkp_no_garbage_collect);
        start(spb.bytes());
    }
    const std::vector<unsigned char> send = timeoutItem();
    const unsigned char receive[] = {isc_info_svc_to_eof};
    std::vector<unsigned char> buffer(kAnswerBytes);
    for (;;) {
        if (!keepGoing())
            throw EServiceCancelled(str::BackupCancelled);
        fb::guarded({}, [&] {
            fb::Status status;
            service_->query(&status, static_cast<unsigned>(send.size()), send.data(), sizeof receive, receive,
                            static_cast<unsigned>(buffer.size()), buffer.data());
        });
        // The sink runs outside the guarded call, so whatever it throws reaches the caller of
        // Backup as it was thrown.
        const Answer a = parseAnswer(buffer, sink);
        // A second without output brings the timeout flag, so more is true and the loop goes on
        // with no data. Only an answer with no data and no flag means that the backup is complete.
        if (a.dataBytes == 0 && !a.more)
            return;
    }
}

void ServiceManager::Restore(const std::string& database, const Source& source, bool replace,
                             const KeepGoing& keepGoing)
{
    {
        Spb spb(IXpbBuilder::SPB_START);
        spb.tag(isc_action_svc_restore);
        // The counterpart of "stdout" in Backup: the service asks for the backup's bytes in its
        // answers.
        spb.text(isc_spb_bkp_file, "stdin");
        spb.text(isc_spb_dbname, database);
        spb.number(isc_spb_options, replace ? isc_spb_res_replace : isc_spb_res_create);
        start(spb.bytes());
    }
    const unsigned char receive[] = {isc_info_svc_stdin, isc_info_svc_line};
    std::vector<unsigned char> buffer(kAnswerBytes);
    std::vector<char> chunk;
    // Nothing is wanted yet, so the first query sends only the timeout and learns from its answer
    // how much to deliver.
    std::size_t wanted = 0;
    for (;;) {
        if (!keepGoing())
            throw EServiceCancelled(str::RestoreCancelled);
        std::vector<unsigned char> send = timeoutItem();
        if (wanted > 0) {
            // An item's length has two bytes; the service asks again for the rest.
            chunk.resize(std::min<std::size_t>(wanted, 32 * 1024));
            // With 100000 bytes wanted, this round offers at most 32768; the next answer says how
            // much is still wanted. The source may return less than it was asked for.
            const std::size_t got = source(chunk.data(), chunk.size());
            send.push_back(isc_info_svc_line);
            // The length is what the source really gave, not the chunk's size. At the end of the
            // backup got is 0 and an item of length 0 is sent.
            putLength(send, got);
            send.insert(send.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
        }
        fb::guarded({}, [&] {
            fb::Status status;
            service_->query(&status, static_cast<unsigned>(send.size()), send.data(), sizeof receive, receive,
                            static_cast<unsigned>(buffer.size()), buffer.data());
        });
        const Answer a = parseAnswer(buffer, [](const char*, std::size_t) {});
        // Replaced by every answer, so data is sent only in reply to the latest request and never
        // twice for the same one.
        wanted = a.stdinWanted;
        // A message line from the service also sets more, so its text is dropped but keeps the
        // loop running while the engine works without asking for data.
        if (wanted == 0 && !a.more)
            return;
    }
}

void ServiceManager::BringOnline(const std::string& database)
{
    Spb spb(IXpbBuilder::SPB_START);
    spb.tag(isc_action_svc_properties);
    spb.text(isc_spb_dbname, database);
    spb.number(isc_spb_options, isc_spb_prp_db_online);
    start(spb.bytes());
    // The action ends when the service has nothing more to say.
    const std::vector<unsigned char> send = timeoutItem();
    const unsigned char receive[] = {isc_info_svc_line};
    std::vector<unsigned char> buffer(kAnswerBytes);
    for (;;) {
        fb::guarded({}, [&] {
            fb::Status status;
            service_->query(&status, static_cast<unsigned>(send.size()), send.data(), sizeof receive, receive,
                            static_cast<unsigned>(buffer.size()), buffer.data());
        });
        // A non-empty message line or a timeout means that the action is still running; an empty
        // line without a flag ends the wait.
        if (!parseAnswer(buffer, [](const char*, std::size_t) {}).more)
            return;
    }
}

} // namespace rv
