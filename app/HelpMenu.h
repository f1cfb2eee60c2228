// What the Help menu tells: the program's version and purpose, where it looks for settings
// files, and the keys of its commands.
// SPDX-License-Identifier: MIT
#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

class QAction;

namespace zarn {

// "0.03": the version the build was made as.
QString ProgramVersion();

// A folder settings files are looked for in, and why ("your own", "beside the program" ...).
struct ShownFolder {
  QString path;
  QString role;
};

// The About box's informative text: what the editor does, the folders it looks for settings
// files in, in order, and the settings file in use (empty when none is loaded).
QString AboutDetails(const QList<ShownFolder>& folders, const QString& inUse);

// A key that is no menu command's, and what it does.
struct KeyUse {
  QKeySequence key;
  QString what;
};

// An action whose text changes (Undo names the step it takes back) keeps the name it is known by
// under this property.
inline constexpr char kPlainNameProperty[] = "zarnPlainName";

// A table of the actions' keys, one row an action with a key, in the given order, then the
// other keys: each key once, by the first that has it, with an action's first key only (the one
// its menu shows) and its plain name.
QString ShortcutsDetails(const QList<QAction*>& actions, const QList<KeyUse>& others);

}  // namespace zarn
