// Tools ▸ Learn from Images… in the preview: two images of a board to a new control on its page
// (the description written as `zarn-settings learn --into` writes it, the pages built again with
// the control framed), a series of settings in one write, and what is refused.
// SPDX-License-Identifier: MIT
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include "WindowFixture.h"
#include "app/LearnDialog.h"
#include "app/Preview.h"
#include "description/Descriptions.h"

using namespace zarn;
using namespace zarn::test;

namespace {

constexpr std::uint32_t kDeskBlockAt = 0x1000;

// A board described without its fan setting (4 bytes at 0x24), with a comment and a field
// nothing shows yet, to be kept as written.
const char kDesk[] =
    "title = \"Desk board\"\n"
    "[fields]\n"
    "mode = { offset = 0x20, size = 4, default = 1 }   # boot mode\n"
    "owner = { offset = 0x40, size = 16, default = \"Bench 3\" }\n"
    "[image]\n"
    "block_id = 0x5eed0042\n"
    "size = 0x4000\n"
    "fill = 0\n"
    "block_offset = 0x1000\n"
    "block_length = 0x100\n"
    "[[item]]\npage = \"Board\"\n"
    "[[item]]\nlabel = \"Owner\"\nat = [10, 14]\n"
    "[[item]]\ntext = \"owner\"\nat = [190, 10]\n"
    "[[item]]\npage = \"Boot\"\n"
    "[[item]]\nlabel = \"Boot mode\"\nat = [10, 14]\n"
    "[[item]]\nfixed_list = \"mode\"\nat = [190, 10]\ntexts = [\"Legacy\", \"UEFI\"]\n";

void Put(Bytes& image, std::uint32_t at, const Bytes& bytes) {
  std::copy(bytes.begin(), bytes.end(), image.begin() + kDeskBlockAt + at);
}

// The board's image as its description makes it, with bytes put into the block.
Bytes DeskImage(const std::vector<std::pair<std::uint32_t, Bytes>>& bytes) {
  tool::ImageResult made = tool::MakeImage(kDesk);
  if (!made.ok()) qFatal("the test's description makes no image");
  for (const auto& [at, b] : bytes) Put(made.bytes, at, b);
  FixChecksum(made.bytes, kDeskBlockAt);
  return made.bytes;
}

// What the window told, for a failure's message.
QString Told(const WindowFixture& f) {
  QStringList told;
  for (const MessageSeen& m : f.messages) told << m.text + QLatin1Char(' ') + m.details;
  return told.join(QLatin1Char('\n'));
}

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// What zarn-settings learn writes into a copy of the description.
std::string LearnedByCommand(WindowFixture& f, const QStringList& arguments) {
  const QString copy = f.Path(QStringLiteral("by-command.toml"));
  WriteFile(copy.toStdString(), Bytes(kDesk, kDesk + sizeof kDesk - 1));
  QProcess program;
  program.start(QStringLiteral(ZARN_SETTINGS), QStringList{QStringLiteral("learn")} + arguments +
                                                   QStringList{QStringLiteral("--into"), copy});
  if (!program.waitForFinished(30000) || program.exitCode() != 0)
    qWarning("learn: %s", program.readAllStandardError().constData());
  return Text(f.Read(copy));
}

// The preview of the desk board on the image its description makes, with images to learn from.
struct Desk {
  WindowFixture f;
  QString desc = f.Path(QStringLiteral("board.toml"));
  TForm1& w = f.Window();
  std::unique_ptr<Preview> preview;
  Desk() {
    WriteFile(desc.toStdString(), Bytes(kDesk, kDesk + sizeof kDesk - 1));
    preview = std::make_unique<Preview>(w.Doc(), w.View(), w, desc, QString());
    preview->Rebuild();
  }
  QString Image(const char* name, const std::vector<std::pair<std::uint32_t, Bytes>>& bytes) {
    return f.PutImage(QString::fromLatin1(name), DeskImage(bytes));
  }
};

// Answers the next Add dialog: page and label typed, the choices as they stand or as given.
void AnswerAdd(const QString& page, const QString& label, const QString& choices = QString()) {
  OnNextModal([page, label, choices](QWidget* modal) {
    auto* pageBox = modal->findChild<QComboBox*>(QStringLiteral("AddPage"));
    auto* labelEdit = modal->findChild<QLineEdit*>(QStringLiteral("AddLabel"));
    if (pageBox == nullptr || labelEdit == nullptr) {
      qWarning("not the Add dialog: %s", qPrintable(modal->objectName()));
      modal->close();
      return;
    }
    pageBox->setCurrentText(page);
    labelEdit->selectAll();
    labelEdit->setFocus();
    Type(labelEdit, label);
    if (!choices.isNull())
      modal->findChild<QPlainTextEdit*>(QStringLiteral("AddChoices"))->setPlainText(choices);
    QTest::keyClick(labelEdit, Qt::Key_Return);
  });
}

QComboBox* ListShowing(QWidget* page, const QStringList& items) {
  for (auto* list : page->findChildren<QComboBox*>()) {
    QStringList shown;
    for (int i = 0; i < list->count(); ++i) shown << list->itemText(i);
    if (shown == items) return list;
  }
  return nullptr;
}

}  // namespace

class LearnWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void twoImagesToANewControlOnAPage();
  void aSeriesIsAddedInOneWrite();
  void changedImagesChosenTogetherAreEachCompared();
  void imagesThatCannotBeCompared_data();
  void imagesThatCannotBeCompared();
  void refusesWhatCannotBeAdded();
  void aDescriptionChangedMeanwhileIsLeftAlone();
  void theBaseValueCanBeTheDefault();
};

void LearnWindowTest::twoImagesToANewControlOnAPage() {
  Desk d;
  const QString base = d.Image("base.bin", {});
  const QString full = d.Image("fan-full.bin", {{0x24, Number(2)}});
  QCOMPARE(d.w.PageControl->count(), 2);

  // 1 and 2: the base image, then the changed one.
  d.f.answers = {{true, base}, {true, full}};
  d.preview->LearnAction()->trigger();
  LearnDialog* learn = d.preview->Learner();
  QVERIFY(learn && learn->isVisible());
  QCOMPARE(d.f.dialogs.size(), std::size_t{2});
  QCOMPARE(d.f.dialogs[0].name, QStringLiteral("LearnBaseDialog"));
  QCOMPARE(d.f.dialogs[1].name, QStringLiteral("LearnChangedDialog"));
  // The first opens beside the description, the second where the first was answered.
  QCOMPARE(d.f.dialogs[0].folder, QFileInfo(d.desc).absolutePath());
  QCOMPARE(d.f.dialogs[1].folder, QDir(d.f.Folder()).absolutePath());
  QCOMPARE(learn->Lines(),
           QStringList{QStringLiteral("0x0024  0 → 2  a number, 4 bytes at 0x24  new")});
  QVERIFY2(learn->Summary().contains(QStringLiteral(
               "fan-full.bin: setup block bytes that differ: 1, in runs: 1; bytes outside it: 0")),
           qPrintable(learn->Summary()));
  // The new run is chosen already.
  QVERIFY(learn->AddButton()->isEnabled());
  QVERIFY(!learn->SeriesButton()->isEnabled());

  // 3: the page and the label; the choices are the images' names in index order.
  QString choicesOffered;
  OnNextModal([&choicesOffered](QWidget* modal) {
    choicesOffered = modal->findChild<QPlainTextEdit*>(QStringLiteral("AddChoices"))->toPlainText();
    auto* page = modal->findChild<QComboBox*>(QStringLiteral("AddPage"));
    page->setCurrentIndex(page->findText(QStringLiteral("Boot")));
    auto* label = modal->findChild<QLineEdit*>(QStringLiteral("AddLabel"));
    Type(label, QStringLiteral("&Fan"));
    QTest::keyClick(label, Qt::Key_Return);
  });
  QTest::mouseClick(learn->AddButton(), Qt::LeftButton);
  QCOMPARE(choicesOffered, QStringLiteral("base\n#1\nfan-full"));
  QVERIFY2(d.f.messages.empty(), qPrintable(Told(d.f)));

  // Written as the command line writes it, and shown at once, framed, on its page.
  QCOMPARE(Text(d.f.Read(d.desc)),
           LearnedByCommand(d.f, {base, full, QStringLiteral("--page"), QStringLiteral("Boot"),
                                  QStringLiteral("--label"), QStringLiteral("&Fan")}));
  QCOMPARE(d.preview->Builds(), 2);
  QCOMPARE(d.w.PageControl->currentIndex(), 1);
  QComboBox* fan = ListShowing(d.w.PageControl->widget(1), {"base", "#1", "fan-full"});
  QVERIFY(fan);
  QCOMPARE(fan->currentText(), QStringLiteral("base"));
  QTRY_COMPARE(QApplication::focusWidget(), fan);
  QVERIFY(d.w.PageControl->widget(1)->findChild<QWidget*>(QStringLiteral("FindMark")));
  // The list steps aside for the pages, and names what it added when it is back.
  QVERIFY(!learn->isVisible());
  d.preview->LearnAction()->trigger();
  QVERIFY(learn->isVisible());
  QCOMPARE(d.f.dialogs.size(), std::size_t{2});
  QCOMPARE(learn->Lines(),
           QStringList{QStringLiteral("0x0024  0 → 2  a number, 4 bytes at 0x24  Boot / Fan")});
  QVERIFY(!learn->AddButton()->isEnabled());
}

