// A file the window refuses to load is never the target of "Save BIOS": the image on the
// screen goes on being saved to the file it came from, and the refused file stays as it was.
// The user is told which file and why.
// SPDX-License-Identifier: MIT
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <QtTest>
#include <filesystem>

#include "WindowFixture.h"

using namespace zarn::test;

class RefusedFileTest : public QObject {
  Q_OBJECT

 private slots:
  void saveAfterARefusedLoad_data();
  void saveAfterARefusedLoad();
};

void RefusedFileTest::saveAfterARefusedLoad_data() {
  QTest::addColumn<QString>("kind");
#ifdef _WIN32
  QTest::newRow("device name") << "device";  // the console, whatever the folder
#else
  QTest::newRow("FIFO") << "fifo";  // refused without waiting for a writer
#endif
  QTest::newRow("folder") << "folder";
  QTest::newRow("larger than 1 GiB") << "huge";
  QTest::newRow("missing (a new name)") << "missing";
}

void RefusedFileTest::saveAfterARefusedLoad() {
  QFETCH(QString, kind);
  WindowFixture f;
  SettingsBuilder s;
  s.Page("Main").Text(8, 8, s.Field(0x100, 9));
  f.PutSettings(kBlockId, s.Build());
  const Bytes image = BlockImage(kBlockId, {{0x100, TextBytes("first", 9)}});
  const QString loaded = f.PutImage("first.bin", image);
  TForm1& w = f.Window();
  w.LoadBios(loaded);
  QCOMPARE(w.PageControl->count(), 1);
  auto* edit = w.PageControl->widget(0)->findChild<QLineEdit*>();
  QVERIFY(edit);
  edit->setText(QStringLiteral("edited"));
  w.EditExit(edit);

  const QString other = f.Path(kind == "device" ? "con.bin" : "other.bin");
  const std::string path = other.toStdString();
#ifndef _WIN32
  if (kind == "fifo") QCOMPARE(mkfifo(path.c_str(), 0600), 0);
#endif
  if (kind == "folder") {
    QVERIFY(std::filesystem::create_directory(path));
  } else if (kind == "huge") {
    WriteFile(path, {});
    std::filesystem::resize_file(path, (std::uintmax_t{1} << 30) + 1);  // sparse: no disk space
  }
  f.answers.push_back({true, other});
  // The edit is not saved yet: the load asks first, and the answer lets it go on.
  f.saveAnswers.push_back(QMessageBox::Discard);
  w.LoadBIOS1->trigger();
  QCOMPARE(f.questions.size(), 1u);

  // A file that is there but cannot be read is named, with the reason; a new name is taken
  // without a word (the status bar says Save BIOS will create it). The pages and the edit stay.
  if (kind == "missing") {
    QVERIFY(f.messages.empty());
  } else {
    QCOMPARE(f.messages.size(), 1u);
    QCOMPARE(f.messages[0].text,
             QStringLiteral("Could not read %1").arg(QFileInfo(other).fileName()));
    QCOMPARE(f.messages[0].caption, QStringLiteral("Load BIOS"));
    QVERIFY2(f.messages[0].details.startsWith(QDir::toNativeSeparators(other)),
             qPrintable(f.messages[0].details));
    f.messages.clear();
  }
  QCOMPARE(w.PageControl->count(), 1);
  QCOMPARE(edit->text(), QStringLiteral("edited"));
  QVERIFY(w.SaveBIOS1->isEnabled());
  w.SaveBIOS1->trigger();
  QVERIFY(f.messages.empty());

  Bytes edited = image;
  const Bytes text = TextBytes("edited", 9);
  std::copy(text.begin(), text.end(), edited.begin() + kBlockAt + 0x100);
  FixChecksum(edited, kBlockAt);
  if (kind == "missing") {
    // A new name becomes the target; the file the image came from is left alone.
    QCOMPARE(f.Read(other), edited);
    QCOMPARE(f.Read(loaded), image);
  } else {
    QCOMPARE(f.Read(loaded), edited);
#ifndef _WIN32
    if (kind == "fifo") QVERIFY(std::filesystem::is_fifo(path));
#endif
    if (kind == "folder") QVERIFY(std::filesystem::is_directory(path));
    if (kind == "huge") QCOMPARE(std::filesystem::file_size(path), (std::uintmax_t{1} << 30) + 1);
  }
}

QTEST_MAIN(RefusedFileTest)
#include "RefusedFileTest.moc"
