// The profile commands of the File menu.
// SPDX-License-Identifier: MIT
#include "app/ProfileDialogs.h"
#include "Version.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "app/CorePath.h"
#include "app/PageView.h"
#include "app/Shell.h"
#include "app/StatusBar.h"
#include "document/Document.h"
#include "document/ProfileApply.h"
#include "image/FileIo.h"
#include "settings/PagePlan.h"
#include "settings/Profile.h"

namespace zarn {
namespace {

// Both commands pass the dialog's file name through here, so reading and writing a profile turn it
// into a path for the file layer in the same way.
std::string LocalName(const QString& path) { return CorePath(path); }

}  // namespace

// Text above the report's lines. What is left after taking away the set, already so and moved
// results counts as missed: of 10 results with 6 set, 2 already so and 1 moved, 1 is missed. The
// flag changes has to come from a trial run of the same profile, since the report alone does not
// decide the wording here.
QString ReportSummary(const ProfileReport& report, bool changes) {
  const std::size_t missed = report.results.size() - report.Count(ProfileOutcome::kSet) -
                             report.Count(ProfileOutcome::kAlreadySo) -
                             report.Count(ProfileOutcome::kMoved);
  QString text;
  if (report.note) text += QString::fromStdString(*report.note) + QStringLiteral(".\n");
  // A refusal concerns the whole profile, so it is tested before the cases that speak of single
  // settings. A note, if there is one, stands on its own line before whichever sentence follows.
  if (report.refused)
    text += QCoreApplication::translate("ProfileCommands",
                                        "The profile cannot be applied: %1; nothing would change.")
                .arg(QString::fromStdString(*report.refused));
  else if (!changes)
    text += QCoreApplication::translate(
        "ProfileCommands", "The image holds these values already; nothing would change.");
  else if (missed == 0)
    text += QCoreApplication::translate("ProfileCommands",
                                        "Every setting of the profile can be applied.");
  else
    text += QCoreApplication::translate(
                "ProfileCommands",
                "%1 of the profile's %2 settings cannot be applied (see below); "
                "Apply sets the others.")
                .arg(missed)
                .arg(report.results.size());
  return text;
}

QString ReportLines(const ProfileReport& report) {
  // A copy, because the caller's report is const and is still needed in its own order.
  ProfileReport ordered = report;
  // Results that were not applied come first, where they are seen without scrolling. The partition
  // is stable, so both groups keep their order: A applied, B not, C applied, D not gives B, D, A,
  // C.
  std::stable_partition(ordered.results.begin(), ordered.results.end(),
                        [](const ProfileResult& r) { return !Applied(r.outcome); });
  return QString::fromStdString(ReportText(ordered)).trimmed();
}

// Both values go into one arg call, which fills the places in a single pass: a path that itself
// holds %1 is shown as it is and not filled in again.
QString ExportedText(std::size_t settings, const QString& path) {
  return QCoreApplication::translate("ProfileCommands", "Exported %1 to %2")
      .arg(settings == 1
               ? QCoreApplication::translate("ProfileCommands", "1 setting")
               : QCoreApplication::translate("ProfileCommands", "%1 settings").arg(settings),
           QDir::toNativeSeparators(path));
}

// A moved setting counts as set, and one that was already so counts neither as set nor as missed:
// 5 set, 1 moved, 2 already so and 1 other give "6 set, 1 not applied".
QString AppliedText(const ProfileReport& report, const QString& path) {
  const std::size_t set = report.Count(ProfileOutcome::kSet) + report.Count(ProfileOutcome::kMoved);
  const std::size_t missed = report.results.size() - set - report.Count(ProfileOutcome::kAlreadySo);
  QString text = QCoreApplication::translate("ProfileCommands", "Applied %1: %2 set")
                     .arg(QFileInfo(path).fileName())
                     .arg(set);
  if (missed > 0)
    text += QCoreApplication::translate("ProfileCommands", ", %1 not applied").arg(missed);
  return text + QCoreApplication::translate("ProfileCommands",
                                            "; Undo takes it back, Save BIOS writes it");
}

// The window is the parent of this object and of both actions, so it deletes them. The shell and
// the document are held by reference, also inside the dialog makers, and have to outlive every use
// of the commands.
ProfileCommands::ProfileCommands(Document& doc, PageView& view, Shell& shell)
    : QObject(&shell.Window()), doc_(doc), view_(view), shell_(shell) {
  setObjectName(QStringLiteral("ProfileCommands"));
  ExportSettings1 = new QAction(QCoreApplication::translate("ProfileCommands", "Export Settings…"),
                                &shell.Window());
  ExportSettings1->setObjectName(QStringLiteral("ExportSettings1"));
  ApplySettings1 = new QAction(QCoreApplication::translate("ProfileCommands", "Apply Settings…"),
                               &shell.Window());
  ApplySettings1->setObjectName(QStringLiteral("ApplySettings1"));
  connect(ExportSettings1, &QAction::triggered, this, [this] { ExportSettings1Click(); });
  connect(ApplySettings1, &QAction::triggered, this, [this] { ApplySettings1Click(); });

  SaveDialogProfile.SetMaker([&shell] {
    QFileDialog* dialog = shell.NewDialog(
        "SaveDialogProfile", QFileDialog::AcceptSave,
        QCoreApplication::translate("ProfileCommands", "Settings Profiles|*.toml|All Files|*.*"),
        QStringLiteral("toml"));
    dialog->setWindowTitle(QCoreApplication::translate("ProfileCommands", "Export Settings"));
    return dialog;
  });
  OpenDialogProfile.SetMaker([&shell] {
    QFileDialog* dialog = shell.NewDialog(
        "OpenDialogProfile", QFileDialog::AcceptOpen,
        QCoreApplication::translate("ProfileCommands", "Settings Profiles|*.toml|All Files|*.*"),
        QStringLiteral("toml"));
    dialog->setWindowTitle(QCoreApplication::translate("ProfileCommands", "Apply Settings"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    return dialog;
  });
  // The question is a replaceable function; ApplySettings1Click goes on only when it returns true,
  // and an empty one means nothing is applied.
  confirmApply = [this](const ProfileReport& report, const QString& summary, bool canApply) {
    return ExecReport(report, summary, canApply);
  };
}

void ProfileCommands::ExportSettings1Click() {
  // Beside the image, named after it.
  const QFileInfo image(QtPath(doc_.Image().ImagePath()));
  SaveDialogProfile->setDirectory(image.absolutePath());
  // Only the last suffix is replaced: board.v2.rom suggests board.v2.toml.
  SaveDialogProfile->selectFile(
      image.absoluteDir().filePath(image.completeBaseName() + QStringLiteral(".toml")));
  QString fileName;
  if (!shell_.RunDialog(*SaveDialogProfile, fileName)) return;
  // Has to run before the plan and the export below read the document, or a value still being
  // typed in the focused field would be absent from the profile.
  view_.StoreFocusedText();
  if (!MayWrite(shell_, doc_, fileName,
                QCoreApplication::translate("ProfileCommands", "Export Settings"),
                QCoreApplication::translate("ProfileCommands", "Could not save settings profile")))
    return;
  const PagePlan plan = PlanPages(doc_.Settings(), doc_.Image());
  const ExportedProfile exported = ExportProfile(plan, doc_.Settings(), doc_.Image(),
                                                 image.fileName().toStdString(), ZARN_VERSION);
  const std::string text = WriteProfile(exported.profile, exported.choices);
  // The span only points into text, which therefore has to stay alive and unchanged until the
  // write returns.
  const FileStatus status = WriteFileAtomically(
      LocalName(fileName),
      {std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())});
  if (!status) {
    shell_.ShowMessage(
        QCoreApplication::translate("ProfileCommands", "Could not save settings profile\n\n%1")
            .arg(QString::fromStdString(status.Message())),
        QCoreApplication::translate("ProfileCommands", "Export Settings"), QMessageBox::Critical);
    return;
  }
  shell_.Status().Note(ExportedText(exported.profile.entries.size(), fileName));
}

void ProfileCommands::ApplySettings1Click() {
  OpenDialogProfile->setDirectory(
      QFileInfo(QFile::decodeName(doc_.Image().ImagePath().c_str())).absolutePath());
  QString fileName;
  if (!shell_.RunDialog(*OpenDialogProfile, fileName)) return;
  // Stored before the trial run, so that the report compares the profile with what the person sees
  // in the window, the field being edited included.
  view_.StoreFocusedText();
  const QString caption = QCoreApplication::translate("ProfileCommands", "Apply Settings");
  const FileBytes file = ReadRegularFile(LocalName(fileName), kMaxProfileFile);
  if (!file.status) {
    shell_.ShowMessage(
        QCoreApplication::translate("ProfileCommands", "Could not read settings profile\n\n%1")
            .arg(QString::fromStdString(file.status.Message())),
        caption, QMessageBox::Critical);
    return;
  }
  // The view points into file.bytes, so file is kept in scope while the text is parsed.
  const ProfileParse parsed = ParseProfile(
      std::string_view(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()));
  if (!parsed.profile) {
    QString where = QFileInfo(fileName).fileName();
    if (parsed.line)
      where += QCoreApplication::translate("ProfileCommands", ", line %1").arg(parsed.line);
    if (parsed.column)
      where += QCoreApplication::translate("ProfileCommands", ", column %1").arg(parsed.column);
    shell_.ShowMessage(
        QCoreApplication::translate("ProfileCommands", "Not a settings profile\n\n%1: %2")
            .arg(where, QString::fromStdString(parsed.error)),
        caption, QMessageBox::Critical);
    return;
  }
  // Tried first and taken back: the report is shown before anything changes.
  const Profile& profile = *parsed.profile;
  bool changes = false;
  const ProfileReport report = ApplyProfile(doc_, profile, caption.toStdString(), false, &changes);
  // The test of changes comes last on purpose: the report is shown even when nothing would change,
  // and an answer of true then still applies nothing.
  if (!confirmApply || !confirmApply(report, ReportSummary(report, changes), changes) || !changes)
    return;
  // The number of history steps tells whether the second run did anything; the status bar speaks
  // of Undo only when there is a new step to take back.
  const std::size_t before = doc_.StepsDone();
  const ProfileReport applied = ApplyProfile(doc_, profile, caption.toStdString(), true);
  if (doc_.StepsDone() != before) shell_.Status().Note(AppliedText(applied, fileName));
}

// Runs the dialog modally and returns true only for Apply; Cancel, Escape and closing the window
// all give false. The widgets are children of the dialog on the stack and go with it.
bool ProfileCommands::ExecReport(const ProfileReport& report, const QString& summary,
                                 bool canApply) {
  QDialog dialog(&shell_.Window());
  dialog.setObjectName(QStringLiteral("ProfileReport"));
  dialog.setWindowTitle(QCoreApplication::translate("ProfileCommands", "Apply Settings"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* top = new QLabel(summary, &dialog);
  top->setWordWrap(true);
  layout->addWidget(top);
  auto* lines = new QTextEdit(&dialog);
  lines->setObjectName(QStringLiteral("ReportLines"));
  lines->setAccessibleName(QCoreApplication::translate("ProfileCommands", "Settings of the file"));
  lines->setAccessibleDescription(summary);
  lines->setReadOnly(true);
  lines->setAcceptRichText(false);
  // Every line whole: a long name or list of choices wraps at the edge, indented under its
  // line's start so that each setting stands apart.
  lines->setLineWrapMode(QTextEdit::WidgetWidth);
  // A word too long for the width is broken inside, so no text runs past the edge.
  lines->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  lines->setPlainText(ReportLines(report));
  QTextBlockFormat hanging;
  hanging.setLeftMargin(2 * lines->fontMetrics().averageCharWidth());
  // The negative indent cancels the margin for the first row only: with an average character width
  // of 7, wrapped rows start at 14 and the first row at 0.
  hanging.setTextIndent(-hanging.leftMargin());
  QTextCursor all(lines->document());
  all.select(QTextCursor::Document);
  // Formats the paragraphs that exist now, so it has to come after setPlainText.
  all.mergeBlockFormat(hanging);
  lines->moveCursor(QTextCursor::Start);
  lines->setMinimumSize(560, 260);
  layout->addWidget(lines);
  auto* buttons = new QDialogButtonBox(&dialog);
  QPushButton* apply = buttons->addButton(QCoreApplication::translate("ProfileCommands", "Apply"),
                                          QDialogButtonBox::AcceptRole);
  buttons->addButton(QDialogButtonBox::Cancel);
  // With nothing to apply, the report can still be read, but Enter then falls to Cancel, because a
  // disabled button would be no use as the default.
  apply->setEnabled(canApply);
  (canApply ? apply : buttons->button(QDialogButtonBox::Cancel))->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace zarn
