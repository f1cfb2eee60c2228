// What the window tells the user it did: the status bar's save target and its notes, the
// details under each message, the recent files kept between runs, the Help menu, Quit, and the
// command line's --help and --version.
// SPDX-License-Identifier: MIT
#include <sys/stat.h>

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QStatusBar>
#include <QtTest>
#include <filesystem>

#include "ShownMenus.h"
#include "WindowFixture.h"
#include "app/CommandLine.h"
#include "app/RecentFiles.h"
#include "app/StatusBar.h"

using namespace zarn;
using namespace zarn::test;

namespace {

// Types text as a keyboard with those characters would: one key event a character.
void TypeCharacters(QWidget* widget, const QString& text) {
  // Goes by code point, not by QChar: U+1F600 is two UTF-16 units but arrives as one event
  // carrying both. Sent unit by unit, the field would see two halves, neither of them a character.
  for (char32_t c : text.toUcs4()) {
    const QString one = QString::fromUcs4(&c, 1);
    // The key code is 0, so only the text says what was typed. sendEvent delivers at once and does
    // not take ownership, which is why the events can live on the stack.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, one);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, one);
    QApplication::sendEvent(widget, &release);
  }
}

// Reads the path kept in each action's data, not its caption, which carries a number and is
// escaped. Hidden actions and separators are left out, so the result is the list as the user sees
// it, in menu order.
QStringList Shown(const QList<QAction*>& actions) {
  QStringList out;
  for (QAction* a : actions)
    if (a->isVisible() && !a->isSeparator()) out << a->data().toString();
  return out;
}

}  // namespace

class StatusTest : public QObject {
  Q_OBJECT
 private slots:
  void statusFollowsLoadEditAndSave();
  void newNameSaysSaveWillCreateIt();
  void loadTellsStoredValuesAlreadyWrong();
  void refusedCharacterIsNamed_data();
  void refusedCharacterIsNamed();
  void messagesSayWhy_data();
  void messagesSayWhy();
  void recentFilesAcrossTwoWindows();
  void recentFilesKeepEightNewestFirst();
  void recentFilesTakeWhatSaveAsWrote_data();
  void recentFilesTakeWhatSaveAsWrote();
  void recentFilesMoveIntoTheProgramsOwnFolder();
  void quitAsksAboutUnsavedChanges_data();
  void quitAsksAboutUnsavedChanges();
  void helpMenuTellsVersionFolderAndKeys();
  void helpAndVersionNeedNoDisplay_data();
  void helpAndVersionNeedNoDisplay();
  void helpFollowsTheDesktopsLanguage();
};

void StatusTest::statusFollowsLoadEditAndSave() {
  WindowFixture f;
  f.PutSettings(kBlockId, TextBoard());
  TForm1& w = f.Window();
  QVERIFY(w.statusBar()->isVisible());
  QCOMPARE(w.Status().TargetText(), QString());
  // The pages keep their size; the window grows by the status bar.
  QCOMPARE(w.PageControl->size(), QSize(620, 320));
  QCOMPARE(w.height(), w.menuBar()->height() + 320 + w.statusBar()->height());

  const QString a = f.PutImage("a.bin", BlockImage());
  w.LoadBios(a);
  QCOMPARE(w.Status().TargetText(), QDir::toNativeSeparators(a));
  QVERIFY(!w.Status().ModifiedShown());

  TypeIntoFirstField(w, QStringLiteral("edited"));
  QVERIFY(w.Status().ModifiedShown());
  w.SaveBIOS1->trigger();
  QVERIFY(!w.Status().ModifiedShown());
  QCOMPARE(w.Status().NoteText(), QStringLiteral("Saved to %1; the original is kept as a.bin.orig")
                                      .arg(QDir::toNativeSeparators(a)));

  // Save BIOS As to another name: the loaded file still lacks the next edit's changes, and
  // Save BIOS still writes to it.
  TypeIntoFirstField(w, QStringLiteral("again"));
  f.answers.push_back({true, f.Path("copy.bin")});
  w.SaveBIOSAs1->trigger();
  QCOMPARE(w.Status().NoteText(),
           QStringLiteral("Saved to %1").arg(QDir::toNativeSeparators(f.Path("copy.bin"))));
  QCOMPARE(w.Status().TargetText(), QDir::toNativeSeparators(a));
  QVERIFY(w.Status().ModifiedShown());

  // The EEPROM commands and an unchanged load say nothing in the status bar.
  w.statusBar()->clearMessage();
  w.LoadBios(f.Path("copy.bin"));
  QCOMPARE(w.Status().NoteText(), QString());
  QVERIFY(f.messages.empty());
}

