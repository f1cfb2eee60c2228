// The live preview of a description: the real window following the file on disk as a person
// edits it (a label moved, a list added, a mistake made and mended), the bar above the pages
// telling what is wrong, the page and focus kept, and nothing written anywhere.
// SPDX-License-Identifier: MIT
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "WindowFixture.h"
#include "app/CommandLine.h"
#include "app/PageBuilder.h"
#include "app/Preview.h"
#include "app/ProfileDialogs.h"

using namespace zarn;
using namespace zarn::test;

namespace {

// The defaults decide what the pages show when the preview is given no image: mode = 1 selects the
// second text of its list, "UEFI", fan = 2 would select a third, and owner shows "Bench 3". The
// tests search this text for exact pieces such as "\"Bench 3\"", so a change of wording or spacing
// here breaks their replacements.
const char kHead[] =
    "title = \"Desk board\"\n"
    "[image]\n"
    "size = 0x4000\n"
    "block_offset = 0x1000\n"
    "block_id = 0x5eed0042\n"
    "block_length = 0x100\n"
    "[fields]\n"
    "mode = { offset = 0x20, size = 4, default = 1 }\n"
    "fan = { offset = 0x24, size = 4, default = 2 }\n"
    "owner = { offset = 0x40, size = 16, default = \"Bench 3\" }\n";

// Two pages with one label and one setting on each, which is the "2 pages, 4 controls" the bar
// reports. Both labels stand at [8, 12], so a test that moves one has to search for its caption
// together with the position.
const char kPages[] =
    "[[item]]\npage = \"Main\"\n"
    "[[item]]\nlabel = \"Owner\"\nat = [8, 12]\n"
    "[[item]]\ntext = \"owner\"\nat = [180, 8]\n"
    "[[item]]\npage = \"Boot\"\n"
    "[[item]]\nlabel = \"Boot mode\"\nat = [8, 12]\n"
    "[[item]]\nfixed_list = \"mode\"\nat = [180, 8]\ntexts = [\"Legacy\", \"UEFI\"]\n";

// A third page, for changes that leave the others alone.
const char kExtraPage[] =
    "[[item]]\npage = \"Extra\"\n"
    "[[item]]\nlabel = \"Fan\"\nat = [8, 12]\n"
    "[[item]]\nfixed_list = \"fan\"\nat = [180, 8]\ntexts = [\"Quiet\", \"Normal\", \"Full\"]\n";

// Writes text as an editor does: in place, or as a new file renamed over the old one.
void Save(const QString& path, const std::string& text, bool rename) {
  // The two ways differ for whatever watches the file: writing in place keeps the same file, while
  // a rename puts another one under the old path. The new file lies in the same folder, so the
  // rename stays within one file system and replaces the target in one step.
  const std::string target = path.toStdString();
  const std::string written = rename ? target + ".new" : target;
  WriteFile(written, Bytes(text.begin(), text.end()));
  if (rename) std::filesystem::rename(written, target);
}

// The search goes through all descendants of the page, so labels nested in other widgets are found
// too.
QStringList LabelTexts(QWidget* page) {
  QStringList texts;
  for (auto* label : page->findChildren<QLabel*>()) texts.push_back(label->text());
  return texts;
}

// The text must match exactly, any "&" included; with several equal captions the first one found
// is returned, and with none the result is null, which the caller has to check.
QLabel* LabelOf(QWidget* page, const QString& text) {
  for (auto* label : page->findChildren<QLabel*>())
    if (label->text() == text) return label;
  return nullptr;
}

// Folders are left out of the count, and so are hidden files, since QDir::Hidden is not asked for.
// A folder that does not exist counts as 0, so a result of 0 does not show that the folder was
// made.
std::size_t FilesIn(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot).size();
}

}  // namespace

class PreviewTest : public QObject {
  Q_OBJECT

 private slots:
  void followsTheFileOnDisk();
  void aClickOnAWarningShowsItsControl();
  void keepsThePagesDrawnAsBefore();
  void writesNothingAndSavesOnlyWhereTold();
  void keepsEditsOnANewImageOfTheSameBlock();
  void asksBeforeDroppingEditsItCannotKeep();
  void aChangeWhileAskedIsTakenAfterTheAnswer();
  void refusesToWriteOverTheDescription_data();
  void refusesToWriteOverTheDescription();
  void aFifoInPlaceOfTheDescriptionIsNotWaitedFor();
  void saysWhatIsMissing();
  void listsAHundredFindingsAndCountsTheRest();
  void commandLine_data();
  void commandLine();
};

