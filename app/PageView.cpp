// SPDX-License-Identifier: MIT
#include "app/PageView.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QWidget>

#include "app/EditController.h"
#include "app/Editing.h"
#include "app/PageTabs.h"
#include "app/StatusBar.h"
#include "image/Fields.h"
#include "settings/ListedText.h"

namespace zarn {

PageView::PageView(QWidget& window, PageTabWidget& pages, Document& doc, ImageStatus& status,
                   std::function<void()> typingChanged)
    : window_(window),
      pages_(pages),
      doc_(doc),
      status_(status),
      typingChanged_(std::move(typingChanged)) {
  exitWatcher_ = new ExitWatcher(window, [this](QObject* edit) { EditExit(edit); });
  fieldKeys_ = new FieldUndoKeys(&window);
  validator_ = new SingleByteValidator(
      &window, [this](char32_t c) { status_.Note(RefusedCharacterText(c)); });
}

PageView::~PageView() { Stop(); }

void PageView::Stop() {
  // The pages go before the image and settings they show: no exit event may reach them.
  exitWatcher_->Stop();
  Clear();
}

void PageView::Clear() {
  controls_.clear();
  pages_.Clear();
}

std::vector<std::string> PageView::Shapes() const {
  std::vector<std::string> shapes = PageShapes(doc_.Plan());
  const PagePlan& plan = doc_.Plan();
  for (std::size_t i = 0; i < plan.controls.size(); ++i)
    if (const auto why = doc_.WhyReadOnly(i); why && plan.controls[i].page < shapes.size())
      shapes[plan.controls[i].page].append("\0read-only: ", 12).append(*why);
  return shapes;
}

BuiltPages PageView::TakeBuilt(const PagePlan& plan, const std::vector<std::string>& shapes) {
  BuiltPages built = TakeBuiltPages(pages_, plan, controls_, shapes);
  controls_.clear();
  return built;
}

void PageView::Build(BuiltPages* built) {
  controls_.clear();
  PageWiring wiring;
  wiring.fixedList = [this](QComboBox* list) {
    connect(list, &QComboBox::activated, this, [this, list] { ListChange(list); });
  };
  wiring.nameList = wiring.fixedList;
  wiring.text = [this](QLineEdit* edit) {
    edit->setValidator(validator_);
    edit->installEventFilter(exitWatcher_);
    edit->installEventFilter(fieldKeys_);
    connect(edit, &QLineEdit::textEdited, this, [this] { typingChanged_(); });
  };
  wiring.textFull = [this](QLineEdit* edit, int maxLength) {
    const PlannedControl* planned = PlannedOf(edit);
    status_.Note(FullFieldText(planned ? SettingNameOf(*planned) : QString(), maxLength));
  };
  std::vector<std::string> shapes;
  if (built != nullptr) shapes = Shapes();
  controls_ =
      BuildPageControls(pages_, doc_.Plan(), wiring, built, built != nullptr ? &shapes : nullptr);
  // A control over the setup block's header shows its value but takes no edit (the pages kept
  // are those that showed the same).
  for (std::size_t i = 0; i < doc_.Plan().controls.size(); ++i) {
    const auto why = doc_.WhyReadOnly(i);
    if (!why) continue;
    if (QWidget* control = ControlOf(doc_.Plan().controls[i].record)) {
      const QString note = QCoreApplication::translate("TForm1", "Not editable: %1.")
                               .arg(QString::fromStdString(*why));
      control->setEnabled(false);
      control->setToolTip(note);
      // Read out too, after what a list's description says and before the help.
      const PlannedControl& planned = doc_.Plan().controls[i];
      if (auto* list = dynamic_cast<ListControl*>(control)) {
        list->Describe(SettingNameOf(planned), note, HelpText(planned));
      } else {
        control->setAccessibleDescription(WithHelp(note, HelpText(planned)));
      }
    }
  }
}

QWidget* PageView::ControlOf(std::uint32_t recordOffset) const {
  auto it = controls_.find(recordOffset);
  return it == controls_.end() ? nullptr : it->second;
}

const PlannedControl* PageView::PlannedOf(QObject* sender) const {
  auto offset = LinkedRecord(sender);
  if (!offset || ControlOf(*offset) != sender) return nullptr;
  auto index = doc_.Plan().ControlAt(*offset);
  return index ? &doc_.Plan().controls[*index] : nullptr;
}

QString PageView::SettingNameOf(const PlannedControl& control) const {
  const auto index = static_cast<std::size_t>(&control - doc_.Plan().controls.data());
  return QString::fromStdString(SettingName(doc_.Plan(), index));
}

void PageView::ListChange(QObject* sender) {
  auto* list = qobject_cast<QComboBox*>(sender);
  const PlannedControl* planned = PlannedOf(list);
  if (list == nullptr || planned == nullptr || planned->kind == ControlKind::kLabel ||
      planned->kind == ControlKind::kText)
    return;
  const int index = list->currentIndex();
  const auto control = static_cast<std::size_t>(planned - doc_.Plan().controls.data());
  const Outcome stored = doc_.StoreChoice(control, static_cast<std::uint32_t>(index),
                                          SettingNameOf(*planned).toStdString());
  if (!stored) ShowRefused(stored, planned);
}

void PageView::EditExit(QObject* sender) { StoreEdit(qobject_cast<QLineEdit*>(sender)); }

bool PageView::StoreEdit(QLineEdit* edit) {
  const PlannedControl* planned = PlannedOf(edit);
  if (edit == nullptr || planned == nullptr || planned->kind != ControlKind::kText ||
      !edit->isEnabled())
    return true;
  const auto control = static_cast<std::size_t>(planned - doc_.Plan().controls.data());
  const Outcome stored = doc_.StoreText(control, DecodeText(StorableText(edit->text())),
                                        SettingNameOf(*planned).toStdString());
  if (!stored) ShowRefused(stored, planned);
  // Stored: what the field holds now is no typing of its own.
  edit->setModified(false);
  typingChanged_();
  return static_cast<bool>(stored);
}

QLineEdit* PageView::TypingField() const {
  // While the keyboard is in the menu bar the focus widget is the bar; the field it came from
  // still shows its typing and gets the focus back.
  auto* edit = qobject_cast<QLineEdit*>(window_.focusWidget());
  if (edit == nullptr) edit = exitWatcher_->Held();
  return edit != nullptr && PlannedOf(edit) != nullptr ? edit : nullptr;
}

std::optional<QString> PageView::TypingName() const {
  QLineEdit* edit = TypingField();
  const PlannedControl* typing = edit && edit->isModified() ? PlannedOf(edit) : nullptr;
  if (typing == nullptr) return std::nullopt;
  return SettingNameOf(*typing);
}

bool PageView::StoreFocusedText() {
  QLineEdit* edit = TypingField();
  return edit == nullptr || StoreEdit(edit);
}

void PageView::ForgetFieldTyping() {
  // The field's own undo would now take back typing from before the window's step: it starts
  // afresh from what the field holds, as after any stored text.
  QLineEdit* edit = TypingField();
  if (edit == nullptr) return;
  const int cursor = edit->cursorPosition();
  edit->setText(edit->text());
  edit->setCursorPosition(cursor);
  typingChanged_();
}

void PageView::RefreshNameLists() { RefillNameLists(doc_.Plan(), controls_); }

void PageView::ShowRefused(const Outcome& outcome, const PlannedControl* control) {
  // A list without a number field, or a text field that takes no text, stores nothing and
  // shows what was chosen or typed, as such controls always have.
  if (outcome.refusal == Refusal::kNoNumberField || outcome.refusal == Refusal::kNotEditable)
    return;
  status_.Note(QCoreApplication::translate("TForm1", "Not changed: %1")
                   .arg(QString::fromStdString(outcome.why)));
  if (control == nullptr) return;
  // The control shows what the image holds, as before the edit.
  QWidget* widget = ControlOf(control->record);
  if (auto* list = qobject_cast<QComboBox*>(widget)) {
    ShowSelection(*list, ListSelection(*control, static_cast<std::size_t>(list->count()),
                                       doc_.Settings(), doc_.Image()));
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget); edit && control->place) {
    if (const auto text = TextAt(doc_.Image(), *control->place)) {
      edit->setText(ShownText(text->substr(0, kMaxEditLength)));
      edit->setModified(false);
    }
  }
}

