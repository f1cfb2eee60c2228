// File > Export Settings... and File > Apply Settings...: the window's side of settings
// profiles. Export writes every setting of the image by name and shown value; Apply reads a
// profile, shows what each of its settings would become in a dialog before anything changes,
// and applies it as one step of the undo history.
// SPDX-License-Identifier: MIT
#pragma once

#include <QAction>
#include <QObject>
#include <QString>
#include <cstddef>
#include <functional>

#include "app/LazyDialog.h"

class QFileDialog;

namespace zarn {

class Document;
class PageView;
class Shell;
struct ProfileReport;

class ProfileCommands : public QObject {
 public:
  // The two commands over doc, for shell's File menu (the window puts them after "Save BIOS
  // As", enabled whenever it is: while pages are shown); view's focused field is stored first.
  ProfileCommands(Document& doc, PageView& view, Shell& shell);

  QAction* ExportSettings1;
  QAction* ApplySettings1;
  // Made when first used.
  LazyFileDialog SaveDialogProfile;
  LazyFileDialog OpenDialogProfile;

  void ExportSettings1Click();
  void ApplySettings1Click();

  // Shows the report of a profile about to be applied, with Apply and Cancel (Apply only when
  // something would change); returns whether the user chose Apply. Tests put answers in here.
  std::function<bool(const ProfileReport& report, const QString& summary, bool canApply)>
      confirmApply;
  // The real dialog, shown modally.
  bool ExecReport(const ProfileReport& report, const QString& summary, bool canApply);

 private:
  Document& doc_;
  PageView& view_;
  Shell& shell_;
};

// What the report dialog says above the list: how many settings change, and what is not
// applied.
QString ReportSummary(const ProfileReport& report, bool changes);
// The report's lines as the dialog lists them: the settings that cannot be applied first, then
// those that can, each group in the profile's order.
QString ReportLines(const ProfileReport& report);
// The status bar's notes after the commands.
QString ExportedText(std::size_t settings, const QString& path);
QString AppliedText(const ProfileReport& report, const QString& path);

}  // namespace zarn
