// The Edit menu: Undo and Redo over the document's history (the Edit controller shows it), and
// after an undo or redo the control that changed; Find and the list of changes.
// SPDX-License-Identifier: MIT
#include "app/Unit1.h"

#include <QCoreApplication>
#include <QMenuBar>

#include "app/ChangesPanel.h"
#include "app/DefaultsCommands.h"
#include "app/EditController.h"
#include "app/FindBox.h"
#include "app/PageTabs.h"
#include "app/PageView.h"
#include "app/StatusBar.h"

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
  Edit1->addSeparator();
  zarn::DefaultsCommands::Hooks defaults;
  defaults.storeTyping = [this] { view_->StoreFocusedText(); };
  defaults.refused = [this](const zarn::Outcome& outcome) { view_->ShowRefused(outcome, nullptr); };
  defaults.showHelp = [this](const QString& help) { status_->ShowHelp(help); };
  defaults_ = new zarn::DefaultsCommands(*Edit1, *this, *PageControl, doc_, std::move(defaults));
}

void TForm1::ApplyImageEdit(const QString& actionText,
                            const std::function<void(zarn::ImageBuffer&)>& edit) {
  view_->StoreFocusedText();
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

void TForm1::ShowChanges() {
  // The typing of the field being edited is a change too.
  view_->StoreFocusedText();
  if (changesPanel_ == nullptr) changesPanel_ = new zarn::ChangesPanel(doc_, *view_, *this);
  changesPanel_->Open();
}
