// learn: what differs between images of one board and what it most likely is, through the
// library on hand-made bytes and through the program on images made by image and set; --into
// adding the learned setting to a description kept as a person wrote it.
// SPDX-License-Identifier: MIT
#include <nlohmann/json.hpp>
#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "LearnedSettings.h"
#include "ToolTestSupport.h"
#include "description/Learn.h"

namespace zarn {
namespace {

using test::Bytes;
using test::Number;
using test::Outcome;
using test::Quote;
using test::ReadFile;
using test::TextSetting;
using test::WriteFile;
using tool::KnownPlace;
using tool::LearnedKind;
using tool::LearnedSetting;

// ---------------------------------------------------------------------------------------------
// What a run of bytes is taken for.

constexpr std::uint32_t kBlockAt = 0x100;
// The block takes 0x100 to 0x1FF of a 0x400 byte image, which leaves bytes before and after it for
// the test that counts differences outside the block.
constexpr std::uint32_t kLength = 0x100;

// Patches are laid down in list order, so a later one wins where two overlap.
struct Patch {
  std::uint32_t at;  // from the block's first byte
  Bytes bytes;
};

// Builds one image of the small test board. Two calls with different patches differ in the patched
// bytes and the checksum byte only, so a test controls exactly what learn sees. Offsets below 21
// are the block's header, which the zeroing steps around; a patch is copied without a bounds check
// and has to end inside the block.
Bytes Image(const std::vector<Patch>& patches) {
  Bytes image = test::MakeImage(0x400, kBlockAt, 0xabcd0001, kLength);
  // The block's settings start out zero, as the image command makes them.
  std::fill(image.begin() + kBlockAt + 21, image.begin() + kBlockAt + kLength, 0);
  for (const Patch& p : patches)
    std::copy(p.bytes.begin(), p.bytes.end(), image.begin() + kBlockAt + p.at);
  // Comes after the patches, since they change the bytes the checksum covers.
  test::FixChecksum(image, kBlockAt);
  return image;
}

// Copies the characters without a closing NUL; the zero after a text comes from the cleared block,
// unless another patch stands there.
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }
// Lowest byte first: U32(0xFFFFFF41) lays down 41 FF FF FF, which the cases about neighbouring
// numbers depend on.
Bytes U32(std::uint32_t v) {
  Bytes b(4);
  PutU32(b.data(), v);
  return b;
}

// Compares the changed images with the base, at the block Image builds. The views only borrow the
// bytes, and callers pass temporary images that are gone when the call's statement ends, so a test
// reads its results from the returned value alone.
tool::Learned Learn(const Bytes& base, const std::vector<Bytes>& changed,
                    const std::vector<KnownPlace>& known = {}) {
  std::vector<ByteView> views;
  for (const Bytes& c : changed) views.push_back(test::View(c));
  return tool::LearnSettings(test::View(base), views, {kBlockAt, kLength, 0xabcd0001}, known);
}

// what becomes part of the test's name, where gtest takes letters, digits and underscores but no
// spaces.
struct ClassifyCase {
  const char* what;
  std::vector<Patch> base, changed;
  LearnedKind kind;
  std::uint32_t offset, size;
};

class Classify : public testing::TestWithParam<ClassifyCase> {};

// The base and changed patches have to differ in one setting only; a row that yields two stops at
// the count. Kind, offset and size are compared apart, so a failure tells which part of the guess
// moved.
TEST_P(Classify, TakesTheRunForWhatItMostLikelyIs) {
  const ClassifyCase& c = GetParam();
  const tool::Learned learned = Learn(Image(c.base), {Image(c.changed)});
  ASSERT_EQ(learned.settings.size(), 1u);
  const LearnedSetting& s = learned.settings[0];
  EXPECT_EQ(s.kind, c.kind);
  EXPECT_EQ(s.offset, c.offset);
  EXPECT_EQ(s.size, c.size);
}

// Offsets here are those of the whole setting, which need not be where the bytes differ. "SATA
// disk" and "SATA SSD" part at 0x45, yet the setting starts at 0x40. 0x12345678 and 0x12345679
// differ in their lowest byte, and as a raw run that one byte is the setting. "ab" at 0x40 with a
// used byte at 0x46 leaves 0x46 - 0x40 = 6 bytes, and 17 letters pass the first 16 and give 32.
INSTANTIATE_TEST_SUITE_P(
    Runs, Classify,
    testing::Values(
        ClassifyCase{"index_0_to_1", {}, {{0x30, U32(1)}}, LearnedKind::kNumber, 0x30, 4},
        ClassifyCase{"index_below_the_printable",
                     {{0x30, U32(30)}},
                     {{0x30, U32(31)}},
                     LearnedKind::kNumber,
                     0x30,
                     4},
        // Past the first printable character, one character in each image is an index too.
        ClassifyCase{"index_of_a_long_list",
                     {{0x30, U32(254)}},
                     {{0x30, U32(255)}},
                     LearnedKind::kNumber,
                     0x30,
                     4},
        ClassifyCase{"a_word_too_large_for_an_index_is_raw",
                     {{0x30, U32(0x12345678)}},
                     {{0x30, U32(0x12345679)}},
                     LearnedKind::kRaw,
                     0x30,
                     1},
        ClassifyCase{"text_from_empty", {}, {{0x40, Text("NVMe")}}, LearnedKind::kText, 0x40, 16},
        // Changed in its middle: the text starts where its first character is.
        ClassifyCase{"text_changed_in_its_middle",
                     {{0x40, Text("SATA disk")}},
                     {{0x40, Text("SATA SSD")}},
                     LearnedKind::kText,
                     0x40,
                     16},
        ClassifyCase{"two_letter_text",
                     {{0x40, Text("A")}},
                     {{0x40, Text("Bc")}},
                     LearnedKind::kText,
                     0x40,
                     16},
        // The field is guessed to the next 16 bytes only while they are free.
        ClassifyCase{"text_field_ends_before_bytes_in_use",
                     {{0x40, Text("ab")}, {0x46, {0x99}}},
                     {{0x40, Text("abc")}, {0x46, {0x99}}},
                     LearnedKind::kText,
                     0x40,
                     6},
        ClassifyCase{"long_text_rounds_up",
                     {},
                     {{0x40, Text("seventeen letters")}},
                     LearnedKind::kText,
                     0x40,
                     32},
        ClassifyCase{"control_bytes_are_raw",
                     {{0x40, Text("ab\x01\x02")}},
                     {{0x40, Text("ab\x03\x04")}},
                     LearnedKind::kRaw,
                     0x42,
                     2}),
    [](const testing::TestParamInfo<ClassifyCase>& info) { return std::string(info.param.what); });

// Where a text starts, by what stands before it: the text "Vcpu" at 0x40 becomes "Vcore" (the
// run starts at its third byte), and the bytes before it are the same in both images.
struct TextStartCase {
  const char* what;
  std::vector<Patch> before;  // in both images, or (with erased) in the base only
  std::vector<Patch> erased;  // in the changed image only
  std::vector<KnownPlace> known;
  // The expected kind, offset and size of the settings in block order. The test takes the last one
  // for the text, so a row has to end with it.
  std::vector<std::tuple<LearnedKind, std::uint32_t, std::uint32_t>> settings;
};

class TextStart : public testing::TestWithParam<TextStartCase> {};

TEST_P(TextStart, ATextStartsAfterANulA0xFFOrANumberNeverOn0xFF) {
  const TextStartCase& c = GetParam();
  // An empty erased list means that both images share the bytes before the text. For them to
  // differ, erased replaces before in the changed image and is not added to it.
  std::vector<Patch> base = c.before, changed = c.erased.empty() ? c.before : c.erased;
  base.push_back({0x40, Text("Vcpu")});
  changed.push_back({0x40, Text("Vcore")});
  const tool::Learned learned = Learn(Image(base), {Image(changed)}, c.known);
  ASSERT_EQ(learned.settings.size(), c.settings.size());
  for (std::size_t i = 0; i < c.settings.size(); ++i) {
    const LearnedSetting& s = learned.settings[i];
    EXPECT_EQ(std::tuple(s.kind, s.offset, s.size), c.settings[i]) << i;
  }
  const LearnedSetting& text = learned.settings.back();
  ASSERT_EQ(text.texts.size(), 2u);
  // Only the last five characters are compared, because the text may start earlier: in the row
  // where nothing describes the bytes before it, it starts at 0x3C and reads "ABCDVcore".
  EXPECT_EQ(text.texts[1].substr(text.texts[1].size() - 5), "Vcore");
}

// What a row expects when the text begins at its own first letter: 16 bytes from 0x40, although
// the images first differ at 0x42.
const std::tuple<LearnedKind, std::uint32_t, std::uint32_t> kVcore{LearnedKind::kText, 0x40, 16};

// What matters is the byte just before 0x40. U32(0x41) at 0x3C is 41 00 00 00 and ends in a zero;
// U32(0xFFFFFF41) ends in 0xFF. With "ABCD" there the byte is printable, and the known place from
// 0x3C to 0x3F has to stop the text; without it the text reaches back to 0x3C.
INSTANTIATE_TEST_SUITE_P(
    Neighbours, TextStart,
    testing::Values(
        TextStartCase{"after_a_nul", {}, {}, {}, {kVcore}},
        TextStartCase{"after_erased_flash", {{0x30, Bytes(16, 0xFF)}}, {}, {}, {kVcore}},
        TextStartCase{"after_one_0xFF", {{0x3E, Text("a\xff")}}, {}, {}, {kVcore}},
        TextStartCase{"after_a_small_number", {{0x3C, U32(0x41)}}, {}, {}, {kVcore}},
        // -191: its bytes 41 FF FF FF read as "Aÿÿÿ".
        TextStartCase{"after_a_negative_number", {{0x3C, U32(0xFFFFFF41)}}, {}, {}, {kVcore}},
        TextStartCase{"after_printable_bytes_of_a_described_field",
                      {{0x3C, Text("ABCD")}},
                      {},
                      {{0x3C, 4, "field \"code\"", "code"}},
                      {kVcore}},
        // Only a description tells another field's printable bytes from the text's own.
        TextStartCase{"printable_bytes_nothing_describes_are_the_texts",
                      {{0x3C, Text("ABCD")}},
                      {},
                      {},
                      {{LearnedKind::kText, 0x3C, 16}}},
        // The run itself starts with the bytes 0xFF: "\xff\xff\xff\xffVcore" in the changed
        // image is those four bytes, then the text.
        TextStartCase{"in_a_run_that_starts_with_0xFF",
                      {},
                      {{0x3C, Bytes(4, 0xFF)}},
                      {},
                      {{LearnedKind::kRaw, 0x3C, 4}, kVcore}}),
    [](const testing::TestParamInfo<TextStartCase>& info) { return std::string(info.param.what); });

TEST(Learn, EachImageCountsItsBytesItsChecksumAndWhatLiesOutsideTheBlockApart) {
  const Bytes base = Image({});
  // Three bytes in two runs: the 2 at 0x30 and "hi" at 0x40. The checksum byte has to change as
  // well, as the byte sum grows by 2 + 104 + 105 = 211, yet it is told by its own members and not
  // added to the three.
  Bytes changed = Image({{0x30, U32(2)}, {0x40, Text("hi")}});
  // These changes come after Image has set the checksum and touch nothing the checksum covers, so
  // the block stays valid. They make up the three bytes counted as outside: one before, one after,
  // one past the base's end.
  changed[0x10] ^= 0xFF;                    // before the block
  changed[kBlockAt + kLength + 3] ^= 0xFF;  // after its checksummed bytes
  changed.push_back(0);                     // and one byte longer
  const tool::Learned learned = Learn(base, {changed});
  ASSERT_EQ(learned.images.size(), 1u);
  const tool::ImageDifference& d = learned.images[0];
  EXPECT_EQ(d.blockBytes, 3u);
  EXPECT_EQ(d.runs, 2u);
  EXPECT_TRUE(d.checksumDiffers);
  EXPECT_EQ(d.checksumBefore, base[kBlockAt + 16]);
  EXPECT_EQ(d.checksumAfter, changed[kBlockAt + 16]);
  EXPECT_EQ(d.outside, 3u);
  ASSERT_EQ(learned.settings.size(), 2u);
  // The base's value stands first and the changed image's second.
  EXPECT_EQ(learned.settings[0].numbers, (std::vector<std::uint32_t>{0, 2}));
  EXPECT_EQ(learned.settings[1].texts, (std::vector<std::string>{"", "hi"}));
}

TEST(Learn, SeveralImagesGiveOneSettingWithAValueFromEach) {
  const tool::Learned learned =
      Learn(Image({{0x30, U32(1)}}), {Image({{0x30, U32(0)}}), Image({{0x30, U32(2)}})});
  ASSERT_EQ(learned.settings.size(), 1u);
  // The values keep the order of the images, base first, and are not sorted: the base holds 1, the
  // changed images 0 and 2.
  EXPECT_EQ(learned.settings[0].numbers, (std::vector<std::uint32_t>{1, 0, 2}));
  ASSERT_EQ(learned.images.size(), 2u);
  EXPECT_EQ(learned.images[1].blockBytes, 1u);
}

TEST(Learn, DescribedPlacesNameTheirRunsAndEndAGuessedText) {
  // A place has an offset, a size, a quoted name and the same name as shown. Owner covers 0x40 to
  // 0x5F, and Fan, which does not change, is here for its start at 0x68.
  const std::vector<KnownPlace> known = {{0x30, 4, "\"Boot / Mode\"", "Boot / Mode"},
                                         {0x40, 32, "\"Boot / Owner\"", "Boot / Owner"},
                                         {0x68, 4, "\"Boot / Fan\"", "Boot / Fan"}};
  const tool::Learned learned =
      Learn(Image({{0x40, Text("me")}}),
            {Image({{0x30, U32(1)}, {0x44, Text("x")}, {0x60, Text("new")}})}, known);
  // The "x" at 0x44 stands behind two zero bytes, where an undescribed text could start; it is
  // still given to Owner, whose field covers it. "new" at 0x60 belongs to no place, and its field
  // is cut to 0x68 - 0x60 = 8 bytes instead of 16.
  ASSERT_EQ(learned.settings.size(), 3u);
  EXPECT_EQ(learned.settings[0].name, "\"Boot / Mode\"");
  EXPECT_EQ(learned.settings[0].shownName, "Boot / Mode");
  // Inside a described text: the described field, from its start.
  EXPECT_EQ(learned.settings[1].name, "\"Boot / Owner\"");
  EXPECT_EQ(learned.settings[1].offset, 0x40u);
  EXPECT_EQ(learned.settings[1].size, 32u);
  // A new text stops where the next described setting starts.
  EXPECT_EQ(learned.settings[2].name, "");
  EXPECT_EQ(learned.settings[2].kind, LearnedKind::kText);
  EXPECT_EQ(learned.settings[2].offset, 0x60u);
  EXPECT_EQ(learned.settings[2].size, 8u);
}

// A block where every other byte differs, with a described place over every 16 bytes: each run
// is looked at once and each described place found by one look, so this stays quick; a walk of
// every place for every run would not end in a test's time.
TEST(Learn, EveryOtherByteOfALargeBlockWithManyDescribedPlaces) {
  constexpr std::uint32_t kLarge = 0x40000;
  Bytes base(0x80000, 0), changed;
  test::PutSetupBlock(base, 0, 0xabcd0001, kLarge);
  changed = base;
  // Starts at 0x100 to keep clear of the header. Single changed bytes with an equal byte between
  // them give the largest number of runs the range can hold: (0x40000 - 0x100) / 2 = 130,944.
  for (std::uint32_t i = 0x100; i < kLarge; i += 2) changed[i] = 1;
  test::FixChecksum(changed, 0);
  std::vector<KnownPlace> known;
  // Covers two bytes in every 16, so one run in eight falls into a place: 16,368 names in all,
  // which the last check counts.
  for (std::uint32_t at = 0x100; at < kLarge; at += 16) known.push_back({at, 2, "k", "k"});
  const tool::Learned learned =
      tool::LearnSettings(test::View(base), {test::View(changed)}, {0, kLarge, 0xabcd0001}, known);
  ASSERT_EQ(learned.settings.size(), (kLarge - 0x100) / 2);
  EXPECT_EQ(learned.images[0].blockBytes, (kLarge - 0x100) / 2);
  std::size_t named = 0;
  for (const LearnedSetting& s : learned.settings) {
    // The changed bytes read 01 00 01 00 in fours, the word 0x00010001, which is too large to be
    // taken for a list's index.
    EXPECT_EQ(s.kind, LearnedKind::kRaw);
    named += s.name == "k";
  }
  EXPECT_EQ(named, known.size());
}

// ---------------------------------------------------------------------------------------------
// Adding a learned setting to a description's text.

const char kDescription[] =
    "# Desk board, learned by hand so far\n"
    "title = \"Desk board\"\n"
    "\n"
    "[image]\n"
    "size = 0x4000\n"
    "block_offset = 0x1000\n"
    "block_id = 0x5eed0042\n"
    "block_length = 0x100\n"
    "\n"
    "[fields]\n"
    "boot_mode = { offset = 0x20, size = 4 }   # seen with cmp -l\n"
    "device_1 = { offset = 0x40, size = 16 }\n"
    "\n"
    "# Boot\n"
    "[[item]]\n"
    "page = \"Boot\"\n"
    "[[item]]\n"
    "label = \"Boot &mode\"\n"
    "at = [0, 4]\n"
    "[[item]]\n"
    "fixed_list = \"boot_mode\"   # the order the setup screen shows\n"
    "at = [180, 0]\n"
    "texts = [\"Legacy\", \"UEFI\"]\n"
    "\n"
    "# Disks\n"
    "[[item]]\n"
    "page = \"Disks\"\n"
    "[[item]]\n"
    "label = \"Device 1\"\n"
    "at = [0, 4]\n"
    "[[item]]\n"
    "text = \"device_1\"\n"
    "at = [180, 0]\n";

TEST(AddLearnedSetting, AddsAFieldAndItsItemsAfterThePagesLastItemAndKeepsTheRest) {
  // The page's caption, the label, the choices, and no place of its own, so that the new row's
  // position is worked out from the page.
  tool::LearnedItem item{"Boot", "&Fan speed", {"Quiet", "Full"}, std::nullopt};
  const tool::EditResult r =
      tool::AddLearnedSetting(kDescription, Number(0x24, {0, 1}), item, 0x100);
  ASSERT_TRUE(r.ok()) << r.errors[0].message;
  // The field's name is made from the label: the "&" is gone, the capital is small and the space
  // has become an underscore.
  EXPECT_EQ(r.field, "fan_speed");
  // Exactly the old text with lines put in: after the last field, and after the Boot page's
  // last item, under its last row.
  std::string expected = kDescription;
  // The expected text is the old one with two insertions, so a lost comment or a changed space
  // anywhere else fails the comparison. The second position is searched after the first insertion,
  // which has moved the text behind it.
  const std::string afterFields = "device_1 = { offset = 0x40, size = 16 }\n";
  expected.insert(expected.find(afterFields) + afterFields.size(),
                  "fan_speed = { offset = 0x24, size = 4 }\n");
  const std::string afterBoot = "texts = [\"Legacy\", \"UEFI\"]\n";
  // The page's last row has its label at y 4 and its control at y 0. The new row stands 32 lower,
  // at 36 and 32, and keeps the columns 0 and 180.
  expected.insert(expected.find(afterBoot) + afterBoot.size(),
                  "\n[[item]]\nlabel = \"&Fan speed\"\nat = [0, 36]\n"
                  "[[item]]\nfixed_list = \"fan_speed\"\nat = [180, 32]\n"
                  "texts = [\"Quiet\", \"Full\"]\n");
  EXPECT_EQ(r.text, expected);
  EXPECT_EQ(r.text.substr(0, r.text.find('\n')), "# Desk board, learned by hand so far");
  // The label's line, as compile would name it.
  const std::size_t labelAt = r.text.find("label = \"&Fan speed\"");
  // Counting the line ends before the label gives the lines above it; one more makes the number
  // start from 1.
  EXPECT_EQ(r.line, std::count(r.text.begin(), r.text.begin() + labelAt, '\n') + 1);
  EXPECT_TRUE(tool::Compile(r.text).ok());
}

// The new row goes under the lowest of the page's last label and last control: a page whose
// one label heads a column of controls gets the label beside its new control.
TEST(AddLearnedSetting, PutsTheNewRowUnderTheLowestOfTheLastLabelAndControl) {
  const std::string text =
      "title = \"T\"\n[fields]\na = { offset = 0x40, size = 4 }\nb = { offset = 0x50, size = 16 }\n"
      "[[item]]\npage = \"P\"\n[[item]]\nlabel = \"A\"\nat = [8, 4]\n"
      "[[item]]\nfixed_list = \"a\"\nat = [200, 0]\ntexts = [\"x\"]\n"
      "[[item]]\ntext = \"b\"\nat = [200, 64]\n";
  const tool::EditResult r = tool::AddLearnedSetting(text, Number(0x30, {0, 1}),
                                                     {"P", "New", {"A", "B"}, std::nullopt}, 0x100);
  ASSERT_TRUE(r.ok()) << r.errors[0].message;
  // The last label is at y 4 and the last control at y 64. The control is the lower one, so the
  // new control goes to 64 + 32 = 96 and its label 4 below that, at 100. The columns 8 and 200 are
  // those of the page's own label and controls.
  EXPECT_NE(r.text.find("label = \"New\"\nat = [8, 100]\n[[item]]\nfixed_list = \"new\"\n"
                        "at = [200, 96]\n"),
            std::string::npos)
      << r.text;
}

TEST(AddLearnedSetting, PlacesATextOnANewPageOrWhereItIsTold) {
  // The place given is the label's. The control follows from it, 180 to the right and 4 up: (10,
  // 100) gives (190, 96).
  tool::LearnedItem item{"Owner", "Owner name", {}, std::make_pair(10, 100)};
  const tool::EditResult r =
      tool::AddLearnedSetting(kDescription, TextSetting(0x60, 32), item, 0x100);
  ASSERT_TRUE(r.ok()) << r.errors[0].message;
  EXPECT_NE(r.text.find("owner_name = { offset = 0x60, size = 32 }\n"), std::string::npos);
  // No page is called "Owner" yet, so one is added at the end of the text, with the label and the
  // control behind it.
  const std::string tail =
      "\n[[item]]\npage = \"Owner\"\n\n[[item]]\nlabel = \"Owner name\"\nat = [10, 100]\n"
      "[[item]]\ntext = \"owner_name\"\nat = [190, 96]\n";
  // Without this check a text shorter than the tail would make the subtraction below wrap around.
  ASSERT_GE(r.text.size(), tail.size());
  EXPECT_EQ(r.text.substr(r.text.size() - tail.size()), tail);
  const std::vector<std::string> view = test::EditorView(test::MustCompile(r.text));
  EXPECT_EQ(view.back(), "3 at 190,96 field 352+32");
}

TEST(AddLearnedSetting, FindsThePageByItsShownCaptionAndNamesTheFieldApartFromOthers) {
  tool::LearnedItem item{"Boot", "Device 1", {}, std::nullopt};
  // The page is written "&Power" and asked for as "Power". It has to be found without the "&", or
  // a second page would be added, which the search for page = "Power" rules out.
  const std::string text = std::string(kDescription) + "[[item]]\npage = \"&Power\"\n";
  tool::LearnedItem power{"Power", "Device 1", {}, std::nullopt};
  const tool::EditResult r = tool::AddLearnedSetting(text, TextSetting(0x60, 16), power, 0x100);
  ASSERT_TRUE(r.ok()) << r.errors[0].message;
  // The label would give device_1, a name the description uses already, so a number is put behind
  // it.
  EXPECT_NE(r.text.find("device_1_2 = { offset = 0x60, size = 16 }"), std::string::npos);
  EXPECT_EQ(r.text.find("page = \"Power\""), std::string::npos);
  EXPECT_NE(r.text.find("page = \"&Power\"\n\n[[item]]\nlabel = \"Device 1\""), std::string::npos);
}

TEST(AddLearnedSetting, ADescriptionWithoutFieldsGetsItsTableBeforeTheFirstItem) {
  const std::string text = "title = \"T\"\n\n[[item]]\npage = \"P\"\n";
  const tool::EditResult r = tool::AddLearnedSetting(
      text, Number(0x30, {0, 1}), {"P", "Mode", {"A", "B"}, std::nullopt}, 0x100);
  ASSERT_TRUE(r.ok()) << r.errors[0].message;
  // The table has to stand before the first [[item]]: in TOML the lines after a table's header
  // belong to that table until the next header.
  EXPECT_EQ(r.text.substr(0, r.text.find("[[item]]")),
            "title = \"T\"\n\n[fields]\nmode = { offset = 0x30, size = 4 }\n\n");
  EXPECT_TRUE(tool::Compile(r.text).ok());
}

// message is a part of the expected error, and choices are the ones handed in with the setting.
struct RefusalCase {
  const char* what;
  LearnedSetting setting;
  std::vector<std::string> choices;
  std::string message;
};

class AddRefused : public testing::TestWithParam<RefusalCase> {};

TEST_P(AddRefused, SaysWhyAndGivesNoText) {
  const RefusalCase& c = GetParam();
  const tool::EditResult r = tool::AddLearnedSetting(
      kDescription, c.setting, {"Boot", "New", c.choices, std::nullopt}, 0x100);
  ASSERT_FALSE(r.ok());
  // A refusal gives an empty text, so a caller cannot write out a half-edited description by
  // mistake.
  EXPECT_TRUE(r.text.empty());
  EXPECT_NE(r.errors[0].message.find(c.message), std::string::npos) << r.errors[0].message;
}

// The sizes decide these rows. Sixteen bytes from 0x38 end at 0x47 and meet device_1 at 0x40; four
// bytes from 0x22 start inside boot_mode, which ends at 0x23; 0xF8 + 16 = 0x108 passes the block's
// 0x100 bytes. Offsets 0x11 and 0x10 are bytes 17 and 16 of the header.
INSTANTIATE_TEST_SUITE_P(
    Refusals, AddRefused,
    testing::Values(
        RefusalCase{"overlaps_a_field", TextSetting(0x38, 16), {}, "overlaps field \"device_1\""},
        RefusalCase{"overlaps_a_number", Number(0x22, {0, 1}), {}, "overlaps field \"boot_mode\""},
        RefusalCase{"header_block_id", Number(0x11, {0, 1}), {}, "block id (bytes 17..20)"},
        RefusalCase{"header_checksum", TextSetting(0x10, 8), {}, "checksum byte (byte 16)"},
        RefusalCase{"past_the_block", TextSetting(0xF8, 16), {}, "outside the 0x100 bytes"},
        RefusalCase{"raw_bytes",
                    [] {
                      // kind is left at its default, which the expected message shows to be
                      // neither a number nor a text.
                      LearnedSetting s;
                      s.offset = 0x60;
                      s.size = 2;
                      return s;
                    }(),
                    {},
                    "neither a list's index nor a text"},
        RefusalCase{"too_few_choices",
                    Number(0x60, {0, 2}),
                    {"A", "B"},
                    "the images hold index 2, but 2 choices were given"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.what); });

// An inline table is closed by its own brace and cannot take a new line as a [fields] table can.
// The error therefore hands over the finished line to be put in by hand.
TEST(AddLearnedSetting, AnInlineFieldsTableIsLeftToThePerson) {
  const std::string text =
      "title = \"T\"\nfields = { a = { offset = 0x40, size = 4 } }\n[[item]]\npage = \"P\"\n";
  const tool::EditResult r =
      tool::AddLearnedSetting(text, Number(0x30, {0, 1}), {"P", "Mode", {}, std::nullopt}, 0x100);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.errors[0].message.find("add the field to it by hand: mode = { offset = 0x30"),
            std::string::npos)
      << r.errors[0].message;
}

