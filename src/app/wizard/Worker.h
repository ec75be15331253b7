#pragma once
#include "app/wizard/RunControl.h"
#include "app/wizard/ViewBridge.h"

#include <functional>
#include <optional>
#include <thread>

namespace rv {

// The thread that works beside the window: a connect (start-up, the location page) or the run of
// Finish. It holds the session from Start, on the window's thread, until it has been joined there:
// the window's thread cannot disconnect a session it does not hold (the controller closes it after
// the worker, or the worker's run closes it itself).
//
// Thread contract: every member on the window's thread.
class Worker {
public:
    Worker(RunControl& control, UiThread& ui) : control_(control), ui_(ui) {}
    ~Worker() { Join(); }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Starts `work` on a thread of its own. `ended` runs on the window's thread once the worker has
    // been joined and the session is back; it is told whether the window was closed meanwhile.
    // false, and nothing starts, while another worker holds the session.
    bool Start(RunControl::Work kind, std::function<void()> work, std::function<void(bool closeAsked)> ended);
    bool Running() const { return thread_.joinable(); }
    RunControl::Work Kind() const { return control_.CurrentWork(); }
    // The window is gone: waits for the worker (the bridge answers its questions as closed) and
    // takes the session back; `ended` is not called any more.
    void Join();

private:
    void finished();

    RunControl& control_;
    UiThread& ui_;
    std::thread thread_;
    std::optional<SessionLoan> loan_;
    std::function<void(bool)> ended_;
};

} // namespace rv
