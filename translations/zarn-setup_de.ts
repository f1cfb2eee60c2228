<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>ChangesPanel</name>
    <message>
        <source>Changes</source>
        <translation>Änderungen</translation>
    </message>
    <message>
        <source>Settings that differ from the file as loaded or last saved</source>
        <translation>Einstellungen, die von der Datei abweichen, wie sie geladen oder zuletzt gespeichert wurde</translation>
    </message>
    <message>
        <source>&amp;Revert</source>
        <translation>&amp;Zurücksetzen</translation>
    </message>
    <message>
        <source>Revert &amp;All</source>
        <translation>&amp;Alle zurücksetzen</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Schließen</translation>
    </message>
    <message>
        <source>Puts the selected settings back as loaded or last saved</source>
        <translation>Setzt die gewählten Einstellungen auf den geladenen oder zuletzt gespeicherten Stand zurück</translation>
    </message>
    <message>
        <source>Puts every changed setting back as loaded or last saved</source>
        <translation>Setzt jede geänderte Einstellung auf den geladenen oder zuletzt gespeicherten Stand zurück</translation>
    </message>
    <message>
        <source>%1 of them in the EEPROM place; the checksum byte is written afresh by every save</source>
        <translation>%1 davon im EEPROM-Bereich; das Prüfsummenbyte wird bei jedem Speichern neu geschrieben</translation>
    </message>
    <message>
        <source>No settings &amp;changed.</source>
        <translation>Keine Einstellungen &amp;geändert.</translation>
    </message>
    <message>
        <source>1 setting &amp;changed:</source>
        <translation>1 Einstellung &amp;geändert:</translation>
    </message>
    <message>
        <source>%1 settings &amp;changed:</source>
        <translation>%1 Einstellungen &amp;geändert:</translation>
    </message>
    <message>
        <source>Revert </source>
        <translation>Zurücksetzen: </translation>
    </message>
    <message>
        <source>Revert %1 settings</source>
        <translation>%1 Einstellungen zurücksetzen</translation>
    </message>
    <message>
        <source>Revert All</source>
        <translation>Alle zurücksetzen</translation>
    </message>
    <message>
        <source>The file as loaded or saved</source>
        <translation>Die Datei, wie geladen oder gespeichert</translation>
    </message>
    <message>
        <source>The settings&apos; defaults</source>
        <translation>Die Standardwerte der Einstellungen</translation>
    </message>
    <message>
        <source>C&amp;ompared with:</source>
        <translation>Verglichen &amp;mit:</translation>
    </message>
    <message>
        <source>No settings &amp;differ from their defaults.</source>
        <translation>Keine Einstellungen &amp;weichen von ihren Standardwerten ab.</translation>
    </message>
    <message>
        <source>1 setting &amp;differs from its default:</source>
        <translation>1 Einstellung &amp;weicht von ihrem Standardwert ab:</translation>
    </message>
    <message>
        <source>%1 settings &amp;differ from their defaults:</source>
        <translation>%1 Einstellungen &amp;weichen von ihren Standardwerten ab:</translation>
    </message>
    <message>
        <source>Settings that differ from their defaults</source>
        <translation>Einstellungen, die von ihren Standardwerten abweichen</translation>
    </message>
    <message>
        <source>&amp;Reset</source>
        <translation>Auf Standard &amp;zurücksetzen</translation>
    </message>
    <message>
        <source>Reset &amp;All</source>
        <translation>&amp;Alle auf Standard</translation>
    </message>
    <message>
        <source>Gives the selected settings their defaults</source>
        <translation>Gibt den gewählten Einstellungen ihre Standardwerte</translation>
    </message>
    <message>
        <source>Gives every setting listed its default</source>
        <translation>Gibt jeder aufgeführten Einstellung ihren Standardwert</translation>
    </message>
    <message>
        <source>Compared with</source>
        <translation>Verglichen mit</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>The standard Qt options (-platform, -display ...) are taken as well; after --,
every argument is a file name.

Settings files are looked for in these folders, and the first one that holds the file
is used (Help &gt; About lists them):
  DIR given with --settings
  $XDG_DATA_HOME/zarn-setup/Settings    your own; by default
                                        ~/.local/share/zarn-setup/Settings
  DATADIR/zarn-setup/Settings           for each DATADIR of $XDG_DATA_DIRS; by default
                                        /usr/local/share and /usr/share
  &lt;program folder&gt;/Settings             beside the program; installed, that is
                                        /usr/lib/zarn-setup/Settings
&apos;zarn-settings compile DESC.toml --install&apos; puts a new one into your own folder.

Files:
  ~/.config/zarn-setup/zarn-setup.conf  the recently opened images

Exit status: 0 when the window was closed, 1 when there is no display to open it on,
2 on wrong usage.
Settings files are written and checked with zarn-settings(1).
</source>
        <translation>Die üblichen Optionen von Qt (-platform, -display ...) werden ebenfalls
angenommen; nach -- ist jedes Argument ein Dateiname.

Einstellungsdateien werden in diesen Ordnern gesucht, und der erste, der die
Datei enthält, wird genommen (Hilfe &gt; Über Zarn Setup listet sie):
  DIR, angegeben mit --settings
  $XDG_DATA_HOME/zarn-setup/Settings    Ihr eigener; ohne die Variable
                                        ~/.local/share/zarn-setup/Settings
  DATADIR/zarn-setup/Settings           für jedes DATADIR von $XDG_DATA_DIRS;
                                        ohne sie /usr/local/share und /usr/share
  &lt;Ordner des Programms&gt;/Settings       neben dem Programm; installiert ist das
                                        /usr/lib/zarn-setup/Settings
&apos;zarn-settings compile DESC.toml --install&apos; legt eine neue in Ihren eigenen
Ordner.

Dateien:
  ~/.config/zarn-setup/zarn-setup.conf  die zuletzt geöffneten Abbilder

