// What assistive technology reads of the pages, walked through Qt's accessibility tree as a
// screen reader's bridge walks it: every control is labelled by its label, a text field is named
// by its setting, a list reports its value and describes its setting and choices, a control over
// the setup block's header says why it takes no edit; the tabs and the window's parts are named.
// SPDX-License-Identifier: MIT
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QSet>
#include <QtTest>
#include <random>

#include "WindowFixture.h"
#include "app/FindBox.h"
#include "app/PageBuilder.h"
#include "app/PageTabs.h"
#include "app/Preview.h"
#include "image/ImageBuffer.h"
#include "settings/PagePlan.h"
#include "settings/SettingsFile.h"

using namespace zarn;
using namespace zarn::test;

namespace {

QAccessibleInterface* Of(QObject* object) { return QAccessible::queryAccessibleInterface(object); }

// The objects that label iface, as the bridge reports them ("labelled by").
QList<QObject*> LabelsOf(QAccessibleInterface* iface) {
  QList<QObject*> labels;
  for (const auto& [other, relation] : iface->relations(QAccessible::Label))
    if (relation & QAccessible::Label) labels << other->object();
  return labels;
}
// The objects iface labels ("label for").
QList<QObject*> LabelledBy(QAccessibleInterface* iface) {
  QList<QObject*> controls;
  for (const auto& [other, relation] : iface->relations(QAccessible::Labelled))
    if (relation & QAccessible::Labelled) controls << other->object();
  return controls;
}

// Every object under iface in the tree.
void Walk(QAccessibleInterface* iface, QSet<QObject*>& seen, int depth = 0) {
  if (iface == nullptr || depth > 40) return;
  if (QObject* o = iface->object()) seen.insert(o);
  for (int i = 0; i < iface->childCount(); ++i) Walk(iface->child(i), seen, depth + 1);
}

// A board of a seeded random shape: pages of labelled lists and text fields, a name list, a
// label with no control after it, controls with no label, captions with marked letters and
// "&&", and a text field and a list over the setup block's header.
Bytes RandomBoard(unsigned seed) {
  std::mt19937 random(seed);
  auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const char* const words[] = {"Boot", "Fan", "Wake", "Quiet", "Owner", "Tag", "Delay", "Mode"};
  SettingsBuilder s;
  s.Title("Random board");
  std::uint32_t next = 0x40;
  std::vector<std::uint32_t> names;
  const int pages = 3 + pick(3);
  for (int p = 0; p < pages; ++p) {
    s.Page(p == 1 ? "&Power && sleep" : std::string(words[pick(8)]) + " " + std::to_string(p));
    s.Origin(10, 10);
    const int controls = 3 + pick(5);
    for (int c = 0; c < controls; ++c) {
      s.Shift(0, 26);
      const int shape = pick(6);
      std::string caption = std::string(words[pick(8)]) + " " + std::to_string(c);
      if (pick(2) == 0) caption.insert(static_cast<std::size_t>(pick(3)), "&");
      if (shape <= 3) s.Label(0, 4, caption);  // two out of three controls have a label
      if (shape == 0 || shape == 4) {
        const std::uint32_t field = s.Field(next, 12);
        next += 12;
        names.push_back(field);
        s.Text(160, 0, field);
      } else if (shape == 5) {
        s.Label(0, 4, caption + " alone");
      } else {
        const std::uint32_t field = s.Field(next, 4);
        next += 4;
        std::vector<std::string> items;
        for (int i = 0, n = 1 + pick(4); i < n; ++i) items.push_back(words[pick(8)]);
        s.FixedList(160, 0, field, items);
      }
    }
  }
  s.Page("Names").Origin(10, 10).Label(0, 4, "&Chosen name");
  names.resize(std::min<std::size_t>(names.size(), 3));
  s.NameList(160, 0, s.Field(next, 4), names);
  s.Page("Header").Origin(10, 10);
  s.Label(0, 4, "Block &tag").Text(160, 0, s.Field(0, 12));
  s.Shift(0, 26).Label(0, 4, "Block length").FixedList(160, 0, s.Field(12, 4), {"A", "B"});
  return s.Build();
}

// Checks what the tree says of every control of w's plan, page by page.
void CheckEveryControl(TForm1& w) {
  const PagePlan& plan = w.Plan();
  for (int page = 0; page < w.PageControl->count(); ++page) {
    w.PageControl->setCurrentIndex(page);
    QSet<QObject*> tree;
    Walk(Of(&w), tree);
    for (std::size_t i = 0; i < plan.controls.size(); ++i) {
      const PlannedControl& c = plan.controls[i];
      if (c.page != static_cast<std::size_t>(page)) continue;
      QWidget* control = w.ControlOf(c.record);
      QVERIFY(control != nullptr);
      const QString name = QString::fromStdString(SettingName(plan, i));
      const QByteArray where = name.toUtf8();
      QVERIFY2(tree.contains(control), where);
      QAccessibleInterface* iface = Of(control);
      QVERIFY2(iface != nullptr, where);
      if (c.kind == ControlKind::kLabel) {
        QCOMPARE(iface->role(), QAccessible::StaticText);
        QCOMPARE(iface->text(QAccessible::Name), QString::fromStdString(ShownCaption(c.caption)));
        continue;
      }
      // Labelled by its label, and the label reports it back.
      const QList<QObject*> labels = LabelsOf(iface);
      if (c.label) {
        QWidget* label = w.ControlOf(plan.controls[*c.label].record);
        QCOMPARE(labels, QList<QObject*>{label});
        QCOMPARE(LabelledBy(Of(label)), QList<QObject*>{control});
      } else {
        QVERIFY2(labels.isEmpty(), where);
      }
      // The help comes last; what is said before it is the control's own.
      const QString described = iface->text(QAccessible::Description);
      const QString help = HelpText(c);
      QVERIFY2(help.isEmpty() || described.endsWith(help), qPrintable(described));
      const QString description =
          described.chopped(help.size()).chopped(help.isEmpty() || described == help ? 0 : 1);
      const auto why = w.Doc().WhyReadOnly(i);
      if (why) {
        QVERIFY2(iface->state().disabled, where);
        QVERIFY2(description.endsWith(
                     QStringLiteral("Not editable: %1.").arg(QString::fromStdString(*why))),
                 qPrintable(description));
      }
      if (c.kind == ControlKind::kText) {
        QCOMPARE(iface->role(), QAccessible::EditableText);
        QCOMPARE(iface->text(QAccessible::Name), name);
        if (!why) QVERIFY2(description.isEmpty(), qPrintable(description));
      } else {
        auto* list = qobject_cast<QComboBox*>(control);
        QVERIFY2(list != nullptr, where);
        QCOMPARE(iface->role(), QAccessible::ComboBox);
        // The value stays what the name reports on this desktop's bridge.
        QCOMPARE(iface->text(QAccessible::Value), list->currentText());
        QStringList choices;
        for (int k = 0; k < list->count(); ++k) choices << list->itemText(k);
        QVERIFY2(description.startsWith(ListDescription(name, choices, QString())),
                 qPrintable(description));
      }
    }
  }
}

}  // namespace