// Picks a name that does not exist in the load dialog. That is no error: the image on the screen
// stays and only the save target changes.
void StatusTest::newNameSaysSaveWillCreateIt() {
  WindowFixture f;
  f.PutSettings(kBlockId, TextBoard());
  TForm1& w = f.Window();
  w.LoadBios(f.PutImage("a.bin", BlockImage()));
  const QString fresh = f.Path("fresh.bin");
  // Answers are queued before the command is triggered, because the dialog takes its answer while
  // trigger() is running.
  f.answers.push_back({true, fresh});
  w.LoadBIOS1->trigger();
  QVERIFY(f.messages.empty());
  QCOMPARE(w.Status().TargetText(), QStringLiteral("New file: %1: Save BIOS will create it")
                                        .arg(QDir::toNativeSeparators(fresh)));
  w.SaveBIOS1->trigger();
  // The bytes come from a.bin, which was loaded and not edited, so the new file must equal the
  // plain test image.
  QCOMPARE(f.Read(fresh), BlockImage());
  // Once the file exists the hint about creating it goes and the plain path is left.
  QCOMPARE(w.Status().TargetText(), QDir::toNativeSeparators(fresh));
}

// A list whose number names no choice keeps its empty selection, and the load says in the
// status bar how many such values the image holds, listed in the bar's tooltip.
void StatusTest::loadTellsStoredValuesAlreadyWrong() {
  WindowFixture f;
  SettingsBuilder s;
  const auto mode = s.Field(0x100, 4), name = s.Field(0x110, 8);
  s.Page("Main")
      .Label(8, 8, "Mode")
      .FixedList(100, 8, mode, {"Off", "On"})
      .Label(8, 40, "Name")
      .Text(100, 40, name);
  f.PutSettings(kBlockId, s.Build());
  TForm1& w = f.Window();
  w.LoadBios(f.PutImage(
      "wrong.bin", BlockImage(kBlockId, {{0x100, Number(7)}, {0x110, TextBytes("12345678", 8)}})));
  auto* list = w.PageControl->widget(0)->findChild<QComboBox*>();
  QVERIFY(list);
  QCOMPARE(list->currentIndex(), -1);
  QCOMPARE(w.Status().NoteText(),
           QStringLiteral("2 settings hold a value with no choice or a text without its NUL"));
  QCOMPARE(w.Status().NoteToolTip(), QStringLiteral("Already so in the image:\n"
                                                    "Main / Mode: #7 (no choice)\n"
                                                    "Main / Name: no NUL in its 8 bytes"));
  QVERIFY(f.messages.empty());

  w.statusBar()->clearMessage();
  w.LoadBios(f.PutImage(
      "good.bin", BlockImage(kBlockId, {{0x100, Number(1)}, {0x110, TextBytes("1234567", 8)}})));
  QCOMPARE(w.PageControl->widget(0)->findChild<QComboBox*>()->currentIndex(), 1);
  QCOMPARE(w.Status().NoteText(), QString());
}

