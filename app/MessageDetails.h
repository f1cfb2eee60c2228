// The informative texts under the window's messages: what the load or save found, in the
// user's terms, so that a message says why and not only what.
// SPDX-License-Identifier: MIT
#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "image/FileStatus.h"
#include "settings/Changes.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsFolders.h"

namespace zarn {

// "Unsupported BIOS file": no tag at all, or the tagged offsets whose block failed its test.
QString UnsupportedDetails(const std::vector<std::uint32_t>& tagged);

// "No .dat for this bios": the block id, every file looked for (or the one found that could not
// be read, and why), and what to do: compile a description with --install, or put the file
// into ownFolder (empty when the person has none). Rich text, each path kept on one line.
QString MissingSettingsDetails(std::uint32_t blockId, const SettingsLookup& lookup,
                               const FileStatus& readStatus, const QString& ownFolder);

// "Corrupt .dat file": the file, what is wrong and at which offset.
QString CorruptSettingsDetails(const QString& path, const std::optional<SettingsProblem>& problem);

// Widens the box's informative text, as far as the screen allows, so that no part the details
// keep on one line (a path in <nobr>) is wrapped inside a word: a message box on its own wraps
// at half the screen and then breaks long words anywhere.
void FitDetails(QMessageBox& box, const QString& details);

// "0x2000": offsets in the user's messages.
QString HexOffset(std::uint32_t offset);

// "The file was left as it was: ...": what the file layer said about a save that failed.
QString SaveFailureDetails(const FileStatus& status);

// What differs from the file as loaded or last saved (or from another image), as the list of
// changes, Compare With and the questions before changes are dropped show it: one line a setting,
// then one for other bytes.
QStringList ChangeLines(const std::optional<ImageChanges>& changes);

}  // namespace zarn
