// File > Export Settings and File > Apply Settings on the real window: where they sit in the
// menu and when they can be chosen, the profile written, the report shown before anything
// changes, Cancel changing nothing, Apply changing the image and the pages, and a profile that
// is not one refused with its line.
// SPDX-License-Identifier: MIT
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTextEdit>
#include <QtTest>

#include "WindowFixture.h"
#include "app/ProfileDialogs.h"
#include "app/StatusBar.h"
#include "settings/Profile.h"

using namespace zarn::test;

class ProfileWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void theCommandsFollowTheSaveCommandsAndNeedPages();
  void exportThenApplyAnEditedProfile();
  void aBrokenProfileIsRefusedWithItsLine();
  void theReportListsProblemsFirstWholeAndTheStatusBarSaysWhatWasDone();
};

namespace {

// Two pages: a text field and a list.
void PutBoard(WindowFixture& f) {
  SettingsBuilder s;
  const auto name = s.Field(0x100, 9), mode = s.Field(0x20, 4);
  s.Page("Main").Label(8, 8, "Owner").Text(100, 8, name);
  s.Page("Boot").Label(8, 8, "Boot mode").FixedList(100, 8, mode, {"Legacy", "UEFI"});
  f.PutSettings(kBlockId, s.Build());
}

}  // namespace

void ProfileWindowTest::theCommandsFollowTheSaveCommandsAndNeedPages() {
  WindowFixture f;
  PutBoard(f);
  TForm1& w = f.Window();
  QStringList texts;
  for (QAction* a : w.File1->actions())
    if (!a->isSeparator()) texts << a->text();
  QCOMPARE(
      texts,
      (QStringList{"Load BIOS", "Save BIOS", "Save BIOS As", QString::fromUtf8("Export Settings…"),
                   QString::fromUtf8("Apply Settings…"), QString::fromUtf8("Compare With…"),
                   QString::fromUtf8("Write Plan…"), "Open Recent", "Image Information",
                   "Keep a Backup of the Original", "Quit"}));
  zarn::ProfileCommands& p = *w.Profiles();
  QVERIFY(!p.ExportSettings1->isEnabled() && !p.ApplySettings1->isEnabled());
  w.LoadBios(f.PutImage("a.bin", BlockImage()));
  QVERIFY(p.ExportSettings1->isEnabled() && p.ApplySettings1->isEnabled());
  w.LoadBios(f.PutImage("none.bin", Bytes(0x1000, 0xFF)));  // no setup block
  QVERIFY(!p.ExportSettings1->isEnabled() && !p.ApplySettings1->isEnabled());
}

void ProfileWindowTest::exportThenApplyAnEditedProfile() {
  WindowFixture f;
  PutBoard(f);
  const Bytes original = BlockImage(kBlockId, {{0x100, TextBytes("Ann", 9)}, {0x20, Number(1)}});
  TForm1& w = f.Window();
  w.LoadBios(f.PutImage("a.bin", original));
  zarn::ProfileCommands& p = *w.Profiles();

  const QString profile = f.Path("a.toml");
  f.answers.push_back({true, profile});
  p.ExportSettings1->trigger();
  QCOMPARE(f.dialogs.back().name, QStringLiteral("SaveDialogProfile"));
  QCOMPARE(f.dialogs.back().preselected.value(0), f.Path("a.toml"));
  QCOMPARE(f.dialogs.back().folder + '/', f.Folder());  // beside the image, wherever we are
  const Bytes written = f.Read(profile);
  std::string text(written.begin(), written.end());
  QVERIFY2(text.find("\"Main / Owner\" = \"Ann\"\n") != std::string::npos, text.c_str());
  QVERIFY(text.find("\"Boot / Boot mode\" = \"UEFI\"\n") != std::string::npos);

  // Edited by hand: a new owner, another mode, and a setting this board does not have.
  const std::string mode = "\"Boot / Boot mode\" = \"UEFI\"";
  text.replace(text.find("\"Ann\""), 5, "\"Bob\"");
  text.replace(text.find(mode), mode.size(), "\"Boot / Boot mode\" = \"Legacy\"");
  text += "\"Power / Fan\" = \"Low\"\n";
  WriteFile(profile.toStdString(), Bytes(text.begin(), text.end()));
  w.PageControl->setCurrentIndex(1);

  // Cancel: the report was shown, nothing changed.
  std::vector<QString> summaries;
  std::vector<std::string> reports;
  bool answer = false;
  p.confirmApply = [&](const zarn::ProfileReport& report, const QString& summary, bool canApply) {
    summaries.push_back(summary);
    reports.push_back(zarn::ReportText(report));
    return canApply && answer;
  };
  f.answers.push_back({true, profile});
  p.ApplySettings1->trigger();
  QCOMPARE(f.dialogs.back().name, QStringLiteral("OpenDialogProfile"));
  QCOMPARE(f.dialogs.back().folder + '/', f.Folder());
  QCOMPARE(summaries.size(), 1u);
  QVERIFY(summaries[0].contains("1 of the profile's 3 settings cannot be applied"));
  QVERIFY(reports[0].find("not in this image: \"Power / Fan\"") != std::string::npos);
  QCOMPARE(f.Read(f.Path("a.bin")), original);
  QVERIFY(!w.ImageChanged());

  // Apply: the image and the pages change; the page shown stays; the file waits for a save.
  answer = true;
  f.answers.push_back({true, profile});
  p.ApplySettings1->trigger();
  QVERIFY(w.ImageChanged());
  QCOMPARE(w.PageControl->currentIndex(), 1);
  auto* list = w.PageControl->widget(1)->findChild<QComboBox*>();
  QVERIFY(list);
  QCOMPARE(list->currentText(), QStringLiteral("Legacy"));
  QCOMPARE(w.PageControl->widget(0)->findChild<QLineEdit*>()->text(), QStringLiteral("Bob"));
  QCOMPARE(f.Read(f.Path("a.bin")), original);
  w.SaveBIOS1->trigger();
  const Bytes saved = f.Read(f.Path("a.bin"));
  QCOMPARE(Get32(saved, kBlockAt + 0x20), 0u);
  QCOMPARE(std::string(saved.begin() + kBlockAt + 0x100, saved.begin() + kBlockAt + 0x103),
           std::string("Bob"));
}

