// Typing in a text field, then a glance at a menu: every command that reads the image (a save,
// Save As, the list of changes, undo, closing, a load) takes the text the field shows, the real
// keys all the way; and the field left from the menu bar stores its text as any leaving does.
// SPDX-License-Identifier: MIT
#include <QAbstractItemView>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenuBar>
#include <QtTest>

#include "WindowFixture.h"
#include "app/ChangesPanel.h"
#include "app/FindBox.h"
#include "app/ProfileDialogs.h"
#include "app/StatusBar.h"

using namespace zarn::test;

namespace {

constexpr std::uint32_t kOwner = 0x100;  // 16-byte text
constexpr std::uint32_t kBoot = 0x140;   // fixed list

// One page: a text field and a list, each with its label.
Bytes Board() {
  SettingsBuilder s;
  s.Page("Main").Label(8, 8, "Owner").Text(100, 8, s.Field(kOwner, 16));
  s.Label(8, 40, "Boot").FixedList(100, 40, s.Field(kBoot, 4), {"Disk", "Net", "USB"});
  return s.Build();
}

Bytes Image() { return BlockImage(kBlockId, {{kOwner, TextBytes("Ann", 16)}, {kBoot, Number(0)}}); }

// The image with the owner and the boot choice given, its checksum fixed as a save writes it.
Bytes Saved(const std::string& owner, std::uint32_t boot = 0) {
  return BlockImage(kBlockId, {{kOwner, TextBytes(owner, 16)}, {kBoot, Number(boot)}});
}

void Press(const QKeySequence& keys) {
  QWidget* target = QApplication::focusWidget();
  QVERIFY(target != nullptr);
  QTest::keyClick(target, keys[0].key(), keys[0].keyboardModifiers());
}

struct Typed {
  WindowFixture f;
  QString path;
  TForm1* w = nullptr;
  QLineEdit* owner = nullptr;
  QComboBox* boot = nullptr;
  Typed() {
    f.PutSettings(kBlockId, Board());
    path = f.PutImage("board.bin", Image());
    w = &f.Window();
    w->LoadBios(path);
    const auto edits = w->PageControl->widget(0)->findChildren<QLineEdit*>();
    const auto lists = w->PageControl->widget(0)->findChildren<QComboBox*>();
    if (edits.size() == 1 && lists.size() == 1) {
      owner = edits.front();
      boot = lists.front();
    }
  }
  // "Ann" becomes "Ann Lee" by keys typed at the end of the field; nothing is stored yet.
  void TypeIntoOwner() {
    QTest::mouseClick(owner, Qt::LeftButton, {}, QPoint(5, 5));
    QTRY_COMPARE(QApplication::focusWidget(), owner);
    owner->end(false);
    QTest::keyClicks(owner, " Lee");
  }
  // Opens a menu as a person does, from the field, and closes it with one Escape: the keyboard
  // is then in the menu bar.
  void GlanceAtMenu(const QString& how) {
    QMenu* menu = how == "alt+f" || how == "f10" ? w->File1 : how == "alt+h" ? w->Help1 : w->Edit1;
    if (how == "f10")
      QTest::keyClick(owner, Qt::Key_F10);
    else if (how == "click on a menu title")
      QTest::mouseClick(w->MainMenu1, Qt::LeftButton, {},
                        w->MainMenu1->actionGeometry(menu->menuAction()).center());
    else
      QTest::keyClick(owner,
                      how == "alt+f"   ? Qt::Key_F
                      : how == "alt+h" ? Qt::Key_H
                                       : Qt::Key_E,
                      Qt::AltModifier);
    QTRY_VERIFY(menu->isVisible());
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!menu->isVisible());
    QCOMPARE(QApplication::focusWidget(), w->MainMenu1);
    QCOMPARE(owner->text(), QStringLiteral("Ann Lee"));
  }
};

}  // namespace

class TypingTest : public QObject {
  Q_OBJECT

