// The bytes one edit changed in an image, before and after, so that the edit can be taken back
// and made again exactly. The window's undo steps are such patches; nothing here knows of
// settings or controls.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "image/ImageBuffer.h"

namespace zarn {

class BytePatch {
 public:
  // One stretch of changed bytes: before and after have the same length.
  struct Run {
    std::uint32_t offset = 0;
    std::vector<std::uint8_t> before, after;
  };

  // Runs edit and records what it changed inside [offset, offset + length) of the buffer, a
  // range the caller knows holds every byte edit may write (a field's place, say). A range
  // that does not lie inside the buffer records nothing, and edit still runs.
  static BytePatch Record(ImageBuffer& image, std::uint32_t offset, std::uint32_t length,
                          const std::function<void(ImageBuffer&)>& edit);
  // The same for an edit that may write anywhere in the buffer: the whole buffer is compared.
  static BytePatch RecordAnywhere(ImageBuffer& image,
                                  const std::function<void(ImageBuffer&)>& edit);

  // The patch from before (the bytes from offset on as they were) to the same number of bytes
  // at after (as they are now).
  static BytePatch Between(std::uint32_t offset, std::span<const std::uint8_t> before,
                           const std::uint8_t* after);

  // Adds the stretches where before (the bytes from offset on) and after differ, for a range
  // past every run the patch holds so far: ranges are added in ascending order, apart.
  void Add(std::uint32_t offset, std::span<const std::uint8_t> before, const std::uint8_t* after);

  // Whether the edit changed no byte.
  bool Empty() const { return runs_.empty(); }
  const std::vector<Run>& Runs() const { return runs_; }
  // Whether a changed byte lies in [offset, offset + length).
  bool Touches(std::uint64_t offset, std::uint64_t length) const;

  // Puts the bytes back as they were before the edit, or as the edit left them.
  void Undo(ImageBuffer& image) const;
  void Redo(ImageBuffer& image) const;

 private:
  // Adds the stretches where before and after differ, from image offset base on.
  void AddDifferences(std::uint32_t base, const std::uint8_t* before, const std::uint8_t* after,
                      std::size_t length);

  std::vector<Run> runs_;  // in ascending order, apart
};

}  // namespace zarn
