// The main window: its state at start, every outcome of a load, the pages built from each kind
// of record, and the two save commands.
// SPDX-License-Identifier: MIT
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QTabBar>
#include <QtTest>
#include <functional>

#include "ShownMenus.h"
#include "WindowFixture.h"
#include "app/PageTabs.h"
#include "image/Fields.h"

using namespace zarn::test;
Q_DECLARE_METATYPE(zarn::test::Bytes)

namespace {
// A load outcome: what a row puts in the folder as "second.bin" (and the settings it needs),
// and the checks of its own that follow the load.
using Setup = std::function<void(WindowFixture& f, std::uint32_t secondId)>;
using After = std::function<void(WindowFixture& f, TForm1& w, const Bytes& firstImage)>;
}  // namespace
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(After)

namespace {

// A settings file with one page of each control kind; the fields lie in the block at 0x100..
struct Board {
  SettingsBuilder s;
  std::uint32_t name, choice, nameRef;
  explicit Board(const std::string& title = "Test board") {
    s.Title(title);
    name = s.Field(0x100, 9);
    choice = s.Field(0x120, 4);
    s.Page("First").Label(8, 8, "Name").Text(100, 8, name);
    s.FixedList(100, 40, choice, {"Off", "On", "Auto"});
  }
};

QString Shown(const QWidget* w) { return w->objectName(); }

template <typename T>
QList<T*> ControlsOn(const QWidget* page) {
  return page->findChildren<T*>(QString(), Qt::FindDirectChildrenOnly);
}

}  // namespace

class WindowTest : public QObject {
  Q_OBJECT

 private slots:
  void stateAtStart();
  void loadOutcomes_data();
  void loadOutcomes();
  void positionsFollowOriginAndShifts();
  void recordsBeforeTheFirstPageAreSkipped();
  void listSelection_data();
  void listSelection();
  void nameListStopsAtItsFirstEmptyName();
  void openListShowsEightItemsOf16Pixels();
  void textFields_data();
  void textFields();
  void labelsShowTheAcceleratorMark();
  void pagesAndTabOrder();
  void tabsWrapIntoRows();
  void tabsMeasureAndAnswerAsTabBarsDo();
  void saveAndSaveAs();
  void saveFailureIsReported();
  void saveStoresTheFocusedField();
  void dialogsKeepTheLastName();
  void hiddenButtonLoadsItsFixedFile();
};

void WindowTest::stateAtStart() {
  WindowFixture f;
  TForm1& w = f.Window();
  QCOMPARE(w.windowTitle(), QStringLiteral("Zarn Setup V0.03"));
  // The desktop adds an application display name to every window's title, a message's caption
  // included: none is set, so a message says only its caption.
  QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
  QCOMPARE(w.centralWidget(), w.PageControl);
  QCOMPARE(w.PageControl->count(), 0);
  QCOMPARE(w.PageControl->size(), QSize(620, 320));
  QCOMPARE(w.minimumSize(), w.maximumSize());
  QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
  QVERIFY(w.windowFlags() & Qt::WindowMinimizeButtonHint);
  QCOMPARE(w.font().family(), QStringLiteral("MS Sans Serif"));
  QCOMPARE(w.font().pixelSize(), 11);
  QVERIFY(w.LoadBIOS1->isEnabled());
  for (QAction* a : {w.SaveBIOS1, w.SaveBIOSAs1, w.InjectEEProm1, w.ExtractEEprom1})
    QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
  QVERIFY(w.Button1->isHidden());
  QCOMPARE(ShownMenus(*w.MainMenu1).mid(0, 1), QStringList{QStringLiteral("File")});
  QVERIFY(ShownMenus(*w.MainMenu1).contains(QStringLiteral("EEProm")));
  // The described items first, in their order; the profile commands follow them, Quit last.
  QCOMPARE(w.File1->actions().mid(0, 3),
           (QList<QAction*>{w.LoadBIOS1, w.SaveBIOS1, w.SaveBIOSAs1}));
  QCOMPARE(w.File1->actions().constLast(), w.Quit1);
  QCOMPARE(w.EEprom1->actions(), (QList<QAction*>{w.InjectEEProm1, w.ExtractEEprom1}));
  QCOMPARE(w.OpenDialog1->nameFilters(),
           (QStringList{"BIOS Files (*.bin *.rom)", "All Files (*)"}));
  QCOMPARE(w.SaveDialog1->nameFilters(), w.OpenDialog1->nameFilters());
  QCOMPARE(w.OpenDialogEEProm->nameFilters(),
           (QStringList{"EEProm Files (*.bin)", "All Files (*)"}));
  QCOMPARE(w.SaveDialogEEProm->nameFilters(), (QStringList{"EEProm (*.bin)", "All Files (*)"}));
  QCOMPARE(w.SaveDialog1->defaultSuffix(), QStringLiteral("bin"));
  QCOMPARE(w.SaveDialogEEProm->defaultSuffix(), QStringLiteral("bin"));
  QCOMPARE(w.SaveDialog1->acceptMode(), QFileDialog::AcceptSave);
  QCOMPARE(w.OpenDialog1->acceptMode(), QFileDialog::AcceptOpen);
  QVERIFY(w.SaveDialog1->testOption(QFileDialog::DontConfirmOverwrite));
  // The default name (the dialog may add its default suffix to it).
  QCOMPARE(QFileInfo(w.SaveDialogEEProm->selectedFiles().value(0)).completeBaseName(),
           QStringLiteral("eeprom"));

  // A disabled command does nothing when triggered.
  w.SaveBIOS1->trigger();
  QVERIFY(f.messages.empty());

  // Cancelling the load dialog changes nothing.
  f.answers.push_back({false, f.Path("x.bin")});
  w.LoadBIOS1->trigger();
  QCOMPARE(f.dialogs.size(), 1u);
  QCOMPARE(f.dialogs[0].name, QStringLiteral("OpenDialog1"));
  QCOMPARE(w.Image().ImagePath(), std::string());
}