 private slots:
  void everyReaderTakesTheTypingAfterAMenu_data();
  void everyReaderTakesTheTypingAfterAMenu();
  void undoAfterAMenuTakesBackTheTypingFirst();
  void leavingTheMenuBarForAnotherControlStoresTheField_data();
  void leavingTheMenuBarForAnotherControlStoresTheField();
  void backFromTheMenuBarTheFieldIsStillBeingEdited();
};

void TypingTest::everyReaderTakesTheTypingAfterAMenu_data() {
  QTest::addColumn<QString>("menu");
  QTest::addColumn<QString>("reader");
  for (const char* menu : {"alt+e", "alt+f", "alt+h", "f10", "click on a menu title"})
    for (const char* reader : {"save", "save as", "export", "changes", "close", "load"})
      QTest::addRow("%s, %s", menu, reader)
          << QString::fromLatin1(menu) << QString::fromLatin1(reader);
}

void TypingTest::everyReaderTakesTheTypingAfterAMenu() {
  QFETCH(QString, menu);
  QFETCH(QString, reader);
  Typed t;
  QVERIFY(t.owner && t.boot);
  t.TypeIntoOwner();
  t.GlanceAtMenu(menu);

  if (reader == "save") {
    Press(QKeySequence::Save);
    QCOMPARE(t.f.Read(t.path), Saved("Ann Lee"));
    QCOMPARE(t.w->Status().NoteText(),
             QStringLiteral("Saved to %1; the original is kept as %2")
                 .arg(QDir::toNativeSeparators(t.path), QFileInfo(t.path).fileName() + ".orig"));
    QVERIFY(!t.w->ImageChanged());
    QVERIFY(!t.w->Status().ModifiedShown());
    QVERIFY(!t.owner->isModified());
  } else if (reader == "save as") {
    t.f.answers.push_back({true, t.f.Path("copy.bin")});
    Press(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    QCOMPARE(t.f.dialogs.size(), std::size_t{1});
    QCOMPARE(t.f.Read(t.f.Path("copy.bin")), Saved("Ann Lee"));
  } else if (reader == "export") {
    // The command as the File menu gives it, the keyboard still in the menu bar.
    const QString profile = t.f.Path("board.toml");
    t.f.answers.push_back({true, profile});
    t.w->Profiles()->ExportSettings1->trigger();
    const Bytes text = t.f.Read(profile);
    QVERIFY(std::string(text.begin(), text.end()).find("\"Ann Lee\"") != std::string::npos);
    QVERIFY(t.w->ImageChanged());
  } else if (reader == "changes") {
    Press(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
    QVERIFY(t.w->Changes() != nullptr);
    QTRY_VERIFY(t.w->Changes()->isVisible());
    const QStringList lines = t.w->Changes()->Lines();
    QVERIFY2(lines.size() == 1 && lines.front().contains("Ann Lee"), qPrintable(lines.join('|')));
    QVERIFY(t.w->Status().ModifiedShown());
  } else if (reader == "close") {
    // Quit, and Cancel: the window stays, with the typing stored and shown as a change.
    Press(t.w->Quit1->shortcut());
    QCOMPARE(t.f.questions.size(), std::size_t{1});
    QVERIFY(t.w->isVisible());
    QVERIFY(t.w->ImageChanged());
    QVERIFY(t.w->Status().ModifiedShown());
  } else if (reader == "load") {
    // Save, then the other image: the typing is in the file left.
    const QString other = t.f.PutImage("other.bin", Image());
    t.f.saveAnswers.push_back(QMessageBox::Save);
    t.f.answers.push_back({true, other});
    Press(QKeySequence::Open);
    QCOMPARE(t.f.questions.size(), std::size_t{1});
    QCOMPARE(t.f.Read(t.path), Saved("Ann Lee"));
    QCOMPARE(QString::fromStdString(t.w->Image().ImagePath()), other);
  }
  QVERIFY2(t.f.messages.empty(),
           qPrintable(t.f.messages.empty() ? QString() : t.f.messages[0].text));
  // The field shows what the image holds (after a load, the new page's).
  if (reader != "load") QCOMPARE(t.owner->text(), QStringLiteral("Ann Lee"));
}

void TypingTest::undoAfterAMenuTakesBackTheTypingFirst() {
  for (const QString menu : {"alt+e", "f10"}) {
    Typed t;
    QVERIFY(t.owner && t.boot);
    // An earlier step: the boot list moved down by a key.
    t.boot->setFocus(Qt::TabFocusReason);
    QTest::keyClick(t.boot, Qt::Key_Down);
    QCOMPARE(t.boot->currentIndex(), 1);
    const QString listStep = t.w->Undo1->text();
    t.TypeIntoOwner();
    const QString typingStep = t.w->Undo1->text();
    QVERIFY(typingStep != listStep);
    t.GlanceAtMenu(menu);
    // Undo names the typing still, not the step before it.
    QCOMPARE(t.w->Undo1->text(), typingStep);

    Press(QKeySequence::Undo);
    QCOMPARE(t.owner->text(), QStringLiteral("Ann"));
    QCOMPARE(t.boot->currentIndex(), 1);
    QCOMPARE(t.w->Undo1->text(), listStep);
    Press(QKeySequence::Undo);
    QCOMPARE(t.boot->currentIndex(), 0);
    QVERIFY(!t.w->ImageChanged());
    // Redo gives the typing back as its own step.
    Press(QKeySequence(QKeySequence::Redo));
    Press(QKeySequence(QKeySequence::Redo));
    QCOMPARE(t.owner->text(), QStringLiteral("Ann Lee"));
    QCOMPARE(t.boot->currentIndex(), 1);
    Press(QKeySequence::Save);
    QCOMPARE(t.f.Read(t.path), Saved("Ann Lee", 1));
  }
}

// From the menu bar straight to another control, without the focus coming back to the field
// first: the field was left.
void TypingTest::leavingTheMenuBarForAnotherControlStoresTheField_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("click on the list") << "click on the list";
  QTest::newRow("find box") << "find box";
}

void TypingTest::leavingTheMenuBarForAnotherControlStoresTheField() {
  QFETCH(QString, how);
  Typed t;
  QVERIFY(t.owner && t.boot);
  t.TypeIntoOwner();
  t.GlanceAtMenu("f10");
  if (how == "click on the list") {
    QTest::mouseClick(t.boot, Qt::LeftButton, {}, QPoint(5, 5));
    QTRY_VERIFY(t.boot->view()->isVisible());
    t.boot->hidePopup();
    QTRY_COMPARE(QApplication::focusWidget(), t.boot);
  } else {
    Press(QKeySequence::Find);
    QTRY_VERIFY(t.w->Finder()->isVisible());
  }
  QVERIFY(t.w->ImageChanged());
  QVERIFY(!t.owner->isModified());
  QCOMPARE(t.w->ChangeLines().size(), 1);
  Press(QKeySequence::Save);
  QCOMPARE(t.f.Read(t.path), Saved("Ann Lee"));
}

// A second Escape gives the field its focus back: the typing goes on, and Tab stores it all as
// one step.
void TypingTest::backFromTheMenuBarTheFieldIsStillBeingEdited() {
  Typed t;
  QVERIFY(t.owner && t.boot);
  t.TypeIntoOwner();
  t.GlanceAtMenu("alt+e");
  QVERIFY(!t.w->ImageChanged());
  QTest::keyClick(t.w->MainMenu1, Qt::Key_Escape);
  QTRY_COMPARE(QApplication::focusWidget(), t.owner);
  QTest::keyClicks(t.owner, "-Smith");
  QTest::keyClick(t.owner, Qt::Key_Tab);
  QCOMPARE(t.w->History().Count(), 1);
  Press(QKeySequence::Save);
  QCOMPARE(t.f.Read(t.path), Saved("Ann Lee-Smith"));
}

QTEST_MAIN(TypingTest)
#include "TypingTest.moc"
