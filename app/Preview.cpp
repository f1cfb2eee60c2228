// SPDX-License-Identifier: MIT
#include "app/Preview.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QToolBar>
#include <algorithm>

#include "app/CorePath.h"
#include "app/LearnDialog.h"
#include "app/PageBuilder.h"
#include "app/PageTabs.h"
#include "app/PageView.h"
#include "description/Descriptions.h"
#include "document/Document.h"
#include "image/FileIo.h"
#include "image/Limits.h"
#include "settings/PagePlan.h"

namespace zarn {
namespace {

// Rows about no control leave this role unset, and Chosen ignores a click on them for that reason.
constexpr int kRecordRole = Qt::UserRole;

// "FILE:LINE:COLUMN: what: message", as compile prints it.
QString Located(const QString& file, const tool::Diagnostic& d, const char* what) {
  QString where = file;
  if (d.line) where += QStringLiteral(":%1").arg(d.line);
  if (d.line && d.column) where += QStringLiteral(":%1").arg(d.column);
  return QStringLiteral("%1: %2: %3")
      .arg(where, QLatin1String(what), QString::fromStdString(d.message));
}

// Where the person was: the page, and the focused control by its setting's name (its record
// moves when the description above it changes) and by its place among its page's controls. A
// page drawn as before keeps its widgets through the rebuild: then the same widgets are shown
// and focused, wherever the page went.
struct Place {
  int page = -1;
  QPointer<QWidget> pageWidget, focused;
  std::string name;
  // Counted from zero; empty when the focus was on no control of the plan, and GoBack then
  // restores the page alone.
  std::optional<std::size_t> indexOnPage;
};

Place Where(const PageView& view, const PagePlan& plan) {
  Place p;
  p.page = view.Pages().currentIndex();
  p.pageWidget = view.Pages().currentWidget();
  QWidget* focused = view.Window().focusWidget();
  const auto record = LinkedRecord(focused);
  if (record) p.focused = focused;
  const auto control = record ? plan.ControlAt(*record) : std::nullopt;
  if (!control) return p;
  p.name = SettingName(plan, *control);
  std::size_t n = 0;
  for (std::size_t i = 0; i < *control; ++i)
    n += plan.controls[i].page == plan.controls[*control].page;
  p.indexOnPage = n;
  return p;
}

void GoBack(const PageView& view, const PagePlan& plan, const Place& p) {
  PageTabWidget& shown = view.Pages();
  const int pages = shown.count();
  if (pages == 0) return;
  const int kept = shown.indexOf(p.pageWidget);
  shown.setCurrentIndex(kept >= 0 ? kept : std::clamp(p.page, 0, pages - 1));
  if (p.focused && PageOf(p.focused) == shown.currentWidget() && p.focused->isEnabled()) {
    p.focused->setFocus(Qt::OtherFocusReason);
    return;
  }
  if (!p.indexOnPage) return;
  const auto page = static_cast<std::size_t>(shown.currentIndex());
  std::optional<std::size_t> found, sameIndex;
  std::size_t n = 0;
  for (std::size_t i = 0; i < plan.controls.size() && !found; ++i) {
    if (plan.controls[i].page != page) continue;
    if (SettingName(plan, i) == p.name) found = i;
    if (n++ == *p.indexOnPage) sameIndex = i;
  }
  const auto chosen = found ? found : sameIndex;
  if (!chosen) return;
  if (QWidget* control = view.ControlOf(plan.controls[*chosen].record);
      control != nullptr && control->isEnabled())
    control->setFocus(Qt::OtherFocusReason);
}

}  // namespace

Preview::Preview(Document& doc, PageView& view, PreviewHost& host, const QString& description,
                 const QString& image)
    : QObject(&host.Window()),
      doc_(doc),
      view_(view),
      host_(host),
      path_(QFileInfo(description).absoluteFilePath()),
      imagePath_(image),
      shownName_(description) {
  // Nothing but the description is shown: no other image or settings file is loaded into the
  // preview.
  host_.ShowOnlyPreview();
  // The description is an input like the settings file in use: no save, export or extract of the
  // window writes over it.
  doc_.AddInput(CorePath(path_), "the description shown in the preview");

  QMainWindow& window = host_.Window();
  bar_ = new QToolBar(QCoreApplication::translate("Preview", "Description"), &window);
  bar_->setObjectName(QStringLiteral("PreviewBar"));
  bar_->setMovable(false);
  bar_->setFloatable(false);
  bar_->toggleViewAction()->setEnabled(false);
  list_ = new QListWidget(bar_);
  list_->setObjectName(QStringLiteral("PreviewProblems"));
  list_->setAccessibleName(QCoreApplication::translate("Preview", "Mistakes in the description"));
  list_->setFocusPolicy(Qt::ClickFocus);
  // A finding is read whole: long ones wrap onto further rows.
  list_->setWordWrap(true);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setFixedHeight(list_->fontMetrics().height() * kBarRows + 2 * list_->frameWidth() + 4);
  bar_->addWidget(list_);
  window.addToolBar(Qt::TopToolBarArea, bar_);
  // A window already on screen shows a child added later only when told.
  bar_->show();
  // The window keeps its fixed page area and grows by the bar.
  window.setFixedSize(window.width(), window.height() + bar_->sizeHint().height());
  connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { Chosen(item); });
  connect(list_, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { Chosen(item); });

