// The page view over a document of its own, with no main window around it: the pages show the
// image; a list's choice and a field left are steps of the document, and the typing of a field
// is named until it is stored; a step taken back is shown on the controls again; a control over
// the setup block's header takes no edit and says why.
// SPDX-License-Identifier: MIT
#include <QComboBox>
#include <QLineEdit>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest>
#include <optional>

#include "Builders.h"
#include "app/PageTabs.h"
#include "app/PageView.h"
#include "app/StatusBar.h"
#include "document/Document.h"

using namespace zarn;

namespace {

constexpr std::uint32_t kBlockAt = 0x100;

// One page: Mode, a list over the block's bytes 0x20 to 0x23 (On), and Owner, a text field of
// 9 bytes at 0x40 ("Bench"); with header, a second text field over the block's tag.
void Open(Document& doc, bool header) {
  test::Bytes bytes = test::MakeImage(0x1000, kBlockAt, 0x5eed0001, 0x200);
  test::Put32(bytes, kBlockAt + 0x20, 1);
  const char owner[] = "Bench";
  std::copy(owner, owner + sizeof owner, bytes.begin() + kBlockAt + 0x40);
  test::FixChecksum(bytes, kBlockAt);
  ImageBuffer image;
  image.LoadBytes(ByteView(bytes.data(), bytes.size()));
  image.FindSetupBlock();
  test::SettingsBuilder b;
  b.Page("Main").Label(0, 0, "Mode").FixedList(100, 0, b.Field(0x20, 4), {"Off", "On", "Auto"});
  b.Label(0, 30, "Owner").Text(100, 30, b.Field(0x40, 9));
  if (header) b.Label(0, 60, "Tag").Text(100, 60, b.Field(0, 12));
  SettingsFile settings;
  settings.Load(b.Build());
  doc.Adopt(std::move(image), std::move(settings));
}

// A plain window with a page control and a status bar, and the page view over doc in it.
struct Stage {
  explicit Stage(bool header = false) {
    Open(doc, header);
    auto* layout = new QVBoxLayout(&window);
    pages = new PageTabWidget(&window);
    bar = new QStatusBar(&window);
    layout->addWidget(pages);
    layout->addWidget(bar);
    status.emplace(*bar);
    view.emplace(window, *pages, doc, *status, [this] { ++typingChanged; });
    view->Build();
    window.resize(640, 360);
    window.show();
  }
  ~Stage() { view.reset(); }

  QWidget* Control(ControlKind kind, int nth = 0) const {
    for (const PlannedControl& c : doc.Plan().controls)
      if (c.kind == kind && nth-- == 0) return view->ControlOf(c.record);
    return nullptr;
  }
  std::uint8_t Byte(std::size_t inBlock) const {
    return doc.Image().View().U8(kBlockAt + inBlock).value_or(0);
  }

  QWidget window;
  PageTabWidget* pages;
  QStatusBar* bar;
  Document doc;
  std::optional<ImageStatus> status;
  std::optional<PageView> view;
  int typingChanged = 0;
};

}  // namespace

class PageViewTest : public QObject {
  Q_OBJECT

 private slots:
  void theControlsStoreStepsAndShowThemTakenBack() {
    Stage s;
    QVERIFY(QTest::qWaitForWindowExposed(&s.window));
    auto* mode = qobject_cast<QComboBox*>(s.Control(ControlKind::kFixedList));
    auto* owner = qobject_cast<QLineEdit*>(s.Control(ControlKind::kText));
    QVERIFY(mode != nullptr && owner != nullptr);
    QCOMPARE(mode->currentText(), QStringLiteral("On"));
    QCOMPARE(owner->text(), QStringLiteral("Bench"));
    QCOMPARE(s.view->SettingNameOf(*s.view->PlannedOf(owner)), QStringLiteral("Main / Owner"));

    // A choice made with the keyboard is one step.
    mode->setFocus();
    QTest::keyClick(mode, Qt::Key_Down);
    QCOMPARE(s.doc.StepsDone(), std::size_t{1});
    QCOMPARE(s.Byte(0x20), std::uint8_t{2});

    // Typing is named while the field holds it, and stored when the field is left.
    owner->setFocus();
    QTest::keyClick(owner, Qt::Key_End);
    QTest::keyClicks(owner, QStringLiteral("es"));
    QCOMPARE(s.view->TypingName(), std::optional<QString>(QStringLiteral("Main / Owner")));
    QVERIFY(s.typingChanged > 0);
    QCOMPARE(s.doc.StepsDone(), std::size_t{1});
    mode->setFocus();
    QCOMPARE(s.doc.StepsDone(), std::size_t{2});
    QCOMPARE(s.view->TypingName(), std::nullopt);
    QCOMPARE(s.Byte(0x45), std::uint8_t{'e'});

    // Each step taken back is shown where it was made.
    s.view->ShowBytes(*s.doc.Undo());
    QCOMPARE(owner->text(), QStringLiteral("Bench"));
    QCOMPARE(s.view->TakeLastShown(), owner);
    s.view->ShowBytes(*s.doc.Undo());
    QCOMPARE(mode->currentText(), QStringLiteral("On"));
    QCOMPARE(s.view->TakeLastShown(), mode);
    QCOMPARE(s.view->TakeLastShown(), nullptr);
  }

  void aControlOverTheHeaderTakesNoEditAndSaysWhy() {
    Stage s(true);
    QWidget* tag = s.Control(ControlKind::kText, 1);
    QVERIFY(tag != nullptr);
    QVERIFY(!tag->isEnabled());
    QVERIFY2(tag->toolTip().startsWith(QStringLiteral("Not editable: ")),
             qPrintable(tag->toolTip()));
    QCOMPARE(tag->accessibleDescription(), tag->toolTip());
    // The field beside it is the page view's as before.
    QVERIFY(s.Control(ControlKind::kText)->isEnabled());
  }

  void noPagesLeaveNothingToStore() {
    Stage s;
    QVERIFY(QTest::qWaitForWindowExposed(&s.window));
    auto* owner = qobject_cast<QLineEdit*>(s.Control(ControlKind::kText));
    const std::uint32_t record = *LinkedRecord(owner);
    s.view->Clear();
    QCOMPARE(s.pages->count(), 0);
    QCOMPARE(s.view->ControlOf(record), nullptr);
    QCOMPARE(s.view->TypingField(), nullptr);
    QVERIFY(s.view->StoreFocusedText());
    QCOMPARE(s.doc.StepsDone(), std::size_t{0});
  }
};

QTEST_MAIN(PageViewTest)
#include "PageViewTest.moc"