void StatusTest::refusedCharacterIsNamed_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("kept");
  QTest::addColumn<QString>("note");
  const QString why = QStringLiteral(
      " cannot be stored: a text field holds only Windows-1252 "
      "characters");
  // Only the refused letter is dropped: of the three characters typed, a and b stay, and the note
  // names the one in between.
  QTest::newRow("letter outside Windows-1252")
      << QStringLiteral("a\u0142b") << "ab" << QStringLiteral("\u201C\u0142\u201D U+0142") + why;
  QTest::newRow("outside the basic plane")
      << QStringLiteral("x\U0001F600") << "x"
      << QStringLiteral("\u201C\U0001F600\u201D U+1F600") + why;
  // The euro sign and the accented e both exist in Windows-1252, and the seven characters fit the
  // field of 9 bytes, so all of them stay and no note appears.
  QTest::newRow("storable: no note")
      << QStringLiteral("\u20AC5 caf\u00E9") << "\u20AC5 caf\u00E9" << QString();
}

void StatusTest::refusedCharacterIsNamed() {
  QFETCH(QString, typed);
  QFETCH(QString, kept);
  QFETCH(QString, note);
  WindowFixture f;
  f.PutSettings(kBlockId, TextBoard());
  TForm1& w = f.Window();
  w.LoadBios(f.PutImage("a.bin", BlockImage()));
  w.statusBar()->clearMessage();  // the load's note: the field's 9 bytes hold no NUL
  QLineEdit* edit = FirstTextField(w);
  edit->clear();
  edit->setFocus();
  TypeCharacters(edit, typed);
  QCOMPARE(edit->text(), kept);
  QCOMPARE(w.Status().NoteText(), note);
}

// Each row breaks one thing and expects the message for that. The first two fail on the image
// itself, before a settings file matters, so they put none in place.
void StatusTest::messagesSayWhy_data() {
  QTest::addColumn<Bytes>("image");
  QTest::addColumn<bool>("settings");  // put the good settings file in place
  QTest::addColumn<Bytes>("settingsBytes");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QString>("details");

  Bytes noTag(0x4000, 0xFF);
  Bytes badSum = BlockImage();
  // Flipping one bit makes the checksum wrong whatever its value was, while the tag stays intact.
  // So the loader finds the tag at 0x2000 but no block that holds.
  badSum[kBlockAt + kSetupChecksumOffset] ^= 1;
  Bytes noMagic = TextBoard();
  // Spoils the first byte of the magic and leaves the rest alone, hence offset 0x0 in the expected
  // details.
  noMagic[0] = 'X';

  QTest::newRow("no tag") << noTag << false << Bytes() << "Unsupported BIOS file"
                          << "Load BIOS"
                          << "No setup block: the tag \"$S$e$t$u$p$*\" is at no 16-byte "
                             "boundary of the first 4 MiB.";
  QTest::newRow("tag with a wrong checksum")
      << badSum << false << Bytes() << "Unsupported BIOS file"
      << "Load BIOS"
      << "The setup block tag is at 0x2000, but no tagged block has a checksum that holds (or "
         "a length inside the image): the file is damaged or of another kind.";
  QTest::newRow("corrupt settings file") << BlockImage() << true << noMagic << "Corrupt .dat file"
                                         << "Settings File"
                                         << "%1: no \"Zarn\" magic, at offset 0x0.";
}

void StatusTest::messagesSayWhy() {
  QFETCH(Bytes, image);
  QFETCH(bool, settings);
  QFETCH(Bytes, settingsBytes);
  QFETCH(QString, text);
  QFETCH(QString, caption);
  QFETCH(QString, details);
  WindowFixture f;
  if (settings) f.PutSettings(kBlockId, settingsBytes);
  TForm1& w = f.Window();
  w.LoadBios(f.PutImage("a.bin", image));
  QCOMPARE(f.messages.size(), 1u);
  QCOMPARE(f.messages[0].text, text);
  QCOMPARE(f.messages[0].caption, caption);
  // Puts the settings path in place of %1. Only the last row has that marker; for the others arg()
  // returns the text unchanged and merely logs a warning.
  QCOMPARE(f.messages[0].details, details.arg(QDir::toNativeSeparators(f.SettingsPath(kBlockId))));
}

