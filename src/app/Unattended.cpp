#include "app/Unattended.h"

#include "app/TMainFrm.h"
#include "app/TerminationSignals.h"
#include "app/console/ConsoleView.h"
#include "install/Settings.h"

#include <stdexcept>

namespace rv {

const char* UnattendedUsage()
{
    return "Aufruf: rvimport --unattended --confirm-backup --confirm-no-users\n"
           "                 [--package DIR] [--settings FILE] [--database FILE]\n"
           "                 [--server HOST [--database PATH]] [--skip-bad-fields]\n"
           "\n"
           "  --confirm-backup     eine Datensicherung wurde durchgefuehrt\n"
           "  --confirm-no-users   kein Benutzer arbeitet mit dem Programm\n"
           "  --package DIR        Ordner des Updatepakets (Vorgabe: Ordner des Programms)\n"
           "  --settings FILE      Einstellungsdatei (Vorgabe: rvimport.conf beim Programm,\n"
           "                       dann /etc/ravendix/rvimport.conf)\n"
           "  --database FILE      Einzelplatz-Datenbankdatei statt der Installation\n"
           "  --server HOST        Datenbankserver (Client/Server); mit --database der Pfad\n"
           "                       auf dem Server, sonst der Alias \"rv\"\n"
           "  --skip-bad-fields    nicht lesbare Felder ueberspringen (Vorgabe: Abbruch)\n"
           "\n"
           "Exit-Status: 0 fertig oder aktuell, 2 Aufruffehler oder RVIMPORT.INI fehlt,\n"
           "3 keine Verbindung, 6 fehlgeschlagen, 8 Datenbank veraltet, 9 abgebrochen,\n"
           "10 Daten zu alt, 11 Gruppe fehlgeschlagen, 12 Skript fehlgeschlagen\n";
}

bool IsUnattended(const std::vector<std::string>& args)
{
    for (const auto& a : args)
        if (a == "--unattended")
            return true;
    return false;
}

UnattendedOptions ParseUnattended(const std::vector<std::string>& args)
{
    UnattendedOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0)
                throw std::invalid_argument(a + " erwartet einen Wert");
            return args[++i];
        };
        if (a == "--unattended") {
        } else if (a == "--confirm-backup") {
            o.confirmBackup = true;
        } else if (a == "--confirm-no-users") {
            o.confirmNoUsers = true;
        } else if (a == "--skip-bad-fields") {
            o.skipBadFields = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--package") {
            o.packageDir = value();
        } else if (a == "--settings") {
            o.settingsFile = value();
        } else if (a == "--database") {
            o.database = value();
        } else if (a == "--server") {
            o.server = value();
        } else {
            throw std::invalid_argument("Unbekannte Option: " + a);
        }
    }
    if (!o.help && !(o.confirmBackup && o.confirmNoUsers))
        throw std::invalid_argument(
            "Bitte bestätigen Sie mit --confirm-backup und --confirm-no-users, dass eine Datensicherung erstellt "
            "wurde und kein Benutzer mit dem Programm arbeitet");
    return o;
}

namespace {

int exitStatus(TImportState state)
{
    if (state == TImportState::isFinished || state == TImportState::isUpToDate)
        return 0;
    return static_cast<int>(state);
}

} // namespace

int RunUnattended(const UnattendedOptions& options, const std::string& programDir, std::FILE* out, std::FILE* err,
                  TerminationSignals& signals)
{
    const std::string packageDir = options.packageDir.empty() ? programDir : options.packageDir;
    WizardSettings settings;
    try {
        settings = LoadSettings(options.settingsFile, packageDir + "/");
    } catch (const std::exception& e) {
        std::fprintf(err, "%s\n", e.what());
        return kExitUsage;
    }

    ConsoleView view(out, err, options.skipBadFields);
    TMainFrm frm(view, settings, packageDir);
    view.endRequested = [&] { return signals.Take(); };
    view.onEnd = [&] { frm.EndRequest(); };
    if (options.database || options.server) {
        ConnectionChoice choice;
        choice.protocol = options.server ? Protocol::cpTCP_IP : Protocol::cpLocal;
        choice.server = options.server.value_or("");
        choice.path = options.database.value_or("rv");
        frm.SetConnectionChoice(choice);
    }

    if (!frm.FormCreate())
        return kExitUsage;

    // Start-up makes the location page reachable exactly when it could not connect (the version
    // gate's own failures included).
    if (!frm.Database().Connected() || frm.PageEnabled(Page::pgDbConfig)) {
        std::fprintf(err, "Keine Verbindung zur Datenbank: %s\n", frm.HasConnectionChoice()
                                                                      ? "siehe Fehler oben"
                                                                      : "Installation nicht gefunden oder Verbindung "
                                                                        "fehlgeschlagen; --database oder --server angeben");
        return kExitNoConnection;
    }
    if (frm.State() == TImportState::isIntro) {
        frm.NextButtonClick(); // the intro's boxes stand confirmed by the command line
        frm.FinishButtonClick();
    }
    if (frm.State() == TImportState::isImporting || frm.State() == TImportState::isDbCheck) {
        // An error left the run without an outcome: report it as failed.
        view.printFinalPage();
        return static_cast<int>(TImportState::isFailed);
    }
    view.printFinalPage();
    const int status = exitStatus(frm.State());
    frm.FormClose();
    return status;
}

} // namespace rv
