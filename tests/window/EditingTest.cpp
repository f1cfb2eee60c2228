// Editing as a user does it, with keys and clicks on the real controls: list choices and typed
// texts reaching the image, name lists following their names, and the EEPROM commands.
// SPDX-License-Identifier: MIT
#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QTabBar>
#include <QWheelEvent>
#include <QtTest>

#include "WindowFixture.h"
#include "app/PageTabs.h"
#include "image/Fields.h"

using namespace zarn::test;

namespace {

// Where the board keeps its settings, as offsets in the setup block.
constexpr std::uint32_t kName0 = 0x100, kName1 = 0x110, kName2 = 0x120;  // 16-byte names
constexpr std::uint32_t kShort = 0x130;                                  // 6-byte text
constexpr std::uint32_t kTiny = 0x138;                                   // 1-byte text
constexpr std::uint32_t kFixedSel = 0x140, kNamesSel = 0x144, kOtherSel = 0x148;
constexpr std::uint32_t kNarrowSel = 0x150;  // 2-byte field
constexpr std::uint32_t kEepromAt = 0x8000;

// Page "Names": three name fields and two name lists; page "More": a fixed list, a narrow
// list, a short and a 1-byte text field.
struct EditBoard {
  SettingsBuilder s;
  std::vector<std::uint32_t> rec;  // record offsets
  enum Record {
    kPage1 = 0,
    kEdit0 = 1,
    kEdit1,
    kEdit2,
    kNames,
    kOtherNames,
    kPage2,
    kFixed,
    kNarrow,
    kShortEdit,
    kTinyEdit,
  };
  explicit EditBoard(std::uint32_t markerLength = 2) {
    const auto n0 = s.Field(kName0, 16), n1 = s.Field(kName1, 16), n2 = s.Field(kName2, 16);
    s.Page("Names").Text(10, 10, n0).Text(10, 40, n1).Text(10, 70, n2);
    s.NameList(300, 10, s.Field(kNamesSel, 4), {n0, n1, n2});
    s.NameList(300, 40, s.Field(kOtherSel, 4), {n1, n2});
    s.Page("More").FixedList(10, 10, s.Field(kFixedSel, 4), {"zero", "one", "two", "three"});
    s.FixedList(10, 40, s.Field(kNarrowSel, 2), {"a", "b"});
    s.Text(10, 70, s.Field(kShort, 6)).Text(10, 100, s.Field(kTiny, 1));
    s.Eeprom(kImageSize, kEepromAt, Bytes(markerLength, 0xA5));
    rec = s.RecordOffsets();
  }
};

Bytes EditImage(std::uint32_t namesSel = 1, std::uint32_t fixedSel = 2) {
  return BlockImage(kBlockId, {{kName0, TextBytes("Disk", 16)},
                               {kName1, TextBytes("Stick", 16)},
                               {kName2, TextBytes("Net", 16)},
                               {kShort, TextBytes("abc", 6)},
                               {kTiny, Bytes{0}},
                               {kTiny + 1, Bytes{0x5A}},  // must outlive edits of kTiny
                               {kFixedSel, Number(fixedSel)},
                               {kNamesSel, Number(namesSel)},
                               {kOtherSel, Number(0)},
                               {kNarrowSel, Bytes{7, 7}}});
}

std::uint32_t NumberAt(const TForm1& w, std::uint32_t at) {
  return *w.Image().View().U32(static_cast<std::uint32_t>(w.Image().SetupBlockOffset()) + at);
}
Bytes BytesAt(const TForm1& w, std::uint32_t at, std::size_t n) {
  const std::uint8_t* p = w.Image().Data() + w.Image().SetupBlockOffset() + at;
  return Bytes(p, p + n);
}
QStringList Items(QComboBox* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out << list->itemText(i);
  return out;
}

struct Loaded {
  WindowFixture f;
  EditBoard board;
  Bytes image;
  QString path;
  TForm1* w = nullptr;
  explicit Loaded(Bytes img = EditImage()) : image(std::move(img)) {
    f.PutSettings(kBlockId, board.s.Build());
    path = f.PutImage("board.bin", image);
    w = &f.Window();
    w->LoadBios(path);
  }
  template <typename T>
  T* Control(int record) const {
    return qobject_cast<T*>(w->ControlOf(board.rec[static_cast<std::size_t>(record)]));
  }
  QLineEdit* Edit(int record) const { return Control<QLineEdit>(record); }
  QComboBox* List(int record) const { return Control<QComboBox>(record); }
  void ShowPage(int index) const {
    w->PageControl->setCurrentIndex(index);
    QCoreApplication::processEvents();
  }
  // Puts the focus into a control: an edit by a click (its cursor then goes to the end), a list
  // as a click would but without opening it.
  void Focus(QWidget* control) const {
    if (qobject_cast<QComboBox*>(control))
      control->setFocus(Qt::MouseFocusReason);
    else
      QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(5, 5));
    QTRY_COMPARE(QApplication::focusWidget(), control);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->end(false);
  }
};

