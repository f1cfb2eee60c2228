// The document's write rule over a session of steps, and its check of the file on disk before a
// save: cases where what an earlier step or another program did changes the answer.
// SPDX-License-Identifier: MIT
#include "document/Document.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cstring>
#include <filesystem>
#include <functional>
#include <system_error>
#include <vector>
#ifndef _WIN32
#include <unistd.h>
#endif

#include "Builders.h"
#include "TempDir.h"

namespace zarn {
namespace {

using test::Bytes;

constexpr std::uint32_t kImageSize = 0x1000;
constexpr std::uint32_t kBlockAt = 0x200;
constexpr std::uint32_t kBlockId = 0x5eed0077;
// The EEPROM place: the marker, then 256 bytes from kEepromAt + 2.
constexpr std::uint32_t kEepromAt = 0x40;
// Owner lies in the setup block past every byte that a tagged block at kTagAt covers.
constexpr std::uint32_t kOwnerAt = 0x100;
constexpr std::uint32_t kTagAt = 0x50;
constexpr std::uint32_t kTagLength = kBlockAt + 0x40 - kTagAt;

// An image whose Owner field is all zeros, loaded as the window loads one.
struct Session {
  Session() {
    test::SettingsBuilder b;
    b.Eeprom(kImageSize, kEepromAt, {0xEE, 0x11});
    b.Page("Main").LabelledText("Owner", b.Field(kOwnerAt, 16));
    EXPECT_EQ(settings.Load(b.Build()), SettingsResult::kLoaded);
    bytes = test::MakeImage(kImageSize, kBlockAt, kBlockId, 0x200);
    std::fill_n(bytes.begin() + kBlockAt + kOwnerAt, 16, 0);
    bytes[kEepromAt] = 0xEE;
    bytes[kEepromAt + 1] = 0x11;
    test::FixChecksum(bytes, kBlockAt);
    path = dir.File("image.bin");
    test::WriteFile(path, bytes);
    EXPECT_TRUE(doc.ReadImage(path));
    EXPECT_TRUE(doc.FindSetupBlock());
    doc.AdoptSettings(settings, dir.File("settings.dat"));
  }
  std::size_t Owner() const { return 1; }  // the label is control 0

