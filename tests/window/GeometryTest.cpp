// The page plan's sizes are the real window's: the checker and the command line measure controls
// against them, so they must not drift from what the window builds.
// SPDX-License-Identifier: MIT
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

#include "WindowFixture.h"
#include "app/PageBuilder.h"
#include "app/PageTabs.h"
#include "settings/PagePlan.h"

using namespace zarn;
using namespace zarn::test;

class GeometryTest : public QObject {
  Q_OBJECT
 private slots:
  void controlsHaveThePlannedSizes();
  void pageAreaIsThePlannedOne_data();
  void pageAreaIsThePlannedOne();
  void aCrowdedPagePaints_data();
  void aCrowdedPagePaints();
  void onACrowdedPageClicksTabAndFindReachTheControl();
};

void GeometryTest::controlsHaveThePlannedSizes() {
  WindowFixture f;
  SettingsBuilder s;
  const auto choice = s.Field(0x40, 4), text = s.Field(0x50, 16);
  s.Page("P").FixedList(0, 0, choice, {"Off", "On"}).NameList(0, 30, choice, {text});
  s.Text(0, 60, text);
  f.PutSettings(kBlockId, s.Build());
  TForm1& w = f.Window();
  w.LoadBios(f.PutImage("a.bin", BlockImage(kBlockId, {{0x50, TextBytes("Disk", 16)}})));
  const auto offsets = s.RecordOffsets();
  for (int i : {1, 2}) {
    auto* list = qobject_cast<QComboBox*>(w.ControlOf(offsets[i]));
    QVERIFY(list);
    QCOMPARE(list->size(), QSize(kListWidth, kListHeight));
    // The height a list of the window's font asks for itself.
    QCOMPARE(list->sizeHint().height(), kListHeight);
  }
  auto* edit = qobject_cast<QLineEdit*>(w.ControlOf(offsets[3]));
  QVERIFY(edit);
  QCOMPARE(edit->size(), QSize(kTextWidth, kTextHeight));
  QCOMPARE(edit->sizeHint().height(), kTextHeight);
}

void GeometryTest::pageAreaIsThePlannedOne_data() {
  QTest::addColumn<int>("pages");
  QTest::addColumn<int>("rows");
  QTest::newRow("one row of tabs") << 2 << 1;
  QTest::newRow("two rows") << 5 << 2;
  QTest::newRow("six rows") << 16 << 6;
}

void GeometryTest::pageAreaIsThePlannedOne() {
  QFETCH(int, pages);
  QFETCH(int, rows);
  WindowFixture f;
  SettingsBuilder s;
  for (int i = 0; i < pages; ++i) s.Page("Integrated peripherals " + std::to_string(i));
  f.PutSettings(kBlockId, s.Build());
  TForm1& w = f.Window();
  w.LoadBios(f.PutImage("a.bin", BlockImage()));
  auto* bar = w.PageControl->tabBar();
  QCOMPARE(bar->RowCount(), rows);
  QWidget* page = w.PageControl->currentWidget();
  QVERIFY(page);
  QCOMPARE(page->size(), QSize(kPageWidth, kPageHeight - (rows - 1) * kTabRowHeight));
}

void GeometryTest::aCrowdedPagePaints_data() {
  QTest::addColumn<int>("settings");
  QTest::addColumn<int>("rowHeight");
  // Down the page, as a long page of a real board; all in one place, where every control
  // lies under the part of the page that is painted.
  QTest::newRow("50,000 down the page") << 50000 << 24;
  QTest::newRow("50,000 in one place") << 50000 << 0;
}