void StatusTest::recentFilesAcrossTwoWindows() {
  WindowFixture f;
  f.PutSettings(kBlockId, TextBoard());
  const QString a = f.PutImage("a.bin", BlockImage());
  const QString b = f.PutImage("b.bin", BlockImage());
  const QString gone = f.PutImage("gone.bin", BlockImage());
  {
    TForm1& first = f.Window();
    for (const QString& image : {gone, a, b}) first.LoadBios(image);
    // A file refused or without settings is no recent file.
    first.LoadBios(f.PutImage("junk.bin", Bytes(64, 0)));
    f.CloseWindow();
  }
  QVERIFY(std::filesystem::remove(gone.toStdString()));

  std::unique_ptr<TForm1> second = f.SecondWindow();
  std::vector<QuestionSeen> questions;
  second->DialogSeam().askToSave = [&](const QString& text, const QString& caption) {
    questions.push_back({text, caption});
    return QMessageBox::Cancel;
  };
  second->DialogSeam().showMessage = [](const QString& text, const QString&, QMessageBox::Icon,
                                        const QString&) { QFAIL(qPrintable(text)); };
  second->show();
  RecentFiles& recent = second->Recent();
  emit second->OpenRecent1->aboutToShow();
  const QList<QAction*> entries = recent.Entries();
  QCOMPARE(Shown(entries), (QStringList{b, a, gone}));
  QVERIFY(entries[0]->text().startsWith(QStringLiteral("&1 ")));
  QVERIFY(entries[0]->isEnabled() && entries[1]->isEnabled());
  QVERIFY(!entries[2]->isEnabled());  // gone: shown greyed, never an error box

  // The load dialog starts in the folder of the last image.
  std::vector<QString> folders;
  second->DialogSeam().runDialog = [&](QFileDialog& dialog, QString&) {
    folders.push_back(dialog.directory().absolutePath());
    return false;
  };
  second->LoadBIOS1->trigger();
  QCOMPARE(folders, (std::vector<QString>{QFileInfo(b).absolutePath()}));

  // Through the menu, as Load BIOS: unsaved changes are asked about first.
  entries[1]->trigger();
  QCOMPARE(second->Image().ImagePath(), a.toStdString());
  TypeIntoFirstField(*second, QStringLiteral("changed"));
  entries[0]->trigger();
  QCOMPARE(questions.size(), 1u);
  QCOMPARE(questions[0].caption, QStringLiteral("Load BIOS"));
  QCOMPARE(second->Image().ImagePath(), a.toStdString());  // cancelled: still the first
  QCOMPARE(Shown(recent.Entries()), (QStringList{a, b, gone}));

  recent.ClearAction()->trigger();
  QCOMPARE(Shown(recent.Entries()), QStringList());
  QVERIFY(!recent.ClearAction()->isEnabled());
  QCOMPARE(RecentFiles(*second->OpenRecent1, {}, nullptr).Files(), QStringList());
}

void StatusTest::recentFilesKeepEightNewestFirst() {
  WindowFixture f;
  f.PutSettings(kBlockId, TextBoard());
  TForm1& w = f.Window();
  QStringList loaded;
  for (int i = 0; i < 10; ++i) {
    loaded.prepend(f.PutImage(QStringLiteral("%1.bin").arg(i), BlockImage()));
    w.LoadBios(loaded.front());
  }
  // Loading one again moves it to the front instead of listing it twice.
  w.LoadBios(loaded[5]);
  loaded.move(5, 0);
  QCOMPARE(Shown(w.Recent().Entries()), loaded.mid(0, 8));

  // A tab or a line break in a name would cut its entry short: they are shown escaped (Windows
  // allows neither in a name). An "&" shows as itself, not as a mark.
#ifdef _WIN32
  const QString name = QStringLiteral("one & more.bin"), entry = QStringLiteral("one && more.bin");
#else
  const QString name = QStringLiteral("tab\tand\nline & more.bin"),
                entry = QStringLiteral("tab\\tand\\nline && more.bin");
#endif
  const QString odd = f.PutImage(name, BlockImage());
  w.LoadBios(odd);
  emit w.OpenRecent1->aboutToShow();
  const QString shown = w.Recent().Entries()[0]->text();
  QCOMPARE(shown, QStringLiteral("&1 ") + QDir::toNativeSeparators(f.Folder()) + entry);
  QCOMPARE(w.Recent().Entries()[0]->data().toString(), odd);
}

