// What the window refuses to write, as a user meets it: an edit after which a load would take
// another block, a command whose output is one of its inputs, a save over a file that another
// program changed, and a control over the setup block's header.
// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "WindowFixture.h"
#include "WriteRequests.h"
#include "app/ProfileDialogs.h"
#include "app/StatusBar.h"
#include "image/ImageBuffer.h"
#include "settings/SettingNames.h"

using namespace zarn::test;

class WriteRulesTest : public QObject {
  Q_OBJECT

 private slots:
  void everyRequestOfTheTable_data();
  void everyRequestOfTheTable();
  void aTextCutShortByAnEditTakesEdits();
  void anEditThatMakesTheDecoyPassIsRefused_data();
  void anEditThatMakesTheDecoyPassIsRefused();
  void aProfileThatMakesTheDecoyPassIsNotApplied();
  void noCommandWritesOverItsInputs_data();
  void noCommandWritesOverItsInputs();
  void saveAsOntoTheImageItselfIsASave();
  void aSaveOverAChangedFileAsks_data();
  void aSaveOverAChangedFileAsks();
  void theRealQuestionEndToEnd();
  void aSaveOverAnUnchangedFileDoesNotAsk();
  void theStatusBarTellsOfAChangeOnDisk();
  void controlsOverTheHeaderShowTheirValueButTakeNoEdit();
  void twoWindowsOnOneImageEachSavingItsEdit();
  void aSaveAgainstASetNeverBothSucceedWithAChangeLost();
};

namespace {

// A board whose setup block lies inside a larger tagged block that fails its checksum test:
// the decoy at 0x1F000 covers the real block's first 0x90 bytes, header and checksum byte
// included. The asset tag lies past the covered bytes, so every change of it moves the real
// block's checksum byte, and with it the decoy's sum; the other settings lie inside them, where
// the checksum byte makes up for every change, so only the asset tag moves that sum.
constexpr std::size_t kBigSize = 0x40000;
constexpr std::uint32_t kRealAt = 0x20000, kRealLength = 0x400;
constexpr std::uint32_t kDecoyAt = 0x1F000, kDecoyLength = 0x1090;
constexpr std::uint32_t kDecoyId = 0x0badb10c;
constexpr std::uint32_t kAssetTag = 0x100, kOwner = 0x40, kBootMode = 0x50;  // in the block
constexpr std::uint32_t kEepromAt = 0x30000;

Bytes TwinSettings() {
  SettingsBuilder s;
  s.Title("Twin blocks");
  const auto tag = s.Field(kAssetTag, 16), owner = s.Field(kOwner, 16);
  s.Page("Main").Label(8, 8, "Asset tag").Text(100, 8, tag);
  s.Label(8, 40, "Owner name").Text(100, 40, owner);
  s.Page("Boot")
      .Label(8, 8, "Boot mode")
      .FixedList(100, 8, s.Field(kBootMode, 4), {"Legacy", "UEFI"});
  // An empty marker is always there: both EEPROM commands can be chosen.
  s.Eeprom(static_cast<std::uint32_t>(kBigSize), kEepromAt, {});
  return s.Build();
}

std::uint8_t DecoySum(const Bytes& image) {
  std::uint8_t sum = 0;
  for (std::uint32_t i = 0; i < kDecoyLength; ++i) sum += image[kDecoyAt + i];
  return sum;
}

// The image with the asset tag set to text and the real block's checksum fixed, as a save
// writes it.
Bytes WithAssetTag(Bytes image, const std::string& text) {
  const Bytes field = TextBytes(text, 16);
  std::copy(field.begin(), field.end(), image.begin() + kRealAt + kAssetTag);
  FixChecksum(image, kRealAt);
  return image;
}

Bytes TwinImage() {
  Bytes image = MakeImage(kBigSize, kRealAt, kBlockId, kRealLength);
  for (const auto& [at, bytes] :
       std::vector<std::pair<std::uint32_t, Bytes>>{{kAssetTag, TextBytes("DB1-0042", 16)},
                                                    {kOwner, TextBytes("Ann", 16)},
                                                    {kBootMode, Number(1)}})
    std::copy(bytes.begin(), bytes.end(), image.begin() + kRealAt + at);
  FixChecksum(image, kRealAt);
  static const char kTag[] = "$S$e$t$u$p$*";
  std::copy(kTag, kTag + 12, image.begin() + kDecoyAt);
  Put32(image, kDecoyAt + 12, kDecoyLength);
  Put32(image, kDecoyAt + 17, kDecoyId);
  // The decoy's checksum byte is the one that makes its sum 0 once the asset tag is "EVIL".
  Bytes evil = WithAssetTag(image, "EVIL");
  evil[kDecoyAt + 16] = 0;
  image[kDecoyAt + 16] = static_cast<std::uint8_t>(0 - DecoySum(evil));
  return image;
}

// Which block a load of these bytes takes, and its asset tag.
struct Loaded {
  std::size_t blockAt = 0;
  std::string assetTag;
};
Loaded LoadOf(const Bytes& bytes) {
  QTemporaryDir dir;
  const std::string path = (dir.path() + QStringLiteral("/image.bin")).toStdString();
  WriteFile(path, bytes);
  zarn::ImageBuffer image;
  if (!image.ReadImage(path) || !image.FindSetupBlock()) return {};
  const char* text =
      reinterpret_cast<const char*>(image.Data() + image.SetupBlockOffset() + kAssetTag);
  return {static_cast<std::size_t>(image.SetupBlockOffset()), std::string(text, strnlen(text, 16))};
}

struct Twin {
  WindowFixture f;
  Bytes image = TwinImage();
  QString path;
  TForm1* w = nullptr;
  Twin() {
    f.PutSettings(kBlockId, TwinSettings());
    path = f.PutImage("twin.bin", image);
    w = &f.Window();
    w->LoadBios(path);
  }
  QLineEdit* AssetTag() const { return w->PageControl->widget(0)->findChildren<QLineEdit*>()[0]; }
  QLineEdit* Owner() const { return w->PageControl->widget(0)->findChildren<QLineEdit*>()[1]; }
  Bytes InMemory() const { return Bytes(w->Image().Data(), w->Image().Data() + kBigSize); }
  QString Note() const { return w->Status().NoteText(); }
};

// Replaces the text of edit by typing, as a user does after selecting all of it.
void Retype(QLineEdit* edit, const QString& text) {
  edit->setFocus(Qt::MouseFocusReason);
  QTRY_COMPARE(QApplication::focusWidget(), edit);
  edit->selectAll();
  QTest::keyClicks(edit, text);
}

// How another program writes the file: replacing it (a new file under the name, as an editor
// or zarn-settings saves), or over its bytes in place, keeping even its modification time (a
// write within the clock's tick, or a tool that restores it).
enum class Writer { kReplace, kInPlace, kInPlaceSameTime };

void WriteBehindTheWindow(const QString& path, const Bytes& bytes, Writer how) {
  const std::string file = path.toStdString();
  if (how == Writer::kReplace) {
    WriteFile(file + ".new", bytes);
    std::error_code ec;
    std::filesystem::rename(file + ".new", file, ec);  // over the old file, on Windows too
    QVERIFY(!ec);
    return;
  }
  const auto before = std::filesystem::last_write_time(file);
  WriteFile(file, bytes);
  if (how == Writer::kInPlaceSameTime) std::filesystem::last_write_time(file, before);
}

}  // namespace

