// The real file dialogs and message boxes, driven with keys and clicks as a user would, and the
// question the window asks before unsaved changes are lost.
// SPDX-License-Identifier: MIT
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <functional>
#include <memory>
#ifdef _WIN32
#include <windows.h>
#endif

#include "WindowFixture.h"

using namespace zarn::test;

namespace {

constexpr std::uint32_t kMarkerAt = 0x8000;

// A board with a text field, a list and an EEPROM place whose marker the image holds.
Bytes BoardSettings() {
  SettingsBuilder s;
  s.Title("Dialogs");
  s.Page("First").Text(100, 8, s.Field(0x100, 9));
  s.FixedList(100, 40, s.Field(0x120, 4), {"Off", "On", "Auto"});
  s.Eeprom(kImageSize, kMarkerAt, {'E', 'E'});
  return s.Build();
}
Bytes BoardImage() {
  Bytes image = BlockImage(kBlockId, {{0x100, TextBytes("alpha", 9)}, {0x120, Number(1)}});
  image[kMarkerAt] = image[kMarkerAt + 1] = 'E';
  return image;
}

QLineEdit* FileNameEdit(QWidget* modal) {
  auto* dialog = qobject_cast<QFileDialog*>(modal);
  return dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
}

// What the dialog showed when it came up: the text of its file-name field and its file types.
struct DialogShown {
  QString name;
  QStringList types;
};

// Types name into the dialog's file-name field and presses Enter.
void TypeName(const QString& name, DialogShown* shown = nullptr) {
  OnNextModal([name, shown](QWidget* modal) {
    QLineEdit* edit = FileNameEdit(modal);
    if (edit == nullptr) {
      modal->close();
      return;
    }
    if (shown) {
      shown->name = edit->text();
      if (auto* types = modal->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
        for (int i = 0; i < types->count(); ++i) shown->types << types->itemText(i);
    }
    // The folder's listing arrives after the dialog shows, and selects the name the dialog
    // opened on; typing before it would be undone by that selection, as a user never sees.
    auto* view = modal->findChild<QListView*>(QStringLiteral("listView"));
    if (view != nullptr && view->model() != nullptr)
      QTRY_VERIFY_WITH_TIMEOUT(view->model()->rowCount(view->rootIndex()) > 0, 3000);
    QTest::qWait(50);
    edit->selectAll();
    QTest::keyClicks(edit, name);
    QTest::keyClick(edit, Qt::Key_Return);
  });
}

// The real dialog runner, with Qt's own dialog in the folder of the test.
void UseRealDialogs(WindowFixture& f, TForm1& w) {
  w.DialogSeam().runDialog = &TForm1::ExecDialog;
  for (QFileDialog* d : {w.OpenDialog1.get(), w.SaveDialog1.get(), w.OpenDialogEEProm.get(),
                         w.SaveDialogEEProm.get()}) {
    d->setOption(QFileDialog::DontUseNativeDialog, true);
    d->setDirectory(f.Folder());
  }
}

QList<QWidget*> VisiblePopups() {
  QList<QWidget*> out;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible() && top->windowType() == Qt::Popup) out << top;
  return out;
}

}  // namespace

class DialogTest : public QObject {
  Q_OBJECT

 private slots:
  void loadDialogTakesWhatIsTyped_data();
  void loadDialogTakesWhatIsTyped();
  void injectPassesOverANameThatDoesNotExist();
  void saveDialogsAddTheirExtensionAndReplaceWithoutAsking();
  void completerDoesNotOutliveItsDialog();
  void messageBoxStandsOnTheWholeWindow();
  void whatCountsAsAChange();
  void unsavedChangesAreAskedAbout_data();
  void unsavedChangesAreAskedAbout();
  void realQuestionOnClose();
#ifdef _WIN32
  void aSaveWindowsRefusesKeepsTheEdits_data();
  void aSaveWindowsRefusesKeepsTheEdits();
#endif
};

void DialogTest::loadDialogTakesWhatIsTyped_data() {
  QTest::addColumn<QString>("existing");  // a second image put in the folder under this name
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("taken");
  QTest::addColumn<bool>("loads");
  QTest::newRow("a new name gets the default extension") << ""
                                                         << "new name"
                                                         << "new name.bin" << false;
  QTest::newRow("a new name with an extension") << ""
                                                << "new.rom"
                                                << "new.rom" << false;
  QTest::newRow("a file of that name") << "plain"
                                       << "plain"
                                       << "plain" << true;
  QTest::newRow("a file of that name with the extension") << "other.bin"
                                                          << "other"
                                                          << "other.bin" << true;
}

