// The editor's texts in the desktop's language: its own catalogue and Qt's, each looked for in
// the translations folder beside the program (the build folder, the installed private folder,
// the Windows zip), Qt's also where Qt keeps its own.
// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class QLocale;
class QTranslator;

// The folder beside the program that holds zarn-setup_*.qm (and, on Windows, qtbase_*.qm).
QString TranslationsFolder();

// Loads and installs both translators for the locale. A language without a catalogue (English,
// C) installs nothing, so every text stays as written. Returns whether the editor's own
// catalogue was installed.
bool InstallTranslators(QTranslator& own, QTranslator& qt, const QLocale& locale,
                        const QString& folder = TranslationsFolder());