// ---------------------------------------------------------------------------------------------
// The program, on images made by image and set.

// The whole board, as the firmware has it: every setting, with defaults for the image command.
const char kBoard[] =
    "title = \"Desk board\"\n"
    "[image]\n"
    "size = 0x8000\n"
    "block_offset = 0x2000\n"
    "block_id = 0x5eed0042\n"
    "block_length = 0x100\n"
    "[fields]\n"
    "boot_mode = { offset = 0x20, size = 4, default = 1 }\n"
    "fan = { offset = 0x24, size = 4, default = 0 }\n"
    "device_1 = { offset = 0x40, size = 16, default = \"SATA disk\" }\n"
    "owner = { offset = 0x60, size = 32, default = \"Bench 3\" }\n"
    "[[item]]\npage = \"Boot\"\n"
    "[[item]]\nlabel = \"Boot &mode\"\nat = [0, 4]\n"
    "[[item]]\nfixed_list = \"boot_mode\"\nat = [180, 0]\ntexts = [\"Legacy\", \"UEFI\"]\n"
    "[[item]]\nlabel = \"Fan\"\nat = [0, 36]\n"
    "[[item]]\nfixed_list = \"fan\"\nat = [180, 32]\ntexts = [\"Quiet\", \"Normal\", \"Full\"]\n"
    "[[item]]\nlabel = \"Device 1\"\nat = [0, 68]\n"
    "[[item]]\ntext = \"device_1\"\nat = [180, 64]\n"
    "[[item]]\nlabel = \"Owner\"\nat = [0, 100]\n"
    "[[item]]\ntext = \"owner\"\nat = [180, 96]\n";