  settle_.setSingleShot(true);
  settle_.setInterval(kSettleMilliseconds);
  connect(&settle_, &QTimer::timeout, this, [this] { Rebuild(); });
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { Changed(); });
  // An editor that saves by writing a new file and renaming it over the old one takes the
  // watched file away: its folder tells when the new one is there.
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { Changed(); });
  Watch();

  // Describing the board further from its own images.
  auto* tools = new QMenu(QCoreApplication::translate("Preview", "&Tools"), &window);
  tools->setObjectName(QStringLiteral("Tools1"));
  QMenuBar* menus = window.menuBar();
  QAction* help = nullptr;
  for (QAction* action : menus->actions())
    if (action->menu() != nullptr && action->menu()->objectName() == QLatin1String("Help1"))
      help = action;
  menus->insertMenu(help, tools);
  learn_ = tools->addAction(QCoreApplication::translate("Preview", "Learn from Images…"));
  learn_->setObjectName(QStringLiteral("LearnFromImages1"));
  connect(learn_, &QAction::triggered, this, [this] { OpenLearner(); });
}

void Preview::OpenLearner() {
  if (learner_ == nullptr) {
    LearnDialog::Hooks hooks;
    hooks.runDialog = [this](QFileDialog& dialog, QString& file) {
      return host_.RunDialog(dialog, file);
    };
    hooks.showMessage = [this](const QString& text, const QString& caption, QMessageBox::Icon icon,
                               const QString& details) {
      host_.ShowMessage(text, caption, icon, details);
    };
    hooks.added = [this](const std::vector<std::uint32_t>& offsets) { ShowLearned(offsets); };
    hooks.currentPage = [this] { return view_.Pages().currentIndex(); };
    learner_ = new LearnDialog(&host_.Window(), doc_, path_, std::move(hooks));
  }
  learner_->Start();
}

void Preview::ShowLearned(const std::vector<std::uint32_t>& blockOffsets) {
  Rebuild();
  const std::int32_t block = doc_.Image().SetupBlockOffset();
  if (blockOffsets.empty() || block < 0) return;
  const std::uint32_t at = static_cast<std::uint32_t>(block) + blockOffsets.front();
  for (const PlannedControl& c : doc_.Plan().controls)
    if (c.kind != ControlKind::kLabel && c.place && c.place->imageOffset == at) {
      host_.ShowSetting(c.record);
      return;
    }
}

// Safe to repeat, since it adds just the paths not watched now. Changed calls it each time because
// the watcher drops a file that was removed or renamed.
void Preview::Watch() {
  if (!watcher_.files().contains(path_) && QFileInfo::exists(path_)) watcher_.addPath(path_);
  const QString folder = QFileInfo(path_).absolutePath();
  if (!watcher_.directories().contains(folder)) watcher_.addPath(folder);
}

