// The command line's messages in German. Each entry is the English text exactly as the sources
// mark it with T("..."), then its German text; %1, %2... are the same values in any order.
// tests/tools/check-translations fails when a marked text has no entry here.
// SPDX-License-Identifier: MIT
#include "tools/Messages.h"

namespace zarn::cli {

// Supplies the English and German message pairs as one constant table, handed out as a span over
// static storage. German in tools/Messages.cpp copies the views into a map keyed by the English
// text, and Translate searches that map for the whole string, so a key that differs by one space,
// quote or line break is not found and the message appears in English. Placeholders are still
// unfilled at lookup: the key is "%1: unknown command", not the finished sentence, and Fill puts
// the values into whichever text was found. The table is constant and needs no setup before use.
std::span<const Translation> GermanCatalogue() {
  // static keeps the array alive after the return; the span and the map's views point into it.
  // Neighbouring literals join into one string with nothing between them, so a text split over
  // lines needs its own space at the seam. Some keys are fragments, such as " or %1", whose
  // leading space is part of the key and must be kept in the German too. Similar messages need
  // separate entries: "Corrupt .dat file" does not serve "Corrupt .dat file: %1", and "1 setting"
  // and "%1 settings" each have their own. The groups are for readers only; lookup ignores order,
  // except that the first of two equal keys wins.
  static constexpr Translation kGerman[] = {
      // Files and streams
      {"standard output: cannot be written: %1",
       "Standardausgabe: kann nicht geschrieben werden: %1"},
      {"cannot be written (%1); nothing was changed",
       "kann nicht geschrieben werden (%1); nichts wurde geändert"},
      {"standard error: cannot be written", "Standardfehlerausgabe: kann nicht geschrieben werden"},
      {"standard output: cannot be written", "Standardausgabe: kann nicht geschrieben werden"},
      {"named twice; it can be read once",
       "zweimal angegeben; die Standardeingabe kann nur einmal gelesen werden"},
      {"standard output writes into %1, an input of this command; nothing was written",
       "die Standardausgabe schreibt in %1, eine Eingabe dieses Befehls; nichts wurde geschrieben"},
      {"the file standard input reads", "die Datei, die die Standardeingabe liest"},
      {"is an input of this command too; nothing was written",
       "ist auch eine Eingabe dieses Befehls; nichts wurde geschrieben"},
      {"is the same file as the input %1; nothing was written",
       "ist dieselbe Datei wie die Eingabe %1; nichts wurde geschrieben"},
      {"is not a whole number", "ist keine ganze Zahl"},
      {"\"%1\": the image holds %2, which names none of its %3 choices",
       "\"%1\": das Abbild enthält %2, was keine seiner %3 Auswahlmöglichkeiten benennt"},
      {"is out of range (%1 to %2)", "liegt außerhalb des Bereichs (%1 bis %2)"},
      {"standard output: %1; nothing was written", "Standardausgabe: %1; nichts wurde geschrieben"},
      {"changed by another program while this command ran; nothing was written",
       "wurde von einem anderen Programm geändert, während dieser Befehl lief; nichts wurde "
       "geschrieben"},
      {"%1; nothing was written", "%1; nichts wurde geschrieben"},
      {"the original is kept as %1", "das Original bleibt als %1 erhalten"},
      {"%1 was there already and is left as it was", "%1 war schon da und bleibt, wie es war"},
      {"not written", "nicht geschrieben"},
      {"cannot be made (%1); nothing was written",
       "kann nicht angelegt werden (%1); nichts wurde geschrieben"},
      {"nothing was written", "nichts wurde geschrieben"},
      {"standard error", "Standardfehlerausgabe"},
      {"standard output", "Standardausgabe"},
      {"%1: cannot be written; the report is incomplete; %2",
       "%1: kann nicht geschrieben werden; der Bericht ist unvollständig; %2"},
      {"the image was written all the same: %1", "das Abbild wurde trotzdem geschrieben: %1"},
      {"the images were written all the same: %1", "die Abbilder wurden trotzdem geschrieben: %1"},
      {"is there already; nothing was written (--force replaces it)",
       "ist schon da; nichts wurde geschrieben (--force ersetzt die Datei)"},

      // Images, settings files and EEPROMs
      {"Unsupported BIOS file: no setup block with a good checksum",
       "Nicht unterstützte BIOS-Datei: kein Setup-Block mit gültiger Prüfsumme"},
      {"No .dat for this bios: no settings file for block id 0x%1",
       "Keine .dat für dieses BIOS: keine Einstellungsdatei für die Block-ID 0x%1"},
      {"looked for %1", "gesucht: %1"},
      {"  To add one, compile a description of this block into your own folder with\n"
       "  'zarn-settings compile DESC.toml --install'",
       "  Um eine hinzuzufügen, übersetzen Sie eine Beschreibung dieses Blocks in Ihren\n"
       "  eigenen Ordner mit 'zarn-settings compile DESC.toml --install'"},
      {", or put %1 into\n  %2", ",\n  oder legen Sie %1 in\n  %2 ab"},
      {"No .dat for this bios (block id 0x%1 of %2): %3",
       "Keine .dat für dieses BIOS (Block-ID 0x%1 von %2): %3"},
      {"Corrupt .dat file: %1", "Beschädigte .dat-Datei: %1"},
      {"Corrupt .dat file (%1: %2)", "Beschädigte .dat-Datei (%1: %2)"},
      {"no settings folder of your own: APPDATA names no folder; nothing was written",
       "kein eigener Einstellungsordner: APPDATA nennt keinen Ordner; nichts wurde geschrieben"},
      {"no settings folder of your own: neither XDG_DATA_HOME nor HOME names a folder; "
       "nothing was written",
       "kein eigener Einstellungsordner: weder XDG_DATA_HOME noch HOME nennt einen Ordner; "
       "nichts wurde geschrieben"},
      {"the images cannot be compared", "die Abbilder können nicht verglichen werden"},
      {"the EEPROM place does not fit inside the image",
       "der Platz des EEPROMs liegt nicht ganz im Abbild"},
      {"EEProm wrong size: an EEPROM file holds exactly 256 bytes",
       "EEPROM mit falscher Größe: eine EEPROM-Datei enthält genau 256 Bytes"},
      {"nothing was added", "nichts wurde hinzugefügt"},
      {"added a list \"%1\" on page \"%2\", field \"%3\" (%4 bytes at block offset %5)",
       "Liste \"%1\" auf der Seite \"%2\" hinzugefügt, Feld \"%3\" (%4 Bytes an Block-Offset "
       "%5)"},
      {"added a text field \"%1\" on page \"%2\", field \"%3\" (%4 bytes at block offset %5)",
       "Textfeld \"%1\" auf der Seite \"%2\" hinzugefügt, Feld \"%3\" (%4 Bytes an "
       "Block-Offset %5)"},
      {"no setting differs", "keine Einstellung unterscheidet sich"},
      {"… and %1 more runs; --all lists them", "… und %1 weitere Bereiche; --all listet sie auf"},
      {"the settings file moves an EEPROM copy only in images of %1 bytes; this one has %2",
       "die Einstellungsdatei verschiebt eine EEPROM-Kopie nur in Abbildern mit %1 Bytes; dieses "
       "hat %2"},
      {"the EEPROM place (%1 marker bytes and 256 at %2) does not fit inside the image",
       "der Platz des EEPROMs (%1 Markierungsbytes und 256 an %2) liegt nicht ganz im Abbild"},
      {"no EEPROM marker at %1; nothing to extract",
       "keine EEPROM-Markierung an %1; nichts zu entnehmen"},

      // Settings and profiles
      {"the list offers no choices", "die Liste bietet keine Auswahl"},
      {"%1 and %2: their fields share bytes of the image and they were given different values",
       "%1 und %2: ihre Felder teilen sich Bytes des Abbilds, und sie bekamen verschiedene Werte"},
      {"no such setting", "keine solche Einstellung"},
      {" or %1", " oder %1"},
      {"names %1 settings; say which: %2", "nennt %1 Einstellungen; sagen Sie, welche: %2"},
      {"nothing was written: %1", "nichts wurde geschrieben: %1"},
      {"check: not every setting can be applied",
       "check: nicht jede Einstellung kann angewendet werden"},
      {"check: the image does not hold this profile; nothing was written",
       "check: das Abbild enthält dieses Profil nicht; nichts wurde geschrieben"},
      {"check: the image holds this profile", "check: das Abbild enthält dieses Profil"},
      {"dry run: nothing was written", "Probelauf: nichts wurde geschrieben"},
      {"nothing was written: 1 setting could not be applied (--partial writes the others)",
       "nichts wurde geschrieben: 1 Einstellung konnte nicht angewendet werden (--partial "
       "schreibt die anderen)"},
      {"nothing was written: %1 settings could not be applied (--partial writes the others)",
       "nichts wurde geschrieben: %1 Einstellungen konnten nicht angewendet werden (--partial "
       "schreibt die anderen)"},
      {"nothing to write: the image holds these values already",
       "nichts zu schreiben: das Abbild enthält diese Werte schon"},
      {"written to %1", "geschrieben nach %1"},
      {"holds setup block %1, %2 holds %3; they cannot be compared",
       "enthält den Setup-Block %1, %2 enthält %3; sie können nicht verglichen werden"},
      {"holds setup block %1, %2 holds %3; learn compares images of one board",
       "enthält den Setup-Block %1, %2 enthält %3; learn vergleicht Abbilder eines Boards"},
      {"holds its setup block at image offset %1, %2 at %3; learn compares images of one firmware",
       "enthält seinen Setup-Block an Abbild-Offset %1, %2 an %3; learn vergleicht Abbilder einer "
       "Firmware"},
      {"Corrupt .dat file", "Beschädigte .dat-Datei"},
      {"cannot be used to name what is known (%1); every setting is shown as new",
       "kann nicht benennen, was bekannt ist (%1); jede Einstellung wird als neu gezeigt"},
      {"%1 new settings differ (at block offsets %2); --into adds one: compare images that differ "
       "in one setting; nothing was added",
       "%1 neue Einstellungen unterscheiden sich (an den Block-Offsets %2); --into fügt eine "
       "hinzu: "
       "vergleichen Sie Abbilder, die sich in einer Einstellung unterscheiden; nichts wurde "
       "hinzugefügt"},
      {" and %1 more", " und %1 weiteren"},
      {"wrote %1 (block id 0x%2); images of this block now open with it",
       "%1 geschrieben (Block-ID 0x%2); Abbilder dieses Blocks öffnen jetzt damit"},
      {"%1: error: %2; nothing was applied", "%1: Fehler: %2; nichts wurde angewendet"},

      // Commands and their options
      {"compile: --force goes with --install", "compile: --force gehört zu --install"},
      {"compile: OUT.dat and --install both name where to write; give one",
       "compile: OUT.dat und --install nennen beide das Ziel; geben Sie eines an"},
      {"compile: give OUT.dat, or --install", "compile: geben Sie OUT.dat oder --install an"},
      {"--at takes X,Y (two whole numbers), not \"%1\"",
       "--at nimmt X,Y (zwei ganze Zahlen), nicht \"%1\""},
      {"flash-plan: ORIGINAL and NEW are files flashrom reads, not standard input",
       "flash-plan: ORIGINAL und NEW sind Dateien, die flashrom liest, nicht die Standardeingabe"},
      {"learn: --into DESC.toml goes with --page PAGE and --label LABEL (and --choices and "
       "--at only with them)",
       "learn: --into DESC.toml gehört zu --page PAGE und --label LABEL (und --choices und --at "
       "nur mit ihnen)"},
      {"learn: --json lists what differs; it does not go with --into",
       "learn: --json listet auf, was sich unterscheidet; es passt nicht zu --into"},
      {"learn: --choices and --at go with one setting, not with --series (a series' lists get "
       "the choices #0, #1 …, each setting a row under the page's last)",
       "learn: --choices und --at gehören zu einer Einstellung, nicht zu --series (die Listen "
       "einer Reihe erhalten die Auswahl #0, #1 …, jede Einstellung eine Zeile unter der "
       "letzten der Seite)"},
      {"learn: --series --into DESC.toml goes with --page PAGE and either --label PATTERN or "
       "--names NAMES.toml",
       "learn: --series --into DESC.toml gehört zu --page PAGE und entweder --label MUSTER oder "
       "--names NAMES.toml"},
      {"learn: --names NAMES.toml goes with --series --into",
       "learn: --names NAMES.toml gehört zu --series --into"},
      {"learn: --default-from-base goes with --into",
       "learn: --default-from-base gehört zu --into"},
      {"%1: no setting differs from the base image; a series image changes one setting",
       "%1: keine Einstellung unterscheidet sich vom Grundabbild; ein Abbild einer Reihe ändert "
       "eine Einstellung"},
      {"%1: only settings described already differ (%2); a series image changes one new setting",
       "%1: nur schon beschriebene Einstellungen unterscheiden sich (%2); ein Abbild einer Reihe "
       "ändert eine neue Einstellung"},
      {"%1: %2 new settings differ (at block offsets %3); a series image changes one setting",
       "%1: %2 neue Einstellungen unterscheiden sich (an den Blockversätzen %3); ein Abbild "
       "einer Reihe ändert eine Einstellung"},
      {"gives no label for %1", "nennt keine Beschriftung für %1"},
      {"\"%1\" names none of the images", "\"%1\" nennt keines der Abbilder"},
      {"apply: -o does not go with --each: each image is saved in place",
       "apply: -o passt nicht zu --each: jedes Abbild wird an seinem Ort gespeichert"},
      {"apply: --each needs at least one IMAGE after the PROFILE",
       "apply: --each braucht mindestens ein IMAGE nach dem PROFILE"},
      {"apply: IMAGE PROFILE, or PROFILE --each IMAGE...",
       "apply: IMAGE PROFILE oder PROFILE --each IMAGE..."},
      {"%1: unknown command", "%1: unbekannter Befehl"},
      {" or '%1'", " oder '%1'"},
      {"%1: unknown command; did you mean %2?", "%1: unbekannter Befehl; meinten Sie %2?"},
      {"Try 'zarn-settings --help'.", "Siehe 'zarn-settings --help'."},
      {"%1: %2 needs a value", "%1: %2 braucht einen Wert"},
      {"%1: %2 takes no value", "%1: %2 nimmt keinen Wert"},
      {"%1: unknown option %2", "%1: unbekannte Option %2"},
      {"%1: wrong number of arguments", "%1: falsche Anzahl von Argumenten"},

      // --help
      {"description -> settings file; --install: into your own settings folder",
       "Beschreibung -> Einstellungsdatei; --install: in Ihren eigenen Einstellungsordner"},
      {"settings file -> description (stdout without OUT)",
       "Einstellungsdatei -> Beschreibung (Standardausgabe ohne OUT)"},
      {"every problem the editor would meet", "jedes Problem, auf das der Editor stoßen würde"},
      {"an image with the description's setup block",
       "ein Abbild mit dem Setup-Block der Beschreibung"},
      {"the setup block bytes that differ between images of one board, and what they are",
       "die Bytes des Setup-Blocks, in denen sich Abbilder eines Boards unterscheiden, und was "
       "sie sind"},
      {"every page and setting of the image, as the editor shows them",
       "jede Seite und Einstellung des Abbilds, wie der Editor sie zeigt"},
      {"the shown values of the named settings, one a line",
       "die angezeigten Werte der genannten Einstellungen, einer je Zeile"},
      {"set settings and save (in place without -o)",
       "Einstellungen setzen und speichern (an Ort und Stelle ohne -o)"},
      {"give settings the defaults the settings file names and save (in place without -o)",
       "Einstellungen auf die Vorgaben der Einstellungsdatei setzen und speichern (an Ort und "
       "Stelle ohne -o)"},
      {"no setting has a default it can take; nothing was written",
       "keine Einstellung hat eine Vorgabe, die sie annehmen kann; nichts wurde geschrieben"},
      {"export: give --changed-from or --changed-from-defaults, not both",
       "export: --changed-from oder --changed-from-defaults angeben, nicht beides"},
      {"the settings that differ between two images of one kind",
       "die Einstellungen, in denen sich zwei Abbilder einer Art unterscheiden"},
      {"write the image's 256-byte EEPROM copy to OUT",
       "die 256 Bytes große EEPROM-Kopie des Abbilds nach OUT schreiben"},
      {"put a 256-byte EEPROM file into the image and save (in place without -o)",
       "eine 256 Bytes große EEPROM-Datei in das Abbild legen und speichern (an Ort und Stelle "
       "ohne -o)"},
      {"every setting of the image by name and value, as a profile (stdout without -o)",
       "jede Einstellung des Abbilds mit Name und Wert, als Profil (Standardausgabe ohne -o)"},
      {"set a profile's settings by name and save (in place without -o)",
       "die Einstellungen eines Profils nach Namen setzen und speichern (an Ort und Stelle ohne "
       "-o)"},
      {"a flashrom layout and command that write only the erase blocks NEW changed",
       "ein flashrom-Layout und ein Befehl, die nur die Löschblöcke schreiben, die NEW geändert "
       "hat"},
      {"whether the settings written to the chip stuck after the board booted",
       "ob die in den Chip geschriebenen Einstellungen nach dem Start des Boards geblieben sind"},
      {"the image's size, SHA-256, setup block and settings file",
       "Größe, SHA-256, Setup-Block und Einstellungsdatei des Abbilds"},
      {"Write and check settings files, make images to try them with, and show, read,\n"
       "set and compare the settings of images.",
       "Einstellungsdateien schreiben und prüfen, Abbilder zum Ausprobieren erzeugen und\n"
       "die Einstellungen von Abbildern zeigen, lesen, setzen und vergleichen."},
      {"Commands:", "Befehle:"},
      {"Options:", "Optionen:"},
      {"look for <block id>.dat in DIR first, then in your own settings folder, the system's "
       "and the Settings folder beside the program",
       "<block id>.dat zuerst in DIR suchen, dann in Ihrem eigenen Einstellungsordner, dem des "
       "Systems und dem Ordner Settings neben dem Programm"},
      {"write to OUT (- or /dev/stdout: standard output)",
       "nach OUT schreiben (- oder /dev/stdout: Standardausgabe)"},
      {"JSON output (show, get, diff, check, learn, apply, export, compile, image, info, verify): "
       "one object with \"schema_version\": 1; apply --each writes one a line",
       "Ausgabe als JSON (show, get, diff, check, learn, apply, export, compile, image, info, "
       "verify): ein Objekt mit \"schema_version\": 1; apply --each schreibt eines je Zeile"},
      {"keep no IMAGE.orig: set, reset, apply and eeprom-inject saving over an image file keep "
       "its original beside it on their first save, unless told not to",
       "kein IMAGE.orig behalten: set, reset, apply und eeprom-inject behalten beim ersten "
       "Speichern über eine Abbilddatei deren Original daneben, außer mit dieser Option"},
      {"display this help and exit", "diese Hilfe anzeigen und beenden"},
      {"output version information and exit", "Versionsinformation ausgeben und beenden"},
      {"A file named - is standard input or standard output.\n"
       "Exit status: 0 done, 1 an error (or a problem found, or images that differ),\n"
       "2 wrong usage.\n"
       "\n"
       "From an edited image to the chip and back: save it (set, apply; the first\n"
       "save over a file keeps NAME.orig), flash-plan NAME.orig NAME, run the flashrom\n"
       "command it prints, start the board, read the chip back (flashrom -p PROGRAMMER\n"
       "-r READBACK), then verify NAME READBACK --base NAME.orig.",
       "Eine Datei namens - ist die Standardeingabe oder die Standardausgabe.\n"
       "Exit-Status: 0 erledigt, 1 ein Fehler (oder ein Problem gefunden, oder Abbilder\n"
       "unterscheiden sich), 2 falscher Aufruf.\n"
       "\n"
       "Von einem bearbeiteten Abbild zum Chip und zurück: speichern (set, apply; das\n"
       "erste Speichern über eine Datei behält NAME.orig), flash-plan NAME.orig NAME,\n"
       "den ausgegebenen flashrom-Befehl ausführen, das Board starten, den Chip\n"
       "zurücklesen (flashrom -p PROGRAMMER -r READBACK), dann verify NAME READBACK\n"
       "--base NAME.orig."},
      {"  --settings DIR: look for <block id>.dat in DIR first (then in your own settings\n"
       "  folder, the system's and the Settings folder beside the program)",
       "  --settings DIR: <block id>.dat zuerst in DIR suchen (dann in Ihrem eigenen\n"
       "  Einstellungsordner, dem des Systems und dem Ordner Settings beim Programm)"},
  };
  // The array converts to a span that takes its length from the array type, so an added entry
  // needs no count changed elsewhere. Each call gives the same storage, valid until the program
  // ends, which lets callers keep views of the texts without copying them. Nothing here compares
  // the placeholders of the two texts: a number the German leaves out drops that value from the
  // message, and a number above the values passed is printed literally by Fill. Line breaks inside
  // the texts are printed where they stand, as neither Translate nor Fill wraps lines.
  return kGerman;
}

}  // namespace zarn::cli
