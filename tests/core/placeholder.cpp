/*
 * A smoke test: the smallest settings file the builder makes must load as kLoaded.
 */
#include <gtest/gtest.h>
#include "Builders.h"
#include "image/Fields.h"
#include "settings/SettingsFile.h"
#include "eeprom/Eeprom.h"
TEST(Smoke, Builds) {
  auto b = zarn::test::SettingsBuilder().Build();
  zarn::SettingsFile s;
  EXPECT_EQ(s.Load(b), zarn::SettingsResult::kLoaded);
}
