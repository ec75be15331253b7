/*
 * Wraps the Firebird client library: hands out its shared interfaces and turns its errors into
 * EIB_ISCError, which carries codes, arguments and messages. rethrowAsIsc translates inside a
 * catch block and has readArguments fill in the details from the same status vector. The functions
 * that take an exception_ptr then sort errors by code or argument, so that callers need not parse
 * message text. Calling master() marks the client as started, which ChooseEngineFor consults
 * before it sets the root.
 */
#include "db/FbApi.h"
#include "db/FbHandle.h"

#include "db/IBErrors.h"
#include "support/Latin1.h"
#include "support/ResourceStrings.h"

#include <ibase.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <system_error>
#include <sstream>

namespace rv {

// The base class is built before the members, so the text is joined from errorMessage before that
// vector is moved away. Without any text it becomes, say, "ISC error 5".
EIB_ISCError::EIB_ISCError(int32_t errcode, std::vector<std::string> errorMessage, std::vector<std::string> sqlMessage,
                           std::vector<std::string> sql)
    : Exception([&] {
          std::string text;
          for (const auto& line : errorMessage)
              text += (text.empty() ? "" : "\n") + line;
          return text.empty() ? "ISC error " + std::to_string(errcode) : text;
      }()),
      ERRCODE(errcode), ErrorMessage(std::move(errorMessage)), SQLMessage(std::move(sqlMessage)),
      SQL(std::move(sql)), Codes{errcode}
{
}

// Looks only at arguments that followed the given code and returns the first usable number. At
// most 18 digits are converted, which fits 64 bits; a longer string could make stoll throw. 0
// means either a real zero or no number found.
int64_t EIB_ISCError::NumberOf(int32_t code) const
{
    for (const Argument& a : Arguments) {
        if (a.code != code)
            continue;
        if (a.isNumber)
            return a.number;
        // numbers wider than the vector's (a 64-bit transaction number) come as their digits
        if (!a.text.empty() && a.text.size() < 19
            && std::all_of(a.text.begin(), a.text.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::stoll(a.text);
    }
    return 0;
}

bool EIB_ISCError::HasText(int32_t code, const std::string& text) const
{
    return std::any_of(Arguments.begin(), Arguments.end(),
                       [&](const Argument& a) { return a.code == code && a.text == text; });
}

bool EIB_ISCError::HasOsError(int error) const
{
    return std::any_of(Arguments.begin(), Arguments.end(), [&](const Argument& a) { return a.osError == error; });
}

bool EIB_ISCError::Has(int32_t code) const
{
    return std::find(Codes.begin(), Codes.end(), code) != Codes.end();
}

// The loss may stand behind a more general first code, so all codes are searched. The pointer must
// not be null, here and in the other functions that rethrow it.
bool IsConnectionLost(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const EIB_ISCError& e) {
        for (const int32_t code :
             {isc::network_error, isc::net_read_err, isc::net_write_err, isc::conn_lost, isc::att_shutdown})
            if (e.Has(code))
                return true;
    } catch (...) {
    }
    return false;
}

// A full disk can arrive as a system error number inside an engine error or as a
// std::system_error, so both are checked.
bool IsOutOfSpace(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const EIB_ISCError& e) {
        return e.HasOsError(ENOSPC);
    } catch (const std::system_error& e) {
        return e.code() == std::errc::no_space_on_device;
    } catch (...) {
    }
    return false;
}

std::string ErrorText(const std::exception& error)
{
    const auto* isc = dynamic_cast<const EIB_ISCError*>(&error);
    if (!isc)
        return error.what();
    std::string text;
    for (const auto* lines : {&isc->ErrorMessage, &isc->SQLMessage})
        for (const std::string& line : *lines)
            text += (text.empty() ? "" : "\n") + Latin1ToUtf8(line);
    return text.empty() ? std::string(error.what()) : text;
}

std::string ErrorText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return ErrorText(e);
    } catch (...) {
        return str::UnknownError;
    }
}

bool IsCancel(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const EIB_ISCError& e) {
        // Compares the first code alone: a cancelled code further along does not count.
        return e.ERRCODE == isc::cancelled;
    } catch (...) {
        return false;
    }
}

