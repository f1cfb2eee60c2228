// SPDX-License-Identifier: MIT
#include "app/Unit1.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QCompleter>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFont>
#include <QGuiApplication>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QUrl>
#include <cstring>

#include "app/ComparePanel.h"
#include "app/CorePath.h"
#include "app/EditController.h"
#include "app/Editing.h"
#include "app/FindBox.h"
#include "app/HelpMenu.h"
#include "app/MessageDetails.h"
#include "app/PageTabs.h"
#include "app/PageView.h"
#include "app/ProfileDialogs.h"
#include "app/ProgramIcon.h"
#include "app/RecentFiles.h"
#include "app/StatusBar.h"
#include "app/WritePlan.h"
#include "eeprom/Eeprom.h"
#include "settings/StoredValues.h"
#include "ui_Unit1.h"

namespace {

constexpr int kClientWidth = 620;
constexpr int kClientHeight = 320;

std::string LocalPath(const QString& path) { return CorePath(path); }

// What the file layer said about a save that failed, as a message's details.
QString SaveFailureDetails(const zarn::FileStatus& status) {
  return QCoreApplication::translate("TForm1", "The file was left as it was: %1.")
      .arg(QString::fromStdString(status.Message()));
}
QString DisplayPath(const std::string& path) { return QtPath(path); }

// Where "compile --install" puts a settings file, for the message that asks for one.
QString OwnFolder() {
  const auto own = zarn::OwnSettingsFolder(zarn::CurrentSettingsEnvironment());
  return own ? DisplayPath(*own) : QString();
}

// Open dialogs take a typed name without an extension as the name with the default extension,
// unless a file of the name as typed exists (a desktop's open dialog completes names that way).
constexpr char kOpenSuffixProperty[] = "zarnOpenSuffix";

// The one local file a drag carries, or an empty string.
QString DraggedFile(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls() || data->urls().size() != 1) return {};
  const QUrl url = data->urls().constFirst();
  if (!url.isLocalFile()) return {};
  const QString path = url.toLocalFile();
  return QFileInfo(path).isDir() ? QString() : path;
}

}  // namespace

QStringList ConvertFilter(const QString& filter) {
  QStringList out;
  const QStringList parts = filter.split(QLatin1Char('|'));
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& p : patterns)
      if (p == QLatin1String("*.*")) p = QStringLiteral("*");
    out.push_back(parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                  QLatin1Char(')'));
  }
  return out;
}

