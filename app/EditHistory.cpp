// The window's history of edits: the undo step of an image edit, and the keys a text field
// keeps for its own typing.
#include "app/EditHistory.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace zarn {

ImageEditCommand::ImageEditCommand(const QString& text, Document& doc,
                                   std::function<void(const BytePatch&)> show)
    : QUndoCommand(text), doc_(doc), show_(std::move(show)) {}

void ImageEditCommand::undo() {
  if (const BytePatch* patch = doc_.Undo()) show_(*patch);
}

void ImageEditCommand::redo() {
  const BytePatch* patch = nullptr;
  if (done_)
    patch = doc_.NextUndo() ? &doc_.NextUndo()->patch : nullptr;
  else
    patch = doc_.Redo();
  done_ = false;
  if (patch) show_(*patch);
}

bool FieldUndoKeys::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::ShortcutOverride) return false;
  auto* edit = qobject_cast<QLineEdit*>(watched);
  auto* key = static_cast<QKeyEvent*>(event);
  if (edit == nullptr) return false;
  const bool undo = key->matches(QKeySequence::Undo), redo = key->matches(QKeySequence::Redo);
  if (!undo && !redo) return false;
  // Accepted, the key goes to the field; ignored, the window's shortcut takes it.
  if ((undo && edit->isUndoAvailable()) || (redo && edit->isRedoAvailable()))
    event->accept();
  else
    event->ignore();
  return true;
}

}  // namespace zarn