void PreviewTest::followsTheFileOnDisk() {
  WindowFixture f;
  const QString desc = f.Path(QStringLiteral("board.toml"));
  Save(desc, std::string(kHead) + kPages, false);
  TForm1& w = f.Window();
  // The empty image path makes the preview build its image from the description's [image] table
  // and field defaults.
  Preview preview(w, desc, QString());
  preview.Rebuild();
  QCOMPARE(preview.Builds(), 1);
  QCOMPARE(w.PageControl->count(), 2);
  // The bar takes room of its own: the pages keep theirs.
  QCOMPARE(w.PageControl->size(), QSize(620, 320));
  QVERIFY(preview.Bar()->isVisible());
  QVERIFY2(w.windowTitle().endsWith(QStringLiteral("Desk board (preview of board.toml)")),
           qPrintable(w.windowTitle()));
  QCOMPARE(preview.BarLines(),
           QStringList{desc + QStringLiteral(": no mistakes; 2 pages, 4 controls")});

  // On the second page, in its list.
  w.PageControl->setCurrentIndex(1);
  auto* mode = w.PageControl->widget(1)->findChild<QComboBox*>();
  QVERIFY(mode);
  QCOMPARE(mode->currentText(), QStringLiteral("UEFI"));
  mode->setFocus();
  QTRY_COMPARE(QApplication::focusWidget(), mode);

  // A label moved, saved by renaming a new file over the old one.
  std::string moved = std::string(kHead) + kPages;
  // The 32 characters replaced are the caption line (19), its line break and the position (12).
  // Searching for the position alone would find the "Owner" label on the first page instead.
  moved.replace(moved.find("label = \"Boot mode\"\nat = [8, 12]"), 32,
                "label = \"Boot mode\"\nat = [8, 52]");
  Save(desc, moved, true);
  // The save is noticed through the event loop, so the count has to be waited for; a plain
  // QCOMPARE here would still see 1.
  QTRY_COMPARE(preview.Builds(), 2);
  QCOMPARE(w.PageControl->currentIndex(), 1);
  QLabel* label = LabelOf(w.PageControl->widget(1), QStringLiteral("Boot mode"));
  QVERIFY(label);
  QCOMPARE(label->y(), 52);
  // The focused list is looked up afresh, because the pointer taken before the rebuild may no
  // longer be good. The page has a single list, so an equal record proves that the focus is on the
  // "mode" setting.
  auto* again = qobject_cast<QComboBox*>(QApplication::focusWidget());
  QVERIFY(again);
  QCOMPARE(LinkedRecord(again), LinkedRecord(w.PageControl->widget(1)->findChild<QComboBox*>()));

  // A list added above the focused one, written in place: the focus follows the setting, not
  // its record, which has moved.
  std::string added = moved;
  // Inserted ahead of the "Boot mode" label but after the page's own item, the two new items land
  // on the second page and push the later records down by two.
  added.insert(added.find("[[item]]\nlabel = \"Boot mode\""),
               "[[item]]\nlabel = \"Fan\"\nat = [8, 100]\n[[item]]\nfixed_list = \"fan\"\n"
               "at = [180, 96]\ntexts = [\"Quiet\", \"Normal\", \"Full\"]\n");
  Save(desc, added, false);
  QTRY_COMPARE(preview.Builds(), 3);
  QCOMPARE(w.PageControl->currentIndex(), 1);
  QCOMPARE(w.PageControl->widget(1)->findChildren<QComboBox*>().size(), 2);
  auto* focused = qobject_cast<QComboBox*>(QApplication::focusWidget());
  QVERIFY(focused);
  // The text tells the two lists apart: "fan" has the default 2 and would show "Full".
  QCOMPARE(focused->currentText(), QStringLiteral("UEFI"));
  QVERIFY(LabelTexts(w.PageControl->widget(1)).contains(QStringLiteral("Fan")));

  // A mistake: the pages stay, the bar says where, as compile says it.
  std::string wrong = added;
  wrong.replace(wrong.find("at = [180, 96]"), 14, "at = [180]");
  Save(desc, wrong, true);
  // The wait is for the bar's text and not for the build count, since a description with an error
  // leaves the count where it was.
  QTRY_VERIFY(!preview.BarLines().isEmpty() &&
              preview.BarLines().constFirst().contains(QStringLiteral("error")));
  const int line =
      static_cast<int>(std::count(wrong.begin(), wrong.begin() + wrong.find("at = [180]"), '\n')) +
      1;
  QCOMPARE(preview.BarLines().constFirst(),
           QStringLiteral("%1:%2:6: error: at must be an array of two integers, [x, y]")
               .arg(desc)
               .arg(line));
  QCOMPARE(preview.BarLines().constLast(),
           desc + QStringLiteral(": the pages are those of the last version without mistakes"));
  QCOMPARE(preview.Builds(), 3);
  QCOMPARE(w.PageControl->widget(1)->findChildren<QComboBox*>().size(), 2);
  QCOMPARE(w.PageControl->currentIndex(), 1);

  // Mended.
  Save(desc, added, false);
  // The count goes from 3 to 4, as the faulty version added nothing to it. The bar then reports 6
  // controls: the first four and the added label and list.
  QTRY_COMPARE(preview.Builds(), 4);
  QCOMPARE(preview.BarLines(),
           QStringList{desc + QStringLiteral(": no mistakes; 2 pages, 6 controls")});
  QCOMPARE(w.PageControl->currentIndex(), 1);
}

