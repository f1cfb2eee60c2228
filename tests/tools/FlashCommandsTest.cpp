// flash-plan and verify on the demo image: the layout and command a plan gives, refusals, and
// verify's verdict per setting and its exit statuses.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "Builders.h"
#include "TempDir.h"
#include "ToolTestSupport.h"

namespace zarn {
namespace {

using test::Bytes;
using test::Outcome;
using test::Quote;

class FlashCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    demo_ = test::ReadFile(ZARN_DEMO_IMAGE);
    test::WriteFile(Path("orig.bin"), demo_);
  }
  std::string Path(const std::string& name) const { return dir_.File(name); }
  Outcome Tool(const std::string& args) { return test::RunTool(args, io_); }
  // orig.bin with settings set, as name.
  void Edited(const std::string& name, const std::string& assignments) {
    const Outcome o =
        Tool("set " + Quote(Path("orig.bin")) + " " + assignments + " -o " + Quote(Path(name)));
    ASSERT_EQ(o.status, 0) << o.err;
  }

  Bytes demo_;
  test::TempDir dir_, io_;
};

TEST_F(FlashCommands, APlanNamesTheChangedBlocksInALayoutAndPrintsTheCommand) {
  Edited("new.bin", "'Main / Quiet boot=Off'");
  Outcome o = Tool("flash-plan " + Quote(Path("orig.bin")) + " " + Quote(Path("new.bin")));
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string layout = Path("new.bin") + ".layout";
  const Bytes written = test::ReadFile(layout);
  EXPECT_EQ(std::string(written.begin(), written.end()), "00020000:00020fff zarn_changed\n");
  EXPECT_EQ(o.out,
            "zarn_changed: 0x00020000 to 0x00020FFF (4096 bytes)\n"
            "writes 4096 of 262144 bytes (1 range of 4 KiB erase blocks)\n"
            "layout written to " +
                layout +
                "\n"
                "write them with:\n"
                "  flashrom -p PROGRAMMER --flash-contents " +
                Path("orig.bin") + " -l " + layout + " -i zarn_changed -N -w " + Path("new.bin") +
                "\n");

  // 64 KiB blocks, and the layout on standard output with the report on standard error.
  o = Tool("flash-plan " + Quote(Path("orig.bin")) + " " + Quote(Path("new.bin")) +
           " --erase-block 65536 -o -");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "00020000:0002ffff zarn_changed\n");
  EXPECT_NE(o.err.find("writes 65536 of 262144 bytes (1 range of 64 KiB erase blocks)"),
            std::string::npos)
      << o.err;
  EXPECT_NE(o.err.find(" -l - -i zarn_changed"), std::string::npos) << o.err;
}

TEST_F(FlashCommands, SameImagesNeedNoLayoutAndBadInputIsRefused) {
  test::WriteFile(Path("same.bin"), demo_);
  Outcome o = Tool("flash-plan " + Quote(Path("orig.bin")) + " " + Quote(Path("same.bin")));
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "nothing to write: the images are the same\n");
  EXPECT_FALSE(std::filesystem::exists(Path("same.bin.layout")));

  Bytes longer = demo_;
  longer.push_back(0xFF);
  test::WriteFile(Path("longer.bin"), longer);
  struct Case {
    const char* what;
    std::string args;
    int status;
    std::string said;
  };
  const std::string orig = Quote(Path("orig.bin"));
  const Case cases[] = {
      {"different sizes", orig + " " + Quote(Path("longer.bin")), 1,
       "the images differ in size (262144 and 262145 bytes)"},
      {"an erase block no chip has", orig + " " + Quote(Path("same.bin")) + " --erase-block 3000",
       2, "an erase block is a power of two from 256 bytes to 256 MiB, not 3000"},
      {"an erase block that is no number",
       orig + " " + Quote(Path("same.bin")) + " --erase-block 4k", 2, "is not a whole number"},
      {"the layout over an input", orig + " " + Quote(Path("same.bin")) + " -o " + orig, 2, ""},
      {"standard input", "- " + orig, 2, "not standard input"},
      {"a missing image", orig + " " + Quote(Path("none.bin")), 1, test::MissingFileText()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    o = Tool("flash-plan " + c.args);
    EXPECT_EQ(o.status, c.status) << o.err;
    EXPECT_NE(o.err.find(c.said), std::string::npos) << o.err;
    EXPECT_EQ(o.out, "");
  }
  EXPECT_FALSE(std::filesystem::exists(Path("longer.bin.layout")));
  EXPECT_EQ(test::ReadFile(Path("orig.bin")), demo_);
}

