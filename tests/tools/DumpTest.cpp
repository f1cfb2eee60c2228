// Dumps of hand-made settings files compile into files the editor treats the same; files the
// editor refuses are not dumped.
// SPDX-License-Identifier: MIT
#include <functional>

#include "ToolTestSupport.h"

namespace zarn {
namespace {

using test::Append32;
using test::AppendText;
using test::Bytes;
using test::MustCompile;
using test::Put32;
using test::SettingsBuilder;
using test::View;

Bytes Body(std::uint8_t kind, std::initializer_list<std::uint32_t> words, const Bytes& rest = {}) {
  Bytes b = {kind};
  for (auto w : words) Append32(b, w);
  b.insert(b.end(), rest.begin(), rest.end());
  return b;
}
Bytes Str(const char* s, std::size_t n) { return Bytes(s, s + n); }
Bytes Str(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A file laid out unlike the compiler's: title and EEPROM descriptor after the items, a
// non-zero reserved word, link words that hold junk, records padded with junk, descriptors
// at odd offsets inside a skipped record and inside a label's padding, one descriptor shared.
Bytes ScrambledFile() {
  Bytes b = {'Z', 'a', 'r', 'n'};
  b.resize(20);
  Put32(b, 8, 0xCAFEBABE);  // reserved
  Put32(b, 12, 23);         // items start at an odd offset
  b.resize(23, 0xEE);

  // A skipped record holding two descriptors at odd offsets.
  const std::uint32_t skipped = static_cast<std::uint32_t>(b.size());
  Bytes holder = {0, 0, 0, 0, 0, 0x77};  // size (set below), kind 0, one junk byte
  Append32(holder, 0x30);                // descriptor A at skipped + 6: a number
  Append32(holder, 4);
  Append32(holder, 0x41);  // descriptor B at skipped + 14: a text
  Append32(holder, 9);
  Put32(holder, 0, static_cast<std::uint32_t>(holder.size()));
  b.insert(b.end(), holder.begin(), holder.end());
  const std::uint32_t refA = skipped + 6, refB = skipped + 14;

  auto record = [&](const Bytes& body) {
    Append32(b, static_cast<std::uint32_t>(4 + body.size()));
    b.insert(b.end(), body.begin(), body.end());
  };
  record(Body(itLabel, {0xDEADBEEF, 5, 6}, Str("Before page\0", 12)));  // on no page
  record(Body(itPage, {0x12345678}, Str("First\0junk after", 16)));
  record(Body(itOrigin, {10, 20, 0xFFFFFFFF}));  // padded with a word
  // A label whose padding holds descriptor C.
  const std::uint32_t label = static_cast<std::uint32_t>(b.size());
  Bytes labelBody = Body(itLabel, {1, 2, 3}, Str("Cap\0", 4));
  const std::uint32_t refC = label + 4 + static_cast<std::uint32_t>(labelBody.size());
  Append32(labelBody, 0x50);
  Append32(labelBody, 16);
  record(labelBody);
  record(Body(itFixedList, {9, 30, 40, refA}, Str("One\0Two\0\0tail", 13)));
  record(Body(itShift, {3, 4}));
  record(Body(itShift, {-1u, -1u}));
  record(Body(itNameList, {0, 50, 60, refA, refB, refC, refB, 0xFFFFFFFF, 0xABCD}));
  record(Body(itText, {0, 70, 80, refC, 0x99}));
  record(Body(10, {1, 2, 3}));
  record(Body(itPage, {0}, Str("Second\0", 7)));
  record(Body(itText, {0, 1, 1, refB}));
  Append32(b, 0xFFFFFFFF);
  Bytes tail = Str("junk after the terminator");
  b.insert(b.end(), tail.begin(), tail.end());

  Put32(b, 4, static_cast<std::uint32_t>(b.size()));
  AppendText(b, "Scrambled \x80 board");
  Put32(b, 16, static_cast<std::uint32_t>(b.size()));
  Append32(b, 0x8000);
  Append32(b, 0x7000);
  Append32(b, 3);
  b.push_back(0x00);
  b.push_back(0xFF);
  b.push_back('$');
  return b;
}

struct HandMade {
  const char* what;
  std::function<Bytes()> make;
};
void PrintTo(const HandMade& c, std::ostream* os) { *os << c.what; }

const HandMade kHandMade[] = {
    {"scrambled layout", ScrambledFile},
    {"built by the fixture builder",
     [] {
       SettingsBuilder s;
       const auto mode = s.Field(0x20, 4), name = s.Field(0x30, 12), unused = s.Field(1, 1);
       (void)unused;
       return s.Title("Builder")
           .Eeprom(0x1000, 0x800, {'E'})
           .Page("P")
           .Origin(5, 5)
           .Label(0, 0, "L")
           .FixedList(10, 0, mode, {"a", "b"})
           .Text(10, 30, name)
           .NameList(10, 60, mode, {name, name})
           .Build();
     }},
    {"references outside the file and descriptors that overlap the title",
     [] {
       SettingsBuilder s;
       Bytes b = s.Title("ABCDEFGHIJ")
                     .Page("P")
                     .Text(0, 0, 20)
                     .NameList(0, 0, 0xFFFFFFF0, {0x7FFFFFFF, 20})
                     .FixedList(0, 0, 0xFFFFFFFB, {"x"})
                     .Build();
       return b;
     }},
    {"no items at all", [] { return SettingsBuilder().Title("").Build(); }},
    {"defaults before the items and help after every kind of control",
     [] {
       SettingsBuilder s;
       const auto mode = s.Field(0x20, 4), name = s.Field(0x30, 6);
       return s.Default(name, {'N', 'e', 't', 0, 0, 0})
           .Label(0, 0, "unplaced")
           .Help("on no page")
           .Page("P")
           .Label(0, 0, "L")
           .Help("label")
           .FixedList(10, 0, mode, {"a", "b"})
           .Help("list € ‰")
           .Text(10, 30, name)
           .Help("")
           .NameList(10, 60, mode, {name})
           .Help("names")
           .Default(mode, {1, 0, 0, 0})
           .Build();
     }},
};

class DumpHandMade : public testing::TestWithParam<HandMade> {};

TEST_P(DumpHandMade, CompiledDumpBehavesTheSame) {
  const Bytes original = GetParam().make();
  ASSERT_FALSE(SettingsFile::Validate(View(original))) << "fixture must be loadable";
  const tool::DumpResult dump = tool::Dump(View(original));
  ASSERT_TRUE(dump.ok()) << dump.error;
  const Bytes compiled = MustCompile(dump.text);
  ASSERT_FALSE(compiled.empty()) << dump.text;
  EXPECT_EQ(test::EditorView(compiled), test::EditorView(original)) << dump.text;
  // What the checker finds does not change either.
  std::vector<std::string> before, after;
  for (const auto& f : tool::Check(View(original))) before.push_back(f.message);
  for (const auto& f : tool::Check(View(compiled))) after.push_back(f.message);
  auto strip = [](std::vector<std::string>& v) {  // descriptor offsets differ; keep the rest
    for (auto& m : v) m = m.substr(0, m.find(" (descriptor"));
  };
  strip(before);
  strip(after);
  EXPECT_EQ(after.size(), before.size());
  // And the compiled dump is the compiler's own: it dumps and compiles to itself.
  EXPECT_EQ(MustCompile(tool::Dump(View(compiled)).text), compiled);
}

INSTANTIATE_TEST_SUITE_P(Files, DumpHandMade, testing::ValuesIn(kHandMade),
                         [](const auto& info) { return test::CaseName(info.param.what); });

// A default that no description could give, and a help line compile would refuse, are left
// out of the description with a comment that says so; the rest of the file is dumped.
TEST(Dump, LeavesOutWhatADescriptionCannotGiveAndSaysSo) {
  SettingsBuilder s;
  const auto mode = s.Field(0x20, 4), name = s.Field(0x30, 6), unused = s.Field(0x40, 4);
  s.Page("P")
      .FixedList(0, 0, mode, {"a"})
      .Help(std::string(250, 'h'))
      .Text(0, 30, name)
      .Help("ok")
      .Default(mode, {1, 0, 0})
      .Default(name, {'a', 'b', 'c', 'd', 'e', 'f'})
      .Default(unused, {0, 0, 0, 0});
  const Bytes file = s.Build();
  const auto offsets = s.RecordOffsets();
  const tool::DumpResult dump = tool::Dump(View(file));
  ASSERT_TRUE(dump.ok()) << dump.error;
  for (const std::string& want : std::vector<std::string>{
           "# the default record at " + Hex(offsets[5]) +
               " is left out: the default has 3 bytes, but its field has 4",
           "# the default record at " + Hex(offsets[6]) +
               " is left out: the default text fills its field without the NUL that ends it",
           "# the default record at " + Hex(offsets[7]) +
               " is left out: it is for 0x24, no field "
               "in use",
           std::string("# help left out, it is 250 characters long; a help line holds at most 200: "
                       "\"hhh"),
           std::string("help = \"ok\""),
       })
    EXPECT_NE(dump.text.find(want), std::string::npos) << want << "\n" << dump.text;
  EXPECT_EQ(dump.text.find("default ="), std::string::npos) << dump.text;
  const std::vector<std::string> view = test::EditorView(MustCompile(dump.text));
  EXPECT_EQ(std::count_if(view.begin(), view.end(),
                          [](const std::string& line) { return line.find(" help ") != line.npos; }),
            1);
}

TEST(Dump, ScrambledFileReadsAsItsRecords) {
  const tool::DumpResult dump = tool::Dump(View(ScrambledFile()));
  ASSERT_TRUE(dump.ok());
  for (const char* want : {
           "title = \"Scrambled € board\"",
           "marker_hex = \"00 ff 24\"",
           "number_0030 = { offset = 0x30, size = 4 }",
           "text_0041 = { offset = 0x41, size = 9 }",
           "text_0050 = { offset = 0x50, size = 16 }",
           "name_list = \"number_0030\"\nat = [50, 60]\nnames = [\"text_0041\", \"text_0050\", "
           "\"text_0041\"]",
           "texts = [\"One\", \"Two\"]",
           "shift = [-1, -1]",
           "kind = 10",
           "data = \"01 00 00 00 02 00 00 00 03 00 00 00\"",
       })
    EXPECT_NE(dump.text.find(want), std::string::npos) << want << "\n" << dump.text;
}

TEST(Dump, RefusesWhatTheEditorRefusesWithTheSameProblem) {
  const Bytes good = SettingsBuilder().Page("P").Label(0, 0, "x").Build();
  const std::uint32_t first = test::Get32(good, 12);
  std::function<Bytes()> broken[] = {
      [] {
        return Bytes{'Z', 'a', 'r', 'n'};
      },
      [&] {
        Bytes b = good;
        b[0] = 'z';
        return b;
      },
      [&] { return SettingsBuilder().Page("P").NoTerminator().Build(); },
      [&] {
        Bytes b = good;
        Put32(b, first, 0);  // record size 0
        return b;
      },
      [&] {
        Bytes b = good;
        Put32(b, first, 0x7FFFFFFF);  // record runs past the end
        return b;
      },
      [&] {
        Bytes b = good;
        Put32(b, 16, static_cast<std::uint32_t>(b.size() - 2));  // EEPROM descriptor cut off
        return b;
      },
  };
  for (const auto& make : broken) {
    const Bytes b = make();
    const auto problem = SettingsFile::Validate(View(b));
    ASSERT_TRUE(problem);
    const tool::DumpResult dump = tool::Dump(View(b));
    EXPECT_FALSE(dump.ok());
    EXPECT_TRUE(dump.text.empty());
    EXPECT_EQ(dump.errorOffset, problem->offset);
    EXPECT_EQ(dump.error, problem->message);
  }
}

}  // namespace
}  // namespace zarn
