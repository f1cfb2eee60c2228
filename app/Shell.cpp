// SPDX-License-Identifier: MIT
#include "app/Shell.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMenu>
#include <algorithm>

#include "app/CorePath.h"
#include "document/Document.h"

namespace zarn {

// Two helpers shared by the window's parts: one tells the user why an output path is refused, the
// other adds a command to a menu.
bool MayWrite(Shell& shell, const Document& doc, const QString& path, const QString& caption,
              const QString& failure) {
  const Outcome ok = doc.CheckOutput(CorePath(path));
  if (ok) return true;
  shell.ShowMessage(failure, caption, QMessageBox::Critical,
                    QCoreApplication::translate("TForm1", "%1 was not written: %2.")
                        .arg(QFileInfo(path).fileName(), QString::fromStdString(ok.why)));
  return false;
}

void AddCommand(QMenu& menu, const QString& after, QAction& action, const QAction& like) {
  const QList<QAction*> items = menu.actions();
  const auto at = std::find_if(items.begin(), items.end(),
                               [&after](const QAction* a) { return a->objectName() == after; });
  // insertAction puts an action before another, so the match's successor is passed; null, for a
  // last or missing match, appends.
  menu.insertAction(at != items.end() && at + 1 != items.end() ? *(at + 1) : nullptr, &action);
  // The signal reports only later changes, so the present state is copied first.
  action.setEnabled(like.isEnabled());
  QObject::connect(&like, &QAction::enabledChanged, &action, &QAction::setEnabled);
}

}  // namespace zarn
