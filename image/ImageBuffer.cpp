#include "image/ImageBuffer.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "image/FileIo.h"
#include "image/NoCoverage.h"
#include "image/TagScan.h"

namespace zarn {
namespace {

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

// The bytes past 4 MiB are kept in memory to be written back; a file larger than this is no
// firmware image, and holding it could exhaust the machine's memory.
constexpr std::uint64_t kMaxImageFileSize = std::uint64_t{1} << 30;  // 1 GiB

// 8-bit sums of byte ranges of one image, from a single pass of running sums: running_[k] is
// the sum of the bytes [base, base + 16 k). They are taken only as far as a range needs them,
// so a scan whose first candidate passes sums just that candidate's bytes, and one that tries
// thousands of failing candidates still reads each byte once. A range's ends between two
// 16-byte steps add at most 15 bytes each.
class RangeSums {
 public:
  // Ranges start at base or later. Bytes past the view count as zeros.
  RangeSums(ByteView image, std::uint64_t base) : image_(image), base_(base), running_{0} {}

  // The sum of the bytes [from, to), for base <= from <= to.
  std::uint8_t operator()(std::uint64_t from, std::uint64_t to) {
    from = std::min<std::uint64_t>(from, image_.size());
    to = std::min<std::uint64_t>(to, image_.size());
    if (from >= to) return 0;
    return static_cast<std::uint8_t>(Prefix(to) - Prefix(from));
  }

 private:
  static constexpr std::size_t kStep = 16;

  // The sum of 16 bytes, eight at a time: adjacent bytes are added into 16-bit lanes, and one
  // multiplication adds the four lanes up in its top 16 bits (none can carry past them).
  static std::uint32_t SumOf16(const std::uint8_t* p) {
    constexpr std::uint64_t kLow = 0x00FF00FF00FF00FF;
    std::uint64_t a, b;
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + 8, 8);
    const std::uint64_t lanes = (a & kLow) + (a >> 8 & kLow) + (b & kLow) + (b >> 8 & kLow);
    return static_cast<std::uint32_t>(lanes * 0x0001000100010001 >> 48);
  }

  // The sum of the bytes [base, at), for base <= at <= the view's size.
  ZARN_NO_COVERAGE std::uint8_t Prefix(std::uint64_t at) {
    const auto steps = static_cast<std::size_t>((at - base_) / kStep);
    Extend(steps);
    std::uint8_t sum = running_[steps];
    for (std::uint64_t i = base_ + steps * kStep; i < at; ++i)
      sum = static_cast<std::uint8_t>(sum + image_.data()[i]);
    return sum;
  }

  ZARN_NO_COVERAGE void Extend(std::size_t steps) {
    const std::size_t done = running_.size() - 1;
    if (steps <= done) return;
    running_.resize(steps + 1);
    // Locals, so that the byte stores need not be assumed to change the pointers.
    const std::uint8_t* in = image_.data() + base_;
    std::uint8_t* out = running_.data();
    std::uint8_t sum = out[done];
    for (std::size_t k = done; k < steps; ++k) {
      sum = static_cast<std::uint8_t>(sum + SumOf16(in + k * kStep));
      out[k + 1] = sum;
    }
  }

  ByteView image_;
  std::uint64_t base_;
  std::vector<std::uint8_t> running_;
};

// The checksum test of the candidate at offset in image (at most 4 MiB of bytes; the rest of
// the buffer holds zeros), its covered bytes summed by sum, which starts at or before offset.
std::optional<SetupBlockPlace> CheckCandidate(ByteView image, std::uint32_t offset,
                                              RangeSums& sum) {
  // Header bytes past the end of the bytes read are zeros in the buffer, also in a word that
  // the end cuts in two.
  auto word = [&](std::uint64_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | image.U8(at + i).value_or(0);
    return value;
  };
  if (std::uint64_t{offset} + kSetupBlockIdOffset + 4 > kImageBufferSize) return std::nullopt;
  const std::uint32_t length = word(std::uint64_t{offset} + kSetupLengthOffset);
  const std::uint32_t id = word(std::uint64_t{offset} + kSetupBlockIdOffset);
  // A length that runs past the buffer cannot belong to a valid block.
  if (std::uint64_t{offset} + length > kImageBufferSize) return std::nullopt;
  // Zeros add nothing to the sum, so only the bytes read are summed.
  const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{offset} + length, image.size());
  if (end > offset && sum(std::uint64_t{offset}, end) != 0) return std::nullopt;
  return SetupBlockPlace{offset, length, id};
}

}  // namespace