Exit-Status: 0, wenn das Fenster geschlossen wurde, 1, wenn es keine Anzeige
gibt, auf der es sich öffnen kann, 2 bei falschem Aufruf.
Einstellungsdateien werden mit zarn-settings(1) geschrieben und geprüft.
</translation>
    </message>
    <message>
        <source>look for settings files in DIR before the other folders</source>
        <translation>Einstellungsdateien zuerst in DIR suchen, dann in den anderen Ordnern</translation>
    </message>
    <message>
        <source>show and follow a settings description (zarn-settings(1))</source>
        <translation>eine Beschreibung der Einstellungen zeigen und ihr folgen (zarn-settings(1))</translation>
    </message>
    <message>
        <source>display this help and exit</source>
        <translation>diese Hilfe anzeigen und beenden</translation>
    </message>
    <message>
        <source>output version information and exit</source>
        <translation>Versionsinformation ausgeben und beenden</translation>
    </message>
    <message>
        <source>the image file to load at start</source>
        <translation>die Abbilddatei, die beim Start geladen wird</translation>
    </message>
    <message>
        <source>--settings %1: no such folder</source>
        <translation>--settings %1: kein solcher Ordner</translation>
    </message>
    <message>
        <source>--preview given twice</source>
        <translation>--preview zweimal angegeben</translation>
    </message>
    <message>
        <source>one image file at most, %1 given</source>
        <translation>höchstens eine Abbilddatei, %1 angegeben</translation>
    </message>
    <message>
        <source>%1: not a file</source>
        <translation>%1: keine Datei</translation>
    </message>
    <message>
        <source>%1: no such file</source>
        <translation>%1: keine solche Datei</translation>
    </message>
    <message>
        <source>%1 is a folder, not an image file</source>
        <translation>%1 ist ein Ordner, keine Abbilddatei</translation>
    </message>
    <message>
        <source>unknown option %1</source>
        <translation>unbekannte Option %1</translation>
    </message>
    <message>
        <source>--settings needs a folder</source>
        <translation>--settings braucht einen Ordner</translation>
    </message>
    <message>
        <source>--preview needs a description file</source>
        <translation>--preview braucht eine Beschreibungsdatei</translation>
    </message>
    <message>
        <source>Usage: zarn-setup [OPTION]... [IMAGE]</source>
        <translation>Aufruf: zarn-setup [OPTION]... [IMAGE]</translation>
    </message>
    <message>
        <source>Edit the settings stored inside a firmware (BIOS) image file.

The editor finds the image&apos;s checksummed setup block, reads the settings file named
after the block&apos;s id (eight lower-case hex digits and .dat), and shows the settings on
tabbed pages. Edits go into the image in memory; Save BIOS writes it back with the
block&apos;s checksum fixed, replacing the file atomically.

With IMAGE, the editor starts with that file loaded, as File &gt; Load BIOS loads it.
A name with no file behind it loads nothing and becomes the file Save BIOS writes.

With --preview DESC.toml, the editor shows the pages of a settings description as
compiled in memory, on IMAGE or on the image the description&apos;s [image] table makes,
and builds them again each time the file is saved, on the same page and with the focus
where it was. A bar above the pages lists the description&apos;s mistakes and the check&apos;s
warnings as FILE:LINE:COLUMN: lines; a click on one shows its control. The preview
writes neither the Settings folder nor the image (Save BIOS As writes the image in
memory where you name), and the description only when Tools &gt; Learn from Images
adds a setting to it.</source>
        <translation>Die Einstellungen bearbeiten, die in einer Firmware-(BIOS-)Abbilddatei
gespeichert sind.

Der Editor findet den Setup-Block des Abbilds mit seiner Prüfsumme, liest die
Einstellungsdatei, die nach der ID des Blocks benannt ist (acht hexadezimale
Ziffern in Kleinbuchstaben und .dat), und zeigt die Einstellungen auf Seiten mit
Reitern. Änderungen gehen in das Abbild im Speicher; BIOS speichern schreibt es
mit berichtigter Prüfsumme des Blocks zurück und ersetzt die Datei in einem
Schritt.

Mit IMAGE startet der Editor mit dieser Datei geladen, wie Datei &gt; BIOS laden
sie lädt. Ein Name, hinter dem keine Datei steht, lädt nichts und wird die
Datei, die BIOS speichern schreibt.

Mit --preview DESC.toml zeigt der Editor die Seiten einer Beschreibung der
Einstellungen, im Speicher übersetzt, auf IMAGE oder auf dem Abbild, das die
Tabelle [image] der Beschreibung macht, und baut sie jedes Mal neu auf, wenn die
Datei gespeichert wird, auf derselben Seite und mit dem Fokus, wo er war. Eine
Leiste über den Seiten listet die Fehler der Beschreibung und die Warnungen der
Prüfung als Zeilen DATEI:ZEILE:SPALTE:; ein Klick auf eine zeigt ihr
Steuerelement. Die Vorschau schreibt weder den Ordner Settings noch das Abbild
(BIOS speichern unter schreibt das Abbild im Speicher, wohin Sie es angeben),
und die Beschreibung nur, wenn Extras &gt; Aus Abbildern lernen ihr eine
Einstellung hinzufügt.</translation>
    </message>
