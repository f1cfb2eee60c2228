// SPDX-License-Identifier: MIT
#include "app/ProgramIcon.h"

namespace zarn {

// Gathers the built-in PNGs, 16 to 256 pixels square, into one icon for Qt.
QIcon ProgramIcon() {
  QIcon icon;
  for (const int size : {16, 24, 32, 48, 64, 128, 256})
    icon.addFile(QStringLiteral(":/icons/zarn-setup-%1.png").arg(size), QSize(size, size));
  return icon;
}

}  // namespace zarn