void ProfileWindowTest::aBrokenProfileIsRefusedWithItsLine() {
  WindowFixture f;
  PutBoard(f);
  TForm1& w = f.Window();
  w.LoadBios(f.PutImage("a.bin", BlockImage()));
  const std::string broken = "[settings]\n\"Main / Owner\" = \"Bob\n";
  WriteFile(f.Path("bad.toml").toStdString(), Bytes(broken.begin(), broken.end()));
  bool asked = false;
  w.Profiles()->confirmApply = [&](const zarn::ProfileReport&, const QString&, bool) {
    asked = true;
    return true;
  };
  f.answers.push_back({true, f.Path("bad.toml")});
  w.Profiles()->ApplySettings1->trigger();
  QVERIFY(!asked);
  QCOMPARE(f.messages.size(), 1u);
  QCOMPARE(f.messages[0].caption, QStringLiteral("Apply Settings"));
  QVERIFY2(f.messages[0].text.contains("bad.toml, line 2"), qPrintable(f.messages[0].text));
  QVERIFY(!w.ImageChanged());
}

// The real report dialog: what cannot be applied comes first, with "did you mean" for a name
// not in the image; a long line wraps rather than going off to the right. After Export and
// Apply the status bar says what they wrote or set.
void ProfileWindowTest::theReportListsProblemsFirstWholeAndTheStatusBarSaysWhatWasDone() {
  WindowFixture f;
  PutBoard(f);
  TForm1& w = f.Window();
  w.LoadBios(f.PutImage("a.bin", BlockImage(kBlockId, {{0x20, Number(1)}})));
  zarn::ProfileCommands& p = *w.Profiles();

  f.answers.push_back({true, f.Path("a.toml")});
  p.ExportSettings1->trigger();
  QCOMPARE(
      w.Status().NoteText(),
      QStringLiteral("Exported 2 settings to %1").arg(QDir::toNativeSeparators(f.Path("a.toml"))));

  const std::string profile =
      "[settings]\n"
      "\"Boot / Boot mode\" = \"UEFI\"\n"
      "\"Main / Owner\" = \"Bob\"\n"
      "\"Main / Ownr\" = \"Al\"\n"
      "\"Boot / Boot mode x\" = \"" +
      std::string(200, 'L') + "\"\n";
  WriteFile(f.Path("b.toml").toStdString(), Bytes(profile.begin(), profile.end()));
  QStringList shown;
  bool wraps = false, sideways = true;
  p.confirmApply = [&](const zarn::ProfileReport& report, const QString& summary, bool canApply) {
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      QVERIFY(dialog != nullptr);
      auto* lines = dialog->findChild<QTextEdit*>(QStringLiteral("ReportLines"));
      QVERIFY(lines != nullptr);
      shown = lines->toPlainText().split(QLatin1Char('\n'));
      wraps = lines->lineWrapMode() != QTextEdit::NoWrap;
      sideways = lines->horizontalScrollBar()->maximum() > 0;
      // Return applies, wherever the keyboard is in the dialog (should it not, the dialog is
      // cancelled after a while and the checks below fail instead of waiting for ever).
      QTimer::singleShot(5000, dialog, &QDialog::reject);
      QWidget* focused = dialog->focusWidget();
      QTest::keyClick(focused != nullptr ? focused : dialog, Qt::Key_Return);
    });
    return p.ExecReport(report, summary, canApply);
  };
  f.answers.push_back({true, f.Path("b.toml")});
  p.ApplySettings1->trigger();
  QCOMPARE(shown.size(), 5);
  QVERIFY2(shown[0].startsWith(QStringLiteral("not in this image: \"Main / Ownr\" (did you mean "
                                              "\"Main / Owner\"")),
           qPrintable(shown.join('\n')));
  QVERIFY(shown[1].startsWith(QStringLiteral("not in this image: \"Boot / Boot mode x\"")));
  QVERIFY(shown[2].startsWith(QStringLiteral("already so: \"Boot / Boot mode\"")));
  QVERIFY(shown[3].startsWith(QStringLiteral("set: \"Main / Owner\"")));
  QVERIFY(wraps);
  QVERIFY(!sideways);
  QCOMPARE(w.PageControl->widget(0)->findChild<QLineEdit*>()->text(), QStringLiteral("Bob"));
  QCOMPARE(w.Status().NoteText(),
           QStringLiteral("Applied b.toml: 1 set, 2 not applied; Undo takes it back, Save BIOS "
                          "writes it"));
}

QTEST_MAIN(ProfileWindowTest)
#include "ProfileWindowTest.moc"
