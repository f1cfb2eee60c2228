// Settings of an image by name, through the tool library: which controls are listed and how,
// finding them by name, setting them with the window's rules, and comparing two images.
// SPDX-License-Identifier: MIT
#include <cstring>
#include <functional>

#include <nlohmann/json.hpp>

#include "ToolTestSupport.h"
#include "document/ProfileApply.h"
#include "settings/Changes.h"
#include "settings/PagePlan.h"
#include "settings/Profile.h"
#include "settings/Text1252.h"
#include "tools/ImageSettings.h"
#include "tools/Json.h"

namespace zarn {
namespace {

using test::Bytes;

constexpr std::uint32_t kBlockAt = 0x100;
constexpr std::uint32_t kBlockLength = 0x200;
constexpr std::size_t kImageSize = 0x1000;

// The JSON value text holds, read by a real parser: a discarded value when text is not one JSON
// value and nothing else.
nlohmann::json ParseJson(std::string_view text) {
  return nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
}

// A settings file and an image with its setup block at kBlockAt, loaded as the editor loads
// them. Values are put into the block (offsets from the block's first byte) before the
// checksum is set.
class Board {
 public:
  Board(const test::SettingsBuilder& b,
        const std::vector<std::pair<std::uint32_t, Bytes>>& put = {},
        std::size_t imageSize = kImageSize, const std::function<void(Bytes&)>& edit = {}) {
    bytes_ = test::MakeImage(imageSize, kBlockAt, 0x1234, kBlockLength);
    for (const auto& [at, v] : put) std::copy(v.begin(), v.end(), bytes_.begin() + kBlockAt + at);
    if (edit) edit(bytes_);
    test::FixChecksum(bytes_, kBlockAt);
    test::WriteFile(dir_.File("image.bin"), bytes_);
    EXPECT_TRUE(image_.ReadImage(dir_.File("image.bin")));
    EXPECT_TRUE(image_.FindSetupBlock());
    EXPECT_EQ(settings_.Load(b.Build()), SettingsResult::kLoaded);
    Plan();
  }
  void Plan() { plan_ = PlanPages(settings_, image_); }
  ImageBuffer& image() { return image_; }
  const SettingsFile& settings() const { return settings_; }
  const PagePlan& plan() const { return plan_; }
  const Bytes& bytes() const { return bytes_; }
  Bytes Current() const { return Bytes(image_.Data(), image_.Data() + bytes_.size()); }
  std::string Shown() { return tool::ShowText(plan_, settings_, image_); }
  std::vector<std::string> Set(const std::vector<std::string>& assignments) {
    auto problems = tool::ApplySettings(image_, settings_, plan_, assignments);
    Plan();
    return problems;
  }
  std::string Get(const std::string& name) {
    const SettingNames names(plan_);
    auto found = names.Find(name);
    if (!found.control) return "<" + tool::LookupProblem(plan_, found) + ">";
    return ShownValue(plan_.controls[*found.control]);
  }

