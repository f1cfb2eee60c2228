// The hot loop of every load: finding the 16-byte grid slots whose first four bytes hold the
// setup tag's first word. Uses the widest vector unit the processor has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zarn {

// Appends, in ascending order, every offset o in [from, to) with o - from a multiple of 16 whose
// four bytes at data + o equal the little-endian word. Reads only bytes in [data + from,
// data + to + 3]; the caller checks that range once.
void FindWordOnGrid(const std::uint8_t* data, std::uint32_t from, std::uint32_t to,
                    std::uint32_t word, std::vector<std::uint32_t>& out);

// The same, one slot at a time: the reference the vector versions are tested against.
void FindWordOnGridPlain(const std::uint8_t* data, std::uint32_t from, std::uint32_t to,
                         std::uint32_t word, std::vector<std::uint32_t>& out);

// Copies size bytes from src to dst and, in the same pass, appends base + o for every offset o
// that is a multiple of 16 and whose four bytes at src + o (all of them inside src) equal the
// little-endian word. On x86-64 the stores go around the caches: a destination that is not in
// the cache is then written without being read in first, and the copy evicts nothing else (the
// file's pages it is copied from stay cached). The two ranges must not overlap.
void CopyAndFindWordOnGrid(std::uint8_t* dst, const std::uint8_t* src, std::size_t size,
                           std::uint32_t base, std::uint32_t word, std::vector<std::uint32_t>& out);

}  // namespace zarn
