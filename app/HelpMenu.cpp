// SPDX-License-Identifier: MIT
#include "app/HelpMenu.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QKeySequence>

#include "Version.h"

namespace zarn {

QString ProgramVersion() { return QStringLiteral(ZARN_VERSION); }

namespace {

// Where the licence is: beside the Windows programs with the notices of what they ship, in the
// Debian package's documents.
#ifdef Q_OS_WIN
constexpr char kLicence[] =
    "<p>Licensed under the MIT licence; see LICENSE.txt in the <tt>licenses</tt> folder beside "
    "the program, with the notices of Qt and the other libraries shipped with it.</p>";
#else
constexpr char kLicence[] =
    "<p>Licensed under the MIT licence; see LICENSE, in the Debian package:<br>"
    "<tt>/usr/share/doc/zarn-setup/copyright</tt>.<br>Qt and toml++ keep their own licences, in "
    "their packages' copyright files.</p>";
#endif

}  // namespace

QString AboutDetails(const QList<ShownFolder>& folders, const QString& inUse) {
  QStringList rows;
  for (const ShownFolder& f : folders)
    rows << QStringLiteral("<nobr><b>%1</b> (%2)</nobr>")
                .arg(QDir::toNativeSeparators(f.path).toHtmlEscaped(), f.role.toHtmlEscaped());
  const QString used =
      inUse.isEmpty()
          ? QString()
          : QCoreApplication::translate("HelpMenu", "<p>In use now:<br><nobr><b>%1</b></nobr></p>")
                .arg(QDir::toNativeSeparators(inUse).toHtmlEscaped());
  return QCoreApplication::translate(
             "HelpMenu",
             "<p>Zarn Setup edits the settings stored inside a firmware (BIOS) image file. It "
             "finds the image's setup block, shows its settings on the pages that the settings "
             "file for that kind of block lays out, and saves the image with the block's "
             "checksum fixed.</p>"
             "<p>Settings files (<i>block id</i>.dat) are looked for in these folders, and the "
             "first that holds the file is used:<br>%1</p>%2"
             "<p>Version %3. Settings files are written and checked with "
             "<tt>zarn-settings</tt>; <tt>zarn-settings compile DESC.toml --install</tt> puts "
             "one into your own folder.</p>")
             .arg(rows.join(QStringLiteral("<br>")), used, ProgramVersion()) +
         QLatin1String(kLicence);
}

namespace {

QString Row(const QString& keys, const QString& what) {
  return QStringLiteral("<tr><td>%1</td><td>&nbsp;&nbsp;%2</td></tr>")
      .arg(keys.toHtmlEscaped(), what.toHtmlEscaped());
}

}  // namespace

QString ShortcutsDetails(const QList<QAction*>& actions, const QList<KeyUse>& others) {
  QString rows;
  QList<QKeySequence> listed;
  // The first caller to bring a key keeps it, so the order of the calls decides; an action without
  // a shortcut has an empty key and gets no row.
  auto add = [&](const QKeySequence& key, const QString& what) {
    if (key.isEmpty() || listed.contains(key)) return;
    listed << key;
    rows += Row(key.toString(QKeySequence::NativeText), what);
  };
  for (const QAction* action : actions) {
    const QVariant plain = action->property(kPlainNameProperty);
    QString name = plain.isValid() ? plain.toString() : action->text();
    // "&&" shows one "&"; a single "&" marks a letter and is not shown.
    name.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    name.remove(QLatin1Char('&'));
    name.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    // The menu's "…" says that a dialog follows; the command's name is without it.
    if (name.endsWith(QChar(0x2026))) name.chop(1);
    add(action->shortcut(), name);
  }
  // Added after the actions, so a key already listed for a command keeps the command's name.
  for (const KeyUse& use : others) add(use.key, use.what);
  return QStringLiteral("<table>%1</table>").arg(rows);
}

}  // namespace zarn