  test::TempDir dir;
  std::string path;
  Bytes bytes;
  SettingsFile settings;
  Document doc;
};

// The block a load takes, from the bytes as a save writes them.
std::optional<SetupBlockPlace> LoadOf(const Document& doc) {
  Bytes now(doc.Image().Data(), doc.Image().Data() + kImageSize);
  test::FixChecksum(now, kBlockAt);
  return LocateSetupBlock(ByteView(now.data(), now.size()));
}

// An EEPROM copy that puts a tagged block before the setup block, covering its header and first
// bytes but not Owner, whose sum (the setup block's checksum fixed) is first: once Owner's first
// byte holds first, the tagged block passes and a load takes it.
EepromBytes TagBefore(const Bytes& image, std::uint8_t first) {
  EepromBytes eeprom{};
  const std::uint32_t at = kTagAt - (kEepromAt + 2);
  static const char kTag[] = "$S$e$t$u$p$*";
  std::copy(kTag, kTag + 12, eeprom.begin() + at);
  for (int k = 0; k < 4; ++k)
    eeprom[at + 12 + k] = static_cast<std::uint8_t>(kTagLength >> (8 * k));
  Bytes after = image;
  std::copy(eeprom.begin(), eeprom.end(), after.begin() + kEepromAt + 2);
  test::FixChecksum(after, kBlockAt);
  std::uint8_t sum = 0;
  for (std::uint32_t k = kTagAt; k < kTagAt + kTagLength; ++k) sum += after[k];
  eeprom[at + 16] = static_cast<std::uint8_t>(first - sum);
  return eeprom;
}

// A tagged block that an EEPROM step wrote before the setup block is looked at by every later
// step, also by a field edit, which writes only inside the setup block: before, a field edit
// tested only the tagged blocks that the load had seen, so this one passed unnoticed and the
// saved image loaded as the other block.
TEST(DocumentRules, ATaggedBlockThatAnEarlierStepWroteBeforeTheSetupBlockIsJudgedByLaterEdits) {
  struct Case {
    const char* what;
    bool undoTheInjection;
    std::string text;
    Refusal refusal;
  };
  const Case cases[] = {
      {"the text that makes it pass", false, "A", Refusal::kOtherBlock},
      {"another text", false, "B", Refusal::kNone},
      {"the injection undone first", true, "A", Refusal::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    ASSERT_TRUE(s.doc.InjectEeprom(TagBefore(s.bytes, 'A'), "Inject EEProm"));
    ASSERT_EQ(LoadOf(s.doc)->offset, kBlockAt);
    if (c.undoTheInjection) {
      ASSERT_TRUE(s.doc.Undo());
    }
    const Bytes before(s.doc.Image().Data(), s.doc.Image().Data() + kImageSize);
    const Outcome typed = s.doc.StoreText(s.Owner(), c.text, "Owner");
    EXPECT_EQ(typed.refusal, c.refusal) << typed.why;
    if (!typed) {
      EXPECT_TRUE(std::equal(before.begin(), before.end(), s.doc.Image().Data()));
    }
    ASSERT_TRUE(LoadOf(s.doc));
    EXPECT_EQ(LoadOf(s.doc)->offset, kBlockAt);
    EXPECT_EQ(LoadOf(s.doc)->blockId, kBlockId);
  }
}

// Another program writes the file in place so soon after it was read that its modification
// time stays the same (one tick of the file system's clock): the file's identity cannot tell,
// its bytes do. The test sets the time back to be sure of the same tick.
#ifndef _WIN32
// A write in place that puts the file's times back, with the POSIX calls that can.
TEST(DocumentRules, AWriteInPlaceThatKeepsTheFilesTimeIsStillAChangeOnDisk) {
  for (const bool sameBytes : {false, true}) {
    SCOPED_TRACE(sameBytes ? "the same bytes written again" : "one byte changed");
    Session s;
    ASSERT_TRUE(s.doc.StoreText(s.Owner(), "mine", "Owner"));
    struct stat was;
    ASSERT_EQ(stat(s.path.c_str(), &was), 0);
    Bytes other = s.bytes;
    if (!sameBytes) other[0x300] ^= 0x5A;
    const int fd = open(s.path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, other.data(), other.size(), 0), static_cast<ssize_t>(other.size()));
    const timespec times[2] = {was.st_atim, was.st_mtim};
    ASSERT_EQ(futimens(fd, times), 0);
    close(fd);

    EXPECT_EQ(s.doc.ChangedOnDisk(), !sameBytes);
    const Outcome saved = s.doc.Save();
    if (sameBytes) {
      EXPECT_TRUE(saved) << saved.why;
      continue;
    }
    EXPECT_EQ(saved.refusal, Refusal::kChangedOnDisk);
    EXPECT_EQ(test::ReadFile(s.path), other);
    EXPECT_TRUE(s.doc.IsModified());
    // Asked, the person may still write over it.
    EXPECT_TRUE(s.doc.Save(true));
    EXPECT_FALSE(s.doc.ChangedOnDisk());
  }
}

#endif  // _WIN32

// What the plan shows follows the bytes: after every step, undo, redo and save (which writes the
// checksum byte) it is the plan a load of the image as it is would make, a name list's names, a
// list's choice, a text and whether a text takes edits included.
TEST(DocumentRules, ThePlanShowsWhatTheImageHoldsAfterEveryStepUndoAndRedo) {
  test::SettingsBuilder b;
  const auto first = b.Field(0x40, 12), second = b.Field(0x4C, 12);
  b.Page("P")
      .LabelledText("First", first)
      .LabelledText("Second", second)
      .LabelledNameList("Boot", b.Field(0x60, 4), {first, second})
      .LabelledList("Mode", b.Field(0x64, 4), {"Off", "On"})
      // A text too long to edit with a short one inside it.
      .LabelledText("Long", b.Field(0x100, 0x8100))
      .LabelledText("Cut", b.Field(0x110, 8))
      // Over the header's checksum byte, which a save writes in memory too.
      .LabelledText("Sum", b.Field(16, 2));
  SettingsFile settings;
  ASSERT_EQ(settings.Load(b.Build()), SettingsResult::kLoaded);
  Bytes bytes = test::MakeImage(0x10000, 0x100, kBlockId, 0x8300);
  std::fill_n(bytes.begin() + 0x100 + 0x40, 0x28, 0);
  std::copy_n("Disk", 4, bytes.begin() + 0x100 + 0x40);
  std::copy_n("Net", 3, bytes.begin() + 0x100 + 0x4C);
  std::fill_n(bytes.begin() + 0x100 + 0x100, 0x8080, 'L');
  bytes[0x100 + 0x100 + 0x8080] = 0;
  test::FixChecksum(bytes, 0x100);
  // A checksum byte of 0, which the text over it shows as nothing, summed into a spare byte.
  bytes[0x100 + 0x30] = static_cast<std::uint8_t>(bytes[0x100 + 0x30] + bytes[0x100 + 16]);
  bytes[0x100 + 16] = 0;
  test::TempDir dir;
  test::WriteFile(dir.File("image.bin"), bytes);
  Document doc;
  ASSERT_TRUE(doc.ReadImage(dir.File("image.bin")));
  ASSERT_TRUE(doc.FindSetupBlock());
  doc.AdoptSettings(settings);
  auto planAsLoaded = [&] {
    const PagePlan fresh = PlanPages(doc.Settings(), doc.Image());
    const PagePlan& plan = doc.Plan();
    EXPECT_EQ(plan.controls.size(), fresh.controls.size());
    for (std::size_t i = 0; i < fresh.controls.size(); ++i) {
      SCOPED_TRACE(i);
      const PlannedControl &a = plan.controls[i], &f = fresh.controls[i];
      EXPECT_EQ(a.items, f.items);
      EXPECT_EQ(a.selection, f.selection);
      EXPECT_EQ(a.text, f.text);
      EXPECT_EQ(a.editable, f.editable);
      EXPECT_EQ(a.maxLength, f.maxLength);
    }
  };
  const std::size_t firstText = 1, boot = 5, mode = 7, longText = 9, cut = 11;
  ASSERT_FALSE(doc.Plan().controls[longText].editable);
  ASSERT_TRUE(doc.StoreText(firstText, "SSD", "First"));
  planAsLoaded();
  EXPECT_EQ(doc.Plan().controls[boot].items, (std::vector<std::string_view>{"SSD", "Net"}));
  ASSERT_TRUE(doc.StoreChoice(boot, 1, "Boot"));
  ASSERT_TRUE(doc.StoreChoice(mode, 1, "Mode"));
  planAsLoaded();
  ASSERT_TRUE(doc.StoreText(cut, "x", "Cut"));
  planAsLoaded();
  EXPECT_TRUE(doc.Plan().controls[longText].editable);
  EXPECT_EQ(doc.Plan().controls[longText].text, std::string(16, 'L') + "x");
  while (doc.Undo() != nullptr) planAsLoaded();
  EXPECT_FALSE(doc.Plan().controls[longText].editable);
  EXPECT_EQ(doc.Plan().controls[boot].items, (std::vector<std::string_view>{"Disk", "Net"}));
  while (doc.Redo() != nullptr) planAsLoaded();
  EXPECT_EQ(doc.Plan().controls[mode].selection, 1u);
  ASSERT_TRUE(doc.SaveAs(dir.File("copy.bin")));
  planAsLoaded();
  ASSERT_TRUE(doc.Undo());
  ASSERT_TRUE(doc.Save());
  planAsLoaded();
}

// The same image made anew with other bytes (a preview whose description gave a field another
// default): the window's steps are made again on it. Each field a step wrote gets the whole
// value the step gave it, not a mix with the new bytes; every other byte is the new image's;
// undo goes back to the new image's bytes, and an undone step can still be redone.
TEST(DocumentKeepsSteps, StepsAreMadeAgainOnANewImageOfTheSameBlock) {
  Session s;
  const auto owner = [&s] {
    const char* at = reinterpret_cast<const char*>(s.doc.Image().Data()) + kBlockAt + kOwnerAt;
    const std::string field(at, 16);
    return field.substr(0, field.find('\0'));
  };
  // Loaded holding "Bench 3".
  const std::string loaded = "Bench 3";
  std::copy(loaded.begin(), loaded.end(), s.bytes.begin() + kBlockAt + kOwnerAt);
  test::FixChecksum(s.bytes, kBlockAt);
  test::WriteFile(s.path, s.bytes);
  ASSERT_TRUE(s.doc.ReadImage(s.path));
  ASSERT_TRUE(s.doc.FindSetupBlock());
  s.doc.AdoptSettings(s.settings, s.dir.File("settings.dat"));
  ASSERT_TRUE(s.doc.StoreText(s.Owner(), "Bench 9", "Owner"));  // one byte changed
  ASSERT_TRUE(s.doc.StoreText(s.Owner(), "Bench 7", "Owner"));
  ASSERT_TRUE(s.doc.Undo());

  Bytes made = s.bytes;
  const std::string other = "Other 3";
  std::copy(other.begin(), other.end(), made.begin() + kBlockAt + kOwnerAt);
  made[kBlockAt + 0x180] = 0x42;  // a byte no step wrote
  test::FixChecksum(made, kBlockAt);
  ImageBuffer next;
  next.LoadBytes(ByteView(made.data(), made.size()));
  ASSERT_TRUE(next.FindSetupBlock());
  SettingsFile settings = s.settings;
  const Outcome kept = s.doc.AdoptKeepingSteps(next, settings);
  ASSERT_TRUE(kept) << kept.why;

  EXPECT_EQ(owner(), "Bench 9");
  EXPECT_EQ(s.doc.Image().Data()[kBlockAt + 0x180], 0x42);
  EXPECT_EQ(s.doc.Plan().controls[s.Owner()].text, "Bench 9");
  EXPECT_TRUE(s.doc.IsModified());
  ASSERT_TRUE(s.doc.Saved());
  EXPECT_TRUE(std::equal(made.begin(), made.end(), s.doc.Saved()->Data()));
  EXPECT_EQ(s.doc.StepsDone(), 1u);
  ASSERT_TRUE(s.doc.Redo());
  EXPECT_EQ(owner(), "Bench 7");
  ASSERT_TRUE(s.doc.Undo());
  ASSERT_TRUE(s.doc.Undo());
  EXPECT_EQ(owner(), "Other 3");
  EXPECT_FALSE(s.doc.IsModified());
  EXPECT_TRUE(std::equal(made.begin(), made.end(), s.doc.Image().Data()));
}

// A new image the steps cannot stand on is refused with the reason, and nothing changes: the
// document keeps its image and history, the new image and settings stay with the caller.
TEST(DocumentKeepsSteps, ANewImageTheStepsCannotStandOnIsRefused) {
  struct Case {
    const char* what;
    std::function<Bytes(const Bytes&)> make;
    std::string why;
  };
  const auto text = [](Bytes b, std::uint32_t at, const std::string& t) {
    std::copy(t.begin(), t.end(), b.begin() + at);
    test::FixChecksum(b, kBlockAt);
    return b;
  };
  const Case cases[] = {
      {"a longer block",
       [](const Bytes&) { return test::MakeImage(kImageSize, kBlockAt, kBlockId, 0x240); },
       "its setup block is 0x240 bytes long, not 0x200"},
      {"another block id",
       [](const Bytes&) { return test::MakeImage(kImageSize, kBlockAt, kBlockId + 1, 0x200); },
       "its setup block's id is 0x5eed0078, not 0x5eed0077"},
      {"the block elsewhere",
       [](const Bytes&) { return test::MakeImage(kImageSize, kBlockAt + 0x10, kBlockId, 0x200); },
       "its setup block is at 0x00000210, not at 0x00000200"},
      // The EEPROM step's tagged block passes on the new bytes: a load would take it.
      {"a state that loads another block",
       [&](const Bytes& b) { return text(b, kBlockAt + kOwnerAt, "A"); },
       "after \"Inject EEProm\" a load would take another block than the one at 0x00000200"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    ASSERT_TRUE(s.doc.InjectEeprom(TagBefore(s.bytes, 'A'), "Inject EEProm"));
    ASSERT_TRUE(s.doc.StoreText(s.Owner(), "B", "Owner"));
    ASSERT_TRUE(s.doc.Undo());
    const Bytes before(s.doc.Image().Data(), s.doc.Image().Data() + kImageSize);
    const Bytes made = c.make(s.bytes);
    ImageBuffer next;
    next.LoadBytes(ByteView(made.data(), made.size()));
    next.FindSetupBlock();
    SettingsFile settings = s.settings;
    const Outcome kept = s.doc.AdoptKeepingSteps(next, settings);
    EXPECT_EQ(kept.refusal, Refusal::kOtherBlock);
    EXPECT_EQ(kept.why, c.why);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), s.doc.Image().Data()));
    EXPECT_EQ(s.doc.StepsDone(), 1u);
    EXPECT_TRUE(s.doc.CanRedo());
    EXPECT_TRUE(next.HasSetupBlock());
    EXPECT_TRUE(settings.IsLoaded());
  }
}

