#include "image/ImageBuffer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "image/FileIo.h"
#include "image/TagScan.h"

namespace zarn {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Appends the offsets of [from, to) that lie on the 16-byte grid below the scan limit and hold
// the whole tag inside view. from is on the grid.
void CollectTagged(ByteView view, std::uint32_t from, std::uint32_t to,
                   std::vector<std::uint32_t>& out) {
  to = std::min(to, kSetupScanLimit);
  if (view.size() < 12) return;
  // One past the last slot whose 12 tag bytes fit inside the view.
  const auto end = static_cast<std::uint32_t>(std::min<std::uint64_t>(to, view.size() - 11));
  if (from >= end) return;
  const std::size_t first = out.size();
  FindWordOnGrid(view.data(), from, end, kSetupTagWords[0], out);
  std::size_t kept = first;
  for (std::size_t i = first; i < out.size(); ++i) {
    if (view.U32(std::uint64_t{out[i]} + 4) == kSetupTagWords[1] &&
        view.U32(std::uint64_t{out[i]} + 8) == kSetupTagWords[2])
      out[kept++] = out[i];
  }
  out.resize(kept);
}

constexpr off_t kMaxImageFileSize = off_t{1} << 30;  // 1 GiB

}  // namespace

std::optional<SetupBlockPlace> CheckSetupBlockAt(ByteView image, std::uint32_t offset) {
  if (image.size() > kImageBufferSize) image = *image.Sub(0, kImageBufferSize);
  // Header words past the end of the bytes read are zeros in the buffer.
  auto word = [&](std::uint64_t at) { return image.U32(at).value_or(0); };
  const std::uint32_t length = word(std::uint64_t{offset} + kSetupLengthOffset);
  const std::uint32_t id = word(std::uint64_t{offset} + kSetupBlockIdOffset);
  if (std::uint64_t{offset} + kSetupBlockIdOffset + 4 > kImageBufferSize) return std::nullopt;
  // A length that runs past the buffer cannot belong to a valid block.
  if (std::uint64_t{offset} + length > kImageBufferSize) return std::nullopt;
  // Zeros add nothing to the sum, so only the bytes read are summed.
  const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{offset} + length, image.size());
  std::uint8_t sum = 0;
  if (end > offset) {
    const ByteView covered = *image.Sub(offset, end - offset);
    for (std::size_t i = 0; i < covered.size(); ++i)
      sum = static_cast<std::uint8_t>(sum + covered.data()[i]);
  }
  if (sum != 0) return std::nullopt;
  return SetupBlockPlace{offset, length, id};
}

std::optional<SetupBlockPlace> LocateSetupBlock(ByteView image) {
  if (image.size() > kImageBufferSize) image = *image.Sub(0, kImageBufferSize);
  std::vector<std::uint32_t> candidates;
  CollectTagged(image, 0, kImageBufferSize, candidates);
  for (std::uint32_t offset : candidates)
    if (auto place = CheckSetupBlockAt(image, offset)) return place;
  return std::nullopt;
}

ImageBuffer::ImageBuffer() : buffer_(kImageBufferSize, 0), spare_(kImageBufferSize, 0) {}

bool ImageBuffer::ReadImage(const std::string& path) {
  // The path becomes the target of "Save BIOS" even when it cannot be opened.
  imagePath_ = path;
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  // Only a regular file has an end; a device or pipe could be read forever.
  struct stat st;
  if (::fstat(::fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // The bytes past 4 MiB are kept in memory to be written back; a file this large is no
  // firmware image, and holding it could exhaust the machine's memory.
  if (st.st_size > kMaxImageFileSize) return false;

  // Read into the spare buffer, so that a read error leaves the working copy intact. The tag
  // is looked for in each chunk while it is still in the cache: a second pass over 4 MiB
  // would cost more than half of the read itself.
  constexpr std::size_t kChunk = 64 * 1024;
  std::vector<std::uint32_t> candidates;
  std::size_t got = 0;
  while (got < kImageBufferSize) {
    const std::size_t n = std::fread(spare_.data() + got, 1, kChunk, file.get());
    if (n == 0) break;
    // Only candidates whose tag lies wholly inside the bytes read: the rest become zeros.
    CollectTagged(ByteView(spare_.data(), got + n), static_cast<std::uint32_t>(got),
                  static_cast<std::uint32_t>(got + n), candidates);
    got += n;
  }
  if (std::ferror(file.get())) return false;
  std::vector<std::uint8_t> tail;
  try {
    if (got == kImageBufferSize) {
      std::uint8_t chunk[65536];
      std::size_t n;
      while ((n = std::fread(chunk, 1, sizeof chunk, file.get())) > 0)
        tail.insert(tail.end(), chunk, chunk + n);
      if (std::ferror(file.get())) return false;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::memset(spare_.data() + got, 0, kImageBufferSize - got);
  buffer_.swap(spare_);
  tail_.swap(tail);
  candidates_.swap(candidates);
  candidatesFresh_ = true;
  imageSize_ = static_cast<std::uint32_t>(got);
  setupOffset_ = -1;
  return true;
}

bool ImageBuffer::FindSetupBlock() {
  setupOffset_ = -1;
  if (!candidatesFresh_) {
    candidates_.clear();
    CollectTagged(View(), 0, kImageBufferSize, candidates_);
    candidatesFresh_ = true;
  }
  for (std::uint32_t offset : candidates_) {
    if (CheckSetupBlock(offset)) {
      setupOffset_ = static_cast<std::int32_t>(offset);
      return true;
    }
  }
  return false;
}

bool ImageBuffer::CheckSetupBlock(std::uint32_t offset) {
  auto place = CheckSetupBlockAt(View(), offset);
  blockId_ = place ? place->blockId : 0;
  return place.has_value();
}

void ImageBuffer::FixSetupChecksum() {
  if (setupOffset_ < 0) return;
  candidatesFresh_ = false;
  const auto offset = static_cast<std::uint32_t>(setupOffset_);
  std::uint8_t* block = buffer_.data() + offset;
  block[kSetupChecksumOffset] = 0;
  // The block was taken with a length inside the buffer, but the length field itself is a
  // setting that an edit may have changed; sum no further than the buffer's end.
  std::uint32_t length = *View().U32(std::uint64_t{offset} + kSetupLengthOffset);
  length = std::min(length, kImageBufferSize - offset);
  std::uint8_t sum = 0;
  for (std::uint32_t i = 0; i < length; ++i) sum = static_cast<std::uint8_t>(sum + block[i]);
  block[kSetupChecksumOffset] = static_cast<std::uint8_t>(0 - sum);
}

bool ImageBuffer::SaveBios(const std::string& path) {
  FixSetupChecksum();
  return WriteFileAtomically(path, {std::span<const std::uint8_t>(buffer_.data(), imageSize_),
                                    std::span<const std::uint8_t>(tail_)})
      .ok();
}

}  // namespace zarn
