// SPDX-License-Identifier: MIT
#include "app/DefaultsCommands.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QToolTip>

#include "app/PageBuilder.h"
#include "app/PageTabs.h"
#include "document/Document.h"
#include "settings/PagePlan.h"
#include "settings/Text1252.h"

namespace zarn {

// Links the window's widgets to the settings in the document's plan, to reset them to their
// defaults and show their help. Menu commands and context menus both gather control indexes
// through ToReset and hand them to Reset, which writes through the document and passes a refusal
// to a hook. Typing has to be stored before those indexes are gathered. An event filter on the
// whole application and its focus signal lead from a widget to its control through ControlOf, so
// pages need no wiring of their own.
DefaultsCommands::DefaultsCommands(QMenu& edit, QWidget& window, PageTabWidget& pages,
                                   Document& doc, Hooks hooks)
    : QObject(&window), window_(window), pages_(pages), doc_(doc), hooks_(std::move(hooks)) {
  QMenu* reset =
      edit.addMenu(QCoreApplication::translate("DefaultsCommands", "Reset to &Defaults"));
  reset->setObjectName(QStringLiteral("ResetToDefaults1"));
  all_ = reset->addAction(QCoreApplication::translate("DefaultsCommands", "&All Settings"));
  all_->setObjectName(QStringLiteral("ResetAllToDefaults1"));
  page_ = reset->addAction(QCoreApplication::translate("DefaultsCommands", "The &Page's Settings"));
  page_->setObjectName(QStringLiteral("ResetPageToDefaults1"));
  connect(all_, &QAction::triggered, this, [this] { ResetAll(); });
  connect(page_, &QAction::triggered, this, [this] { ResetPage(); });
  // What can be reset follows every edit, undo, load and page: it is worked out when shown.
  connect(&edit, &QMenu::aboutToShow, this, [this] { Update(); });
  connect(reset, &QMenu::aboutToShow, this, [this] { Update(); });
  connect(qApp, &QApplication::focusChanged, this,
          [this](QWidget*, QWidget* now) { FocusMoved(now); });
  // Context menus and tooltips of the controls, whichever page built them when.
  qApp->installEventFilter(this);
  Update();
}

DefaultsCommands::~DefaultsCommands() { qApp->removeEventFilter(this); }

// Null is accepted, so callers pass a failed cast or a lost focus straight in. Widgets of other
// top-level windows are turned away before the plan is read, and so are labels.
std::optional<std::size_t> DefaultsCommands::ControlOf(const QWidget* widget) const {
  if (widget == nullptr || widget->window() != &window_ || !doc_.HasSettings()) return std::nullopt;
  const auto record = LinkedRecord(widget);
  if (!record) return std::nullopt;
  const auto control = doc_.Plan().ControlAt(*record);
  if (!control || doc_.Plan().controls[*control].kind == ControlKind::kLabel) return std::nullopt;
  return control;
}

bool DefaultsCommands::AnyDefault() const {
  if (!doc_.HasSettings()) return false;
  for (const PlannedControl& c : doc_.Plan().controls)
    if (c.defaultValue) return true;
  return false;
}

QString DefaultsCommands::HelpOf(std::size_t control) const {
  const PagePlan& plan = doc_.Plan();
  if (control >= plan.controls.size()) return QString();
  return HelpText(plan.controls[control]);
}

// Keeps the order of the document's list of changes. Without settings, without a default or
// without a list the result is empty, which leaves the commands disabled.
std::vector<std::size_t> DefaultsCommands::ToReset(const std::function<bool(std::size_t)>& in) {
  std::vector<std::size_t> controls;
  if (!AnyDefault()) return controls;
  // The one rule of what differs from the defaults: the list of changes compared with them.
  const auto changes = doc_.ChangesFromDefaults();
  if (!changes) return controls;
  for (const SettingChange& c : changes->changes)
    if (in(c.control)) controls.push_back(c.control);
  return controls;
}

std::vector<std::size_t> DefaultsCommands::AllToReset() {
  return ToReset([](std::size_t) { return true; });
}

// A tab's index serves as the plan's page index: with tab 2 shown, controls whose page is 2 are
// kept. No tab gives -1 and so an empty list.
std::vector<std::size_t> DefaultsCommands::PageToReset() {
  const int shown = pages_.currentIndex();
  if (shown < 0) return {};
  const PagePlan& plan = doc_.Plan();
  return ToReset(
      [&](std::size_t c) { return plan.controls[c].page == static_cast<std::size_t>(shown); });
}

void DefaultsCommands::Update() {
  all_->setEnabled(!AllToReset().empty());
  page_->setEnabled(!PageToReset().empty());
}

// An empty list returns before the document is called. After a refusal, too, the commands are
// brought up to date.
void DefaultsCommands::Reset(const std::vector<std::size_t>& controls, const QString& actionText) {
  if (controls.empty()) return;
  const Outcome done = doc_.ResetToDefaults(controls, actionText.toStdString());
  if (!done && hooks_.refused) hooks_.refused(done);
  Update();
}

QString DefaultsCommands::ResetAllText() {
  return QCoreApplication::translate("DefaultsCommands", "Reset All to Defaults");
}

QString DefaultsCommands::ResetOneText(const QString& settingName) {
  return QCoreApplication::translate("DefaultsCommands", "Reset %1 to Default").arg(settingName);
}

QString DefaultsCommands::ResetSomeText(std::size_t count) {
  return QCoreApplication::translate("DefaultsCommands", "Reset %1 settings to Defaults")
      .arg(count);
}

void DefaultsCommands::ResetAll() {
  if (hooks_.storeTyping) hooks_.storeTyping();
  Reset(AllToReset(), ResetAllText());
}

void DefaultsCommands::ResetPage() {
  if (hooks_.storeTyping) hooks_.storeTyping();
  const int shown = pages_.currentIndex();
  // The index is checked against the plan at both ends, since it is used below to read the page's
  // caption.
  if (shown < 0 || static_cast<std::size_t>(shown) >= doc_.Plan().pages.size()) return;
  // The caption as its tab shows it: "&Power && fans" is "Power & fans".
  const QString caption = QString::fromStdString(
      ShownCaption(DecodeText(doc_.Plan().pages[static_cast<std::size_t>(shown)].caption)));
  Reset(PageToReset(),
        QCoreApplication::translate("DefaultsCommands", "Reset %1 to Defaults").arg(caption));
}

void DefaultsCommands::ResetControl(std::size_t control) {
  if (hooks_.storeTyping) hooks_.storeTyping();
  // Given alone, so that a default the document cannot write is refused with its reason.
  std::vector<std::size_t> one = ToReset([control](std::size_t c) { return c == control; });
  // An empty list has two meanings here. If CheckReset passes, the setting already holds its
  // default and Reset does nothing; if it fails, the control is passed on anyway so that the
  // refusal reaches the hook.
  if (one.empty() && !doc_.CheckReset(control)) one = {control};
  Reset(one, ResetOneText(QString::fromStdString(SettingName(doc_.Plan(), control))));
}

// Returns null for a widget that shows no control. The menu deletes itself when closed, so a
// caller must not keep the pointer beyond that.
QMenu* DefaultsCommands::ContextMenuFor(QWidget* widget) {
  const auto control = ControlOf(widget);
  if (!control) return nullptr;
  QMenu* menu = nullptr;
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    // The filter consumes the event, so the field would never show its own menu; its cut, copy and
    // paste entries are therefore built in here.
    menu = edit->createStandardContextMenu();
    menu->addSeparator();
  } else {
    menu = new QMenu(widget);
  }
  menu->setObjectName(QStringLiteral("ControlMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QAction* reset =
      menu->addAction(QCoreApplication::translate("DefaultsCommands", "Reset to De&fault"));
  reset->setObjectName(QStringLiteral("ResetToDefault1"));
  // A default the document cannot write (a read-only setting's, one that does not fit) is
  // offered too: choosing it says why in the status bar.
  const bool has = doc_.Plan().controls[*control].defaultValue.has_value();
  // With a writable default of 3, a setting at 5 enables the entry and one at 3 disables it. If
  // CheckReset fails, the entry is enabled at either value.
  reset->setEnabled(has && (!doc_.CheckReset(*control) ||
                            !ToReset([&](std::size_t c) { return c == *control; }).empty()));
  // Copied by value into the lambda, which runs after this function has returned.
  const std::size_t index = *control;
  connect(reset, &QAction::triggered, this, [this, index] { ResetControl(index); });
  return menu;
}

// Sees the events of all the application's objects, so the cheap test of the type comes first.
// Returning true keeps the event from the widget; false leaves it to the widget's own handling.
bool DefaultsCommands::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::ContextMenu && type != QEvent::ToolTip) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  const auto control = ControlOf(widget);
  if (!control) return false;
  if (type == QEvent::ToolTip) {
    const QString help = HelpOf(*control);
    // Without help the event goes on, and the widget shows its own tooltip, if it has one.
    if (help.isEmpty()) return false;
    // What the control says of itself (why it takes no edit) follows its help.
    const QString own = widget->toolTip();
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(),
                       own.isEmpty() ? help : help + QLatin1Char('\n') + own, widget);
    return true;
  }
  QMenu* menu = ContextMenuFor(widget);
  if (menu == nullptr) return false;
  // popup returns at once, without waiting for a choice, so the menu outlives this call.
  menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
  return true;
}

void DefaultsCommands::FocusMoved(QWidget* now) {
  const auto control = ControlOf(now);
  const QString help = control ? HelpOf(*control) : QString();
  // Moving between widgets without help calls no hook. Going from a control with help to two
  // without gives one call with empty text, then none, so other status bar text is not cleared
  // each time.
  if (help.isEmpty() && !helpShown_) return;
  helpShown_ = !help.isEmpty();
  if (hooks_.showHelp) hooks_.showHelp(help);
}

}  // namespace zarn
