// SPDX-License-Identifier: MIT
#include "image/ImageBuffer.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "image/FileIo.h"
#include "image/Limits.h"
#include "image/NoCoverage.h"

namespace zarn {
namespace {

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
  if (std::uint64_t{offset} + kSetupHeaderSize > kImageBufferSize) return std::nullopt;
  const std::uint32_t length = word(std::uint64_t{offset} + kSetupLengthOffset);
  const std::uint32_t id = word(std::uint64_t{offset} + kSetupBlockIdOffset);
  // A length that runs past the buffer cannot belong to a valid block.
  if (std::uint64_t{offset} + length > kImageBufferSize) return std::nullopt;
  // Zeros add nothing to the sum, so only the bytes read are summed.
  const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{offset} + length, image.size());
  if (end > offset && sum(std::uint64_t{offset}, end) != 0) return std::nullopt;
  return SetupBlockPlace{offset, length, id};
}

// The first slot of the 16-byte grid in [from, end) that holds the whole tag, or end. The
// caller has checked that the tag of every slot below end lies inside image.
ZARN_NO_COVERAGE std::uint64_t NextTagged(ByteView image, std::uint64_t from, std::uint64_t end) {
  // The tag's twelve bytes, from its three little-endian words.
  std::uint8_t tag[12];
  for (int i = 0; i < 12; ++i)
    tag[i] = static_cast<std::uint8_t>(kSetupTagWords[i / 4] >> i % 4 * 8);
  const std::uint8_t* bytes = image.data();
  for (std::uint64_t at = from; at < end; at += kSetupScanStep)
    if (bytes[at] == tag[0] && std::memcmp(bytes + at, tag, sizeof tag) == 0) return at;
  return end;
}

// The first tagged candidate on the 16-byte grid below the scan limit that passes the checksum
// test; tested says whether there was any candidate at all, and failed gets the offsets of the
// candidates that failed before it.
std::optional<SetupBlockPlace> FirstGoodCandidate(ByteView image, bool* tested,
                                                  std::vector<std::uint32_t>* failed) {
  if (image.size() > kImageBufferSize) image = *image.Sub(0, kImageBufferSize);
  // Slots whose whole tag lies inside the bytes: the rest of a tag that the end cuts off would
  // be zeros.
  const std::uint64_t end =
      image.size() < 12 ? 0 : std::min<std::uint64_t>(kSetupScanLimit, image.size() - 11);
  std::optional<RangeSums> sums;
  for (std::uint64_t at = NextTagged(image, 0, end); at < end;
       at = NextTagged(image, at + kSetupScanStep, end)) {
    if (tested) *tested = true;
    // The sums start at the first candidate, so each byte after it is added in once.
    if (!sums) sums.emplace(image, at);
    if (auto place = CheckCandidate(image, static_cast<std::uint32_t>(at), *sums)) return place;
    if (failed) failed->push_back(static_cast<std::uint32_t>(at));
  }
  return std::nullopt;
}

}  // namespace

std::optional<SetupBlockPlace> CheckSetupBlockAt(ByteView image, std::uint32_t offset) {
  if (image.size() > kImageBufferSize) image = *image.Sub(0, kImageBufferSize);
  RangeSums sums(image, offset);
  return CheckCandidate(image, offset, sums);
}

std::optional<SetupBlockPlace> LocateSetupBlock(ByteView image) {
  return FirstGoodCandidate(image, nullptr, nullptr);
}

std::vector<std::uint32_t> TaggedOffsets(ByteView image) {
  if (image.size() > kImageBufferSize) image = *image.Sub(0, kImageBufferSize);
  std::vector<std::uint32_t> tagged;
  const std::uint64_t end =
      image.size() < 12 ? 0 : std::min<std::uint64_t>(kSetupScanLimit, image.size() - 11);
  for (std::uint64_t at = NextTagged(image, 0, end); at < end;
       at = NextTagged(image, at + kSetupScanStep, end))
    tagged.push_back(static_cast<std::uint32_t>(at));
  return tagged;
}

ImageBuffer::ImageBuffer() : buffer_(kImageBufferSize), spare_(kImageBufferSize) {}

