// SPDX-License-Identifier: MIT
#include "app/PageTabs.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QShortcutEvent>
#include <QStyleOptionTab>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>
#include <QTabBar>
#include <algorithm>
#include <unordered_set>

#include "settings/PagePlan.h"

namespace zarn {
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
      return QString::fromStdString(SplitCaption(bar_->tabText(index_).toStdString()).text);
    }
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
    s.invisible = !bar_->isVisible();
    return s;
  }

  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                : nullptr;
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    if (isValid() && name == pressAction()) bar_->setCurrentIndex(index_);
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

QAccessibleInterface* AccessibleTabBarFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("zarn::PageTabBar"))
    if (auto* bar = dynamic_cast<PageTabBar*>(object)) return new AccessibleTabBar(bar);
  return nullptr;
}

}  // namespace

PageTabBar::PageTabBar(QWidget* parent) : QWidget(parent) {
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(AccessibleTabBarFactory);
    return true;
  }();
  (void)factoryInstalled;
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setMouseTracking(true);
  setAccessibleName(QCoreApplication::translate("PageTabs", "Pages"));
}

QString PageTabBar::tabText(int index) const {
  return index >= 0 && index < count() ? captions_[static_cast<std::size_t>(index)] : QString();
}

void PageTabBar::setCurrentIndex(int index) {
  if (index < 0 || index >= count() || index == current_) return;
  current_ = index;
  Invalidate();
  if (QAccessible::isActive()) {
    QAccessibleEvent selected(this, hasFocus() ? QAccessible::Focus : QAccessible::Selection);
    selected.setChild(index);
    QAccessible::updateAccessibility(&selected);
  }
  emit currentChanged(index);
}

void PageTabBar::AddTab(const QString& caption) {
  captions_.push_back(caption);
  GrabMnemonic(caption);
  Invalidate();
  // The first tab becomes the current one.
  if (current_ < 0) {
    current_ = 0;
    emit currentChanged(0);
  }
}

void PageTabBar::Clear() {
  captions_.clear();
  for (const auto& [id, key] : mnemonics_) releaseShortcut(id);
  mnemonics_.clear();
  hovered_ = -1;
  Invalidate();
  if (current_ >= 0) {
    current_ = -1;
    emit currentChanged(-1);
  }
}

void PageTabBar::GrabMnemonic(const QString& caption) {
  const QKeySequence key = QKeySequence::mnemonic(caption);
  if (key.isEmpty()) return;
  for (const auto& [id, grabbed] : mnemonics_)
    if (grabbed == key) return;
  // Two shortcuts of one key take turns at each press: the menu keeps the letters it marks.
  if (QWidget* top = window(); top != this)
    for (const QMenuBar* menus : top->findChildren<QMenuBar*>(Qt::FindDirectChildrenOnly))
      for (const QAction* menu : menus->actions())
        if (QKeySequence::mnemonic(menu->text()) == key) return;
  mnemonics_[grabShortcut(key)] = key;
}

int PageTabBar::AvailableWidth() const {
  if (parentWidget() != nullptr && parentWidget()->width() > 0) return parentWidget()->width();
  int total = 0;
  for (const QString& caption : captions_) total += TabSizeHint(caption).width();
  return total;
}

void PageTabBar::Invalidate() {
  layout_.count = -1;
  updateGeometry();
  update();
}

// What a QTabBar asks the style for a tab with this caption and no icon or buttons, so that
// the tabs measure and look as the platform's do.
QSize PageTabBar::TabSizeHint(const QString& caption) const {
  if (auto it = sizeOfCaption_.constFind(caption); it != sizeOfCaption_.constEnd()) return *it;
  QStyleOptionTab option;
  option.initFrom(this);
  option.shape = QTabBar::RoundedNorth;
  option.text = caption;
  const int hframe = style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &option, this);
  const int vframe = style()->pixelMetric(QStyle::PM_TabBarTabVSpace, &option, this);
  const QFontMetrics fm = fontMetrics();
  const QSize text = fm.size(Qt::TextShowMnemonic, caption);
  const QSize contents(text.width() + hframe, fm.height() + vframe);
  const QSize size = style()->sizeFromContents(QStyle::CT_TabBarTab, &option, contents, this);
  sizeOfCaption_.insert(caption, size);
  return size;
}

