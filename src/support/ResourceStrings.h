/*
 * Keeps the German texts in one place and fills values into them. A caller takes a constant and,
 * where it contains marks, passes it with its values to Format, which returns a new string; a text
 * without marks can be used as it stands. The constants are compile-time pointers to literals, so
 * they need no initialisation order, no lock and no owner. Nothing ties the number or order of a
 * pattern's marks to its calls, so both have to be changed together. Several entries are fragments
 * made to be set into another entry, and their letter case and blanks matter for that. The header
 * ends by including support/RunTexts.h, after its own namespace is closed.
 */
#pragma once
#include <string>
#include <string_view>

// The wizard's own texts, German, as the window and the console show them (UTF-8): the one table
// of every text a person can read. "%s" marks where a value goes (Format).
namespace rv::str {

// The pattern with each "%s" replaced by the next value.
template <typename... Values>
std::string Format(std::string_view pattern, const Values&... values)
{
    std::string out;
    // Each value must convert to std::string_view, so a number has to be turned into text by the
    // caller, and a null char pointer must not be passed. The views only refer to the caller's
    // values, which outlive the call; the returned string holds copies. The extra empty view at
    // the end keeps the array from having zero length when Format is called with a pattern alone;
    // it is never inserted.
    const std::string_view args[] = {std::string_view(values)..., std::string_view()};
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // Only "%s" is a mark; there is no "%%" escape and no other conversion. A "%" at the very
        // end stays as it is, because the bounds test comes before the look at the next character:
        // ConsoleProgressVersion with "82" and "45" gives "Version 82: 45%". When the values run
        // out, the remaining marks are copied literally instead of reading past the array; values
        // left over are dropped without a sign.
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's' && next < sizeof...(Values)) {
            // The value goes straight to the output and is not scanned again, so a file name that
            // itself contains "%s" comes out unchanged and uses up no later value. For the same
            // reason a fragment with its own mark has to be formatted before it is passed in as a
            // value.
            out += args[next++];
            // Steps over the "s"; the loop's own increment has only the "%" to account for.
            ++i;
        } else {
            // Copies byte by byte. That keeps UTF-8 intact, since "%" and "s" are ASCII and cannot
            // occur inside a multi-byte character.
            out += pattern[i];
        }
    }
    return out;
}

inline constexpr const char* AppTitle = "Ravendix Datenimport";
inline constexpr const char* PackageFileMissing
    = "Konfiugrationdatei für Datenupdate nicht gefunden. Programm wird beendet";
inline constexpr const char* CancelQuestion = "Wollen Sie den Import der Daten wirklich abbrechen ?";
inline constexpr const char* ConnectFailed = "Der Zugriff auf die Datenbank konnte nicht hergestellt werden";

// pgInfo titles and messages
inline constexpr const char* TitleFinished = "Beenden";
inline constexpr const char* TitleError = "Fehler";
inline constexpr const char* TitleInformation = "Information";
inline constexpr const char* TitleCancelled = "Abbruch";
inline constexpr const char* MsgFinished = "Der Datenimport wurde erfolgreich durchgeführt.";
inline constexpr const char* MsgFailed = "Der Datenimport ist fehlgeschlagen. Hotline";
inline constexpr const char* MsgUpToDate
    = "Ihre Datenversion ist auf dem akutellen Stand. Es liegen keine neuen Updates vor.";
inline constexpr const char* MsgDbOutdated
    = "Die Datenbank ist nicht auf dem aktuellen Stand. Führen Sie zuerst das Datenbankupdate aus.";
inline constexpr const char* MsgCancelled = "Import wurde durch den Benutzer abgebrochen";
// Tells whoever wrote the script why the statement could not proceed: the run itself holds the
// version 0 rows of IMPORT_LOG as its guard for the whole update, so an update.sql that changes
// them waits on the very run that is executing it.
inline constexpr const char* ScriptWaitedOnOwnGuard
    = "Die Anweisung wartete auf die Laufsperre dieses Laufs selbst (IMPORT_LOG, Version 0): während des Updates "
      "hält der Lauf diese Zeilen; ein update.sql darf sie nicht ändern";
inline constexpr const char* MsgCancelledBySignal = "Abbruch durch das Signal %s";
// A different case from MsgDbOutdated. There the person can help themselves by running the
// database update first; here the data version is too old for the package. The usage text gives
// them separate exit statuses, 8 and 10.
inline constexpr const char* MsgDataTooOld = "Ihre Daten können nicht aktualisiert werden. Version zu alt. Hotline";
inline constexpr const char* MsgGroupFailed = "Gruppe konnte nicht initialisiert werden";
inline constexpr const char* MsgScriptFailed = "Bei der Ausführung des Sql-Scriptes ist ein Fehler aufgetreten";

// Pages
inline constexpr const char* IntroTitle = "Datenimport";
inline constexpr const char* IntroSubtitle = "Vor dem Datenupdate sollten Sie eine Sicherung der Datenbankdatei "
                                             "erstellen und alle Benutzer das Programm beenden";
inline constexpr const char* IntroStepinfo = "Bitte bestätigen Sie die Durchführung";
inline constexpr const char* IntroBackup = "Datensicherung wurde durchgeführt";
inline constexpr const char* IntroNoUser = "Kein Benutzer arbeitet mit dem Programm";
inline constexpr const char* DbConfigTitle = "Datenbankzugriff";
inline constexpr const char* DbConfigSubtitle
    = "Geben Sie hier den Servername bzw. bei Einzelplatzversion den Ordner der Datebank ein.";
