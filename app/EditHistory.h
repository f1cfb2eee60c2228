// The window's history of edits: every user edit of the image is one undo step holding the
// bytes it changed, so that undo and redo put the image back exactly and the window then brings
// its controls in line with the bytes.
#pragma once

#include <QObject>
#include <QUndoCommand>
#include <functional>

#include "document/Document.h"
#include "image/BytePatch.h"

namespace zarn {

// One step of the document's history, as the window's undo stack holds it: undo and redo move
// the document's own history, then show the bytes in the controls. It is pushed once the
// document has committed the step: its first redo only brings the controls in line.
class ImageEditCommand : public QUndoCommand {
 public:
  ImageEditCommand(const QString& text, Document& doc, std::function<void(const BytePatch&)> show);
  void undo() override;
  void redo() override;

 private:
  Document& doc_;
  std::function<void(const BytePatch&)> show_;
  bool done_ = true;  // the step itself was made before the push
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
