// The program's icon, built into it at every size the desktop asks for, so the window shows it
// whether or not the icon theme has it installed.
// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>

namespace zarn {

QIcon ProgramIcon();

}  // namespace zarn
