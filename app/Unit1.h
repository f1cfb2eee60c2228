// The editor's one main window, the shell: it owns the document (the image, its settings and
// their history), the menus with their commands, the file dialogs, the messages and the title.
// Its parts show the document: the page view (app/PageView.h) builds the pages and stores their
// edits, the Edit controller shows the history, and the find box, the list of changes, Compare
// With, the profile commands and the preview each take the document and the page view, and ask
// the window for the little else they need (app/Shell.h, app/Preview.h's PreviewHost).
// SPDX-License-Identifier: MIT
#pragma once

#include <QFileDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QToolButton>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Version.h"
#include "app/EditController.h"
#include "app/LazyDialog.h"
#include "app/PageBuilder.h"
#include "app/Preview.h"
#include "app/Shell.h"
#include "document/Document.h"
#include "image/BytePatch.h"
#include "image/ImageBuffer.h"
#include "settings/Changes.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsFolders.h"

namespace Ui {
class TForm1;
}
class QFileSystemWatcher;
class QLineEdit;
namespace zarn {
class ChangesPanel;
class ComparePanel;
class DefaultsCommands;
class FindBox;
class PageView;
class ProfileCommands;
class ImageStatus;
class RecentFiles;
}  // namespace zarn

inline constexpr char kPlainTitle[] = "Zarn Setup V" ZARN_VERSION;

// "Name|*.a;*.b|All Files|*.*" as Qt's name filters: "Name (*.a *.b)", "All Files (*)".
QStringList ConvertFilter(const QString& filter);

class TForm1 : public QMainWindow, public zarn::PreviewHost {
 public:
  // exeFolder: where the "Settings" folder is looked for, with its trailing separator; empty
  // means the folder of the running program.
  explicit TForm1(const QString& exeFolder = QString(), QWidget* parent = nullptr);
  ~TForm1() override;

  // How dialogs are run and messages shown. A dialog runner shows the dialog modally and
  // returns whether the user confirmed, with the chosen file. A message has its text, caption,
  // icon and, as informative text, the details that say why (may be empty). askToSave shows a
  // question with Save, Discard and Cancel and returns the button chosen. Tests put answers in
  // here.
  struct Seam {
    std::function<bool(QFileDialog& dialog, QString& fileName)> runDialog;
    std::function<void(const QString& text, const QString& caption, QMessageBox::Icon icon,
                       const QString& details)>
        showMessage;
    std::function<QMessageBox::StandardButton(const QString& text, const QString& caption)>
        askToSave;
    // Asked before a save over a file that another program changed since it was read: returns
    // whether to overwrite it (else the save is cancelled and the edits stay).
    std::function<bool(const QString& text, const QString& caption)> askToOverwrite;
    // Asked before the edits made in the window are dropped for a new image they cannot be kept
    // on (the preview's): returns whether to drop them (else the image and edits stay). The
    // details list the changes that would go.
    std::function<bool(const QString& text, const QString& caption, const QString& details)>
        askToDropEdits;
  };
  Seam& DialogSeam() { return seam_; }
  // The runners the window starts with: the real dialog and message boxes, shown modally.
  static bool ExecDialog(QFileDialog& dialog, QString& fileName);
  void ExecMessage(const QString& text, const QString& caption, QMessageBox::Icon icon,
                   const QString& details);
  QMessageBox::StandardButton ExecQuestion(const QString& text, const QString& caption);
  bool ExecOverwriteQuestion(const QString& text, const QString& caption);
  bool ExecDropEditsQuestion(const QString& text, const QString& caption, const QString& details);
  // Asks through the seam whether to drop the edits (see Seam::askToDropEdits): false when
  // nothing answers.
  bool AskToDropEdits(const QString& text, const QString& caption) override;

  // Components of the form, named as in its description.
  zarn::PageTabWidget* PageControl;
  QMenuBar* MainMenu1;
  QMenu* File1;
  QAction* LoadBIOS1;
  QAction* SaveBIOS1;
  QAction* SaveBIOSAs1;
  QPushButton* Button1;
  QMenu* EEprom1;
  QAction* InjectEEProm1;
  QAction* ExtractEEprom1;
  // Made when first used.
  zarn::LazyFileDialog OpenDialog1;
  zarn::LazyFileDialog SaveDialog1;
  zarn::LazyFileDialog OpenDialogEEProm;
  zarn::LazyFileDialog SaveDialogEEProm;
  // The Edit menu, between File and EEProm.
  QMenu* Edit1;
  QAction* Undo1;
  QAction* Redo1;
  QAction* Find1;
  QAction* Changes1;
  // Added to the form: File ▸ Open Recent and Quit, and the Help menu.
  QMenu* OpenRecent1;
  // File ▸ Image Information and Keep a Backup of the Original (app/ImageInfoCommands.cpp).
  QAction* ImageInformation1;
  QAction* KeepBackup1;
  QAction* Quit1;
  QAction* WritePlan1;
  // Offered in the status bar while the image's file has a NAME.orig beside it.
  QToolButton* WritePlanButton;
  zarn::LazyFileDialog OpenDialogOriginal;
  QMenu* Help1;
  QAction* About1;
  QAction* KeyboardShortcuts1;

