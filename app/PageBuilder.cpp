// SPDX-License-Identifier: MIT
#include "app/PageBuilder.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QRegion>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QWheelEvent>
#include <algorithm>
#include <unordered_map>

#include "settings/Text1252.h"

namespace zarn {
namespace {

constexpr std::int32_t kPositionLimit = 1 << 20;

class FixedHeightDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), kListItemHeight);
  }
};

// Some styles open a non-editable combo box as a menu that shows every item; a list shows at
// most eight and scrolls.
class ListPopupStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_ComboBox_Popup) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

QStyle* ListStyle() {
  static QPointer<QStyle> style;
  if (style.isNull()) {
    style = new ListPopupStyle();
    style->setParent(QCoreApplication::instance());
  }
  return style;
}

// The union of the rectangles in [begin, end), merged in halves: two regions of n rectangles
// unite in time n, so a group costs n log n, not the n squared of adding one at a time.
QRegion Union(const std::vector<QRect>& rects, std::size_t begin, std::size_t end) {
  if (end - begin == 1) return QRegion(rects[begin]);
  if (end == begin) return {};
  const std::size_t middle = begin + (end - begin) / 2;
  return Union(rects, begin, middle).united(Union(rects, middle, end));
}

// Hands out the parent of each control of one page in turn: the page itself while the page has
// room for all of them, otherwise groups of kMaxChildren controls, themselves in groups of
// kMaxChildren groups, as many levels as the page's count needs.
class PageFiller {
 public:
  PageFiller(QWidget* page, std::size_t controlCount) : page_(page) {
    std::size_t span = kMaxChildren;
    while (controlCount > span) {
      spans_.push_back(span);
      span *= kMaxChildren;
    }
    // spans_[j] is how many controls a group of level j holds; the outermost level last.
    open_.assign(spans_.size(), nullptr);
  }
  ~PageFiller() { CloseFrom(spans_.size()); }

  QWidget* ParentOfNext() {
    if (spans_.empty()) return page_;
    // Groups that are full are finished from the inside out, new ones made from the outside in,
    // so that groups and controls are made, and so stacked and focused, in record order.
    std::size_t starts = 0;
    while (starts < spans_.size() && placed_ % spans_[starts] == 0) ++starts;
    CloseFrom(starts);
    for (std::size_t j = starts; j-- > 0;) {
      open_[j] = new ControlGroup(j + 1 < spans_.size() ? open_[j + 1] : page_);
      open_[j]->ensurePolished();  // as the controls are, see Polished
    }
    ++placed_;
    return open_[0];
  }

 private:
  // Finishes the open groups of levels below count, innermost first.
  void CloseFrom(std::size_t count) {
    for (std::size_t j = 0; j < count; ++j) {
      if (open_[j] != nullptr) open_[j]->FitToChildren();
      open_[j] = nullptr;
    }
  }

  QWidget* page_;
  std::vector<std::size_t> spans_;
  std::vector<ControlGroup*> open_;
  std::size_t placed_ = 0;
};

}  // namespace

ControlGroup::ControlGroup(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ControlGroup"));
  setFocusPolicy(Qt::NoFocus);
}

void ControlGroup::FitToChildren() {
  // Groups stand at their parent's corner, so every rectangle here is in the page's coordinates.
  std::vector<QRect> rects;
  for (QObject* child : children()) {
    if (auto* group = dynamic_cast<ControlGroup*>(child)) {
      for (const QRect& r : group->mask()) rects.push_back(r);
    } else if (auto* control = qobject_cast<QWidget*>(child)) {
      if (!control->geometry().isEmpty()) rects.push_back(control->geometry());
    }
  }
  int right = 0, bottom = 0;
  for (const QRect& r : rects) {
    right = std::max(right, r.right() + 1);
    bottom = std::max(bottom, r.bottom() + 1);
  }
  setGeometry(0, 0, right, bottom);
  if (!rects.empty()) setMask(Union(rects, 0, rects.size()));
}

QWidget* PageOf(QWidget* control) {
  QWidget* page = control != nullptr ? control->parentWidget() : nullptr;
  while (dynamic_cast<ControlGroup*>(page) != nullptr) page = page->parentWidget();
  return page;
}