void PreviewTest::aClickOnAWarningShowsItsControl() {
  WindowFixture f;
  const QString desc = f.Path(QStringLiteral("board.toml"));
  // Each replacement below covers exactly the old piece's length, 13 and 15 characters. The list's
  // position is found by the "texts" line after it, because the text field on the first page has
  // the same position.
  std::string text = std::string(kHead) + kPages;
  // Cut off at the right edge, and a caption whose "&" is lost.
  text.replace(text.find("at = [180, 8]\ntexts"), 13, "at = [500, 8]");
  text.replace(text.find("label = \"Owner\""), 15, "label = \"Owner &\"");
  Save(desc, text, false);
  TForm1& w = f.Window();
  Preview preview(w, desc, QString());
  preview.Rebuild();
  // Warnings do not keep the pages from being built, and they come in the order of the file: the
  // label on the first page, then the list on the second. There is no summary line after them.
  const QStringList lines = preview.BarLines();
  QCOMPARE(lines.size(), 2);
  QVERIFY2(lines[0].startsWith(desc + QStringLiteral(":")) &&
               lines[0].contains(QStringLiteral(": warning: label: caption \"Owner &\" shows as "
                                                "\"Owner \"")),
           qPrintable(lines[0]));
  QVERIFY2(lines[1].contains(QStringLiteral("warning: fixed_list: placed at (500, 8)")),
           qPrintable(lines[1]));
  QCOMPARE(w.PageControl->currentIndex(), 0);
  QListWidget* bar = preview.Bar();
  // Row 1 is the list's warning. The rectangle is in the coordinates of the viewport, so the click
  // has to go to the viewport and not to the list widget itself.
  const QRect row = bar->visualItemRect(bar->item(1));
  QTest::mouseClick(bar->viewport(), Qt::LeftButton, {}, row.center());
  QCOMPARE(w.PageControl->currentIndex(), 1);
  auto* list = w.PageControl->widget(1)->findChild<QComboBox*>();
  QTRY_COMPARE(QApplication::focusWidget(), list);
}

void PreviewTest::keepsThePagesDrawnAsBefore() {
  WindowFixture f;
  const QString desc = f.Path(QStringLiteral("board.toml"));
  std::string pages = std::string(kPages) + kExtraPage;
  pages.replace(pages.find("label = \"Owner\""), 15, "label = \"&Owner\"");
  Save(desc, kHead + pages, false);
  // The values come from the image: the fan's choice is not the description's default.
  const QString imagePath =
      f.PutImage(QStringLiteral("board.bin"), BlockImage(0x5eed0042, {{0x24, {1, 0, 0, 0}}}));
  TForm1& w = f.Window();
  Preview preview(w, desc, imagePath);
  preview.Rebuild();
  QCOMPARE(w.PageControl->count(), 3);
  const QPointer<QWidget> mainPage = w.PageControl->widget(0), extraPage = w.PageControl->widget(2);
  QPointer<QWidget> bootPage = w.PageControl->widget(1);
  auto* fan = extraPage->findChild<QComboBox*>();
  QCOMPARE(fan->currentText(), QStringLiteral("Normal"));
  w.PageControl->setCurrentIndex(2);
  fan->setFocus();
  QTRY_COMPARE(QApplication::focusWidget(), fan);

  // One page changed: it alone is built again, showing the change; the others are the same
  // widgets, and the person stays on the same page in the same control.
  std::string text = kHead + pages;
  text.replace(text.find("label = \"Boot mode\"\nat = [8, 12]"), 32,
               "label = \"Boot mode\"\nat = [8, 52]");
  Save(desc, text, false);
  QTRY_COMPARE(preview.Builds(), 2);
  QVERIFY(bootPage.isNull());
  bootPage = w.PageControl->widget(1);
  QCOMPARE(LabelOf(bootPage, QStringLiteral("Boot mode"))->y(), 52);
  QCOMPARE(w.PageControl->widget(0), mainPage.data());
  QCOMPARE(w.PageControl->widget(2), extraPage.data());
  QCOMPARE(w.PageControl->currentIndex(), 2);
  QCOMPARE(QApplication::focusWidget(), fan);

  // A page added in front: every record after it moves. The pages keep their widgets, named
  // and linked as the new plan has them, so that an edit reaches its own setting; the page and
  // control shown are the same, at their new place.
  text.insert(text.find("[[item]]\npage = \"Main\""), "[[item]]\npage = \"First\"\n");
  Save(desc, text, true);
  QTRY_COMPARE(preview.Builds(), 3);
  QCOMPARE(w.PageControl->count(), 4);
  QCOMPARE(w.PageControl->widget(1), mainPage.data());
  QCOMPARE(w.PageControl->widget(2), bootPage.data());
  QCOMPARE(w.PageControl->widget(3), extraPage.data());
  QCOMPARE(extraPage->objectName(), QStringLiteral("Page_3"));
  QCOMPARE(w.PageControl->currentIndex(), 3);
  QCOMPARE(QApplication::focusWidget(), fan);
  const auto fanRecord = LinkedRecord(fan);
  QVERIFY(fanRecord);
  QCOMPARE(w.ControlOf(*fanRecord), fan);
  const auto fanControl = w.Plan().ControlAt(*fanRecord);
  QVERIFY(fanControl);
  QCOMPARE(SettingName(w.Plan(), *fanControl), std::string("Extra / Fan"));
  fan->setCurrentIndex(2);
  w.FixedListChange(fan);
  QCOMPARE(w.ChangeLines(), QStringList{QStringLiteral("Extra / Fan: Normal \u2192 Full")});

  // A field moved over the block's header: its page, drawn alike, is built again with the
  // list read-only.
  text.replace(text.find("mode = { offset = 0x20"), 22, "mode = { offset = 0x0c");
  Save(desc, text, false);
  QTRY_COMPARE(preview.Builds(), 4);
  QVERIFY(bootPage.isNull());
  auto* mode = w.PageControl->widget(2)->findChild<QComboBox*>();
  QVERIFY(!mode->isEnabled());
  QVERIFY2(mode->toolTip().startsWith(QStringLiteral("Not editable: ")),
           qPrintable(mode->toolTip()));
  QCOMPARE(w.PageControl->widget(3), extraPage.data());

  // A page taken away: its widgets go, the others stay with the edit.
  bootPage = w.PageControl->widget(2);
  const std::size_t bootAt = text.find("[[item]]\npage = \"Boot\"");
  text.erase(bootAt, text.find("[[item]]\npage = \"Extra\"") - bootAt);
  Save(desc, text, true);
  QTRY_COMPARE(preview.Builds(), 5);
  QCOMPARE(w.PageControl->count(), 3);
  QVERIFY(bootPage.isNull());
  QCOMPARE(w.PageControl->widget(1), mainPage.data());
  QCOMPARE(w.PageControl->widget(2), extraPage.data());
  QCOMPARE(w.PageControl->currentIndex(), 2);
  QCOMPARE(QApplication::focusWidget(), fan);
  QCOMPARE(fan->currentText(), QStringLiteral("Full"));

  // A mistake builds nothing: the same pages stay, the bar says why.
  Save(desc, text + "[[item]]\nlabel = 5\n", false);
  QTRY_VERIFY(preview.BarLines().constFirst().contains(QStringLiteral(": error: ")));
  QCOMPARE(preview.BarLines().constLast(),
           desc + QStringLiteral(": the pages are those of the last version without mistakes"));
  QCOMPARE(preview.Builds(), 5);
  QCOMPARE(w.PageControl->widget(2), extraPage.data());
  QCOMPARE(QApplication::focusWidget(), fan);

  // The marked letter of a label on a page kept through all of it still leads to its control.
  w.PageControl->setCurrentIndex(1);
  w.PageControl->tabBar()->setFocus();
  QTRY_COMPARE(QApplication::focusWidget(), w.PageControl->tabBar());
  QTest::keyClick(w.PageControl->tabBar(), Qt::Key_O, Qt::AltModifier);
  QCOMPARE(QApplication::focusWidget(), mainPage->findChild<QLineEdit*>());
}

