// One page of 10,000 and of 100,000 settings: opening the image (plan, pages, first paint), an
// edit (leaving a text field), and a keystroke in the find box. The per_setting counter is the
// same for both sizes when the cost grows with the page, not faster.
// SPDX-License-Identifier: MIT
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

#include "BoardFiles.h"
#include "app/FindBox.h"
#include "app/Unit1.h"

namespace {

using namespace zarn::bench;

void PerSetting(benchmark::State& state) {
  state.counters["per_setting"] =
      benchmark::Counter(static_cast<double>(state.range(0)) * state.iterations(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

struct CrowdedWindow {
  QTemporaryDir dir;
  Board board;
  QString image;
  std::unique_ptr<TForm1> form;
  explicit CrowdedWindow(int settings) : board(MakeCrowdedBoard(settings)) {
    image = WriteBoard(dir.path(), board);
    form = std::make_unique<TForm1>(dir.path() + QLatin1Char('/'));
    // A message would wait for a click: it is printed instead, and the run stops.
    form->DialogSeam().showMessage = [](const QString& text, const QString&, QMessageBox::Icon,
                                        const QString&) { qFatal("%s", qPrintable(text)); };
    form->show();
    QCoreApplication::processEvents();
  }
  void Open() {
    form->LoadBios(image);
    form->grab();  // painted, as the screen would paint it
    // What the load posted is delivered, as the event loop does before the next command: a
    // widget deleted with events still queued for it searches the whole queue.
    QCoreApplication::processEvents();
  }
};

void BM_OpenCrowdedPage(benchmark::State& state) {
  CrowdedWindow w(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    w.Open();
    if (w.form->PageControl->count() != 1) state.SkipWithError("the board did not load");
  }
  PerSetting(state);
}
BENCHMARK(BM_OpenCrowdedPage)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// Leaving the last text field of the page: its text stored, the name lists refilled.
void BM_EditOnCrowdedPage(benchmark::State& state) {
  CrowdedWindow w(static_cast<int>(state.range(0)));
  w.Open();
  auto* edit = qobject_cast<QLineEdit*>(w.form->ControlOf(w.board.offsets.back()));
  if (edit == nullptr) {
    state.SkipWithError("no text field");
    return;
  }
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    edit->setText(flip ? QStringLiteral("Disk A") : QStringLiteral("Disk B"));
    w.form->EditExit(edit);
  }
  PerSetting(state);
}
BENCHMARK(BM_EditOnCrowdedPage)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// One more letter typed into the find box, which then shows the matches.
void BM_FindKeyOnCrowdedPage(benchmark::State& state) {
  CrowdedWindow w(static_cast<int>(state.range(0)));
  w.Open();
  zarn::FindBox& box = *w.form->Finder();
  box.Open();
  QTest::keyClicks(box.Edit(), QStringLiteral("setting 1"));
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    if (flip)
      QTest::keyClick(box.Edit(), Qt::Key_2);
    else
      QTest::keyClick(box.Edit(), Qt::Key_Backspace);
    QCoreApplication::processEvents();
  }
  PerSetting(state);
}
BENCHMARK(BM_FindKeyOnCrowdedPage)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
