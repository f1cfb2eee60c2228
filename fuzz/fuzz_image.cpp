// Arbitrary bytes as an image file: read, scan for the setup block, save, and check the saved
// bytes.
//
// Input: when the first byte has its high bit set, the three first bytes give a count of zeros
// put before the rest (b1 | b2 << 8) * 64 + (b0 & 0x7F) * 16, so that small inputs also reach
// blocks near the scan limit and files past 4 MiB.
//
// Each run costs about what the product's own work on the file costs: the zeros are a hole in
// an in-memory file, not bytes the harness writes, and the save hands its bytes over in memory
// (the writer's disk path is tested on its own), where they are compared in place.
// SPDX-License-Identifier: MIT
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "image/ImageBuffer.h"
#include "image/SaveSink.h"

namespace {

using Part = std::span<const std::uint8_t>;

// The input as a file: lead zeros (a hole), then the bytes.
struct Input {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t lead;
  std::size_t FileSize() const { return lead + size; }
};

// One in-memory file that ReadImage opens by path, rewritten for every run.
const std::string& WriteInputFile(const Input& in) {
  static const int fd = memfd_create("zarn-fuzz-image", 0);
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);
  if (fd < 0 || ftruncate(fd, 0) != 0) std::abort();
  std::size_t done = 0;
  while (done < in.size) {
    const ssize_t n =
        pwrite(fd, in.data + done, in.size - done, static_cast<off_t>(in.lead + done));
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
  if (ftruncate(fd, static_cast<off_t>(in.FileSize())) != 0) std::abort();
  return path;
}

// Whether bytes [from, to) of the saved file, which lie in the stretch [partAt, partAt +
// part.size()), equal the input file's.
bool SameAsInput(const Input& in, Part part, std::size_t partAt, std::size_t from, std::size_t to) {
  static const std::vector<std::uint8_t> zeros(1 << 16, 0);
  while (from < to) {
    const std::uint8_t* saved = part.data() + (from - partAt);
    if (from < in.lead) {
      const std::size_t n = std::min({to, in.lead, from + zeros.size()}) - from;
      if (std::memcmp(saved, zeros.data(), n) != 0) return false;
      from += n;
    } else {
      if (std::memcmp(saved, in.data + (from - in.lead), to - from) != 0) return false;
      from = to;
    }
  }
  return true;
}

// What the last save wrote.
struct Saved {
  bool called = false;
  std::vector<Part> parts;
};

zarn::FileStatus Keep(const std::string&, std::span<const Part> parts, void* context) {
  auto* saved = static_cast<Saved*>(context);
  saved->called = true;
  saved->parts.assign(parts.begin(), parts.end());
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static zarn::ImageBuffer* image = new zarn::ImageBuffer();
  static Saved* saved = [] {
    auto* s = new Saved();
    zarn::SetSaveSink(Keep, s);
    return s;
  }();
  Input in{data, size, 0};
  if (size >= 3) {
    if (data[0] & 0x80) in.lead = (data[1] | data[2] << 8) * 64u + (data[0] & 0x7Fu) * 16u;
    in.data += 3;
    in.size -= 3;
  }
  const std::string& path = WriteInputFile(in);

  if (!image->ReadImage(path)) std::abort();
  if (image->ImageSize() != std::min<std::size_t>(in.FileSize(), zarn::kImageBufferSize))
    std::abort();
  const bool found = image->FindSetupBlock();
  const std::int32_t offset = image->SetupBlockOffset();
  const std::uint32_t id = image->BlockId();
  if (found != (offset >= 0)) std::abort();
  if (found && (offset % 16 != 0 || offset >= std::int32_t{zarn::kSetupScanLimit})) std::abort();

  // A save writes the file back at its full length, changing at most the checksum byte.
  *saved = Saved();
  if (!image->SaveBios("saved.bin") || !saved->called) std::abort();
  std::size_t total = 0;
  for (Part p : saved->parts) total += p.size();
  if (total != in.FileSize()) std::abort();
  const std::size_t checksum =
      found ? static_cast<std::size_t>(offset) + zarn::kSetupChecksumOffset : total;
  std::size_t at = 0;
  for (Part p : saved->parts) {
    const std::size_t end = at + p.size();
    if (checksum >= at && checksum < end) {
      if (!SameAsInput(in, p, at, at, checksum) || !SameAsInput(in, p, at, checksum + 1, end))
        std::abort();
    } else if (!SameAsInput(in, p, at, at, end)) {
      std::abort();
    }
    at = end;
  }
  // A block that was taken passes its checksum test again in the saved bytes, and no later
  // block is found first. (A block whose length is below 17 gets a zero checksum byte, which
  // may make an earlier candidate pass.)
  if (found) {
    const zarn::ByteView head(saved->parts.front().data(), saved->parts.front().size());
    const auto again = zarn::LocateSetupBlock(head);
    const auto same = zarn::CheckSetupBlockAt(head, static_cast<std::uint32_t>(offset));
    if (!again || again->offset > static_cast<std::uint32_t>(offset) || !same ||
        same->blockId != id)
      std::abort();
  }
  return 0;
}
