/*
 * Rethrows a stored exception to sort it by type, tells the view what to show or end, and returns
 * what is left for the caller to do.
 */
#include "app/wizard/ErrorRoute.h"

#include "db/IBErrors.h"
#include "support/Latin1.h"
#include "support/ResourceStrings.h"

namespace rv {

ErrorRoute ShowError(WizardView& view, const std::exception_ptr& error)
{
    ErrorRoute route;
    try {
        // The pointer must hold an exception: rethrowing a null one is undefined.
        std::rethrow_exception(error);
    } catch (const EIB_ISCError& e) {
        // The server speaks the connection's character set, Latin-1; the window shows UTF-8.
        auto utf8 = [](const std::vector<std::string>& lines) {
            std::vector<std::string> out;
            for (const auto& line : lines)
                out.push_back(Latin1ToUtf8(line));
            return out;
        };
        view.ShowDbError(e.ERRCODE, utf8(e.ErrorMessage), utf8(e.SQLMessage), utf8(e.SQL));
        // Both flags start false, so a server error that matches neither branch is shown and asks
        // for nothing more.
        if (e.ERRCODE == isc::io_error) {
            route.locationPage = true;
        } else if (e.ERRCODE == isc::unavailable || e.ERRCODE == isc::login) {
            // The end is only requested here; the caller still has to act on runFails.
            view.RequestTerminate();
            route.runFails = true;
        }
    } catch (const EIB_ConnectionError&) {
        route.locationPage = true;
    } catch (const std::exception& e) {
        view.MessageBox(e.what(), MsgIcon::Error, MsgButtons::Ok);
    } catch (...) {
        view.MessageBox(str::UnknownError, MsgIcon::Error, MsgButtons::Ok);
    }
    return route;
}

} // namespace rv
