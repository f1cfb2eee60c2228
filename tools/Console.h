// What zarn-settings needs of the operating system beyond the core's file layer: its arguments
// as UTF-8, standard output and input as bytes, and where the program lies. A POSIX and a Windows
// side.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zarn::cli {

// The arguments after the program's name, as UTF-8 (on Windows from the UTF-16 command line).
// Also puts the standard streams in binary mode and a console in UTF-8, so that output is the
// same bytes everywhere.
std::vector<std::string> StartArguments(int argc, char** argv);

// Writes bytes to standard output as they are; on failure the system's reason.
bool WriteStandardOutputBytes(std::span<const std::uint8_t> bytes, std::string& why);

// Standard input read whole (at most limit bytes) into a file of its own, and a path the core
// can open it by; that file lives as long as the program. On failure, why says what went wrong
// ("cannot be read: ...", "larger than ...").
std::optional<std::string> StandardInputFile(std::uint64_t limit, std::string& why);

// The folder of the running program, with its links resolved; empty when it cannot be told.
std::string ProgramFolder();

}  // namespace zarn::cli
