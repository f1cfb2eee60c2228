// A save either replaces the target completely or leaves it byte-for-byte as it was.
// SPDX-License-Identifier: MIT
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <random>
#include <thread>

#include "Builders.h"
#include "TempDir.h"
#include "image/FileIo.h"
#include "image/ImageBuffer.h"

namespace zarn {
namespace {

using test::Bytes;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

std::size_t EntriesIn(const std::filesystem::path& dir) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

// Lowers the file-size limit (ulimit -f, which binds root too) for the lifetime of the object.
// SIGXFSZ keeps its default action, which ends the process: the writer itself must ignore it.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_;
};

class AtomicSave : public ::testing::Test {
 protected:
  void SetUp() override {
    image_ = test::MakeImage(0x8000, 0x100, 0xBEEF);
    WriteFile(dir_.File("image.bin"), image_);
    ASSERT_TRUE(buffer_.ReadImage(dir_.File("image.bin")));
    ASSERT_TRUE(buffer_.FindSetupBlock());
    buffer_.Bytes()[0x180] ^= 0xFF;  // an edit, so a save would change the file
    original_ = Bytes(100, 0x5C);
    WriteFile(dir_.File("target.bin"), original_);
  }

  TempDir dir_;
  Bytes image_;
  Bytes original_;
  ImageBuffer buffer_;
};

// A save past the file-size limit is a failed save, not the end of the program: SIGXFSZ at its
// default action, the save reports EFBIG, the target and the folder are as they were, and the
// edits are still in memory to be saved elsewhere. Run in a child process, since the fault
// ends the process that has it.
TEST_F(AtomicSave, AWritePastTheFileSizeLimitFailsAndTheProgramLives) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::size_t before = EntriesIn(dir_.path());
  EXPECT_EXIT(
      {
        signal(SIGXFSZ, SIG_DFL);
        bool failedCleanly;
        {
          FileSizeLimit limit(4096);  // the image is 32 KiB: the write fails part way
          const FileStatus status =
              WriteFileAtomically(dir_.File("target.bin"), {Bytes(0x8000, 1)});
          failedCleanly = status.kind == FileStatus::kWriteFailed && status.error == EFBIG &&
                          !buffer_.SaveBios(dir_.File("target.bin"));
        }
        const bool untouched =
            ReadFile(dir_.File("target.bin")) == original_ && EntriesIn(dir_.path()) == before;
        const bool savedElsewhere = buffer_.SaveBios(dir_.File("elsewhere.bin")) &&
                                    ReadFile(dir_.File("elsewhere.bin"))[0x180] ==
                                        static_cast<std::uint8_t>(image_[0x180] ^ 0xFF);
        std::_Exit(failedCleanly && untouched && savedElsewhere ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(AtomicSave, FailsWhenTheTargetCannotBeReplaced) {
  std::filesystem::create_directory(dir_.path() / "folder.bin");
  const std::string cases[] = {
      dir_.File("folder.bin"),              // a folder is never replaced
      dir_.File("missing-folder/out.bin"),  // nowhere to put the temporary file
      "",
  };
  for (const std::string& path : cases) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(buffer_.SaveBios(path));
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir_.path() / "folder.bin"));
}

TEST_F(AtomicSave, FailsInAFolderWithoutWritePermission) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into any folder; the size-limit test covers it";
  std::filesystem::create_directory(dir_.path() / "locked");
  WriteFile(dir_.path() / "locked" / "target.bin", original_);
  std::filesystem::permissions(dir_.path() / "locked", std::filesystem::perms::owner_read |
                                                           std::filesystem::perms::owner_exec);
  EXPECT_FALSE(buffer_.SaveBios((dir_.path() / "locked" / "target.bin").string()));
  EXPECT_EQ(ReadFile(dir_.path() / "locked" / "target.bin"), original_);
}

TEST_F(AtomicSave, LeavesAWriteProtectedFileAlone) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
  chmod(dir_.File("target.bin").c_str(), 0444);
  EXPECT_FALSE(buffer_.SaveBios(dir_.File("target.bin")));
  EXPECT_EQ(ReadFile(dir_.File("target.bin")), original_);
}

