// SPDX-License-Identifier: MIT
#include "app/ChangesPanel.h"

#include <algorithm>

#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QVBoxLayout>

#include "app/DefaultsCommands.h"
#include "app/MessageDetails.h"
#include "app/PageView.h"
#include "app/Shell.h"
#include "document/Document.h"

namespace zarn {
namespace {

constexpr int kRecordRole = kSettingRecordRole;
constexpr int kControlRole = kSettingControlRole;

}  // namespace

ChangesPanel::ChangesPanel(Document& doc, PageView& view, Shell& shell)
    : QWidget(&shell.Window(), Qt::Tool),
      doc_(doc),
      view_(view),
      shell_(shell),
      window_(shell.Window()),
      wantedWidth_(kPanelWidth) {
  setObjectName(QStringLiteral("ChangesPanel"));
  setWindowTitle(QCoreApplication::translate("ChangesPanel", "Changes"));
  setAccessibleName(QCoreApplication::translate("ChangesPanel", "Changes"));
  compare_ = new QComboBox(this);
  compare_->setObjectName(QStringLiteral("ChangesCompare"));
  compare_->setAccessibleName(QCoreApplication::translate("ChangesPanel", "Compared with"));
  compare_->addItem(QCoreApplication::translate("ChangesPanel", "The file as loaded or saved"));
  compare_->addItem(QCoreApplication::translate("ChangesPanel", "The settings' defaults"));
  // Its longest choice does not set the panel's least width: shown narrower, it is cut short
  // and the list it opens shows them whole.
  compare_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  compare_->setMinimumContentsLength(12);
  auto* compareLabel =
      new QLabel(QCoreApplication::translate("ChangesPanel", "C&ompared with:"), this);
  compareLabel->setBuddy(compare_);
  summary_ = new QLabel(this);
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("ChangesList"));
  list_->setAccessibleName(QCoreApplication::translate("ChangesPanel", "Changes"));
  list_->setAccessibleDescription(QCoreApplication::translate(
      "ChangesPanel", "Settings that differ from the file as loaded or last saved"));
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Each line whole: a long change wraps onto the next line instead of going off to the right.
  list_->setWordWrap(true);
  list_->setTextElideMode(Qt::ElideNone);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setResizeMode(QListView::Adjust);
  summary_->setBuddy(list_);
  revert_ = new QPushButton(QCoreApplication::translate("ChangesPanel", "&Revert"), this);
  revertAll_ = new QPushButton(QCoreApplication::translate("ChangesPanel", "Revert &All"), this);
  auto* close = new QPushButton(QCoreApplication::translate("ChangesPanel", "&Close"), this);
  revert_->setAccessibleDescription(QCoreApplication::translate(
      "ChangesPanel", "Puts the selected settings back as loaded or last saved"));
  revertAll_->setAccessibleDescription(QCoreApplication::translate(
      "ChangesPanel", "Puts every changed setting back as loaded or last saved"));

