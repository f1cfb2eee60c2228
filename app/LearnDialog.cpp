// SPDX-License-Identifier: MIT
#include "app/LearnDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/CorePath.h"
#include "description/DescriptionFile.h"
#include "description/Series.h"
#include "document/Document.h"
#include "image/FileIo.h"
#include "image/Hex.h"
#include "image/Limits.h"
#include "settings/PagePlan.h"
#include "settings/Text1252.h"

namespace zarn {
namespace {

using tool::LearnedKind;
using tool::LearnedSetting;

// Runs listed before the rest are only counted, as learn lists them.
constexpr std::size_t kListedRuns = 1000;
// Bytes shown of a run before "…".
constexpr std::size_t kShownBytes = 16;
constexpr int kSettingRole = Qt::UserRole;

QString FromUtf8(const std::string& text) { return QString::fromStdString(text); }

QString ShownBytes(const tool::Bytes& bytes, std::size_t from, std::size_t count) {
  from = std::min(from, bytes.size());
  count = std::min(count, bytes.size() - from);
  const auto run = std::span(bytes).subspan(from, std::min(count, kShownBytes));
  return FromUtf8(HexBytes(run)) + (count > kShownBytes ? QStringLiteral(" …") : QString());
}

QString Value(const LearnedSetting& s, std::size_t image) {
  switch (s.kind) {
    case LearnedKind::kNumber:
      return QString::number(s.numbers[image]);
    case LearnedKind::kText:
      return QLatin1Char('"') + FromUtf8(OneLine(DecodeText(s.texts[image]))) + QLatin1Char('"');
    case LearnedKind::kRaw:
      break;
  }
  return ShownBytes(s.bytes[image], s.runOffset - s.offset, s.runSize);
}

QString KindText(const LearnedSetting& s) {
  if (s.header)
    return QCoreApplication::translate("LearnDialog", "the setup block's %1")
        .arg(FromUtf8(std::string(HeaderPartName(*s.header))));
  switch (s.kind) {
    case LearnedKind::kNumber:
      return QCoreApplication::translate("LearnDialog", "a number, %1 bytes at %2")
          .arg(s.size)
          .arg(FromUtf8(Hex(s.offset)));
    case LearnedKind::kText:
      return QCoreApplication::translate("LearnDialog", "a text, %1 bytes at %2")
          .arg(s.size)
          .arg(FromUtf8(Hex(s.offset)));
    case LearnedKind::kRaw:
      break;
  }
  return QCoreApplication::translate("LearnDialog", "raw bytes");
}

QString SettingText(const LearnedSetting& s) {
  if (s.header) return QString();
  if (!s.shownName.empty()) return FromUtf8(OneLine(s.shownName));
  if (!s.shownOverlaps.empty())
    return QCoreApplication::translate("LearnDialog", "new, over part of %1")
        .arg(FromUtf8(s.shownOverlaps));
  return QCoreApplication::translate("LearnDialog", "new");
}

QString Stem(const QString& path) { return QFileInfo(path).completeBaseName(); }

QFileDialog* ImageDialog(QWidget* parent, const char* name, const QString& title) {
  auto* dialog = new QFileDialog(parent, title);
  dialog->setObjectName(QString::fromLatin1(name));
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  // Qt's own dialog, as the window's other open dialogs: the desktop's would refuse nothing more.
  dialog->setOption(QFileDialog::DontUseNativeDialog, true);
  dialog->setNameFilters({QCoreApplication::translate("LearnDialog", "BIOS Files (*.bin *.rom)"),
                          QCoreApplication::translate("LearnDialog", "All Files (*)")});
  return dialog;
}

// Asks where a learned setting goes: its page (one of the description's, or a new one), its
// label and, for a list, its choices, one a line. A series asks the page and the labels'
// pattern.
class AddDialog : public QDialog {
 public:
  AddDialog(QWidget* parent, const QStringList& pages, int page, bool series,
            const QStringList& choices)
      : QDialog(parent) {
    setObjectName(series ? QStringLiteral("AddSeriesDialog") : QStringLiteral("AddSettingDialog"));
    setWindowTitle(
        series ? QCoreApplication::translate("LearnDialog", "Add a Series to the Description")
               : QCoreApplication::translate("LearnDialog", "Add to the Description"));
    page_ = new QComboBox(this);
    page_->setObjectName(QStringLiteral("AddPage"));
    page_->setEditable(true);
    page_->setInsertPolicy(QComboBox::NoInsert);
    page_->addItems(pages);
    if (page >= 0 && page < pages.size()) page_->setCurrentIndex(page);
    page_->setAccessibleName(QCoreApplication::translate("LearnDialog", "Page"));
    page_->setAccessibleDescription(QCoreApplication::translate(
        "LearnDialog", "One of the description's pages, or a new page's caption"));
    label_ = new QLineEdit(
        series ? QCoreApplication::translate("LearnDialog", "Setting %n") : QString(), this);
    label_->setObjectName(QStringLiteral("AddLabel"));
    label_->setAccessibleName(series ? QCoreApplication::translate("LearnDialog", "Labels")
                                     : QCoreApplication::translate("LearnDialog", "Label"));
    if (series)
      label_->setAccessibleDescription(QCoreApplication::translate(
          "LearnDialog",
          "%n stands for the setting's number in the series, %f for its image's name"));
    auto* form = new QFormLayout;
    form->addRow(QCoreApplication::translate("LearnDialog", "&Page:"), page_);
    form->addRow(series ? QCoreApplication::translate(
                              "LearnDialog", "&Labels (%n numbers them, %f names the image):")
                        : QCoreApplication::translate("LearnDialog", "&Label:"),
                 label_);
    if (!series && !choices.isEmpty()) {
      choices_ = new QPlainTextEdit(choices.join(QLatin1Char('\n')), this);
      choices_->setObjectName(QStringLiteral("AddChoices"));
      choices_->setTabChangesFocus(true);
      choices_->setAccessibleName(QCoreApplication::translate("LearnDialog", "Choices"));
      choices_->setAccessibleDescription(QCoreApplication::translate(
          "LearnDialog", "The list's texts in index order, one a line"));
      form->addRow(QCoreApplication::translate("LearnDialog", "&Choices, one a line:"), choices_);
    }
    if (!series) {
      fromBase_ = new QCheckBox(
          QCoreApplication::translate("LearnDialog", "The base image's value is its &default"),
          this);
      fromBase_->setObjectName(QStringLiteral("AddDefaultFromBase"));
      form->addRow(QString(), fromBase_);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setText(QCoreApplication::translate("LearnDialog", "&Add"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(label_, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    connect(page_, &QComboBox::editTextChanged, this, [this] { UpdateOk(); });
    UpdateOk();
    label_->setFocus(Qt::OtherFocusReason);
  }
  std::string Page() const { return page_->currentText().toStdString(); }
  QString Label() const { return label_->text(); }
  bool DefaultFromBase() const { return fromBase_ != nullptr && fromBase_->isChecked(); }
  std::vector<std::string> Choices() const {
    std::vector<std::string> out;
    if (choices_ == nullptr) return out;
    for (const QString& line : choices_->toPlainText().split(QLatin1Char('\n')))
      out.push_back(line.toStdString());
    // The line end a person leaves after the last choice is no choice of its own.
    while (out.size() > 1 && out.back().empty()) out.pop_back();
    return out;
  }

 private:
  void UpdateOk() { ok_->setEnabled(!page_->currentText().isEmpty() && !label_->text().isEmpty()); }
  QComboBox* page_;
  QLineEdit* label_;
  QPlainTextEdit* choices_ = nullptr;
  QCheckBox* fromBase_ = nullptr;
  QPushButton* ok_;
};

}  // namespace

struct LearnDialog::Images {
  QStringList paths;  // the base first
  std::vector<tool::Bytes> bytes;
  SetupBlockPlace block;
  std::string description;  // the description's text when the images were compared
  std::vector<tool::KnownPlace> known;
  // Each changed image against the base alone, when there are several.
  std::vector<tool::SeriesImage> series;
};

LearnDialog::LearnDialog(QWidget* parent, const Document& doc, QString description, Hooks hooks)
    : QDialog(parent), doc_(doc), description_(std::move(description)), hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("LearnDialog"));
  setWindowTitle(QCoreApplication::translate("LearnDialog", "Learn from Images"));
  summary_ = new QLabel(this);
  summary_->setWordWrap(true);
  summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  runs_ = new QTreeWidget(this);
  runs_->setObjectName(QStringLiteral("LearnedRuns"));
  runs_->setAccessibleName(QCoreApplication::translate("LearnDialog", "Bytes that differ"));
  runs_->setAccessibleDescription(QCoreApplication::translate(
      "LearnDialog",
      "Each run of setup block bytes that differs between the images, and what it most "
      "likely is"));
  runs_->setRootIsDecorated(false);
  runs_->setUniformRowHeights(true);
  runs_->setHeaderLabels({QCoreApplication::translate("LearnDialog", "Offset"),
                          QCoreApplication::translate("LearnDialog", "Base → changed"),
                          QCoreApplication::translate("LearnDialog", "Kind"),
                          QCoreApplication::translate("LearnDialog", "Setting")});
  runs_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  auto* listLabel =
      new QLabel(QCoreApplication::translate("LearnDialog", "&Bytes that differ:"), this);
  listLabel->setBuddy(runs_);
  auto* base = new QPushButton(QCoreApplication::translate("LearnDialog", "&Images…"), this);
  base->setObjectName(QStringLiteral("LearnImages"));
  base->setAccessibleDescription(QCoreApplication::translate(
      "LearnDialog", "Chooses the base image and the changed images again"));
  add_ = new QPushButton(QCoreApplication::translate("LearnDialog", "&Add to Description…"), this);
  add_->setObjectName(QStringLiteral("LearnAdd"));
  add_->setAccessibleDescription(QCoreApplication::translate(
      "LearnDialog", "Adds the selected new setting to the description"));
  add_->setDefault(true);
  series_ = new QPushButton(QCoreApplication::translate("LearnDialog", "Add as a &Series…"), this);
  series_->setObjectName(QStringLiteral("LearnSeries"));
  series_->setAccessibleDescription(QCoreApplication::translate(
      "LearnDialog", "Adds one new setting per changed image to the description, in one write"));
  auto* close = new QPushButton(QCoreApplication::translate("LearnDialog", "&Close"), this);
  close->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(base);
  buttons->addStretch();
  buttons->addWidget(add_);
  buttons->addWidget(series_);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(summary_);
  layout->addWidget(listLabel);
  layout->addWidget(runs_);
  layout->addLayout(buttons);
  resize(640, 360);
  connect(base, &QPushButton::clicked, this, [this] { ChooseImages(); });
  connect(add_, &QPushButton::clicked, this, [this] { AddSelected(); });
  connect(series_, &QPushButton::clicked, this, [this] { AddSeries(); });
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  connect(runs_, &QTreeWidget::currentItemChanged, this, [this] { UpdateButtons(); });
  connect(runs_, &QTreeWidget::itemActivated, this, [this] { AddSelected(); });
  UpdateButtons();
}

LearnDialog::~LearnDialog() {
  delete baseDialog_;
  delete changedDialog_;
}

void LearnDialog::Start() {
  if (images_ == nullptr) {
    ChooseImages();
    if (images_ == nullptr) return;
  }
  show();
  raise();
  activateWindow();
  runs_->setFocus(Qt::OtherFocusReason);
}

void LearnDialog::ChooseImages() {
  // Over this dialog when it is shown (the keyboard comes back to it), else over the window; the
  // first time in the description's folder, where a board's images are kept.
  QWidget* over = isVisible() || parentWidget() == nullptr ? this : parentWidget();
  if (baseDialog_ == nullptr) {
    baseDialog_ = ImageDialog(over, "LearnBaseDialog",
                              QCoreApplication::translate("LearnDialog", "The Base Image"));
    baseDialog_->setDirectory(QFileInfo(description_).absolutePath());
  }
  const auto goOver = [over](QFileDialog* dialog) {
    if (dialog->parentWidget() != over) dialog->setParent(over, dialog->windowFlags());
  };
  goOver(baseDialog_);
  QString base;
  if (!hooks_.runDialog || !hooks_.runDialog(*baseDialog_, base) || base.isEmpty()) return;
  baseDialog_->setDirectory(QFileInfo(base).absolutePath());
  if (changedDialog_ == nullptr) {
    changedDialog_ =
        ImageDialog(over, "LearnChangedDialog",
                    QCoreApplication::translate(
                        "LearnDialog", "The Changed Images (each with one setting changed)"));
    changedDialog_->setFileMode(QFileDialog::ExistingFiles);
  }
  goOver(changedDialog_);
  changedDialog_->setDirectory(QFileInfo(base).absolutePath());
  QString first;
  if (!hooks_.runDialog(*changedDialog_, first) || first.isEmpty()) return;
  // The dialog itself holds every file chosen; an answer given without it (a test's) is one.
  QStringList changed = changedDialog_->selectedFiles();
  if (!changed.contains(first)) changed = QStringList{first};
  Compare(base, changed);
}

bool LearnDialog::Compare(const QString& base, const QStringList& changed) {
  auto images = std::make_unique<Images>();
  images->paths = QStringList{base} + changed;
  const QString caption = QCoreApplication::translate("LearnDialog", "Learn from Images");
  for (const QString& path : images->paths) {
    FileBytes file = ReadRegularFile(CorePath(path), kMaxImageFile);
    if (!file.status) {
      hooks_.showMessage(QCoreApplication::translate("LearnDialog", "%1 cannot be read.")
                             .arg(QFileInfo(path).fileName()),
                         caption, QMessageBox::Critical, FromUtf8(file.status.Message()));
      return false;
    }
    // Found as a load finds it, in the first 4 MiB.
    const ByteView view(file.bytes.data(), file.bytes.size());
    const auto block =
        LocateSetupBlock(*view.Sub(0, std::min<std::size_t>(view.size(), kImageBufferSize)));
    if (!block) {
      hooks_.showMessage(
          QCoreApplication::translate("LearnDialog", "%1 is no image to learn from.")
              .arg(QFileInfo(path).fileName()),
          caption, QMessageBox::Critical,
          QCoreApplication::translate(
              "LearnDialog", "Unsupported BIOS file: no setup block with a good checksum"));
      return false;
    }
    if (images->bytes.empty()) {
      images->block = *block;
    } else if (block->blockId != images->block.blockId) {
      hooks_.showMessage(
          QCoreApplication::translate("LearnDialog", "The images are of two boards."), caption,
          QMessageBox::Critical,
          QCoreApplication::translate("LearnDialog", "%1 holds setup block %2, %3 holds %4.")
              .arg(QFileInfo(path).fileName(), FromUtf8(PaddedHex(block->blockId)),
                   QFileInfo(base).fileName(), FromUtf8(PaddedHex(images->block.blockId))));
      return false;
    } else if (block->offset != images->block.offset) {
      hooks_.showMessage(
          QCoreApplication::translate("LearnDialog", "The images are of two firmwares."), caption,
          QMessageBox::Critical,
          QCoreApplication::translate("LearnDialog",
                                      "%1 holds its setup block at image offset %2, %3 at %4.")
              .arg(QFileInfo(path).fileName(), FromUtf8(Hex(block->offset)),
                   QFileInfo(base).fileName(), FromUtf8(Hex(images->block.offset))));
      return false;
    }
    images->bytes.push_back(std::move(file.bytes));
  }
  images_ = std::move(images);
  Fill();
  return true;
}

void LearnDialog::Fill() {
  // What the description describes already is named: its fields, and the settings the pages
  // show of them.
  images_->description = tool::ReadDescriptionFile(CorePath(description_)).text;
  std::vector<tool::KnownPlace>& known = images_->known;
  known.clear();
  const PagePlan& plan = doc_.Plan();
  const std::int64_t shownBlock = doc_.Image().SetupBlockOffset();
  for (std::size_t i = 0; i < plan.controls.size() && shownBlock >= 0; ++i) {
    const PlannedControl& c = plan.controls[i];
    if (c.kind == ControlKind::kLabel || !c.place || c.place->imageOffset < shownBlock) continue;
    const std::string name = SettingName(plan, i);
    known.push_back({static_cast<std::uint32_t>(c.place->imageOffset - shownBlock), c.place->size,
                     "\"" + OneLine(name) + "\"", name});
  }
  // A field no control shows is named by its field's name; one a control shows, by the setting.
  const std::size_t shown = known.size();
  for (tool::KnownPlace& p : tool::DescribedPlaces(images_->description)) {
    const bool named = std::any_of(
        known.begin(), known.begin() + static_cast<std::ptrdiff_t>(shown),
        [&](const tool::KnownPlace& k) { return k.offset == p.offset && k.size == p.size; });
    if (!named) known.push_back(std::move(p));
  }

  std::vector<ByteView> changed;
  for (std::size_t k = 1; k < images_->bytes.size(); ++k)
    changed.emplace_back(images_->bytes[k].data(), images_->bytes[k].size());
  const ByteView base(images_->bytes[0].data(), images_->bytes[0].size());
  images_->series.clear();
  if (changed.size() > 1) images_->series = tool::LearnSeries(base, changed, images_->block, known);
  tool::SettingsLearner learner(base, changed, images_->block, known);
  settings_.clear();
  more_ = 0;
  while (auto s = learner.Next()) {
    if (settings_.size() < kListedRuns)
      settings_.push_back(std::move(*s));
    else
      ++more_;
  }

  QStringList lines;
  const tool::Learned& head = learner.Head();
  lines << QCoreApplication::translate(
               "LearnDialog", "%1: setup block %2 at image offset %3, %4 bytes checksummed")
               .arg(QFileInfo(images_->paths[0]).fileName(),
                    FromUtf8(PaddedHex(head.block.blockId)), FromUtf8(Hex(head.block.offset)),
                    FromUtf8(Hex(head.block.length)));
  for (std::size_t k = 0; k < head.images.size(); ++k) {
    const tool::ImageDifference& d = head.images[k];
    lines << QCoreApplication::translate(
                 "LearnDialog",
                 "%1: setup block bytes that differ: %2, in runs: %3; bytes outside it: %4")
                 .arg(QFileInfo(images_->paths[static_cast<qsizetype>(k + 1)]).fileName())
                 .arg(d.blockBytes)
                 .arg(d.runs)
                 .arg(d.outside);
  }
  if (more_ > 0)
    lines << QCoreApplication::translate("LearnDialog",
                                         "The first %1 runs are listed; %2 more differ.")
                 .arg(kListedRuns)
                 .arg(more_);
  summary_->setText(lines.join(QLatin1Char('\n')));

  runs_->clear();
  QTreeWidgetItem* firstNew = nullptr;
  for (std::size_t i = 0; i < settings_.size(); ++i) {
    const LearnedSetting& s = settings_[i];
    QStringList values;
    for (std::size_t k = 1; k < images_->bytes.size(); ++k) values << Value(s, k);
    auto* row = new QTreeWidgetItem(
        runs_, QStringList{FromUtf8(Hex(s.runOffset, 4)),
                           Value(s, 0) + QStringLiteral(" → ") + values.join(QStringLiteral(", ")),
                           KindText(s), SettingText(s)});
    row->setData(0, kSettingRole, static_cast<qulonglong>(i));
    if (firstNew == nullptr && Addable(s)) firstNew = row;
  }
  if (runs_->topLevelItemCount() > 0)
    runs_->setCurrentItem(firstNew != nullptr ? firstNew : runs_->topLevelItem(0));
  UpdateButtons();
}

QStringList LearnDialog::Lines() const {
  QStringList lines;
  for (int i = 0; i < runs_->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* row = runs_->topLevelItem(i);
    QStringList columns;
    for (int c = 0; c < runs_->columnCount(); ++c)
      if (!row->text(c).isEmpty()) columns << row->text(c);
    lines << columns.join(QStringLiteral("  "));
  }
  return lines;
}

QString LearnDialog::Summary() const { return summary_->text(); }

const LearnedSetting* LearnDialog::Selected() const {
  const QTreeWidgetItem* row = runs_->currentItem();
  if (row == nullptr) return nullptr;
  const auto i = static_cast<std::size_t>(row->data(0, kSettingRole).toULongLong());
  return i < settings_.size() ? &settings_[i] : nullptr;
}

bool LearnDialog::Addable(const LearnedSetting& s) const {
  return s.name.empty() && s.overlaps.empty() && !s.header && s.kind != LearnedKind::kRaw;
}

void LearnDialog::UpdateButtons() {
  const LearnedSetting* s = Selected();
  add_->setEnabled(s != nullptr && Addable(*s));
  series_->setEnabled(Series());
}

bool LearnDialog::Series() const { return images_ != nullptr && !images_->series.empty(); }

QStringList LearnDialog::SeriesProblems() const {
  QStringList problems;
  if (!Series()) return problems;
  for (std::size_t k = 0; k < images_->series.size(); ++k) {
    const tool::SeriesImage& image = images_->series[k];
    const QString name = QFileInfo(images_->paths[static_cast<qsizetype>(k + 1)]).fileName();
    switch (image.Outcome()) {
      case tool::SeriesOutcome::kOne:
        break;
      case tool::SeriesOutcome::kNothing:
        problems << QCoreApplication::translate("LearnDialog",
                                                "%1: no setting differs from the base image")
                        .arg(name);
        break;
      case tool::SeriesOutcome::kOnlyDescribed: {
        QStringList names;
        for (const std::string& n : image.settings.described) names << FromUtf8(OneLine(n));
        problems << QCoreApplication::translate("LearnDialog",
                                                "%1: only settings described already differ (%2)")
                        .arg(name, names.join(QStringLiteral(", ")));
        break;
      }
      case tool::SeriesOutcome::kSeveral:
        problems << QCoreApplication::translate("LearnDialog",
                                                "%1: %2 new settings differ, not one")
                        .arg(name)
                        .arg(image.settings.count);
        break;
    }
  }
  return problems;
}

QStringList LearnDialog::ChoicesOf(const LearnedSetting& s) const {
  QStringList choices;
  if (s.kind != LearnedKind::kNumber || s.numbers.empty()) return choices;
  const std::uint32_t most = *std::max_element(s.numbers.begin(), s.numbers.end());
  for (std::uint32_t i = 0; i <= most; ++i) {
    QString name = QStringLiteral("#%1").arg(i);
    for (std::size_t k = 0; k < s.numbers.size(); ++k)
      if (s.numbers[k] == i) {
        name = Stem(images_->paths[static_cast<qsizetype>(k)]);
        break;
      }
    choices << name;
  }
  return choices;
}

QStringList LearnDialog::PageNames() const {
  QStringList pages;
  for (const PlannedPage& p : doc_.Plan().pages) pages << FromUtf8(DecodeText(p.caption));
  return pages;
}

void LearnDialog::AddSelected() {
  const LearnedSetting* s = Selected();
  if (s == nullptr || !Addable(*s)) return;
  // What the description holds while the person is asked: the file is written only if it still
  // holds that.
  std::string text;
  if (!ReadDescription(text)) return;
  AddDialog ask(this, PageNames(), hooks_.currentPage ? hooks_.currentPage() : 0, false,
                ChoicesOf(*s));
  if (ask.exec() != QDialog::Accepted) return;
  tool::LearnedItem item;
  item.page = ask.Page();
  item.label = ask.Label().toStdString();
  item.choices = ask.Choices();
  item.defaultFromBase = ask.DefaultFromBase();
  Write(text, {{*s, std::move(item)}});
}

void LearnDialog::AddSeries() {
  if (!Series()) return;
  const QString caption = QCoreApplication::translate("LearnDialog", "Add to Description");
  // Each image must show one new setting; every one that does not is told at once.
  if (const QStringList problems = SeriesProblems(); !problems.isEmpty()) {
    hooks_.showMessage(
        QCoreApplication::translate("LearnDialog",
                                    "The images make no series: each must change one new setting."),
        caption, QMessageBox::Critical, problems.join(QLatin1Char('\n')));
    return;
  }
  std::string text;
  if (!ReadDescription(text)) return;
  AddDialog ask(this, PageNames(), hooks_.currentPage ? hooks_.currentPage() : 0, true, {});
  if (ask.exec() != QDialog::Accepted) return;
  std::vector<tool::LearnedAddition> additions;
  for (std::size_t k = 0; k < images_->series.size(); ++k) {
    std::string why;
    const auto label =
        tool::SeriesLabel(ask.Label().toStdString(), k + 1,
                          Stem(images_->paths[static_cast<qsizetype>(k + 1)]).toStdString(), why);
    if (!label) {
      hooks_.showMessage(QCoreApplication::translate("LearnDialog", "Nothing was added to %1.")
                             .arg(QFileInfo(description_).fileName()),
                         caption, QMessageBox::Critical, FromUtf8(why));
      return;
    }
    tool::LearnedAddition a;
    a.setting = *images_->series[k].settings.first;
    a.item.page = ask.Page();
    a.item.label = *label;
    additions.push_back(std::move(a));
  }
  Write(text, additions);
}

bool LearnDialog::ReadDescription(std::string& text) {
  tool::DescriptionText read = tool::ReadDescriptionFile(CorePath(description_));
  if (!read.status) {
    hooks_.showMessage(
        QCoreApplication::translate("LearnDialog", "%1 cannot be read; nothing was added.")
            .arg(QFileInfo(description_).fileName()),
        QCoreApplication::translate("LearnDialog", "Add to Description"), QMessageBox::Critical,
        FromUtf8(read.status.Message()));
    return false;
  }
  text = std::move(read.text);
  return true;
}

bool LearnDialog::Write(const std::string& original,
                        const std::vector<tool::LearnedAddition>& additions) {
  const QString caption = QCoreApplication::translate("LearnDialog", "Add to Description");
  const QString name = QFileInfo(description_).fileName();
  const tool::DescriptionFileResult done = tool::AddToDescriptionFile(
      CorePath(description_), original, additions, images_->block.length);
  if (done.outcome == tool::DescriptionWrite::kRefused) {
    // Every reason, each with the setting it is about when there are several.
    QStringList reasons;
    for (const tool::AdditionError& e : done.edit.errors) {
      QString reason = FromUtf8(e.why.message);
      if (e.addition && additions.size() > 1)
        reason = QStringLiteral("%1: %2").arg(FromUtf8(OneLine(additions[*e.addition].item.label)),
                                              reason);
      reasons << (e.why.line ? QStringLiteral("%1:%2: %3").arg(name).arg(e.why.line)
                             : QStringLiteral("%1: %2").arg(name))
                     .arg(reason);
    }
    hooks_.showMessage(
        QCoreApplication::translate("LearnDialog", "Nothing was added to %1.").arg(name), caption,
        QMessageBox::Critical, reasons.join(QLatin1Char('\n')));
    return false;
  }
  if (done.outcome == tool::DescriptionWrite::kChangedMeanwhile) {
    hooks_.showMessage(
        QCoreApplication::translate(
            "LearnDialog", "%1 was changed by another program meanwhile; nothing was added.")
            .arg(name),
        caption, QMessageBox::Warning, QString());
    return false;
  }
  if (!done.ok()) {
    hooks_.showMessage(
        QCoreApplication::translate("LearnDialog", "%1 was not written; nothing was added.")
            .arg(name),
        caption, QMessageBox::Critical, FromUtf8(done.status.Message()));
    return false;
  }
  std::vector<std::uint32_t> offsets;
  for (const tool::LearnedAddition& a : additions) offsets.push_back(a.setting.offset);
  if (hooks_.added) hooks_.added(offsets);
  // What is described now is named so in the list, which steps aside for the pages to show
  // the new control; Tools ▸ Learn from Images… brings it back as it is.
  Fill();
  hide();
  return true;
}

}  // namespace zarn
