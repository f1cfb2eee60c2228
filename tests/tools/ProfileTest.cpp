// Settings profiles: a board's settings exported from one firmware version and applied to the
// next, whose settings file moved fields, pages and labels; round trips; hostile profiles; the
// export and apply commands with their files and exit statuses.
// SPDX-License-Identifier: MIT
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

#include <nlohmann/json.hpp>

#include "ToolTestSupport.h"
#include "document/ProfileApply.h"
#include "settings/Profile.h"
#include "settings/Text1252.h"
#include "tools/ImageSettings.h"

namespace zarn {
namespace {

using test::Bytes;
using test::ReadFile;
using test::WriteFile;

// Version 1 of a board.
constexpr char kOldBoard[] = R"(
title = "Bench board"
[image]
size = 0x8000
block_offset = 0x1000
block_id = 0x5eed00a1
block_length = 0x100
[fields]
owner = { offset = 0x40, size = 16, default = "Bench 3 east" }
tag = { offset = 0x50, size = 8, default = "DB1-42" }
quiet = { offset = 0x20, size = 4, default = 1 }
language = { offset = 0x24, size = 4, default = 1 }
mode = { offset = 0x28, size = 4, default = 1 }
dev1 = { offset = 0x60, size = 16, default = "NVMe" }
dev2 = { offset = 0x70, size = 16, default = "USB" }
first = { offset = 0x2C, size = 4, default = 0 }
fan = { offset = 0x30, size = 4, default = 1 }
wake = { offset = 0x34, size = 4, default = 1 }
[[item]]
page = "Main"
[[item]]
label = "Owner &name"
at = [0, 0]
[[item]]
text = "owner"
at = [0, 0]
[[item]]
label = "Quiet boot"
at = [0, 0]
[[item]]
fixed_list = "quiet"
at = [0, 0]
texts = ["Off", "On"]
[[item]]
label = "Asset tag"
at = [0, 0]
[[item]]
text = "tag"
at = [0, 0]
[[item]]
label = "Language"
at = [0, 0]
[[item]]
fixed_list = "language"
at = [0, 0]
texts = ["English", "Deutsch"]
[[item]]
page = "Boot"
[[item]]
label = "Boot mode"
at = [0, 0]
[[item]]
fixed_list = "mode"
at = [0, 0]
texts = ["Legacy", "UEFI"]
[[item]]
label = "Device 1 name"
at = [0, 0]
[[item]]
text = "dev1"
at = [0, 0]
[[item]]
label = "Device 2 name"
at = [0, 0]
[[item]]
text = "dev2"
at = [0, 0]
[[item]]
label = "First device"
at = [0, 0]
[[item]]
name_list = "first"
at = [0, 0]
names = ["dev1", "dev2"]
[[item]]
page = "Power"
[[item]]
label = "Fan speed"
at = [0, 0]
[[item]]
fixed_list = "fan"
at = [0, 0]
texts = ["Low", "High"]
[[item]]
label = "Wake timer"
at = [0, 0]
[[item]]
fixed_list = "wake"
at = [0, 0]
texts = ["Off", "On"]
)";

// Version 2: every field at another offset; "Quiet boot" moved to the Boot page; "Boot mode"
// gained a choice before the others; "Asset tag" became "Asset Tag"; "Wake timer" is gone;
// "Fan speed" is on two pages, neither of them "Power"; the owner's field is shorter; the
// language list offers other languages; the name list offers its names the other way round.
constexpr char kNewBoard[] = R"(
title = "Bench board v2"
[image]
size = 0x8000
block_offset = 0x2000
block_id = 0x5eed00a2
block_length = 0x200
[fields]
owner = { offset = 0x140, size = 8 }
tag = { offset = 0x150, size = 8 }
quiet = { offset = 0x120, size = 4, default = 0 }
language = { offset = 0x124, size = 4, default = 0 }
mode = { offset = 0x128, size = 4, default = 0 }
dev1 = { offset = 0x160, size = 16 }
dev2 = { offset = 0x170, size = 16, default = "USB" }
first = { offset = 0x12C, size = 4, default = 0 }
fan = { offset = 0x130, size = 4, default = 0 }
fan2 = { offset = 0x134, size = 4, default = 0 }
[[item]]
page = "Main"
[[item]]
label = "Owner &name"
at = [0, 0]
[[item]]
text = "owner"
at = [0, 0]
[[item]]
label = "Asset Tag"
at = [0, 0]
[[item]]
text = "tag"
at = [0, 0]
[[item]]
label = "Language"
at = [0, 0]
[[item]]
fixed_list = "language"
at = [0, 0]
texts = ["English", "Fran\u00e7ais"]
[[item]]
page = "Boot"
[[item]]
label = "Boot mode"
at = [0, 0]
[[item]]
fixed_list = "mode"
at = [0, 0]
texts = ["Legacy and UEFI", "Legacy", "UEFI"]
[[item]]
label = "Quiet boot"
at = [0, 0]
[[item]]
fixed_list = "quiet"
at = [0, 0]
texts = ["Off", "On"]
[[item]]
label = "Device 1 name"
at = [0, 0]
[[item]]
text = "dev1"
at = [0, 0]
[[item]]
label = "Device 2 name"
at = [0, 0]
[[item]]
text = "dev2"
at = [0, 0]
[[item]]
label = "First device"
at = [0, 0]
[[item]]
name_list = "first"
at = [0, 0]
names = ["dev2", "dev1"]
[[item]]
page = "Cooling"
[[item]]
label = "Fan speed"
at = [0, 0]
[[item]]
fixed_list = "fan"
at = [0, 0]
texts = ["Low", "High"]
[[item]]
page = "Fans"
[[item]]
label = "Fan speed"
at = [0, 0]
[[item]]
fixed_list = "fan2"
at = [0, 0]
texts = ["Low", "High"]
)";

// An image and its settings file, loaded as the editor loads them.
struct Board {
  // Makes both halves of a board from one description, the compiled settings file and a matching
  // image, then loads the image from a file rather than from memory. The checks are EXPECT because
  // GoogleTest's ASSERT macros return from the function and cannot be used in a constructor, so
  // after a failure the rest still runs.
  explicit Board(const char* description) {
    const Bytes dat = test::MustCompile(description);
    const tool::ImageResult made = tool::MakeImage(description);
    EXPECT_TRUE(made.ok());
    bytes = made.bytes;
    blockId = made.blockId;
    WriteFile(dir.File("image.bin"), bytes);
    EXPECT_EQ(settings.Load(dat), SettingsResult::kLoaded);
    EXPECT_TRUE(image.ReadImage(dir.File("image.bin")));
    EXPECT_TRUE(image.FindSetupBlock());
    char name[16];
    // The settings file is named after the block id in eight lower-case hex digits: 0x5eed00a1
    // gives "5eed00a1.dat". That is 12 characters and a terminating zero, which fits the 16 bytes.
    std::snprintf(name, sizeof name, "%08x.dat", blockId);
    datName = name;
    datBytes = dat;
  }
  // The source and the version are fixed texts, so two boards that hold the same values export the
  // same profile text. The round trip below relies on that when it compares whole texts.
  Profile Export(const std::string& source = "image.bin") const {
    return ExportProfile(PlanPages(settings, image), settings, image, source, "test").profile;
  }
  // A view of the image's bytes, not a snapshot: whoever needs the bytes from before an apply has
  // to copy them out first.
  ByteView Loaded() const { return image.Loaded(); }

  test::TempDir dir;
  // The image as it was made and the compiled settings file. Loading and applying work on the
  // image member below, so these stay as they were, and the command tests write them to files and
  // later compare against them.
  Bytes bytes, datBytes;
  std::uint32_t blockId = 0;
  std::string datName;
  SettingsFile settings;
  ImageBuffer image;
};

// Parses a text that is expected to be good. A failure is recorded with its line, column and
// message, and an empty profile is returned instead of reading an optional that holds nothing.
Profile Parsed(const std::string& text) {
  ProfileParse p = ParseProfile(text);
  EXPECT_TRUE(p.profile) << p.line << ":" << p.column << ": " << p.error;
  return p.profile.value_or(Profile{});
}