inline constexpr const char* UpdateInfoTitle = "Versionsinformationen";
inline constexpr const char* UpdateInfoSubtitle = "Unten aufgeführte Versionen werden in die Datenbank übernommen";
inline constexpr const char* CurDataVersion = "Aktuelle Datenversion";
inline constexpr const char* UpdateFiles = "Verfügbare Updates";
inline constexpr const char* ProgressTitle = "Datenupdate";
inline constexpr const char* ProgressSubtitle
    = "Die Aktualisierung der Daten wird durchgeführt. Klicken Sie auf Abbrechen um den Vorgang zu stoppen";
inline constexpr const char* FileProgress = "Fortschritt aktuelle Datei";
inline constexpr const char* TotalProgress = "Fortschritt Gesamt";
inline constexpr const char* WholeRunVersion = "Version %s von %s";
// Begins with its own separator, so it is appended directly to WholeRunVersion and can be left out
// without leaving a dangling dash: "3", "7" and "5 min" give "Version 3 von 7 – noch etwa 5 min".
inline constexpr const char* WholeRunLeft = " – noch etwa %s";
inline constexpr const char* DBCheckTitle = "Datenüberprüfung";
inline constexpr const char* DBCheckSubtitle
    = "Die gepeicherten Verknüpfungen werden mit den neuen Daten verglichen und ggf. angepasst.";
inline constexpr const char* DBCheckLabel = "Datenbank wird überprüft...";
inline constexpr const char* DBCheckProgress = "Fortschritt";
inline constexpr const char* MsgClose = "Klicken Sie auf Schließen zum Verlassen des Assistenten";
inline constexpr const char* Placeholder = "???";

// Buttons
inline constexpr const char* BtnBack = "&Zurück";
// The ampersand marks the letter after it as the access key, the usual convention of window
// toolkits. It is an ordinary character to Format and on a console, so these captions suit buttons
// only.
inline constexpr const char* BtnNext = "&Weiter";
inline constexpr const char* BtnFinish = "&Fertigstellen";
inline constexpr const char* BtnCancel = "&Abbrechen";
// The mark stands before the "c", not the first letter. The access keys of the five marked
// captions here are Z, W, F, A and C; a changed caption should keep them distinct, because some of
// these buttons may share a page.
inline constexpr const char* BtnClose = "S&chließen";
inline constexpr const char* BtnSingleUser = "Einzelplatz";
inline constexpr const char* BtnClientServer = "Client/Server";

// Conversions of package values and data fields
inline constexpr const char* NotAnInteger = "'%s' ist kein gültiger Integerwert";
// For text that is a number but too large or too small, as opposed to NotAnInteger for text that
// is no number at all. The quotes in these patterns make an empty value or stray blanks visible:
// an empty field reads as ''.
inline constexpr const char* OutOfIntegerRange = "'%s' liegt außerhalb des Integerbereichs";
inline constexpr const char* NotAFloat = "'%s' ist kein gültiger Gleitkommawert";

// Import run
inline constexpr const char* ReservedFileId
    = "%s: die Datei-ID %s ist für das Importprotokoll des Assistenten reserviert";
// The value is a line number in update.sql. The text promises that the statement is not executed,
// so it belongs before execution, not after a failed attempt.
inline constexpr const char* NulInStatement
    = "update.sql, Zeile %s: die Anweisung enthält ein NUL-Byte und wird nicht ausgeführt";
// Four values in this order: the place, the file number, then the two file names. The import log
// counts lines by version and file number, so two files sharing a number would share one counter:
// with 500 lines of the first file logged, the second would be resumed from there and its own
// first lines would be missing.
inline constexpr const char* DuplicateFileId
    = "%s: die Datei-Nr. %s steht zweimal in dieser Version (\"%s\" und \"%s\"); das Importprotokoll zählt die "
      "Zeilen je Version und Datei-Nr., die zweite Datei würde ab der Zeile der ersten fortgesetzt";
// File first, then version. Says that the file is skipped, so it is the wording for a run that
// goes on; CheckDataFileMissing announces the same outcome when a package is checked.
inline constexpr const char* DataFileMissing = "Die Datendatei %s (Version %s) fehlt; sie wird übersprungen";
inline constexpr const char* OutsidePackage = "Der Eintrag \"%s\" verweist auf eine Datei außerhalb des Paketordners";
inline constexpr const char* ScriptUnreadable = "Skriptdatei %s kann nicht gelesen werden";
// The first half of one sentence, with ImportVersionStarted as the second half. The version goes
// between them, and the blank at the end here and at the start there are the only spacing: "Import
// der Version 82 gestartet".
inline constexpr const char* ImportVersionStart = "Import der Version ";
inline constexpr const char* ImportVersionStarted = " gestartet";
inline constexpr const char* StartTime = "gestartet :%s";
// The three blanks pad "beendet" to the ten characters that "gestartet " takes up in StartTime, so
// the colons and times line up when the two are printed one below the other in a fixed-width font.
inline constexpr const char* EndTime = "beendet   :%s";

// Reconciliation
inline constexpr const char* ReconcilePartNumbers = "Aktualisierung der Ersatzteilnummern";
inline constexpr const char* ReconcileStockLinks = "Aktualisierung der Lager-Verknüpfungen";
inline constexpr const char* ReconcileArticleLinks = "Aktualisierung der Artikel-Verknüpfungen";

