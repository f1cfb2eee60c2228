// What the window's parts ask of the main window they stand in: its messages and file dialogs,
// its status bar, and showing a setting's control. The main window owns the menus and the
// document; a part (the list of changes, Compare With, the profile commands, the preview) takes
// the document and the page view, and this for the little else it needs.
// SPDX-License-Identifier: MIT
#pragma once

#include <QFileDialog>
#include <QMessageBox>
#include <QString>
#include <cstdint>

class QAction;
class QMainWindow;
class QMenu;

namespace zarn {

class Document;
class ImageStatus;

class Shell {
 public:
  // The main window: the parent of the parts' dialogs and tool windows.
  virtual QMainWindow& Window() = 0;
  // A message with its text, caption, icon and, as informative text, the details that say why.
  virtual void ShowMessage(const QString& text, const QString& caption, QMessageBox::Icon icon,
                           const QString& details = QString()) = 0;
  // Runs dialog as the window runs its own: whether the user confirmed, with the chosen file.
  virtual bool RunDialog(QFileDialog& dialog, QString& fileName) = 0;
  // A file dialog of the window's kind, named name, for the "Name|*.a;*.b" filter.
  virtual QFileDialog* NewDialog(const char* name, QFileDialog::AcceptMode mode,
                                 const QString& filter, const QString& defaultSuffix) = 0;
  // The line under the pages.
  virtual ImageStatus& Status() = 0;
  // Shows the page of the setting's control built for record, gives the control the focus and
  // marks it for a moment; nothing when no control stands for it.
  virtual void ShowSetting(std::uint32_t record) = 0;

 protected:
  ~Shell() = default;
};

// Whether path may be written by an export or extract: not the open image's file nor an input
// of the document; else the user hears why, with failure as the message.
bool MayWrite(Shell& shell, const Document& doc, const QString& path, const QString& caption,
              const QString& failure);

// Puts action into menu after the action named after (at the end when there is none), enabled
// while like is.
void AddCommand(QMenu& menu, const QString& after, QAction& action, const QAction& like);

}  // namespace zarn