</context>
<context>
    <name>ComparePanel</name>
    <message>
        <source>Compare With</source>
        <translation>Vergleichen mit</translation>
    </message>
    <message>
        <source>Differences</source>
        <translation>Unterschiede</translation>
    </message>
    <message>
        <source>Settings whose values differ between this image and the other</source>
        <translation>Einstellungen, deren Werte sich zwischen diesem und dem anderen Abbild unterscheiden</translation>
    </message>
    <message>
        <source>&amp;Take Selected</source>
        <translation>Auswahl &amp;übernehmen</translation>
    </message>
    <message>
        <source>Gives the selected settings the other image&apos;s values</source>
        <translation>Gibt den ausgewählten Einstellungen die Werte des anderen Abbilds</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Schließen</translation>
    </message>
    <message>
        <source>Compare With…</source>
        <translation>Vergleichen mit…</translation>
    </message>
    <message>
        <source>BIOS Files|*.bin;*.rom|All Files|*.*</source>
        <translation>BIOS-Dateien|*.bin;*.rom|Alle Dateien|*.*</translation>
    </message>
    <message>
        <source>Could not read %1</source>
        <translation>%1 konnte nicht gelesen werden</translation>
    </message>
    <message>
        <source>Unsupported BIOS file</source>
        <translation>Nicht unterstützte BIOS-Datei</translation>
    </message>
    <message>
        <source>Cannot compare with %1</source>
        <translation>Vergleich mit %1 nicht möglich</translation>
    </message>
    <message>
        <source>This image holds setup block 0x%1, %2 holds 0x%3: %4.</source>
        <translation>Dieses Abbild enthält den Setup-Block 0x%1, %2 enthält 0x%3: %4.</translation>
    </message>
    <message>
        <source>Compare With %1</source>
        <translation>Vergleichen mit %1</translation>
    </message>
    <message>
        <source>No image to compare with.</source>
        <translation>Kein Abbild zum Vergleichen.</translation>
    </message>
    <message>
        <source>%1 of them in the EEPROM place; the checksum byte is not counted</source>
        <translation>%1 davon im EEPROM-Bereich; das Prüfsummenbyte wird nicht mitgezählt</translation>
    </message>
    <message>
        <source>No settings &amp;differ from %1.</source>
        <translation>Keine Einstellungen &amp;unterscheiden sich von %1.</translation>
    </message>
    <message>
        <source>1 setting &amp;differs from %1 (this → that):</source>
        <translation>1 Einstellung &amp;unterscheidet sich von %1 (dies → das):</translation>
    </message>
    <message>
        <source>%1 settings &amp;differ from %2 (this → that):</source>
        <translation>%1 Einstellungen &amp;unterscheiden sich von %2 (dies → das):</translation>
    </message>
    <message>
        <source>Take %1</source>
        <translation>%1 übernehmen</translation>
    </message>
    <message>
        <source>Take %1 settings</source>
        <translation>%1 Einstellungen übernehmen</translation>
    </message>
    <message>
        <source>Not changed: %1</source>
        <translation>Nicht geändert: %1</translation>
    </message>
</context>
<context>
    <name>DefaultsCommands</name>
    <message>
        <source>Reset to &amp;Defaults</source>
        <translation>Auf &amp;Standardwerte zurücksetzen</translation>
    </message>
    <message>
        <source>&amp;All Settings</source>
        <translation>&amp;Alle Einstellungen</translation>
    </message>
    <message>
        <source>The &amp;Page&apos;s Settings</source>
        <translation>Die Einstellungen der &amp;Seite</translation>
    </message>
    <message>
        <source>Reset All to Defaults</source>
        <translation>Alle auf Standardwerte zurücksetzen</translation>
    </message>
    <message>
        <source>Reset %1 to Defaults</source>
        <translation>%1 auf Standardwerte zurücksetzen</translation>
    </message>
    <message>
        <source>Reset %1 to Default</source>
        <translation>%1 auf Standardwert zurücksetzen</translation>
    </message>
    <message>
        <source>Reset to De&amp;fault</source>
        <translation>Auf Standard&amp;wert zurücksetzen</translation>
    </message>
    <message>
        <source>Reset %1 settings to Defaults</source>
        <translation>%1 Einstellungen auf Standardwerte zurücksetzen</translation>
    </message>
</context>
<context>
    <name>EditController</name>
    <message>
        <source>Undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Wiederholen</translation>
    </message>
    <message>
        <source>Undo </source>
        <translation>Rückgängig: </translation>
    </message>
    <message>
        <source>Redo </source>
        <translation>Wiederholen: </translation>
    </message>
</context>
<context>
    <name>FindBox</name>
    <message>
        <source>Find a setting</source>
        <translation>Einstellung suchen</translation>
    </message>
    <message>
        <source>Matching settings</source>
        <translation>Passende Einstellungen</translation>
    </message>
    <message>
        <source>No setting matches</source>
        <translation>Keine Einstellung passt</translation>
    </message>
</context>
<context>
    <name>HelpMenu</name>
    <message>
        <source>&lt;p&gt;In use now:&lt;br&gt;&lt;nobr&gt;&lt;b&gt;%1&lt;/b&gt;&lt;/nobr&gt;&lt;/p&gt;</source>
        <translation>&lt;p&gt;Jetzt verwendet:&lt;br&gt;&lt;nobr&gt;&lt;b&gt;%1&lt;/b&gt;&lt;/nobr&gt;&lt;/p&gt;</translation>
    </message>
    <message>
        <source>&lt;p&gt;Zarn Setup edits the settings stored inside a firmware (BIOS) image file. It finds the image&apos;s setup block, shows its settings on the pages that the settings file for that kind of block lays out, and saves the image with the block&apos;s checksum fixed.&lt;/p&gt;&lt;p&gt;Settings files (&lt;i&gt;block id&lt;/i&gt;.dat) are looked for in these folders, and the first that holds the file is used:&lt;br&gt;%1&lt;/p&gt;%2&lt;p&gt;Version %3. Settings files are written and checked with &lt;tt&gt;zarn-settings&lt;/tt&gt;; &lt;tt&gt;zarn-settings compile DESC.toml --install&lt;/tt&gt; puts one into your own folder.&lt;/p&gt;</source>
        <translation>&lt;p&gt;Zarn Setup bearbeitet die Einstellungen, die in einer Firmware-Abbilddatei (BIOS) gespeichert sind. Es findet den Setup-Block des Abbilds, zeigt dessen Einstellungen auf den Seiten, die die Einstellungsdatei für diese Art Block vorgibt, und speichert das Abbild mit berichtigter Prüfsumme des Blocks.&lt;/p&gt;&lt;p&gt;Einstellungsdateien (&lt;i&gt;Block-ID&lt;/i&gt;.dat) werden in diesen Ordnern gesucht; der erste, der die Datei enthält, wird verwendet:&lt;br&gt;%1&lt;/p&gt;%2&lt;p&gt;Version %3. Einstellungsdateien werden mit &lt;tt&gt;zarn-settings&lt;/tt&gt; geschrieben und geprüft; &lt;tt&gt;zarn-settings compile DESC.toml --install&lt;/tt&gt; legt eine in Ihren eigenen Ordner.&lt;/p&gt;</translation>
    </message>