void StatusTest::recentFilesTakeWhatSaveAsWrote_data() {
  QTest::addColumn<QString>("typed");    // the name given in the dialog, in the test's folder
  QTest::addColumn<QString>("written");  // the file that lands on disk, and first in the menu
  QTest::newRow("another name") << QStringLiteral("copy.bin") << QStringLiteral("copy.bin");
  QTest::newRow("no extension: the dialog's is added")
      << QStringLiteral("copy") << QStringLiteral("copy.bin");
  QTest::newRow("the image itself") << QStringLiteral("a.bin") << QStringLiteral("a.bin");
  QTest::newRow("the image by another path form")
      << QStringLiteral("./sub/../a.bin") << QStringLiteral("a.bin");
}

void StatusTest::recentFilesTakeWhatSaveAsWrote() {
  QFETCH(QString, typed);
  QFETCH(QString, written);
  WindowFixture f;
  f.PutSettings(kBlockId, TextBoard());
  QVERIFY(QDir(f.Folder()).mkpath(QStringLiteral("sub")));
  TForm1& w = f.Window();
  const QString a = f.PutImage("a.bin", BlockImage());
  w.LoadBios(f.PutImage("other.bin", BlockImage()));
  w.LoadBios(a);
  // Emptied after the loads, so that only the save can put an entry back.
  w.Recent().ClearAction()->trigger();
  TypeIntoFirstField(w, QStringLiteral("edited"));
  f.answers.push_back({true, f.Path(typed)});
  w.SaveBIOSAs1->trigger();
  QVERIFY(f.messages.empty());
  QVERIFY(f.Read(f.Path(written)) != BlockImage());
  // One entry, in the file's plain form: as the menu shows it when opened, and as the next
  // window finds it.
  emit w.OpenRecent1->aboutToShow();
  QCOMPARE(Shown(w.Recent().Entries()), QStringList{f.Path(written)});
  QVERIFY(w.Recent().Entries()[0]->isEnabled());
  QCOMPARE(f.SecondWindow()->Recent().Files(), QStringList{f.Path(written)});
}

// On Windows the recent files live in %APPDATA%\Zarn Setup, beside the user's own Settings
// folder; the list an earlier version kept in %APPDATA%\zarn-setup is read until the next
// change writes the list to the new place, and is left as it was.
void StatusTest::recentFilesMoveIntoTheProgramsOwnFolder() {
  WindowFixture f;
  f.PutSettings(kBlockId, TextBoard());
  const QString earlier = f.PutImage(QStringLiteral("earlier.bin"), BlockImage());
  const QString later = f.PutImage(QStringLiteral("later.bin"), BlockImage());
  const auto kept = [](const QString& folder) {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, folder,
                     QStringLiteral("zarn-setup"));
  };
#ifdef _WIN32
  const QString folder = QStringLiteral("Zarn Setup");
#else
  const QString folder = QStringLiteral("zarn-setup");
