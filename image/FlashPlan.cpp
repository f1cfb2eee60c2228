// SPDX-License-Identifier: MIT
#include "image/FlashPlan.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "image/Hex.h"

namespace zarn {

std::uint64_t FlashPlan::Bytes() const {
  std::uint64_t total = 0;
  for (const FlashRange& r : ranges) total += r.end - r.begin;
  return total;
}

std::optional<std::string> WhyNotEraseBlock(std::uint64_t eraseBlock) {
  // Chips erase in powers of two from 256-byte pages up; a block beyond 256 MiB is a typing slip.
  constexpr std::uint64_t kSmallest = 256, kLargest = std::uint64_t{256} << 20;
  if (eraseBlock < kSmallest || eraseBlock > kLargest || (eraseBlock & (eraseBlock - 1)) != 0)
    return "an erase block is a power of two from 256 bytes to 256 MiB, not " +
           std::to_string(eraseBlock);
  return std::nullopt;
}

FlashPlanOutcome PlanFlashWrite(std::span<const std::uint8_t> original,
                                std::span<const std::uint8_t> changed, std::uint64_t eraseBlock) {
  if (auto why = WhyNotEraseBlock(eraseBlock)) return {std::nullopt, *why};
  if (original.size() != changed.size())
    return {std::nullopt, "the images differ in size (" + std::to_string(original.size()) +
                              " and " + std::to_string(changed.size()) +
                              " bytes); a plan writes one chip's image over the same chip's"};
  FlashPlan plan;
  plan.chipSize = original.size();
  plan.eraseBlock = eraseBlock;
  // The last block is cut at the image's end when the image is no whole number of blocks.
  for (std::uint64_t at = 0; at < plan.chipSize; at += eraseBlock) {
    const std::uint64_t end = std::min(plan.chipSize, at + eraseBlock);
    const auto n = static_cast<std::size_t>(end - at);
    if (std::memcmp(original.data() + at, changed.data() + at, n) == 0) continue;
    if (!plan.ranges.empty() && plan.ranges.back().end == at)
      plan.ranges.back().end = end;
    else
      plan.ranges.push_back({at, end});
  }
  return {std::move(plan), {}};
}

std::vector<std::string> FlashRegionNames(const FlashPlan& plan) {
  // flashrom includes only the first region of a name, so each range has its own.
  std::vector<std::string> names;
  for (std::size_t k = 0; k < plan.ranges.size(); ++k)
    names.push_back(k == 0 ? std::string(kFlashRegion)
                           : std::string(kFlashRegion) + "_" + std::to_string(k + 1));
  return names;
}

std::string FlashLayout(const FlashPlan& plan) {
  const std::vector<std::string> names = FlashRegionNames(plan);
  std::string out;
  for (std::size_t k = 0; k < plan.ranges.size(); ++k) {
    char line[64];
    std::snprintf(line, sizeof line, "%08llx:%08llx ",
                  static_cast<unsigned long long>(plan.ranges[k].begin),
                  static_cast<unsigned long long>(plan.ranges[k].end - 1));
    out += line + names[k] + "\n";
  }
  return out;
}

std::string ShellWord(const std::string& word) {
#ifdef _WIN32
  // The command prompt: a path's backslashes and drive colon stand as they are.
  constexpr const char* kSafe = "_-./:=,+@\\";
#else
  constexpr const char* kSafe = "_-./:=,+@%";
#endif
  const bool safe = !word.empty() && std::all_of(word.begin(), word.end(), [&](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::strchr(kSafe, c) != nullptr;
  });
  if (safe) return word;
#ifdef _WIN32
  // In double quotes, which no Windows name holds.
  return "\"" + word + "\"";
#else
  std::string out = "'";
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
#endif
}

std::string FlashCommand(const FlashPlan& plan, const std::string& original,
                         const std::string& layout, const std::string& changed,
                         const std::string& programmer) {
  std::string out = "flashrom -p " + programmer + " --flash-contents " + ShellWord(original) +
                    " -l " + ShellWord(layout);
  for (const std::string& name : FlashRegionNames(plan)) out += " -i " + name;
  return out + " -N -w " + ShellWord(changed);
}

namespace {

std::string SizeText(std::uint64_t bytes) {
  if (bytes % (std::uint64_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

std::string FlashPlanSummary(const FlashPlan& plan) {
  if (plan.Empty()) return "nothing to write: the images are the same";
  const std::size_t n = plan.ranges.size();
  return "writes " + std::to_string(plan.Bytes()) + " of " + std::to_string(plan.chipSize) +
         " bytes (" + std::to_string(n) + (n == 1 ? " range" : " ranges") + " of " +
         SizeText(plan.eraseBlock) + " erase blocks)";
}

std::string FlashPlanReport(const FlashPlan& plan, const std::string& original,
                            const std::string& layout, const std::string& changed,
                            const std::string& layoutShown) {
  if (plan.Empty()) return FlashPlanSummary(plan) + "\n";
  std::string lines;
  const std::vector<std::string> names = FlashRegionNames(plan);
  for (std::size_t k = 0; k < plan.ranges.size(); ++k)
    lines += names[k] + ": " + Hex(plan.ranges[k].begin, 8) + " to " +
             Hex(plan.ranges[k].end - 1, 8) + " (" +
             std::to_string(plan.ranges[k].end - plan.ranges[k].begin) + " bytes)\n";
  lines += FlashPlanSummary(plan) + "\n";
  if (!layoutShown.empty()) lines += "layout written to " + layoutShown + "\n";
  return lines + "write them with:\n  " + FlashCommand(plan, original, layout, changed) + "\n";
}

}  // namespace zarn
