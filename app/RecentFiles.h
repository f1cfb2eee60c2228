// The images opened or saved last, kept between runs with QSettings, and the File ▸ Open
// Recent menu that offers them.
// SPDX-License-Identifier: MIT
#pragma once

#include <QMenu>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <functional>

namespace zarn {

// The editor's own settings, kept between runs (the recent files, whether saves keep a backup).
QSettings EditorSettings();

class RecentFiles : public QObject {
 public:
  static constexpr int kMaxFiles = 8;

  // open is called with the path of the entry the user chose, a file that is there.
  RecentFiles(QMenu& menu, std::function<void(const QString&)> open, QObject* parent);

  // Puts path first; an earlier entry of the same file goes, and the oldest past eight.
  void Add(const QString& path);
  void Clear();
  // The kept list, newest first, as another window may have left it.
  QStringList Files() const;
  // The menu again from the kept list: one entry a file, disabled when the file is gone,
  // then "Clear Recent".
  void Fill();

  // The entries in menu order; only the first Files().size() are shown.
  const QList<QAction*>& Entries() const { return entries_; }
  QAction* ClearAction() const { return clear_; }

 private:
  void Store(const QStringList& files);

  QMenu& menu_;
  std::function<void(const QString&)> open_;
  // Made once and reused: an entry may be refilled from its own triggered signal.
  QList<QAction*> entries_;
  QAction* separator_ = nullptr;
  QAction* clear_ = nullptr;
};

}  // namespace zarn
