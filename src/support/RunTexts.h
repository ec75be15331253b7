/*
 * Supplies the German wording of log lines and messages as constants whose %s places are filled at
 * run time, as RunLog does through str::Format. A bare %s carries no index, so values go in by
 * position: moving a placeholder means moving the argument at its caller too. Some constants are
 * whole messages; others are fragments, starting in lower case, with a blank or with a comma, made
 * to be set into or added to another text. Option names, setting keys and file names inside the
 * texts are what a person types or looks for, so they have to follow the program's own spelling.
 */
#pragma once
// The texts of the run log and of failures' causes: the backup, the rehearsal, the run guard, the
// link, the seal, the connect and the engine. Part of the one table of texts that
// support/ResourceStrings.h is.
namespace rv::str {

// The run log and the causes of failures.
inline constexpr const char* LogToStandardError = "Warnung: weder LOGS_DIRECTORY noch XDG_STATE_HOME noch HOME ist "
                                                  "gesetzt; das Protokoll geht in die Fehlerausgabe";
// RunLog::Open fills in the path and then the reason. A link at /a/x.log gives "Protokolldatei
// /a/x.log kann nicht geschrieben werden (/a/x.log ist ein symbolischer Link)", so a reason has to
// read well inside brackets and carries no full stop.
inline constexpr const char* LogUnwritable
    = "Warnung: Protokolldatei %s kann nicht geschrieben werden (%s); das Protokoll geht in die Fehlerausgabe";
inline constexpr const char* LogNamed = "Protokoll: %s";
inline constexpr const char* LogIsLink = "%s ist ein symbolischer Link";
// RunLog gives this reason for a folder writable by others and also for one writable by its group.
// The value is the folder, not the log file.
inline constexpr const char* LogFolderOpen
    = "der Ordner %s gehört nicht dem Benutzer oder ist auch für andere beschreibbar";
inline constexpr const char* LogNotAFile = "%s ist keine gewöhnliche Datei";
// The first value is the log's path, or "-" when the lines go to the fallback stream and there is
// no path; the second is the system's error text.
inline constexpr const char* LogWriteFailed
    = "Das Protokoll %s kann nicht weitergeschrieben werden (%s); es ist unvollständig";
// Used instead of LogNamed it warns that lines are missing, so that a reader does not take a gap
// for something that did not happen.
inline constexpr const char* LogIncomplete = "Protokoll (unvollständig, Schreibfehler): %s";
inline constexpr const char* CauseHeading = "Ursache:";
// The cause stands under its own heading and may run over several lines. The console text below
// has no place for it, so the cause must reach the reader another way there.
inline constexpr const char* SealRefusedText
    = "Das Update-Paket wird nicht eingespielt: es ist nicht so, wie es versiegelt wurde. An der Datenbank wurde "
      "nichts geändert.\n\nUrsache:\n%s";
inline constexpr const char* SealRefusedConsole
    = "Das Update-Paket wird nicht eingespielt, sein Siegel hält nicht; an der Datenbank wurde nichts geändert";
// Keeps the working connection apart from the failed check, so that the reader does not take this
// for a failed connect.
inline constexpr const char* GateFailed
    = "Die Verbindung zur Datenbank steht, aber die Versionen können nicht geprüft werden; an der Datenbank "
      "wurde nichts geändert.\n\nUrsache:\n%s";
// RunLog::StartLine passes six values in this order: version, mode, user, process id, host,
// subject. A check might read "rvimport 2.1 gestartet (Prüfung), Benutzer root, Prozess 4711,
// Rechner pc1, Paketordner /p".
inline constexpr const char* LogProgramStart = "rvimport %s gestartet (%s), Benutzer %s, Prozess %s, Rechner %s, %s";
inline constexpr const char* LogPackageFolder = "Paketordner %s";
// The backup comes first and the target second, as in RestoreRunning; swapped, the line would tell
// the opposite story.
inline constexpr const char* LogRestoreSubject = "Sicherung %s nach %s";
inline constexpr const char* ModeRestore = "Wiederherstellung";
inline constexpr const char* LogRestoreEnd = "Ende: Wiederherstellung (Exit-Status %s)";
// The mode words stand in the brackets of LogProgramStart. They have to differ from each other,
// since the kinds of run are told apart by them.
inline constexpr const char* ModeWindow = "Fenster";
inline constexpr const char* ModeUnattended = "unbeaufsichtigt";
inline constexpr const char* ModeCheck = "Prüfung";
inline constexpr const char* ModeRehearsal = "Probelauf";
// A shorter form of LogVersions, without the structure version and the package's values.
inline constexpr const char* LogCheckSummary = "Datenversion %s, Ausgabe %s, anstehende Versionen: %s";
inline constexpr const char* LogSettings = "Einstellungen: %s";
inline constexpr const char* LogBuiltInSettings = "eingebaute Vorgaben";
inline constexpr const char* LogInstallation = "Installation: Modus %s, %s, Einstellungsdatei %s";
inline constexpr const char* LogLocal = "Einzelplatz";
inline constexpr const char* LogClientServer = "Client/Server";
inline constexpr const char* LogConnected = "Verbunden mit %s";
// The package's value follows the database's in brackets: 7, 7, 120, 118, A and 121 give
// "Strukturversion 7 (Paket 7), Datenversion 120 (Paket ab 118), Ausgabe A, anstehende Versionen:
// 121".
inline constexpr const char* LogVersions
    = "Strukturversion %s (Paket %s), Datenversion %s (Paket ab %s), Ausgabe %s, anstehende Versionen: %s";
// Starts with a comma because it can only continue a line, such as LogVersions, not begin one.
inline constexpr const char* LogReconcilePending = ", Abgleich der Lagerverknüpfungen steht aus";
inline constexpr const char* LogNoConnection = "Keine Verbindung zu %s: %s";
inline constexpr const char* LogError = "Fehler: %s";
inline constexpr const char* LogReconcileStart = "Abgleich der Lagerverknüpfungen gestartet";
inline constexpr const char* LogReconcileDone = "Abgleich der Lagerverknüpfungen fertig, %s s";
inline constexpr const char* LogRunStart = "Update gestartet";
inline constexpr const char* LogFinalState = "Ende: %s";
// Begins with "Ende:" like LogFinalState and LogRestoreEnd, so one search finds the end of a run
// that never got to its update as well.
inline constexpr const char* LogClosedBeforeRun = "Ende: vor dem Start des Updates geschlossen (%s)";
inline constexpr const char* WarningsHeading = "Warnungen:";
// A tail with its own leading blank: put behind "Ende: abgebrochen" it needs no separator from the
// caller.
inline constexpr const char* LogExitStatus = " (Exit-Status %s)";
inline constexpr const char* LogStatementCancelled = "Laufende Anweisung durch die Datenbank abgebrochen";
inline constexpr const char* LogDataFile
    = "Datei %s (Version %s, Datei-Id %s): ab Zeile %s, %s Zeilen, %s Commits, %s s, %s Zeilen/s";
inline constexpr const char* LogScript = "Skript %s: %s Anweisungen ausgeführt, %s Einträge erledigt";
inline constexpr const char* LogBackup = "Datensicherung %s: %s Bytes, %s s";
// The part after the line break stays with its entry in the run log, where RunLog::stamped indents
// it under the text.
inline constexpr const char* ScriptFailedAt = "%s, Anweisung %s (Zeile %s): %s\n%s";
inline constexpr const char* VersionFailedBecause = "Version %s: %s";
inline constexpr const char* DescriptionMissing = "Die Beschreibungsdatei %s fehlt";
inline constexpr const char* DescriptionWithoutGroups = "Die Beschreibungsdatei %s hat keine Gruppen im Abschnitt [%s]";
// The run goes on with 0 here, so the text has to say that this figure does not come from the
// database.
inline constexpr const char* ConfigValueUnreadable = "Konfigurationswert %s nicht lesbar, es gilt 0: %s";
inline constexpr const char* InitProcedureFailed = "Initialisierungsprozedur %s: %s";
// In dialect 1 double quotes enclose a string and not a name, while an unquoted name is folded to
// upper case. A procedure that exists only in quoted lower case can therefore not be reached
// there.
inline constexpr const char* InitProcedureQuotedOnly
    = "Initialisierungsprozedur %s gibt es nur mit kleingeschriebenem Namen in Anführungszeichen; "
      "im Dialekt 1 ist sie nicht aufrufbar und wird übergangen";
inline constexpr const char* WarningLine = "Warnung: %s";

// The backup before an update, and the way back.
inline constexpr const char* BackupRunning = "Datensicherung der Datenbank";
// The line break before the cause leaves room for one of several lines. As the text promises an
// unchanged database, it fits only a backup that fails before the update's first change.
inline constexpr const char* BackupFailed
    = "Die Datensicherung nach %s ist fehlgeschlagen; an der Datenbank wurde nichts geändert:\n%s";
inline constexpr const char* BackupMadeAt = "Die Datensicherung vor dem Update: %s";
inline constexpr const char* BackupCancelled = "Die Datensicherung wurde abgebrochen.";
// Words in capitals are to be replaced by the caller, and square brackets mark an optional part: a
// file alone is enough, and so is a server without a path.
inline constexpr const char* RestoreNeedsDatabase
    = "--restore braucht die Zieldatenbank: --database DATEI oder --server HOST [--database PFAD]";
inline constexpr const char* RestoreRunning = "Wiederherstellung von %s nach %s ...";
inline constexpr const char* RestoreTargetExists
    = "Die Datenbank %s gibt es schon; zum Überschreiben --replace angeben";
// Gives no hint at --replace, unlike the text above: a database in use is not overwritten, and
// asking for it would not help.
inline constexpr const char* RestoreTargetInUse = "Die Datenbank %s wird gerade benutzt und wird nicht überschrieben";
inline constexpr const char* RestoreDone = "Wiederhergestellt: %s, Datenversion %s";
inline constexpr const char* RestoreFailed = "Die Wiederherstellung ist fehlgeschlagen: %s";
// This and the next two keep the findings about a backup file apart, because the remedies differ:
// fetch the file again, use a newer server, or look for another backup.
inline constexpr const char* RestoreBackupCut = "Die Datensicherung %s ist unvollständig (abgeschnitten).";
inline constexpr const char* RestoreBackupNewer
    = "Die Datensicherung %s stammt von einer Firebird-Version, die dieser Server nicht lesen kann (einer neueren).";
inline constexpr const char* RestoreNoBackup
    = "Die Datei %s ist keine lesbare Datensicherung (beschädigt oder keine Sicherung).";
inline constexpr const char* RestoreHalfRemoved = "Die halb wiederhergestellte Datenbank %s wurde wieder entfernt.";
inline constexpr const char* RestoreCancelled = "Die Wiederherstellung wurde abgebrochen.";
// Before the start it can be promised that nothing changed. RestoreCancelled makes no such
// promise, since by then the target may be partly written.
inline constexpr const char* RestoreCancelledBeforeStart
    = "Die Wiederherstellung wurde abgebrochen, bevor sie begann; an der Datenbank wurde nichts geändert.";
// The answer to a cancel while the restore is still running; RestoreCancelTooLate reports the same
// case once it has finished.
inline constexpr const char* RestoreNoCancel
    = "Die Wiederherstellung läuft; sie kann bis zu ihrem Ende nicht abgebrochen werden.";
inline constexpr const char* RestoreCancelTooLate
    = "Der Abbruch kam, als die Wiederherstellung schon lief; sie wurde zu Ende geführt.";
inline constexpr const char* RestoreOldUnchanged = "Die Datenbank %s ist unverändert (Datenversion %s).";
// The bracket takes a short state such as HalfShutdown: "nur zum Teil wiederhergestellt (im
// Shutdown)". The command includes --replace because the half database still occupies its place;
// RestoreLeftNothing leaves the option out, as there is nothing to overwrite.
inline constexpr const char* RestoreLeftHalf
    = "Die Datenbank %s ist nur zum Teil wiederhergestellt (%s) und so nicht benutzbar; mit "
      "rvimport --restore SICHERUNG --replace erneut wiederherstellen.";
inline constexpr const char* RestoreLeftNothing = "Die Datenbank %s gibt es nicht mehr (%s); mit "
                                                  "rvimport --restore SICHERUNG erneut wiederherstellen.";
inline constexpr const char* HalfShutdown = "im Shutdown";
inline constexpr const char* HalfNoConfiguration = "ohne Konfigurationswerte";
// Ties gfix -online to a complete database, because bringing a half restored one online would let
// programs work on missing data. The last value follows a full stop, so it has to be a sentence of
// its own.
inline constexpr const char* DatabaseShutDown
    = "Die Datenbank %s ist heruntergefahren (Shutdown), etwa nach einer abgebrochenen Wiederherstellung: "
      "mit rvimport --restore SICHERUNG --replace wiederherstellen, oder (wenn sie vollständig ist) mit "
      "gfix -online wieder freigeben. %s";

// A rehearsal: the whole update on a scratch copy of the database.
inline constexpr const char* LogRehearsalSubject = "Probelauf für %s auf der Kopie %s";
// Database first, copy second, as in LogRehearsalSubject; swapped, the text would call the real
// database the copy.
inline constexpr const char* RehearsalStart
    = "Probelauf für %s auf der Kopie %s; die Datenbank selbst wird nicht geändert.";
inline constexpr const char* RehearsalBackup = "Datensicherung von %s ...";
inline constexpr const char* RehearsalRestore = "Wiederherstellung in die Kopie %s ...";
inline constexpr const char* LogRehearsalCopy
    = "Kopie %s angelegt: Datensicherung %s Bytes in %s s, Wiederherstellung %s s";
// The total is a value of its own and is not added up here; the caller passes it after the three
// parts.
inline constexpr const char* LogRehearsalTimes
    = "Probelauf: Datensicherung %s s, Wiederherstellung %s s, Update %s s, gesamt %s s";
inline constexpr const char* RehearsalLeftover = "Die Kopie %s eines abgebrochenen Probelaufs wird gelöscht";
inline constexpr const char* RehearsalDropped = "Die Kopie %s wurde gelöscht.";
inline constexpr const char* RehearsalDropFailed = "Die Kopie %s konnte nicht gelöscht werden: %s";
inline constexpr const char* RehearsalCopyFailed
    = "Die Kopie %s konnte nicht angelegt werden; an der Datenbank wurde nichts geändert:\n%s";
// Folder, need and free space, in this order: 900 and 250 give "nötig etwa 900 MB, frei 250 MB".
inline constexpr const char* RehearsalNoSpace = "Für die Kopie fehlt Platz in %s: nötig etwa %s MB, frei %s MB";
// The ending tells a scratch copy from a real database, so that a mistyped path does not cost one.
// It is spelled out in the text and has to change together with the name the copies get.
inline constexpr const char* RehearsalNotACopy = "%s gibt es schon und ist keine Kopie eines Probelaufs (ihr Name "
                                                 "endet nicht auf .rehearsal.fdb); sie wird nicht überschrieben";
// The second value is a reason; the Place texts below are worded for it, in lower case and without
// a full stop, because the sentence goes on after it.
inline constexpr const char* RehearsalPlaceRefused
    = "%s wird nicht als Kopie verwendet und nicht gelöscht: %s; es wurde nichts geändert";
inline constexpr const char* PlaceFolderOpen = "andere Benutzer dürfen in den Ordner schreiben";
inline constexpr const char* PlaceIsALink = "es ist ein symbolischer Link";
inline constexpr const char* PlaceNoFile = "es ist keine gewöhnliche Datei";
// With a second name the same data is reachable elsewhere too, so writing a copy here would change
// that file as well.
inline constexpr const char* PlaceHardLinked = "die Datei hat mehr als einen Namen (harter Link)";
inline constexpr const char* PlaceOthersFile = "die Datei gehört einem anderen Benutzer";
// A file name ending in .rehearsal.fdb proves little, as anyone can choose it; this text and the
// next two name what else speaks against a copy made by a rehearsal.
inline constexpr const char* PlaceNoMark = "die Datenbank trägt nicht die Markierung einer Kopie dieses Probelaufs";
inline constexpr const char* PlaceNoDatabase = "es ist keine Datenbank, die ein Probelauf angelegt hat";
inline constexpr const char* PlaceNotOurs = "es ist nicht die Datei, die der abgebrochene Probelauf angelegt hat";
inline constexpr const char* RehearsalPlaceBusy
    = "An der Kopie %s arbeitet bereits ein Probelauf (%s); es wurde nichts geändert.";
// Worded to fill the bracket of RehearsalPlaceBusy or RehearsalCopyInUse.
inline constexpr const char* RehearsalHolder = "Prozess %s, Benutzer %s, seit %s";
inline constexpr const char* PageCopyNoFixUp = "nbackup (für die Nacharbeit der Kopie) lässt sich nicht starten";
// Pages copied under the backup lock still carry the state of that lock. nbackup -F resets it, and
// without this step the copy does not work as an ordinary database.
inline constexpr const char* PageCopyFixUpFailed = "nbackup -F %s ist fehlgeschlagen:\n%s";
// Under the lock the engine writes changes to the .delta file while the main file stands still,
// and ending the lock merges them back. The text tells both, so that a vanished .delta file is not
// taken for a loss.
inline constexpr const char* BackupModeEnded
    = "Die Datenbank %s stand noch unter der Sicherungssperre eines abgebrochenen Probelaufs (ALTER DATABASE BEGIN "
      "BACKUP); die Sperre ist jetzt beendet, die Änderungen aus der .delta-Datei sind in die Datenbank zurückgeführt";
// Here the lock had already ended, so no merging is mentioned: only a leftover file goes, and the
// engine removes it, not this program.
inline constexpr const char* BackupModeDeltaRemoved
    = "Neben der Datenbank %s lag noch die .delta-Datei eines abgebrochenen Probelaufs, dessen Sperre schon beendet "
      "war; die Engine hat sie jetzt selbst entfernt";
// As long as the lock stands, the newest changes exist only in the .delta file, and deleting it
// would lose them. Hence the warning next to the remedy.
inline constexpr const char* BackupModeEndFailed
    = "Die Datenbank %s steht noch unter der Sicherungssperre eines abgebrochenen Probelaufs; sie konnte nicht "
      "beendet werden (%s). Die .delta-Datei nie löschen; die Sperre mit nbackup -N beenden";
// The lock belongs to someone else, perhaps to a backup still copying the main file. The text
// therefore leaves ending it to the person, and only after that backup is done: earlier, the merge
// would change the file while it is being read.
inline constexpr const char* BackupModeForeign
    = "Die Datenbank %s steht im Sicherungsmodus (MON$BACKUP_STATE %s), den nicht rvimport gesetzt hat (etwa nbackup "
      "-L): alle Änderungen gehen in die .delta-Datei daneben. Die .delta-Datei nie löschen; die Sperre mit nbackup -N "
      "beenden, sobald die eigene Sicherung fertig ist";
// What the update changed (the rehearsal on its copy, the unattended run with --report-changes).
inline constexpr const char* ChangesHeading = "Änderungen des Updates (Datenversion %s -> %s):";
// The two leading blanks set the line under ChangesHeading, as they do in ChangesMore and
// ChangesScript.
inline constexpr const char* ChangesNone = "  Das Update ändert keine Zeile der Datenbank.";
inline constexpr const char* ChangesTableColumn = "Tabelle";
// A tail for a table's name, with its own leading blank. Without a primary key a row cannot be
// matched with its earlier self, so whole rows are what is left to compare.
inline constexpr const char* ChangesWholeRows = " (ohne Primärschlüssel: ganze Zeilen)";
// Stands for the tables a list leaves out: 3 and 120 give "... 3 weitere Tabellen mit zusammen 120
// Zeilen".
inline constexpr const char* ChangesMore = "  ... %s weitere Tabellen mit zusammen %s Zeilen";
inline constexpr const char* ChangesScript = "  update.sql der Version %s: %s Anweisungen";
inline constexpr const char* ChangesFailed = "Die Übersicht der Änderungen konnte nicht erstellt werden: %s";
inline constexpr const char* LogChanges = "Änderungen gelesen: %s Tabellen, %s Zeilen vorher und nachher, %s s";
inline constexpr const char* RehearsalPageCopy = "Kopie der Datenbankseiten nach %s ...";
// Copying and the nbackup -F step have separate times. The remark on RDB$BACKUP_HISTORY matters to
// whoever makes incremental backups, since nbackup builds those on the entries there.
inline constexpr const char* LogRehearsalPageCopy
    = "Kopie %s angelegt als Kopie der Seiten unter der Sicherungssperre der Datenbank (ALTER DATABASE BEGIN/END "
      "BACKUP, keine Sicherung in RDB$BACKUP_HISTORY): %s Bytes in %s s, Nacharbeit (nbackup -F) %s s";
inline constexpr const char* LogRehearsalLogicalBecause
    = "Kopie als Datensicherung und Wiederherstellung, da die Seitenkopie nicht möglich ist: %s";
inline constexpr const char* RehearsalLogicalOnServer = "die Datenbank liegt beim Server; ihre Datei erreicht nur er";
// The option itself serves as the reason, so it has to stay spelled as on the command line.
inline constexpr const char* RehearsalLogicalAsked = "--logical-copy";
inline constexpr const char* RehearsalCopyCancelled
    = "Der Probelauf wurde abgebrochen, während die Kopie %s angelegt wurde; die halbe Kopie wird gelöscht. "
      "Die Datenbank wurde nicht geändert.";
// Says outright that nothing follows for the update: a full disk at the copy's place is no finding
// against the package.
inline constexpr const char* RehearsalCopyFull = "Am Ort der Kopie %s ist der Platz ausgegangen; der Probelauf sagt "
                                                 "nichts über das Update. Die Datenbank wurde nicht geändert.";
inline constexpr const char* LogRehearsalMarked = "Kopie %s markiert als \"%s\"";
// For a copy path that leads to the database itself; going on would rehearse on the real data.
inline constexpr const char* RehearsalIsTheDatabase = "%s ist die Datenbank selbst und nicht ihre Kopie";
inline constexpr const char* RehearsalCopyInUse
    = "Auf der Kopie %s läuft bereits ein Probelauf (%s); es wurde nichts geändert.";
inline constexpr const char* RehearsalTempFile = "Zwischendatei der Datensicherung in %s";
// The first value is one of the four outcomes below, in lower case because they follow a colon:
// "Probelauf beendet: abgebrochen (Exit-Status ...)".
inline constexpr const char* RehearsalOutcome
    = "Probelauf beendet: %s (Exit-Status %s); die Datenbank %s wurde nicht geändert.";
inline constexpr const char* RehearsalRanThrough = "das Update lief auf der Kopie durch";
inline constexpr const char* RehearsalNothingPending = "auf der Kopie stand nichts an";
inline constexpr const char* RehearsalCancelled = "abgebrochen";
inline constexpr const char* RehearsalFailed = "fehlgeschlagen";
// The server process creates the copy, so its rights on the folder count and not those of the user
// who starts the program. DatabaseAccess is the server's own limit on where databases may lie.
inline constexpr const char* RehearsalScratchHint
    = "Die Kopie entsteht neben der Datenbank, im Ordner %s, den der Serverprozess schreiben dürfen muss. Mit "
      "--scratch PFAD lässt sich ein anderer Ort wählen, den der Serverprozess schreiben darf und seine Einstellung "
      "DatabaseAccess zulässt.";

// One update at a time on a database.
inline constexpr const char* RunGuardHeld
    = "Auf dieser Datenbank läuft bereits ein Datenupdate (Rechner %s, Benutzer %s, Prozess %s, Verbindung %s, "
      "seit %s); es wurde nichts geändert.";
// Firebird shows an ordinary login only its own connections in the MON$ tables, so the holder can
// stay hidden. This text gives the reason instead of filling the five places of RunGuardHeld with
// Unknown.
inline constexpr const char* RunGuardHeldUnknown
    = "Auf dieser Datenbank läuft bereits ein Datenupdate (die Verbindung, die es hält, zeigt der Server nur einem "
      "Administrator: MON$TRANSACTIONS und MON$ATTACHMENTS); es wurde nichts geändert.";
// The first value is a short reason such as the three below; the second stands on a line of its
// own and may be longer.
inline constexpr const char* RunGuardUnavailable
    = "Ohne Laufsperre wird nicht aktualisiert: %s; es wurde nichts geändert.\n%s";
inline constexpr const char* RunGuardNoImportLog = "die Datenbank hat kein Importprotokoll (UPDATE_IMPORT_LOG)";
inline constexpr const char* RunGuardReadOnly = "die Datenbank ist schreibgeschützt";
inline constexpr const char* RunGuardNoRight = "diese Anmeldung darf das Importprotokoll nicht schreiben (Recht "
                                               "EXECUTE auf UPDATE_IMPORT_LOG und INSERT/UPDATE auf IMPORT_LOG)";
// Time first and connection second, the reverse of the last two places in RunGuardHeld. It
// describes a state and refuses nothing, so it makes no promise about changes.
inline constexpr const char* RunGuardRunning = "Ein Datenupdate läuft gerade (seit %s, Verbindung %s)";
// With an embedded engine the file itself is taken, which does not show what kind of program holds
// it; hence the either-or.
inline constexpr const char* EmbeddedInUse
    = "Auf dieser Datenbank läuft bereits ein Datenupdate oder ein anderes Programm hat die Datei geöffnet "
      "(%s); es wurde nichts geändert.";
inline constexpr const char* LogRunGuard = "Laufsperre genommen (Verbindung %s)";
// For a place whose value could not be found out; left blank, a sentence would read "Rechner ,
// Benutzer".
inline constexpr const char* Unknown = "unbekannt";

// The link to the server.
inline constexpr const char* ConnectTimedOut = "Zeitüberschreitung beim Verbinden (ConnectTimeout = %s s): %s";
// The section is fixed in the text, so a setting of another section needs its own constant, as
// BadPackageSetting does. The values are the source, the key and the text found there.
inline constexpr const char* BadSetting = "%s: [Database] %s = %s ist kein gültiger Wert";
inline constexpr const char* BadPackageSetting = "%s: [Package] %s = %s ist kein gültiger Wert";
inline constexpr const char* LogWire = "Verbindung: Verschlüsselung %s, Anmeldung %s";
// Names the current WireCrypt value because a setting that merely allows encryption also accepts a
// plain link without an error; Required is the one that refuses it.
inline constexpr const char* WireUnencrypted
    = "Die Verbindung zum Server ist nicht verschlüsselt: Daten und Skripte gehen im Klartext über das Netz "
      "([Database] WireCrypt = %s; Required verlangt die Verschlüsselung)";
// The remedy lies on the server, since AuthServer there decides which kinds of login are accepted.
inline constexpr const char* WireLegacyLogin
    = "Der Server hat die alte Anmeldung (Legacy_Auth) angenommen: das Passwort geht ungeschützt über das Netz "
      "(auf dem Server AuthServer = Srp einstellen)";
inline constexpr const char* WireCryptRefused
    = "Die Verschlüsselung der Verbindung passt nicht zum Server ([Database] WireCrypt = %s): %s";
inline constexpr const char* ConnectionLost = "Die Verbindung zur Datenbank ist abgerissen";
inline constexpr const char* ConnectionLostAtLine = "Die Verbindung zur Datenbank ist abgerissen (%s, Zeile %s)";
// Ends in a colon as the heading of a cause, for instance one made from FieldFailed.
inline constexpr const char* DataLineFailed = "%s, Zeile %s:";
inline constexpr const char* FieldFailed = "Feld %s: %s";
// The second line number is where a later run goes on, which FileStarted then reports as a
// firstLine above 1.
inline constexpr const char* LogCancelledAt = "%s: abgebrochen nach Zeile %s; der nächste Lauf setzt bei Zeile %s fort";
inline constexpr const char* LogSignalWhileConnecting = "Abbruch durch ein Signal während des Verbindens";
// This and the next three texts name the phase the signal fell into. What they share is the
// promise of an unchanged database, so they fit only before the update's first change.
inline constexpr const char* ConnectStoppedBySignal
    = "Abbruch durch ein Signal während des Verbindens; es wurde nichts geändert.";
inline constexpr const char* GateStoppedBySignal
    = "Abbruch durch ein Signal während der Versionsprüfung; es wurde nichts geändert.";
inline constexpr const char* ChangesStoppedBySignal
    = "Abbruch durch ein Signal, während die Tabellen vor dem Update gelesen wurden; es wurde nichts geändert.";
inline constexpr const char* CheckStoppedBySignal
    = "Die Prüfung wurde durch ein Signal abgebrochen; es wurde nichts geändert.";
inline constexpr const char* LogConnectionAborted = "Die Verbindung wurde nach dem Signal getrennt";

// The seal of a package (RVIMPORT.SEAL and its minisign signature)
inline constexpr const char* SealBroken = "Das Siegel des Update-Pakets hält nicht: %s: %s";
inline constexpr const char* SealRequired
    = "Das Update-Paket ist nicht versiegelt (RVIMPORT.SEAL fehlt), die Einstellungen verlangen ein Siegel "
      "([Package] RequireSeal)";
// Folder, need and free space in the same order as RehearsalNoSpace; TMPDIR is the environment
// variable that moves the copy elsewhere.
inline constexpr const char* StagingNoRoom
    = "Für die geprüfte Kopie des versiegelten Pakets fehlt Platz in %s: gebraucht werden %s MB, frei sind %s MB "
      "(TMPDIR wählt einen anderen Ort); nichts wurde geändert";
inline constexpr const char* StagingUnusable
    = "Die geprüfte Kopie des versiegelten Pakets kann in %s nicht angelegt werden: %s; nichts wurde geändert";
// The checked copy is loaded and not the package folder, because a file changed there after the
// check would otherwise get in unnoticed.
inline constexpr const char* LogSealStaged = "Versiegeltes Paket: eingespielt wird die geprüfte Kopie %s";
// The same finding as SealRequired, but only a warning: RequireSeal decides whether an unsealed
// package is refused or loaded.
inline constexpr const char* SealMissingWarning
    = "Das Update-Paket trägt kein Siegel, obwohl vertrauenswürdige Schlüssel eingestellt sind; es wird "
      "ungeprüft eingespielt ([Package] RequireSeal=yes verweigert solche Pakete)";
// The SealWhat texts are worded for the last place of SealBroken, after the file: "Das Siegel des
// Update-Pakets hält nicht: A.DAT: Größe geändert (versiegelt 100 Bytes, vorhanden 90 Bytes)". The
// sealed size comes first.
inline constexpr const char* SealWhatSize = "Größe geändert (versiegelt %s Bytes, vorhanden %s Bytes)";
inline constexpr const char* SealWhatContent = "Inhalt geändert (die SHA-256-Prüfsumme weicht vom Siegel ab)";
inline constexpr const char* SealWhatMissing = "die versiegelte Datei fehlt";
inline constexpr const char* SealWhatNotSealed = "die Datei gehört zum Paket, ist aber nicht versiegelt";
// Names two causes because a failed verification cannot tell them apart: changed content and a
// different key look the same.
inline constexpr const char* SealWhatSignature
    = "Signatur ungültig: RVIMPORT.SEAL wurde nach dem Signieren verändert oder nicht mit diesem Schlüssel signiert";
// minisign covers the trusted comment with a second signature, so the comment can fail while the
// signature of the file holds.
inline constexpr const char* SealWhatComment = "der vertrauenswürdige Kommentar wurde nach dem Signieren verändert";
// Without a public key of this ID there is nothing to verify against, so this says nothing about
// whether the signature itself is good.
inline constexpr const char* SealWhatUnknownKey
    = "signiert mit dem Schlüssel %s, der nicht zu den vertrauenswürdigen Schlüsseln ([Package] TrustedKeys) gehört";
inline constexpr const char* SealWhatUnsigned
    = "die Signatur fehlt; die Einstellungen nennen vertrauenswürdige Schlüssel ([Package] TrustedKeys)";
inline constexpr const char* SealWhatExpired = "das Siegel galt bis %s und ist abgelaufen";
// The package's versions come first, those of the seal second.
inline constexpr const char* SealWhatVersions = "die Versionen (%s) weichen von denen des Siegels ab (%s)";
inline constexpr const char* SealFileUnreadable = "Die Datei %s kann nicht gelesen werden: %s";
// A line number and a reason, such as "Zeile 4: unbekannte Zeile" with SealManifestUnknownLine.
inline constexpr const char* SealManifestBad = "Zeile %s: %s";
// The quoted first line and the field order in SealManifestFileLine repeat the seal's format, so a
// change of the format has to be made here too.
inline constexpr const char* SealManifestFormat = "kein Siegel dieses Formats (erste Zeile \"rvimport-seal 1\")";
inline constexpr const char* SealManifestDate = "das Ablaufdatum ist kein Datum JJJJ-MM-TT";
inline constexpr const char* SealManifestFileLine = "eine Zeile \"file SHA256 GRÖSSE PFAD\" erwartet";
inline constexpr const char* SealManifestPath = "der Pfad liegt nicht im Paketordner";
inline constexpr const char* SealManifestUnknownLine = "unbekannte Zeile";
inline constexpr const char* SealManifestNoVersions = "die Zeile \"versions\" fehlt";
inline constexpr const char* MinisignNotFormat = "%s hat nicht das Format von minisign";
// Carries its article because it is the subject of MinisignNotFormat or MinisignNotEd25519: "Der
// Schlüssel hat nicht das Format von minisign". The other subjects follow the same pattern.
inline constexpr const char* MinisignKeyText = "Der Schlüssel";
inline constexpr const char* MinisignSignatureText = "Die Signatur";
inline constexpr const char* MinisignCommentText = "Die Signatur des vertrauenswürdigen Kommentars";
inline constexpr const char* MinisignNotEd25519
    = "%s ist kein Ed25519-Schlüssel oder keine Ed25519-Signatur von minisign";
inline constexpr const char* MinisignSignatureFileText = "Die Signaturdatei";
inline constexpr const char* MinisignIncomplete = "Die Signaturdatei ist unvollständig";
inline constexpr const char* BadTrustedKey
    = "In %s ist [Package] TrustedKeys kein öffentlicher Schlüssel von minisign: %s";
inline constexpr const char* LogSealVerified
    = "Siegel: gültig, Schlüssel-ID %s, vertrauenswürdiger Kommentar: %s; %s Dateien geprüft in %s s";
// Intact files without a verified signature show only that the package agrees with its own seal,
// not who made that seal. The order also differs from LogSealVerified: count and seconds come
// first here, key ID and comment last.
inline constexpr const char* LogSealUnverified
    = "Siegel: alle %s Dateien unversehrt (%s s); die Signatur wurde nicht geprüft, da keine vertrauenswürdigen "
      "Schlüssel eingestellt sind ([Package] TrustedKeys); Schlüssel-ID %s, vertrauenswürdiger Kommentar: %s";
inline constexpr const char* LogUnsealed = "Das Update-Paket ist nicht versiegelt (kein RVIMPORT.SEAL)";
// The last percent sign is plain text and not a placeholder, so this string must not go to printf,
// which has no defined result for a lone % at the end.
inline constexpr const char* SealProgressText = "Das Update-Paket wird geprüft: %s %";
inline constexpr const char* CheckSealVerified = "Versiegelt, Schlüssel-ID %s, vertrauenswürdiger Kommentar: %s";
inline constexpr const char* CheckSealUnverified
    = "Versiegelt, alle Dateien unversehrt; die Signatur (Schlüssel-ID %s) wurde nicht geprüft: keine "
      "vertrauenswürdigen Schlüssel eingestellt";
inline constexpr const char* CheckUnsealed = "Das Paket ist nicht versiegelt (kein RVIMPORT.SEAL)";
inline constexpr const char* SealRefusedErrors = "Das Paket wird nicht versiegelt: %s Fehler";
inline constexpr const char* SealWritten = "Siegel geschrieben: %s (%s Dateien)";
inline constexpr const char* SealSignWith = "Signieren mit:";
inline constexpr const char* SealSignComment = "Ravendix Datenupdate %s";
// Refused while sealing, because a run would turn the finished seal down as expired, with
// SealWhatExpired.
inline constexpr const char* ExpiresPast
    = "Das Ablaufdatum %s liegt in der Vergangenheit; kein Lauf nähme dieses Siegel an";
// The rule that SealManifestPath states for reading a seal, applied when one is made.
inline constexpr const char* SealOutsidePackage
    = "Die Datei %s liegt außerhalb des Paketordners und kann nicht versiegelt werden";
// The seal lists one file per line, so a line break in a name would spill into a second line and
// be read as something else.
inline constexpr const char* SealNameWithBreak
    = "Der Name der Datei %s enthält einen Zeilenumbruch und kann nicht versiegelt werden";
inline constexpr const char* SealNotRegular = "keine gewöhnliche Datei";
inline constexpr const char* SealFileTooLarge = "zu groß für diese Datei (%s Bytes)";
inline constexpr const char* SealNotWritten = "Das Siegel %s kann nicht geschrieben werden: %s";
inline constexpr const char* ExpiresNoDate = "--expires erwartet ein Datum JJJJ-MM-TT, nicht: %s";
// A signature belongs to the exact bytes of the seal, so a rewritten seal makes the old one wrong.
// Left in place, it would get the package refused with SealWhatSignature.
inline constexpr const char* SealOldSignatureRemoved = "Die alte Signatur %s passte nicht mehr und wurde entfernt";

// Why a connect failed, in one line a person can act on
inline constexpr const char* ConnectCauseLogin
    = "Die Anmeldung wurde abgelehnt: Benutzername oder Passwort stimmen nicht.";
inline constexpr const char* ConnectCauseInUse
    = "Die Datenbankdatei ist von einem anderen Programm geöffnet (Ravendix oder ein anderes Datenupdate).";
// The finding concerns the on-disk structure (ODS) of the file, told here as a Firebird version,
// which a person can look up.
inline constexpr const char* ConnectCauseOds = "Die Datenbankdatei stammt von einer anderen Firebird-Version.";
inline constexpr const char* ConnectCauseNoDatabase = "Die Datei ist keine Firebird-Datenbank.";
inline constexpr const char* ConnectCauseNoFile = "Die Datenbankdatei gibt es an diesem Ort nicht.";
inline constexpr const char* ConnectCauseNoRight = "Es fehlt die Berechtigung für die Datenbankdatei.";
inline constexpr const char* ConnectCauseShutDown = "Die Datenbank ist heruntergefahren.";
inline constexpr const char* ConnectCauseServer
    = "Der Datenbankserver antwortet nicht: Servername, Port, Netzwerk oder ob der Server läuft prüfen.";
inline constexpr const char* ConnectCauseEngine = "Die Firebird-Maschine ist nicht verfügbar.";
// The catch-all for errors that fit none of the causes above; it claims no more than that the
// database reported something.
inline constexpr const char* ConnectCauseOther = "Die Datenbank meldet einen Fehler.";
// Worded like LogNamed but a constant of its own, so changing one leaves the other as it is.
inline constexpr const char* ConnectLogHint = "Protokoll: %s";

// The engine of a local database file
inline constexpr const char* EngineNoneFound = "keine";
inline constexpr const char* EngineFound = "%s (ODS %s) in %s";
// For an ODS without a known version name; "Firebird mit ODS 99" still reads well inside a
// bracket.
inline constexpr const char* EngineUnknownVersion = "Firebird mit ODS %s";
// The fifth value follows "installieren" without a blank, because EnginePackage brings its own;
// without a package to name, the sentence closes with no gap. The second remedy works because a
// gbak backup is not tied to the ODS of the database it came from.
inline constexpr const char* EngineMissing
    = "Die Datenbank %s hat das Dateiformat ODS %s (%s); keine Firebird-Maschine dieses Rechners kann sie "
      "öffnen (vorhanden: %s). Abhilfe: die Firebird-Maschine dieser Version installieren%s, oder die "
      "Datenbank mit ihrer eigenen Firebird-Version sichern (gbak -b) und die Sicherung hier mit "
      "rvimport --restore zurückspielen.";
inline constexpr const char* EnginePackage = " (unter Debian das Paket %s)";
// The process keeps the engine it already works with, so a file that needs another one has to wait
// for a new start.
inline constexpr const char* EngineOtherInThisRun
    = "Die Datenbank %s braucht die Firebird-Maschine von %s; dieses Programm arbeitet schon mit der aus %s. "
      "Bitte das Programm neu starten.";

} // namespace rv::str