  // Commands.
  void LoadBIOS1Click();
  void SaveBIOS1Click();
  void SaveBIOSAs1Click();
  void Button1Click();
  void InjectEEProm1Click();
  void ExtractEEprom1Click();
  // File ▸ Write Plan…: the flashrom plan from the original of the saved image (NAME.orig
  // beside it, or one the user picks) to the image, in a window of its own.
  void WritePlan1Click();
  void About1Click();
  void KeyboardShortcuts1Click();

  // Page control events (the page view's).
  void FixedListChange(QObject* Sender);
  void NameListChange(QObject* Sender);
  void EditExit(QObject* Sender);
  // The page view: the pages, what they show and their typing.
  zarn::PageView& View() const { return *view_; }

  void LoadBios(const QString& path);
  // Shows settings data made in memory (the preview of a description): see
  // zarn::PreviewHost::ShowSettingsData.
  Shown ShowSettingsData(std::vector<std::uint8_t> settings, const zarn::ByteView* image,
                         const QString& titleNote, QString& problem,
                         OnNewImage edits = OnNewImage::kDropEdits) override;
  // The preview's: Load BIOS, Open Recent and drops are off.
  void ShowOnlyPreview() override;
  // Starts the preview of description on image (which may be empty).
  zarn::Preview* StartPreview(const QString& description, const QString& image);
  // Loads path as "Load BIOS" does after its dialog, first asking about unsaved changes.
  void OpenImage(const QString& path);
  // Whether the image in memory differs from the file as it was loaded or last saved to
  // ImagePath.
  bool ImageChanged() const;
  // Builds the pages of the plan; with built, the pages of the same shape keep their widgets
  // (see zarn::BuildPageControls).
  void BuildPages(zarn::BuiltPages* built = nullptr);
  // File > Export Settings... and File > Apply Settings...
  zarn::ProfileCommands* Profiles() const { return profiles_; }
  // Brings the status bar in line with the image: the target of "Save BIOS" and whether the
  // image differs from it (modified). Every command that changes the image or its file calls it.
  void ShowImageState(bool modified);
  const zarn::ImageStatus& Status() const { return *status_; }
  zarn::ImageStatus& Status() override;
  zarn::RecentFiles& Recent() { return *recent_; }

  const QString& ExeFolder() const { return exeFolder_; }
  // The folder named with --settings, looked in before every other; empty for none.
  void SetSettingsFolder(const QString& folder) { settingsFolder_ = folder; }
  // The folders a load looks in for the settings file, in order, as the environment names them
  // now.
  std::vector<zarn::SettingsFolder> SettingsFolders() const;
  // Where the last load that found a setup block looked for its settings file, and which file
  // it read.
  const zarn::SettingsLookup& LastLookup() const { return lookup_; }
  const zarn::ImageBuffer& Image() const { return doc_.Image(); }
  const zarn::SettingsFile& Settings() const { return doc_.Settings(); }
  // The open image: every write of the window goes through it.
  zarn::Document& Doc() { return doc_; }
  const zarn::Document& Doc() const { return doc_; }
  // The page or control built for the record at offset in the settings data, or null.
  QWidget* ControlOf(std::uint32_t recordOffset) const;
  // What the pages were built from, and the find box (Ctrl+F) that searches them.
  const zarn::PagePlan& Plan() const { return doc_.Plan(); }
  zarn::FindBox* Finder() const { return findBox_; }

