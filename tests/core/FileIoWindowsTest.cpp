// The file layer on Windows: device names and pipes are never opened, names are Unicode and may
// be long, and a save replaces the target whole or leaves it as it was, with the system's reason.
// SPDX-License-Identifier: MIT
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Builders.h"
#include "TempDir.h"
#include "image/FileIo.h"
#include "image/PathText.h"
#include "image/WidePath.h"

namespace zarn {
namespace {

using test::Bytes;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

std::string Utf8(const TempDir& dir, std::string_view name) {
  return TextFromPath(dir.path()) + "\\" + std::string(name);
}

// The names in a folder that a save may have left behind (listed with the wide calls, which
// take long paths).
std::vector<std::string> Leftovers(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  const HANDLE list = ::FindFirstFileW(SystemPath(TextFromPath(folder) + "\\*").c_str(), &found);
  if (list == INVALID_HANDLE_VALUE) {
    ADD_FAILURE() << "cannot list " << TextFromPath(folder);
    return names;
  }
  do {
    const std::string name = Narrow(found.cFileName);
    if (name.starts_with(".zarn-")) names.push_back(name);
  } while (::FindNextFileW(list, &found));
  ::FindClose(list);
  return names;
}

// The system's words for an error: Windows's own, or wine's shorter ones.
::testing::Matcher<std::string> SaysSystemText(int error) {
  switch (error) {
    case ERROR_ACCESS_DENIED:
      return ::testing::AnyOf("Access is denied", "Access denied");
    case ERROR_SHARING_VIOLATION:
      return ::testing::AnyOf(
          "The process cannot access the file because it is being used by another process",
          "Sharing violation");
  }
  return ::testing::Not(::testing::IsEmpty());
}

TEST(WindowsFiles, DeviceNamesAndPipesAreRefusedAndLookAlikesAreRead) {
  TempDir dir;
  WriteFile(dir.File("ten.bin"), Bytes(10, 7));
  for (const char* name : {"CONFIG.bin", "nul_x.bin", "COM10.bin", "xcon", "LPT.txt"})
    WriteFile(dir.File(name), Bytes(3, 1));
  struct Case {
    std::string path;
    FileStatus::Kind kind;
  } cases[] = {
      {dir.File("ten.bin"), FileStatus::kOk},
      {dir.File("missing.bin"), FileStatus::kMissing},
      {dir.File("none\\ten.bin"), FileStatus::kMissing},
      {TextFromPath(dir.path()), FileStatus::kNotRegular},
      // The reserved names are the device in every folder, with any extension, in any case,
      // with trailing spaces before the extension.
      {"NUL", FileStatus::kNotRegular},
      {"con", FileStatus::kNotRegular},
      {dir.File("nul.txt"), FileStatus::kNotRegular},
      {dir.File("Aux .bin"), FileStatus::kNotRegular},
      {dir.File("com1"), FileStatus::kNotRegular},
      {dir.File("LPT9.tar.gz"), FileStatus::kNotRegular},
      {dir.File("LPT0.txt"), FileStatus::kNotRegular},
      {Utf8(dir, "com\xC2\xB9.bin"), FileStatus::kNotRegular},
      {dir.File("conin$"), FileStatus::kNotRegular},
      // A colon after the name, the last one of a path too (the whole table: DeviceNamesTest).
      {"COM1:", FileStatus::kNotRegular},
      {dir.File("CON:"), FileStatus::kNotRegular},
      {"\\\\?\\COM1", FileStatus::kNotRegular},
      {"C:/folder/prn.dat", FileStatus::kNotRegular},
      {"\\\\.\\PhysicalDrive0", FileStatus::kNotRegular},
      {"//./PhysicalDrive0", FileStatus::kNotRegular},
      {"\\\\.\\pipe\\zarn-test", FileStatus::kNotRegular},
      // Only the stem before the first dot is the device's name.
      {dir.File("CONFIG.bin"), FileStatus::kOk},
      {dir.File("nul_x.bin"), FileStatus::kOk},
      {dir.File("COM10.bin"), FileStatus::kOk},
      {dir.File("xcon"), FileStatus::kOk},
      {dir.File("LPT.txt"), FileStatus::kOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const FileBytes file = ReadRegularFile(c.path, 100);
    EXPECT_EQ(file.status.kind, c.kind) << file.status.Message();
    if (c.kind != FileStatus::kOk) {
      EXPECT_TRUE(file.bytes.empty());
    }
  }
  EXPECT_EQ(ReadRegularFile(dir.File("ten.bin"), 9).status.kind, FileStatus::kTooLarge);
  // A save to a device name writes nothing anywhere.
  for (const std::string& path :
       {std::string("NUL"), dir.File("con.bin"), dir.File("COM2"), dir.File("nul:")}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(WriteFileAtomically(path, {Bytes(4, 9)}).kind, FileStatus::kNotRegular);
  }
  EXPECT_TRUE(Leftovers(dir.path()).empty());
}

TEST(WindowsFiles, UnicodeAndLongPathsAreReadAndSaved) {
  TempDir dir;
  // Accents, and characters no ANSI code page holds.
  const std::string unicode =
      Utf8(dir, "Réglages \xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x94\xA7.bin");
  // Past the 260 characters of a plain path, in folders of 100 characters each.
  std::filesystem::path deep = dir.path();
  for (int i = 0; i < 4; ++i) deep /= std::string(100, static_cast<char>('a' + i));
  std::filesystem::create_directories(deep);
  const std::string longPath = TextFromPath(deep) + "\\image.bin";
  ASSERT_GT(longPath.size(), 400u);
  for (const std::string& path : {unicode, longPath}) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(WriteFileAtomically(path, {Bytes(5, 1)}));
    ASSERT_TRUE(WriteFileAtomically(path, {Bytes(6, 2)}));
    const FileBytes read = ReadRegularFile(path, 100);
    ASSERT_TRUE(read.status) << read.status.Message();
    EXPECT_EQ(read.bytes, Bytes(6, 2));
    EXPECT_TRUE(std::filesystem::exists(PathFromText(path)));
  }
  EXPECT_TRUE(Leftovers(dir.path()).empty());
  EXPECT_TRUE(Leftovers(deep).empty());
}

TEST(WindowsFiles, ASaveReplacesTheTargetWholeAndKeepsItsAttributes) {
  TempDir dir;
  const std::string target = dir.File("image.bin");
  WriteFile(target, Bytes(1000, 1));
  const std::wstring wide = Widen(target);
  ASSERT_TRUE(::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  ASSERT_TRUE(::GetFileAttributesW(wide.c_str()) & FILE_ATTRIBUTE_HIDDEN);
  const Bytes head(3, 0xAA), tail(2, 0xBB);
  ASSERT_TRUE(WriteFileAtomically(target, {head, tail}));
  EXPECT_EQ(ReadFile(target), (Bytes{0xAA, 0xAA, 0xAA, 0xBB, 0xBB}));
  EXPECT_TRUE(::GetFileAttributesW(wide.c_str()) & FILE_ATTRIBUTE_HIDDEN);
  // A new file in the folder.
  ASSERT_TRUE(WriteFileAtomically(dir.File("new.bin"), {head}));
  EXPECT_EQ(ReadFile(dir.File("new.bin")), head);
  EXPECT_TRUE(Leftovers(dir.path()).empty());
}

TEST(WindowsFiles, ATargetThatCannotBeReplacedIsLeftAsItWasWithTheReason) {
  TempDir dir;
  const Bytes old(64, 0x11);
  struct Case {
    const char* what;
    FileStatus::Kind kind;
    int error;
  } cases[] = {
      {"read-only", FileStatus::kWriteFailed, ERROR_ACCESS_DENIED},
      {"held open without sharing", FileStatus::kWriteFailed, ERROR_SHARING_VIOLATION},
      {"a folder", FileStatus::kNotRegular, 0},
      {"in a missing folder", FileStatus::kWriteFailed, ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string what = c.what;
    std::string target = dir.File("target.bin");
    HANDLE held = INVALID_HANDLE_VALUE;
    if (what == "a folder") {
      std::filesystem::create_directory(dir.path() / "folder.bin");
      target = dir.File("folder.bin");
    } else if (what == "in a missing folder") {
      target = dir.File("missing\\target.bin");
    } else {
      WriteFile(target, old);
      if (what == "read-only")
        ASSERT_TRUE(::SetFileAttributesW(Widen(target).c_str(), FILE_ATTRIBUTE_READONLY));
      else
        held = ::CreateFileW(Widen(target).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    const FileStatus saved = WriteFileAtomically(target, {Bytes(8, 0x22)});
    EXPECT_EQ(saved.kind, c.kind);
    EXPECT_EQ(saved.error, c.error);
    if (c.error != 0) {
      EXPECT_THAT(saved.Message(), SaysSystemText(c.error));
      EXPECT_FALSE(saved.Message().ends_with("."));
    }
    if (held != INVALID_HANDLE_VALUE) ::CloseHandle(held);
    if (what == "read-only" || what == "held open without sharing") {
      EXPECT_EQ(ReadFile(target), old);
      // Once the other program lets go, or the mark is taken off, the save goes through.
      ::SetFileAttributesW(Widen(target).c_str(), FILE_ATTRIBUTE_NORMAL);
      ASSERT_TRUE(WriteFileAtomically(target, {Bytes(8, 0x22)}));
      EXPECT_EQ(ReadFile(target), Bytes(8, 0x22));
      std::filesystem::remove(target);
    }
    EXPECT_TRUE(Leftovers(dir.path()).empty());
  }
}

}  // namespace
}  // namespace zarn