// Exports version 1 with its defaults and applies the result to version 2, whose differences are
// chosen so that the settings end in different outcomes. The report is checked by name, then the
// bytes are checked against the same values written by another route.
TEST(Profile, SettingsOfTheOldBoardLandOnTheNewOneByNameWithTheOutcomeEachDeserves) {
  const Board oldBoard(kOldBoard);
  // Not const, unlike the old board: applying writes into this image.
  Board newBoard(kNewBoard);
  // Through the text, as a user would carry it.
  const Profile profile = Parsed(WriteProfile(oldBoard.Export()));
  const ProfileReport report = ApplyProfile(newBoard.image, newBoard.settings, profile);

  // What one setting's result should hold: its outcome, the name it was found under where that
  // differs from the profile's, and the names listed with it, such as a list's choices or the
  // candidates of an ambiguous name.
  struct Expected {
    ProfileOutcome outcome;
    std::string foundAs;
    std::vector<std::string> names;
  };
  // Worked from the two descriptions: "Bench 3 east" has 12 characters and the new owner field 8
  // bytes. Choices go by text, not by index, so UEFI moves from index 1 to index 2. The first
  // device is index 0 in the old board, whose name is "NVMe"; the new list names dev2 first, so
  // the same name is index 1 there, and it can be found because the profile also sets Device 1
  // name to "NVMe". Device 2 is "USB" in both.
  const std::map<std::string, Expected> expected = {
      {"Main / Owner name", {ProfileOutcome::kDoesNotFit, "", {}}},
      {"Main / Quiet boot", {ProfileOutcome::kMoved, "Boot / Quiet boot", {}}},
      {"Main / Asset tag", {ProfileOutcome::kSet, "Main / Asset Tag", {}}},
      {"Main / Language", {ProfileOutcome::kNotOffered, "", {"English", "Fran\u00e7ais"}}},
      {"Boot / Boot mode", {ProfileOutcome::kSet, "", {}}},
      {"Boot / Device 1 name", {ProfileOutcome::kSet, "", {}}},
      {"Boot / Device 2 name", {ProfileOutcome::kAlreadySo, "", {}}},
      {"Boot / First device", {ProfileOutcome::kSet, "", {}}},
      {"Power / Fan speed",
       {ProfileOutcome::kAmbiguous, "", {"Cooling / Fan speed", "Fans / Fan speed"}}},
      {"Power / Wake timer", {ProfileOutcome::kNotInImage, "", {}}},
  };
  // Equal sizes together with the lookup of each result's name below mean that a setting missing
  // from the report shows up as well as one too many.
  ASSERT_EQ(report.results.size(), expected.size());
  for (const ProfileResult& r : report.results) {
    SCOPED_TRACE(r.name);
    ASSERT_TRUE(expected.count(r.name));
    const Expected& e = expected.at(r.name);
    // Compared as texts so that a failure prints the outcomes in words rather than as bare
    // numbers.
    EXPECT_EQ(OutcomeText(r.outcome), OutcomeText(e.outcome));
    EXPECT_EQ(r.foundAs, e.foundAs);
    // For a setting that is not in the image the names are suggestions of similar ones, which have
    // tests of their own further down, so they are not fixed here.
    if (r.outcome != ProfileOutcome::kNotInImage) {
      EXPECT_EQ(r.names, e.names);
    }
  }
  EXPECT_FALSE(report.AllApplied());
  // The profile carries the old board's block id and the new image has 0x5eed00a2, so the report
  // has a note that names the old id in upper-case hex.
  ASSERT_TRUE(report.note);
  EXPECT_NE(report.note->find("0x5EED00A1"), std::string::npos);

  // The bytes are those that set gives for the same values, in an image of its own.
  Board bySet(kNewBoard);
  const PagePlan plan = PlanPages(bySet.settings, bySet.image);
  // The five assignments are the four settings reported as set and the one reported as moved,
  // under the names the new board uses. An empty list of problems means that they were all taken.
  EXPECT_EQ(tool::ApplySettings(
                bySet.image, bySet.settings, plan,
                {"Main / Asset Tag=DB1-42", "Boot / Device 1 name=NVMe", "Boot / Boot mode=UEFI",
                 "Boot / Quiet boot=On", "Boot / First device=NVMe"}),
            std::vector<std::string>{});
  const ByteView a = newBoard.Loaded(), b = bySet.Loaded();
  // Checked first, because the three-iterator std::equal below reads as many bytes from the second
  // image as the first one has. The whole images are compared, so a stray write outside the five
  // fields would be noticed too.
  ASSERT_EQ(a.size(), b.size());
  EXPECT_TRUE(std::equal(a.data(), a.data() + a.size(), b.data()));
  // Nothing of the ambiguous fans was written.
  EXPECT_EQ(*newBoard.image.View().U32(0x2000 + 0x130), 0u);
  // The old board's fan speed is High, which is index 1 in both new lists. Zero in both fields
  // therefore means that they kept their default, Low.
  EXPECT_EQ(*newBoard.image.View().U32(0x2000 + 0x134), 0u);
}

// Applies an edited board's profile twice: to the board it came from, where it must find nothing
// to do, and to a freshly made board, where it must bring over the edits. Exporting that second
// board must then give the very same text.
TEST(Profile, ExportThenApplyToTheSameImageChangesNoByteAndToTheMakersImageGivesTheSameProfile) {
  Board edited(kOldBoard);
  const PagePlan plan = PlanPages(edited.settings, edited.image);
  // The device name contains quotes and a backslash, so it has to survive the escaping in the
  // profile's text. "First device" is then chosen by that new name, which ties the list's choices
  // to a value changed in the same call.
  ASSERT_EQ(tool::ApplySettings(edited.image, edited.settings, plan,
                                {"Boot / Device 2 name=Net \"boot\"\\1", "Main / Language=English",
                                 "Boot / First device=Net \"boot\"\\1", "Power / Fan speed=Low"}),
            std::vector<std::string>{});
  const std::string text = WriteProfile(edited.Export());
  const ByteView before = edited.Loaded();
  // Copied because the view refers to the image that is about to be applied to. Comparing the view
  // with that image afterwards would compare the bytes with themselves.
  const Bytes copy(before.data(), before.data() + before.size());
  const ProfileReport same = ApplyProfile(edited.image, edited.settings, Parsed(text));
  // Counting against the number of results means that a single setting with another outcome fails,
  // even if writing it happened to change no byte.
  EXPECT_EQ(same.Count(ProfileOutcome::kAlreadySo), same.results.size());
  EXPECT_TRUE(std::equal(copy.begin(), copy.end(), edited.image.Data()));

  Board maker(kOldBoard);
  const ProfileReport report = ApplyProfile(maker.image, maker.settings, Parsed(text));
  EXPECT_TRUE(report.AllApplied()) << ReportText(report);
  // Both boards come from the same description and have the same block id, so there is no
  // difference to point out, unlike in the test above.
  EXPECT_FALSE(report.note);
  EXPECT_EQ(WriteProfile(maker.Export()), text);
}

// Both lists are called "P / Mode", so that name cannot tell them apart. The export has to fall
// back on a name taken from the setting's record, and applying must find the right setting by it.
TEST(Profile, TwoSettingsOfOneNameAreExportedByRecordAndComeBackToThemselves) {
  test::SettingsBuilder b;
  const auto one = b.Field(0x20, 4), two = b.Field(0x24, 4);
  b.Page("P").LabelledList("Mode", one, {"A", "B"});
  b.LabelledList("Mode", two, {"A", "B"});
  SettingsFile settings;
  ASSERT_EQ(settings.Load(b.Build()), SettingsResult::kLoaded);
  test::TempDir dir;
  Bytes bytes = test::MakeImage(0x1000, 0x100, 0x77, 0x100);
  // The block starts at 0x100 in the image and the second list's field is at block offset 0x24, so
  // 0x124 is its index. The value 1 makes it "B" while the first list stays at "A", which shows
  // whether the two get mixed up.
  test::Put32(bytes, 0x124, 1);
  // The block's bytes were changed after the image was made, so its checksum has to be worked out
  // again before FindSetupBlock looks for the block.
  test::FixChecksum(bytes, 0x100);
  WriteFile(dir.File("i.bin"), bytes);
  ImageBuffer image;
  ASSERT_TRUE(image.ReadImage(dir.File("i.bin")));
  ASSERT_TRUE(image.FindSetupBlock());
  const std::string text =
      WriteProfile(ExportProfile(PlanPages(settings, image), settings, image, "i", "v").profile);
  const Profile profile = Parsed(text);
  ASSERT_EQ(profile.entries.size(), 2u);
  // A search with rfind from position 0 can match only at the start, so this asks whether the name
  // begins with the page and a record number in hex.
  EXPECT_EQ(profile.entries[0].name.rfind("P / #0x", 0), 0u);
  EXPECT_NE(profile.entries[0].name, profile.entries[1].name);
  EXPECT_EQ(profile.entries[1].value, "B");
  EXPECT_TRUE(ApplyProfile(image, settings, profile).AllApplied());
  // By its shared name, the profile cannot tell them apart.
  const ProfileReport byName =
      ApplyProfile(image, settings, Parsed("[settings]\n\"P / Mode\" = \"A\"\n"));
  EXPECT_EQ(byName.results[0].outcome, ProfileOutcome::kAmbiguous);
  EXPECT_EQ(byName.results[0].names.size(), 2u);
  // The ambiguous profile asked for "A", index 0. The second list still holds 1, so it was not
  // written.
  EXPECT_EQ(*image.View().U32(0x124), 1u);
}

// The first and the last key differ in case, so they are different keys to TOML and the parser
// accepts both. They lead to the same setting, though, and applying has to notice that. The
// language between them is unrelated and must still be set.
TEST(Profile, AProfileThatNamesOneSettingTwiceWritesNeitherAndEntriesKeepTheirOrder) {
  Board board(kOldBoard);
  const Profile profile = Parsed(
      "[settings]\n\"Boot / Boot mode\" = \"Legacy\"\n\"Main / Language\" = \"English\"\n"
      "\"boot / BOOT MODE\" = \"UEFI\"\n");
  EXPECT_EQ(profile.entries[0].name, "Boot / Boot mode");
  EXPECT_EQ(profile.entries[2].line, 4u);
  const ProfileReport report = ApplyProfile(board.image, board.settings, profile);
  EXPECT_EQ(report.results[0].outcome, ProfileOutcome::kAmbiguous);
  EXPECT_EQ(report.results[1].outcome, ProfileOutcome::kSet);
  EXPECT_EQ(report.results[2].outcome, ProfileOutcome::kAmbiguous);
  // Boot mode is still UEFI, index 1, its default. Had the first entry been written, it would be
  // Legacy, index 0.
  EXPECT_EQ(*board.image.View().U32(0x1000 + 0x28), 1u);
}