QWidget* PageView::TakeLastShown() {
  QWidget* control = lastShown_;
  lastShown_ = nullptr;
  return control;
}

void PageView::ShowBytes(const BytePatch& changed) {
  const PagePlan& plan = doc_.Plan();
  const ImageBuffer& image = doc_.Image();
  const SettingsFile& settings = doc_.Settings();
  bool names = false;
  for (const PlannedControl& c : plan.controls) {
    if (!c.place || !changed.Touches(c.place->imageOffset, c.place->size)) continue;
    QWidget* control = ControlOf(c.record);
    if (control == nullptr) continue;
    if (lastShown_ == nullptr && c.kind != ControlKind::kLabel) lastShown_ = control;
    switch (c.kind) {
      case ControlKind::kLabel:
        break;
      case ControlKind::kNameList:
        names = true;
        break;
      case ControlKind::kFixedList:
        if (auto* list = qobject_cast<QComboBox*>(control))
          ShowSelection(*list,
                        ListSelection(c, static_cast<std::size_t>(list->count()), settings, image));
        break;
      case ControlKind::kText:
        if (auto* edit = qobject_cast<QLineEdit*>(control); edit && !c.place->IsNumber()) {
          // Whether it takes edits follows its bytes too (a field inside a text too long to
          // edit may have cut it short); a field over the header never does. The limit first,
          // so that it never cuts the text shown.
          const auto index = static_cast<std::size_t>(&c - plan.controls.data());
          if (!doc_.WhyReadOnly(index)) {
            edit->setMaxLength(c.maxLength > 0 ? static_cast<int>(c.maxLength)
                                               : static_cast<int>(kMaxEditLength));
            edit->setEnabled(c.editable);
          }
          const QString shown = ShownText(c.text);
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
      const auto place = ResolveField(image, settings.Data(), ref);
      if (place && changed.Touches(place->imageOffset, place->size)) {
        names = true;
        break;
      }
    }
  }
  if (names) RefreshNameLists();
}

}  // namespace zarn
