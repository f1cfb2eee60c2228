// The window's history of edits: the undo step of an image edit, and the keys a text field
// keeps for its own typing.
#include "app/EditHistory.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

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
  if (event->type() == QEvent::FocusIn) {
    // The typing before the field last lost the focus was stored then, as a step of the
    // window's history: the field keeps only what is typed from now on. A return from a menu,
    // a popup or another window ends no typing (nothing was stored), so it keeps it.
    auto* edit = qobject_cast<QLineEdit*>(watched);
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (edit && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
        reason != Qt::MenuBarFocusReason && (edit->isUndoAvailable() || edit->isRedoAvailable())) {
      // Setting the text clears a line edit's history; the text is the same, so nothing else
      // happens (no change signal). Seen before the field's own focus handling, which then
      // selects or places the cursor as usual.
      const QSignalBlocker quiet(edit);
      edit->setText(edit->text());
    }
    return false;
  }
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