// One text field is laid over the start of the block, before offset 0x20 where the settings' place
// begins. Writing it could change what makes the block recognisable, so it must be refused while
// an ordinary field from the same profile is still written.
TEST(Profile, ASettingOverTheSetupBlocksHeaderIsNotWritten) {
  test::SettingsBuilder b;
  const auto overId = b.Field(16, 8), plain = b.Field(0x40, 8);
  b.Page("P").LabelledText("Over", overId).LabelledText("Plain", plain);
  SettingsFile settings;
  ASSERT_EQ(settings.Load(b.Build()), SettingsResult::kLoaded);
  test::TempDir dir;
  WriteFile(dir.File("i.bin"), test::MakeImage(0x1000, 0x100, 0x77, 0x100));
  ImageBuffer image;
  ASSERT_TRUE(image.ReadImage(dir.File("i.bin")));
  ASSERT_TRUE(image.FindSetupBlock());
  const ProfileReport report = ApplyProfile(
      image, settings, Parsed("[settings]\n\"P / Over\" = \"xyz\"\n\"P / Plain\" = \"ok\"\n"));
  EXPECT_EQ(report.results[0].outcome, ProfileOutcome::kDoesNotFit);
  EXPECT_NE(report.results[0].why.find("header"), std::string::npos);
  EXPECT_EQ(report.results[1].outcome, ProfileOutcome::kSet);
  // The block must still be found after the write, and with its old id. This is asserted first
  // because the next line reads through the result.
  ASSERT_TRUE(image.FirstGoodBlock());
  EXPECT_EQ(image.FirstGoodBlock()->blockId, 0x77u);
}

// Two lists on one field and two texts that share bytes, with the image already holding one
// value of each pair: a value that is already so still owns its bytes, so another setting that
// the profile gives a different value over them is a conflict, whichever comes first, as set
// tells. Before, the setting already so was passed over and the other written: the report said
// "already so" for a value the image no longer held.
TEST(Profile, ASettingAlreadySoStillConflictsWithAnotherThatWouldChangeItsBytes) {
  test::SettingsBuilder b;
  // Owner covers block offsets 0x40 to 0x4B and its tail 0x48 to 0x4F, so they share the four
  // bytes from 0x48 to 0x4B. The two fan lists do not merely overlap: they use one and the same
  // field.
  const auto fan = b.Field(0x20, 4), owner = b.Field(0x40, 12), tail = b.Field(0x48, 8);
  b.Page("P").LabelledList("Fan", fan, {"Low", "High"});
  b.LabelledList("Fan copy", fan, {"Low", "High"});
  b.LabelledText("Owner", owner).LabelledText("Owner tail", tail);
  SettingsFile settings;
  ASSERT_EQ(settings.Load(b.Build()), SettingsResult::kLoaded);
  Bytes bytes = test::MakeImage(0x1000, 0x100, 0x77, 0x100);
  test::Put32(bytes, 0x120, 1);  // High
  // Eleven characters and a terminating zero fill the 12-byte field exactly, so the shared bytes
  // hold the end of this text and writing "zz" to the tail would change it.
  const std::string held = "abcdefghijk";
  std::copy(held.begin(), held.end() + 1, bytes.begin() + 0x140);
  test::FixChecksum(bytes, 0x100);
  test::TempDir dir;
  WriteFile(dir.File("i.bin"), bytes);

  using O = ProfileOutcome;
  // One profile, given as name and value pairs in order, with the outcome expected for the entry
  // at the same position.
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> entries;
    std::vector<O> outcomes;
  };
  // Order must not matter, so the lists are tried both ways round. Two settings that agree on the
  // shared bytes do not conflict. The last case shows that a field's bytes are claimed by a
  // profile entry, not by the mere existence of an overlapping setting: without Owner in the
  // profile, its tail can be set.
  const Case cases[] = {
      {"the list already so first",
       {{"P / Fan", "High"}, {"P / Fan copy", "Low"}},
       {O::kConflict, O::kConflict}},
      {"the list already so last",
       {{"P / Fan copy", "Low"}, {"P / Fan", "High"}},
       {O::kConflict, O::kConflict}},
      {"both lists already so",
       {{"P / Fan", "High"}, {"P / Fan copy", "High"}},
       {O::kAlreadySo, O::kAlreadySo}},
      {"the text already so",
       {{"P / Owner", held}, {"P / Owner tail", "zz"}},
       {O::kConflict, O::kConflict}},
      {"only the other text", {{"P / Owner tail", "zz"}}, {O::kSet}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImageBuffer image;
    // Loaded afresh for each case, because a case that succeeds changes the image and the next one
    // relies on the values put there above.
    ASSERT_TRUE(image.ReadImage(dir.File("i.bin")));
    ASSERT_TRUE(image.FindSetupBlock());
    std::string text = "[settings]\n";
    std::vector<std::string> assignments;
    // The same entries are written in two forms, as a profile's text and as the name=value
    // arguments of set, so that both routes can be compared below.
    for (const auto& [name, value] : c.entries) {
      text += "\"" + name + "\" = \"" + value + "\"\n";
      assignments.push_back(name + "=" + value);
    }
    const ProfileReport report = ApplyProfile(image, settings, Parsed(text));
    ASSERT_EQ(report.results.size(), c.outcomes.size());
    for (std::size_t i = 0; i < c.outcomes.size(); ++i)
      EXPECT_EQ(report.results[i].outcome, c.outcomes[i]) << report.results[i].name;
    // In the table above a case either has conflicts throughout or none, so the first outcome
    // speaks for the whole case.
    const bool conflict = c.outcomes[0] == O::kConflict;
    if (conflict) {
      // With both partners left out there is nothing to write, so the image must equal the
      // prepared bytes from end to end, checksum included.
      const ByteView now = image.Loaded();
      EXPECT_TRUE(std::equal(now.data(), now.data() + now.size(), bytes.begin()));
    }
    // set of the same values gives the same answer.
    ImageBuffer again;
    ASSERT_TRUE(again.ReadImage(dir.File("i.bin")));
    ASSERT_TRUE(again.FindSetupBlock());
    const auto problems =
        tool::ApplySettings(again, settings, PlanPages(settings, again), assignments);
    // The route of set has no outcomes to compare, only a list of problems. It must report some
    // exactly in the cases where the profile met a conflict.
    EXPECT_EQ(!problems.empty(), conflict);
  }
}

// A document of the settings file b on an image whose setup block is at 0x100, with bytes put
// into its settings' place (from block offset 0x20).
std::unique_ptr<Document> DocumentOf(test::SettingsBuilder& b, const Bytes& settingsBytes) {
  Bytes bytes = test::MakeImage(0x1000, 0x100, 0x77, 0x100);
  // The block is at 0x100, so its offset 0x20 is 0x120 in the image. An empty argument copies
  // nothing and leaves the settings as MakeImage made them. The copy has to come before the
  // checksum is worked out.
  std::copy(settingsBytes.begin(), settingsBytes.end(), bytes.begin() + 0x120);
  test::FixChecksum(bytes, 0x100);
  ImageBuffer image;
  image.LoadBytes(ByteView(bytes.data(), bytes.size()));
  EXPECT_TRUE(image.FindSetupBlock());
  SettingsFile settings;
  EXPECT_EQ(settings.Load(b.Build()), SettingsResult::kLoaded);
  auto doc = std::make_unique<Document>();
  doc->KeepNoSavedCopy();
  // The image and the settings are moved into the document, so the local ones must not be used
  // after this.
  doc->Adopt(std::move(image), std::move(settings));
  return doc;
}

// Checks which partner each conflicting setting names when more than two settings want the same
// field. The pairs form from the inside out: L2 with L3, then L1 with L4, then L0 with L5.
TEST(Profile, ConflictsOnOneFieldReachFromTheMiddlePairOutwardsEachNamingItsPartner) {
  // Six lists on one field: "b" three times, then "c" three times. A round meets only the pair
  // where the values change; leaving it out makes the next pair meet.
  test::SettingsBuilder b;
  const auto field = b.Field(0x20, 4);
  b.Page("P");
  for (int k = 0; k < 6; ++k) b.LabelledList("L" + std::to_string(k), field, {"a", "b", "c"});
  const auto doc = DocumentOf(b, {});
  std::string text = "[settings]\n";
  // L0 to L2 ask for "b" and L3 to L5 for "c", so neighbours agree everywhere except between L2
  // and L3.
  for (int k = 0; k < 6; ++k)
    text += "\"P / L" + std::to_string(k) + "\" = \"" + (k < 3 ? "b" : "c") + "\"\n";
  const ProfileReport report = ApplyProfile(*doc, Parsed(text), "Apply Settings", true);
  // The partner of list k is list 5 - k, as the pairs are nested around the middle.
  const char* partners[] = {"P / L5", "P / L4", "P / L3", "P / L2", "P / L1", "P / L0"};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(report.results[k].outcome, ProfileOutcome::kConflict) << k;
    EXPECT_EQ(report.results[k].names, std::vector<std::string>{partners[k]}) << k;
  }
  // No list was left to be written, so applying must not have added a step that the user could
  // undo.
  EXPECT_FALSE(doc->CanUndo());
}

