// The settings' defaults and help in the window: Edit ▸ Reset to Defaults for every setting or
// the page's, Reset to Default from a control's context menu, each one undo step through the
// write rule; a control's help in its tooltip and in the status bar while it has the focus.
// SPDX-License-Identifier: MIT
#include <QAccessible>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolTip>
#include <QtTest>

#include "WindowFixture.h"
#include "app/ChangesPanel.h"
#include "app/DefaultsCommands.h"
#include "app/StatusBar.h"

using namespace zarn;
using namespace zarn::test;

namespace {

// Main: Mode (default On) and Owner (default "Bench"); Boot: Fan (default Full), Wake (no
// default) and Name, whose default is too short for its field.
struct Board {
  SettingsBuilder s;
  std::uint32_t mode = s.Field(0x40, 4), owner = s.Field(0x50, 16), fan = s.Field(0x60, 4),
                wake = s.Field(0x64, 4), name = s.Field(0x70, 16);
  Board() {
    s.Default(mode, Number(1)).Default(owner, TextBytes("Bench", 16)).Default(fan, Number(2));
    s.Default(name, Number(0));
    s.Page("Main");
    s.Label(8, 12, "Mode").FixedList(180, 8, mode, {"Off", "On", "Auto"});
    s.Help("How the board starts");
    s.Label(8, 44, "Owner").Text(180, 40, owner).Help("Who the machine belongs to");
    s.Page("Boot");
    s.Label(8, 12, "Fan").FixedList(180, 8, fan, {"Quiet", "Normal", "Full"});
    s.Label(8, 44, "Wake").FixedList(180, 40, wake, {"Never", "On LAN"});
    s.Label(8, 76, "Name").Text(180, 72, name);
    s.Label(8, 108, "Tag").Text(180, 104, s.Field(0, 12)).Help("The block's own tag");
  }
};

// Mode Off and Owner "Someone" differ from their defaults; Fan holds its default.
Bytes BoardImage() {
  return BlockImage(kBlockId, {{0x40, Number(0)},
                               {0x50, TextBytes("Someone", 16)},
                               {0x60, Number(2)},
                               {0x64, Number(1)},
                               {0x70, TextBytes("Disk", 16)}});
}

struct Loaded {
  WindowFixture f;
  TForm1& w = f.Window();
  Loaded() {
    f.PutSettings(kBlockId, Board().s.Build());
    w.LoadBios(f.PutImage(QStringLiteral("board.bin"), BoardImage()));
  }
  QWidget* Control(const std::string& setting) const {
    const PagePlan& plan = w.Plan();
    for (std::size_t i = 0; i < plan.controls.size(); ++i)
      if (plan.controls[i].kind != ControlKind::kLabel && SettingName(plan, i) == setting)
        return w.ControlOf(plan.controls[i].record);
    return nullptr;
  }
  QString Shows(const std::string& setting) const {
    QWidget* c = Control(setting);
    if (auto* list = qobject_cast<QComboBox*>(c)) return list->currentText();
    if (auto* edit = qobject_cast<QLineEdit*>(c)) return edit->text();
    return QStringLiteral("?");
  }
  QStringList Values() const {
    return {Shows("Main / Mode"), Shows("Main / Owner"), Shows("Boot / Fan"), Shows("Boot / Wake")};
  }
  Bytes Image() const {
    const ByteView b = w.Image().Loaded();
    return Bytes(b.data(), b.data() + b.size());
  }
  void Focus(QWidget* control) {
    w.PageControl->setCurrentWidget(PageOf(control));
    control->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), control);
  }
};

// Opens control's context menu as a right click does and returns it.
QMenu* ContextMenu(QWidget* control) {
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, 4),
                          control->mapToGlobal(QPoint(4, 4)));
  QApplication::sendEvent(control, &event);
  return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

QAction* ResetAction(QMenu* menu) {
  return menu ? menu->findChild<QAction*>(QStringLiteral("ResetToDefault1")) : nullptr;
}

}  // namespace

class DefaultsWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void resetsEachScopeAsOneUndoStep_data();
  void resetsEachScopeAsOneUndoStep();
  void offersNothingThatHoldsItsDefaultAlready();
  void aDefaultTheSettingCannotTakeIsRefusedWithItsReason();
  void helpShowsInTheTooltipAndTheStatusBar();
  void helpIsReadOutAfterTheDescription();
  void aPageWithAnAmpersandNamesItsResetAsWritten();
  void theListOfChangesComparesWithTheDefaults();
};

