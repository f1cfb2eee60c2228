// Each problem the checker looks for, on a small file that has it, and none on a clean one.
// SPDX-License-Identifier: MIT
#include <functional>

#include "ToolTestSupport.h"

namespace zarn {
namespace {

using test::Bytes;
using test::SettingsBuilder;
using test::View;

// Small enough to reach past: the cases below place fields beyond the block's 0x80 bytes, beyond
// the image's end and beyond the 4 MiB buffer.
constexpr std::uint32_t kImageSize = 0x4000;
constexpr std::uint32_t kBlockLength = 0x80;
// The block's bytes past its header are zero, values every control can show (choice 0, empty
// texts): a finding is the settings file's, not a stored value's.
const Bytes& Image() {
  // Built on the first call and shared by the tests. The reference stays valid until the program
  // ends, so a view of it may be kept; a test that needs to change bytes must take a copy.
  static const Bytes image = [] {
    Bytes b = test::MakeImage(kImageSize, 0x100, 0x77, kBlockLength);
    // Clears from 0x120, right after the 0x20 header bytes, through the rest of the block and on
    // to 0x1000. The checksum is fixed afterwards because the cleared bytes inside the block count
    // in it.
    std::fill(b.begin() + 0x100 + 0x20, b.begin() + 0x1000, 0);
    test::FixChecksum(b, 0x100);
    return b;
  }();
  return image;
}

// One settings file with exactly one problem. The record index counts from 0 in the order of the
// builder's calls: Page, Origin, Label makes the label record 2. Fields and EEPROM places are not
// records of this count, and a finding about the file as a whole has no index.
struct Case {
  const char* what;
  std::function<void(SettingsBuilder&)> build;
  bool withImage;
  std::optional<std::size_t> record;  // index of the record the finding is at, if any
  const char* message;                // a part of the finding's text
};
// GoogleTest finds this by its name and uses it when it prints a parameter; otherwise a failure
// would show the struct's raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

// An origin sets the position that later controls are measured from, and a shift adds to it:
// Origin(600, 0) with a label at 30 gives 630, and two shifts by 200 give 400. A page change does
// not reset it. List and text sizes count as well: a list at 280 is 22 high and ends at 302, past
// 293.
const Case kCases[] = {
    {"control before the first page", [](auto& s) { s.Label(0, 0, "x").Page("P"); }, false, 0,
     "control before the first page"},
    {"right of the page", [](auto& s) { s.Page("P").Origin(600, 0).Label(30, 0, "x"); }, false, 2,
     "at (630, 0), outside the 616 x 293 page area (with one row of tabs; each further row of "
     "tabs leaves 25 pixels less)"},
    {"below the page, though inside the window", [](auto& s) { s.Page("P").Label(0, 300, "x"); },
     false, 1, "at (0, 300), outside the 616"},
    {"list cut off at the bottom",
     [](auto& s) { s.Page("P").FixedList(0, 280, s.Field(0x20, 4), {"a"}); }, false, 1,
     "22 pixels high: it reaches past the bottom of the 616 x 293 page area"},
    {"text field cut off at the right edge",
     [](auto& s) { s.Page("P").Text(400, 0, s.Field(0x20, 8)); }, false, 1,
     "250 pixels wide: it reaches past the right edge"},
    {"above the window after a shift", [](auto& s) { s.Page("P").Shift(0, -10).Label(0, 5, "x"); },
     false, 2, "at (0, -5), outside"},
    {"origin carried to the next page",
     [](auto& s) { s.Page("P").Origin(0, 300).Page("Q").Label(0, 30, "x"); }, false, 3,
     "at (0, 330), outside"},
    {"two shifts add up", [](auto& s) { s.Page("P").Shift(0, 200).Shift(0, 200).Label(0, 0, "x"); },
     false, 3, "at (0, 400), outside"},
    {"list cut off at the right edge",
     [](auto& s) { s.Page("P").FixedList(500, 0, s.Field(0x20, 4), {"a"}); }, false, 1,
     "145 pixels wide: it reaches past the right edge"},
    {"text field of size 4", [](auto& s) { s.Page("P").Text(0, 0, s.Field(0x20, 4)); }, false, 1,
     "is 4 bytes, which makes it a number where a text is expected"},
    {"text field of size 0", [](auto& s) { s.Page("P").Text(0, 0, s.Field(0x20, 0)); }, false, 1,
     "has size 0"},
    {"selection field that is a text",
     [](auto& s) { s.Page("P").FixedList(0, 0, s.Field(0x20, 8), {"a"}); }, false, 1,
     "is not a 4-byte number"},
    {"name that is a number",
     [](auto& s) {
       // The number serves twice, as the list's selection, where 4 bytes are right, and as its
       // second name, where they are not. Being the first field made, it has the descriptor 0x14
       // that the message names.
       const auto n = s.Field(0x20, 4);
       s.Page("P").NameList(0, 0, n, {s.Field(0x30, 8), n});
     },
     false, 1, "name at block offset 0x20, size 4 (descriptor 0x14) is 4 bytes"},
    {"list over the setup block's length",
     [](auto& s) { s.Page("P").FixedList(0, 0, s.Field(12, 4), {"a"}); }, false, 1,
     "lies over the setup block's length (bytes 12..15)"},
    {"text over the checksum byte, with an image",
     [](auto& s) { s.Page("P").Text(0, 0, s.Field(14, 8)); }, true, 1,
     "lies over the setup block's length (bytes 12..15)"},
    {"name over the block id",
     [](auto& s) {
       // Made one after the other: the order of a call's arguments is the compiler's to choose.
       const auto name = s.Field(20, 8);
       const auto pick = s.Field(0x20, 4);
       // The two 0x14 in the expected text are different things: the name's place in the block, 20
       // in decimal, and the reference of the first field made.
       s.Page("P").NameList(0, 0, pick, {name});
     },
     false, 1,
     "name at block offset 0x14, size 8 (descriptor 0x14) lies over the setup block's block id"},
    {"reference outside the file", [](auto& s) { s.Page("P").Text(0, 0, 0x10000); }, false, 1,
     "text field reference 0x10000 points outside the file"},
    {"field past the 4 MiB buffer",
     [](auto& s) { s.Page("P").Text(0, 0, s.Field(0x3FFFF0, 0x20)); }, false, 1,
     "past the 4 MiB image buffer wherever the block lies"},
    {"EEPROM place past its image size", [](auto& s) { s.Eeprom(0x1000, 0xF00, {'M'}); }, false,
     std::nullopt, "ends at 0x1001, past the image size 0x1000"},
    {"walk without terminator", [](auto& s) { s.Page("P").NoTerminator(); }, false, std::nullopt,
     "refuses this file (\"Corrupt .dat file\"): item list ends without its 0xFFFFFFFF"},
    {"record too small",
     [](auto& s) {
       // An origin's kind with too few numbers after it. This stops the walk over the records, so
       // the finding carries no record index.
       s.Page("P").Raw({itOrigin, 1, 2});
     },
     false, std::nullopt, "record too small for its kind"},
    {"field outside the checksummed length",
     [](auto& s) { s.Page("P").FixedList(0, 0, s.Field(kBlockLength, 4), {"a"}); }, true, 1,
     "lies outside the 0x80 bytes the setup block's checksum covers"},
    {"field past the end of the image",
     [](auto& s) { s.Page("P").FixedList(0, 0, s.Field(kImageSize - 0x100, 4), {"a"}); }, true, 1,
     "past the end of the image (0x4000 bytes): what is edited there is not saved"},
    {"field past the buffer with an image",
     [](auto& s) { s.Page("P").Text(0, 0, s.Field(0x3FFF00, 0x200)); }, true, 1,
     "ends at image offset 0x400200, past the 4 MiB image buffer"},
    {"EEPROM place on the setup block", [](auto& s) { s.Eeprom(kImageSize, 0x40, {'M'}); }, true,
     std::nullopt, "overlaps the setup block at 0x100"},
    {"two texts on one field",
     [](auto& s) {
       // Both texts use the very same field. The finding is at the later one, record 3, and names
       // the earlier by its page.
       const auto f = s.Field(0x40, 8);
       s.Page("P").Text(0, 0, f).Page("Q").Text(0, 0, f);
     },
     false, 3, "shares bytes with the field of \"P / #0x"},
    {"a list over the end of a text",
     [](auto& s) {
       // The text takes 0x40 to 0x47 and the list 0x44 to 0x47, so the last four bytes of the text
       // are also the list's number.
       s.Page("P").Text(0, 0, s.Field(0x40, 8)).FixedList(0, 30, s.Field(0x44, 4), {"a"});
     },
     false, 2, "(block offset 0x44, size 4) shares bytes with the field of"},
    {"a default of 3 bytes for a number",
     [](auto& s) {
       const auto f = s.Field(0x40, 4);
       // The default is a record of its own after Page, Label and FixedList, hence index 3. The
       // message calls the field "P / Mode" after the label before the list.
       s.Page("P").Label(0, 0, "Mode").FixedList(0, 30, f, {"a"}).Default(f, {1, 0, 0});
     },
     false, 3,
     "default for \"P / Mode\" does not fit its field (descriptor 0x14): the default has 3 bytes, "
     "but its field has 4; a reset passes it over"},
    {"a default text without its NUL",
     [](auto& s) {
       const auto f = s.Field(0x40, 4);
       // Three bytes, which the default's three letters fill completely: its length fits, and the
       // missing end is the one thing wrong.
       const auto t = s.Field(0x50, 3);
       s.Page("P").FixedList(0, 0, f, {"a"}).Text(0, 30, t).Default(t, {'a', 'b', 'c'});
     },
     false, 3, "fills its field without the NUL that ends it"},
    {"a default for a field no control uses",
     [](auto& s) {
       // The order matters for the message: the first field gets 0x14 and the next descriptor
       // follows 8 bytes later, at 0x1C.
       const auto f = s.Field(0x40, 4), unused = s.Field(0x44, 4);
       s.Page("P").FixedList(0, 0, f, {"a"}).Default(unused, {0, 0, 0, 0});
     },
     false, 2, "default for the field 0x1C, which no control on a page uses"},
    {"a default that names no choice",
     [](auto& s) {
       const auto f = s.Field(0x40, 4);
       // Choices count from 0, so "a" is 0 and "b" is 1; the default's 2, low byte first, is one
       // past the last.
       s.Page("P").Label(0, 0, "Mode").FixedList(0, 30, f, {"a", "b"}).Default(f, {2, 0, 0, 0});
     },
     false, 3,
     "default #2 (no choice) for \"P / Mode\" names none of its 2 choices: after a reset it shows "
     "no selection"},
    {"help too long", [](auto& s) { s.Page("P").Label(0, 0, "L").Help(std::string(201, 'h')); },
     false, 2, "help is 201 characters long; a help line holds at most 200"},
    {"help of two lines", [](auto& s) { s.Page("P").Label(0, 0, "L").Help("one\ntwo"); }, false, 2,
     "help holds the control character 0xA"},
    {"help on a byte Windows-1252 leaves undefined",
     [](auto& s) { s.Page("P").Label(0, 0, "L").Help("\x9D"); }, false, 2,
     "help holds the byte 0x9D, which Windows-1252 leaves undefined"},
    {"a help record where none belongs", [](auto& s) { s.Page("P").Help("h"); }, false,
     std::nullopt, "Corrupt .dat file\"): help record not right after a control record (kind 9)"},
};

class CheckFinds : public testing::TestWithParam<Case> {};

// Builds the case's file, checks it and expects exactly one finding, so a case also fails when its
// file sets off a second check by accident.
TEST_P(CheckFinds, TheProblemWhereItIs) {
  const Case& c = GetParam();
  SettingsBuilder s;
  c.build(s);
  const Bytes file = s.Build();
  const ByteView image = View(Image());
  // A null image makes the checker judge the settings file alone; the checks against a block's
  // length or an image's end need the cases with an image.
  const auto findings = tool::Check(View(file), c.withImage ? &image : nullptr);
  // The list of all findings is put together only when the assertion fails, as the message after
  // an ASSERT is not evaluated otherwise.
  ASSERT_EQ(findings.size(), 1u) << [&] {
    std::string all;
    for (const auto& f : findings) all += tool::FormatFinding(f) + "\n";
    return all;
  }();
  const tool::Finding& f = findings[0];
  EXPECT_NE(f.message.find(c.message), std::string::npos) << f.message;
  // Compares the optionals themselves, so a finding with an index where none is expected fails
  // too.
  EXPECT_EQ(f.record, c.record);
  if (c.record) {
    EXPECT_EQ(f.offset, s.RecordOffsets()[*c.record]);
    // The text counts records from 1, the index from 0: index 2 reads "record 3 (". It must start
    // right after the 7 characters that open the line.
    EXPECT_EQ(tool::FormatFinding(f).find("record " + std::to_string(*c.record + 1) + " ("), 7u);
  }
}

// CaseName turns each description into a test name. GoogleTest requires these names to be unique,
// so no two cases may have descriptions that come out the same.
INSTANTIATE_TEST_SUITE_P(Fixtures, CheckFinds, testing::ValuesIn(kCases),
                         [](const auto& info) { return test::CaseName(info.param.what); });

TEST(Check, CleanFileHasNoFindingsWithOrWithoutImage) {
  SettingsBuilder s;
  // Sharing is allowed here: three lists use mode for their selection, and name is both edited as
  // a text and offered as a choice. The overlap findings above are about a text sharing bytes with
  // another control.
  const auto mode = s.Field(0x20, 4), name = s.Field(0x30, 16);
  // The corner controls stand on the last places that fit. The label is at 10 + 605 = 615 and 40 +
  // 252 = 292 on a page of 616 x 293. The list ends exactly at 471 + 145 = 616 and 271 + 22 = 293.
  // In the wrap case, 2147483647 + 2147483647 + 2 is 2 to the power of 32, which is 0 in 32 bits.
  s.Eeprom(kImageSize, 0x3000, {'E', 'E'})
      .Page("P")
      .Origin(10, 10)
      .Label(0, 0, "Mode")
      .FixedList(100, 0, mode, {"a", "b"})
      .Shift(0, 30)
      .Text(0, 0, name)
      .NameList(300, 0, mode, {name})
      .Page("Q")
      .Label(615 - 10, 292 - 40, "corner")  // the origin (10, 40) carried over
      .FixedList(616 - 145 - 10, 293 - 22 - 40, mode, {"a"})
      // The origin wraps as the editor's 32-bit numbers do: this label stands at (10, 10).
      .Origin(2147483647, 0)
      .Shift(2147483647, 0)
      .Shift(2, 0)
      .Label(10, 10, "wrapped");
  const Bytes file = s.Build();
  const ByteView image = View(Image());
  EXPECT_TRUE(tool::Check(View(file)).empty());
  EXPECT_TRUE(tool::Check(View(file), &image).empty());
}

TEST(Check, ImageWithoutSetupBlockIsAFinding) {
  const Bytes file = SettingsBuilder().Page("P").Build();
  // A copy, so that the damage below does not reach the image the other tests share.
  Bytes image = Image();
  image[0x100 + 16] ^= 1;  // breaks the checksum
  const ByteView view = View(image);
  const auto findings = tool::Check(View(file), &view);
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_NE(findings[0].message.find("no valid setup block"), std::string::npos);
}

TEST(Check, AnImageWhoseBlockIdIsNotTheFileNamesIsAFinding) {
  const Bytes file = SettingsBuilder().Page("P").Build();
  const ByteView image = View(Image());  // block id 0x77
  // The folder before the name plays no part in the comparison: 00000077 read as hex is the
  // block's 0x77.
  EXPECT_TRUE(tool::Check(View(file), &image, "Settings/00000077.dat").empty());
  const auto findings = tool::Check(View(file), &image, "Settings/5eed0001.dat");
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_NE(findings[0].message.find("block id 0x00000077, but this file is named for 0x5eed0001"),
            std::string::npos)
      << findings[0].message;
}

// With many pages the window wraps its tabs into rows, each taking 25 pixels from the page: the
// checker assumes rows from the captions at 8 pixels a character and 24 a tab.
TEST(Check, FurtherRowsOfTabsLeaveLessOfThePage) {
  // A caption of 12 characters takes 12 * 8 + 24 = 120 pixels. Two rows leave 293 - 25 = 268, so a
  // list may start at 268 - 22 = 246 at the lowest. Forty pages at five a row make 8 rows and
  // leave 293 - 7 * 25 = 118, where a list at 90 ends at 112 and fits.
  struct RowCase {
    int pages;
    std::size_t captionLength;
    int top;              // of a list, 22 pixels high
    const char* finding;  // nullptr: none
  } cases[] = {
      {1, 4, 271, nullptr},
      {1, 4, 272, "past the bottom of the 616 x 293 page area (with one row of tabs"},
      // Five 12-character tabs (120 pixels each) fill one row of 620; the sixth starts another.
      {5, 12, 271, nullptr},
      {6, 12, 246, nullptr},
      {6, 12, 247, "616 x 268 page area (with the 2 rows of tabs that 6 page captions take"},
      {40, 12, 250, "outside the 616 x 118 page area (with the 8 rows of tabs"},
      {40, 12, 90, nullptr},
  };
  for (const RowCase& k : cases) {
    SCOPED_TRACE(std::to_string(k.pages) + " pages, list at " + std::to_string(k.top));
    SettingsBuilder s;
    const auto n = s.Field(0x20, 4);
    for (int p = 0; p < k.pages; ++p) {
      std::string caption = "P" + std::to_string(p);
      // Pads or cuts each caption to the exact length, so the row count depends on the table's
      // numbers and not on how many digits the page number has.
      caption.resize(k.captionLength, 'x');
      s.Page(caption);
    }
    // Added after the loop, so the list stands on the last page; the room left is the same on
    // every page, as all tabs are counted.
    s.FixedList(0, k.top, n, {"a"});
    const auto findings = tool::Check(View(s.Build()));
    if (!k.finding) {
      // The message reads findings[0] on failure alone, when there is at least one finding to
      // read.
      EXPECT_TRUE(findings.empty()) << findings[0].message;
      continue;
    }
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_NE(findings[0].message.find(k.finding), std::string::npos) << findings[0].message;
  }
}

// The loader looks for lower-case hex digits only: a file named otherwise is never read, even
// when its name spells the right block id.
TEST(Check, AFileNameTheLoaderNeverLooksForIsAFinding) {
  const Bytes file = SettingsBuilder().Page("P").Build();
  const ByteView image = View(Image());  // block id 0x77
  // The image is optional, since the spelling of a name can be judged without one; with an image
  // the id is compared as well.
  struct NameCase {
    const char* name;
    const ByteView* image;
    bool finding;
  };
  const NameCase cases[] = {
      {"Settings/5eed0001.dat", nullptr, false},
      {"board.dat", nullptr, false},  // no block id at all: nothing to compare
      {"-", nullptr, false},
      {"5EED0001.dat", nullptr, true},
      {"Settings/5eEd0001.dat", nullptr, true},
      {"00000077.dat", &image, false},
      {"0000007A.dat", &image, true},
  };
  for (const NameCase& k : cases) {
    const auto findings = tool::Check(View(file), k.image, k.name);
    if (!k.finding) {
      EXPECT_TRUE(findings.empty()) << k.name;
      continue;
    }
    // One finding and no more, also for 0000007A.dat, which is both in upper case and a different
    // id from the image's 0x77.
    ASSERT_EQ(findings.size(), 1u) << k.name;
    EXPECT_NE(findings[0].message.find("but the editor looks for Settings/"), std::string::npos)
        << findings[0].message;
  }
  // The message must tell the lower-case name to use, not just that the given one is wrong.
  EXPECT_NE(tool::Check(View(file), nullptr, "5EED0001.dat")[0].message.find("5eed0001.dat"),
            std::string::npos);
}

// A problem in one record must not keep the checker from looking at those after it.
TEST(Check, FindsEveryProblemOfAFileInFileOrder) {
  SettingsBuilder s;
  const auto number = s.Field(0x20, 4);
  s.Label(0, 0, "early")
      .Page("P")
      .Text(0, 0, number)
      .Label(700, 0, "far")
      .FixedList(0, 0, 0x9999, {"a"});
  const auto findings = tool::Check(View(s.Build()));
  ASSERT_EQ(findings.size(), 4u);
  // The page is record 1 and has no fault, so the four findings belong to records 0, 2, 3 and 4:
  // after the first, the record is one more than the finding's index.
  for (std::size_t i = 0; i < findings.size(); ++i)
    EXPECT_EQ(findings[i].offset, s.RecordOffsets()[i == 0 ? 0 : i + 1]) << i;
}

// The checker's block scan agrees with the editor's on images where the two could part.
TEST(LocateSetupBlock, AgreesWithTheEditorsScan) {
  // Each entry makes one image, with or without a block to be found. The test does not say which;
  // it asks that both scans give the same answer.
  std::function<Bytes()> images[] = {
      [] { return test::MakeImage(0x1000, 0x200, 5, 0x40); },
      [] {  // a first block with a bad checksum is passed over
        Bytes b = test::MakeImage(0x1000, 0x400, 6, 0x40);
        // Put in after the good block but lying before it, so a scan meets the bad one first and
        // has to go on to 0x400.
        test::PutSetupBlock(b, 0x100, 7, 0x40, false);
        return b;
      },
      [] { return test::MakeImage(0x1000, 0x108, 5, 0x40); },  // not at a 16-byte step
      [] {  // the length runs past the loaded bytes: the rest of the buffer sums as zeros
        Bytes b = test::MakeImage(0x1000, 0xF00, 8, 0x100);
        // Cuts the 0x100-byte block in half. The checksum has to be fixed after this, because the
        // bytes cut off no longer count with their old values.
        b.resize(0xF80);
        test::FixChecksum(b, 0xF00);
        return b;
      },
      [] {  // a length past the 4 MiB buffer is refused
        Bytes b(0x100, 0);
        test::PutSetupBlock(b, 0, 9, 0x40);
        // Overwrites the length at bytes 12 to 15 of the block with 4 MiB plus 1, the smallest
        // value that is too large.
        test::Put32(b, 12, 0x400001);
        return b;
      },
      [] {
        // Shorter than a block's header, for the scans' handling of an image that ends too early.
        return Bytes{'$', 'S', '$', 'e'};
      },
  };
  test::TempDir dir;
  for (const auto& make : images) {
    const Bytes bytes = make();
    test::WriteFile(dir.File("i.bin"), bytes);
    ImageBuffer editor;
    // The editor reads from a file and the checker from memory, so the bytes are written out first
    // to give both the same input.
    ASSERT_TRUE(editor.ReadImage(dir.File("i.bin")));
    const bool found = editor.FindSetupBlock();
    const auto located = tool::LocateSetupBlock(View(bytes));
    // An assertion that ends the test, because the lines below read the located block and may do
    // so only when there is one.
    ASSERT_EQ(located.has_value(), found);
    if (found) {
      EXPECT_EQ(located->offset, static_cast<std::uint32_t>(editor.SetupBlockOffset()));
      EXPECT_EQ(located->blockId, editor.BlockId());
    }
  }
}

}  // namespace
}  // namespace zarn
