// Finding a setting with Ctrl+F: the real find box typed into, on the demo and on a board of 40
// pages; what it offers, in which order, and where choosing a match leaves the page and focus.
// SPDX-License-Identifier: MIT
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QtTest>

#include "WindowFixture.h"
#include "app/FindBox.h"
#include "image/Fields.h"

using namespace zarn;
using namespace zarn::test;

namespace {

// The key the platform gives to Find, pressed where the focus is.
void PressFind(TForm1& w) {
  const QKeyCombination find = QKeySequence(QKeySequence::Find)[0];
  QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : &w;
  QTest::keyClick(target, find.key(), find.keyboardModifiers());
}

// The first record that makes a control labelled caption.
std::uint32_t ControlAfterLabel(const PagePlan& plan, const std::string& page,
                                const std::string& label) {
  for (std::size_t i = 0; i < plan.controls.size(); ++i)
    if (plan.controls[i].kind != ControlKind::kLabel &&
        SettingName(plan, i) == page + " / " + label)
      return plan.controls[i].record;
  return 0;
}

// 40 pages "Page 0" ... "Page 39", each with a fan list and two text fields both labelled
// "Temperature limit".
Bytes FortyPages(SettingsBuilder& s) {
  Bytes image = BlockImage();
  for (int p = 0; p < 40; ++p) {
    const std::uint32_t at = 0x20 + static_cast<std::uint32_t>(p) * 24;
    const auto fan = s.Field(at, 4), low = s.Field(at + 4, 10), high = s.Field(at + 14, 10);
    Put32(image, kBlockAt + at, static_cast<std::uint32_t>(p % 3));
    const std::string value = std::to_string(60 + p) + " C";
    std::fill_n(image.begin() + kBlockAt + at + 4, 20, 0);
    for (std::size_t i = 0; i < value.size(); ++i)
      image[kBlockAt + at + 4 + i] = static_cast<std::uint8_t>(value[i]);
    s.Page("Page " + std::to_string(p))
        .Label(8, 8, "Fan " + std::to_string(p))
        .FixedList(200, 8, fan, {"Silent", "Normal", "Full speed"})
        .Label(8, 40, "Temperature limit")
        .Text(200, 40, low)
        .Label(8, 72, "Temperature limit")
        .Text(200, 72, high);
  }
  FixChecksum(image, kBlockAt);
  return image;
}

}  // namespace

class FindTest : public QObject {
  Q_OBJECT

 private:
  // The demo copied into a fresh program folder, loaded through the "Load BIOS" dialog.
  void LoadDemo(WindowFixture& f) {
    ImageBuffer image;
    QVERIFY(image.ReadImage(ZARN_DEMO_IMAGE));
    QVERIFY(image.FindSetupBlock());
    f.PutSettings(image.BlockId(), ReadFile(ZARN_DEMO_SETTINGS));
    f.answers.push_back({true, f.PutImage(QStringLiteral("demo.bin"), ReadFile(ZARN_DEMO_IMAGE))});
    f.Window().LoadBIOS1Click();
    QVERIFY(f.messages.empty());
    QVERIFY(f.Window().PageControl->count() >= 3);
  }
  void LoadFortyPages(WindowFixture& f) {
    SettingsBuilder s;
    const Bytes image = FortyPages(s);
    f.PutSettings(kBlockId, s.Build());
    f.Window().LoadBios(f.PutImage(QStringLiteral("forty.bin"), image));
    QCOMPARE(f.Window().PageControl->count(), 40);
  }
  // Ctrl+F, then the query typed key by key.
  FindBox& Find(TForm1& w, const QString& query) {
    PressFind(w);
    FindBox& box = *w.Finder();
    if (!box.isVisible()) qWarning("the find box did not open");
    QTest::keyClicks(box.Edit(), query);
    return box;
  }

 private slots:
  void withNothingLoadedFindDoesNothing() {
    WindowFixture f;
    TForm1& w = f.Window();
    PressFind(w);
    QVERIFY(!w.Finder()->isVisible());
    // Nor after a load whose settings file is missing.
    f.Window().LoadBios(f.PutImage(QStringLiteral("x.bin"), BlockImage(0x1234)));
    QCOMPARE(f.messages.size(), std::size_t{1});
    PressFind(w);
    QVERIFY(!w.Finder()->isVisible());
  }