#endif
  {
    QSettings old = kept(QStringLiteral("zarn-setup"));
    old.setValue(QStringLiteral("recentFiles"), QStringList{earlier});
  }
  TForm1& w = f.Window();
  QCOMPARE(Shown(w.Recent().Entries()), QStringList{earlier});
  w.LoadBios(later);
  QCOMPARE(Shown(w.Recent().Entries()), (QStringList{later, earlier}));
  QVERIFY2(QFileInfo(kept(folder).fileName()).absolutePath().endsWith(QLatin1Char('/') + folder),
           qPrintable(kept(folder).fileName()));
  QCOMPARE(kept(folder).value(QStringLiteral("recentFiles")).toStringList(),
           (QStringList{later, earlier}));
  if (folder != QStringLiteral("zarn-setup"))
    QCOMPARE(kept(QStringLiteral("zarn-setup")).value(QStringLiteral("recentFiles")).toStringList(),
             QStringList{earlier});
  // Cleared in the new place: the old list does not come back.
  w.Recent().Clear();
  QCOMPARE(Shown(w.Recent().Entries()), QStringList{});
}

// The buttons travel as int and are cast back when the answer is queued. Discard is the row that
// tells closing from saving: the window goes, but the file keeps its old bytes.
void StatusTest::quitAsksAboutUnsavedChanges_data() {
  QTest::addColumn<int>("answer");
  QTest::addColumn<bool>("closed");
  QTest::addColumn<bool>("saved");
  QTest::newRow("cancel") << int(QMessageBox::Cancel) << false << false;
  QTest::newRow("discard") << int(QMessageBox::Discard) << true << false;
  QTest::newRow("save") << int(QMessageBox::Save) << true << true;
}

void StatusTest::quitAsksAboutUnsavedChanges() {
  QFETCH(int, answer);
  QFETCH(bool, closed);
  QFETCH(bool, saved);
  WindowFixture f;
  f.PutSettings(kBlockId, TextBoard());
  TForm1& w = f.Window();
  const QString a = f.PutImage("a.bin", BlockImage());
  w.LoadBios(a);
  // The desktop's key for Quit, or Ctrl+Q where it names none.
  QCOMPARE(
      w.Quit1->shortcut(),
      QKeySequence::keyBindings(QKeySequence::Quit).value(0, QKeySequence(Qt::CTRL | Qt::Key_Q)));
  TypeIntoFirstField(w, QStringLiteral("edited"));
  f.saveAnswers.push_back(static_cast<QMessageBox::StandardButton>(answer));
  w.Quit1->trigger();
  QCOMPARE(f.questions.size(), 1u);
  QCOMPARE(f.questions[0].text, QStringLiteral("Save the changes to a.bin?"));
  QCOMPARE(w.isVisible(), !closed);
  QCOMPARE(f.Read(a) != BlockImage(), saved);
}

void StatusTest::helpMenuTellsVersionFolderAndKeys() {
  WindowFixture f;
  TForm1& w = f.Window();
  const QStringList menus = ShownMenus(*w.MainMenu1);
  QCOMPARE(menus.constFirst(), QStringLiteral("File"));
  QCOMPARE(menus.constLast(), QStringLiteral("Help"));
  QCOMPARE(w.Help1->actions(), (QList<QAction*>{w.KeyboardShortcuts1, w.About1}));
  QCOMPARE(w.About1->text(), QStringLiteral("About Zarn Setup"));

  w.About1->trigger();
  QCOMPARE(f.messages.size(), 1u);
  QCOMPARE(f.messages[0].caption, QStringLiteral("About Zarn Setup"));
  QCOMPARE(f.messages[0].text, QStringLiteral("Zarn Setup 0.03"));
  QVERIFY(
      f.messages[0].details.contains(QDir::toNativeSeparators(f.Path(QStringLiteral("Settings")))));
  QVERIFY2(
      f.messages[0].details.contains(QStringLiteral("Licensed under the MIT licence; see LICENSE")),
      qPrintable(f.messages[0].details));

  // As after a change of Quiet boot on the page Main.
  w.Undo1->setText(QStringLiteral("Undo Main / Quiet boot"));
  w.KeyboardShortcuts1->trigger();
  QCOMPARE(f.messages.size(), 2u);
  const QString keys = f.messages[1].details;
  for (const QString& row :
       {QStringLiteral("<td>Ctrl+O</td><td>&nbsp;&nbsp;Load BIOS</td>"),
        QStringLiteral("<td>Ctrl+Shift+S</td><td>&nbsp;&nbsp;Save BIOS As</td>"),
        QStringLiteral("<td>Ctrl+Q</td><td>&nbsp;&nbsp;Quit</td>"),
        QStringLiteral("<td>Ctrl+F</td><td>&nbsp;&nbsp;Find</td>"),
        QStringLiteral("<td>Ctrl+Shift+D</td><td>&nbsp;&nbsp;Changes</td>")})
    QVERIFY2(keys.contains(row), qPrintable(keys));
  // Each key once, by its command's own name (not what the command would take back now), with
  // the key its menu shows.
  QCOMPARE(keys.count(QStringLiteral("<td>Ctrl+F</td>")), 1);
  QVERIFY2(!keys.contains(QStringLiteral(", ")), qPrintable(keys));
  QVERIFY2(keys.contains(QStringLiteral("<td>%1</td><td>&nbsp;&nbsp;Undo</td>")
                             .arg(w.Undo1->shortcut().toString(QKeySequence::NativeText))),
           qPrintable(keys));
}

