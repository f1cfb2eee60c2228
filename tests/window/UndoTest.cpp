// Undo and redo in the window with the real keys, over a chain of edits of every kind on the
// demo, whose boot device lists follow the device names; the list of changes against the file
// as loaded or saved, Revert and Revert All; and what a load or a save does to the history.
// SPDX-License-Identifier: MIT
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

#include "ShownMenus.h"
#include "WindowFixture.h"
#include "app/ChangesPanel.h"
#include "app/StatusBar.h"
#include "image/Fields.h"

using namespace zarn;
using namespace zarn::test;

namespace {

void Press(const QKeySequence& keys) {
  const QKeyCombination key = keys[0];
  QWidget* target = QApplication::focusWidget();
  QVERIFY(target != nullptr);
  QTest::keyClick(target, key.key(), key.keyboardModifiers());
}
void PressUndo() { Press(QKeySequence(QKeySequence::Undo)); }
void PressRedo() { Press(QKeySequence(QKeySequence::Redo)); }

// What the window holds and shows: the image's loaded bytes, and every control's items,
// selection and text.
struct Shown {
  Bytes bytes;
  QStringList controls;
  bool operator==(const Shown&) const = default;
};
Shown Snapshot(const TForm1& w) {
  Shown s;
  const ByteView loaded = w.Image().Loaded();
  s.bytes.assign(loaded.data(), loaded.data() + loaded.size());
  for (const PlannedControl& c : w.Plan().controls) {
    QWidget* control = w.ControlOf(c.record);
    if (auto* list = qobject_cast<QComboBox*>(control)) {
      QStringList items;
      for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
      s.controls << items.join(QLatin1Char('|')) + QStringLiteral(" @%1").arg(list->currentIndex());
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
      s.controls << edit->text();
    }
  }
  return s;
}
const char* Differs(const Shown& a, const Shown& b) {
  if (a.bytes != b.bytes) return "bytes differ";
  return a.controls == b.controls ? "same" : "controls differ";
}

}  // namespace

class UndoTest : public QObject {
  Q_OBJECT

