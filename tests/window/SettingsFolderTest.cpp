// Where the window finds the settings file of an image: the person's own folder, --settings,
// the program's folder; what "No .dat for this bios" tells, and what Help > About lists.
// SPDX-License-Identifier: MIT
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include "WindowFixture.h"
#include "app/CommandLine.h"

using namespace zarn;
using namespace zarn::test;

namespace {

// Fills the candidate settings folders with files that differ only in their title, loads an image,
// and tells from the window title, the path of the last lookup or the message text which file was
// used. The small helpers write those files and spell the paths the checks expect. WindowFixture
// collects messages instead of showing them, so a test can count them and read their details
// afterwards. A file must be in place before the load meant to find it; one test uses this to go
// from missing to found to unreadable in the same window.
Bytes TitledSettings(const std::string& title) {
  SettingsBuilder s;
  s.Title(title).Page("Main");
  return s.Build();
}

// Names the file by the block id as eight lower-case hex digits, padded with zeros: 0xC0FFEE
// becomes 00c0ffee.dat. The folder is made first, with its parents; mkpath also succeeds when it
// is already there, so the same folder can be used again.
void Put(const QString& folder, std::uint32_t blockId, const Bytes& bytes) {
  QDir().mkpath(folder);
  WriteFile(
      (folder + QStringLiteral("/%1.dat").arg(blockId, 8, 16, QLatin1Char('0'))).toStdString(),
      bytes);
}

// The settings file's path in folder, as the window names it.
QString DatIn(const QString& folder, std::uint32_t blockId = kBlockId) {
  return QDir::toNativeSeparators(folder +
                                  QStringLiteral("/%1.dat").arg(blockId, 8, 16, QLatin1Char('0')));
}

}  // namespace

class SettingsFolderTest : public QObject {
  Q_OBJECT

 private slots:
  void theFirstFolderThatHoldsTheFileIsRead_data();
  void theFirstFolderThatHoldsTheFileIsRead();
  void missingFileNamesEveryPathAndWhatToDo();
  void anOwnFolderOutOfReachIsSaid_data();
  void anOwnFolderOutOfReachIsSaid();
  void missingFileBoxKeepsEveryPathWhole();
  void aboutListsTheFoldersAndTheFileInUse();
};

void SettingsFolderTest::theFirstFolderThatHoldsTheFileIsRead_data() {
  QTest::addColumn<bool>("given");
  QTest::addColumn<bool>("own");
  QTest::addColumn<bool>("system");
  QTest::addColumn<QString>("title");
  QTest::newRow("beside the program") << false << false << false << "program";
  // Windows has no system folders: the program's file is read.
  QTest::newRow("the system's over the program's")
      << false << false << true << (WindowFixture::kSystemFolders ? "system" : "program");
  QTest::newRow("one's own over the system's") << false << true << true << "own";
  QTest::newRow("--settings over one's own") << true << true << true << "given";
}

void SettingsFolderTest::theFirstFolderThatHoldsTheFileIsRead() {
  QFETCH(bool, given);
  QFETCH(bool, own);
  QFETCH(bool, system);
  QFETCH(QString, title);
  WindowFixture f;
  f.PutSettings(kBlockId, TitledSettings("program"));
  if (own) Put(f.OwnSettingsFolder(), kBlockId, TitledSettings("own"));
  if (system) Put(f.SystemSettingsFolder(), kBlockId, TitledSettings("system"));
  const QString givenFolder = f.Path(QStringLiteral("boards"));
  if (given) Put(givenFolder, kBlockId, TitledSettings("given"));
  const QString image = f.PutImage("a.bin", BlockImage());

  TForm1& w = f.Window();
  QStringList arguments{image};
  if (given) arguments = QStringList{QStringLiteral("--settings"), givenFolder, image};
  StartEditor(w, ParseArguments(arguments));
  QTRY_COMPARE(w.windowTitle(), QStringLiteral("Zarn Setup V0.03 - ") + title);
  QVERIFY(f.messages.empty());
  QCOMPARE(w.PageControl->count(), 1);
  const QString expected = given ? DatIn(givenFolder)
                           : own ? DatIn(f.OwnSettingsFolder())
                           : system && WindowFixture::kSystemFolders
                               ? DatIn(f.SystemSettingsFolder())
                               : QDir::toNativeSeparators(f.SettingsPath(kBlockId));
  QCOMPARE(QString::fromStdString(w.LastLookup().Path()), expected);
}