void WindowTest::loadOutcomes_data() {
  QTest::addColumn<Setup>("setup");
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<int>("icon");
  QTest::addColumn<QString>("title");
  QTest::addColumn<bool>("saveEnabled");
  QTest::addColumn<bool>("eepromEnabled");
  QTest::addColumn<int>("pages");
  QTest::addColumn<After>("after");

  const QString old = QStringLiteral("Zarn Setup V0.03 - Test board");
  const QString plain = QStringLiteral("Zarn Setup V0.03");
  const After nothingMore = [](WindowFixture&, TForm1&, const Bytes&) {};
  // A row: its fixture, then the message (text, caption, icon) and what the window shows.
  auto row = [](const char* name, Setup setup, const char* message, const char* caption, int icon,
                const QString& title, bool saveEnabled, bool eepromEnabled, int pages,
                After after) {
    QTest::newRow(name) << setup << QString::fromLatin1(message) << QString::fromLatin1(caption)
                        << icon << title << saveEnabled << eepromEnabled << pages << after;
  };
  const int critical = QMessageBox::Critical, warning = QMessageBox::Warning;

  row(
      "file not opened", [](WindowFixture&, std::uint32_t) {}, "", "", 0, old, true, true, 1,
      [](WindowFixture& f, TForm1& w, const Bytes& firstImage) {
        // The image in memory and its pages stay; Save BIOS now writes them to the new name.
        QCOMPARE(w.PageControl->widget(0)->findChild<QLineEdit*>()->text(),
                 QStringLiteral("alpha"));
        w.SaveBIOS1->trigger();
        QCOMPARE(f.Read(f.Path("second.bin")), firstImage);
      });
  row(
      "no setup block",
      [](WindowFixture& f, std::uint32_t) { f.PutImage("second.bin", Bytes(5000, 0x55)); },
      "Unsupported BIOS file", "Load BIOS", critical, plain, false, false, 0, nothingMore);
  row(
      "bad checksum",
      [](WindowFixture& f, std::uint32_t id) {
        Bytes image = BlockImage(id);
        image[kBlockAt + 0x30] ^= 1;
        f.PutImage("second.bin", image);
        f.PutSettings(id, Board().s.Build());
      },
      "Unsupported BIOS file", "Load BIOS", critical, plain, false, false, 0, nothingMore);
  row(
      "settings missing",
      [](WindowFixture& f, std::uint32_t id) {
        f.PutImage("second.bin", BlockImage(id));
#ifndef _WIN32  // Windows does not tell names apart by case
        // Looked up with lower-case hex digits only.
        WriteFile(f.Path("Settings/ABCDEF01.dat").toStdString(), Board().s.Build());
#endif
      },
      "No .dat for this bios", "Settings File", warning, plain, false, false, 0, nothingMore);
  row(
      "settings corrupt",
      [](WindowFixture& f, std::uint32_t id) {
        f.PutImage("second.bin", BlockImage(id));
        Bytes bad = Board().s.Build();
        bad[0] = 'z';
        f.PutSettings(id, bad);
      },
      "Corrupt .dat file", "Settings File", critical, plain, false, false, 0, nothingMore);
  row(
      "settings with a broken walk",
      [](WindowFixture& f, std::uint32_t id) {
        f.PutImage("second.bin", BlockImage(id));
        f.PutSettings(id, Board().s.NoTerminator().Build());
      },
      "Corrupt .dat file", "Settings File", critical, plain, false, false, 0, nothingMore);
  // This board has no EEPROM descriptor: both EEPROM commands go off.
  row(
      "loaded",
      [](WindowFixture& f, std::uint32_t id) {
        f.PutImage("second.bin", BlockImage(id));
        Board second("Second board");
        second.s.Page("Two");
        f.PutSettings(id, second.s.Build());
      },
      "", "", 0, "Zarn Setup V0.03 - Second board", true, false, 2,
      [](WindowFixture&, TForm1& w, const Bytes&) {
        QCOMPARE(w.PageControl->tabText(1), QStringLiteral("Two"));
      });
}

