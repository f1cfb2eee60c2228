// The window follows the image: after a load, a step, an undo, a redo or a save, the Edit
// menu, the status bar, the list of changes and Compare With are brought in line, and the
// image's file is watched for another program's change.
// SPDX-License-Identifier: MIT
#include "app/Unit1.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QToolButton>

#include "app/ChangesPanel.h"
#include "app/ComparePanel.h"
#include "app/CorePath.h"
#include "app/StatusBar.h"

void TForm1::HistoryMoved() {
  editController_->Update();
  ShowImageMoved(doc_.IsModified());
}

void TForm1::ShowImageMoved(bool modified) {
  ShowImageState(modified);
  if (changesPanel_ != nullptr && changesPanel_->isVisible()) changesPanel_->Refresh();
  if (compare_ != nullptr && compare_->isVisible()) compare_->Refresh();
}

void TForm1::ShowImageState(bool modified) {
  const QString target = QtPath(doc_.Image().ImagePath());
  status_->ShowTarget(target, !target.isEmpty() && QFileInfo::exists(target), modified);
  WritePlanButton->setVisible(!target.isEmpty() &&
                              QFileInfo::exists(target + QStringLiteral(".orig")));
}

void TForm1::MarkSaved() {
  WatchImageFile();
  if (changesPanel_ != nullptr) HistoryMoved();
}

void TForm1::WatchImageFile() {
  // Editors and our own save replace the file: the watcher then follows the new one.
  const QString path = QtPath(doc_.Image().ImagePath());
  if (!fileWatch_->files().isEmpty()) fileWatch_->removePaths(fileWatch_->files());
  if (path.isEmpty() || !QFileInfo::exists(path)) return;
  fileWatch_->addPath(path);
  if (doc_.HasSettings() && doc_.ChangedOnDisk())
    status_->Note(QCoreApplication::translate(
                      "TForm1", "%1 was changed by another program since it was opened")
                      .arg(QFileInfo(path).fileName()));
}