// Location frame
inline constexpr const char* FrameFileMissing = "Sie müssen einen Dateinamen eingeben";
inline constexpr const char* FrameServerMissing = "Sie müssen einen Servernamen oder eine IP-Adresse eingeben";
inline constexpr const char* FramePathMissing = "Sie müssen den Namen und den Pfad zur Datenbankdatei eingeben";
inline constexpr const char* FrameServerGroup = " Servername ";
inline constexpr const char* FrameDatabaseFile = "Datenbankdatei";
inline constexpr const char* FrameServerDialog = "Serverauswahl";

// Error dialog
inline constexpr const char* DbErrorCaption = "Datenbankfehler";
inline constexpr const char* DbErrorCode = "Fehler-Nr.";
inline constexpr const char* DbErrorIscTab = "ISC-Fehler";
inline constexpr const char* DbErrorSqlTab = "SQL-Fehler";
inline constexpr const char* DbErrorOk = "&Ok";

// Messages of the program's own errors
inline constexpr const char* UnknownError = "Unbekannter Fehler";
inline constexpr const char* NoConnection = "Keine Verbindung zur Datenbank";
inline constexpr const char* NoConfigDatabase = "Keine Datenbank für die Konfigurationswerte";
inline constexpr const char* ParameterNotFound = "Parameter %s der Prozedur %s nicht gefunden";
inline constexpr const char* OutputNotFound = "Ausgabeparameter %s der Prozedur %s nicht gefunden";
inline constexpr const char* ParameterTooLong = "Der Text eines Parameters ist länger als %s Zeichen";
inline constexpr const char* NotPrepared = "Die Anweisung ist nicht vorbereitet";
inline constexpr const char* BadObjectKind = "Ungültige Objektart %s";
inline constexpr const char* TransactionStarted = "Die Transaktion ist bereits gestartet";
inline constexpr const char* ValueOutOfIntegerRange = "Wert %s liegt außerhalb des Integerbereichs";
// The variant without a mark, for a place that has no value to show; it is used as it stands,
// without Format.
inline constexpr const char* NoValueInIntegerRange = "Wert liegt außerhalb des Integerbereichs";
inline constexpr const char* NoCurrentRow = "Keine aktuelle Zeile";
inline constexpr const char* ColumnNotFound = "Spalte %s nicht gefunden";
// File first, then the reason: "a.txt" and "denied" give "Datei a.txt kann nicht geöffnet werden:
// denied". FileCannotRead takes its values in the same order.
inline constexpr const char* FileCannotOpen = "Datei %s kann nicht geöffnet werden: %s";
inline constexpr const char* FileNotReadable = "Datei %s ist keine lesbare Datei";
inline constexpr const char* FileEmpty = "Datei %s ist leer und kann nicht eingelesen werden";
inline constexpr const char* FileCannotRead = "Datei %s kann nicht gelesen werden: %s";
// A frame for file, line and reason. The reasons after it start in lower case so that they read on
// after the colon: "X.TXT", "12" and BadUtf8 give "Datei X.TXT, Zeile 12: ungültige
// UTF-8-Zeichenfolge". NotInLatin1 has a mark of its own and must be filled first.
inline constexpr const char* TextFileError = "Datei %s, Zeile %s: %s";
inline constexpr const char* NotInLatin1 = "das Zeichen %s ist in Latin-1 nicht darstellbar";
inline constexpr const char* BadUtf8 = "ungültige UTF-8-Zeichenfolge";
inline constexpr const char* BadUtf16 = "ungültige UTF-16-Zeichenfolge";
inline constexpr const char* FileChanged = "Datei %s wurde während des Einlesens verändert";
inline constexpr const char* FileTooManyLines = "Die Datei hat zu viele Zeilen";
inline constexpr const char* SettingsFileMissing = "Einstellungsdatei %s nicht gefunden";
// States a rule as well as a remedy: a password in a settings file that all users can read is not
// used at all. Mode 640 leaves reading to the owner and the group, 600 to the owner alone;
// ISC_PASSWORD is the environment variable of the Firebird client and keeps the password out of
// the file.
inline constexpr const char* PasswordFileTooOpen
    = "Die Einstellungsdatei %s enthält ein Kennwort und ist für alle Benutzer lesbar; das Kennwort wird "
      "nicht verwendet. Schützen Sie die Datei: lesbar nur für die Benutzer, die Updates einspielen "
      "(chmod 640 und deren Gruppe, oder chmod 600 für einen Benutzer), oder geben Sie das Kennwort in "
      "ISC_PASSWORD an.";
inline constexpr const char* InfoNotAvailable = "<Info nicht verfügbar>";

