// Reading a file the user named: only regular files that hold data, never blocking, never past
// the cap.
// SPDX-License-Identifier: MIT
#include "image/FileIo.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <filesystem>

#include "Builders.h"
#include "TempDir.h"

namespace zarn {
namespace {

using test::Bytes;
using test::TempDir;
using test::WriteFile;

#ifndef _WIN32  // Windows: FileIoWindowsTest.cpp
TEST(ReadRegularFile, ReadsRegularFilesUpToTheCapAndRefusesTheRest) {
  TempDir dir;
  WriteFile(dir.File("ten.bin"), Bytes(10, 7));
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  WriteFile(dir.File("unreadable.bin"), Bytes(10, 7));
  chmod(dir.File("unreadable.bin").c_str(), 0200);
  struct Case {
    std::string path;
    std::uint64_t limit;
    FileStatus::Kind kind;
    std::size_t size;
  };
  std::vector<Case> cases = {
      {dir.File("ten.bin"), 10, FileStatus::kOk, 10},
      {dir.File("ten.bin"), 9, FileStatus::kTooLarge, 0},
      {dir.File("none.bin"), 10, FileStatus::kMissing, 0},
      {dir.File("none/ten.bin"), 10, FileStatus::kMissing, 0},
      {dir.path().string(), 10, FileStatus::kNotRegular, 0},
      {dir.File("fifo"), 10, FileStatus::kNotRegular, 0},  // no writer: opening would wait
      {"/dev/null", 10, FileStatus::kNotRegular, 0},
      {"/dev/zero", 10, FileStatus::kNotRegular, 0},
      // The kernel's own files are refused before anything is read: /proc/self/pagemap reports
      // size 0 and holds 8 bytes for every page of the address space.
      {"/proc/self/pagemap", 1 << 20, FileStatus::kKernelFile, 0},
      {"/proc/self/mem", 1 << 20, FileStatus::kKernelFile, 0},
      {"/proc/self/status", 1 << 20, FileStatus::kKernelFile, 0},
  };
  if (std::filesystem::exists("/sys/kernel/mm/transparent_hugepage/enabled"))
    cases.push_back(
        {"/sys/kernel/mm/transparent_hugepage/enabled", 1 << 20, FileStatus::kKernelFile, 0});
  if (geteuid() != 0) cases.push_back({dir.File("unreadable.bin"), 10, FileStatus::kCannotOpen, 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const FileBytes file = ReadRegularFile(c.path, c.limit);
    EXPECT_EQ(file.status.kind, c.kind) << file.status.Message();
    EXPECT_EQ(file.bytes.size(), c.size);
  }
  // A file in memory, named through /proc as standard input is: the file is judged, not its name.
  const int fd = memfd_create("zarn-test", MFD_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "0123456789", 10), 10);
  const FileBytes memory = ReadRegularFile("/proc/self/fd/" + std::to_string(fd), 10);
  close(fd);
  ASSERT_TRUE(memory.status) << memory.status.Message();
  EXPECT_EQ(memory.bytes.size(), 10u);
}
#endif

TEST(FileStatus, SaysWhyInAFewWords) {
  struct Case {
    FileStatus status;
    const char* message;
  } cases[] = {
      {{FileStatus::kTooLarge, 0, std::uint64_t{1} << 30}, "too large (over 1 GiB)"},
      {{FileStatus::kTooLarge, 0, 64 << 20}, "too large (over 64 MiB)"},
      {{FileStatus::kTooLarge, 0, 257}, "too large (over 257 bytes)"},
      {{FileStatus::kWrongSize, 0, 256}, "wrong size (not 256 bytes)"},
      {{FileStatus::kNotRegular}, "not a regular file"},
      {{FileStatus::kKernelFile}, "a file of the kernel's own, not a stored file"},
#ifndef _WIN32  // Windows: FileIoWindowsTest.cpp
      {{FileStatus::kCannotOpen, EACCES}, "Permission denied"},
      {{FileStatus::kMissing, ENOENT}, "No such file or directory"},
      {{FileStatus::kWriteFailed, ENOSPC}, "No space left on device"},
#endif
      {{FileStatus::kMissing}, "No such file or directory"},
      {{FileStatus::kReadFailed}, "cannot be read"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.status.Message(), c.message);
  // The cap a read passed is the one it was given.
  TempDir dir;
  WriteFile(dir.File("ten.bin"), Bytes(10, 7));
  EXPECT_EQ(ReadRegularFile(dir.File("ten.bin"), 9).status.Message(), "too large (over 9 bytes)");
}

// The cap counts every byte read from the file, over all reads.
TEST(RegularFile, TheCapCoversAllReads) {
  TempDir dir;
  WriteFile(dir.File("f.bin"), Bytes(100, 1));
  RegularFile file(dir.File("f.bin"), 100);
  ASSERT_TRUE(file.status());
  EXPECT_EQ(file.ReportedSize(), 100u);
  std::uint8_t head[60];
  std::size_t got = 0;
  ASSERT_TRUE(file.Read(head, sizeof head, got));
  EXPECT_EQ(got, 60u);
  std::vector<std::uint8_t> rest;
  ASSERT_TRUE(file.ReadRest(rest));
  EXPECT_EQ(rest.size(), 40u);

  // The file grows between the size check and the read.
  RegularFile growing(dir.File("f.bin"), 100);
  ASSERT_TRUE(growing.status());
  WriteFile(dir.File("f.bin"), Bytes(101, 2));
  rest.clear();
  EXPECT_EQ(growing.ReadRest(rest).kind, FileStatus::kTooLarge);
  EXPECT_LE(rest.size(), 101u);
}

}  // namespace
}  // namespace zarn