// What a person has described of it so far: the boot mode and the disk, not the fan or owner.
const char kKnown[] =
    "title = \"Desk board\"\n"
    "[image]\n"
    "size = 0x8000\n"
    "block_offset = 0x2000\n"
    "block_id = 0x5eed0042\n"
    "block_length = 0x100\n"
    "\n"
    "[fields]\n"
    "boot_mode = { offset = 0x20, size = 4 }  # learned first\n"
    "device_1 = { offset = 0x40, size = 16 }\n"
    "\n"
    "# The boot page, as the setup screen has it\n"
    "[[item]]\npage = \"Boot\"\n"
    "[[item]]\nlabel = \"Boot &mode\"\nat = [0, 4]\n"
    "[[item]]\nfixed_list = \"boot_mode\"\nat = [180, 0]\ntexts = [\"Legacy\", \"UEFI\"]\n"
    "[[item]]\nlabel = \"Device 1\"\nat = [0, 36]\n"
    "[[item]]\ntext = \"device_1\"\nat = [180, 32]\n"
    "# Nothing else yet\n";

// Runs the real program in a folder of its own. firmware holds the settings file of the full board
// and known that of the partial one; images are made with the first and learned with the second,
// so what kKnown leaves out turns up as new. gtest builds a new fixture for each test, so edits to
// known.toml do not reach the next one.
class LearnCommand : public testing::Test {
 protected:
  // The order counts: the two descriptions are written before they are compiled, and base.bin is
  // made from the full board's defaults. The settings files carry the block id 5eed0042 as their
  // name. Failures are reported with EXPECT, as ASSERT returns from its function and cannot be
  // used in a constructor.
  LearnCommand() {
    std::filesystem::create_directories(Path("firmware"));
    std::filesystem::create_directories(Path("known"));
    Write("board.toml", kBoard);
    Write("known.toml", kKnown);
    ExpectDone(Run("compile " + Path("board.toml") + " " + Path("firmware/5eed0042.dat")));
    ExpectDone(Run("compile " + Path("known.toml") + " " + Path("known/5eed0042.dat")));
    ExpectDone(Run("image " + Path("board.toml") + " " + Path("base.bin")));
  }

