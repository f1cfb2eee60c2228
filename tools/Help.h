// zarn-settings' help, from its command and option tables: --help (every command and the
// options most commands take), COMMAND --help, and what an unknown command is told.
// SPDX-License-Identifier: MIT
#pragma once

#include <iosfwd>
#include <string>

#include "tools/CommandTable.h"

namespace zarn::cli {

void Usage(std::ostream& out);
void CommandUsage(std::ostream& out, const Command& command);
// "NAME: unknown command", with the closest commands when there are any.
std::string UnknownCommand(const std::string& name);

}  // namespace zarn::cli