FileStatus ImageBuffer::ReadImage(const std::string& path) {
  RegularFile file(path, kMaxImageFile);
  // A name that holds no file yet becomes the target of "Save BIOS", so that the image in
  // memory can be saved under it. A file that is there but refused is no target: a save would
  // replace it with an image it never held.
  if (file.status().kind == FileStatus::kMissing) {
    imagePath_ = path;
    readIdentity_.reset();
  }
  if (!file.status()) return file.status();
  // Before the read: a change made while it reads then makes the file another one's.
  std::optional<FileIdentity> identity = file.Identity();

  // Into the spare buffer, so that a failed read leaves the working copy as it was. The read
  // goes on past 4 MiB to the end of the file, which may hold more than fstat said.
  // A spare buffer that nothing was read into yet is zero from its allocation.
  const bool zeroed = spareZeroed_;
  spareZeroed_ = false;
  // The stretches of 2 MiB the file fills are read into large pages where the system has them.
  AdviseLargePages(spare_.data(), static_cast<std::size_t>(
                                      std::min<std::uint64_t>(file.ReportedSize(), spare_.size())));
  std::size_t got = 0;
  if (FileStatus read = file.Read(spare_.data(), spare_.size(), got); !read) return read;
  std::vector<std::uint8_t> tail;
  if (got == kImageBufferSize) {
    if (FileStatus rest = file.ReadRest(tail); !rest) return rest;
  }
  if (!zeroed) std::memset(spare_.data() + got, 0, spare_.size() - got);
  buffer_.swap(spare_);
  tail_.swap(tail);
  imagePath_ = path;
  readIdentity_ = identity;
  imageSize_ = static_cast<std::uint32_t>(got);
  setupOffset_ = -1;
  return FileStatus{};
}

void ImageBuffer::LoadBytes(ByteView bytes) {
  const std::size_t head = std::min<std::size_t>(bytes.size(), kImageBufferSize);
  std::memcpy(buffer_.data(), bytes.data(), head);
  std::memset(buffer_.data() + head, 0, buffer_.size() - head);
  tail_.assign(bytes.data() + head, bytes.data() + bytes.size());
  imagePath_.clear();
  readIdentity_.reset();
  imageSize_ = static_cast<std::uint32_t>(head);
  setupOffset_ = -1;
  failedBefore_.clear();
}

std::optional<SetupBlockPlace> ImageBuffer::FirstGoodBlock() const {
  return LocateSetupBlock(View());
}

bool ImageBuffer::FindSetupBlock() {
  setupOffset_ = -1;
  failedBefore_.clear();
  bool tested = false;
  const auto place = FirstGoodCandidate(View(), &tested, &failedBefore_);
  // The block id is that of the last candidate tested: 0 when every one failed.
  if (tested) blockId_ = place ? place->blockId : 0;
  if (!place) return false;
  setupOffset_ = static_cast<std::int32_t>(place->offset);
  return true;
}

std::optional<SetupBlockPlace> ImageBuffer::FirstGoodBlockAfterFieldEdits() const {
  if (setupOffset_ < 0) return FirstGoodBlock();
  const auto offset = static_cast<std::uint32_t>(setupOffset_);
  RangeSums sums(View(), failedBefore_.empty() ? offset : failedBefore_.front());
  for (std::uint32_t at : failedBefore_)
    if (auto place = CheckCandidate(View(), at, sums)) return place;
  if (auto place = CheckCandidate(View(), offset, sums)) return place;
  // The block itself fails now: a load goes on to the candidates after it.
  return FirstGoodBlock();
}

bool ImageBuffer::CheckSetupBlock(std::uint32_t offset) {
  auto place = CheckSetupBlockAt(View(), offset);
  blockId_ = place ? place->blockId : 0;
  return place.has_value();
}

void ImageBuffer::FixSetupChecksum() {
  if (setupOffset_ < 0) return;
  const auto offset = static_cast<std::uint32_t>(setupOffset_);
  std::uint8_t* block = buffer_.data() + offset;
  block[kSetupChecksumOffset] = 0;
  // The block was taken with a length inside the buffer, but the length field itself is a
  // setting that an edit may have changed; sum no further than the buffer's end.
  std::uint32_t length = *View().U32(std::uint64_t{offset} + kSetupLengthOffset);
  length = std::min(length, kImageBufferSize - offset);
  const std::uint8_t sum = RangeSums(View(), offset)(offset, std::uint64_t{offset} + length);
  block[kSetupChecksumOffset] = static_cast<std::uint8_t>(0 - sum);
}

std::array<std::span<const std::uint8_t>, 2> ImageBuffer::BytesToSave() {
  FixSetupChecksum();
  return {std::span<const std::uint8_t>(buffer_.data(), imageSize_),
          std::span<const std::uint8_t>(tail_)};
}

FileStatus ImageBuffer::SaveBios(const std::string& path, const SaveGuard& guard) {
  const auto parts = BytesToSave();
  return WriteFileAtomically(path, {parts[0], parts[1]}, guard);
}

}  // namespace zarn
