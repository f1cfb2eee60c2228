// SPDX-License-Identifier: MIT
#include "settings/SettingValue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "Builders.h"
#include "image/Fields.h"
#include "settings/PagePlan.h"
#include "settings/SettingsFile.h"

namespace zarn {
namespace {

using Kind = ShownValueResult::Kind;

// A writer that writes into the image as a step would, refuses what it is told to, and tells
// what it was asked.
class Recorder : public SettingWriter {
 public:
  Recorder(ImageBuffer& image, const SettingsFile& settings, const PagePlan& plan)
      : image_(image), settings_(settings), plan_(plan) {}
  std::optional<std::string> Choose(std::size_t control, std::uint32_t index) override {
    calls.push_back("choose " + std::to_string(control) + " #" + std::to_string(index));
    if (refuse) return refuse;
    SetField(image_, settings_.Data(), plan_.controls[control].field, index);
    return std::nullopt;
  }
  std::optional<std::string> Type(std::size_t control, std::string_view utf8) override {
    calls.push_back("type " + std::to_string(control) + " " + std::string(utf8));
    if (refuse) return refuse;
    StoreText(image_, settings_.Data(), plan_.controls[control].field, utf8);
    return std::nullopt;
  }
  void Keep(std::size_t control) override { calls.push_back("keep " + std::to_string(control)); }
  std::optional<std::string> WhyNoChoice(std::size_t) override { return noChoice; }

  std::vector<std::string> calls;
  std::optional<std::string> refuse, noChoice;

 private:
  ImageBuffer& image_;
  const SettingsFile& settings_;
  const PagePlan& plan_;
};

// One page: a fixed list (Off, On, Auto; Off now), a text field ("Alpha" now), a name list of
// that text field and another ("Beta"), and a list whose selection field is 2 bytes.
class SetShown : public ::testing::Test {
 protected:
  static constexpr std::uint32_t kBlock = 0x100;
  enum : std::size_t { kList, kText, kNames, kShortList };

  void SetUp() override {
    test::SettingsBuilder b;
    const auto select = b.Field(0x30, 4), text = b.Field(0x40, 8), other = b.Field(0x48, 8),
               pick = b.Field(0x34, 4), narrow = b.Field(0x38, 2);
    b.Page("Main")
        .FixedList(0, 0, select, {"Off", "On", "Auto"})
        .Text(0, 20, text)
        .NameList(0, 40, pick, {text, other})
        .FixedList(0, 60, narrow, {"No", "Yes"});
    ASSERT_EQ(settings.Load(b.Build()), SettingsResult::kLoaded);
    test::Bytes bytes = test::MakeImage(0x400, kBlock, 1, 0x100);
    std::fill(bytes.begin() + kBlock + 0x30, bytes.begin() + kBlock + 0x50, 0);
    std::copy_n("Alpha", 5, bytes.begin() + kBlock + 0x40);
    std::copy_n("Beta", 4, bytes.begin() + kBlock + 0x48);
    test::FixChecksum(bytes, kBlock);
    std::copy(bytes.begin(), bytes.end(), image.Bytes().begin());
    ASSERT_TRUE(image.FindSetupBlock());
    plan = PlanPages(settings, image);
    ASSERT_EQ(plan.controls.size(), 4u);
  }

  ShownValueResult Set(std::size_t control, std::string_view value, bool keep) {
    return SetShownValue(image, settings, plan, control, value, writer, keep);
  }