  // Makes edit, which may write anywhere in the image but its header, one undo step named
  // "Undo actionText", and brings every control in line with the bytes it changed. An edit that
  // changes nothing is no step. The text field being edited is stored first. For tools and
  // tests that write bytes by hand; the document judges it as any other step.
  void ApplyImageEdit(const QString& actionText,
                      const std::function<void(zarn::ImageBuffer&)>& edit);
  // The Edit menu's Undo and Redo over the document's history.
  const zarn::EditController& History() const { return *editController_; }
  // What differs between the file as loaded or last saved and the image in memory, as the list
  // of changes shows it (zarn::ChangeLines); nothing while no settings are shown.
  QStringList ChangeLines();
  // Opens the list of changes (Edit > Changes...).
  void ShowChanges();
  zarn::ChangesPanel* Changes() const { return changesPanel_; }
  // File > Compare With... and the list of what differs from the other image.
  zarn::ComparePanel* Compare() const { return compare_; }
  // Edit ▸ Reset to Defaults, a control's Reset to Default and its help (app/DefaultsCommands.h).
  zarn::DefaultsCommands* Defaults() const { return defaults_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 public:
  // What the window does for its parts (zarn::Shell, app/WindowServices.cpp): dialogs and
  // messages, for the window's own commands and its parts', the status bar, showing a setting.
  QMainWindow& Window() override;
  void ShowMessage(const QString& text, const QString& caption, QMessageBox::Icon icon,
                   const QString& details = QString()) override;
  bool RunDialog(QFileDialog& dialog, QString& fileName) override;
  QFileDialog* NewDialog(const char* name, QFileDialog::AcceptMode mode, const QString& filter,
                         const QString& defaultSuffix) override;
  void ShowSetting(std::uint32_t record) override;

 private:
  // The steps of making the form (app/Unit1.cpp): its components, the file dialogs, the File and
  // Help menus, the keys, the parts (the status bar, the page view, find, the profile commands,
  // Compare With, the Edit menu), the seam's runners, the fixed client area.
  void SetUpComponents();
  void SetUpFileDialogs();
  void SetUpFileMenu();
  void SetUpHelpMenu();
  void SetUpKeys();
  void SetUpParts();
  void SetUpSeam();
  void FixClientArea();

  void SetTitle(const QString& title);
  // Asks, when the image has unsaved changes, whether to save them first; returns whether the
  // command may go on (nothing changed, saved, or discarded).
  bool SaveChangesFirst(const QString& caption);
  bool SaveToImagePath();
  // Save BIOS As: whether the image was written.
  bool SaveAs();
  // The image in memory is now what the file holds.
  void MarkSaved();
  // The folder of the image, or of the last image opened, for the open dialog to start in.
  QString LastFolder() const;
  // The image has no pages now: nothing built for an earlier one may act on it.
  void DropPages();

  // The history of edits (app/EditMenu.cpp).
  void SetUpEditMenu();
  // File > Export Settings... and Apply Settings..., set up where those commands live.
  void SetUpProfileCommands();
  // File ▸ Image Information and the backup setting, kept between runs
  // (app/ImageInfoCommands.cpp).
  void SetUpImageInfoCommands();
  void ImageInformation1Click();
  // What the last save did about the backup, to follow "Saved to ...": empty when nothing.
  QString BackupReport() const;
  // File > Compare With..., after Apply Settings.
  void SetUpCompareCommand();
  // After a load or new settings: the Edit menu, the status bar and the list of changes follow
  // the image.
  void HistoryMoved();
  // After a step, an undo or a redo: the status bar and the list of changes follow the image,
  // which differs from the file as loaded or last saved when modified.
  void ShowImageMoved(bool modified);
  // Follows the image's file on disk: another program's change is told in the status bar.
  void WatchImageFile();
  // Saves to the image's own file; asks first when another program changed it.
  bool SaveOverImage(const QString& caption);
  // After undo or redo: shows the page of the control that changed and marks the control.
  void ShowUndoneControl();
  // The one message box for an open that did not load (no block, no settings file, a settings
  // file that cannot be read or walked).
  void ShowOpenProblem(const zarn::OpenOutcome& opened);
  // After a load: how many stored values the pages cannot show as stored, in the status bar.
  void NoteWrongValues();

  std::unique_ptr<Ui::TForm1> ui_;
  // The image, its settings and the plan the pages were built from (after the build only its
  // records and fields are read), the saved state and the history's bytes.
  zarn::Document doc_;
  QString exeFolder_;
  QString settingsFolder_;
  zarn::SettingsLookup lookup_;
  Seam seam_;
  QFileSystemWatcher* fileWatch_ = nullptr;
  zarn::ChangesPanel* changesPanel_ = nullptr;
  zarn::ComparePanel* compare_ = nullptr;
  zarn::DefaultsCommands* defaults_ = nullptr;
  zarn::FindBox* findBox_;
  zarn::ProfileCommands* profiles_;
  std::unique_ptr<zarn::ImageStatus> status_;
  zarn::RecentFiles* recent_;
  // The pages; they go before the document they show.
  std::unique_ptr<zarn::PageView> view_;
  // Watches doc_: it goes first, before anything it shows.
  std::unique_ptr<zarn::EditController> editController_;
};
