// The File menu's commands: Load BIOS, Save BIOS, Save BIOS As, Write Plan, and the question
// about unsaved changes before an image is replaced or the window closes (also for an image
// dropped on the window).
// SPDX-License-Identifier: MIT
#include "app/Unit1.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include "app/CorePath.h"
#include "app/MessageDetails.h"
#include "app/PageView.h"
#include "app/RecentFiles.h"
#include "app/StatusBar.h"
#include "app/WritePlan.h"

namespace {

// The one local file a drag carries, or an empty string.
QString DraggedFile(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls() || data->urls().size() != 1) return {};
  const QUrl url = data->urls().constFirst();
  if (!url.isLocalFile()) return {};
  const QString path = url.toLocalFile();
  return QFileInfo(path).isDir() ? QString() : path;
}

}  // namespace

void TForm1::LoadBIOS1Click() {
  if (!SaveChangesFirst(QCoreApplication::translate("TForm1", "Load BIOS"))) return;
  QString fileName;
  const QString folder = LastFolder();
  if (!folder.isEmpty()) OpenDialog1->setDirectory(folder);
  if (RunDialog(*OpenDialog1, fileName)) LoadBios(fileName);
}

void TForm1::SaveBIOS1Click() { SaveToImagePath(); }

void TForm1::SaveBIOSAs1Click() { SaveAs(); }

void TForm1::Button1Click() { LoadBios(QStringLiteral("full.1.2.bin")); }

void TForm1::OpenImage(const QString& path) {
  if (SaveChangesFirst(QCoreApplication::translate("TForm1", "Load BIOS"))) LoadBios(path);
}

QString TForm1::LastFolder() const {
  QString last = QtPath(doc_.Image().ImagePath());
  if (last.isEmpty() && !recent_->Files().isEmpty()) last = recent_->Files().constFirst();
  return last.isEmpty() ? QString() : QFileInfo(last).absolutePath();
}

bool TForm1::SaveChangesFirst(const QString& caption) {
  view_->StoreFocusedText();
  if (!doc_.IsModified()) return true;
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

bool TForm1::SaveToImagePath() {
  // A typed text the image cannot take stops the save, so that the status bar still says why
  // the field went back to what it held.
  if (!view_->StoreFocusedText()) return false;
  if (!SaveOverImage(QCoreApplication::translate("TForm1", "Save BIOS"))) return false;
  const QString path = QtPath(doc_.Image().ImagePath());
  recent_->Add(path);
  ShowImageState(doc_.IsModified());
  status_->Note(zarn::SavedText(path) + BackupReport());
  return true;
}

bool TForm1::SaveOverImage(const QString& caption) {
  zarn::Outcome saved = doc_.Save(false);
  if (saved.refusal == zarn::Refusal::kChangedOnDisk) {
    const QString name = QFileInfo(QtPath(doc_.Image().ImagePath())).fileName();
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
                    ? zarn::SaveFailureDetails(saved.status)
                    : QCoreApplication::translate("TForm1", "The file was left as it was: %1.")
                          .arg(QString::fromStdString(saved.why)));
    return false;
  }
  MarkSaved();
  return true;
}

bool TForm1::SaveAs() {
  QString fileName;
  // Opens beside the image, on its name.
  const QString image = QtPath(doc_.Image().ImagePath());
  if (!image.isEmpty()) {
    SaveDialog1->setDirectory(QFileInfo(image).absolutePath());
    SaveDialog1->selectFile(QFileInfo(image).fileName());
  }
  if (!RunDialog(*SaveDialog1, fileName) || !view_->StoreFocusedText()) return false;
  const std::string target = CorePath(fileName);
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
              ? zarn::SaveFailureDetails(saved.status)
              : QCoreApplication::translate("TForm1", "%1 was left as it was: %2.")
                    .arg(QFileInfo(fileName).fileName(), QString::fromStdString(saved.why)));
      return false;
    }
  }
  recent_->Add(fileName);
  ShowImageState(doc_.IsModified());
  status_->Note(zarn::SavedText(fileName) + BackupReport());
  return true;
}

void TForm1::WritePlan1Click() {
  view_->StoreFocusedText();
  const QString image = QtPath(doc_.Image().ImagePath());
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
      doc_.IsModified() ? QCoreApplication::translate("TForm1",
                                                      "The plan is of the file as last saved: the "
                                                      "edits made since are not in it.")
                        : QString());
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
