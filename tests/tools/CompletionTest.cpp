// "zarn-settings complete INDEX WORD...", which the shells' completions ask: the kind of word
// each place of a command takes, and the names and choices of the image on the line.
// SPDX-License-Identifier: MIT

#include "ToolTestSupport.h"

namespace zarn {
namespace {

using test::Quote;

class Completion : public testing::Test {
 protected:
  // The answer for the words (the last at the cursor), its lines joined with '|'.
  std::string Ask(const std::vector<std::string>& words) {
    std::string args = "complete " + std::to_string(words.size());
    args += " zarn-settings";
    for (const std::string& w : words) args += " " + Quote(w);
    const test::Outcome o = test::RunTool(args, dir_);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    std::string joined = o.out;
    if (!joined.empty() && joined.back() == '\n') joined.pop_back();
    for (char& c : joined)
      if (c == '\n') c = '|';
    return joined;
  }

  test::TempDir dir_;
};

TEST_F(Completion, EachPlaceOfACommandOffersWhatItTakes) {
  const std::string demo = ZARN_DEMO_IMAGE;
  const struct {
    std::vector<std::string> words;
    std::string answer;
  } cases[] = {
      {{"s"}, "words|show|set"},
      {{"--v"}, "words|--version"},
      {{"help", "e"}, "words|eeprom-extract|eeprom-inject|export"},
      {{"help", "show", ""}, "words"},
      {{"nosuch", ""}, "words"},
      // Files by what the argument is.
      {{"compile", ""}, "files toml"},
      {{"compile", "d.toml", ""}, "files dat"},
      {{"compile", "d.toml", "--install", ""}, "words"},  // --install: no second file
      {{"dump", "in.dat", ""}, "files toml"},
      {{"check", "in.dat", ""}, "files bin rom bios bio fd"},
      {{"learn", "a.bin", "b.bin", "c.bin", ""}, "files bin rom bios bio fd"},
      {{"learn", "a.bin", "b.bin", "--into", ""}, "files toml"},
      {{"learn", "a.bin", "b.bin", "--page", ""}, "words"},
      {{"apply", "x.bin", ""}, "files toml"},
      {{"apply", "p.toml", "--each", "x.bin", ""}, "files bin rom bios bio fd"},
      {{"export", "x.bin", "--changed-from", ""}, "files bin rom bios bio fd"},
      // Every option with a value, as the option table says what the value is.
      {{"verify", "a.bin", "b.bin", "--base", ""}, "files bin rom bios bio fd"},
      {{"flash-plan", "a.bin", "b.bin", "--erase-block", ""}, "words"},
      {{"flash-plan", "a.bin", "b.bin", "--erase-block", "4096", ""}, "words"},
      {{"export", "--changed-from=b.bin", "x.bin", "-"}, "words"},
      {{"compile", "d.toml", "--force", ""}, "words"},  // --force goes with --install
      {{"export", "x.bin", "-o", ""}, "files"},
      {{"show", "--settings", ""}, "folders"},
      {{"show", "x.bin", ""}, "words"},  // one image only
      {{"eeprom-inject", "x.bin", ""}, "files"},
      // A command's own options; after "--" none.
      {{"diff", "--"}, "words|--settings|--json|--help"},
      {{"set", "x.bin", "-"}, "words"},
      {{"set", "--", "-o"}, "files bin rom bios bio fd"},  // "-o" is the image
      // Names and choices of the image on the line.
      {{"get", demo, "Boot / B"}, "words|Boot / Boot mode"},
      {{"reset", demo, "Boot / B"}, "words|Boot / Boot mode"},
      {{"reset", demo, "--"}, "words|--settings|--no-backup|--help"},
      {{"export", demo, "--changed-from-"}, "words|--changed-from-defaults"},
      {{"set", demo, "Boot / Boot m"}, "words|Boot / Boot mode="},
      {{"set", demo, "Boot / Boot mode=U"},
       "words|Boot / Boot mode=UEFI|Boot / Boot mode=UEFI, then legacy"},
      {{"set", demo, "-o", "out.bin", "Boot / Boot mode=L"}, "words|Boot / Boot mode=Legacy"},
      {{"set", demo, "Boot / Boot mode=UEFI", "Boot / Boot m"}, "words|Boot / Boot mode="},
      {{"set", demo, "Main / Owner name=W"}, "words"},  // a text: no choices
      {{"get", "-", "Boot / B"}, "words"},              // standard input is not read
      {{"set", dir_.File("missing.bin"), "Boot / B"}, "words"},
      {{"set", dir_.path().string(), "Boot / B"}, "words"},
      {{"set", ZARN_DEMO_DESCRIPTION, "Boot / B"}, "words"},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const std::string& w : c.words) line += "[" + w + "] ";
    EXPECT_EQ(Ask(c.words), c.answer) << line;
  }
}

TEST_F(Completion, ReadsTheSettingsFolderOnTheLine) {
  // A board of its own kind, whose settings file is only in the folder --settings names.
  const std::string desc =
      "title = \"Fan board\"\n[image]\nsize = 0x1000\nblock_offset = 0x100\n"
      "block_id = 0x7e570001\nblock_length = 0x40\n[fields]\nfan = { offset = 0x20, size = 4 }\n"
      "[[item]]\npage = \"Cooling\"\n[[item]]\nlabel = \"Fan\"\nat = [0, 0]\n[[item]]\n"
      "fixed_list = \"fan\"\nat = [100, 0]\ntexts = [\"Quiet\", \"Loud\"]\n";
  test::WriteFile(dir_.File("fan.toml"), test::Bytes(desc.begin(), desc.end()));
  ASSERT_EQ(
      test::RunTool(
          "compile " + Quote(dir_.File("fan.toml")) + " " + Quote(dir_.File("7e570001.dat")), dir_)
          .status,
      0);
  ASSERT_EQ(test::RunTool(
                "image " + Quote(dir_.File("fan.toml")) + " " + Quote(dir_.File("fan.bin")), dir_)
                .status,
            0);
  const std::string image = dir_.File("fan.bin");
  EXPECT_EQ(Ask({"set", image, "Cooling / Fan=Q"}), "words");
  EXPECT_EQ(Ask({"set", "--settings", dir_.path().string(), image, "Cooling / Fan=Q"}),
            "words|Cooling / Fan=Quiet");
  EXPECT_EQ(Ask({"set", "--settings=" + dir_.path().string(), image, "C"}), "words|Cooling / Fan=");
}

TEST_F(Completion, ABadRequestIsAUsageError) {
  for (const std::string args :
       {"complete", "complete x zarn-settings", "complete 3 zarn-settings s",
        "complete -1 zarn-settings", "complete 99999999999999999999 a"}) {
    const test::Outcome o = test::RunTool(args, dir_);
    EXPECT_EQ(o.status, 2) << args;
    EXPECT_EQ(o.out, "") << args;
  }
  // The command is hidden: --help does not list it.
  EXPECT_EQ(test::RunTool("--help", dir_).out.find("complete"), std::string::npos);
}

}  // namespace
}  // namespace zarn
