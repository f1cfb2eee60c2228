// The demo the build made: its settings file is clean, and its image loads it in the editor's
// core with every record kind, several pages and a working EEPROM place.
// SPDX-License-Identifier: MIT
#include <set>

#include "ToolTestSupport.h"
#include "eeprom/Eeprom.h"
#include "settings/PagePlan.h"

namespace zarn {
namespace {

using test::Bytes;

TEST(Demo, SettingsFileHasNoProblemsAndIsWhatTheDescriptionCompilesTo) {
  const Bytes dat = test::ReadFile(ZARN_DEMO_SETTINGS);
  const Bytes image = test::ReadFile(ZARN_DEMO_IMAGE);
  ASSERT_FALSE(dat.empty());
  ASSERT_FALSE(image.empty());
  const ByteView view = test::View(image);
  for (const auto& f : tool::Check(test::View(dat), &view)) ADD_FAILURE() << tool::FormatFinding(f);
  EXPECT_TRUE(tool::Check(test::View(dat)).empty());

  const Bytes description = test::ReadFile(ZARN_DEMO_DESCRIPTION);
  const tool::CompileResult compiled = tool::Compile(
      std::string_view(reinterpret_cast<const char*>(description.data()), description.size()));
  EXPECT_TRUE(compiled.warnings.empty());
  EXPECT_EQ(compiled.bytes, dat);
}

TEST(Demo, ImageLoadsTheDemoSettingsThroughTheCore) {
  ImageBuffer image;
  ASSERT_TRUE(image.ReadImage(ZARN_DEMO_IMAGE));
  ASSERT_TRUE(image.FindSetupBlock());
  SettingsFile settings;
  ASSERT_EQ(settings.ReadSettings(ZARN_BUILD_DIR, image.BlockId()), SettingsResult::kLoaded);
  EXPECT_EQ(SettingsFile::SettingsPath(std::string(ZARN_BUILD_DIR) + "/", image.BlockId()),
            std::string(ZARN_BUILD_DIR) + "/Settings/" +
                std::filesystem::path(ZARN_DEMO_SETTINGS).filename().string());
  EXPECT_FALSE(settings.SettingsTitle().empty());

  std::set<int> kinds;
  for (const ItemRecord& r : settings.Items()) kinds.insert(r.kind);
  const PagePlan plan = PlanPages(settings, image);
  const std::size_t pages = plan.pages.size();
  std::set<std::uint32_t> editedTexts, listedNames;
  for (const PlannedControl& c : plan.controls) {
    if (c.kind == ControlKind::kText) {
      ASSERT_TRUE(c.place);
      EXPECT_TRUE(c.editable);
      editedTexts.insert(c.place->imageOffset);
    }
    if (c.kind == ControlKind::kNameList) {
      EXPECT_TRUE(c.place && c.place->IsNumber());
      for (std::uint32_t ref : c.nameFields) {
        const auto place = ResolveField(image, settings.Data(), ref);
        ASSERT_TRUE(place);
        listedNames.insert(place->imageOffset);
      }
      // It shows at least one name already.
      EXPECT_FALSE(c.items.empty());
    }
  }
  EXPECT_EQ(kinds, (std::set<int>{itPage, itOrigin, itShift, itLabel, itFixedList, itNameList,
                                  itText, itDefault, itHelp}));
  EXPECT_GE(pages, 2u);
  // The names the lists offer are texts the user edits on a page.
  EXPECT_FALSE(listedNames.empty());
  for (std::uint32_t name : listedNames) EXPECT_TRUE(editedTexts.count(name)) << name;

  const EepromFlags flags = EepromState(settings, image);
  EXPECT_TRUE(flags.inject);
  EXPECT_TRUE(flags.extract);
  EXPECT_EQ(settings.Eeprom().imageSize, image.ImageSize());
}

}  // namespace
}  // namespace zarn
