// SPDX-License-Identifier: MIT
#include "image/BytePatch.h"

#include <algorithm>
#include <cstring>

namespace zarn {
namespace {

// Equal stretches shorter than this between two changed ones are kept in one run: a run costs
// more than a few bytes.
constexpr std::size_t kJoinGap = 16;

}  // namespace

// Walks both buffers once and turns each stretch of difference into a run. The scan only moves
// forward, so runs come out ascending and apart within one call. Across calls, the caller's order
// of ranges keeps runs_ that way.
void BytePatch::AddDifferences(std::uint32_t base, const std::uint8_t* before,
                               const std::uint8_t* after, std::size_t length) {
  std::size_t i = 0;
  while (i < length) {
    // Equal stretches are passed over a few kilobytes at a time.
    if (length - i >= 4096 && std::memcmp(before + i, after + i, 4096) == 0) {
      i += 4096;
      continue;
    }
    if (before[i] == after[i]) {
      ++i;
      continue;
    }
    // end stays one past the last changed byte, while equal counts the matching bytes since then.
    // With changes at 10 and 26, the 15 equal bytes between them are kept and one run covers both.
    // With changes at 10 and 27, the 16th equal byte stops the scan and the run ends at 11.
    std::size_t end = i + 1, equal = 0;
    for (std::size_t k = end; k < length && equal < kJoinGap; ++k) {
      if (before[k] == after[k]) {
        ++equal;
      } else {
        equal = 0;
        end = k + 1;
      }
    }
    Run run;
    run.offset = base + static_cast<std::uint32_t>(i);
    run.before.assign(before + i, before + end);
    run.after.assign(after + i, after + end);
    runs_.push_back(std::move(run));
    i = end;
  }
}

BytePatch BytePatch::Record(ImageBuffer& image, std::uint32_t offset, std::uint32_t length,
                            const std::function<void(ImageBuffer&)>& edit) {
  BytePatch patch;
  if (!image.View().Contains(offset, length)) {
    edit(image);
    return patch;
  }
  // This pointer is read again after edit returns, so edit must change bytes in place and never
  // make the buffer move or shrink its storage.
  const std::uint8_t* at = image.View().data() + offset;
  const std::vector<std::uint8_t> before(at, at + length);
  edit(image);
  patch.AddDifferences(offset, before.data(), at, length);
  return patch;
}

BytePatch BytePatch::RecordAnywhere(ImageBuffer& image,
                                    const std::function<void(ImageBuffer&)>& edit) {
  return Record(image, 0, static_cast<std::uint32_t>(image.View().size()), edit);
}

BytePatch BytePatch::Between(std::uint32_t offset, std::span<const std::uint8_t> before,
                             const std::uint8_t* after) {
  BytePatch patch;
  patch.AddDifferences(offset, before.data(), after, before.size());
  return patch;
}

void BytePatch::Add(std::uint32_t offset, std::span<const std::uint8_t> before,
                    const std::uint8_t* after) {
  AddDifferences(offset, before.data(), after, before.size());
}

bool BytePatch::Touches(std::uint64_t offset, std::uint64_t length) const {
  // Half-open ranges: a run of 4 bytes at 10 covers 10 to 13, so a query starting at 14 misses it.
  return std::any_of(runs_.begin(), runs_.end(), [&](const Run& r) {
    return r.offset < offset + length && offset < r.offset + std::uint64_t{r.after.size()};
  });
}

// Nothing is checked against the image's size here or in Redo: the image must be at least as large
// as when the patch was made.
void BytePatch::Undo(ImageBuffer& image) const {
  for (auto it = runs_.rbegin(); it != runs_.rend(); ++it)
    std::memcpy(image.Bytes().data() + (it->offset), it->before.data(), it->before.size());
}

void BytePatch::Redo(ImageBuffer& image) const {
  for (const Run& r : runs_)
    std::memcpy(image.Bytes().data() + (r.offset), r.after.data(), r.after.size());
}

}  // namespace zarn