// The table of write requests that set, apply, eeprom-inject and image are put to
// (tests/tools/WriteRuleTest.cpp), through the window's writers: an edit of each value in its
// control, Apply Settings of the values as a profile, and Inject EEProm at the case's EEPROM
// place. Each gives the same answer. A refused edit is told where the user looks: the status
// bar, or the tooltip of a control that takes no edit; a text field takes no character it
// cannot store and no more than it holds, and says so, so that what is stored is never the
// request.
namespace requests = zarn::test::requests;

// The control of the setting named name, or null.
QWidget* ControlNamed(const TForm1& w, const std::string& name) {
  const zarn::FoundSetting found = zarn::SettingNames(w.Plan()).Find(name);
  if (found.kind != zarn::NameLookup::kFound) return nullptr;
  return w.ControlOf(w.Plan().controls[*found.control].record);
}

// The main window with the board of the table's case what loaded.
void LoadCase(WindowFixture& f, const requests::Case& c) {
  f.PutSettings(requests::kBlockId, requests::SettingsOf(c));
  f.Window().LoadBios(f.PutImage("requests.bin", requests::ImageOf(c)));
}

void WriteRulesTest::everyRequestOfTheTable_data() {
  QTest::addColumn<int>("index");
  QTest::addColumn<QString>("writer");
  for (std::size_t i = 0; i < requests::Cases().size(); ++i) {
    const requests::Case& c = requests::Cases()[i];
    if (c.oneAtATime) QTest::addRow("%s, edit", c.what) << int(i) << "edit";
    QTest::addRow("%s, Apply Settings", c.what) << int(i) << "apply";
    if (c.eeprom) QTest::addRow("%s, Inject EEProm", c.what) << int(i) << "inject";
  }
}

