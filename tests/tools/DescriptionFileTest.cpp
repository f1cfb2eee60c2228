// Several learned settings added to a description at once, and the description file on disk
// written with them only while it still holds the text it was read with.
// SPDX-License-Identifier: MIT
#include "LearnedSettings.h"
#include "ToolTestSupport.h"
#include "description/Description.h"
#include "description/DescriptionFile.h"
#include "description/Series.h"

namespace zarn {
namespace {

using test::Bytes;
using test::Number;
using test::TextSetting;
using tool::LearnedAddition;
using tool::LearnedKind;
using tool::LearnedSetting;

const char kDesc[] =
    "title = \"T\"  # by hand\r\n"
    "[fields]\r\n"
    "mode = { offset = 0x20, size = 4 }\r\n"
    "[[item]]\r\npage = \"Boot\"\r\n"
    "[[item]]\r\nlabel = \"Mode\"\r\nat = [0, 4]\r\n"
    "[[item]]\r\nfixed_list = \"mode\"\r\nat = [180, 0]\r\ntexts = [\"A\", \"B\"]\r\n";

LearnedAddition On(std::string page, std::string label, LearnedSetting s,
                   std::vector<std::string> choices = {}) {
  LearnedAddition a;
  a.setting = std::move(s);
  a.item.page = std::move(page);
  a.item.label = std::move(label);
  a.item.choices = std::move(choices);
  return a;
}

// The line (from 1) that holds needle in text.
std::uint32_t LineOf(const std::string& text, const std::string& needle) {
  const std::size_t at = text.find(needle);
  if (at == std::string::npos) return 0;
  return static_cast<std::uint32_t>(std::count(text.begin(), text.begin() + at, '\n')) + 1;
}

// Three settings in one edit: two rows under the Boot page's last, one on a new page; each
// added setting names the line its label has in the finished text, although the later fields
// pushed the earlier items down.
TEST(AddLearnedSettings, AddsEachInTurnAndNamesTheirLinesInTheFinishedText) {
  const tool::LearnedEdit edit =
      tool::AddLearnedSettings(kDesc,
                               {On("Boot", "Fan", Number(0x24, {0, 2})),
                                On("Disks", "Disk", TextSetting(0x40, 16, {"", "x"})),
                                On("Boot", "Fan", Number(0x28, {1, 0}), {"Off", "On"})},
                               0x100);
  ASSERT_TRUE(edit.ok()) << edit.errors[0].why.message;
  EXPECT_EQ(edit.text.substr(0, edit.text.find("[[item]]")),
            "title = \"T\"  # by hand\r\n[fields]\r\nmode = { offset = 0x20, size = 4 }\r\n"
            "fan = { offset = 0x24, size = 4 }\r\ndisk = { offset = 0x40, size = 16 }\r\n"
            "fan_2 = { offset = 0x28, size = 4 }\r\n");
  EXPECT_NE(edit.text.find("texts = [\"A\", \"B\"]\r\n"
                           "\r\n[[item]]\r\nlabel = \"Fan\"\r\nat = [0, 36]\r\n"
                           "[[item]]\r\nfixed_list = \"fan\"\r\nat = [180, 32]\r\n"
                           "texts = [\"#0\", \"#1\", \"#2\"]\r\n"
                           "\r\n[[item]]\r\nlabel = \"Fan\"\r\nat = [0, 68]\r\n"
                           "[[item]]\r\nfixed_list = \"fan_2\"\r\nat = [180, 64]\r\n"
                           "texts = [\"Off\", \"On\"]\r\n"
                           "\r\n[[item]]\r\npage = \"Disks\"\r\n"),
            std::string::npos)
      << edit.text;
  ASSERT_EQ(edit.added.size(), 3u);
  EXPECT_EQ(edit.added[0].field, "fan");
  EXPECT_EQ(edit.added[1].field, "disk");
  EXPECT_EQ(edit.added[2].field, "fan_2");
  const std::size_t second = edit.text.find("label = \"Fan\"") + 1;
  EXPECT_EQ(edit.added[0].line, LineOf(edit.text, "label = \"Fan\""));
  EXPECT_EQ(edit.added[1].line, LineOf(edit.text, "label = \"Disk\""));
  EXPECT_EQ(edit.added[2].line, LineOf(edit.text.substr(second), "label = \"Fan\"") +
                                    LineOf(edit.text, "label = \"Fan\"") - 1);
  EXPECT_TRUE(tool::Compile(edit.text).ok());
}

// Refused as a whole: every setting that would be refused alone says why, under its own
// index, and so does one that overlaps another added with it; nothing is given to write.
TEST(AddLearnedSettings, RefusesThemAllWithEveryReason) {
  LearnedSetting raw;
  raw.offset = 0x60;
  raw.size = 2;
  const tool::LearnedEdit edit = tool::AddLearnedSettings(
      kDesc,
      {On("Boot", "Fine", Number(0x30, {0, 1})), On("Boot", "Over", Number(0x22, {0, 1})),
       On("Boot", "Raw", raw), On("Boot", "Name", TextSetting(0x2c, 16, {"", "ab"})),
       On("Boot", "Few", Number(0x50, {0, 3}), {"A", "B"}),
       On("Boot", "Fan \u2713", Number(0x64, {0, 1})),
       On("Boot", "Fan", Number(0x70, {0, 1}), {"Off", "On \u2713"})},
      0x100);
  EXPECT_TRUE(edit.text.empty());
  EXPECT_TRUE(edit.added.empty());
  const std::vector<std::pair<std::size_t, std::string>> expected = {
      {1, "overlaps field \"mode\""},
      {2, "neither a list's index nor a text"},
      {3,
       "the setting (16 bytes at block offset 0x2C) overlaps \"Fine\" (4 bytes at block offset "
       "0x30), added with it"},
      {4, "the images hold index 3, but 2 choices were given"},
      {5,
       "the label \"Fan \u2713\" holds a character that a single-byte (Windows-1252) text "
       "cannot store"},
      {6, "the choice \"On \u2713\" holds a character"},
  };
  ASSERT_EQ(edit.errors.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(edit.errors[i].addition, expected[i].first);
    EXPECT_NE(edit.errors[i].why.message.find(expected[i].second), std::string::npos)
        << edit.errors[i].why.message;
  }
  // The field's own line, for the setting over the described field.
  EXPECT_EQ(edit.errors[0].why.line, 3u);
}

TEST(AddLearnedSettings, ADescriptionThatDoesNotReadIsRefusedOnceAndNoSettingsAreRefused) {
  const std::vector<std::pair<std::string, std::vector<LearnedAddition>>> cases = {
      {"title = \n", {On("Boot", "Fan", Number(0x24, {0, 1}))}},
      {kDesc, {}},
  };
  for (const auto& [text, additions] : cases) {
    const tool::LearnedEdit edit = tool::AddLearnedSettings(text, additions, 0x100);
    ASSERT_FALSE(edit.ok()) << text;
    EXPECT_FALSE(edit.errors[0].addition.has_value());
    EXPECT_TRUE(edit.text.empty());
  }
}

// The base image's value as the field's default, which compile takes and check holds to the
// field: a list's index, and a text with the characters TOML escapes.
TEST(AddLearnedSettings, TheBaseImagesValueAsTheDefault) {
  LearnedAddition fan = On("Boot", "Fan", Number(0x24, {2, 0}), {"A", "B", "C"});
  LearnedAddition owner = On("Boot", "Owner", TextSetting(0x40, 16, {"Lab \"7\"\\\xe9", "x"}));
  LearnedAddition plain = On("Boot", "Plain", Number(0x28, {1, 0}));
  fan.item.defaultFromBase = owner.item.defaultFromBase = true;
  const tool::LearnedEdit edit = tool::AddLearnedSettings(kDesc, {fan, owner, plain}, 0x100);
  ASSERT_TRUE(edit.ok()) << edit.errors[0].why.message;
  EXPECT_NE(edit.text.find("fan = { offset = 0x24, size = 4, default = 2 }\r\n"
                           "owner = { offset = 0x40, size = 16, default = \"Lab \\\"7\\\"\\\\é\" }"
                           "\r\nplain = { offset = 0x28, size = 4 }\r\n"),
            std::string::npos)
      << edit.text;
  std::vector<tool::Diagnostic> errors;
  const auto parsed = tool::ParseDescription(edit.text, errors);
  ASSERT_TRUE(parsed);
  const auto& fields = parsed->fields;
  EXPECT_EQ(std::get<std::uint32_t>(fields[1].defaultValue), 2u);
  EXPECT_EQ(std::get<std::string>(fields[2].defaultValue), "Lab \"7\"\\\xe9");
}

// ---------------------------------------------------------------------------------------------
// A series' labels.

TEST(SeriesLabel, PutsInTheNumberAndTheFileNameAndRefusesAnyOtherPercent) {
  const struct {
    const char* pattern;
    const char* label;  // nothing: refused
  } cases[] = {
      {"Setting %n", "Setting 12"},
      {"%f (%n)", "fan-full (12)"},
      {"100%% %n%n", "100% 1212"},
      {"plain", "plain"},
      {"Setting %d", nullptr},
      {"Setting %", nullptr},
      {"%N", nullptr},
  };
  for (const auto& c : cases) {
    std::string why;
    const auto label = tool::SeriesLabel(c.pattern, 12, "fan-full", why);
    if (c.label) {
      EXPECT_EQ(label, std::optional<std::string>(c.label)) << c.pattern;
    } else {
      EXPECT_FALSE(label) << c.pattern;
      EXPECT_NE(why.find(std::string("not \"") + c.pattern + "\""), std::string::npos) << why;
    }
  }
}

TEST(SeriesNames, ReadsFileNamesAndLabelsInTheirOrderOrEveryMistake) {
  const tool::SeriesNames names = tool::ParseSeriesNames(
      "# labels\n\"owner.bin\" = \"Owner\"\n\"fan full.bin\" = \"&Fan \u00e9\"\n"
      "\"a\" = \"A\"\n");
  ASSERT_TRUE(names.ok()) << names.errors[0].message;
  ASSERT_EQ(names.names.size(), 3u);
  EXPECT_EQ(names.names[0].file, "owner.bin");
  EXPECT_EQ(names.names[1].file, "fan full.bin");
  EXPECT_EQ(names.names[1].label, "&Fan \xc3\xa9");
  EXPECT_EQ(names.names[1].line, 3u);
  EXPECT_EQ(names.names[2].label, "A");

  // A dotted key without quotes is a table: the file name needs its quotes.
  const tool::SeriesNames wrong =
      tool::ParseSeriesNames("fan.bin = \"Fan\"\n\"a.bin\" = 3\n\"y.bin\" = \"\"\n\"z\" = \"Z\"\n");
  EXPECT_TRUE(wrong.names.empty());
  const std::vector<std::pair<std::uint32_t, std::string>> expected = {
      {1, "\"fan\" is given no label"},
      {2, "\"a.bin\" is given no label"},
      {3, "\"y.bin\" is given an empty label"},
  };
  ASSERT_EQ(wrong.errors.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(wrong.errors[i].line, expected[i].first) << wrong.errors[i].message;
    EXPECT_EQ(wrong.errors[i].message.find(expected[i].second), 0u) << wrong.errors[i].message;
  }

  const tool::SeriesNames broken = tool::ParseSeriesNames("\"a\" = \n");
  ASSERT_EQ(broken.errors.size(), 1u);
  EXPECT_EQ(broken.errors[0].line, 1u);
}

// ---------------------------------------------------------------------------------------------
// The file on disk.

class DescriptionFile : public testing::Test {
 protected:
  DescriptionFile() : path_(dir_.File("board.toml")) { Write(kDesc); }
  void Write(const std::string& text) { test::WriteFile(path_, Bytes(text.begin(), text.end())); }
  std::string Read() const {
    const Bytes b = test::ReadFile(path_);
    return std::string(b.begin(), b.end());
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.File("")))
      names.push_back(e.path().filename().string());
    return names;
  }

