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
    const std::string_view args[] = {std::string_view(values)..., std::string_view()};
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's' && next < sizeof...(Values)) {
            out += args[next++];
            ++i;
        } else {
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
inline constexpr const char* ScriptWaitedOnOwnGuard
    = "Die Anweisung wartete auf die Laufsperre dieses Laufs selbst (IMPORT_LOG, Version 0): während des Updates "
      "hält der Lauf diese Zeilen; ein update.sql darf sie nicht ändern";
inline constexpr const char* MsgCancelledBySignal = "Abbruch durch das Signal %s";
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
inline constexpr const char* BtnNext = "&Weiter";
inline constexpr const char* BtnFinish = "&Fertigstellen";
inline constexpr const char* BtnCancel = "&Abbrechen";
inline constexpr const char* BtnClose = "S&chließen";
inline constexpr const char* BtnSingleUser = "Einzelplatz";
inline constexpr const char* BtnClientServer = "Client/Server";

// Conversions of package values and data fields
inline constexpr const char* NotAnInteger = "'%s' ist kein gültiger Integerwert";
inline constexpr const char* OutOfIntegerRange = "'%s' liegt außerhalb des Integerbereichs";
inline constexpr const char* NotAFloat = "'%s' ist kein gültiger Gleitkommawert";

// Import run
inline constexpr const char* ReservedFileId
    = "%s: die Datei-ID %s ist für das Importprotokoll des Assistenten reserviert";
inline constexpr const char* NulInStatement
    = "update.sql, Zeile %s: die Anweisung enthält ein NUL-Byte und wird nicht ausgeführt";
inline constexpr const char* DuplicateFileId
    = "%s: die Datei-Nr. %s steht zweimal in dieser Version (\"%s\" und \"%s\"); das Importprotokoll zählt die "
      "Zeilen je Version und Datei-Nr., die zweite Datei würde ab der Zeile der ersten fortgesetzt";
inline constexpr const char* DataFileMissing = "Die Datendatei %s (Version %s) fehlt; sie wird übersprungen";
inline constexpr const char* OutsidePackage = "Der Eintrag \"%s\" verweist auf eine Datei außerhalb des Paketordners";
inline constexpr const char* ScriptUnreadable = "Skriptdatei %s kann nicht gelesen werden";
inline constexpr const char* ImportVersionStart = "Import der Version ";
inline constexpr const char* ImportVersionStarted = " gestartet";
inline constexpr const char* StartTime = "gestartet :%s";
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
inline constexpr const char* NoValueInIntegerRange = "Wert liegt außerhalb des Integerbereichs";
inline constexpr const char* NoCurrentRow = "Keine aktuelle Zeile";
inline constexpr const char* ColumnNotFound = "Spalte %s nicht gefunden";
inline constexpr const char* FileCannotOpen = "Datei %s kann nicht geöffnet werden: %s";
inline constexpr const char* FileNotReadable = "Datei %s ist keine lesbare Datei";
inline constexpr const char* FileEmpty = "Datei %s ist leer und kann nicht eingelesen werden";
inline constexpr const char* FileCannotRead = "Datei %s kann nicht gelesen werden: %s";
inline constexpr const char* TextFileError = "Datei %s, Zeile %s: %s";
inline constexpr const char* NotInLatin1 = "das Zeichen %s ist in Latin-1 nicht darstellbar";
inline constexpr const char* BadUtf8 = "ungültige UTF-8-Zeichenfolge";
inline constexpr const char* BadUtf16 = "ungültige UTF-16-Zeichenfolge";
inline constexpr const char* FileChanged = "Datei %s wurde während des Einlesens verändert";
inline constexpr const char* FileTooManyLines = "Die Datei hat zu viele Zeilen";
inline constexpr const char* SettingsFileMissing = "Einstellungsdatei %s nicht gefunden";
inline constexpr const char* PasswordFileTooOpen
    = "Die Einstellungsdatei %s enthält ein Kennwort und ist für alle Benutzer lesbar; das Kennwort wird "
      "nicht verwendet. Schützen Sie die Datei: lesbar nur für die Benutzer, die Updates einspielen "
      "(chmod 640 und deren Gruppe, oder chmod 600 für einen Benutzer), oder geben Sie das Kennwort in "
      "ISC_PASSWORD an.";
inline constexpr const char* InfoNotAvailable = "<Info nicht verfügbar>";

// The registry file
inline constexpr const char* RegFileError = "Registrierungsdatei %s, Zeile %s: %s";
inline constexpr const char* RegHeaderExpected = "Kopfzeile einer Registrierungsdatei erwartet";
inline constexpr const char* RegBracketMissing = "']' fehlt";
inline constexpr const char* RegNameQuoteOpen = "Anführungszeichen des Namens nicht geschlossen";
inline constexpr const char* RegValueOrKeyExpected = "Wert oder Schlüssel erwartet";
inline constexpr const char* RegFileUnreadable = "Die Registrierungsdatei %s kann nicht gelesen werden: %s";
inline constexpr const char* RegEqualsExpected = "'=' erwartet";
inline constexpr const char* RegValueQuoteOpen = "Anführungszeichen des Wertes nicht geschlossen";
inline constexpr const char* RegBadDword = "ungültiger dword-Wert '%s'";
inline constexpr const char* RegUnknownType = "unbekannter Werttyp";
inline constexpr const char* RegWrongType = "Ungültiger Datentyp für '%s'";

// Dialogs of the window
inline constexpr const char* BtnYes = "&Ja";
inline constexpr const char* BtnNo = "&Nein";
inline constexpr const char* BtnCancelPlain = "Abbrechen";
inline constexpr const char* ServerPrompt = "Name oder IP-Adresse des Servers:";
// What a screen reader calls the controls that show no text of their own
inline constexpr const char* AccessibleChooseFile = "Datenbankdatei wählen";
inline constexpr const char* AccessibleChooseServer = "Server wählen";
inline constexpr const char* AccessibleFileProgress = "Fortschritt aktuelle Datei";
inline constexpr const char* AccessibleTotalProgress = "Fortschritt gesamt";
inline constexpr const char* AccessibleCheckProgress = "Fortschritt Datenüberprüfung";

} // namespace rv::str

#include "support/ConsoleTexts.h"
#include "support/RunTexts.h"