void WriteRulesTest::everyRequestOfTheTable() {
  QFETCH(int, index);
  QFETCH(QString, writer);
  const requests::Case& c = requests::Cases()[static_cast<std::size_t>(index)];
  WindowFixture f;
  LoadCase(f, c);
  const Bytes before = requests::ImageOf(c);
  TForm1& w = f.Window();
  QCOMPARE(w.PageControl->count(), 1);
  auto inMemory = [&] { return Bytes(w.Image().Data(), w.Image().Data() + before.size()); };
  // Whether every value asked for is in the image as set would write it.
  auto holdsRequest = [&] {
    const Bytes now = inMemory();
    for (const auto& [label, value] : c.values)
      for (const requests::Setting& s : c.settings) {
        if (s.label != label) continue;
        const Bytes wanted = s.list
                                 ? Number(static_cast<std::uint32_t>(std::stoul(value.substr(1))))
                                 : TextBytes(value, s.size);
        if (!std::equal(wanted.begin(), wanted.end(), now.begin() + requests::kBlockAt + s.offset))
          return false;
      }
    return true;
  };
  QString said;  // what the window told
  bool written = false;
  if (writer == "edit") {
    for (const auto& [label, value] : c.values) {
      QWidget* control = ControlNamed(w, "P / " + label);
      QVERIFY(control);
      if (!control->isEnabled()) {
        said += control->toolTip() + '\n';
        continue;
      }
      if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setFocus(Qt::MouseFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), edit);
        edit->selectAll();
        Type(edit, QString::fromStdString(value));
        // What typing was refused is told as it happens; what leaving the field was refused,
        // after.
        said += w.Status().NoteText() + '\n';
        QTest::keyClick(edit, Qt::Key_Tab);
      } else {
        auto* list = qobject_cast<QComboBox*>(control);
        QVERIFY(list);
        list->setFocus();
        const int to = std::stoi(value.substr(1));
        for (int k = list->currentIndex(); k < to; ++k) QTest::keyClick(list, Qt::Key_Down);
        for (int k = list->currentIndex(); k > to; --k) QTest::keyClick(list, Qt::Key_Up);
      }
      said += w.Status().NoteText() + '\n';
    }
    written = holdsRequest();
  } else if (writer == "apply") {
    const std::string profile = requests::ProfileOf(c);
    WriteFile(f.Path("p.toml").toStdString(), Bytes(profile.begin(), profile.end()));
    w.Profiles()->confirmApply = [&](const zarn::ProfileReport& report, const QString& summary,
                                     bool) {
      said = summary + '\n' + zarn::ReportLines(report);
      return true;
    };
    f.answers.push_back({true, f.Path("p.toml")});
    w.Profiles()->ApplySettings1->trigger();
    written = holdsRequest();
    if (c.refused) {
      QCOMPARE(inMemory(), before);
    }
  } else {
    const Bytes chip = requests::EepromOf(c, before);
    WriteFile(f.Path("e.eep").toStdString(), chip);
    f.answers.push_back({true, f.Path("e.eep")});
    w.InjectEEProm1->trigger();
    for (const MessageSeen& m : f.messages) said += m.text + ": " + m.details + '\n';
    const Bytes now = inMemory();
    const std::size_t at = requests::kBlockAt + static_cast<std::size_t>(*c.eeprom);
    written = std::equal(chip.begin(), chip.end(), now.begin() + at) && now != before;
    if (c.refused) {
      QCOMPARE(now, before);
    }
  }
  QVERIFY2(written == (c.refused == nullptr), qPrintable(said));
  if (c.refused) QVERIFY2(said.contains(QString::fromUtf8(c.refused)), qPrintable(said));
  if (writer != "edit") QCOMPARE(w.ImageChanged(), written);
}

// A text too long to edit is shown and takes no edit; once an edit of a field inside it cuts it
// short, it takes edits, as it would after a load of the image as it is, and undo makes it too
// long again.
void WriteRulesTest::aTextCutShortByAnEditTakesEdits() {
  const auto& cases = requests::Cases();
  const auto c = std::find_if(cases.begin(), cases.end(), [](const requests::Case& k) {
    return std::string(k.what) == "a text made editable by another given another value";
  });
  QVERIFY(c != cases.end());
  WindowFixture f;
  LoadCase(f, *c);
  TForm1& w = f.Window();
  auto* cut = qobject_cast<QLineEdit*>(ControlNamed(w, "P / Cut"));
  auto* whole = qobject_cast<QLineEdit*>(ControlNamed(w, "P / Long"));
  QVERIFY(cut && whole);
  QVERIFY(!whole->isEnabled());
  QCOMPARE(whole->text().size(), qsizetype{zarn::kMaxEditLength});
  w.statusBar()->clearMessage();  // the load's note of the long text's field without a NUL

  Retype(cut, "x");
  QTest::keyClick(cut, Qt::Key_Tab);
  QVERIFY(whole->isEnabled());
  QCOMPARE(whole->text(), QString(16, 'L') + 'x');
  // Its field holds more than an edit takes.
  QCOMPARE(whole->maxLength(), int(zarn::kMaxEditLength));
  Retype(whole, "y");
  QTest::keyClick(whole, Qt::Key_Tab);
  QVERIFY2(w.Status().NoteText().isEmpty(), qPrintable(w.Status().NoteText()));
  QCOMPARE(w.Image().Data()[requests::kBlockAt + 0x40], std::uint8_t{'y'});
  QCOMPARE(w.Image().Data()[requests::kBlockAt + 0x41], std::uint8_t{0});

  w.Undo1->trigger();
  w.Undo1->trigger();
  QVERIFY(!whole->isEnabled());
  QCOMPARE(whole->text().size(), qsizetype{zarn::kMaxEditLength});
}

// Typing EVIL and leaving the field, or saving while still in it, is refused on the spot: the
// field shows the old text, the status bar says why, the image stays as loaded, and the save
// that follows writes an image whose load takes the same block.
void WriteRulesTest::anEditThatMakesTheDecoyPassIsRefused_data() {
  QTest::addColumn<bool>("saveWhileTyping");
  QTest::addColumn<bool>("menuFirst");
  QTest::newRow("left with Tab, then Ctrl+S") << false << false;
  QTest::newRow("Ctrl+S in the field") << true << false;
  // The keyboard is in the menu bar, the field shows the typing: the save still stops at it.
  QTest::newRow("F10, Escape, Ctrl+S") << true << true;
}