// The rounds as they were first written: the whole profile applied again after each round
// that met a conflict, without both settings of each. What ApplyProfile reports and writes
// must be the same.
ProfileReport ApplyRoundByRound(Document& doc, const Profile& profile) {
  // Lets ApplyProfile write through a document's step. The two report differently: a step returns
  // an outcome that tests as true on success, while a writer returns nothing on success and the
  // reason on failure.
  class Writer : public SettingWriter {
   public:
    // Holds a reference, so the step has to outlive the writer. In the loop below both are made
    // anew in each round, the step first.
    explicit Writer(Document::Step& step) : step_(step) {}
    std::optional<std::string> Choose(std::size_t c, std::uint32_t index) override {
      Outcome done = step_.Choose(c, index);
      return done ? std::nullopt : std::optional<std::string>(done.why);
    }
    std::optional<std::string> Type(std::size_t c, std::string_view utf8) override {
      Outcome done = step_.Type(c, utf8);
      return done ? std::nullopt : std::optional<std::string>(done.why);
    }
    // Passes on a setting that already has its value. Without this call the step would not hear of
    // it, and a conflict with another setting over the same bytes could go unnoticed.
    void Keep(std::size_t c) override { step_.Keep(c); }

   private:
    Document::Step& step_;
  };
  // One flag per profile entry, set when the entry has met a conflict and never cleared. Since a
  // round is repeated only if it set a new flag, the loop ends after at most one round per entry
  // and a last one.
  std::vector<std::uint8_t> leaveOut(profile.entries.size(), 0);
  // The conflict results by entry. They are kept outside the loop because a later round leaves
  // these entries out and its report no longer tells why.
  std::map<std::size_t, ProfileResult> conflicted;
  for (;;) {
    // Each round begins a new step. One that met a conflict is dropped without a commit, so its
    // values do not reach the document and the next round starts from the same image.
    Document::Step step = doc.Begin("Apply Settings");
    Writer writer(step);
    ProfileReport report =
        ApplyProfile(doc.Image(), doc.Settings(), doc.Plan(), profile, writer, leaveOut);
    // Conflicts are given as pairs of controls, while the report and the flags go by entry, so
    // this maps back. Entries already left out are not in it: a conflict can only be between
    // entries that took part in this round.
    std::map<std::size_t, std::size_t> entryOf;
    for (std::size_t k = 0; k < report.results.size(); ++k)
      if (report.results[k].control && !leaveOut[k]) entryOf.emplace(*report.results[k].control, k);
    bool progress = false;
    for (const auto& [a, b] : step.Conflicts())
      for (const auto& [self, other] :
           {std::pair(entryOf.at(a), entryOf.at(b)), std::pair(entryOf.at(b), entryOf.at(a))}) {
        // A copy of the entry's result with the conflict put in. An entry may be in several pairs
        // of one round; each pair overwrites what the one before stored, so the last partner is
        // the one named.
        ProfileResult r = report.results[self];
        r.outcome = ProfileOutcome::kConflict;
        r.names = {profile.entries[other].name};
        r.why = "its field overlaps that of the profile's " +
                TomlQuoted(profile.entries[other].name) +
                ", which it gives another value; neither is written";
        conflicted[self] = r;
        // Has to be read before the next line sets the flag, or no round would ever count as
        // progress.
        progress |= !leaveOut[self];
        leaveOut[self] = 1;
      }
    if (progress) continue;
    // The last round ran without the conflicting entries, so their stored results are put back
    // into its report before it is returned.
    for (auto& [k, r] : conflicted) report.results[k] = r;
    // The step is judged as a whole before it is committed. If it is refused, the reason goes into
    // the report and the document stays as it was.
    if (Outcome judged = step.Judge(); !judged)
      report.refused = judged.why;
    else
      step.Commit();
    return report;
  }
}

TEST(Profile, ConflictsAreWorkedOutAsRoundByRoundOnBoardsOfOverlappingFields) {
  // Boards of lists, texts and name lists over a few dozen bytes, fields overlapping at every
  // offset, and profiles that give them values, some the same and some not.
  std::uint64_t seed = 0x5eed;
  // A linear congruential generator with a fixed start, so the boards are the same in each run and
  // a failing round can be repeated by its number. The low bits of such a generator repeat after
  // short cycles, so the upper 31 are used. The argument must not be 0, as it is the divisor.
  auto next = [&](std::uint32_t n) {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    return static_cast<std::uint32_t>((seed >> 33) % n);
  };
  // The lists offer "a", "b" and "c", so the other texts are mostly refused there. "toolongforit"
  // has 12 characters and is longer than the widest field made below, which has 7 bytes, so values
  // that do not fit occur as well.
  const char* const values[] = {"a", "b", "c", "#1", "x", "y", "xy", "toolongforit"};
  for (int round = 0; round < 250; ++round) {
    SCOPED_TRACE(round);
    test::SettingsBuilder b;
    std::vector<std::uint32_t> texts;
    const std::uint32_t fields = 1 + next(6);
    std::vector<std::uint32_t> refs;
    for (std::uint32_t f = 0; f < fields; ++f) {
      // Two times out of three the field has 4 bytes, as a list's index does; otherwise 2 to 7. It
      // starts at one of 20 offsets from 0x20 to 0x33, so with up to six fields overlaps are
      // common.
      const std::uint32_t size = next(3) ? 4 : 2 + next(6);
      refs.push_back(b.Field(0x20 + next(20), size));
      // Remembers the fields of other sizes, whose bytes the name lists below take their names
      // from. A size of 4 that came from the second draw is not counted either.
      if (size != 4) texts.push_back(refs.back());
    }
    b.Page("P");
    // There are 2 to 15 settings on at most 6 fields, so some often share a field. Their labels
    // C0, C1 and so on are distinct, which keeps ambiguous names out of this comparison.
    const std::uint32_t controls = 2 + next(14);
    for (std::uint32_t c = 0; c < controls; ++c) {
      b.Label(0, 0, "C" + std::to_string(c));
      const std::uint32_t ref = refs[next(fields)];
      switch (next(3)) {
        case 0:
          b.FixedList(0, 0, ref, {"a", "b", "c"});
          break;
        case 1:
          b.Text(0, 0, ref);
          break;
        default:
          // A name list offers the texts held in other fields, here the first and the last of
          // those remembered, which may be the same one. If there are none, it takes its own
          // field.
          b.NameList(0, 0, ref,
                     texts.empty() ? std::vector<std::uint32_t>{ref}
                                   : std::vector<std::uint32_t>{texts[0], texts.back()});
      }
    }
    // Covers block offsets 0x20 to 0x4F. The last field can start at 0x33 and have 7 bytes, ending
    // at 0x39, so what each field holds at the start is determined by these bytes.
    Bytes held(0x30);
    // Picks one of seven bytes: 0, 1 and 2, which can make up a list's index, and four letters
    // that also occur in the values. Some settings therefore already have the value that the
    // profile asks for.
    for (std::uint8_t& byte : held) byte = static_cast<std::uint8_t>("\0\1\2xyab"[next(7)]);
    // Most of the settings, each once, in an order of their own.
    std::vector<std::uint32_t> named(controls);
    for (std::uint32_t c = 0; c < controls; ++c) named[c] = c;
    // A Fisher-Yates shuffle: going down from the end, each place is swapped with one chosen among
    // itself and those before it. The order of the entries thus has nothing to do with that of the
    // settings on the page.
    for (std::uint32_t c = controls; c > 1; --c) std::swap(named[c - 1], named[next(c)]);
    std::string text = "[settings]\n";
    // The draw is made again at each test, so the loop ends at a random point among the last few
    // entries: at most two settings are left out. There are at least 2 controls and the draw is at
    // most 2, so the subtraction cannot go below 0.
    for (std::uint32_t e = 0; e < controls - next(3) && e < controls; ++e)
      text += "\"P / C" + std::to_string(named[e]) + "\" = \"" + values[next(8)] + "\"\n";
    const ProfileParse parsed = ParseProfile(text);
    ASSERT_TRUE(parsed.profile) << text;
    // Two documents with the same settings file and the same bytes, one for each way of applying,
    // so that neither sees what the other wrote.
    const auto doc = DocumentOf(b, held), again = DocumentOf(b, held);
    const ProfileReport got = ApplyProfile(*doc, *parsed.profile, "Apply Settings", true);
    const ProfileReport want = ApplyRoundByRound(*again, *parsed.profile);
    // The report's text brings outcomes, names and reasons together, so one comparison covers
    // them. The failing profile is printed with it to allow the case to be repeated by hand.
    EXPECT_EQ(ReportText(got), ReportText(want)) << text;
    EXPECT_EQ(got.refused, want.refused);
    const ByteView a = doc->Image().Loaded(), w = again->Image().Loaded();
    // The form with four iterators also compares the lengths, so images of different sizes are
    // unequal rather than read past their end.
    EXPECT_TRUE(std::equal(a.data(), a.data() + a.size(), w.data(), w.data() + w.size())) << text;
  }
}