void PreviewTest::writesNothingAndSavesOnlyWhereTold() {
  WindowFixture f;
  const QString desc = f.Path(QStringLiteral("board.toml"));
  const std::string text = std::string(kHead) + kPages;
  Save(desc, text, false);
  // The image comes from elsewhere: one the image command made, then edited by the firmware.
  const Bytes image = BlockImage(0x5eed0042, {{0x40, TextBytes("From disk", 16)}});
  const QString imagePath = f.PutImage(QStringLiteral("board.bin"), image);
  TForm1& w = f.Window();
  Preview preview(w, desc, imagePath);
  preview.Rebuild();
  QCOMPARE(preview.Builds(), 1);
  auto* owner = w.PageControl->widget(0)->findChild<QLineEdit*>();
  QVERIFY(owner);
  QCOMPARE(owner->text(), QStringLiteral("From disk"));
  // With Save and Load disabled, Save BIOS As is the one of these three commands left to the
  // person, so the previewed image file is not written over.
  QVERIFY(!w.SaveBIOS1->isEnabled());
  QVERIFY(w.SaveBIOSAs1->isEnabled());
  QVERIFY(!w.LoadBIOS1->isEnabled());

  // Setting the text from code gives the field no focus to lose, so the test calls the exit
  // handler itself to store the text in the image.
  owner->setText(QStringLiteral("Typed"));
  w.EditExit(owner);
  QVERIFY(w.ImageChanged());
  // Rebuilt from a changed description: the edit stays, in the image in memory only.
  Save(desc, text + "[[item]]\npage = \"More\"\n", true);
  QTRY_COMPARE(preview.Builds(), 2);
  // The field is searched for again, since the rebuild may have replaced the widget that owner
  // points to.
  QCOMPARE(w.PageControl->widget(0)->findChild<QLineEdit*>()->text(), QStringLiteral("Typed"));
  QCOMPARE(f.Read(imagePath), image);
  const std::string onDisk = text + "[[item]]\npage = \"More\"\n";
  QCOMPARE(f.Read(desc), Bytes(onDisk.begin(), onDisk.end()));
  QCOMPARE(FilesIn(f.Path(QStringLiteral("Settings"))), std::size_t{0});

  // Closing asks; Save goes to Save BIOS As, which writes where the person names.
  const QString saved = f.Path(QStringLiteral("saved.bin"));
  // Both answers must be queued before close(), which asks its question and opens the file dialog
  // before it returns.
  f.saveAnswers.push_back(QMessageBox::Save);
  f.answers.push_back({true, saved});
  QVERIFY(w.close());
  QCOMPARE(f.questions.size(), std::size_t{1});
  QCOMPARE(f.questions[0].text, QStringLiteral("Save the changes to the image?"));
  QCOMPARE(f.dialogs.size(), std::size_t{1});
  QCOMPARE(f.dialogs[0].name, QStringLiteral("SaveDialog1"));
  // The expected file is the original image with two differences, the owner field and the block's
  // checksum. The checksum has to be computed after the copy, because it covers the changed bytes.
  Bytes expected = image;
  const Bytes typed = TextBytes("Typed", 16);
  std::copy(typed.begin(), typed.end(), expected.begin() + kBlockAt + 0x40);
  FixChecksum(expected, kBlockAt);
  QCOMPARE(f.Read(saved), expected);
  QCOMPARE(f.Read(imagePath), image);
  QVERIFY(f.messages.empty());
}