void WriteRulesTest::anEditThatMakesTheDecoyPassIsRefused() {
  QFETCH(bool, saveWhileTyping);
  QFETCH(bool, menuFirst);
  Twin t;
  // What the board is made for: the decoy fails as loaded and passes with "EVIL" only.
  QVERIFY(DecoySum(t.image) != 0);
  QCOMPARE(DecoySum(WithAssetTag(t.image, "EVIL")), 0);
  QCOMPARE(LoadOf(t.image).blockAt, std::size_t{kRealAt});
  QCOMPARE(LoadOf(WithAssetTag(t.image, "EVIL")).blockAt, std::size_t{kDecoyAt});

  // Another field's edit first, which the save must keep.
  Retype(t.Owner(), "Bob");
  Retype(t.AssetTag(), "EVIL");
  if (menuFirst) {
    QTest::keyClick(t.AssetTag(), Qt::Key_F10);
    QTRY_VERIFY(t.w->File1->isVisible());
    QTest::keyClick(t.w->File1, Qt::Key_Escape);
    QTRY_COMPARE(QApplication::focusWidget(), t.w->MainMenu1);
  }
  if (saveWhileTyping) {
    // The first Ctrl+S stops at the refused text, so that the status bar still says why; the
    // next one saves.
    QTest::keyClick(t.w, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(t.AssetTag()->text(), QStringLiteral("DB1-0042"));
    QVERIFY2(t.Note().startsWith("Not changed: ") &&
                 t.Note().contains("0x0001F000", Qt::CaseInsensitive),
             qPrintable(t.Note()));
    QCOMPARE(t.f.Read(t.path), t.image);
    QVERIFY(t.w->ImageChanged());
    QTest::keyClick(t.w, Qt::Key_S, Qt::ControlModifier);
  } else {
    QTest::keyClick(t.AssetTag(), Qt::Key_Tab);
    QCOMPARE(t.AssetTag()->text(), QStringLiteral("DB1-0042"));
    QVERIFY2(t.Note().startsWith("Not changed: ") &&
                 t.Note().contains("0x0001F000", Qt::CaseInsensitive),
             qPrintable(t.Note()));
    // Longer than the bar: what shows fits and ends in "…", and the bar's tooltip has it all.
    const QStatusBar* bar = t.w->statusBar();
    const QString shown = bar->currentMessage();
    QVERIFY2(shown.endsWith(QChar(0x2026)) && t.Note().startsWith(shown.chopped(1)),
             qPrintable(shown));
    QVERIFY(bar->fontMetrics().horizontalAdvance(shown) < bar->width());
    QCOMPARE(bar->toolTip(), t.Note());
    // Nothing but the owner changed in memory, and the only step is the owner's.
    Bytes expected = t.image;
    const Bytes bob = TextBytes("Bob", 16);
    std::copy(bob.begin(), bob.end(), expected.begin() + kRealAt + kOwner);
    expected[kRealAt + 16] = t.w->Image().Data()[kRealAt + 16];  // not fixed until a save
    QCOMPARE(t.InMemory(), expected);
    QCOMPARE(t.w->Undo1->text(), QStringLiteral("Undo Main / Owner name"));
    QTest::keyClick(t.w, Qt::Key_S, Qt::ControlModifier);
  }
  QCOMPARE(t.AssetTag()->text(), QStringLiteral("DB1-0042"));
  QVERIFY(!t.AssetTag()->isModified());
  const Bytes saved = t.f.Read(t.path);
  const Loaded next = LoadOf(saved);
  QCOMPARE(next.blockAt, std::size_t{kRealAt});
  QCOMPARE(next.assetTag, std::string("DB1-0042"));
  QCOMPARE(std::string(reinterpret_cast<const char*>(&saved[kRealAt + kOwner])),
           std::string("Bob"));
  QVERIFY(!t.w->ImageChanged());
  QVERIFY(t.f.messages.empty());

  // The window that loads it again shows the same settings.
  t.w->LoadBios(t.path);
  QCOMPARE(t.AssetTag()->text(), QStringLiteral("DB1-0042"));
  QCOMPARE(t.Owner()->text(), QStringLiteral("Bob"));
}

// Apply Settings of a profile that sets the asset tag to EVIL: the report says it cannot be
// applied, Apply cannot be chosen, the image stays; a save afterwards keeps the real block.
void WriteRulesTest::aProfileThatMakesTheDecoyPassIsNotApplied() {
  Twin t;
  const QString profile = t.f.Path("evil.toml");
  const std::string text =
      "[settings]\n\"Main / Asset tag\" = \"EVIL\"\n\"Boot / Boot mode\" = \"Legacy\"\n";
  WriteFile(profile.toStdString(), Bytes(text.begin(), text.end()));
  QString summary;
  bool offered = true;
  t.w->Profiles()->confirmApply = [&](const zarn::ProfileReport&, const QString& s, bool canApply) {
    summary = s;
    offered = canApply;
    return true;  // as if Apply were pressed anyway
  };
  t.f.answers.push_back({true, profile});
  t.w->Profiles()->ApplySettings1->trigger();
  QVERIFY(t.f.messages.empty());
  QVERIFY2(summary.startsWith("The profile cannot be applied: ") &&
               summary.contains("0x0001F000", Qt::CaseInsensitive),
           qPrintable(summary));
  QVERIFY(!offered);
  QCOMPARE(t.InMemory(), t.image);
  QVERIFY(!t.w->ImageChanged());
  QVERIFY(!t.w->Undo1->isEnabled());
  QCOMPARE(t.AssetTag()->text(), QStringLiteral("DB1-0042"));
  QCOMPARE(t.w->PageControl->widget(1)->findChild<QComboBox*>()->currentText(),
           QStringLiteral("UEFI"));

  QTest::keyClick(t.w, Qt::Key_S, Qt::ControlModifier);
  QCOMPARE(LoadOf(t.f.Read(t.path)).blockAt, std::size_t{kRealAt});
  QCOMPARE(t.f.Read(t.path), t.image);
}

// Export Settings, Extract EEprom and Save BIOS As never write over the open image's file or
// the settings file in use: each is refused with a message, and the file keeps its bytes.
void WriteRulesTest::noCommandWritesOverItsInputs_data() {
  QTest::addColumn<QString>("command");
  QTest::addColumn<bool>("ontoImage");  // else onto the settings file
  QTest::addColumn<QString>("failure");
  QTest::addColumn<QString>("caption");
  QTest::newRow("export onto the image") << "export" << true << "Could not save settings profile"
                                         << "Export Settings";
  QTest::newRow("export onto the settings")
      << "export" << false << "Could not save settings profile"
      << "Export Settings";
  QTest::newRow("extract onto the image") << "extract" << true << "Could not save EEProm file"
                                          << "EEProm";
  QTest::newRow("extract onto the settings") << "extract" << false << "Could not save EEProm file"
                                             << "EEProm";
  QTest::newRow("save as onto the settings") << "save as" << false << "Could not save BIOS file"
                                             << "Save BIOS As";
}

void WriteRulesTest::noCommandWritesOverItsInputs() {
  QFETCH(QString, command);
  QFETCH(bool, ontoImage);
  QFETCH(QString, failure);
  QFETCH(QString, caption);
  Twin t;
  Retype(t.Owner(), "Bob");  // an edit the refusal must leave in memory, and typed still
  const QString target = ontoImage ? t.path : t.f.SettingsPath(kBlockId);
  const Bytes before = t.f.Read(target);
  t.f.answers.push_back({true, target});
  if (command == "export")
    t.w->Profiles()->ExportSettings1->trigger();
  else if (command == "extract")
    t.w->ExtractEEprom1->trigger();
  else
    t.w->SaveBIOSAs1->trigger();
  QCOMPARE(t.f.messages.size(), 1u);
  const MessageSeen& m = t.f.messages[0];
  QCOMPARE(m.text, failure);
  QCOMPARE(m.caption, caption);
  QCOMPARE(m.icon, QMessageBox::Critical);
  QVERIFY2(m.details.startsWith(QFileInfo(target).fileName()) &&
               m.details.contains(ontoImage ? "the open BIOS file" : "the settings file in use"),
           qPrintable(m.details));
  QCOMPARE(t.f.Read(target), before);
  // The edit is still there, waiting for a save; nothing claims it was saved.
  QVERIFY(t.w->ImageChanged());
  QVERIFY(t.w->Status().ModifiedShown());
  QVERIFY(!t.Note().startsWith("Saved"));
  QCOMPARE(t.Owner()->text(), QStringLiteral("Bob"));
  // The settings still load: the window opens the image again with its pages.
  t.f.saveAnswers.push_back(QMessageBox::Discard);
  t.w->OpenImage(t.path);
  QCOMPARE(t.w->PageControl->count(), 2);
}

// Save BIOS As onto the image's own file, under another spelling of its name, is a save.
void WriteRulesTest::saveAsOntoTheImageItselfIsASave() {
  Twin t;
  Retype(t.Owner(), "Bob");
  QTest::keyClick(t.Owner(), Qt::Key_Tab);
  t.f.answers.push_back({true, t.f.Folder() + "./twin.bin"});
  t.w->SaveBIOSAs1->trigger();
  QVERIFY(t.f.messages.empty());
  QVERIFY(t.f.questions.empty());
  const Bytes saved = t.f.Read(t.path);
  QCOMPARE(std::string(reinterpret_cast<const char*>(&saved[kRealAt + kOwner])),
           std::string("Bob"));
  QCOMPARE(LoadOf(saved).blockAt, std::size_t{kRealAt});
  QVERIFY(!t.w->ImageChanged());
  QVERIFY(t.Note().startsWith("Saved to"));
}

// The file changed by another program between the load and Ctrl+S: the save asks. Cancel keeps
// the edits in the window and the other program's bytes on disk; Overwrite writes ours.
void WriteRulesTest::aSaveOverAChangedFileAsks_data() {
  QTest::addColumn<int>("writer");
  QTest::addColumn<bool>("overwrite");
  for (const auto& [name, writer] :
       {std::pair("replaced", Writer::kReplace), std::pair("written in place", Writer::kInPlace),
        std::pair("written in place, same time", Writer::kInPlaceSameTime)}) {
    QTest::addRow("%s, cancel", name) << static_cast<int>(writer) << false;
    QTest::addRow("%s, overwrite", name) << static_cast<int>(writer) << true;
  }
}

void WriteRulesTest::aSaveOverAChangedFileAsks() {
  QFETCH(int, writer);
  QFETCH(bool, overwrite);
  Twin t;
  const std::vector<QuestionSeen>& asked = t.f.overwriteQuestions;
  t.f.overwriteAnswers = {overwrite, overwrite};
  Retype(t.Owner(), "Bob");
  QTest::keyClick(t.Owner(), Qt::Key_Tab);
  // What zarn-settings set would write: another asset tag.
  const Bytes theirs = WithAssetTag(t.image, "FROM-CLI");
  WriteBehindTheWindow(t.path, theirs, static_cast<Writer>(writer));

  QTest::keyClick(t.w, Qt::Key_S, Qt::ControlModifier);
  QCOMPARE(asked.size(), 1u);
  QCOMPARE(asked[0].caption, QStringLiteral("Save BIOS"));
  QVERIFY2(asked[0].text.startsWith("twin.bin was changed by another program"),
           qPrintable(asked[0].text));
  const Bytes onDisk = t.f.Read(t.path);
  if (!overwrite) {
    QCOMPARE(onDisk, theirs);
    QVERIFY(t.w->ImageChanged());
    QCOMPARE(t.Owner()->text(), QStringLiteral("Bob"));
    QCOMPARE(t.AssetTag()->text(), QStringLiteral("DB1-0042"));
    QVERIFY(!t.Note().startsWith("Saved"));
    QVERIFY(t.w->Undo1->isEnabled());
    // The question stands until the user decides: the next Ctrl+S asks again.
    QTest::keyClick(t.w, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(asked.size(), 2u);
    QCOMPARE(t.f.Read(t.path), theirs);
  } else {
    const Loaded next = LoadOf(onDisk);
    QCOMPARE(next.blockAt, std::size_t{kRealAt});
    QCOMPARE(next.assetTag, std::string("DB1-0042"));
    QCOMPARE(std::string(reinterpret_cast<const char*>(&onDisk[kRealAt + kOwner])),
             std::string("Bob"));
    QVERIFY(!t.w->ImageChanged());
    QVERIFY(t.Note().startsWith("Saved to"));
    // Ours now: the next save asks nothing.
    Retype(t.Owner(), "Cy");
    QTest::keyClick(t.w, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(asked.size(), 1u);
  }
  QVERIFY(t.f.messages.empty());
}

// The same with the real message box: its buttons, Cancel as the default and the escape, and a
// click on each.
void WriteRulesTest::theRealQuestionEndToEnd() {
  Twin t;
  TForm1& w = *t.w;
  w.DialogSeam().askToOverwrite = [&w](const QString& text, const QString& caption) {
    return w.ExecOverwriteQuestion(text, caption);
  };
  Retype(t.Owner(), "Bob");
  QTest::keyClick(t.Owner(), Qt::Key_Tab);
  const Bytes theirs = WithAssetTag(t.image, "FROM-CLI");
  WriteBehindTheWindow(t.path, theirs, Writer::kReplace);

  auto answer = [](const QString& button, QString* seen) {
    OnNextModal([button, seen](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      if (box == nullptr) return;
      QStringList buttons;
      for (QAbstractButton* b : box->buttons()) buttons << b->text().remove('&');
      buttons.sort();
      *seen = box->windowTitle() + '|' + box->text() + '|' + buttons.join(',') + '|' +
              box->defaultButton()->text().remove('&') + '|' +
              (box->escapeButton() == box->button(QMessageBox::Cancel) ? "escape cancels" : "");
      for (QAbstractButton* b : box->buttons())
        if (b->text().remove('&') == button) QTest::mouseClick(b, Qt::LeftButton);
    });
  };
  QString seen;
  answer("Cancel", &seen);
  w.SaveBIOS1->trigger();
  QCOMPARE(seen, QStringLiteral("Save BIOS|twin.bin was changed by another program since it was "
                                "opened. Overwrite it with the image as edited here?|Cancel,"
                                "Overwrite|Cancel|escape cancels"));
  QCOMPARE(t.f.Read(t.path), theirs);
  QVERIFY(w.ImageChanged());

  // Escape is Cancel too.
  OnNextModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
  w.SaveBIOS1->trigger();
  QCOMPARE(t.f.Read(t.path), theirs);

  seen.clear();
  answer("Overwrite", &seen);
  w.SaveBIOS1->trigger();
  QVERIFY(!seen.isEmpty());
  const Bytes onDisk = t.f.Read(t.path);
  QCOMPARE(LoadOf(onDisk).assetTag, std::string("DB1-0042"));
  QCOMPARE(std::string(reinterpret_cast<const char*>(&onDisk[kRealAt + kOwner])),
           std::string("Bob"));
  QVERIFY(!w.ImageChanged());
}

// A file touched without a change of its bytes (copied over with the same bytes), or saved by
// the window itself, is no reason to ask.
void WriteRulesTest::aSaveOverAnUnchangedFileDoesNotAsk() {
  Twin t;
  Retype(t.Owner(), "Bob");
  WriteBehindTheWindow(t.path, t.image, Writer::kReplace);
  QTest::keyClick(t.w, Qt::Key_S, Qt::ControlModifier);
  Retype(t.Owner(), "Cy");
  QTest::keyClick(t.w, Qt::Key_S, Qt::ControlModifier);
  QVERIFY(t.f.overwriteQuestions.empty());
  const Bytes saved = t.f.Read(t.path);
  QCOMPARE(std::string(reinterpret_cast<const char*>(&saved[kRealAt + kOwner])), std::string("Cy"));
}

// While the image is open, a change of its file by another program shows in the status bar,
// replaced or written in place; the window's own saves do not.
void WriteRulesTest::theStatusBarTellsOfAChangeOnDisk() {
  for (const Writer how : {Writer::kReplace, Writer::kInPlace}) {
    Twin t;
    Retype(t.Owner(), "Bob");
    QTest::keyClick(t.w, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(t.Note().startsWith("Saved to"));
    QTest::qWait(200);  // the watcher's word on our own save, if any, has come
    QVERIFY2(t.Note().startsWith("Saved to"), qPrintable(t.Note()));

    WriteBehindTheWindow(t.path, WithAssetTag(t.image, "FROM-CLI"), how);
    QTRY_VERIFY2(t.Note() == "twin.bin was changed by another program since it was opened",
                 qPrintable(t.Note()));
    // The watcher still follows the file after a replacement: a second change is told again.
    t.w->statusBar()->clearMessage();
    WriteBehindTheWindow(t.path, WithAssetTag(t.image, "AGAIN"), how);
    QTRY_VERIFY2(t.Note() == "twin.bin was changed by another program since it was opened",
                 qPrintable(t.Note()));
  }
}

// A control whose field lies over the header (tag, length, checksum byte, block id) shows its
// value but cannot be edited, and says why; a field just after the header takes edits.
void WriteRulesTest::controlsOverTheHeaderShowTheirValueButTakeNoEdit() {
  WindowFixture f;
  SettingsBuilder s;
  s.Page("Header");
  s.Label(8, 8, "Tag").Text(100, 8, s.Field(0, 12));
  s.Label(8, 30, "Length").FixedList(100, 30, s.Field(12, 4), {"none", "one"});
  s.Label(8, 52, "Sum").Text(100, 52, s.Field(16, 8));
  s.Label(8, 74, "Id top").FixedList(100, 74, s.Field(20, 4), {"Zero", "One"});
  s.Label(8, 96, "After").FixedList(100, 96, s.Field(21, 4), {"Zero", "One"});
  const std::vector<std::uint32_t> rec = s.RecordOffsets();
  f.PutSettings(kBlockId, s.Build());
  // The block id's top byte is 0, and so are the three bytes after the header.
  const Bytes image = BlockImage(kBlockId, {{21, Bytes{0, 0, 0, 0}}});
  QCOMPARE(image[kBlockAt + 20], 0);
  const QString path = f.PutImage("header.bin", image);
  TForm1& w = f.Window();
  w.LoadBios(path);

  struct Case {
    std::size_t record;
    const char* part;
  };
  for (const Case& c :
       {Case{2, "tag"}, Case{4, "length"}, Case{6, "checksum"}, Case{8, "block id"}}) {
    QWidget* control = w.ControlOf(rec[c.record]);
    QVERIFY(control);
    QVERIFY2(!control->isEnabled(), c.part);
    QVERIFY2(control->toolTip().startsWith("Not editable: ") && control->toolTip().contains(c.part),
             qPrintable(control->toolTip()));
  }
  // A text shows one character less than its field holds.
  QCOMPARE(qobject_cast<QLineEdit*>(w.ControlOf(rec[2]))->text(), QStringLiteral("$S$e$t$u$p$"));
  QCOMPARE(qobject_cast<QComboBox*>(w.ControlOf(rec[8]))->currentText(), QStringLiteral("Zero"));

  // Clicks and keys do not reach a disabled control; the one after the header takes them.
  auto* sum = qobject_cast<QLineEdit*>(w.ControlOf(rec[6]));
  QTest::mouseClick(sum, Qt::LeftButton);
  QTest::keyClicks(sum, "X");
  auto* idTop = qobject_cast<QComboBox*>(w.ControlOf(rec[8]));
  QTest::keyClick(idTop, Qt::Key_Down);
  QCOMPARE(Bytes(w.Image().Data(), w.Image().Data() + kImageSize), image);
  auto* after = qobject_cast<QComboBox*>(w.ControlOf(rec[10]));
  QVERIFY(after->isEnabled());
  QVERIFY(after->toolTip().isEmpty());
  after->setFocus();
  QTest::keyClick(after, Qt::Key_Down);
  QCOMPARE(after->currentText(), QStringLiteral("One"));
  QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
  const Bytes saved = f.Read(path);
  QCOMPARE(Get32(saved, kBlockAt + 21), 1u);
  QCOMPARE(Bytes(saved.begin() + kBlockAt, saved.begin() + kBlockAt + 16),
           Bytes(image.begin() + kBlockAt, image.begin() + kBlockAt + 16));
  QCOMPARE(Get32(saved, kBlockAt + 17), kBlockId);
  // The checksum byte the save wrote is shown where the field over it is, as a load shows it.
  QVERIFY(saved[kBlockAt + 16] != image[kBlockAt + 16]);
  const zarn::FieldPlace sumPlace{kBlockAt + 16, 8};
  QCOMPARE(sum->text(), zarn::ShownText(*zarn::TextAt(w.Image(), sumPlace)));
  QCOMPARE(w.Image().Data()[kBlockAt + 16], saved[kBlockAt + 16]);
}

// The same image open in two windows, each saving its own edit: the second save asks, and
// Cancel keeps the first window's edit on disk.
void WriteRulesTest::twoWindowsOnOneImageEachSavingItsEdit() {
  Twin t;
  std::unique_ptr<TForm1> second = t.f.SecondWindow();
  QStringList asked;  // the captions of the questions
  second->DialogSeam().askToOverwrite = [&](const QString&, const QString& caption) {
    asked << caption;
    return false;
  };
  second->DialogSeam().showMessage = [](const QString& text, const QString&, QMessageBox::Icon,
                                        const QString&) { QFAIL(qPrintable(text)); };
  second->show();
  second->LoadBios(t.path);

  Retype(t.Owner(), "First");
  QTest::keyClick(t.w, Qt::Key_S, Qt::ControlModifier);
  QVERIFY(asked.isEmpty());

  second->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(second.get()));
  auto* tag = second->PageControl->widget(0)->findChildren<QLineEdit*>()[0];
  Retype(tag, "SECOND");
  QTest::keyClick(second.get(), Qt::Key_S, Qt::ControlModifier);
  QCOMPARE(asked, QStringList{"Save BIOS"});
  const Bytes onDisk = t.f.Read(t.path);
  QCOMPARE(LoadOf(onDisk).assetTag, std::string("DB1-0042"));
  QCOMPARE(std::string(reinterpret_cast<const char*>(&onDisk[kRealAt + kOwner])),
           std::string("First"));
  QVERIFY(second->ImageChanged());
  QCOMPARE(tag->text(), QStringLiteral("SECOND"));
}

// Ctrl+S while zarn-settings set writes the same image, 50 times, the set started a moment
// before the key (0 to 1.2 ms, 25 µs more each run). Each run ends with both changes on
// disk, or with one writer refusing: the set in its words, the window by its question (answered
// "keep mine in the window"). Never does the window say "Saved" or the set exit 0 with its
// change gone.
void WriteRulesTest::aSaveAgainstASetNeverBothSucceedWithAChangeLost() {
  Twin t;
  int both = 0, setRefused = 0, windowAsked = 0;
  for (int run = 0; run < 50; ++run) {
    WriteFile(t.path.toStdString(), t.image);
    t.w->LoadBios(t.path);
    t.f.overwriteQuestions.clear();
    t.f.overwriteAnswers = {false};
    const QString owner = QStringLiteral("W%1").arg(run);
    Retype(t.Owner(), owner);
    QTest::keyClick(t.Owner(), Qt::Key_Tab);

    QProcess set;
    set.start(QStringLiteral(ZARN_TOOL),
              {QStringLiteral("set"), t.path, QStringLiteral("--settings"),
               t.f.Path(QStringLiteral("Settings")), QStringLiteral("Boot / Boot mode=Legacy")});
    std::this_thread::sleep_for(std::chrono::microseconds(25 * run));
    QTest::keyClick(t.w, Qt::Key_S, Qt::ControlModifier);
    // (It may be done already: the window's events ran while the key was handled.)
    if (set.state() != QProcess::NotRunning) QVERIFY(set.waitForFinished(60000));
    const QByteArray said = set.readAllStandardError();

    const Bytes onDisk = t.f.Read(t.path);
    const bool ownerKept = std::string(reinterpret_cast<const char*>(&onDisk[kRealAt + kOwner])) ==
                           owner.toStdString();
    const bool modeKept = onDisk[kRealAt + kBootMode] == 0;
    const bool windowSaved = !t.w->ImageChanged() && t.Note().startsWith("Saved to");
    const bool setDone = set.exitStatus() == QProcess::NormalExit && set.exitCode() == 0;
    const QString where =
        QStringLiteral("run %1: set said \"%2\"").arg(run).arg(QString::fromUtf8(said));
    if (windowSaved) QVERIFY2(ownerKept, qPrintable(where + ": the window's edit is gone"));
    if (setDone) QVERIFY2(modeKept, qPrintable(where + ": the set's change is gone"));
    if (!setDone) {
      QVERIFY2(said.contains("changed by another program while this command ran"),
               qPrintable(where));
      ++setRefused;
    }
    if (!windowSaved) {
      // It asked, was told to keep the edit, and still shows it.
      QCOMPARE(t.f.overwriteQuestions.size(), 1u);
      QVERIFY(t.w->ImageChanged());
      QCOMPARE(t.Owner()->text(), owner);
      ++windowAsked;
    }
    QVERIFY2(windowSaved || setDone, qPrintable(where + ": both refused"));
    if (windowSaved && setDone) ++both;
  }
  qInfo("both done: %d, set refused: %d, window asked: %d", both, setRefused, windowAsked);
}

QTEST_MAIN(WriteRulesTest)
#include "WriteRulesTest.moc"
