// The informative texts under the window's messages: what the load or save found, in the
// user's terms, so that a message says why and not only what.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "settings/SettingsFile.h"

namespace zarn {

// "Unsupported BIOS file": no tag at all, or the tagged offsets whose block failed its test.
QString UnsupportedDetails(const std::vector<std::uint32_t>& tagged);

// "No .dat for this bios": the block id and the file looked for.
QString MissingSettingsDetails(std::uint32_t blockId, const QString& path);

// "Corrupt .dat file": the file, what is wrong and at which offset.
QString CorruptSettingsDetails(const QString& path, const std::optional<SettingsProblem>& problem);

// "0x2000": offsets in the user's messages.
QString HexOffset(std::uint32_t offset);

}  // namespace zarn