class AccessibilityTest : public QObject {
  Q_OBJECT

 private slots:
  void everyControlOfARandomBoardIsToldApart_data() {
    QTest::addColumn<unsigned>("seed");
    for (unsigned seed : {1u, 7u, 40u, 2027u})
      QTest::newRow(qPrintable(QString::number(seed))) << seed;
  }
  void everyControlOfARandomBoardIsToldApart() {
    QFETCH(unsigned, seed);
    WindowFixture f;
    f.PutSettings(kBlockId, RandomBoard(seed));
    TForm1& w = f.Window();
    w.LoadBios(f.PutImage(QStringLiteral("random.bin"), BlockImage()));
    QVERIFY(f.messages.empty());
    const PagePlan& plan = w.Plan();
    // The board has what the checks are about.
    bool unlabelled = false, nameList = false, readOnly = false;
    for (std::size_t i = 0; i < plan.controls.size(); ++i) {
      const PlannedControl& c = plan.controls[i];
      unlabelled |= c.kind != ControlKind::kLabel && !c.label;
      nameList |= c.kind == ControlKind::kNameList;
      readOnly |= w.Doc().WhyReadOnly(i).has_value();
    }
    QVERIFY(unlabelled && nameList && readOnly);
    CheckEveryControl(w);
    if (QTest::currentTestFailed()) return;

    // A name typed on a page reaches the choices a name list describes.
    std::size_t listAt = plan.controls.size();
    for (std::size_t i = 0; i < plan.controls.size(); ++i)
      if (plan.controls[i].kind == ControlKind::kNameList) listAt = i;
    const PlannedControl& list = plan.controls[listAt];
    QWidget* edit = nullptr;
    for (const PlannedControl& c : plan.controls)
      if (c.kind == ControlKind::kText && c.field == list.nameFields.at(0))
        edit = w.ControlOf(c.record);
    QVERIFY(edit != nullptr);
    w.PageControl->setCurrentWidget(PageOf(edit));
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    qobject_cast<QLineEdit*>(edit)->selectAll();
    QTest::keyClicks(edit, QStringLiteral("Bench"));
    QTest::keyClick(edit, Qt::Key_Tab);
    QVERIFY2(Of(w.ControlOf(list.record))->text(QAccessible::Description).contains("Bench"),
             qPrintable(Of(w.ControlOf(list.record))->text(QAccessible::Description)));
  }