// A turn of the wheel by steps notches, down; whether the widget took it (else Qt hands it to
// the widget's parent).
bool Wheel(QWidget* widget, int steps) {
  const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
  QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120 * steps), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &event);
  return event.isAccepted();
}

}  // namespace

class EditingTest : public QObject {
  Q_OBJECT

 private slots:
  void choosingAnItemStoresItsIndex_data();
  void choosingAnItemStoresItsIndex();
  void theWheelChangesOnlyAFocusedList();
  void typedPrefixStartsAgainAfterAPause();
  void backspaceAndRefillsStoreNothing();
  void listWithANarrowFieldStoresNothing();
  void everyWayOfLeavingAFieldStoresIt_data();
  void everyWayOfLeavingAFieldStoresIt();
  void losingTheFocusOutsideTheWindowStoresNothing();
  void renamedNamesShowInEveryList();
  void emptiedNameShortensTheLists();
  void textLongerThanItsField();
  void onlyStorableCharactersAreTaken();
  void saveThenReloadFindsEveryChange();
  void loadWhileAFieldHasTheFocus();
  void injectSaveReloadExtract();
  void eepromFileOfWrongSizeIsRefused_data();
  void eepromFileOfWrongSizeIsRefused();
  void eepromCommandsStoreTheFocusedField();
  void extractFailureIsReported();
  void injectionThatDoesNotFitIsRefused();
};

void EditingTest::choosingAnItemStoresItsIndex_data() {
  QTest::addColumn<int>("record");
  QTest::addColumn<QString>("how");
  QTest::addColumn<std::uint32_t>("field");
  QTest::addColumn<std::uint32_t>("expected");
  struct Kind {
    const char* name;
    int record;
    std::uint32_t field, start;
  };
  // Fixed list: four texts, "two" chosen. Name list: Disk, Stick, Net; "Stick" chosen.
  for (Kind k : {Kind{"fixed list", EditBoard::kFixed, kFixedSel, 2},
                 Kind{"name list", EditBoard::kNames, kNamesSel, 1}}) {
    QTest::addRow("%s, mouse", k.name) << k.record << "mouse" << k.field << 0u;
    QTest::addRow("%s, down", k.name) << k.record << "down" << k.field << k.start + 1;
    QTest::addRow("%s, up", k.name) << k.record << "up" << k.field << k.start - 1;
    QTest::addRow("%s, end", k.name)
        << k.record << "end" << k.field << (k.record == EditBoard::kFixed ? 3u : 2u);
    QTest::addRow("%s, wheel", k.name) << k.record << "wheel" << k.field << k.start + 1;
  }
  QTest::addRow("fixed list, typed prefix")
      << int(EditBoard::kFixed) << "type th" << kFixedSel << 3u;
  QTest::addRow("name list, typed prefix") << int(EditBoard::kNames) << "type n" << kNamesSel << 2u;
}