  test::TempDir dir_;
  std::string path_;
};

TEST_F(DescriptionFile, WritesTheSettingsInOneSave) {
  const tool::DescriptionText read = tool::ReadDescriptionFile(path_);
  ASSERT_TRUE(read.status) << read.status.Message();
  EXPECT_EQ(read.text, kDesc);
  const tool::DescriptionFileResult r =
      tool::AddToDescriptionFile(path_, read.text,
                                 {On("Boot", "Fan", Number(0x24, {0, 1})),
                                  On("Boot", "Owner", TextSetting(0x40, 16, {"", "x"}))},
                                 0x100);
  ASSERT_TRUE(r.ok()) << r.status.Message();
  EXPECT_EQ(Read(), r.edit.text);
  EXPECT_NE(r.edit.text.find("owner = { offset = 0x40"), std::string::npos);
  EXPECT_EQ(Files(), std::vector<std::string>{"board.toml"});
}

// Nothing is written when the settings are refused, or when the file no longer holds the text
// learning read (another program saved it, or took it away), whatever the new text would be.
TEST_F(DescriptionFile, LeavesTheFileWhenRefusedOrChangedMeanwhile) {
  const std::string theirs = std::string(kDesc) + "# theirs\r\n";
  const std::vector<LearnedAddition> fan{On("Boot", "Fan", Number(0x24, {0, 1}))},
      over{On("Boot", "Over", Number(0x20, {0, 1}))};
  using Done = tool::DescriptionWrite;
  const struct {
    const char* what;
    std::string onDisk;  // nothing: removed
    std::string asRead;
    std::vector<LearnedAddition> additions;
    Done outcome;
  } cases[] = {
      {"refused", kDesc, kDesc, over, Done::kRefused},
      {"saved by another program", theirs, kDesc, fan, Done::kChangedMeanwhile},
      // Read with more than the file now holds: the same start is not the same file.
      {"cut short", kDesc, theirs, fan, Done::kChangedMeanwhile},
      {"removed", "", kDesc, fan, Done::kChangedMeanwhile},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.onDisk.empty())
      std::filesystem::remove(path_);
    else
      Write(c.onDisk);
    const tool::DescriptionFileResult r =
        tool::AddToDescriptionFile(path_, c.asRead, c.additions, 0x100);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.outcome, c.outcome);
    if (c.onDisk.empty()) {
      EXPECT_FALSE(std::filesystem::exists(path_));
      EXPECT_TRUE(Files().empty());
    } else {
      EXPECT_EQ(Read(), c.onDisk);
      EXPECT_EQ(Files(), std::vector<std::string>{"board.toml"});
    }
  }
}

}  // namespace
}  // namespace zarn