 private:
  test::TempDir dir_;
  Bytes bytes_;
  ImageBuffer image_;
  SettingsFile settings_;
  PagePlan plan_;
};

Bytes Text(const std::string& text, std::size_t size) {
  Bytes b(size, 0);
  std::copy(text.begin(), text.end(), b.begin());
  return b;
}
Bytes Number(std::uint32_t v) {
  Bytes b;
  test::Append32(b, v);
  return b;
}
std::string Record(std::uint32_t offset) {
  char text[16];
  std::snprintf(text, sizeof text, "#0x%X", offset);
  return text;
}

// What a name finds in the index of every page.
FoundSetting FindName(const PagePlan& plan, const std::string& name) {
  return SettingNames(plan).Find(name);
}

TEST(ShowText, ListsEveryPageAndControlWithItsValueAndChoices) {
  test::SettingsBuilder b;
  const auto mode = b.Field(0x20, 4), odd = b.Field(0x24, 4), name = b.Field(0x40, 16),
             wide = b.Field(0x30, 8);
  b.Page("&Main")
      .Label(0, 0, "Heading")
      .LabelledList("Mode", mode, {"Off", "On"})
      .FixedList(0, 0, odd, {"A", "B"})  // no label, a number that names no choice
      .LabelledText("Name", name)
      .FixedList(0, 0, wide, {"X"})  // its selection field is a text
      .Page("Empty page")
      .Page("Last")
      .LabelledText("Line\nbreak", name);
  Board board(b, {{0x20, Number(1)}, {0x24, Number(7)}, {0x40, Text("tab\there \xE9\x80", 16)}});
  const auto r = b.RecordOffsets();
  EXPECT_EQ(board.Shown(),
            "[Main]\n"
            "Main / " +
                Record(r[1]) +
                ": Heading\n"
                "Main / Mode: On\n"
                "    choices: Off | On\n"
                "Main / " +
                Record(r[4]) +
                ":\n"
                "    choices: A | B; the field holds 7, no choice\n"
                "Main / Name: tab\\there \u00e9\u20ac\n"
                "Main / " +
                Record(r[7]) +
                ":\n"
                "    choices: X; no number field to choose with\n"
                "\n[Empty page]\n"
                "\n[Last]\n"
                "Last / Line\\nbreak: tab\\there \u00e9\u20ac\n");
}

TEST(ShowText, NamesEachSettingAsFindItsNameAndValueAsGet) {
  test::SettingsBuilder b;
  const auto mode = b.Field(0x20, 4), name = b.Field(0x40, 16);
  b.Page("P").LabelledList("Mode", mode, {"Off", "On"}).LabelledText("A\x01", name);
  Board board(b, {{0x20, Number(1)}, {0x40, Text("x", 16)}});
  // Every listed line "NAME: VALUE" names its setting, and get gives the same value.
  const std::string shown = board.Shown();
  std::size_t lines = 0;
  for (std::size_t at = 0, end; (end = shown.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = shown.substr(at, end - at);
    const std::size_t colon = line.find(": ");
    if (line.empty() || line[0] == '[' || line[0] == ' ') continue;
    ++lines;
    EXPECT_EQ(board.Get(line.substr(0, colon)), line.substr(colon + 2)) << line;
  }
  EXPECT_EQ(lines, 2u);
}

TEST(ShowJson, IsValidJsonWhateverTheTextsHold) {
  test::SettingsBuilder b;
  const auto mode = b.Field(0x20, 4), name = b.Field(0x40, 16);
  b.Title("Quote \" back\\slash")
      .Page("Tab\there")
      .LabelledList("\x81\x9D control \x7F", mode, {"\"", "\\", "\n"})
      .Text(0, 0, name)
      .Page("Empty");
  Board board(b, {{0x20, Number(2)}, {0x40, Text("\x01\x1F\xE9", 16)}});
  const std::string json =
      tool::JsonText(tool::ShowJson(board.plan(), board.settings(), board.image()));
  const nlohmann::json doc = ParseJson(json);
  ASSERT_FALSE(doc.is_discarded()) << json;
  EXPECT_EQ(json.rfind("{\n  \"schema_version\": 1,\n", 0), 0u) << json;
  // What a reader of the JSON gets back is the text as shown.
  EXPECT_EQ(doc["title"], "Quote \" back\\slash");
  EXPECT_EQ(doc["pages"], (nlohmann::json{"Tab\there", "Empty"}));
  ASSERT_EQ(doc["settings"].size(), 2u);
  EXPECT_EQ(doc["settings"][0]["name"], "Tab\there / \u0081\u009D control \u007F");
  EXPECT_EQ(doc["settings"][0]["value"], "\n");
  EXPECT_EQ(doc["settings"][1]["value"], "\x01\x1F\u00E9");
  // And the text itself keeps control characters escaped.
  EXPECT_NE(json.find("\"value\": \"\\n\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"name\": \"Tab\\there / \\u0081\\u009d control \\u007f\""),
            std::string::npos)
      << json;
  EXPECT_EQ(doc["settings"][1]["raw"], "01 1f e9 00 00 00 00 00 00 00 00 00 00 00 00 00");
  EXPECT_EQ(doc["settings"][0]["field"], (nlohmann::json{{"offset", 32}, {"size", 4}}));
  EXPECT_EQ(doc["settings"][0]["raw"], 2);

  test::SettingsBuilder none;
  none.Page("Only");
  Board empty(none);
  EXPECT_FALSE(
      ParseJson(tool::JsonText(tool::ShowJson(empty.plan(), empty.settings(), empty.image())))
          .is_discarded());
}

TEST(ShowText, CutsLongNamesAndRawBytesSoThatTheListingStaysBounded) {
  // A name list whose name comes from a 40,000-byte text field, shown cut like a text field's
  // text; a text field whose raw bytes are cut in the JSON listing.
  test::SettingsBuilder b;
  const auto pick = b.Field(0x20, 4), big = b.Field(0x1000, 40000), wide = b.Field(0x200, 2000);
  b.Page("P").LabelledNameList("Pick", pick, {big}).LabelledText("Wide", wide);
  Board board(b, {{0x20, Number(0)}, {0x1000, Bytes(39999, 'n')}}, 0x20000);
  const std::string text = board.Shown();
  const std::string cut(kMaxEditLength, 'n');
  EXPECT_NE(text.find("P / Pick: " + cut + "\n    choices: " + cut + "\n"), std::string::npos);
  const std::string json =
      tool::JsonText(tool::ShowJson(board.plan(), board.settings(), board.image()));
  const nlohmann::json doc = ParseJson(json);
  ASSERT_FALSE(doc.is_discarded());
  EXPECT_EQ(doc["settings"][0]["value"], cut);
  EXPECT_NE(json.find("\"value\": \"" + cut + "\""), std::string::npos);
  EXPECT_EQ(json.find(cut + "n"), std::string::npos);
  EXPECT_EQ(doc["settings"][1]["raw_cut"], true);
  EXPECT_LT(json.size(), 3 * kMaxEditLength + 3 * tool::kMaxRawBytes + 1000);
}

TEST(SettingNames, FindsByNameOrRecordAndReportsAmbiguity) {
  test::SettingsBuilder b;
  const auto n = b.Field(0x20, 4);
  b.Page("Boot && more")
      .LabelledList("&Mode", n, {"a"})
      .LabelledList("Twice", n, {"a"})
      .LabelledList("Twice", n, {"a"})
      .Page("Other")
      .FixedList(0, 0, n, {"a"});
  Board board(b);
  const auto r = b.RecordOffsets();
  char lower[16];
  std::snprintf(lower, sizeof lower, "#0x%x", r[2]);
  struct Case {
    std::string name;
    std::optional<std::size_t> control;  // index into the plan's controls
    std::string problem;
  } cases[] = {
      {"Boot & more / Mode", 1, ""},
      {"Boot & more / " + Record(r[2]), 1, ""},  // a labelled control by its record too
      {std::string("Boot & more / ") + lower, 1, ""},
      {"Other / " + Record(r[8]), 6, ""},
      {"Other / " + Record(r[2]), std::nullopt, "no such setting"},  // on another page
      {"Boot & more / mode", std::nullopt, "no such setting"},       // case counts
      {"Boot && more / Mode", std::nullopt, "no such setting"},      // as shown, not stored
      {"Boot & more / #0x", std::nullopt, "no such setting"},
      {"Boot & more / Twice", std::nullopt,
       "names 2 settings; say which: \"Boot & more / " + Record(r[4]) + "\" or \"Boot & more / " +
           Record(r[6]) + "\""},
      {"Boot & more / " + Record(r[6]), 5, ""},
  };
  for (const Case& k : cases) {
    const FoundSetting found = FindName(board.plan(), k.name);
    EXPECT_EQ(found.control, k.control) << k.name;
    EXPECT_EQ(found.kind, k.control               ? NameLookup::kFound
                          : k.problem.size() > 20 ? NameLookup::kAmbiguous
                                                  : NameLookup::kUnknown)
        << k.name;
    EXPECT_EQ(found.control ? "" : tool::LookupProblem(board.plan(), found), k.problem) << k.name;
  }
}

// "Page / #0x43" always means the control at record 0x43: a label that reads like a record
// name names nothing, and the control after it goes by its own record.
TEST(SettingNames, ALabelThatReadsLikeARecordNameDoesNotTakeThatName) {
  test::SettingsBuilder b;
  const auto n = b.Field(0x20, 4);
  b.Page("P").FixedList(0, 0, n, {"a"});
  const std::uint32_t target = b.RecordOffsets()[1];
  b.LabelledList(Record(target), n, {"a"});
  b.LabelledList("#0x43", n, {"a"}).LabelledList("#0x4G", n, {"a"});
  Board board(b);
  const auto r = b.RecordOffsets();
  EXPECT_EQ(SettingName(board.plan(), 2), "P / " + Record(r[3]));
  EXPECT_EQ(SettingName(board.plan(), 4), "P / " + Record(r[5]));
  EXPECT_EQ(SettingName(board.plan(), 6), "P / #0x4G");  // not a record name: a label
  const struct {
    std::string name;
    std::optional<std::size_t> control;
  } cases[] = {
      {"P / " + Record(target), 0},
      {"P / " + Record(r[3]), 2},
      {"P / " + Record(r[5]), 4},
      {"P / #0x4G", 6},
  };
  for (const auto& k : cases) {
    const FoundSetting found = FindName(board.plan(), k.name);
    EXPECT_EQ(found.kind, NameLookup::kFound) << k.name;
    EXPECT_EQ(found.control, k.control) << k.name;
  }
}

// Page "A / B" holds an unlabelled list at record R, named "A / B / #0xR"; page "A" a list
// labelled "B / #0xR", which would read the same. The record name means the record: the label
// names nothing, in lookups, in exports and in applying an export back.
TEST(SettingNames, ALabelEndingInARecordNameLeavesThatNameToTheRecord) {
  test::SettingsBuilder b;
  const auto n = b.Field(0x20, 4), m = b.Field(0x24, 4);
  b.Page("A / B").FixedList(0, 0, n, {"x", "y"});
  const std::uint32_t target = b.RecordOffsets()[1];
  b.Page("A").LabelledList("B / " + Record(target), m, {"x", "y"});
  Board board(b);
  const auto r = b.RecordOffsets();
  ASSERT_EQ(board.plan().controls.size(), 3u);
  EXPECT_EQ(SettingName(board.plan(), 0), "A / B / " + Record(target));
  EXPECT_EQ(SettingName(board.plan(), 2), "A / " + Record(r[r.size() - 1]));
  const FoundSetting found = FindName(board.plan(), "A / B / " + Record(target));
  EXPECT_EQ(found.kind, NameLookup::kFound);
  EXPECT_EQ(found.control, 0u);

  const Profile exported =
      ExportProfile(board.plan(), board.settings(), board.image(), "", "").profile;
  ASSERT_EQ(exported.entries.size(), 2u);
  EXPECT_EQ(exported.entries[0].name, "A / B / " + Record(target));
  const ProfileReport report = ApplyProfile(board.image(), board.settings(), exported);
  for (const ProfileResult& result : report.results)
    EXPECT_EQ(result.outcome, ProfileOutcome::kAlreadySo) << ReportText(report);
}

// A name is matched whole as SettingName gives it or whole as the listing escapes it: a page
// caption in one form and a label in the other names nothing.
TEST(SettingNames, FindsANameAsShownOrAsListedButNotHalfOfEach) {
  test::SettingsBuilder b;
  const auto n = b.Field(0x20, 4);
  b.Page("Tab\there")
      .LabelledList("Fan\x01", n, {"a"})
      .LabelledList("Caf\xE9", n, {"a"})
      .Label(0, 0, "&")  // shows as nothing: the list after it goes by its record
      .FixedList(0, 0, n, {"a"})
      .LabelledList("Plain", n, {"a"})
      .Page("P")
      .LabelledList("Fan\x01", n, {"a"});
  Board board(b);
  const auto r = b.RecordOffsets();
  const struct {
    std::string name;
    std::optional<std::size_t> control;
  } cases[] = {
      {"Tab\there / Fan\x01", 1},
      {"Tab\\there / Fan\\x01", 1},
      {"Tab\there / Fan\\x01", std::nullopt},
      {"Tab\\there / Fan\x01", std::nullopt},
      {"Tab\there / Caf\u00e9", 3},
      {"Tab\\there / Caf\u00e9", 3},
      {"Tab\\there / Caf\xE9", std::nullopt},  // the stored byte is not UTF-8
      {"Tab\there / " + Record(r[6]), 5},
      {"Tab\\there / " + Record(r[6]), 5},
      {"Tab\\there / ", std::nullopt},
      {"Tab\\there / Plain", 7},
      {"Tab\\there / Plai", std::nullopt},
      {"Tab\\there / Plainer", std::nullopt},
      {"P / Fan\\x01", 9},
      {"P / " + Record(r[11]), 9},
  };
  for (const auto& k : cases) {
    const FoundSetting found = FindName(board.plan(), k.name);
    EXPECT_EQ(found.control, k.control) << OneLine(k.name);
    EXPECT_EQ(found.kind, k.control ? NameLookup::kFound : NameLookup::kUnknown) << OneLine(k.name);
  }
}

// A page caption and a label may each hold " / ", so one name can begin with the heads of
// several pages and fit a control on each; a command's index takes every page its texts begin
// with, as shown or as listed.
TEST(SettingNames, ANameThatFitsSeveralPagesIsFoundOnEach) {
  test::SettingsBuilder b;
  const auto n = b.Field(0x20, 4);
  b.Page("A")
      .LabelledList("B / C", n, {"a"})
      .LabelledList("B=C", n, {"a"})
      .Page("A / B")
      .LabelledList("C", n, {"a"})
      .Page("X\tY")
      .LabelledList("Z", n, {"a"})
      .Page("X\tY / Z")
      .LabelledList("W", n, {"a"});
  Board board(b);
  const PagePlan& plan = board.plan();
  const FoundSetting twice = FindName(plan, "A / B / C");
  EXPECT_EQ(twice.kind, NameLookup::kAmbiguous);
  EXPECT_EQ(twice.candidates, (std::vector<std::size_t>{1, 5}));
  EXPECT_EQ(FindName(plan, "A / B=C").control, 3u);
  EXPECT_EQ(FindName(plan, "X\\tY / Z / W").control, 9u);

  // One index answers for names on different pages.
  const SettingNames names(plan);
  EXPECT_EQ(names.Find("A / B=C").control, 3u);
  EXPECT_EQ(names.Find("A / B").kind, NameLookup::kUnknown);
  EXPECT_EQ(names.Find("X\\tY / Z").control, 7u);
  EXPECT_EQ(names.Find("A / B / C").kind, NameLookup::kAmbiguous);
}

// One list and one text field of each sort the window knows, for setting.
struct SetBoard {
  SetBoard() {
    const auto mode = b.Field(0x20, 4), twin = b.Field(0x24, 4), tag = b.Field(0x40, 6),
               name1 = b.Field(0x50, 8), name2 = b.Field(0x58, 8), pick = b.Field(0x28, 4),
               number = b.Field(0x2C, 4), wide = b.Field(0x60, 8), one = b.Field(0x68, 1),
               spare = b.Field(0x6C, 4);
    b.Page("P")
        .LabelledList("Mode", mode, {"Off", "On", "#1", "Caf\xE9"})
        .LabelledList("Twin", twin, {"Auto", "auto", "Auto"})
        .LabelledText("Tag", tag)
        .LabelledText("Name 1", name1)
        .LabelledText("Name 2", name2)
        .LabelledNameList("Pick", pick, {name1, name2})
        .LabelledText("Number", number)
        .LabelledList("Wide", wide, {"a"})
        .LabelledText("One", one)
        .LabelledText("a=b", name2)
        .LabelledList("Spare", spare, {"a", "b"});
  }
  test::SettingsBuilder b;
};

TEST(ApplySettings, StoresChoicesAndTextsAsTheWindowWould) {
  struct Case {
    const char* what;
    std::vector<std::string> set;
    std::uint32_t at;  // offset in the setup block of the bytes to look at
    Bytes expected;
  } cases[] = {
      {"a choice by its text", {"P / Mode=On"}, 0x20, Number(1)},
      {"a choice ignoring the case of ASCII letters", {"P / Mode=oN"}, 0x20, Number(1)},
      {"a choice by its index", {"P / Mode=#3"}, 0x20, Number(3)},
      {"a choice whose text looks like an index", {"P / Mode=#1"}, 0x20, Number(2)},
      {"a choice with a letter outside ASCII", {"P / Mode=Caf\u00e9"}, 0x20, Number(3)},
      {"a choice among equal texts by its index", {"P / Twin=#2"}, 0x24, Number(2)},
      {"a choice whose case tells it apart", {"P / Twin=auto"}, 0x24, Number(1)},
      {"a text that fills the field", {"P / Tag=12345"}, 0x40, Text("12345", 6)},
      {"a text in Windows-1252", {"P / Tag=\u20ac\u00e9"}, 0x40, Bytes{0x80, 0xE9, 0, 0, 0, 0}},
      {"an empty text clears the field", {"P / Tag="}, 0x40, Bytes(6, 0)},
      {"a name set first is offered at once",
       {"P / Name 2=Disk", "P / Pick=Disk"},
       0x28,
       Number(1)},
      {"a name with = in it", {"P / a=b=x=y"}, 0x58, Text("x=y", 8)},
      {"a field of one byte takes the empty text", {"P / One="}, 0x68, Bytes{0}},
  };
  for (const Case& k : cases) {
    Board board(SetBoard().b, {{0x40, Text("old", 6)}, {0x50, Text("Net", 8)}});
    EXPECT_EQ(board.Set(k.set), std::vector<std::string>{}) << k.what;
    const Bytes now = board.Current();
    EXPECT_EQ(
        Bytes(now.begin() + kBlockAt + k.at, now.begin() + kBlockAt + k.at + k.expected.size()),
        k.expected)
        << k.what;
    // Nothing else changed but the checksum byte.
    Bytes rest = now, before = board.bytes();
    for (Bytes* image : {&rest, &before}) {
      (*image)[kBlockAt + 16] = 0;
      std::fill(image->begin() + kBlockAt + k.at,
                image->begin() + kBlockAt + k.at + k.expected.size(), 0);
    }
    if (k.at == 0x28) std::fill(rest.begin() + kBlockAt + 0x58, rest.begin() + kBlockAt + 0x60, 0);
    if (k.at == 0x28)
      std::fill(before.begin() + kBlockAt + 0x58, before.begin() + kBlockAt + 0x60, 0);
    EXPECT_EQ(rest, before) << k.what;
    // The setup block still passes its checksum test.
    EXPECT_TRUE(CheckSetupBlockAt(ByteView(now.data(), now.size()), kBlockAt)) << k.what;
  }
}

TEST(ApplySettings, RefusesEveryBadArgumentAndChangesNothing) {
  struct Case {
    std::string set;
    std::string problem;
  } cases[] = {
      {"P / Mode", "\"P / Mode\": not NAME=VALUE"},
      {"P / Nope=1", "\"P / Nope\": no such setting"},
      {"P / Mode=Maybe",
       "\"P / Mode=Maybe\": \"Maybe\" is not one of the choices \"Off\" (#0), \"On\" (#1), "
       "\"#1\" (#2), \"Café\" (#3)"},
      {"P / Mode=#4", "\"P / Mode=#4\": \"#4\" is out of range"},
      {"P / Mode=#99999999999", "not one of the choices"},
      {"P / Twin=Auto", "\"Auto\" is choice #0 and #2; give #index"},
      {"P / Twin=AUTO", "\"AUTO\" is choice #0 and #1 and #2; give #index"},
      {"P / Tag=123456", "the text has 6 characters; the field holds at most 5"},
      {"P / Tag=\u2603", "holds a character that Windows-1252 cannot store: \"\u2603\" (U+2603)"},
      {"P / Tag=a\xFF", "the text is not valid UTF-8"},
      {"P / Pick=Nobody", "\"Nobody\" is not one of the choices \"Net\" (#0)"},
      {"P / Number=1", "the text cannot be set: its field holds a number, not a text"},
      {"P / Wide=a", "the list's selection field is not a 4-byte number"},
      {"P / One=x", "the text has 1 characters; the field holds at most 0"},
      {"P / " + Record(SetBoard().b.RecordOffsets()[1]) + "=x", "a label, not a setting"},
  };
  std::vector<std::string> all;
  for (const Case& k : cases) {
    Board board(SetBoard().b, {{0x50, Text("Net", 8)}});
    const auto problems = board.Set({"P / Spare=b", k.set});
    ASSERT_EQ(problems.size(), 1u) << k.set;
    EXPECT_NE(problems[0].find(k.problem), std::string::npos) << problems[0];
    all.push_back(k.set);
  }
  // All of them at once: each one reported, in order, and the image as it was.
  Board board(SetBoard().b, {{0x50, Text("Net", 8)}});
  all.insert(all.begin() + 2, "P / Spare=b");
  all.push_back("P / Spare=a");
  const auto problems = board.Set(all);
  EXPECT_EQ(problems.size(), all.size() - 1);
  EXPECT_NE(problems.back().find("is given more than once"), std::string::npos);
  // The arguments are one step: with any problem, not even the one good value is stored.
  Bytes now = board.Current();
  EXPECT_EQ(
      Bytes(now.begin() + kBlockAt + 0x6C, now.begin() + kBlockAt + 0x70),
      Bytes(board.bytes().begin() + kBlockAt + 0x6C, board.bytes().begin() + kBlockAt + 0x70));
  EXPECT_EQ(
      Bytes(now.begin() + kBlockAt + 0x20, now.begin() + kBlockAt + 0x2C),
      Bytes(board.bytes().begin() + kBlockAt + 0x20, board.bytes().begin() + kBlockAt + 0x2C));
}

// Every header byte (tag, length, checksum byte, block id: block offsets 0..20) is refused to a
// setting, whatever the value: a list over the length would store a number there, a text over
// the checksum byte would be overwritten by the checksum on save.
TEST(ApplySettings, RefusesEveryFieldThatLiesOverTheSetupBlockHeader) {
  struct Case {
    std::uint32_t offset, size;
    const char* value;
    const char* part;  // nullptr: the setting is stored
  } cases[] = {
      {0, 12, "$S$e$t$u", "tag (bytes 0..11)"},
      {8, 4, "a", "tag (bytes 0..11)"},
      {12, 4, "a", "length (bytes 12..15)"},
      {14, 6, "x", "length (bytes 12..15)"},
      {16, 2, "", "checksum byte (byte 16)"},
      {16, 4, "b", "checksum byte (byte 16)"},
      {17, 4, "a", "block id (bytes 17..20)"},
      {20, 8, "x", "block id (bytes 17..20)"},
      {21, 4, "b", nullptr},
      {21, 8, "x", nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.offset) + "+" + std::to_string(k.size));
    test::SettingsBuilder b;
    const auto field = b.Field(k.offset, k.size);
    b.Page("P").Label(0, 0, "F");
    if (k.size == 4)
      b.FixedList(0, 0, field, {"a", "b"});
    else
      b.Text(0, 0, field);
    Board board(b);
    const Bytes before = board.Current();
    const auto problems = board.Set({std::string("P / F=") + k.value});
    if (!k.part) {
      EXPECT_TRUE(problems.empty()) << problems[0];
      continue;
    }
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("lies over the setup block's " + std::string(k.part)),
              std::string::npos)
        << problems[0];
    EXPECT_EQ(board.Current(), before);
  }
}

TEST(ApplySettings, RefusesValuesThatWouldMakeAnEarlierBlockTheOneThatLoads) {
  // A tagged block at 0 whose checksum fails and whose 0x200 bytes reach into the setup block
  // at 0x100. Bytes of the setup block past 0x200 count in its sum but not in the earlier
  // one's, so a text there moves the earlier sum: "A" brings it to 0.
  test::SettingsBuilder b;
  const auto late = b.Field(0x180, 2);
  b.Page("P").LabelledText("Late", late);
  auto earlier = [](Bytes& image) {
    test::PutSetupBlock(image, 0, 0x99, 0x200, false);
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < 0x100; ++i) sum += image[i];
    for (std::size_t i = 0x200; i < 0x300; ++i) sum -= image[i];
    image[0x50] = static_cast<std::uint8_t>(image[0x50] + 'A' - sum);
  };
  Board refused(b, {{0x180, Bytes{0, 0}}}, kImageSize, earlier);
  EXPECT_EQ(refused.image().SetupBlockOffset(), static_cast<std::int32_t>(kBlockAt));
  const auto problems = refused.Set({"P / Late=A"});
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("the tagged block at 0x00000000 pass its checksum test"),
            std::string::npos)
      << problems[0];
  Board fine(b, {{0x180, Bytes{0, 0}}}, kImageSize, earlier);
  EXPECT_TRUE(fine.Set({"P / Late=B"}).empty());
}