void DialogTest::loadDialogTakesWhatIsTyped() {
  QFETCH(QString, existing);
  QFETCH(QString, typed);
  QFETCH(QString, taken);
  QFETCH(bool, loads);
  WindowFixture f;
  f.PutSettings(kBlockId, BoardSettings());
  const Bytes image = BoardImage();
  TForm1& w = f.Window();
  w.LoadBios(f.PutImage("first.bin", image));
  const std::uint32_t secondId = 0x5ec0d;
  SettingsBuilder second;
  second.Title("Second").Page("A").Page("B");
  f.PutSettings(secondId, second.Build());
  if (!existing.isEmpty()) f.PutImage(existing, BlockImage(secondId));
  UseRealDialogs(f, w);
  QCOMPARE(w.OpenDialog1->fileMode(), QFileDialog::AnyFile);

  DialogShown shown;
  TypeName(typed, &shown);
  w.LoadBIOS1->trigger();
  QVERIFY(!w.OpenDialog1->isVisible());
  QCOMPARE(shown.types, (QStringList{"BIOS Files (*.bin *.rom)", "All Files (*)"}));
  QCOMPARE(QString::fromStdString(w.Image().ImagePath()), f.Path(taken));
  QVERIFY(f.messages.empty());
  QCOMPARE(w.PageControl->count(), loads ? 2 : 1);
  if (!loads) {
    // Nothing was read: Save BIOS writes the image in memory to the new name.
    w.SaveBIOS1->trigger();
    QCOMPARE(f.Read(f.Path(taken)), image);
    // No file was there: none that another program could have changed.
    QVERIFY(f.overwriteQuestions.empty());
  }
}

void DialogTest::injectPassesOverANameThatDoesNotExist() {
  WindowFixture f;
  f.PutSettings(kBlockId, BoardSettings());
  const Bytes image = BoardImage();
  TForm1& w = f.Window();
  w.LoadBios(f.PutImage("first.bin", image));
  UseRealDialogs(f, w);
  QVERIFY(w.InjectEEProm1->isEnabled());
  DialogShown shown;
  TypeName(QStringLiteral("no chip here"), &shown);
  w.InjectEEProm1->trigger();
  QCOMPARE(shown.types, (QStringList{"EEProm Files (*.bin)", "All Files (*)"}));
  QVERIFY(!w.OpenDialogEEProm->isVisible());
  QVERIFY(f.messages.empty());
  QVERIFY(!w.ImageChanged());
  QCOMPARE(Bytes(w.Image().Data(), w.Image().Data() + kImageSize), image);

  // A chip file typed without its extension is found with it.
  Bytes chip(256, 0x42);
  f.PutImage("chip.bin", chip);
  TypeName(QStringLiteral("chip"));
  w.InjectEEProm1->trigger();
  QVERIFY(f.messages.empty());
  QCOMPARE(Bytes(w.Image().Data() + kMarkerAt + 2, w.Image().Data() + kMarkerAt + 258), chip);
}

void DialogTest::saveDialogsAddTheirExtensionAndReplaceWithoutAsking() {
  WindowFixture f;
  f.PutSettings(kBlockId, BoardSettings());
  const Bytes image = BoardImage();
  TForm1& w = f.Window();
  w.LoadBios(f.PutImage("first.bin", image));
  UseRealDialogs(f, w);

  DialogShown shown;
  TypeName(QStringLiteral("copy"), &shown);
  w.SaveBIOSAs1->trigger();
  QCOMPARE(f.Read(f.Path("copy.bin")), image);
  QCOMPARE(shown.types, (QStringList{"BIOS Files (*.bin *.rom)", "All Files (*)"}));
  // Onto an existing file: replaced, with no question in between.
  f.PutImage("old.rom", Bytes(7, 1));
  TypeName(QStringLiteral("old.rom"));
  w.SaveBIOSAs1->trigger();
  QCOMPARE(f.Read(f.Path("old.rom")), image);

  // The extract dialog offers "eeprom" and adds the extension to it.
  DialogShown offered;
  TypeName(QString(), &offered);
  w.ExtractEEprom1->trigger();
  QCOMPARE(offered.name, QStringLiteral("eeprom"));
  QCOMPARE(offered.types, (QStringList{"EEProm (*.bin)", "All Files (*)"}));
  QVERIFY(f.messages.empty());
  QCOMPARE(f.Read(f.Path("eeprom.bin")),
           Bytes(image.begin() + kMarkerAt + 2, image.begin() + kMarkerAt + 258));
}

