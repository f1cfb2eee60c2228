// The page view: the tab pages of the open image, built from the document's plan, what each
// control shows, which control stands for which setting and what it is called, and the typing of
// the text fields. A list's choice and a field left go into the document as one step each; what
// the document refuses is said in the status bar and the control shows the image's value again.
// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/PageBuilder.h"
#include "document/Document.h"
#include "image/BytePatch.h"

class QLineEdit;
class QWidget;

namespace zarn {

class ExitWatcher;
class FieldUndoKeys;
class ImageStatus;
class PageTabWidget;
class SingleByteValidator;

class PageView : public QObject {
 public:
  // The pages go on pages, inside window; doc and status outlive the view. typingChanged hears
  // when a field's typing begins or is stored (the Edit menu's texts follow it).
  PageView(QWidget& window, PageTabWidget& pages, Document& doc, ImageStatus& status,
           std::function<void()> typingChanged);
  ~PageView() override;
  PageView(const PageView&) = delete;
  PageView& operator=(const PageView&) = delete;

  QWidget& Window() const { return window_; }
  PageTabWidget& Pages() const { return pages_; }

  // Builds the pages of the document's plan; with built, the pages of the same shape keep their
  // widgets (see BuildPageControls). A control the document keeps from edits shows why.
  void Build(BuiltPages* built = nullptr);
  // The pages as built from plan, which must be what they were built from, for a build of
  // another plan to keep those of the same shape (see TakeBuiltPages).
  BuiltPages TakeBuilt(const PagePlan& plan, const std::vector<std::string>& shapes);
  // No pages: nothing built for an earlier image may act on the image now.
  void Clear();
  // The window is going: no field left from now on stores its text.
  void Stop();
  // The shapes of the plan's pages as built here: with what makes a control read-only.
  std::vector<std::string> Shapes() const;

  // The page or control built for the record at offset in the settings data, or null.
  QWidget* ControlOf(std::uint32_t recordOffset) const;
  // The planned control that sender was built for, or null.
  const PlannedControl* PlannedOf(QObject* sender) const;
  // "Page / Label", as the setting is named everywhere.
  QString SettingNameOf(const PlannedControl& control) const;

  // A list's choice, made by the user: stored in the document.
  void ListChange(QObject* sender);
  // A text field left: its text stored in the document.
  void EditExit(QObject* sender);
  // Stores the text of edit, as leaving it does; whether the image took it (or had no need).
  bool StoreEdit(QLineEdit* edit);
  // The text field whose typing is the window's: the one with the focus, also while a menu or
  // the menu bar has the keyboard; null for none.
  QLineEdit* TypingField() const;
  // The setting of that field while its typing is not stored yet, by name; else nothing.
  std::optional<QString> TypingName() const;
  // Stores the text field that has the focus, as leaving it would; false when the image took
  // no such text (the field shows what the image holds again, and the status bar says why).
  bool StoreFocusedText();
  // After a step of the window's own: the field's own undo starts afresh from what it holds.
  void ForgetFieldTyping();

  // Brings the controls that show any of the changed bytes in line with the image.
  void ShowBytes(const BytePatch& changed);
  // The first control that ShowBytes brought in line since the last call, or null.
  QWidget* TakeLastShown();
  void RefreshNameLists();
  // Shows what the document refused in the status bar and puts the control back.
  void ShowRefused(const Outcome& outcome, const PlannedControl* control);

 private:
  QWidget& window_;
  PageTabWidget& pages_;
  Document& doc_;
  ImageStatus& status_;
  std::function<void()> typingChanged_;
  ControlMap controls_;
  ExitWatcher* exitWatcher_;
  FieldUndoKeys* fieldKeys_;
  SingleByteValidator* validator_;
  QPointer<QWidget> lastShown_;
};

}  // namespace zarn