TForm1::TForm1(const QString& exeFolder, QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::TForm1>()) {
  ui_->setupUi(this);
  setWindowIcon(zarn::ProgramIcon());
  PageControl = ui_->PageControl;
  MainMenu1 = ui_->MainMenu1;
  File1 = ui_->File1;
  LoadBIOS1 = ui_->LoadBIOS1;
  SaveBIOS1 = ui_->SaveBIOS1;
  SaveBIOSAs1 = ui_->SaveBIOSAs1;
  EEprom1 = ui_->EEprom1;
  InjectEEProm1 = ui_->InjectEEProm1;
  ExtractEEprom1 = ui_->ExtractEEprom1;

  // The menus' marked letters (Alt+F, Alt+E, Alt+P, Alt+H); what they are called and show stays
  // the plain name.
  File1->setTitle(QCoreApplication::translate("TForm1", "&File"));
  EEprom1->setTitle(QCoreApplication::translate("TForm1", "EE&Prom"));

  // Typed characters search a list by prefix; a pause this long starts a new prefix.
  QApplication::setKeyboardInputInterval(500);

  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPixelSize(11);
  setFont(font);

  // The designer's test button: it loads a fixed file name and is never shown.
  Button1 = new QPushButton(QStringLiteral("Button1"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setGeometry(392, 80 + MainMenu1->sizeHint().height(), 75, 25);
  Button1->setVisible(false);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });

  OpenDialog1.SetMaker([this] {
    return NewDialog("OpenDialog1", QFileDialog::AcceptOpen,
                     QCoreApplication::translate("TForm1", "BIOS Files|*.bin;*.rom|All Files|*.*"),
                     QStringLiteral("bin"));
  });
  SaveDialog1.SetMaker([this] {
    return NewDialog("SaveDialog1", QFileDialog::AcceptSave,
                     QCoreApplication::translate("TForm1", "BIOS Files|*.bin;*.rom|All Files|*.*"),
                     QStringLiteral("bin"));
  });
  OpenDialogEEProm.SetMaker([this] {
    return NewDialog("OpenDialogEEProm", QFileDialog::AcceptOpen,
                     QCoreApplication::translate("TForm1", "EEProm Files|*.bin|All Files|*.*"),
                     QStringLiteral("bin"));
  });
  SaveDialogEEProm.SetMaker([this] {
    QFileDialog* dialog = NewDialog(
        "SaveDialogEEProm", QFileDialog::AcceptSave,
        QCoreApplication::translate("TForm1", "EEProm|*.bin|All Files|*.*"), QStringLiteral("bin"));
    dialog->selectFile(QStringLiteral("eeprom"));
    return dialog;
  });

  connect(LoadBIOS1, &QAction::triggered, this, [this] { LoadBIOS1Click(); });
  connect(SaveBIOS1, &QAction::triggered, this, [this] { SaveBIOS1Click(); });
  connect(SaveBIOSAs1, &QAction::triggered, this, [this] { SaveBIOSAs1Click(); });
  connect(InjectEEProm1, &QAction::triggered, this, [this] { InjectEEProm1Click(); });
  connect(ExtractEEprom1, &QAction::triggered, this, [this] { ExtractEEprom1Click(); });

  // After the file commands: the write plan, the images opened last, then Quit; the Help menu
  // comes last.
  File1->addSeparator();
  WritePlan1 = File1->addAction(QCoreApplication::translate("TForm1", "Write Plan…"));
  WritePlan1->setObjectName(QStringLiteral("WritePlan1"));
  connect(WritePlan1, &QAction::triggered, this, [this] { WritePlan1Click(); });
  OpenDialogOriginal.SetMaker([this] {
    QFileDialog* dialog = NewDialog(
        "OpenDialogOriginal", QFileDialog::AcceptOpen,
        QCoreApplication::translate("TForm1", "BIOS Files|*.bin;*.rom;*.orig|All Files|*.*"),
        QStringLiteral("bin"));
    dialog->setWindowTitle(QCoreApplication::translate("TForm1", "The Original Image on the Chip"));
    return dialog;
  });
  File1->addSeparator();
  OpenRecent1 = File1->addMenu(QCoreApplication::translate("TForm1", "Open Recent"));
  OpenRecent1->setObjectName(QStringLiteral("OpenRecent1"));
  recent_ = new zarn::RecentFiles(
      *OpenRecent1, [this](const QString& file) { OpenImage(file); }, this);
  SetUpImageInfoCommands();
  File1->addSeparator();
  Quit1 = File1->addAction(QCoreApplication::translate("TForm1", "Quit"));
  Quit1->setObjectName(QStringLiteral("Quit1"));
  Quit1->setShortcuts(QKeySequence::Quit);
  if (Quit1->shortcuts().isEmpty()) Quit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  // Closing asks about unsaved changes, as the window's close button does.
  connect(Quit1, &QAction::triggered, this, [this] { close(); });
  Help1 = MainMenu1->addMenu(QCoreApplication::translate("TForm1", "&Help"));
  Help1->setObjectName(QStringLiteral("Help1"));
  KeyboardShortcuts1 =
      Help1->addAction(QCoreApplication::translate("TForm1", "Keyboard Shortcuts"));
  KeyboardShortcuts1->setObjectName(QStringLiteral("KeyboardShortcuts1"));
  connect(KeyboardShortcuts1, &QAction::triggered, this, [this] { KeyboardShortcuts1Click(); });
  About1 = Help1->addAction(QCoreApplication::translate("TForm1", "About Zarn Setup"));
  About1->setObjectName(QStringLiteral("About1"));
  About1->setMenuRole(QAction::AboutRole);
  connect(About1, &QAction::triggered, this, [this] { About1Click(); });

  // The desktop's usual keys for the file commands, shown beside them in the menu. Where the
  // platform names none for "Save As", the common Ctrl+Shift+S.
  LoadBIOS1->setShortcuts(QKeySequence::Open);
  SaveBIOS1->setShortcuts(QKeySequence::Save);
  SaveBIOSAs1->setShortcuts(QKeySequence::SaveAs);
  if (SaveBIOSAs1->shortcuts().isEmpty())
    SaveBIOSAs1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  PageControl->SetEmptyText(
      QCoreApplication::translate(
          "TForm1",
          "To begin, open a BIOS image with File \u25B8 Load BIOS (%1), or drop one here.")
          .arg(LoadBIOS1->shortcut().toString(QKeySequence::NativeText)));
  // F10 opens the first menu, as on desktops that do not reserve it.
  auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
  connect(menuKey, &QShortcut::activated, this,
          [this] { MainMenu1->setActiveAction(File1->menuAction()); });
  setAcceptDrops(true);

  status_ = std::make_unique<zarn::ImageStatus>(*statusBar());
  view_ = std::make_unique<zarn::PageView>(*this, *PageControl, doc_, *status_, [this] {
    if (editController_) editController_->Update();
  });
  WritePlanButton = new QToolButton(this);
  WritePlanButton->setObjectName(QStringLiteral("WritePlanButton"));
  WritePlanButton->setDefaultAction(WritePlan1);
  WritePlanButton->setAutoRaise(true);
  WritePlanButton->setToolTip(QCoreApplication::translate(
      "TForm1",
      "The flashrom command that writes only the erase blocks changed since the "
      "original"));
  statusBar()->addPermanentWidget(WritePlanButton);
  WritePlanButton->setVisible(false);
  findBox_ = new zarn::FindBox(*this, *PageControl,
                               {[this]() -> const zarn::PagePlan& { return doc_.Plan(); },
                                [this](std::uint32_t record) { return view_->ControlOf(record); }});
  SetUpProfileCommands();
  SetUpCompareCommand();
  SetUpEditMenu();

  seam_.runDialog = &TForm1::ExecDialog;
  seam_.showMessage = [this](const QString& text, const QString& caption, QMessageBox::Icon icon,
                             const QString& details) { ExecMessage(text, caption, icon, details); };
  seam_.askToSave = [this](const QString& text, const QString& caption) {
    return ExecQuestion(text, caption);
  };
  seam_.askToOverwrite = [this](const QString& text, const QString& caption) {
    return ExecOverwriteQuestion(text, caption);
  };
  seam_.askToDropEdits = [this](const QString& text, const QString& caption,
                                const QString& details) {
    return ExecDropEditsQuestion(text, caption, details);
  };
  fileWatch_ = new QFileSystemWatcher(this);
  connect(fileWatch_, &QFileSystemWatcher::fileChanged, this, [this] { WatchImageFile(); });

  // A fixed client area of 620 x 320 between the menu bar and the status bar; only minimize and
  // close. The page
  // control keeps its place while a load hides it, so the window never shrinks to its menu.
  QSizePolicy policy = PageControl->sizePolicy();
  policy.setRetainSizeWhenHidden(true);
  PageControl->setSizePolicy(policy);
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  const QSize size(kClientWidth, kClientHeight + MainMenu1->sizeHint().height() +
                                     statusBar()->sizeHint().height());
  setFixedSize(size);
  if (QScreen* s = screen())
    move(s->availableGeometry().center() - QPoint(size.width() / 2, size.height() / 2));

  SetTitle(QString::fromLatin1(kPlainTitle));
  exeFolder_ =
      exeFolder.isEmpty() ? QCoreApplication::applicationDirPath() + QLatin1Char('/') : exeFolder;
  if (!exeFolder_.endsWith(QLatin1Char('/'))) exeFolder_ += QLatin1Char('/');
  PageControl->setFocus();
}

