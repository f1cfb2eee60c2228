// A write plan for a flash chip: the erase blocks in which two images of one chip differ,
// adjacent ones merged, as a flashrom layout file and the flashrom command that writes only
// them. The program never runs flashrom; it tells the user what to run.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zarn {

// The erase block most SPI chips of firmware images erase at their finest.
inline constexpr std::uint64_t kDefaultEraseBlock = 4096;
// The region name flashrom's -i takes for the first range; the next are "zarn_changed_2" ...
inline constexpr char kFlashRegion[] = "zarn_changed";

// Bytes [begin, end) of the chip, begin on an erase block's start.
struct FlashRange {
  std::uint64_t begin = 0, end = 0;
  bool operator==(const FlashRange&) const = default;
};

struct FlashPlan {
  std::uint64_t chipSize = 0;      // the size of both images
  std::uint64_t eraseBlock = 0;    // bytes
  std::vector<FlashRange> ranges;  // in order, none touching the next
  // The bytes the plan erases and writes.
  std::uint64_t Bytes() const;
  bool Empty() const { return ranges.empty(); }
};

struct FlashPlanOutcome {
  std::optional<FlashPlan> plan;
  std::string why;  // when there is no plan: "the images differ in size (A and B bytes)" ...
};

// Why an erase block size cannot be planned with (not a power of two, below 256 bytes or above
// 256 MiB), or nothing.
std::optional<std::string> WhyNotEraseBlock(std::uint64_t eraseBlock);

// Compares the images block by block. Images of different sizes are refused: a chip is written
// whole or in regions of one image, never an image of another size.
FlashPlanOutcome PlanFlashWrite(std::span<const std::uint8_t> original,
                                std::span<const std::uint8_t> changed,
                                std::uint64_t eraseBlock = kDefaultEraseBlock);

// The region names of the plan's ranges, in order.
std::vector<std::string> FlashRegionNames(const FlashPlan& plan);
// The layout file: a line "00000000:00000fff zarn_changed" a range (flashrom's layout format:
// first and last byte in hex, then the region's name).
std::string FlashLayout(const FlashPlan& plan);
// The command that writes the plan's regions of changed over a chip that holds original:
// flashrom -p PROGRAMMER --flash-contents ORIGINAL -l LAYOUT -i zarn_changed -N -w NEW
// Paths are quoted for the system's shell where they need it (ShellWord).
std::string FlashCommand(const FlashPlan& plan, const std::string& original,
                         const std::string& layout, const std::string& changed,
                         const std::string& programmer = "PROGRAMMER");
// "writes 4096 of 16777216 bytes (1 range of 4 KiB erase blocks)", or for an empty plan
// "nothing to write: the images are the same".
std::string FlashPlanSummary(const FlashPlan& plan);
// What a plan tells a person, one line each: every range ("zarn_changed: 0x00020000 to
// 0x00020FFF (4096 bytes)"), FlashPlanSummary, where the layout was written (when layoutShown is
// not empty) and the command that writes it; for an empty plan the summary alone.
std::string FlashPlanReport(const FlashPlan& plan, const std::string& original,
                            const std::string& layout, const std::string& changed,
                            const std::string& layoutShown);
// A word as the system's shell reads it: as it stands when it holds only safe characters, else
// quoted: in single quotes for a POSIX shell, in double quotes for the Windows command prompt
// (where a path's backslashes and drive colon are safe).
std::string ShellWord(const std::string& word);

}  // namespace zarn
