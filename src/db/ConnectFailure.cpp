#include "db/ConnectFailure.h"

#include "db/IBErrors.h"
#include "support/ResourceStrings.h"

#include <cerrno>

namespace rv {

namespace {

constexpr int32_t kBadOds = 335544394; // a file of another on-disk structure
constexpr int32_t kBadFormat = 335544323; // no Firebird database at all

// The cause of an engine's refusal, from its codes and arguments: the same in every language and
// version of the engine.
const char* causeOf(const EIB_ISCError& e, bool remote)
{
    if (e.Has(isc::login))
        return str::ConnectCauseLogin;
    if (e.Has(isc::already_opened) || (e.ERRCODE == isc::io_error && e.HasText(isc::io_error, "lock")))
        return str::ConnectCauseInUse;
    if (e.Has(kBadOds))
        return str::ConnectCauseOds;
    if (e.Has(kBadFormat))
        return str::ConnectCauseNoDatabase;
    if (e.HasOsError(ENOENT))
        return str::ConnectCauseNoFile;
    if (e.HasOsError(EACCES) || e.HasOsError(EPERM) || e.Has(isc::no_priv))
        return str::ConnectCauseNoRight;
    if (e.Has(isc::shutdown))
        return str::ConnectCauseShutDown;
    if (remote && (e.Has(isc::network_error) || e.Has(isc::unavailable) || e.Has(isc::net_read_err)))
        return str::ConnectCauseServer;
    if (e.Has(isc::unavailable))
        return str::ConnectCauseEngine;
    return str::ConnectCauseOther;
}

} // namespace

std::string ConnectFailure::Text() const
{
    std::string text = summary;
    std::size_t start = 0;
    while (start < details.size()) {
        const std::size_t end = details.find('\n', start);
        text += "\n  " + details.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? details.size() : end + 1;
    }
    return text;
}

ConnectFailure DescribeConnectFailure(const std::exception_ptr& error, bool remote)
{
    try {
        std::rethrow_exception(error);
    } catch (const EIB_ISCError& e) {
        return {causeOf(e, remote), ErrorText(e)};
    } catch (const std::exception& e) {
        return {e.what(), {}}; // the program's own causes are German already
    } catch (...) {
        return {str::ConnectCauseOther, {}};
    }
}

} // namespace rv
