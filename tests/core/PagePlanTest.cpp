// SPDX-License-Identifier: MIT
#include "settings/PagePlan.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "Builders.h"
#include "settings/StoredValues.h"

namespace zarn {
namespace {

using test::Bytes;

constexpr std::uint32_t kBlock = 0x100;

// An image holding a setup block at kBlock, 0x200 bytes long, with the given texts and numbers
// put at block offsets.
struct TestImage {
  // What PlanPages reads. Puts go to bytes and reach this buffer only through Load, so a Put made
  // after Load has no effect on it.
  ImageBuffer image;
  // The block covers 0x100 to 0x2FF of these 0x1000 bytes.
  Bytes bytes = test::MakeImage(0x1000, kBlock, 1, 0x200);

  // Copies the characters as they are and adds no NUL, so a caller that wants one passes a
  // string_view with an explicit length. The offset is not checked: block offset plus length must
  // stay within the vector.
  TestImage& Put(std::uint32_t at, std::string_view text) {
    std::copy(text.begin(), text.end(), bytes.begin() + kBlock + at);
    return *this;
  }
  TestImage& Number(std::uint32_t at, std::uint32_t value) {
    test::Put32(bytes, kBlock + at, value);
    return *this;
  }
  // The order counts: the checksum has to cover the finished contents before they are copied, and
  // the block is searched for in the copy. The result refers to this object's own buffer, so the
  // TestImage must outlive it.
  const ImageBuffer& Load() {
    test::FixChecksum(bytes, kBlock);
    std::copy(bytes.begin(), bytes.end(), image.Bytes().begin());
    EXPECT_TRUE(image.FindSetupBlock());
    return image;
  }
};

// EXPECT_EQ rather than ASSERT_EQ, because a fatal assertion returns without a value and cannot be
// used in a function that returns one.
SettingsFile Loaded(const test::SettingsBuilder& b) {
  SettingsFile s;
  EXPECT_EQ(s.Load(b.Build()), SettingsResult::kLoaded);
  return s;
}

// One run of records goes through the planner. A control's position is its own offset plus the
// current origin; Origin sets that origin, Shift adds to it, and a new page leaves it as it was.
TEST(PlanPages, PlacesEveryControlOnItsPageWithTheOriginCarriedAcrossPages) {
  test::SettingsBuilder b;
  // Both lists below use the choice field, so a single stored number selects in each of them.
  const auto choice = b.Field(0x40, 4), name = b.Field(0x50, 16), device = b.Field(0x60, 16);
  b.Label(1, 1, "before any page")
      .Page("&Main")
      .Origin(20, 30)
      .Label(5, 6, "Mode")
      .FixedList(100, 0, choice, {"Off", "On"})
      .Raw({0, 9, 9, 9, 9, 9, 9, 9, 9})  // a skipped kind leaves origin and page alone
      .Shift(10, 10)
      .Shift(-40, 1)
      .Page("Boot")
      .Text(0, 0, name)
      .NameList(0, 40, choice, {name, device})
      // The origin wraps as 32-bit numbers: 2147483647 + 2147483647 + 2 is 0.
      .Origin(2147483647, 0)
      .Shift(2147483647, 0)
      .Shift(2, 0)
      .Label(10, 10, "Wrapped");
  const SettingsFile s = Loaded(b);
  // One offset for each record in the order built, counting pages, origins, shifts and the raw
  // record: 0 is the label before any page, 1 is Main, 5 the raw record, 8 Boot and 14 the last
  // label.
  const auto records = b.RecordOffsets();
  TestImage t;
  // The stored 1 picks the second item of either list: On in the fixed one, Net in the one that
  // takes its names from the image.
  t.Number(0x40, 1)
      .Put(0x50, std::string_view("Disk\0", 5))
      .Put(0x60, std::string_view("Net\0", 4));
  const PagePlan plan = PlanPages(s, t.Load());

  ASSERT_EQ(plan.pages.size(), 2u);
  EXPECT_EQ(plan.pages[0].caption, "&Main");
  EXPECT_EQ(plan.pages[0].record, records[1]);
  EXPECT_EQ(plan.pages[1].caption, "Boot");
  // With no page begun yet, the first label has nowhere to go; it is reported by its record offset
  // and does not appear among the controls.
  EXPECT_EQ(plan.unplaced, std::vector<std::uint32_t>{records[0]});

  // Origin 20,30 puts the label with offset 5,6 at 25,36. The shifts by 10,10 and -40,1 then move
  // the origin to -10,41, which still holds on Boot: the text lands there and the name list, 40
  // further down, at -10,81.
  struct Expected {
    ControlKind kind;
    std::size_t page;
    std::int32_t left, top;
    std::uint32_t record;
  } expected[] = {
      {ControlKind::kLabel, 0, 25, 36, records[3]},
      {ControlKind::kFixedList, 0, 120, 30, records[4]},
      {ControlKind::kText, 1, -10, 41, records[9]},
      {ControlKind::kNameList, 1, -10, 81, records[10]},
      {ControlKind::kLabel, 1, 10, 10, records[14]},
  };
  // Fatal on a mismatch, since the loop and the checks after it index both arrays by position.
  ASSERT_EQ(plan.controls.size(), std::size(expected));
  for (std::size_t i = 0; i < plan.controls.size(); ++i) {
    SCOPED_TRACE(i);
    const PlannedControl& c = plan.controls[i];
    EXPECT_EQ(c.kind, expected[i].kind);
    EXPECT_EQ(c.page, expected[i].page);
    EXPECT_EQ(c.left, expected[i].left);
    EXPECT_EQ(c.top, expected[i].top);
    EXPECT_EQ(c.record, expected[i].record);
    // ControlAt is the way back from a record offset to an index in plan.controls; for a record
    // that made no control, such as the raw one below, it gives nothing.
    EXPECT_EQ(plan.ControlAt(c.record), i);
  }
  EXPECT_FALSE(plan.ControlAt(records[5]));

  const PlannedControl& list = plan.controls[1];
  EXPECT_EQ(list.items, (std::vector<std::string_view>{"Off", "On"}));
  EXPECT_EQ(list.selection, 1u);
  EXPECT_EQ(list.field, choice);
  ASSERT_TRUE(list.place);
  // A place is an offset in the whole image, not in the block: 0x100 + 0x40 = 0x140.
  EXPECT_EQ(list.place->imageOffset, kBlock + 0x40);
  const PlannedControl& names = plan.controls[3];
  EXPECT_EQ(names.nameFields, (std::vector<std::uint32_t>{name, device}));
  EXPECT_EQ(names.items, (std::vector<std::string_view>{"Disk", "Net"}));
  EXPECT_EQ(names.selection, 1u);
  // The result holds indexes into plan.controls, not record offsets.
  EXPECT_EQ(plan.NameLists(), std::vector<std::size_t>{3});
  const PlannedControl& text = plan.controls[2];
  EXPECT_EQ(text.text, "Disk");
  // The field has 16 bytes and one is kept for the NUL.
  EXPECT_EQ(text.maxLength, 15u);
  EXPECT_TRUE(text.editable);
}

// Selections count from 0, so with four items 3 is the last valid number and 4 the first that
// selects nothing. Such a number leaves the selection empty; it is not clamped to the last item.
TEST(PlanPages, SelectionNamesAnItemOrNothing) {
  struct Case {
    const char* what;
    std::uint32_t stored;
    std::uint32_t fieldSize;
    std::optional<std::uint32_t> selection;
  } cases[] = {
      {"3 selects the fourth item", 3, 4, 3},
      {"0 selects the first", 0, 4, 0},
      {"past the last item", 4, 4, std::nullopt},
      {"0xFFFFFFFF", 0xFFFFFFFF, 4, std::nullopt},
      {"a field that is not a 4-byte number", 1, 8, std::nullopt},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    test::SettingsBuilder b;
    const auto field = b.Field(0x40, k.fieldSize);
    b.Page("P").FixedList(0, 0, field, {"a", "b", "c", "d"});
    const SettingsFile s = Loaded(b);
    TestImage t;
    // Four bytes are written whatever the field's size. In the 8-byte case the stored 1 would be a
    // valid choice, so it is the size alone that leaves nothing selected.
    t.Number(0x40, k.stored);
    const PagePlan plan = PlanPages(s, t.Load());
    ASSERT_EQ(plan.controls.size(), 1u);
    EXPECT_EQ(plan.controls[0].selection, k.selection);
  }
}

TEST(PlanPages, TextFieldsShowAtMostSizeMinusOneCharactersAndTakeInputOnlyWhenUsable) {
  struct Case {
    const char* what;
    // The case without a NUL uses 4 + 1 bytes because a field of exactly 4 would count as a
    // number. Seven characters are stored there, running past the field, and only the first four
    // may show.
    std::uint32_t offset, size;
    std::string_view stored;
    std::string_view text;
    // 0 is expected both for a usable 1-byte field and for unusable ones, so editable is what
    // tells them apart.
    std::uint32_t maxLength;
    bool editable;
  } cases[] = {
      {"a name", 0x50, 8, std::string_view("Abc\0", 4), "Abc", 7, true},
      {"no NUL inside the field", 0x50, 4 + 1, "ABCDEFG", "ABCD", 4, true},
      {"size 1: empty, no limit", 0x50, 1, "Q", "", 0, true},
      {"size 0", 0x50, 0, "Q", "", 0, false},
      {"a number is no text", 0x50, 4, "Q", "", 0, false},
      {"past the image buffer", 0x7FFFFFF0, 8, "", "", 0, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    test::SettingsBuilder b;
    b.Page("P").Text(0, 0, b.Field(k.offset, k.size));
    const SettingsFile s = Loaded(b);
    TestImage t;
    // The case past the buffer stores nothing: Put at 0x7FFFFFF0 would write far outside the
    // vector.
    if (!k.stored.empty()) t.Put(k.offset, k.stored);
    const PagePlan plan = PlanPages(s, t.Load());
    ASSERT_EQ(plan.controls.size(), 1u);
    const PlannedControl& c = plan.controls[0];
    EXPECT_EQ(c.text, k.text);
    EXPECT_EQ(c.maxLength, k.maxLength);
    EXPECT_EQ(c.editable, k.editable);
  }
}

// Layout comes from the settings alone, so positions are still worked out; what depends on the
// image, the place, the selection and editing, stays empty or off.
TEST(PlanPages, WithoutASetupBlockControlsArePlacedButNoFieldIsUsable) {
  test::SettingsBuilder b;
  const auto field = b.Field(0x40, 4);
  b.Page("P").FixedList(3, 4, field, {"a"}).Text(5, 6, b.Field(0x50, 8));
  const SettingsFile s = Loaded(b);
  const ImageBuffer none;
  const PagePlan plan = PlanPages(s, none);
  ASSERT_EQ(plan.controls.size(), 2u);
  EXPECT_EQ(plan.controls[0].left, 3);
  EXPECT_FALSE(plan.controls[0].place);
  EXPECT_FALSE(plan.controls[0].selection);
  EXPECT_FALSE(plan.controls[1].editable);
}

// A label names only the next control and only on its own page. Without a usable label the name
// falls back to # and the control's record offset in hex. Names need not be unique: the two
// controls labelled Same get equal ones.
TEST(SettingName, PageAndTheLabelJustBeforeTheControlAsAPersonReadsThem) {
  test::SettingsBuilder b;
  const auto n = b.Field(0x40, 4), t = b.Field(0x50, 8);
  b.Page("&Boot && Power")
      .LabelledList("Wake on &LAN", n, {"Off"})  // named after the label before it
      .FixedList(0, 0, n, {"Off"})               // the label is taken: named by its record
      .LabelledText("", t)                       // an empty label names nothing
      .Label(0, 0, "Caf\xE9")
      .Origin(5, 5)  // origins and shifts between them do not part a label from its control
      .Text(0, 0, t)
      .LabelledText("Same", t)
      .LabelledText("Same", t)
      .Label(0, 0, "Left on the page before")
      .Page("Next")
      .Text(0, 0, t);
  const SettingsFile s = Loaded(b);
  // Each Labelled call adds two records, the label and then its control. That makes 3 the second
  // list, 5 the text after the empty label and 15 the text on Next.
  const auto records = b.RecordOffsets();
  TestImage img;
  const PagePlan plan = PlanPages(s, img.Load());
  std::vector<std::string> names;
  // SettingName takes an index into plan.controls, so labels are skipped here without renumbering
  // the rest.
  for (std::size_t i = 0; i < plan.controls.size(); ++i)
    if (plan.controls[i].kind != ControlKind::kLabel) names.push_back(SettingName(plan, i));
  char second[16], empty[16], next[16];
  std::snprintf(second, sizeof second, "#0x%X", records[3]);
  std::snprintf(empty, sizeof empty, "#0x%X", records[5]);
  std::snprintf(next, sizeof next, "#0x%X", records[15]);
  EXPECT_EQ(names, (std::vector<std::string>{
                       "Boot & Power / Wake on LAN",
                       std::string("Boot & Power / ") + second,
                       std::string("Boot & Power / ") + empty,
                       "Boot & Power / Caf\u00e9",
                       "Boot & Power / Same",
                       "Boot & Power / Same",
                       std::string("Next / ") + next,
                   }));
}

TEST(ShownCaption, HidesMarksAndDecodesTheText) {
  struct Case {
    // Ampersands are read from the left: in &&&x the first two give one & and the third marks x.
    // Stored bytes above 0x7F come out as UTF-8. The literal with 0xDF is split because the e
    // after it would otherwise be read as part of the hex escape.
    std::string_view stored, shown;
  } cases[] = {
      {"&File", "File"},
      {"Save && exit", "Save & exit"},
      {"&&&x", "&x"},
      {"trailing &", "trailing "},
      {"", ""},
      {"\xC4nderung", "\u00c4nderung"},
      {"Gr&\xF6\xDF"
       "e",
       "Gr\u00f6\u00dfe"},
  };
  for (const Case& k : cases) EXPECT_EQ(ShownCaption(k.stored), k.shown) << k.stored;
}

// The underlined character: the first one marked, found in the shown text (UTF-8 offsets).
TEST(SplitCaption, SaysWhichShownCharacterIsMarked) {
  struct Case {
    std::string_view caption, text;
    std::optional<std::size_t> mark;
  } cases[] = {
      {"&File", "File", 0},
      {"Save && e&xit", "Save & exit", 8},
      {"&&&x", "&x", 1},
      {"&a&b", "ab", 0},  // a second mark underlines nothing: Alt+B would not go there
      {"Fans &", "Fans ", std::nullopt},
      {"Fans &&", "Fans &", std::nullopt},
      {"\u00c4&\u00d6l", "\u00c4\u00d6l", 2},
      {"", "", std::nullopt},
  };
  for (const Case& k : cases) {
    const ShownCaptionText shown = SplitCaption(k.caption);
    EXPECT_EQ(shown.text, k.text) << k.caption;
    EXPECT_EQ(shown.mark, k.mark) << k.caption;
  }
}

TEST(ShownValue, IsTheChosenItemOrTheText) {
  test::SettingsBuilder b;
  const auto n = b.Field(0x40, 4), none = b.Field(0x44, 4), t = b.Field(0x50, 8);
  b.Page("P")
      .FixedList(0, 0, n, {"Off", "On"})
      .FixedList(0, 0, none, {"Off", "On"})
      .Text(0, 0, t)
      .Label(0, 0, "&Fan");
  const SettingsFile s = Loaded(b);
  TestImage img;
  // 7 is past the two choices, so the second list has no selection and its value shows as an empty
  // string.
  img.Number(0x40, 1).Number(0x44, 7).Put(0x50, std::string_view("Caf\xE9\0", 5));
  const PagePlan plan = PlanPages(s, img.Load());
  ASSERT_EQ(plan.controls.size(), 4u);
  EXPECT_EQ(ShownValue(plan.controls[0]), "On");
  EXPECT_EQ(ShownValue(plan.controls[1]), "");
  EXPECT_EQ(ShownValue(plan.controls[2]), "Caf\u00e9");
  EXPECT_EQ(ShownValue(plan.controls[3]), "Fan");
}

}  // namespace
}  // namespace zarn

namespace zarn {
namespace {

// Stored values the controls cannot show as stored: a list's number past its choices, a text
// with no NUL in its field. A blank field of a list that offers nothing is not one.
TEST(WrongStoredValues, NumbersPastTheChoicesAndTextsWithoutNul) {
  struct Case {
    const char* what;
    // Values from 2 up are wrong here, and the expected line prints them unsigned: 0xFFFFFFFF
    // reads 4294967295, not -1.
    std::uint32_t number;           // the fixed list's (of two choices) stored number
    // With no names to choose from, 0 counts as blank and is not reported, while 3 is.
    std::uint32_t emptyListNumber;  // the name list's, whose names are all empty
    // A NUL in the first byte is enough to make a text good, whatever the bytes after it hold.
    std::string_view text;          // the 8-byte text field's bytes
    std::string_view oneByte;       // the 1-byte text field's byte
    std::vector<std::string> wrong;
  } cases[] = {
      {"all good", 1, 0, std::string_view("abcdefg\0", 8), std::string_view("\0", 1), {}},
      {"one past the last choice",
       2,
       0,
       std::string_view("\0", 1),
       std::string_view("\0", 1),
       {"P / Mode: #2 (no choice)"}},
      {"the largest number",
       0xFFFFFFFF,
       0,
       std::string_view("\0", 1),
       std::string_view("\0", 1),
       {"P / Mode: #4294967295 (no choice)"}},
      {"a number in a list of no choices",
       0,
       3,
       std::string_view("\0", 1),
       std::string_view("\0", 1),
       {"P / Names: #3 (no choice)"}},
      {"every byte of the texts used",
       0,
       0,
       "abcdefgh",
       "x",
       {"P / Owner: no NUL in its 8 bytes", "P / Tag: no NUL in its 1 byte"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::SettingsBuilder b;
    // The name list's only reference is to a 4-byte field, which cannot give a name, so the list
    // ends up with no items. Owner fills 0x50 to 0x57 and Tag follows directly at 0x58, so a NUL
    // has to be found within a field's own size.
    const auto mode = b.Field(0x40, 4), names = b.Field(0x44, 4), owner = b.Field(0x50, 8),
               tag = b.Field(0x58, 1), unused = b.Field(0x60, 4);
    b.Page("P")
        .LabelledList("Mode", mode, {"Off", "On"})
        .LabelledNameList("Names", names, {unused})
        .LabelledText("Owner", owner)
        .LabelledText("Tag", tag);
    const SettingsFile settings = Loaded(b);
    TestImage t;
    t.Number(0x40, c.number).Number(0x44, c.emptyListNumber).Put(0x50, c.text).Put(0x58, c.oneByte);
    const ImageBuffer& image = t.Load();
    const PagePlan plan = PlanPages(settings, image);
    std::vector<std::string> lines;
    // The plan and the image must belong together: the plan was made from this same loaded buffer.
    // Lines are compared in order, and Owner comes before Tag as on the page.
    for (const WrongValue& w : WrongStoredValues(plan, image))
      lines.push_back(WrongValueLine(plan, w));
    EXPECT_EQ(lines, c.wrong);
  }
}

}  // namespace
}  // namespace zarn