</context>
<context>
    <name>LearnDialog</name>
    <message>
        <source>the setup block&apos;s %1</source>
        <translation>%1 des Setup-Blocks</translation>
    </message>
    <message>
        <source>a number, %1 bytes at %2</source>
        <translation>eine Zahl, %1 Bytes bei %2</translation>
    </message>
    <message>
        <source>a text, %1 bytes at %2</source>
        <translation>ein Text, %1 Bytes bei %2</translation>
    </message>
    <message>
        <source>raw bytes</source>
        <translation>rohe Bytes</translation>
    </message>
    <message>
        <source>new, over part of %1</source>
        <translation>neu, über einem Teil von %1</translation>
    </message>
    <message>
        <source>new</source>
        <translation>neu</translation>
    </message>
    <message>
        <source>BIOS Files (*.bin *.rom)</source>
        <translation>BIOS-Dateien (*.bin *.rom)</translation>
    </message>
    <message>
        <source>All Files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Add a Series to the Description</source>
        <translation>Eine Reihe zur Beschreibung hinzufügen</translation>
    </message>
    <message>
        <source>Add to the Description</source>
        <translation>Zur Beschreibung hinzufügen</translation>
    </message>
    <message>
        <source>Page</source>
        <translation>Seite</translation>
    </message>
    <message>
        <source>One of the description&apos;s pages, or a new page&apos;s caption</source>
        <translation>Eine Seite der Beschreibung oder die Beschriftung einer neuen Seite</translation>
    </message>
    <message>
        <source>Setting %n</source>
        <translation>Einstellung %n</translation>
    </message>
    <message>
        <source>Labels</source>
        <translation>Beschriftungen</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Beschriftung</translation>
    </message>
    <message>
        <source>&amp;Page:</source>
        <translation>&amp;Seite:</translation>
    </message>
    <message>
        <source>&amp;Label:</source>
        <translation>&amp;Beschriftung:</translation>
    </message>
    <message>
        <source>Choices</source>
        <translation>Auswahlmöglichkeiten</translation>
    </message>
    <message>
        <source>The list&apos;s texts in index order, one a line</source>
        <translation>Die Texte der Liste in der Reihenfolge ihrer Indizes, einer pro Zeile</translation>
    </message>
    <message>
        <source>&amp;Choices, one a line:</source>
        <translation>&amp;Auswahl, eine pro Zeile:</translation>
    </message>
    <message>
        <source>&amp;Add</source>
        <translation>&amp;Hinzufügen</translation>
    </message>
    <message>
        <source>Learn from Images</source>
        <translation>Aus Abbildern lernen</translation>
    </message>
    <message>
        <source>Bytes that differ</source>
        <translation>Abweichende Bytes</translation>
    </message>
    <message>
        <source>Each run of setup block bytes that differs between the images, and what it most likely is</source>
        <translation>Jede Folge von Bytes des Setup-Blocks, die sich zwischen den Abbildern unterscheidet, und was sie am wahrscheinlichsten ist</translation>
    </message>
    <message>
        <source>Offset</source>
        <translation>Offset</translation>
    </message>
    <message>
        <source>Base → changed</source>
        <translation>Basis → geändert</translation>
    </message>
    <message>
        <source>Kind</source>
        <translation>Art</translation>
    </message>
    <message>
        <source>Setting</source>
        <translation>Einstellung</translation>
    </message>
    <message>
        <source>&amp;Bytes that differ:</source>
        <translation>Abweichende &amp;Bytes:</translation>
    </message>
    <message>
        <source>&amp;Images…</source>
        <translation>Abbil&amp;der…</translation>
    </message>
    <message>
        <source>Chooses the base image and the changed images again</source>
        <translation>Wählt das Basisabbild und die geänderten Abbilder neu</translation>
    </message>
    <message>
        <source>&amp;Add to Description…</source>
        <translation>Zur Beschreibung &amp;hinzufügen…</translation>
    </message>
    <message>
        <source>Adds the selected new setting to the description</source>
        <translation>Fügt die gewählte neue Einstellung der Beschreibung hinzu</translation>
    </message>
    <message>
        <source>Add as a &amp;Series…</source>
        <translation>Als &amp;Reihe hinzufügen…</translation>
    </message>
    <message>
        <source>Adds one new setting per changed image to the description, in one write</source>
        <translation>Fügt der Beschreibung eine neue Einstellung je geändertem Abbild hinzu, in einem Schreibvorgang</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>S&amp;chließen</translation>
    </message>
    <message>
        <source>The Base Image</source>
        <translation>Das Basisabbild</translation>
    </message>
    <message>
        <source>The Changed Images (each with one setting changed)</source>
        <translation>Die geänderten Abbilder (in jedem eine Einstellung geändert)</translation>
    </message>
    <message>
        <source>%1 cannot be read.</source>
        <translation>%1 kann nicht gelesen werden.</translation>
    </message>
    <message>
        <source>%1 is no image to learn from.</source>
        <translation>Aus %1 kann nicht gelernt werden.</translation>
    </message>
    <message>
        <source>Unsupported BIOS file: no setup block with a good checksum</source>
        <translation>Nicht unterstützte BIOS-Datei: kein Setup-Block mit gültiger Prüfsumme</translation>
    </message>
    <message>
        <source>The images are of two boards.</source>
        <translation>Die Abbilder stammen von zwei Boards.</translation>
    </message>
    <message>
        <source>%1 holds setup block %2, %3 holds %4.</source>
        <translation>%1 enthält den Setup-Block %2, %3 enthält %4.</translation>
    </message>
    <message>
        <source>The images are of two firmwares.</source>
        <translation>Die Abbilder stammen von zwei Firmwares.</translation>
    </message>
    <message>
        <source>%1 holds its setup block at image offset %2, %3 at %4.</source>
        <translation>%1 enthält seinen Setup-Block bei Abbild-Offset %2, %3 bei %4.</translation>
    </message>
    <message>
        <source>%1: setup block %2 at image offset %3, %4 bytes checksummed</source>
        <translation>%1: Setup-Block %2 bei Abbild-Offset %3, %4 Bytes mit Prüfsumme</translation>
    </message>
    <message>
        <source>The first %1 runs are listed; %2 more differ.</source>
        <translation>Die ersten %1 Folgen sind aufgeführt; %2 weitere weichen ab.</translation>
    </message>
    <message>
        <source>%1 cannot be read; nothing was added.</source>
        <translation>%1 kann nicht gelesen werden; nichts wurde hinzugefügt.</translation>
    </message>
    <message>
        <source>Add to Description</source>
        <translation>Zur Beschreibung hinzufügen</translation>
    </message>
    <message>
        <source>Nothing was added to %1.</source>
        <translation>Zu %1 wurde nichts hinzugefügt.</translation>
    </message>
    <message>
        <source>%1 was changed by another program meanwhile; nothing was added.</source>
        <translation>%1 wurde inzwischen von einem anderen Programm geändert; nichts wurde hinzugefügt.</translation>
    </message>
    <message>
        <source>%1 was not written; nothing was added.</source>
        <translation>%1 wurde nicht geschrieben; nichts wurde hinzugefügt.</translation>
    </message>
    <message>
        <source>%1: setup block bytes that differ: %2, in runs: %3; bytes outside it: %4</source>
        <translation>%1: abweichende Bytes des Setup-Blocks: %2, in Folgen: %3; Bytes außerhalb: %4</translation>
    </message>
    <message>
        <source>%n stands for the setting&apos;s number in the series, %f for its image&apos;s name</source>
        <translation>%n steht für die Nummer der Einstellung in der Reihe, %f für den Namen ihres Abbilds</translation>
    </message>
    <message>
        <source>&amp;Labels (%n numbers them, %f names the image):</source>
        <translation>&amp;Beschriftungen (%n nummeriert sie, %f nennt das Abbild):</translation>
    </message>
    <message>
        <source>%1: no setting differs from the base image</source>
        <translation>%1: keine Einstellung weicht vom Basisabbild ab</translation>
    </message>
    <message>
        <source>%1: only settings described already differ (%2)</source>
        <translation>%1: nur schon beschriebene Einstellungen weichen ab (%2)</translation>
    </message>
    <message>
        <source>%1: %2 new settings differ, not one</source>
        <translation>%1: %2 neue Einstellungen weichen ab, nicht eine</translation>
    </message>
    <message>
        <source>The images make no series: each must change one new setting.</source>
        <translation>Die Abbilder ergeben keine Reihe: jedes muss eine neue Einstellung ändern.</translation>
    </message>
    <message>
        <source>The base image&apos;s value is its &amp;default</source>
        <translation>Der Wert des Basisabbilds ist ihr &amp;Standardwert</translation>
    </message>