  std::string Path(const std::string& name) const { return dir_.File(name); }
  void Write(const std::string& name, const std::string& text) {
    WriteFile(Path(name), Bytes(text.begin(), text.end()));
  }
  // Reads the bytes as they are, so a test can see whether line ends are CR LF or LF.
  std::string Read(const std::string& name) const {
    const Bytes b = ReadFile(Path(name));
    return std::string(b.begin(), b.end());
  }
  Outcome Run(const std::string& args) { return test::RunTool(args, io_); }
  static void ExpectDone(const Outcome& o) { EXPECT_EQ(o.status, 0) << o.err; }
  // An image as the firmware would write it after the settings were changed.
  std::string Changed(const std::string& name, const std::vector<std::string>& assignments) {
    // Starts from base.bin on each call, so images made one after another do not pile up their
    // changes. The firmware folder is named because the assignments use settings that the known
    // folder does not describe.
    std::string args = "set " + Path("base.bin") + " --settings " + Path("firmware");
    for (const std::string& a : assignments) args += " " + Quote(a);
    ExpectDone(Run(args + " -o " + Path(name)));
    return Path(name);
  }
  // Hides the free function Learn inside these tests. It passes the known folder on each run, so
  // "already described" means described by kKnown as last compiled.
  Outcome Learn(const std::string& args) {
    return Run("learn --settings " + Path("known") + " " + args);
  }

  // dir_ holds the files a test makes and names; io_ is handed to RunTool and kept apart from
  // them.
  test::TempDir dir_, io_;
};

TEST_F(LearnCommand, AListChangedIsANewNumberWithItsOldAndNewIndex) {
  const std::string fan = Changed("fan.bin", {"Boot / Fan=Full"});
  const Outcome o = Learn(Path("base.bin") + " " + fan);
  ExpectDone(o);
  EXPECT_NE(o.out.find("fan.bin: 1 byte in 1 run of the setup block; checksum byte 0x"),
            std::string::npos)
      << o.out;
  EXPECT_NE(o.out.find("; 0 bytes outside the block\n"), std::string::npos);
  // Full is the third choice, index 2. The image offset is the block's 0x2000 plus 0x24, and
  // although one byte differs, the number is taken to be four bytes wide.
  EXPECT_NE(o.out.find("\n0x0024 (image 0x2024), 1 byte: a number, 4 bytes at 0x24, new\n"
                       "    0 -> 2\n    bytes 00 -> 02\n"),
            std::string::npos)
      << o.out;
}

TEST_F(LearnCommand, ATextChangedShowsBothTextsAndAKnownOneItsName) {
  const std::string owner = Changed("owner.bin", {"Boot / Owner=Lab 7", "Boot / Device 1=NVMe"});
  const Outcome o = Learn(Path("base.bin") + " " + owner);
  ExpectDone(o);
  EXPECT_NE(o.out.find("a text, 16 bytes at 0x40, already described: \"Boot / Device 1\"\n"
                       "    \"SATA disk\" -> \"NVMe\"\n"),
            std::string::npos)
      << o.out;
  // The full board gives owner 32 bytes, but kKnown does not describe it, so its size is the guess
  // of 16. device_1 is described and comes with its name and real size.
  EXPECT_NE(o.out.find("a text, 16 bytes at 0x60, new\n    \"Bench 3\" -> \"Lab 7\"\n"),
            std::string::npos)
      << o.out;
}

TEST_F(LearnCommand, SeveralSettingsAtOnceComeInBlockOrderInJson) {
  // The assignments are out of order on purpose; the report sorts the settings by their block
  // offset: 0x20, 0x24, 0x60.
  const std::string all =
      Changed("all.bin", {"Boot / Owner=Lab", "Boot / Boot mode=Legacy", "Boot / Fan=Normal"});
  const Outcome o = Learn(Path("base.bin") + " " + all + " --json");
  ExpectDone(o);
  const auto j = nlohmann::json::parse(o.out);
  EXPECT_EQ(j["schema_version"], 1);
  EXPECT_EQ(j["block_id"], "0x5eed0042");
  EXPECT_EQ(j["block_offset"], 0x2000);
  ASSERT_EQ(j["settings"].size(), 3u);
  EXPECT_EQ(j["settings"][0]["kind"], "number");
  EXPECT_EQ(j["settings"][0]["block_offset"], 0x20);
  EXPECT_EQ(j["settings"][0]["values"], nlohmann::json::array({1, 0}));
  EXPECT_EQ(j["settings"][0]["name"], "Boot / Boot mode");
  EXPECT_EQ(j["settings"][1]["image_offset"], 0x2024);
  // A setting that nothing describes has a null name, not an empty one.
  EXPECT_EQ(j["settings"][1]["name"], nullptr);
  EXPECT_EQ(j["settings"][2]["kind"], "text");
  EXPECT_EQ(j["settings"][2]["values"], nlohmann::json::array({"Bench 3", "Lab"}));
  EXPECT_EQ(j["images"][0]["outside"], 0);
  // The boot mode's 1 to 0 and the fan's 0 to 1 cancel out in the byte sum. The owner's text makes
  // the checksum change: the letters of "Bench 3" add up to 563 and those of "Lab" to 271.
  EXPECT_NE(j["images"][0]["checksum"], nullptr);
}