TEST(DiffOutput, ListsChangedSettingsAndCountsOtherBytes) {
  test::SettingsBuilder b;
  const auto mode = b.Field(0x20, 4), name = b.Field(0x40, 8), odd = b.Field(0x24, 4);
  b.Page("P")
      .LabelledList("Mode", mode, {"Off", "On"})
      .LabelledText("Name", name)
      .LabelledNameList("Pick", odd, {name})
      .LabelledText("Junk", name);
  Board a(b, {{0x20, Number(0)}, {0x40, Text("Disk", 8)}, {0x24, Number(0)}});
  Board same(b, {{0x20, Number(0)}, {0x40, Text("Disk", 8)}, {0x24, Number(0)}});
  auto diff = *CompareImages(a.settings(), {a.plan(), a.image(), test::View(a.bytes())},
                             {same.plan(), same.image(), test::View(same.bytes())});
  EXPECT_TRUE(diff.Empty());
  EXPECT_EQ(ChangesText(diff), "other bytes changed: 0 in the setup block, 0 outside it\n");

  // One setting, a name that changes what a list shows (its bytes after the NUL belong to the
  // change), one byte elsewhere in the block, and one past the end of the shorter file.
  Board b2(b,
           {{0x20, Number(1)},
            {0x40, Text("Net", 8)},
            {0x24, Number(0)},
            {0x47, Bytes{9}},
            {0x1F0, Bytes{0xAA}}},
           kImageSize + 1);
  Bytes bBytes = b2.bytes();
  diff = *CompareImages(a.settings(), {a.plan(), a.image(), test::View(a.bytes())},
                        {b2.plan(), b2.image(), test::View(bBytes)});
  ASSERT_EQ(diff.changes.size(), 4u);
  EXPECT_EQ(ChangesText(diff),
            "P / Mode: Off \u2192 On\n"
            "P / Name: Disk \u2192 Net\n"
            "P / Pick: Disk \u2192 Net\n"
            "P / Junk: Disk \u2192 Net\n"
            "other bytes changed: 1 in the setup block, 1 outside it\n");
  const nlohmann::json changes = ParseJson(tool::JsonText(tool::DiffJson(diff)));
  ASSERT_FALSE(changes.is_discarded());
  EXPECT_EQ(changes["schema_version"], 1);
  EXPECT_EQ(changes["changes"].size(), 4u);
  EXPECT_EQ(changes["changes"][1]["new"], "Net");
  EXPECT_EQ(changes["other_bytes"], (nlohmann::json{{"setup_block", 1}, {"outside", 1}}));

  // The same bytes after the NUL alone: no setting changed, but the bytes are counted.
  Board junk(b, {{0x20, Number(0)}, {0x40, Text("Disk", 8)}, {0x24, Number(0)}, {0x47, Bytes{9}}});
  diff = *CompareImages(a.settings(), {a.plan(), a.image(), test::View(a.bytes())},
                        {junk.plan(), junk.image(), test::View(junk.bytes())});
  EXPECT_TRUE(diff.changes.empty());
  EXPECT_EQ(diff.otherInBlock, 1u);
  EXPECT_FALSE(diff.Empty());
}

TEST(OneLineAndJsonString, EscapeWhatWouldBreakALineOrAString) {
  struct Case {
    std::string_view in, line, json;
  } cases[] = {
      {"plain", "plain", "\"plain\""},
      {"a\nb\tc\rd", "a\\nb\\tc\\rd", "\"a\\nb\\tc\\rd\""},
      {"\x01\x7F", "\\x01\\x7F", "\"\\u0001\\u007F\""},
      {"\u0085\u009F\u00A0\u00e9", "\\x85\\x9F\u00A0\u00e9", "\"\\u0085\\u009F\u00A0\u00e9\""},
      {"\"q\" \\", "\"q\" \\", "\"\\\"q\\\" \\\\\""},
      {"\u20ac \u2192", "\u20ac \u2192", "\"\u20ac \u2192\""},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(OneLine(k.in), k.line) << k.in;
    EXPECT_EQ(JsonString(k.in), k.json) << k.in;
  }
}

}  // namespace
}  // namespace zarn