namespace fb {

namespace {
std::atomic<bool> started{false};
}

Firebird::IMaster* master()
{
    // Set before the library is entered, so that ClientStarted already answers true while the
    // first call is under way.
    started = true;
    static Firebird::IMaster* m = Firebird::fb_get_master_interface();
    return m;
}

bool ClientStarted()
{
    return started;
}

Firebird::IUtil* util()
{
    static Firebird::IUtil* u = master()->getUtilInterface();
    return u;
}

Status::Status() : status_(master()->getStatus()), wrapper_(status_)
{
}

Status::~Status()
{
    status_->dispose();
}

void ShutdownClient() noexcept
{
    // Bounded, so that a server that no longer answers cannot hold the program at its end.
    constexpr unsigned kTimeoutMs = 5000;
    Status status;
    const Handle<Firebird::IProvider> provider(master()->getDispatcher());
    try {
        provider->shutdown(&status, kTimeoutMs, fb_shutrsn_app_stopped);
    } catch (const Firebird::FbException&) {
        // at the end of the program there is no one left to tell
    }
}

namespace {

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    // Empty lines in the middle are kept, but a final line break adds none: "a\r\n\r\nb\r\n" gives
    // "a", "" and "b".
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

} // namespace

namespace {

// Every code of the vector with its arguments, for the callers that tell errors apart by a later
// code or by what an argument says.
void readArguments(const ISC_STATUS* vector, EIB_ISCError& error)
{
    // The constructor has already put the first code in; without this it would stand twice.
    error.Codes.clear();
    int32_t code = 0;
    for (const ISC_STATUS* v = vector; v[0] != isc_arg_end;) {
        EIB_ISCError::Argument argument;
        // An argument belongs to the code read last: for code A, a string, a number, then code B,
        // both arguments carry A. Anything before the first code carries 0.
        argument.code = code;
        switch (v[0]) {
        case isc_arg_gds:
            code = static_cast<int32_t>(v[1]);
            error.Codes.push_back(code);
            break;
        case isc_arg_string:
        case isc_arg_interpreted:
        case isc_arg_sql_state:
            argument.text = reinterpret_cast<const char*>(v[1]);
            error.Arguments.push_back(argument);
            break;
        case isc_arg_cstring:
            argument.text.assign(reinterpret_cast<const char*>(v[2]), static_cast<std::size_t>(v[1]));
            error.Arguments.push_back(argument);
            break;
        case isc_arg_number:
            argument.number = v[1];
            argument.isNumber = true;
            error.Arguments.push_back(argument);
            break;
        case isc_arg_unix:
            argument.osError = static_cast<int>(v[1]);
            error.Arguments.push_back(argument);
            break;
        default: break; // warnings and other systems' error numbers
        }
        // A counted string takes three slots (tag, length, pointer), the others two; a wrong step
        // would read a value as the next tag.
        v += v[0] == isc_arg_cstring ? 3 : 2;
    }
}

} // namespace

// Call it only inside a catch block, since a bare throw with no exception in flight ends the
// program. It never returns normally: a Firebird exception leaves as EIB_ISCError, any other
// leaves unchanged.
void rethrowAsIsc(const std::string& sql)
{
    try {
        throw;
    } catch (const Firebird::FbException& e) {
        const ISC_STATUS* vector = e.getStatus()->getErrors();
        int32_t code = 0;
        if (vector[0] == isc_arg_gds)
            code = static_cast<int32_t>(vector[1]);
        std::vector<std::string> messages;
        char buffer[1024];
        // fb_interpret moves the pointer it is given, so it gets a copy; vector must still point
        // at the start for isc_sqlcode and readArguments.
        const ISC_STATUS* cursor = vector;
        while (fb_interpret(buffer, sizeof buffer, &cursor) > 0)
            messages.emplace_back(buffer);
        std::vector<std::string> sqlMessage;
        const ISC_LONG sqlcode = isc_sqlcode(vector);
        if (sqlcode != 0) {
            sqlMessage.push_back("SQLCODE: " + std::to_string(sqlcode));
            isc_sql_interprete(static_cast<short>(sqlcode), buffer, sizeof buffer);
            sqlMessage.emplace_back(buffer);
        }
        EIB_ISCError error(code, std::move(messages), std::move(sqlMessage), splitLines(sql));
        error.SQLCODE = sqlcode;
        readArguments(vector, error);
        throw error;
    }
}

} // namespace fb
} // namespace rv
