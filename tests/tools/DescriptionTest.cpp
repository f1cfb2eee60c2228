// Mistakes in a description are reported at their line, with what is wrong, and give no bytes.
// SPDX-License-Identifier: MIT
#include "ToolTestSupport.h"

namespace zarn {
namespace {

// 201 characters: one more than a help line holds.
#define ZARN_201_CHARACTERS                                                                     \
  "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890" \
  "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890" \
  "0123456789012345678"

// One wrong description and the error it must give. The text is compiled as it stands, line counts
// from 1 at the start of that text, and message need only occur somewhere in the error's wording.
// An empty message accepts any wording, as the syntax row uses, where only the line is held.
struct Mistake {
  const char* what;
  const char* text;
  std::uint32_t line;
  const char* message;  // a part of the error's text
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Mistake. Without it a failing case would be printed as the raw bytes of the struct instead of
// its short description.
void PrintTo(const Mistake& c, std::ostream* os) { *os << c.what; }

const Mistake kMistakes[] = {
    {"syntax", "title = \"x\"\n[fields\n", 2, ""},
    {"no title", "[eeprom]\noffset = 1\n", 1, "has no title"},
    {"unknown top-level key", "title = \"x\"\ntitel = \"y\"\n", 2, "unknown key \"titel\""},
    {"unknown eeprom key", "title = \"x\"\n[eeprom]\nsize = 1\n", 3,
     "unknown key \"size\" in [eeprom]"},
    {"unknown field key", "title = \"x\"\n[fields]\na = { offset = 1, size = 4, type = 1 }\n", 3,
     "unknown key \"type\" in field \"a\""},
    {"unknown item key", "title = \"x\"\n[[item]]\npage = \"P\"\nat = [1, 2]\n", 4,
     "unknown key \"at\" in a page item (it takes no other key)"},
    {"field used but not defined",
     "title = \"x\"\n[fields]\na = { offset = 1, size = 4 }\n[[item]]\ntext = \"b\"\nat = [0, 0]\n",
     5, "field \"b\" is not defined in [fields]"},
    {"name not defined",
     "title = \"x\"\n[fields]\na = { offset = 1, size = 4 }\n[[item]]\nname_list = \"a\"\nat = [0, "
     "0]\n"
     "names = [\"a\",\n  \"c\"]\n",
     8, "field \"c\" is not defined"},
    {"position out of range", "title = \"x\"\n[[item]]\norigin = [0, 2147483648]\n", 3,
     "origin y 2147483648 is out of range"},
    {"negative offset", "title = \"x\"\n[fields]\na = { offset = -1, size = 4 }\n", 3,
     "field \"a\" offset -1 is out of range"},
    {"size too large", "title = \"x\"\n[fields]\na = { offset = 0, size = 0x100000000 }\n", 3,
     "out of range"},
    {"eeprom offset not a number", "title = \"x\"\n[eeprom]\noffset = \"0x10\"\n", 3,
     "eeprom offset must be an integer, not a text"},
    {"text a single byte cannot hold", "title = \"x\"\n[[item]]\npage = \"Snow ☃\"\n", 3,
     "holds the character U+2603, which a single-byte (Windows-1252) text cannot store"},
    {"NUL in a text", "title = \"a\\u0000b\"\n", 1, "U+0000"},
    {"emoji in a list text",
     "title = \"x\"\n[fields]\na = { offset = 1, size = 4 }\n[[item]]\nfixed_list = \"a\"\n"
     "at = [0, 0]\ntexts = [\"ok\", \"\xF0\x9F\x98\x80\"]\n",
     7, "U+1F600"},
    {"empty list text",
     "title = \"x\"\n[fields]\na = { offset = 1, size = 4 }\n[[item]]\nfixed_list = \"a\"\n"
     "at = [0, 0]\ntexts = [\"ok\", \"\"]\n",
     7, "the empty text ends the list"},
    {"item of two kinds", "title = \"x\"\n[[item]]\npage = \"P\"\nlabel = \"L\"\n", 4,
     "both page and label"},
    {"item of no kind", "title = \"x\"\n[[item]]\nat = [0, 0]\n", 2, "an item needs one of"},
    {"control without position", "title = \"x\"\n[[item]]\nlabel = \"L\"\n", 2,
     "needs its position"},
    {"default too long",
     "title = \"x\"\n[fields]\na = { offset = 0, size = 4 }\nb = { offset = 8, "
     "size = 3, default = \"abc\" }\n",
     4, "default is 3 characters long, but the field holds at most 2"},
    {"text default for a number",
     "title = \"x\"\n[fields]\na = { offset = 0, size = 4, default = \"1\" }\n", 3,
     "default must be an integer"},
    {"field with a place and none",
     "title = \"x\"\n[fields]\na = { offset = 0, size = 4, none = true }\n", 3,
     "takes no offset, size or default"},
    {"field without size", "title = \"x\"\n[fields]\na = { offset = 0 }\n", 3,
     "needs an offset and a size"},
    {"marker twice", "title = \"x\"\n[eeprom]\nmarker = \"a\"\nmarker_hex = \"61\"\n", 4,
     "give the marker once"},
    {"bad hex", "title = \"x\"\n[eeprom]\nmarker_hex = \"6g\"\n", 3, "not a hexadecimal digit"},
    {"odd hex", "title = \"x\"\n[eeprom]\nmarker_hex = \"616\"\n", 3, "whole bytes"},
    {"raw record of a known kind", "title = \"x\"\n[[item]]\nkind = 3\n", 3, "is a known kind"},
    {"block offset off the scan step",
     "title = \"x\"\n[image]\nsize = 0x1000\nblock_offset = 8\nblock_id = 1\n", 4,
     "multiple of 16"},
    {"fill out of range",
     "title = \"x\"\n[image]\nsize = 0x1000\nblock_offset = 0\nblock_id = 1\nfill = 256\n", 6,
     "fill 256 is out of range (0 to 255)"},
    {"items not as tables", "title = \"x\"\nitem = [1, 2]\n", 2, "[[item]] tables"},
    {"help on a page", "title = \"x\"\n[[item]]\npage = \"P\"\nhelp = \"h\"\n", 4,
     "unknown key \"help\" in a page item"},
    {"help that is no text", "title = \"x\"\n[[item]]\nlabel = \"L\"\nat = [0, 0]\nhelp = 1\n", 5,
     "help must be a text"},
    {"help too long",
     "title = \"x\"\n[[item]]\nlabel = \"L\"\nat = [0, 0]\nhelp = \"" ZARN_201_CHARACTERS "\"\n", 5,
     "help is 201 characters long; a help line holds at most 200"},
    {"help of two lines",
     "title = \"x\"\n[[item]]\nlabel = \"L\"\nat = [0, 0]\nhelp = \"one\\ntwo\"\n", 5,
     "help holds the control character 0xA: a help text is one line"},
    {"help a single byte cannot hold",
     "title = \"x\"\n[[item]]\nlabel = \"L\"\nat = [0, 0]\nhelp = \"Snow ☃\"\n", 5,
     "help holds the character U+2603"},
    {"help on an undefined Windows-1252 byte",
     "title = \"x\"\n[[item]]\nlabel = \"L\"\nat = [0, 0]\nhelp = \"a\\u0081\"\n", 5,
     "help holds the byte 0x81, which Windows-1252 leaves undefined"},
    {"raw default record", "title = \"x\"\n[[item]]\nkind = 8\n", 3,
     "kind 8 is a known kind: write it as a field's default = ..."},
    {"raw help record", "title = \"x\"\n[[item]]\nkind = 9\n", 3,
     "kind 9 is a known kind: write it as a control's help = \"...\""},
};

// Adds nothing to the fixture; it ties the suite's name to the parameter type, so that the table
// can be instantiated for it below.
class DescriptionMistake : public testing::TestWithParam<Mistake> {};

// Runs once for each row of kMistakes.
TEST_P(DescriptionMistake, IsReportedAtItsLine) {
  const Mistake& m = GetParam();
  const tool::CompileResult r = tool::Compile(m.text);
  // An error must leave no partial output behind, so the bytes are checked as well as the errors.
  EXPECT_TRUE(r.bytes.empty());
  // Stops the case here when there is no error, since the next line refers to the first element.
  ASSERT_FALSE(r.errors.empty());
  // Only the first error is compared. A row whose text leads to further errors still passes,
  // provided the expected one comes first.
  const tool::Diagnostic& e = r.errors[0];
  EXPECT_EQ(e.line, m.line) << e.message;
  EXPECT_NE(e.message.find(m.message), std::string::npos) << e.message;
  // Searching for an empty message succeeds at position 0 in any string, so this is what makes the
  // syntax row demand some wording at all.
  EXPECT_FALSE(e.message.empty());
}

// The case name is built from the row's what. GoogleTest needs these names to be unique within the
// suite, so two rows must not share a description.
INSTANTIATE_TEST_SUITE_P(Descriptions, DescriptionMistake, testing::ValuesIn(kMistakes),
                         [](const auto& info) { return test::CaseName(info.param.what); });

// Three unrelated mistakes in one text: an unknown top-level key, a field offset below zero and an
// item that uses an undefined field. Compiling has to carry on past each to reach the next.
TEST(Compile, ReportsEveryMistakeNotOnlyTheFirst) {
  const auto r = tool::Compile(
      "title = \"x\"\nbogus = 1\n[fields]\na = { offset = -1, size = 4 }\n[[item]]\ntext = \"zz\"\n"
      "at = [0, 0]\n");
  // The exact count also shows that none of the mistakes brings a follow-on error with it; the
  // errors then come in the order of their lines.
  ASSERT_EQ(r.errors.size(), 3u);
  EXPECT_EQ(r.errors[0].line, 2u);
  EXPECT_EQ(r.errors[1].line, 4u);
  EXPECT_EQ(r.errors[2].line, 6u);
}

TEST(Compile, WarnsAtTheItemsLineAboutWhatCheckWouldFind) {
  const auto r = tool::Compile(
      "title = \"x\"\n[fields]\nn = { offset = 0x20, size = 4 }\n[[item]]\nlabel = \"early\"\n"
      "at = [0, 0]\n[[item]]\npage = \"P\"\n[[item]]\ntext = \"n\"\nat = [0, 0]\n");
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(r.bytes.empty());
  ASSERT_EQ(r.warnings.size(), 2u);
  EXPECT_EQ(r.warnings[0].line, 4u);
  EXPECT_NE(r.warnings[0].message.find("before the first page"), std::string::npos);
  EXPECT_EQ(r.warnings[1].line, 9u);
  EXPECT_NE(r.warnings[1].message.find("number where a text is expected"), std::string::npos);
}

// "&" marks the letter after it and is not shown; "&&" shows "&". A caption where the mark
// falls on a space or on nothing, or that marks two letters, is told with what the window shows.
TEST(Compile, WarnsAboutCaptionsWhoseMarksDoNotShowWhatWasMeant) {
  // The last row has two faults in one caption, an "&" before a space and one at the end. They are
  // expected in a single warning, joined by a semicolon.
  const struct {
    const char* caption;
    const char* warning;  // empty: no warning
  } cases[] = {
      {"&Boot", ""},
      {"Fish && chips", ""},
      {"&&", ""},
      {"Save & exit",
       "caption \"Save & exit\" shows as \"Save  exit\": an \"&\" before a space is "
       "not shown (write \"&&\" to show \"&\")"},
      {"Exit&", "caption \"Exit&\" shows as \"Exit\": the \"&\" at its end is not shown"},
      {"&Fan &speed",
       "caption \"&Fan &speed\" shows as \"Fan speed\": it marks 2 letters: only "
       "the first is underlined and no \"&\" is shown"},
      {"A & B&", "an \"&\" before a space is not shown; the \"&\" at its end is not shown"},
  };
  for (const auto& c : cases) {
    // Pages and labels both have captions, so each row is compiled once as either.
    for (const char* kind : {"page", "label"}) {
      // The label gets a page in front of it because a control before the first page draws a
      // warning of its own, which would upset the counts below.
      const std::string item = std::string(kind) == "page"
                                   ? "[[item]]\npage = \"" + std::string(c.caption) + "\"\n"
                                   : "[[item]]\npage = \"P\"\n[[item]]\nlabel = \"" +
                                         std::string(c.caption) + "\"\nat = [0, 0]\n";
      const auto r = tool::Compile("title = \"x\"\n" + item);
      ASSERT_TRUE(r.ok()) << c.caption;
      if (!*c.warning) {
        // The streamed part is evaluated only when the expectation fails, so warnings[0] is not
        // touched while the list is empty.
        EXPECT_TRUE(r.warnings.empty()) << c.caption << ": " << r.warnings[0].message;
        continue;
      }
      ASSERT_EQ(r.warnings.size(), 1u) << c.caption;
      EXPECT_EQ(r.warnings[0].line, std::string(kind) == "page" ? 2u : 4u);
      // rfind with position 0 can match only at the start, so this asks that the message begin
      // with the item's kind, such as "page: ".
      EXPECT_EQ(r.warnings[0].message.rfind(std::string(kind) + ": ", 0), 0u);
      EXPECT_NE(r.warnings[0].message.find(c.warning), std::string::npos) << r.warnings[0].message;
    }
  }
}

// The fields are defined as b then a, while the items use a first and then b. Output ordered by
// name or by first use would therefore put a's descriptor first and fail.
TEST(Compile, FieldsAreWrittenInTheOrderOfTheirLinesNotTheirNames) {
  const auto bytes = test::MustCompile(
      "title = \"\"\n[fields]\nb = { offset = 2, size = 4 }\na = { offset = 1, size = 4 }\n"
      "[[item]]\nfixed_list = \"a\"\nat = [0, 0]\ntexts = []\n[[item]]\nfixed_list = \"b\"\n"
      "at = [0, 0]\ntexts = []\n");
  // Title "" at 20, EEPROM descriptor at 21 (12 bytes), then b's descriptor, then a's.
  ASSERT_GT(bytes.size(), 49u);
  // Each field's offset serves to tell the descriptors apart, as both sizes are 4. The first
  // descriptor starts at 21 + 12 = 33 and the second 8 bytes later at 41, so b's offset 2 has to
  // come before a's offset 1.
  EXPECT_EQ(test::Get32(bytes, 33), 2u);
  EXPECT_EQ(test::Get32(bytes, 41), 1u);
}

}  // namespace
}  // namespace zarn