// Each text is refused as a whole, with no profile returned, and with the place where it went
// wrong.
TEST(Profile, MalformedProfilesAreRefusedWithTheirPlace) {
  struct Case {
    const char* what;
    std::string text;
    std::uint32_t line;
    const char* says;
  };
  const Case cases[] = {
      {"unclosed string", "[settings]\n\"A / B\" = \"x\n", 2, ""},
      {"a number for a value", "[settings]\n\"A / B\" = 3\n", 2, "must be a text"},
      {"a table for a value", "[settings]\n\"A / B\" = { x = \"1\" }\n", 2, "must be a text"},
      {"a raw control character", "[settings]\n\"A / B\" = \"a\x01\"\n", 2, ""},
      {"an unknown table", "[setings]\n\"A / B\" = \"x\"\n", 1, "unknown table"},
      {"an unknown header key", "[profile]\nblock = 1\n[settings]\n", 2, "unknown key"},
      {"a block id out of range", "[profile]\nblock_id = 0x100000000\n[settings]\n", 2, "block_id"},
      {"a block id written as a huge float", "[profile]\nblock_id = 4294967E296\n[settings]\n", 2,
       "block_id"},
      {"a block id written as a float", "[profile]\nblock_id = 1.0\n[settings]\n", 2, "block_id"},
      {"a duplicate name", "[settings]\n\"A / B\" = \"x\"\n\"A / B\" = \"y\"\n", 3,
       "\"A / B\" is given twice"},
      {"no settings table", "[profile]\ntitle = \"t\"\n", 0, "no [settings]"},
      {"not UTF-8", "[settings]\n\"A / B\" = \"\xff\"\n", 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProfileParse p = ParseProfile(c.text);
    EXPECT_FALSE(p.profile);
    EXPECT_EQ(p.line, c.line) << p.error;
    // A column means something only together with a line, so it is left unchecked where the line
    // is 0.
    if (c.line) {
      EXPECT_GT(p.column, 0u);
    }
    EXPECT_NE(p.error.find(c.says), std::string::npos) << p.error;
  }
}

TEST(Profile, ProfilesAndDescriptionsNestedDeeperThanTheParserCanBearAreRefusedWithTheirPlace) {
  // 40,000 levels of any kind overflowed the parser's stack; each is refused where it crosses
  // the limit, by the profile reader and the description compiler alike.
  auto repeat = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  // Four ways to nest in TOML: a dotted table header, a dotted key, inline tables and arrays. The
  // brackets are closed properly in the last two, so the depth is the only reason to refuse them.
  const std::string texts[] = {
      "[a" + repeat(".a", 39999) + "]\n",
      "title = \"t\"\nx" + repeat(".a", 40000) + " = 1\n",
      "[settings]\nx = " + repeat("{a = ", 40000) + "1" + repeat("}", 40000) + "\n",
      "[settings]\nx = " + repeat("[", 40000) + repeat("]", 40000) + "\n",
  };
  for (const std::string& text : texts) {
    // The texts run to tens of thousands of characters, so the trace shows just the first 30,
    // enough to tell which one it is.
    SCOPED_TRACE(text.substr(0, 30));
    const ProfileParse p = ParseProfile(text);
    EXPECT_FALSE(p.profile);
    EXPECT_EQ(p.error.rfind("too deeply nested", 0), 0u) << p.error;
    EXPECT_GT(p.line, 0u);
    // The refusal comes where the limit is crossed, well into the line, not at its first
    // character. The compiler below must give the same line and column for the same text.
    EXPECT_GT(p.column, 60u);
    const tool::CompileResult compiled = tool::Compile(text);
    ASSERT_EQ(compiled.errors.size(), 1u);
    EXPECT_EQ(compiled.errors[0].message.rfind("too deeply nested", 0), 0u);
    EXPECT_EQ(compiled.errors[0].line, p.line);
    EXPECT_EQ(compiled.errors[0].column, p.column);
  }
}

TEST(Profile, AProfileOfMoreSettingsThanAnyBoardHasIsRefusedBeforeItIsParsed) {
  std::string text =
      "[profile]\ntitle = \"t\"\nsource = \"s\"\nversion = \"v\"\n"
      "block_id = 1\n[settings]\n";
  // The limit itself must still be accepted. The names a0, a1 and so on are distinct, so no
  // duplicate is reported instead, and neither does the extra name "ab" added below repeat one of
  // them.
  for (std::size_t i = 0; i < kMaxProfileSettings; ++i) text += "a" + std::to_string(i) + "=\"\"\n";
  EXPECT_TRUE(ParseProfile(text).profile);
  text += "ab=\"\"\n";
  const ProfileParse p = ParseProfile(text);
  EXPECT_FALSE(p.profile);
  EXPECT_EQ(p.line, 7 + kMaxProfileSettings);
  EXPECT_NE(p.error.find("more than 200000 settings"), std::string::npos) << p.error;
}

TEST(Profile, AHeaderWithLineBreaksAndControlCharactersIsWrittenBackAsItWasRead) {
  // The header's texts also go into the first comment: a raw line break there would end the
  // comment and the rest would be read as keys of the profile.
  const std::string header[] = {"1.0\\n[settings]\\n\\\"A / B\\\" = \\\"x\\\"", "v\\u0001w",
                                "\\u007f", "tab\\tand\\rreturn"};
  // The backslashes are doubled in the C++ source, so the profile's text contains TOML escapes and
  // the parser turns them into real line breaks and control characters. WriteProfile then has to
  // escape them again.
  for (const std::string& h : header) {
    SCOPED_TRACE(h);
    const Profile read = Parsed("[profile]\ntitle = \"" + h + "\"\nversion = \"" + h +
                                "\"\n[settings]\n\"Main / Asset tag\" = \"t\"\n");
    const Profile again = Parsed(WriteProfile(read));
    EXPECT_EQ(again.title, read.title);
    EXPECT_EQ(again.version, read.version);
    // The first header text contains what would be a second entry, "A / B", if a line break got
    // out of the comment or the string. One entry here means that it stayed text.
    ASSERT_EQ(again.entries.size(), 1u);
    EXPECT_EQ(again.entries[0].name, "Main / Asset tag");
    EXPECT_EQ(again.entries[0].value, "t");
  }
}

TEST(Profile, HostileEntriesAreReportedOnOneLineAndTheClosestNamesSuggested) {
  Board board(kOldBoard);
  // One mebibyte, far longer than the 8-byte field. The value must be refused, and the report must
  // not repeat it in full, which the limit on the text's length below checks.
  const std::string huge(1 << 20, 'x');
  const ProfileReport report = ApplyProfile(
      board.image, board.settings,
      Parsed("[settings]\n\"Main / Owner\\nname\" = \"a\"\n\"Main / Asset tag\" = \"" + huge +
             "\"\n\"boot / boot mod\" = \"UEFI\"\n\"Main / Asset tag2\" = \"\\u0001\"\n"));
  EXPECT_EQ(report.results[0].outcome, ProfileOutcome::kNotInImage);
  EXPECT_EQ(report.results[1].outcome, ProfileOutcome::kDoesNotFit);
  EXPECT_EQ(report.results[2].outcome, ProfileOutcome::kNotInImage);
  // One letter short and in another case. That is close enough to be suggested but not to be
  // applied, so the outcome above is still that the setting is not in the image.
  EXPECT_EQ(report.results[2].names, std::vector<std::string>{"Boot / Boot mode"});
  const std::string text = ReportText(report);
  EXPECT_LT(text.size(), 2000u);
  // One line for each of the four entries and one more at the end. A line break from a name or a
  // value that got through unescaped would raise the count.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5) << text;
  // Looks for a backslash followed by the letter n, the escaped form, not for a real line break.
  EXPECT_NE(text.find("\"Main / Owner\\nname\""), std::string::npos) << text;
  EXPECT_NE(text.find("did you mean \"Boot / Boot mode\"?"), std::string::npos) << text;
}

TEST(Profile, ClosestNamesFoldCaseAccentsAndMarksAndAllowAFewEdits) {
  const std::vector<std::string> names = {"Boot / Boot mode", "Boot / Boot delay",
                                          "Power & fans / Fan mode", "Main / Caf\u00e9 name"};
  // "Boot / Boot delay" has the same page and the same first word, yet it is not offered: a common
  // beginning is not enough.
  EXPECT_EQ(ClosestNames("boot / BOOT MODE", names), std::vector<std::string>{"Boot / Boot mode"});
  // Two differences at once: the "&" is missing and two letters of "mode" are swapped.
  EXPECT_EQ(ClosestNames("Power fans / Fan mdoe", names),
            std::vector<std::string>{"Power & fans / Fan mode"});
  EXPECT_EQ(ClosestNames("Main / Cafe name", names),
            std::vector<std::string>{"Main / Caf\u00e9 name"});
  EXPECT_TRUE(ClosestNames("Something else", names).empty());
  EXPECT_TRUE(ClosestNames("Boot / Boot mode", names).empty());  // itself is no suggestion
}

// A board of pages, each with a list labelled "Same"; captions[i] is page i's caption.
std::string SamePages(const std::vector<std::string>& captions) {
  std::string d =
      "title = \"Same\"\n[image]\nsize = 0x8000\nblock_offset = 0x1000\n"
      "block_id = 0x5eed00b1\nblock_length = 0x400\n[fields]\n";
  // Field i is at 0x20 + 4 * i, written in decimal, which TOML reads as well as hex. With 30 pages
  // the last field ends at 0x97, inside the block of 0x400 bytes. No default is given.
  for (std::size_t i = 0; i < captions.size(); ++i)
    d += "f" + std::to_string(i) + " = { offset = " + std::to_string(0x20 + 4 * i) +
         ", size = 4 }\n";
  // Three items per page: the page itself, the label, and the list right after it that the label
  // names.
  for (std::size_t i = 0; i < captions.size(); ++i)
    d += "[[item]]\npage = \"" + captions[i] +
         "\"\n[[item]]\nlabel = \"Same\"\nat = [0, 0]\n[[item]]\nfixed_list = \"f" +
         std::to_string(i) + "\"\nat = [0, 0]\ntexts = [\"a\", \"b\"]\n";
  return d;
}

// A name can fit many settings in three ways, and for each of them the report must stay short: 20
// names and a count of the others.
TEST(Profile, ANameThatFitsManySettingsNamesTheFirstTwentyAndCountsTheRest) {
  std::vector<std::string> apart, alike(30, "P");
  for (int i = 0; i < 30; ++i) apart.push_back("Q" + std::to_string(i));
  struct Case {
    const char* what;
    std::vector<std::string> captions;
    std::string name;
  };
  // In the first case no page is called "Elsewhere", so the label alone is searched for and is
  // found on Q0 to Q29. In the others the page matches, exactly or apart from case, and the 30
  // settings share one name.
  const Case cases[] = {
      {"the label on thirty other pages", apart, "Elsewhere / Same"},
      {"thirty settings of one name", alike, "P / Same"},
      {"thirty settings of one folded name", alike, "p / SAME"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The text made by SamePages lives until the end of this statement. That is long enough, as
    // Board uses the pointer in its constructor and does not keep it.
    Board board(SamePages(c.captions).c_str());
    const ProfileReport report = ApplyProfile(board.image, board.settings,
                                              Parsed("[settings]\n\"" + c.name + "\" = \"b\"\n"));
    ASSERT_EQ(report.results.size(), 1u);
    const ProfileResult& r = report.results[0];
    EXPECT_EQ(r.outcome, ProfileOutcome::kAmbiguous);
    ASSERT_EQ(r.names.size(), 20u);
    EXPECT_EQ(r.moreNames, 10u);
    // The first twenty in page order, each by a name that tells it apart.
    const Profile all = board.Export();
    // The export gives settings that share a name a name by record, so comparing with it works for
    // the pages that are all called "P" as well as for those with captions of their own.
    for (std::size_t k = 0; k < 20; ++k) EXPECT_EQ(r.names[k], all.entries[k].name);
    EXPECT_NE(ReportText(report).find("\" and 10 more; nothing is written for it"),
              std::string::npos)
        << ReportText(report);
    // The first page's field is at 0x1000 + 0x20 in the image. The profile asked for "b", index 1,
    // so 0 means that it was not written.
    EXPECT_EQ(test::Get32(Bytes(board.image.Data(), board.image.Data() + 0x2000), 0x1020), 0u);
  }
}

// A name is split into page and label at " / ", but these characters may also be part of either,
// so a label has to be looked for after different separators. With 100,000 of them, a search that
// copied the rest of the name at each one would take noticeably long.
TEST(Profile, ANameOfManySeparatorsIsFoundByTheLabelAfterAnyOfThem) {
  Board board(kOldBoard);
  std::string many = "Nowhere";
  for (int i = 0; i < 100000; ++i) many += " / x";
  const ProfileReport report =
      ApplyProfile(board.image, board.settings,
                   Parsed("[settings]\n\"" + many + " / Boot mode\" = \"Legacy\"\n\"" + many +
                          "\" = \"x\"\n\"Main / x / Fan speed\" = \"High\"\n"));
  ASSERT_EQ(report.results.size(), 3u);
  EXPECT_EQ(report.results[0].outcome, ProfileOutcome::kMoved);
  EXPECT_EQ(report.results[0].foundAs, "Boot / Boot mode");
  // What follows the separators here is "x" each time, and the board has no such label, so trying
  // them all must end in a plain miss.
  EXPECT_EQ(report.results[1].outcome, ProfileOutcome::kNotInImage);
  EXPECT_EQ(report.results[2].outcome, ProfileOutcome::kMoved);
  EXPECT_EQ(report.results[2].foundAs, "Power / Fan speed");
}

// A header may hold bytes that are not UTF-8, such as those of a file name. They are written as
// the characters that they stand for in Windows-1252, since a TOML file must be UTF-8 and the
// parser refuses anything else.
TEST(Profile, WhatIsWrittenIsReadBackWhateverBytesItsHeaderHeld) {
  Profile p;
  p.title = "Board \xff";
  p.source = "caf\xE9.bin";
  p.version = "0.\x80";
  p.entries = {{"Main / Owner name", "Ann", 0}};
  const Profile again = Parsed(WriteProfile(p));
  EXPECT_EQ(again.title, "Board \u00ff");
  EXPECT_EQ(again.source, "caf\u00e9.bin");
  // The byte 0x80 tells Windows-1252 from Latin-1: it is the euro sign in the first and a control
  // character in the second.
  EXPECT_EQ(again.version, "0.\u20ac");
  ASSERT_EQ(again.entries.size(), 1u);
  // The first é is already valid UTF-8 and stays. The lone 0xE9 and the 0xC3 at the end do not
  // form valid sequences, so they are converted one byte at a time.
  EXPECT_EQ(ValidUtf8("caf\u00e9 \xE9\xC3"), "caf\u00e9 \u00e9\u00c3");
}

// The commands, on files.
using test::Outcome;
using test::Quote;

class ProfileCommands : public testing::Test {
 protected:
  // Both settings files go into one folder under the names made from their block ids, so the same
  // --settings argument serves for images of either board.
  ProfileCommands() : oldBoard_(kOldBoard), newBoard_(kNewBoard) {
    for (const Board* b : {&oldBoard_, &newBoard_}) WriteFile(Path(b->datName), b->datBytes);
    WriteFile(Path("old.bin"), oldBoard_.bytes);
    WriteFile(Path("new.bin"), newBoard_.bytes);
  }
  std::string Path(const std::string& name) const { return dir_.File(name); }
  // Puts --settings between the command and its arguments. Only the folder is quoted here: args
  // goes to the shell as it is, so callers quote their own paths and can add a redirection such as
  // "< image".
  Outcome Tool(const std::string& command, const std::string& args) {
    return test::RunTool(command + " --settings " + Quote(dir_.path().string()) + " " + args, io_);
  }

  Board oldBoard_, newBoard_;
  // The files under test and the captured output are kept in separate folders, so the output of a
  // run cannot land among the settings files.
  test::TempDir dir_, io_;
};

TEST_F(ProfileCommands, ApplyWritesOnlyWhenEverySettingAppliesOrWhenPartialIsGiven) {
  const std::string profile = Path("old.toml");
  ASSERT_EQ(Tool("export", Quote(Path("old.bin")) + " -o " + Quote(profile)).status, 0);
  const std::string newImage = Path("new.bin");

  // Without --partial it is all or nothing. Six settings could be applied or already have their
  // value, but the owner, the language, the fan speed and the wake timer cannot, which makes the 4
  // that the message counts.
  Outcome o = Tool("apply", Quote(newImage) + " " + Quote(profile));
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.out.find("moved: \"Main / Quiet boot\""), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("note: the profile was taken from setup block 0x5EED00A1"),
            std::string::npos);
  EXPECT_NE(o.out.find("nothing was written: 4 settings could not be applied"), std::string::npos)
      << o.out;
  EXPECT_EQ(ReadFile(newImage), newBoard_.bytes);

  // Even with --partial the status is 1, since four settings were not applied. The dry run then
  // keeps the image from being written.
  o = Tool("apply", Quote(newImage) + " " + Quote(profile) + " --partial --dry-run");
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.out.find("dry run: nothing was written"), std::string::npos);
  EXPECT_EQ(ReadFile(newImage), newBoard_.bytes);

  o = Tool("apply",
           Quote(newImage) + " " + Quote(profile) + " --partial -o " + Quote(Path("partial.bin")));
  EXPECT_EQ(o.status, 1);
  // With -o the result goes to the other file and the image that was read stays as it is. The
  // steps below rely on that, as they start from new.bin again.
  EXPECT_EQ(ReadFile(newImage), newBoard_.bytes);
  // The same bytes as set of the values that applied.
  o = Tool("set", Quote(newImage) +
                      " 'Main / Asset Tag=DB1-42' 'Boot / Device 1 name=NVMe' "
                      "'Boot / Boot mode=UEFI' 'Boot / Quiet boot=On' 'Boot / First device=NVMe'"
                      " -o " +
                      Quote(Path("set.bin")));
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(ReadFile(Path("partial.bin")), ReadFile(Path("set.bin")));

  // Without -o the image is replaced in place, so this has to be the last step. The result must
  // again be the same as that of set.
  o = Tool("apply", Quote(newImage) + " " + Quote(profile) + " --partial --json");
  // With exceptions turned off, text that is not JSON gives a discarded value. The assertion can
  // then show the output instead of the test ending in an exception.
  const nlohmann::json report = nlohmann::json::parse(o.out, nullptr, false);
  ASSERT_FALSE(report.is_discarded()) << o.out;
  EXPECT_EQ(report["written"], true);
  // Checks inside a loop pass if the loop never meets its case, so this records that the ambiguous
  // setting was in the report.
  bool ambiguous = false;
  for (const auto& s : report["settings"])
    if (s["outcome"] == "ambiguous") {
      ambiguous = true;
      EXPECT_EQ(s["candidates"], (nlohmann::json{"Cooling / Fan speed", "Fans / Fan speed"}));
    }
  EXPECT_TRUE(ambiguous) << o.out;
  EXPECT_EQ(ReadFile(newImage), ReadFile(Path("set.bin")));
}

