// The page controls' side of editing: what a text field may hold (single-byte characters), when
// a field counts as left, and name lists rebuilt from the names in the image. What is stored,
// and whether it may be, is the document's.
// SPDX-License-Identifier: MIT
#pragma once

#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QValidator>
#include <functional>
#include <string>

#include "app/PageBuilder.h"
#include "image/ImageBuffer.h"
#include "settings/SettingsFile.h"

namespace zarn {

// The single-byte form of text, without the characters it cannot hold.
std::string StorableText(const QString& text);

// Refills every name list with the names its plan offers and selects its plan's choice (the
// document's plan follows the image); nothing is written back.
void RefillNameLists(const PagePlan& plan, const ControlMap& controls);

// Lets only characters that a single-byte text can store into an edit; typed characters that
// cannot be stored are refused and such characters are dropped from pasted text. onRefused
// hears of the first character refused each time, so that the user sees why it did not appear.
class SingleByteValidator : public QValidator {
 public:
  explicit SingleByteValidator(QObject* parent, std::function<void(char32_t)> onRefused = {})
      : QValidator(parent), onRefused_(std::move(onRefused)) {}
  State validate(QString& input, int& pos) const override;

 private:
  std::function<void(char32_t)> onRefused_;
};

// Reports when the focus leaves a watched edit for another part of the window. Losing the focus
// to another program, a menu or a dialog is not leaving: the edit still holds the window's
// typing (Held()), and is left once the focus comes back to another control of the window
// rather than to it (a menu closed by a click elsewhere, or the keyboard taken out of the menu
// bar by a click).
class ExitWatcher : public QObject {
 public:
  ExitWatcher(QWidget& window, std::function<void(QObject*)> onExit);
  void Stop() { onExit_ = nullptr; }
  // The watched edit whose typing is the window's: the one with the focus, or the one that lost
  // it to the menu bar, a menu or another window and has not been left since; null for none.
  QLineEdit* Held() const { return qobject_cast<QLineEdit*>(held_.data()); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FocusChanged(QWidget* now);
  void Exit(QWidget* edit);

  QWidget& window_;
  std::function<void(QObject*)> onExit_;
  // A widget pointer: the edit may be on its way out, a QLineEdit no more (focus events reach a
  // widget being deleted).
  QPointer<QWidget> held_;
};

}  // namespace zarn