void WindowTest::loadOutcomes() {
  QFETCH(Setup, setup);
  QFETCH(QString, message);
  QFETCH(QString, caption);
  QFETCH(int, icon);
  QFETCH(QString, title);
  QFETCH(bool, saveEnabled);
  QFETCH(bool, eepromEnabled);
  QFETCH(int, pages);
  QFETCH(After, after);

  WindowFixture f;
  Board first;
  // The first image can take an EEPROM and holds its marker, so both items are enabled.
  first.s.Eeprom(kImageSize, 0x8000, {'E', 'E'});
  f.PutSettings(kBlockId, first.s.Build());
  Bytes firstImage = BlockImage(kBlockId, {{0x100, TextBytes("alpha", 9)}, {0x120, Number(1)}});
  firstImage[0x8000] = 'E';
  firstImage[0x8001] = 'E';
  const QString firstPath = f.PutImage("first.bin", firstImage);
  TForm1& w = f.Window();
  w.LoadBios(firstPath);
  QCOMPARE(w.windowTitle(), QStringLiteral("Zarn Setup V0.03 - Test board"));
  QVERIFY(w.InjectEEProm1->isEnabled());
  QVERIFY(w.ExtractEEprom1->isEnabled());
  QVERIFY(f.messages.empty());

  // While a message is up the window stays as it was: a message box runs the event loop, so
  // every pending layout has been done by the time the user reads it.
  const QSize windowSize = w.size();
  QSize sizeSeen;
  bool visibleSeen = false;
  auto answer = w.DialogSeam().showMessage;
  w.DialogSeam().showMessage = [&](const QString& text, const QString& cap, QMessageBox::Icon i,
                                   const QString& details) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    sizeSeen = w.size();
    visibleSeen = w.isVisible();
    answer(text, cap, i, details);
  };

  const std::uint32_t secondId = 0xABCDEF01;
  const QString path = f.Path("second.bin");
  setup(f, secondId);
  f.answers.push_back({true, path});
  w.LoadBIOS1->trigger();

  if (message.isEmpty()) {
    QVERIFY(f.messages.empty());
  } else {
    QCOMPARE(f.messages.size(), 1u);
    QCOMPARE(f.messages[0].text, message);
    QCOMPARE(f.messages[0].caption, caption);
    QCOMPARE(int(f.messages[0].icon), icon);
    QCOMPARE(sizeSeen, windowSize);
    QVERIFY(visibleSeen);
  }
  QCOMPARE(w.size(), windowSize);
  QCOMPARE(w.windowTitle(), title);
  QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
  QCOMPARE(w.SaveBIOS1->isEnabled(), saveEnabled);
  QCOMPARE(w.SaveBIOSAs1->isEnabled(), saveEnabled);
  QCOMPARE(w.InjectEEProm1->isEnabled(), eepromEnabled);
  QCOMPARE(w.ExtractEEprom1->isEnabled(), eepromEnabled);
  QCOMPARE(w.PageControl->count(), pages);
  QVERIFY(w.PageControl->isVisible());
  QCOMPARE(QString::fromStdString(w.Image().ImagePath()), path);
  after(f, w, firstImage);
  QCOMPARE(f.Read(firstPath), firstImage);
}

void WindowTest::positionsFollowOriginAndShifts() {
  WindowFixture f;
  SettingsBuilder s;
  const std::uint32_t field = s.Field(0x100, 9);
  const std::uint32_t number = s.Field(0x120, 4);
  s.Page("A");
  s.Label(3, 4, "at 3,4");
  s.Origin(10, 20).Label(5, 6, "at 15,26");
  s.Shift(1, 2).Shift(3, 4).Label(0, 0, "at 14,26");
  s.Raw({0, 0, 0, 0, 0, 0, 0, 0, 0});      // kind 0
  s.Raw({8, 1, 0, 0, 0, 9, 0, 0, 0});      // kind 8
  s.Raw({255, 99, 0, 0, 0, 99, 0, 0, 0});  // kind 255
  s.Page("B").Text(1, 1, field);           // the origin carries over to the next page
  s.Origin(-50, 100000).FixedList(7, -3, number, {"x"});
  s.Shift(-2147483647, 0).NameList(0, 0, number, {field});
  f.PutSettings(kBlockId, s.Build());
  TForm1& w = f.Window();
  w.LoadBios(f.PutImage("a.bin", BlockImage(kBlockId, {{0x100, TextBytes("t", 9)}})));

  QCOMPARE(w.PageControl->count(), 2);
  const auto offsets = s.RecordOffsets();
  auto at = [&](std::size_t record) {
    QWidget* c = w.ControlOf(offsets[record]);
    return c ? c->pos() : QPoint(-9999, -9999);
  };
  QCOMPARE(at(1), QPoint(3, 4));
  QCOMPARE(at(3), QPoint(15, 26));
  QCOMPARE(at(6), QPoint(14, 26));
  QCOMPARE(at(11), QPoint(15, 27));
  QCOMPARE(at(13), QPoint(-43, 99997));
  // Far out (the sum wraps like the 32-bit numbers): still a position, off the page.
  QVERIFY(std::abs(at(15).x()) > 100000);
  // The skipped kinds made nothing and did not move the origin or the page.
  QCOMPARE(ControlsOn<QLabel>(w.PageControl->widget(0)).size(), 3);
  QCOMPARE(w.ControlOf(offsets[11])->parentWidget(), w.PageControl->widget(1));
  QCOMPARE(w.ControlOf(offsets[0]), w.PageControl->widget(0));
  QCOMPARE(w.ControlOf(offsets[1])->property(zarn::kRecordProperty).toUInt(), offsets[1]);
}

