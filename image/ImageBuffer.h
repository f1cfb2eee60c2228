// The working copy of one firmware image: its first 4 MiB in a fixed buffer, the setup block
// found in it by tag and checksum, and the save that writes it back.
// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "image/ByteView.h"
#include "image/FileIo.h"

namespace zarn {

inline constexpr std::uint32_t kImageBufferSize = 0x400000;  // 4 MiB
// Candidates are looked for at every 16th offset below this limit.
inline constexpr std::uint32_t kSetupScanLimit = 0x3FFF00;
inline constexpr std::uint32_t kSetupScanStep = 16;

// Setup block header, offsets from the block's first byte.
//   0  12 bytes  tag "$S$e$t$u$p$*"
//  12  u32       length: bytes from the block's first byte that the checksum covers
//  16  u8        checksum byte: makes the 8-bit sum of the covered bytes 0
//  17  u32       block id (unaligned)
inline constexpr std::uint32_t kSetupTagWords[3] = {0x65245324, 0x75247424, 0x2A247024};
inline constexpr std::uint32_t kSetupLengthOffset = 12;
inline constexpr std::uint32_t kSetupChecksumOffset = 16;
inline constexpr std::uint32_t kSetupBlockIdOffset = 17;
// The header's bytes: everything up to the end of the block id.
inline constexpr std::uint32_t kSetupHeaderSize = kSetupBlockIdOffset + 4;

// Where a setup block lies in an image.
struct SetupBlockPlace {
  std::uint32_t offset = 0;
  std::uint32_t length = 0;  // bytes the checksum covers
  std::uint32_t blockId = 0;
};

// The checksum test of the candidate at offset, for an image's bytes (the first 4 MiB of them
// count; the rest of the 4 MiB buffer holds zeros). A length that runs past the buffer fails.
std::optional<SetupBlockPlace> CheckSetupBlockAt(ByteView image, std::uint32_t offset);

// The block that loading these bytes would take: the first tagged candidate on the 16-byte
// grid below the scan limit that passes the checksum test.
std::optional<SetupBlockPlace> LocateSetupBlock(ByteView image);

// Every offset on the 16-byte grid below the scan limit that holds the whole tag, in ascending
// order, whether or not its checksum holds: what a load looked at before it gave up.
std::vector<std::uint32_t> TaggedOffsets(ByteView image);

// Memory for the image buffers that comes zeroed from the system (calloc) and is not written
// again when the vector is made: a window that only starts never touches its 4 MiB buffers. The
// buffer starts on a large-page boundary, so that a read that fills it may be backed by whole
// large pages (AdviseLargePages); the memory from calloc's block below it holds only the block's
// address, for the free.
template <typename T>
struct ZeroedAllocator {
  using value_type = T;
  ZeroedAllocator() = default;
  template <typename U>
  ZeroedAllocator(const ZeroedAllocator<U>&) {}
  T* allocate(std::size_t n) {
    // Room for the alignment and for the block's address below the buffer.
    constexpr std::size_t kExtra = kLargePage + sizeof(void*);
    if (n > (SIZE_MAX - kExtra) / sizeof(T)) throw std::bad_alloc();
    void* block = std::calloc(n * sizeof(T) + kExtra, 1);
    if (block == nullptr) throw std::bad_alloc();
    const auto at = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t aligned = (at + sizeof(void*) + kLargePage - 1) & ~(kLargePage - 1);
    std::uint8_t* data = static_cast<std::uint8_t*>(block) + (aligned - at);
    std::memcpy(data - sizeof(void*), &block, sizeof(void*));
    return reinterpret_cast<T*>(data);
  }
  void deallocate(T* p, std::size_t) {
    void* block;
    std::memcpy(&block, reinterpret_cast<std::uint8_t*>(p) - sizeof(void*), sizeof(void*));
    std::free(block);
  }
  // A new element is the zero the memory holds already; a value given is written.
  template <typename U>
  void construct(U*) {}
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  friend bool operator==(const ZeroedAllocator&, const ZeroedAllocator&) { return true; }
};
using ZeroedBytes = std::vector<std::uint8_t, ZeroedAllocator<std::uint8_t>>;

class ImageBuffer {
 public:
  ImageBuffer();