// The registry file
inline constexpr const char* RegFileError = "Registrierungsdatei %s, Zeile %s: %s";
// This entry and the other lower-case or quoted fragments of the group are reasons for the third
// mark of RegFileError, after file and line. RegFileUnreadable and RegWrongType are whole
// sentences and stand alone.
inline constexpr const char* RegHeaderExpected = "Kopfzeile einer Registrierungsdatei erwartet";
inline constexpr const char* RegBracketMissing = "']' fehlt";
inline constexpr const char* RegNameQuoteOpen = "Anführungszeichen des Namens nicht geschlossen";
inline constexpr const char* RegValueOrKeyExpected = "Wert oder Schlüssel erwartet";
inline constexpr const char* RegFileUnreadable = "Die Registrierungsdatei %s kann nicht gelesen werden: %s";
inline constexpr const char* RegEqualsExpected = "'=' erwartet";
inline constexpr const char* RegValueQuoteOpen = "Anführungszeichen des Wertes nicht geschlossen";
// Has a mark of its own, so it is filled before it goes into RegFileError; otherwise the "%s"
// would appear in the message.
inline constexpr const char* RegBadDword = "ungültiger dword-Wert '%s'";
inline constexpr const char* RegUnknownType = "unbekannter Werttyp";
inline constexpr const char* RegWrongType = "Ungültiger Datentyp für '%s'";

// Dialogs of the window
inline constexpr const char* BtnYes = "&Ja";
inline constexpr const char* BtnNo = "&Nein";
// The same word as BtnCancel without the ampersand, for a place where the mark would be shown as a
// character or no access key is wanted.
inline constexpr const char* BtnCancelPlain = "Abbrechen";
inline constexpr const char* ServerPrompt = "Name oder IP-Adresse des Servers:";
// What a screen reader calls the controls that show no text of their own
inline constexpr const char* AccessibleChooseFile = "Datenbankdatei wählen";
inline constexpr const char* AccessibleChooseServer = "Server wählen";
// The same words as FileProgress, yet an entry of its own: a change to the visible label does not
// reach the screen reader, so the two have to be kept in step by hand. The same holds for
// AccessibleTotalProgress and TotalProgress.
inline constexpr const char* AccessibleFileProgress = "Fortschritt aktuelle Datei";
inline constexpr const char* AccessibleTotalProgress = "Fortschritt gesamt";
inline constexpr const char* AccessibleCheckProgress = "Fortschritt Datenüberprüfung";

