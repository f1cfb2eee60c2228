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
#include "app/DefaultsCommands.h"
#include "app/EditController.h"
#include "app/Editing.h"
#include "app/FindBox.h"
#include "app/HelpMenu.h"
#include "app/StatusBar.h"
#include "app/Unit1.h"
#include "image/Fields.h"
#include "settings/ListedText.h"

void TForm1::SetUpEditMenu() {
  fieldKeys_ = new zarn::FieldUndoKeys(this);
  Edit1 = new QMenu(QCoreApplication::translate("TForm1", "&Edit"), this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  MainMenu1->insertMenu(EEprom1->menuAction(), Edit1);
  zarn::EditController::View view;
  view.typing = [this]() -> std::optional<QString> {
    QLineEdit* edit = TypingField();
    const zarn::PlannedControl* typing = edit && edit->isModified() ? PlannedOf(edit) : nullptr;
    if (typing == nullptr) return std::nullopt;
    return SettingNameOf(*typing);
  };
  // Undo and redo reach the document's history; the typing of the field being edited is stored
  // first, as leaving the field would.
  view.storeTyping = [this] {
    StoreFocusedText();
    lastShown_ = nullptr;
  };
  view.show = [this](const zarn::BytePatch& changed) { ShowImageBytes(changed); };
  view.moved = [this](bool modified) { ShowImageMoved(modified); };
  view.undoneOrRedone = [this] {
    ForgetFieldTyping();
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
  defaults.storeTyping = [this] { StoreFocusedText(); };
  defaults.refused = [this](const zarn::Outcome& outcome) { Refused(outcome, nullptr); };
  defaults.showHelp = [this](const QString& help) { status_->ShowHelp(help); };
  defaults_ = new zarn::DefaultsCommands(*Edit1, *this, *PageControl, doc_, std::move(defaults));
}

void TForm1::ForgetFieldTyping() {
  // The field's own undo would now take back typing from before the window's step: it starts
  // afresh from what the field holds, as after any stored text.
  QLineEdit* edit = TypingField();
  if (edit == nullptr) return;
  const int cursor = edit->cursorPosition();
  edit->setText(edit->text());
  edit->setCursorPosition(cursor);
  editController_->Update();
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

QString TForm1::SettingNameOf(const zarn::PlannedControl& control) const {
  const auto index = static_cast<std::size_t>(&control - doc_.Plan().controls.data());
  return QString::fromStdString(zarn::SettingName(doc_.Plan(), index));
}

void TForm1::Refused(const zarn::Outcome& outcome, const zarn::PlannedControl* control) {
  // A list without a number field, or a text field that takes no text, stores nothing and
  // shows what was chosen or typed, as such controls always have.
  if (outcome.refusal == zarn::Refusal::kNoNumberField ||
      outcome.refusal == zarn::Refusal::kNotEditable)
    return;
  status_->Note(QCoreApplication::translate("TForm1", "Not changed: %1")
                    .arg(QString::fromStdString(outcome.why)));
  if (control == nullptr) return;
  // The control shows what the image holds, as before the edit.
  QWidget* widget = ControlOf(control->record);
  if (auto* list = qobject_cast<QComboBox*>(widget)) {
    zarn::ShowSelection(*list,
                        zarn::ListSelection(*control, static_cast<std::size_t>(list->count()),
                                            doc_.Settings(), doc_.Image()));
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget); edit && control->place) {
    if (const auto text = zarn::TextAt(doc_.Image(), *control->place)) {
      edit->setText(zarn::ShownText(text->substr(0, zarn::kMaxEditLength)));
      edit->setModified(false);
    }
  }
}

bool TForm1::MayWrite(const QString& path, const QString& caption, const QString& failure) {
  const zarn::Outcome ok = doc_.CheckOutput(CorePath(path));
  if (ok) return true;
  ShowMessage(failure, caption, QMessageBox::Critical,
              QCoreApplication::translate("TForm1", "%1 was not written: %2.")
                  .arg(QFileInfo(path).fileName(), QString::fromStdString(ok.why)));
  return false;
}

void TForm1::ApplyImageEdit(const QString& actionText,
                            const std::function<void(zarn::ImageBuffer&)>& edit) {
  StoreFocusedText();
  zarn::Document::Step step = doc_.Begin(actionText.toStdString());
  zarn::Outcome done = step.Raw(edit);
  if (done) done = step.Commit();
  if (!done) Refused(done, nullptr);
}

void TForm1::ShowImageBytes(const zarn::BytePatch& changed) {
  const zarn::PagePlan& plan = doc_.Plan();
  const zarn::ImageBuffer& image = doc_.Image();
  const zarn::SettingsFile& settings = doc_.Settings();
  bool names = false;
  for (const zarn::PlannedControl& c : plan.controls) {
    if (!c.place || !changed.Touches(c.place->imageOffset, c.place->size)) continue;
    QWidget* control = ControlOf(c.record);
    if (control == nullptr) continue;
    if (lastShown_ == nullptr && c.kind != zarn::ControlKind::kLabel) lastShown_ = control;
    switch (c.kind) {
      case zarn::ControlKind::kLabel:
        break;
      case zarn::ControlKind::kNameList:
        names = true;
        break;
      case zarn::ControlKind::kFixedList:
        if (auto* list = qobject_cast<QComboBox*>(control))
          zarn::ShowSelection(*list, zarn::ListSelection(c, static_cast<std::size_t>(list->count()),
                                                         settings, image));
        break;
      case zarn::ControlKind::kText:
        if (auto* edit = qobject_cast<QLineEdit*>(control); edit && !c.place->IsNumber()) {
          // Whether it takes edits follows its bytes too (a field inside a text too long to
          // edit may have cut it short); a field over the header never does. The limit first,
          // so that it never cuts the text shown.
          const auto index = static_cast<std::size_t>(&c - plan.controls.data());
          if (!doc_.WhyReadOnly(index)) {
            edit->setMaxLength(c.maxLength > 0 ? static_cast<int>(c.maxLength)
                                               : static_cast<int>(zarn::kMaxEditLength));
            edit->setEnabled(c.editable);
          }
          const QString shown = zarn::ShownText(c.text);
          // The field just stored keeps its cursor.
          if (edit->text() != shown) edit->setText(shown);
        }
        break;
    }
  }
  // Name lists follow the names they offer, as after a stored text.
  for (std::size_t i : plan.NameLists()) {
    if (names) break;
    for (std::uint32_t ref : plan.controls[i].nameFields) {
      const auto place = zarn::ResolveField(image, settings.Data(), ref);
      if (place && changed.Touches(place->imageOffset, place->size)) {
        names = true;
        break;
      }
    }
  }
  if (names) RefreshNameLists();
}

void TForm1::ShowUndoneControl() {
  QWidget* control = lastShown_;
  lastShown_ = nullptr;
  if (control == nullptr) return;
  // On the page shown the person sees the control change where it is: the focus stays.
  if (PageControl->currentWidget() == zarn::PageOf(control))
    findBox_->Mark(control);
  else
    findBox_->ShowControl(control);
}

std::optional<zarn::ImageChanges> TForm1::ChangesSinceSaved() { return doc_.ChangesSinceSaved(); }

QStringList TForm1::ChangeLines() { return ChangeLines(ChangesSinceSaved()); }

QStringList TForm1::ChangeLines(const std::optional<zarn::ImageChanges>& changes) {
  QStringList lines;
  if (!changes) return lines;
  for (const zarn::SettingChange& c : changes->changes)
    lines << QString::fromStdString(zarn::ChangeLine(c));
  if (!changes->Empty() && (changes->otherInBlock > 0 || changes->otherOutside > 0))
    lines << QString::fromStdString(zarn::OtherBytesLine(*changes));
  return lines;
}

void TForm1::ShowChanges() {
  // The typing of the field being edited is a change too.
  StoreFocusedText();
  if (changesPanel_ == nullptr) changesPanel_ = new zarn::ChangesPanel(*this);
  changesPanel_->Open();
}

void TForm1::RevertSettings(const std::vector<std::size_t>& controls, const QString& actionText) {
  if (controls.empty()) return;
  StoreFocusedText();
  const zarn::Outcome reverted = doc_.RevertSettings(controls, actionText.toStdString());
  if (!reverted) Refused(reverted, nullptr);
}
