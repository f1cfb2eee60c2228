// How many bytes the program reads at most from each kind of file it is given, and the largest
// files it makes. Every read names its cap here, counted while reading, so that no file (a
// device, a file that never ends) can make the program hold more than this.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace zarn {

// An image file: its first 4 MiB are edited and the rest is kept to be written back unchanged.
// A file larger than this is no firmware image, and holding it could exhaust the memory.
inline constexpr std::uint64_t kMaxImageFile = std::uint64_t{1} << 30;  // 1 GiB
// A settings file, a settings description and a settings profile: far more than any board
// needs.
inline constexpr std::uint64_t kMaxSettingsFile = std::uint64_t{64} << 20;  // 64 MiB
inline constexpr std::uint64_t kMaxDescriptionFile = kMaxSettingsFile;
inline constexpr std::uint64_t kMaxProfileFile = kMaxSettingsFile;
// An EEPROM file holds exactly 256 bytes: one byte more is enough to tell one of another size.
inline constexpr std::uint64_t kMaxEepromFileRead = 257;
// The largest image the settings tool's image command makes.
inline constexpr std::uint64_t kMaxMadeImage = std::uint64_t{64} << 20;  // 64 MiB

}  // namespace zarn
