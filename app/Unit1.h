// The editor's one main window: menu, file dialogs, messages, title, and the tab pages built
// from the settings file of the loaded image. It owns the image buffer, the settings data and
// every control.
#pragma once

#include <QFileDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "image/ImageBuffer.h"
#include "app/PageBuilder.h"
#include "settings/SettingsFile.h"

namespace Ui {
class TForm1;
}
namespace zarn {
class FindBox;
class ExitWatcher;
class SingleByteValidator;
}  // namespace zarn

inline constexpr char kPlainTitle[] = "Zarn Setup V0.03";

// "Name|*.a;*.b|All Files|*.*" as Qt's name filters: "Name (*.a *.b)", "All Files (*)".
QStringList ConvertFilter(const QString& filter);

class TForm1 : public QMainWindow {
 public:
  // exeFolder: where the "Settings" folder is looked for, with its trailing separator; empty
  // means the folder of the running program.
  explicit TForm1(const QString& exeFolder = QString(), QWidget* parent = nullptr);
  ~TForm1() override;

  // How dialogs are run and messages shown. A dialog runner shows the dialog modally and
  // returns whether the user confirmed, with the chosen file. askToSave shows a question with
  // Save, Discard and Cancel and returns the button chosen. Tests put answers in here.
  struct Seam {
    std::function<bool(QFileDialog& dialog, QString& fileName)> runDialog;
    std::function<void(const QString& text, const QString& caption, QMessageBox::Icon icon)>
        showMessage;
    std::function<QMessageBox::StandardButton(const QString& text, const QString& caption)>
        askToSave;
  };
  Seam& DialogSeam() { return seam_; }
  // The runners the window starts with: the real dialog and message boxes, shown modally.
  static bool ExecDialog(QFileDialog& dialog, QString& fileName);
  void ExecMessage(const QString& text, const QString& caption, QMessageBox::Icon icon);
  QMessageBox::StandardButton ExecQuestion(const QString& text, const QString& caption);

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
  QFileDialog* OpenDialog1;
  QFileDialog* SaveDialog1;
  QFileDialog* OpenDialogEEProm;
  QFileDialog* SaveDialogEEProm;

  // Commands.
  void LoadBIOS1Click();
  void SaveBIOS1Click();
  void SaveBIOSAs1Click();
  void Button1Click();
  void InjectEEProm1Click();
  void ExtractEEprom1Click();

  // Page control events.
  void FixedListChange(QObject* Sender);
  void NameListChange(QObject* Sender);
  void EditExit(QObject* Sender);

  void LoadBios(const QString& path);
  // Loads path as "Load BIOS" does after its dialog, first asking about unsaved changes.
  void OpenImage(const QString& path);
  // Whether the image in memory differs from the file as it was loaded or last saved to
  // ImagePath.
  bool ImageChanged() const;
  void BuildPages();
  void RefreshNameLists();

  const QString& ExeFolder() const { return exeFolder_; }
  const zarn::ImageBuffer& Image() const { return image_; }
  const zarn::SettingsFile& Settings() const { return settings_; }
  // The page or control built for the record at offset in the settings data, or null.
  QWidget* ControlOf(std::uint32_t recordOffset) const;
  // What the pages were built from, and the find box (Ctrl+F) that searches them.
  const zarn::PagePlan& Plan() const { return plan_; }
  zarn::FindBox* Finder() const { return findBox_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void SetTitle(const QString& title);
  // Asks, when the image has unsaved changes, whether to save them first; returns whether the
  // command may go on (nothing changed, saved, or discarded).
  bool SaveChangesFirst(const QString& caption);
  bool SaveToImagePath();
  // The image in memory is now what the file holds.
  void MarkSaved();
  void ShowMessage(const QString& text, const QString& caption, QMessageBox::Icon icon);
  bool RunDialog(QFileDialog& dialog, QString& fileName);
  QFileDialog* NewDialog(const char* name, QFileDialog::AcceptMode mode, const QString& filter,
                         const QString& defaultSuffix);
  // Stores the text field that has the focus, as leaving it would.
  void StoreFocusedText();
  // The image has no pages now: nothing built for an earlier one may act on it.
  void DropPages();
  void ListChange(QObject* Sender);
  // The planned control that Sender was built for, or null.
  const zarn::PlannedControl* PlannedOf(QObject* Sender) const;

  std::unique_ptr<Ui::TForm1> ui_;
  zarn::ImageBuffer image_;
  zarn::SettingsFile settings_;
  // What the pages were built from. After the build only its records and fields are read: the
  // texts it holds may have been edited since.
  zarn::PagePlan plan_;
  zarn::ControlMap controls_;
  QString exeFolder_;
  Seam seam_;
  std::vector<std::uint8_t> savedBytes_;  // the image as loaded or last saved to ImagePath
  zarn::ExitWatcher* exitWatcher_;
  zarn::SingleByteValidator* validator_;
  zarn::FindBox* findBox_;
};
