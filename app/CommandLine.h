// What the editor is asked to do by its command line: start empty, or start with one image file
// loaded as "Load BIOS" would load it.
// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

struct StartRequest {
  // -1: start the window; otherwise end at once with this status, after printing output to
  // stdout and error to stderr.
  int exitStatus = -1;
  QString image;           // absolute path of the image to load at start, or empty
  QString settingsFolder;  // --settings DIR, absolute, or empty
  QString preview;         // --preview DESC.toml: the description to show, as given, or empty
  QString error;           // one line for stderr
  QString output;          // --help, --version: their text for stdout
};

// arguments: the command line after the program's name, with Qt's own options taken out.
// --help and --version answer at once, so that they need no display.
StartRequest ParseArguments(const QStringList& arguments);

class TForm1;
// Gives the window the --settings folder, shows it and, once it is on screen (so that a load's
// message has a window to stand on), loads the requested image as "Load BIOS" would.
void StartEditor(TForm1& form, const StartRequest& request);