void DialogTest::completerDoesNotOutliveItsDialog() {
  WindowFixture f;
  for (const char* name : {"alpha1.bin", "alpha2.bin", "alpha3.rom"}) f.PutImage(name, Bytes(3, 0));
  TForm1& w = f.Window();
  UseRealDialogs(f, w);
  // Let the dialog's folder model read the folder once, as it has when a user comes back to it.
  w.OpenDialog1->show();
  QTest::qWait(200);
  w.OpenDialog1->hide();

  bool popupShown = false;
  OnNextModal([&popupShown](QWidget* modal) {
    QLineEdit* edit = FileNameEdit(modal);
    QTest::keyClicks(edit, "alp");
    QTRY_VERIFY_WITH_TIMEOUT(edit->completer()->popup()->isVisible(), 3000);
    popupShown = true;
    QTest::keyClicks(edit, "ha");
    // The first Enter may go to the completion list; a user presses it again.
    for (int i = 0; i < 3 && modal->isVisible(); ++i) QTest::keyClick(edit, Qt::Key_Return);
  });
  w.LoadBIOS1->trigger();
  QVERIFY(popupShown);
  QCOMPARE(QString::fromStdString(w.Image().ImagePath()), f.Path("alpha.bin"));
  QVERIFY(VisiblePopups().isEmpty());
  // Nor does it come back when the folder's entries arrive late.
  QTest::qWait(300);
  QVERIFY(VisiblePopups().isEmpty());
}

void DialogTest::messageBoxStandsOnTheWholeWindow() {
  WindowFixture f;
  TForm1& w = f.Window();
  const QSize size = w.size();
  w.DialogSeam().showMessage = [&w](const QString& text, const QString& caption,
                                    QMessageBox::Icon icon, const QString& details) {
    w.ExecMessage(text, caption, icon, details);
  };
  QString text, caption;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QSize sizeSeen;
  bool windowShown = false;
  OnNextModal([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (box == nullptr) return;
    text = box->text();
    caption = box->windowTitle();
    icon = box->icon();
    sizeSeen = w.size();
    windowShown = w.isVisible();
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
  });
  w.LoadBios(f.PutImage("plain.bin", Bytes(4096, 0x11)));
  QCOMPARE(text, QStringLiteral("Unsupported BIOS file"));
  QCOMPARE(caption, QStringLiteral("Load BIOS"));
  QCOMPARE(icon, QMessageBox::Critical);
  QCOMPARE(sizeSeen, size);
  QVERIFY(windowShown);
  QVERIFY(w.PageControl->isVisible());
}

void DialogTest::whatCountsAsAChange() {
  WindowFixture f;
  f.PutSettings(kBlockId, BoardSettings());
  const QString path = f.PutImage("first.bin", BoardImage());
  TForm1& w = f.Window();
  w.LoadBios(path);
  QVERIFY(!w.ImageChanged());
  auto* edit = w.PageControl->findChild<QLineEdit*>();
  auto* list = w.PageControl->findChild<QComboBox*>();

  // A field left as it was and a choice taken back leave the bytes as loaded.
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), list);
  QVERIFY(!w.ImageChanged());
  QTest::keyClick(list, Qt::Key_Down);
  QVERIFY(w.ImageChanged());
  QTest::keyClick(list, Qt::Key_Up);
  QVERIFY(!w.ImageChanged());
  // Nothing changed: closing asks nothing.
  QVERIFY(w.close());
  QVERIFY(f.questions.empty());
  w.show();

  // A text typed but not yet stored counts: closing stores it and asks.
  edit->setFocus();
  QTest::keyClicks(edit, "x");
  QVERIFY(!w.close());
  QCOMPARE(f.questions.size(), 1u);
  QCOMPARE(f.questions[0].text, QStringLiteral("Save the changes to first.bin?"));
  QCOMPARE(f.questions[0].caption, QStringLiteral("Zarn Setup V0.03"));
  QVERIFY(w.ImageChanged());

  // Saved under another name, the loaded file still lacks the change; saved onto itself or with
  // Save BIOS, it has it.
  f.answers.push_back({true, f.Path("copy.bin")});
  w.SaveBIOSAs1->trigger();
  QVERIFY(w.ImageChanged());
  f.answers.push_back({true, path});
  w.SaveBIOSAs1->trigger();
  QVERIFY(!w.ImageChanged());
  QTest::keyClick(list, Qt::Key_Down);
  QVERIFY(w.ImageChanged());
  w.SaveBIOS1->trigger();
  QVERIFY(!w.ImageChanged());

  // An injection changes the image.
  f.answers.push_back({true, f.PutImage("chip.bin", Bytes(256, 7))});
  w.InjectEEProm1->trigger();
  QVERIFY(w.ImageChanged());
  QCOMPARE(f.questions.size(), 1u);
}

