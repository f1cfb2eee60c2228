// File > Compare With...: another image of the same board beside the open one, every setting
// whose shown value differs ("Page / Label: this → that", by the rule the list of changes and
// the command line's diff share), then a line for the other bytes that differ. It keeps up with
// every edit, undo and redo. A click, Enter or a double click shows a setting's control; Take
// Selected gives the selected settings the other image's values as one undo step, through the
// document's write rule. An image of another block id is refused with both ids named.
//
// A tool window beside the main window, as the list of changes is, so that the control a line
// shows stays in sight.
// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

// A list of settings as the list of changes shows them, over the same document and page view.
#include "app/ChangesPanel.h"
#include "image/ImageBuffer.h"
#include "settings/PagePlan.h"

class QAction;

namespace zarn {

class ComparePanel : public QWidget {
 public:
  // A tool window of shell's main window over doc, whose settings it shows on view's pages.
  ComparePanel(Document& doc, PageView& view, Shell& shell);
  ~ComparePanel() override;

  // The command, for the File menu (the window puts it after Apply Settings, enabled while
  // pages are shown).
  QAction* CompareWith1;

  // Asks for the other image with the open dialog, then Open.
  void CompareWith1Click();
  // Reads the image at path and shows what differs from it beside the window; false, with the
  // window's message saying why, when it cannot be read or compared.
  bool Open(const QString& path);
  // Reads the differences again against the open image as it is now; the selection stays.
  void Refresh();
  // Shows the page of the setting in row, gives its control the focus and marks it.
  void ShowChange(int row);
  // Gives the selected settings the other image's values, as one undo step.
  void TakeSelected();

  QListWidget* List() const { return list_; }
  QPushButton* TakeButton() const { return take_; }
  // What the list shows, in order.
  QStringList Lines() const;
  const QString& OtherPath() const { return otherPath_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void UpdateButtons();

  Document& doc_;
  PageView& view_;
  Shell& shell_;
  QWidget& window_;
  std::unique_ptr<ImageBuffer> other_;
  QString otherPath_;
  QLabel* summary_;
  QListWidget* list_;
  QPushButton* take_;
};

}  // namespace zarn