const PageTabBar::Layout& PageTabBar::CurrentLayout() const {
  const int width = AvailableWidth();
  if (layout_.count == count() && layout_.width == width && layout_.current == current_)
    return layout_;

  Layout l;
  l.width = width;
  l.current = current_;
  l.count = count();
  std::vector<int> widths(captions_.size());
  for (std::size_t i = 0; i < captions_.size(); ++i) {
    const QSize hint = TabSizeHint(captions_[i]);
    widths[i] = hint.width();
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
  l.rowOf.assign(captions_.size(), 0);
  l.rects.assign(captions_.size(), QRect());

  int currentRow = 0;
  for (int r = 0; r < l.rows; ++r)
    if (l.current >= rowRanges[r].first && l.current < rowRanges[r].second) currentRow = r;

  for (int r = 0; r < l.rows; ++r) {
    // Rows turn round so that the current tab's row is the lowest one, next to the page.
    const int shown = (r - currentRow - 1 + 2 * l.rows) % l.rows;
    const int y = shown * l.rowHeight;
    const auto [begin, end] = rowRanges[static_cast<std::size_t>(r)];
    long long natural = 0;
    for (int i = begin; i < end; ++i) natural += widths[static_cast<std::size_t>(i)];
    const bool stretch = l.rows > 1 && natural < width;
    int x = 0;
    long long done = 0;
    for (int i = begin; i < end; ++i) {
      done += widths[static_cast<std::size_t>(i)];
      const int right = stretch ? static_cast<int>(done * width / natural)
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

void PageTabBar::InitTabOption(QStyleOptionTab& option, int i) const {
  const Layout& l = CurrentLayout();
  option.initFrom(this);
  option.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
  option.rect = l.rects[static_cast<std::size_t>(i)];
  option.row = 0;
  option.shape = QTabBar::RoundedNorth;
  option.text = captions_[static_cast<std::size_t>(i)];
  option.tabIndex = i;
  if (i == current_) {
    option.state |= QStyle::State_Selected;
    if (hasFocus()) option.state |= QStyle::State_HasFocus;
  }
  if (isActiveWindow()) option.state |= QStyle::State_Active;
  if (i == hovered_) option.state |= QStyle::State_MouseOver;
  const auto row = l.rowOf[static_cast<std::size_t>(i)];
  const bool firstInRow = i == 0 || l.rowOf[static_cast<std::size_t>(i - 1)] != row;
  const bool lastInRow = i + 1 == count() || l.rowOf[static_cast<std::size_t>(i + 1)] != row;
  option.position = firstInRow && lastInRow ? QStyleOptionTab::OnlyOneTab
                    : firstInRow            ? QStyleOptionTab::Beginning
                    : lastInRow             ? QStyleOptionTab::End
                                            : QStyleOptionTab::Middle;
  option.selectedPosition = QStyleOptionTab::NotAdjacent;
  if (i > 0 && i - 1 == current_ && !firstInRow)
    option.selectedPosition = QStyleOptionTab::PreviousIsSelected;
  if (i + 1 == current_ && !lastInRow) option.selectedPosition = QStyleOptionTab::NextIsSelected;
}

void PageTabBar::paintEvent(QPaintEvent* event) {
  const Layout& l = CurrentLayout();
  QPainter painter(this);
  auto drawTab = [&](int i) {
    if (!l.rects[static_cast<std::size_t>(i)].intersects(event->rect())) return;
    QStyleOptionTab option;
    InitTabOption(option, i);
    style()->drawControl(QStyle::CE_TabBarTab, &option, &painter, this);
  };
  // The current tab last, so that it overlaps its neighbours.
  for (int i = 0; i < count(); ++i)
    if (i != current_) drawTab(i);
  if (current_ >= 0 && current_ < count()) drawTab(current_);
}

void PageTabBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  const int index = WrappedTabAt(event->position().toPoint());
  if (index >= 0) setCurrentIndex(index);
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

// With the keyboard on the tabs, the arrow keys go to the tab before or after, Home and End to
// the first and the last.
void PageTabBar::keyPressEvent(QKeyEvent* event) {
  if (count() == 0 || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
    event->ignore();
    return;
  }
  const bool backwards = layoutDirection() == Qt::RightToLeft;
  switch (event->key()) {
    case Qt::Key_Left:
      setCurrentIndex(std::max(0, current_ + (backwards ? 1 : -1)));
      break;
    case Qt::Key_Right:
      setCurrentIndex(std::min(count() - 1, current_ + (backwards ? -1 : 1)));
      break;
    case Qt::Key_Home:
      setCurrentIndex(0);
      break;
    case Qt::Key_End:
      setCurrentIndex(count() - 1);
      break;
    default:
      event->ignore();
      return;
  }
  event->accept();
}

bool PageTabBar::event(QEvent* event) {
  if (event->type() == QEvent::Shortcut) {
    const auto* shortcut = static_cast<QShortcutEvent*>(event);
    const auto it = mnemonics_.find(shortcut->shortcutId());
    if (it == mnemonics_.end() || count() == 0) return QWidget::event(event);
    if (pageKey && pageKey(it->second)) return true;
    // The next tab after the current one whose caption marks this letter.
    for (int step = 1; step <= count(); ++step) {
      const int i = (current_ + step) % count();
      if (QKeySequence::mnemonic(captions_[static_cast<std::size_t>(i)]) == it->second) {
        setCurrentIndex(i);
        break;
      }
    }
    return true;
  }
  return QWidget::event(event);
}

void PageTabBar::leaveEvent(QEvent* event) {
  hovered_ = -1;
  update();
  QWidget::leaveEvent(event);
}

void PageTabBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layout_.count = -1;
}

void PageTabBar::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    sizeOfCaption_.clear();
    Invalidate();
  }
  QWidget::changeEvent(event);
}

PageTabWidget::PageTabWidget(QWidget* parent)
    : QWidget(parent), bar_(new PageTabBar(this)), panel_(new QWidget(this)) {
  setFocusPolicy(Qt::TabFocus);
  setFocusProxy(bar_);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  bar_->raise();
  connect(bar_, &PageTabBar::currentChanged, this, &PageTabWidget::ShowCurrent);
}

PageTabWidget::~PageTabWidget() {
  // The pages go before the bar whose signals would reach them.
  disconnect(bar_, nullptr, this, nullptr);
}

int PageTabWidget::addTab(QWidget* page, const QString& caption) {
  if (page->parentWidget() != panel_) page->setParent(panel_);
  page->hide();
  pages_.push_back(page);
  bar_->AddTab(caption);
  return count() - 1;
}

void PageTabWidget::Clear() {
  // All pages go at once with the panel that holds them: taking them out one by one would cost
  // a search of the panel's children each.
  shown_ = nullptr;
  pages_.clear();
  QWidget* old = panel_;
  panel_ = new QWidget(this);
  panel_->setGeometry(old->geometry());
  panel_->show();
  bar_->raise();
  bar_->Clear();
  delete old;
}

void PageTabWidget::Clear(const std::vector<QWidget*>& keep) {
  if (keep.empty()) {
    Clear();
    return;
  }
  const std::unordered_set<const QWidget*> kept(keep.begin(), keep.end());
  std::vector<QWidget*> dropped;
  for (QWidget* page : pages_)
    if (kept.count(page) == 0) dropped.push_back(page);
  shown_ = nullptr;
  pages_.clear();
  bar_->Clear();
  for (QWidget* page : dropped) delete page;
}

QWidget* PageTabWidget::widget(int index) const {
  return index >= 0 && index < count() ? pages_[static_cast<std::size_t>(index)] : nullptr;
}

int PageTabWidget::indexOf(const QWidget* page) const {
  const auto it = std::find(pages_.begin(), pages_.end(), page);
  return it == pages_.end() ? -1 : static_cast<int>(it - pages_.begin());
}

void PageTabWidget::ShowCurrent(int index) {
  QWidget* next = widget(index);
  QWidget* previous = shown_;
  if (next != previous && next != nullptr) {
    next->setGeometry(panel_->rect());
    next->show();
    // The keyboard follows to the new page when it was on the old one: to the control that had
    // it last there, else to the page's first control, else to the tabs.
    QWidget* focused = window()->focusWidget();
    if (previous != nullptr && focused != nullptr && previous->isAncestorOf(focused)) {
      QWidget* to = next->focusWidget();
      // A page's controls are made after all the pages, so the focus chain does not lead from
      // a page to its own controls: they are looked for in the order they were made in, which
      // is their tab order.
      if (to == nullptr)
        for (QWidget* w : next->findChildren<QWidget*>()) {
          if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() &&
              w->isVisibleTo(next) && w->focusProxy() == nullptr) {
            to = w;
            break;
          }
        }
      (to != nullptr ? to : bar_)->setFocus();
    }
    shown_ = next;
    if (previous != nullptr) previous->hide();
  }
  DescribeEmpty();
  update();
  emit currentChanged(index);
}