ListControl::ListControl(QWidget* parent) : QComboBox(parent) {
  setEditable(false);
  setMaxVisibleItems(kListVisibleItems);
  // A combo box takes the focus from the wheel (Qt::WheelFocus), and then the wheel's turn too.
  setFocusPolicy(Qt::StrongFocus);
}

void ListControl::showPopup() {
  // The popup's view is made on first use, so lists that are never opened cost nothing here.
  if (!popupPrepared_) {
    setStyle(ListStyle());
    view()->setItemDelegate(new FixedHeightDelegate(this));
    popupPrepared_ = true;
  }
  QComboBox::showPopup();
}

bool IsUnmarkedAltKey(const QKeyEvent& event) {
  // Alt with Ctrl is AltGr on some desktops: it types characters of its own.
  const Qt::KeyboardModifiers mods = event.modifiers();
  if (!(mods & Qt::AltModifier) || (mods & (Qt::ControlModifier | Qt::MetaModifier))) return false;
  const QString text = event.text();
  return !text.isEmpty() && text.at(0).isPrint();
}

namespace {

// The page control's keys (see PageTabWidget::keyPressEvent).
bool IsPageKey(const QKeyEvent& event) {
  const int key = event.key();
  return (event.modifiers() & Qt::ControlModifier) &&
         (key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Tab ||
          key == Qt::Key_Backtab);
}

}  // namespace

void ListControl::keyPressEvent(QKeyEvent* event) {
  // A combo box moves its choice on Page Up and Page Down whatever the modifiers, and takes
  // Ctrl+Tab's tab character for a search; these keys go up to the page control instead.
  if (IsPageKey(*event)) {
    event->ignore();
    return;
  }
  if (IsUnmarkedAltKey(*event)) {
    event->accept();
    return;
  }
  QComboBox::keyPressEvent(event);
}

void ListControl::wheelEvent(QWheelEvent* event) {
  // Ignored, the event goes to the parent widgets, as over any place of the page.
  if (!hasFocus()) {
    event->ignore();
    return;
  }
  QComboBox::wheelEvent(event);
}

void TextControl::keyPressEvent(QKeyEvent* event) {
  if (IsUnmarkedAltKey(*event)) {
    event->accept();
    return;
  }
  const int limit = maxLength();
  // 32767 is Qt's own bound, the field's "no limit".
  const bool limited = limit < 32767 && !isReadOnly();
  const bool paste = event->matches(QKeySequence::Paste);
  const QString typed = event->text();
  const bool typing = !typed.isEmpty() && typed.at(0).isPrint() &&
                      !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
  if (!limited || (!paste && !typing)) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  const auto kept = text().size() - selectedText().size();
  if (typing) {
    if (kept + typed.size() > limit) {
      event->accept();
      if (onFull) onFull(limit);
      return;
    }
    QLineEdit::keyPressEvent(event);
    return;
  }
  const qsizetype clip = QGuiApplication::clipboard()->text().size();
  QLineEdit::keyPressEvent(event);
  if (kept + clip > limit && onFull) onFull(limit);
}

void ListControl::ShowNames(const std::vector<std::string_view>& names) {
  const QSignalBlocker blocker(this);
  const std::size_t keep = std::min(names.size(), shownNames_.size());
  for (std::size_t i = 0; i < keep; ++i) {
    if (shownNames_[i] == names[i]) continue;
    shownNames_[i] = names[i];
    setItemText(static_cast<int>(i), ShownText(names[i]));
  }
  if (names.size() < shownNames_.size()) {
    if (keep == 0) {
      clear();
    } else {
      for (int i = count() - 1; i >= static_cast<int>(keep); --i) removeItem(i);
    }
    shownNames_.resize(keep);
  } else if (names.size() > shownNames_.size()) {
    QStringList added;
    added.reserve(static_cast<qsizetype>(names.size() - keep));
    for (std::size_t i = keep; i < names.size(); ++i) {
      shownNames_.emplace_back(names[i]);
      added.push_back(ShownText(names[i]));
    }
    insertItems(count(), added);
  }
  if (!settingName_.isEmpty()) UpdateDescription();
}

