// The window as the desktop meets it: the command line, files dropped on it, the keyboard, and
// what assistive technology is told about the page tabs.
// SPDX-License-Identifier: MIT
#include <QAccessible>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QtTest>
#include <functional>

#include "WindowFixture.h"
#include "app/CommandLine.h"
#include "app/PageTabs.h"

using namespace zarn::test;

namespace {

// Drives the window and the built program from outside: argument lists go to ParseArguments or to
// a child process, and drags, key presses and accessibility queries go to a live window. Tests
// that load an image first put settings in the fixture's folder under the image's block id, then
// compare the title, the page count or the image path with what those settings say. File dialogs
// are answered from a queue in the fixture, so an answer is pushed before the command that asks
// for it, and the fixture's lists of dialogs, questions and messages show what the window asked or
// said.
Bytes OnePageSettings(const std::string& title, int pages = 1) {
  SettingsBuilder s;
  s.Title(title);
  for (int i = 0; i < pages; ++i) s.Page("Integrated peripherals " + std::to_string(i));
  return s.Build();
}

// Sends a drag of the given files onto the window and drops it there when it is accepted.
// Returns whether the window accepted the drag.
bool DropFiles(TForm1& w, const QStringList& files) {
  // Both events point to this object, so it has to outlive them; sendEvent delivers at once, and
  // the data is still there when the window reads it.
  QMimeData data;
  QList<QUrl> urls;
  for (const QString& f : files) urls << QUrl::fromLocalFile(f);
  data.setUrls(urls);
  const QPoint at(w.width() / 2, w.height() / 2);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &enter);
  // A refused drag gets no drop, as on a real desktop, so a false result also means that the
  // window was never handed the files.
  if (!enter.isAccepted()) return false;
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &drop);
  return drop.isAccepted();
}

}  // namespace

class DesktopTest : public QObject {
  Q_OBJECT

 private slots:
  void commandLine_data();
  void commandLine();
  void refusedCommandLineEndsWithStatus2();
  void withoutADisplayTheProgramSaysSoAndEndsWithStatus1();
  void imageOnTheCommandLineIsLoadedAtStart();
  void droppedImageIsLoaded();
  void fileCommandsHaveTheirKeys();
  void menuBarIsReachedByKeyboard();
  void accessibleTabsAreWhereTheyAreDrawn_data();
  void accessibleTabsAreWhereTheyAreDrawn();
  void captionsReadTheSameEverywhere_data();
  void captionsReadTheSameEverywhere();
  void windowHasTheProgramsIconAtEverySize();
};

void DesktopTest::commandLine_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<int>("status");
  QTest::addColumn<QString>("image");  // relative to the current folder
  QTest::addColumn<QString>("error");
  QTest::addColumn<QString>("settings");  // the --settings folder, relative to the current one
  QTest::newRow("nothing") << QStringList{} << -1 << ""
                           << ""
                           << "";
  QTest::newRow("one image") << QStringList{"a.bin"} << -1 << "a.bin"
                             << ""
                             << "";
  QTest::newRow("a name that does not exist") << QStringList{"new.bin"} << -1 << "new.bin"
                                              << ""
                                              << "";
  QTest::newRow("a name after --") << QStringList{"--", "-x.bin"} << -1 << "-x.bin"
                                   << ""
                                   << "";
  QTest::newRow("two images") << QStringList{"a.bin", "b.bin"} << 2 << ""
                              << "one image file at most, 2 given"
                              << "";
  QTest::newRow("a folder") << QStringList{"folder"} << 2 << ""
                            << "folder is a folder"
                            << "";
  // Qt's parser says what is wrong with the words themselves.
  QTest::newRow("an option") << QStringList{"--load", "a.bin"} << 2 << ""
                             << "Unknown option 'load'."
                             << "";
  QTest::newRow("--settings and an image")
      << QStringList{"--settings", "folder", "a.bin"} << -1 << "a.bin"
      << ""
      << "folder";
  QTest::newRow("--settings=DIR") << QStringList{"--settings=folder/"} << -1 << ""
                                  << ""
                                  << "folder";
  QTest::newRow("--settings without a folder") << QStringList{"a.bin", "--settings"} << 2 << ""
                                               << "Missing value after '--settings'."
                                               << "";
  QTest::newRow("--settings of no folder") << QStringList{"--settings", "a.bin"} << 2 << ""
                                           << "--settings a.bin: no such folder"
                                           << "";
  QTest::newRow("--settings after --") << QStringList{"--", "--settings"} << -1 << "--settings"
                                       << ""
                                       << "";
}

