#pragma once
// In a build with the leak checker, runs its check when main ends instead of while the process
// exits: the Firebird client ends a thread of its own during exit, and the checker, which stops
// every thread to look at its memory, fails on a thread that is ending at that moment. Does
// nothing in other builds.
#if defined(__SANITIZE_ADDRESS__)
#define RV_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RV_LEAK_CHECK 1
#endif
#endif

#ifdef RV_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace rv {

inline void CheckForLeaksNow()
{
#ifdef RV_LEAK_CHECK
    __lsan_do_leak_check();
#endif
}

// Runs the check when it goes out of scope; declared first in main, so it runs last.
class LeakCheckAtEndOfMain {
public:
    LeakCheckAtEndOfMain() = default;
    ~LeakCheckAtEndOfMain() { CheckForLeaksNow(); }
    LeakCheckAtEndOfMain(const LeakCheckAtEndOfMain&) = delete;
    LeakCheckAtEndOfMain& operator=(const LeakCheckAtEndOfMain&) = delete;
};

} // namespace rv