TForm1::~TForm1() {
  // The Edit controller watches the document, and the pages go before the image and settings
  // they show: no exit event may reach them.
  editController_.reset();
  view_->Stop();
}

QFileDialog* TForm1::NewDialog(const char* name, QFileDialog::AcceptMode mode,
                               const QString& filter, const QString& defaultSuffix) {
  auto* dialog = new QFileDialog(this);
  dialog->setObjectName(QString::fromLatin1(name));
  dialog->setAcceptMode(mode);
  // No dialog checks that a typed name exists: a new name in "Load BIOS" becomes the target of
  // "Save BIOS", and "Inject EEProm" passes over it.
  dialog->setFileMode(QFileDialog::AnyFile);
  // No overwrite prompt, as the editor has always done: the user picked the name.
  dialog->setOption(QFileDialog::DontConfirmOverwrite, true);
  dialog->setNameFilters(ConvertFilter(filter));
  if (mode == QFileDialog::AcceptOpen) {
    // The desktops' own open dialogs refuse a name that does not exist; Qt's does not.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setProperty(kOpenSuffixProperty, defaultSuffix);
  } else {
    dialog->setDefaultSuffix(defaultSuffix);
  }
  // The name completer is a window of its own: it must not stay on screen once the dialog has
  // closed, even when the dialog was confirmed before the completions arrived.
  connect(dialog, &QDialog::finished, dialog, [dialog] {
    for (QCompleter* completer : dialog->findChildren<QCompleter*>())
      if (completer->popup() != nullptr) completer->popup()->hide();
  });
  return dialog;
}

bool TForm1::ExecDialog(QFileDialog& dialog, QString& fileName) {
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  fileName = dialog.selectedFiles().constFirst();
  return true;
}

void TForm1::ExecMessage(const QString& text, const QString& caption, QMessageBox::Icon icon,
                         const QString& details) {
  QMessageBox box(icon, caption, text, QMessageBox::Ok, this);
  box.setInformativeText(details);
  zarn::FitDetails(box, details);
  box.exec();
}

