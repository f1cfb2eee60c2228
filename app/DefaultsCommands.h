// The settings' defaults and help in the window: Edit ▸ Reset to Defaults (every setting, or
// the page's) and Reset to Default in a control's context menu, each one undo step through the
// document's write rule; a control's help as its tooltip and, while it has the focus, in the
// status bar. It reaches the window through narrow hooks alone.
// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace zarn {

class Document;
class PageTabWidget;
struct Outcome;

class DefaultsCommands : public QObject {
 public:
  struct Hooks {
    // Stores the text field being typed in, as leaving it would, before a reset reads the image.
    std::function<void()> storeTyping;
    // The document refused a reset: why, for the status bar.
    std::function<void(const Outcome& outcome)> refused;
    // A control's help while it has the focus; empty when the focus is on none with help.
    std::function<void(const QString& help)> showHelp;
  };

  // Adds the two commands to edit; window: whose controls offer Reset to Default and show help.
  DefaultsCommands(QMenu& edit, QWidget& window, PageTabWidget& pages, Document& doc, Hooks hooks);
  ~DefaultsCommands() override;

  QAction* ResetAllAction() const { return all_; }
  QAction* ResetPageAction() const { return page_; }

  // The controls (indexes into the plan) that have a default and do not hold it now: of every
  // page, of the page shown, or the one control.
  std::vector<std::size_t> AllToReset();
  std::vector<std::size_t> PageToReset();
  // Resets them as one undo step named "Undo actionText"; nothing for none. The three below
  // store the field being typed in first, since its typing decides what differs.
  void Reset(const std::vector<std::size_t>& controls, const QString& actionText);
  void ResetAll();
  void ResetPage();
  void ResetControl(std::size_t control);
  // The undo steps' names, one place for each wording: "Reset All to Defaults", "Reset Boot /
  // Fan to Default", "Reset 3 settings to Defaults".
  static QString ResetAllText();
  static QString ResetOneText(const QString& settingName);
  static QString ResetSomeText(std::size_t count);
  // Whether any control has a default at all.
  bool AnyDefault() const;
  // A control's help as shown, empty for none.
  QString HelpOf(std::size_t control) const;
  // The control a widget of the pages shows, if any.
  std::optional<std::size_t> ControlOf(const QWidget* widget) const;
  // The context menu a control of the pages shows: its own entries, then Reset to Default.
  QMenu* ContextMenuFor(QWidget* control);
  // Brings the commands' enabled state in line with the image (before the menu shows).
  void Update();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The controls among those that differ from their defaults, kept to some.
  std::vector<std::size_t> ToReset(const std::function<bool(std::size_t)>& in);
  void FocusMoved(QWidget* now);

  QWidget& window_;
  PageTabWidget& pages_;
  Document& doc_;
  Hooks hooks_;
  QAction* all_;
  QAction* page_;
  bool helpShown_ = false;
};

}  // namespace zarn
