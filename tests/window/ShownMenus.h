// The menu bar's menus as a person meets them: the names assistive technology reads, which
// are also the captions drawn (the marked letter is underlined, not shown as "&").
// SPDX-License-Identifier: MIT
#pragma once

#include <QAccessible>
#include <QMenuBar>
#include <QStringList>

namespace zarn::test {

inline QStringList ShownMenus(QMenuBar& bar) {
  QStringList names;
  QAccessibleInterface* menus = QAccessible::queryAccessibleInterface(&bar);
  if (menus == nullptr) return names;
  for (int i = 0; i < menus->childCount(); ++i)
    if (QAccessibleInterface* item = menus->child(i)) names << item->text(QAccessible::Name);
  return names;
}

}  // namespace zarn::test
