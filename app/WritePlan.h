// File ▸ Write Plan…: the flashrom plan that writes only the erase blocks a saved image changed
// from its original, shown in a window that can be copied from while the chip is written.
// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <QString>

namespace zarn {

// Makes the plan from the file original to the file changed, writes its layout beside changed
// (CHANGED.layout) and returns what to show: the plan and the flashrom command, or why there is
// none.
QString MakeWritePlan(const QString& original, const QString& changed);

// Shows MakeWritePlan's text, after note when there is one, in a window of its own (not modal,
// deleted when closed) with Copy and Close, and returns it.
QDialog* ShowWritePlan(QWidget* parent, const QString& original, const QString& changed,
                       const QString& note = QString());

}  // namespace zarn
