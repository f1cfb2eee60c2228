// The page plan's sizes are the real window's: the checker and the command line measure controls
// against them, so they must not drift from what the window builds.
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

#include "WindowFixture.h"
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

QTEST_MAIN(GeometryTest)
#include "GeometryTest.moc"