  auto* buttons = new QHBoxLayout();
  buttons->addWidget(revert_);
  buttons->addWidget(revertAll_);
  buttons->addStretch();
  buttons->addWidget(close);
  auto* against = new QHBoxLayout();
  against->addWidget(compareLabel);
  against->addWidget(compare_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(against);
  layout->addWidget(summary_);
  layout->addWidget(list_);
  layout->addLayout(buttons);
  resize(wantedWidth_, window_.height());

  connect(list_, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { ShowChange(list_->row(item)); });
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
  connect(revert_, &QPushButton::clicked, this, [this] { RevertSelected(); });
  connect(revertAll_, &QPushButton::clicked, this, [this] { RevertAll(); });
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  connect(compare_, &QComboBox::activated, this,
          [this](int index) { CompareWith(index == 1 ? Against::kDefaults : Against::kSaved); });
  installEventFilter(this);
}

PanelSpot PlacePanel(const QRect& frame, const QRect& room, int width, int minWidth, int gap) {
  // QRect::right() is the last pixel inside, so 1 is added to reach the first one outside. A frame
  // 620 wide at 100 ends at 719, which puts the panel at 728 with a gap of 8.
  const int rightX = frame.right() + 1 + gap;
  if (room.isEmpty()) return {rightX, width};
  const int rightRoom = room.right() + 1 - rightX;
  const int leftRoom = frame.left() - gap - room.left();
  if (rightRoom >= width) return {rightX, width};
  if (leftRoom >= width) return {frame.left() - gap - width, width};
  const bool right = rightRoom >= leftRoom;
  const int narrowed = right ? rightRoom : leftRoom;
  // With a screen from 0 to 1279, a frame from 340 to 959 and a gap of 8, the right has 312 and
  // the left 332. A width of 380 fits neither, so the left is taken and the panel goes to 0, 332
  // wide.
  if (narrowed >= minWidth) return {right ? rightX : frame.left() - gap - narrowed, narrowed};
  // Last resort, covering part of the window: on a screen 800 wide with a frame from 90 to 709
  // both sides have 82, the tie goes to the right, and a width of 380 starts at 420.
  const int w = std::min(width, room.width());
  return {right ? room.right() + 1 - w : room.left(), w};
}

void ChangesPanel::Place() {
  const QRect frame = window_.frameGeometry();
  const QScreen* screen = window_.screen();
  const QRect room = screen ? screen->availableGeometry() : QRect();
  // Places are of frames; the panel's own frame is known only once it is shown, and the window
  // manager gives it the window's borders.
  const int borders = std::max(0, frame.width() - window_.width());
  // A width the person gave the panel since it was last placed is the one it wants now.
  if (placedWidth_ != 0 && width() != placedWidth_) wantedWidth_ = width();
  // Never narrower than what it holds (a translation's words may need more than the usual
  // width): a spot too narrow for that would leave part of it off the screen.
  const int needs = minimumSizeHint().width();
  const PanelSpot spot = PlacePanel(frame, room, std::max(wantedWidth_, needs) + borders,
                                    std::max(kMinPanelWidth, needs) + borders, kGapToWindow);
  resize(std::max(spot.width - borders, 1), height());
  placedWidth_ = width();
  move(spot.x, frame.top());
}

void ChangesPanel::Open() {
  if (!isVisible()) Place();
  Refresh();
  show();
  raise();
  activateWindow();
  list_->setFocus(Qt::ShortcutFocusReason);
  if (list_->currentRow() < 0 && list_->count() > 0) list_->setCurrentRow(0);
}

void ChangesPanel::Refresh() {
  QSet<quint32> selected;
  for (QListWidgetItem* item : list_->selectedItems())
    if (item->data(kRecordRole).isValid()) selected.insert(item->data(kRecordRole).toUInt());
  const QVariant current =
      list_->currentItem() ? list_->currentItem()->data(kRecordRole) : QVariant();
  const bool defaults = against_ == Against::kDefaults;
  const auto changes = defaults ? doc_.ChangesFromDefaults() : doc_.ChangesSinceSaved();
  const QStringList lines = ChangeLines(changes);
  list_->clear();
  std::size_t settings = 0;
  if (changes) {
    for (const SettingChange& c : changes->changes) {
      auto* item = new QListWidgetItem(lines.at(static_cast<qsizetype>(settings)), list_);
      item->setToolTip(item->text());  // the whole line, where a narrow panel cuts it
      item->setData(kRecordRole, c.record);
      item->setData(kControlRole, static_cast<qulonglong>(c.control));
      item->setSelected(selected.contains(c.record));
      if (current.isValid() && current.toUInt() == c.record) list_->setCurrentItem(item);
      ++settings;
    }
    if (lines.size() > static_cast<qsizetype>(settings)) {
      // Other bytes: shown, but no setting to show or put back.
      auto* item = new QListWidgetItem(lines.back(), list_);
      item->setFlags(Qt::ItemIsEnabled);
      item->setToolTip(
          QCoreApplication::translate("ChangesPanel",
                                      "%1 of them in the EEPROM place; the checksum byte is "
                                      "written afresh by every save")
              .arg(changes->inEeprom));
    }
  }
  if (defaults)
    summary_->setText(
        settings == 0 ? QCoreApplication::translate("ChangesPanel",
                                                    "No settings &differ from their defaults.")
        : settings == 1
            ? QCoreApplication::translate("ChangesPanel", "1 setting &differs from its default:")
            : QCoreApplication::translate("ChangesPanel",
                                          "%1 settings &differ from their defaults:")
                  .arg(settings));
  else
    summary_->setText(
        settings == 0 ? QCoreApplication::translate("ChangesPanel", "No settings &changed.")
        : settings == 1
            ? QCoreApplication::translate("ChangesPanel", "1 setting &changed:")
            : QCoreApplication::translate("ChangesPanel", "%1 settings &changed:").arg(settings));
  UpdateButtons();
}

void ChangesPanel::CompareWith(Against against) {
  against_ = against;
  compare_->setCurrentIndex(against == Against::kDefaults ? 1 : 0);
  const bool defaults = against == Against::kDefaults;
  list_->setAccessibleDescription(
      defaults
          ? QCoreApplication::translate("ChangesPanel", "Settings that differ from their defaults")
          : QCoreApplication::translate(
                "ChangesPanel", "Settings that differ from the file as loaded or last saved"));
  revert_->setText(defaults ? QCoreApplication::translate("ChangesPanel", "&Reset")
                            : QCoreApplication::translate("ChangesPanel", "&Revert"));
  revertAll_->setText(defaults ? QCoreApplication::translate("ChangesPanel", "Reset &All")
                               : QCoreApplication::translate("ChangesPanel", "Revert &All"));
  revert_->setAccessibleDescription(
      defaults ? QCoreApplication::translate("ChangesPanel",
                                             "Gives the selected settings their defaults")
               : QCoreApplication::translate(
                     "ChangesPanel", "Puts the selected settings back as loaded or last saved"));
  revertAll_->setAccessibleDescription(
      defaults
          ? QCoreApplication::translate("ChangesPanel", "Gives every setting listed its default")
          : QCoreApplication::translate("ChangesPanel",
                                        "Puts every changed setting back as loaded or last saved"));
  Refresh();
}

void ChangesPanel::UpdateButtons() {
  bool any = false, chosen = false;
  for (int row = 0; row < list_->count(); ++row) {
    const QListWidgetItem* item = list_->item(row);
    if (!item->data(kControlRole).isValid()) continue;
    any = true;
    chosen = chosen || item->isSelected();
  }
  revert_->setEnabled(chosen);
  revertAll_->setEnabled(any);
}

QStringList SettingRowLines(const QListWidget& list) {
  QStringList lines;
  for (int row = 0; row < list.count(); ++row) lines << list.item(row)->text();
  return lines;
}

std::vector<std::size_t> SelectedSettings(const QListWidget& list, QString& lastName) {
  std::vector<std::size_t> controls;
  for (int row = 0; row < list.count(); ++row) {
    const QListWidgetItem* item = list.item(row);
    if (!item->isSelected() || !item->data(kControlRole).isValid()) continue;
    controls.push_back(static_cast<std::size_t>(item->data(kControlRole).toULongLong()));
    lastName = item->text().section(QStringLiteral(": "), 0, 0);
  }
  return controls;
}

void ShowSettingRow(Shell& shell, const QListWidget& list, int row) {
  const QListWidgetItem* item = list.item(row);
  if (item == nullptr || !item->data(kRecordRole).isValid()) return;
  shell.ShowSetting(item->data(kRecordRole).toUInt());
}

QStringList ChangesPanel::Lines() const { return SettingRowLines(*list_); }

void ChangesPanel::ShowChange(int row) { ShowSettingRow(shell_, *list_, row); }

void ChangesPanel::Revert(const std::vector<std::size_t>& controls, const QString& actionText) {
  if (controls.empty()) return;
  view_.StoreFocusedText();
  const Outcome reverted = doc_.RevertSettings(controls, actionText.toStdString());
  if (!reverted) view_.ShowRefused(reverted, nullptr);
}

void ChangesPanel::ResetToDefaults(const std::vector<std::size_t>& controls,
                                   const QString& actionText) {
  if (controls.empty()) return;
  view_.StoreFocusedText();
  const Outcome reset = doc_.ResetToDefaults(controls, actionText.toStdString());
  if (!reset) view_.ShowRefused(reset, nullptr);
}

void ChangesPanel::RevertSelected() {
  QString name;
  const std::vector<std::size_t> controls = SelectedSettings(*list_, name);
  if (controls.empty()) return;
  if (against_ == Against::kDefaults) {
    ResetToDefaults(controls, controls.size() == 1
                                  ? DefaultsCommands::ResetOneText(name)
                                  : DefaultsCommands::ResetSomeText(controls.size()));
    return;
  }
  Revert(
      controls,
      controls.size() == 1
          ? QCoreApplication::translate("ChangesPanel", "Revert ") + name
          : QCoreApplication::translate("ChangesPanel", "Revert %1 settings").arg(controls.size()));
}

void ChangesPanel::RevertAll() {
  std::vector<std::size_t> controls;
  for (int row = 0; row < list_->count(); ++row)
    if (list_->item(row)->data(kControlRole).isValid())
      controls.push_back(
          static_cast<std::size_t>(list_->item(row)->data(kControlRole).toULongLong()));
  if (against_ == Against::kDefaults) {
    ResetToDefaults(controls, DefaultsCommands::ResetAllText());
    return;
  }
  Revert(controls, QCoreApplication::translate("ChangesPanel", "Revert All"));
}

void ChangesPanel::KeepOnScreen() {
  const QScreen* shown = screen();
  if (!isVisible() || shown == nullptr) return;
  const QRect room = shown->availableGeometry();
  const QRect frame = frameGeometry();
  if (frame.left() >= room.left() && frame.right() <= room.right()) return;
  const int x = std::max(room.left(), std::min(frame.left(), room.right() + 1 - frame.width()));
  if (x != frame.left()) move(x, frame.top());
}

bool ChangesPanel::eventFilter(QObject* watched, QEvent* event) {
  // Grown past the screen's end by its own texts (the defaults' longer button texts in some
  // languages), it moves back onto the screen.
  if (watched == this && event->type() == QEvent::Resize) KeepOnScreen();
  if (watched == this && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    close();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace zarn
