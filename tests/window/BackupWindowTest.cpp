// Save BIOS keeps the original beside the image on the first save, as the document's save does
// for every writer; File ▸ Keep a Backup of the Original turns it off and is kept between runs;
// File ▸ Image Information shows what identifies the image and copies it.
// SPDX-License-Identifier: MIT
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>
#include <filesystem>

#include "WindowFixture.h"
#include "app/StatusBar.h"
#include "image/Sha256.h"

using namespace zarn;
using namespace zarn::test;

namespace {

QString Native(const QString& path) { return QDir::toNativeSeparators(path); }

}  // namespace

class BackupWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void firstSaveKeepsTheOriginal();
  void settingTurnsItOffAndIsKept();
  void backupThatCannotBeWrittenStopsTheSave();
  void imageInformationShowsAndCopies();
};

void BackupWindowTest::firstSaveKeepsTheOriginal() {
  WindowFixture f;
  f.PutSettings(kBlockId, TextBoard());
  TForm1& w = f.Window();
  QVERIFY(w.KeepBackup1->isCheckable());
  QVERIFY(w.KeepBackup1->isChecked());
  const QString a = f.PutImage("a.bin", BlockImage());
  w.LoadBios(a);
  TypeIntoFirstField(w, QStringLiteral("first"));
  w.SaveBIOS1->trigger();
  QCOMPARE(w.Status().NoteText(),
           QStringLiteral("Saved to %1; the original is kept as a.bin.orig").arg(Native(a)));
  QCOMPARE(f.Read(a + ".orig"), BlockImage());
  TypeIntoFirstField(w, QStringLiteral("second"));
  w.SaveBIOS1->trigger();
  QCOMPARE(w.Status().NoteText(), QStringLiteral("Saved to %1").arg(Native(a)));
  QCOMPARE(f.Read(a + ".orig"), BlockImage());

  // Opened again, the image finds its backup there: left alone, and said.
  const Bytes firstSave = f.Read(a);
  w.LoadBios(a);
  TypeIntoFirstField(w, QStringLiteral("third"));
  w.SaveBIOS1->trigger();
  QCOMPARE(w.Status().NoteText(),
           QStringLiteral("Saved to %1; a.bin.orig was there already and is left as it was")
               .arg(Native(a)));
  QCOMPARE(f.Read(a + ".orig"), BlockImage());
  QVERIFY(f.Read(a) != firstSave);

  // Save BIOS As to another name keeps none: the image itself is not replaced.
  TypeIntoFirstField(w, QStringLiteral("fourth"));
  f.answers.push_back({true, f.Path("copy.bin")});
  w.SaveBIOSAs1->trigger();
  QCOMPARE(w.Status().NoteText(), QStringLiteral("Saved to %1").arg(Native(f.Path("copy.bin"))));
  QVERIFY(!QFileInfo::exists(f.Path("copy.bin.orig")));
  QVERIFY(f.messages.empty());
}

void BackupWindowTest::settingTurnsItOffAndIsKept() {
  WindowFixture f;
  f.PutSettings(kBlockId, TextBoard());
  TForm1& w = f.Window();
  w.KeepBackup1->trigger();
  QVERIFY(!w.KeepBackup1->isChecked());
  const QString a = f.PutImage("a.bin", BlockImage());
  w.LoadBios(a);
  TypeIntoFirstField(w, QStringLiteral("edited"));
  w.SaveBIOS1->trigger();
  QCOMPARE(w.Status().NoteText(), QStringLiteral("Saved to %1").arg(Native(a)));
  QVERIFY(!QFileInfo::exists(a + ".orig"));

  // The next run starts as this one was left; turned on again, its first save keeps one.
  const std::unique_ptr<TForm1> next = f.SecondWindow();
  QVERIFY(!next->KeepBackup1->isChecked());
  next->KeepBackup1->trigger();
  const Bytes saved = f.Read(a);
  next->LoadBios(a);
  TypeIntoFirstField(*next, QStringLiteral("again"));
  next->SaveBIOS1->trigger();
  QCOMPARE(f.Read(a + ".orig"), saved);
  QVERIFY(f.SecondWindow()->KeepBackup1->isChecked());
}

void BackupWindowTest::backupThatCannotBeWrittenStopsTheSave() {
  WindowFixture f;
  f.PutSettings(kBlockId, TextBoard());
  TForm1& w = f.Window();
  const QString a = f.PutImage("a.bin", BlockImage());
  // A folder where the backup would go: no file can be written there, for root too.
  QVERIFY(QDir().mkdir(a + ".orig"));
  w.LoadBios(a);
  TypeIntoFirstField(w, QStringLiteral("edited"));
  w.SaveBIOS1->trigger();
  QCOMPARE(f.messages.size(), std::size_t{1});
  QCOMPARE(f.messages[0].text, QStringLiteral("Could not save BIOS file"));
  QCOMPARE(f.messages[0].details,
           QStringLiteral("The file was left as it was: the backup of the original, a.bin.orig, "
                          "cannot be written (not a regular file); not saved."));
  QCOMPARE(f.Read(a), BlockImage());
  QVERIFY(w.Status().ModifiedShown());
}

void BackupWindowTest::imageInformationShowsAndCopies() {
  WindowFixture f;
  f.PutSettings(kBlockId, TextBoard());
  TForm1& w = f.Window();
  QVERIFY(!w.ImageInformation1->isEnabled());
  const QString a = f.PutImage("a.bin", BlockImage());
  w.LoadBios(a);
  QVERIFY(w.ImageInformation1->isEnabled());
  const Bytes image = BlockImage();
  const Bytes settings = TextBoard();
  QString shown, copied;
  OnNextModal([&](QWidget* modal) {
    auto* text = modal->findChild<QPlainTextEdit*>(QStringLiteral("ImageInformationText"));
    if (text) shown = text->toPlainText();
    QApplication::clipboard()->clear();
    if (auto* copy = modal->findChild<QPushButton*>(QStringLiteral("CopyImageInformation")))
      QTest::mouseClick(copy, Qt::LeftButton);
    copied = QApplication::clipboard()->text();
    QTest::keyClick(modal, Qt::Key_Escape);
  });
  w.ImageInformation1->trigger();
  QVERIFY(shown.startsWith(QStringLiteral("image: %1\nsize: %2 bytes\nsha256: %3\n")
                               .arg(Native(a))
                               .arg(image.size())
                               .arg(QString::fromStdString(Sha256Hex(image)))));
  QVERIFY2(
      shown.contains(QStringLiteral("setup block: at 0x00002000, 1024 bytes, id 0x00c0ffee\n")),
      qPrintable(shown));
  QVERIFY2(
      shown.contains(
          QStringLiteral("settings sha256: %1\n").arg(QString::fromStdString(Sha256Hex(settings)))),
      qPrintable(shown));
  QCOMPARE(copied, shown);

  // Edited, the digest stays the file's, and says the image differs from it now.
  TypeIntoFirstField(w, QStringLiteral("edited"));
  OnNextModal([&](QWidget* modal) {
    shown = modal->findChild<QPlainTextEdit*>()->toPlainText();
    QTest::keyClick(modal, Qt::Key_Escape);
  });
  w.ImageInformation1->trigger();
  QVERIFY2(shown.contains(QStringLiteral("sha256: %1 (as saved; changed since)\n")
                              .arg(QString::fromStdString(Sha256Hex(image)))),
           qPrintable(shown));
  QVERIFY2(shown.contains(QStringLiteral("not good in memory: a save fixes it")),
           qPrintable(shown));
}

QTEST_MAIN(BackupWindowTest)
#include "BackupWindowTest.moc"
