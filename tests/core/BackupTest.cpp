// The first save over an image file keeps the original beside it: NAME.orig, the file as first
// read, written once before the image is replaced and never replaced itself.
// SPDX-License-Identifier: MIT
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Builders.h"
#include "TempDir.h"
#include "document/Document.h"

namespace zarn {
namespace {

using test::Bytes;
namespace fs = std::filesystem;

constexpr std::uint32_t kBlockAt = 0x200;
constexpr std::uint32_t kBlockId = 0x5eed0042;

class Backup : public testing::Test {
 protected:
  // An image of size bytes (past 4 MiB, the tail is kept aside by the read) and its settings:
  // one text field.
  void Load(std::size_t size = 0x1000) {
    test::SettingsBuilder b;
    b.Page("Main").LabelledText("Owner", b.Field(0x40, 16));
    test::WriteFile(dir_.File(SettingsFileName(kBlockId)), b.Build());
    original_ = test::MakeImage(size, kBlockAt, kBlockId, 0x100);
    test::FixChecksum(original_, kBlockAt);
    // Bytes past the buffer that tell the tail apart.
    for (std::size_t at = 0x400000; at < size; at += 0x1001) original_[at] = 0xA5;
    test::WriteFile(image_, original_);
    ASSERT_TRUE(doc_.Open(image_, {{dir_.path().string(), SettingsFolderKind::kGiven}}));
  }
  void Edit(const char* owner) { ASSERT_TRUE(doc_.StoreText(Owner(), owner, "Owner")); }
  std::size_t Owner() const {
    for (std::size_t k = 0; k < doc_.Plan().controls.size(); ++k)
      if (doc_.Plan().controls[k].kind != ControlKind::kLabel) return k;
    return 0;
  }

  test::TempDir dir_;
  std::string image_ = dir_.File("board.bin");
  std::string backup_ = image_ + ".orig";
  Bytes original_;
  Document doc_;
};

TEST_F(Backup, FirstSaveKeepsTheFileAsReadAndLaterSavesLeaveIt) {
  for (std::size_t size : {std::size_t{0x1000}, std::size_t{0x400000 + 0x3000}}) {
    SCOPED_TRACE(size);
    fs::remove(backup_);
    Load(size);
    Edit("first");
    ASSERT_TRUE(doc_.Save());
    EXPECT_EQ(doc_.LastBackup().kind, BackupNote::kWritten);
    EXPECT_EQ(doc_.LastBackup().path, backup_);
    EXPECT_EQ(test::ReadFile(backup_), original_);
    EXPECT_NE(test::ReadFile(image_), original_);
    Edit("second");
    ASSERT_TRUE(doc_.Save());
    EXPECT_EQ(doc_.LastBackup().kind, BackupNote::kNone);
    EXPECT_EQ(test::ReadFile(backup_), original_);
  }
}

TEST_F(Backup, AnExistingBackupIsLeftAloneAndSaid) {
  Load();
  const Bytes older = {'o', 'l', 'd'};
  test::WriteFile(backup_, older);
  Edit("changed");
  ASSERT_TRUE(doc_.Save());
  EXPECT_EQ(doc_.LastBackup().kind, BackupNote::kKeptExisting);
  EXPECT_EQ(doc_.LastBackup().path, backup_);
  EXPECT_EQ(test::ReadFile(backup_), older);
}

TEST_F(Backup, ABackupThatCannotBeWrittenSavesNothing) {
  Load();
  // Something that is no file at the backup's name refuses the write, for root too.
  fs::create_directory(backup_);
  Edit("changed");
  const Outcome saved = doc_.Save();
  EXPECT_EQ(saved.refusal, Refusal::kNoBackup);
  EXPECT_NE(saved.why.find("board.bin.orig"), std::string::npos) << saved.why;
  EXPECT_NE(saved.why.find(saved.status.Message()), std::string::npos) << saved.why;
  EXPECT_EQ(test::ReadFile(image_), original_);
  EXPECT_TRUE(doc_.IsModified());
  // Once it can be written, the next save keeps it.
  fs::remove(backup_);
  ASSERT_TRUE(doc_.Save());
  EXPECT_EQ(test::ReadFile(backup_), original_);
}

#ifndef _WIN32
TEST_F(Backup, AReadOnlyFolderRefusesTheSaveWithTheBackupsReason) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into a read-only folder";
  Load();
  Edit("changed");
  ::chmod(dir_.path().c_str(), 0555);
  const Outcome saved = doc_.Save();
  ::chmod(dir_.path().c_str(), 0755);
  EXPECT_EQ(saved.refusal, Refusal::kNoBackup);
  EXPECT_NE(saved.why.find("Permission denied"), std::string::npos) << saved.why;
  EXPECT_FALSE(fs::exists(backup_));
  EXPECT_EQ(test::ReadFile(image_), original_);
}
#endif

TEST_F(Backup, NoneWhenToldNotOrWhenSavedElsewhereOrNoFileWasRead) {
  Load();
  Edit("changed");
  // Save As to another name leaves the original where it is: nothing to keep.
  ASSERT_TRUE(doc_.SaveAs(dir_.File("copy.bin")));
  EXPECT_FALSE(fs::exists(dir_.File("copy.bin.orig")));
  EXPECT_FALSE(fs::exists(backup_));
  doc_.KeepBackups(false);
  ASSERT_TRUE(doc_.Save());
  EXPECT_FALSE(fs::exists(backup_));
  EXPECT_EQ(doc_.LastBackup().kind, BackupNote::kNone);

  // A name with nothing behind it, after an image was read: the save creates the file from the
  // image in memory, and there is no original of it to keep.
  doc_.KeepBackups(true);
  Load();
  const std::string made = dir_.File("new.bin");
  ASSERT_EQ(doc_.ReadImage(made).kind, FileStatus::kMissing);
  ASSERT_TRUE(doc_.Save());
  EXPECT_FALSE(fs::exists(made + ".orig"));
  EXPECT_EQ(doc_.LastBackup().kind, BackupNote::kNone);
}

TEST_F(Backup, SaveAsOntoTheImageItselfKeepsIt) {
  Load();
  Edit("changed");
  ASSERT_TRUE(doc_.SaveAs(image_));
  EXPECT_EQ(test::ReadFile(backup_), original_);
}

}  // namespace
}  // namespace zarn
