// The page control of the main window: tabs that wrap into several rows when they do not fit in
// one, as multi-line tab controls of the desktop this editor was first made for do, over the
// pages themselves. Full rows are stretched to the bar's width and the row holding the current
// tab sits next to the page, so the tab under the user's eye never jumps away from its page.
//
// A settings file may hold thousands of pages. The bar keeps its own list of captions and lays
// them out in one pass, and only the current page is laid out and shown, so that adding,
// showing and removing N pages costs N, not N squared as with a QTabBar and a stacked layout.
// SPDX-License-Identifier: MIT
#pragma once

#include <QHash>
#include <QKeySequence>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <vector>

class QStyleOptionTab;
class QStyleOptionTabWidgetFrame;

namespace zarn {

class PageTabBar : public QWidget {
  Q_OBJECT

 public:
  explicit PageTabBar(QWidget* parent = nullptr);

  int count() const { return static_cast<int>(captions_.size()); }
  QString tabText(int index) const;
  int currentIndex() const { return current_; }
  // Makes tab index current and says so through currentChanged; an index out of range is
  // ignored.
  void setCurrentIndex(int index);

  void AddTab(const QString& caption);
  void Clear();

  // The place of tab index in the wrapped layout, and the tab at a point (-1 for none).
  QRect WrappedTabRect(int index) const;
  int WrappedTabAt(const QPoint& pos) const;
  int RowCount() const;
  // The size a tab with this caption takes in one row, as the style draws it.
  QSize TabSizeHint(const QString& caption) const;

  // Takes Alt+letter for a letter that something on the pages marks (a label's caption, say),
  // once whatever the number of marks; a letter the window's menu bar marks is left to the menu.
  void GrabMnemonic(const QString& caption);
  // Asked first when a taken key is pressed: whether the current page used it. Otherwise the key
  // goes to the next tab whose caption marks it, and with none it does nothing.
  std::function<bool(const QKeySequence& key)> pageKey;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void currentChanged(int index);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  struct Layout {
    int width = -1;
    int current = -2;
    int count = -1;
    int rowHeight = 0;
    std::vector<int> rowOf;  // row index of each tab, in fill order
    std::vector<QRect> rects;
    int rows = 0;
  };
  int AvailableWidth() const;
  const Layout& CurrentLayout() const;
  void Invalidate();
  void InitTabOption(QStyleOptionTab& option, int index) const;

  std::vector<QString> captions_;
  int current_ = -1;
  int hovered_ = -1;
  mutable Layout layout_;
  mutable QHash<QString, QSize> sizeOfCaption_;
  // One shortcut for each Alt+letter that some caption marks with "&", whatever the number of
  // tabs and labels.
  std::map<int, QKeySequence> mnemonics_;  // shortcut id, key
};

class PageTabWidget : public QWidget {
  Q_OBJECT

 public:
  explicit PageTabWidget(QWidget* parent = nullptr);
  ~PageTabWidget() override;

  // Adds a page with its tab; the control takes the page. Returns its index.
  int addTab(QWidget* page, const QString& caption);
  // Removes and deletes every page.
  void Clear();
  // Removes every page and deletes those not in keep: the pages kept stay on the control, to be
  // added again with addTab.
  void Clear(const std::vector<QWidget*>& keep);

  int count() const { return static_cast<int>(pages_.size()); }
  QWidget* widget(int index) const;
  int indexOf(const QWidget* page) const;
  QString tabText(int index) const { return bar_->tabText(index); }
  int currentIndex() const { return bar_->currentIndex(); }
  QWidget* currentWidget() const { return widget(currentIndex()); }
  void setCurrentIndex(int index) { bar_->setCurrentIndex(index); }
  void setCurrentWidget(QWidget* page) { setCurrentIndex(indexOf(page)); }
  PageTabBar* tabBar() const { return bar_; }
  // What the empty page area says while there are no pages (nothing when empty).
  void SetEmptyText(const QString& text);
  const QString& EmptyText() const { return emptyText_; }

  QSize sizeHint() const override;

 signals:
  void currentChanged(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void InitFrameOption(QStyleOptionTabWidgetFrame& option) const;
  void LayOut();
  void ShowCurrent(int index);
  void DescribeEmpty();

  PageTabBar* bar_;
  QWidget* panel_;  // holds the pages; only the current one is shown
  std::vector<QWidget*> pages_;
  QWidget* shown_ = nullptr;
  QRect paneRect_;
  QString emptyText_;
};

}  // namespace zarn
