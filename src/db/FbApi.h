#pragma once
#include <firebird/Interface.h>

#include <string>

namespace rv::fb {

Firebird::IMaster* master();
// Whether the client library has started: its root (and the engine it loads) is then fixed.
bool ClientStarted();
Firebird::IUtil* util();

// A status wrapper that throws Firebird::FbException; its status object is disposed with it.
class Status {
public:
    Status();
    ~Status();
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;
    Firebird::ThrowStatusWrapper* operator&() { return &wrapper_; }
    Firebird::ThrowStatusWrapper& wrapper() { return wrapper_; }

private:
    Firebird::IStatus* status_;
    Firebird::ThrowStatusWrapper wrapper_;
};

// Ends the work of the Firebird client and the embedded engine: what is still attached is
// detached and the engine's own threads stop, so that they do before the process exits rather than
// while it exits. Nothing connects afterwards.
void ShutdownClient() noexcept;

// Calls ShutdownClient when main returns; held by each program's main before anything that connects.
class ShutdownOnExit {
public:
    ShutdownOnExit() = default;
    ~ShutdownOnExit() { ShutdownClient(); }
    ShutdownOnExit(const ShutdownOnExit&) = delete;
    ShutdownOnExit& operator=(const ShutdownOnExit&) = delete;
};

// Converts the current exception (a Firebird::FbException) into EIB_ISCError and throws it;
// sql is the statement concerned, if any. Any other exception is rethrown unchanged.
[[noreturn]] void rethrowAsIsc(const std::string& sql = {});

// Runs f and turns a Firebird error into EIB_ISCError.
template <typename F>
auto guarded(const std::string& sql, F&& f) -> decltype(f())
{
    try {
        return f();
    } catch (const Firebird::FbException&) {
        rethrowAsIsc(sql);
    }
}

} // namespace rv::fb