TEST_F(LearnCommand, ThreeImagesForThreeChoicesGiveTheChoicesInIndexOrder) {
  const std::string full = Changed("full.bin", {"Boot / Fan=Full"});
  const std::string normal = Changed("normal.bin", {"Boot / Fan=Normal"});
  // The images come in the order of the indexes 0, 2, 1, so listing them as given would not pass.
  const Outcome o = Learn(Path("base.bin") + " " + full + " " + normal);
  ExpectDone(o);
  EXPECT_NE(o.out.find("choices in index order: 0 " + Path("base.bin") + ", 1 " + normal + ", 2 " +
                       full + "\n"),
            std::string::npos)
      << o.out;
  // Into a description, the images' names become the choices.
  const Outcome into = Learn(Path("base.bin") + " " + full + " " + normal + " --into " +
                             Path("known.toml") + " --page Boot --label Fan");
  ExpectDone(into);
  // The file names without their extension become the choices, sorted by the index each image
  // holds. A misplaced one would give the list a wrong caption for a value.
  EXPECT_NE(Read("known.toml").find("texts = [\"base\", \"normal\", \"full\"]"), std::string::npos);
}

TEST_F(LearnCommand, BytesOutsideTheBlockAreCountedApartFromIt) {
  Bytes image = ReadFile(Path("base.bin"));
  // The block takes 0x2000 to 0x20FF, so neither byte is covered by its checksum and none has to
  // be set again.
  image[0x10] ^= 1;
  image[0x7FFF] ^= 1;
  WriteFile(Path("outside.bin"), image);
  const Outcome o = Learn(Path("base.bin") + " " + Path("outside.bin"));
  ExpectDone(o);
  EXPECT_NE(o.out.find("outside.bin: 0 bytes in 0 runs of the setup block; checksum byte "
                       "unchanged; 2 bytes outside the block\nno setting differs\n"),
            std::string::npos)
      << o.out;
}

TEST_F(LearnCommand, RefusesImagesOfTwoBoardsNamingBoth) {
  std::string other = kBoard;
  // Replaces the ten characters of the id and nothing else, so the two images differ as boards
  // only by that number.
  other.replace(other.find("0x5eed0042"), 10, "0x5eed0043");
  Write("other.toml", other);
  ExpectDone(Run("image " + Path("other.toml") + " " + Path("other.bin")));
  const Outcome o = Learn(Path("base.bin") + " " + Path("other.bin"));
  EXPECT_EQ(o.status, 1);
  // The whole message is compared, so it has to name both files and both ids. Nothing may reach
  // standard output, where a script would take it for a report.
  EXPECT_EQ(o.err, "zarn-settings: " + Path("other.bin") + ": holds setup block 0x5EED0043, " +
                       Path("base.bin") +
                       " holds 0x5EED0042; learn compares images of one board\n");
  EXPECT_EQ(o.out, "");
}

TEST_F(LearnCommand, RefusesWrongUse) {
  const std::string base = Path("base.bin");
  // Status 2 stands for a command line that makes no sense and 1 for files that could not be used,
  // as in the last two rows. The order of checks shows too: base.bin given to --into is refused
  // for being an input, before it is read as a description.
  const struct {
    std::string args;
    int status;
    std::string message;
  } cases[] = {
      {base, 2, "wrong number of arguments"},
      {base + " " + base + " --page Boot", 2, "--into DESC.toml goes with --page"},
      {base + " " + base + " --into " + Path("known.toml") + " --page Boot", 2, "goes with"},
      {base + " " + base + " --json --into " + Path("known.toml") + " --page B --label L", 2,
       "does not go with --into"},
      {base + " " + base + " --into " + base + " --page B --label L", 2, "is an input"},
      {base + " " + base + " --default-from-base", 2, "--default-from-base goes with --into"},
      {base + " " + base + " --names n.toml", 2, "--names NAMES.toml goes with --series --into"},
      {"--series " + base + " " + base + " --page Boot", 2,
       "--series --into DESC.toml goes with --page PAGE and either --label PATTERN or --names"},
      {"--series " + base + " " + base + " --into " + Path("known.toml") +
           " --page B --label L --names n.toml",
       2, "either --label PATTERN or --names"},
      {"--series " + base + " " + base + " --into " + Path("known.toml") +
           " --page B --label L --choices A",
       2, "--choices and --at go with one setting"},
      {"--series " + base + " " + base + " --into " + Path("known.toml") +
           " --page B --label \"Setting %d\"",
       2, "takes %n (the image's number), %f (its file name) and %% (a %), not \"Setting %d\""},
      {"--series " + base + " " + base + " --into " + Path("known.toml") + " --page B --label %", 2,
       "not \"%\""},
      {base + " " + Path("missing.bin"), 1, "missing.bin"},
      {base + " " + Path("known.toml"), 1, "Unsupported BIOS file"},
  };
  for (const auto& c : cases) {
    const Outcome o = Learn(c.args);
    EXPECT_EQ(o.status, c.status) << c.args;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << c.args << "\n" << o.err;
  }
}

TEST_F(LearnCommand, IntoADescriptionWithCommentsThenShowNamesTheNewSettings) {
  const std::string before = Read("known.toml");
  const std::string fan = Changed("fan.bin", {"Boot / Fan=Normal"});
  // The two images show the indexes 0 and 1 only. Three choices are still accepted, as more
  // choices than the images prove are no contradiction; too few are refused in the AddRefused
  // cases.
  const Outcome o = Learn(Path("base.bin") + " " + fan + " --into " + Path("known.toml") +
                          " --page Boot --label \"&Fan speed\" --choices \"Quiet|Normal|Full\"");
  ExpectDone(o);
  const std::string after = Read("known.toml");
  const std::size_t label = after.find("label = \"&Fan speed\"");
  ASSERT_NE(label, std::string::npos) << after;
  const std::string line =
      std::to_string(std::count(after.begin(), after.begin() + label, '\n') + 1);
  EXPECT_NE(o.out.find(Path("known.toml") + ":" + line +
                       ": added a list \"&Fan speed\" on page \"Boot\", "
                       "field \"fan_speed\" (4 bytes at block offset 0x24)\n" +
                       Path("known.toml") + ": check: no problems found\n"),
            std::string::npos)
      << o.out << o.err;
  // Every line of the old text is still there, in order, comments included.
  std::size_t at = 0;
  // Looks for the old lines from the place of the last match onwards, so a line moved up ahead of
  // its neighbours is missed and fails. The text has to end with a line end, as kKnown does,
  // because the loop steps from one to the next.
  for (std::size_t from = 0; from < before.size();) {
    const std::size_t nl = before.find('\n', from);
    const std::string line = before.substr(from, nl - from + 1);
    at = after.find(line, at);
    ASSERT_NE(at, std::string::npos) << line;
    from = nl + 1;
  }

  // The owner next, on a page of its own; then the board's images shown with the new names.
  const std::string owner = Changed("owner.bin", {"Boot / Owner=Lab 7"});
  ExpectDone(Learn(Path("base.bin") + " " + owner + " --into " + Path("known.toml") +
                   " --page Owner --label \"Owner name\""));
  // learn and show read the compiled settings file, not the description. Without this step the
  // names just added would be unknown to both, and the last check below would still find new
  // settings.
  ExpectDone(Run("compile " + Path("known.toml") + " " + Path("known/5eed0042.dat")));
  // Set through the firmware's names, "Owner" and "Fan", and then shown under the learned ones;
  // that only works if the learned offsets, sizes and choices match the full board.
  const std::string both = Changed("both.bin", {"Boot / Owner=Lab 9", "Boot / Fan=Full"});
  const Outcome shown = Run("show --settings " + Path("known") + " " + both);
  ExpectDone(shown);
  EXPECT_NE(shown.out.find("Boot / Fan speed: Full\n    choices: Quiet | Normal | Full\n"),
            std::string::npos)
      << shown.out;
  EXPECT_NE(shown.out.find("[Owner]\nOwner / Owner name: Lab 9\n"), std::string::npos) << shown.out;
  // And now nothing of these images is new.
  const Outcome again = Learn(Path("base.bin") + " " + both);
  EXPECT_EQ(again.out.find(", new\n"), std::string::npos) << again.out;
}