// What watches the history (the Edit menu, the controls) is told of every move once, after the
// plan follows it, with the bytes it changed: made on a copy of the image, they give the image.
// A refused step, a step that changes nothing, a cancelled one, an undo or redo with nothing to
// take and a refused new image are no moves.
TEST(DocumentRules, EveryMoveOfTheHistoryIsToldOnceWithItsBytes) {
  Session s;
  using Move = Document::HistoryMove;
  struct Told {
    Move::Kind kind;
    std::string owner;  // what the plan showed when told
  };
  std::vector<Told> told;
  ImageBuffer seen = s.doc.Image();
  const std::size_t watch = s.doc.WatchHistory([&](const Move& move) {
    const auto& controls = s.doc.Plan().controls;  // none after a load, until its settings
    told.push_back({move.kind, controls.size() > s.Owner() ? std::string(controls[s.Owner()].text)
                                                           : std::string("(no settings)")});
    if (move.kind == Move::kReset) {
      EXPECT_EQ(move.patch, nullptr);
      seen = s.doc.Image();
      return;
    }
    ASSERT_NE(move.patch, nullptr);
    if (move.kind == Move::kUndo)
      move.patch->Undo(seen);
    else
      move.patch->Redo(seen);
  });
  const auto expect = [&](std::vector<std::pair<Move::Kind, std::string>> moves) {
    ASSERT_EQ(told.size(), moves.size());
    for (std::size_t i = 0; i < moves.size(); ++i) {
      EXPECT_EQ(told[i].kind, moves[i].first) << i;
      EXPECT_EQ(told[i].owner, moves[i].second) << i;
    }
    EXPECT_TRUE(std::equal(seen.Data(), seen.Data() + kImageSize, s.doc.Image().Data()));
    told.clear();
  };

  ASSERT_TRUE(s.doc.StoreText(s.Owner(), "Bench", "Owner"));
  expect({{Move::kStep, "Bench"}});
  ASSERT_TRUE(s.doc.StoreText(s.Owner(), "Bench", "Owner"));
  EXPECT_FALSE(s.doc.StoreText(s.Owner(), std::string(17, 'x'), "Owner"));
  {
    Document::Step step = s.doc.Begin("Owner");
    ASSERT_TRUE(step.Type(s.Owner(), "Other"));
    step.Cancel();
  }
  ASSERT_TRUE(s.doc.InjectEeprom(TagBefore(s.bytes, 'A'), "Inject EEProm"));
  EXPECT_FALSE(s.doc.StoreText(s.Owner(), "A", "Owner"));  // a load would take the tagged block
  expect({{Move::kStep, "Bench"}});

  ASSERT_TRUE(s.doc.Undo());
  ASSERT_TRUE(s.doc.Undo());
  EXPECT_FALSE(s.doc.Undo());
  ASSERT_TRUE(s.doc.Redo());
  expect({{Move::kUndo, "Bench"}, {Move::kUndo, ""}, {Move::kRedo, "Bench"}});

  // A new image: refused, nothing moves; kept, the steps stand on it.
  const auto adopt = [&](const Bytes& made) {
    ImageBuffer next;
    next.LoadBytes(ByteView(made.data(), made.size()));
    next.FindSetupBlock();
    SettingsFile settings = s.settings;
    return s.doc.AdoptKeepingSteps(next, settings);
  };
  EXPECT_FALSE(adopt(test::MakeImage(kImageSize, kBlockAt, kBlockId + 1, 0x200)));
  expect({});
  ASSERT_TRUE(adopt(s.bytes));
  expect({{Move::kReset, "Bench"}});
  ASSERT_TRUE(s.doc.Redo());
  expect({{Move::kRedo, "Bench"}});

  // A load: the file that is not there changes nothing, the one that is starts afresh.
  EXPECT_FALSE(s.doc.ReadImage(s.dir.File("gone.bin")));
  expect({});
  ASSERT_TRUE(s.doc.ReadImage(s.path));
  expect({{Move::kReset, "(no settings)"}});

  // A watcher that stops watching while it is told: the others are told of that move still, and
  // nobody of the next.
  ASSERT_TRUE(s.doc.FindSetupBlock());
  s.doc.AdoptSettings(s.settings, s.dir.File("settings.dat"));
  seen = s.doc.Image();
  int second = 0;
  std::size_t other = 0;
  other = s.doc.WatchHistory([&](const Move&) {
    s.doc.Unwatch(watch);
    s.doc.Unwatch(other);
    ++second;
  });
  const std::size_t third = s.doc.WatchHistory([&](const Move&) { ++second; });
  ASSERT_TRUE(s.doc.StoreText(s.Owner(), "Bench", "Owner"));
  expect({{Move::kStep, "Bench"}});
  EXPECT_EQ(second, 2);
  s.doc.Unwatch(third);
  ASSERT_TRUE(s.doc.Undo());
  EXPECT_TRUE(told.empty());
  EXPECT_EQ(second, 2);
}

