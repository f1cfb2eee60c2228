// The keys a person presses on the pages, sent as real key events: switching pages from any
// control, a label's marked letter, the menus' letters, undo and redo of a change on another
// page, a full text field, and what the empty window says.
// SPDX-License-Identifier: MIT
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QStatusBar>
#include <QtTest>

#include "WindowFixture.h"
#include "app/FindBox.h"
#include "app/PageBuilder.h"
#include "app/PageTabs.h"
#include "app/StatusBar.h"

using namespace zarn;
using namespace zarn::test;

namespace {

// Bytes of the small board's setup block.
constexpr std::uint32_t kNameAt = 0x40, kTagAt = 0x60, kQuietAt = 0x20, kFanAt = 0x24,
                        kDelayAt = 0x28;

// Two pages. Main: "&Owner name" (a text of 15 characters), "Asset tag" (5), "&Quiet boot"
// (Off/On), "Boot &delay" (a list); Power: "Fan m&ode" and "Wake &on LAN", two lists whose "o"
// is also Owner name's, and "&Fan curve", whose "f" is the File menu's.
Bytes SmallBoard() {
  SettingsBuilder s;
  const std::uint32_t name = s.Field(kNameAt, 16), tag = s.Field(kTagAt, 6),
                      quiet = s.Field(kQuietAt, 4), fan = s.Field(kFanAt, 4),
                      delay = s.Field(kDelayAt, 4), wake = s.Field(0x2C, 4);
  s.Title("Small board").Page("Main").Origin(20, 20);
  s.Label(0, 4, "&Owner name").Text(160, 0, name).Shift(0, 30);
  s.Label(0, 4, "Asset tag").Text(160, 0, tag).Shift(0, 30);
  s.Label(0, 4, "&Quiet boot").FixedList(160, 0, quiet, {"Off", "On"}).Shift(0, 30);
  s.Label(0, 4, "Boot &delay").FixedList(160, 0, delay, {"None", "One", "Two"});
  s.Page("Power").Origin(20, 20);
  s.Label(0, 4, "Fan m&ode").FixedList(160, 0, fan, {"Silent", "Standard", "Full speed"});
  s.Shift(0, 30).Label(0, 4, "Wake &on LAN").FixedList(160, 0, wake, {"Off", "On"});
  s.Shift(0, 30).Label(0, 4, "&Fan curve").FixedList(160, 0, s.Field(0x30, 4), {"Flat", "Steep"});
  return s.Build();
}

Bytes SmallImage() {
  return BlockImage(kBlockId, {{kNameAt, TextBytes("Bench", 16)},
                               {kTagAt, TextBytes("A1", 6)},
                               {kQuietAt, Number(1)},
                               {kFanAt, Number(1)},
                               {kDelayAt, Number(0)}});
}

struct Board {
  WindowFixture f;
  TForm1* w = nullptr;
  QString path;
  Board() {
    f.PutSettings(kBlockId, SmallBoard());
    path = f.PutImage(QStringLiteral("small.bin"), SmallImage());
    w = &f.Window();
    w->LoadBios(path);
  }
  // The control named "Page / Label".
  template <typename T>
  T* Control(const std::string& name) const {
    const PagePlan& plan = w->Plan();
    for (std::size_t i = 0; i < plan.controls.size(); ++i)
      if (plan.controls[i].kind != ControlKind::kLabel && SettingName(plan, i) == name)
        return qobject_cast<T*>(w->ControlOf(plan.controls[i].record));
    return nullptr;
  }
  std::uint32_t NumberAt(std::uint32_t at) const {
    const auto* b = w->Image().Data() + kBlockAt + at;
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
  }
  QString TextAt(std::uint32_t at) const {
    return QString::fromLatin1(reinterpret_cast<const char*>(w->Image().Data() + kBlockAt + at));
  }
  // Focuses control as a click would, on its page.
  void Focus(QWidget* control) const {
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    w->PageControl->setCurrentWidget(PageOf(control));
    control->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
  }
  void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
    QWidget* target = QApplication::focusWidget();
    QVERIFY(target != nullptr);
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
  }
};

}  // namespace

