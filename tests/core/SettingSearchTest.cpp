// SPDX-License-Identifier: MIT
#include "settings/SettingSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "Builders.h"

namespace zarn {
namespace {

using test::Bytes;

constexpr std::uint32_t kBlock = 0x100;

std::string RecordName(std::uint32_t record) {
  char name[16];
  std::snprintf(name, sizeof name, "#0x%X", record);
  return name;
}

// A small board of three pages whose labels hold marks, accents (stored as single bytes) and
// repeats, with controls named by record, and values in lists and text fields.
class BoardSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    test::SettingsBuilder b;
    const auto owner = b.Field(0x40, 24), fan = b.Field(0x60, 4), any = b.Field(0x64, 4);
    const auto dev1 = b.Field(0x70, 16), dev2 = b.Field(0x80, 16);
    b.Page("&Main")
        .LabelledText("&Owner name", owner)
        .LabelledList("Fan && pump", fan, {"Silent", "Normal", "Full speed"})
        .LabelledList("", any, {"Off", "On"})   // an empty label: named by record
        .FixedList(0, 0, any, {"Low", "High"})  // no label of its own: named by record
        .LabelledText("Device", dev1)
        .LabelledText("Device", dev2)
        .Page("\xC9nergie")
        .LabelledList("R\xE9veil par r\xE9seau", any, {"D\xE9sactiv\xE9", "Activ\xE9"})
        .LabelledList("Fan speed", any, {"Auto", "Manual"})
        .Label(0, 0, "Heading only")
        .Page("Boot / Start")
        .LabelledList("Quiet boot", any, {"Off", "On"})
        .LabelledList("Reboot on error", any, {"No", "Yes"})
        .LabelledNameList("Delay", any, {dev1, dev2});
    records_ = b.RecordOffsets();
    ASSERT_EQ(settings_.Load(b.Build()), SettingsResult::kLoaded);
    Bytes bytes = test::MakeImage(0x1000, kBlock, 1, 0x200);
    auto put = [&](std::uint32_t at, std::string_view text) {
      std::fill_n(bytes.begin() + kBlock + at, 16, 0);
      std::copy(text.begin(), text.end(), bytes.begin() + kBlock + at);
    };
    put(0x40, "Workshop & Lab");
    put(0x70, "SATA disk");
    put(0x80, "USB stick");
    test::Put32(bytes, kBlock + 0x60, 0);
    test::Put32(bytes, kBlock + 0x64, 0);
    test::FixChecksum(bytes, kBlock);
    std::copy(bytes.begin(), bytes.end(), image_.Bytes().begin());
    ASSERT_TRUE(image_.FindSetupBlock());
    plan_ = PlanPages(settings_, image_);
    search_ = SettingSearch(SearchEntries(plan_));
  }

  std::vector<std::string> Texts(std::string_view query) const {
    std::vector<std::string> texts;
    for (const SearchMatch& m : search_.Find(query)) texts.push_back(search_.MatchText(m));
    return texts;
  }

  SettingsFile settings_;
  ImageBuffer image_;
  PagePlan plan_;
  SettingSearch search_;
  std::vector<std::uint32_t> records_;
};

TEST_F(BoardSearch, EverySettingIsNamedAsThePageShowsIt) {
  std::vector<std::string> names;
  for (const SearchEntry& e : search_.Entries()) {
    names.push_back(e.name);
    EXPECT_EQ(e.name, SettingName(plan_, e.control));
    EXPECT_NE(plan_.controls[e.control].kind, ControlKind::kLabel);
  }
  // Labels are names, not settings: "Heading only" is found nowhere.
  EXPECT_EQ(names, (std::vector<std::string>{
                       "Main / Owner name",
                       "Main / Fan & pump",
                       "Main / " + RecordName(records_[6]),
                       "Main / " + RecordName(records_[7]),
                       "Main / Device",
                       "Main / Device",
                       "\u00c9nergie / R\u00e9veil par r\u00e9seau",
                       "\u00c9nergie / Fan speed",
                       "Boot / Start / Quiet boot",
                       "Boot / Start / Reboot on error",
                       "Boot / Start / Delay",
                   }));
}