void EditingTest::choosingAnItemStoresItsIndex() {
  QFETCH(int, record);
  QFETCH(QString, how);
  QFETCH(std::uint32_t, field);
  QFETCH(std::uint32_t, expected);

  Loaded l;
  if (record == EditBoard::kFixed) l.ShowPage(1);
  QComboBox* list = l.List(record);
  l.Focus(list);
  if (list->view()->isVisible()) list->hidePopup();
  if (how == "mouse") {
    list->showPopup();
    QAbstractItemView* view = list->view();
    QTRY_VERIFY(view->isVisible());
    // A release right after the list opens belongs to the click that opened it.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    const QRect item = view->visualRect(view->model()->index(0, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
    QTRY_VERIFY(!view->isVisible());
  } else if (how == "down") {
    QTest::keyClick(list, Qt::Key_Down);
  } else if (how == "up") {
    QTest::keyClick(list, Qt::Key_Up);
  } else if (how == "end") {
    QTest::keyClick(list, Qt::Key_End);
  } else if (how == "wheel") {
    Wheel(list, 1);
  } else {
    QTest::keyClicks(list, how.mid(5));
  }
  QCOMPARE(list->currentIndex(), int(expected));
  QCOMPARE(NumberAt(*l.w, field), expected);
  // Nothing reaches the disk before a save.
  QCOMPARE(l.f.Read(l.path), l.image);
}

// Scrolling over the page must not change a setting on the way: a list takes the wheel only
// once it has the focus, and then each notch is one choice and one undo step.
void EditingTest::theWheelChangesOnlyAFocusedList() {
  for (const int record : {int(EditBoard::kFixed), int(EditBoard::kNames)}) {
    Loaded l;
    if (record == EditBoard::kFixed) l.ShowPage(1);
    QComboBox* list = l.List(record);
    const int start = list->currentIndex();
    const std::uint32_t field = record == EditBoard::kFixed ? kFixedSel : kNamesSel;
    QLineEdit* edit =
        l.Edit(record == EditBoard::kFixed ? EditBoard::kShortEdit : EditBoard::kEdit0);
    l.Focus(edit);

    QVERIFY(!Wheel(list, 1));
    QVERIFY(!Wheel(list, -1));
    QCOMPARE(list->currentIndex(), start);
    QCOMPARE(NumberAt(*l.w, field), std::uint32_t(start));
    QCOMPARE(QApplication::focusWidget(), edit);
    QCOMPARE(l.w->History().Count(), 0);
    QVERIFY(!l.w->ImageChanged());
    // Nor does a real wheel give it the focus on the way.
    QCOMPARE(list->focusPolicy(), Qt::StrongFocus);

    l.Focus(list);
    QVERIFY(Wheel(list, 1));
    QCOMPARE(list->currentIndex(), start + 1);
    QCOMPARE(NumberAt(*l.w, field), std::uint32_t(start + 1));
    QCOMPARE(l.w->History().Count(), 1);
    l.w->Undo1->trigger();
    QCOMPARE(list->currentIndex(), start);
    QCOMPARE(NumberAt(*l.w, field), std::uint32_t(start));
    QVERIFY(!l.w->ImageChanged());
  }
}

void EditingTest::typedPrefixStartsAgainAfterAPause() {
  Loaded l;
  l.ShowPage(1);
  QComboBox* list = l.List(EditBoard::kFixed);
  l.Focus(list);
  QTest::keyClicks(list, "t");  // "two": the first item starting with "t" after the current
  const int afterT = list->currentIndex();
  QVERIFY(list->itemText(afterT).startsWith('t'));
  QTest::qWait(QApplication::keyboardInputInterval() + 100);
  QTest::keyClicks(list, "o");  // a new prefix: "one", not "to…"
  QCOMPARE(list->currentText(), QStringLiteral("one"));
  QCOMPARE(NumberAt(*l.w, kFixedSel), 1u);
}

