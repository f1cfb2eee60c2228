// File ▸ Image Information: what identifies the open image, the text `zarn-settings info`
// prints, in a dialog that copies it; and File ▸ Keep a Backup of the Original, which the
// document's save follows and the editor's settings keep between runs.
// SPDX-License-Identifier: MIT
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/CorePath.h"
#include "app/PageView.h"
#include "app/RecentFiles.h"
#include "app/Unit1.h"
#include "document/ImageInfo.h"

namespace {

constexpr char kKeepBackupKey[] = "keepBackup";

// A core path as the window shows it, in UTF-8 for the core's text.
std::string ShownInWindow(const std::string& path) {
  return QDir::toNativeSeparators(QtPath(path)).toStdString();
}

}  // namespace

void TForm1::SetUpImageInfoCommands() {
  File1->addSeparator();
  ImageInformation1 = File1->addAction(QCoreApplication::translate("TForm1", "Image Information"));
  ImageInformation1->setObjectName(QStringLiteral("ImageInformation1"));
  connect(ImageInformation1, &QAction::triggered, this, [this] { ImageInformation1Click(); });
  // Something to describe once an image is read or named.
  ImageInformation1->setEnabled(false);
  doc_.WatchHistory([this](const zarn::Document::HistoryMove&) {
    ImageInformation1->setEnabled(doc_.Image().ImageSize() > 0 ||
                                  !doc_.Image().ImagePath().empty());
  });
  KeepBackup1 =
      File1->addAction(QCoreApplication::translate("TForm1", "Keep a Backup of the Original"));
  KeepBackup1->setObjectName(QStringLiteral("KeepBackup1"));
  KeepBackup1->setCheckable(true);
  KeepBackup1->setChecked(zarn::EditorSettings().value(kKeepBackupKey, true).toBool());
  doc_.KeepBackups(KeepBackup1->isChecked());
  connect(KeepBackup1, &QAction::toggled, this, [this](bool keep) {
    doc_.KeepBackups(keep);
    zarn::EditorSettings().setValue(kKeepBackupKey, keep);
  });
}

QString TForm1::BackupReport() const {
  const zarn::BackupNote& note = doc_.LastBackup();
  const QString name = QFileInfo(QtPath(note.path)).fileName();
  switch (note.kind) {
    case zarn::BackupNote::kWritten:
      return QCoreApplication::translate("TForm1", "; the original is kept as %1").arg(name);
    case zarn::BackupNote::kKeptExisting:
      return QCoreApplication::translate("TForm1", "; %1 was there already and is left as it was")
          .arg(name);
    case zarn::BackupNote::kNone:
      break;
  }
  return QString();
}

void TForm1::ImageInformation1Click() {
  view_->StoreFocusedText();
  const zarn::ImageInfo info = zarn::DescribeImage(doc_, lookup_);
  const QString text =
      QString::fromStdString(zarn::ImageInfoText(info, doc_.Image().ImagePath(), &ShownInWindow));

  QDialog dialog(this);
  dialog.setObjectName(QStringLiteral("ImageInformation"));
  dialog.setWindowTitle(QCoreApplication::translate("TForm1", "Image Information"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* shown = new QPlainTextEdit(text, &dialog);
  shown->setObjectName(QStringLiteral("ImageInformationText"));
  shown->setReadOnly(true);
  shown->setLineWrapMode(QPlainTextEdit::NoWrap);
  shown->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  shown->setAccessibleName(QCoreApplication::translate("TForm1", "Image information"));
  layout->addWidget(shown);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
  QPushButton* copy = buttons->addButton(QCoreApplication::translate("TForm1", "&Copy"),
                                         QDialogButtonBox::ActionRole);
  copy->setObjectName(QStringLiteral("CopyImageInformation"));
  connect(copy, &QPushButton::clicked, &dialog,
          [text] { QApplication::clipboard()->setText(text); });
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  // Wide enough for a SHA-256 and a settings path on one line.
  const QFontMetrics metrics(shown->font());
  dialog.resize(metrics.horizontalAdvance(QLatin1Char('0')) * 96, metrics.lineSpacing() * 18);
  dialog.exec();
}