TEST_F(BoardSearch, FindsByEveryWordIgnoringCaseAccentsAndMarks) {
  const std::string reveil = "\u00c9nergie / R\u00e9veil par r\u00e9seau";
  struct Case {
    std::string query;
    std::vector<std::string> found;
  } cases[] = {
      {"owner", {"Main / Owner name"}},
      {"&Own&er", {"Main / Owner name"}},
      {"  NAME\towner ", {"Main / Owner name"}},
      {"fan & pump", {"Main / Fan & pump"}},
      {"fan&&pump", {}},  // marks go, the words stay joined
      {"reveil", {reveil}},
      {"R\u00c9SEAU", {reveil}},
      {"re\u0301veil", {reveil}},  // an accent typed as a combining mark
      {"par reveil", {reveil}},    // words in any order
      {"reveil fan", {}},          // every word must be found
      {"heading", {}},
      {"", {}},
      {" & ", {}},
      {"Boot / Start / Delay", {"Boot / Start / Delay"}},
      {RecordName(records_[7]).substr(1), {"Main / " + RecordName(records_[7])}},
  };
  for (const Case& k : cases) EXPECT_EQ(Texts(k.query), k.found) << k.query;
}

TEST_F(BoardSearch, TwoSettingsOfTheSameNameAreBothFoundInPageOrder) {
  const auto matches = search_.Find("device");
  ASSERT_EQ(matches.size(), 2u);
  EXPECT_EQ(search_.MatchText(matches[0]), "Main / Device");
  EXPECT_EQ(search_.MatchText(matches[1]), "Main / Device");
  const std::size_t first = search_.Entries()[matches[0].entry].control;
  const std::size_t second = search_.Entries()[matches[1].entry].control;
  EXPECT_EQ(plan_.controls[first].record, records_[9]);
  EXPECT_EQ(plan_.controls[second].record, records_[11]);
}

TEST_F(BoardSearch, FindsChoiceTextsAndTextsAsValueMatches) {
  const std::string byRecord = "Main / " + RecordName(records_[6]);
  struct Case {
    const char* query;
    std::vector<std::string> found;
  } cases[] = {
      // A list's choices, shown or not; the first choice that holds the words is shown.
      {"silent", {"Main / Fan & pump: Silent"}},
      {"desactive", {"\u00c9nergie / R\u00e9veil par r\u00e9seau: D\u00e9sactiv\u00e9"}},
      {"active", {"\u00c9nergie / R\u00e9veil par r\u00e9seau: D\u00e9sactiv\u00e9"}},
      // A text field's text, "&" in it ignored like everywhere.
      {"workshop lab", {"Main / Owner name: Workshop & Lab"}},
      // Words of the name and words of one value together.
      {"quiet on", {"Boot / Start / Quiet boot: On"}},
      {"fan manual", {"\u00c9nergie / Fan speed: Manual"}},
      // The words the name lacks must all be in the same value.
      {"fan auto manual", {}},
      // A name list offers the names of the text fields; those fields show them too.
      {"sata", {"Main / Device: SATA disk", "Boot / Start / Delay: SATA disk"}},
      {"stick delay", {"Boot / Start / Delay: USB stick"}},
      {"off", {byRecord + ": Off", "Boot / Start / Quiet boot: Off"}},
  };
  for (const Case& k : cases) EXPECT_EQ(Texts(k.query), k.found) << k.query;
}

TEST_F(BoardSearch, BetterMatchesComeFirstThenPageOrder) {
  struct Case {
    const char* query;
    std::vector<std::string> found;
  } cases[] = {
      // Whole label word, then inside a label word, then only in the page caption.
      {"boot",
       {"Boot / Start / Quiet boot", "Boot / Start / Reboot on error", "Boot / Start / Delay"}},
      // A whole word or a word start of the label beats a value on an earlier page.
      {"speed", {"\u00c9nergie / Fan speed", "Main / Fan & pump: Full speed"}},
      {"on",
       {"Boot / Start / Reboot on error", "Main / " + RecordName(records_[6]) + ": On",
        "Boot / Start / Quiet boot: On"}},
      // Both labels start with the word: page order between them.
      {"fan", {"Main / Fan & pump", "\u00c9nergie / Fan speed"}},
      // A word start beats the inside of a word, which beats the page caption.
      {"er",
       {"Boot / Start / Reboot on error", "Main / Owner name",
        "\u00c9nergie / R\u00e9veil par r\u00e9seau", "\u00c9nergie / Fan speed"}},
  };
  for (const Case& k : cases) EXPECT_EQ(Texts(k.query), k.found) << k.query;

  const auto boot = search_.Find("boot");
  ASSERT_EQ(boot.size(), 3u);
  EXPECT_EQ(boot[0].worst, kFoundAsLabelWord);
  EXPECT_EQ(boot[1].worst, kFoundInsideLabel);
  EXPECT_EQ(boot[2].worst, kFoundInPage);
}