  SettingsFile settings;
  ImageBuffer image;
  PagePlan plan;
  Recorder writer{image, settings, plan};
};

TEST_F(SetShown, TakesWhatTheWindowOffersAndTellsWhyNot) {
  struct Case {
    const char* what;
    std::size_t control;
    const char* value;
    bool keep;
    Kind kind;
    std::vector<std::string> calls;
    ChoiceMatch::Kind miss = ChoiceMatch::Kind::kNotOffered;
  } cases[] = {
      {"a choice as shown", kList, "On", false, Kind::kWritten, {"choose 0 #1"}},
      {"a choice in other case", kList, "auto", true, Kind::kWritten, {"choose 0 #2"}},
      {"a choice by index", kList, "#2", false, Kind::kWritten, {"choose 0 #2"}},
      {"a choice not offered", kList, "Maybe", false, Kind::kNotOffered, {}},
      {"an index past the choices",
       kList,
       "#3",
       true,
       Kind::kNotOffered,
       {},
       ChoiceMatch::Kind::kOutOfRange},
      {"the choice already made, kept", kList, "Off", true, Kind::kAlreadySo, {"keep 0"}},
      {"the same by index, kept", kList, "#0", true, Kind::kAlreadySo, {"keep 0"}},
      {"the choice already made, written", kList, "Off", false, Kind::kWritten, {"choose 0 #0"}},
      {"a text", kText, "Gamma", true, Kind::kWritten, {"type 1 Gamma"}},
      {"the text already there, kept", kText, "Alpha", true, Kind::kAlreadySo, {"keep 1"}},
      {"the text already there, written", kText, "Alpha", false, Kind::kWritten, {"type 1 Alpha"}},
      {"a name the image holds", kNames, "Beta", false, Kind::kWritten, {"choose 2 #1"}},
      // Told in the writer's words before the value is looked for: even a choice it offers.
      {"a list without a number field", kShortList, "Yes", false, Kind::kRefused, {"choose 3 #0"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SetUp();
    writer.calls.clear();
    writer.refuse =
        k.control == kShortList ? std::optional<std::string>("no number") : std::nullopt;
    const ShownValueResult r = Set(k.control, k.value, k.keep);
    EXPECT_EQ(r.kind, k.kind);
    EXPECT_EQ(writer.calls, k.calls);
    if (k.kind == Kind::kNotOffered) {
      EXPECT_EQ(r.match.kind, k.miss);
      EXPECT_EQ(r.choices, (std::vector<std::string>{"Off", "On", "Auto"}));
    }
    if (k.kind == Kind::kRefused) {
      EXPECT_EQ(r.why, "no number");
    }
  }
}

TEST_F(SetShown, TheWritersRefusalIsTheAnswer) {
  writer.refuse = "over the header";
  for (std::size_t control : {kList, kText}) {
    const ShownValueResult r = Set(control, control == kList ? "On" : "Gamma", true);
    EXPECT_EQ(r.kind, Kind::kRefused);
    EXPECT_EQ(r.why, "over the header");
  }
  // A list the writer takes no choice for is refused before its value is looked at, and a text
  // is not asked about it.
  writer.refuse.reset();
  writer.calls.clear();
  writer.noChoice = "read-only";
  const ShownValueResult bad = Set(kList, "Maybe", false);
  EXPECT_EQ(bad.kind, Kind::kRefused);
  EXPECT_EQ(bad.why, "read-only");
  EXPECT_EQ(Set(kText, "Gamma", false).kind, Kind::kWritten);
  EXPECT_EQ(writer.calls, (std::vector<std::string>{"type 1 Gamma"}));
}

// A name list offers the names the image holds when it is set, so a name written just before
// (by the same call of set, or earlier in a profile) is offered, and one overwritten is not.
TEST_F(SetShown, ANameListOffersTheNamesAsTheyAreNow) {
  ASSERT_EQ(Set(kText, "Delta", false).kind, Kind::kWritten);
  EXPECT_EQ(Set(kNames, "Delta", false).kind, Kind::kWritten);
  const ShownValueResult gone = Set(kNames, "Alpha", false);
  EXPECT_EQ(gone.kind, Kind::kNotOffered);
  EXPECT_EQ(gone.choices, (std::vector<std::string>{"Delta", "Beta"}));
  EXPECT_EQ(writer.calls, (std::vector<std::string>{"type 1 Delta", "choose 2 #0"}));
}

}  // namespace
}  // namespace zarn