void WindowTest::recordsBeforeTheFirstPageAreSkipped() {
  WindowFixture f;
  SettingsBuilder s;
  const std::uint32_t field = s.Field(0x100, 9);
  const std::uint32_t number = s.Field(0x120, 4);
  s.Origin(5, 5).Label(0, 0, "orphan").Text(0, 0, field).FixedList(0, 0, number, {"a"});
  s.NameList(0, 0, number, {field});
  s.Page("Only").Label(1, 1, "kept");
  f.PutSettings(kBlockId, s.Build());
  TForm1& w = f.Window();
  w.LoadBios(f.PutImage("a.bin", BlockImage()));

  QCOMPARE(w.PageControl->count(), 1);
  const auto offsets = s.RecordOffsets();
  for (std::size_t i = 1; i <= 4; ++i) QVERIFY(w.ControlOf(offsets[i]) == nullptr);
  QCOMPARE(w.PageControl->widget(0)->findChildren<QWidget*>().size(), 1);
  QCOMPARE(qobject_cast<QLabel*>(w.ControlOf(offsets[6]))->text(), QStringLiteral("kept"));
  // The origin record before the page still counts.
  QCOMPARE(w.ControlOf(offsets[6])->pos(), QPoint(6, 6));
  QVERIFY(w.PageControl->findChildren<QLineEdit*>().isEmpty());
  QVERIFY(w.PageControl->findChildren<QComboBox*>().isEmpty());
}

void WindowTest::listSelection_data() {
  QTest::addColumn<bool>("nameList");
  QTest::addColumn<std::uint32_t>("fieldSize");
  QTest::addColumn<std::uint32_t>("stored");
  QTest::addColumn<int>("shown");
  for (bool names : {false, true}) {
    const char* kind = names ? "name list" : "fixed list";
    QTest::addRow("%s, first item", kind) << names << 4u << 0u << 0;
    QTest::addRow("%s, 3 shows the fourth", kind) << names << 4u << 3u << 3;
    QTest::addRow("%s, one past the last", kind) << names << 4u << 4u << -1;
    QTest::addRow("%s, 0xFFFFFFFF", kind) << names << 4u << 0xFFFFFFFFu << -1;
    QTest::addRow("%s, 0x80000000", kind) << names << 4u << 0x80000000u << -1;
    QTest::addRow("%s, field of 2 bytes", kind) << names << 2u << 1u << -1;
    QTest::addRow("%s, field of 8 bytes", kind) << names << 8u << 1u << -1;
  }
}

void WindowTest::listSelection() {
  QFETCH(bool, nameList);
  QFETCH(std::uint32_t, fieldSize);
  QFETCH(std::uint32_t, stored);
  QFETCH(int, shown);

  WindowFixture f;
  SettingsBuilder s;
  const std::uint32_t sel = s.Field(0x120, fieldSize);
  std::vector<std::uint32_t> names;
  for (std::uint32_t i = 0; i < 4; ++i) names.push_back(s.Field(0x200 + 16 * i, 16));
  s.Page("P");
  if (nameList)
    s.NameList(10, 10, sel, names);
  else
    s.FixedList(10, 10, sel, {"zero", "one", "two", "three"});
  f.PutSettings(kBlockId, s.Build());
  TForm1& w = f.Window();
  w.LoadBios(f.PutImage("a.bin", BlockImage(kBlockId, {{0x120, Number(stored)},
                                                       {0x200, TextBytes("zero", 16)},
                                                       {0x210, TextBytes("one", 16)},
                                                       {0x220, TextBytes("two", 16)},
                                                       {0x230, TextBytes("three", 16)}})));
  auto* list = qobject_cast<QComboBox*>(w.ControlOf(s.RecordOffsets()[1]));
  QVERIFY(list);
  QCOMPARE(list->count(), 4);
  QCOMPARE(list->itemText(3), QStringLiteral("three"));
  QCOMPARE(list->currentIndex(), shown);
  QVERIFY(!list->isEditable());
  QCOMPARE(list->maxVisibleItems(), 8);
  QCOMPARE(list->width(), 145);
}

