// File > Compare With...: the settings that differ from another image of the same board, a
// click that shows one, Take Selected as one undo step, and an image of another block id
// refused.
// SPDX-License-Identifier: MIT
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include "WindowFixture.h"
#include "app/ComparePanel.h"

using namespace zarn;
using namespace zarn::test;

namespace {

constexpr std::uint32_t kMode = 0x100, kName = 0x110, kOrder = 0x120;

Bytes Board() {
  SettingsBuilder s;
  const auto mode = s.Field(kMode, 4), name = s.Field(kName, 8), order = s.Field(kOrder, 4);
  s.Page("Main")
      .Label(8, 8, "Mode")
      .FixedList(100, 8, mode, {"Off", "On"})
      .Label(8, 40, "Name")
      .Text(100, 40, name)
      .Page("Boot")
      .Label(8, 8, "Order")
      .FixedList(100, 8, order, {"Disk", "USB"});
  return s.Build();
}

Bytes Image(std::uint32_t mode, const std::string& name, std::uint32_t order,
            std::uint32_t blockId = kBlockId) {
  return BlockImage(blockId,
                    {{kMode, Number(mode)}, {kName, TextBytes(name, 8)}, {kOrder, Number(order)}});
}

}  // namespace

class CompareTest : public QObject {
  Q_OBJECT
 private slots:
  void listsWhatDiffersShowsItAndTakesItAsOneStep() {
    WindowFixture f;
    f.PutSettings(kBlockId, Board());
    TForm1& w = f.Window();
    QVERIFY(!w.Compare()->CompareWith1->isEnabled());
    const Bytes mine = Image(0, "alpha", 1);
    w.LoadBios(f.PutImage("this.bin", mine));
    Bytes theirs = Image(1, "beta", 1);
    theirs[kBlockAt + 0x300] ^= 1;  // a byte of the block no setting shows
    theirs[0x10] ^= 1;              // and one outside the block
    FixChecksum(theirs, kBlockAt);
    f.answers.push_back({true, f.PutImage("that.bin", theirs)});
    QVERIFY(w.Compare()->CompareWith1->isEnabled());
    w.Compare()->CompareWith1->trigger();
    QCOMPARE(f.dialogs.back().name, QStringLiteral("OpenDialogCompare"));
    QCOMPARE(f.dialogs.back().mode, QFileDialog::AcceptOpen);
    ComparePanel& panel = *w.Compare();
    QVERIFY(panel.isVisible());
    const QString other = QStringLiteral("other bytes changed: 1 in the setup block, 1 outside it");
    QCOMPARE(panel.Lines(), (QStringList{QStringLiteral("Main / Mode: Off \u2192 On"),
                                         QStringLiteral("Main / Name: alpha \u2192 beta"), other}));
    QVERIFY(f.messages.empty());

    // A click shows the setting's page with the focus on it.
    w.PageControl->setCurrentIndex(1);
    auto* name = w.PageControl->widget(0)->findChild<QLineEdit*>();
    QListWidget* list = panel.List();
    panel.activateWindow();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(list->item(1)).center());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(name));
    QCOMPARE(w.PageControl->currentIndex(), 0);

    // Take Selected: both settings as one step; the other bytes stay this image's.
    QVERIFY(panel.TakeButton()->isEnabled());
    list->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    list->setCurrentRow(1, QItemSelectionModel::Select);
    list->item(2)->setSelected(true);  // the other bytes' line takes no selection
    QTest::mouseClick(panel.TakeButton(), Qt::LeftButton);
    QCOMPARE(panel.Lines(), QStringList{other});
    QCOMPARE(name->text(), QStringLiteral("beta"));
    QCOMPARE(w.PageControl->widget(0)->findChild<QComboBox*>()->currentIndex(), 1);
    const ByteView now = w.Image().Loaded();
    for (std::uint32_t at : {kMode, kName, kOrder})
      for (std::uint32_t k = 0; k < 4; ++k)
        QCOMPARE(now.data()[kBlockAt + at + k], theirs[kBlockAt + at + k]);
    QCOMPARE(now.data()[kBlockAt + 0x300], mine[kBlockAt + 0x300]);
    QCOMPARE(w.History().Count(), 1);
    QCOMPARE(w.Undo1->text(), QStringLiteral("Undo Take 2 settings"));
    QVERIFY(!panel.TakeButton()->isEnabled());

    w.Undo1->trigger();
    QCOMPARE(panel.Lines().size(), 3);
    QCOMPARE(name->text(), QStringLiteral("alpha"));
    const ByteView undone = w.Image().Loaded();
    QVERIFY(std::equal(mine.begin(), mine.end(), undone.data()));
    QVERIFY(!w.ImageChanged());

    // One setting alone is named in the step.
    list->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    panel.TakeSelected();
    QCOMPARE(w.Undo1->text(), QStringLiteral("Undo Take Main / Mode"));
    QCOMPARE(panel.Lines(), (QStringList{QStringLiteral("Main / Name: alpha \u2192 beta"), other}));
  }

  void anImageOfAnotherBlockIdIsRefusedWithBothIds() {
    WindowFixture f;
    f.PutSettings(kBlockId, Board());
    TForm1& w = f.Window();
    w.LoadBios(f.PutImage("this.bin", Image(0, "alpha", 1)));
    const std::uint32_t otherId = 0x5eed0001;
    QVERIFY(w.Compare()->Open(f.PutImage("kind.bin", Image(0, "alpha", 1, otherId))) == false);
    QCOMPARE(f.messages.size(), std::size_t{1});
    QCOMPARE(f.messages[0].text, QStringLiteral("Cannot compare with kind.bin"));
    QCOMPARE(f.messages[0].caption, QStringLiteral("Compare With"));
    QVERIFY2(f.messages[0].details.contains(QStringLiteral("0x00c0ffee")) &&
                 f.messages[0].details.contains(QStringLiteral("0x5eed0001")),
             qPrintable(f.messages[0].details));
    QVERIFY(!w.Compare()->isVisible());

    // Nor an image without a setup block; the window's image is left as it was.
    QVERIFY(!w.Compare()->Open(f.PutImage("blank.bin", Bytes(kImageSize, 0xFF))));
    QCOMPARE(f.messages.back().text, QStringLiteral("Unsupported BIOS file"));
    QVERIFY(!w.ImageChanged());
  }
};

QTEST_MAIN(CompareTest)
#include "CompareTest.moc"