void DefaultsWindowTest::resetsEachScopeAsOneUndoStep_data() {
  QTest::addColumn<QString>("scope");
  QTest::addColumn<QStringList>("after");
  QTest::addColumn<QString>("undo");
  // Fan is set to Quiet first: only "all" puts it back, since the Main page is shown.
  QTest::newRow("all") << "all" << QStringList{"On", "Bench", "Full", "On LAN"}
                       << "Undo Reset All to Defaults";
  QTest::newRow("page") << "page" << QStringList{"On", "Bench", "Quiet", "On LAN"}
                        << "Undo Reset Main to Defaults";
  QTest::newRow("control") << "control" << QStringList{"Off", "Bench", "Quiet", "On LAN"}
                           << "Undo Reset Main / Owner to Default";
}

void DefaultsWindowTest::resetsEachScopeAsOneUndoStep() {
  QFETCH(QString, scope);
  QFETCH(QStringList, after);
  QFETCH(QString, undo);
  Loaded l;
  auto* fan = qobject_cast<QComboBox*>(l.Control("Boot / Fan"));
  l.Focus(fan);
  QTest::keyClick(fan, Qt::Key_Home);
  QCOMPARE(l.Values(), (QStringList{"Off", "Someone", "Quiet", "On LAN"}));
  const Bytes before = l.Image();
  const std::size_t steps = l.w.Doc().StepCount();

  // Typing not stored yet is the field's: the reset takes it first, then puts the default.
  auto* owner = qobject_cast<QLineEdit*>(l.Control("Main / Owner"));
  l.Focus(owner);
  owner->end(false);
  QTest::keyClicks(owner, QStringLiteral(" else"));
  DefaultsCommands& d = *l.w.Defaults();
  d.Update();
  if (scope == QLatin1String("control")) {
    QMenu* menu = ContextMenu(owner);
    QVERIFY(ResetAction(menu) && ResetAction(menu)->isEnabled());
    ResetAction(menu)->trigger();
    menu->close();
  } else {
    QAction* action = scope == QLatin1String("all") ? d.ResetAllAction() : d.ResetPageAction();
    QVERIFY(action->isEnabled());
    action->trigger();
  }
  QCOMPARE(l.Values(), after);
  // The typing, then the reset.
  QCOMPARE(l.w.Doc().StepCount(), steps + 2);
  QCOMPARE(l.w.Undo1->text(), undo);
  QCOMPARE(l.Image()[kBlockAt + 0x50], static_cast<std::uint8_t>('B'));

  l.w.Undo1->trigger();
  QCOMPARE(l.Values(), (QStringList{"Off", "Someone else", "Quiet", "On LAN"}));
  l.w.Undo1->trigger();
  QCOMPARE(l.Image(), before);
  l.w.Redo1->trigger();
  l.w.Redo1->trigger();
  QCOMPARE(l.Values(), after);
}

void DefaultsWindowTest::offersNothingThatHoldsItsDefaultAlready() {
  Loaded l;
  DefaultsCommands& d = *l.w.Defaults();
  l.w.PageControl->setCurrentIndex(1);
  d.Update();
  // Fan holds its default, Wake has none, Name's cannot be written.
  QVERIFY(d.ResetAllAction()->isEnabled());
  QVERIFY(!d.ResetPageAction()->isEnabled());
  for (const char* name : {"Boot / Fan", "Boot / Wake"}) {
    QMenu* menu = ContextMenu(l.Control(name));
    QVERIFY2(ResetAction(menu) && !ResetAction(menu)->isEnabled(), name);
    menu->close();
  }
  d.ResetAll();
  d.Update();
  QVERIFY(!d.ResetAllAction()->isEnabled());
  l.w.PageControl->setCurrentIndex(0);
  d.Update();
  QVERIFY(!d.ResetPageAction()->isEnabled());

  // A board whose settings file gives no defaults offers none.
  WindowFixture f;
  SettingsBuilder s;
  s.Page("Main").Label(8, 12, "Mode").FixedList(180, 8, s.Field(0x40, 4), {"Off", "On"});
  f.PutSettings(kBlockId, s.Build());
  TForm1& w = f.Window();
  w.LoadBios(f.PutImage(QStringLiteral("plain.bin"), BlockImage()));
  w.Defaults()->Update();
  QVERIFY(!w.Defaults()->ResetAllAction()->isEnabled());
  QVERIFY(!w.Defaults()->ResetPageAction()->isEnabled());
}