// apply --check: a drift check that writes nothing and tells by its exit status whether the
// image holds the profile (0), would change (1) or cannot take it (2).
TEST_F(ProfileCommands, CheckTellsDriftByItsExitStatusAndWritesNothing) {
  const std::string profile = Path("old.toml");
  ASSERT_EQ(Tool("export", Quote(Path("old.bin")) + " -o " + Quote(profile)).status, 0);
  // The profile was taken while Quiet boot was On. Switching it Off in a copy gives an image that
  // differs from the profile in this one setting.
  ASSERT_EQ(Tool("set", Quote(Path("old.bin")) + " 'Main / Quiet boot=Off' -o " +
                            Quote(Path("drifted.bin")))
                .status,
            0);
  const Bytes drifted = ReadFile(Path("drifted.bin"));
  struct Case {
    const char* what;
    std::string args;
    int status;
    std::string said;
  };
  // With --each the worst result decides: 0 and 1 give 1, and 1 and 2 give 2. A missing image
  // counts as one that cannot take the profile, so it is 2 here and not the 1 of an ordinary
  // apply.
  const Case cases[] = {
      {"holds the profile", Quote(Path("old.bin")) + " " + Quote(profile), 0,
       "check: the image holds this profile\n"},
      {"would change", Quote(Path("drifted.bin")) + " " + Quote(profile), 1,
       "set: \"Main / Quiet boot\" = \"On\"\n"},
      {"would change, with -o",
       Quote(Path("drifted.bin")) + " " + Quote(profile) + " -o " + Quote(Path("out.bin")), 1,
       "check: the image does not hold this profile; nothing was written"},
      {"settings that cannot be applied", Quote(Path("new.bin")) + " " + Quote(profile), 2,
       "check: not every setting can be applied\n"},
      {"a missing image", Quote(Path("none.bin")) + " " + Quote(profile), 2, ""},
      {"each image: the worst counts",
       Quote(profile) + " --each " + Quote(Path("old.bin")) + " " + Quote(Path("drifted.bin")), 1,
       "check: the image holds this profile\n"},
      {"each image, one that cannot take it",
       Quote(profile) + " --each " + Quote(Path("drifted.bin")) + " " + Quote(Path("new.bin")), 2,
       "check: the image does not hold this profile"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome o = Tool("apply", c.args + " --check");
    EXPECT_EQ(o.status, c.status) << o.out << o.err;
    EXPECT_NE(o.out.find(c.said), std::string::npos) << o.out;
  }
  // Checked after all the cases, so a write by one of them would be found, including the case that
  // names an output file.
  EXPECT_EQ(ReadFile(Path("drifted.bin")), drifted);
  EXPECT_EQ(ReadFile(Path("new.bin")), newBoard_.bytes);
  EXPECT_FALSE(std::filesystem::exists(Path("out.bin")));
  // It lists what --dry-run lists; --dry-run keeps its exit status 0.
  const Outcome dry =
      Tool("apply", Quote(Path("drifted.bin")) + " " + Quote(profile) + " --dry-run");
  EXPECT_EQ(dry.status, 0);
  const Outcome check =
      Tool("apply", Quote(Path("drifted.bin")) + " " + Quote(profile) + " --check");
  // Both outputs are cut off before their closing line, the one part in which they differ, and
  // what remains must be equal.
  EXPECT_EQ(check.out.substr(0, check.out.rfind("check:")),
            dry.out.substr(0, dry.out.rfind("dry run:")));
}

TEST_F(ProfileCommands, ARoundTripChangesNoByteAndChangedFromKeepsOnlyWhatDiffers) {
  const std::string image = Path("old.bin");
  ASSERT_EQ(Tool("set", Quote(image) + " 'Boot / Boot mode=Legacy' 'Main / Owner name=Ann'").status,
            0);
  const Bytes edited = ReadFile(image);
  struct stat before {};
  ASSERT_EQ(stat(image.c_str(), &before), 0);
  Outcome o = Tool("export", Quote(image) + " -o " + Quote(Path("p.toml")));
  ASSERT_EQ(o.status, 0) << o.err;
  o = Tool("apply", Quote(image) + " " + Quote(Path("p.toml")));
  EXPECT_EQ(o.status, 0) << o.out << o.err;
  EXPECT_NE(o.out.find("nothing to write"), std::string::npos) << o.out;
  EXPECT_EQ(ReadFile(image), edited);
  struct stat after {};
  ASSERT_EQ(stat(image.c_str(), &after), 0);
  // A file that is saved by replacing it gets a new inode even if its content is the same.
  EXPECT_EQ(before.st_ino, after.st_ino);  // not even replaced by the same bytes

  WriteFile(Path("maker.bin"), oldBoard_.bytes);
  // Two values were changed from the maker's, so two entries remain. They come in page order, Main
  // before Boot, although set was given them the other way round.
  o = Tool("export", Quote(image) + " --changed-from " + Quote(Path("maker.bin")));
  EXPECT_EQ(o.status, 0) << o.err;
  const Profile changed = Parsed(o.out);
  ASSERT_EQ(changed.entries.size(), 2u) << o.out;
  EXPECT_EQ(changed.entries[0].name, "Main / Owner name");
  EXPECT_EQ(changed.entries[1].value, "Legacy");
}

TEST_F(ProfileCommands, EachImageIsAppliedAndSavedOnItsOwn) {
  WriteFile(Path("p.toml"), Bytes{});
  const std::string text = "[settings]\n\"Boot / Boot mode\" = \"Legacy\"\n";
  WriteFile(Path("p.toml"), Bytes(text.begin(), text.end()));
  WriteFile(Path("a.bin"), oldBoard_.bytes);
  WriteFile(Path("b.bin"), oldBoard_.bytes);
  // The missing image is second of four, so the images after it show that one failure does not
  // stop the rest. The exit status still tells of it.
  const Outcome o = Tool("apply", Quote(Path("p.toml")) + " --each " + Quote(Path("a.bin")) + " " +
                                      Quote(Path("missing.bin")) + " " + Quote(Path("new.bin")) +
                                      " " + Quote(Path("b.bin")));
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("missing.bin"), std::string::npos) << o.err;
  EXPECT_NE(o.out.find(Path("a.bin") + ":\n  set: \"Boot / Boot mode\""), std::string::npos)
      << o.out;
  for (const char* name : {"a.bin", "b.bin"}) {
    Board expected(kOldBoard);
    const PagePlan plan = PlanPages(expected.settings, expected.image);
    // The expected bytes are worked out in memory from a fresh board for each file, so the files
    // are not merely compared with each other.
    ASSERT_TRUE(
        tool::ApplySettings(expected.image, expected.settings, plan, {"Boot / Boot mode=Legacy"})
            .empty());
    const Bytes got = ReadFile(Path(name));
    ASSERT_EQ(got.size(), expected.Loaded().size());
    EXPECT_TRUE(std::equal(got.begin(), got.end(), expected.Loaded().data())) << name;
  }
  // "Boot / Boot mode" is "Legacy" in the new board too (index 1 there).
  EXPECT_EQ(test::Get32(ReadFile(Path("new.bin")), 0x2000 + 0x128), 1u);

  // Both are mistakes in the command line, hence status 2: --each without an image, and --each
  // with a single output for possibly many images.
  EXPECT_EQ(Tool("apply", Quote(Path("p.toml")) + " --each").status, 2);
  EXPECT_EQ(
      Tool("apply", Quote(Path("p.toml")) + " --each " + Quote(Path("a.bin")) + " -o x").status, 2);
}

