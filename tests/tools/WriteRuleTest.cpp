// The one write rule, through every writer: a window edit (the document's single-write steps),
// set, a profile applied, the EEPROM injected. The same request gets the same answer from each,
// and a refused request leaves every byte as it was.
#include <optional>
#include <string>
#include <vector>

#include "ToolTestSupport.h"
#include "document/Document.h"
#include "document/ProfileApply.h"
#include "settings/SettingNames.h"
#include "tools/ImageSettings.h"

namespace zarn {
namespace {

using test::Bytes;

constexpr std::uint32_t kBlockAt = 0x100;
constexpr std::uint32_t kBlockLength = 0x200;
constexpr std::size_t kImageSize = 0x1000;

// The board of every case: one page "P" whose controls a case adds, an image with the block at
// kBlockAt, and whatever the case does to the image's bytes before the checksum is set.
struct Board {
  std::function<void(test::SettingsBuilder&)> controls;
  std::function<void(Bytes&)> image = {};
};

// Opens the board in a document as a load would.
std::unique_ptr<Document> Open(const Board& board) {
  test::SettingsBuilder b;
  b.Eeprom(kImageSize, 0x800, {0xEE, 0x01});
  b.Page("P");
  board.controls(b);
  Bytes bytes = test::MakeImage(kImageSize, kBlockAt, 0x1234, kBlockLength);
  if (board.image) board.image(bytes);
  test::FixChecksum(bytes, kBlockAt);
  ImageBuffer image;
  std::copy(bytes.begin(), bytes.end(), image.Bytes().begin());
  // The image is read as a file of kImageSize bytes would be.
  test::TempDir dir;
  test::WriteFile(dir.File("a.bin"), bytes);
  EXPECT_TRUE(image.ReadImage(dir.File("a.bin")));
  EXPECT_TRUE(image.FindSetupBlock());
  SettingsFile settings;
  EXPECT_EQ(settings.Load(b.Build()), SettingsResult::kLoaded);
  auto doc = std::make_unique<Document>();
  doc->Adopt(std::move(image), std::move(settings));
  return doc;
}

Bytes Now(const Document& doc) {
  return Bytes(doc.Image().Data(), doc.Image().Data() + doc.Image().ImageSize());
}

// "P / Name=value" split at its first "=" (no name here holds one).
std::pair<std::string, std::string> Split(const std::string& assignment) {
  const std::size_t eq = assignment.find('=');
  return {assignment.substr(0, eq), assignment.substr(eq + 1)};
}

// What each writer said: whether it wrote, and why not.
struct Answer {
  bool written = false;
  std::string why;
};

Answer BySet(const Board& board, const std::vector<std::string>& assignments, Bytes& after) {
  auto doc = Open(board);
  const auto problems = tool::ApplySettings(*doc, assignments);
  after = Now(*doc);
  return {problems.empty(), problems.empty() ? "" : problems.front()};
}

Answer ByProfile(const Board& board, const std::vector<std::string>& assignments, Bytes& after) {
  auto doc = Open(board);
  Profile profile;
  for (const std::string& a : assignments) {
    auto [name, value] = Split(a);
    profile.entries.push_back({name, value, 0});
  }
  const ProfileReport report = ApplyProfile(*doc, profile, "apply", true);
  after = Now(*doc);
  if (report.refused) return {false, *report.refused};
  for (const ProfileResult& r : report.results)
    if (!Applied(r.outcome)) return {false, r.why};
  return {true, ""};
}

// A window edit: one step for each value, as a list's choice or a field left.
Answer ByWindow(const Board& board, const std::vector<std::string>& assignments, Bytes& after) {
  auto doc = Open(board);
  Answer answer{true, ""};
  for (const std::string& a : assignments) {
    auto [name, value] = Split(a);
    const FoundSetting found = SettingNames(doc->Plan()).Find(name);
    EXPECT_EQ(found.kind, NameLookup::kFound) << name;
    if (found.kind != NameLookup::kFound) return {false, "not found"};
    const PlannedControl& c = doc->Plan().controls[*found.control];
    Outcome done = c.kind == ControlKind::kText
                       ? doc->StoreText(*found.control, value, name)
                       : doc->StoreChoice(*found.control, std::stoul(value.substr(1)), name);
    if (!done) answer = {false, done.why};
  }
  after = Now(*doc);
  return answer;
}

TEST(WriteRule, EveryWriterGivesTheSameAnswer) {
  // The field of a text at block offset off, size bytes, labelled Name.
  auto text = [](std::uint32_t off, std::uint32_t size) {
    return [=](test::SettingsBuilder& b) { b.Label(0, 0, "Name").Text(0, 0, b.Field(off, size)); };
  };
  auto list = [](std::uint32_t off) {
    return [=](test::SettingsBuilder& b) {
      b.Label(0, 0, "Mode").FixedList(0, 0, b.Field(off, 4), {"a", "b"});
    };
  };
  // Two texts on one field, and a list overlapping its last bytes.
  auto shared = [](test::SettingsBuilder& b) {
    const auto field = b.Field(0x40, 8);
    b.Label(0, 0, "Name").Text(0, 0, field).Label(0, 0, "Name copy").Text(0, 0, field);
    b.Label(0, 0, "Mode").FixedList(0, 0, b.Field(0x44, 4), {"a", "b"});
  };
  // A failing tagged block at 0 whose 0x200 bytes reach into the setup block: a text at 0x180
  // counts in the setup block's sum and not in its own, so "A" there makes it pass.
  auto earlier = [](Bytes& image) {
    std::fill(image.begin() + kBlockAt + 0x180, image.begin() + kBlockAt + 0x182, 0);
    test::PutSetupBlock(image, 0, 0x99, 0x200, false);
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < 0x100; ++i) sum += image[i];
    for (std::size_t i = 0x200; i < 0x300; ++i) sum -= image[i];
    image[0x50] = static_cast<std::uint8_t>(image[0x50] + 'A' - sum);
  };
  struct Case {
    const char* what;
    Board board;
    std::vector<std::string> assignments;
    const char* refused;  // a part of every writer's reason; nullptr: written
    bool window = true;   // a window edit can make this request (one value at a time)
  } cases[] = {
      {"a text over the tag", {text(8, 8)}, {"P / Name=x"}, "tag (bytes 0..11)"},
      {"a list over the length", {list(12)}, {"P / Mode=#1"}, "length (bytes 12..15)"},
      {"a text over the checksum byte", {text(16, 8)}, {"P / Name=abc"}, "checksum byte"},
      {"a list over the block id's top byte", {list(20)}, {"P / Mode=#0"}, "block id"},
      {"a list just past the header", {list(21)}, {"P / Mode=#1"}, nullptr},
      {"a text too long", {text(0x40, 5)}, {"P / Name=abcde"}, "holds at most 4"},
      {"a character that cannot be stored", {text(0x40, 8)}, {"P / Name=a\xC5\x82"},
       "cannot store"},
      {"a load that would take another block",
       {text(0x180, 2), earlier},
       {"P / Name=A"},
       "pass its checksum test"},
      {"the same, with a harmless value", {text(0x180, 2), earlier}, {"P / Name=B"}, nullptr},
      {"overlapping controls, one value",
       {shared},
       {"P / Name=Disk", "P / Name copy=Disk"},
       nullptr,
       false},
      {"overlapping controls, two values",
       {shared},
       {"P / Name=Disk", "P / Name copy=Net"},
       "Name copy",
       false},
      {"a list over a text given another value",
       {shared},
       {"P / Name=Disk", "P / Mode=#1"},
       "Mode",
       false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const Bytes before = Now(*Open(k.board));
    Bytes after;
    std::vector<std::pair<const char*, Answer>> answers;
    answers.push_back({"set", BySet(k.board, k.assignments, after)});
    if (k.refused) {
      EXPECT_EQ(after, before) << "set";
    }
    const Bytes bySet = after;
    answers.push_back({"apply", ByProfile(k.board, k.assignments, after)});
    if (k.refused) {
      EXPECT_EQ(after, before) << "apply";
    }
    if (!k.refused) {
      EXPECT_EQ(after, bySet) << "apply";
    }
    if (k.window) {
      answers.push_back({"window", ByWindow(k.board, k.assignments, after)});
      if (k.refused) {
        EXPECT_EQ(after, before) << "window";
      }
    }
    for (const auto& [writer, answer] : answers) {
      EXPECT_EQ(answer.written, k.refused == nullptr) << writer << ": " << answer.why;
      if (k.refused) {
        EXPECT_NE(answer.why.find(k.refused), std::string::npos) << writer << ": " << answer.why;
      }
    }
  }
}

// The EEPROM place is written by inject alone; over the header it is refused like a setting.
TEST(WriteRule, AnEepromPlaceOverTheHeaderIsNeverWritten) {
  for (const std::uint32_t at : {kBlockAt - 4, kBlockAt + 16, kBlockAt + 0x40}) {
    SCOPED_TRACE(at);
    test::SettingsBuilder b;
    b.Eeprom(kImageSize, at, {0xEE, 0x01});
    b.Page("P");
    Bytes bytes = test::MakeImage(kImageSize, kBlockAt, 0x1234, kBlockLength);
    bytes[at] = 0xEE;
    bytes[at + 1] = 0x01;
    test::FixChecksum(bytes, kBlockAt);
    test::TempDir dir;
    test::WriteFile(dir.File("a.bin"), bytes);
    Document doc;
    ASSERT_TRUE(doc.ReadImage(dir.File("a.bin")));
    ASSERT_TRUE(doc.FindSetupBlock());
    ASSERT_EQ(doc.SettingsToLoad().Load(b.Build()), SettingsResult::kLoaded);
    doc.SettingsLoaded("");
    EepromBytes chip;
    chip.fill(0x5A);
    const Outcome injected = doc.InjectEeprom(chip, "Inject EEProm");
    if (at == kBlockAt + 0x40) {
      EXPECT_TRUE(injected) << injected.why;
      EXPECT_TRUE(doc.IsModified());
      ASSERT_TRUE(doc.Undo());
      EXPECT_FALSE(doc.IsModified());
    } else {
      EXPECT_EQ(injected.refusal, Refusal::kHeader) << injected.why;
      EXPECT_EQ(Now(doc), bytes);
      EXPECT_FALSE(doc.CanUndo());
    }
  }
}

// Outputs that are inputs, and a file another program changed: the document refuses both, and
// the command line says so in its own words.
TEST(WriteRule, OutputsThatAreInputsAndFilesChangedOnDiskAreRefused) {
  test::TempDir dir;
  test::SettingsBuilder b;
  b.Page("P").Label(0, 0, "Name").Text(0, 0, b.Field(0x40, 8));
  Bytes bytes = test::MakeImage(kImageSize, kBlockAt, 0x1234, kBlockLength);
  test::FixChecksum(bytes, kBlockAt);
  test::WriteFile(dir.File("a.bin"), bytes);
  test::WriteFile(dir.File("1234.dat"), b.Build());
  Document doc;
  ASSERT_TRUE(doc.ReadImage(dir.File("a.bin")));
  ASSERT_TRUE(doc.FindSetupBlock());
  ASSERT_EQ(doc.SettingsToLoad().Load(b.Build()), SettingsResult::kLoaded);
  doc.SettingsLoaded(dir.File("1234.dat"));

  EXPECT_EQ(doc.CheckOutput(dir.File("a.bin")).refusal, Refusal::kOutputIsInput);
  EXPECT_EQ(doc.CheckOutput(dir.File("./1234.dat")).refusal, Refusal::kOutputIsInput);
  EXPECT_TRUE(doc.CheckOutput(dir.File("other.toml")));
  EXPECT_EQ(doc.SaveAs(dir.File("1234.dat")).refusal, Refusal::kOutputIsInput);
  EXPECT_EQ(test::ReadFile(dir.File("1234.dat")), b.Build());

  ASSERT_TRUE(doc.StoreText(1, "Mine", "Name"));
  EXPECT_FALSE(doc.ChangedOnDisk());
  // Another program replaces the file; our save must not remove its change.
  Bytes theirs = bytes;
  theirs[0x10] ^= 0xFF;
  test::WriteFile(dir.File("b.bin"), theirs);
  std::filesystem::rename(dir.File("b.bin"), dir.File("a.bin"));
  EXPECT_TRUE(doc.ChangedOnDisk());
  EXPECT_EQ(doc.Save().refusal, Refusal::kChangedOnDisk);
  EXPECT_EQ(test::ReadFile(dir.File("a.bin")), theirs);
  EXPECT_TRUE(doc.IsModified());
  // Told to overwrite, the save writes ours and the file is the saved one again.
  EXPECT_TRUE(doc.Save(true));
  EXPECT_FALSE(doc.ChangedOnDisk());
  EXPECT_FALSE(doc.IsModified());
  // Touched with the same bytes, the file counts as unchanged.
  const Bytes ours = test::ReadFile(dir.File("a.bin"));
  test::WriteFile(dir.File("c.bin"), ours);
  std::filesystem::rename(dir.File("c.bin"), dir.File("a.bin"));
  EXPECT_FALSE(doc.ChangedOnDisk());

  // The command line: set in place after another program's change within the command is not
  // something a test can time, but -o onto the settings file is refused before anything runs.
  const auto run = test::RunTool("set " + test::Quote(dir.File("a.bin")) + " --settings " +
                                     test::Quote(dir.path().string()) + " -o " +
                                     test::Quote(dir.File("1234.dat")) + " 'P / Name=x'",
                                 dir);
  EXPECT_NE(run.status, 0);
  EXPECT_EQ(test::ReadFile(dir.File("1234.dat")), b.Build());
}

}  // namespace
}  // namespace zarn
