// The EEProm menu: an EEPROM file put into the image's EEPROM place, and that place saved as a
// file of its own.
// SPDX-License-Identifier: MIT
#include "app/Unit1.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "app/CorePath.h"
#include "app/MessageDetails.h"
#include "app/PageView.h"
#include "app/Shell.h"
#include "eeprom/Eeprom.h"

void TForm1::InjectEEProm1Click() {
  QString fileName;
  if (!RunDialog(*OpenDialogEEProm, fileName)) return;
  view_->StoreFocusedText();
  zarn::EepromBytes eeprom{};
  std::size_t length = 0;
  const zarn::FileStatus read = zarn::ReadEepromFile(CorePath(fileName), eeprom, &length);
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
  view_->StoreFocusedText();
  if (!zarn::MayWrite(*this, doc_, fileName, QCoreApplication::translate("TForm1", "EEProm"),
                      QCoreApplication::translate("TForm1", "Could not save EEProm file")))
    return;
  auto eeprom = zarn::ExtractEeprom(doc_.Image(), doc_.Settings());
  const zarn::FileStatus written =
      eeprom ? zarn::WriteEepromFile(CorePath(fileName), *eeprom) : zarn::FileStatus{};
  if (!eeprom)
    ShowMessage(QCoreApplication::translate("TForm1", "Could not save EEProm file"),
                QCoreApplication::translate("TForm1", "EEProm"), QMessageBox::Critical,
                QCoreApplication::translate(
                    "TForm1", "This BIOS file holds no EEPROM place the settings file names."));
  else if (!written)
    ShowMessage(QCoreApplication::translate("TForm1", "Could not save EEProm file"),
                QCoreApplication::translate("TForm1", "EEProm"), QMessageBox::Critical,
                zarn::SaveFailureDetails(written));
}