</context>
<context>
    <name>MessageDetails</name>
    <message>
        <source>No setup block: the tag &quot;$S$e$t$u$p$*&quot; is at no 16-byte boundary of the first 4 MiB.</source>
        <translation>Kein Setup-Block: Die Kennung „$S$e$t$u$p$*“ steht an keiner 16-Byte-Grenze der ersten 4 MiB.</translation>
    </message>
    <message>
        <source> and %1 more</source>
        <translation> und %1 weiteren</translation>
    </message>
    <message>
        <source>The setup block tag is at %1, but no tagged block has a checksum that holds (or a length inside the image): the file is damaged or of another kind.</source>
        <translation>Die Kennung des Setup-Blocks steht bei %1, aber kein gekennzeichneter Block hat eine stimmige Prüfsumme (oder eine Länge innerhalb des Abbilds): Die Datei ist beschädigt oder von anderer Art.</translation>
    </message>
    <message>
        <source>&lt;p&gt;The setup block&apos;s id is %1.</source>
        <translation>&lt;p&gt;Die ID des Setup-Blocks ist %1.</translation>
    </message>
    <message>
        <source> Its settings file cannot be read (%1):&lt;/p&gt;&lt;p&gt;%2&lt;/p&gt;</source>
        <translation> Seine Einstellungsdatei kann nicht gelesen werden (%1):&lt;/p&gt;&lt;p&gt;%2&lt;/p&gt;</translation>
    </message>
    <message>
        <source> No settings file %1 was found; looked for:&lt;/p&gt;&lt;p&gt;%2&lt;/p&gt;</source>
        <translation> Keine Einstellungsdatei %1 gefunden; gesucht wurde:&lt;/p&gt;&lt;p&gt;%2&lt;/p&gt;</translation>
    </message>
    <message>
        <source>&lt;p&gt;To edit images of this block, write a description of its settings and compile it into your own folder:&lt;br&gt;&lt;nobr&gt;&lt;tt&gt;zarn-settings compile DESC.toml --install&lt;/tt&gt;&lt;/nobr&gt;</source>
        <translation>&lt;p&gt;Um Abbilder dieses Blocks zu bearbeiten, schreiben Sie eine Beschreibung seiner Einstellungen und übersetzen Sie sie in Ihren eigenen Ordner:&lt;br&gt;&lt;nobr&gt;&lt;tt&gt;zarn-settings compile DESC.toml --install&lt;/tt&gt;&lt;/nobr&gt;</translation>
    </message>
    <message>
        <source>&lt;br&gt;or put &lt;tt&gt;%1&lt;/tt&gt; into&lt;br&gt;%2</source>
        <translation>&lt;br&gt;oder legen Sie &lt;tt&gt;%1&lt;/tt&gt; in&lt;br&gt;%2</translation>
    </message>
    <message>
        <source>. Then load the image again.&lt;/p&gt;</source>
        <translation>. Laden Sie das Abbild danach erneut.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>%1: %2, at offset %3.</source>
        <translation>%1: %2, bei Offset %3.</translation>
    </message>
