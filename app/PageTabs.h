// The page control of the main window: a tab widget whose tabs wrap into several rows when they
// do not fit in one, as multi-line tab controls of the desktop this editor was first made for
// do. Full rows are stretched to the bar's width and the row holding the current tab sits next
// to the page, so the tab under the user's eye never jumps away from its page.
#pragma once

#include <QHash>
#include <QTabBar>
#include <QTabWidget>
#include <vector>

class PageTabBar : public QTabBar {
 public:
  explicit PageTabBar(QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // Qt lays out every tab again on each insertion and removal and asks each one for its size;
  // a tab's size depends only on its caption and the bar's font and style, so it is measured
  // once per caption.
  QSize tabSizeHint(int index) const override;
  QSize minimumTabSizeHint(int index) const override;

  // The place of tab index in the wrapped layout, and the tab at a point (-1 for none).
  QRect WrappedTabRect(int index) const;
  int WrappedTabAt(const QPoint& pos) const;
  int RowCount() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void tabInserted(int index) override;
  void tabRemoved(int index) override;
  void tabLayoutChange() override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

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
  void ShowWaitingTabs() const;

  mutable Layout layout_;
  mutable QHash<QString, QSize> sizeOfCaption_;
  int hovered_ = -1;
  mutable bool waiting_ = false;  // tabs inserted off screen wait hidden
};

class PageTabWidget : public QTabWidget {
 public:
  explicit PageTabWidget(QWidget* parent = nullptr);
  PageTabBar* WrappingTabBar() const { return bar_; }

 private:
  PageTabBar* bar_;
};