QMessageBox::StandardButton TForm1::ExecQuestion(const QString& text, const QString& caption) {
  QMessageBox box(QMessageBox::Question, caption, text,
                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
  box.setDefaultButton(QMessageBox::Save);
  box.setEscapeButton(QMessageBox::Cancel);
  box.setDetailedText(ChangeLines().join(QLatin1Char('\n')));
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

bool TForm1::ExecOverwriteQuestion(const QString& text, const QString& caption) {
  QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::NoButton, this);
  QPushButton* overwrite = box.addButton(QCoreApplication::translate("TForm1", "Overwrite"),
                                         QMessageBox::DestructiveRole);
  box.addButton(QMessageBox::Cancel);
  box.setDefaultButton(QMessageBox::Cancel);
  box.setEscapeButton(QMessageBox::Cancel);
  box.exec();
  return box.clickedButton() == overwrite;
}

bool TForm1::ExecDropEditsQuestion(const QString& text, const QString& caption,
                                   const QString& details) {
  QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::NoButton, this);
  QPushButton* drop = box.addButton(QCoreApplication::translate("TForm1", "Drop Edits"),
                                    QMessageBox::DestructiveRole);
  QPushButton* keep =
      box.addButton(QCoreApplication::translate("TForm1", "Keep Edits"), QMessageBox::RejectRole);
  box.setDefaultButton(keep);
  box.setEscapeButton(keep);
  if (!details.isEmpty()) box.setDetailedText(details);
  box.exec();
  return box.clickedButton() == drop;
}

bool TForm1::AskToDropEdits(const QString& text, const QString& caption) {
  return seam_.askToDropEdits && seam_.askToDropEdits(text, caption, ChangeLines().join('\n'));
}

bool TForm1::RunDialog(QFileDialog& dialog, QString& fileName) {
  if (!seam_.runDialog || !seam_.runDialog(dialog, fileName) || fileName.isEmpty()) return false;
  // A name without an extension gets the default one: always in a save dialog (Qt's dialog
  // leaves a preselected name such as "eeprom" as it stands), in an open dialog only when no
  // file of the name as typed exists.
  const bool opening = dialog.acceptMode() == QFileDialog::AcceptOpen;
  const QString suffix =
      opening ? dialog.property(kOpenSuffixProperty).toString() : dialog.defaultSuffix();
  const QFileInfo typed(fileName);
  if (!suffix.isEmpty() && !typed.fileName().contains(QLatin1Char('.')) &&
      !(opening && typed.exists()))
    fileName += QLatin1Char('.') + suffix;
  // The dialog opens on this name next time.
  dialog.selectFile(fileName);
  return true;
}

void TForm1::ShowMessage(const QString& text, const QString& caption, QMessageBox::Icon icon,
                         const QString& details) {
  if (seam_.showMessage) seam_.showMessage(text, caption, icon, details);
}

void TForm1::ShowImageState(bool modified) {
  const QString target = DisplayPath(doc_.Image().ImagePath());
  status_->ShowTarget(target, !target.isEmpty() && QFileInfo::exists(target), modified);
  WritePlanButton->setVisible(!target.isEmpty() &&
                              QFileInfo::exists(target + QStringLiteral(".orig")));
}

void TForm1::WritePlan1Click() {
  StoreFocusedText();
  const QString image = DisplayPath(doc_.Image().ImagePath());
  if (image.isEmpty() || !QFileInfo::exists(image)) {
    ShowMessage(QCoreApplication::translate("TForm1", "Save the image first"),
                QCoreApplication::translate("TForm1", "Write Plan"), QMessageBox::Warning,
                QCoreApplication::translate(
                    "TForm1",
                    "A write plan compares the saved image with the original on the "
                    "chip."));
    return;
  }
  QString original = image + QStringLiteral(".orig");
  if (!QFileInfo::exists(original)) {
    OpenDialogOriginal->setDirectory(QFileInfo(image).absolutePath());
    if (!RunDialog(*OpenDialogOriginal, original)) return;
  }
  zarn::ShowWritePlan(
      this, original, image,
      ImageChanged() ? QCoreApplication::translate("TForm1",
                                                   "The plan is of the file as last saved: the "
                                                   "edits made since are not in it.")
                     : QString());
}

QString TForm1::LastFolder() const {
  QString last = DisplayPath(doc_.Image().ImagePath());
  if (last.isEmpty() && !recent_->Files().isEmpty()) last = recent_->Files().constFirst();
  return last.isEmpty() ? QString() : QFileInfo(last).absolutePath();
}

bool TForm1::ImageChanged() const { return doc_.IsModified(); }

void TForm1::MarkSaved() {
  WatchImageFile();
  if (changesPanel_ != nullptr) HistoryMoved();
}

void TForm1::WatchImageFile() {
  // Editors and our own save replace the file: the watcher then follows the new one.
  const QString path = DisplayPath(doc_.Image().ImagePath());
  if (!fileWatch_->files().isEmpty()) fileWatch_->removePaths(fileWatch_->files());
  if (path.isEmpty() || !QFileInfo::exists(path)) return;
  fileWatch_->addPath(path);
  if (doc_.HasSettings() && doc_.ChangedOnDisk())
    status_->Note(QCoreApplication::translate(
                      "TForm1", "%1 was changed by another program since it was opened")
                      .arg(QFileInfo(path).fileName()));
}