// --- the console ---
// The unattended mode
inline constexpr const char* UnattendedUsage
    = "Aufruf: rvimport --unattended --confirm-backup --confirm-no-users\n"
      "                 [--package DIR] [--settings FILE] [--database FILE]\n"
      "                 [--server HOST [--database PATH]] [--skip-bad-fields] [--backup DIR]\n"
      "                 [--report-changes] [--log FILE] [--quiet] [--json] [--events TARGET]\n"
      "       rvimport --check [--package DIR] [--settings FILE] [--database FILE]\n"
      "                 [--server HOST [--database PATH]] [--log FILE] [--quiet] [--json]\n"
      "                 [--events TARGET]\n"
      "       rvimport --restore FILE (--database FILE | --server HOST [--database PATH])\n"
      "                 [--replace] [--settings FILE]\n"
      "       rvimport --rehearse [--package DIR] [--settings FILE] [--database FILE]\n"
      "                 [--server HOST [--database PATH]] [--scratch PATH] [--logical-copy]\n"
      "                 [--skip-bad-fields] [--log FILE] [--quiet] [--json] [--events TARGET]\n"
      "       rvimport --validate-package DIR [--fix-counts] [--settings FILE] [--json]\n"
      "       rvimport --seal-package DIR [--expires JJJJ-MM-TT]\n"
      "       rvimport [PAKETORDNER | PAKETORDNER/RVIMPORT.INI]   (das Fenster)\n"
      "       rvimport --version | --help\n"
      "Jede Betriebsart nimmt genau die Optionen ihrer Zeile; eine zweite Betriebsart\n"
      "oder eine andere Option ist ein Aufruffehler (Exit-Status 2).\n"
      "\n"
      "  --unattended         ohne Fenster: alle anstehenden Updates einspielen\n"
      "  --confirm-backup     eine Datensicherung wurde durchgeführt\n"
      "  --confirm-no-users   kein Benutzer arbeitet mit dem Programm\n"
      "  --package DIR        Ordner des Updatepakets (Vorgabe: Ordner des Programms)\n"
      "  --settings FILE      Einstellungsdatei (Vorgabe: rvimport.conf beim Programm,\n"
      "                       dann /etc/ravendix/rvimport.conf)\n"
      "  --database FILE      Einzelplatz-Datenbankdatei statt der Installation\n"
      "  --server HOST        Datenbankserver (Client/Server); mit --database der Pfad\n"
      "                       auf dem Server, sonst der Alias \"rv\"\n"
      "  --skip-bad-fields    nicht lesbare Felder überspringen (Vorgabe: Abbruch)\n"
      "  --json               am Ende ein JSON-Objekt auf der Standardausgabe (Versionen,\n"
      "                       anstehende Updates, Zustand, Exit-Status, Ursache, Warnungen,\n"
      "                       Protokoll, Datensicherung, Dauer; bei --validate-package die\n"
      "                       Befunde); der Text geht dann in die Fehlerausgabe\n"
      "  --events TARGET      der Lauf als JSON Lines, während er geht: in eine Datei,\n"
      "                       - in die Fehlerausgabe, fd:N (oder N) in einen offenen\n"
      "                       Deskriptor\n"
      "  --quiet              nur Warnungen und Fehler ausgeben (und die Schlussseite\n"
      "                       eines Laufs, der nicht gelungen ist)\n"
      "  --check              nur prüfen: Versionen der Datenbank und anstehende Updates;\n"
      "                       nichts wird geändert (Exit-Status 0 aktuell, 1 Updates stehen an,\n"
      "                       13 ein Datenupdate läuft gerade)\n"
      "  --log FILE           Protokolldatei (statt [Log] File; Vorgabe:\n"
      "                       $LOGS_DIRECTORY/rvimport.log, sonst\n"
      "                       $XDG_STATE_HOME/ravendix/rvimport.log)\n"
      "  --backup DIR         vor der ersten Änderung eine Datensicherung in DIR anlegen\n"
      "                       (statt [Backup] Folder; steht auch für --confirm-backup)\n"
      "  --restore FILE       eine Datensicherung in die Datenbank zurückspielen\n"
      "  --replace            mit --restore: eine vorhandene Datenbank überschreiben\n"
      "  --rehearse           Probelauf: das ganze Update auf einer Kopie der Datenbank\n"
      "                       (<Datenbank>.rehearsal.fdb daneben), die danach gelöscht\n"
      "                       wird; die Datenbank selbst bleibt unverändert; Exit-Status\n"
      "                       wie beim Update; danach die Übersicht der Änderungen (neue,\n"
      "                       geänderte und gelöschte Zeilen jeder Tabelle)\n"
      "  --report-changes     mit --unattended: dieselbe Übersicht der Änderungen für den\n"
      "                       Lauf selbst (jede Tabelle vor der ersten Änderung und nach\n"
      "                       dem Ende gelesen)\n"
      "  --scratch PATH       mit --rehearse: die Kopie hier anlegen (auf dem Server ein\n"
      "                       Pfad, den der Server schreiben darf)\n"
      "  --logical-copy       mit --rehearse: die Kopie als Datensicherung und\n"
      "                       Wiederherstellung statt als Kopie der Seiten anlegen\n"
      "  --seal-package DIR   das Siegel RVIMPORT.SEAL eines Updatepakets schreiben (SHA-256\n"
      "                       jeder Datei; ein Paket mit Fehlern wird nicht versiegelt) und\n"
      "                       den Befehl minisign -Sm ausgeben, der es signiert\n"
      "  --expires DATUM      mit --seal-package: letzter Tag, an dem das Siegel gilt\n"
      "  --validate-package DIR  ein Updatepaket ohne Datenbank prüfen; Befunde als\n"
      "                       DATEI:ZEILE: Fehler|Hinweis: Text (Exit-Status 0 ohne Fehler,\n"
      "                       1 mit Fehlern); das Format: man 5 rvimport-package\n"
      "  --fix-counts         mit --validate-package: COUNT-Zeilen und Datensätze der\n"
      "                       Gruppen schreiben, wie die Dateien sie halten (alte Datei als\n"
      "                       DATEI.bak daneben)\n"
      "\n"
      "Exit-Status: 0 fertig oder aktuell, 1 (--check) Updates stehen an oder\n"
      "(--validate-package) das Paket hat Fehler, 2 Aufruffehler, RVIMPORT.INI fehlt,\n"
      "Einstellungsdatei nicht lesbar oder (Fenster) kein Bildschirm,\n"
      "3 keine Verbindung oder keine Laufsperre (Importprotokoll nicht beschreibbar),\n"
      "4 Updatepaket nicht lesbar, 5 Datensicherung, Wiederherstellung\n"
      "oder die Kopie eines Probelaufs fehlgeschlagen, 6 fehlgeschlagen, 8 Datenbank veraltet,\n"
      "9 abgebrochen, 10 Daten zu alt, 11 Gruppe fehlgeschlagen, 12 Skript fehlgeschlagen,\n"
      "13 ein anderer Lauf arbeitet auf der Datenbank oder ein anderer Probelauf an ihrer\n"
      "Kopie (nichts wurde geändert), 14 das Siegel des Updatepakets hält nicht oder fehlt,\n"
      "obwohl [Package] RequireSeal es verlangt (nichts wurde geändert)\n";
// The version found in the database comes first, the one the package needs second. Swapped values
// would still read as a valid sentence, so a mistake here does not show.
inline constexpr const char* CheckStructure = "Strukturversion der Datenbank: %s (das Paket braucht %s)";
inline constexpr const char* CheckData = "Datenversion: %s, Ausgabe %s";
inline constexpr const char* CheckReconcilePending = "Der Abgleich der Lagerverknüpfungen steht aus";
// This text and CheckUpToDate are the two plain results of --check; the usage text ties them to
// exit status 1 and 0, so text and status have to agree.
inline constexpr const char* CheckPending = "Es stehen Updates an";
inline constexpr const char* CheckUpToDate = "Die Datenbank ist aktuell";
inline constexpr const char* WindowProgramMissing
    = "rvimport: das Programmfenster (rvimport-window) ist nicht installiert oder startet nicht: %s";
// Already carries the program name and the pointer to --help, as UsageErrorLine does. Setting it
// into that frame would show both twice.
inline constexpr const char* NoDisplay = "rvimport: kein Bildschirm (DISPLAY und WAYLAND_DISPLAY sind nicht gesetzt); "
                                         "ohne Fenster: rvimport --unattended, siehe rvimport --help";