void ListControl::Describe(const QString& settingName, const QString& note, const QString& help) {
  if (settingName == settingName_ && note == note_ && help == help_) return;
  settingName_ = settingName;
  note_ = note;
  help_ = help;
  UpdateDescription();
}

void ListControl::UpdateDescription() {
  QStringList choices;
  choices.reserve(count());
  for (int i = 0; i < count(); ++i) choices.push_back(itemText(i));
  const QString description = ListDescription(settingName_, choices, note_, help_);
  if (accessibleDescription() != description) setAccessibleDescription(description);
}

QString ListDescription(const QString& settingName, const QStringList& choices, const QString& note,
                        const QString& help) {
  QString description = settingName;
  description +=
      choices.isEmpty()
          ? QCoreApplication::translate("PageBuilder", ". No choices.")
          : QCoreApplication::translate("PageBuilder", ". Choices: %1.").arg(choices.join(u"; "));
  return WithHelp(WithHelp(description, note), help);
}

QString HelpText(const PlannedControl& control) {
  return QString::fromStdString(DecodeText(control.help));
}

QString WithHelp(const QString& description, const QString& help) {
  if (help.isEmpty()) return description;
  if (description.isEmpty()) return help;
  return description + QLatin1Char(' ') + help;
}

CaptionLabel::CaptionLabel(const QString& caption, QWidget* parent) : QLabel(caption, parent) {
  setTextFormat(Qt::PlainText);
  // Opaque: a label drawn over another control hides it.
  setAutoFillBackground(true);
}

QSize CaptionLabel::sizeHint() const {
  const QMargins m = contentsMargins();
  return fontMetrics().size(Qt::TextShowMnemonic, text()).grownBy(m);
}

QSize CaptionLabel::minimumSizeHint() const { return sizeHint(); }

void CaptionLabel::SetControl(QWidget* control) {
  control_ = control;
  setBuddy(control);
  // A label with a buddy takes its marked key with a shortcut of its own. Here the page control
  // takes each marked key once for all labels and leaves the menus' letters to the menus
  // (PageTabBar::GrabMnemonic): a second shortcut of one key would take turns with those at each
  // press, and one shortcut per label would make every grab cost the count of labels. So the
  // label gives its own back. Qt numbers each new shortcut one below the last, and a widget
  // releases only shortcuts it owns: the one just below a fresh grab is the label's.
  const QKeySequence key = QKeySequence::mnemonic(text());
  if (key.isEmpty()) return;
  const int fresh = grabShortcut(key);
  releaseShortcut(fresh);
  releaseShortcut(fresh + 1);
}

void CaptionLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  style()->drawItemText(&painter, contentsRect(),
                        Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic, palette(), isEnabled(),
                        text(), foregroundRole());
}

QString ShownText(std::string_view bytes) { return QString::fromStdString(DecodeText(bytes)); }

QString MarkedCaption(std::string_view stored) {
  const ShownCaptionText shown = SplitCaption(DecodeText(stored));
  auto escaped = [](std::string_view part) {
    return QString::fromStdString(std::string(part)).replace(QLatin1Char('&'), QLatin1String("&&"));
  };
  const std::string_view text = shown.text;
  if (!shown.mark) return escaped(text);
  return escaped(text.substr(0, *shown.mark)) + QLatin1Char('&') +
         escaped(text.substr(*shown.mark));
}

std::optional<std::uint32_t> LinkedRecord(const QObject* control) {
  if (control == nullptr) return std::nullopt;
  const QVariant v = control->property(kRecordProperty);
  if (!v.isValid()) return std::nullopt;
  return v.toUInt();
}

void ShowSelection(QComboBox& list, std::optional<std::uint32_t> selection) {
  const QSignalBlocker blocker(list);
  const bool inRange = selection && *selection < static_cast<std::uint32_t>(list.count());
  list.setCurrentIndex(inRange ? static_cast<int>(*selection) : -1);
}