std::optional<SetupBlockPlace> CheckSetupBlockAt(ByteView image, std::uint32_t offset) {
  if (image.size() > kImageBufferSize) image = *image.Sub(0, kImageBufferSize);
  RangeSums sums(image, offset);
  return CheckCandidate(image, offset, sums);
}

std::optional<SetupBlockPlace> LocateSetupBlock(ByteView image) {
  if (image.size() > kImageBufferSize) image = *image.Sub(0, kImageBufferSize);
  std::vector<std::uint32_t> candidates;
  CollectTagged(image, 0, kImageBufferSize, candidates);
  if (candidates.empty()) return std::nullopt;
  RangeSums sums(image, candidates.front());
  for (std::uint32_t offset : candidates)
    if (auto place = CheckCandidate(image, offset, sums)) return place;
  return std::nullopt;
}

std::vector<std::uint32_t> TaggedOffsets(ByteView image) {
  if (image.size() > kImageBufferSize) image = *image.Sub(0, kImageBufferSize);
  std::vector<std::uint32_t> tagged;
  CollectTagged(image, 0, kImageBufferSize, tagged);
  return tagged;
}

ImageBuffer::ImageBuffer() : buffer_(kImageBufferSize, 0), spare_(kImageBufferSize, 0) {}

bool ImageBuffer::ReadImage(const std::string& path) {
  RegularFile file(path, kMaxImageFileSize);
  // A name that holds no file yet becomes the target of "Save BIOS", so that the image in
  // memory can be saved under it. A file that is there but refused is no target: a save would
  // replace it with an image it never held.
  if (file.status().kind == FileStatus::kMissing) imagePath_ = path;
  if (!file.status()) return false;

  // Read into the spare buffer, so that a failed read leaves the working copy intact. One pass
  // of our own copies the bytes into it with stores that go around the cache, and looks for the
  // tag's first word on the way. Ordinary stores into the spare buffer, which is out of the cache
  // by the time it is loaded into, would read each of its lines in first and push the file's
  // cached pages out (bench/LOAD.md).
  //
  // The pass copies straight out of a mapping of the file, which spares the kernel's copy. When
  // the file cannot be mapped, or a page of it cannot be read during the pass (another program
  // cut it short, a disk error), the file is read from its start instead: the kernel copies each
  // chunk into a small bounce buffer that stays in the cache, and the pass copies it on. Either
  // way the read goes on to the end of the file, which may hold more than fstat said.
  std::vector<std::uint32_t>& candidates = loading_;
  // The mapped pass may be abandoned at any read: its candidates must need no allocation.
  if (candidates.capacity() < kImageBufferSize / kSetupScanStep)
    candidates.reserve(kImageBufferSize / kSetupScanStep);
  candidates.clear();
  std::size_t got = 0;
  // Whole 16-byte slots, so that the reads of the rest start on the grid.
  struct MappedPass {
    std::uint8_t* to;
    std::size_t size;
    std::vector<std::uint32_t>* candidates;
  } pass{spare_.data(),
         static_cast<std::size_t>(std::min<std::uint64_t>(file.ReportedSize(), kImageBufferSize) /
                                  kSetupScanStep * kSetupScanStep),
         &candidates};
  spareUsed_ = std::max(spareUsed_, static_cast<std::uint32_t>(pass.size));
  const auto copyMapped = [](void* context, const std::uint8_t* bytes) {
    const auto* p = static_cast<const MappedPass*>(context);
    CopyAndFindWordOnGrid(p->to, bytes, p->size, 0, kSetupTagWords[0], *p->candidates);
  };
  if (pass.size > 0 && file.CopyMapped(pass.size, copyMapped, &pass))
    got = pass.size;
  else
    candidates.clear();

  constexpr std::size_t kChunk = 128 * 1024;
  FileStatus read;
  while (got < kImageBufferSize) {
    if (bounce_.empty()) bounce_.resize(kChunk);
    std::size_t n = 0;
    const std::size_t want = std::min(kChunk, kImageBufferSize - got);
    read = file.Read(bounce_.data(), want, n);
    // Every chunk but the last is whole, so each one starts on the 16-byte grid.
    CopyAndFindWordOnGrid(spare_.data() + got, bounce_.data(), n, static_cast<std::uint32_t>(got),
                          kSetupTagWords[0], candidates);
    got += n;
    if (!read || n < want) break;  // a failure or the end of the file
  }
  spareUsed_ = std::max(spareUsed_, static_cast<std::uint32_t>(got));
  if (!read) return false;
  std::vector<std::uint8_t> tail;
  if (got == kImageBufferSize && !file.ReadRest(tail)) return false;

  // Only slots below the scan limit whose whole tag came in; the rest of a tag that the end of
  // the file cuts off would be zeros.
  const ByteView bytes(spare_.data(), got);
  std::erase_if(candidates, [&](std::uint32_t at) {
    return at >= kSetupScanLimit || std::uint64_t{at} + 12 > got ||
           bytes.U32(std::uint64_t{at} + 4) != kSetupTagWords[1] ||
           bytes.U32(std::uint64_t{at} + 8) != kSetupTagWords[2];
  });
  if (spareUsed_ > got) std::memset(spare_.data() + got, 0, spareUsed_ - got);
  spareUsed_ = bufferUsed_;
  bufferUsed_ = static_cast<std::uint32_t>(got);
  buffer_.swap(spare_);
  tail_.swap(tail);
  candidates_.swap(candidates);
  candidatesFresh_ = true;
  touched_.clear();
  imagePath_ = path;
  imageSize_ = static_cast<std::uint32_t>(got);
  setupOffset_ = -1;
  return true;
}