// The check of a package (--validate-package)
inline constexpr const char* CheckError = "Fehler";
// CheckError and CheckNote are the two words that the usage text documents in the form
// "DATEI:ZEILE: Fehler|Hinweis: Text". Scripts may pick findings out by them, so a change here
// also needs a change to the usage text.
inline constexpr const char* CheckNote = "Hinweis";
inline constexpr const char* CheckSummary = "%s Fehler, %s Hinweise";
inline constexpr const char* CountsNotWritten = "Die Zählungen in %s können nicht geschrieben werden: %s";
// File, line, the counted number, then the old one: "A.INI", "4", "300" and "280" give "A.INI:4:
// gezählt: 300 (vorher: 280)". The new number comes first.
inline constexpr const char* CountFixed = "%s:%s: gezählt: %s (vorher: %s)";
inline constexpr const char* CountsNone = "Alle Zählungen stimmen; nichts geändert.";
inline constexpr const char* CountsKept = "Die alten Dateien liegen daneben als DATEI.bak.";
// For exactly one note; zero takes the plural of CheckSummary ("0 Hinweise"). Errors need no such
// variant, since "Fehler" is the same in singular and plural.
inline constexpr const char* CheckSummaryOneNote = "%s Fehler, %s Hinweis";
// The effect can be traced through Latin1ToUtf8. An "ä" stored as UTF-8 is the bytes C3 A4; read
// as Latin-1 these are two characters, which are encoded one by one as C3 83 and C2 A4, and the
// window shows "Ã¤".
inline constexpr const char* CheckUtf8WithoutMark
    = "Die Datei ist UTF-8 ohne Byte-Order-Mark und wird als ISO 8859-1 gelesen: die Umlaute in \"%s\" "
      "erscheinen im Fenster falsch; die Datei als ISO 8859-1 (Windows-1252) speichern oder mit Byte-Order-Mark";
inline constexpr const char* CheckPackageFileMissing = "Die Paketdatei RVIMPORT.INI fehlt";
inline constexpr const char* CheckSectionMissing = "Abschnitt [%s] fehlt";
inline constexpr const char* CheckCommonMissing
    = "Abschnitt [COMMON] fehlt: keine Mindest-Strukturversion, Datenversion ab 10";
inline constexpr const char* CheckVersionsMissing = "Abschnitt [VERSIONS] fehlt: das Paket spielt keine Version ein";
// Takes the default in force as its third value. Where no default applies, CheckNotWhole is the
// matching text with two.
inline constexpr const char* CheckDefaultApplies = "%s: '%s' ist keine ganze Zahl; es gilt %s";
inline constexpr const char* CheckNotWhole = "%s: '%s' ist keine ganze Zahl";
inline constexpr const char* CheckCountNotWhole = "[%s]: COUNT '%s' ist keine ganze Zahl; die Liste gilt als leer";
// Section, COUNT, how many entries are missing, and the first missing key. With COUNT=5 and
// entries 2 and 4 absent it reads "COUNT=5, aber 2 Einträge fehlen (zuerst 2)". Such gaps are read
// as empty entries; CheckVersionsCut has the same four values but declares the package file
// incomplete.
inline constexpr const char* CheckKeysMissing
    = "[%s]: COUNT=%s, aber %s Einträge fehlen (zuerst %s); fehlende Einträge werden leer gelesen";
inline constexpr const char* CheckKeysMissingInside
    = "[%s]: Eintrag %s fehlt zwischen vorhandenen Einträgen; was er nennen sollte, wird nie geladen";
inline constexpr const char* CheckCountWithoutEntries
    = "[%s]: COUNT=%s, aber kein einziger Eintrag: die Liste ist abgeschnitten";
inline constexpr const char* CheckVersionsCut
    = "[%s]: COUNT=%s, aber %s Einträge fehlen (zuerst %s): die Paketdatei ist unvollständig";
inline constexpr const char* PackageFileBroken = "Die Paketdatei %s ist unvollständig oder beschädigt: %s";
inline constexpr const char* CheckEntryEmpty = "[%s]: Eintrag %s ist leer; was er nennen sollte, wird nie geladen";
// The same finding as CheckEntryEmpty with another consequence: there the entry's content is never
// loaded, here the run stops at it. CheckVersionEntryEmpty is the third case, where the entry is
// skipped. Choose by what the run does with that list.
inline constexpr const char* CheckEntryEmptyFails = "[%s]: Eintrag %s ist leer oder fehlt; der Lauf bricht dort ab";
// COUNT bounds the reading, so with COUNT=3 an entry 4 is present in the file but ignored.
// CheckVersionsBeyondCount says the same of versions, which are then never applied.
inline constexpr const char* CheckKeyBeyondCount = "[%s]: Eintrag %s liegt über COUNT=%s und wird nie gelesen";
inline constexpr const char* CheckTooFewFields = "'%s' hat zu wenige Felder (erwartet %s, durch ';' getrennt)";
// The later version comes first, the one before it second. Versions are applied in the order of
// their keys, so with 83 under key 1 and 82 under key 2, version 83 goes in first.
inline constexpr const char* CheckVersionOrder = "Version %s folgt auf Version %s: die Versionen werden in der "
                                                 "Reihenfolge der Schlüssel eingespielt, nicht nach ihren Nummern";
inline constexpr const char* CheckVersionTwice
    = "Version %s steht schon unter Eintrag %s: sie wird zweimal eingespielt";
inline constexpr const char* CheckVersionFewFields
    = "'%s' hat weniger als 4 Felder (Version;Titel;Ordner;Beschreibungsdatei); fehlende Felder werden leer gelesen";
// An empty list counts as intended only when it says COUNT=0; without that and without an entry,
// the package file is taken to be cut off.
inline constexpr const char* CheckNoVersionEntry
    = "[%s]: kein einziger Eintrag und kein COUNT=0: die Paketdatei ist abgeschnitten";
