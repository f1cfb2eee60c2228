// Reading a file the user named: only regular files, never blocking, never past the cap.
#include "image/FileIo.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Builders.h"
#include "TempDir.h"

namespace zarn {
namespace {

using test::Bytes;
using test::TempDir;
using test::WriteFile;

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
      // Reports size 0 and holds 8 bytes for every page of the address space: the cap ends it.
      {"/proc/self/pagemap", 1 << 20, FileStatus::kTooLarge, 0},
      {"/proc/self/mem", 1 << 20, FileStatus::kReadFailed, 0},
  };
  if (geteuid() != 0) cases.push_back({dir.File("unreadable.bin"), 10, FileStatus::kCannotOpen, 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const FileBytes file = ReadRegularFile(c.path, c.limit);
    EXPECT_EQ(file.status.kind, c.kind) << file.status.Message();
    EXPECT_EQ(file.bytes.size(), c.size);
  }
  // Reports size 0 and ends: read whole.
  const FileBytes status = ReadRegularFile("/proc/self/status", 1 << 20);
  ASSERT_TRUE(status.status) << status.status.Message();
  EXPECT_EQ(std::string(status.bytes.begin(), status.bytes.begin() + 5), "Name:");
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
