// Compiling a dump gives back the bytes the compiler wrote, and dumping is stable.
// SPDX-License-Identifier: MIT
#include "ToolTestSupport.h"

namespace zarn {
namespace {

using test::Bytes;
using test::MustCompile;
using test::View;

// One case of the round trip. The table below supplies the cases, and the test reads only the
// text.
struct Description {
  // Becomes the end of the test's name through CaseName, which turns everything but letters and
  // digits into '_'. Two cases must therefore differ in more than punctuation or spaces, as
  // GoogleTest wants unique names.
  const char* what;
  const char* text;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Description. A failure then shows the short name instead of the struct's raw bytes.
void PrintTo(const Description& c, std::ostream* os) { *os << c.what; }

const Description kDescriptions[] = {
    {"title only", R"(title = "")"},
    {"every kind", R"(
title = "Board"
[eeprom]
image_size = 0x10000
offset = 0xF000
marker = "EE"
[fields]
mode = { offset = 0x20, size = 4 }
name1 = { offset = 0x30, size = 8 }
name2 = { offset = 0x38, size = 8 }
pick = { offset = 0x24, size = 4 }
[[item]]
page = "Main"
[[item]]
origin = [10, 20]
[[item]]
label = "&Mode"
at = [0, 0]
[[item]]
fixed_list = "mode"
at = [100, 0]
texts = ["A", "B", "C"]
[[item]]
shift = [0, 30]
[[item]]
text = "name1"
at = [0, 0]
[[item]]
name_list = "pick"
at = [0, 30]
names = ["name1", "name2"]
)"},
    {"texts that need escapes and Windows-1252 characters", R"(
title = "Quote \" backslash \\ tab \t C1 \u0081\u009D € ÿ"
[eeprom]
marker_hex = "00 ff 24 53"
[[item]]
page = "Ünïcode ‰"
[[item]]
label = "line\nbreak and \u007F"
at = [0, 0]
)"},
    {"extreme positions and numbers", R"(
title = "x"
[eeprom]
image_size = 0xFFFFFFFF
offset = 0xFFFFFFFF
[fields]
big = { offset = 0xFFFFFFFF, size = 0xFFFFFFFF }
[[item]]
origin = [-2147483648, 2147483647]
[[item]]
shift = [-1, -1]
[[item]]
page = ""
[[item]]
text = "big"
at = [-5, 2147483647]
)"},
    {"empty lists, shared and unplaced fields, skipped kinds", R"(
title = "x"
[fields]
shared = { offset = 8, size = 4 }
unused = { offset = 9, size = 4 }
nowhere = { none = true }
text = { offset = 16, size = 0 }
[[item]]
kind = 0
[[item]]
kind = 200
data = "01 02 03"
[[item]]
fixed_list = "shared"
at = [0, 0]
texts = []
[[item]]
name_list = "shared"
at = [1, 1]
names = []
[[item]]
name_list = "nowhere"
at = [1, 1]
names = ["nowhere", "text", "shared"]
[[item]]
text = "nowhere"
at = [2, 2]
)"},
    {"defaults and help", R"(
title = "x"
[fields]
mode = { offset = 0x20, size = 4, default = 2 }
neg = { offset = 0x24, size = 4, default = -1 }
name = { offset = 0x30, size = 12, default = "Disk € \"1\"" }
empty = { offset = 0x40, size = 8, default = "" }
plain = { offset = 0x48, size = 8 }
unused = { offset = 0x50, size = 4, default = 7 }
[[item]]
label = "Before any page"
at = [0, 0]
help = "even here"
[[item]]
page = "P"
[[item]]
label = "&Mode"
at = [0, 0]
help = ""
[[item]]
fixed_list = "mode"
at = [100, 0]
texts = ["A", "B", "C"]
help = "Quotes \" and ‰ and ÿ, one line"
[[item]]
text = "name"
at = [0, 30]
[[item]]
name_list = "neg"
at = [0, 60]
names = ["name", "empty", "plain"]
help = "Pick a device"
[[item]]
text = "plain"
at = [0, 90]
help = "A text"
)"},
};

class RoundTrip : public testing::TestWithParam<Description> {};

TEST_P(RoundTrip, CompileOfDumpGivesTheSameBytes) {
  // The comparison starts from bytes, not from the description: a field that no item uses is not
  // written, so a dump could not give the source text back.
  const Bytes compiled = MustCompile(GetParam().text);
  // MustCompile reports errors without stopping the test, so an empty result has to end it here.
  ASSERT_FALSE(compiled.empty());
  ASSERT_FALSE(SettingsFile::Validate(View(compiled)));
  const tool::DumpResult dump = tool::Dump(View(compiled));
  ASSERT_TRUE(dump.ok()) << dump.error;
  const Bytes again = MustCompile(dump.text);
  // Not fatal, so the second dump is still compared when the bytes differ.
  EXPECT_EQ(again, compiled) << dump.text;
  EXPECT_EQ(tool::Dump(View(again)).text, dump.text);
}

INSTANTIATE_TEST_SUITE_P(Descriptions, RoundTrip, testing::ValuesIn(kDescriptions),
                         [](const auto& info) { return test::CaseName(info.param.what); });

TEST(Compile, LaysOutTheFileCanonically) {
  // Header, title, EEPROM descriptor, the used fields' descriptors in definition order (not
  // name order), the records, the terminator.
  const Bytes b = MustCompile(R"(
title = "T"
[eeprom]
image_size = 0x100
offset = 0x80
marker = "M"
[fields]
zeta = { offset = 0x10, size = 4 }
unused = { offset = 0x99, size = 4 }
alpha = { offset = 0x20, size = 6 }
[[item]]
text = "alpha"
at = [3, 4]
[[item]]
fixed_list = "zeta"
at = [5, 6]
texts = ["x"]
)");
  // Numbers are little-endian and nothing is padded for alignment. The header's 20, 51 and 22 are
  // where the title, the records and the EEPROM descriptor start: 20 + 2 title bytes = 22, + 12 +
  // 1 marker byte = 35 for zeta, + 8 = 43 for alpha, + 8 = 51. Each record starts with its own
  // length, that number included: 21 for the text, and 24 for the list, whose "x", its zero and
  // the closing zero add 3.
  const Bytes expected = {
      'Z',  'a',  'r',  'n',  20,   0, 0, 0, 0, 0, 0, 0, 51,  0, 0, 0, 22, 0,  0, 0,  // header
      'T',  0,                                                                        // title
      0,    1,    0,    0,    0x80, 0, 0, 0, 1, 0, 0, 0, 'M',                         // EEPROM
      0x10, 0,    0,    0,    4,    0, 0, 0,                                          // zeta at 35
      0x20, 0,    0,    0,    6,    0, 0, 0,                                          // alpha at 43
      21,   0,    0,    0,    7,    0, 0, 0, 0, 3, 0, 0, 0,   4, 0, 0, 0,  43, 0, 0, 0,  // text
      24,   0,    0,    0,    5,    0, 0, 0, 0, 5, 0, 0, 0,   6, 0, 0, 0,  35, 0, 0, 0,
      'x',  0,    0,  // list
      0xFF, 0xFF, 0xFF, 0xFF,
  };
  // A title one character longer would raise 22, 35, 43 and 51 by one, also where the records
  // refer to the fields.
  EXPECT_EQ(b, expected);
}

TEST(Compile, WritesAHelpRecordAfterItsControlAndTheDefaultsLast) {
  const Bytes b = MustCompile(R"(
title = "T"
[fields]
zeta = { offset = 0x10, size = 4, default = 258 }
alpha = { offset = 0x20, size = 3, default = "a" }
[[item]]
text = "alpha"
at = [3, 4]
help = "Hi"
[[item]]
fixed_list = "zeta"
at = [5, 6]
texts = ["x"]
)");
  // Without a marker the EEPROM descriptor is 12 zero bytes, so zeta is at 22 + 12 = 34, alpha at
  // 42 and the records at 50. The defaults follow the fields' definition order, though alpha's
  // control comes first. 258 is 0x102, written as 2, 1, 0, 0; "a" is filled with zeros to alpha's
  // 3 bytes, which makes its record 4 + 1 + 4 + 3 = 12 long.
  const Bytes expected = {
      'Z',  'a',  'r',  'n',  20, 0,   0,   0, 0, 0,   0, 0, 50, 0, 0, 0, 22, 0,  0, 0,  // header
      'T',  0,                                                                           // title
      0,    0,    0,    0,    0,  0,   0,   0, 0, 0,   0, 0,                             // EEPROM
      0x10, 0,    0,    0,    4,  0,   0,   0,  // zeta at 34
      0x20, 0,    0,    0,    3,  0,   0,   0,  // alpha at 42
      21,   0,    0,    0,    7,  0,   0,   0, 0, 3,   0, 0, 0,  4, 0, 0, 0,  42, 0, 0, 0,  // text
      8,    0,    0,    0,    9,  'H', 'i', 0,  // its help
      24,   0,    0,    0,    5,  0,   0,   0, 0, 5,   0, 0, 0,  6, 0, 0, 0,  34, 0, 0, 0,
      'x',  0,    0,                                             // list
      13,   0,    0,    0,    8,  34,  0,   0, 0, 2,   1, 0, 0,  // zeta's default
      12,   0,    0,    0,    8,  42,  0,   0, 0, 'a', 0, 0,     // alpha's default
      0xFF, 0xFF, 0xFF, 0xFF,
  };
  EXPECT_EQ(b, expected);
}

}  // namespace
}  // namespace zarn