void WindowTest::nameListStopsAtItsFirstEmptyName() {
  WindowFixture f;
  SettingsBuilder s;
  const std::uint32_t sel = s.Field(0x120, 4);
  const std::uint32_t a = s.Field(0x200, 16), empty = s.Field(0x210, 16), c = s.Field(0x220, 16);
  const std::uint32_t number = s.Field(0x230, 4), outside = s.Field(0xFFFFFF, 16);
  s.Page("P");
  s.NameList(0, 0, sel, {a, empty, c});
  s.NameList(0, 30, sel, {a, c, number, a});
  s.NameList(0, 60, sel, {c, outside, a});
  s.NameList(0, 90, sel, {0x7FFFFFFF, a});
  Bytes cp1252 = TextBytes("caf\xE9 \x80", 16);
  f.PutSettings(kBlockId, s.Build());
  TForm1& w = f.Window();
  w.LoadBios(f.PutImage("a.bin", BlockImage(kBlockId, {{0x120, Number(1)},
                                                       {0x200, TextBytes("first", 16)},
                                                       {0x210, TextBytes("", 16)},
                                                       {0x220, cp1252}})));
  const auto offsets = s.RecordOffsets();
  auto items = [&](std::size_t record) {
    auto* list = qobject_cast<QComboBox*>(w.ControlOf(offsets[record]));
    QStringList out;
    for (int i = 0; list && i < list->count(); ++i) out << list->itemText(i);
    return out;
  };
  QCOMPARE(items(1), QStringList{"first"});
  QCOMPARE(items(2), (QStringList{"first", QString::fromUtf8("caf\u00e9 \u20ac")}));
  QCOMPARE(items(3), QStringList{QString::fromUtf8("caf\u00e9 \u20ac")});
  QCOMPARE(items(4), QStringList{});
  // Stored selection 1 with a single item shows none.
  QCOMPARE(qobject_cast<QComboBox*>(w.ControlOf(offsets[1]))->currentIndex(), -1);
  QCOMPARE(qobject_cast<QComboBox*>(w.ControlOf(offsets[2]))->currentIndex(), 1);
}

void WindowTest::openListShowsEightItemsOf16Pixels() {
  WindowFixture f;
  SettingsBuilder s;
  std::vector<std::string> texts;
  for (int i = 0; i < 12; ++i) texts.push_back("item " + std::to_string(i));
  s.Page("P").FixedList(10, 10, s.Field(0x120, 4), texts);
  f.PutSettings(kBlockId, s.Build());
  TForm1& w = f.Window();
  w.LoadBios(f.PutImage("a.bin", BlockImage(kBlockId, {{0x120, Number(0)}})));
  auto* list = qobject_cast<QComboBox*>(w.ControlOf(s.RecordOffsets()[1]));
  list->showPopup();
  QAbstractItemView* view = list->view();
  QTRY_VERIFY(view->isVisible());
  QCOMPARE(view->visualRect(view->model()->index(0, 0)).height(), 16);
  QCOMPARE(view->visualRect(view->model()->index(1, 0)).top(), 16);
  // Eight rows fit, the rest scroll.
  QVERIFY(view->viewport()->height() >= 8 * 16 && view->viewport()->height() < 9 * 16);
  list->hidePopup();
}

void WindowTest::textFields_data() {
  QTest::addColumn<std::uint32_t>("size");
  QTest::addColumn<Bytes>("bytes");
  QTest::addColumn<QString>("shown");
  QTest::addColumn<int>("maxLength");
  QTest::addColumn<bool>("enabled");
  QTest::newRow("text ended by NUL") << 9u << TextBytes("abc", 9) << "abc" << 8 << true;
  QTest::newRow("full field, no NUL") << 9u << Bytes(9, 'x') << "xxxxxxxx" << 8 << true;
  QTest::newRow("size 2") << 2u << TextBytes("yz", 2) << "y" << 1 << true;
  QTest::newRow("size 1: empty, no limit") << 1u << TextBytes("q", 1) << "" << 32767 << true;
  QTest::newRow("Windows-1252 text") << 9u
                                     << TextBytes(
                                            "\x93"
                                            "a\xA9\x9F",
                                            9)
                                     << QString::fromUtf8("\u201ca\u00a9\u0178") << 8 << true;
  QTest::newRow("a number field") << 4u << Number(0x41414141) << "" << 32767 << false;
  QTest::newRow("size 0") << 0u << Bytes{'a'} << "" << 32767 << false;
}

void WindowTest::textFields() {
  QFETCH(std::uint32_t, size);
  QFETCH(Bytes, bytes);
  QFETCH(QString, shown);
  QFETCH(int, maxLength);
  QFETCH(bool, enabled);

  WindowFixture f;
  SettingsBuilder s;
  const std::uint32_t field = s.Field(0x100, size);
  s.Page("P").Text(20, 30, field).Text(20, 60, s.Field(0x400000, 9));
  f.PutSettings(kBlockId, s.Build());
  TForm1& w = f.Window();
  w.LoadBios(f.PutImage("a.bin", BlockImage(kBlockId, {{0x100, bytes}})));
  auto* edit = qobject_cast<QLineEdit*>(w.ControlOf(s.RecordOffsets()[1]));
  QVERIFY(edit);
  QCOMPARE(edit->text(), shown);
  QCOMPARE(edit->maxLength(), maxLength);
  QCOMPARE(edit->isEnabled(), enabled);
  QCOMPARE(edit->width(), 250);
  QCOMPARE(edit->pos(), QPoint(20, 30));
  // A reference past the image buffer: an empty edit that takes no input.
  auto* unusable = qobject_cast<QLineEdit*>(w.ControlOf(s.RecordOffsets()[2]));
  QVERIFY(unusable && !unusable->isEnabled() && unusable->text().isEmpty());
}