void DefaultsWindowTest::aDefaultTheSettingCannotTakeIsRefusedWithItsReason() {
  Loaded l;
  QWidget* name = l.Control("Boot / Name");
  l.Focus(name);
  const Bytes before = l.Image();
  QMenu* menu = ContextMenu(name);
  QVERIFY(ResetAction(menu) && ResetAction(menu)->isEnabled());
  ResetAction(menu)->trigger();
  menu->close();
  QCOMPARE(l.Image(), before);
  QVERIFY(!l.w.Undo1->isEnabled());
  QVERIFY2(
      l.w.Status().NoteText().startsWith(QStringLiteral("Not changed: its default does not fit: ")),
      qPrintable(l.w.Status().NoteText()));
  // Of all of them, it is passed over.
  l.w.Defaults()->ResetAll();
  QCOMPARE(l.Values(), (QStringList{"On", "Bench", "Full", "On LAN"}));
  QCOMPARE(l.Shows("Boot / Name"), QStringLiteral("Disk"));
}

void DefaultsWindowTest::helpShowsInTheTooltipAndTheStatusBar() {
  Loaded l;
  QWidget* mode = l.Control("Main / Mode");
  QWidget* owner = l.Control("Main / Owner");
  QWidget* fan = l.Control("Boot / Fan");
  QHelpEvent tip(QEvent::ToolTip, QPoint(4, 4), mode->mapToGlobal(QPoint(4, 4)));
  QApplication::sendEvent(mode, &tip);
  QTRY_COMPARE(QToolTip::text(), QStringLiteral("How the board starts"));
  QToolTip::hideText();
  // A control that takes no edit says why after its help.
  QWidget* tag = l.Control("Boot / Tag");
  l.w.PageControl->setCurrentWidget(PageOf(tag));
  QHelpEvent tagTip(QEvent::ToolTip, QPoint(4, 4), tag->mapToGlobal(QPoint(4, 4)));
  QApplication::sendEvent(tag, &tagTip);
  QTRY_VERIFY2(QToolTip::text().startsWith(QStringLiteral("The block's own tag\nNot editable: ")),
               qPrintable(QToolTip::text()));
  QToolTip::hideText();

  struct Case {
    QWidget* control;
    const char* help;
  };
  for (const Case& c : {Case{owner, "Who the machine belongs to"},
                        Case{mode, "How the board starts"}, Case{fan, ""}}) {
    l.Focus(c.control);
    QCOMPARE(l.w.Status().HelpText(), QString::fromUtf8(c.help));
  }
  // A note of something done takes the help's place; the next control's help takes it back.
  l.Focus(mode);
  l.w.Status().Note(QStringLiteral("Saved"));
  QCOMPARE(l.w.Status().HelpText(), QString());
  QCOMPARE(l.w.Status().NoteText(), QStringLiteral("Saved"));
  l.Focus(owner);
  QCOMPARE(l.w.Status().HelpText(), QStringLiteral("Who the machine belongs to"));
  QCOMPARE(l.w.Status().NoteText(), QString());
}

// What a screen reader gets of a control: its description as the accessibility tree gives it,
// with the help after what it said before.
void DefaultsWindowTest::helpIsReadOutAfterTheDescription() {
  Loaded l;
  const auto readOut = [&l](const std::string& setting) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(l.Control(setting));
    return iface ? iface->text(QAccessible::Description) : QStringLiteral("?");
  };
  QCOMPARE(readOut("Main / Mode"),
           QStringLiteral("Main / Mode. Choices: Off; On; Auto. How the board starts"));
  QCOMPARE(readOut("Main / Owner"), QStringLiteral("Who the machine belongs to"));
  QCOMPARE(readOut("Boot / Fan"), QStringLiteral("Boot / Fan. Choices: Quiet; Normal; Full."));
  QCOMPARE(readOut("Boot / Name"), QString());
  // Over the header: why it takes no edit, then the help.
  const QString tag = readOut("Boot / Tag");
  QVERIFY2(tag.startsWith(QStringLiteral("Not editable: ")) &&
               tag.endsWith(QStringLiteral(". The block's own tag")),
           qPrintable(tag));
  // The same after the pages are built again over the ones shown (a load keeping them).
  l.w.LoadBios(l.f.PutImage(QStringLiteral("again.bin"), BoardImage()));
  QCOMPARE(readOut("Main / Mode"),
           QStringLiteral("Main / Mode. Choices: Off; On; Auto. How the board starts"));
  QCOMPARE(readOut("Main / Owner"), QStringLiteral("Who the machine belongs to"));
}

