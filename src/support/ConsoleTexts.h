/*
 * Holds the German sentences that the command-line modes, the package check and the event output
 * show, as constants with no logic. Many are templates in which %s marks a gap, so the number and
 * order of the gaps must match what the caller passes. Since every gap is %s, for numbers too, a
 * swapped pair is not noticed when compiling. The usage text spells out modes, options and exit
 * statuses, and many later sentences word the same outcomes, so both have to change together. Long
 * texts are adjacent literals, joined with nothing between them: spaces and line breaks must stand
 * inside the quotes.
 */
#pragma once
// The console's texts: the unattended modes, the check of a package, the progress line. Part of
// the one table of texts that support/ResourceStrings.h is.
namespace rv::str {

// The unattended mode
inline constexpr const char* UnattendedUsage
    = "Aufruf: rvimport --unattended --confirm-backup --confirm-no-users\n"
      "                 [--package DIR] [--settings FILE] [--database FILE]\n"
      "                 [--server HOST [--database PATH]] [--skip-bad-fields] [--backup DIR]\n"
      "                 [--log FILE] [--quiet] [--json] [--events TARGET]\n"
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
      "                       wie beim Update\n"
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
// The database's version comes first, the required one second. With 12 and 14 it reads
// "Strukturversion der Datenbank: 12 (das Paket braucht 14)"; swapped, it would blame the wrong
// side.
inline constexpr const char* CheckStructure = "Strukturversion der Datenbank: %s (das Paket braucht %s)";
inline constexpr const char* CheckData = "Datenversion: %s, Ausgabe %s";
inline constexpr const char* CheckReconcilePending = "Der Abgleich der Lagerverknüpfungen steht aus";
// The usage text gives --check the exit status 1 for this outcome and 0 for CheckUpToDate;
// sentence and status must agree.
inline constexpr const char* CheckPending = "Es stehen Updates an";
inline constexpr const char* CheckUpToDate = "Die Datenbank ist aktuell";
// Already carries the "rvimport: " prefix, so it must not be put into UsageErrorLine, which would
// add it a second time.
inline constexpr const char* NoDisplay = "rvimport: kein Bildschirm (DISPLAY und WAYLAND_DISPLAY sind nicht gesetzt); "
                                         "ohne Fenster: rvimport --unattended, siehe rvimport --help";
// The check of a package (--validate-package)
inline constexpr const char* CheckError = "Fehler";
// Like CheckError, this is the middle word of a finding in the form the usage text promises,
// DATEI:ZEILE: Fehler|Hinweis: Text. Whatever reads findings by that form depends on the exact
// word.
inline constexpr const char* CheckNote = "Hinweis";
// For zero notes or several: "2 Fehler, 0 Hinweise". Exactly one note needs CheckSummaryOneNote;
// "Fehler" is the same in singular and plural, so errors need no variant.
inline constexpr const char* CheckSummary = "%s Fehler, %s Hinweise";
inline constexpr const char* CountsNotWritten = "Die Zählungen in %s können nicht geschrieben werden: %s";
// File, line, counted value, former value: "RVIMPORT.INI:12: gezählt: 4310 (vorher: 4300)". The
// new number stands before the old one.
inline constexpr const char* CountFixed = "%s:%s: gezählt: %s (vorher: %s)";
inline constexpr const char* CountsNone = "Alle Zählungen stimmen; nichts geändert.";
// True only after a file was rewritten; CountsNone is the sentence for the other case. The suffix
// .bak is also promised under --fix-counts in the usage text.
inline constexpr const char* CountsKept = "Die alten Dateien liegen daneben als DATEI.bak.";
inline constexpr const char* CheckSummaryOneNote = "%s Fehler, %s Hinweis";
// In UTF-8 an umlaut takes two bytes, and ISO 8859-1 reads each byte as a character of its own, so
// "ü" shows as "Ã¼". The gap takes the affected text as a sample.
inline constexpr const char* CheckUtf8WithoutMark
    = "Die Datei ist UTF-8 ohne Byte-Order-Mark und wird als ISO 8859-1 gelesen: die Umlaute in \"%s\" "
      "erscheinen im Fenster falsch; die Datei als ISO 8859-1 (Windows-1252) speichern oder mit Byte-Order-Mark";
inline constexpr const char* CheckPackageFileMissing = "Die Paketdatei RVIMPORT.INI fehlt";
// The brackets belong to the text, here and in the other "[%s]" sentences: the caller passes the
// bare section name, or they would appear twice.
inline constexpr const char* CheckSectionMissing = "Abschnitt [%s] fehlt";
// The fallback values are written out rather than passed in, so the 10 has to follow whatever
// default the reading of the package uses.
inline constexpr const char* CheckCommonMissing
    = "Abschnitt [COMMON] fehlt: keine Mindest-Strukturversion, Datenversion ab 10";
inline constexpr const char* CheckVersionsMissing = "Abschnitt [VERSIONS] fehlt: das Paket spielt keine Version ein";
// Only for a value with a fallback, which fills the third gap; CheckNotWhole is the wording where
// no fallback can be named.
inline constexpr const char* CheckDefaultApplies = "%s: '%s' ist keine ganze Zahl; es gilt %s";
inline constexpr const char* CheckNotWhole = "%s: '%s' ist keine ganze Zahl";
// Entries below an unreadable COUNT do not rescue the list: it is reported as empty even when they
// are present.
inline constexpr const char* CheckCountNotWhole = "[%s]: COUNT '%s' ist keine ganze Zahl; die Liste gilt als leer";
// Section, COUNT, number of missing entries, first missing key. With COUNT 5, two missing and 4
// the first of them, it reads "COUNT=5, aber 2 Einträge fehlen (zuerst 4)".
inline constexpr const char* CheckKeysMissing
    = "[%s]: COUNT=%s, aber %s Einträge fehlen (zuerst %s); fehlende Einträge werden leer gelesen";
inline constexpr const char* CheckKeysMissingInside
    = "[%s]: Eintrag %s fehlt zwischen vorhandenen Einträgen; was er nennen sollte, wird nie geladen";
inline constexpr const char* CheckCountWithoutEntries
    = "[%s]: COUNT=%s, aber kein einziger Eintrag: die Liste ist abgeschnitten";
// Takes the same four gaps as CheckKeysMissing but names another consequence: here the package
// file is incomplete, there the missing entries are merely read as empty. Exchanging the two would
// compile and mislead the reader.
inline constexpr const char* CheckVersionsCut
    = "[%s]: COUNT=%s, aber %s Einträge fehlen (zuerst %s): die Paketdatei ist unvollständig";
inline constexpr const char* PackageFileBroken = "Die Paketdatei %s ist unvollständig oder beschädigt: %s";
inline constexpr const char* CheckEntryEmpty = "[%s]: Eintrag %s ist leer; was er nennen sollte, wird nie geladen";
// Same finding as CheckEntryEmpty with a harder outcome: the run stops at this entry instead of
// passing over it. Which one fits depends on the list.
inline constexpr const char* CheckEntryEmptyFails = "[%s]: Eintrag %s ist leer oder fehlt; der Lauf bricht dort ab";
// COUNT is the upper bound of what is read: with COUNT=3 an entry 4 is present in the file but has
// no effect.
inline constexpr const char* CheckKeyBeyondCount = "[%s]: Eintrag %s liegt über COUNT=%s und wird nie gelesen";
inline constexpr const char* CheckTooFewFields = "'%s' hat zu wenige Felder (erwartet %s, durch ';' getrennt)";
// The later entry fills the first gap. If the keys list 82 and then 81, it reads "Version 81 folgt
// auf Version 82", and 82 is loaded first.
inline constexpr const char* CheckVersionOrder = "Version %s folgt auf Version %s: die Versionen werden in der "
                                                 "Reihenfolge der Schlüssel eingespielt, nicht nach ihren Nummern";
inline constexpr const char* CheckVersionTwice
    = "Version %s steht schon unter Eintrag %s: sie wird zweimal eingespielt";
inline constexpr const char* CheckVersionFewFields
    = "'%s' hat weniger als 4 Felder (Version;Titel;Ordner;Beschreibungsdatei); fehlende Felder werden leer gelesen";
// An explicit COUNT=0 is what tells an intentionally empty list from a file that was cut off, so
// this sentence needs both to be absent.
inline constexpr const char* CheckNoVersionEntry
    = "[%s]: kein einziger Eintrag und kein COUNT=0: die Paketdatei ist abgeschnitten";
// Stricter than CheckVersionFewFields: too few fields alone are read as empty, but an entry that
// breaks off at the end of the file points to a truncated package.
inline constexpr const char* CheckEntryCut
    = "[%s]: Eintrag %s endet am Dateiende mitten in seinen Feldern: die Paketdatei ist abgeschnitten";
inline constexpr const char* CheckVersionEntryEmpty = "[%s]: Eintrag %s ist leer oder fehlt und wird übersprungen";
inline constexpr const char* CheckVersionsCountNotWhole
    = "[%s]: COUNT '%s' ist keine ganze Zahl: die Liste gilt als leer, keine Version wird eingespielt";
inline constexpr const char* CheckVersionsBeyondCount = "[%s]: Eintrag %s liegt über COUNT=%s und wird nie eingespielt";
// "Nicht über" includes equality: with DATAVERS=80, version 80 is already skipped and 81 is the
// first that can be loaded.
inline constexpr const char* CheckVersionNotAbove = "Version %s liegt nicht über DATAVERS=%s: keine Datenbank, die das "
                                                    "Paket annimmt, bekommt sie; sie wird übersprungen";
inline constexpr const char* CheckEditionWithoutGroups
    = "Keine Gruppen für die Ausgabe %s: bei Datenbanken dieser Ausgabe schlägt die Version fehl";
// Group, announced count, counted lines. The stated consequence is limited to the total progress
// display.
inline constexpr const char* CheckGroupCount
    = "Gruppe %s: Anzahl %s, die Dateien haben %s Zeilen (die Gesamtanzeige stimmt nicht)";
inline constexpr const char* CheckProcedureName
    = "\"%s\" ist kein Prozedurname (der Lauf verwendet den Namen so, wie er dasteht)";
// The import log counts by file number, so two files with the same number would share one count;
// that is why the whole version is refused.
inline constexpr const char* CheckDuplicateFileId
    = "Datei-Nr. %s steht schon in Zeile %s: die Version wird abgelehnt (das Importprotokoll zählt je Datei-Nr.)";
inline constexpr const char* CheckDataFileMissing
    = "Datendatei %s fehlt; der Lauf überspringt sie (mit Warnung), ihre Daten werden nicht geladen";
inline constexpr const char* CheckNoFields = "Abschnitt [%s] hat keine Felder; die Zeilen würden ohne Werte geladen";
// Columns count from 1, so a start of 0 is read as column 1.
inline constexpr const char* CheckFieldStart = "Feld %s: Startspalte %s ist kleiner als 1 (gelesen ab Spalte 1)";
inline constexpr const char* CheckFieldWidth = "Feld %s: Breite %s; das Feld bleibt leer";
inline constexpr const char* CheckFieldType = "Feld %s: Typ %s ist nicht 1, 2 oder 3; das Feld wird nicht geladen";
inline constexpr const char* CheckNulByte = "NUL-Byte in der Zeile (beschädigte Datei?)";
inline constexpr const char* CheckNulBytes = "Zeilen mit NUL-Byte";
// The second number is the last column needed, not the width: a field starting at 65 with width 8
// ends at 65 + 8 - 1 = 72, so a line of 60 characters is short.
inline constexpr const char* CheckShortLine = "Zeile hat %s Zeichen, das letzte Feld endet in Spalte %s";
inline constexpr const char* CheckShortLines = "kürzere Zeilen";
inline constexpr const char* CheckBadNumber = "Feld %s: '%s' ist keine Zahl, die der Lauf lesen kann";
// Unlike CheckBadNumber, the text can be read here, but the loaded value differs from it; the
// third gap shows the result.
inline constexpr const char* CheckChangedNumber = "Feld %s: '%s' wird als %s geladen";
inline constexpr const char* CheckBadNumbers = "Zahlen, die nicht so geladen werden, wie sie dastehen";
// Sums up repeated findings. The second gap suits a fragment such as CheckShortLines or
// CheckNulBytes, which is why those are not full sentences.
inline constexpr const char* CheckMoreLines = "%s weitere Zeilen: %s";
inline constexpr const char* CheckScriptUnclosed = "%s wird bis zum Ende des Skripts nicht geschlossen";
// For an unclosed comment with statements behind it, which would be lost silently;
// CheckScriptCommentAtEnd is the harmless case with nothing but comment left.
inline constexpr const char* CheckScriptCommentHides
    = "/* wird bis zum Ende des Skripts nicht geschlossen; die Anweisungen darin werden nie ausgeführt";
inline constexpr const char* CheckScriptCommentAtEnd = "/* wird am Ende des Skripts nicht geschlossen (nur Kommentar)";
// After SET TERM a semicolon no longer ends a statement, so everything from this point runs
// together into one. With a single statement left nothing can merge, hence
// CheckScriptTermNotResetOne.
inline constexpr const char* CheckScriptTermNotReset
    = "Die Anweisungen ab hier enden nicht mit dem Abschlusszeichen %s (SET TERM nicht zurückgesetzt) und "
      "würden als eine Anweisung ausgeführt";
inline constexpr const char* CheckScriptTermNotResetOne
    = "Die letzte Anweisung endet nicht mit dem Abschlusszeichen %s (SET TERM nicht zurückgesetzt); sie wird trotzdem "
      "ausgeführt";
inline constexpr const char* CheckScriptUnterminated
    = "Die letzte Anweisung hat kein Abschlusszeichen; sie wird trotzdem ausgeführt";
inline constexpr const char* CheckScriptTermAtEnd = "Das Abschlusszeichen %s wird am Ende nicht auf ; zurückgesetzt";
// A missing terminator still lets the last statement run, but a NUL byte ends the run.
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
// Lists the modes by name, so a new mode that takes options has to be added here as well as to the
// usage text.
inline constexpr const char* OptionNeedsMode
    = "%s gilt nur mit --unattended, --check, --rehearse, --restore, --validate-package oder --seal-package";
// Option first, mode second: "--backup gilt nicht mit --check".
inline constexpr const char* OptionNotForMode = "%s gilt nicht mit %s";
// Wraps one of the option sentences above, for example "rvimport: Unbekannte Option: --foo (siehe
// rvimport --help)". Those carry neither prefix nor final full stop so that they fit inside.
inline constexpr const char* UsageErrorLine = "rvimport: %s (siehe rvimport --help)";
// According to the usage text, --backup also counts as --confirm-backup, so the backup may be
// confirmed without that flag.
inline constexpr const char* ConfirmFlagsMissing
    = "Bitte bestätigen Sie mit --confirm-backup und --confirm-no-users, dass eine Datensicherung erstellt "
      "wurde und kein Benutzer mit dem Programm arbeitet";
inline constexpr const char* NoConnectionBecause = "Keine Verbindung zur Datenbank: %s";
// Lower case and without a full stop, so it can follow a colon, as in the gap of
// NoConnectionBecause.
inline constexpr const char* SeeErrorAbove = "siehe Fehler oben";
inline constexpr const char* InstallationNotFound
    = "Installation nicht gefunden oder Verbindung fehlgeschlagen; --database oder --server angeben";
// Promises an untouched database, so it may be shown only for a failure before the first write.
inline constexpr const char* PackageUnreadable
    = "Das Updatepaket kann nicht gelesen werden; an der Datenbank wurde nichts geändert";
inline constexpr const char* ConsoleUpdate = "  Update %s";
// The console's progress of a version: version, share, file, line, lines, rate, time left.
// The progress line's parts: "Version 82: 45% – TEILE.TXT Zeile 12000 von 30000 – 5200 Zeilen/s – noch 0:42".
inline constexpr const char* ConsoleProgressVersion = "Version %s: %s%";
// Lines of the current file only. In the example above, 12000 of 30000 would be 40%, while the
// version's share says 45%: the two are separate measures.
inline constexpr const char* ConsoleProgressFile = "%s Zeile %s von %s";
inline constexpr const char* ConsoleProgressRate = "%s Zeilen/s";
inline constexpr const char* ConsoleProgressLeft = "noch %s";
// The dash is not ASCII: in UTF-8 this text has five bytes but fills three columns, which matters
// when the width of the progress line is computed.
inline constexpr const char* ConsoleProgressJoin = " – ";
inline constexpr const char* ConsoleTimeUnknown = "?";
inline constexpr const char* EventsTargetBroken
    = "Die Ereignisse (--events) können nicht nach %s geschrieben werden: %s";
// A reason, not a sentence of its own: it completes a text ending in a colon, such as
// EventsTargetBroken.
inline constexpr const char* EventsNoReader = "an der FIFO liest niemand";
inline constexpr const char* EventsReaderStopped = "der Leser hat %s s lang nichts angenommen";
// For events that were already being written and then stopped; EventsTargetBroken words a target
// that cannot be written to. With EventsReaderStopped as reason it ends in "der Leser hat 5 s lang
// nichts angenommen".
inline constexpr const char* EventsGivenUp = "Die Ereignisse (--events) konnten nicht weiter geschrieben werden: %s";
inline constexpr const char* ConsoleYes = "Ja";
inline constexpr const char* ConsoleBadField = "Feld kann nicht übernommen werden, Zeile: %s -> %s";
// The two outcomes for an unreadable field: this word belongs to --skip-bad-fields, ConsoleAbort
// to the default.
inline constexpr const char* ConsoleSkipped = "übersprungen";
inline constexpr const char* ConsoleAbort = "Abbruch";
inline constexpr const char* ConsoleError = "Fehler: %s";
inline constexpr const char* ConsoleDbError = "Datenbankfehler, Fehler-Nr. %s";

} // namespace rv::str
