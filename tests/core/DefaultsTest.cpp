// Defaults and help in the settings file: how the records are walked and refused, what the plan
// gives each control, and the document's reset to defaults and comparison with them.
// SPDX-License-Identifier: MIT
#include "settings/Defaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <tuple>

#include "Builders.h"
#include "document/Document.h"
#include "settings/PagePlan.h"
#include "settings/SettingsFile.h"

namespace zarn {
namespace {

using test::Bytes;
using test::SettingsBuilder;

// Low byte first, the order the settings file and the image use for numbers: Number(0x01020304) is
// {4, 3, 2, 1}. Each conversion to the byte type keeps only the lowest eight bits of the shifted
// value.
Bytes Number(std::uint32_t v) {
  return {Bytes::value_type(v), Bytes::value_type(v >> 8), Bytes::value_type(v >> 16),
          Bytes::value_type(v >> 24)};
}
// Pads with NULs to exactly size bytes, the form a text default must have. The copy has no bound
// of its own, so text may not be longer than size; at equal length no NUL would be left at the
// end.
Bytes Text(const std::string& text, std::size_t size) {
  Bytes b(size, 0);
  std::copy(text.begin(), text.end(), b.begin());
  return b;
}
// Turns bytes into a string so that a failed comparison prints them. The length is passed along
// because numbers hold zero bytes, at which a plain C string would stop.
std::string Str(ByteView bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Each case builds a file with one fault and names the refused record by its index in file order,
// counted from 0. Field() takes no index: in the cases that call it, the page or the first default
// is still record 0.
TEST(DefaultAndHelpRecords, EachMalformedOneIsRefusedAtItsOwnOffset) {
  struct Case {
    const char* what;
    std::function<SettingsBuilder()> make;
    std::size_t record;  // index of the record refused
    const char* says;
  } cases[] = {
      {"a default without its field reference",
       [] {
         // Kind 8 with three bytes after it, too few for a 32-bit field reference.
         return SettingsBuilder().Page("P").Raw({8, 1, 2, 3});
       },
       1, "too small"},
      {"a help record of its kind alone",
       [] { return SettingsBuilder().Page("P").Label(0, 0, "L").Raw({9}); }, 2, "too small"},
      {"a help text without its NUL",
       [] {
         // Long enough to pass the size check, so the missing terminator has to be what refuses
         // it.
         return SettingsBuilder().Page("P").Label(0, 0, "L").Raw({9, 'h', 'i'});
       },
       2, "NUL"},
      {"a help record first of all", [] { return SettingsBuilder().Help("h").Page("P"); }, 0,
       "not right after a control"},
      {"a help record after a page", [] { return SettingsBuilder().Page("P").Help("h"); }, 1,
       "not right after a control"},
      {"a help record after an origin",
       [] { return SettingsBuilder().Page("P").Label(0, 0, "L").Origin(1, 1).Help("h"); }, 3,
       "not right after a control"},
      {"a help record after a skipped kind",
       [] { return SettingsBuilder().Page("P").Label(0, 0, "L").Raw({200}).Help("h"); }, 3,
       "not right after a control"},
      {"a help record after a default",
       [] {
         // Page is record 0, the list 1, the default 2 and the help 3. The default between them is
         // enough to part the help from its control, although the default belongs to that
         // control's own field.
         SettingsBuilder b;
         const auto f = b.Field(0x40, 4);
         b.Page("P").FixedList(0, 0, f, {"A"}).Default(f, Number(0)).Help("h");
         return b;
       },
       3, "not right after a control"},
      {"two help records for one control",
       [] { return SettingsBuilder().Page("P").Label(0, 0, "L").Help("a").Help("b"); }, 3,
       "second help"},
      {"two defaults for one field",
       [] {
         // Both defaults hold the same value: a repeat is refused even when the two agree.
         SettingsBuilder b;
         const auto f = b.Field(0x40, 4);
         b.Page("P").FixedList(0, 0, f, {"A"}).Default(f, Number(0)).Default(f, Number(0));
         return b;
       },
       3, "second default"},
      // The first record, in file order, that repeats a field is the one refused, whichever
      // field it names.
      {"the first repeat of two",
       [] {
         SettingsBuilder b;
         const auto f = b.Field(0x40, 4), g = b.Field(0x44, 4);
         // Records 0 to 3 name f, g, g, f, so record 2 is the first repeat. A check that went
         // field by field, f first, would point at record 3 instead.
         b.Default(f, Number(0)).Default(g, Number(0)).Default(g, Number(1)).Default(f, Number(1));
         return b;
       },
       2, "second default"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The builder is kept beside its bytes because it is asked afterwards where each record went.
    const SettingsBuilder b = c.make();
    const Bytes bytes = b.Build();
    auto problem = SettingsFile::Validate(ByteView(bytes.data(), bytes.size()));
    ASSERT_TRUE(problem);
    // The offset shows that the right record was refused, and the message below that it was for
    // the right reason. at() throws on a wrong index in the table instead of reading past the
    // offsets.
    EXPECT_EQ(problem->offset, b.RecordOffsets().at(c.record)) << problem->message;
    EXPECT_NE(problem->message.find(c.says), std::string::npos) << problem->message;
    // Load tells only that the file is corrupt, without the place, but it must refuse the same
    // files that Validate does.
    EXPECT_EQ(SettingsFile().Load(bytes), SettingsResult::kCorrupt);
  }
}

// Loading checks the form of the records only. Whether a default fits its field, or names a field
// that a control uses, does not stop the file from loading; a default that does not fit is dealt
// with when it is used.
TEST(DefaultAndHelpRecords, UnusualButWellFormedOnesLoad) {
  SettingsBuilder b;
  const auto f = b.Field(0x40, 4);
  b.Page("P")
      .Label(0, 0, "L")
      .Help("")  // an empty help line
      .FixedList(0, 0, f, {"A"})
      .Help("list")
      .NameList(0, 0, f, {})
      .Help("names")
      .Text(0, 0, f)
      .Help("text")
      .Default(f, {})               // no bytes: fits no field, but walks
      .Default(0xFFFFFFFF, {1, 2})  // a field reference nothing uses
      .Default(0x7FFFFFFF, Bytes(300, 0xAB))
      .Label(0, 0, "before a help of its own")
      .Help("x");
  SettingsFile file;
  EXPECT_EQ(file.Load(b.Build()), SettingsResult::kLoaded);
  // A control before the first page may have help too.
  EXPECT_EQ(SettingsFile().Load(SettingsBuilder().Label(0, 0, "L").Help("h").Build()),
            SettingsResult::kLoaded);
}

// A board with help and defaults: Mode (list) and Boot (name list) share one number field.
struct HelpBoard {
  SettingsBuilder b;
  // These initializers call b, so b has to stay declared above them: members are initialized in
  // the order of their declaration.
  std::uint32_t mode = b.Field(0x40, 4), name = b.Field(0x50, 12), level = b.Field(0x60, 4);
  // Makes eight controls in file order, labels at the even indexes: Mode's list is 1, Name's text
  // 3, Boot's name list 5 and Level's list 7. The tests below use these numbers.
  HelpBoard() {
    // A default is matched by its field reference and not by its place, so Name's may come before
    // the page and Mode's after every control. Help is the opposite: it belongs to the control
    // right before it.
    b.Default(name, Text("Disk", 12))
        .Page("P")
        .Label(0, 0, "Mode")
        .Help("label help")
        .FixedList(10, 0, mode, {"Off", "On", "Auto"})
        .Help("How the board starts")
        .Label(0, 30, "Name")
        .Text(10, 30, name)
        .Label(0, 60, "Boot")
        .NameList(10, 60, mode, {name})
        .Help("Boot device")
        .Label(0, 90, "Level")
        .FixedList(10, 90, level, {"0", "1"})
        .Default(mode, Number(1))
        .Default(kNoReference, Number(1));  // names no field: no label takes it
  }
};

TEST(PlanPages, GivesEachControlItsHelpAndItsFieldsDefault) {
  HelpBoard board;
  SettingsFile settings;
  ASSERT_EQ(settings.Load(board.b.Build()), SettingsResult::kLoaded);
  ImageBuffer image;
  Bytes bytes = test::MakeImage(0x1000, 0x100, 1, 0x100);
  std::copy_n(bytes.begin(), bytes.size(), image.Bytes().begin());
  ASSERT_TRUE(image.FindSetupBlock());
  // Planned with and without an image: help and defaults come from the settings file alone, so
  // both plans must agree on everything checked here.
  for (const PagePlan& plan : {PlanPages(settings, image), PlanPages(settings)}) {
    ASSERT_EQ(plan.controls.size(), 8u);
    const PlannedControl &modeLabel = plan.controls[0], &mode = plan.controls[1],
                         &name = plan.controls[3], &boot = plan.controls[5],
                         &level = plan.controls[7];
    EXPECT_EQ(modeLabel.help, "label help");
    EXPECT_FALSE(modeLabel.defaultValue);
    EXPECT_EQ(mode.help, "How the board starts");
    // The help record between a label and its list leaves the list its label.
    EXPECT_EQ(mode.label, 0u);
    EXPECT_EQ(SettingName(plan, 1), "P / Mode");
    EXPECT_EQ(name.help, "");
    EXPECT_EQ(boot.help, "Boot device");
    EXPECT_EQ(level.help, "");
    ASSERT_TRUE(mode.defaultValue);
    // The temporary from Number lives until the end of the full expression, and Str has copied its
    // bytes by then.
    EXPECT_EQ(Str(*mode.defaultValue), Str(ByteView(Number(1).data(), 4)));
    ASSERT_TRUE(boot.defaultValue);  // the same field as Mode
    // Compares addresses, not values: Mode and Boot point at the same stored bytes and have no
    // copy each.
    EXPECT_EQ(boot.defaultValue->data(), mode.defaultValue->data());
    ASSERT_TRUE(name.defaultValue);
    EXPECT_EQ(DefaultText(*name.defaultValue), "Disk");
    EXPECT_FALSE(level.defaultValue);
  }
}

// A reader that knows only kinds 1..7 skips 8 and 9 as this one skips kind 0: the same file
// with its new records turned into kind 0 gives the same pages and controls.
TEST(PlanPages, AReaderOfTheFirstSevenKindsSeesTheSamePages) {
  HelpBoard board;
  const Bytes with = board.b.Build();
  // Only the kind byte, four bytes into a record, is changed. Lengths and offsets stay as they
  // were, so the record offsets of the two plans can be compared directly below.
  Bytes without = with;
  for (std::uint32_t at : board.b.RecordOffsets())
    if (without[at + 4] == itDefault || without[at + 4] == itHelp) without[at + 4] = 0;
  SettingsFile a, b;
  ASSERT_EQ(a.Load(with), SettingsResult::kLoaded);
  ASSERT_EQ(b.Load(without), SettingsResult::kLoaded);
  Bytes bytes = test::MakeImage(0x1000, 0x100, 1, 0x100);
  // Four characters, so the NUL is copied too. 0x150 is the block's 0x100 plus Name's offset 0x50,
  // and 0x140 below is Mode's field, set to its third choice, "Auto".
  std::copy_n("SSD", 4, bytes.begin() + 0x150);
  test::Put32(bytes, 0x140, 2);
  // Has to follow the writes above, which change the sum over the block.
  test::FixChecksum(bytes, 0x100);
  ImageBuffer image;
  std::copy_n(bytes.begin(), bytes.size(), image.Bytes().begin());
  ASSERT_TRUE(image.FindSetupBlock());
  const PagePlan pa = PlanPages(a, image), pb = PlanPages(b, image);
  ASSERT_EQ(pa.pages.size(), pb.pages.size());
  for (std::size_t i = 0; i < pa.pages.size(); ++i) {
    EXPECT_EQ(pa.pages[i].record, pb.pages[i].record);
    EXPECT_EQ(pa.pages[i].caption, pb.pages[i].caption);
  }
  // Everything a control shows but its help and default.
  auto shown = [](const PagePlan& plan, std::size_t i) {
    const PlannedControl& c = plan.controls[i];
    // The kind is compared as an int, and a missing selection or label as the largest value of its
    // type, so that a missing one differs from index 0.
    return std::tuple(static_cast<int>(c.kind), c.record, c.page, c.left, c.top, c.caption, c.items,
                      c.selection.value_or(UINT32_MAX), c.field, c.nameFields, c.text,
                      c.label.value_or(SIZE_MAX), SettingName(plan, i));
  };
  ASSERT_EQ(pa.controls.size(), pb.controls.size());
  for (std::size_t i = 0; i < pa.controls.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(shown(pa, i), shown(pb, i));
    // Shows that the changed records were really skipped; otherwise the equal tuples above could
    // come from two files read alike.
    EXPECT_TRUE(pb.controls[i].help.empty());
    EXPECT_FALSE(pb.controls[i].defaultValue);
  }
  EXPECT_EQ(pa.unplaced, pb.unplaced);
}

// The check gets only the field's size and the default's bytes, not the kind of control. The
// length must match exactly, a longer or shorter default is not cut or padded, and a field of no
// bytes takes nothing even though the lengths are equal.
TEST(WhyDefaultDoesNotFit, TakesExactlyTheFieldsBytesAndATextEndedByNuls) {
  struct Case {
    const char* what;
    std::uint32_t size;
    Bytes bytes;
    bool fits;
  } cases[] = {
      {"a number", 4, Number(7), true},
      {"a number of 3 bytes", 4, {1, 2, 3}, false},
      {"a number of 8 bytes", 4, Bytes(8, 0), false},
      {"a text padded with NULs", 8, Text("Disk", 8), true},
      {"an empty text", 8, Bytes(8, 0), true},
      {"the longest text", 8, Text("1234567", 8), true},
      {"a text without its NUL", 8, Bytes(8, 'x'), false},
      {"a byte after the NUL", 8, {'A', 0, 0, 'B', 0, 0, 0, 0}, false},
      {"a text shorter than its field", 8, {'A', 0}, false},
      {"a field of no bytes", 0, {}, false},
      {"a one-byte field", 1, {0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto why = WhyDefaultDoesNotFit(c.size, ByteView(c.bytes.data(), c.bytes.size()));
    // An empty result means that the default fits; the reason is printed when a default was
    // refused that should fit.
    EXPECT_EQ(!why, c.fits) << why.value_or("");
  }
  EXPECT_EQ(TextDefault("Disk", 8), Text("Disk", 8));
  // One byte of the field is kept for the NUL, so a field of 4 takes three characters of the text.
  EXPECT_EQ(TextDefault("too long", 4), Text("too", 4));
  EXPECT_EQ(NumberDefault(0x01020304), (Bytes{4, 3, 2, 1}));
}

constexpr std::uint32_t kBlockAt = 0x200;

// Mode (default 1), Name (default "Disk"), Level (no default), Sum (over the header's checksum
// byte, with a default), Odd (a 3-byte default for a number), Tag (overlaps Name's last bytes,
// with a default that disagrees with Name's).
struct ResetBoard {
  SettingsFile settings;
  Bytes bytes = test::MakeImage(0x1000, kBlockAt, 0x5eed0009, 0x200);
  Document doc;
  // Indexes of the controls in the plan. Each Labelled call adds a label and then its setting, so
  // the settings have the odd numbers and 0 is Mode's label.
  const std::size_t mode = 1, name = 3, level = 5, sum = 7, odd = 9, tag = 11;

  ResetBoard() {
    SettingsBuilder b;
    // Name covers 0x50 to 0x5B and Tag 0x58 to 0x5B, so Tag shares Name's last four bytes. Name's
    // default has NULs there and Tag's has ones, which is the disagreement the conflict test
    // needs.
    const auto modeField = b.Field(0x40, 4), nameField = b.Field(0x50, 12),
               levelField = b.Field(0x60, 4), sumField = b.Field(16, 4),
               oddField = b.Field(0x64, 4), tagField = b.Field(0x58, 4);
    b.Page("P")
        .LabelledList("Mode", modeField, {"Off", "On", "Auto"})
        .LabelledText("Name", nameField)
        .LabelledList("Level", levelField, {"0", "1"})
        .LabelledList("Sum", sumField, {"x"})
        .LabelledList("Odd", oddField, {"x"})
        .LabelledList("Tag", tagField, {"x"})
        .Default(modeField, Number(1))
        .Default(nameField, Text("Disk", 12))
        .Default(sumField, Number(0))
        .Default(oddField, {1, 2, 3})
        .Default(tagField, Number(0x01010101));
    // EXPECT and not ASSERT, here and below: a fatal assertion returns from its function and
    // cannot be used in a constructor.
    EXPECT_EQ(settings.Load(b.Build()), SettingsResult::kLoaded);
    test::Put32(bytes, kBlockAt + 0x40, 2);
    // Cleared first, so that nothing MakeImage put there follows "Net", which is copied without a
    // NUL. It also makes Tag's four bytes zero.
    std::fill_n(bytes.begin() + kBlockAt + 0x50, 12, 0);
    std::copy_n("Net", 3, bytes.begin() + kBlockAt + 0x50);
    test::Put32(bytes, kBlockAt + 0x60, 1);
    test::FixChecksum(bytes, kBlockAt);
    ImageBuffer image;
    image.LoadBytes(ByteView(bytes.data(), bytes.size()));
    EXPECT_TRUE(image.FindSetupBlock());
    doc.Adopt(std::move(image), settings);
  }
  // The offset counts from the start of the setup block: At(0x40) reads the image at 0x240. The
  // result is used without a test, so the four bytes must lie inside the 0x1000 of the image.
  std::uint32_t At(std::uint32_t offset) const {
    return *ByteView(doc.Image().Data(), 0x1000).U32(kBlockAt + offset);
  }
  // Compares the whole image and not just the fields, so a stray write anywhere, the header's
  // checksum byte included, shows up.
  bool AsLoaded() const { return std::equal(bytes.begin(), bytes.end(), doc.Image().Data()); }
};

TEST(ResetToDefaults, IsOneStepThatUndoAndRedoTakeBackAndMakeAgain) {
  ResetBoard board;
  Document& doc = board.doc;
  ASSERT_TRUE(doc.ResetToDefaults({board.mode, board.name, board.level}, "Reset to Defaults"));
  EXPECT_EQ(doc.StepsDone(), 1u);
  EXPECT_EQ(doc.NextUndo()->name, "Reset to Defaults");
  EXPECT_EQ(board.At(0x40), 1u);
  EXPECT_EQ(ShownValue(doc.Plan().controls[board.name]), "Disk");
  EXPECT_EQ(board.At(0x60), 1u);  // Level has no default: passed over
  // The whole field: the text's bytes and the NULs after it.
  EXPECT_EQ(Bytes(doc.Image().Data() + kBlockAt + 0x50, doc.Image().Data() + kBlockAt + 0x5C),
            Text("Disk", 12));
  doc.Undo();
  EXPECT_TRUE(board.AsLoaded());
  // The plan has to follow the bytes back: 2 is "Auto", the value the image was loaded with.
  EXPECT_EQ(doc.Plan().controls[board.mode].selection, 2u);
  doc.Redo();
  EXPECT_EQ(doc.Plan().controls[board.mode].selection, 1u);
  EXPECT_EQ(ShownValue(doc.Plan().controls[board.name]), "Disk");

  // Already at their defaults: nothing changes and no step is made.
  ASSERT_TRUE(doc.ResetToDefaults({board.mode, board.name}, "Reset to Defaults"));
  // StepsDone alone would not show a step that was added and taken back; StepCount covers the
  // undone ones as well.
  EXPECT_EQ(doc.StepsDone(), 1u);
  EXPECT_EQ(doc.StepCount(), 1u);
}

// The same controls are tried twice. Alone, each gives its refusal and leaves no step; together
// with one that can be reset, they are skipped and the step succeeds.
TEST(ResetToDefaults, OneControlThatCannotTakeItsDefaultIsRefusedAndOfSeveralPassedOver) {
  struct Case {
    const char* what;
    std::size_t control;
    Refusal refusal;
    const char* says;
  } cases[] = {
      {"a label", 0, Refusal::kNotASetting, "label"},
      {"no default", 5, Refusal::kNoDefault, "no default"},
      {"over the header", 7, Refusal::kHeader, "header"},
      {"a default that does not fit", 9, Refusal::kNoDefault, "3 bytes"},
      {"no such control", 99, Refusal::kNotASetting, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh board for each case, so that no case sees what an earlier one did to the image or
    // the history.
    ResetBoard board;
    const Outcome refused = board.doc.ResetToDefaults({c.control}, "Reset");
    EXPECT_EQ(refused.refusal, c.refusal);
    EXPECT_NE(refused.why.find(c.says), std::string::npos) << refused.why;
    // Asking beforehand must give the same answer as trying, or a command could be offered that is
    // then refused.
    EXPECT_EQ(board.doc.CheckReset(c.control).refusal, c.refusal);
    EXPECT_TRUE(board.AsLoaded());
    EXPECT_EQ(board.doc.StepCount(), 0u);
  }
  // All of them with Mode: only Mode is written.
  ResetBoard board;
  ASSERT_TRUE(board.doc.ResetToDefaults({0, board.mode, 5, 7, 9, 99}, "Reset"));
  EXPECT_EQ(board.At(0x40), 1u);
  EXPECT_EQ(board.doc.StepsDone(), 1u);
  // The expected image is the loaded one with Mode's four bytes replaced. The checksum is left
  // alone on purpose: a step does not write it.
  Bytes expected = board.bytes;
  test::Put32(expected, kBlockAt + 0x40, 1);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), board.doc.Image().Data()));
}

// Unlike a control without a usable default, a conflict is not passed over: Mode could be reset by
// itself, yet it keeps its value too, because the step is made whole or not at all.
TEST(ResetToDefaults, OverlappingDefaultsThatDisagreeRefuseTheWholeStep) {
  ResetBoard board;
  const Outcome refused = board.doc.ResetToDefaults({board.mode, board.name, board.tag}, "Reset");
  EXPECT_EQ(refused.refusal, Refusal::kConflict);
  EXPECT_NE(refused.why.find("P / Name"), std::string::npos) << refused.why;
  EXPECT_TRUE(board.AsLoaded());
  EXPECT_EQ(board.doc.StepCount(), 0u);
}

TEST(ChangesFromDefaults, ListsTheSettingsThatDifferFromTheirDefaultsOnly) {
  ResetBoard board;
  Document& doc = board.doc;
  // Name and Tag disagree here as well, but a comparison writes nothing to the document, so the
  // overlap that refuses a reset does not refuse this.
  auto changes = doc.ChangesFromDefaults();
  ASSERT_TRUE(changes);
  std::vector<std::string> names;
  for (const SettingChange& c : changes->changes) names.push_back(c.name);
  // Mode (2, its default 1), Name and Tag (their shared bytes); not Level (no default), not
  // Sum (read-only) nor Odd (its default does not fit).
  EXPECT_EQ(names, (std::vector<std::string>{"P / Mode", "P / Name", "P / Tag"}));
  // The default is the before side and the document's value the after side: Mode's default 1 shows
  // as "On" and its present 2 as "Auto".
  EXPECT_EQ(changes->changes[0].before, "On");
  EXPECT_EQ(changes->changes[0].after, "Auto");
  // The bytes that differ all belong to listed settings. Sum and Odd, whose defaults are not
  // applied, add nothing to the count either.
  EXPECT_EQ(changes->otherInBlock, 0u);
  EXPECT_EQ(changes->otherOutside, 0u);

  ASSERT_TRUE(doc.ResetToDefaults({board.mode}, "Reset"));
  // Asked again after the reset, since the earlier result describes the image as it was then. Mode
  // now equals its default and leaves the list.
  changes = doc.ChangesFromDefaults();
  ASSERT_TRUE(changes);
  names.clear();
  for (const SettingChange& c : changes->changes) names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{"P / Name", "P / Tag"}));
  // The document's image is not touched by the comparison.
  EXPECT_EQ(board.At(0x58), 0u);
}

}  // namespace
}  // namespace zarn
