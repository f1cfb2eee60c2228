// The main window's find box (Ctrl+F): a line edit over the page area with a drop-down of the
// settings on every page whose name, or one of whose values, holds the typed words. Choosing a
// match shows its page, gives its control the focus and marks the control for a moment.
// SPDX-License-Identifier: MIT
#pragma once

#include <QFrame>
#include <QPointer>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

#include "app/PageTabs.h"
#include "settings/PagePlan.h"
#include "settings/SettingSearch.h"

class QLabel;
class QLineEdit;
class QListView;

namespace zarn {

class FindMatchModel;

class FindBox : public QFrame {
 public:
  // What the box needs of the window: the plan the pages were built from, and the control
  // built for a record (null for none).
  struct Sources {
    std::function<const PagePlan&()> plan;
    std::function<QWidget*(std::uint32_t record)> controlOf;
  };

  // Parented on window over its page control, hidden; the window's Find... (Ctrl+F) opens it.
  FindBox(QWidget& window, PageTabWidget& pages, Sources sources);
  ~FindBox() override;

  // Opens the box with an empty query; does nothing while no settings are shown. The settings
  // are taken as the window shows them at this moment.
  void Open();
  // Closes the box and gives the focus back to where it was before it opened.
  void Dismiss();
  // Shows the setting of row, focuses and marks its control, and closes the box.
  void Choose(int row);
  // Shows the page of a control built for the current pages, gives the control the focus and
  // marks it for a moment.
  void ShowControl(QWidget* control);
  // Marks a control for a moment, where it is; the focus stays.
  void Mark(QWidget* control);

  QLineEdit* Edit() const { return edit_; }
  QListView* MatchList() const { return list_; }
  // What the drop-down shows, in order.
  QStringList MatchTexts() const;

  // How long a chosen control stays marked.
  static constexpr int kMarkMilliseconds = 1500;
  // At most this many matches are shown at once; the list scrolls.
  static constexpr int kShownRows = 10;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Refresh();
  void MoveCurrent(int delta);
  // Hides the box; the focus, if it is in the box, goes to focusTo (or to the page control).
  void Close(QWidget* focusTo, Qt::FocusReason reason = Qt::OtherFocusReason);
  void Place();

  // The window's page control, for what may happen while the window is destroyed: the page
  // control goes before this box, and the window's own members before both.
  QPointer<PageTabWidget> pages_;
  const QObject* pagesObject_;
  Sources sources_;
  QMetaObject::Connection focusWatch_;
  QLineEdit* edit_;
  QListView* list_;
  QLabel* none_;
  FindMatchModel* model_;
  SettingSearch search_;
  // The control of each searched entry, as built when the box opened: gone when the pages are
  // built anew.
  std::vector<QPointer<QWidget>> controls_;
  QPointer<QWidget> returnTo_;
  QPointer<QWidget> mark_;
  int shownRows_ = 0;
  bool closing_ = false;
};

}  // namespace zarn