void SettingsFolderTest::missingFileNamesEveryPathAndWhatToDo() {
  WindowFixture f;
  // Another block's file, and (on Linux, which tells names apart by case) this block's under an
  // upper-case name, are not its file.
  Put(f.OwnSettingsFolder(), kBlockId + 1, TitledSettings("other"));
#ifndef _WIN32
  WriteFile(f.Path(QStringLiteral("Settings/00C0FFEE.dat")).toStdString(), TitledSettings("x"));
#endif
  TForm1& w = f.Window();
  w.LoadBios(f.PutImage("a.bin", BlockImage()));
  QCOMPARE(f.messages.size(), 1u);
  const MessageSeen& m = f.messages[0];
  QCOMPARE(m.text, QStringLiteral("No .dat for this bios"));
  QCOMPARE(m.caption, QStringLiteral("Settings File"));
  QCOMPARE(m.icon, QMessageBox::Warning);
  QCOMPARE(w.windowTitle(), QStringLiteral("Zarn Setup V0.03"));
  QVERIFY(!w.SaveBIOS1->isEnabled());

  QVERIFY2(m.details.contains(QStringLiteral("id is 00c0ffee")), qPrintable(m.details));
  // Every path, in the order looked in.
  qsizetype at = 0;
  QStringList lookedIn{DatIn(f.OwnSettingsFolder())};
  if (WindowFixture::kSystemFolders) lookedIn << DatIn(f.SystemSettingsFolder());
  lookedIn << DatIn(f.Path(QStringLiteral("Settings")));
  for (const QString& path : lookedIn) {
    const qsizetype found = m.details.indexOf(QStringLiteral("<nobr>%1</nobr>").arg(path), at);
    QVERIFY2(found > at, qPrintable(path + QLatin1Char('\n') + m.details));
    at = found;
  }
  // And what to do: compile into one's own folder, or put the file there.
  QVERIFY(m.details.contains(QStringLiteral("zarn-settings compile DESC.toml --install")));
  QVERIFY(m.details.contains(QStringLiteral("put <tt>00c0ffee.dat</tt> into<br><nobr>%1</nobr>")
                                 .arg(QDir::toNativeSeparators(f.OwnSettingsFolder()))));

  // Done as the message says, the next load finds it.
  Put(f.OwnSettingsFolder(), kBlockId, TitledSettings("mine"));
  w.LoadBios(f.Path(QStringLiteral("a.bin")));
  QCOMPARE(f.messages.size(), 1u);
  QCOMPARE(w.windowTitle(), QStringLiteral("Zarn Setup V0.03 - mine"));

  // A file of that name that cannot be read is named with the reason, and no other folder's
  // file is read in its place.
  QFile::remove(DatIn(f.OwnSettingsFolder()));
  QDir().mkpath(DatIn(f.OwnSettingsFolder()));
  f.PutSettings(kBlockId, TitledSettings("program"));
  w.LoadBios(f.Path(QStringLiteral("a.bin")));
  QCOMPARE(f.messages.size(), 2u);
  QCOMPARE(f.messages[1].text, QStringLiteral("No .dat for this bios"));
  QVERIFY2(f.messages[1].details.contains(QStringLiteral("cannot be read (not a regular file)")),
           qPrintable(f.messages[1].details));
  QVERIFY(f.messages[1].details.contains(DatIn(f.OwnSettingsFolder())));
  QVERIFY(!f.messages[1].details.contains(QDir::toNativeSeparators(f.SettingsPath(kBlockId))));
  QCOMPARE(w.windowTitle(), QStringLiteral("Zarn Setup V0.03"));
}

void SettingsFolderTest::anOwnFolderOutOfReachIsSaid_data() {
  QTest::addColumn<bool>("loop");
  QTest::addColumn<QString>("reason");
  // Root is let through any folder, and through this one to nothing.
  QTest::newRow("a loop of links") << true << "Too many levels of symbolic links";
  QTest::newRow("no search permission") << false << "Permission denied";
}

// One's own folder that may hold the file but cannot be searched is said with the reason, as a
// file that cannot be read is, and the program's file is not read in its place.
void SettingsFolderTest::anOwnFolderOutOfReachIsSaid() {
#ifdef _WIN32
  QSKIP("links need a privilege on Windows, and its folders have no search bit");
#else
  QFETCH(bool, loop);
  QFETCH(QString, reason);
  WindowFixture f;
  f.PutSettings(kBlockId, TitledSettings("program"));
  const QString own = f.OwnSettingsFolder();
  const QString image = f.PutImage("a.bin", BlockImage());
  if (loop) {
    QDir().mkpath(QFileInfo(own).path());
    QVERIFY(QFile::link(QStringLiteral("Settings"), own));
  } else {
    Put(own, kBlockId, TitledSettings("own"));
    QVERIFY(QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner));
    if (QFileInfo::exists(DatIn(own))) {
      QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
      QSKIP("permissions do not bind this user (root)");
    }
  }
  TForm1& w = f.Window();
  w.LoadBios(image);
  if (!loop) QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QCOMPARE(f.messages.size(), 1u);
  const MessageSeen& m = f.messages[0];
  QCOMPARE(m.text, QStringLiteral("No .dat for this bios"));
  QVERIFY2(m.details.contains(QStringLiteral("cannot be read (%1)").arg(reason)),
           qPrintable(m.details));
  QVERIFY(m.details.contains(DatIn(own)));
  QVERIFY(!m.details.contains(QDir::toNativeSeparators(f.SettingsPath(kBlockId))));
  QCOMPARE(w.windowTitle(), QStringLiteral("Zarn Setup V0.03"));
  QVERIFY(!w.SaveBIOS1->isEnabled());