void DialogTest::unsavedChangesAreAskedAbout_data() {
  QTest::addColumn<bool>("closing");  // else Load BIOS
  QTest::addColumn<int>("answer");
  QTest::addColumn<bool>("saveFails");
  QTest::addColumn<bool>("goesOn");
  QTest::addColumn<bool>("saved");
  for (bool closing : {true, false}) {
    const char* command = closing ? "close" : "load";
    QTest::addRow("%s, save", command)
        << closing << int(QMessageBox::Save) << false << true << true;
    QTest::addRow("%s, discard", command)
        << closing << int(QMessageBox::Discard) << false << true << false;
    QTest::addRow("%s, cancel", command)
        << closing << int(QMessageBox::Cancel) << false << false << false;
    QTest::addRow("%s, save fails", command)
        << closing << int(QMessageBox::Save) << true << false << false;
  }
}

void DialogTest::unsavedChangesAreAskedAbout() {
  QFETCH(bool, closing);
  QFETCH(int, answer);
  QFETCH(bool, saveFails);
  QFETCH(bool, goesOn);
  QFETCH(bool, saved);
  WindowFixture f;
  f.PutSettings(kBlockId, BoardSettings());
  QDir(f.Folder()).mkdir(QStringLiteral("sub"));
  const Bytes image = BoardImage();
  const QString path = f.PutImage("sub/first.bin", image);
  const QString next = f.PutImage("next.bin", BlockImage());
  TForm1& w = f.Window();
  w.LoadBios(path);
  QTest::keyClick(w.PageControl->findChild<QComboBox*>(), Qt::Key_Down);
  QVERIFY(w.ImageChanged());
  // The loaded file's folder is gone: a save cannot be done. On Windows a folder that the window
  // watches goes only when the watch lets go of it, so there the file is read-only instead.
#ifdef _WIN32
  if (saveFails)
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadUser));
#else
  if (saveFails) QVERIFY(QDir(f.Path("sub")).removeRecursively());
#endif

  f.saveAnswers.push_back(static_cast<QMessageBox::StandardButton>(answer));
  f.answers.push_back({true, next});
  if (closing)
    QCOMPARE(w.close(), goesOn);
  else
    w.LoadBIOS1->trigger();

  QCOMPARE(f.questions.size(), 1u);
  QCOMPARE(f.questions[0].caption,
           closing ? QStringLiteral("Zarn Setup V0.03") : QStringLiteral("Load BIOS"));
  if (!closing) {
    // The open dialog comes only after the question, and only when the load goes on.
    QCOMPARE(f.dialogs.size(), goesOn ? 1u : 0u);
    QCOMPARE(QString::fromStdString(w.Image().ImagePath()), goesOn ? next : path);
  }
  QCOMPARE(w.isVisible(), !(closing && goesOn));
  if (saveFails) {
    QCOMPARE(f.messages.size(), 1u);
    QCOMPARE(f.messages[0].text, QStringLiteral("Could not save BIOS file"));
    QVERIFY(w.ImageChanged());
    return;
  }
  QVERIFY(f.messages.empty());
  Bytes expected = image;
  expected[kBlockAt + 0x120] = 2;
  FixChecksum(expected, kBlockAt);
  QCOMPARE(f.Read(path), saved ? expected : image);
}

