// File ▸ Write Plan…: the plan from the original on the chip to the saved image, offered in the
// status bar while a NAME.orig lies beside the file, asked for when none does, shown in a window
// whose Copy puts the plan on the clipboard.
// SPDX-License-Identifier: MIT
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

#include "WindowFixture.h"

using namespace zarn;
using namespace zarn::test;

namespace {

// The write plan window open now, or null; closing it leaves none for the next look.
QDialog* PlanWindow(TForm1& w) { return w.findChild<QDialog*>(QStringLiteral("WritePlanDialog")); }
QString PlanText(QDialog* d) {
  return d->findChild<QPlainTextEdit*>(QStringLiteral("WritePlanText"))->toPlainText();
}
void Close(QDialog* d) {
  d->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

class WritePlanTest : public QObject {
  Q_OBJECT
 private slots:
  void planFromTheOrigBesideTheSavedFile();
  void originalAskedForWhenNoneLiesBeside();
};

void WritePlanTest::planFromTheOrigBesideTheSavedFile() {
  WindowFixture f;
  f.PutSettings(kBlockId, TextBoard());
  TForm1& w = f.Window();
  const QString a = f.PutImage("a.bin", BlockImage());
  w.LoadBios(a);
  QVERIFY(!w.WritePlanButton->isVisible());

  // The original as the backup of a first save keeps it.
  QVERIFY(QFile::copy(a, a + QStringLiteral(".orig")));
  TypeIntoFirstField(w, QStringLiteral("edited"));
  w.SaveBIOS1->trigger();
  QVERIFY(w.WritePlanButton->isVisible());
  QCOMPARE(w.WritePlanButton->defaultAction(), w.WritePlan1);

  QTest::mouseClick(w.WritePlanButton, Qt::LeftButton);
  QDialog* plan = PlanWindow(w);
  QVERIFY(plan != nullptr);
  QVERIFY(plan->isVisible());
  QVERIFY(!plan->isModal());
  const QString text = PlanText(plan);
  // The field lies at 0x2100: one 4 KiB block.
  QVERIFY2(text.contains(QStringLiteral("zarn_changed: 0x00002000 to 0x00002FFF (4096 bytes)\n"
                                        "writes 4096 of 65536 bytes (1 range of 4 KiB erase "
                                        "blocks)")),
           qPrintable(text));
  QVERIFY2(text.contains(QStringLiteral("flashrom -p PROGRAMMER --flash-contents %1.orig -l "
                                        "%1.layout -i zarn_changed -N -w %1")
                             .arg(a)),
           qPrintable(text));
  const std::string layout = "00002000:00002fff zarn_changed\n";
  QCOMPARE(f.Read(a + QStringLiteral(".layout")), Bytes(layout.begin(), layout.end()));
  QApplication::clipboard()->clear();
  QTest::mouseClick(plan->findChild<QPushButton*>(QStringLiteral("WritePlanCopy")), Qt::LeftButton);
  QCOMPARE(QApplication::clipboard()->text(), text);
  Close(plan);

  // Edits not yet saved are not in the plan, and the plan says so.
  TypeIntoFirstField(w, QStringLiteral("more"));
  w.WritePlan1->trigger();
  plan = PlanWindow(w);
  QVERIFY(plan != nullptr);
  QVERIFY(PlanText(plan).startsWith(QStringLiteral("The plan is of the file as last saved")));
  Close(plan);
  QVERIFY(f.dialogs.empty());
  QVERIFY(f.messages.empty());
}

void WritePlanTest::originalAskedForWhenNoneLiesBeside() {
  WindowFixture f;
  f.PutSettings(kBlockId, TextBoard());
  TForm1& w = f.Window();

  // No image yet: nothing to plan.
  w.WritePlan1->trigger();
  QCOMPARE(f.messages.size(), std::size_t{1});
  QCOMPARE(f.messages[0].text, QStringLiteral("Save the image first"));
  QVERIFY(PlanWindow(w) == nullptr);

  const QString original = f.PutImage("chip.bin", BlockImage());
  const QString a = f.PutImage("a.bin", BlockImage());
  // Saved without a backup: no a.bin.orig beside it to plan from.
  w.KeepBackup1->setChecked(false);
  w.LoadBios(a);
  TypeIntoFirstField(w, QStringLiteral("edited"));
  w.SaveBIOS1->trigger();
  QVERIFY(!QFileInfo::exists(a + QStringLiteral(".orig")));
  QVERIFY(!w.WritePlanButton->isVisible());

  // Cancelled: no plan.
  w.WritePlan1->trigger();
  QCOMPARE(f.dialogs.size(), std::size_t{1});
  QCOMPARE(f.dialogs[0].name, QStringLiteral("OpenDialogOriginal"));
  QCOMPARE(f.dialogs[0].mode, QFileDialog::AcceptOpen);
  QCOMPARE(f.dialogs[0].folder, QFileInfo(a).absolutePath());
  QVERIFY(PlanWindow(w) == nullptr);

  f.answers.push_back({true, original});
  w.WritePlan1->trigger();
  QDialog* plan = PlanWindow(w);
  QVERIFY(plan != nullptr);
  QVERIFY2(PlanText(plan).contains(QStringLiteral("--flash-contents %1 ").arg(original)),
           qPrintable(PlanText(plan)));
  Close(plan);

  // An original of another size: the reason, no layout.
  Bytes longer = BlockImage();
  longer.resize(longer.size() * 2, 0xFF);
  f.answers.push_back({true, f.PutImage("big.bin", longer)});
  QFile::remove(a + QStringLiteral(".layout"));
  w.WritePlan1->trigger();
  plan = PlanWindow(w);
  QVERIFY(plan != nullptr);
  QVERIFY2(PlanText(plan).contains(QStringLiteral("No plan: the images differ in size")),
           qPrintable(PlanText(plan)));
  QVERIFY(!QFile::exists(a + QStringLiteral(".layout")));
  Close(plan);
}

QTEST_MAIN(WritePlanTest)
#include "WritePlanTest.moc"