void EditingTest::backspaceAndRefillsStoreNothing() {
  // The name list's stored selection (7) is past its items, so it shows none.
  Loaded l(EditImage(7, 9));
  QComboBox* names = l.List(EditBoard::kNames);
  QCOMPARE(names->currentIndex(), -1);
  l.Focus(names);
  QTest::keyClick(names, Qt::Key_Backspace);
  QCOMPARE(NumberAt(*l.w, kNamesSel), 7u);
  // A refresh after a text edit sets every selection again and writes none of them back.
  QLineEdit* edit = l.Edit(EditBoard::kEdit2);
  l.Focus(edit);
  QTest::keyClick(edit, Qt::Key_Tab);
  QCOMPARE(NumberAt(*l.w, kNamesSel), 7u);
  QCOMPARE(NumberAt(*l.w, kOtherSel), 0u);
  l.ShowPage(1);
  QComboBox* fixed = l.List(EditBoard::kFixed);
  l.Focus(fixed);
  QTest::keyClick(fixed, Qt::Key_Backspace);
  QCOMPARE(NumberAt(*l.w, kFixedSel), 9u);
}

void EditingTest::listWithANarrowFieldStoresNothing() {
  Loaded l;
  l.ShowPage(1);
  QComboBox* narrow = l.List(EditBoard::kNarrow);
  QCOMPARE(narrow->currentIndex(), -1);
  l.Focus(narrow);
  QTest::keyClick(narrow, Qt::Key_Down);
  QCOMPARE(narrow->currentIndex(), 0);
  QCOMPARE(BytesAt(*l.w, kNarrowSel, 2), (Bytes{7, 7}));
}

void EditingTest::everyWayOfLeavingAFieldStoresIt_data() {
  QTest::addColumn<QString>("how");
  for (const char* how : {"tab", "shift+tab", "click on a list", "click on another field",
                          "click on a tab", "ctrl+tab", "load"})
    QTest::newRow(how) << QString::fromLatin1(how);
}

void EditingTest::everyWayOfLeavingAFieldStoresIt() {
  QFETCH(QString, how);
  Loaded l;
  QLineEdit* edit = l.Edit(EditBoard::kEdit1);
  l.Focus(edit);
  edit->selectAll();
  QTest::keyClicks(edit, "Card");
  QCOMPARE(BytesAt(*l.w, kName1, 16), TextBytes("Stick", 16));

  if (how == "tab") {
    QTest::keyClick(edit, Qt::Key_Tab);
  } else if (how == "shift+tab") {
    QTest::keyClick(edit, Qt::Key_Backtab, Qt::ShiftModifier);
  } else if (how == "click on a list") {
    QComboBox* list = l.List(EditBoard::kNames);
    QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(5, 5));
    QTRY_VERIFY(list->view()->isVisible());
    list->hidePopup();
  } else if (how == "click on another field") {
    l.Focus(l.Edit(EditBoard::kEdit0));
  } else if (how == "click on a tab") {
    auto* bar = l.w->PageControl->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->WrappedTabRect(1).center());
    QCOMPARE(l.w->PageControl->currentIndex(), 1);
  } else if (how == "ctrl+tab") {
    QTest::keyClick(edit, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(l.w->PageControl->currentIndex(), 1);
  } else if (how == "load") {
    // A file that cannot be opened: the image in memory stays and keeps the stored text.
    l.w->LoadBios(l.f.Path("missing.bin"));
  }
  QCOMPARE(BytesAt(*l.w, kName1, 16), TextBytes("Card", 16));
  // Name lists show the new name; the selection (1 = the second name) is kept.
  QComboBox* names = l.List(EditBoard::kNames);
  QCOMPARE(Items(names), (QStringList{"Disk", "Card", "Net"}));
  QCOMPARE(names->currentIndex(), 1);
  QCOMPARE(Items(l.List(EditBoard::kOtherNames)), (QStringList{"Card", "Net"}));
  QCOMPARE(NumberAt(*l.w, kNamesSel), 1u);
}

void EditingTest::losingTheFocusOutsideTheWindowStoresNothing() {
  Loaded l;
  QLineEdit* edit = l.Edit(EditBoard::kEdit0);
  l.Focus(edit);
  QTest::keyClicks(edit, "X");
  // Another window becomes active: the field keeps the focus within the editor's window.
  QWidget other;
  other.show();
  other.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&other));
  QCOMPARE(BytesAt(*l.w, kName0, 16), TextBytes("Disk", 16));
  // A menu opens and closes.
  l.w->File1->popup(l.w->mapToGlobal(QPoint(0, 0)));
  QTRY_VERIFY(l.w->File1->isVisible());
  l.w->File1->hide();
  QCOMPARE(BytesAt(*l.w, kName0, 16), TextBytes("Disk", 16));
  l.w->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(l.w));
  QCOMPARE(l.w->focusWidget(), edit);
  QTest::keyClick(edit, Qt::Key_Tab);
  QCOMPARE(BytesAt(*l.w, kName0, 16), TextBytes("DiskX", 16));
}