QPoint ScreenPlace(const PlannedControl& control) {
  return QPoint(std::clamp(control.left, -kPositionLimit, kPositionLimit),
                std::clamp(control.top, -kPositionLimit, kPositionLimit));
}

bool FocusMarkedControl(PageTabWidget& pages, const QKeySequence& key) {
  QWidget* page = pages.currentWidget();
  if (page == nullptr) return false;
  std::vector<CaptionLabel*> marked;
  int after = -1;
  QWidget* focused = page->window()->focusWidget();
  // Labels in the order they were placed (children are kept in the order they were made).
  for (CaptionLabel* label : page->findChildren<CaptionLabel*>()) {
    if (QKeySequence::mnemonic(label->text()) != key) continue;
    if (label->Control() != nullptr && label->Control() == focused)
      after = static_cast<int>(marked.size());
    marked.push_back(label);
  }
  if (marked.empty()) return false;
  for (std::size_t step = 1; step <= marked.size(); ++step) {
    QWidget* control = marked[(after + step) % marked.size()]->Control();
    if (control != nullptr && control->isEnabled() && control->isVisibleTo(page)) {
      control->setFocus(Qt::ShortcutFocusReason);
      break;
    }
  }
  return true;
}

namespace {

void AppendNumber(std::string& out, std::uint32_t n) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
}

void AppendText(std::string& out, std::string_view text) {
  AppendNumber(out, static_cast<std::uint32_t>(text.size()));
  out.append(text);
}

// Assistive technology finds a control's label among the control's siblings only. On a crowded
// page a label may end a control group and its control begin the next: the label goes over to
// the control's group, first in it, so that it is drawn and found in the same order as before,
// and the groups it joins are fitted to it.
void KeepBeside(QWidget& label, QWidget& control) {
  QWidget* group = control.parentWidget();
  if (label.parentWidget() == group || group == nullptr) return;
  label.setParent(group);
  label.stackUnder(&control);
  label.show();
  for (QWidget* g = group; auto* fitted = dynamic_cast<ControlGroup*>(g); g = g->parentWidget())
    fitted->FitToChildren();
}

// A control kept on its page shows the value the new plan gives it.
void ShowPlannedValue(QWidget* widget, const PlannedControl& c) {
  switch (c.kind) {
    case ControlKind::kLabel:
      break;
    case ControlKind::kFixedList:
    case ControlKind::kNameList:
      if (auto* list = dynamic_cast<ListControl*>(widget)) {
        if (c.kind == ControlKind::kNameList) list->ShowNames(c.items);
        ShowSelection(*list, c.selection);
      }
      break;
    case ControlKind::kText:
      if (auto* edit = dynamic_cast<TextControl*>(widget)) {
        const QString text = ShownText(c.text);
        if (edit->text() != text) edit->setText(text);
      }
      break;
  }
}

}  // namespace

std::vector<std::string> PageShapes(const PagePlan& plan) {
  std::vector<std::string> shapes(plan.pages.size());
  std::vector<std::size_t> firstOnPage(plan.pages.size(), plan.controls.size());
  for (std::size_t i = 0; i < plan.pages.size(); ++i) AppendText(shapes[i], plan.pages[i].caption);
  for (std::size_t i = 0; i < plan.controls.size(); ++i) {
    const PlannedControl& c = plan.controls[i];
    if (c.page >= shapes.size()) continue;
    firstOnPage[c.page] = std::min(firstOnPage[c.page], i);
    std::string& out = shapes[c.page];
    out.push_back(static_cast<char>(c.kind));
    const QPoint at = ScreenPlace(c);
    AppendNumber(out, static_cast<std::uint32_t>(at.x()));
    AppendNumber(out, static_cast<std::uint32_t>(at.y()));
    switch (c.kind) {
      case ControlKind::kLabel:
        AppendText(out, c.caption);
        break;
      case ControlKind::kFixedList:
        AppendNumber(out, static_cast<std::uint32_t>(c.items.size()));
        for (std::string_view item : c.items) AppendText(out, item);
        break;
      case ControlKind::kNameList:
        break;
      case ControlKind::kText:
        AppendNumber(out, c.maxLength);
        out.push_back(c.editable ? 'e' : '-');
        break;
    }
    // The label a control is reached by with its marked letter, by its place on the page.
    const bool labelOnPage = c.label && *c.label >= firstOnPage[c.page] && *c.label < i;
    AppendNumber(out, labelOnPage ? static_cast<std::uint32_t>(*c.label - firstOnPage[c.page])
                                  : 0xFFFFFFFFu);
  }
  return shapes;
}