TEST_F(LearnCommand, IntoKeepsTheFilesLineEnds) {
  // A description saved on Windows, with CR LF and no line end after its last line.
  std::string crlf;
  // Line feeds become CR LF pairs and the pairs at the end are then cut off, so the last line has
  // no end. An addition has to supply that missing end itself before its own lines.
  for (const char c : Read("known.toml"))
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  while (crlf.size() >= 2 && crlf.compare(crlf.size() - 2, 2, "\r\n") == 0)
    crlf.resize(crlf.size() - 2);
  Write("crlf.toml", crlf);
  const std::string fan = Changed("fan.bin", {"Boot / Fan=Normal"});
  ExpectDone(Learn(Path("base.bin") + " " + fan + " --into " + Path("crlf.toml") +
                   " --page Boot --label Fan"));
  const std::string after = Read("crlf.toml");
  // Looks at the byte before every line feed in the result. The test for 0 comes first so that a
  // line feed at the very start is not looked at from behind.
  for (std::size_t nl = after.find('\n'); nl != std::string::npos; nl = after.find('\n', nl + 1))
    ASSERT_TRUE(nl > 0 && after[nl - 1] == '\r') << "a bare LF at " << nl << "\n" << after;
  EXPECT_NE(after.find("\r\n\r\n[[item]]\r\nlabel = \"Fan\"\r\n"), std::string::npos) << after;
  EXPECT_NE(after.find("\r\n[[item]]\r\nfixed_list = \"fan\"\r\n"), std::string::npos) << after;
  EXPECT_NE(after.find("fan = { offset = 0x24, size = 4 }\r\n"), std::string::npos) << after;
  ExpectDone(Run("compile " + Path("crlf.toml") + " " + Path("crlf.dat")));
}

TEST_F(LearnCommand, ManyRunsAreListedUpToTheCapAndCountedAndAllListsThem) {
  // A block of 0x4000 bytes whose changed image holds a small number every 8 bytes from 0x200:
  // 1,984 numbers, 1 and 255 in turn so that the checksum stays good.
  std::string wide = kBoard;
  // The text replaced is 20 characters long; the new length has to be in place before image builds
  // the block.
  wide.replace(wide.find("block_length = 0x100"), 20, "block_length = 0x4000");
  Write("wide.toml", wide);
  ExpectDone(Run("image " + Path("wide.toml") + " " + Path("wide.bin")));
  Bytes changed = ReadFile(Path("wide.bin"));
  constexpr std::size_t kRuns = (0x4000 - 0x200) / 8;
  // 1 and 255 add up to 256, which is 0 in a byte sum. There are (0x4000 - 0x200) / 8 = 1984 runs,
  // an even number, so all of them pair off and the checksum need not be set again. The described
  // fields end at 0x80, well below the first run, so all runs are new.
  for (std::size_t k = 0; k < kRuns; ++k) changed[0x2000 + 0x200 + 8 * k] = k % 2 ? 255 : 1;
  WriteFile(Path("many.bin"), changed);
  const std::string images = Path("wide.bin") + " " + Path("many.bin");
  const auto listed = [](const std::string& text) {
    std::size_t n = 0;
    for (std::size_t at = text.find(", new\n"); at != std::string::npos;
         at = text.find(", new\n", at + 1))
      ++n;
    return n;
  };

  const Outcome capped = Learn(images);
  ExpectDone(capped);
  EXPECT_EQ(listed(capped.out), 1000u);
  // The thousandth run is k = 999 at 0x200 + 8 * 999 = 0x2138. Its k is odd and so it holds 255.
  // The other 1984 - 1000 = 984 are only counted.
  const std::string tail =
      "\n0x2138 (image 0x4138), 1 byte: a number, 4 bytes at 0x2138, new\n"
      "    0 -> 255\n    bytes 00 -> ff\n"
      "\n… and 984 more runs; --all lists them\n";
  EXPECT_EQ(capped.out.substr(capped.out.size() - tail.size()), tail);

  const Outcome all = Learn(images + " --all");
  ExpectDone(all);
  EXPECT_EQ(listed(all.out), kRuns);
  // Compares the two listings up to the line about the remaining runs, so --all may add to the
  // capped report but not change what it starts with.
  EXPECT_EQ(all.out.substr(0, capped.out.size() - tail.size() + tail.find("\n… and")),
            capped.out.substr(0, capped.out.size() - tail.size() + tail.find("\n… and")));
  EXPECT_EQ(all.out.find("more runs"), std::string::npos);
  EXPECT_NE(all.out.find("\n0x3FF8 (image 0x5FF8), 1 byte: a number, 4 bytes at 0x3FF8, new\n"
                         "    0 -> 255\n"),
            std::string::npos);

  for (const bool every : {false, true}) {
    const Outcome o = Learn(images + " --json" + (every ? " --all" : ""));
    ExpectDone(o);
    const auto j = nlohmann::json::parse(o.out);
    EXPECT_EQ(j["settings"].size(), every ? kRuns : 1000u);
    EXPECT_EQ(j["more_runs"], every ? 0u : kRuns - 1000);
    // Index 999 exists with and without --all, so the same entry can be checked in both.
    EXPECT_EQ(j["settings"][999]["block_offset"], 0x200 + 8 * 999);
  }

  // --into names the first of the new settings and counts the others.
  const std::string before = Read("known.toml");
  const Outcome into =
      Learn(images + " --into " + Path("known.toml") + " --page Boot --label Many");
  EXPECT_EQ(into.status, 1);
  // The message lists 20 offsets and counts the rest: 0x200 + 8 * 19 = 0x298 is the last one
  // named, and 1984 - 20 = 1964 remain. The count is that of all runs, not of the 1000 a report
  // lists.
  EXPECT_NE(into.err.find("1984 new settings differ (at block offsets 0x200, 0x208, "),
            std::string::npos)
      << into.err.substr(0, 200);
  EXPECT_NE(into.err.find(", 0x298 and 1964 more); --into adds one"), std::string::npos);
  EXPECT_EQ(Read("known.toml"), before);
}

TEST_F(LearnCommand, AtTakesTwoWholeNumbersThatLeaveTheControlRoom) {
  const std::string before = Read("known.toml");
  const std::string fan = Changed("fan.bin", {"Boot / Fan=Normal"});
  const std::string into = " --into " + Path("known.toml") + " --page Boot --label Fan --at ";
  // The place given is the label's, and the control stands 180 to the right and 4 higher. That
  // narrows the range: X may go up to 2147483647 - 180 = 2147483467 and Y down to -2147483648 + 4
  // = -2147483644.
  const struct {
    std::string at;
    std::string message;  // empty: taken
  } cases[] = {
      {"99999999999,0", "--at X 99999999999 is out of range (-2147483648 to 2147483467)"},
      {"0,99999999999", "--at Y 99999999999 is out of range (-2147483644 to 2147483647)"},
      {"-99999999999999999999999,0", "--at X -99999999999999999999999 is out of range"},
      {"2147483468,0", "--at X 2147483468 is out of range"},  // the control would pass 2^31
      {"0,-2147483645", "--at Y -2147483645 is out of range"},
      {"99999999999", "--at takes X,Y (two whole numbers), not \"99999999999\""},
      {"1.5,2", "--at takes X,Y (two whole numbers), not \"1.5,2\""},
      {"0x10,2", "--at takes X,Y (two whole numbers), not \"0x10,2\""},
      {"1,2,3", "--at takes X,Y (two whole numbers), not \"1,2,3\""},
      {",2", "--at takes X,Y (two whole numbers), not \",2\""},
      {"+1,2", "--at takes X,Y (two whole numbers), not \"+1,2\""},
      {"2147483467, -2147483644", ""},
  };
  // The row that is taken stands last, because it changes known.toml, and the refused rows compare
  // the file with its first content.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    const Outcome o = Learn(Path("base.bin") + " " + fan + into + Quote(c.at));
    if (c.message.empty()) {
      ExpectDone(o);
      const std::string after = Read("known.toml");
      EXPECT_NE(after.find("label = \"Fan\"\nat = [2147483467, -2147483644]\n"), std::string::npos)
          << after;
      // The control lands exactly on both limits of a 32 bit number, one step short of overflow.
      EXPECT_NE(after.find("at = [2147483647, -2147483648]\n"), std::string::npos) << after;
    } else {
      EXPECT_EQ(o.status, 2);
      EXPECT_NE(o.err.find("zarn-settings: learn: " + c.message), std::string::npos) << o.err;
      EXPECT_EQ(Read("known.toml"), before);
    }
  }
}

#ifndef _WIN32  // Windows names are UTF-16: none is a byte string that is not UTF-8
TEST_F(LearnCommand, JsonNamesImagesWhoseNamesAreNotUtf8AsShowDoes) {
  const std::string base = Path("base\xff.bin");
  std::filesystem::copy_file(Path("base.bin"), base);
  const std::string fan = Changed("fan\xff\xfe.bin", {"Boot / Fan=Normal"});
  const Outcome o = Learn(Quote(base) + " " + Quote(fan) + " --json");
  ExpectDone(o);
  const auto j = nlohmann::json::parse(o.out);  // throws on bytes that are not UTF-8
  // A byte that is not UTF-8 is written as a backslash, an x and two hex digits, four plain
  // characters, so the JSON text stays valid and the name can still be told.
  EXPECT_EQ(j["base"], Path("base\\xFF.bin"));
  EXPECT_EQ(j["images"][0]["image"], Path("fan\\xFF\\xFE.bin"));
}
#endif