// Files that are damaged, missing or no ordinary files at all are refused with one line that
// begins with the file's name, plus the line number where the content is at fault.
TEST_F(ProfileCommands, HostileProfileFilesGetAClearMessageAndNothingIsWritten) {
  std::string many = "[settings]\n";
  for (int i = 0; i < 100000; ++i) many += "\"Main / Setting " + std::to_string(i) + "\" = \"x\"\n";
  WriteFile(Path("many.toml"), Bytes(many.begin(), many.end()));
  const std::string bad = "[settings]\n\"Boot / Boot mode\" = \"UEFI\n";
  WriteFile(Path("bad.toml"), Bytes(bad.begin(), bad.end()));
#ifndef _WIN32
  // Opening a FIFO for reading normally waits until someone opens it for writing, and nobody does
  // here. If the tool tried to read it that way, it would hang instead of giving a message.
  ASSERT_EQ(mkfifo(Path("fifo.toml").c_str(), 0600), 0);
#endif
  std::filesystem::create_directory(Path("folder.toml"));
  struct Case {
    const char* file;
    const char* says;
  };
  const Case cases[] = {
      {"bad.toml", "bad.toml:2:"},
#ifdef _WIN32
      {"con.toml", "con.toml: "},  // the console, in any folder
#else
      {"fifo.toml", "fifo.toml: "},
#endif
      {"folder.toml", "folder.toml: "},
      {"none.toml", "none.toml: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Outcome o = Tool("apply", Quote(Path("old.bin")) + " " + Quote(Path(c.file)));
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    // Exactly one line, so that a refused file does not bring the usage text or a second message
    // with it.
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_EQ(ReadFile(Path("old.bin")), oldBoard_.bytes);
  }
  const Outcome o = Tool("apply", Quote(Path("old.bin")) + " " + Quote(Path("many.toml")));
  EXPECT_EQ(o.status, 1);
  // None of the 100,000 names is on the board. The profile itself is well formed and below the
  // limit on settings, so it is read and reported on, and the total must be right.
  EXPECT_NE(o.out.find("in all: 100000 not in this image"), std::string::npos);
  EXPECT_EQ(ReadFile(Path("old.bin")), oldBoard_.bytes);
}

TEST_F(ProfileCommands, AnImageWrittenToStandardOutputIsAllThatGoesThere) {
  const std::string text = "[settings]\n\"Boot / Boot mode\" = \"Legacy\"\n";
  WriteFile(Path("p.toml"), Bytes(text.begin(), text.end()));
  const std::string image = Quote(Path("old.bin")), profile = Quote(Path("p.toml"));
  // The reference is written to a file by the ordinary route; what the cases below send to
  // standard output must be the same bytes.
  ASSERT_EQ(Tool("apply", image + " " + profile + " -o " + Quote(Path("expected.bin"))).status, 0);
  const Bytes expected = ReadFile(Path("expected.bin"));
  // The file into which a run's standard output is captured. It is read as bytes because it holds
  // an image here and not text.
  const std::string out = io_.File("stdout");
  struct Case {
    const char* what;
    std::string args;
    bool json;
  };
  // Standard output is chosen by "-o -", or follows from reading the image from standard input,
  // since there is no file to write back to. In these cases the report moves to standard error, as
  // JSON too.
  const Case cases[] = {
      {"-o -", image + " " + profile + " -o -", false},
      {"an image from standard input, in place", "- " + profile + " < " + image, false},
      {"--each -", profile + " --each - < " + image, false},
      {"-o - --json", image + " " + profile + " -o - --json", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome o = Tool("apply", c.args);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(ReadFile(out), expected);
    if (c.json) {
      const nlohmann::json report = nlohmann::json::parse(o.err, nullptr, false);
      ASSERT_FALSE(report.is_discarded()) << o.err;
      EXPECT_EQ(report["written"], true);
    } else {
      EXPECT_NE(o.err.find("set: \"Boot / Boot mode\" = \"Legacy\""), std::string::npos) << o.err;
      EXPECT_NE(o.err.find("written to standard output\n"), std::string::npos) << o.err;
    }
  }
  // Nothing goes to standard output in a dry run: the report does.
  const Outcome o = Tool("apply", image + " " + profile + " -o - --dry-run");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out.rfind("set: \"Boot / Boot mode\"", 0), 0u) << o.out;
  EXPECT_EQ(ReadFile(Path("old.bin")), oldBoard_.bytes);
}

TEST_F(ProfileCommands, EveryReportIsCompleteAndTrueOrTheExitStatusSaysNot) {
  const std::string text = "[settings]\n\"Boot / Boot mode\" = \"Legacy\"\n";
  WriteFile(Path("p.toml"), Bytes(text.begin(), text.end()));
  WriteFile(Path("a.bin"), oldBoard_.bytes);
  const std::string image = Quote(Path("old.bin")), profile = Quote(Path("p.toml"));
  // A report that cannot be written is a failure.
  for (const char* options : {" --dry-run", " --dry-run --json"}) {
    SCOPED_TRACE(options);
    // Run directly and not through Tool, because standard output has to go to /dev/full. Opening
    // that device works, but writing to it fails as if the disk were full.
    EXPECT_EQ(test::RunCommand(std::string(ZARN_TOOL) + " apply --settings " +
                               Quote(dir_.path().string()) + " " + image + " " + profile + options +
                               " >/dev/full 2>" + io_.File("err")),
              1);
    const Bytes err = ReadFile(io_.File("err"));
    EXPECT_NE(std::string(err.begin(), err.end())
                  .find("standard output: cannot be written; the report is incomplete; nothing "
                        "was written"),
              std::string::npos);
  }
  // An image is saved before its lines are known: when they are lost, the failure says that
  // the image was written all the same.
  for (const char* options : {"", " --json"}) {
    SCOPED_TRACE(options);
    // Made afresh for each round, since the run before has changed it and a second apply would
    // find nothing to write.
    WriteFile(Path("w.bin"), oldBoard_.bytes);
    EXPECT_EQ(test::RunCommand(std::string(ZARN_TOOL) + " apply --settings " +
                               Quote(dir_.path().string()) + " " + Quote(Path("w.bin")) + " " +
                               profile + options + " >/dev/full 2>" + io_.File("err")),
              1);
    const Bytes err = ReadFile(io_.File("err"));
    EXPECT_NE(std::string(err.begin(), err.end())
                  .find("standard output: cannot be written; the report is incomplete; the image "
                        "was written all the same: " +
                        Path("w.bin")),
              std::string::npos)
        << std::string(err.begin(), err.end());
    // The profile changes boot mode, so differing bytes confirm what the message says: the image
    // was written although its report was lost.
    EXPECT_NE(ReadFile(Path("w.bin")), oldBoard_.bytes);
  }
  // --json names every image, with why it was not applied or not written.
  struct Case {
    const char* what;
    std::string args;
    int status;
    std::vector<std::string> errors;  // per image, empty for none
  };
  // An output that is also an input is a mistake in the command line and gives 2; files that
  // cannot be read or written give 1. With --each, the images before and after the missing one
  // have no error of their own.
  const Case cases[] = {
      {"an image that does not load", Quote(Path("none.bin")) + " " + profile, 1, {"none.bin"}},
      {"an output that is an input", image + " " + profile + " -o " + profile, 2, {"p.toml"}},
      {"an output that cannot be written",
       image + " " + profile + " -o " + Quote(Path("no/such/folder.bin")),
       1,
       {"cannot be written"}},
      {"--each",
       profile + " --each " + Quote(Path("a.bin")) + " " + Quote(Path("none.bin")) + " " +
           Quote(Path("new.bin")),
       1,
       {"", "none.bin", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome o = Tool("apply", c.args + " --json");
    EXPECT_EQ(o.status, c.status) << o.err;
    // One object, or with --each one a line (JSON Lines).
    nlohmann::json report = nlohmann::json::array();
    for (std::size_t at = 0, end; at < o.out.size(); at = end + 1) {
      // With --each an object ends at its line break; otherwise the whole output is a single
      // object. The next one begins right after that end.
      end = c.args.find("--each") != std::string::npos ? o.out.find('\n', at) : o.out.size();
      report.push_back(nlohmann::json::parse(o.out.substr(at, end - at), nullptr, false));
      ASSERT_FALSE(report.back().is_discarded()) << o.out;
    }
    ASSERT_EQ(report.size(), c.errors.size()) << o.out;
    for (std::size_t k = 0; k < c.errors.size(); ++k) {
      // Checked both ways: an image that failed must have the key, and one that did not must not
      // have it.
      EXPECT_EQ(report[k].contains("error"), !c.errors[k].empty()) << o.out;
      if (c.errors[k].empty()) continue;
      EXPECT_EQ(report[k]["written"], false);
      EXPECT_NE(report[k]["error"].get<std::string>().find(c.errors[k]), std::string::npos)
          << o.out;
    }
  }
  // In text, an image that was not written lists no setting as set.
  const Outcome o = Tool("apply", image + " " + profile + " -o " + Quote(Path("no/such/x.bin")));
  EXPECT_EQ(o.status, 1);
  // Saving failed after the settings had been applied in memory. A "set:" line would claim a
  // change that is in no file, so the output begins with the statement that nothing was written.
  EXPECT_EQ(o.out.find("set:"), std::string::npos) << o.out;
  EXPECT_EQ(o.out.rfind("nothing was written: ", 0), 0u) << o.out;
  EXPECT_NE(o.err.find("cannot be written"), std::string::npos) << o.err;
  EXPECT_EQ(ReadFile(Path("old.bin")), oldBoard_.bytes);
}

#ifndef _WIN32  // Windows names are UTF-16: none is a byte string that is not UTF-8
TEST_F(ProfileCommands, AnExportOfAnImageWithASingleByteNameIsAppliedBack) {
  // In the file's name the é is the single byte 0xE9, which is not valid UTF-8. The export puts
  // the image's name into the profile as its source, so it has to be converted or the profile
  // could not be read back.
  const std::string latin = Path("caf\xE9.bin");
  WriteFile(latin, oldBoard_.bytes);
  ASSERT_EQ(Tool("export", Quote(latin) + " -o " + Quote(Path("latin.toml"))).status, 0);
  const Bytes text = ReadFile(Path("latin.toml"));
  EXPECT_TRUE(IsValidUtf8(std::string(text.begin(), text.end())));
  const Outcome o = Tool("apply", Quote(latin) + " " + Quote(Path("latin.toml")));
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("nothing to write"), std::string::npos) << o.out;
}

TEST_F(ProfileCommands, JsonNamesAnImageWhoseNameIsNotUtf8AsShowDoes) {
  WriteFile(Path("old\xff.bin"), oldBoard_.bytes);
  // 64 equal bytes are no image, so this run is refused and its report takes another path than
  // that of the good image. Both must name the file in the same way.
  WriteFile(Path("junk\xff.bin"), Bytes(64, 0xAB));
  WriteFile(Path("p.toml"), Bytes{'[', 's', 'e', 't', 't', 'i', 'n', 'g', 's', ']', '\n'});
  // Applied, and refused as no image: each report names the image.
  for (const std::string name : {"old", "junk"}) {
    const Outcome o =
        Tool("apply", Quote(Path(name + "\xff.bin")) + " " + Quote(Path("p.toml")) + " --json");
    const auto j = nlohmann::json::parse(o.out);  // throws on bytes that are not UTF-8
    // JSON text must be UTF-8, so the byte 0xFF appears as the four characters \xFF. The doubled
    // backslash here is C++ spelling.
    EXPECT_EQ(j["image"], Path(name + "\\xFF.bin"));
  }
}
#endif

TEST_F(ProfileCommands, AnOutputThatIsAnInputIsRefused) {
  WriteFile(Path("p.toml"), Bytes{'[', 's', 'e', 't', 't', 'i', 'n', 'g', 's', ']', '\n'});
  const std::string image = Quote(Path("old.bin"));
  for (const std::string& args :
       {"set " + image + " 'Boot / Boot mode=Legacy' -o " + image,
        "apply " + image + " " + Quote(Path("p.toml")) + " -o " + image,
        "apply " + image + " " + Quote(Path("p.toml")) + " -o " + Quote(Path("p.toml")),
        "export " + image + " -o " + image}) {
    SCOPED_TRACE(args);
    // Splits the command from its arguments at the first space, because Tool has to put --settings
    // between them.
    const std::size_t space = args.find(' ');
    const Outcome o = Tool(args.substr(0, space), args.substr(space + 1));
    // Status 2 is that of a mistake in the command line. The image is compared after each command,
    // export included, as writing a profile over it would destroy it.
    EXPECT_EQ(o.status, 2) << o.err;
    EXPECT_EQ(ReadFile(Path("old.bin")), oldBoard_.bytes);
  }
}

TEST_F(ProfileCommands, MistypedNamesAndCommandsGetTheClosestOnes) {
  Outcome o = Tool("get", Quote(Path("old.bin")) + " 'boot / boot mod'");
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("no such setting; did you mean \"Boot / Boot mode\"?"), std::string::npos)
      << o.err;
  o = Tool("set", Quote(Path("old.bin")) + " 'Boot / Bot mode=UEFI'");
  EXPECT_NE(o.err.find("did you mean \"Boot / Boot mode\"?"), std::string::npos) << o.err;
  // Each suggestion compares a name with every setting: the first twenty names get one.
  for (const std::string command : {"get", "set"}) {
    std::string names;
    // 25 names that each differ from "Boot / Boot mode" in a character or two, so that a
    // suggestion would be possible for each. That only 20 appear is then due to the limit and not
    // to a name that is too far off.
    for (int i = 0; i < 25; ++i)
      names += " 'Boot / Boot mod" + std::to_string(i) + (command == "set" ? "=UEFI'" : "'");
    o = Tool(command, Quote(Path("old.bin")) + names);
    EXPECT_EQ(o.status, 1);
    std::size_t suggested = 0;
    // Counts the occurrences by searching on from one character after the last one found.
    for (std::size_t at = o.err.find("did you mean"); at != std::string::npos;
         at = o.err.find("did you mean", at + 1))
      ++suggested;
    EXPECT_EQ(suggested, 20u) << o.err;
  }
  // A value of many "=" after a name: the name is found, the value is not offered.
  o = Tool("set", Quote(Path("old.bin")) + " 'Boot / Boot mode" + std::string(5000, '=') + "'");
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("is not one of the choices"), std::string::npos) << o.err.substr(0, 300);
  // Run directly, since a mistyped command is what is being checked and it needs no settings
  // folder. An unknown command is a usage error, status 2, and still gets a suggestion.
  EXPECT_EQ(test::RunCommand(std::string(ZARN_TOOL) + " aply x y 2>" + io_.File("e")), 2);
  const Bytes err = ReadFile(io_.File("e"));
  EXPECT_NE(std::string(err.begin(), err.end()).find("did you mean 'apply'?"), std::string::npos);
}

}  // namespace
}  // namespace zarn