BuiltPages TakeBuiltPages(const PageTabWidget& pages, const PagePlan& plan,
                          const ControlMap& controls, std::vector<std::string> shapes) {
  BuiltPages built;
  if (static_cast<std::size_t>(pages.count()) != plan.pages.size() ||
      shapes.size() != plan.pages.size())
    return built;
  built.shapes = std::move(shapes);
  built.controls.resize(plan.pages.size());
  for (std::size_t i = 0; i < plan.pages.size(); ++i)
    built.pages.push_back(pages.widget(static_cast<int>(i)));
  for (const PlannedControl& c : plan.controls) {
    const auto it = controls.find(c.record);
    if (c.page >= built.pages.size()) continue;
    if (it == controls.end() || PageOf(it->second) != built.pages[c.page]) {
      // Not what was built from this plan: the page is built afresh. No shape is empty.
      built.shapes[c.page].clear();
      continue;
    }
    built.controls[c.page].push_back(it->second);
  }
  return built;
}

namespace {

// The built page each page of a plan keeps, if any, and its controls in plan order.
struct KeptPages {
  std::vector<QWidget*> page;
  std::vector<const std::vector<QWidget*>*> controls;
  std::vector<QWidget*> all;  // every page kept, for the page control to leave in place
};

// Each page of the plan keeps the first built page of the same shape not taken yet.
KeptPages MatchBuiltPages(const PagePlan& plan, BuiltPages* built,
                          const std::vector<std::string>* shapes) {
  KeptPages kept;
  kept.page.assign(plan.pages.size(), nullptr);
  kept.controls.assign(plan.pages.size(), nullptr);
  if (built == nullptr || shapes == nullptr || shapes->size() != plan.pages.size() ||
      built->shapes.size() != built->pages.size() || built->controls.size() != built->pages.size())
    return kept;
  std::unordered_map<std::string_view, std::vector<std::size_t>> byShape;
  for (std::size_t j = built->pages.size(); j-- > 0;)
    if (!built->shapes[j].empty()) byShape[built->shapes[j]].push_back(j);
  for (std::size_t i = 0; i < plan.pages.size(); ++i) {
    const auto it = byShape.find((*shapes)[i]);
    if (it == byShape.end() || it->second.empty()) continue;
    const std::size_t j = it->second.back();
    it->second.pop_back();
    kept.page[i] = built->pages[j];
    kept.controls[i] = &built->controls[j];
    kept.all.push_back(built->pages[j]);
  }
  return kept;
}

// The map from record to page or control, as a build fills it.
class ControlLinks {
 public:
  void Link(QWidget* control, std::uint32_t record) {
    control->setProperty(kRecordProperty, record);
    map_[record] = control;
  }
  // A page or control kept: its record moves when the description above it changes.
  void Relink(QWidget* control, std::uint32_t record) {
    if (LinkedRecord(control) != record) control->setProperty(kRecordProperty, record);
    map_[record] = control;
  }
  const ControlMap& Map() const { return map_; }
  ControlMap Take() { return std::move(map_); }

