// SPDX-License-Identifier: MIT
#include "app/Editing.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QMenuBar>
#include <QSignalBlocker>

#include "image/Fields.h"
#include "settings/Text1252.h"

namespace zarn {
namespace {

bool Storable(char32_t c) { return CanEncodeChar(c); }

// Removes the characters that cannot be stored; returns whether any were removed, and the
// first of them in *first.
bool DropUnstorable(QString& text, int* pos, char32_t* first = nullptr) {
  QString kept;
  kept.reserve(text.size());
  int newPos = pos ? *pos : 0;
  bool dropped = false;
  for (qsizetype i = 0; i < text.size();) {
    char32_t c = text.at(i).unicode();
    qsizetype units = 1;
    // A surrogate pair is judged and dropped as one character; a lone half is tested on its own.
    if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
      units = 2;
    }
    if (Storable(c)) {
      kept.append(QStringView(text).mid(i, units));
    } else {
      if (!dropped && first) *first = c;
      dropped = true;
      // Only what is dropped before the cursor moves it: with the cursor at 2 in a text of three
      // characters, dropping the middle one leaves it at 1, after the first.
      if (pos && i < *pos) newPos -= static_cast<int>(std::min<qsizetype>(units, *pos - i));
    }
    i += units;
  }
  if (dropped) {
    text = kept;
    if (pos) *pos = newPos;
  }
  return dropped;
}

}  // namespace

std::string StorableText(const QString& text) {
  QString kept = text;
  DropUnstorable(kept, nullptr);
  return EncodeText(kept.toStdString()).value_or(std::string());
}

void RefillNameLists(const PagePlan& plan, const ControlMap& controls) {
  for (std::size_t i : plan.NameLists()) {
    const PlannedControl& planned = plan.controls[i];
    auto it = controls.find(planned.record);
    if (it == controls.end()) continue;
    auto* list = dynamic_cast<ListControl*>(it->second);
    if (list == nullptr) continue;
    // Only the items whose name changed are rewritten; the list ends up exactly as a clear
    // and refill would leave it.
    list->ShowNames(planned.items);
    ShowSelection(*list, planned.selection);
  }
}

QValidator::State SingleByteValidator::validate(QString& input, int& pos) const {
  char32_t first = 0;
  if (DropUnstorable(input, &pos, &first) && onRefused_) onRefused_(first);
  // The text was already corrected in place, so whatever is left can be accepted.
  return Acceptable;
}

ExitWatcher::ExitWatcher(QWidget& window, std::function<void(QObject*)> onExit)
    : QObject(&window), window_(window), onExit_(std::move(onExit)) {
  connect(qApp, &QApplication::focusChanged, this,
          [this](QWidget*, QWidget* now) { FocusChanged(now); });
}

bool ExitWatcher::eventFilter(QObject* watched, QEvent* event) {
  auto* edit = qobject_cast<QLineEdit*>(watched);
  if (edit == nullptr) return false;
  if (event->type() == QEvent::FocusIn) {
    // Straight from the menu bar or a menu to another edit: the one held was left.
    if (held_ != nullptr && held_ != edit) Exit(held_);
    held_ = edit;
  } else if (event->type() == QEvent::FocusOut) {
    // The menu bar takes the focus for its keyboard mode (Alt, F10, and Escape out of a menu),
    // a menu or a list's drop-down as a popup, another program or a dialog by activation: the
    // focus comes back to the edit from each of them, and nothing is asked or stored meanwhile.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
        reason != Qt::MenuBarFocusReason)
      Exit(edit);
  }
  return false;
}

void ExitWatcher::FocusChanged(QWidget* now) {
  // The focus went from the menu bar, a menu or another window to a control of this window other
  // than the held edit: the edit was left on the way, without an exit of its own.
  if (held_ == nullptr || now == nullptr || now == held_ || now->window() != &window_ ||
      qobject_cast<QMenuBar*>(now) != nullptr)
    return;
  Exit(held_);
}

void ExitWatcher::Exit(QWidget* edit) {
  if (held_ == edit) held_ = nullptr;
  if (onExit_) onExit_(edit);
}

}  // namespace zarn