  // A label's buddy is its control on a page built afresh and on a page kept by a reload, and a
  // control without a label is named by its record, which a reload may move.
  void aReloadKeepsTheLabelsAndNames() {
    WindowFixture f;
    f.PutSettings(kBlockId, RandomBoard(7));
    TForm1& w = f.Window();
    const QString path = f.PutImage(QStringLiteral("random.bin"), BlockImage());
    w.LoadBios(path);
    w.LoadBios(path);
    CheckEveryControl(w);
  }

  // The demo's setting controls: each is told apart from every other by what is read out.
  void theDemosControlsAreEachToldApart() {
    WindowFixture f;
    ImageBuffer image;
    QVERIFY(image.ReadImage(ZARN_DEMO_IMAGE));
    QVERIFY(image.FindSetupBlock());
    f.PutSettings(image.BlockId(), ReadFile(ZARN_DEMO_SETTINGS));
    TForm1& w = f.Window();
    w.LoadBios(f.PutImage(QStringLiteral("demo.bin"), ReadFile(ZARN_DEMO_IMAGE)));
    QVERIFY(f.messages.empty());
    CheckEveryControl(w);
    const PagePlan& plan = w.Plan();
    QSet<QString> heard;
    int settings = 0;
    for (const PlannedControl& c : plan.controls) {
      if (c.kind == ControlKind::kLabel) continue;
      ++settings;
      QAccessibleInterface* iface = Of(w.ControlOf(c.record));
      const QString label =
          LabelsOf(iface).isEmpty() ? QString() : Of(LabelsOf(iface)[0])->text(QAccessible::Name);
      const QString said = label + QLatin1Char('\n') + iface->text(QAccessible::Name) +
                           QLatin1Char('\n') + iface->text(QAccessible::Description);
      QVERIFY2(!label.isEmpty(), qPrintable(said));
      QVERIFY2(!heard.contains(said), qPrintable(said));
      heard.insert(said);
    }
    QCOMPARE(settings, 15);
  }

