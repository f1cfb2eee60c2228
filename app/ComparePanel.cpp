// SPDX-License-Identifier: MIT
#include "app/ComparePanel.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QVBoxLayout>
#include <algorithm>

#include "app/ChangesPanel.h"
#include "app/CorePath.h"
#include "app/MessageDetails.h"
#include "app/PageView.h"
#include "app/Shell.h"
#include "app/StatusBar.h"
#include "document/Document.h"
#include "settings/Changes.h"

namespace zarn {
namespace {

constexpr int kRecordRole = kSettingRecordRole;
constexpr int kControlRole = kSettingControlRole;

}  // namespace

ComparePanel::ComparePanel(Document& doc, PageView& view, Shell& shell)
    : QWidget(&shell.Window(), Qt::Tool),
      doc_(doc),
      view_(view),
      shell_(shell),
      window_(shell.Window()) {
  setObjectName(QStringLiteral("ComparePanel"));
  setAccessibleName(QCoreApplication::translate("ComparePanel", "Compare With"));
  summary_ = new QLabel(this);
  summary_->setWordWrap(true);
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("CompareList"));
  list_->setAccessibleName(QCoreApplication::translate("ComparePanel", "Differences"));
  list_->setAccessibleDescription(QCoreApplication::translate(
      "ComparePanel", "Settings whose values differ between this image and the other"));
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setWordWrap(true);
  list_->setTextElideMode(Qt::ElideNone);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setResizeMode(QListView::Adjust);
  summary_->setBuddy(list_);
  take_ = new QPushButton(QCoreApplication::translate("ComparePanel", "&Take Selected"), this);
  take_->setAccessibleDescription(QCoreApplication::translate(
      "ComparePanel", "Gives the selected settings the other image's values"));
  auto* close = new QPushButton(QCoreApplication::translate("ComparePanel", "&Close"), this);
  auto* buttons = new QHBoxLayout();
  buttons->addWidget(take_);
  buttons->addStretch();
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(summary_);
  layout->addWidget(list_);
  layout->addLayout(buttons);
  resize(kPanelWidth, window_.height());

  // A plain click shows the setting, as a click in the find box's list does; with Ctrl or
  // Shift it only selects.
  connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    if (QGuiApplication::keyboardModifiers() == Qt::NoModifier) ShowChange(list_->row(item));
  });
  connect(list_, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { ShowChange(list_->row(item)); });
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
  connect(take_, &QPushButton::clicked, this, [this] { TakeSelected(); });
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  installEventFilter(this);

  CompareWith1 =
      new QAction(QCoreApplication::translate("ComparePanel", "Compare With…"), &window_);
  CompareWith1->setObjectName(QStringLiteral("CompareWith1"));
  connect(CompareWith1, &QAction::triggered, this, [this] { CompareWith1Click(); });
}

ComparePanel::~ComparePanel() = default;

void ComparePanel::CompareWith1Click() {
  view_.StoreFocusedText();
  if (!doc_.HasSettings()) return;
  // One dialog of its own, kept for its last folder, and started beside the open image.
  static const char kName[] = "OpenDialogCompare";
  auto* dialog = window_.findChild<QFileDialog*>(QString::fromLatin1(kName));
  if (dialog == nullptr) {
    dialog = shell_.NewDialog(
        kName, QFileDialog::AcceptOpen,
        QCoreApplication::translate("ComparePanel", "BIOS Files|*.bin;*.rom|All Files|*.*"),
        QStringLiteral("bin"));
    dialog->setWindowTitle(QString::fromUtf8("Compare With"));
    const std::string& open = doc_.Image().ImagePath();
    if (!open.empty()) dialog->setDirectory(QFileInfo(QtPath(open)).absolutePath());
  }
  QString fileName;
  if (shell_.RunDialog(*dialog, fileName)) Open(fileName);
}