#endif
}

// The real message box, with paths longer than a box is wide by default: each shows on one line.
void SettingsFolderTest::missingFileBoxKeepsEveryPathWhole() {
  WindowFixture f;
  TForm1& w = f.Window();
  // About 80 characters: wider than half the test screen (800 px), narrower than all of it.
  const QString deep = f.Path(QStringLiteral("a-folder-with-a-long-name/") + QString(12, u'x'));
  QDir().mkpath(deep);
  w.SetSettingsFolder(deep);
  w.LoadBios(f.PutImage("a.bin", BlockImage()));
  QCOMPARE(f.messages.size(), 1u);
  const QString details = f.messages[0].details;

  const QStringList paths{DatIn(deep), DatIn(f.OwnSettingsFolder()), f.SettingsPath(kBlockId)};
  QStringList tooNarrow;
  bool seen = false;
  // Queued before ExecMessage because that call blocks until the box closes; the timer fires
  // inside the box's own event loop, when the box is laid out and can be measured.
  QTimer::singleShot(0, [&] {
    QPointer<QWidget> modal = QApplication::activeModalWidget();
    if (!modal) return;
    for (QLabel* label : modal->findChildren<QLabel*>()) {
      // The box has other labels too; only the one holding exactly the details text is measured.
      if (label->text() != details) continue;
      seen = true;
      for (const QString& path : paths) {
        // The width the path takes on one line in the label's own font. If it needs 560 px and the
        // label has 500 px inside its margins, the path would be broken, so it is noted with both
        // numbers.
        const int needed = label->fontMetrics().horizontalAdvance(path);
        if (label->contentsRect().width() < needed)
          tooNarrow << QStringLiteral("%1 px for %2 px: %3")
                           .arg(label->contentsRect().width())
                           .arg(needed)
                           .arg(path);
      }
    }
    // Ends the blocking ExecMessage call, so it comes after all the measuring.
    modal->close();
  });
  w.ExecMessage(f.messages[0].text, f.messages[0].caption, f.messages[0].icon, details);
  // Without this, a box in which no label matched would leave tooNarrow empty and pass.
  QVERIFY(seen);
  QVERIFY2(tooNarrow.isEmpty(), qPrintable(tooNarrow.join(QLatin1Char('\n'))));
}

void SettingsFolderTest::aboutListsTheFoldersAndTheFileInUse() {
  WindowFixture f;
  Put(f.OwnSettingsFolder(), kBlockId, TitledSettings("own"));
  TForm1& w = f.Window();
  w.About1->trigger();
  QCOMPARE(f.messages.size(), 1u);
  QString details = f.messages[0].details;
  qsizetype at = 0;
  auto entry = [](const QString& folder, const char* role) {
    return QStringLiteral("<b>%1</b> (%2)")
        .arg(QDir::toNativeSeparators(folder), QString::fromUtf8(role));
  };
  QStringList rows{entry(f.OwnSettingsFolder(), "your own")};
  if (WindowFixture::kSystemFolders) rows << entry(f.SystemSettingsFolder(), "the system's");
  rows << entry(f.Path(QStringLiteral("Settings")), "beside the program");
  for (const QString& row : rows) {
    const qsizetype found = details.indexOf(row, at);
    QVERIFY2(found > at, qPrintable(row + QLatin1Char('\n') + details));
    at = found;
  }
  QVERIFY(!details.contains(QStringLiteral("In use now")));

  w.LoadBios(f.PutImage("a.bin", BlockImage()));
  w.About1->trigger();
  QCOMPARE(f.messages.size(), 2u);
  QVERIFY2(f.messages[1].details.contains(
               QStringLiteral("In use now:<br><nobr><b>%1</b>").arg(DatIn(f.OwnSettingsFolder()))),
           qPrintable(f.messages[1].details));
}

QTEST_MAIN(SettingsFolderTest)
#include "SettingsFolderTest.moc"