void ImageBuffer::RefreshCandidates() {
  if (!candidatesFresh_) {
    candidates_.clear();
    CollectTagged(View(), 0, kImageBufferSize, candidates_);
    candidatesFresh_ = true;
    touched_.clear();
    return;
  }
  // A write of [a, a + n) can make or break only the tags of the grid slots that start in
  // (a - 12, a + n).
  for (const Range& r : touched_) {
    if (r.length == 0) continue;
    const std::uint32_t from = ((r.offset >= 11 ? r.offset - 11 : 0) + kSetupScanStep - 1) /
                               kSetupScanStep * kSetupScanStep;
    const std::uint32_t to = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::uint64_t{r.offset} + r.length, kImageBufferSize));
    if (from >= to) continue;
    auto first = std::lower_bound(candidates_.begin(), candidates_.end(), from);
    auto last = std::lower_bound(first, candidates_.end(), to);
    std::vector<std::uint32_t> found;
    CollectTagged(View(), from, to, found);
    const auto at = candidates_.erase(first, last);
    candidates_.insert(at, found.begin(), found.end());
  }
  touched_.clear();
}

std::optional<SetupBlockPlace> ImageBuffer::FirstGoodBlock() {
  RefreshCandidates();
  if (candidates_.empty()) return std::nullopt;
  RangeSums sums(View(), candidates_.front());
  for (std::uint32_t offset : candidates_)
    if (auto place = CheckCandidate(View(), offset, sums)) return place;
  return std::nullopt;
}

bool ImageBuffer::FindSetupBlock() {
  setupOffset_ = -1;
  RefreshCandidates();
  if (candidates_.empty()) return false;
  const auto place = FirstGoodBlock();
  // The block id is that of the last candidate tested: 0 when every one failed.
  blockId_ = place ? place->blockId : 0;
  if (!place) return false;
  setupOffset_ = static_cast<std::int32_t>(place->offset);
  return true;
}

bool ImageBuffer::CheckSetupBlock(std::uint32_t offset) {
  auto place = CheckSetupBlockAt(View(), offset);
  blockId_ = place ? place->blockId : 0;
  return place.has_value();
}

void ImageBuffer::FixSetupChecksum() {
  if (setupOffset_ < 0) return;
  const auto offset = static_cast<std::uint32_t>(setupOffset_);
  Touched(offset + kSetupChecksumOffset, 1);
  std::uint8_t* block = buffer_.data() + offset;
  bufferUsed_ = std::max(bufferUsed_, offset + kSetupChecksumOffset + 1);
  block[kSetupChecksumOffset] = 0;
  // The block was taken with a length inside the buffer, but the length field itself is a
  // setting that an edit may have changed; sum no further than the buffer's end.
  std::uint32_t length = *View().U32(std::uint64_t{offset} + kSetupLengthOffset);
  length = std::min(length, kImageBufferSize - offset);
  const std::uint8_t sum = RangeSums(View(), offset)(offset, std::uint64_t{offset} + length);
  block[kSetupChecksumOffset] = static_cast<std::uint8_t>(0 - sum);
}

bool ImageBuffer::SaveBios(const std::string& path) {
  FixSetupChecksum();
  return WriteFileAtomically(path, {std::span<const std::uint8_t>(buffer_.data(), imageSize_),
                                    std::span<const std::uint8_t>(tail_)})
      .ok();
}

}  // namespace zarn