</context>
<context>
    <name>PageBuilder</name>
    <message>
        <source>. No choices.</source>
        <translation>. Keine Auswahl.</translation>
    </message>
    <message>
        <source>. Choices: %1.</source>
        <translation>. Auswahl: %1.</translation>
    </message>
</context>
<context>
    <name>PageTabs</name>
    <message>
        <source>Pages</source>
        <translation>Seiten</translation>
    </message>
</context>
<context>
    <name>Preview</name>
    <message>
        <source>Description</source>
        <translation>Beschreibung</translation>
    </message>
    <message>
        <source>Mistakes in the description</source>
        <translation>Fehler in der Beschreibung</translation>
    </message>
    <message>
        <source>%1: %2 more, not shown here; zarn-settings compile lists them all</source>
        <translation>%1: %2 weitere, hier nicht gezeigt; zarn-settings compile listet alle auf</translation>
    </message>
    <message>
        <source>%1: give an image to show the pages on: zarn-setup --preview %1 IMAGE</source>
        <translation>%1: Geben Sie ein Abbild an, auf dem die Seiten gezeigt werden: zarn-setup --preview %1 ABBILD</translation>
    </message>
    <message>
        <source>%1: larger than 64 MiB</source>
        <translation>%1: größer als 64 MiB</translation>
    </message>
    <message>
        <source>%1: cannot be read: %2</source>
        <translation>%1: kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>%1: the pages are those of the last version without mistakes</source>
        <translation>%1: Die Seiten sind die der letzten fehlerfreien Fassung</translation>
    </message>
    <message>
        <source>preview of %1</source>
        <translation>Vorschau von %1</translation>
    </message>
    <message>
        <source>%1 now makes another image, and the edits made here cannot be kept on it: %2. Drop the edits and show the new image?</source>
        <translation>%1 ergibt jetzt ein anderes Abbild, auf dem die hier gemachten Änderungen nicht bleiben können: %2. Änderungen verwerfen und das neue Abbild zeigen?</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>%1: its changes were not taken, so that the edits made here stay (the image it makes now cannot keep them: %2); save it again to be asked again</source>
        <translation>%1: Seine Änderungen wurden nicht übernommen, damit die hier gemachten Änderungen bleiben (das Abbild, das es jetzt ergibt, kann sie nicht behalten: %2); speichern Sie es erneut, um wieder gefragt zu werden</translation>
    </message>
    <message>
        <source>%1: Unsupported BIOS file: %2</source>
        <translation>%1: Nicht unterstützte BIOS-Datei: %2</translation>
    </message>
    <message>
        <source>%1: no mistakes; %2 %3, %4 %5</source>
        <translation>%1: keine Fehler; %2 %3, %4 %5</translation>
    </message>
    <message>
        <source>page</source>
        <translation>Seite</translation>
    </message>
    <message>
        <source>pages</source>
        <translation>Seiten</translation>
    </message>
    <message>
        <source>control</source>
        <translation>Steuerelement</translation>
    </message>
    <message>
        <source>controls</source>
        <translation>Steuerelemente</translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation>E&amp;xtras</translation>
    </message>
    <message>
        <source>Learn from Images…</source>
        <translation>Aus Abbildern lernen…</translation>
    </message>
</context>
<context>
    <name>ProfileCommands</name>
    <message>
        <source>The profile cannot be applied: %1; nothing would change.</source>
        <translation>Das Profil kann nicht angewendet werden: %1; nichts würde sich ändern.</translation>
    </message>
    <message>
        <source>The image holds these values already; nothing would change.</source>
        <translation>Das Abbild enthält diese Werte bereits; nichts würde sich ändern.</translation>
    </message>
    <message>
        <source>Every setting of the profile can be applied.</source>
        <translation>Jede Einstellung des Profils kann angewendet werden.</translation>
    </message>
    <message>
        <source>%1 of the profile&apos;s %2 settings cannot be applied (see below); Apply sets the others.</source>
        <translation>%1 der %2 Einstellungen des Profils können nicht angewendet werden (siehe unten); Anwenden setzt die übrigen.</translation>
    </message>
    <message>
        <source>Exported %1 to %2</source>
        <translation>%1 nach %2 exportiert</translation>
    </message>
    <message>
        <source>1 setting</source>
        <translation>1 Einstellung</translation>
    </message>
    <message>
        <source>%1 settings</source>
        <translation>%1 Einstellungen</translation>
    </message>
    <message>
        <source>Applied %1: %2 set</source>
        <translation>%1 angewendet: %2 gesetzt</translation>
    </message>
    <message>
        <source>, %1 not applied</source>
        <translation>, %1 nicht angewendet</translation>
    </message>
    <message>
        <source>; Undo takes it back, Save BIOS writes it</source>
        <translation>; Rückgängig nimmt es zurück, BIOS speichern schreibt es</translation>
    </message>
    <message>
        <source>Export Settings…</source>
        <translation>Einstellungen exportieren…</translation>
    </message>
    <message>
        <source>Apply Settings…</source>
        <translation>Einstellungen anwenden…</translation>
    </message>
    <message>
        <source>Settings Profiles|*.toml|All Files|*.*</source>
        <translation>Einstellungsprofile|*.toml|Alle Dateien|*.*</translation>
    </message>
    <message>
        <source>Export Settings</source>
        <translation>Einstellungen exportieren</translation>
    </message>
    <message>
        <source>Apply Settings</source>
        <translation>Einstellungen anwenden</translation>
    </message>
    <message>
        <source>Could not save settings profile</source>
        <translation>Einstellungsprofil konnte nicht gespeichert werden</translation>
    </message>
    <message>
        <source>Could not save settings profile