void EditingTest::renamedNamesShowInEveryList() {
  Loaded l;
  // Rename all three through the keyboard, moving on with Tab each time.
  QLineEdit* first = l.Edit(EditBoard::kEdit0);
  l.Focus(first);
  for (const char* name : {"SSD", "USB", "LAN"}) {
    QLineEdit* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(edit);
    QVERIFY(edit->hasSelectedText() || edit == first);  // entered with Tab: all selected
    edit->selectAll();
    QTest::keyClicks(edit, name);
    QTest::keyClick(edit, Qt::Key_Tab);
  }
  QCOMPARE(Items(l.List(EditBoard::kNames)), (QStringList{"SSD", "USB", "LAN"}));
  QCOMPARE(Items(l.List(EditBoard::kOtherNames)), (QStringList{"USB", "LAN"}));
  QCOMPARE(l.List(EditBoard::kNames)->currentText(), QStringLiteral("USB"));
  QCOMPARE(l.List(EditBoard::kOtherNames)->currentText(), QStringLiteral("USB"));
}

void EditingTest::emptiedNameShortensTheLists() {
  Loaded l;
  QLineEdit* edit = l.Edit(EditBoard::kEdit1);
  l.Focus(edit);
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClick(edit, Qt::Key_Tab);
  QCOMPARE(BytesAt(*l.w, kName1, 16), Bytes(16, 0));
  // "Net" is still set but comes after the empty name.
  QComboBox* names = l.List(EditBoard::kNames);
  QCOMPARE(Items(names), QStringList{"Disk"});
  QCOMPARE(names->currentIndex(), -1);
  QCOMPARE(NumberAt(*l.w, kNamesSel), 1u);
  QCOMPARE(Items(l.List(EditBoard::kOtherNames)), QStringList{});
  // Giving the name back brings the lists back, with the selection the field still holds.
  l.Focus(edit);
  QTest::keyClicks(edit, "Back");
  QTest::keyClick(edit, Qt::Key_Tab);
  QCOMPARE(Items(names), (QStringList{"Disk", "Back", "Net"}));
  QCOMPARE(names->currentIndex(), 1);
  QCOMPARE(Items(l.List(EditBoard::kOtherNames)), (QStringList{"Back", "Net"}));
}

void EditingTest::textLongerThanItsField() {
  Loaded l;
  l.ShowPage(1);
  QLineEdit* shortEdit = l.Edit(EditBoard::kShortEdit);
  QCOMPARE(shortEdit->maxLength(), 5);
  l.Focus(shortEdit);
  shortEdit->selectAll();
  QTest::keyClicks(shortEdit, "1234567");
  QCOMPARE(shortEdit->text(), QStringLiteral("12345"));
  QGuiApplication::clipboard()->setText(QStringLiteral("pasted and too long"));
  shortEdit->selectAll();
  QTest::keyClick(shortEdit, Qt::Key_V, Qt::ControlModifier);
  QCOMPARE(shortEdit->text(), QStringLiteral("paste"));
  QTest::keyClick(shortEdit, Qt::Key_Tab);
  QCOMPARE(BytesAt(*l.w, kShort, 6), TextBytes("paste", 6));

  // The 1-byte field has no typing limit, and whatever is typed is dropped when stored: the
  // field keeps its single NUL.
  QLineEdit* tiny = l.Edit(EditBoard::kTinyEdit);
  QCOMPARE(QApplication::focusWidget(), tiny);
  QTest::keyClicks(tiny, "anything");
  QCOMPARE(tiny->text(), QStringLiteral("anything"));
  QTest::keyClick(tiny, Qt::Key_Backtab, Qt::ShiftModifier);
  QCOMPARE(BytesAt(*l.w, kTiny, 1), Bytes{0});
  // The byte after the field is not touched.
  QCOMPARE(BytesAt(*l.w, kTiny + 1, 1), Bytes{0x5A});
  QCOMPARE(l.image[kBlockAt + kTiny + 1], 0x5A);
  QCOMPARE(NumberAt(*l.w, kFixedSel), 2u);
}

