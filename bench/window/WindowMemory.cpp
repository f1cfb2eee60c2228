// Peak memory of the editor with the 40-page, 2,000-control board loaded and shown, next to the
// same window with nothing loaded.
// SPDX-License-Identifier: MIT
#include <sys/resource.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>

#include "BoardFiles.h"
#include "app/Unit1.h"

namespace {
long PeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}
}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  const QString image = zarn::bench::WriteBoard(dir.path(), zarn::bench::MakeLargeBoard());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
  TForm1 form(dir.path() + QLatin1Char('/'));
  form.show();
  QCoreApplication::processEvents();
  const long empty = PeakKiB();
  form.LoadBios(image);
  // Show every page once, as a user looking through them would.
  for (int i = 0; i < form.PageControl->count(); ++i) {
    form.PageControl->setCurrentIndex(i);
    QCoreApplication::processEvents();
  }
  const long loaded = PeakKiB();
  std::printf("pages: %d\npeak memory, window only: %ld KiB\npeak memory, board loaded: %ld KiB\n",
              form.PageControl->count(), empty, loaded);
  return form.PageControl->count() == 40 ? 0 : 1;
}