// The second dialog takes several files at once, as a person selects them in it: every one is
// compared, not only the first.
void LearnWindowTest::changedImagesChosenTogetherAreEachCompared() {
  Desk d;
  const QString base = d.Image("base.bin", {});
  d.Image("fan.bin", {{0x24, Number(1)}});
  d.Image("name.bin", {{0x80, TextBytes("Vcore", 16)}});
  d.Image("wake.bin", {{0x60, Number(3)}});
  QList<QWidget*> over;
  d.w.DialogSeam().runDialog = [&base, &over](QFileDialog& dialog, QString& file) {
    over << dialog.parentWidget();
    if (dialog.objectName() == QLatin1String("LearnBaseDialog")) {
      file = base;
      return true;
    }
    dialog.selectFile(QStringLiteral("\"fan.bin\" \"name.bin\" \"wake.bin\""));
    if (dialog.selectedFiles().size() != 3) return false;
    file = dialog.selectedFiles().constFirst();
    return true;
  };
  d.preview->LearnAction()->trigger();
  LearnDialog* learn = d.preview->Learner();
  QVERIFY(learn && learn->isVisible());
  for (const char* name : {"fan.bin: ", "name.bin: ", "wake.bin: "})
    QVERIFY2(learn->Summary().contains(QLatin1String(name)), qPrintable(learn->Summary()));
  QVERIFY(learn->SeriesButton()->isEnabled());
  // The dialogs go over the window while the list is not shown yet, then over the list: the
  // keyboard comes back to the one they went over.
  QCOMPARE(over, (QList<QWidget*>{&d.w, &d.w}));
  QTest::mouseClick(learn->findChild<QPushButton*>(QStringLiteral("LearnImages")), Qt::LeftButton);
  QCOMPARE(over.mid(2), (QList<QWidget*>{learn, learn}));
}

void LearnWindowTest::aSeriesIsAddedInOneWrite() {
  Desk d;
  const QString base = d.Image("base.bin", {});
  const QString fan = d.Image("fan.bin", {{0x24, Number(1)}});
  const QString name = d.Image("name.bin", {{0x80, TextBytes("Vcore", 16)}});
  const QString wake = d.Image("wake.bin", {{0x60, Number(3)}});
  d.w.PageControl->setCurrentIndex(1);
  d.preview->LearnAction()->trigger();  // cancelled at once: nothing shown
  LearnDialog* learn = d.preview->Learner();
  QVERIFY(!learn->isVisible());

  // Images that change no one new setting: the series is refused, every such image told.
  const QString mode = d.Image("mode.bin", {{0x20, Number(0)}});
  const QString same = d.Image("same.bin", {});
  QVERIFY(learn->Compare(base, {fan, mode, same}));
  QVERIFY(learn->SeriesButton()->isEnabled());
  QTest::mouseClick(learn->SeriesButton(), Qt::LeftButton);
  QCOMPARE(d.f.messages.size(), std::size_t{1});
  QCOMPARE(d.f.messages[0].details,
           QStringLiteral("mode.bin: only settings described already differ (Boot / Boot mode)\n"
                          "same.bin: no setting differs from the base image"));
  // Settings the description cannot take together: refused as a whole, each reason with the
  // setting it is about.
  const QString late = d.Image("late.bin", {{0x88, Number(5)}});
  QVERIFY(learn->Compare(base, {fan, name, late}));
  AnswerAdd(QStringLiteral("Extra"), QStringLiteral("Item %n"));
  QTest::mouseClick(learn->SeriesButton(), Qt::LeftButton);
  QCOMPARE(Text(d.f.Read(d.desc)), std::string(kDesk));
  QCOMPARE(d.preview->Builds(), 1);
  QCOMPARE(d.f.messages.size(), std::size_t{2});
  QCOMPARE(d.f.messages[1].text, QStringLiteral("Nothing was added to board.toml."));
  QVERIFY2(d.f.messages[1].details.contains(QStringLiteral("Item 3: ")),
           qPrintable(d.f.messages[1].details));
  d.f.messages.clear();

  QVERIFY(learn->Compare(base, {fan, name, wake}));
  QCOMPARE(learn->Lines().size(), 3);
  QVERIFY(learn->SeriesButton()->isEnabled());

  AnswerAdd(QStringLiteral("Extra"), QStringLiteral("Item %n"));
  QTest::mouseClick(learn->SeriesButton(), Qt::LeftButton);
  QVERIFY2(d.f.messages.empty(), qPrintable(Told(d.f)));
  // The three, named in the images' order, on a new page, in one build.
  QCOMPARE(d.preview->Builds(), 2);
  QCOMPARE(d.w.PageControl->count(), 3);
  QCOMPARE(Text(d.f.Read(d.desc)),
           LearnedByCommand(d.f, {base, fan, name, wake, QStringLiteral("--series"),
                                  QStringLiteral("--page"), QStringLiteral("Extra"),
                                  QStringLiteral("--label"), QStringLiteral("Item %n")}));
  QWidget* extra = d.w.PageControl->widget(2);
  QVERIFY(ListShowing(extra, {"#0", "#1"}));
  QVERIFY(ListShowing(extra, {"#0", "#1", "#2", "#3"}));
  QStringList labels;
  for (auto* label : extra->findChildren<QLabel*>()) labels << label->text();
  labels.sort();
  QCOMPARE(labels, (QStringList{"Item 1", "Item 2", "Item 3"}));
  QVERIFY(extra->findChild<QLineEdit*>());
}