bool TForm1::SaveOverImage(const QString& caption) {
  zarn::Outcome saved = doc_.Save(false);
  if (saved.refusal == zarn::Refusal::kChangedOnDisk) {
    const QString name = QFileInfo(DisplayPath(doc_.Image().ImagePath())).fileName();
    const bool overwrite =
        seam_.askToOverwrite &&
        seam_.askToOverwrite(
            QCoreApplication::translate("TForm1",
                                        "%1 was changed by another program since it was opened. "
                                        "Overwrite it with the image as edited here?")
                .arg(name),
            caption);
    if (!overwrite) return false;
    saved = doc_.Save(true);
  }
  // The save wrote the checksum byte in memory too: a control over it shows the byte saved.
  view_->ShowBytes(doc_.ChecksumFixed());
  if (!saved) {
    ShowMessage(QCoreApplication::translate("TForm1", "Could not save BIOS file"), caption,
                QMessageBox::Critical,
                saved.refusal == zarn::Refusal::kFileError
                    ? SaveFailureDetails(saved.status)
                    : QCoreApplication::translate("TForm1", "The file was left as it was: %1.")
                          .arg(QString::fromStdString(saved.why)));
    return false;
  }
  MarkSaved();
  return true;
}

bool TForm1::SaveToImagePath() {
  // A typed text the image cannot take stops the save, so that the status bar still says why
  // the field went back to what it held.
  if (!StoreFocusedText()) return false;
  if (!SaveOverImage(QCoreApplication::translate("TForm1", "Save BIOS"))) return false;
  const QString path = DisplayPath(doc_.Image().ImagePath());
  recent_->Add(path);
  ShowImageState();
  status_->Note(zarn::SavedText(path) + BackupReport());
  return true;
}

bool TForm1::SaveChangesFirst(const QString& caption) {
  StoreFocusedText();
  if (!ImageChanged()) return true;
  QString name = QFileInfo(QtPath(doc_.Image().ImagePath())).fileName();
  // A preview's image has no file of its own.
  if (name.isEmpty()) name = QCoreApplication::translate("TForm1", "the image");
  const QMessageBox::StandardButton answer =
      seam_.askToSave
          ? seam_.askToSave(
                QCoreApplication::translate("TForm1", "Save the changes to %1?").arg(name), caption)
          : QMessageBox::Cancel;
  if (answer == QMessageBox::Discard) return true;
  // An image with no file behind it (a preview's) is saved where the person names.
  if (answer == QMessageBox::Save)
    return doc_.Image().ImagePath().empty() ? SaveAs() : SaveToImagePath();
  return false;
}