void EditingTest::onlyStorableCharactersAreTaken() {
  Loaded l;
  QLineEdit* edit = l.Edit(EditBoard::kEdit0);
  l.Focus(edit);
  edit->selectAll();
  // Typed: é and € are single-byte characters, ✓ and the emoji are not.
  Type(edit, QString::fromUtf8("caf\u00e9 \u2713\u20ac\U0001F600"));
  QCOMPARE(edit->text(), QString::fromUtf8("caf\u00e9 \u20ac"));
  QGuiApplication::clipboard()->setText(QString::fromUtf8("\U0001F600x\u0416y"));
  QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  QCOMPARE(edit->text(), QString::fromUtf8("caf\u00e9 \u20acxy"));
  QTest::keyClick(edit, Qt::Key_Tab);
  QCOMPARE(BytesAt(*l.w, kName0, 16), TextBytes("caf\xE9 \x80xy", 16));
  QCOMPARE(l.List(EditBoard::kNames)->itemText(0), QString::fromUtf8("caf\u00e9 \u20acxy"));
}

void EditingTest::saveThenReloadFindsEveryChange() {
  Loaded l;
  QLineEdit* edit = l.Edit(EditBoard::kEdit2);
  l.Focus(edit);
  edit->selectAll();
  QTest::keyClicks(edit, "Wifi");
  QTest::keyClick(edit, Qt::Key_Tab);
  QComboBox* names = l.List(EditBoard::kNames);
  QCOMPARE(QApplication::focusWidget(), names);
  QTest::keyClick(names, Qt::Key_Down);  // Stick -> Wifi
  l.ShowPage(1);
  QComboBox* fixed = l.List(EditBoard::kFixed);
  l.Focus(fixed);
  QTest::keyClick(fixed, Qt::Key_Home);
  l.w->SaveBIOS1->trigger();

  Bytes expected = l.image;
  const std::uint32_t block = kBlockAt;
  const Bytes wifi = TextBytes("Wifi", 16);
  std::copy(wifi.begin(), wifi.end(), expected.begin() + block + kName2);
  Put32(expected, block + kNamesSel, 2);
  Put32(expected, block + kFixedSel, 0);
  FixChecksum(expected, block);
  QCOMPARE(l.f.Read(l.path), expected);

  l.w->LoadBios(l.path);
  QCOMPARE(l.Edit(EditBoard::kEdit2)->text(), QStringLiteral("Wifi"));
  QCOMPARE(l.List(EditBoard::kNames)->currentText(), QStringLiteral("Wifi"));
  QCOMPARE(l.List(EditBoard::kFixed)->currentIndex(), 0);
}