void WindowTest::labelsShowTheAcceleratorMark() {
  WindowFixture f;
  SettingsBuilder s;
  s.Page("P").Label(0, 0, "&Boot order").Label(0, 20, "Fan && pump").Label(0, 40, "\xA7 5");
  f.PutSettings(kBlockId, s.Build());
  TForm1& w = f.Window();
  w.LoadBios(f.PutImage("a.bin", BlockImage()));
  const auto offsets = s.RecordOffsets();
  auto* mark = qobject_cast<QLabel*>(w.ControlOf(offsets[1]));
  auto* amp = qobject_cast<QLabel*>(w.ControlOf(offsets[2]));
  QCOMPARE(mark->text(), QStringLiteral("&Boot order"));
  QCOMPARE(qobject_cast<QLabel*>(w.ControlOf(offsets[3]))->text(), QString::fromUtf8("\u00a7 5"));

  // Drawn as the plain text would be, with "&&" as one "&" and the mark hidden: the label with
  // "Fan && pump" looks exactly like a plain label showing "Fan & pump", and "&Boot order" is as
  // wide as "Boot order" but not drawn like it (its B is underlined).
  auto pixels = [](QWidget* widget) { return widget->grab().toImage(); };
  QLabel plainAmp(QStringLiteral("Fan & pump"), amp->parentWidget());
  plainAmp.setAutoFillBackground(true);
  plainAmp.resize(amp->size());
  QCOMPARE(pixels(amp), pixels(&plainAmp));
  QLabel plainBoot(QStringLiteral("Boot order"), mark->parentWidget());
  plainBoot.setAutoFillBackground(true);
  plainBoot.resize(mark->size());
  QCOMPARE(mark->size(), plainBoot.sizeHint());
  QVERIFY(pixels(mark) != pixels(&plainBoot));
  // The label takes no keyboard shortcut.
  QVERIFY(mark->buddy() == nullptr);
}

void WindowTest::pagesAndTabOrder() {
  WindowFixture f;
  SettingsBuilder s;
  const std::uint32_t t1 = s.Field(0x100, 9), t2 = s.Field(0x110, 9), n = s.Field(0x120, 4);
  s.Page("One").Text(0, 100, t1).FixedList(0, 0, n, {"a", "b"}).Text(0, 50, t2);
  s.Page("Two").Page("&Three");
  f.PutSettings(kBlockId, s.Build());
  TForm1& w = f.Window();
  w.LoadBios(f.PutImage("a.bin", BlockImage()));
  QCOMPARE(w.PageControl->count(), 3);
  for (int i = 0; i < 3; ++i)
    QCOMPARE(Shown(w.PageControl->widget(i)), QStringLiteral("Page_%1").arg(i));
  QCOMPARE(w.PageControl->tabText(2), QStringLiteral("&Three"));
  QCOMPARE(w.PageControl->currentIndex(), 0);

  // A second load starts the names again and shows the first page.
  w.PageControl->setCurrentIndex(2);
  w.LoadBios(f.Path("a.bin"));
  QCOMPARE(w.PageControl->count(), 3);
  QCOMPARE(w.PageControl->currentIndex(), 0);
  QCOMPARE(Shown(w.PageControl->widget(0)), QStringLiteral("Page_0"));
  QCOMPARE(w.PageControl->findChildren<QLineEdit*>().size(), 2);

  // Tab moves through the controls in file order, not by position.
  const auto offsets = s.RecordOffsets();
  w.ControlOf(offsets[1])->setFocus();
  QCOMPARE(QApplication::focusWidget(), w.ControlOf(offsets[1]));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), w.ControlOf(offsets[2]));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), w.ControlOf(offsets[3]));
}

void WindowTest::tabsWrapIntoRows() {
  WindowFixture f;
  SettingsBuilder s;
  for (int i = 0; i < 14; ++i) s.Page("Integrated peripherals " + std::to_string(i));
  f.PutSettings(kBlockId, s.Build());
  TForm1& w = f.Window();
  w.LoadBios(f.PutImage("a.bin", BlockImage()));
  auto* bar = w.PageControl->tabBar();
  QVERIFY(bar->RowCount() > 1);
  // Every tab is whole and inside the bar; rows fill the width; the current row is lowest.
  const int rowHeight = bar->WrappedTabRect(0).height();
  QCOMPARE(bar->height(), bar->RowCount() * rowHeight);
  for (int i = 0; i < bar->count(); ++i) {
    const QRect r = bar->WrappedTabRect(i);
    QVERIFY(r.width() >= bar->TabSizeHint(bar->tabText(i)).width());
    QVERIFY(bar->rect().contains(r));
  }
  QCOMPARE(bar->WrappedTabRect(0).bottom(), bar->height() - 1);
  QCOMPARE(bar->WrappedTabRect(0).left(), 0);
  // A click on a tab of another row selects it, and its row moves next to the page.
  const int last = bar->count() - 1;
  const QRect target = bar->WrappedTabRect(last);
  QVERIFY(target.top() < bar->WrappedTabRect(0).top());
  QTest::mouseClick(bar, Qt::LeftButton, {}, target.center());
  QCOMPARE(w.PageControl->currentIndex(), last);
  QCOMPARE(bar->WrappedTabRect(last).bottom(), bar->height() - 1);
  // The page area is below all rows.
  QVERIFY(w.PageControl->currentWidget()->mapTo(w.PageControl, QPoint(0, 0)).y() >= bar->height());
}

