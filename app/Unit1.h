// The editor's one main window: menu, file dialogs, messages, title, and the tab pages built
// from the settings file of the loaded image. It owns the image buffer, the settings data and
// every control.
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
class ExitWatcher;
class FieldUndoKeys;
class ProfileCommands;
class ImageStatus;
class RecentFiles;
class SingleByteValidator;
}  // namespace zarn

inline constexpr char kPlainTitle[] = "Zarn Setup V" ZARN_VERSION;

// "Name|*.a;*.b|All Files|*.*" as Qt's name filters: "Name (*.a *.b)", "All Files (*)".
QStringList ConvertFilter(const QString& filter);

class TForm1 : public QMainWindow {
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
  bool AskToDropEdits(const QString& text, const QString& caption);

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

  // Page control events.
  void FixedListChange(QObject* Sender);
  void NameListChange(QObject* Sender);
  void EditExit(QObject* Sender);

  void LoadBios(const QString& path);
  // Shows settings data made in memory (the preview of a description, app/Preview.cpp) instead
  // of a file of the Settings folder: on image when it is given, whose bytes become the image in
  // memory with no file behind it, else on the image in memory as it is, edits kept. On a new
  // image, kKeepEdits makes the history's steps again onto it (Document::AdoptKeepingSteps),
  // kDropEdits starts the history afresh. The title names the settings' title and titleNote.
  // kRefused, with the reason in problem and the pages as they were, when image holds no setup
  // block or the data is refused; kEditsNotKept, with the reason and everything as it was, when
  // the edits cannot be kept on image.
  enum class OnNewImage { kKeepEdits, kDropEdits };
  enum class Shown { kShown, kRefused, kEditsNotKept };
  Shown ShowSettingsData(std::vector<std::uint8_t> settings, const zarn::ByteView* image,
                         const QString& titleNote, QString& problem,
                         OnNewImage edits = OnNewImage::kDropEdits);
  // Loads path as "Load BIOS" does after its dialog, first asking about unsaved changes.
  void OpenImage(const QString& path);
  // Whether the image in memory differs from the file as it was loaded or last saved to
  // ImagePath.
  bool ImageChanged() const;
  // Builds the pages of the plan; with built, the pages of the same shape keep their widgets
  // (see zarn::BuildPageControls).
  void BuildPages(zarn::BuiltPages* built = nullptr);
  void RefreshNameLists();
  // File > Export Settings... and File > Apply Settings...
  zarn::ProfileCommands* Profiles() const { return profiles_; }
  // Brings the status bar in line with the image: the target of "Save BIOS" and whether the
  // image differs from it. Every command that changes the image or its file calls it.
  void ShowImageState() { ShowImageState(ImageChanged()); }
  // The same with the image's modified state known already (the Edit controller's).
  void ShowImageState(bool modified);
  const zarn::ImageStatus& Status() const { return *status_; }
  zarn::ImageStatus& Status() { return *status_; }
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
  // Whether path may be written by an export or extract: not the open image's file nor the
  // settings file in use; else the user hears why.
  bool MayWrite(const QString& path, const QString& caption, const QString& failure);
  // The Edit menu's Undo and Redo over the document's history.
  const zarn::EditController& History() const { return *editController_; }
  // What differs between the file as loaded or last saved and the image in memory; nothing
  // while no settings are shown.
  std::optional<zarn::ImageChanges> ChangesSinceSaved();
  // The same as the list of changes shows it: one line a setting, then one for other bytes.
  QStringList ChangeLines();
  static QStringList ChangeLines(const std::optional<zarn::ImageChanges>& changes);
  // Puts the settings of these controls (indexes into Plan()) back as loaded or last saved, as
  // one undo step.
  void RevertSettings(const std::vector<std::size_t>& controls, const QString& actionText);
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

 private:
  // Dialogs and messages, for the window's own commands and its profile commands.
 public:
  void ShowMessage(const QString& text, const QString& caption, QMessageBox::Icon icon,
                   const QString& details = QString());
  bool RunDialog(QFileDialog& dialog, QString& fileName);
  QFileDialog* NewDialog(const char* name, QFileDialog::AcceptMode mode, const QString& filter,
                         const QString& defaultSuffix);
  // Stores the text field that has the focus, as leaving it would; false when the image took
  // no such text (the field shows what the image holds again, and the status bar says why).
  // Every command that reads or writes the document calls it first: what a field shows is what
  // it reads.
  bool StoreFocusedText();
  // The page's text field whose typing is the window's: the one with the focus, also while a
  // menu or the menu bar has the keyboard; null for none.
  QLineEdit* TypingField() const;

 private:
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
  // The shapes of the plan's pages as built here: with what makes a control read-only.
  std::vector<std::string> PageShapes() const;
  // The image has no pages now: nothing built for an earlier one may act on it.
  void DropPages();
  void ListChange(QObject* Sender);
  // Stores the text of edit, as leaving it does; whether the image took it (or had no need).
  bool StoreEdit(QLineEdit* edit);
  // The planned control that Sender was built for, or null.
  const zarn::PlannedControl* PlannedOf(QObject* Sender) const;

  // The history of edits (app/HistoryCommands.cpp).
  void SetUpEditMenu();
  // File > Export Settings... and Apply Settings..., set up where those commands live.
  void SetUpProfileCommands();
  // File ▸ Image Information and the backup setting, kept between runs.
  void SetUpImageInfoCommands();
  void ImageInformation1Click();
  // What the last save did about the backup, to follow "Saved to ...": empty when nothing.
  QString BackupReport() const;
  // File > Compare With..., after Apply Settings (app/ComparePanel.cpp).
  void SetUpCompareCommand();
  // After a load or new settings: the Edit menu, the status bar and the list of changes follow
  // the image.
  void HistoryMoved();
  // After a step, an undo or a redo: the status bar and the list of changes follow the image,
  // which differs from the file as loaded or last saved when modified.
  void ShowImageMoved(bool modified);
  void ForgetFieldTyping();
  QString SettingNameOf(const zarn::PlannedControl& control) const;
  // Brings the controls that show any of the changed bytes in line with the image.
  void ShowImageBytes(const zarn::BytePatch& changed);
  // Shows what the document refused in the status bar and puts the control back.
  void Refused(const zarn::Outcome& outcome, const zarn::PlannedControl* control);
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
  zarn::ControlMap controls_;
  QString exeFolder_;
  QString settingsFolder_;
  zarn::SettingsLookup lookup_;
  Seam seam_;
  QFileSystemWatcher* fileWatch_ = nullptr;
  zarn::FieldUndoKeys* fieldKeys_;
  zarn::ChangesPanel* changesPanel_ = nullptr;
  zarn::ComparePanel* compare_ = nullptr;
  zarn::DefaultsCommands* defaults_ = nullptr;
  zarn::ExitWatcher* exitWatcher_;
  zarn::SingleByteValidator* validator_;
  zarn::FindBox* findBox_;
  zarn::ProfileCommands* profiles_;
  std::unique_ptr<zarn::ImageStatus> status_;
  zarn::RecentFiles* recent_;
  // The first control that ShowImageBytes brought in line last.
  QPointer<QWidget> lastShown_;
  // Watches doc_: it goes first, before anything it shows.
  std::unique_ptr<zarn::EditController> editController_;
};