TEST_F(AtomicSave, ReplacesTheFileALinkNamesAndKeepsItsPermissions) {
  chmod(dir_.File("target.bin").c_str(), 0640);
  std::filesystem::create_symlink("target.bin", dir_.path() / "link.bin");
  ASSERT_TRUE(buffer_.SaveBios(dir_.File("link.bin")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir_.path() / "link.bin"));
  Bytes saved = ReadFile(dir_.File("target.bin"));
  ASSERT_EQ(saved.size(), image_.size());
  EXPECT_EQ(saved[0x180], static_cast<std::uint8_t>(image_[0x180] ^ 0xFF));
  struct stat st;
  ASSERT_EQ(stat(dir_.File("target.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(AtomicSave, AReplacedFileKeepsItsOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another owner";
  ASSERT_EQ(chown(dir_.File("target.bin").c_str(), 4321, 8765), 0);
  ASSERT_TRUE(buffer_.SaveBios(dir_.File("target.bin")));
  struct stat st;
  ASSERT_EQ(stat(dir_.File("target.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 8765u);
}

TEST_F(AtomicSave, ADanglingLinkGetsItsTargetCreatedAndALoopFails) {
  std::filesystem::create_directory(dir_.path() / "sub");
  std::filesystem::create_symlink("sub/link2.bin", dir_.path() / "link1.bin");
  std::filesystem::create_symlink("new.bin", dir_.path() / "sub" / "link2.bin");  // from sub/
  ASSERT_TRUE(buffer_.SaveBios(dir_.File("link1.bin")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir_.path() / "link1.bin"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir_.path() / "sub" / "link2.bin"));
  EXPECT_EQ(ReadFile(dir_.path() / "sub" / "new.bin").size(), image_.size());

  std::filesystem::create_symlink("loop-b.bin", dir_.path() / "loop-a.bin");
  std::filesystem::create_symlink("loop-a.bin", dir_.path() / "loop-b.bin");
  const std::size_t before = EntriesIn(dir_.path());
  const FileStatus status = WriteFileAtomically(dir_.File("loop-a.bin"), {image_});
  EXPECT_FALSE(status);
  EXPECT_EQ(status.error, ELOOP);
  EXPECT_EQ(status.Message(), "Too many levels of symbolic links");
  EXPECT_TRUE(std::filesystem::is_symlink(dir_.path() / "loop-a.bin"));
  EXPECT_EQ(EntriesIn(dir_.path()), before);
}

TEST_F(AtomicSave, KeepsTheSetIdBits) {
  // A program image that runs as its owner: the bits go when a write or a change of owner comes
  // after them.
  for (mode_t mode : {04755, 02755, 06711, 01644}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(chmod(dir_.File("target.bin").c_str(), mode), 0);
    struct stat st;
    ASSERT_EQ(stat(dir_.File("target.bin").c_str(), &st), 0);
    if ((st.st_mode & 07777) != mode)
      continue;  // not ours to give (set-group-id of a group
                 // we are not in)
    ASSERT_TRUE(buffer_.SaveBios(dir_.File("target.bin")));
    ASSERT_EQ(stat(dir_.File("target.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
  }
}

// An access list giving user 1234 read access (the binary form the kernel takes): version 2,
// then tag, permissions and id of each entry.
Bytes AccessList() {
  Bytes acl;
  test::Append32(acl, 2);
  auto entry = [&acl](std::uint16_t tag, std::uint16_t perm, std::uint32_t id) {
    acl.push_back(static_cast<std::uint8_t>(tag));
    acl.push_back(static_cast<std::uint8_t>(tag >> 8));
    acl.push_back(static_cast<std::uint8_t>(perm));
    acl.push_back(static_cast<std::uint8_t>(perm >> 8));
    test::Append32(acl, id);
  };
  entry(0x01, 6, 0xFFFFFFFF);  // owner: rw
  entry(0x02, 4, 1234);        // user 1234: r
  entry(0x04, 4, 0xFFFFFFFF);  // group: r
  entry(0x10, 4, 0xFFFFFFFF);  // mask: r
  entry(0x20, 0, 0xFFFFFFFF);  // others: nothing
  return acl;
}

Bytes Attribute(const std::string& path, const char* name) {
  Bytes value(4096);
  const ssize_t n = getxattr(path.c_str(), name, value.data(), value.size());
  if (n < 0) return {};
  value.resize(static_cast<std::size_t>(n));
  return value;
}

TEST_F(AtomicSave, KeepsExtendedAttributesAndTheAccessList) {
  const std::string target = dir_.File("target.bin");
  const Bytes note = {'b', 'o', 'a', 'r', 'd', ' ', '7'};
  if (setxattr(target.c_str(), "user.zarn.note", note.data(), note.size(), 0) != 0)
    GTEST_SKIP() << "the file system of " << dir_.path()
                 << " has no user attributes: " << std::strerror(errno);
  const Bytes acl = AccessList();
  const bool hasAcl =
      setxattr(target.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
  struct stat before;
  ASSERT_EQ(stat(target.c_str(), &before), 0);

  ASSERT_TRUE(buffer_.SaveBios(target));
  EXPECT_EQ(Attribute(target, "user.zarn.note"), note);
  if (hasAcl) {
    EXPECT_EQ(Attribute(target, "system.posix_acl_access"), acl);
    struct stat after;
    ASSERT_EQ(stat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);  // the mask is the group bits
  } else {
    std::cout << "no access lists on " << dir_.path() << "; attributes only\n";
  }
}

TEST_F(AtomicSave, SavesToNamesUpToTheLongestAFolderTakes) {
  for (std::size_t length : {1, 200, 248, 255}) {
    SCOPED_TRACE(length);
    const std::string name = std::string(length - 1, 'n') + "x";
    WriteFile(dir_.path() / name, original_);
    ASSERT_TRUE(buffer_.SaveBios(dir_.File(name)));
    EXPECT_EQ(ReadFile(dir_.path() / name).size(), image_.size());
    std::filesystem::remove(dir_.path() / name);
  }
}

// The save never writes the file in place, so another name of the same file keeps the old bytes.
TEST_F(AtomicSave, AHardLinkedTargetIsSplit) {
  std::filesystem::create_hard_link(dir_.path() / "target.bin", dir_.path() / "other-name.bin");
  ASSERT_TRUE(buffer_.SaveBios(dir_.File("target.bin")));
  EXPECT_EQ(ReadFile(dir_.File("target.bin")).size(), image_.size());
  EXPECT_EQ(ReadFile(dir_.File("other-name.bin")), original_);
}

// A save killed at any moment (SIGKILL: nothing of the program runs after it) leaves the target
// whole, the old image or the new one, and no temporary file with anything but a whole image in
// it: the new file has no name while it is written and gets one only for the moment between
// naming it and the rename. That moment is two system calls, but on a busy disk the kernel may
// hold the first for milliseconds (it waits for the journal), and a kill that arrives meanwhile
// leaves the finished file under its temporary name; the test counts those and asks that they
// are whole. A child saves two 4 MiB images over the target in turn and is killed after a
// random delay of up to about three saves.
TEST(WriteFileAtomically, ASaveKilledAtAnyMomentLeavesTheOldOrTheNewFileAndNothingElse) {
  TempDir dir;
  const std::string target = dir.File("target.bin");
  Bytes a(kImageBufferSize), b(kImageBufferSize);
  for (std::size_t i = 0; i < a.size(); ++i) {
    a[i] = static_cast<std::uint8_t>(i * 7 ^ i >> 12);
    b[i] = static_cast<std::uint8_t>(~a[i]);
  }
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(WriteFileAtomically(target, {a}));
  const auto save = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
  std::mt19937 random(20261217);
  std::uniform_int_distribution<long> delay(0, 3 * save + 1000);
  int named = 0;
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE(round);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int n = 0;; ++n) WriteFileAtomically(target, {n % 2 ? a : b});
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    const Bytes now = ReadFile(target);
    ASSERT_TRUE(now == a || now == b) << now.size() << " bytes, neither image";
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      if (e.path() == target) continue;
      const Bytes left = ReadFile(e.path());
      ASSERT_TRUE(left == a || left == b)
          << e.path().filename() << " left behind with " << left.size() << " bytes; one save takes "
          << save << " us";
      std::filesystem::remove(e.path());
      ++named;
    }
  }
  std::cout << named << " of 50 kills came between the naming and the rename\n";
}

TEST(WriteFileAtomically, JoinsItsParts) {
  TempDir dir;
  const Bytes a = {1, 2, 3}, b = {}, c = {4};
  ASSERT_TRUE(WriteFileAtomically(dir.File("x"), {a, b, c}));
  EXPECT_EQ(ReadFile(dir.File("x")), (Bytes{1, 2, 3, 4}));
}

}  // namespace
}  // namespace zarn
