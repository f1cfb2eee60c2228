// SPDX-License-Identifier: MIT
#include "app/CommandLine.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include "app/HelpMenu.h"
#include "app/Preview.h"
#include "app/Unit1.h"

namespace {

constexpr int kUsageStatus = 2;

// Usage, description, options, then sections; packaging/zarn-setup.1.in says the same.
QString HelpText() {
  return QStringLiteral(
      "Usage: zarn-setup [OPTION]... [IMAGE]\n"
      "Edit the settings stored inside a firmware (BIOS) image file.\n"
      "\n"
      "The editor finds the image's checksummed setup block, reads the settings file named\n"
      "after the block's id (eight lower-case hex digits and .dat), and shows the settings on\n"
      "tabbed pages. Edits go into the image in memory; Save BIOS writes it back with the\n"
      "block's checksum fixed, replacing the file atomically.\n"
      "\n"
      "With IMAGE, the editor starts with that file loaded, as File > Load BIOS loads it.\n"
      "A name with no file behind it loads nothing and becomes the file Save BIOS writes.\n"
      "\n"
      "With --preview DESC.toml, the editor shows the pages of a settings description as\n"
      "compiled in memory, on IMAGE or on the image the description's [image] table makes,\n"
      "and builds them again each time the file is saved, on the same page and with the focus\n"
      "where it was. A bar above the pages lists the description's mistakes and the check's\n"
      "warnings as FILE:LINE:COLUMN: lines; a click on one shows its control. The preview\n"
      "writes neither the description, the Settings folder nor the image (Save BIOS As\n"
      "writes the image in memory where you name).\n"
      "\n"
      "Options:\n"
      "      --settings DIR       look for settings files in DIR before the other folders\n"
      "      --preview DESC.toml  show and follow a settings description (zarn-settings(1))\n"
      "      --help               display this help and exit\n"
      "      --version            output version information and exit\n"
      "  The standard Qt options (-platform, -display ...) are taken as well; after --,\n"
      "  every argument is a file name.\n"
      "\n"
      "Settings files are looked for in these folders, and the first one that holds the file\n"
      "is used (Help > About lists them):\n"
      "  DIR given with --settings\n"
      "  $XDG_DATA_HOME/zarn-setup/Settings    your own; by default\n"
      "                                        ~/.local/share/zarn-setup/Settings\n"
      "  DATADIR/zarn-setup/Settings           for each DATADIR of $XDG_DATA_DIRS; by default\n"
      "                                        /usr/local/share and /usr/share\n"
      "  <program folder>/Settings             beside the program; installed, that is\n"
      "                                        /usr/lib/zarn-setup/Settings\n"
      "'zarn-settings compile DESC.toml --install' puts a new one into your own folder.\n"
      "\n"
      "Files:\n"
      "  ~/.config/zarn-setup/zarn-setup.conf  the recently opened images\n"
      "\n"
      "Exit status: 0 when the window was closed, 1 when there is no display to open it on,\n"
      "2 on wrong usage.\n"
      "Settings files are written and checked with zarn-settings(1).\n");
}

StartRequest Refuse(const QString& why) {
  StartRequest r;
  r.exitStatus = kUsageStatus;
  r.error = QStringLiteral(
                "zarn-setup: %1\nUsage: zarn-setup [--settings DIR] [IMAGE] | --preview DESC.toml "
                "[IMAGE]")
                .arg(why);
  return r;
}

}  // namespace

StartRequest ParseArguments(const QStringList& arguments) {
  QStringList files;
  QString settingsFolder;
  QString preview;
  bool optionsEnded = false;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    if (!optionsEnded &&
        (a == QLatin1String("--settings") || a.startsWith(QLatin1String("--settings=")))) {
      const bool joined = a.size() > 10;
      if (!joined && i + 1 == arguments.size())
        return Refuse(QStringLiteral("--settings needs a folder"));
      settingsFolder = joined ? a.mid(11) : arguments[++i];
      if (!QFileInfo(settingsFolder).isDir())
        return Refuse(QStringLiteral("--settings %1: no such folder").arg(settingsFolder));
      settingsFolder = QDir(settingsFolder).absolutePath();
    } else if (!optionsEnded && a == QLatin1String("--preview")) {
      if (i + 1 == arguments.size())
        return Refuse(QStringLiteral("--preview needs a description file"));
      if (!preview.isEmpty()) return Refuse(QStringLiteral("--preview given twice"));
      preview = arguments[++i];
    } else if (!optionsEnded && a == QLatin1String("--")) {
      optionsEnded = true;
    } else if (!optionsEnded && (a == QLatin1String("--help") || a == QLatin1String("-h"))) {
      StartRequest r;
      r.exitStatus = 0;
      r.output = HelpText();
      return r;
    } else if (!optionsEnded && a == QLatin1String("--version")) {
      StartRequest r;
      r.exitStatus = 0;
      r.output = QStringLiteral("zarn-setup (Zarn Setup) %1\n").arg(zarn::ProgramVersion());
      return r;
    } else if (!optionsEnded && a.size() > 1 && a.startsWith(QLatin1Char('-'))) {
      return Refuse(QStringLiteral("unknown option %1").arg(a));
    } else {
      files.push_back(a);
    }
  }
  if (files.size() > 1)
    return Refuse(QStringLiteral("one image file at most, %1 given").arg(files.size()));
  StartRequest r;
  r.settingsFolder = settingsFolder;
  if (!preview.isEmpty()) {
    const QFileInfo desc(preview);
    if (!desc.isFile())
      return Refuse(QStringLiteral("%1: %2").arg(
          preview, desc.exists() ? QStringLiteral("not a file") : QStringLiteral("no such file")));
    // As given: the preview names it so in its bar, as zarn-settings names its files.
    r.preview = preview;
  }
  if (files.isEmpty()) return r;
  const QFileInfo info(files.front());
  if (info.isDir())
    return Refuse(QStringLiteral("%1 is a folder, not an image file").arg(files.front()));
  // A name that does not exist is taken as "Load BIOS" takes it: it loads nothing and becomes
  // the file "Save BIOS" writes to.
  r.image = info.absoluteFilePath();
  return r;
}

void StartEditor(TForm1& form, const StartRequest& request) {
  form.SetSettingsFolder(request.settingsFolder);
  if (!request.preview.isEmpty()) {
    zarn::Preview* preview = form.StartPreview(request.preview, request.image);
    form.show();
    QTimer::singleShot(0, preview, [preview] { preview->Rebuild(); });
    return;
  }
  form.show();
  if (request.image.isEmpty()) return;
  QTimer::singleShot(0, &form, [&form, image = request.image] { form.LoadBios(image); });
}