void PreviewTest::keepsEditsOnANewImageOfTheSameBlock() {
  WindowFixture f;
  const QString desc = f.Path(QStringLiteral("board.toml"));
  // A page whose list offers the owner's text as its one name.
  std::string text = std::string(kHead) + kPages +
                     "[[item]]\npage = \"Names\"\n"
                     "[[item]]\nname_list = \"fan\"\nat = [180, 8]\nnames = [\"owner\"]\n";
  Save(desc, text, false);
  TForm1& w = f.Window();
  Preview preview(w, desc, QString());
  preview.Rebuild();
  const QPointer<QWidget> mainPage = w.PageControl->widget(0), namesPage = w.PageControl->widget(2);
  auto* owner = mainPage->findChild<QLineEdit*>();
  auto* names = namesPage->findChild<QComboBox*>();
  QCOMPARE(owner->text(), QStringLiteral("Bench 3"));
  QCOMPARE(names->itemText(0), QStringLiteral("Bench 3"));
  owner->setText(QStringLiteral("Typed"));
  w.EditExit(owner);
  QCOMPARE(names->itemText(0), QStringLiteral("Typed"));
  auto* mode = w.PageControl->widget(1)->findChild<QComboBox*>();
  mode->setCurrentIndex(0);
  w.FixedListChange(mode);

  // Pages changed, the [image] table not: the image in memory, edits and all, stays.
  Save(desc, text + "[[item]]\npage = \"More\"\n", false);
  QTRY_COMPARE(preview.Builds(), 2);
  QCOMPARE(w.PageControl->widget(0)->findChild<QLineEdit*>()->text(), QStringLiteral("Typed"));
  QVERIFY(w.ImageChanged());
  // New defaults make another image of the same block: the edits are made again on it, the
  // edited fields showing the edits and the others the new defaults, with no question.
  text.replace(text.find("\"Bench 3\""), 9, "\"Bench 4\"");
  text.replace(text.find("default = 2 }"), 13, "default = 0 }");
  Save(desc, text, false);
  QTRY_COMPARE(preview.Builds(), 3);
  QCOMPARE(w.PageControl->widget(0), mainPage.data());
  QCOMPARE(w.PageControl->widget(2), namesPage.data());
  QCOMPARE(owner->text(), QStringLiteral("Typed"));
  QCOMPARE(names->itemText(0), QStringLiteral("Typed"));
  QCOMPARE(names->currentIndex(), 0);  // the fan's new default, 0, names the owner
  QCOMPARE(w.PageControl->widget(1)->findChild<QComboBox*>(), mode);
  QCOMPARE(mode->currentText(), QStringLiteral("Legacy"));
  QVERIFY(w.ImageChanged());
  QCOMPARE(w.History().Count(), 2);
  QVERIFY(f.dropQuestions.empty());
  QCOMPARE(w.ChangeLines(), (QStringList{QStringLiteral("Main / Owner: Bench 4 \u2192 Typed"),
                                         QStringLiteral("Boot / Boot mode: UEFI \u2192 Legacy"),
                                         QStringLiteral("Names / #0xD7: Bench 4 \u2192 Typed")}));
  QCOMPARE(preview.BarLines(),
           QStringList{desc + QStringLiteral(": no mistakes; 3 pages, 5 controls")});

  // Undo goes back to the new image's bytes, redo forward again.
  w.Undo1->trigger();
  w.Undo1->trigger();
  QCOMPARE(owner->text(), QStringLiteral("Bench 4"));
  QCOMPARE(mode->currentText(), QStringLiteral("UEFI"));
  QVERIFY(!w.ImageChanged());
  w.Redo1->trigger();
  QCOMPARE(owner->text(), QStringLiteral("Typed"));
  QVERIFY(w.ImageChanged());
}

