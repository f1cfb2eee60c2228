// A seam of the atomic writer for programs that check saves by the thousand a second (the fuzz
// targets): what a save would write, handed over in memory instead of going to disk. The
// product never sets one; the writer's own disk path, fsync and rename included, is tested
// on its own.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "image/FileStatus.h"

namespace zarn {

// Receives the file a save would leave at path (its target, once links are followed), as the
// concatenation of parts. What it returns is the save's result.
using SaveSink = FileStatus (*)(const std::string& path,
                                std::span<const std::span<const std::uint8_t>> parts,
                                void* context);

// While a sink is set, WriteFileAtomically resolves and checks the target as it always does
// and then hands the bytes to the sink: no temporary file, no fsync, no rename. nullptr
// restores writing to disk. Not thread-safe: set it before the saves start.
void SetSaveSink(SaveSink sink, void* context);

}  // namespace zarn
