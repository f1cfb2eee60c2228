// SPDX-License-Identifier: MIT
#include "app/WritePlan.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/CorePath.h"
#include "image/FileIo.h"
#include "image/FlashPlan.h"
#include "image/Limits.h"

namespace zarn {

// Turns two image files on disk into the text of a flashrom plan and shows that text in a window
// that does not block the editor. Both images are read from their files, so edits still in memory
// are not in the plan. Every failure comes back as text beginning "No plan:", which the window
// shows just as it shows a plan. The layout file is written before the report that names it is put
// together.
QString MakeWritePlan(const QString& original, const QString& changed) {
  const FileBytes a = ReadRegularFile(CorePath(original), kMaxImageFile);
  // The two-argument arg fills both places in one pass, so a path that itself contains "%2" is
  // left as it is.
  if (!a.status)
    return QCoreApplication::translate("WritePlan", "No plan: %1: %2")
        .arg(original, QString::fromStdString(a.status.Message()));
  const FileBytes b = ReadRegularFile(CorePath(changed), kMaxImageFile);
  if (!b.status)
    return QCoreApplication::translate("WritePlan", "No plan: %1: %2")
        .arg(changed, QString::fromStdString(b.status.Message()));
  const FlashPlanOutcome outcome = PlanFlashWrite(a.bytes, b.bytes);
  if (!outcome.plan)
    return QCoreApplication::translate("WritePlan", "No plan: %1.")
        .arg(QString::fromStdString(outcome.why));
  const FlashPlan& plan = *outcome.plan;
  // The suffix follows the whole name: "bios.bin" gives "bios.bin.layout".
  const QString layout = changed + QStringLiteral(".layout");
  QString shown = layout;
  // An empty plan writes no layout file, and the hint about PROGRAMMER is left out below.
  if (!plan.Empty()) {
    const std::string text = FlashLayout(plan);
    // The span only views the bytes of text, which must live until the write returns.
    const FileStatus written = WriteFileAtomically(
        CorePath(layout),
        {std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())});
    if (!written)
      return QCoreApplication::translate("WritePlan",
                                         "No plan: the layout %1 could not be written: %2")
          .arg(layout, QString::fromStdString(written.Message()));
  }
  return QCoreApplication::translate("WritePlan", "From %1\nto %2:\n\n").arg(original, changed) +
         QString::fromStdString(FlashPlanReport(plan, CorePath(original), CorePath(layout),
                                                CorePath(changed), CorePath(shown))) +
         (plan.Empty() ? QString()
                       : QCoreApplication::translate(
                             "WritePlan",
                             "\nPROGRAMMER is your programmer's flashrom name, such as "
                             "ch341a_spi. Afterwards read the chip back and compare "
                             "with zarn-settings verify."));
}

QDialog* ShowWritePlan(QWidget* parent, const QString& original, const QString& changed,
                       const QString& note) {
  auto* dialog = new QDialog(parent);
  dialog->setObjectName(QStringLiteral("WritePlanDialog"));
  // Closing deletes the dialog, so the returned pointer must not be used after that.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(QCoreApplication::translate("WritePlan", "Write Plan"));
  const QString plan = MakeWritePlan(original, changed);
  auto* text =
      new QPlainTextEdit(note.isEmpty() ? plan : note + QStringLiteral("\n\n") + plan, dialog);
  text->setObjectName(QStringLiteral("WritePlanText"));
  text->setReadOnly(true);
  text->setLineWrapMode(QPlainTextEdit::NoWrap);
  text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  text->setAccessibleName(QCoreApplication::translate("WritePlan", "Write plan"));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
  QPushButton* copy = buttons->addButton(QCoreApplication::translate("WritePlan", "&Copy"),
                                         QDialogButtonBox::ActionRole);
  copy->setObjectName(QStringLiteral("WritePlanCopy"));
  // The text box is a child of the dialog, which is also the connection's context, so the captured
  // pointer is valid whenever this runs. It copies the note too, whatever is selected.
  QObject::connect(copy, &QPushButton::clicked, dialog,
                   [text] { QApplication::clipboard()->setText(text->toPlainText()); });
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  auto* layout = new QVBoxLayout(dialog);
  layout->addWidget(text);
  layout->addWidget(buttons);
  // Wide enough for the command on one line, within reason.
  int wide = 0;
  // Measured after setFont, so the widths are those of the fixed font. The note is not measured.
  for (const QString& line : plan.split('\n'))
    wide = std::max(wide, text->fontMetrics().horizontalAdvance(line));
  // A widest line of 800 gives 860; 400 is raised to 560, and 1500 is held at 1100 and scrolls
  // sideways.
  dialog->resize(std::clamp(wide + 60, 560, 1100), 340);
  dialog->show();
  return dialog;
}

}  // namespace zarn