// A page's caption with "&&" shows one "&" in the reset's step and the menu's Undo, and marks
// no letter there.
void DefaultsWindowTest::aPageWithAnAmpersandNamesItsResetAsWritten() {
  WindowFixture f;
  TForm1& w = f.Window();
  SettingsBuilder s;
  const std::uint32_t mode = s.Field(0x40, 4);
  s.Default(mode, Number(1));
  s.Page("&Power && fans").Label(8, 12, "After power loss").FixedList(180, 8, mode, {"Off", "On"});
  f.PutSettings(kBlockId, s.Build());
  w.LoadBios(f.PutImage(QStringLiteral("power.bin"), BlockImage(kBlockId, {{0x40, Number(0)}})));
  w.Defaults()->Update();
  QVERIFY(w.Defaults()->ResetPageAction()->isEnabled());
  w.Defaults()->ResetPageAction()->trigger();
  QCOMPARE(QString::fromStdString(w.Doc().NextUndo()->name),
           QStringLiteral("Reset Power & fans to Defaults"));
  QCOMPARE(w.Undo1->text(), QStringLiteral("Undo Reset Power && fans to Defaults"));
  QVERIFY(QKeySequence::mnemonic(w.Undo1->text()).isEmpty());
  w.Undo1->trigger();
  QCOMPARE(w.Redo1->text(), QStringLiteral("Redo Reset Power && fans to Defaults"));
}

void DefaultsWindowTest::theListOfChangesComparesWithTheDefaults() {
  Loaded l;
  auto* fan = qobject_cast<QComboBox*>(l.Control("Boot / Fan"));
  l.Focus(fan);
  QTest::keyClick(fan, Qt::Key_Home);
  l.w.ShowChanges();
  ChangesPanel& panel = *l.w.Changes();
  QCOMPARE(panel.Lines(), QStringList{"Boot / Fan: Full → Quiet"});
  // Chosen with the keyboard, as a person would.
  panel.CompareBox()->setFocus();
  QTest::keyClick(panel.CompareBox(), Qt::Key_Down);
  QCOMPARE(panel.ComparedWith(), ChangesPanel::Against::kDefaults);
  const QStringList fromDefaults{"Main / Mode: On → Off", "Main / Owner: Bench → Someone",
                                 "Boot / Fan: Full → Quiet"};
  QCOMPARE(panel.Lines(), fromDefaults);
  QCOMPARE(panel.RevertAllButton()->text(), QStringLiteral("Reset &All"));
  // It follows the edits, and resets in one step.
  l.w.Undo1->trigger();
  QCOMPARE(panel.Lines(), fromDefaults.mid(0, 2));
  l.w.Redo1->trigger();
  QTest::mouseClick(panel.RevertAllButton(), Qt::LeftButton);
  QCOMPARE(panel.Lines(), QStringList());
  QCOMPARE(l.Values(), (QStringList{"On", "Bench", "Full", "On LAN"}));
  QCOMPARE(l.w.Undo1->text(), QStringLiteral("Undo Reset All to Defaults"));
  // Against the file again: what the reset changed.
  QTest::keyClick(panel.CompareBox(), Qt::Key_Up);
  QCOMPARE(panel.Lines(), (QStringList{"Main / Mode: Off → On", "Main / Owner: Someone → Bench"}));
  QCOMPARE(panel.RevertAllButton()->text(), QStringLiteral("Revert &All"));
}

QTEST_MAIN(DefaultsWindowTest)
#include "DefaultsWindowTest.moc"