void PreviewTest::asksBeforeDroppingEditsItCannotKeep() {
  WindowFixture f;
  const QString desc = f.Path(QStringLiteral("board.toml"));
  // No block_length: the block reaches up to its last field.
  std::string text = std::string(kHead) + kPages;
  text.erase(text.find("block_length = 0x100\n"), 21);
  Save(desc, text, false);
  TForm1& w = f.Window();
  Preview preview(w, desc, QString());
  preview.Rebuild();
  auto* owner = w.PageControl->widget(0)->findChild<QLineEdit*>();
  owner->setText(QStringLiteral("Typed"));
  w.EditExit(owner);

  // A field added past the others makes the block longer: the edits cannot stand on it. Asked,
  // the person keeps them: the image, the edits and the pages stay, and the bar says why.
  std::string longer = text;
  longer.insert(longer.find("[[item]]"), "serial = { offset = 0x50, size = 16 }\n");
  longer += "[[item]]\npage = \"Serial\"\n[[item]]\ntext = \"serial\"\nat = [180, 8]\n";
  Save(desc, longer, false);
  QTRY_COMPARE(f.dropQuestions.size(), std::size_t{1});
  const QString why = QStringLiteral("its setup block is 0x60 bytes long, not 0x50");
  QCOMPARE(f.dropQuestions[0].text,
           QStringLiteral("board.toml now makes another image, and the edits made here cannot be "
                          "kept on it: %1. Drop the edits and show the new image?")
               .arg(why));
  QCOMPARE(f.dropQuestions[0].caption, QStringLiteral("Preview"));
  QCOMPARE(preview.Builds(), 1);
  QCOMPARE(w.PageControl->count(), 2);
  QCOMPARE(owner->text(), QStringLiteral("Typed"));
  QVERIFY(w.ImageChanged());
  QCOMPARE(w.History().Count(), 1);
  QCOMPARE(preview.BarLines().constLast(),
           desc + QStringLiteral(": its changes were not taken, so that the edits made here stay "
                                 "(the image it makes now cannot keep them: %1); save it again "
                                 "to be asked again")
                      .arg(why));
  // The edits still go on as before.
  owner->setText(QStringLiteral("Typed 2"));
  w.EditExit(owner);
  QCOMPARE(w.History().Count(), 2);

  // Saved again, unchanged: asked again. Now the edits go for the new image.
  f.dropAnswers.push_back(true);
  Save(desc, longer, true);
  QTRY_COMPARE(preview.Builds(), 2);
  QCOMPARE(f.dropQuestions.size(), std::size_t{2});
  QCOMPARE(w.PageControl->count(), 3);
  QCOMPARE(w.PageControl->widget(0)->findChild<QLineEdit*>()->text(), QStringLiteral("Bench 3"));
  QVERIFY(!w.ImageChanged());
  QCOMPARE(w.History().Count(), 0);
  QCOMPARE(preview.BarLines(),
           QStringList{desc + QStringLiteral(": no mistakes; 3 pages, 5 controls")});
}

// The question waits for its answer in a loop of its own, where the file's changes still come
// in: a change made meanwhile is taken after the answer, asked about on its own, never by a
// second question over the first.
void PreviewTest::aChangeWhileAskedIsTakenAfterTheAnswer() {
  WindowFixture f;
  const QString desc = f.Path(QStringLiteral("board.toml"));
  const std::string text = std::string(kHead) + kPages;
  Save(desc, text, false);
  TForm1& w = f.Window();
  Preview preview(w, desc, QString());
  preview.Rebuild();
  auto* owner = w.PageControl->widget(0)->findChild<QLineEdit*>();
  owner->setText(QStringLiteral("Typed"));
  w.EditExit(owner);

  std::string longer = text, longest = text;
  longer.replace(longer.find("block_length = 0x100"), 20, "block_length = 0x120");
  longest.replace(longest.find("block_length = 0x100"), 20, "block_length = 0x140");
  int depth = 0, deepest = 0;
  QStringList asked;
  w.DialogSeam().askToDropEdits = [&](const QString& question, const QString&, const QString&) {
    deepest = std::max(deepest, ++depth);
    asked.push_back(question);
    if (asked.size() == 1) {
      // Saved again while the first question is open.
      Save(desc, longest, false);
      QTest::qWait(200);
    }
    --depth;
    return asked.size() == 2;
  };
  Save(desc, longer, false);
  QTRY_COMPARE(asked.size(), 2);
  QCOMPARE(deepest, 1);
  QVERIFY2(asked[0].contains(QStringLiteral("0x120 bytes long")), qPrintable(asked[0]));
  QVERIFY2(asked[1].contains(QStringLiteral("0x140 bytes long")), qPrintable(asked[1]));
  QTRY_COMPARE(preview.Builds(), 2);
  QCOMPARE(w.PageControl->widget(0)->findChild<QLineEdit*>()->text(), QStringLiteral("Bench 3"));
  QVERIFY(!w.ImageChanged());
  QTest::qWait(100);
  QCOMPARE(asked.size(), 2);
}

void PreviewTest::refusesToWriteOverTheDescription_data() {
  QTest::addColumn<QString>("command");
  QTest::addColumn<bool>("throughALink");
  QTest::newRow("Save BIOS As") << QStringLiteral("Save BIOS As") << false;
  QTest::newRow("Save BIOS As, to another name of it") << QStringLiteral("Save BIOS As") << true;
  QTest::newRow("Export Settings") << QStringLiteral("Export Settings") << false;
  QTest::newRow("Extract EEprom") << QStringLiteral("Extract EEprom") << false;
}

