// The main window's side of the document's history: the Edit menu, the controls brought in line
// with the bytes each step, undo and redo changed, and the list of changes.
// SPDX-License-Identifier: MIT
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QShortcut>
#include <cstring>

#include "app/ChangesPanel.h"
#include "app/ComparePanel.h"
#include "app/CorePath.h"
#include "app/EditController.h"
#include "app/Editing.h"
#include "app/FindBox.h"
#include "app/HelpMenu.h"
#include "app/PageView.h"
#include "app/StatusBar.h"
#include "app/Unit1.h"
#include "image/Fields.h"
#include "settings/ListedText.h"

void TForm1::SetUpEditMenu() {
  Edit1 = new QMenu(QCoreApplication::translate("TForm1", "&Edit"), this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  MainMenu1->insertMenu(EEprom1->menuAction(), Edit1);
  zarn::EditController::View view;
  view.typing = [this] { return view_->TypingName(); };
  // Undo and redo reach the document's history; the typing of the field being edited is stored
  // first, as leaving the field would.
  view.storeTyping = [this] {
    view_->StoreFocusedText();
    view_->TakeLastShown();
  };
  view.show = [this](const zarn::BytePatch& changed) { view_->ShowBytes(changed); };
  view.moved = [this](bool modified) { ShowImageMoved(modified); };
  view.undoneOrRedone = [this] {
    view_->ForgetFieldTyping();
    ShowUndoneControl();
  };
  editController_ = std::make_unique<zarn::EditController>(*Edit1, doc_, std::move(view));
  Undo1 = editController_->UndoAction();
  Redo1 = editController_->RedoAction();
  Edit1->addSeparator();
  Find1 = Edit1->addAction(QCoreApplication::translate("TForm1", "Find…"));
  Find1->setObjectName(QStringLiteral("Find1"));
  Find1->setShortcuts(QKeySequence::Find);
  Changes1 = Edit1->addAction(QCoreApplication::translate("TForm1", "Changes…"));
  Changes1->setObjectName(QStringLiteral("Changes1"));
  Changes1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
  connect(Find1, &QAction::triggered, this, [this] { findBox_->Open(); });
  connect(Changes1, &QAction::triggered, this, [this] { ShowChanges(); });
}

void TForm1::HistoryMoved() {
  editController_->Update();
  ShowImageMoved(ImageChanged());
}

void TForm1::ShowImageMoved(bool modified) {
  ShowImageState(modified);
  if (changesPanel_ != nullptr && changesPanel_->isVisible()) changesPanel_->Refresh();
  if (compare_ != nullptr && compare_->isVisible()) compare_->Refresh();
}

bool TForm1::MayWrite(const QString& path, const QString& caption, const QString& failure) {
  return zarn::MayWrite(*this, doc_, path, caption, failure);
}

void TForm1::ApplyImageEdit(const QString& actionText,
                            const std::function<void(zarn::ImageBuffer&)>& edit) {
  StoreFocusedText();
  zarn::Document::Step step = doc_.Begin(actionText.toStdString());
  zarn::Outcome done = step.Raw(edit);
  if (done) done = step.Commit();
  if (!done) view_->ShowRefused(done, nullptr);
}

void TForm1::ShowUndoneControl() {
  QWidget* control = view_->TakeLastShown();
  if (control == nullptr) return;
  // On the page shown the person sees the control change where it is: the focus stays.
  if (PageControl->currentWidget() == zarn::PageOf(control))
    findBox_->Mark(control);
  else
    findBox_->ShowControl(control);
}

QStringList TForm1::ChangeLines() { return zarn::ChangeLines(doc_.ChangesSinceSaved()); }

void TForm1::ShowChanges() {
  // The typing of the field being edited is a change too.
  StoreFocusedText();
  if (changesPanel_ == nullptr) changesPanel_ = new zarn::ChangesPanel(doc_, *view_, *this);
  changesPanel_->Open();
}