void EditingTest::loadWhileAFieldHasTheFocus() {
  Loaded l;
  QLineEdit* edit = l.Edit(EditBoard::kEdit0);
  l.Focus(edit);
  edit->selectAll();
  QTest::keyClicks(edit, "Typed");
  // The load dialog answers with a file that does not exist: the field's text goes into the
  // image still in memory, which Save BIOS then writes under the new name. The changes are
  // discarded only as far as the load goes: it reads nothing, so they stay.
  l.f.saveAnswers.push_back(QMessageBox::Discard);
  l.f.answers.push_back({true, l.f.Path("new name.bin")});
  l.w->LoadBIOS1->trigger();
  QCOMPARE(l.f.questions.size(), 1u);
  QCOMPARE(BytesAt(*l.w, kName0, 16), TextBytes("Typed", 16));
  l.w->SaveBIOS1->trigger();
  const Bytes saved = l.f.Read(l.f.Path("new name.bin"));
  QCOMPARE(Bytes(saved.begin() + kBlockAt + kName0, saved.begin() + kBlockAt + kName0 + 16),
           TextBytes("Typed", 16));

  // Another image loads while a field of the old pages has the focus: the pages go, nothing
  // is left pointing at them, and the new pages work.
  l.Focus(l.Edit(EditBoard::kEdit1));
  QTest::keyClicks(l.Edit(EditBoard::kEdit1), "Z");
  l.f.saveAnswers.push_back(QMessageBox::Discard);
  l.f.answers.push_back({true, l.path});
  l.w->LoadBIOS1->trigger();
  QCOMPARE(l.Edit(EditBoard::kEdit1)->text(), QStringLiteral("Stick"));
  l.Focus(l.Edit(EditBoard::kEdit1));
  QTest::keyClicks(l.Edit(EditBoard::kEdit1), "Y");
  QTest::keyClick(l.Edit(EditBoard::kEdit1), Qt::Key_Tab);
  QCOMPARE(BytesAt(*l.w, kName1, 16), TextBytes("StickY", 16));
  QVERIFY(l.f.messages.empty());
  // Closing the window with the focus in a field asks first; discarded, nothing is written.
  l.Focus(l.Edit(EditBoard::kEdit1));
  QTest::keyClicks(l.Edit(EditBoard::kEdit1), "W");
  l.f.saveAnswers.push_back(QMessageBox::Discard);
  QVERIFY(l.w->close());
  QCOMPARE(l.f.questions.size(), 3u);
  QCOMPARE(l.f.Read(l.path), l.image);
}