// Changes to other files in the folder arrive here too; once pages are shown, Rebuild finds the
// same text and stops.
void Preview::Changed() {
  Watch();
  settle_.start();
}

QStringList Preview::BarLines() const {
  QStringList lines;
  for (int i = 0; i < list_->count(); ++i) lines.push_back(list_->item(i)->text());
  return lines;
}

void Preview::Show(const std::vector<Line>& lines) {
  list_->clear();
  const std::size_t shown = std::min(lines.size(), kMaxBarLines);
  for (std::size_t i = 0; i < shown; ++i) {
    auto* item = new QListWidgetItem(lines[i].text, list_);
    item->setToolTip(lines[i].text);
    if (lines[i].record) item->setData(kRecordRole, *lines[i].record);
  }
  if (shown < lines.size())
    new QListWidgetItem(
        QCoreApplication::translate("Preview",
                                    "%1: %2 more, not shown here; zarn-settings compile lists "
                                    "them all")
            .arg(shownName_)
            .arg(lines.size() - shown),
        list_);
}

void Preview::Chosen(QListWidgetItem* item) {
  if (item == nullptr || !item->data(kRecordRole).isValid()) return;
  host_.ShowSetting(item->data(kRecordRole).toUInt());
}

bool Preview::ImageFor(const std::string& text, std::vector<Line>& lines,
                       std::vector<std::uint8_t>& next, bool& replace) {
  next.clear();
  replace = false;
  if (!imagePath_.isEmpty()) {
    // Read once: the window's edits of it stay while the description changes.
    if (imageLoaded_) return true;
    FileBytes file = ReadRegularFile(CorePath(imagePath_), kMaxImageFile);
    if (!file.status) {
      lines.push_back(
          {QStringLiteral("%1: %2").arg(imagePath_, QString::fromStdString(file.status.Message())),
           std::nullopt});
      return false;
    }
    next = std::move(file.bytes);
    replace = true;
    return true;
  }
  tool::ImageResult made = tool::MakeImage(text);
  if (!made.ok()) {
    for (const tool::Diagnostic& d : made.errors)
      lines.push_back({Located(shownName_, d, "error"), std::nullopt});
    if (!imageLoaded_)
      lines.push_back(
          {QCoreApplication::translate("Preview",
                                       "%1: give an image to show the pages on: zarn-setup "
                                       "--preview %1 IMAGE")
               .arg(shownName_),
           std::nullopt});
    return imageLoaded_;
  }
  // The same image as before: the image in memory stays as it is, edits and all.
  if (imageLoaded_ && made.bytes == image_) return true;
  next = std::move(made.bytes);
  replace = true;
  return true;
}