  // Reads the file at path: the buffer is zero-filled and up to 4 MiB are read; bytes past
  // 4 MiB are kept aside so that a save writes the file back at its full length. Any loaded
  // setup block is forgotten, and path becomes ImagePath. Fails, with the buffer, ImageSize and
  // setup block as they were, when the file cannot be opened or read, is not a regular file (it
  // is refused before any read, so a FIFO never blocks), is a file of the kernel's own (/proc,
  // /sys ...), or is larger than 1 GiB (by its size or by what a read brings); the status says
  // which. A path with no file behind it (kMissing) still becomes ImagePath, the name "Save BIOS"
  // then writes the image to; a file that is there but refused does not, so that no save
  // replaces it.
  FileStatus ReadImage(const std::string& path);

  // Takes an image's bytes from memory as ReadImage takes a file's: the first 4 MiB into the
  // zero-filled buffer, the rest kept aside, no setup block yet. ImagePath becomes empty, so
  // no "Save BIOS" writes such an image anywhere but where a person then names.
  void LoadBytes(ByteView bytes);

  // Scans every 16th offset below the scan limit for the tag; the first candidate that passes
  // CheckSetupBlock becomes the setup block. Returns whether one was taken. Costs one pass over
  // the image however many candidates fail.
  bool FindSetupBlock();

  // The block a load of the buffer's bytes would take now (the first tagged candidate that
  // passes the checksum test), without taking it: the loaded block and block id stay.
  std::optional<SetupBlockPlace> FirstGoodBlock() const;

  // The same, after edits that wrote only at or past the loaded block's first byte, as field
  // edits do: they leave every tag and header before the block as the load saw them, so only
  // the candidates that failed before the block then, and the block itself, are tested again.
  std::optional<SetupBlockPlace> FirstGoodBlockAfterFieldEdits() const;

  // Checksum test of the candidate at offset. A length field that runs past the buffer fails.
  // Sets the block id on success, 0 otherwise.
  bool CheckSetupBlock(std::uint32_t offset);

  // Rewrites the checksum byte of the loaded setup block; nothing without one.
  void FixSetupChecksum();

  // Fixes the checksum of the loaded setup block (if any) and gives the bytes a save writes, in
  // order: ImageSize bytes of the buffer, then the bytes that lay past 4 MiB. They stay valid
  // until the image changes.
  std::array<std::span<const std::uint8_t>, 2> BytesToSave();

  // Writes BytesToSave() atomically to path. On failure the target is untouched and the status
  // says why. ImagePath does not change.
  FileStatus SaveBios(const std::string& path, const SaveGuard& guard = {});

  const std::string& ImagePath() const { return imagePath_; }
  // The identity of the file the last ReadImage read, from the descriptor it read (nothing for
  // a missing file, or bytes from memory).
  const std::optional<FileIdentity>& ReadIdentity() const { return readIdentity_; }
  std::uint32_t ImageSize() const { return imageSize_; }
  // Offset of the setup block in the buffer, or -1 while none is loaded.
  std::int32_t SetupBlockOffset() const { return setupOffset_; }
  bool HasSetupBlock() const { return setupOffset_ >= 0; }
  // Id of the last candidate that passed the checksum test; 0 after a failed test.
  std::uint32_t BlockId() const { return blockId_; }

  // The whole 4 MiB buffer, to write to.
  std::span<std::uint8_t> Bytes() { return buffer_; }
  const std::uint8_t* Data() const { return buffer_.data(); }
  // The whole 4 MiB buffer.
  ByteView View() const { return ByteView(buffer_.data(), buffer_.size()); }
  // The bytes of the file past 4 MiB, as read.
  std::span<const std::uint8_t> Tail() const { return tail_; }
  // The bytes that were read (ImageSize of them).
  ByteView Loaded() const { return ByteView(buffer_.data(), imageSize_); }

 private:
  ZeroedBytes buffer_;
  ZeroedBytes spare_;               // the next load is read here, then the two swap
  bool spareZeroed_ = true;         // spare_ holds only zeros (no load has used it yet)
  std::vector<std::uint8_t> tail_;  // bytes of the file past 4 MiB, written back unchanged
  std::string imagePath_;
  std::optional<FileIdentity> readIdentity_;
  std::uint32_t imageSize_ = 0;
  std::int32_t setupOffset_ = -1;
  std::uint32_t blockId_ = 0;
  // Tagged candidates before the loaded block, which failed the checksum test at its load.
  std::vector<std::uint32_t> failedBefore_;
};

}  // namespace zarn