void EditingTest::injectSaveReloadExtract() {
  Loaded l;
  // The image's size matches the descriptor but the marker is missing: inject only.
  QVERIFY(l.w->InjectEEProm1->isEnabled());
  QVERIFY(!l.w->ExtractEEprom1->isEnabled());
  Bytes eeprom(256);
  for (int i = 0; i < 256; ++i)
    eeprom[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(255 - i);
  const QString eepromPath = l.f.PutImage("chip.bin", eeprom);

  // A cancelled dialog and a file that cannot be opened change nothing.
  l.f.answers.push_back({false, eepromPath});
  l.w->InjectEEProm1->trigger();
  l.f.answers.push_back({true, l.f.Path("absent.bin")});
  l.w->InjectEEProm1->trigger();
  QVERIFY(l.f.messages.empty());
  QCOMPARE(Bytes(l.w->Image().Data(), l.w->Image().Data() + kImageSize), l.image);

  l.f.answers.push_back({true, eepromPath});
  l.w->InjectEEProm1->trigger();
  QCOMPARE(l.f.dialogs.back().name, QStringLiteral("OpenDialogEEProm"));
  QVERIFY(l.f.messages.empty());
  QVERIFY(!l.w->ExtractEEprom1->isEnabled());  // decided by the load only
  l.w->SaveBIOS1->trigger();
  Bytes expected = l.image;
  expected[kEepromAt] = expected[kEepromAt + 1] = 0xA5;
  std::copy(eeprom.begin(), eeprom.end(), expected.begin() + kEepromAt + 2);
  FixChecksum(expected, kBlockAt);
  QCOMPARE(l.f.Read(l.path), expected);

  l.w->LoadBios(l.path);
  QVERIFY(l.w->ExtractEEprom1->isEnabled());
  const QString out = l.f.PutImage("out.bin", Bytes(1000, 1));  // replaced without asking
  l.f.answers.push_back({true, out});
  l.w->ExtractEEprom1->trigger();
  QCOMPARE(l.f.dialogs.back().name, QStringLiteral("SaveDialogEEProm"));
  QCOMPARE(l.f.Read(out), eeprom);

  // Inject again and extract at once: the freshly injected bytes come out.
  Bytes second(256, 0x3C);
  l.f.answers.push_back({true, l.f.PutImage("second.bin", second)});
  l.w->InjectEEProm1->trigger();
  l.f.answers.push_back({true, out});
  l.w->ExtractEEprom1->trigger();
  QCOMPARE(l.f.Read(out), second);
  QVERIFY(l.f.messages.empty());
}

void EditingTest::eepromFileOfWrongSizeIsRefused_data() {
  QTest::addColumn<int>("size");
  QTest::newRow("255 bytes") << 255;
  QTest::newRow("257 bytes") << 257;
  QTest::newRow("empty") << 0;
}

void EditingTest::eepromFileOfWrongSizeIsRefused() {
  QFETCH(int, size);
  Loaded l;
  l.f.answers.push_back({true, l.f.PutImage("chip.bin", Bytes(static_cast<std::size_t>(size), 9))});
  l.w->InjectEEProm1->trigger();
  QCOMPARE(l.f.messages.size(), 1u);
  QCOMPARE(l.f.messages[0].text, QStringLiteral("EEProm wrong size"));
  QCOMPARE(l.f.messages[0].caption, QStringLiteral("EEProm"));
  QCOMPARE(l.f.messages[0].icon, QMessageBox::Critical);
  QCOMPARE(Bytes(l.w->Image().Data(), l.w->Image().Data() + kImageSize), l.image);
}

void EditingTest::eepromCommandsStoreTheFocusedField() {
  Loaded l;
  QLineEdit* edit = l.Edit(EditBoard::kEdit0);
  l.Focus(edit);
  QTest::keyClicks(edit, "1");
  l.f.answers.push_back({true, l.f.PutImage("chip.bin", Bytes(256, 1))});
  l.w->InjectEEProm1->trigger();
  QCOMPARE(BytesAt(*l.w, kName0, 16), TextBytes("Disk1", 16));
  QCOMPARE(l.List(EditBoard::kNames)->itemText(0), QStringLiteral("Disk1"));
}

void EditingTest::extractFailureIsReported() {
  // A marker of length 0 is always present: both commands are enabled, and the EEPROM bytes
  // lie right at the descriptor's offset.
  WindowFixture f;
  EditBoard board(0);
  f.PutSettings(kBlockId, board.s.Build());
  Bytes image = EditImage();
  TForm1& w = f.Window();
  w.LoadBios(f.PutImage("board.bin", image));
  QVERIFY(w.ExtractEEprom1->isEnabled());
  f.answers.push_back({true, f.Path("plain.bin")});
  w.ExtractEEprom1->trigger();
  QCOMPARE(f.Read(f.Path("plain.bin")),
           Bytes(image.begin() + kEepromAt, image.begin() + kEepromAt + 256));

  f.answers.push_back({true, f.Path("no such folder/eeprom.bin")});
  w.ExtractEEprom1->trigger();
  QCOMPARE(f.messages.size(), 1u);
  QCOMPARE(f.messages[0].text, QStringLiteral("Could not save EEProm file"));
  QCOMPARE(f.messages[0].caption, QStringLiteral("EEProm"));
  QCOMPARE(f.messages[0].icon, QMessageBox::Critical);
  QVERIFY(!QFileInfo::exists(f.Path("no such folder")));
}

void EditingTest::injectionThatDoesNotFitIsRefused() {
  // The image is longer than the descriptor's image size: the command is disabled, and its
  // handler, run all the same, refuses with a message and leaves the image alone.
  Bytes image = EditImage();
  image.resize(kImageSize + 16, 0);
  Loaded l(image);
  QVERIFY(!l.w->InjectEEProm1->isEnabled());
  l.f.answers.push_back({true, l.f.PutImage("chip.bin", Bytes(256, 9))});
  l.w->InjectEEProm1Click();
  QCOMPARE(l.f.messages.size(), 1u);
  QCOMPARE(l.f.messages[0].text, QStringLiteral("EEProm does not fit this BIOS file"));
  QCOMPARE(l.f.messages[0].caption, QStringLiteral("EEProm"));
  QCOMPARE(l.f.messages[0].icon, QMessageBox::Critical);
  QCOMPARE(Bytes(l.w->Image().Data(), l.w->Image().Data() + image.size()), image);
  QVERIFY(!l.w->ImageChanged());
}

QTEST_MAIN(EditingTest)
#include "EditingTest.moc"
