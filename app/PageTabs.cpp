#include "app/PageTabs.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionTab>
#include <algorithm>
#include <map>

namespace {

// A tab of the bar as assistive technology sees it: where it is drawn, its caption without the
// accelerator mark, whether it is the current one, and "press" to make it current.
class AccessibleTab : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  AccessibleTab(PageTabBar* bar, int index) : bar_(bar), index_(index) {}

  bool isValid() const override { return bar_ != nullptr && index_ < bar_->count(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override {
    return bar_ != nullptr ? bar_->window()->windowHandle() : nullptr;
  }
  QAccessibleInterface* parent() const override {
    return bar_ != nullptr ? QAccessible::queryAccessibleInterface(bar_.data()) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessible::Role role() const override { return QAccessible::PageTab; }

  QString text(QAccessible::Text t) const override {
    if (!isValid()) return {};
    if (t == QAccessible::Name) {
      // "&" marks the underlined letter and "&&" shows one "&".
      const QString caption = bar_->tabText(index_);
      QString name;
      for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size()) ++i;
        name += caption[i];
      }
      return name;
    }
    if (t == QAccessible::Description) return bar_->tabToolTip(index_);
    return {};
  }
  void setText(QAccessible::Text, const QString&) override {}

  QRect rect() const override {
    if (!isValid()) return {};
    const QRect drawn = bar_->WrappedTabRect(index_);
    return QRect(bar_->mapToGlobal(drawn.topLeft()), drawn.size());
  }

  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    s.selectable = true;
    s.selected = bar_->currentIndex() == index_;
    s.disabled = !bar_->isTabEnabled(index_);
    s.invisible = !bar_->isVisible();
    return s;
  }

  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                : nullptr;
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    if (isValid() && name == pressAction() && bar_->isTabEnabled(index_))
      bar_->setCurrentIndex(index_);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  QPointer<PageTabBar> bar_;
  int index_;
};

// The bar itself: a page tab list whose children are its tabs, found by where they are drawn.
class AccessibleTabBar : public QAccessibleWidget {
 public:
  explicit AccessibleTabBar(PageTabBar* bar) : QAccessibleWidget(bar, QAccessible::PageTabList) {}
  ~AccessibleTabBar() override {
    for (const auto& [index, id] : tabs_) QAccessible::deleteAccessibleInterface(id);
  }

  int childCount() const override { return Bar()->count(); }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= Bar()->count()) return nullptr;
    if (auto it = tabs_.find(index); it != tabs_.end())
      return QAccessible::accessibleInterface(it->second);
    auto* tab = new AccessibleTab(Bar(), index);
    tabs_[index] = QAccessible::registerAccessibleInterface(tab);
    return tab;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (const auto& [index, id] : tabs_)
      if (QAccessible::accessibleInterface(id) == child) return index < Bar()->count() ? index : -1;
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const int index = Bar()->WrappedTabAt(Bar()->mapFromGlobal(QPoint(x, y)));
    return index >= 0 ? child(index) : nullptr;
  }

 private:
  PageTabBar* Bar() const { return static_cast<PageTabBar*>(widget()); }
  mutable std::map<int, QAccessible::Id> tabs_;
};

// The bar has no meta-object of its own, so Qt asks for it by its base class's name.
QAccessibleInterface* AccessibleTabBarFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("QTabBar"))
    if (auto* bar = dynamic_cast<PageTabBar*>(object)) return new AccessibleTabBar(bar);
  return nullptr;
}

}  // namespace

PageTabBar::PageTabBar(QWidget* parent) : QTabBar(parent) {
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(AccessibleTabBarFactory);
    return true;
  }();
  (void)factoryInstalled;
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
  ShowWaitingTabs();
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
  // Qt lays out all of its tabs again at every insertion, passing over only the hidden ones.
  // While the bar is off screen (the pages are being built), a new tab other than the current
  // one waits hidden, so that building N pages costs N, not N squared; they are all shown
  // again as soon as the bar is shown or its layout is asked for.
  if (!isVisible() && index != currentIndex()) {
    setTabVisible(index, false);
    waiting_ = true;
  }
  Invalidate();
}

void PageTabBar::ShowWaitingTabs() const {
  if (!waiting_) return;
  waiting_ = false;
  auto* self = const_cast<PageTabBar*>(this);
  for (int i = 0; i < count(); ++i)
    if (!isTabVisible(i)) self->setTabVisible(i, true);
}

void PageTabBar::showEvent(QShowEvent* event) {
  ShowWaitingTabs();
  QTabBar::showEvent(event);
}

void PageTabBar::tabRemoved(int index) {
  QTabBar::tabRemoved(index);
  Invalidate();
}

QSize PageTabBar::tabSizeHint(int index) const {
  const QString caption = tabText(index);
  if (auto it = sizeOfCaption_.constFind(caption); it != sizeOfCaption_.constEnd()) return *it;
  const QSize size = QTabBar::tabSizeHint(index);
  sizeOfCaption_.insert(caption, size);
  return size;
}

// Tabs are never elided here, so the smallest size is the whole caption's.
QSize PageTabBar::minimumTabSizeHint(int index) const { return tabSizeHint(index); }

void PageTabBar::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    sizeOfCaption_.clear();
    Invalidate();
  }
  QTabBar::changeEvent(event);
}

void PageTabBar::tabLayoutChange() {
  QTabBar::tabLayoutChange();
  Invalidate();
}

PageTabWidget::PageTabWidget(QWidget* parent) : QTabWidget(parent), bar_(new PageTabBar(this)) {
  setTabBar(bar_);
}