// Every writer of the window refuses the description as it refuses the settings file in use:
// it is an input of what the window shows.
void PreviewTest::refusesToWriteOverTheDescription() {
  QFETCH(QString, command);
  QFETCH(bool, throughALink);
  WindowFixture f;
  const QString desc = f.Path(QStringLiteral("board.toml"));
  const std::string text = std::string(kHead) +
                           "[eeprom]\nimage_size = 0x10000\noffset = 0x8000\nmarker = \"EE:\"\n" +
                           kPages;
  Save(desc, text, false);
  // An image with an EEPROM copy to extract.
  Bytes image = BlockImage(0x5eed0042);
  std::copy_n("EE:", 3, image.begin() + 0x8000);
  const QString imagePath = f.PutImage(QStringLiteral("board.bin"), image);
  TForm1& w = f.Window();
  Preview preview(w, desc, imagePath);
  preview.Rebuild();
  QCOMPARE(preview.Builds(), 1);
  QVERIFY(w.ExtractEEprom1->isEnabled());
  auto* owner = w.PageControl->widget(0)->findChild<QLineEdit*>();
  owner->setText(QStringLiteral("Typed"));
  w.EditExit(owner);

  QString target = desc;
  if (throughALink) {
    target = f.Path(QStringLiteral("same.toml"));
    std::error_code linkFailed;
    std::filesystem::create_hard_link(desc.toStdString(), target.toStdString(), linkFailed);
    if (linkFailed) QSKIP("no hard links here");
  }
  f.answers.push_back({true, target});
  QAction* action = command == QStringLiteral("Save BIOS As")      ? w.SaveBIOSAs1
                    : command == QStringLiteral("Export Settings") ? w.Profiles()->ExportSettings1
                                                                   : w.ExtractEEprom1;
  action->trigger();
  QCOMPARE(f.dialogs.size(), std::size_t{1});
  QCOMPARE(f.messages.size(), std::size_t{1});
  const QString why = QStringLiteral(
      "it is the description shown in the preview; it would be "
      "replaced.");
  const QString name = QFileInfo(target).fileName();
  QCOMPARE(f.messages[0].details, command == QStringLiteral("Save BIOS As")
                                      ? QStringLiteral("%1 was left as it was: %2").arg(name, why)
                                      : QStringLiteral("%1 was not written: %2").arg(name, why));
  QCOMPARE(f.Read(desc), Bytes(text.begin(), text.end()));
  QCOMPARE(f.Read(imagePath), image);
  // Nothing was taken for a change of the description, and the edit stays.
  QCOMPARE(preview.Builds(), 1);
  QVERIFY(w.ImageChanged());
}

#ifndef _WIN32
namespace {

// Opens the FIFO at path for writing once seconds have passed, unless it is destroyed first: a
// reader blocked in open() on it is let go, so that a fault fails the test instead of hanging it.
class FifoWatchdog {
 public:
  FifoWatchdog(std::string path, std::chrono::seconds after)
      : thread_([this, path = std::move(path), after] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (stopped_.wait_for(lock, after, [this] { return stop_; })) return;
          fired_ = true;
          const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
          if (fd >= 0) ::close(fd);
        }) {}
  ~FifoWatchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    stopped_.notify_all();
    thread_.join();
  }
  bool Fired() const { return fired_; }

 private:
  std::mutex mutex_;
  std::condition_variable stopped_;
  bool stop_ = false;
  std::atomic<bool> fired_{false};
  std::thread thread_;
};

}  // namespace
#endif

// A FIFO put in the description's place is not opened to wait for a writer: the bar says what it
// is and the pages stay, until a file is back.
void PreviewTest::aFifoInPlaceOfTheDescriptionIsNotWaitedFor() {
#ifdef _WIN32
  QSKIP("no FIFO on Windows");
#else
  WindowFixture f;
  const QString desc = f.Path(QStringLiteral("board.toml"));
  const std::string text = std::string(kHead) + kPages;
  Save(desc, text, false);
  TForm1& w = f.Window();
  Preview preview(w, desc, QString());
  preview.Rebuild();
  QCOMPARE(preview.Builds(), 1);
  {
    FifoWatchdog watchdog(desc.toStdString(), std::chrono::seconds(5));
    std::filesystem::remove(desc.toStdString());
    QCOMPARE(mkfifo(desc.toStdString().c_str(), 0600), 0);
    QTRY_COMPARE(preview.BarLines(), QStringList{desc + QStringLiteral(": not a regular file")});
    preview.Rebuild();
    QVERIFY2(!watchdog.Fired(), "the preview waited in open() for a writer of the FIFO");
    QCOMPARE(preview.BarLines(), QStringList{desc + QStringLiteral(": not a regular file")});
  }
  QCOMPARE(w.PageControl->count(), 2);
  QCOMPARE(preview.Builds(), 1);
  // A file again, the same as before: it is read and shown afresh.
  std::filesystem::remove(desc.toStdString());
  Save(desc, text, false);
  QTRY_COMPARE(preview.BarLines(),
               QStringList{desc + QStringLiteral(": no mistakes; 2 pages, 4 controls")});
#endif
}

void PreviewTest::saysWhatIsMissing() {
  WindowFixture f;
  const QString desc = f.Path(QStringLiteral("board.toml"));
  Save(desc, "title = \"No image\"\n[[item]]\npage = \"P\"\n", false);
  TForm1& w = f.Window();
  Preview preview(w, desc, QString());
  preview.Rebuild();
  // Without an [image] table or an image path there is nothing to show the pages on, so Rebuild
  // returns with the count at 0 and the window without pages, even though the description names
  // one.
  QCOMPARE(preview.Builds(), 0);
  QCOMPARE(w.PageControl->count(), 0);
  QCOMPARE(preview.BarLines(),
           (QStringList{desc + QStringLiteral(": error: the description has no [image] table "
                                              "(size, block_offset, block_id)"),
                        desc +
                            QStringLiteral(": give an image to show the pages on: zarn-setup "
                                           "--preview ") +
                            desc + QStringLiteral(" IMAGE")}));
  // An image without a setup block is named with the reason.
  const QString plain = f.PutImage(QStringLiteral("plain.bin"), Bytes(0x1000, 0xFF));
  // The description still has no [image] table, but with an image path given the first line is
  // about that file and starts with its path. The file is 4096 bytes of 0xFF, which hold no setup
  // block.
  Preview onPlain(w, desc, plain);
  onPlain.Rebuild();
  QCOMPARE(onPlain.Builds(), 0);
  QVERIFY2(onPlain.BarLines().constFirst().startsWith(plain +
                                                      QStringLiteral(": Unsupported BIOS file: ")),
           qPrintable(onPlain.BarLines().join(QLatin1Char('\n'))));
}