void DesktopTest::commandLine() {
  QFETCH(QStringList, arguments);
  QFETCH(int, status);
  QFETCH(QString, image);
  QFETCH(QString, error);
  QFETCH(QString, settings);
  WindowFixture f;
  QDir(f.Folder()).mkdir(QStringLiteral("folder"));
  f.PutImage("a.bin", Bytes(10, 0));
  const QString before = QDir::currentPath();
  // Relative names are resolved against the current folder, so it is changed just for the call. It
  // is put back before the first check, because a failing QCOMPARE leaves the method at once and
  // would pass the changed folder on to the tests after it.
  QDir::setCurrent(f.Folder());
  const StartRequest r = ParseArguments(arguments);
  QDir::setCurrent(before);
  QCOMPARE(r.exitStatus, status);
  // An empty column means that no image is expected. Otherwise the request holds the full path, so
  // it stays right after the current folder changes.
  QCOMPARE(r.image, image.isEmpty() ? QString() : QFileInfo(f.Path(image)).absoluteFilePath());
  QCOMPARE(r.settingsFolder,
           settings.isEmpty() ? QString() : QFileInfo(f.Path(settings)).absoluteFilePath());
  if (error.isEmpty()) {
    QVERIFY(r.error.isEmpty());
  } else {
    QVERIFY2(r.error.contains(error), qPrintable(r.error));
    QVERIFY(r.error.contains(QStringLiteral("Usage: zarn-setup [--settings DIR] [IMAGE]")));
  }
}

void DesktopTest::refusedCommandLineEndsWithStatus2() {
  WindowFixture f;
  const QString a = f.PutImage("a.bin", Bytes(10, 0));
  // Qt's own options after "--" are file names, and Qt does not take them.
  for (const QStringList& arguments : {QStringList{a, a}, QStringList{f.Folder()},
                                       QStringList{QStringLiteral("--"), QStringLiteral("-reverse"),
                                                   QStringLiteral("-display")}}) {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the program run without a display, so the status cannot come
    // from a missing one.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(ZARN_PROGRAM), arguments);
    // Had the program accepted the arguments, it would open its window and keep running, and this
    // wait would fail after 30 seconds.
    QVERIFY(program.waitForFinished(30000));
    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 2);
    // Qt may warn about the environment first; the refusal is a line of its own.
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    QVERIFY2(err.startsWith("zarn-setup: ") || err.contains("\nzarn-setup: "), qPrintable(err));
    QVERIFY(program.readAllStandardOutput().isEmpty());
  }
}

// Windows always has a desktop: there the window fails only when its platform plugin does not
// start (one that is not there stands for it).
void DesktopTest::withoutADisplayTheProgramSaysSoAndEndsWithStatus1() {
  QProcess program;
#ifdef _WIN32
  program.start(QStringLiteral(ZARN_PROGRAM),
                {QStringLiteral("-platform"), QStringLiteral("none")});
  const char* said = "zarn-setup: the window cannot be opened: Qt's platform plugin";
#else
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    env.remove(QString::fromLatin1(name));
  program.setProcessEnvironment(env);
  program.start(QStringLiteral(ZARN_PROGRAM), {});
  const char* said = "zarn-setup: no display to open the window on (DISPLAY is not set)";
#endif
  QVERIFY(program.waitForFinished(30000));
  QCOMPARE(program.exitStatus(), QProcess::NormalExit);
  QCOMPARE(program.exitCode(), 1);
  const QString err = QString::fromLocal8Bit(program.readAllStandardError());
  QVERIFY2(err.contains(QString::fromUtf8(said)), qPrintable(err));
}

void DesktopTest::imageOnTheCommandLineIsLoadedAtStart() {
  WindowFixture f;
  f.PutSettings(kBlockId, OnePageSettings("Started"));
  const QString image = f.PutImage("a.bin", BlockImage());
  TForm1& w = f.Window();
  StartEditor(w, ParseArguments({image}));
  // The load need not be done when StartEditor returns; QTRY_COMPARE keeps the event loop running
  // until the title changes or its time is up.
  QTRY_COMPARE(w.windowTitle(), QStringLiteral("Zarn Setup V0.03 - Started"));
  QCOMPARE(w.PageControl->count(), 1);
  QVERIFY(f.messages.empty());

  // Its messages too, with the window on screen behind them.
  StartEditor(w, ParseArguments({f.PutImage("plain.bin", Bytes(64, 0))}));
  QTRY_COMPARE(f.messages.size(), 1u);
  QCOMPARE(f.messages[0].text, QStringLiteral("Unsupported BIOS file"));
  QVERIFY(w.isVisible());
}

