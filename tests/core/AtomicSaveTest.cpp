// A save either replaces the target completely or leaves it byte-for-byte as it was.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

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

// Lowers the file-size limit for the lifetime of the object, so that a write past it fails
// with EFBIG (even for root) instead of raising SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    oldHandler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit saved_;
  sighandler_t oldHandler_;
};

class AtomicSave : public ::testing::Test {
 protected:
  void SetUp() override {
    image_ = test::MakeImage(0x8000, 0x100, 0xBEEF);
    WriteFile(dir_.File("image.bin"), image_);
    ASSERT_TRUE(buffer_.ReadImage(dir_.File("image.bin")));
    ASSERT_TRUE(buffer_.FindSetupBlock());
    buffer_.Data()[0x180] ^= 0xFF;  // an edit, so a save would change the file
    original_ = Bytes(100, 0x5C);
    WriteFile(dir_.File("target.bin"), original_);
  }

  TempDir dir_;
  Bytes image_;
  Bytes original_;
  ImageBuffer buffer_;
};

TEST_F(AtomicSave, AFailedWriteLeavesTheTargetUntouchedAndNoTemporaryFile) {
  const std::size_t before = EntriesIn(dir_.path());
  {
    FileSizeLimit limit(4096);  // the image is 32 KiB: the write fails part way
    EXPECT_FALSE(buffer_.SaveBios(dir_.File("target.bin")));
  }
  EXPECT_EQ(ReadFile(dir_.File("target.bin")), original_);
  EXPECT_EQ(EntriesIn(dir_.path()), before);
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

TEST(WriteFileAtomically, JoinsItsParts) {
  TempDir dir;
  const Bytes a = {1, 2, 3}, b = {}, c = {4};
  ASSERT_TRUE(WriteFileAtomically(dir.File("x"), {a, b, c}));
  EXPECT_EQ(ReadFile(dir.File("x")), (Bytes{1, 2, 3, 4}));
}

}  // namespace
}  // namespace zarn