TEST_F(LearnCommand, IntoRefusesAndLeavesTheDescriptionAsItWas) {
  const std::string before = Read("known.toml");
  const std::string mode = Changed("mode.bin", {"Boot / Boot mode=Legacy"});
  // The assignments name the owner first, while the message lists the offsets in block order, 0x24
  // before 0x60.
  const std::string two = Changed("two.bin", {"Boot / Owner=X", "Boot / Fan=Full"});
  const struct {
    std::string changed;
    std::string message;
  } cases[] = {
      {mode, "every setting that differs is described already; nothing was added"},
      {two, "2 new settings differ (at block offsets 0x24, 0x60); --into adds one"},
  };
  for (const auto& c : cases) {
    const Outcome o = Learn(Path("base.bin") + " " + c.changed + " --into " + Path("known.toml") +
                            " --page Boot --label New");
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    EXPECT_EQ(Read("known.toml"), before);
  }
  // A field the description defines overlaps what the images show at a place the settings
  // file does not know yet.
  std::string overlapping = before;
  // The first "device_1" in the text is its line in [fields], so the new field goes in just above
  // it. spare takes 0x62 to 0x65, inside the 16 bytes from 0x60 that the owner's text is guessed
  // to fill.
  overlapping.insert(overlapping.find("device_1"), "spare = { offset = 0x62, size = 4 }\n");
  Write("overlap.toml", overlapping);
  const std::string owner = Changed("owner.bin", {"Boot / Owner=Lab 7"});
  // Calls Run and not Learn, so the known folder is not named for this run; the overlap has to be
  // found in the description itself.
  const Outcome o = Run("learn " + Path("base.bin") + " " + owner + " --into " +
                        Path("overlap.toml") + " --page Boot --label Owner");
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("overlaps field \"spare\""), std::string::npos) << o.err;
  EXPECT_EQ(Read("overlap.toml"), overlapping);
}

// ---------------------------------------------------------------------------------------------
// A series: each changed image made by changing one setting from the base.