void WindowTest::tabsMeasureAndAnswerAsTabBarsDo() {
  WindowFixture f;
  SettingsBuilder s;
  const std::vector<std::string> captions = {
      "&Main", "&Boot order", "Integrated && peripherals", "&Boot devices", "", "Po&wer"};
  for (const std::string& c : captions) s.Page(c);
  f.PutSettings(kBlockId, s.Build());
  TForm1& w = f.Window();
  w.LoadBios(f.PutImage("a.bin", BlockImage()));
  zarn::PageTabBar* bar = w.PageControl->tabBar();
  QCOMPARE(bar->count(), static_cast<int>(captions.size()));

  // Each tab takes the size a tab bar of the platform gives the same caption.
  struct ReferenceBar : QTabBar {
    using QTabBar::QTabBar;
    using QTabBar::tabSizeHint;
  } reference(&w);
  for (const std::string& c : captions) {
    const QString caption = QString::fromStdString(c);
    reference.addTab(caption);
    QCOMPARE(bar->TabSizeHint(caption), reference.tabSizeHint(reference.count() - 1));
  }

  // On the tabs, the arrow keys, Home and End choose the page; the first and last stay put.
  bar->setFocus();
  const int last = bar->count() - 1;
  struct Key {
    Qt::Key key;
    int page;
  };
  for (const Key& k : {Key{Qt::Key_Left, 0}, Key{Qt::Key_Right, 1}, Key{Qt::Key_End, last},
                       Key{Qt::Key_Right, last}, Key{Qt::Key_Home, 0}}) {
    QTest::keyClick(bar, k.key);
    QCOMPARE(w.PageControl->currentIndex(), k.page);
    QVERIFY(w.PageControl->currentWidget()->isVisible());
  }

  // Alt and a caption's marked letter go to its page; pressed again, to the next page marked
  // with the same letter.
  for (const Key& k : {Key{Qt::Key_W, 5}, Key{Qt::Key_B, 1}, Key{Qt::Key_B, 3}, Key{Qt::Key_B, 1},
                       Key{Qt::Key_M, 0}}) {
    QTest::keyClick(&w, k.key, Qt::AltModifier);
    QCOMPARE(w.PageControl->currentIndex(), k.page);
  }

  // From a page, Ctrl+Page Down and Ctrl+Page Up go round the pages; only one page is shown.
  QTest::keyClick(w.PageControl->currentWidget(), Qt::Key_PageUp, Qt::ControlModifier);
  QCOMPARE(w.PageControl->currentIndex(), last);
  QTest::keyClick(w.PageControl->currentWidget(), Qt::Key_PageDown, Qt::ControlModifier);
  QCOMPARE(w.PageControl->currentIndex(), 0);
  int shown = 0;
  for (int i = 0; i < w.PageControl->count(); ++i) shown += w.PageControl->widget(i)->isVisible();
  QCOMPARE(shown, 1);
}

void WindowTest::saveAndSaveAs() {
  WindowFixture f;
  Board b;
  f.PutSettings(kBlockId, b.s.Build());
  Bytes image = BlockImage(kBlockId, {{0x100, TextBytes("name", 9)}, {0x120, Number(0)}});
  const QString loaded = f.PutImage("loaded.bin", image);
  TForm1& w = f.Window();
  w.LoadBios(loaded);

  // Save As onto an existing file replaces it, asking nothing; the original stays.
  const QString other = f.PutImage("other.bin", Bytes(10, 1));
  f.answers.push_back({true, other});
  w.SaveBIOSAs1->trigger();
  QCOMPARE(f.dialogs.back().name, QStringLiteral("SaveDialog1"));
  QCOMPARE(f.Read(other), image);
  QCOMPARE(f.Read(loaded), image);
  QVERIFY(f.messages.empty());
  // Save As keeps the loaded file as the target of Save BIOS; the checksum is recomputed over
  // a change made in memory.
  f.answers.push_back({false, f.Path("cancelled.bin")});
  w.SaveBIOSAs1->trigger();
  QVERIFY(!QFile::exists(f.Path("cancelled.bin")));

  auto* list = w.PageControl->findChild<QComboBox*>();
  list->setFocus();
  QTest::keyClick(list, Qt::Key_Down);
  w.SaveBIOS1->trigger();
  // Exactly the chosen number and the checksum byte changed.
  Bytes expected = image;
  expected[kBlockAt + 0x120] = 1;
  FixChecksum(expected, kBlockAt);
  QVERIFY(expected[kBlockAt + 16] != image[kBlockAt + 16]);
  QCOMPARE(f.Read(loaded), expected);
  QCOMPARE(f.Read(other), image);
}