inline constexpr const char* CheckEntryCut
    = "[%s]: Eintrag %s endet am Dateiende mitten in seinen Feldern: die Paketdatei ist abgeschnitten";
inline constexpr const char* CheckVersionEntryEmpty = "[%s]: Eintrag %s ist leer oder fehlt und wird übersprungen";
inline constexpr const char* CheckVersionsCountNotWhole
    = "[%s]: COUNT '%s' ist keine ganze Zahl: die Liste gilt als leer, keine Version wird eingespielt";
inline constexpr const char* CheckVersionsBeyondCount = "[%s]: Eintrag %s liegt über COUNT=%s und wird nie eingespielt";
inline constexpr const char* CheckVersionNotAbove = "Version %s liegt nicht über DATAVERS=%s: keine Datenbank, die das "
                                                    "Paket annimmt, bekommt sie; sie wird übersprungen";
inline constexpr const char* CheckEditionWithoutGroups
    = "Keine Gruppen für die Ausgabe %s: bei Datenbanken dieser Ausgabe schlägt die Version fehl";
// Group, stated count, counted lines. A wrong count upsets only the overall progress display
// according to this text; it does not say that data is lost.
inline constexpr const char* CheckGroupCount
    = "Gruppe %s: Anzahl %s, die Dateien haben %s Zeilen (die Gesamtanzeige stimmt nicht)";
inline constexpr const char* CheckProcedureName
    = "\"%s\" ist kein Prozedurname (der Lauf verwendet den Namen so, wie er dasteht)";
// The finding of the package check for the condition that makes a run report DuplicateFileId; the
// second value is the line where the number was used first.
inline constexpr const char* CheckDuplicateFileId
    = "Datei-Nr. %s steht schon in Zeile %s: die Version wird abgelehnt (das Importprotokoll zählt je Datei-Nr.)";
inline constexpr const char* CheckDataFileMissing
    = "Datendatei %s fehlt; der Lauf überspringt sie (mit Warnung), ihre Daten werden nicht geladen";
inline constexpr const char* CheckNoFields = "Abschnitt [%s] hat keine Felder; die Zeilen würden ohne Werte geladen";
inline constexpr const char* CheckFieldStart = "Feld %s: Startspalte %s ist kleiner als 1 (gelesen ab Spalte 1)";
inline constexpr const char* CheckFieldWidth = "Feld %s: Breite %s; das Feld bleibt leer";
inline constexpr const char* CheckFieldType = "Feld %s: Typ %s ist nicht 1, 2 oder 3; das Feld wird nicht geladen";
inline constexpr const char* CheckNulByte = "NUL-Byte in der Zeile (beschädigte Datei?)";
inline constexpr const char* CheckNulBytes = "Zeilen mit NUL-Byte";
inline constexpr const char* CheckShortLine = "Zeile hat %s Zeichen, das letzte Feld endet in Spalte %s";
inline constexpr const char* CheckShortLines = "kürzere Zeilen";
inline constexpr const char* CheckBadNumber = "Feld %s: '%s' ist keine Zahl, die der Lauf lesen kann";
// For a number that can be read but is not loaded as written: the text from the file first, then
// the value that results. CheckBadNumber is for one that cannot be read at all.
inline constexpr const char* CheckChangedNumber = "Feld %s: '%s' wird als %s geladen";
inline constexpr const char* CheckBadNumbers = "Zahlen, die nicht so geladen werden, wie sie dastehen";
// Sums up repeated findings instead of listing each line. CheckNulBytes, CheckShortLines and
// CheckBadNumbers are phrased as plurals to fit the second mark: "17 weitere Zeilen: kürzere
// Zeilen".
inline constexpr const char* CheckMoreLines = "%s weitere Zeilen: %s";
inline constexpr const char* CheckScriptUnclosed = "%s wird bis zum Ende des Skripts nicht geschlossen";
inline constexpr const char* CheckScriptCommentHides
    = "/* wird bis zum Ende des Skripts nicht geschlossen; die Anweisungen darin werden nie ausgeführt";
// The lesser form of CheckScriptCommentHides: the open comment has no statements in it, so nothing
// is left unexecuted.
inline constexpr const char* CheckScriptCommentAtEnd = "/* wird am Ende des Skripts nicht geschlossen (nur Kommentar)";
// SET TERM changes the character that ends a statement. While it is not set back, a ";" no longer
// separates, so all statements from here on would be sent as one. With a single statement left
// nothing is merged, and CheckScriptTermNotResetOne says that it still runs.
inline constexpr const char* CheckScriptTermNotReset
    = "Die Anweisungen ab hier enden nicht mit dem Abschlusszeichen %s (SET TERM nicht zurückgesetzt) und "
      "würden als eine Anweisung ausgeführt";
inline constexpr const char* CheckScriptTermNotResetOne
    = "Die letzte Anweisung endet nicht mit dem Abschlusszeichen %s (SET TERM nicht zurückgesetzt); sie wird trotzdem "
      "ausgeführt";
inline constexpr const char* CheckScriptUnterminated
    = "Die letzte Anweisung hat kein Abschlusszeichen; sie wird trotzdem ausgeführt";