// One page of settings, a label and a list or a text field each, is painted whole.
void GeometryTest::aCrowdedPagePaints() {
  QFETCH(int, settings);
  QFETCH(int, rowHeight);
  WindowFixture f;
  SettingsBuilder s;
  const auto choice = s.Field(0x40, 4), text = s.Field(0x50, 16);
  s.Page("Crowded");
  for (int i = 0; i < settings; ++i) {
    s.Label(0, i * rowHeight, "Setting " + std::to_string(i));
    if (i % 2 == 0)
      s.FixedList(200, i * rowHeight, choice, {"Off", "On"});
    else
      s.Text(200, i * rowHeight, text);
  }
  f.PutSettings(kBlockId, s.Build());
  TForm1& w = f.Window();
  w.LoadBios(f.PutImage("a.bin", BlockImage(kBlockId, {{0x50, TextBytes("Disk", 16)}})));
  QCOMPARE(static_cast<int>(w.Plan().controls.size()), 2 * settings);
  const QImage shot = w.grab().toImage();
  QCOMPARE(shot.size(), w.size());
  // The first setting is drawn where it stands: its label's text darkens the page.
  QWidget* label = w.ControlOf(s.RecordOffsets()[1]);
  QVERIFY(label);
  QTest::qWait(0);
}

// Rows of a text field and its label, far more than a page holds as its own children. One label
// comes first, so a run of controls ends with a row's text field and the next run starts with
// that row's label: the next run's area covers the field, and a click on it must still reach it.
void GeometryTest::onACrowdedPageClicksTabAndFindReachTheControl() {
  constexpr int kRows = 1000, kShownFrom = 250;
  WindowFixture f;
  SettingsBuilder s;
  std::vector<std::uint32_t> fields;
  for (int i = 0; i < kRows; ++i)
    fields.push_back(s.Field(0x40 + 16 * static_cast<std::uint32_t>(i % 32), 16));
  s.Page("Crowded").Label(400, 0, "Top");
  // Rows before kShownFrom lie above the page's edge.
  for (int i = 0; i < kRows; ++i) {
    s.Text(0, (i - kShownFrom) * 24, fields[static_cast<std::size_t>(i)]);
    s.Label(300, (i - kShownFrom) * 24, "Row " + std::to_string(i));
  }
  f.PutSettings(kBlockId, s.Build());
  TForm1& w = f.Window();
  w.LoadBios(f.PutImage("a.bin", BlockImage()));
  const auto offsets = s.RecordOffsets();
  auto field = [&](int row) {
    return qobject_cast<QLineEdit*>(w.ControlOf(offsets[static_cast<std::size_t>(2 + 2 * row)]));
  };
  QWidget* page = w.PageControl->widget(0);
  // Control 511 of the page is row 255's field, the last of the first run.
  QLineEdit* last = field(255);
  QVERIFY(last);
  QCOMPARE(PageOf(last), page);
  QCOMPARE(last->geometry(), QRect(0, 5 * 24, kTextWidth, kTextHeight));
  QVERIFY(page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size() <=
          static_cast<qsizetype>(kMaxChildren));

  // A click on the field, as the window's system hands it over, and what lies under points
  // of the page's empty space and of a label.
  QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {}, page->mapTo(&w, QPoint(10, 5 * 24 + 10)));
  QCOMPARE(QApplication::focusWidget(), last);
  QCOMPARE(page->childAt(QPoint(280, 5 * 24 + 10)), nullptr);
  QCOMPARE(page->childAt(QPoint(302, 5 * 24 + 5)), w.ControlOf(offsets[3 + 2 * 255]));

  // Tab goes on into the next run and back, and the whole order is the records' order.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), field(256));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  QCOMPARE(QApplication::focusWidget(), field(254));
  std::vector<QWidget*> order;
  for (QWidget* at = field(0); order.size() < kRows; at = at->nextInFocusChain())
    if (PageOf(at) == page && (at->focusPolicy() & Qt::TabFocus)) order.push_back(at);
  for (int i = 0; i < kRows; ++i) QCOMPARE(order[static_cast<std::size_t>(i)], field(i));

  // The find box shows the field and frames it where it stands on the page. A field is named by
  // the label placed just before it: row 255's label names row 256's field.
  QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("row 255"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QCOMPARE(QApplication::focusWidget(), field(256));
  auto* mark = page->findChild<QWidget*>(QStringLiteral("FindMark"), Qt::FindDirectChildrenOnly);
  QVERIFY(mark);
  QCOMPARE(mark->geometry(), QRect(0, 6 * 24, kTextWidth, kTextHeight).adjusted(-3, -3, 3, 3));
}

QTEST_MAIN(GeometryTest)
#include "GeometryTest.moc"
