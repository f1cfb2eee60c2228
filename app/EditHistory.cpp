// The window's history of edits: the undo step of an image edit, and the keys a text field
// keeps for its own typing.
#include "app/EditHistory.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace zarn {

ImageEditCommand::ImageEditCommand(const QString& text, BytePatch patch, ImageBuffer& image,
                                   std::function<void(const BytePatch&)> show)
    : QUndoCommand(text), patch_(std::move(patch)), image_(image), show_(std::move(show)) {}

void ImageEditCommand::undo() {
  patch_.Undo(image_);
  show_(patch_);
}

void ImageEditCommand::redo() {
  if (!done_) patch_.Redo(image_);
  done_ = false;
  show_(patch_);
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