void PreviewTest::listsAHundredFindingsAndCountsTheRest() {
  WindowFixture f;
  const QString desc = f.Path(QStringLiteral("board.toml"));
  std::string text = std::string(kHead) + kPages;
  // Appended at the end, the labels all belong to the "Boot" page. At x = 700 they lie beyond its
  // width of 620, so there are 150 warnings.
  for (int i = 0; i < 150; ++i) text += "[[item]]\nlabel = \"Far\"\nat = [700, 0]\n";
  Save(desc, text, false);
  TForm1& w = f.Window();
  Preview preview(w, desc, QString());
  preview.Rebuild();
  QCOMPARE(preview.Builds(), 1);
  const QStringList lines = preview.BarLines();
  // One line more than the limit: 100 warnings, then the line that counts the other 150 - 100 =
  // 50. Index 99 is thus the last warning shown.
  QCOMPARE(lines.size(), static_cast<qsizetype>(Preview::kMaxBarLines) + 1);
  QVERIFY2(lines[99].contains(QStringLiteral("placed at (700, 0), outside the")),
           qPrintable(lines[99]));
  QCOMPARE(lines.constLast(), desc + QStringLiteral(": 50 more, not shown here; zarn-settings "
                                                    "compile lists them all"));
}

void PreviewTest::commandLine_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<int>("status");
  QTest::addColumn<QString>("preview");
  QTest::addColumn<QString>("image");
  QTest::addColumn<QString>("error");
  QTest::newRow("description") << QStringList{QStringLiteral("--preview"), QStringLiteral("d.toml")}
                               << -1 << QStringLiteral("d.toml") << QString() << QString();
  QTest::newRow("and an image") << QStringList{QStringLiteral("--preview"),
                                               QStringLiteral("d.toml"), QStringLiteral("i.bin")}
                                << -1 << QStringLiteral("d.toml") << QStringLiteral("i.bin")
                                << QString();
  QTest::newRow("no description") << QStringList{QStringLiteral("--preview")} << 2 << QString()
                                  << QString()
                                  << QStringLiteral("Missing value after '--preview'.");
  QTest::newRow("--preview=DESC") << QStringList{QStringLiteral("--preview=d.toml")} << -1
                                  << QStringLiteral("d.toml") << QString() << QString();
  QTest::newRow("given twice") << QStringList{QStringLiteral("--preview=d.toml"),
                                              QStringLiteral("--preview"), QStringLiteral("d.toml")}
                               << 2 << QString() << QString()
                               << QStringLiteral("--preview given twice");
  QTest::newRow("a missing description")
      << QStringList{QStringLiteral("--preview"), QStringLiteral("gone.toml")} << 2 << QString()
      << QString() << QStringLiteral("gone.toml: no such file");
  QTest::newRow("a folder") << QStringList{QStringLiteral("--preview"), QStringLiteral(".")} << 2
                            << QString() << QString() << QStringLiteral(".: not a file");
  QTest::newRow("two images") << QStringList{QStringLiteral("--preview"), QStringLiteral("d.toml"),
                                             QStringLiteral("a"), QStringLiteral("b")}
                              << 2 << QString() << QString()
                              << QStringLiteral("one image file at most");
}

void PreviewTest::commandLine() {
  QFETCH(QStringList, arguments);
  QFETCH(int, status);
  QFETCH(QString, preview);
  QFETCH(QString, image);
  QFETCH(QString, error);
  QTemporaryDir dir;
  const QString old = QDir::currentPath();
  // The rows use relative names, so the temporary folder has to be the current one while the
  // arguments are parsed.
  QDir::setCurrent(dir.path());
  // An empty file is enough, as parsing the arguments does not read the description. No "i.bin" is
  // made, yet the row that names it is accepted: a missing image is not refused at this stage.
  WriteFile("d.toml", {});
  const StartRequest r = ParseArguments(arguments);
  // The old folder is restored before the first comparison, because a failing QCOMPARE returns at
  // once and would leave later tests in a folder that is deleted with dir.
  QDir::setCurrent(old);
  QCOMPARE(r.exitStatus, status);
  if (status == -1) {
    // The description's name comes back as it was given, while the image's comes back as a full
    // path in the folder that was current during parsing.
    QCOMPARE(r.preview, preview);
    QCOMPARE(r.image,
             image.isEmpty() ? QString() : QDir(dir.path()).filePath(QStringLiteral("i.bin")));
  } else {
    QVERIFY2(r.error.contains(error), qPrintable(r.error));
  }
}

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included after it for the program to link.
QTEST_MAIN(PreviewTest)
#include "PreviewTest.moc"