void TForm1::OpenImage(const QString& path) {
  if (SaveChangesFirst(QCoreApplication::translate("TForm1", "Load BIOS"))) LoadBios(path);
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (SaveChangesFirst(QString::fromLatin1(kPlainTitle)))
    event->accept();
  else
    event->ignore();
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (!DraggedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
  if (!DraggedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  const QString path = DraggedFile(event->mimeData());
  if (path.isEmpty()) return;
  event->acceptProposedAction();
  OpenImage(path);
}

void TForm1::SetTitle(const QString& title) {
  // Only the window's: an application display name would be added by the desktop to the title
  // of every message and dialog, after its own caption.
  setWindowTitle(title);
}

QWidget* TForm1::ControlOf(std::uint32_t recordOffset) const {
  return view_->ControlOf(recordOffset);
}

bool TForm1::StoreFocusedText() { return view_->StoreFocusedText(); }

void TForm1::ShowSetting(std::uint32_t record) { findBox_->ShowControl(view_->ControlOf(record)); }

void TForm1::ShowOnlyPreview() {
  LoadBIOS1->setEnabled(false);
  OpenRecent1->menuAction()->setEnabled(false);
  setAcceptDrops(false);
}

zarn::Preview* TForm1::StartPreview(const QString& description, const QString& image) {
  return new zarn::Preview(doc_, *view_, *this, description, image);
}

void TForm1::SetUpProfileCommands() {
  profiles_ = new zarn::ProfileCommands(doc_, *view_, *this);
  // After "Save BIOS As", whatever else the menu holds after it.
  zarn::AddCommand(*File1, SaveBIOSAs1->objectName(), *profiles_->ExportSettings1, *SaveBIOSAs1);
  zarn::AddCommand(*File1, profiles_->ExportSettings1->objectName(), *profiles_->ApplySettings1,
                   *SaveBIOSAs1);
  File1->insertSeparator(profiles_->ExportSettings1);
}

void TForm1::SetUpCompareCommand() {
  compare_ = new zarn::ComparePanel(doc_, *view_, *this);
  // After Apply Settings, whatever else the menu holds after it.
  zarn::AddCommand(*File1, QStringLiteral("ApplySettings1"), *compare_->CompareWith1, *SaveBIOSAs1);
}

void TForm1::DropPages() {
  view_->Clear();
  SaveBIOS1->setEnabled(false);
  SaveBIOSAs1->setEnabled(false);
  InjectEEProm1->setEnabled(false);
  ExtractEEprom1->setEnabled(false);
  SetTitle(QString::fromLatin1(kPlainTitle));
}

void TForm1::LoadBIOS1Click() {
  if (!SaveChangesFirst(QCoreApplication::translate("TForm1", "Load BIOS"))) return;
  QString fileName;
  const QString folder = LastFolder();
  if (!folder.isEmpty()) OpenDialog1->setDirectory(folder);
  if (RunDialog(*OpenDialog1, fileName)) LoadBios(fileName);
}

void TForm1::SaveBIOS1Click() { SaveToImagePath(); }

void TForm1::SaveBIOSAs1Click() { SaveAs(); }

bool TForm1::SaveAs() {
  QString fileName;
  // Opens beside the image, on its name.
  const QString image = DisplayPath(doc_.Image().ImagePath());
  if (!image.isEmpty()) {
    SaveDialog1->setDirectory(QFileInfo(image).absolutePath());
    SaveDialog1->selectFile(QFileInfo(image).fileName());
  }
  if (!RunDialog(*SaveDialog1, fileName) || !StoreFocusedText()) return false;
  const std::string target = LocalPath(fileName);
  // Saved onto itself, it is a save, with its question when another program changed the file.
  if (!doc_.Image().ImagePath().empty() && zarn::SameFile(target, doc_.Image().ImagePath())) {
    if (!SaveOverImage(QCoreApplication::translate("TForm1", "Save BIOS As"))) return false;
  } else {
    const zarn::Outcome saved = doc_.SaveAs(target);
    // The save wrote the checksum byte in memory too: a control over it shows the byte saved.
    view_->ShowBytes(doc_.ChecksumFixed());
    if (!saved) {
      ShowMessage(
          QCoreApplication::translate("TForm1", "Could not save BIOS file"),
          QCoreApplication::translate("TForm1", "Save BIOS As"), QMessageBox::Critical,
          saved.refusal == zarn::Refusal::kFileError
              ? SaveFailureDetails(saved.status)
              : QCoreApplication::translate("TForm1", "%1 was left as it was: %2.")
                    .arg(QFileInfo(fileName).fileName(), QString::fromStdString(saved.why)));
      return false;
    }
  }
  recent_->Add(fileName);
  ShowImageState();
  status_->Note(zarn::SavedText(fileName) + BackupReport());
  return true;
}

std::vector<zarn::SettingsFolder> TForm1::SettingsFolders() const {
  // In the platform's form, as zarn-settings names them: the paths looked for are shown.
  std::optional<std::string> given;
  if (!settingsFolder_.isEmpty()) given = LocalPath(QDir::toNativeSeparators(settingsFolder_));
  return zarn::SettingsFolders(given, LocalPath(QDir::toNativeSeparators(exeFolder_)),
                               zarn::CurrentSettingsEnvironment());
}

void TForm1::About1Click() {
  QList<zarn::ShownFolder> folders;
  for (const zarn::SettingsFolder& f : SettingsFolders())
    folders.push_back({DisplayPath(f.path), QString::fromLatin1(zarn::SettingsFolderRole(f.kind))});
  const QString inUse = doc_.Settings().IsLoaded() ? DisplayPath(lookup_.Path()) : QString();
  ShowMessage(QCoreApplication::translate("TForm1", "Zarn Setup %1").arg(zarn::ProgramVersion()),
              QCoreApplication::translate("TForm1", "About Zarn Setup"), QMessageBox::Information,
              zarn::AboutDetails(folders, inUse));
}

void TForm1::KeyboardShortcuts1Click() {
  QList<QAction*> commands;
  for (QAction* menu : MainMenu1->actions())
    if (menu->menu() != nullptr) commands += menu->menu()->actions();
  ShowMessage(QCoreApplication::translate("TForm1", "Keyboard Shortcuts"),
              QCoreApplication::translate("TForm1", "Keyboard Shortcuts"), QMessageBox::Information,
              zarn::ShortcutsDetails(
                  commands, {{QKeySequence(QKeySequence::Find),
                              QCoreApplication::translate("TForm1", "Find a setting")},
                             {QKeySequence(Qt::Key_F10),
                              QCoreApplication::translate("TForm1", "Open the first menu")},
                             {QKeySequence(Qt::CTRL | Qt::Key_PageDown),
                              QCoreApplication::translate("TForm1", "Next page")},
                             {QKeySequence(Qt::CTRL | Qt::Key_PageUp),
                              QCoreApplication::translate("TForm1", "Previous page")}}));
}

void TForm1::Button1Click() { LoadBios(QStringLiteral("full.1.2.bin")); }

void TForm1::InjectEEProm1Click() {
  QString fileName;
  if (!RunDialog(*OpenDialogEEProm, fileName)) return;
  StoreFocusedText();
  zarn::EepromBytes eeprom{};
  std::size_t length = 0;
  const zarn::FileStatus read = zarn::ReadEepromFile(LocalPath(fileName), eeprom, &length);
  if (read.kind == zarn::FileStatus::kWrongSize) {
    ShowMessage(QCoreApplication::translate("TForm1", "EEProm wrong size"),
                QCoreApplication::translate("TForm1", "EEProm"), QMessageBox::Critical,
                length > zarn::kEepromSize
                    ? QCoreApplication::translate(
                          "TForm1", "An EEPROM file holds exactly 256 bytes; %1 holds more.")
                          .arg(QFileInfo(fileName).fileName())
                    : QCoreApplication::translate(
                          "TForm1", "An EEPROM file holds exactly 256 bytes; %1 holds %2.")
                          .arg(QFileInfo(fileName).fileName())
                          .arg(length));
    return;
  }
  if (!read) return;  // a file that cannot be opened is passed over
  const zarn::Outcome injected = doc_.InjectEeprom(eeprom, "Inject EEProm");
  if (injected.refusal == zarn::Refusal::kNoEeprom)
    ShowMessage(QCoreApplication::translate("TForm1", "EEProm does not fit this BIOS file"),
                QCoreApplication::translate("TForm1", "EEProm"), QMessageBox::Critical);
  else if (!injected)
    ShowMessage(QCoreApplication::translate("TForm1", "EEProm does not fit this BIOS file"),
                QCoreApplication::translate("TForm1", "EEProm"), QMessageBox::Critical,
                QString::fromStdString(injected.why));
}

void TForm1::ExtractEEprom1Click() {
  QString fileName;
  if (!RunDialog(*SaveDialogEEProm, fileName)) return;
  StoreFocusedText();
  if (!MayWrite(fileName, QCoreApplication::translate("TForm1", "EEProm"),
                QCoreApplication::translate("TForm1", "Could not save EEProm file")))
    return;
  auto eeprom = zarn::ExtractEeprom(doc_.Image(), doc_.Settings());
  const zarn::FileStatus written =
      eeprom ? zarn::WriteEepromFile(LocalPath(fileName), *eeprom) : zarn::FileStatus{};
  if (!eeprom)
    ShowMessage(QCoreApplication::translate("TForm1", "Could not save EEProm file"),
                QCoreApplication::translate("TForm1", "EEProm"), QMessageBox::Critical,
                QCoreApplication::translate(
                    "TForm1", "This BIOS file holds no EEPROM place the settings file names."));
  else if (!written)
    ShowMessage(QCoreApplication::translate("TForm1", "Could not save EEProm file"),
                QCoreApplication::translate("TForm1", "EEProm"), QMessageBox::Critical,
                SaveFailureDetails(written));
}

void TForm1::FixedListChange(QObject* Sender) { view_->ListChange(Sender); }

void TForm1::NameListChange(QObject* Sender) { view_->ListChange(Sender); }

void TForm1::EditExit(QObject* Sender) { view_->EditExit(Sender); }

void TForm1::BuildPages(zarn::BuiltPages* built) { view_->Build(built); }

void TForm1::NoteWrongValues() {
  const std::vector<zarn::WrongValue> wrong = zarn::WrongStoredValues(doc_.Plan(), doc_.Image());
  if (wrong.empty()) return;
  QStringList lines;
  for (const zarn::WrongValue& w : wrong)
    lines << QString::fromStdString(zarn::WrongValueLine(doc_.Plan(), w));
  status_->Note(zarn::WrongValuesText(static_cast<int>(wrong.size())),
                zarn::WrongValuesDetails(lines));
}

void TForm1::LoadBios(const QString& path) {
  // The text field being edited goes into the image still in memory before anything is read.
  StoreFocusedText();
  PageControl->setVisible(false);

  using Kind = zarn::OpenOutcome::Kind;
  const zarn::OpenOutcome opened = doc_.Open(LocalPath(path), SettingsFolders());
  // A name with no file behind it becomes the target of "Save BIOS" (the status bar says so);
  // a file that is there but cannot be read changes nothing, and the user hears why.
  if (opened.kind != Kind::kUnreadable) {
    // Every way on from here replaces the pages or drops them: the history went with the read.
    view_->Clear();
    MarkSaved();
    // Where the settings file was looked for, once there was a block to look for.
    if (opened.kind != Kind::kNoBlock) lookup_ = opened.lookup;
    if (opened) {
      SetTitle(QStringLiteral("%1 - %2").arg(QString::fromLatin1(kPlainTitle),
                                             zarn::ShownText(doc_.Settings().SettingsTitle())));
      SaveBIOS1->setEnabled(true);
      SaveBIOSAs1->setEnabled(true);
      const zarn::EepromFlags flags = zarn::EepromState(doc_.Settings(), doc_.Image());
      InjectEEProm1->setEnabled(flags.inject);
      ExtractEEprom1->setEnabled(flags.extract);
      view_->Build();
      recent_->Add(path);
      NoteWrongValues();
    } else {
      DropPages();
      ShowOpenProblem(opened);
    }
  }

  PageControl->setVisible(true);
  if (isVisible() && focusWidget() == nullptr) PageControl->setFocus();
  HistoryMoved();
  // Said over the pages as they were, since nothing changed.
  if (opened.kind == Kind::kUnreadable && opened.status.kind != zarn::FileStatus::kMissing)
    ShowMessage(
        QCoreApplication::translate("TForm1", "Could not read %1").arg(QFileInfo(path).fileName()),
        QCoreApplication::translate("TForm1", "Load BIOS"), QMessageBox::Warning,
        QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()) + QStringLiteral(": ") +
            QString::fromStdString(opened.status.Message()));
}

void TForm1::ShowOpenProblem(const zarn::OpenOutcome& opened) {
  using Kind = zarn::OpenOutcome::Kind;
  switch (opened.kind) {
    case Kind::kLoaded:
    case Kind::kUnreadable:
      break;
    case Kind::kNoBlock:
      ShowMessage(QCoreApplication::translate("TForm1", "Unsupported BIOS file"),
                  QCoreApplication::translate("TForm1", "Load BIOS"), QMessageBox::Critical,
                  zarn::UnsupportedDetails(zarn::TaggedOffsets(doc_.Image().View())));
      break;
    case Kind::kNoSettingsFile:
    case Kind::kSettingsUnreadable:
      ShowMessage(QCoreApplication::translate("TForm1", "No .dat for this bios"),
                  QCoreApplication::translate("TForm1", "Settings File"), QMessageBox::Warning,
                  zarn::MissingSettingsDetails(
                      opened.blockId, opened.lookup,
                      opened.kind == Kind::kSettingsUnreadable ? opened.status : zarn::FileStatus(),
                      OwnFolder()));
      break;
    case Kind::kCorruptSettings:
      ShowMessage(QCoreApplication::translate("TForm1", "Corrupt .dat file"),
                  QCoreApplication::translate("TForm1", "Settings File"), QMessageBox::Critical,
                  zarn::CorruptSettingsDetails(DisplayPath(opened.SettingsPath()), opened.problem));
      break;
  }
}

TForm1::Shown TForm1::ShowSettingsData(std::vector<std::uint8_t> settings,
                                       const zarn::ByteView* image, const QString& titleNote,
                                       QString& problem, OnNewImage edits) {
  StoreFocusedText();
  auto loaded = std::make_unique<zarn::ImageBuffer>();
  zarn::SettingsFile next;
  const zarn::OpenOutcome prepared =
      zarn::Document::Prepare(image, std::move(settings), *loaded, next);
  if (prepared.kind == zarn::OpenOutcome::Kind::kNoBlock) {
    problem = zarn::UnsupportedDetails(zarn::TaggedOffsets(loaded->View()));
    return Shown::kRefused;
  }
  if (!prepared) {
    problem = QCoreApplication::translate("TForm1", "Corrupt .dat file");
    return Shown::kRefused;
  }
  const bool keep =
      image != nullptr && edits == OnNewImage::kKeepEdits && (doc_.CanUndo() || doc_.CanRedo());
  // What the pages were built from, while the document moves on to the new image.
  const zarn::PagePlan plan = keep ? doc_.Plan() : zarn::PagePlan();
  const std::vector<std::string> shapes = keep ? view_->Shapes() : std::vector<std::string>();
  if (keep) {
    if (const zarn::Outcome kept = doc_.AdoptKeepingSteps(*loaded, next); !kept) {
      problem = QString::fromStdString(kept.why);
      return Shown::kEditsNotKept;
    }
  }
  // The pages built for the old data are taken while its plan still holds: the build keeps those
  // the new data draws alike and deletes the others.
  zarn::BuiltPages built =
      keep ? view_->TakeBuilt(plan, shapes) : view_->TakeBuilt(doc_.Plan(), view_->Shapes());
  if (keep) {
    // The history stays: its steps now stand on the new image.
  } else if (image != nullptr) {
    // A new image: as a load of it, with no file behind it.
    doc_.Adopt(std::move(*loaded), std::move(next));
    MarkSaved();
  } else {
    // The image in memory stays, edits and history with it; only its settings change.
    doc_.AdoptSettings(std::move(next));
  }
  SetTitle(QStringLiteral("%1 - %2 (%3)")
               .arg(QString::fromLatin1(kPlainTitle),
                    zarn::ShownText(doc_.Settings().SettingsTitle()), titleNote));
  SaveBIOS1->setEnabled(!doc_.Image().ImagePath().empty());
  SaveBIOSAs1->setEnabled(true);
  const zarn::EepromFlags flags = zarn::EepromState(doc_.Settings(), doc_.Image());
  InjectEEProm1->setEnabled(flags.inject);
  ExtractEEprom1->setEnabled(flags.extract);
  view_->Build(&built);
  HistoryMoved();
  return Shown::kShown;
}
