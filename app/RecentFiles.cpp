// SPDX-License-Identifier: MIT
#include "app/RecentFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include "settings/Text1252.h"

namespace zarn {
namespace {

constexpr char kKey[] = "recentFiles";

// The editor's own settings: ~/.config/zarn-setup/zarn-setup.conf on Linux,
// %APPDATA%\Zarn Setup\zarn-setup.ini on Windows, in the folder that holds the user's own
// Settings folder there (a file, not the registry, so that the tests can point it elsewhere as
// they do on Linux).
#ifdef Q_OS_WIN
constexpr char kFolder[] = "Zarn Setup";
#else
constexpr char kFolder[] = "zarn-setup";
#endif
QSettings Kept(const char* folder = kFolder) {
  return QSettings(QSettings::IniFormat, QSettings::UserScope, QString::fromLatin1(folder),
                   QStringLiteral("zarn-setup"));
}

// Where earlier Windows versions kept them, %APPDATA%\zarn-setup: read until the list is
// kept in the new place.
constexpr char kOldFolder[] = "zarn-setup";

}  // namespace

QSettings EditorSettings() { return Kept(); }

RecentFiles::RecentFiles(QMenu& menu, std::function<void(const QString&)> open, QObject* parent)
    : QObject(parent), menu_(menu), open_(std::move(open)) {
  for (int i = 0; i < kMaxFiles; ++i) {
    QAction* entry = menu_.addAction(QString());
    connect(entry, &QAction::triggered, this, [this, entry] {
      const QString file = entry->data().toString();
      // Gone since the menu was filled: nothing to load, and no new name to save to.
      if (!QFileInfo(file).isFile()) {
        entry->setEnabled(false);
        return;
      }
      if (open_) open_(file);
    });
    entries_.push_back(entry);
  }
  separator_ = menu_.addSeparator();
  clear_ = menu_.addAction(QCoreApplication::translate("RecentFiles", "Clear Recent"));
  clear_->setObjectName(QStringLiteral("ClearRecent"));
  connect(clear_, &QAction::triggered, this, [this] { Clear(); });
  // Files come and go while the program runs, and another window may have added some.
  connect(&menu_, &QMenu::aboutToShow, this, [this] { Fill(); });
  Fill();
}

QStringList RecentFiles::Files() const {
  const QSettings kept = Kept();
  QStringList files = kept.contains(QLatin1String(kKey))
                          ? kept.value(QLatin1String(kKey)).toStringList()
                          : Kept(kOldFolder).value(QLatin1String(kKey)).toStringList();
  files.removeAll(QString());
  if (files.size() > kMaxFiles) files.resize(kMaxFiles);
  return files;
}

void RecentFiles::Store(const QStringList& files) {
  QSettings kept = Kept();
  kept.setValue(QLatin1String(kKey), files);
  kept.sync();
  Fill();
}

void RecentFiles::Add(const QString& path) {
  const QString absolute = QFileInfo(path).absoluteFilePath();
  QStringList files = Files();
  files.removeIf([&](const QString& f) { return QFileInfo(f) == QFileInfo(absolute); });
  files.prepend(absolute);
  if (files.size() > kMaxFiles) files.resize(kMaxFiles);
  Store(files);
}

void RecentFiles::Clear() { Store({}); }

void RecentFiles::Fill() {
  const QStringList files = Files();
  for (int i = 0; i < kMaxFiles; ++i) {
    QAction* entry = entries_[i];
    const bool used = i < files.size();
    entry->setVisible(used);
    if (!used) continue;
    // A tab would end the entry's text (what follows is taken for its shortcut), a line break
    // would split it: control characters are shown escaped, as the command line lists them.
    QString shown =
        QString::fromStdString(OneLine(QDir::toNativeSeparators(files[i]).toStdString()));
    shown.replace(QLatin1Char('&'), QLatin1String("&&"));
    entry->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
    entry->setData(files[i]);
    entry->setEnabled(QFileInfo(files[i]).isFile());
  }
  separator_->setVisible(!files.isEmpty());
  clear_->setEnabled(!files.isEmpty());
}

}  // namespace zarn