void StatusTest::helpAndVersionNeedNoDisplay_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QString>("firstLine");
  QTest::newRow("--version") << QStringList{"--version"} << "zarn-setup (Zarn Setup) 0.03";
  QTest::newRow("--help") << QStringList{"--help"} << "Usage: zarn-setup [OPTION]... [IMAGE]";
  QTest::newRow("-h") << QStringList{"-h"} << "Usage: zarn-setup [OPTION]... [IMAGE]";
  QTest::newRow("--help after an image")
      << QStringList{"a.bin", "--help"} << "Usage: zarn-setup [OPTION]... [IMAGE]";
}

void StatusTest::helpAndVersionNeedNoDisplay() {
  QFETCH(QStringList, arguments);
  QFETCH(QString, firstLine);
  const StartRequest request = ParseArguments(arguments);
  QCOMPARE(request.exitStatus, 0);
  QCOMPARE(request.output.section(QLatin1Char('\n'), 0, 0), firstLine);

  // The program answers before it looks for a display.
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LANGUAGE"})
    env.remove(QString::fromLatin1(name));
  env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));  // in English, as in this process
  program.setProcessEnvironment(env);
  program.start(QStringLiteral(ZARN_PROGRAM), arguments);
  QVERIFY(program.waitForFinished(30000));
  QCOMPARE(program.exitStatus(), QProcess::NormalExit);
  QCOMPARE(program.exitCode(), 0);
  QCOMPARE(QString::fromLocal8Bit(program.readAllStandardOutput()), request.output);
}

// Before any display: Qt's own words ("Optionen:") from its catalogue and the editor's
// ("Aufruf:", the options' lines) from its own.
void StatusTest::helpFollowsTheDesktopsLanguage() {
#ifdef _WIN32
  QSKIP("Windows takes the language from the user's settings, not the environment");
#else
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LANGUAGE"})
    env.remove(QString::fromLatin1(name));
  env.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
  program.setProcessEnvironment(env);
  program.start(QStringLiteral(ZARN_PROGRAM), {QStringLiteral("--help")});
  QVERIFY(program.waitForFinished(30000));
  QCOMPARE(program.exitCode(), 0);
  const QString help = QString::fromUtf8(program.readAllStandardOutput());
  QVERIFY2(help.startsWith(QStringLiteral("Aufruf: ")), qPrintable(help));
  for (const char* text : {"\nOptionen:\n", "diese Hilfe anzeigen und beenden",
                           "\nExit-Status: 0, wenn das Fenster geschlossen wurde"})
    QVERIFY2(help.contains(QString::fromUtf8(text)), text);
#endif
}

QTEST_MAIN(StatusTest)
#include "StatusTest.moc"
