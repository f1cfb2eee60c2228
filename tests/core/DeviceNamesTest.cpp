// The paths Windows opens as devices: the rule is text only, so its table runs on every system
// (and under wine, where the file layer's own test reads some of them through ReadRegularFile).
// SPDX-License-Identifier: MIT
#include "image/DeviceNames.h"

#include <gtest/gtest.h>

#include <string>

namespace zarn {
namespace {

TEST(NamesDevice, TheReservedNamesInEverySpellingWindowsTakesAndTheirLookAlikes) {
  const struct {
    const char* path;
    bool device;
  } cases[] = {
      // Every reserved name, alone, in any case.
      {"CON", true},
      {"prn", true},
      {"Aux", true},
      {"nUl", true},
      {"CONIN$", true},
      {"conout$", true},
      {"COM0", true},
      {"com1", true},
      {"COM9", true},
      {"LPT0", true},
      {"lpt5", true},
      {"LPT9", true},
      // The superscript digits, which Windows counts as digits there (UTF-8).
      {"COM\xC2\xB9", true},
      {"com\xC2\xB2", true},
      {"COM\xC2\xB3", true},
      {"LPT\xC2\xB9", true},
      {"lpt\xC2\xB2", true},
      {"LPT\xC2\xB3", true},
      // With a colon after them, as the old device syntax writes them, or a stream's name.
      {"COM1:", true},
      {"NUL:", true},
      {"lpt\xC2\xB9:", true},
      {"nul:stream", true},
      {"dir\\CON:", true},
      {"C:\\boards\\aux:", true},
      // With any extension, and with the spaces and dots Windows drops.
      {"nul.txt", true},
      {"NUL.tar.gz", true},
      {"Aux .bin", true},
      {"com1  .log", true},
      {"CON ", true},
      {"PRN.", true},
      {"nul. .", true},
      {"COM\xC2\xB9 .bin", true},
      {"CONOUT$.txt", true},
      // In any folder, by either slash, and after the drive of a drive-relative path.
      {"C:\\folder\\prn.dat", true},
      {"C:/folder/prn.dat", true},
      {"folder/sub\\LPT3.bin", true},
      {"\\\\server\\share\\con", true},
      {"C:nul", true},
      {"D:com2.txt", true},
      // Device paths reach a device whatever their last part is.
      {"\\\\.\\PhysicalDrive0", true},
      {"//./PhysicalDrive0", true},
      {"\\\\.\\pipe\\zarn-test", true},
      {"//?/pipe/zarn-test", true},
      {"\\\\?\\GLOBALROOT\\Device\\Null", true},
      {"\\\\?\\COM1", true},
      {"\\??\\COM1", true},
      {"\\\\?\\C:", true},  // the volume itself
      // The literal form names files on a drive, a share or a volume by their own names,
      // reserved ones too.
      {"\\\\?\\C:\\boards\\NUL", false},
      {"\\\\?\\c:\\boards\\com1.bin", false},
      {"\\??\\C:\\boards\\con", false},
      {"\\\\?\\UNC\\server\\share\\aux", false},
      {"\\\\?\\Volume{0b5e0a3c-0000-0000-0000-100000000000}\\board.bin", false},
      {"\\\\?\\Volume{0b5e0a3c-0000-0000-0000-100000000000}", true},
      // Look-alikes: only the whole name before the first dot counts.
      {"CONFIG.bin", false},
      {"nul_x.bin", false},
      {"xcon", false},
      {" con", false},
      {"COM10.bin", false},
      {"LPT", false},
      {"COM", false},
      {"COMA", false},
      {"LPT\xC2\xB4", false},  // an acute accent, no digit
      {"COM\xC2\xB9\xC2\xB9", false},
      {"COM\xB9", false},          // not UTF-8: Windows sees U+FFFD there
      {"COM\xE2\x81\xB4", false},  // superscript four, which Windows does not take
      {"CONIN", false},
      {"CONOUT$X", false},
      {"con.d\\board.bin", false},  // a folder called so is a folder
      {"nul\\", false},
      {"boards\\nul\\.", false},
      {"board.bin:nul", false},  // a stream of board.bin
      {"C:", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.path + "\"");
    EXPECT_EQ(NamesDevice(c.path), c.device);
  }
}

}  // namespace
}  // namespace zarn