TEST_F(FlashCommands, VerifyTellsEachWrittenSettingKeptRevertedOrOther) {
  // Written: Quiet boot Off and Fan mode Full speed over the demo's On and Standard.
  Edited("new.bin", "'Main / Quiet boot=Off' 'Power & fans / Fan mode=Full speed'");
  Edited("reverted.bin", "'Main / Quiet boot=Off'");
  Edited("other.bin", "'Main / Quiet boot=Off' 'Power & fans / Fan mode=Silent'");
  Edited("more.bin",
         "'Main / Quiet boot=Off' 'Power & fans / Fan mode=Full speed' "
         "'Boot / Boot mode=Legacy'");
  const std::string base = " --base " + Quote(Path("orig.bin"));
  struct Case {
    const char* readback;
    std::string options;
    int status;
    std::string out;
  };
  const Case cases[] = {
      {"new.bin", base, 0,
       "kept: Main / Quiet boot: Off\nkept: Power & fans / Fan mode: Full speed\n"
       "other bytes changed: 0 in the setup block, 0 outside it\n2 kept, 0 reverted, 0 other\n"},
      {"reverted.bin", base, 1,
       "kept: Main / Quiet boot: Off\n"
       "reverted: Power & fans / Fan mode: Full speed (read back: Standard)\n"
       "other bytes changed: 0 in the setup block, 0 outside it\n1 kept, 1 reverted, 0 other\n"},
      {"other.bin", base, 1,
       "kept: Main / Quiet boot: Off\n"
       "other: Power & fans / Fan mode: Full speed (read back: Silent)\n"
       "other bytes changed: 0 in the setup block, 0 outside it\n1 kept, 0 reverted, 1 other\n"},
      // A setting the write left alone that the board changed is listed, and fails nothing.
      {"more.bin", base, 0,
       "kept: Main / Quiet boot: Off\nkept: Power & fans / Fan mode: Full speed\n"
       "also changed: Boot / Boot mode: UEFI \u2192 Legacy\n"
       "other bytes changed: 0 in the setup block, 0 outside it\n2 kept, 0 reverted, 0 other\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.readback);
    const Outcome o =
        Tool("verify " + Quote(Path("new.bin")) + " " + Quote(Path(c.readback)) + c.options);
    EXPECT_EQ(o.status, c.status) << o.err;
    EXPECT_EQ(o.out, c.out);
  }

  // Without a base every setting is checked and none can be told reverted.
  Outcome o = Tool("verify " + Quote(Path("new.bin")) + " " + Quote(Path("reverted.bin")));
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.out.find("other: Power & fans / Fan mode: Full speed (read back: Standard)\n"),
            std::string::npos)
      << o.out;
  EXPECT_NE(o.out.find("kept: Boot / Boot mode: UEFI\n"), std::string::npos);
  EXPECT_NE(o.out.find(" kept, 1 other\n"), std::string::npos);

  o = Tool("verify " + Quote(Path("new.bin")) + " " + Quote(Path("reverted.bin")) + base +
           " --json");
  EXPECT_EQ(o.status, 1);
  const auto json = nlohmann::json::parse(o.out);
  EXPECT_EQ(json["schema_version"], 1);
  EXPECT_EQ(json["block_id"], "0x5eed0001");
  ASSERT_EQ(json["settings"].size(), 2u);
  EXPECT_EQ(json["settings"][1]["name"], "Power & fans / Fan mode");
  EXPECT_EQ(json["settings"][1]["state"], "reverted");
  EXPECT_EQ(json["settings"][1]["original"], "Standard");
  EXPECT_EQ(json["reverted"], 1);
  EXPECT_EQ(json["all_kept"], false);
}

TEST_F(FlashCommands, VerifyOfImagesThatCannotBeComparedIsWrongUsage) {
  Bytes broken = demo_;
  broken[0x20010] ^= 1;  // the setup block's checksum byte
  test::WriteFile(Path("broken.bin"), broken);
  const std::string orig = Quote(Path("orig.bin"));
  const std::pair<std::string, std::string> cases[] = {
      {orig + " " + Quote(Path("none.bin")), test::MissingFileText()},
      {orig + " " + Quote(Path("broken.bin")), "no setup block with a good checksum"},
      {orig + " " + orig + " --base " + Quote(Path("broken.bin")), "no setup block"},
  };
  for (const auto& [args, said] : cases) {
    SCOPED_TRACE(args);
    Outcome o = Tool("verify " + args);
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find(said), std::string::npos) << o.err;
    o = Tool("verify " + args + " --json");
    EXPECT_EQ(o.status, 2);
    const auto json = nlohmann::json::parse(o.out);
    EXPECT_EQ(json["schema_version"], 1);
    EXPECT_NE(json["error"].get<std::string>().find(said), std::string::npos) << o.out;
  }
  EXPECT_EQ(Tool("verify " + orig).status, 2);
}

}  // namespace
}  // namespace zarn