TEST(SettingSearch, ValuesPutInByTheWindowAreSearched) {
  // The window fills in what its widgets show, which may be newer than the plan.
  SearchEntry e;
  e.name = "Boot / First device";
  e.labelAt = 7;
  e.values = {"NVMe drive", "Network"};
  SettingSearch search({e});
  const auto matches = search.Find("nvme");
  ASSERT_EQ(matches.size(), 1u);
  EXPECT_EQ(matches[0].value, 0u);
  EXPECT_EQ(search.MatchText(matches[0]), "Boot / First device: NVMe drive");
  // "boot" is only the page's: the label part starts after "Boot / ".
  EXPECT_EQ(search.Find("boot")[0].worst, kFoundInPage);
  EXPECT_EQ(search.Find("fir")[0].worst, kFoundAtLabelWordStart);
  EXPECT_EQ(search.Find("first")[0].worst, kFoundAsLabelWord);
}

TEST(SettingSearch, AMatchOfTheWholeNameBeatsAValueMatchWithBetterWords) {
  SearchEntry inValue, inName;
  inValue.name = "Misc / Wake LAN";
  inValue.labelAt = 7;
  inValue.values = {"Power"};
  inName.name = "Wake on LAN / Power";
  inName.labelAt = 14;
  SettingSearch search({inValue, inName});
  // Two whole label words and one in a value, against one label word and two page words.
  const auto matches = search.Find("wake lan power");
  ASSERT_EQ(matches.size(), 2u);
  EXPECT_EQ(search.MatchText(matches[0]), "Wake on LAN / Power");
  EXPECT_EQ(search.MatchText(matches[1]), "Misc / Wake LAN: Power");
}

TEST(FoldForSearch, MakesTextsComparable) {
  struct Case {
    std::string_view in, out;
  } cases[] = {
      {"Wake on &LAN", "wake on lan"},
      {"\u00c0\u00c9\u00ce\u00d5\u00dc\u00c7\u00d1\u00dd\u00ff", "aeioucnyy"},
      {"Stra\u00dfe \u00c6ther \u0152uvre \u00d8l", "strasse aether oeuvre ol"},
      {"\u0160ko\u017eda \u0178 \u0192", "skozda y f"},
      {"70\u00a0\u00b0C \u00d7 \u00f7", "70 \u00b0c \u00d7 \u00f7"},  // signs stay
      {"e\u0301", "e"},
      {std::string_view("\xFF\x80 x\xE9", 5), std::string_view("\xFF\x80 x\xE9", 5)},  // not UTF-8
  };
  for (const Case& k : cases) EXPECT_EQ(FoldForSearch(k.in), k.out) << k.in;
  EXPECT_EQ(SearchWords(" Fan  &&  PUMP\t"), (std::vector<std::string>{"fan", "pump"}));
}

TEST(SearchWords, LooksForEachWordOnceAndForABoundedQuery) {
  std::string sixteen, many;
  std::vector<std::string> firstSixteen;
  for (int i = 0; i < 40; ++i) {
    const std::string w = "w" + std::to_string(i);
    many += w + " ";
    if (i < 16) {
      sixteen += w + " ";
      firstSixteen.push_back(w);
    }
  }
  ASSERT_EQ(kMaxSearchWords, 16u);
  // 255 bytes of "a", then "é" (two bytes) across the limit, then a word past it.
  const std::string acrossTheLimit = std::string(kMaxQueryLength - 1, 'a') + "\u00e9 fan";
  struct Case {
    std::string query;
    std::vector<std::string> words;
  } cases[] = {
      {"fan FAN F&an fan pump fan", {"fan", "pump"}},
      {many, firstSixteen},
      {sixteen + "w3 w99", firstSixteen},  // repeats do not use up the limit
      {acrossTheLimit, {std::string(kMaxQueryLength - 1, 'a')}},
      {std::string(100000, ' ') + "fan", {}},
  };
  for (const Case& k : cases) EXPECT_EQ(SearchWords(k.query), k.words) << k.query.substr(0, 60);
}

TEST_F(BoardSearch, AQueryOfThousandsOfWordsFindsWhatItsFirstWordsFind) {
  std::string query;
  for (int i = 0; i < 5000; ++i) query += "boot ";
  const auto matches = search_.Find(query);
  const auto once = search_.Find("boot");
  ASSERT_FALSE(once.empty());
  ASSERT_EQ(matches.size(), once.size());
  for (std::size_t i = 0; i < once.size(); ++i) EXPECT_EQ(matches[i].entry, once[i].entry);
}

}  // namespace
}  // namespace zarn
