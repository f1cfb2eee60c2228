// SPDX-License-Identifier: MIT
#include "app/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include "app/HelpMenu.h"
#include "app/Preview.h"
#include "app/Unit1.h"

namespace {

constexpr int kUsageStatus = 2;

// What --help says before and after Qt's lists of options and arguments; packaging/zarn-setup.1.in
// says the same.
QString Description() {
  return QCoreApplication::translate(
      "CommandLine",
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
      "writes neither the Settings folder nor the image (Save BIOS As writes the image in\n"
      "memory where you name), and the description only when Tools > Learn from Images\n"
      "adds a setting to it.");
}

QString Epilogue() {
  return QCoreApplication::translate(
      "CommandLine",
      "The standard Qt options (-platform, -display ...) are taken as well; after --,\n"
      "every argument is a file name.\n"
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

// Every refusal is made here, so all share one status and one usage line. The text has no newline
// at its end, unlike the help and version texts.
StartRequest Refuse(const QString& why) {
  StartRequest r;
  r.exitStatus = kUsageStatus;
  r.error = QStringLiteral(
                "zarn-setup: %1\nUsage: zarn-setup [--settings DIR] [IMAGE] | --preview DESC.toml "
                "[IMAGE]")
                .arg(why);
  return r;
}

StartRequest Answer(const QString& output) {
  StartRequest r;
  r.exitStatus = 0;
  r.output = output;
  return r;
}

// The word an unknown option name of the parser came from, as given ("--load", "-x" of "-hx",
// "--load=a.bin"), or -1.
qsizetype WordOfName(const QStringList& words, const QString& name) {
  for (qsizetype i = 0; i < words.size(); ++i) {
    const QString& w = words[i];
    if (w == QLatin1String("--")) break;
    if (w.startsWith(QLatin1String("--"))) {
      if (w.mid(2).section(QLatin1Char('='), 0, 0) == name) return i;
    } else if (name.size() == 1 && w.size() > 1 && w.startsWith(QLatin1Char('-')) &&
               w.contains(name)) {
      return i;
    }
  }
  return -1;
}

// The first word that gives a value to an option that takes none ("--help=x", "-h=x"), or -1.
qsizetype WordWithUnwantedValue(const QStringList& words, const QStringList& valueless) {
  for (qsizetype i = 0; i < words.size(); ++i) {
    const QString& w = words[i];
    if (w == QLatin1String("--")) break;
    const qsizetype dashes = w.startsWith(QLatin1String("--")) ? 2 : 1;
    if (w.startsWith(QLatin1Char('-')) && w.contains(QLatin1Char('=')) &&
        valueless.contains(w.mid(dashes).section(QLatin1Char('='), 0, 0)))
      return i;
  }
  return -1;
}

// What parse() refused, in the editor's words: the first wrong word as given, or the option at
// the end that lacks its value.
QString Mistake(const QCommandLineParser& parser, const QStringList& words,
                const QCommandLineOption& settings, const QCommandLineOption& preview,
                const QStringList& valueless) {
  qsizetype wrong = -1;
  if (!parser.unknownOptionNames().isEmpty()) {
    const QString& name = parser.unknownOptionNames().constFirst();
    wrong = WordOfName(words, name);
    if (wrong < 0)
      return QCoreApplication::translate("CommandLine", "unknown option %1")
          .arg((name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name);
  }
  // A value given to --help or --version makes a word no option of the editor's is.
  const qsizetype unwanted = WordWithUnwantedValue(words, valueless);
  if (unwanted >= 0 && (wrong < 0 || unwanted < wrong)) wrong = unwanted;
  if (wrong >= 0)
    return QCoreApplication::translate("CommandLine", "unknown option %1").arg(words[wrong]);
  // The parser names an option once for each time it is given; one without its value is one
  // more than its values.
  const auto lacksValue = [&parser](const QCommandLineOption& option) {
    return parser.optionNames().count(option.names().constFirst()) > parser.values(option).size();
  };
  if (lacksValue(settings))
    return QCoreApplication::translate("CommandLine", "--settings needs a folder");
  if (lacksValue(preview))
    return QCoreApplication::translate("CommandLine", "--preview needs a description file");
  return parser.errorText();
}

}  // namespace

StartRequest ParseArguments(const QStringList& arguments) {
  // --help and --version are our own options rather than Qt's addHelpOption(): that one adds
  // --help-all, whose text only QCommandLineParser::process() prints, ending the program and,
  // on Windows, in a message box instead of the console the editor was started from.
  const QCommandLineOption settingsOption(
      QStringLiteral("settings"),
      QCoreApplication::translate("CommandLine",
                                  "look for settings files in DIR before the other folders"),
      QStringLiteral("DIR"));
  const QCommandLineOption previewOption(
      QStringLiteral("preview"),
      QCoreApplication::translate("CommandLine",
                                  "show and follow a settings description (zarn-settings(1))"),
      QStringLiteral("DESC.toml"));
  const QCommandLineOption helpOption(
      {QStringLiteral("h"), QStringLiteral("help")},
      QCoreApplication::translate("CommandLine", "display this help and exit"));
  const QCommandLineOption versionOption(
      QStringLiteral("version"),
      QCoreApplication::translate("CommandLine", "output version information and exit"));
  QCommandLineParser parser;
  parser.setApplicationDescription(Description());
  parser.addOptions({settingsOption, previewOption, helpOption, versionOption});
  parser.addPositionalArgument(
      QStringLiteral("IMAGE"),
      QCoreApplication::translate("CommandLine", "the image file to load at start"),
      QStringLiteral("[IMAGE]"));
  // The first word is the program's, which parse() passes over.
  if (!parser.parse(QStringList{QStringLiteral("zarn-setup")} + arguments))
    return Refuse(Mistake(parser, arguments, settingsOption, previewOption,
                          helpOption.names() + versionOption.names()));
  if (parser.isSet(versionOption))
    return Answer(QStringLiteral("zarn-setup (Zarn Setup) %1\n").arg(zarn::ProgramVersion()));
  if (parser.isSet(helpOption)) {
    // Qt's usage line names the program as it was started (a path, or "<executable_name>"
    // before there is an application); the editor's own names it as its manual page does.
    return Answer(
        QCoreApplication::translate("CommandLine", "Usage: zarn-setup [OPTION]... [IMAGE]") +
        QLatin1Char('\n') + parser.helpText().section(QLatin1Char('\n'), 1) + QLatin1Char('\n') +
        Epilogue());
  }

  QString settingsFolder;
  for (const QString& folder : parser.values(settingsOption)) {
    if (!QFileInfo(folder).isDir())
      return Refuse(
          QCoreApplication::translate("CommandLine", "--settings %1: no such folder").arg(folder));
    settingsFolder = QDir(folder).absolutePath();
  }
  const QStringList previews = parser.values(previewOption);
  if (previews.size() > 1)
    return Refuse(QCoreApplication::translate("CommandLine", "--preview given twice"));
  const QStringList files = parser.positionalArguments();
  if (files.size() > 1)
    return Refuse(QCoreApplication::translate("CommandLine", "one image file at most, %1 given")
                      .arg(files.size()));
  StartRequest r;
  r.settingsFolder = settingsFolder;
  if (!previews.isEmpty()) {
    const QString& preview = previews.front();
    const QFileInfo desc(preview);
    if (!desc.isFile())
      return Refuse((desc.exists() ? QCoreApplication::translate("CommandLine", "%1: not a file")
                                   : QCoreApplication::translate("CommandLine", "%1: no such file"))
                        .arg(preview));
    // As given: the preview names it so in its bar, as zarn-settings names its files.
    r.preview = preview;
  }
  if (files.isEmpty()) return r;
  const QFileInfo info(files.front());
  if (info.isDir())
    return Refuse(QCoreApplication::translate("CommandLine", "%1 is a folder, not an image file")
                      .arg(files.front()));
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