 private:
  ControlMap map_;
};

// Qt queues a polish request for every new widget, and polishing one later (when it is measured
// or shown) takes its request out by a search of the whole queue: on a page of many thousands of
// controls that costs the square of their count. Each control is polished as soon as it is made,
// while the queue holds little more than its own request.
template <typename Widget>
Widget* Polished(Widget* widget) {
  widget->ensurePolished();
  return widget;
}

// Adds the plan's pages to the page control, new or kept, each named and linked; returns each
// page's caption as shown, for the names of its controls too.
std::vector<std::string> AddPages(PageTabWidget& pages, const PagePlan& plan, const KeptPages& kept,
                                  ControlLinks& links, std::vector<QWidget*>& pageWidgets) {
  std::vector<std::string> shownPages;
  shownPages.reserve(plan.pages.size());
  pageWidgets.reserve(plan.pages.size());
  for (std::size_t i = 0; i < plan.pages.size(); ++i) {
    QWidget* page = kept.page[i];
    const QString name = QString::fromStdString(PageObjectName(i));
    if (page == nullptr) {
      page = new QWidget();
      // Pages have the window's colour, like the opaque labels on them.
      page->setAutoFillBackground(true);
    }
    if (page->objectName() != name) page->setObjectName(name);
    // Named by its tab's caption, as read out when the keyboard enters the page.
    shownPages.push_back(ShownCaption(plan.pages[i].caption));
    const QString shown = QString::fromStdString(shownPages.back());
    if (page->accessibleName() != shown) page->setAccessibleName(shown);
    if (kept.page[i] != nullptr) {
      links.Relink(page, plan.pages[i].record);
    } else {
      links.Link(page, plan.pages[i].record);
    }
    pageWidgets.push_back(page);
    // On its page control before anything is placed on it, so that the controls size
    // themselves in the window's font.
    pages.addTab(page, MarkedCaption(plan.pages[i].caption));
  }
  return shownPages;
}

QWidget* MakeLabel(const PlannedControl& c, QWidget* parent) {
  auto* label = Polished(new CaptionLabel(MarkedCaption(c.caption), parent));
  // Qt reads a label's text without its marks only while it has a buddy.
  if (label->text().contains(QLatin1Char('&')))
    label->setAccessibleName(QString::fromStdString(ShownCaption(c.caption)));
  label->move(ScreenPlace(c));
  label->resize(label->sizeHint());
  return label;
}

QWidget* MakeList(const PlannedControl& c, QWidget* parent, ControlLinks& links,
                  const PageWiring& wiring) {
  auto* list = Polished(new ListControl(parent));
  list->move(ScreenPlace(c));
  // Fixed, as the settings file sizes it: a list of fixed size asks no one for a new layout
  // when it is first shown and measures its items. That request is posted to the list's
  // parent, and Qt looks for an earlier one in the whole event queue, once per list.
  list->setFixedSize(kListWidth, kListHeight);
  {
    const QSignalBlocker blocker(list);
    if (c.kind == ControlKind::kFixedList) {
      QStringList texts;
      texts.reserve(static_cast<qsizetype>(c.items.size()));
      for (std::string_view t : c.items) texts.push_back(ShownText(t));
      list->addItems(texts);
    } else {
      list->ShowNames(c.items);
    }
  }
  ShowSelection(*list, c.selection);
  links.Link(list, c.record);
  if (c.kind == ControlKind::kFixedList) {
    if (wiring.fixedList) wiring.fixedList(list);
  } else if (wiring.nameList) {
    wiring.nameList(list);
  }
  return list;
}

QWidget* MakeText(const PlannedControl& c, QWidget* parent, ControlLinks& links,
                  const PageWiring& wiring) {
  auto* edit = Polished(new TextControl(parent));
  if (wiring.textFull)
    edit->onFull = [edit, full = wiring.textFull](int limit) { full(edit, limit); };
  edit->move(ScreenPlace(c));
  edit->setText(ShownText(c.text));
  edit->resize(kTextWidth, kTextHeight);
  if (c.maxLength > 0) edit->setMaxLength(static_cast<int>(c.maxLength));
  // A field that holds a number, has no bytes or cannot be reached shows an empty edit that
  // takes no input.
  if (!c.editable) edit->setEnabled(false);
  links.Link(edit, c.record);
  if (wiring.text) wiring.text(edit);
  return edit;
}

// Makes the controls of the pages not kept and relinks those of the pages kept. Widgets are
// made in record order, so each page's tab order is the order of placing. A page's controls
// follow each other in the plan. What a widget is made from, apart from the value it shows and
// its record, is its page's shape: PageShapes says all of it.
void AddControls(const PagePlan& plan, const KeptPages& kept,
                 const std::vector<QWidget*>& pageWidgets, const PageWiring& wiring,
                 ControlLinks& links) {
  std::vector<std::size_t> perPage(plan.pages.size(), 0);
  for (const PlannedControl& c : plan.controls) ++perPage[c.page];
  std::optional<PageFiller> filler;
  std::size_t fillerPage = plan.pages.size();
  std::vector<std::size_t> onKeptPage(kept.all.empty() ? 0 : plan.pages.size(), 0);
  for (const PlannedControl& c : plan.controls) {
    if (const auto* keptOnPage = kept.controls[c.page]) {
      // The same shape: as many controls, of the same kinds, in the same order.
      if (onKeptPage[c.page] < keptOnPage->size()) {
        QWidget* control = (*keptOnPage)[onKeptPage[c.page]++];
        links.Relink(control, c.record);
        ShowPlannedValue(control, c);
      }
      continue;
    }
    if (c.page != fillerPage) {
      filler.reset();
      filler.emplace(pageWidgets[c.page], perPage[c.page]);
      fillerPage = c.page;
    }
    QWidget* parent = filler->ParentOfNext();
    switch (c.kind) {
      case ControlKind::kLabel:
        links.Link(MakeLabel(c, parent), c.record);
        break;
      case ControlKind::kFixedList:
      case ControlKind::kNameList:
        MakeList(c, parent, links, wiring);
        break;
      case ControlKind::kText:
        MakeText(c, parent, links, wiring);
        break;
    }
  }
}

// Assistive technology knows each control by its label (the label's buddy) and its setting's
// name: a text field by that name, a list by its chosen item with the name and the choices as
// its description. Each label's marked letter takes the focus to the control it names.
void NameControls(PageTabWidget& pages, const PagePlan& plan, const ControlMap& controls,
                  const std::vector<std::string>& shownPages) {
  std::string name;
  for (std::size_t i = 0; i < plan.controls.size(); ++i) {
    const PlannedControl& c = plan.controls[i];
    if (c.kind == ControlKind::kLabel) continue;
    const auto controlAt = controls.find(c.record);
    if (controlAt == controls.end()) continue;
    name.clear();
    AppendSettingName(name, plan, i, shownPages[c.page]);
    const QString settingName = QString::fromStdString(name);
    const QString help = HelpText(c);
    if (auto* list = dynamic_cast<ListControl*>(controlAt->second)) {
      list->Describe(settingName, QString(), help);
    } else {
      if (controlAt->second->accessibleName() != settingName)
        controlAt->second->setAccessibleName(settingName);
      if (controlAt->second->accessibleDescription() != help)
        controlAt->second->setAccessibleDescription(help);
    }
    if (!c.label) continue;
    const auto labelAt = controls.find(plan.controls[*c.label].record);
    if (labelAt == controls.end()) continue;
    auto* label = dynamic_cast<CaptionLabel*>(labelAt->second);
    if (label == nullptr) continue;
    KeepBeside(*label, *controlAt->second);
    label->SetControl(controlAt->second);
    pages.tabBar()->GrabMnemonic(label->text());
  }
}

}  // namespace

ControlMap BuildPageControls(PageTabWidget& pages, const PagePlan& plan, const PageWiring& wiring,
                             BuiltPages* built, const std::vector<std::string>* shapes) {
  // Controls are made on a hidden page control, so nothing is laid out or drawn until the
  // whole build is done.
  const bool wasVisible = pages.isVisible();
  if (wasVisible) pages.setVisible(false);
  const KeptPages kept = MatchBuiltPages(plan, built, shapes);
  pages.Clear(kept.all);
  ControlLinks links;
  std::vector<QWidget*> pageWidgets;
  const std::vector<std::string> shownPages = AddPages(pages, plan, kept, links, pageWidgets);
  AddControls(plan, kept, pageWidgets, wiring, links);
  NameControls(pages, plan, links.Map(), shownPages);
  pages.tabBar()->pageKey = [&pages](const QKeySequence& key) {
    return FocusMarkedControl(pages, key);
  };
  if (pages.count() > 0) pages.setCurrentIndex(0);
  if (wasVisible) pages.setVisible(true);
  return links.Take();
}

}  // namespace zarn
