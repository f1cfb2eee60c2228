// Paths between Qt and the core: the system's bytes on Linux (what QFile::encodeName gives),
// UTF-8 on Windows, where the core opens them with the wide calls and the ANSI code page would
// lose every character it cannot hold.
// SPDX-License-Identifier: MIT
#pragma once

#include <QFile>
#include <QString>
#include <string>

inline std::string CorePath(const QString& path) {
#ifdef _WIN32
  return path.toUtf8().toStdString();
#else
  return QFile::encodeName(path).toStdString();
#endif
}

inline QString QtPath(const std::string& path) {
#ifdef _WIN32
  return QString::fromUtf8(path.c_str());
#else
  return QFile::decodeName(path.c_str());
#endif
}