// A file the document was told it is shown from is refused as an output, as the settings file
// in use is, under any name that reaches it; other files are not.
TEST(DocumentRules, AnInputIsNoOutput) {
  Session s;
  const std::string description = s.dir.File("board.toml");
  test::WriteFile(description, Bytes{'#'});
  s.doc.AddInput(description, "the description shown in the preview");
  const std::string linked = s.dir.File("linked.toml");
  // A file system without hard links tests the one name.
  std::error_code linkFailed;
  std::filesystem::create_hard_link(description, linked, linkFailed);
  std::vector<std::string> names{description};
  if (!linkFailed) names.push_back(linked);
  for (const std::string& path : names) {
    const Outcome out = s.doc.CheckOutput(path);
    EXPECT_EQ(out.refusal, Refusal::kOutputIsInput) << path;
    EXPECT_EQ(out.why, "it is the description shown in the preview; it would be replaced");
    EXPECT_EQ(s.doc.SaveAs(path).refusal, Refusal::kOutputIsInput);
  }
  // Through a load of another image too.
  ASSERT_TRUE(s.doc.ReadImage(s.path));
  EXPECT_EQ(s.doc.CheckOutput(description).refusal, Refusal::kOutputIsInput);
  EXPECT_TRUE(s.doc.CheckOutput(s.dir.File("other.toml")));
  EXPECT_EQ(test::ReadFile(description), Bytes{'#'});
}

}  // namespace
}  // namespace zarn