void WindowTest::saveFailureIsReported() {
  WindowFixture f;
  f.PutSettings(kBlockId, Board().s.Build());
  const Bytes image = BlockImage();
  TForm1& w = f.Window();
  w.LoadBios(f.PutImage("a.bin", image));

  f.answers.push_back({true, f.Path("no such folder/b.bin")});
  w.SaveBIOSAs1->trigger();
  QCOMPARE(f.messages.size(), 1u);
  QCOMPARE(f.messages[0].text, QStringLiteral("Could not save BIOS file"));
  QCOMPARE(f.messages[0].caption, QStringLiteral("Save BIOS As"));
  QCOMPARE(f.messages[0].icon, QMessageBox::Critical);

  // A folder in place of the file: loading it is refused, so it never becomes the target of
  // "Save BIOS"; saving over it with "Save BIOS As" fails and leaves it alone.
  QDir(f.Folder()).mkdir(QStringLiteral("folder.bin"));
  w.LoadBios(f.Path("folder.bin"));
  QCOMPARE(w.PageControl->count(), 1);
  QCOMPARE(QString::fromStdString(w.Image().ImagePath()), f.Path("a.bin"));
  QCOMPARE(f.messages.size(), 2u);
  QCOMPARE(f.messages[1].text, QStringLiteral("Could not read folder.bin"));
  f.answers.push_back({true, f.Path("folder.bin")});
  w.SaveBIOSAs1->trigger();
  QCOMPARE(f.messages.size(), 3u);
  QCOMPARE(f.messages[2].text, QStringLiteral("Could not save BIOS file"));
  QCOMPARE(f.messages[2].caption, QStringLiteral("Save BIOS As"));
  QCOMPARE(f.messages[2].icon, QMessageBox::Critical);
  QVERIFY(QFileInfo(f.Path("folder.bin")).isDir());
  QCOMPARE(f.Read(f.Path("a.bin")), image);
}

void WindowTest::saveStoresTheFocusedField() {
  WindowFixture f;
  Board b;
  f.PutSettings(kBlockId, b.s.Build());
  const QString path = f.PutImage("a.bin", BlockImage(kBlockId, {{0x100, TextBytes("old", 9)}}));
  TForm1& w = f.Window();
  w.LoadBios(path);
  auto* edit = w.PageControl->findChild<QLineEdit*>();
  edit->setFocus();
  QCOMPARE(QApplication::focusWidget(), edit);
  edit->selectAll();
  QTest::keyClicks(edit, "typed");
  // A menu command keeps the focus in the field; the save still takes what was typed.
  w.SaveBIOS1->trigger();
  QCOMPARE(QApplication::focusWidget(), edit);
  Bytes saved = f.Read(path);
  QCOMPARE(Bytes(saved.begin() + kBlockAt + 0x100, saved.begin() + kBlockAt + 0x109),
           TextBytes("typed", 9));

  QTest::keyClicks(edit, "2");
  f.answers.push_back({true, f.Path("as.bin")});
  w.SaveBIOSAs1->trigger();
  saved = f.Read(f.Path("as.bin"));
  QCOMPARE(Bytes(saved.begin() + kBlockAt + 0x100, saved.begin() + kBlockAt + 0x109),
           TextBytes("typed2", 9));
}

void WindowTest::dialogsKeepTheLastName() {
  WindowFixture f;
  f.PutSettings(kBlockId, Board().s.Build());
  const QString a = f.PutImage("a.bin", BlockImage());
  TForm1& w = f.Window();
  f.answers.push_back({true, a});
  w.LoadBIOS1->trigger();
  QCOMPARE(w.PageControl->count(), 1);
  f.answers.push_back({false, QString()});
  w.LoadBIOS1->trigger();
  QCOMPARE(f.dialogs.size(), 2u);
  QCOMPARE(f.dialogs[1].preselected.value(0), a);
  // The save dialog opens beside the image, on its name.
  f.answers.push_back({false, QString()});
  w.SaveBIOSAs1->trigger();
  QCOMPARE(f.dialogs[2].preselected.value(0), a);
  QCOMPARE(f.dialogs[2].folder, QFileInfo(a).absolutePath());
}

void WindowTest::hiddenButtonLoadsItsFixedFile() {
  WindowFixture f;
  f.PutSettings(kBlockId, Board().s.Build());
  f.PutImage("full.1.2.bin", BlockImage());
  const QString before = QDir::currentPath();
  QDir::setCurrent(f.Folder());
  TForm1& w = f.Window();
  w.Button1Click();
  QDir::setCurrent(before);
  QCOMPARE(w.Image().ImagePath(), std::string("full.1.2.bin"));
  QCOMPARE(w.PageControl->count(), 1);
}

QTEST_MAIN(WindowTest)
#include "WindowTest.moc"
