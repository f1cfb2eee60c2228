#include "app/PageTabs.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionTab>
#include <algorithm>

PageTabBar::PageTabBar(QWidget* parent) : QTabBar(parent) {
  // The wrapped layout replaces scrolling and eliding: every tab is always shown whole.
  setUsesScrollButtons(false);
  setElideMode(Qt::ElideNone);
  setExpanding(false);
  setDrawBase(false);
  setMouseTracking(true);
}

int PageTabBar::AvailableWidth() const {
  if (parentWidget() != nullptr && parentWidget()->width() > 0) return parentWidget()->width();
  int total = 0;
  for (int i = 0; i < count(); ++i) total += tabSizeHint(i).width();
  return total;
}

void PageTabBar::Invalidate() {
  layout_.count = -1;
  updateGeometry();
  update();
}

const PageTabBar::Layout& PageTabBar::CurrentLayout() const {
  const int width = AvailableWidth();
  if (layout_.count == count() && layout_.width == width && layout_.current == currentIndex())
    return layout_;

  Layout l;
  l.width = width;
  l.current = currentIndex();
  l.count = count();
  std::vector<int> widths(static_cast<std::size_t>(count()));
  for (int i = 0; i < count(); ++i) {
    const QSize hint = tabSizeHint(i);
    widths[static_cast<std::size_t>(i)] = hint.width();
    l.rowHeight = std::max(l.rowHeight, hint.height());
  }
  // Fill rows in tab order; a tab wider than the bar gets a row of its own.
  std::vector<std::pair<int, int>> rowRanges;  // first tab, one past the last
  int first = 0, used = 0;
  for (int i = 0; i < count(); ++i) {
    const int w = widths[static_cast<std::size_t>(i)];
    if (i > first && used + w > width) {
      rowRanges.push_back({first, i});
      first = i;
      used = 0;
    }
    used += w;
  }
  if (count() > 0) rowRanges.push_back({first, count()});
  l.rows = static_cast<int>(rowRanges.size());
  l.rowOf.assign(static_cast<std::size_t>(count()), 0);
  l.rects.assign(static_cast<std::size_t>(count()), QRect());

  int currentRow = 0;
  for (int r = 0; r < l.rows; ++r)
    if (l.current >= rowRanges[r].first && l.current < rowRanges[r].second) currentRow = r;

  for (int r = 0; r < l.rows; ++r) {
    // Rows turn round so that the current tab's row is the lowest one, next to the page.
    const int shown = (r - currentRow - 1 + 2 * l.rows) % l.rows;
    const int y = shown * l.rowHeight;
    const auto [begin, end] = rowRanges[static_cast<std::size_t>(r)];
    int natural = 0;
    for (int i = begin; i < end; ++i) natural += widths[static_cast<std::size_t>(i)];
    const bool stretch = l.rows > 1 && natural < width;
    int x = 0, done = 0;
    for (int i = begin; i < end; ++i) {
      done += widths[static_cast<std::size_t>(i)];
      const int right = stretch ? static_cast<int>(static_cast<long long>(done) * width / natural)
                                : x + widths[static_cast<std::size_t>(i)];
      l.rects[static_cast<std::size_t>(i)] = QRect(x, y, right - x, l.rowHeight);
      l.rowOf[static_cast<std::size_t>(i)] = r;
      x = right;
    }
  }
  layout_ = std::move(l);
  return layout_;
}

int PageTabBar::RowCount() const { return CurrentLayout().rows; }

QRect PageTabBar::WrappedTabRect(int index) const {
  const Layout& l = CurrentLayout();
  if (index < 0 || index >= static_cast<int>(l.rects.size())) return {};
  return l.rects[static_cast<std::size_t>(index)];
}

int PageTabBar::WrappedTabAt(const QPoint& pos) const {
  const Layout& l = CurrentLayout();
  for (int i = 0; i < static_cast<int>(l.rects.size()); ++i)
    if (l.rects[static_cast<std::size_t>(i)].contains(pos)) return i;
  return -1;
}

QSize PageTabBar::sizeHint() const {
  const Layout& l = CurrentLayout();
  return QSize(l.width, l.rows * l.rowHeight);
}

QSize PageTabBar::minimumSizeHint() const { return sizeHint(); }

void PageTabBar::paintEvent(QPaintEvent*) {
  const Layout& l = CurrentLayout();
  QPainter painter(this);
  auto drawTab = [&](int i) {
    QStyleOptionTab option;
    initStyleOption(&option, i);
    option.rect = l.rects[static_cast<std::size_t>(i)];
    const auto row = l.rowOf[static_cast<std::size_t>(i)];
    const bool firstInRow = i == 0 || l.rowOf[static_cast<std::size_t>(i - 1)] != row;
    const bool lastInRow = i + 1 == count() || l.rowOf[static_cast<std::size_t>(i + 1)] != row;
    option.position = firstInRow && lastInRow ? QStyleOptionTab::OnlyOneTab
                      : firstInRow            ? QStyleOptionTab::Beginning
                      : lastInRow             ? QStyleOptionTab::End
                                              : QStyleOptionTab::Middle;
    option.selectedPosition = QStyleOptionTab::NotAdjacent;
    if (i > 0 && i - 1 == currentIndex() && !firstInRow)
      option.selectedPosition = QStyleOptionTab::PreviousIsSelected;
    if (i + 1 == currentIndex() && !lastInRow)
      option.selectedPosition = QStyleOptionTab::NextIsSelected;
    option.state.setFlag(QStyle::State_MouseOver, i == hovered_);
    style()->drawControl(QStyle::CE_TabBarTab, &option, &painter, this);
  };
  for (int i = 0; i < count(); ++i)
    if (i != currentIndex()) drawTab(i);
  if (currentIndex() >= 0 && currentIndex() < count()) drawTab(currentIndex());
}

void PageTabBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  const int index = WrappedTabAt(event->position().toPoint());
  if (index >= 0 && isTabEnabled(index)) setCurrentIndex(index);
  event->accept();
}

void PageTabBar::mouseMoveEvent(QMouseEvent* event) {
  const int index = WrappedTabAt(event->position().toPoint());
  if (index != hovered_) {
    hovered_ = index;
    update();
  }
  event->accept();
}

void PageTabBar::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

void PageTabBar::leaveEvent(QEvent* event) {
  hovered_ = -1;
  update();
  QTabBar::leaveEvent(event);
}

void PageTabBar::resizeEvent(QResizeEvent* event) {
  QTabBar::resizeEvent(event);
  layout_.count = -1;
}

void PageTabBar::tabInserted(int index) {
  QTabBar::tabInserted(index);
  Invalidate();
}

void PageTabBar::tabRemoved(int index) {
  QTabBar::tabRemoved(index);
  Invalidate();
}

void PageTabBar::tabLayoutChange() {
  QTabBar::tabLayoutChange();
  Invalidate();
}

PageTabWidget::PageTabWidget(QWidget* parent) : QTabWidget(parent), bar_(new PageTabBar(this)) {
  setTabBar(bar_);
}