 private:
  // The demo in a fresh program folder, loaded through "Load BIOS".
  QString LoadDemo(WindowFixture& f) {
    ImageBuffer image;
    if (!image.ReadImage(ZARN_DEMO_IMAGE) || !image.FindSetupBlock()) return {};
    f.PutSettings(image.BlockId(), ReadFile(ZARN_DEMO_SETTINGS));
    const QString path = f.PutImage(QStringLiteral("demo.bin"), ReadFile(ZARN_DEMO_IMAGE));
    f.answers.push_back({true, path});
    f.Window().LoadBIOS1Click();
    return path;
  }
  static QWidget* Control(const TForm1& w, const std::string& name) {
    const PagePlan& plan = w.Plan();
    for (std::size_t i = 0; i < plan.controls.size(); ++i)
      if (plan.controls[i].kind != ControlKind::kLabel && SettingName(plan, i) == name)
        return w.ControlOf(plan.controls[i].record);
    return nullptr;
  }
  static void Focus(TForm1& w, QWidget* control) {
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.PageControl->setCurrentWidget(control->parentWidget());
    control->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), control);
  }
  // Types a whole new text into a field and leaves it with Tab, which stores it.
  static void TypeAndLeave(TForm1& w, QLineEdit* edit, const QString& text) {
    Focus(w, edit);
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Tab);
  }

 private slots:
  void undoAndRedoWalkBackAndForthThroughEditsOfEveryKind() {
    WindowFixture f;
    LoadDemo(f);
    TForm1& w = f.Window();
    auto* mode = qobject_cast<QComboBox*>(Control(w, "Boot / Boot mode"));
    auto* device2 = qobject_cast<QLineEdit*>(Control(w, "Boot / Device 2 name"));
    auto* first = qobject_cast<QComboBox*>(Control(w, "Boot / First boot device"));
    auto* second = qobject_cast<QComboBox*>(Control(w, "Boot / Second boot device"));
    QVERIFY(mode && device2 && first && second);
    QVERIFY(!w.Undo1->isEnabled());
    QCOMPARE(w.Undo1->text(), QStringLiteral("Undo"));

    std::vector<Shown> states{Snapshot(w)};
    std::vector<QString> names;
    // A list choice.
    Focus(w, mode);
    QTest::keyClick(mode, Qt::Key_Up);
    states.push_back(Snapshot(w));
    names.push_back(QStringLiteral("Boot / Boot mode"));
    QCOMPARE(w.Undo1->text(), QStringLiteral("Undo Boot / Boot mode"));
    // A name that both device lists offer, stored when the field is left.
    TypeAndLeave(w, device2, QStringLiteral("Cable"));
    states.push_back(Snapshot(w));
    names.push_back(QStringLiteral("Boot / Device 2 name"));
    QCOMPARE(second->itemText(1), QStringLiteral("Cable"));
    // A choice in a list of names.
    Focus(w, first);
    QTest::keyClick(first, Qt::Key_Down);
    states.push_back(Snapshot(w));
    names.push_back(QStringLiteral("Boot / First boot device"));
    // An EEPROM injection.
    f.answers.push_back({true, f.PutImage(QStringLiteral("eeprom.bin"), Bytes(256, 0x3C))});
    w.InjectEEProm1Click();
    QVERIFY(f.messages.empty());
    states.push_back(Snapshot(w));
    names.push_back(QStringLiteral("Inject EEProm"));
    // A whole-image edit, as applying a profile makes: a name and a choice at once.
    w.ApplyImageEdit(QStringLiteral("Apply profile"), [&](ImageBuffer& image) {
      const auto at = static_cast<std::uint32_t>(image.SetupBlockOffset());
      std::memcpy(image.Bytes().data() + (at + 0x40), "Tape", 4);
      PutU32(image.Bytes().data() + (at + 0x20), 2);
    });
    states.push_back(Snapshot(w));
    names.push_back(QStringLiteral("Apply profile"));
    QCOMPARE(first->itemText(0), QStringLiteral("Tape disk"));
    QCOMPARE(mode->currentText(), QStringLiteral("UEFI, then legacy"));
    QCOMPARE(w.History().Count(), 5);
    for (std::size_t i = 1; i < states.size(); ++i) QVERIFY(!(states[i] == states[i - 1]));

    // Back to the load with Ctrl+Z, then forward again with the redo key, from a list: each
    // step gives the bytes and the screen as they were.
    Focus(w, second);
    for (std::size_t k = states.size() - 1; k > 0; --k) {
      QCOMPARE(w.Undo1->text(), QStringLiteral("Undo ") + names[k - 1]);
      PressUndo();
      QCOMPARE(Differs(Snapshot(w), states[k - 1]), "same");
    }
    QVERIFY(!w.Undo1->isEnabled());
    QVERIFY(!w.ImageChanged());
    for (std::size_t k = 1; k < states.size(); ++k) {
      QCOMPARE(w.Redo1->text(), QStringLiteral("Redo ") + names[k - 1]);
      PressRedo();
      QCOMPARE(Differs(Snapshot(w), states[k]), "same");
    }
    QVERIFY(!w.Redo1->isEnabled());
  }

  void ctrlZInAFieldTakesBackItsTypingFirst() {
    WindowFixture f;
    LoadDemo(f);
    TForm1& w = f.Window();
    auto* mode = qobject_cast<QComboBox*>(Control(w, "Boot / Boot mode"));
    auto* device1 = qobject_cast<QLineEdit*>(Control(w, "Boot / Device 1 name"));
    Focus(w, mode);
    QTest::keyClick(mode, Qt::Key_Up);
    const Shown chosen = Snapshot(w);
    Focus(w, device1);
    device1->end(false);
    QTest::keyClicks(device1, QStringLiteral("XY"));
    QCOMPARE(w.Undo1->text(), QStringLiteral("Undo Boot / Device 1 name"));
    QVERIFY(!w.Redo1->isEnabled());
    // The field's own undo: the typing goes, nothing reached the image.
    PressUndo();
    QCOMPARE(device1->text(), QStringLiteral("SATA disk"));
    QCOMPARE(Differs(Snapshot(w), chosen), "same");
    QCOMPARE(w.History().Count(), 1);
    // Nothing left to take back in the field: the window's history takes the list choice back.
    PressUndo();
    QCOMPARE(mode->currentText(), QStringLiteral("UEFI"));
    QVERIFY(!w.ImageChanged());
    PressRedo();
    QCOMPARE(Differs(Snapshot(w), chosen), "same");

    // The menu's Undo stores the typing first, then takes it back as one step.
    QTest::keyClicks(device1, QStringLiteral("Z"));
    w.Undo1->trigger();
    QCOMPARE(device1->text(), QStringLiteral("SATA disk"));
    QCOMPARE(Differs(Snapshot(w), chosen), "same");
    QCOMPARE(w.Redo1->text(), QStringLiteral("Redo Boot / Device 1 name"));
    w.Redo1->trigger();
    QCOMPARE(device1->text(), QStringLiteral("SATA diskZ"));
  }

  void aFieldsOwnUndoHoldsOnlyTheTypingSinceItTookTheFocus() {
    WindowFixture f;
    LoadDemo(f);
    TForm1& w = f.Window();
    auto* quiet = qobject_cast<QComboBox*>(Control(w, "Main / Quiet boot"));
    auto* tag = qobject_cast<QLineEdit*>(Control(w, "Main / Asset tag"));
    QVERIFY(quiet && tag);
    Focus(w, quiet);
    QTest::keyClick(quiet, Qt::Key_Up);
    const QString quietBefore = QStringLiteral("On"), quietAfter = quiet->currentText();
    QVERIFY(quietAfter != quietBefore);
    TypeAndLeave(w, tag, QStringLiteral("A1"));
    TypeAndLeave(w, tag, QStringLiteral("A2"));
    Focus(w, tag);
    // Each Ctrl+Z takes one step back, the field's typing first, then the window's history:
    // never the typing of an earlier visit, which is in that history already.
    QTest::keyClicks(tag, QStringLiteral("3"));
    const QStringList tags = {QStringLiteral("A2"), QStringLiteral("A1"),
                              QStringLiteral("DB1-0042"), QStringLiteral("DB1-0042")};
    const QStringList quiets = {quietAfter, quietAfter, quietAfter, quietBefore};
    for (int k = 0; k < tags.size(); ++k) {
      PressUndo();
      QCOMPARE(tag->text(), tags[k]);
      QCOMPARE(quiet->currentText(), quiets[k]);
    }
    QVERIFY(!w.ImageChanged());
  }

  // A part of the window that writes through the document alone (as Apply Settings does) needs
  // to tell nobody: its step is shown, named in the Edit menu and taken back like any other.
  void aStepMadeOnTheDocumentIsShownAndUndoneAsAnyOther() {
    WindowFixture f;
    LoadDemo(f);
    TForm1& w = f.Window();
    auto* mode = qobject_cast<QComboBox*>(Control(w, "Boot / Boot mode"));
    QVERIFY(mode);
    const int loaded = mode->currentIndex();
    std::size_t control = 0;
    while (w.ControlOf(w.Plan().controls[control].record) != mode) ++control;
    QVERIFY(w.Doc().StoreChoice(control, loaded == 0 ? 1 : 0, "Boot / Boot mode"));
    QCOMPARE(mode->currentIndex(), loaded == 0 ? 1 : 0);
    QCOMPARE(w.Undo1->text(), QStringLiteral("Undo Boot / Boot mode"));
    QVERIFY(w.Status().ModifiedShown());
    w.Undo1->trigger();
    QCOMPARE(mode->currentIndex(), loaded);
    QVERIFY(!w.ImageChanged() && !w.Status().ModifiedShown());
    QCOMPARE(w.Redo1->text(), QStringLiteral("Redo Boot / Boot mode"));
  }

  void undoBackToTheSavedStateLeavesNothingToAskAndALoadClearsTheHistory() {
    WindowFixture f;
    const QString path = LoadDemo(f);
    TForm1& w = f.Window();
    auto* mode = qobject_cast<QComboBox*>(Control(w, "Boot / Boot mode"));
    Focus(w, mode);
    QTest::keyClick(mode, Qt::Key_Up);
    QVERIFY(w.ImageChanged());
    PressUndo();
    QVERIFY(!w.ImageChanged());
    QVERIFY(w.close());
    QVERIFY(f.questions.empty());
    w.show();
    Focus(w, mode);

    // Saved after an edit: undoing past the save makes the image changed, and the question
    // lists what changed.
    QTest::keyClick(mode, Qt::Key_Up);
    w.SaveBIOS1Click();
    QVERIFY(!w.ImageChanged());
    QVERIFY(w.ChangeLines().isEmpty());
    PressUndo();
    QVERIFY(w.ImageChanged());
    QCOMPARE(w.ChangeLines(), QStringList{QStringLiteral("Boot / Boot mode: Legacy \u2192 UEFI")});
    PressRedo();
    QVERIFY(!w.ImageChanged());

    // Saved under another name and then undone: the loaded file has the edit, so no question.
    PressUndo();
    f.answers.push_back({true, f.Path(QStringLiteral("copy.bin"))});
    w.SaveBIOSAs1Click();
    PressRedo();
    QVERIFY(!w.ImageChanged());

    // A load clears the history, and so does a failed load that drops the pages.
    PressUndo();
    f.saveAnswers.push_back(QMessageBox::Discard);
    f.answers.push_back({true, path});
    w.LoadBIOS1Click();
    QCOMPARE(w.History().Count(), 0);
    QVERIFY(!w.Undo1->isEnabled() && !w.Redo1->isEnabled());
    QTest::keyClick(qobject_cast<QComboBox*>(Control(w, "Boot / Boot mode")), Qt::Key_Down);
    QCOMPARE(w.History().Count(), 1);
    f.saveAnswers.push_back(QMessageBox::Discard);
    f.answers.push_back({true, f.PutImage(QStringLiteral("junk.bin"), Bytes(4096, 0))});
    w.LoadBIOS1Click();
    QCOMPARE(w.History().Count(), 0);
  }

  void theListOfChangesFollowsEditsShowsAChangeAndRevertsIt() {
    WindowFixture f;
    LoadDemo(f);
    TForm1& w = f.Window();
    auto* mode = qobject_cast<QComboBox*>(Control(w, "Boot / Boot mode"));
    auto* device2 = qobject_cast<QLineEdit*>(Control(w, "Boot / Device 2 name"));
    const Shown loaded = Snapshot(w);
    Focus(w, mode);
    Press(w.Changes1->shortcut());
    ChangesPanel* panel = w.Changes();
    QVERIFY(panel != nullptr && panel->isVisible());
    QVERIFY(panel->Lines().isEmpty());
    QVERIFY(!panel->RevertAllButton()->isEnabled());

    Focus(w, mode);
    QTest::keyClick(mode, Qt::Key_Up);
    TypeAndLeave(w, device2, QStringLiteral("Cable"));
    const Shown edited = Snapshot(w);
    QCOMPARE(panel->Lines(),
             (QStringList{QStringLiteral("Boot / Boot mode: UEFI \u2192 Legacy"),
                          QStringLiteral("Boot / Device 2 name: USB stick \u2192 Cable"),
                          QStringLiteral("Boot / Second boot device: USB stick \u2192 Cable")}));
    // Enter on a change shows its control, focused.
    w.PageControl->setCurrentIndex(0);
    panel->activateWindow();
    panel->List()->setFocus();
    panel->List()->setCurrentRow(1);
    QTest::keyClick(panel->List(), Qt::Key_Return);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(device2));
    QCOMPARE(w.PageControl->currentWidget(), device2->parentWidget());

    // Revert the name alone: one step, undone as one.
    panel->List()->setCurrentRow(1, QItemSelectionModel::ClearAndSelect);
    QTest::mouseClick(panel->RevertButton(), Qt::LeftButton);
    QCOMPARE(panel->Lines(), QStringList{QStringLiteral("Boot / Boot mode: UEFI \u2192 Legacy")});
    QCOMPARE(device2->text(), QStringLiteral("USB stick"));
    QCOMPARE(w.Undo1->text(), QStringLiteral("Undo Revert Boot / Device 2 name"));
    w.Undo1->trigger();
    QCOMPARE(Differs(Snapshot(w), edited), "same");
    QCOMPARE(panel->Lines().size(), 3);
    // Revert All: the image as loaded, the history kept.
    QTest::mouseClick(panel->RevertAllButton(), Qt::LeftButton);
    QCOMPARE(Differs(Snapshot(w), loaded), "same");
    QVERIFY(panel->Lines().isEmpty());
    QVERIFY(!w.ImageChanged());
    QCOMPARE(w.History().Count(), 3);
    w.Undo1->trigger();
    QCOMPARE(Differs(Snapshot(w), edited), "same");
  }

  // A change too long for the panel's width goes on over more lines: no line is cut short and
  // nothing lies off to the right, before and after a Revert.
  void theListOfChangesWrapsALongChange() {
    WindowFixture f;
    LoadDemo(f);
    TForm1& w = f.Window();
    TypeAndLeave(w, qobject_cast<QLineEdit*>(Control(w, "Main / Asset tag")), QStringLiteral("X"));
    TypeAndLeave(w, qobject_cast<QLineEdit*>(Control(w, "Main / Owner name")),
                 QStringLiteral("Workshop bench number three, by"));
    w.Changes1->trigger();
    ChangesPanel* panel = w.Changes();
    QListWidget* list = panel->List();
    auto whole = [list](int row) {
      QCoreApplication::processEvents();
      const QRect shown = list->visualItemRect(list->item(row));
      const QRect needed = list->fontMetrics().boundingRect(
          QRect(0, 0, shown.width(), 1 << 16), Qt::TextWordWrap, list->item(row)->text());
      return shown.right() <= list->viewport()->rect().right() &&
             shown.height() >= needed.height() && needed.width() <= shown.width();
    };
    const int line = list->fontMetrics().height();
    QCOMPARE(panel->Lines().size(), 2);
    QVERIFY(panel->Lines()[0].startsWith(QStringLiteral("Main / Owner name")));
    QVERIFY2(list->visualItemRect(list->item(0)).height() >= 2 * line, "the long line wraps");
    QVERIFY(whole(0) && whole(1));
    QCOMPARE(list->horizontalScrollBar()->maximum(), 0);

    list->setCurrentRow(1, QItemSelectionModel::ClearAndSelect);
    QTest::mouseClick(panel->RevertButton(), Qt::LeftButton);
    QCOMPARE(panel->Lines().size(), 1);
    QVERIFY(whole(0));
    QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
  }

  // The panel is 380 wide, 240 at the least, 8 from the window; the window's frame is 620 wide.
  void theChangesPanelGoesBesideTheWindowOrNarrowsToStayBesideIt() {
    struct Case {
      const char* what;
      QRect room;
      int windowLeft;
      int x, width;
    } cases[] = {
        {"room on the right", QRect(0, 0, 1920, 1080), 650, 1278, 380},
        {"room on the left only", QRect(0, 0, 1920, 1080), 1300, 912, 380},
        // 1280 wide, the window in the middle: 322 on either side, narrowed on the right.
        {"no full room on either side", QRect(0, 0, 1280, 1024), 330, 958, 322},
        {"more room on the left", QRect(0, 0, 1280, 1024), 350, 0, 342},
        {"a second screen to the right", QRect(1920, 0, 1280, 1024), 2250, 2878, 322},
        // 1024 wide: 194 on either side is too narrow, so over the window's right end.
        {"too little room beside", QRect(0, 0, 1024, 768), 202, 644, 380},
        {"a screen narrower than the panel", QRect(0, 0, 300, 200), 0, 0, 300},
        {"no screen known", QRect(), 100, 728, 380},
    };
    for (const Case& c : cases) {
      const PanelSpot spot = PlacePanel(QRect(c.windowLeft, 40, 620, 400), c.room, 380, 240, 8);
      QVERIFY2(
          spot.x == c.x && spot.width == c.width,
          qPrintable(QStringLiteral("%1: %2 wide at %3").arg(c.what).arg(spot.width).arg(spot.x)));
      if (c.room.isEmpty()) continue;
      QVERIFY2(spot.x >= c.room.left() && spot.x + spot.width <= c.room.right() + 1, c.what);
    }
  }

  // Opened again, the panel keeps the width it was given; where it goes follows the window.
  void theChangesPanelOpensAgainWithTheWidthItWasGiven() {
    WindowFixture f;
    LoadDemo(f);
    TForm1& w = f.Window();
    w.Changes1->trigger();
    ChangesPanel* panel = w.Changes();
    QVERIFY(panel != nullptr && panel->isVisible());
    QCOMPARE(panel->width(), 380);
    panel->resize(450, panel->height());
    panel->close();
    w.Changes1->trigger();
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->width(), 450);
  }

  // Wherever it goes, the panel holds its choice of comparison and its buttons whole, and stays
  // on the screen, also where they need more than its usual width (a translation's longer
  // words, a larger font).
  void theChangesPanelIsNeverNarrowerThanWhatItHoldsNorOffTheScreen() {
    const QFont usual = QApplication::font();
    QFont large = usual;
    large.setPointSizeF(usual.pointSizeF() * 2);
    QApplication::setFont(large);
    const auto restore = qScopeGuard([&usual] { QApplication::setFont(usual); });
    WindowFixture f;
    LoadDemo(f);
    TForm1& w = f.Window();
    // At the screen's left end: the panel goes to the window's right, over it where it must.
    const QRect room = w.screen()->availableGeometry();
    w.move(room.topLeft());
    QTRY_COMPARE(w.frameGeometry().left(), room.left());
    w.Changes1->trigger();
    ChangesPanel* panel = w.Changes();
    QVERIFY(panel != nullptr && panel->isVisible());
    const int needs = panel->minimumSizeHint().width();
    QVERIFY2(needs > 380, qPrintable(QString::number(needs)));
    QVERIFY2(panel->width() >= needs && panel->x() >= room.left() &&
                 panel->x() + panel->width() <= room.right() + 1,
             qPrintable(QStringLiteral("%1 wide at %2").arg(panel->width()).arg(panel->x())));
    // At the screen's right end, grown by what it holds (longer texts, here a larger font),
    // it moves back onto the screen.
    panel->move(room.right() + 1 - panel->frameGeometry().width(), panel->y());
    QTRY_COMPARE(panel->frameGeometry().right(), room.right());
    QFont larger = large;
    larger.setPointSizeF(large.pointSizeF() * 1.25);
    panel->setFont(larger);
    QTRY_VERIFY(panel->width() > needs);
    QTRY_VERIFY2(panel->frameGeometry().right() <= room.right() &&
                     panel->frameGeometry().left() >= room.left(),
                 qPrintable(QStringLiteral("%1 wide at %2").arg(panel->width()).arg(panel->x())));
  }

  void theEditMenuSitsBetweenFileAndEeprom() {
    WindowFixture f;
    TForm1& w = f.Window();
    const QStringList menus = ShownMenus(*w.MainMenu1);
    QCOMPARE(menus, (QStringList{QStringLiteral("File"), QStringLiteral("Edit"),
                                 QStringLiteral("EEProm"), QStringLiteral("Help")}));
    QStringList items;
    for (QAction* a : w.Edit1->actions())
      if (!a->isSeparator()) items << a->text() + QLatin1Char('\t') + a->shortcut().toString();
    QCOMPARE(items,
             (QStringList{QStringLiteral("Undo\tCtrl+Z"),
                          QStringLiteral("Redo\t") + QKeySequence(QKeySequence::Redo).toString(),
                          QStringLiteral("Find\u2026\tCtrl+F"),
                          QStringLiteral("Changes\u2026\tCtrl+Shift+D"),
                          QStringLiteral("Reset to &Defaults\t")}));
  }
};

QTEST_MAIN(UndoTest)
#include "UndoTest.moc"