void PageTabWidget::InitFrameOption(QStyleOptionTabWidgetFrame& option) const {
  option.initFrom(this);
  option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
  option.shape = QTabBar::RoundedNorth;
  option.tabBarSize = bar_->sizeHint();
  QRect selected = bar_->WrappedTabRect(bar_->currentIndex());
  selected.translate(bar_->pos());
  option.selectedTabRect = selected;
  option.tabBarRect = bar_->geometry();
}

// The tabs and the pane where the style puts them for a tab widget of this size.
void PageTabWidget::LayOut() {
  QStyleOptionTabWidgetFrame option;
  InitFrameOption(option);
  bar_->setGeometry(style()->subElementRect(QStyle::SE_TabWidgetTabBar, &option, this));
  InitFrameOption(option);
  paneRect_ = style()->subElementRect(QStyle::SE_TabWidgetTabPane, &option, this);
  panel_->setGeometry(style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, this));
  if (shown_ != nullptr) shown_->setGeometry(panel_->rect());
  update();
}

QSize PageTabWidget::sizeHint() const {
  const QSize tabs = bar_->sizeHint();
  const QWidget* page = currentWidget();
  const QSize inside = page != nullptr ? page->sizeHint().expandedTo(QSize(0, 0)) : QSize(0, 0);
  return QSize(std::max(tabs.width(), inside.width()), tabs.height() + inside.height());
}