void DialogTest::realQuestionOnClose() {
  WindowFixture f;
  f.PutSettings(kBlockId, BoardSettings());
  const Bytes image = BoardImage();
  const QString path = f.PutImage("first.bin", image);
  TForm1& w = f.Window();
  w.LoadBios(path);
  w.DialogSeam().askToSave = [&w](const QString& text, const QString& caption) {
    return w.ExecQuestion(text, caption);
  };
  QTest::keyClick(w.PageControl->findChild<QComboBox*>(), Qt::Key_Down);

  auto answerWith = [](QMessageBox::StandardButton button, QString* text) {
    OnNextModal([button, text](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      if (box == nullptr) return;
      *text = box->windowTitle() + QLatin1Char('|') + box->text() + QLatin1Char('|') +
              box->detailedText();
      QCOMPARE(box->icon(), QMessageBox::Question);
      QCOMPARE(box->standardButtons(),
               QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
      QCOMPARE(box->defaultButton(), box->button(QMessageBox::Save));
      QTest::mouseClick(box->button(button), Qt::LeftButton);
    });
  };
  QString seen;
  answerWith(QMessageBox::Cancel, &seen);
  QVERIFY(!w.close());
  // The details list what changed, as the list of changes does.
  QCOMPARE(w.ChangeLines().size(), 1);
  QCOMPARE(seen, QStringLiteral("Zarn Setup V0.03|Save the changes to first.bin?|") +
                     w.ChangeLines().constFirst());
  QVERIFY(w.isVisible());
  QCOMPARE(f.Read(path), image);

  // Escape is Cancel too.
  OnNextModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
  QVERIFY(!w.close());

  seen.clear();
  answerWith(QMessageBox::Save, &seen);
  QVERIFY(w.close());
  QVERIFY(!seen.isEmpty());
  Bytes expected = image;
  expected[kBlockAt + 0x120] = 2;
  FixChecksum(expected, kBlockAt);
  QCOMPARE(f.Read(path), expected);
}

#ifdef _WIN32
// A file another program holds open without sharing, or one marked read-only, is not saved: the
// window says why in Windows' words (or wine's shorter ones), the edits stay, nothing is left
// beside the file, and the save goes through once it can.
void DialogTest::aSaveWindowsRefusesKeepsTheEdits_data() {
  QTest::addColumn<bool>("held");
  QTest::addColumn<QStringList>("words");
  QTest::newRow("held open without sharing")
      << true
      << QStringList{QStringLiteral("The process cannot access the file because it is being "
                                    "used by another process"),
                     QStringLiteral("Sharing violation")};
  QTest::newRow("read-only") << false
                             << QStringList{QStringLiteral("Access is denied"),
                                            QStringLiteral("Access denied")};
}

void DialogTest::aSaveWindowsRefusesKeepsTheEdits() {
  QFETCH(bool, held);
  QFETCH(QStringList, words);
  WindowFixture f;
  f.PutSettings(kBlockId, BoardSettings());
  const Bytes image = BoardImage();
  const QString path = f.PutImage("first.bin", image);
  TForm1& w = f.Window();
  w.LoadBios(path);
  QTest::keyClick(w.PageControl->findChild<QComboBox*>(), Qt::Key_Down);
  QVERIFY(w.ImageChanged());

  const std::wstring wide = QDir::toNativeSeparators(path).toStdWString();
  HANDLE other = INVALID_HANDLE_VALUE;
  if (held) {
    other = ::CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    QVERIFY(other != INVALID_HANDLE_VALUE);
  } else {
    QVERIFY(::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
  }
  // A file written this moment may have changed unseen within its time's tick, and one held open
  // cannot be read to tell: the window then asks first. Told to go on, it tries and says why not.
  f.overwriteAnswers.push_back(true);
  w.SaveBIOS1->trigger();
  if (other != INVALID_HANDLE_VALUE) ::CloseHandle(other);
  ::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
  QCOMPARE(f.messages.size(), 1u);
  QCOMPARE(f.messages[0].text, QStringLiteral("Could not save BIOS file"));
  QVERIFY2(std::any_of(words.begin(), words.end(),
                       [&](const QString& said) { return f.messages[0].details.contains(said); }),
           qPrintable(f.messages[0].details));
  QVERIFY(w.ImageChanged());
  QCOMPARE(f.Read(path), image);
  QCOMPARE(QDir(f.Folder()).entryList({QStringLiteral(".zarn-*")}, QDir::Files | QDir::Hidden),
           QStringList());

  f.overwriteAnswers.clear();
  w.SaveBIOS1->trigger();
  QCOMPARE(f.messages.size(), 1u);
  QVERIFY(!w.ImageChanged());
  QVERIFY(f.Read(path) != image);
}
#endif

QTEST_MAIN(DialogTest)
#include "DialogTest.moc"
