#pragma once
#include "support/WizardView.h"

#include <exception>

namespace rv {

// What an error that left an event handler asks of the controller besides its message.
struct ErrorRoute {
    bool locationPage = false; // the database could not be opened: the location page becomes reachable
    bool runFails = false; // the server is gone or refused the login: a run at work fails, the program ends
};

// Shows an error by its kind, as the application's exception event does: a database error in the
// error dialog (its texts from the connection's Latin-1 into UTF-8), any other in a message box.
ErrorRoute ShowError(WizardView& view, const std::exception_ptr& error);

} // namespace rv