void DesktopTest::droppedImageIsLoaded() {
  WindowFixture f;
  f.PutSettings(kBlockId, OnePageSettings("Dropped"));
  const QString image = f.PutImage("a.bin", BlockImage());
  // The folder is named like an image, so a check of the extension alone would not be enough to
  // refuse it.
  QDir(f.Folder()).mkdir(QStringLiteral("folder.bin"));
  TForm1& w = f.Window();

  // A folder, two files or a file that is not local are not taken.
  QVERIFY(!DropFiles(w, {f.Path("folder.bin")}));
  // The same file twice still counts as two files.
  QVERIFY(!DropFiles(w, {image, image}));
  QVERIFY(w.windowTitle() == QStringLiteral("Zarn Setup V0.03"));

  QVERIFY(DropFiles(w, {image}));
  QCOMPARE(w.windowTitle(), QStringLiteral("Zarn Setup V0.03 - Dropped"));
  QCOMPARE(QString::fromStdString(w.Image().ImagePath()), image);
  QVERIFY(f.dialogs.empty());

  // Dropped on unsaved changes, it asks first, as "Load BIOS" does; cancelled, nothing loads.
  const QString other = f.PutImage("b.bin", Bytes(100, 0));
  w.PageControl->setFocus();
  // Data() gives read-only access, hence the cast. Flipping one bit inside the setup block makes
  // the image in memory differ from the loaded one.
  const_cast<std::uint8_t*>(w.Image().Data())[kBlockAt + 0x300] ^= 1;  // as an edit would
  // The drop itself is accepted even though the load is then cancelled; that nothing was loaded
  // shows in the image path, which is still the first file's.
  QVERIFY(DropFiles(w, {other}));
  QCOMPARE(f.questions.size(), 1u);
  QCOMPARE(f.questions[0].caption, QStringLiteral("Load BIOS"));
  QCOMPARE(QString::fromStdString(w.Image().ImagePath()), image);
  QVERIFY(f.messages.empty());
}

