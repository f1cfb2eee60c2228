// SPDX-License-Identifier: MIT
#include "settings/SettingsFile.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <functional>

#include "Builders.h"
#include "TempDir.h"

namespace zarn {
namespace {

using test::Bytes;
using test::Put32;
using test::SettingsBuilder;

// Lowest byte first, whatever the host's own byte order: each cast keeps the low 8 bits of the
// shifted word, so 20 becomes {20, 0, 0, 0}.
Bytes Le(std::uint32_t v) {
  return {Bytes::value_type(v), Bytes::value_type(v >> 8), Bytes::value_type(v >> 16),
          Bytes::value_type(v >> 24)};
}
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// A control record's body after its size word: kind, link word, left, top, then rest.
Bytes Control(std::uint8_t kind, const Bytes& rest) {
  // The fixed part takes 1 + 4 + 4 + 4 = 13 bytes, so rest begins at byte 13 of the body. The
  // position is 10, 20 in every record made here.
  return Cat({{kind}, Le(0), Le(10), Le(20), rest});
}

// Each call loads into a fresh object, so nothing a previous case left behind can change the
// result.
SettingsResult LoadBytes(const Bytes& bytes) { return SettingsFile().Load(bytes); }

// Each case must be turned down twice: by Load, which only answers kCorrupt, and by the static
// Validate, which must also give a message.
TEST(SettingsFile, MalformedFilesAreCorrupt) {
  // A valid file that the header cases copy and then spoil in one place, so that the spoiled word
  // alone is what gets them refused.
  const Bytes good = SettingsBuilder().Page("Main").Label(1, 2, "x").Build();
  // The header word at 16 holds the offset of the EEPROM descriptor. It is read back from the
  // built file because the builder decides where the descriptor lies.
  const std::uint32_t eeprom = test::Get32(good, 16);
  struct Case {
    const char* what;
    std::function<Bytes()> make;
  } cases[] = {
      {"shorter than the header", [] { return Bytes{'Z', 'a', 'r', 'n', 0, 0, 0, 0}; }},
      {"empty", [] { return Bytes{}; }},
      {"wrong magic",
       [&] {
         Bytes b = good;
         // Only the case of the fourth letter changes, so the comparison has to cover all four
         // bytes and tell "ZarN" from "Zarn".
         b[3] = 'N';
         return b;
       }},
      {"title outside",
       [&] {
         Bytes b = good;
         // The size of the file is the first offset that lies outside it, one past the last byte.
         Put32(b, 4, b.size());
         return b;
       }},
      {"title offset huge",
       [&] {
         Bytes b = good;
         Put32(b, 4, 0xFFFFFFFF);
         return b;
       }},
      {"title without NUL",
       [] {
         // 24 bytes: a header of 20, whose word at 4 puts the title at 20, then "Titl" up to the
         // end of the file. A search for the NUL has to stop there.
         return Bytes{'Z', 'a', 'r', 'n', 20, 0, 0, 0, 0,   0,   0,   0,
                      20,  0,   0,   0,   20, 0, 0, 0, 'T', 'i', 't', 'l'};
       }},
      {"EEPROM descriptor outside",
       [&] {
         Bytes b = good;
         // The descriptor starts inside the file, but the 8 bytes left hold only its first two
         // words; the marker's length at +8 is already outside.
         Put32(b, 16, b.size() - 8);
         return b;
       }},
      {"EEPROM marker runs past the end",
       [&] {
         Bytes b = good;
         // The marker starts at eeprom + 12. Added up in 32 bits, eeprom + 12 + 0xFFFFFFF0 wraps
         // round to eeprom - 4, which looks like an end inside the file.
         Put32(b, eeprom + 8, 0xFFFFFFF0);
         return b;
       }},
      {"first item outside",
       [&] {
         Bytes b = good;
         Put32(b, 12, b.size());
         return b;
       }},
      {"first item huge",
       [&] {
         Bytes b = good;
         // Adding the 4 bytes of a size word to this offset in 32 bits gives 2, so a check of the
         // sum alone would let it through.
         Put32(b, 12, 0xFFFFFFFE);
         return b;
       }},
      {"record size 0",
       [] {
         // The second argument of Raw replaces the size word. A walk that steps by the size would
         // stay on this record for ever with 0, and go backwards with the -2 of the next case.
         return SettingsBuilder().Raw({2, 0, 0, 0, 0, 0, 0, 0, 0}, 0).Build();
       }},
      {"record size -2", [] { return SettingsBuilder().Raw({2}, 0xFFFFFFFE).Build(); }},
      {"record size 4", [] { return SettingsBuilder().Raw({}, 4).Build(); }},
      {"record runs past the end",
       [] {
         return SettingsBuilder().Page("A").Raw({1, 0, 0, 0, 0, 'B', 0}, 1000).Build();
       }},
      {"origin too small",
       [] {
         return SettingsBuilder().Raw({2, 0, 0, 0, 0, 0, 0, 0}).Build();
       }},
      {"shift too small",
       [] {
         return SettingsBuilder().Raw({3, 0, 0, 0, 0}).Build();
       }},
      {"text too small",
       [] {
         // Three bytes where the control's field word needs four.
         return SettingsBuilder().Raw(Control(7, {0, 0, 0})).Build();
       }},
      {"page caption without NUL in its record",
       [] {
         // The caption has to end within its own record. A zero byte found further on would belong
         // to whatever follows it in the file.
         return SettingsBuilder().Raw({1, 0, 0, 0, 0, 'A', 'B'}).Build();
       }},
      {"label caption without NUL",
       [] { return SettingsBuilder().Raw(Control(4, {'x'})).Build(); }},
      {"fixed list without its empty text",
       [] {
         // After the field word come the texts, each with its NUL, and an empty text closes the
         // list. "A" and "B" are complete here, but the closing zero byte is not there.
         return SettingsBuilder().Raw(Control(5, Cat({Le(20), {'A', 0, 'B', 0}}))).Build();
       }},
      {"fixed list without texts",
       [] { return SettingsBuilder().Raw(Control(5, Le(20))).Build(); }},
      {"name list without 0xFFFFFFFF",
       [] {
         // The first word is the selection field, 28 and 36 are references to names, and the
         // record ends without the word that closes them.
         return SettingsBuilder().Raw(Control(6, Cat({Le(20), Le(28), Le(36)}))).Build();
       }},
      {"name list with a cut terminator",
       [] {
         return SettingsBuilder().Raw(Control(6, Cat({Le(20), {0xFF, 0xFF, 0xFF}}))).Build();
       }},
      {"no terminator", [] { return SettingsBuilder().Page("A").NoTerminator().Build(); }},
      {"half a terminator",
       [] {
         // The item list ends with four 0xFF bytes. With only two of them, the walk finds neither
         // a whole size word nor the end.
         Bytes b = SettingsBuilder().Page("A").NoTerminator().Build();
         b.push_back(0xFF);
         b.push_back(0xFF);
         return b;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes bytes = c.make();
    EXPECT_EQ(LoadBytes(bytes), SettingsResult::kCorrupt);
    auto problem = SettingsFile::Validate(ByteView(bytes.data(), bytes.size()));
    // An assertion that stops the test, since the next line reads through problem.
    ASSERT_TRUE(problem);
    EXPECT_FALSE(problem->message.empty());
  }
}

TEST(SettingsFile, UnusualButWalkableFilesLoad) {
  struct Case {
    const char* what;
    Bytes bytes;
    // Records of unknown kinds count too: kinds 0, 10 and 255 and the page make 4. They are
    // skipped for their content, not left out of Items().
    std::size_t records;
  } cases[] = {
      {"empty item list", SettingsBuilder().Build(), 0},
      {"unknown kinds are skipped",
       SettingsBuilder().Raw({0}).Raw({10, 1, 2, 3}).Raw({255}).Page("P").Build(), 4},
      {"padding after a record's content",
       SettingsBuilder().Raw({1, 9, 9, 9, 9, 'P', 0, 0xAA, 0xBB}).Origin(1, 2).Build(), 2},
      {"empty texts and lists",
       SettingsBuilder().Page("").LabelledList("", 20, {}).NameList(0, 0, 20, {}).Build(), 4},
      {"an EEPROM marker of length 0", SettingsBuilder().Eeprom(0x1000, 0x10, {}).Build(), 0},
      {"negative positions", SettingsBuilder().Origin(-5, -7).Label(-100, -200, "x").Build(), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SettingsFile file;
    ASSERT_EQ(file.Load(c.bytes), SettingsResult::kLoaded);
    EXPECT_EQ(file.Items().size(), c.records);
  }
  // The reserved header word may hold anything.
  Bytes b = SettingsBuilder().Page("A").Build();
  Put32(b, 8, 0xDEADBEEF);
  EXPECT_EQ(LoadBytes(b), SettingsResult::kLoaded);
}

TEST(SettingsFile, WalksRecordsInPlace) {
  SettingsBuilder builder;
  builder.Title("Board X").Eeprom(0x80000, 0x7F000, {0xAA, 0x55, 0x01});
  // What Field returns is what the controls store to refer to that field, so the checks below
  // compare the records with these values.
  const std::uint32_t sel = builder.Field(0x30, 4), name1 = builder.Field(0x40, 8),
                      name2 = builder.Field(0x48, 8);
  builder.Page("Main")
      .Origin(-3, 4)
      .Shift(10, 20)
      .Label(5, 6, "&Boot")
      .FixedList(7, 8, sel, {"Off", "On", "Auto"})
      .NameList(9, 10, sel, {name1, name2})
      .Text(11, 12, name1);
  const Bytes bytes = builder.Build();
  SettingsFile file;
  ASSERT_EQ(file.Load(bytes), SettingsResult::kLoaded);
  EXPECT_EQ(file.SettingsTitle(), "Board X");
  const EepromDescriptor e = file.Eeprom();
  EXPECT_EQ(e.imageSize, 0x80000u);
  EXPECT_EQ(e.offset, 0x7F000u);
  EXPECT_EQ(Bytes(e.marker.data(), e.marker.data() + e.marker.size()), (Bytes{0xAA, 0x55, 0x01}));

  const std::vector<ItemRecord> records = file.Items();
  const auto offsets = builder.RecordOffsets();
  // Must stop the test on a mismatch: the loop below indexes offsets and kinds by the record's
  // number.
  ASSERT_EQ(records.size(), offsets.size());
  const std::uint8_t kinds[] = {itPage,      itOrigin,   itShift, itLabel,
                                itFixedList, itNameList, itText};
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].offset, offsets[i]);
    EXPECT_EQ(records[i].kind, kinds[i]);
  }
  EXPECT_EQ(file.Text(records[0], kPageCaption), "Main");
  EXPECT_EQ(file.I32(records[1], kOriginX), -3);
  // A shift record keeps its two numbers where an origin keeps its own, so the origin's constants
  // read both.
  EXPECT_EQ(file.I32(records[2], kOriginY), 20);
  // A label has its caption at the offset where the lists have their field word. The "&" is still
  // in the text: reading a record does not strip marks.
  EXPECT_EQ(file.Text(records[3], kControlField), "&Boot");
  EXPECT_EQ(file.I32(records[4], kControlLeft), 7);
  EXPECT_EQ(file.U32(records[4], kControlField), sel);
  EXPECT_EQ(file.FixedListTexts(records[4]), (std::vector<std::string_view>{"Off", "On", "Auto"}));
  EXPECT_EQ(file.NameListReferences(records[5]), (std::vector<std::uint32_t>{name1, name2}));
  EXPECT_EQ(file.I32(records[6], kControlTop), 12);
  // Fields past a record's end read as nothing rather than as the next record's bytes.
  EXPECT_EQ(file.U32(records[1], 13), 0u);
  EXPECT_EQ(file.Text(records[1], 40), "");
  // The bytes are never changed by loading or walking.
  EXPECT_EQ(Bytes(file.Data().data(), file.Data().data() + file.Data().size()), bytes);
}

TEST(ReadSettings, FindsTheFileByItsLowerCaseHexNameAndReportsEachOutcome) {
  test::TempDir dir;
  std::filesystem::create_directory(dir.path() / "Settings");
  const std::string folder = dir.path().string() + "/";
  test::WriteFile(dir.path() / "Settings" / "00c0ffee.dat",
                  SettingsBuilder().Title("Good").Build());
  // The content is valid, so the spelling of the name is the only thing that can make this file
  // missing.
  test::WriteFile(dir.path() / "Settings" / "ABCDEF01.dat", SettingsBuilder().Build());
  Bytes corrupt = SettingsBuilder().Build();
  corrupt[0] = 'z';
  test::WriteFile(dir.path() / "Settings" / "00000bad.dat", corrupt);
  // The name is right for id 0xD1D1, so a test for mere existence would accept it.
  std::filesystem::create_directory(dir.path() / "Settings" / "0000d1d1.dat");
#ifndef _WIN32
  // Nothing ever opens the other end, and a plain blocking open for reading would hang the test
  // here.
  ASSERT_EQ(mkfifo((dir.path() / "Settings" / "0000f1f0.dat").c_str(), 0600), 0);
#endif

  EXPECT_EQ(SettingsFile::SettingsPath(folder, 0xABCDEF01), folder + "Settings/abcdef01.dat");
  // The id is padded to eight digits, and the slash is added when the folder comes without one.
  EXPECT_EQ(SettingsFile::SettingsPath(dir.path().string(), 7), folder + "Settings/00000007.dat");

  SettingsFile file;
  EXPECT_EQ(file.ReadSettings(folder, 0x00C0FFEE), SettingsResult::kLoaded);
  EXPECT_EQ(file.SettingsTitle(), "Good");
  struct Case {
    std::uint32_t id;
    SettingsResult result;
  } cases[] = {
// Windows does not tell names apart by case.
#ifndef _WIN32
      {0xABCDEF01, SettingsResult::kMissing},  // only an upper-case name exists
#endif
      {0x12345678, SettingsResult::kMissing}, {0x00000BAD, SettingsResult::kCorrupt},
      {0x0000D1D1, SettingsResult::kMissing},  // a folder, not a file
#ifndef _WIN32
      {0x0000F1F0, SettingsResult::kMissing},  // a FIFO: refused without waiting for a writer
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // Loaded anew before each case, so that there is earlier data for the failing read to drop.
    ASSERT_EQ(file.ReadSettings(folder, 0x00C0FFEE), SettingsResult::kLoaded);
    EXPECT_EQ(file.ReadSettings(folder, c.id), c.result);
    // The earlier file's data is gone whatever the outcome.
    EXPECT_FALSE(file.IsLoaded());
    EXPECT_EQ(file.SettingsTitle(), "");
    EXPECT_FALSE(file.FirstItem());
  }
}

// The name the loader looks for and the name the checker reads back are one rule: every id
// comes back from its own name, and no other spelling of it is taken.
TEST(SettingsFileName, IsMadeAndReadBackByOneRule) {
  // The smallest and largest ids, one that needs leading zeros, and two with hex letters.
  for (std::uint32_t id : {0u, 7u, 0x5eed0001u, 0xABCDEF01u, 0xFFFFFFFFu})
    EXPECT_EQ(BlockIdOfSettingsFileName(SettingsFileName(id)), id) << SettingsFileName(id);
  // The round trip alone would still pass if both functions changed together; this pins the
  // spelling itself.
  EXPECT_EQ(SettingsFileName(0xABCDEF01), "abcdef01.dat");
  // Each name breaks one rule: upper-case digits, upper-case extension, seven digits, nine digits,
  // a letter that is not hex, a folder in front, a space at the end.
  for (const char* name : {"ABCDEF01.dat", "abcdef01.DAT", "abcdef1.dat", "abcdef011.dat",
                           "abcdeg01.dat", "Settings/abcdef01.dat", "abcdef01.dat "})
    EXPECT_FALSE(BlockIdOfSettingsFileName(name)) << name;
}

}  // namespace
}  // namespace zarn