void LearnWindowTest::imagesThatCannotBeCompared_data() {
  QTest::addColumn<QString>("other");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("details");
  QTest::newRow("missing") << "missing.bin"
                           << "missing.bin cannot be read."
                           << "";
  QTest::newRow("no block") << "empty.bin"
                            << "empty.bin is no image to learn from."
                            << "Unsupported BIOS file: no setup block with a good checksum";
  QTest::newRow("another board") << "other-board.bin"
                                 << "The images are of two boards."
                                 << "other-board.bin holds setup block 0x5eed0043, base.bin "
                                    "holds 0x5eed0042.";
  QTest::newRow("another firmware") << "moved.bin"
                                    << "The images are of two firmwares."
                                    << "moved.bin holds its setup block at image offset 0x2000, "
                                       "base.bin at 0x1000.";
}

void LearnWindowTest::imagesThatCannotBeCompared() {
  QFETCH(QString, other);
  QFETCH(QString, text);
  QFETCH(QString, details);
  Desk d;
  const QString base = d.Image("base.bin", {});
  const QString good = d.Image("fan.bin", {{0x24, Number(1)}});
  d.f.PutImage(QStringLiteral("empty.bin"), Bytes(0x4000, 0xFF));
  d.f.PutImage(QStringLiteral("other-board.bin"), MakeImage(0x4000, 0x1000, 0x5eed0043, 0x100));
  d.f.PutImage(QStringLiteral("moved.bin"), MakeImage(0x4000, 0x2000, 0x5eed0042, 0x100));
  d.preview->LearnAction()->trigger();
  LearnDialog* learn = d.preview->Learner();
  QVERIFY(learn->Compare(base, {good}));
  QVERIFY(!learn->Compare(base, {good, d.f.Path(other)}));
  QCOMPARE(d.f.messages.size(), std::size_t{1});
  QCOMPARE(d.f.messages[0].text, text);
  if (!details.isEmpty()) QCOMPARE(d.f.messages[0].details, details);
  // What was listed stays.
  QCOMPARE(learn->Lines().size(), 1);
}

