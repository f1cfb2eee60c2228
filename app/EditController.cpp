// The Edit menu's Undo and Redo over the document's history, and the keys a text field keeps
// for its own typing.
// SPDX-License-Identifier: MIT
#include "app/EditController.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>

#include "app/HelpMenu.h"

namespace zarn {

namespace {

// A step's name in an action's text as written: an "&" in it ("Power & fans / ...") is no
// accelerator mark.
QString AsWritten(QString name) { return name.replace(QLatin1Char('&'), QLatin1String("&&")); }

}  // namespace

EditController::EditController(QMenu& menu, Document& doc, View view)
    : doc_(doc), view_(std::move(view)) {
  undo_ = new QAction(QCoreApplication::translate("EditController", "Undo"), this);
  undo_->setObjectName(QStringLiteral("Undo1"));
  undo_->setShortcuts(QKeySequence::Undo);
  redo_ = new QAction(QCoreApplication::translate("EditController", "Redo"), this);
  redo_->setObjectName(QStringLiteral("Redo1"));
  // The desktop's redo keys, and Ctrl+Y wherever the desktop's are others.
  QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
  if (!redoKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_Y)))
    redoKeys << QKeySequence(Qt::CTRL | Qt::Key_Y);
  redo_->setShortcuts(redoKeys);
  // Their texts name the step they take; the list of keys names the command.
  undo_->setProperty(kPlainNameProperty, QStringLiteral("Undo"));
  redo_->setProperty(kPlainNameProperty, QStringLiteral("Redo"));
  menu.addAction(undo_);
  menu.addAction(redo_);
  connect(undo_, &QAction::triggered, this, [this] { Move(true); });
  connect(redo_, &QAction::triggered, this, [this] { Move(false); });
  // A field that takes or loses the focus starts or ends typing that Undo takes back.
  connect(qApp, &QApplication::focusChanged, this, [this] { Update(); });
  watch_ = doc_.WatchHistory([this](const Document::HistoryMove& move) { Follow(move); });
  Update();
}

EditController::~EditController() { doc_.Unwatch(watch_); }

void EditController::Move(bool undo) {
  // The typing of the field being edited is stored first, as leaving the field would: it is
  // then the step undone.
  if (view_.storeTyping) view_.storeTyping();
  if (undo)
    doc_.Undo();
  else
    doc_.Redo();
  if (view_.undoneOrRedone) view_.undoneOrRedone();
}

void EditController::Follow(const Document::HistoryMove& move) {
  if (move.patch != nullptr && view_.show) view_.show(*move.patch);
  Update();
  if (move.kind != Document::HistoryMove::kReset && view_.moved) view_.moved(doc_.IsModified());
}

void EditController::Update() {
  // Typing not stored yet is the next thing Undo takes back: it is stored, then undone.
  const std::optional<QString> typing = view_.typing ? view_.typing() : std::nullopt;
  const HistoryStep* next = doc_.NextUndo();
  const QString undoText = typing ? *typing : next ? QString::fromStdString(next->name) : QString();
  undo_->setEnabled(typing || next != nullptr);
  undo_->setText(undoText.isEmpty() ? QCoreApplication::translate("EditController", "Undo")
                                    : QCoreApplication::translate("EditController", "Undo ") +
                                          AsWritten(undoText));
  const HistoryStep* redo = typing ? nullptr : doc_.NextRedo();
  redo_->setEnabled(redo != nullptr);
  redo_->setText(redo ? QCoreApplication::translate("EditController", "Redo ") +
                            AsWritten(QString::fromStdString(redo->name))
                      : QCoreApplication::translate("EditController", "Redo"));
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
