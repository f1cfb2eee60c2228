// The Edit menu's Undo and Redo: they show the document's history (document/Document.h), which
// is the one history of edits, and follow it as it moves.
// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>
#include <cstddef>
#include <functional>
#include <optional>

#include "document/Document.h"
#include "image/BytePatch.h"

class QAction;
class QMenu;

namespace zarn {

// Owns the Undo and Redo actions: their texts ("Undo Boot / Boot mode"), their keys and whether
// they are enabled. It watches the document, so every step, undo and redo is shown, whoever
// made it; a load or a new image only brings the actions in line.
class EditController : public QObject {
 public:
  // What the controller needs from the view that shows the document.
  struct View {
    // The setting whose typing is not stored yet, by name, or nothing: that typing is the next
    // thing Undo takes back, and there is nothing to redo while it lasts.
    std::function<std::optional<QString>()> typing;
    // Stores that typing, as leaving the field would: done before an undo or a redo.
    std::function<void()> storeTyping;
    // Brings the controls in line with the bytes a step, an undo or a redo changed.
    std::function<void(const BytePatch&)> show;
    // After every step, undo and redo, with the clean state: whether the image now differs from
    // the file as loaded or last saved (Document::IsModified, asked once a move).
    std::function<void(bool modified)> moved;
    // After an undo or a redo that Undo or Redo made, once the bytes are shown.
    std::function<void()> undoneOrRedone;
  };

  // Adds Undo and Redo to menu and watches doc, which outlives the controller.
  EditController(QMenu& menu, Document& doc, View view);
  ~EditController() override;
  EditController(const EditController&) = delete;
  EditController& operator=(const EditController&) = delete;

  QAction* UndoAction() const { return undo_; }
  QAction* RedoAction() const { return redo_; }
  // The steps Undo and Redo go through, done and undone.
  int Count() const { return static_cast<int>(doc_.StepCount()); }
  // Brings the actions in line with the history and the typing (after typing, or a focus that
  // moved).
  void Update();

 private:
  void Follow(const Document::HistoryMove& move);
  void Move(bool undo);

  Document& doc_;
  View view_;
  QAction* undo_;
  QAction* redo_;
  std::size_t watch_;
};

// In a text field, Ctrl+Z and the redo keys are the field's own while the field can take back
// typing of its own; otherwise they reach the window's history. The field's own typing is what
// was typed since it last took the focus: what came before is in the window's history.
class FieldUndoKeys : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace zarn