#ifndef _WIN32
// How many times a file was put in place in its folder (saved, renamed over or created), while
// run runs.
template <typename Run>
int PlacingsOf(const std::string& folder, const std::string& name, Run run) {
  // Nonblocking, so that the reading below ends once the waiting events are used up. The watch is
  // set before run starts, as events from before it are not delivered.
  const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  // A rename over the file and a direct write that is closed each count as one placing. A
  // temporary file written beside it has another name and is not counted.
  EXPECT_GE(inotify_add_watch(watch, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);
  run();
  int placings = 0;
  alignas(inotify_event) char buffer[65536];
  for (ssize_t got; (got = read(watch, buffer, sizeof buffer)) > 0;)
    for (char* p = buffer; p < buffer + got;) {
      // Events vary in length: a fixed head, then len bytes for the name, padding included. The
      // buffer is aligned for the head, and the step below has to add both parts to reach the next
      // event.
      const auto* e = reinterpret_cast<const inotify_event*>(p);
      if (e->len && name == e->name) ++placings;
      p += sizeof(inotify_event) + e->len;
    }
  close(watch);
  return placings;
}
#endif

TEST_F(LearnCommand, SeriesAddsEachImagesSettingInOneWrite) {
  const std::string fan = Changed("fan.bin", {"Boot / Fan=Full"});
  const std::string owner = Changed("owner.bin", {"Boot / Owner=Lab 7"});
  // %n becomes the image's number in the series, %f its file name without the extension and %% a
  // single %. The first label reads "Setting 1: fan, 100%", and its field is called
  // setting_1_fan_100.
  const std::string args = "--series " + Path("base.bin") + " " + fan + " " + owner + " --into " +
                           Path("known.toml") +
                           " --page Boot --label \"Setting %n: %f, 100%%\" --default-from-base";
  Outcome o;
#ifndef _WIN32
  // Two settings are added but the file is put in place once, so nobody reading it meanwhile finds
  // a description with only the first.
  EXPECT_EQ(PlacingsOf(Path(""), "known.toml", [&] { o = Learn(args); }), 1);
#else
  o = Learn(args);
#endif
  ExpectDone(o);
  // The report: the base, then each image with what differs in it alone.
  EXPECT_NE(o.out.find("\n" + fan + ": 1 byte in 1 run of the setup block"), std::string::npos)
      << o.out;
  EXPECT_NE(o.out.find("0x0024 (image 0x2024), 1 byte: a number, 4 bytes at 0x24, new\n"
                       "    0 -> 2\n"),
            std::string::npos)
      << o.out;
  EXPECT_NE(o.out.find("\"Bench 3\" -> \"Lab 7\""), std::string::npos) << o.out;
  // Both fields follow the last old one in the order of the images, with the base's values as
  // defaults. The page's last label is at y 36, so the new labels go to 68 and 100: the second row
  // is placed below the first, not over it.
  const std::string after = Read("known.toml");
  EXPECT_NE(
      after.find("device_1 = { offset = 0x40, size = 16 }\n"
                 "setting_1_fan_100 = { offset = 0x24, size = 4, default = 0 }\n"
                 "setting_2_owner_100 = { offset = 0x60, size = 16, default = \"Bench 3\" }\n"),
      std::string::npos)
      << after;
  // A list gets the choices #0 up to the index its image holds, a row each under the page's
  // last.
  EXPECT_NE(after.find("label = \"Setting 1: fan, 100%\"\nat = [0, 68]\n[[item]]\n"
                       "fixed_list = \"setting_1_fan_100\"\nat = [180, 64]\n"
                       "texts = [\"#0\", \"#1\", \"#2\"]\n"),
            std::string::npos)
      << after;
  EXPECT_NE(after.find("label = \"Setting 2: owner, 100%\"\nat = [0, 100]\n"), std::string::npos);
  const std::size_t line =
      std::count(after.begin(), after.begin() + after.find("label = \"Setting 2"), '\n') + 1;
  EXPECT_NE(o.out.find("known.toml:" + std::to_string(line) +
                       ": added a text field \"Setting 2: owner, 100%\" on page \"Boot\""),
            std::string::npos)
      << o.out;
  EXPECT_NE(o.out.find("known.toml: check: no problems found"), std::string::npos) << o.out;
}

// Labels from a names file, and a series refused as a whole: every image that shows no one new
// setting, every setting that could not be added, and every name without its image is told,
// and the description is left as it was.
TEST_F(LearnCommand, SeriesIsRefusedAsAWholeWithEveryReason) {
  const std::string fan = Changed("fan.bin", {"Boot / Fan=Full"});
  const std::string owner = Changed("owner.bin", {"Boot / Owner=Lab 7"});
  const std::string two = Changed("two.bin", {"Boot / Owner=X", "Boot / Fan=Normal"});
  const std::string mode = Changed("mode.bin", {"Boot / Boot mode=Legacy"});
  WriteFile(Path("same.bin"), ReadFile(Path("base.bin")));
  const std::string same = Path("same.bin");
  // The description gets the field spare at 0x62 to stand in the owner's way, while known.toml
  // stays as it was for the second half of the test.
  std::string desc = Read("known.toml");
  desc.insert(desc.find("device_1"), "spare = { offset = 0x62, size = 4 }\n");
  Write("desc.toml", desc);
  const std::string names = Path("names.toml");
  // Each flaw has its entry or its gap: fam.bin names no image, same.bin has no label, and the
  // line with fam.bin is the fourth, which the message has to say.
  Write("names.toml",
        "# labels by file\n"
        "\"fan.bin\" = \"&Fan\"\n"
        "\"owner.bin\" = \"Owner\"\n"
        "\"fam.bin\" = \"Typo\"\n"
        "\"two.bin\" = \"Two\"\n"
        "\"mode.bin\" = \"Mode\"\n");
  // fan.bin is given twice. The first finds its place free; the second meets the setting the first
  // would add, and so shows that the images of a series are checked against each other too.
  const Outcome o = Learn("--series " + Path("base.bin") + " " + fan + " " + owner + " " + two +
                          " " + mode + " " + same + " " + fan + " --into " + Path("desc.toml") +
                          " --page Boot --names " + Path("names.toml"));
  EXPECT_EQ(o.status, 1) << o.err;
  // The reasons are looked for one by one, so their order is left open, but all of them have to be
  // told in a single run. The :10 is the line of spare, the tenth of desc.toml.
  for (const std::string& reason : {
           names + ": gives no label for same.bin",
           names + ":4: \"fam.bin\" names none of the images",
           Path("desc.toml") + ": " + two +
               ": 2 new settings differ (at block offsets 0x24, 0x60); a series image changes "
               "one setting",
           Path("desc.toml") + ": " + mode +
               ": only settings described already differ (\"Boot / Boot mode\")",
           Path("desc.toml") + ": " + same + ": no setting differs from the base image",
           Path("desc.toml") + ":10: " + owner +
               ": the setting (16 bytes at block offset 0x60) overlaps field \"spare\"",
           Path("desc.toml") + ": " + fan +
               ": the setting (4 bytes at block offset 0x24) overlaps \"&Fan\" (4 bytes at "
               "block offset 0x24), added with it",
           Path("desc.toml") + ": nothing was added",
       })
    EXPECT_NE(o.err.find(reason), std::string::npos) << reason << "\n" << o.err;
  EXPECT_EQ(Read("desc.toml"), desc);

  // The same names, for the images they name, are added.
  Write("names.toml", "\"fan.bin\" = \"&Fan\"\n\"owner.bin\" = \"Owner\"\n");
  // Written into known.toml, which has no field spare, so the same owner image that was refused
  // above now fits.
  ExpectDone(Learn("--series " + Path("base.bin") + " " + fan + " " + owner + " --into " +
                   Path("known.toml") + " --page Boot --names " + Path("names.toml")));
  EXPECT_NE(Read("known.toml")
                .find("label = \"&Fan\"\nat = [0, 68]\n[[item]]\nfixed_list = "
                      "\"fan\""),
            std::string::npos);
  EXPECT_NE(Read("known.toml").find("owner = { offset = 0x60, size = 16 }"), std::string::npos);
}

TEST_F(LearnCommand, SeriesWithoutIntoListsEveryImageAndHowItIsTold) {
  const std::string fan = Changed("fan.bin", {"Boot / Fan=Full"});
  const std::string two = Changed("two.bin", {"Boot / Owner=X", "Boot / Fan=Normal"});
  const Outcome o = Learn("--series " + Path("base.bin") + " " + two + " " + fan);
  ExpectDone(o);
  // "Bench 3" to "X" changes seven bytes, one letter replaced and six cleared, and the fan adds
  // one more: 8 bytes in 2 runs.
  const std::size_t twoAt = o.out.find("\n" + two + ": 8 bytes in 2 runs"),
                    fanAt = o.out.find("\n" + fan + ": 1 byte in 1 run");
  ASSERT_NE(twoAt, std::string::npos) << o.out;
  ASSERT_NE(fanAt, std::string::npos) << o.out;
  EXPECT_LT(twoAt, fanAt);
  // Each against the base alone: the fan's 0 -> 1 in two.bin, 0 -> 2 in fan.bin.
  const std::string twoPart = o.out.substr(twoAt, fanAt - twoAt), fanPart = o.out.substr(fanAt);
  EXPECT_NE(twoPart.find("0x0024 (image 0x2024), 1 byte: a number, 4 bytes at 0x24, new\n"
                         "    0 -> 1\n"),
            std::string::npos)
      << twoPart;
  EXPECT_NE(twoPart.find("\n" + two +
                         ": 2 new settings differ (at block offsets 0x24, 0x60); a "
                         "series image changes one setting\n"),
            std::string::npos)
      << twoPart;
  EXPECT_NE(fanPart.find("    0 -> 2\n"), std::string::npos) << fanPart;
  // An image with one new setting gets no such remark, and without --into the remark on two.bin
  // does not make the run fail.
  EXPECT_EQ(fanPart.find("series image changes"), std::string::npos) << fanPart;
}

TEST_F(LearnCommand, IntoDefaultFromBaseGivesTheFieldTheBaseImagesValue) {
  const std::string fan = Changed("fan.bin", {"Boot / Fan=Normal"});
  // fan.bin stands first and is the base here, so the default has to be its 1 and not the 0 of
  // base.bin.
  ExpectDone(Learn(fan + " " + Path("base.bin") + " --into " + Path("known.toml") +
                   " --page Boot --label Fan --choices \"Quiet|Normal|Full\" --default-from-base"));
  EXPECT_NE(Read("known.toml").find("fan = { offset = 0x24, size = 4, default = 1 }"),
            std::string::npos)
      << Read("known.toml");
  // The image the description now makes holds it.
  ExpectDone(Run("image " + Path("known.toml") + " " + Path("made.bin")));
  // The field's lowest byte comes first, so the default 1 is found in the byte at its offset.
  EXPECT_EQ(ReadFile(Path("made.bin")).at(0x2000 + 0x24), 1);
}

// --into - reads the description from standard input and writes it to standard output, which
// then holds the description alone: the report and what was added go to standard error.
TEST_F(LearnCommand, IntoStandardOutputGivesTheDescriptionAloneThere) {
  const std::string fan = Changed("fan.bin", {"Boot / Fan=Normal"});
  const Outcome o = Learn(Path("base.bin") + " " + fan +
                          " --into - --page Boot --label Fan --choices \"Quiet|Normal|Full\" <" +
                          Path("known.toml"));
  ExpectDone(o);
  EXPECT_EQ(o.out.find("run of the setup block"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("label = \"Fan\""), std::string::npos) << o.out;
  // Standard output has to compile as it is; a line of the report mixed into it would be no valid
  // description.
  test::MustCompile(o.out);
  EXPECT_NE(o.err.find("fan.bin: 1 byte in 1 run of the setup block"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("standard input:"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find(": added a list \"Fan\" on page \"Boot\""), std::string::npos) << o.err;
}

#ifndef _WIN32
// A description another program saves while learn runs is not written over: learn is held up
// writing its report into a pipe that is full (a slow reader), the description is replaced
// meanwhile, and learn then refuses and leaves the other program's file.
TEST_F(LearnCommand, IntoADescriptionChangedWhileItRanIsRefused) {
  const std::string fan = Changed("fan.bin", {"Boot / Fan=Normal"});
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  // Filled to the brim, so that learn's first write of its report waits for the reader.
  fcntl(pipeEnds[1], F_SETFL, O_NONBLOCK);
  const std::vector<char> chunk(4096, 'x');
  // The write end is nonblocking only for this loop, which stops when a chunk no longer fits. The
  // flag belongs to the pipe end and is shared with its copies, so it is cleared before the fork;
  // otherwise the child's first write would fail instead of waiting.
  while (write(pipeEnds[1], chunk.data(), chunk.size()) > 0) {
  }
  fcntl(pipeEnds[1], F_SETFL, 0);
  const std::string err = Path("learn.err"), none = Path("none");
  // Told when learn has read the description and closed it.
  const int watch = inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // Set on the file before the fork, so the child cannot read it unnoticed. The event comes when a
  // file opened only for reading is closed.
  ASSERT_GE(inotify_add_watch(watch, Path("known.toml").c_str(), IN_CLOSE_NOWRITE), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(pipeEnds[1], 1);
    // The child gives up its copy of the read end, so that the parent is the only reader left.
    close(pipeEnds[0]);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(e, 2);
    // Both variables point to a folder that does not exist, so settings files of the person
    // running the tests play no part.
    setenv("XDG_DATA_HOME", none.c_str(), 1);
    setenv("XDG_DATA_DIRS", none.c_str(), 1);
    // These strings have to outlive the pointers that c_str gives to execl, so they are named and
    // not temporaries.
    const std::string known = Path("known"), base = Path("base.bin"), desc = Path("known.toml");
    execl(ZARN_TOOL, ZARN_TOOL, "learn", "--settings", known.c_str(), base.c_str(), fan.c_str(),
          "--into", desc.c_str(), "--page", "Boot", "--label", "Fan", nullptr);
    // Reached only when execl fails. _exit ends the child at once, without running the exit
    // handlers it shares with the test program.
    _exit(127);
  }
  // As long as the parent held a write end, the reading loop below would not see the end of the
  // pipe and would wait forever.
  close(pipeEnds[1]);
  // Once learn has read the description (a bound in case it never does, not a time).
  pollfd readable{watch, POLLIN, 0};
  // One readable event means that learn has closed the description. It cannot finish meanwhile, as
  // its report does not fit into the full pipe, which leaves the time for the replacement below.
  EXPECT_EQ(poll(&readable, 1, 20000), 1);
  close(watch);
  // Another program saves the description: written apart, renamed over it, as editors do.
  const std::string theirs = Read("known.toml") + "# a comment of theirs\n";
  Write("theirs.toml", theirs);
  std::filesystem::rename(Path("theirs.toml"), Path("known.toml"));
  std::vector<char> drain(65536);
  // Emptying the pipe lets learn go on, so this has to come after the rename. It ends when the
  // child exits and the last write end is closed, and it stands before waitpid, since a child
  // still blocked in a write would not exit.
  while (read(pipeEnds[0], drain.data(), drain.size()) > 0) {
  }
  close(pipeEnds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  const Bytes e = ReadFile(err);
  const std::string said(e.begin(), e.end());
  // The status is taken apart because waitpid packs it: an end by a signal has to fail here as
  // well, not only a wrong exit code.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << said;
  EXPECT_NE(said.find("changed by another program while this command ran; nothing was written"),
            std::string::npos)
      << said;
  // Their file stays byte for byte, added comment included; learn's own addition is given up.
  EXPECT_EQ(Read("known.toml"), theirs);
}
#endif

}  // namespace
}  // namespace zarn
