// Writers take turns: a save checks the file it replaces under a lock that lasts until the new
// file is in place, checks the target once more just before the rename, creates without
// replacing when asked to, and says which file it left. Both sides of the file layer.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "Builders.h"
#include "TempDir.h"
#include "image/FileIo.h"

namespace zarn {
namespace {

using test::Bytes;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

FileStatus Save(const std::string& path, const Bytes& bytes, const SaveGuard& guard) {
  return WriteFileAtomically(path, {std::span<const std::uint8_t>(bytes)}, guard);
}

// What the caller's check answers, what happens while it is asked (another program's doing, in
// a program that takes no lock), and what the save must then leave.
TEST(SaveGuard, RefusesWhatTheCheckOrTheLastLookBeforeTheRenameFinds) {
  // Theirs is of another size: a write in place within one tick of the file clock keeps the
  // time, and the size is then what tells.
  const Bytes ours(64, 0x11), theirs(65, 0x22), old(64, 0x33);
  struct Case {
    const char* what;
    bool exists;  // the target is there when the save starts
    bool createOnly;
    bool answer;  // what the caller's check says
    // Done by "another program" (one that takes no lock) while the check is asked: the target
    // written in place, or a file put where there was none.
    bool otherWrites;
    FileStatus::Kind kind;
    const Bytes* left;  // the target afterwards; null: no file
  };
  const Case cases[] = {
      {"the check passes", true, false, true, false, FileStatus::kOk, &ours},
      {"the check fails", true, false, false, false, FileStatus::kChangedMeanwhile, &old},
      {"written in place after the check", true, false, true, true, FileStatus::kChangedMeanwhile,
       &theirs},
      {"no target, the check passes", false, false, true, false, FileStatus::kOk, &ours},
      {"no target, one appears after the check", false, false, true, true,
       FileStatus::kChangedMeanwhile, &theirs},
      {"create only, no target", false, true, true, false, FileStatus::kOk, &ours},
      {"create only, a target", true, true, true, false, FileStatus::kExists, &old},
      {"create only, one appears meanwhile", false, true, true, true, FileStatus::kExists, &theirs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir.File("a.bin");
    if (c.exists) WriteFile(path, old);
    SaveGuard guard;
    FileIdentity saved;
    guard.saved = &saved;
    guard.createOnly = c.createOnly;
    guard.mayReplace = [&] {
      if (c.otherWrites) WriteFile(path, theirs);
      return c.answer;
    };
    const FileStatus status = Save(path, ours, guard);
    EXPECT_EQ(status.kind, c.kind) << status.Message();
    ASSERT_EQ(std::filesystem::exists(path), c.left != nullptr);
    if (c.left) {
      EXPECT_EQ(ReadFile(path), *c.left);
    }
    if (status) {
      EXPECT_EQ(IdentityOf(path), saved);
    }
    // Nothing of the save's own is left behind, done or refused.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
      ++entries;
    EXPECT_EQ(entries, c.left ? 1u : 0u);
  }
}

// A second save that starts while the first one holds the target waits, and its check then
// sees the file the first one left (the lock was on the file the first one replaced).
TEST(SaveGuard, ASecondSaveWaitsAndThenSeesTheFirstOnesFile) {
  TempDir dir;
  const std::string path = dir.File("a.bin");
  WriteFile(path, Bytes(64, 0x33));
  const Bytes first(64, 0x11), second(64, 0x22);
  std::atomic<bool> firstHolds{false}, secondAsked{false};
  FileIdentity firstSaved;
  std::optional<FileIdentity> secondSaw;

  std::thread one([&] {
    SaveGuard guard;
    guard.saved = &firstSaved;
    guard.mayReplace = [&] {
      firstHolds = true;
      // Long enough for the second save to be waiting: it must still wait for this one.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      return !secondAsked.load();
    };
    EXPECT_TRUE(Save(path, first, guard));
  });
  while (!firstHolds) std::this_thread::yield();
  SaveGuard guard;
  guard.mayReplace = [&] {
    secondAsked = true;
    secondSaw = IdentityOf(path);
    return true;
  };
  EXPECT_TRUE(Save(path, second, guard));
  one.join();
  EXPECT_EQ(secondSaw, firstSaved);
  EXPECT_EQ(ReadFile(path), second);
}

// A writer that holds the target past the wait is not waited for without end: the second save
// gives up, says the file is being written, and leaves it as the first one makes it.
TEST(SaveGuard, ASaveHeldUpPastTheWaitGivesUp) {
  TempDir dir;
  const std::string path = dir.File("a.bin");
  WriteFile(path, Bytes(64, 0x33));
  const Bytes first(64, 0x11), second(64, 0x22);
  std::atomic<bool> holding{false}, secondDone{false};
  std::thread one([&] {
    SaveGuard guard;
    guard.mayReplace = [&] {
      holding = true;
      while (!secondDone) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return true;
    };
    EXPECT_TRUE(Save(path, first, guard));
  });
  while (!holding) std::this_thread::yield();
  const FileStatus status = Save(path, second, {});
  secondDone = true;
  one.join();
  EXPECT_EQ(status.kind, FileStatus::kBusy);
  EXPECT_EQ(status.Message(), "being written by another program");
  EXPECT_EQ(ReadFile(path), first);
}

}  // namespace
}  // namespace zarn