%1</source>
        <translation>Einstellungsprofil konnte nicht gespeichert werden

%1</translation>
    </message>
    <message>
        <source>Could not read settings profile

%1</source>
        <translation>Einstellungsprofil konnte nicht gelesen werden

%1</translation>
    </message>
    <message>
        <source>, line %1</source>
        <translation>, Zeile %1</translation>
    </message>
    <message>
        <source>, column %1</source>
        <translation>, Spalte %1</translation>
    </message>
    <message>
        <source>Not a settings profile

%1: %2</source>
        <translation>Kein Einstellungsprofil

%1: %2</translation>
    </message>
    <message>
        <source>Settings of the file</source>
        <translation>Einstellungen der Datei</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Anwenden</translation>
    </message>
</context>
<context>
    <name>RecentFiles</name>
    <message>
        <source>Clear Recent</source>
        <translation>Liste leeren</translation>
    </message>
</context>
<context>
    <name>StatusBar</name>
    <message>
        <source>Modified</source>
        <translation>Geändert</translation>
    </message>
    <message>
        <source>New file: %1: Save BIOS will create it</source>
        <translation>Neue Datei: %1: BIOS speichern legt sie an</translation>
    </message>
    <message>
        <source>Saved to %1</source>
        <translation>Gespeichert in %1</translation>
    </message>
    <message>
        <source>%1U+%2 cannot be stored: a text field holds only Windows-1252 characters</source>
        <translation>%1U+%2 kann nicht gespeichert werden: Ein Textfeld fasst nur Zeichen aus Windows-1252</translation>
    </message>
    <message>
        <source>%1 holds at most %2</source>
        <translation>%1 fasst höchstens %2</translation>
    </message>
    <message>
        <source>This field</source>
        <translation>Dieses Feld</translation>
    </message>
    <message>
        <source>1 character</source>
        <translation>1 Zeichen</translation>
    </message>
    <message>
        <source>%1 characters</source>
        <translation>%1 Zeichen</translation>
    </message>
    <message>
        <source>1 setting holds a value with no choice or a text without its NUL</source>
        <translation>1 Einstellung enthält einen Wert ohne Auswahl oder einen Text ohne abschließendes NUL</translation>
    </message>
    <message>
        <source>%1 settings hold a value with no choice or a text without its NUL</source>
        <translation>%1 Einstellungen enthalten einen Wert ohne Auswahl oder einen Text ohne abschließendes NUL</translation>
    </message>
    <message>
        <source>and %1 more (zarn-settings check lists them all)</source>
        <translation>und %1 weitere (zarn-settings check listet alle auf)</translation>
    </message>
    <message>
        <source>Already so in the image:
</source>
        <translation>So bereits im Abbild:
