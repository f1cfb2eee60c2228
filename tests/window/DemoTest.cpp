// The demo the build makes: its image loads in the real window with every page and control
// built, and its name lists follow the names typed on its pages.
// SPDX-License-Identifier: MIT
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>
#include <optional>
#include <set>

#include "WindowFixture.h"
#include "image/Fields.h"
#include "settings/PagePlan.h"
#include "settings/SettingsFile.h"
#include "settings/Text1252.h"

using namespace zarn;
using namespace zarn::test;

class DemoTest : public QObject {
  Q_OBJECT

 private:
  // The demo copied into a fresh program folder, loaded through the "Load BIOS" dialog.
  void LoadDemo(WindowFixture& f) {
    demo_ = ReadFile(ZARN_DEMO_SETTINGS);
    QVERIFY(!demo_.empty());
    QCOMPARE(demoFile_.Load(demo_), SettingsResult::kLoaded);
    // Read here just to learn the block id: the settings must be in the folder under that id
    // before the window loads the image.
    ImageBuffer image;
    QVERIFY(image.ReadImage(ZARN_DEMO_IMAGE));
    QVERIFY(image.FindSetupBlock());
    f.PutSettings(image.BlockId(), demo_);
    // Queued before the click, because the dialog's answer is taken while the command runs.
    f.answers.push_back({true, f.PutImage(QStringLiteral("demo.bin"), ReadFile(ZARN_DEMO_IMAGE))});
    f.Window().LoadBIOS1Click();
    QVERIFY(f.messages.empty());
  }

  Bytes demo_;
  SettingsFile demoFile_;

 private slots:
  void loadsWithEveryPageAndControl() {
    WindowFixture f;
    LoadDemo(f);
    TForm1& w = f.Window();
    QCOMPARE(w.windowTitle(), QStringLiteral("Zarn Setup V0.03 - ") +
                                  QString::fromStdString(DecodeText(demoFile_.SettingsTitle())));
    QVERIFY(w.SaveBIOS1->isEnabled());
    QVERIFY(w.SaveBIOSAs1->isEnabled());
    QVERIFY(w.InjectEEProm1->isEnabled());
    QVERIFY(w.ExtractEEprom1->isEnabled());

    QStringList captions;
    std::set<std::uint8_t> kinds;
    for (const ItemRecord& r : demoFile_.Items()) kinds.insert(r.kind);
    const PagePlan plan = PlanPages(demoFile_, w.Image());
    for (const PlannedPage& p : plan.pages) {
      captions << QString::fromStdString(DecodeText(p.caption));
      QVERIFY(w.ControlOf(p.record) != nullptr);
    }
    for (const PlannedControl& c : plan.controls)
      QVERIFY2(w.ControlOf(c.record) != nullptr, qPrintable(QString::number(c.record)));
    QVERIFY(!plan.controls.empty());
    // The loops above look only at planned pages and controls, so a record left in unplaced would
    // pass them unnoticed.
    QVERIFY(plan.unplaced.empty());
    // Every kind of record is shown, on two pages or more.
    for (std::uint8_t kind : {itPage, itOrigin, itShift, itLabel, itFixedList, itNameList, itText})
      QVERIFY2(kinds.count(kind), qPrintable(QString::number(kind)));
    QVERIFY(captions.size() >= 2);
    QCOMPARE(w.PageControl->count(), captions.size());
    for (int i = 0; i < captions.size(); ++i) QCOMPARE(w.PageControl->tabText(i), captions[i]);
    QCOMPARE(w.PageControl->currentIndex(), 0);
  }

  void aNameListFollowsANameTypedOnItsPage() {
    WindowFixture f;
    LoadDemo(f);
    TForm1& w = f.Window();
    // A name list and a text field that edits the first name it shows.
    const PagePlan plan = PlanPages(demoFile_, w.Image());
    const PlannedControl* list = nullptr;
    const PlannedControl* edit = nullptr;
    for (const PlannedControl& l : plan.controls) {
      if (l.kind != ControlKind::kNameList || l.nameFields.empty() || edit) continue;
      for (const PlannedControl& t : plan.controls)
        if (t.kind == ControlKind::kText && t.field == l.nameFields[0]) {
          list = &l;
          edit = &t;
          break;
        }
    }
    QVERIFY2(edit, "the demo has no name list whose first name is edited on a page");
    auto* box = qobject_cast<QComboBox*>(w.ControlOf(list->record));
    auto* field = qobject_cast<QLineEdit*>(w.ControlOf(edit->record));
    QVERIFY(box && field);
    const int selected = box->currentIndex();

    w.PageControl->setCurrentWidget(field->parentWidget());
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("Renamed"));
    QTest::keyClick(field, Qt::Key_Tab);
    QCOMPARE(box->itemText(0), QStringLiteral("Renamed"));
    QCOMPARE(box->currentIndex(), selected);
    const auto stored = GetText(w.Image(), w.Settings().Data(), edit->field);
    QVERIFY(stored);
    QCOMPARE(QString::fromStdString(std::string(*stored)), QStringLiteral("Renamed"));
  }
};

QTEST_MAIN(DemoTest)
#include "DemoTest.moc"