void Preview::Rebuild() {
  // A change while the person is asked about the edits is taken once the question is answered,
  // not by a second question over the first.
  if (asking_) {
    changedWhileAsking_ = true;
    return;
  }
  // Through the file layer: a FIFO or device put in the description's place is refused without
  // waiting for a writer, and a file too large is not read whole.
  FileBytes file = ReadRegularFile(CorePath(path_), kMaxDescriptionFile);
  if (file.status.kind == FileStatus::kTooLarge) {
    Show({{QCoreApplication::translate("Preview", "%1: larger than 64 MiB").arg(shownName_),
           std::nullopt}});
    return;
  }
  if (!file.status) {
    const QString why = QString::fromStdString(file.status.Message());
    const bool notAFile =
        file.status.kind == FileStatus::kNotRegular || file.status.kind == FileStatus::kKernelFile;
    Show({{notAFile ? QStringLiteral("%1: %2").arg(shownName_, why)
                    : QCoreApplication::translate("Preview", "%1: cannot be read: %2")
                          .arg(shownName_, why),
           std::nullopt}});
    // Whatever comes in its place next is read afresh.
    lastText_.clear();
    return;
  }
  const QByteArray text(reinterpret_cast<const char*>(file.bytes.data()),
                        static_cast<qsizetype>(file.bytes.size()));
  // Touched but not changed: the pages stay exactly as they are.
  if (shown_ && text == lastText_) return;
  lastText_ = text;
  std::vector<Line> lines;
  const std::string description = text.toStdString();
  tool::CompileResult compiled = tool::Compile(description);
  for (const tool::Diagnostic& d : compiled.errors)
    lines.push_back({Located(shownName_, d, "error"), std::nullopt});
  for (std::size_t i = 0; i < compiled.warnings.size(); ++i)
    lines.push_back(
        {Located(shownName_, compiled.warnings[i], "warning"), compiled.warningRecords[i]});
  if (!compiled.ok()) {
    if (shown_)
      lines.push_back(
          {QCoreApplication::translate("Preview",
                                       "%1: the pages are those of the last version without "
                                       "mistakes")
               .arg(shownName_),
           std::nullopt});
    Show(lines);
    return;
  }
  std::vector<std::uint8_t> next;
  bool replace = false;
  if (!ImageFor(description, lines, next, replace)) {
    Show(lines);
    return;
  }
  const Place place = Where(view_, doc_.Plan());
  const ByteView bytes(next.data(), next.size());
  QString problem;
  const QString note =
      QCoreApplication::translate("Preview", "preview of %1").arg(QFileInfo(path_).fileName());
  // The settings data again, for a second try once the person chose to drop the edits.
  const std::vector<std::uint8_t> data = replace ? compiled.bytes : std::vector<std::uint8_t>();
  PreviewHost::Shown shown =
      host_.ShowSettingsData(std::move(compiled.bytes), replace ? &bytes : nullptr, note, problem,
                             PreviewHost::OnNewImage::kKeepEdits);
  if (shown == PreviewHost::Shown::kEditsNotKept) {
    const QString why = problem;
    asking_ = true;
    const bool drop = host_.AskToDropEdits(
        QCoreApplication::translate(
            "Preview",
            "%1 now makes another image, and the edits made here cannot be kept on "
            "it: %2. Drop the edits and show the new image?")
            .arg(QFileInfo(path_).fileName(), why),
        QCoreApplication::translate("Preview", "Preview"));
    asking_ = false;
    if (changedWhileAsking_) {
      // The file changed again meanwhile: what it holds now is read, and asked about, afresh.
      changedWhileAsking_ = false;
      lastText_.clear();
      settle_.start();
      return;
    }
    if (!drop) {
      lines.push_back(
          {QCoreApplication::translate("Preview",
                                       "%1: its changes were not taken, so that the edits made "
                                       "here stay (the image it makes now cannot keep them: %2); "
                                       "save it again to be asked again")
               .arg(shownName_, why),
           std::nullopt});
      // Saved again, even unchanged, it is read again and the question asked again.
      lastText_.clear();
      Show(lines);
      return;
    }
    problem.clear();
    shown =
        host_.ShowSettingsData(data, &bytes, note, problem, PreviewHost::OnNewImage::kDropEdits);
  }
  if (shown != PreviewHost::Shown::kShown) {
    lines.push_back({QCoreApplication::translate("Preview", "%1: Unsupported BIOS file: %2")
                         .arg(imagePath_.isEmpty() ? shownName_ : imagePath_, problem),
                     std::nullopt});
    Show(lines);
    return;
  }
  if (replace) image_ = std::move(next);
  imageLoaded_ = true;
  shown_ = true;
  ++builds_;
  GoBack(view_, doc_.Plan(), place);
  if (lines.empty()) {
    const std::size_t pages = doc_.Plan().pages.size(), controls = doc_.Plan().controls.size();
    lines.push_back({QCoreApplication::translate("Preview", "%1: no mistakes; %2 %3, %4 %5")
                         .arg(shownName_)
                         .arg(pages)
                         .arg(pages == 1 ? QCoreApplication::translate("Preview", "page")
                                         : QCoreApplication::translate("Preview", "pages"))
                         .arg(controls)
                         .arg(controls == 1 ? QCoreApplication::translate("Preview", "control")
                                            : QCoreApplication::translate("Preview", "controls")),
                     std::nullopt});
  }
  Show(lines);
}

}  // namespace zarn
