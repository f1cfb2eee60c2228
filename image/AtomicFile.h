// Writing a whole file so that the target is either fully replaced or left untouched.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

namespace zarn {

// Writes the concatenation of parts to a temporary file in the target's folder, flushes it to
// disk and renames it over path. A symbolic link is followed, so the file it names is replaced
// and the link stays. On any failure the target is byte-for-byte as it was, no temporary file
// is left behind, and false is returned.
bool WriteFileAtomically(const std::string& path,
                         std::initializer_list<std::span<const std::uint8_t>> parts);

}  // namespace zarn
