// Two writers at once, again and again: two set commands of different settings on one image, and
// two compile --install of one block into an empty folder. Each run ends with both changes kept,
// or with one command refusing in its own words and its change not made; never with both
// reporting success and a change gone. Not timed: the two commands simply run at the same
// moment, and a run in which they did not overlap must end as well.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "ToolTestSupport.h"

namespace zarn {
namespace {

using test::Bytes;

constexpr std::uint32_t kBlockAt = 0x100;
constexpr std::uint32_t kBlockLength = 0x200;
constexpr std::size_t kImageSize = 0x1000;

bool Holds(const Bytes& bytes, const std::string& text) {
  return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

TEST(TwoWriters, TwoSetsAtOnceNeverBothSucceedWithAChangeLost) {
  test::TempDir dir;
  test::SettingsBuilder b;
  b.Page("P")
      .LabelledText("First", b.Field(0x40, 8))
      .Label(0, 20, "Second")
      .Text(0, 20, b.Field(0x60, 8));
  Bytes image = test::MakeImage(kImageSize, kBlockAt, 0x1234, kBlockLength);
  test::FixChecksum(image, kBlockAt);
  test::WriteFile(dir.File("00001234.dat"), b.Build());
  const std::string target = test::Quote(dir.File("a.bin"));
  const std::string settings = " --settings " + test::Quote(dir.path().string());
  const std::string refused = "changed by another program while this command ran";

  int bothKept = 0, oneRefused = 0, lost = 0;
  for (int run = 0; run < 50; ++run) {
    SCOPED_TRACE(run);
    test::WriteFile(dir.File("a.bin"), image);
    // A value of each run's own, so that a file left from an earlier run cannot pass.
    const std::string first = "A" + std::to_string(run), second = "B" + std::to_string(run);
    test::TempDir io1, io2;
    test::Outcome one, two;
    std::thread a([&] {
      one = test::RunTool("set " + target + settings + " 'P / First=" + first + "'", io1);
    });
    std::thread c([&] {
      two = test::RunTool("set " + target + settings + " 'P / Second=" + second + "'", io2);
    });
    a.join();
    c.join();
    const Bytes after = test::ReadFile(dir.File("a.bin"));
    for (const auto& [outcome, value] : {std::pair{&one, first}, std::pair{&two, second}}) {
      if (outcome->status == 0) {
        EXPECT_TRUE(Holds(after, value))
            << value << " reported done but is not in the file; the commands said:\n"
            << one.status << " " << one.err << "\n"
            << two.status << " " << two.err;
      } else {
        EXPECT_EQ(outcome->status, 1);
#ifdef _WIN32
        // ReplaceFileW moves the old file aside before the new one takes its name: a command
        // that reads the image in that moment finds no file (under wine at least), and fails
        // with nothing written.
        // And the other command's read of the old file, open while ReplaceFileW puts the new one
        // in its place, makes the replace fail: refused with the system's reason, nothing changed.
        const bool readInTheGap =
            outcome->err.find(test::MissingFileText()) != std::string::npos ||
            outcome->err.find("Moving the replacement file failed); nothing was changed") !=
                std::string::npos;
#else
        const bool readInTheGap = false;
#endif
        EXPECT_TRUE(outcome->err.find(refused) != std::string::npos || readInTheGap)
            << outcome->err;
        EXPECT_FALSE(Holds(after, value));
      }
    }
    EXPECT_FALSE(one.status != 0 && two.status != 0) << one.err << two.err;
    if (one.status == 0 && two.status == 0)
      ++(Holds(after, first) && Holds(after, second) ? bothKept : lost);
    if (one.status != 0 || two.status != 0) ++oneRefused;
  }
  std::printf("both done and kept: %d, one refused: %d, both done and one lost: %d\n", bothKept,
              oneRefused, lost);
}

std::string Retitled(const std::string& title) {
  std::ifstream in(ZARN_DEMO_DESCRIPTION, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string t = text.str();
  const std::size_t at = t.find("title = \"");
  return t.replace(at, t.find('\n', at) - at, "title = \"" + title + "\"");
}

// Without --force, an install never replaces a file, not even one another install puts there
// while it runs: one of two installs at once is told the file is there already.
TEST(TwoWriters, OfTwoInstallsAtOnceWithoutForceOneIsRefused) {
  test::TempDir dir;
  const std::string one = Retitled("One"), two = Retitled("Two");
  test::WriteFile(dir.File("one.toml"), Bytes(one.begin(), one.end()));
  test::WriteFile(dir.File("two.toml"), Bytes(two.begin(), two.end()));
  const Bytes first = test::MustCompile(one), second = test::MustCompile(two);
  int bothDone = 0;
  for (int run = 0; run < 50; ++run) {
    SCOPED_TRACE(run);
    const std::string home = dir.File("home" + std::to_string(run));
#ifdef _WIN32
    const std::string own = home + "/Zarn Setup/Settings/5eed0001.dat";
    const std::string environment = "APPDATA=" + home;
#else
    const std::string own = home + "/zarn-setup/Settings/5eed0001.dat";
    const std::string environment = "XDG_DATA_HOME=" + test::Quote(home);
#endif
    test::TempDir io1, io2;
    test::Outcome a, b;
    std::thread t1([&] {
      a = test::RunTool("compile " + test::Quote(dir.File("one.toml")) + " --install", io1,
                        environment);
    });
    std::thread t2([&] {
      b = test::RunTool("compile " + test::Quote(dir.File("two.toml")) + " --install", io2,
                        environment);
    });
    t1.join();
    t2.join();
    if (a.status == 0 && b.status == 0) ++bothDone;
    EXPECT_NE(a.status == 0, b.status == 0) << a.err << b.err;
    const test::Outcome& refused = a.status == 0 ? b : a;
    EXPECT_NE(refused.err.find("is there already; nothing was written (--force replaces it)"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(test::ReadFile(own), a.status == 0 ? first : second);
  }
  std::printf("both installs done: %d of 50\n", bothDone);
}

}  // namespace
}  // namespace zarn