  // The tabs, the find box, the changes list and the window itself have names.
  void theWindowsPartsAreNamed() {
    WindowFixture f;
    f.PutSettings(kBlockId, RandomBoard(1));
    TForm1& w = f.Window();
    w.LoadBios(f.PutImage(QStringLiteral("random.bin"), BlockImage()));
    QAccessibleInterface* bar = Of(w.PageControl->tabBar());
    QCOMPARE(bar->role(), QAccessible::PageTabList);
    QCOMPARE(bar->text(QAccessible::Name), QStringLiteral("Pages"));
    QCOMPARE(bar->childCount(), w.PageControl->count());
    QCOMPARE(bar->child(1)->text(QAccessible::Name), QStringLiteral("Power & sleep"));
    QCOMPARE(Of(w.PageControl->widget(1))->text(QAccessible::Name),
             QStringLiteral("Power & sleep"));
    QVERIFY(!Of(&w)->text(QAccessible::Name).isEmpty());

    w.Find1->trigger();
    FindBox* find = w.Finder();
    QVERIFY(find != nullptr);
    QCOMPARE(Of(find->findChild<QLineEdit*>())->text(QAccessible::Name),
             QStringLiteral("Find a setting"));
    QCOMPARE(Of(find->findChild<QListView*>())->text(QAccessible::Name),
             QStringLiteral("Matching settings"));
  }

  // On a page crowded enough for its controls to go into groups, a label that would end one
  // group goes along with its control into the next: still its sibling, drawn where it was.
  void aCrowdedPageKeepsEachLabelWithItsControl() {
    SettingsBuilder s;
    s.Page("Crowded").Origin(0, 0);
    // One control without a label first, so that a label ends the first group.
    s.Text(300, 0, s.Field(0x40, 4));
    for (std::uint32_t i = 0; i < 300; ++i)  // each pair a row of its own, so that shapes differ
      s.Shift(0, 20)
          .Label(0, 0, "&Item " + std::to_string(i))
          .FixedList(200, 0, s.Field(0x60 + 4 * i, 4), {"A", "B"});
    WindowFixture f;
    f.PutSettings(kBlockId, s.Build());
    TForm1& w = f.Window();
    w.LoadBios(f.PutImage(QStringLiteral("crowded.bin"), BlockImage()));
    QVERIFY(f.messages.empty());
    const PagePlan& plan = w.Plan();
    QWidget* split = w.ControlOf(plan.controls.at(kMaxChildren - 1).record);
    QVERIFY(qobject_cast<QLabel*>(split) != nullptr);
    QVERIFY(PageOf(split) != split->parentWidget());  // in a group, not on the page itself
    QCOMPARE(split->parentWidget(),
             w.ControlOf(plan.controls.at(kMaxChildren).record)->parentWidget());
    CheckEveryControl(w);
    // Drawn: the label's place is inside its group's shape.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(split->isVisible());
    QVERIFY(split->parentWidget()->mask().contains(split->geometry().center()));
  }

  // The preview's list of mistakes is named, and the pages it builds are read as any others.
  void thePreviewsMistakesAreNamed() {
    WindowFixture f;
    const QString desc = f.Path(QStringLiteral("board.toml"));
    const std::string text =
        "title = \"Desk board\"\n[image]\nsize = 0x4000\nblock_offset = 0x1000\n"
        "block_id = 0x5eed0042\nblock_length = 0x100\n[fields]\n"
        "mode = { offset = 0x20, size = 4, default = 1 }\n"
        "owner = { offset = 0x40, size = 16, default = \"Bench 3\" }\n"
        "[[item]]\npage = \"Main\"\n[[item]]\nlabel = \"&Owner\"\nat = [8, 12]\n"
        "[[item]]\ntext = \"owner\"\nat = [180, 8]\n"
        "[[item]]\nfixed_list = \"mode\"\nat = [180, 40]\ntexts = [\"Legacy\", \"UEFI\"]\n";
    WriteFile(desc.toStdString(), Bytes(text.begin(), text.end()));
    TForm1& w = f.Window();
    Preview preview(w.Doc(), w.View(), w, desc, QString());
    preview.Rebuild();
    QCOMPARE(w.PageControl->count(), 1);
    QCOMPARE(Of(preview.Bar())->text(QAccessible::Name),
             QStringLiteral("Mistakes in the description"));
    CheckEveryControl(w);
  }
};

QTEST_MAIN(AccessibilityTest)
#include "AccessibilityTest.moc"
