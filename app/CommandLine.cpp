#include "app/CommandLine.h"

#include <QFileInfo>
#include <QTimer>

#include "app/Unit1.h"

namespace {

constexpr int kUsageStatus = 2;

StartRequest Refuse(const QString& why) {
  StartRequest r;
  r.exitStatus = kUsageStatus;
  r.error = QStringLiteral("zarn-setup: %1\nUsage: zarn-setup [IMAGE]").arg(why);
  return r;
}

}  // namespace

StartRequest ParseArguments(const QStringList& arguments) {
  QStringList files;
  bool optionsEnded = false;
  for (const QString& a : arguments) {
    if (!optionsEnded && a == QLatin1String("--")) {
      optionsEnded = true;
    } else if (!optionsEnded && a.size() > 1 && a.startsWith(QLatin1Char('-'))) {
      return Refuse(QStringLiteral("unknown option %1").arg(a));
    } else {
      files.push_back(a);
    }
  }
  if (files.size() > 1)
    return Refuse(QStringLiteral("one image file at most, %1 given").arg(files.size()));
  StartRequest r;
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
  form.show();
  if (request.image.isEmpty()) return;
  QTimer::singleShot(0, &form, [&form, image = request.image] { form.LoadBios(image); });
}
