#pragma once
#include <functional>

namespace rv {

class TMainFrm;

// A termination signal the run did not take in time, called on the signal watcher's thread: stops
// the running statement, or aborts the connection when the link does not carry even that
// (abortConnection). A lost connection after it ends the run as cancelled. While the client
// library still attaches, nothing has changed and it may wait for minutes: then
// `endWhileAttaching` runs instead and ends the program (the log has the reason; it writes the
// end), while the attach cannot return.
void StopForSignal(TMainFrm& frm, bool abortConnection, const std::function<void()>& endWhileAttaching);

} // namespace rv
