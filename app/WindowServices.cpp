// What the main window does for its parts (zarn::Shell): its messages and file dialogs, the
// runners tests replace through its seam, the status bar, and showing a setting's control.
// SPDX-License-Identifier: MIT
#include "app/Unit1.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPushButton>

#include "app/FindBox.h"
#include "app/MessageDetails.h"
#include "app/PageView.h"

namespace {

// Open dialogs take a typed name without an extension as the name with the default extension,
// unless a file of the name as typed exists (a desktop's open dialog completes names that way).
constexpr char kOpenSuffixProperty[] = "zarnOpenSuffix";

}  // namespace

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
  box.setDetailedText(zarn::ChangeLines(doc_.ChangesSinceSaved()).join(QLatin1Char('\n')));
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
  return seam_.askToDropEdits &&
         seam_.askToDropEdits(text, caption,
                              zarn::ChangeLines(doc_.ChangesSinceSaved()).join('\n'));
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
  // The dialog opens on this name next time. One that takes several files keeps them all
  // selected: its caller reads them from it.
  if (dialog.fileMode() != QFileDialog::ExistingFiles) dialog.selectFile(fileName);
  return true;
}

void TForm1::ShowMessage(const QString& text, const QString& caption, QMessageBox::Icon icon,
                         const QString& details) {
  if (seam_.showMessage) seam_.showMessage(text, caption, icon, details);
}

void TForm1::ShowSetting(std::uint32_t record) { findBox_->ShowControl(view_->ControlOf(record)); }

QMainWindow& TForm1::Window() { return *this; }

zarn::ImageStatus& TForm1::Status() { return *status_; }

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