void PageTabWidget::SetEmptyText(const QString& text) {
  emptyText_ = text;
  DescribeEmpty();
  update();
}

void PageTabWidget::DescribeEmpty() {
  // Read out by assistive technology from the tabs, which have the keyboard while there is no
  // page.
  const QString description = count() == 0 ? emptyText_ : QString();
  if (bar_->accessibleDescription() != description) bar_->setAccessibleDescription(description);
}

void PageTabWidget::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionTabWidgetFrame option;
  InitFrameOption(option);
  option.rect = paneRect_;
  painter.drawPrimitive(QStyle::PE_FrameTabWidget, option);
  if (count() == 0 && !emptyText_.isEmpty()) {
    // Drawn on the pane itself: the hint is no page and takes no focus.
    const QRect room = paneRect_.adjusted(24, 24, -24, -24);
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(room, Qt::AlignCenter | Qt::TextWordWrap, emptyText_);
  }
}

void PageTabWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayOut();
}

void PageTabWidget::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  LayOut();
}

bool PageTabWidget::event(QEvent* event) {
  // The bar asks for this when its rows change.
  if (event->type() == QEvent::LayoutRequest) {
    LayOut();
    return true;
  }
  return QWidget::event(event);
}

// Ctrl+Tab and Ctrl+Page Down go to the next page, with Shift or Page Up to the one before,
// from anywhere on the pages, as in other tabbed windows.
void PageTabWidget::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const bool control = event->modifiers() & Qt::ControlModifier;
  if (control && count() > 1 &&
      (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_PageUp ||
       key == Qt::Key_PageDown)) {
    const bool back = key == Qt::Key_Backtab || key == Qt::Key_PageUp ||
                      (key == Qt::Key_Tab && (event->modifiers() & Qt::ShiftModifier));
    int page = currentIndex() + (back ? -1 : 1);
    if (page < 0 || page >= count()) {
      if (event->isAutoRepeat()) return;
      page = back ? count() - 1 : 0;
    }
    setCurrentIndex(page);
    if (QApplication::focusWidget() == nullptr) bar_->setFocus();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace zarn