inline constexpr const char* CheckScriptTermAtEnd = "Das Abschlusszeichen %s wird am Ende nicht auf ; zurückgesetzt";
// Announces what NulInStatement reports during a run: the statement is not executed and the run
// stops.
inline constexpr const char* CheckScriptNul
    = "Die Anweisung enthält ein NUL-Byte; der Lauf führt sie nicht aus und bricht ab";
inline constexpr const char* CheckUsage = "Aufruf: rvimport --validate-package PAKETORDNER";
inline constexpr const char* PackageFolderMissing = "Der Paketordner %s existiert nicht";
inline constexpr const char* NotAPackageFolder = "Der Ordner %s enthält kein Updatepaket (die Datei RVIMPORT.INI "
                                                 "fehlt). Bitte wählen Sie den Ordner des Updatepakets.";
inline constexpr const char* ChoosePackageFolder = "Ordner des Updatepakets wählen";
inline constexpr const char* OptionNeedsValue = "%s erwartet einen Wert";
inline constexpr const char* UnknownOption = "Unbekannte Option: %s";
inline constexpr const char* OptionTakesNoValue = "%s erwartet keinen Wert";
inline constexpr const char* UnexpectedArgument = "Unerwartetes Argument: %s";
inline constexpr const char* ModesExclude = "%s und %s schließen einander aus";
// Lists the modes by name, so a new mode has to be added here as well as to the usage text.
inline constexpr const char* OptionNeedsMode
    = "%s gilt nur mit --unattended, --check, --rehearse, --restore, --validate-package oder --seal-package";
// The option first, then the mode: "--expires gilt nicht mit --check".
inline constexpr const char* OptionNotForMode = "%s gilt nicht mit %s";
// The frame for the option errors above it. The inner text is formatted first: UnknownOption with
// "--foo" gives "rvimport: Unbekannte Option: --foo (siehe rvimport --help)".
inline constexpr const char* UsageErrorLine = "rvimport: %s (siehe rvimport --help)";
// Asks for both confirmations in one message. By the usage text --backup also stands for
// --confirm-backup, so with it only --confirm-no-users has to be given.
inline constexpr const char* ConfirmFlagsMissing
    = "Bitte bestätigen Sie mit --confirm-backup und --confirm-no-users, dass eine Datensicherung erstellt "
      "wurde und kein Benutzer mit dem Programm arbeitet";
inline constexpr const char* NoConnectionBecause = "Keine Verbindung zur Datenbank: %s";
// Starts in lower case so that it can serve as the reason in NoConnectionBecause when the details
// have already been printed.
inline constexpr const char* SeeErrorAbove = "siehe Fehler oben";
inline constexpr const char* InstallationNotFound
    = "Installation nicht gefunden oder Verbindung fehlgeschlagen; --database oder --server angeben";
// Promises that the database is unchanged, so it is true only where the package fails to read
// before the first write.
inline constexpr const char* PackageUnreadable
    = "Das Updatepaket kann nicht gelesen werden; an der Datenbank wurde nichts geändert";
inline constexpr const char* ConsoleUpdate = "  Update %s";
// The console's progress of a version: version, share, file, line, lines, rate, time left.
// The progress line's parts: "Version 82: 45% – TEILE.TXT Zeile 12000 von 30000 – 5200 Zeilen/s – noch 0:42".
inline constexpr const char* ConsoleProgressVersion = "Version %s: %s%";
// The parts of the progress line are separate patterns so that one can be left out while its value
// is not known, without leaving a gap.
inline constexpr const char* ConsoleProgressFile = "%s Zeile %s von %s";
inline constexpr const char* ConsoleProgressRate = "%s Zeilen/s";
inline constexpr const char* ConsoleProgressLeft = "noch %s";
// Carries the blanks on both sides, so the parts have none of their own. The dash takes three
// bytes in UTF-8: this text is five bytes long but three columns wide, which matters when a line
// is padded or cut to a width.
inline constexpr const char* ConsoleProgressJoin = " – ";
// Takes the place of a time in ConsoleProgressLeft, giving "noch ?".
inline constexpr const char* ConsoleTimeUnknown = "?";
// Target first, then the reason; EventsNoReader and EventsReaderStopped are worded to fit as the
// reason.
inline constexpr const char* EventsTargetBroken
    = "Die Ereignisse (--events) können nicht nach %s geschrieben werden: %s";
inline constexpr const char* EventsNoReader = "an der FIFO liest niemand";
// The value is a bare number of seconds, since the unit follows the mark in the pattern: "5" gives
// "der Leser hat 5 s lang nichts angenommen".
inline constexpr const char* EventsReaderStopped = "der Leser hat %s s lang nichts angenommen";
// For a failure after events have already been written, and therefore without the target, unlike
// EventsTargetBroken.
inline constexpr const char* EventsGivenUp = "Die Ereignisse (--events) konnten nicht weiter geschrieben werden: %s";
inline constexpr const char* ConsoleYes = "Ja";
inline constexpr const char* ConsoleBadField = "Feld kann nicht übernommen werden, Zeile: %s -> %s";
// Skipping an unreadable field is what --skip-bad-fields asks for; without it the usage text names
// the abort as the default, for which ConsoleAbort has the word.
inline constexpr const char* ConsoleSkipped = "übersprungen";
inline constexpr const char* ConsoleAbort = "Abbruch";
inline constexpr const char* ConsoleError = "Fehler: %s";
inline constexpr const char* ConsoleDbError = "Datenbankfehler, Fehler-Nr. %s";

} // namespace rv::str

#include "support/RunTexts.h"