class KeysTest : public QObject {
  Q_OBJECT

 private slots:
  // Ctrl+Page Down / Up go to the next or previous page from every kind of control, and no
  // list takes them for a choice.
  void pageKeysSwitchPagesFromAnyControl_data() {
    QTest::addColumn<QString>("focused");
    QTest::newRow("list") << "Main / Quiet boot";
    QTest::newRow("last list of the page") << "Main / Boot delay";
    QTest::newRow("text field") << "Main / Owner name";
  }
  void pageKeysSwitchPagesFromAnyControl() {
    QFETCH(QString, focused);
    Board b;
    QWidget* control = b.Control<QWidget>(focused.toStdString());
    QVERIFY(control != nullptr);
    b.Focus(control);
    const Bytes before(b.w->Image().Data(), b.w->Image().Data() + kImageSize);

    b.Press(Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(b.w->PageControl->currentIndex(), 1);
    // The keyboard went along to the new page.
    QCOMPARE(PageOf(QApplication::focusWidget()), b.w->PageControl->widget(1));
    b.Press(Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(b.w->PageControl->currentIndex(), 0);
    b.Press(Qt::Key_PageUp, Qt::ControlModifier);  // past the first: round to the last
    QCOMPARE(b.w->PageControl->currentIndex(), 1);

    // Ctrl+Tab and Ctrl+Shift+Tab do the same.
    b.Focus(control);
    b.Press(Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(b.w->PageControl->currentIndex(), 1);
    b.Focus(control);
    b.Press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(b.w->PageControl->currentIndex(), 1);

    QCOMPARE(Bytes(b.w->Image().Data(), b.w->Image().Data() + kImageSize), before);
    QCOMPARE(b.Control<QComboBox>("Main / Quiet boot")->currentText(), QStringLiteral("On"));
    QCOMPARE(b.Control<QComboBox>("Main / Boot delay")->currentText(), QStringLiteral("None"));
    QCOMPARE(b.Control<QLineEdit>("Main / Owner name")->text(), QStringLiteral("Bench"));
    QCOMPARE(b.w->History().Count(), 0);
  }

  // Plain Page Down is still the list's own key.
  void pageDownWithoutCtrlStaysTheListsKey() {
    Board b;
    auto* delay = b.Control<QComboBox>("Main / Boot delay");
    b.Focus(delay);
    b.Press(Qt::Key_PageDown);
    QCOMPARE(b.w->PageControl->currentIndex(), 0);
    QCOMPARE(delay->currentText(), QStringLiteral("One"));
    QCOMPARE(b.NumberAt(kDelayAt), 1u);
  }

  // A label's marked letter gives the focus to the control the label names, on the page shown,
  // from a text field or a list; nothing is typed or chosen on the way.
  void markedLetterFocusesTheLabelsControl_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("to");
    QTest::newRow("Alt+O from a text field")
        << "Main / Asset tag" << int(Qt::Key_O) << "Main / Owner name";
    QTest::newRow("Alt+O from a list")
        << "Main / Quiet boot" << int(Qt::Key_O) << "Main / Owner name";
    QTest::newRow("Alt+Q to a list")
        << "Main / Owner name" << int(Qt::Key_Q) << "Main / Quiet boot";
    QTest::newRow("a mark inside the caption")
        << "Main / Asset tag" << int(Qt::Key_D) << "Main / Boot delay";
    QTest::newRow("the same letter on another page")
        << "Power / Fan mode" << int(Qt::Key_O) << "Power / Wake on LAN";
    QTest::newRow("two labels of one letter take turns")
        << "Power / Wake on LAN" << int(Qt::Key_O) << "Power / Fan mode";
  }
  void markedLetterFocusesTheLabelsControl() {
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(QString, to);
    Board b;
    b.Focus(b.Control<QWidget>(from.toStdString()));
    b.Press(key, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), b.Control<QWidget>(to.toStdString()));
    QCOMPARE(b.TextAt(kTagAt), QStringLiteral("A1"));
    QCOMPARE(b.Control<QLineEdit>("Main / Asset tag")->text(), QStringLiteral("A1"));
    QCOMPARE(b.Control<QComboBox>("Main / Quiet boot")->currentText(), QStringLiteral("On"));
    QCOMPARE(b.NumberAt(kQuietAt), 1u);
    QCOMPARE(b.w->History().Count(), 0);
  }

  // Entered by its letter, a text field selects its text, as with Tab: typing replaces it.
  void markedLetterSelectsTheFieldsText() {
    Board b;
    b.Focus(b.Control<QWidget>("Main / Quiet boot"));
    b.Press(Qt::Key_O, Qt::AltModifier);
    auto* owner = b.Control<QLineEdit>("Main / Owner name");
    QCOMPARE(owner->selectedText(), QStringLiteral("Bench"));
  }

  // An Alt+letter that no caption on the shown page marks types nothing and changes nothing,
  // whichever control has the focus (F is the File menu's, so it is no label's here).
  void unmarkedAltLetterChangesNothing_data() {
    QTest::addColumn<QString>("focused");
    QTest::addColumn<int>("key");
    QTest::newRow("text field, no mark anywhere") << "Main / Asset tag" << int(Qt::Key_Z);
    QTest::newRow("list, no mark anywhere") << "Main / Quiet boot" << int(Qt::Key_Z);
    // T of "Two" would choose it by the list's own search.
    QTest::newRow("list, a letter its items begin with") << "Main / Boot delay" << int(Qt::Key_T);
    QTest::newRow("a letter marked on another page only") << "Power / Fan mode" << int(Qt::Key_Q);
  }
  void unmarkedAltLetterChangesNothing() {
    QFETCH(QString, focused);
    QFETCH(int, key);
    Board b;
    QWidget* control = b.Control<QWidget>(focused.toStdString());
    b.Focus(control);
    const int page = b.w->PageControl->currentIndex();
    const Bytes before(b.w->Image().Data(), b.w->Image().Data() + kImageSize);
    b.Press(key, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), control);
    QCOMPARE(b.w->PageControl->currentIndex(), page);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
      QCOMPARE(edit->text(), QStringLiteral("A1"));
      QVERIFY(!edit->isModified());
    }
    QCOMPARE(b.Control<QComboBox>("Main / Quiet boot")->currentText(), QStringLiteral("On"));
    QCOMPARE(b.Control<QComboBox>("Main / Boot delay")->currentText(), QStringLiteral("None"));
    QCOMPARE(b.Control<QComboBox>("Power / Fan mode")->currentText(), QStringLiteral("Standard"));
    b.Focus(b.Control<QWidget>("Main / Owner name"));  // leaving stores whatever was typed
    QCOMPARE(Bytes(b.w->Image().Data(), b.w->Image().Data() + kImageSize), before);
  }

  // The menus have their letters; their names, read aloud and drawn, have no "&".
  void menusHaveMarkedLetters() {
    Board b;
    QStringList marked;
    for (QAction* menu : b.w->MainMenu1->actions())
      marked << QKeySequence::mnemonic(menu->text()).toString(QKeySequence::PortableText);
    QCOMPARE(marked, (QStringList{"Alt+F", "Alt+E", "Alt+P", "Alt+H"}));

    b.Focus(b.Control<QWidget>("Main / Asset tag"));
    b.Press(Qt::Key_F, Qt::AltModifier);
    QTRY_VERIFY(b.w->File1->isVisible());
    QTest::keyClick(b.w->File1, Qt::Key_Escape);
    QTRY_VERIFY(!b.w->File1->isVisible());
    QCOMPARE(b.Control<QLineEdit>("Main / Asset tag")->text(), QStringLiteral("A1"));
    // A label on the page shown that marks a menu's letter leaves the letter to the menu: the
    // two would otherwise take turns at each press.
    QWidget* fan = b.Control<QWidget>("Power / Fan mode");
    b.Focus(fan);
    for (int press = 0; press < 2; ++press) {
      QTest::keyClick(fan, Qt::Key_F, Qt::AltModifier);
      QTRY_VERIFY(b.w->File1->isVisible());
      QTest::keyClick(b.w->File1, Qt::Key_Escape);
      QTRY_VERIFY(!b.w->File1->isVisible());
      // Escape again leaves the menu bar, and the keyboard is back where it was.
      QTest::keyClick(b.w->MainMenu1, Qt::Key_Escape);
      QTRY_COMPARE(b.w->focusWidget(), fan);
    }
  }

  // Ctrl+Y redoes, as the README says, wherever the desktop's own redo key is another.
  void ctrlYRedoes() {
    Board b;
    auto* quiet = b.Control<QComboBox>("Main / Quiet boot");
    b.Focus(quiet);
    b.Press(Qt::Key_Up);  // On -> Off
    QCOMPARE(b.NumberAt(kQuietAt), 0u);
    b.Press(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(b.NumberAt(kQuietAt), 1u);
    b.Press(Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(b.NumberAt(kQuietAt), 0u);
    QCOMPARE(quiet->currentText(), QStringLiteral("Off"));
  }

  // Undo and redo of a change made on another page show that page, give its control the focus
  // and frame it, as the find box does.
  void undoOfAChangeElsewhereShowsIt() {
    Board b;
    auto* fan = b.Control<QComboBox>("Power / Fan mode");
    b.Focus(fan);
    b.Press(Qt::Key_Down);  // Standard -> Full speed
    QCOMPARE(b.NumberAt(kFanAt), 2u);
    b.Focus(b.Control<QWidget>("Main / Quiet boot"));
    QCOMPARE(b.w->PageControl->currentIndex(), 0);

    b.Press(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(b.NumberAt(kFanAt), 1u);
    QCOMPARE(b.w->PageControl->currentIndex(), 1);
    QCOMPARE(QApplication::focusWidget(), fan);
    auto* mark = b.w->PageControl->widget(1)->findChild<QWidget*>(QStringLiteral("FindMark"));
    QVERIFY(mark != nullptr && mark->isVisible());
    QVERIFY(mark->geometry().contains(fan->geometry()));

    b.Focus(b.Control<QWidget>("Main / Quiet boot"));
    b.Press(Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(b.NumberAt(kFanAt), 2u);
    QCOMPARE(b.w->PageControl->currentIndex(), 1);
    QCOMPARE(QApplication::focusWidget(), fan);
  }

  // Undo of a change on the page shown keeps the focus where it is and frames the control.
  void undoOnThePageShownKeepsTheFocus() {
    Board b;
    auto* quiet = b.Control<QComboBox>("Main / Quiet boot");
    b.Focus(quiet);
    b.Press(Qt::Key_Up);
    auto* delay = b.Control<QComboBox>("Main / Boot delay");
    b.Focus(delay);
    b.Press(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(b.NumberAt(kQuietAt), 1u);
    QCOMPARE(QApplication::focusWidget(), delay);
    auto* mark = b.w->PageControl->widget(0)->findChild<QWidget*>(QStringLiteral("FindMark"));
    QVERIFY(mark != nullptr && mark->geometry().contains(quiet->geometry()));
  }

  // A character typed into a full field is refused, one keystroke at a time, and the status
  // bar says how much the field holds; the stored text is what was shown.
  void fullFieldRefusesTypingAndSaysWhy() {
    Board b;
    auto* tag = b.Control<QLineEdit>("Main / Asset tag");
    b.Focus(tag);
    tag->selectAll();
    QTest::keyClicks(tag, QStringLiteral("ABCDE"));
    QCOMPARE(tag->text(), QStringLiteral("ABCDE"));
    QVERIFY(b.w->Status().NoteText().isEmpty() ||
            !b.w->Status().NoteText().contains(QStringLiteral("at most")));
    QTest::keyClick(tag, Qt::Key_F);
    QCOMPARE(tag->text(), QStringLiteral("ABCDE"));
    QCOMPARE(b.w->Status().NoteText(),
             QStringLiteral("Main / Asset tag holds at most 5 characters"));
    // With a character selected there is room for one.
    tag->setSelection(4, 1);
    QTest::keyClick(tag, Qt::Key_X);
    QCOMPARE(tag->text(), QStringLiteral("ABCDx"));
    b.Focus(b.Control<QWidget>("Main / Quiet boot"));
    QCOMPARE(b.TextAt(kTagAt), QStringLiteral("ABCDx"));
  }

  // A paste longer than the room left is cut, and said so.
  void pasteThatDoesNotFitIsSaid() {
    Board b;
    auto* owner = b.Control<QLineEdit>("Main / Owner name");
    b.Focus(owner);
    owner->end(false);
    QGuiApplication::clipboard()->setText(QStringLiteral(" number three, by the door"));
    QTest::keyClick(owner, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(owner->text(), QStringLiteral("Bench number th"));
    QCOMPARE(b.w->Status().NoteText(),
             QStringLiteral("Main / Owner name holds at most 15 characters"));
  }

  // The empty window says what to do in its page area, and no page is added for it.
  void emptyWindowSaysWhatToDo() {
    WindowFixture f;
    TForm1& w = f.Window();
    QCOMPARE(w.PageControl->count(), 0);
    QVERIFY(w.PageControl->EmptyText().contains(QStringLiteral("Load BIOS")));
    QVERIFY(w.PageControl->EmptyText().contains(
        w.LoadBIOS1->shortcut().toString(QKeySequence::NativeText)));
    QVERIFY(w.PageControl->EmptyText().contains(QStringLiteral("drop")));
    // Said to assistive technology by the tabs, which have the keyboard, until pages come.
    QCOMPARE(w.PageControl->tabBar()->accessibleDescription(), w.PageControl->EmptyText());
    // Drawn where the pages go: the middle of the pane is not plain, and drawing it without the
    // text leaves it plain.
    auto drawnText = [&w] {
      const QImage shot = w.PageControl->grab().toImage();
      const QRgb plain = shot.pixel(shot.width() / 2, shot.height() / 4);
      for (int y = shot.height() / 3; y < 2 * shot.height() / 3; ++y)
        for (int x = shot.width() / 4; x < 3 * shot.width() / 4; ++x)
          if (shot.pixel(x, y) != plain) return true;
      return false;
    };
    const bool drawn = drawnText();
    const QString text = w.PageControl->EmptyText();
    w.PageControl->SetEmptyText(QString());
    QVERIFY(!drawnText());
    w.PageControl->SetEmptyText(text);
    f.PutSettings(kBlockId, SmallBoard());
    w.LoadBios(f.PutImage(QStringLiteral("small.bin"), SmallImage()));
    QCOMPARE(w.PageControl->count(), 2);
    QVERIFY(w.PageControl->tabBar()->accessibleDescription().isEmpty());
    QVERIFY(drawn);
  }

  // Made on first use: a window that only starts makes no file dialog.
  void fileDialogsAreMadeOnFirstUse() {
    WindowFixture f;
    TForm1& w = f.Window();
    QVERIFY(w.findChildren<QFileDialog*>().isEmpty());
    f.answers.push_back({false, {}});
    w.LoadBIOS1Click();
    QCOMPARE(w.findChildren<QFileDialog*>().size(), 1);
    QVERIFY(w.OpenDialog1.Made());
    QVERIFY(!w.SaveDialogEEProm.Made());
    // The eeprom dialog still starts on its own name.
    QCOMPARE(QFileInfo(w.SaveDialogEEProm->selectedFiles().value(0)).completeBaseName(),
             QStringLiteral("eeprom"));
  }
};

QTEST_MAIN(KeysTest)
#include "KeysTest.moc"