void LearnWindowTest::refusesWhatCannotBeAdded() {
  Desk d;
  const QString base = d.Image("base.bin", {});
  // The boot mode is described already; the raw bytes and the header are nothing to add.
  const QString changed =
      d.Image("changed.bin", {{0x20, Number(0)}, {0x28, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66}}});
  d.f.answers = {{true, base}, {true, changed}};
  d.preview->LearnAction()->trigger();
  LearnDialog* learn = d.preview->Learner();
  const QStringList lines = learn->Lines();
  QCOMPARE(lines.size(), 2);
  QCOMPARE(lines[0], QStringLiteral("0x0020  1 → 0  a number, 4 bytes at 0x20  Boot / Boot mode"));
  QVERIFY2(lines[1].startsWith(QStringLiteral("0x0028  00 00 00 00 00 00 → 11 22 33 44 55 66  "
                                              "raw bytes")),
           qPrintable(lines[1]));
  for (int row = 0; row < 2; ++row) {
    learn->Runs()->setCurrentItem(learn->Runs()->topLevelItem(row));
    QVERIFY(!learn->AddButton()->isEnabled());
  }
  QVERIFY(!learn->SeriesButton()->isEnabled());
  // A description saved with a mistake meanwhile takes nothing: the reason is shown, and the
  // file stays as its editor wrote it.
  const QString text = d.Image("text.bin", {{0x80, TextBytes("Vcore", 16)}});
  QVERIFY(learn->Compare(base, {text}));
  QCOMPARE(learn->Lines(),
           QStringList{QStringLiteral("0x0080  \"\" → \"Vcore\"  a text, 16 bytes at 0x80  new")});
  const std::string broken = std::string(kDesk) + "[[item]\n";
  WriteFile(d.desc.toStdString(), Bytes(broken.begin(), broken.end()));
  AnswerAdd(QStringLiteral("Board"), QStringLiteral("Name"));
  QTest::mouseClick(learn->AddButton(), Qt::LeftButton);
  QCOMPARE(Text(d.f.Read(d.desc)), broken);
  QCOMPARE(d.f.messages.size(), std::size_t{1});
  QCOMPARE(d.f.messages[0].text, QStringLiteral("Nothing was added to board.toml."));
  const auto brokenLine = std::count(broken.begin(), broken.end(), '\n');
  QVERIFY2(d.f.messages[0].details.startsWith(QStringLiteral("board.toml:%1: ").arg(brokenLine)),
           qPrintable(d.f.messages[0].details));
}

void LearnWindowTest::aDescriptionChangedMeanwhileIsLeftAlone() {
  Desk d;
  const QString base = d.Image("base.bin", {});
  const QString full = d.Image("fan-full.bin", {{0x24, Number(2)}});
  d.preview->LearnAction()->trigger();
  LearnDialog* learn = d.preview->Learner();
  QVERIFY(learn->Compare(base, {full}));
  // Another program saves the description while the person is asked.
  const std::string edited = std::string(kDesk) + "# a note\n";
  OnNextModal([&](QWidget* modal) {
    WriteFile(d.desc.toStdString(), Bytes(edited.begin(), edited.end()));
    auto* label = modal->findChild<QLineEdit*>(QStringLiteral("AddLabel"));
    Type(label, QStringLiteral("Fan"));
    QTest::keyClick(label, Qt::Key_Return);
  });
  QTest::mouseClick(learn->AddButton(), Qt::LeftButton);
  QCOMPARE(Text(d.f.Read(d.desc)), edited);
  QCOMPARE(d.f.messages.size(), std::size_t{1});
  QCOMPARE(d.f.messages[0].text,
           QStringLiteral("board.toml was changed by another program meanwhile; nothing was "
                          "added."));
}

void LearnWindowTest::theBaseValueCanBeTheDefault() {
  Desk d;
  const QString base = d.Image("base.bin", {{0x24, Number(1)}});
  const QString full = d.Image("fan-full.bin", {{0x24, Number(2)}});
  d.preview->LearnAction()->trigger();
  LearnDialog* learn = d.preview->Learner();
  QVERIFY(learn->Compare(base, {full}));
  OnNextModal([](QWidget* modal) {
    modal->findChild<QCheckBox*>(QStringLiteral("AddDefaultFromBase"))->setChecked(true);
    auto* label = modal->findChild<QLineEdit*>(QStringLiteral("AddLabel"));
    Type(label, QStringLiteral("Fan"));
    QTest::keyClick(label, Qt::Key_Return);
  });
  QTest::mouseClick(learn->AddButton(), Qt::LeftButton);
  QVERIFY2(d.f.messages.empty(), qPrintable(Told(d.f)));
  QCOMPARE(Text(d.f.Read(d.desc)),
           LearnedByCommand(d.f, {base, full, QStringLiteral("--page"), QStringLiteral("Board"),
                                  QStringLiteral("--label"), QStringLiteral("Fan"),
                                  QStringLiteral("--default-from-base")}));
}

QTEST_MAIN(LearnWindowTest)
#include "LearnWindowTest.moc"