namespace zarn {
namespace {

// Settings taken from another image of the board: each field gets the other image's bytes, a
// name list's chosen name with it, as one step; an image of another block id gives nothing.
TEST(DocumentRules, SettingsTakenFromAnotherImageAreOneStepAndNeedItsBlockId) {
  test::SettingsBuilder b;
  const auto name = b.Field(0x40, 8);
  b.Page("P")
      .LabelledText("Name", name)
      .LabelledNameList("Boot", b.Field(0x60, 4), {name})
      .LabelledList("Mode", b.Field(0x64, 4), {"Off", "On"});
  SettingsFile settings;
  ASSERT_EQ(settings.Load(b.Build()), SettingsResult::kLoaded);
  auto image = [](std::uint32_t id, const char* text, std::uint32_t mode) {
    Bytes bytes = test::MakeImage(kImageSize, kBlockAt, id, 0x200);
    std::fill_n(bytes.begin() + kBlockAt + 0x40, 0x28, 0);
    std::copy_n(text, std::strlen(text), bytes.begin() + kBlockAt + 0x40);
    test::Put32(bytes, kBlockAt + 0x64, mode);
    test::FixChecksum(bytes, kBlockAt);
    return bytes;
  };
  const Bytes mine = image(kBlockId, "Disk", 0), theirs = image(kBlockId, "Net", 1);
  Document doc;
  ImageBuffer loaded;
  loaded.LoadBytes(ByteView(mine.data(), mine.size()));
  ASSERT_TRUE(loaded.FindSetupBlock());
  doc.Adopt(std::move(loaded), settings);
  ImageBuffer other;
  other.LoadBytes(ByteView(theirs.data(), theirs.size()));
  ASSERT_TRUE(other.FindSetupBlock());
  const PagePlan otherPlan = PlanPages(settings, other);
  const std::size_t boot = 3, mode = 5;

  ASSERT_TRUE(doc.TakeSettings({boot, mode}, other, otherPlan, "Take"));
  EXPECT_EQ(doc.StepsDone(), 1u);
  // Every byte of the three fields (the checksum byte is written by a save).
  const auto fields = theirs.begin() + kBlockAt + 0x40;
  EXPECT_TRUE(std::equal(fields, fields + 0x28, doc.Image().Data() + kBlockAt + 0x40));
  EXPECT_EQ(ShownValue(doc.Plan().controls[boot]), "Net");
  doc.Undo();
  EXPECT_TRUE(std::equal(mine.begin(), mine.end(), doc.Image().Data()));

  const Bytes otherKind = image(0x00ab12cd, "Net", 1);
  ImageBuffer kind;
  kind.LoadBytes(ByteView(otherKind.data(), otherKind.size()));
  ASSERT_TRUE(kind.FindSetupBlock());
  const Outcome refused = doc.TakeSettings({mode}, kind, PlanPages(settings, kind), "Take");
  EXPECT_EQ(refused.refusal, Refusal::kOtherBlock);
  EXPECT_NE(refused.why.find("0x5EED0077"), std::string::npos) << refused.why;
  EXPECT_NE(refused.why.find("0xAB12CD"), std::string::npos) << refused.why;
  EXPECT_TRUE(std::equal(mine.begin(), mine.end(), doc.Image().Data()));
  EXPECT_EQ(doc.StepsDone(), 0u);
}

}  // namespace
}  // namespace zarn