</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>EEProm</source>
        <translation>EEProm</translation>
    </message>
    <message>
        <source>Load BIOS</source>
        <translation>BIOS laden</translation>
    </message>
    <message>
        <source>Save BIOS</source>
        <translation>BIOS speichern</translation>
    </message>
    <message>
        <source>Save BIOS As</source>
        <translation>BIOS speichern unter</translation>
    </message>
    <message>
        <source>Inject EEProm</source>
        <translation>EEProm einfügen</translation>
    </message>
    <message>
        <source>Extract EEprom</source>
        <translation>EEprom auslesen</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>Find…</source>
        <translation>Suchen…</translation>
    </message>
    <message>
        <source>Changes…</source>
        <translation>Änderungen…</translation>
    </message>
    <message>
        <source>Not changed: %1</source>
        <translation>Nicht geändert: %1</translation>
    </message>
    <message>
        <source>%1 was not written: %2.</source>
        <translation>%1 wurde nicht geschrieben: %2.</translation>
    </message>
    <message>
        <source>Image Information</source>
        <translation>Abbild-Informationen</translation>
    </message>
    <message>
        <source>Keep a Backup of the Original</source>
        <translation>Sicherung des Originals behalten</translation>
    </message>
    <message>
        <source>; the original is kept as %1</source>
        <translation>; das Original bleibt als %1 erhalten</translation>
    </message>
    <message>
        <source>; %1 was there already and is left as it was</source>
        <translation>; %1 war schon vorhanden und bleibt unverändert</translation>
    </message>
    <message>
        <source>Image information</source>
        <translation>Abbild-Informationen</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>The file was left as it was: %1.</source>
        <translation>Die Datei blieb unverändert: %1.</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>EE&amp;Prom</source>
        <translation>EE&amp;Prom</translation>
    </message>
    <message>
        <source>BIOS Files|*.bin;*.rom|All Files|*.*</source>
        <translation>BIOS-Dateien|*.bin;*.rom|Alle Dateien|*.*</translation>
    </message>
    <message>
        <source>EEProm Files|*.bin|All Files|*.*</source>
        <translation>EEProm-Dateien|*.bin|Alle Dateien|*.*</translation>
    </message>
    <message>
        <source>EEProm|*.bin|All Files|*.*</source>
        <translation>EEProm|*.bin|Alle Dateien|*.*</translation>
    </message>
    <message>
        <source>Write Plan…</source>
        <translation>Schreibplan…</translation>
    </message>
    <message>
        <source>BIOS Files|*.bin;*.rom;*.orig|All Files|*.*</source>
        <translation>BIOS-Dateien|*.bin;*.rom;*.orig|Alle Dateien|*.*</translation>
    </message>
    <message>
        <source>The Original Image on the Chip</source>
        <translation>Das Originalabbild auf dem Chip</translation>
    </message>
    <message>
        <source>Open Recent</source>
        <translation>Zuletzt geöffnet</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>Keyboard Shortcuts</source>
        <translation>Tastenkürzel</translation>
    </message>
    <message>
        <source>About Zarn Setup</source>
        <translation>Über Zarn Setup</translation>
    </message>
    <message>
        <source>To begin, open a BIOS image with File ▸ Load BIOS (%1), or drop one here.</source>
        <translation>Öffnen Sie zu Beginn ein BIOS-Abbild mit Datei ▸ BIOS laden (%1), oder ziehen Sie eines hierher.</translation>
    </message>
    <message>
        <source>The flashrom command that writes only the erase blocks changed since the original</source>
        <translation>Der flashrom-Befehl, der nur die seit dem Original geänderten Löschblöcke schreibt</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>Überschreiben</translation>
    </message>
    <message>
        <source>Drop Edits</source>
        <translation>Änderungen verwerfen</translation>
    </message>
    <message>
        <source>Keep Edits</source>
        <translation>Änderungen behalten</translation>
    </message>
    <message>
        <source>Save the image first</source>
        <translation>Speichern Sie zuerst das Abbild</translation>
    </message>
    <message>
        <source>Write Plan</source>
        <translation>Schreibplan</translation>
    </message>
    <message>
        <source>A write plan compares the saved image with the original on the chip.</source>
        <translation>Ein Schreibplan vergleicht das gespeicherte Abbild mit dem Original auf dem Chip.</translation>
    </message>
    <message>
        <source>The plan is of the file as last saved: the edits made since are not in it.</source>
        <translation>Der Plan gilt für die Datei, wie sie zuletzt gespeichert wurde: Die seitdem gemachten Änderungen sind nicht darin.</translation>
    </message>
    <message>
        <source>%1 was changed by another program since it was opened</source>
        <translation>%1 wurde seit dem Öffnen von einem anderen Programm geändert</translation>
    </message>
    <message>
        <source>%1 was changed by another program since it was opened. Overwrite it with the image as edited here?</source>
        <translation>%1 wurde seit dem Öffnen von einem anderen Programm geändert. Mit dem hier bearbeiteten Abbild überschreiben?</translation>
    </message>
    <message>
        <source>Could not save BIOS file</source>
        <translation>BIOS-Datei konnte nicht gespeichert werden</translation>
    </message>
    <message>
        <source>the image</source>
        <translation>das Abbild</translation>
    </message>
    <message>
        <source>Save the changes to %1?</source>
        <translation>Änderungen an %1 speichern?</translation>
    </message>
    <message>
        <source>%1 was left as it was: %2.</source>
        <translation>%1 blieb unverändert: %2.</translation>
    </message>
    <message>
        <source>Zarn Setup %1</source>
        <translation>Zarn Setup %1</translation>
    </message>
    <message>
        <source>Find a setting</source>
        <translation>Einstellung suchen</translation>
    </message>
    <message>
        <source>Open the first menu</source>
        <translation>Das erste Menü öffnen</translation>
    </message>
    <message>
        <source>Next page</source>
        <translation>Nächste Seite</translation>
    </message>
    <message>
        <source>Previous page</source>
        <translation>Vorige Seite</translation>
    </message>
    <message>
        <source>EEProm wrong size</source>
        <translation>EEProm hat die falsche Größe</translation>
    </message>
    <message>
        <source>An EEPROM file holds exactly 256 bytes; %1 holds more.</source>
        <translation>Eine EEPROM-Datei enthält genau 256 Bytes; %1 enthält mehr.</translation>
    </message>
    <message>
        <source>An EEPROM file holds exactly 256 bytes; %1 holds %2.</source>
        <translation>Eine EEPROM-Datei enthält genau 256 Bytes; %1 enthält %2.</translation>
    </message>
    <message>
        <source>EEProm does not fit this BIOS file</source>
        <translation>EEProm passt nicht zu dieser BIOS-Datei</translation>
    </message>
    <message>
        <source>Could not save EEProm file</source>
        <translation>EEProm-Datei konnte nicht gespeichert werden</translation>
    </message>
    <message>
        <source>This BIOS file holds no EEPROM place the settings file names.</source>
        <translation>Diese BIOS-Datei hat keinen EEPROM-Bereich, wie ihn die Einstellungsdatei nennt.</translation>
    </message>
    <message>
        <source>Not editable: %1.</source>
        <translation>Nicht bearbeitbar: %1.</translation>
    </message>
    <message>
        <source>Could not read %1</source>
        <translation>%1 konnte nicht gelesen werden</translation>
    </message>
    <message>
        <source>Unsupported BIOS file</source>
        <translation>Nicht unterstützte BIOS-Datei</translation>
    </message>
    <message>
        <source>No .dat for this bios</source>
        <translation>Keine .dat für dieses BIOS</translation>
    </message>
    <message>
        <source>Settings File</source>
        <translation>Einstellungsdatei</translation>
    </message>
    <message>
        <source>Corrupt .dat file</source>
        <translation>Beschädigte .dat-Datei</translation>
    </message>
</context>
<context>
    <name>WritePlan</name>
    <message>
        <source>No plan: %1: %2</source>
        <translation>Kein Plan: %1: %2</translation>
    </message>
    <message>
        <source>No plan: %1.</source>
        <translation>Kein Plan: %1.</translation>
    </message>
    <message>
        <source>No plan: the layout %1 could not be written: %2</source>
        <translation>Kein Plan: Das Layout %1 konnte nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>From %1
to %2:

</source>
        <translation>Von %1
nach %2:

</translation>
    </message>
    <message>
        <source>
PROGRAMMER is your programmer&apos;s flashrom name, such as ch341a_spi. Afterwards read the chip back and compare with zarn-settings verify.</source>
        <translation>
PROGRAMMER ist der flashrom-Name Ihres Programmiergeräts, etwa ch341a_spi. Lesen Sie den Chip danach zurück und vergleichen Sie mit zarn-settings verify.</translation>
    </message>
    <message>
        <source>Write Plan</source>
        <translation>Schreibplan</translation>
    </message>
    <message>
        <source>Write plan</source>
        <translation>Schreibplan</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
</context>
</TS>