  void findsOnTheDemo_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("one word") << "wake" << QStringList{"Power & fans / Wake on LAN"};
    QTest::newRow("any case, words in any order")
        << "LAN on" << QStringList{"Power & fans / Wake on LAN"};
    QTest::newRow("label words first, then the page's")
        << "boot"
        << QStringList{
               "Main / Quiet boot",        "Main / Boot delay",         "Boot / Boot mode",
               "Boot / First boot device", "Boot / Second boot device", "Boot / Device 1 name",
               "Boot / Device 2 name",     "Boot / Device 3 name",      "Boot / Device 4 name"};
    QTest::newRow("the page caption's \"&&\" is one \"&\", and ignored")
        << "power&"
        << QStringList{"Power & fans / After power loss", "Power & fans / Fan mode",
                       "Power & fans / Warn at CPU temperature", "Power & fans / Wake on LAN"};
    QTest::newRow("a text field's text and the name lists showing it")
        << "sata"
        << QStringList{"Boot / Device 1 name: SATA disk", "Boot / First boot device: SATA disk",
                       "Boot / Second boot device: SATA disk"};
    QTest::newRow("a choice not shown, with an accented sign")
        << "80 \u00b0c" << QStringList{"Power & fans / Warn at CPU temperature: 80 \u00b0C"};
    QTest::newRow("name and value words together")
        << "delay 10" << QStringList{"Main / Boot delay: 10 seconds"};
    QTest::newRow("nothing") << "bluetooth" << QStringList{};
  }
  void findsOnTheDemo() {
    QFETCH(QString, query);
    QFETCH(QStringList, found);
    WindowFixture f;
    LoadDemo(f);
    TForm1& w = f.Window();
    FindBox& box = Find(w, query);
    QVERIFY(box.isVisible());
    QCOMPARE(box.MatchTexts(), found);
    QCOMPARE(box.MatchList()->isVisible(), !found.isEmpty());
    QCOMPARE(box.findChild<QLabel*>(QStringLiteral("FindNone"))->isVisible(), found.isEmpty());
    if (!found.isEmpty()) {
      QCOMPARE(box.MatchList()->currentIndex().row(), 0);
      // The matches are shown whole, up to ten rows at once, inside the box.
      QVERIFY(box.rect().contains(box.MatchList()->geometry()));
      const int rows = std::min<int>(static_cast<int>(found.size()), FindBox::kShownRows);
      QVERIFY(box.MatchList()->viewport()->height() >= rows * box.MatchList()->sizeHintForRow(0));
    }
    // Over the page area, inside the window.
    const QRect page(w.PageControl->currentWidget()->mapTo(&w, QPoint(0, 0)),
                     w.PageControl->currentWidget()->size());
    QVERIFY2(page.contains(box.geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                           .arg(box.x())
                                                           .arg(box.y())
                                                           .arg(box.width())
                                                           .arg(box.height())));
  }

  void theBoxChangesNothingOfTheWindow() {
    WindowFixture f;
    LoadDemo(f);
    TForm1& w = f.Window();
    const QString title = w.windowTitle();
    const QSize size = w.size();
    QStringList actions;
    for (QAction* a : w.MainMenu1->actions()) actions << a->text();
    for (QMenu* m : {w.File1, w.EEprom1})
      for (QAction* a : m->actions()) actions << a->text();
    Find(w, QStringLiteral("fan"));
    QStringList after;
    for (QAction* a : w.MainMenu1->actions()) after << a->text();
    for (QMenu* m : {w.File1, w.EEprom1})
      for (QAction* a : m->actions()) after << a->text();
    QCOMPARE(after, actions);
    QCOMPARE(w.windowTitle(), title);
    QCOMPARE(w.size(), size);
    QCOMPARE(w.PageControl->currentIndex(), 0);
  }

  void choosingShowsThePageAndFocusesTheControl() {
    WindowFixture f;
    LoadDemo(f);
    TForm1& w = f.Window();
    const Bytes before(w.Image().Data(), w.Image().Data() + w.Image().ImageSize());

    // A list: focused, not opened, marked for a moment.
    FindBox& box = Find(w, QStringLiteral("wake"));
    QTest::keyClick(box.Edit(), Qt::Key_Return);
    QVERIFY(!box.isVisible());
    auto* list = qobject_cast<QComboBox*>(
        w.ControlOf(ControlAfterLabel(w.Plan(), "Power & fans", "Wake on LAN")));
    QVERIFY(list != nullptr);
    QCOMPARE(w.PageControl->currentWidget(), list->parentWidget());
    QCOMPARE(QApplication::focusWidget(), list);
    QVERIFY(!list->view()->isVisible());
    auto* mark = list->parentWidget()->findChild<QWidget*>(QStringLiteral("FindMark"));
    QVERIFY(mark != nullptr && mark->isVisible());
    QVERIFY(mark->geometry().contains(list->geometry()));
    QTRY_VERIFY_WITH_TIMEOUT(
        list->parentWidget()->findChild<QWidget*>(QStringLiteral("FindMark")) == nullptr,
        FindBox::kMarkMilliseconds * 4);

    // A text field: focused with its whole text selected, so typing replaces it.
    Find(w, QStringLiteral("asset"));
    QTest::keyClick(box.Edit(), Qt::Key_Enter);
    auto* edit =
        qobject_cast<QLineEdit*>(w.ControlOf(ControlAfterLabel(w.Plan(), "Main", "Asset tag")));
    QVERIFY(edit != nullptr);
    QCOMPARE(w.PageControl->currentIndex(), 0);
    QCOMPARE(QApplication::focusWidget(), edit);
    QCOMPARE(edit->selectedText(), edit->text());
    QVERIFY(!edit->text().isEmpty());

    // Finding and choosing wrote nothing.
    QVERIFY(std::equal(before.begin(), before.end(), w.Image().Data()));
  }

  void theKeyboardAloneFindsEditsAndFindsAgain() {
    WindowFixture f;
    LoadDemo(f);
    TForm1& w = f.Window();
    // Arrows move through the matches and stop at either end.
    FindBox& box = Find(w, QStringLiteral("boot"));
    QTest::keyClick(box.Edit(), Qt::Key_Up);
    QCOMPARE(box.MatchList()->currentIndex().row(), 0);
    for (int i = 0; i < 12; ++i) QTest::keyClick(box.Edit(), Qt::Key_Down);
    QCOMPARE(box.MatchList()->currentIndex().row(), 8);
    QTest::keyClick(box.Edit(), Qt::Key_PageUp);
    QTest::keyClick(box.Edit(), Qt::Key_PageUp);
    QCOMPARE(box.MatchList()->currentIndex().row(), 0);
    QTest::keyClick(box.Edit(), Qt::Key_Down);
    QTest::keyClick(box.Edit(), Qt::Key_Down);
    // Typing goes on refining: "boot m" leaves "Boot mode" first, the current one again.
    QTest::keyClicks(box.Edit(), QStringLiteral(" m"));
    QCOMPARE(box.MatchTexts().value(0), QStringLiteral("Boot / Boot mode"));
    QCOMPARE(box.MatchList()->currentIndex().row(), 0);
    QTest::keyClick(box.Edit(), Qt::Key_Down);
    QTest::keyClick(box.Edit(), Qt::Key_Up);
    QTest::keyClick(box.Edit(), Qt::Key_Return);
    QCOMPARE(w.PageControl->currentIndex(), 1);
    QCOMPARE(QApplication::focusWidget(),
             w.ControlOf(ControlAfterLabel(w.Plan(), "Boot", "Boot mode")));

    // A new name typed into a field: Ctrl+F while the field still has the focus stores it, and
    // the name lists that show it are searched as they are now.
    Find(w, QStringLiteral("dev 3"));
    QTest::keyClick(box.Edit(), Qt::Key_Return);
    auto* device3 =
        qobject_cast<QLineEdit*>(w.ControlOf(ControlAfterLabel(w.Plan(), "Boot", "Device 3 name")));
    QCOMPARE(QApplication::focusWidget(), device3);
    QTest::keyClicks(device3, QStringLiteral("NVMe drive"));
    Find(w, QStringLiteral("nvme"));
    QCOMPARE(box.MatchTexts(), (QStringList{"Boot / Device 3 name: NVMe drive",
                                            "Boot / First boot device: NVMe drive",
                                            "Boot / Second boot device: NVMe drive"}));
    const PlannedControl& planned = w.Plan().controls[*w.Plan().ControlAt(*LinkedRecord(device3))];
    const auto stored = GetText(w.Image(), w.Settings().Data(), planned.field);
    QVERIFY(stored);
    QCOMPARE(std::string(*stored), std::string("NVMe drive"));

    // Escape gives the focus back to where it was, on the page that was shown, without
    // selecting the field's text: the next key goes on where typing stopped.
    QTest::keyClick(box.Edit(), Qt::Key_Escape);
    QVERIFY(!box.isVisible());
    QCOMPARE(QApplication::focusWidget(), device3);
    QCOMPARE(w.PageControl->currentIndex(), 1);
    QTest::keyClicks(device3, QStringLiteral(" 2"));
    QCOMPARE(device3->text(), QStringLiteral("NVMe drive 2"));
  }

  void aClickChoosesAndAClickElsewhereDismisses() {
    WindowFixture f;
    LoadFortyPages(f);
    TForm1& w = f.Window();
    FindBox& box = Find(w, QStringLiteral("temperature"));
    QStringList expected;
    for (int p = 0; p < 40; ++p)
      expected << QStringLiteral("Page %1 / Temperature limit").arg(p)
               << QStringLiteral("Page %1 / Temperature limit").arg(p);
    QCOMPARE(box.MatchTexts(), expected);
    // The third match is the first field of page 1.
    QListView* view = box.MatchList();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(view->model()->index(2, 0)).center());
    QVERIFY(!box.isVisible());
    QCOMPARE(w.PageControl->currentIndex(), 1);
    const auto& plan = w.Plan();
    QWidget* first = w.ControlOf(ControlAfterLabel(plan, "Page 1", "Temperature limit"));
    QCOMPARE(QApplication::focusWidget(), first);

    // A click on the page's empty area takes no focus, and still dismisses the box.
    Find(w, QStringLiteral("fan"));
    QWidget* page = w.PageControl->currentWidget();
    QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(page->width() / 2, page->height() - 5));
    QVERIFY(!box.isVisible());
    // Moving the focus to a control dismisses it too.
    Find(w, QStringLiteral("fan"));
    first->setFocus(Qt::MouseFocusReason);
    QVERIFY(!box.isVisible());
    QCOMPARE(QApplication::focusWidget(), first);
  }

  // 48 long captions wrap into more rows of tabs than the page area has room for.
  void theBoxOpensInsideTheWindowWhenTabsFillThePageArea() {
    WindowFixture f;
    SettingsBuilder s;
    const auto fan = s.Field(0x40, 4);
    for (int p = 0; p < 48; ++p) {
      s.Page("Integrated peripherals and onboard devices " + std::to_string(p));
      s.Label(0, 0, "Fan " + std::to_string(p)).FixedList(100, 0, fan, {"Off", "On"});
    }
    f.PutSettings(kBlockId, s.Build());
    TForm1& w = f.Window();
    w.LoadBios(f.PutImage(QStringLiteral("tabs.bin"), BlockImage()));
    QVERIFY(w.PageControl->tabBar()->RowCount() >= 8);
    FindBox& box = Find(w, QStringLiteral("fan 47"));
    QVERIFY(box.isVisible());
    QVERIFY(w.rect().contains(box.geometry()));
    QVERIFY(box.Edit()->isVisible());
    QVERIFY(box.Edit()->height() > 0);
    QCOMPARE(box.MatchTexts(),
             (QStringList{"Integrated peripherals and onboard devices 47 / Fan 47"}));
    QTest::keyClick(box.Edit(), Qt::Key_Return);
    QCOMPARE(w.PageControl->currentIndex(), 47);
  }

  void findsAcrossFortyPagesInPageOrder() {
    WindowFixture f;
    LoadFortyPages(f);
    TForm1& w = f.Window();
    // The second field of page 37, by its page, through the list's end and back.
    FindBox& box = Find(w, QStringLiteral("limit 37"));
    QCOMPARE(box.MatchTexts(),
             (QStringList{"Page 37 / Temperature limit", "Page 37 / Temperature limit"}));
    QTest::keyClick(box.Edit(), Qt::Key_PageDown);
    QTest::keyClick(box.Edit(), Qt::Key_Return);
    QCOMPARE(w.PageControl->currentIndex(), 37);
    QWidget* focused = QApplication::focusWidget();
    QVERIFY(focused != nullptr && focused->isVisible());
    QCOMPARE(focused->parentWidget(), w.PageControl->widget(37));
    auto* edit = qobject_cast<QLineEdit*>(focused);
    QVERIFY(edit != nullptr);
    QCOMPARE(edit->y(), 72);

    // A value on a later page: the field of page 39 holds "99 C".
    Find(w, QStringLiteral("99"));
    QCOMPARE(box.MatchTexts(), (QStringList{"Page 39 / Temperature limit: 99 C"}));
    // Fan 3, whole, before fans whose number only starts with 3, then page order.
    box.Edit()->clear();
    QTest::keyClicks(box.Edit(), QStringLiteral("fan 3"));
    QStringList fans{"Page 3 / Fan 3"};
    for (int p : {30, 31, 32, 33, 34, 35, 36, 37, 38, 39})
      fans << QStringLiteral("Page %1 / Fan %1").arg(p);
    fans << QStringLiteral("Page 13 / Fan 13") << QStringLiteral("Page 23 / Fan 23");
    QCOMPARE(box.MatchTexts(), fans);
  }

  void aFieldThatTakesNoInputIsShownButNotFocused() {
    WindowFixture f;
    SettingsBuilder s;
    const auto name = s.Field(0x40, 12), number = s.Field(0x50, 4);
    s.Page("First").Label(8, 8, "Name").Text(100, 8, name);
    s.Page("Second").Label(8, 8, "Serial number").Text(100, 8, number);
    f.PutSettings(kBlockId, s.Build());
    TForm1& w = f.Window();
    w.LoadBios(f.PutImage(QStringLiteral("n.bin"), BlockImage(kBlockId, {{0x40, Bytes(12, 0)}})));
    auto* serial = qobject_cast<QLineEdit*>(
        w.ControlOf(ControlAfterLabel(w.Plan(), "Second", "Serial number")));
    QVERIFY(serial != nullptr && !serial->isEnabled());
    auto* first =
        qobject_cast<QLineEdit*>(w.ControlOf(ControlAfterLabel(w.Plan(), "First", "Name")));
    first->setFocus();
    QTRY_VERIFY(first->hasFocus());

    FindBox& box = Find(w, QStringLiteral("serial"));
    QTest::keyClick(box.Edit(), Qt::Key_Return);
    QVERIFY(!box.isVisible());
    QCOMPARE(w.PageControl->currentIndex(), 1);
    QVERIFY(serial->parentWidget()->findChild<QWidget*>(QStringLiteral("FindMark")) != nullptr);
    // The focus is on the page control, not passed on to some text field to be stored later.
    QWidget* focused = QApplication::focusWidget();
    QVERIFY(focused == w.PageControl || w.PageControl->focusProxy() == focused);
  }

  void aLoadClosesTheBox() {
    WindowFixture f;
    LoadFortyPages(f);
    TForm1& w = f.Window();
    FindBox& box = Find(w, QStringLiteral("fan 39"));
    QCOMPARE(box.MatchTexts().size(), 1);
    // The pages it found are replaced: the box goes, and no old match can be chosen.
    w.LoadBios(f.PutImage(QStringLiteral("again.bin"), BlockImage()));
    QVERIFY(!box.isVisible());
    box.Choose(0);
    QCOMPARE(w.PageControl->currentIndex(), 0);
  }

  void aScreenReaderSeesTheBoxAndItsMatches() {
    WindowFixture f;
    LoadDemo(f);
    TForm1& w = f.Window();
    FindBox& box = Find(w, QStringLiteral("fan"));
    QAccessibleInterface* edit = QAccessible::queryAccessibleInterface(box.Edit());
    QVERIFY(edit != nullptr);
    QCOMPARE(edit->role(), QAccessible::EditableText);
    QCOMPARE(edit->text(QAccessible::Name), QStringLiteral("Find a setting"));
    QVERIFY(edit->state().focused);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(box.MatchList());
    QVERIFY(list != nullptr);
    QCOMPARE(list->role(), QAccessible::List);
    QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Matching settings"));
    QCOMPARE(list->childCount(), box.MatchTexts().size());
    QAccessibleInterface* first = list->child(0);
    QVERIFY(first != nullptr);
    QCOMPARE(first->role(), QAccessible::ListItem);
    QCOMPARE(first->text(QAccessible::Name), box.MatchTexts().value(0));
    QVERIFY(first->state().selected);
    QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(&box);
    QCOMPARE(frame->text(QAccessible::Name), QStringLiteral("Find a setting"));
  }
};

QTEST_MAIN(FindTest)
#include "FindTest.moc"
