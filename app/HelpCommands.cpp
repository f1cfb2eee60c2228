// The Help menu: the program's version with the settings folders it looks in, and the keys.
// SPDX-License-Identifier: MIT
#include "app/Unit1.h"

#include <QCoreApplication>
#include <QMenuBar>

#include "app/CorePath.h"
#include "app/HelpMenu.h"

void TForm1::About1Click() {
  QList<zarn::ShownFolder> folders;
  for (const zarn::SettingsFolder& f : SettingsFolders())
    folders.push_back({QtPath(f.path), QString::fromLatin1(zarn::SettingsFolderRole(f.kind))});
  const QString inUse = doc_.Settings().IsLoaded() ? QtPath(lookup_.Path()) : QString();
  ShowMessage(QCoreApplication::translate("TForm1", "Zarn Setup %1").arg(zarn::ProgramVersion()),
              QCoreApplication::translate("TForm1", "About Zarn Setup"), QMessageBox::Information,
              zarn::AboutDetails(folders, inUse));
}

void TForm1::KeyboardShortcuts1Click() {
  QList<QAction*> commands;
  for (QAction* menu : MainMenu1->actions())
    if (menu->menu() != nullptr) commands += menu->menu()->actions();
  ShowMessage(QCoreApplication::translate("TForm1", "Keyboard Shortcuts"),
              QCoreApplication::translate("TForm1", "Keyboard Shortcuts"), QMessageBox::Information,
              zarn::ShortcutsDetails(
                  commands, {{QKeySequence(QKeySequence::Find),
                              QCoreApplication::translate("TForm1", "Find a setting")},
                             {QKeySequence(Qt::Key_F10),
                              QCoreApplication::translate("TForm1", "Open the first menu")},
                             {QKeySequence(Qt::CTRL | Qt::Key_PageDown),
                              QCoreApplication::translate("TForm1", "Next page")},
                             {QKeySequence(Qt::CTRL | Qt::Key_PageUp),
                              QCoreApplication::translate("TForm1", "Previous page")}}));
}