bool ComparePanel::Open(const QString& path) {
  const QString caption = QCoreApplication::translate("ComparePanel", "Compare With");
  const QString name = QFileInfo(path).fileName();
  auto other = std::make_unique<ImageBuffer>();
  if (const FileStatus read = other->ReadImage(CorePath(path)); !read) {
    shell_.ShowMessage(QCoreApplication::translate("ComparePanel", "Could not read %1").arg(name),
                       caption, QMessageBox::Warning,
                       QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()) +
                           QStringLiteral(": ") + QString::fromStdString(read.Message()));
    return false;
  }
  if (!other->FindSetupBlock()) {
    shell_.ShowMessage(QCoreApplication::translate("ComparePanel", "Unsupported BIOS file"),
                       caption, QMessageBox::Critical,
                       UnsupportedDetails(TaggedOffsets(other->View())));
    return false;
  }
  if (auto why = WhyNotComparable(doc_.Image(), *other)) {
    shell_.ShowMessage(
        QCoreApplication::translate("ComparePanel", "Cannot compare with %1").arg(name), caption,
        QMessageBox::Warning,
        QCoreApplication::translate("ComparePanel",
                                    "This image holds setup block 0x%1, %2 holds 0x%3: %4.")
            .arg(doc_.Image().BlockId(), 8, 16, QLatin1Char('0'))
            .arg(name)
            .arg(other->BlockId(), 8, 16, QLatin1Char('0'))
            .arg(QString::fromStdString(*why)));
    return false;
  }
  other_ = std::move(other);
  otherPath_ = path;
  setWindowTitle(QCoreApplication::translate("ComparePanel", "Compare With %1").arg(name));
  list_->clear();
  if (!isVisible()) {
    const QRect frame = window_.frameGeometry();
    const QScreen* screen = window_.screen();
    // Never narrower than what it holds, or part of it would be off the screen.
    const int needs = minimumSizeHint().width();
    const PanelSpot spot =
        PlacePanel(frame, screen ? screen->availableGeometry() : QRect(),
                   std::max(kPanelWidth, needs), std::max(kMinPanelWidth, needs), kGapToWindow);
    resize(spot.width, height());
    move(spot.x, frame.top());
  }
  Refresh();
  show();
  raise();
  activateWindow();
  list_->setFocus(Qt::ShortcutFocusReason);
  if (list_->count() > 0 && (list_->item(0)->flags() & Qt::ItemIsSelectable))
    list_->setCurrentRow(0);
  return true;
}

void ComparePanel::Refresh() {
  QSet<quint32> selected;
  for (QListWidgetItem* item : list_->selectedItems())
    if (item->data(kRecordRole).isValid()) selected.insert(item->data(kRecordRole).toUInt());
  const QVariant current =
      list_->currentItem() ? list_->currentItem()->data(kRecordRole) : QVariant();
  list_->clear();
  const QString name = QFileInfo(otherPath_).fileName();
  std::optional<ImageChanges> changes;
  if (other_ && doc_.HasSettings()) {
    // Planned afresh: the plan's views point into the settings data, which a preview replaces.
    const PagePlan otherPlan = PlanPages(doc_.Settings(), *other_);
    changes = CompareImages(doc_.Settings(), {doc_.Plan(), doc_.Image(), doc_.Image().Loaded()},
                            {otherPlan, *other_, other_->Loaded()});
  }
  if (!changes) {
    summary_->setText(
        other_ && doc_.HasSettings()
            ? QString::fromStdString(*WhyNotComparable(doc_.Image(), *other_))
            : QCoreApplication::translate("ComparePanel", "No image to compare with."));
    UpdateButtons();
    return;
  }
  const QStringList lines = ChangeLines(changes);
  qsizetype row = 0;
  for (const SettingChange& c : changes->changes) {
    auto* item = new QListWidgetItem(lines.at(row++), list_);
    item->setToolTip(item->text());
    item->setData(kRecordRole, c.record);
    item->setData(kControlRole, static_cast<qulonglong>(c.control));
    item->setSelected(selected.contains(c.record));
    if (current.isValid() && current.toUInt() == c.record) list_->setCurrentItem(item);
  }
  if (lines.size() > row) {
    auto* item = new QListWidgetItem(lines.back(), list_);
    item->setFlags(Qt::ItemIsEnabled);
    item->setToolTip(
        QCoreApplication::translate(
            "ComparePanel", "%1 of them in the EEPROM place; the checksum byte is not counted")
            .arg(changes->inEeprom));
  }
  const auto settings = changes->changes.size();
  summary_->setText(
      settings == 0
          ? QCoreApplication::translate("ComparePanel", "No settings &differ from %1.").arg(name)
      : settings == 1
          ? QCoreApplication::translate("ComparePanel", "1 setting &differs from %1 (this → that):")
                .arg(name)
          : QCoreApplication::translate("ComparePanel",
                                        "%1 settings &differ from %2 (this → that):")
                .arg(settings)
                .arg(name));
  UpdateButtons();
}

void ComparePanel::UpdateButtons() {
  bool chosen = false;
  for (QListWidgetItem* item : list_->selectedItems())
    chosen = chosen || item->data(kControlRole).isValid();
  take_->setEnabled(chosen);
}

QStringList ComparePanel::Lines() const { return SettingRowLines(*list_); }

void ComparePanel::ShowChange(int row) { ShowSettingRow(shell_, *list_, row); }

void ComparePanel::TakeSelected() {
  if (!other_) return;
  QString name;
  const std::vector<std::size_t> controls = SelectedSettings(*list_, name);
  if (controls.empty()) return;
  view_.StoreFocusedText();
  const PagePlan otherPlan = PlanPages(doc_.Settings(), *other_);
  const QString action =
      controls.size() == 1
          ? QCoreApplication::translate("ComparePanel", "Take %1").arg(name)
          : QCoreApplication::translate("ComparePanel", "Take %1 settings").arg(controls.size());
  const Outcome taken = doc_.TakeSettings(controls, *other_, otherPlan, action.toStdString());
  if (!taken)
    shell_.Status().Note(QCoreApplication::translate("ComparePanel", "Not changed: %1")
                             .arg(QString::fromStdString(taken.why)));
}

bool ComparePanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == this && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    close();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace zarn
