// Loading an image, or showing settings data made in memory (the preview's): the pages, the
// title, the commands an image enables, and the message when it did not load.
// SPDX-License-Identifier: MIT
#include "app/Unit1.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "app/CorePath.h"
#include "app/MessageDetails.h"
#include "app/PageTabs.h"
#include "app/PageView.h"
#include "app/RecentFiles.h"
#include "app/StatusBar.h"
#include "eeprom/Eeprom.h"
#include "settings/StoredValues.h"

namespace {

// Where "compile --install" puts a settings file, for the message that asks for one.
QString OwnFolder() {
  const auto own = zarn::OwnSettingsFolder(zarn::CurrentSettingsEnvironment());
  return own ? QtPath(*own) : QString();
}

}  // namespace

void TForm1::LoadBios(const QString& path) {
  // The text field being edited goes into the image still in memory before anything is read.
  view_->StoreFocusedText();
  PageControl->setVisible(false);

  using Kind = zarn::OpenOutcome::Kind;
  const zarn::OpenOutcome opened = doc_.Open(CorePath(path), SettingsFolders());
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
                  zarn::CorruptSettingsDetails(QtPath(opened.SettingsPath()), opened.problem));
      break;
  }
}

void TForm1::NoteWrongValues() {
  const std::vector<zarn::WrongValue> wrong = zarn::WrongStoredValues(doc_.Plan(), doc_.Image());
  if (wrong.empty()) return;
  QStringList lines;
  for (const zarn::WrongValue& w : wrong)
    lines << QString::fromStdString(zarn::WrongValueLine(doc_.Plan(), w));
  status_->Note(zarn::WrongValuesText(static_cast<int>(wrong.size())),
                zarn::WrongValuesDetails(lines));
}

TForm1::Shown TForm1::ShowSettingsData(std::vector<std::uint8_t> settings,
                                       const zarn::ByteView* image, const QString& titleNote,
                                       QString& problem, OnNewImage edits) {
  view_->StoreFocusedText();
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

void TForm1::ShowOnlyPreview() {
  LoadBIOS1->setEnabled(false);
  OpenRecent1->menuAction()->setEnabled(false);
  setAcceptDrops(false);
}

void TForm1::DropPages() {
  view_->Clear();
  SaveBIOS1->setEnabled(false);
  SaveBIOSAs1->setEnabled(false);
  InjectEEProm1->setEnabled(false);
  ExtractEEprom1->setEnabled(false);
  SetTitle(QString::fromLatin1(kPlainTitle));
}

void TForm1::SetTitle(const QString& title) {
  // Only the window's: an application display name would be added by the desktop to the title
  // of every message and dialog, after its own caption.
  setWindowTitle(title);
}

std::vector<zarn::SettingsFolder> TForm1::SettingsFolders() const {
  // In the platform's form, as zarn-settings names them: the paths looked for are shown.
  std::optional<std::string> given;
  if (!settingsFolder_.isEmpty()) given = CorePath(QDir::toNativeSeparators(settingsFolder_));
  return zarn::SettingsFolders(given, CorePath(QDir::toNativeSeparators(exeFolder_)),
                               zarn::CurrentSettingsEnvironment());
}