void DesktopTest::fileCommandsHaveTheirKeys() {
  WindowFixture f;
  f.PutSettings(kBlockId, OnePageSettings("Keys"));
  const QString image = f.PutImage("a.bin", BlockImage());
  TForm1& w = f.Window();
  QCOMPARE(w.LoadBIOS1->shortcuts(), QKeySequence::keyBindings(QKeySequence::Open));
  QCOMPARE(w.SaveBIOS1->shortcuts(), QKeySequence::keyBindings(QKeySequence::Save));
  QVERIFY(w.SaveBIOSAs1->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+Shift+S"))));

  // Disabled commands take no key.
  QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
  QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  // No image is loaded yet. Had Ctrl+Shift+S reached its command, a save dialog would be recorded
  // here.
  QVERIFY(f.dialogs.empty());
  QVERIFY(f.messages.empty());

  f.answers.push_back({true, image});
  QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
  QCOMPARE(f.dialogs.size(), 1u);
  QCOMPARE(f.dialogs[0].name, QStringLiteral("OpenDialog1"));
  QCOMPARE(w.PageControl->count(), 1);

  // With the file gone, reading the same bytes back proves that Ctrl+S wrote them; otherwise the
  // file from the start of the test would pass the check.
  QFile::remove(image);
  QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
  QCOMPARE(f.Read(image), BlockImage());
  f.answers.push_back({true, f.Path("as.bin")});
  QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  QCOMPARE(f.dialogs.back().name, QStringLiteral("SaveDialog1"));
  QCOMPARE(f.Read(f.Path("as.bin")), BlockImage());
}

void DesktopTest::menuBarIsReachedByKeyboard() {
  WindowFixture f;
  TForm1& w = f.Window();
  // F10 opens the first menu; Escape closes it again.
  QTest::keyClick(&w, Qt::Key_F10);
  QTRY_VERIFY(w.File1->isVisible());
  QCOMPARE(w.MainMenu1->activeAction(), w.File1->menuAction());
  QTest::keyClick(w.File1, Qt::Key_Escape);
  QTRY_VERIFY(!w.File1->isVisible());
  // Leaves the menu bar, so that the Alt test below does not start with File already active.
  QTest::keyClick(w.MainMenu1, Qt::Key_Escape);

  // Alt pressed and released alone puts the keyboard into the menu bar: the arrow keys then
  // open and move between the menus.
  w.PageControl->setFocus();
  QTest::keyPress(w.PageControl, Qt::Key_Alt, Qt::AltModifier);
  // No other key comes between press and release; with one in between, Alt would be a modifier and
  // not a request for the menu bar.
  QTest::keyRelease(w.PageControl, Qt::Key_Alt);
  QTRY_COMPARE(w.MainMenu1->activeAction(), w.File1->menuAction());
  // Keys go to whichever widget has the focus now, as from a real keyboard, since Alt has moved
  // the focus away from the pages.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
  QTRY_COMPARE(w.MainMenu1->activeAction(), w.Edit1->menuAction());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
  QTRY_COMPARE(w.MainMenu1->activeAction(), w.EEprom1->menuAction());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  QTRY_VERIFY(w.EEprom1->isVisible());
  QTest::keyClick(w.EEprom1, Qt::Key_Escape);
}

void DesktopTest::accessibleTabsAreWhereTheyAreDrawn_data() {
  QTest::addColumn<int>("pages");
  QTest::addColumn<bool>("severalRows");
  QTest::newRow("one row") << 2 << false;
  // That 14 pages really wrap is not taken for granted: the test checks RowCount against
  // severalRows before it relies on it.
  QTest::newRow("several rows") << 14 << true;
}

void DesktopTest::accessibleTabsAreWhereTheyAreDrawn() {
  QFETCH(int, pages);
  QFETCH(bool, severalRows);
  WindowFixture f;
  SettingsBuilder s;
  s.Title("Tabs");
  for (int i = 0; i < pages; ++i) s.Page("&Integrated && peripherals " + std::to_string(i));
  f.PutSettings(kBlockId, s.Build());
  TForm1& w = f.Window();
  w.LoadBios(f.PutImage("a.bin", BlockImage()));
  auto* bar = w.PageControl->tabBar();
  QCOMPARE(bar->RowCount() > 1, severalRows);

  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(bar);
  QVERIFY(list);
  QCOMPARE(list->role(), QAccessible::PageTabList);
  QCOMPARE(list->childCount(), pages);
  for (int i = 0; i < pages; ++i) {
    QAccessibleInterface* tab = list->child(i);
    QVERIFY(tab && tab->isValid());
    QCOMPARE(tab->role(), QAccessible::PageTab);
    const QRect drawn = bar->WrappedTabRect(i);
    // WrappedTabRect is in the bar's own coordinates and accessibility reports screen coordinates,
    // so the corner is mapped and the size kept.
    QCOMPARE(tab->rect(), QRect(bar->mapToGlobal(drawn.topLeft()), drawn.size()));
    // The stored "&Integrated && peripherals 3" is read as "Integrated & peripherals 3": the
    // single mark goes and the doubled one becomes one "&".
    QCOMPARE(tab->text(QAccessible::Name), QStringLiteral("Integrated & peripherals %1").arg(i));
    QCOMPARE(tab->state().selected, i == w.PageControl->currentIndex());
    QCOMPARE(list->indexOfChild(tab), i);
    // The tab at the centre of where it is reported is the tab itself.
    const QPoint centre = tab->rect().center();
    // Compares pointers, so the bar has to hand out the same interface object each time it is
    // asked for a tab.
    QCOMPARE(list->childAt(centre.x(), centre.y()), tab);
    QCOMPARE(tab->parent(), list);
  }

  // "Press" on the last tab selects it, as a click there does; its row then moves next to the
  // page, and the reported places follow.
  const int last = pages - 1;
  QAccessibleActionInterface* press = list->child(last)->actionInterface();
  QVERIFY(press);
  press->doAction(QAccessibleActionInterface::pressAction());
  QCOMPARE(w.PageControl->currentIndex(), last);
  QVERIFY(list->child(last)->state().selected);
  for (int i = 0; i < pages; ++i) {
    // Asked for again after the press, because with several rows the selection changes which row
    // lies next to the page.
    const QRect drawn = bar->WrappedTabRect(i);
    QCOMPARE(list->child(i)->rect(), QRect(bar->mapToGlobal(drawn.topLeft()), drawn.size()));
  }

  // After the pages go, the old tabs are no longer valid.
  QAccessibleInterface* gone = list->child(last);
  w.LoadBios(f.PutImage("b.bin", Bytes(100, 0)));
  QCOMPARE(list->childCount(), 0);
  QVERIFY(!gone->isValid());
}

// A caption reads the same on its tab, to a screen reader, on its label and in the setting's
// name, whatever its "&" marks: the text drawn is measured against the shown text.
void DesktopTest::captionsReadTheSameEverywhere_data() {
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QString>("shown");
  QTest::newRow("mark") << QStringLiteral("&Fans") << QStringLiteral("Fans");
  // A mark with nothing after it is dropped too, but the space before it stays, so the shown text
  // is "Fans " with five characters.
  QTest::newRow("ends in a lone mark") << QStringLiteral("Fans &") << QStringLiteral("Fans ");
  QTest::newRow("ends in a doubled mark") << QStringLiteral("Fans &&") << QStringLiteral("Fans &");
  QTest::newRow("two marks") << QStringLiteral("&a&b") << QStringLiteral("ab");
}

void DesktopTest::captionsReadTheSameEverywhere() {
  QFETCH(QString, caption);
  QFETCH(QString, shown);
  WindowFixture f;
  SettingsBuilder s;
  const std::string stored = caption.toStdString();
  // The label and the text field are records on the same page; the field has no caption of its own
  // and takes its name from the label.
  s.Page(stored).Label(0, 0, stored).Text(0, 30, s.Field(0x40, 8));
  f.PutSettings(kBlockId, s.Build());
  TForm1& w = f.Window();
  w.LoadBios(f.PutImage("a.bin", BlockImage()));
  QCOMPARE(w.PageControl->count(), 1);

  QAccessibleInterface* tab =
      QAccessible::queryAccessibleInterface(w.PageControl->tabBar())->child(0);
  QVERIFY(tab);
  QCOMPARE(tab->text(QAccessible::Name), shown);
  const zarn::PagePlan plan = zarn::PlanPages(w.Settings(), w.Image());
  // Control 0 is the label and control 1 the text field, whose name joins the page's caption and
  // the label's. Both are the same here, so "&Fans" gives "Fans / Fans".
  QCOMPARE(QString::fromStdString(zarn::SettingName(plan, 1)),
           shown + QStringLiteral(" / ") + shown);

  // What Qt draws with its accelerator rule is the shown text.
  auto* label = qobject_cast<QLabel*>(w.ControlOf(plan.controls[0].record));
  QVERIFY(label);
  const QFontMetrics fm = label->fontMetrics();
  // The left side measures the text with "&" treated as a mark, the right side measures the shown
  // text as it stands. A mark drawn by mistake, or a letter lost, would make the widths differ.
  QCOMPARE(fm.size(Qt::TextShowMnemonic, label->text()).width(), fm.size(0, shown).width());
  const QString tabText = w.PageControl->tabText(0);
  // Uses the label's font metrics for the tab as well: just the characters are compared, so both
  // sides need one font, whichever it is.
  QCOMPARE(fm.size(Qt::TextShowMnemonic, tabText).width(), fm.size(0, shown).width());
  // Tab and label must also agree on the accelerator key, which matters for "&a&b", where two
  // letters are marked.
  QCOMPARE(QKeySequence::mnemonic(tabText), QKeySequence::mnemonic(label->text()));
}

// The window's own icon, not the desktop's generic one, drawn from the program's own sizes for
// the task bar (16, 24, 32) up to the window switcher (256), each a picture, not a blank.
void DesktopTest::windowHasTheProgramsIconAtEverySize() {
  WindowFixture f;
  const QIcon icon = f.Window().windowIcon();
  QVERIFY(!icon.isNull());
  for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
    QVERIFY2(icon.availableSizes().contains(QSize(size, size)), qPrintable(QString::number(size)));
    const QImage image = icon.pixmap(QSize(size, size)).toImage();
    QCOMPARE(image.size(), QSize(size, size));
    // The chip's dark blue in the middle; the corners are clear.
    QVERIFY2(qAlpha(image.pixel(size / 2, size / 2)) == 255, qPrintable(QString::number(size)));
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
  }
}

QTEST_MAIN(DesktopTest)
#include "DesktopTest.moc"
