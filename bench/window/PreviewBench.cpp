// The preview's rebuild after a save, on the board of 2,000 controls described as a person
// would write it (its dump): from the file saved to the pages built again, next to the bare
// work inside it (compiling the description) and to loading the same board from its image and
// settings file, which builds every page.
//
// Three edits: the title (every page drawn as before: all keep their widgets), one label moved
// on one page (that page is built again), and an origin set at the first page, which moves
// every control of every page (all of them are built again: the most a save can cost).
// SPDX-License-Identifier: MIT
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>

#include "BoardFiles.h"
#include "app/Preview.h"
#include "app/Unit1.h"
#include "description/Descriptions.h"

namespace {

using namespace zarn;
using namespace zarn::bench;

enum class Edit { kTitle, kOnePage, kEveryPage };

struct PreviewedBoard {
  QTemporaryDir dir;
  Board board = MakeLargeBoard();
  QString image, description;
  std::string text;
  std::unique_ptr<TForm1> form;
  Preview* preview = nullptr;
  int version = 0;

  PreviewedBoard() {
    image = WriteBoard(dir.path(), board);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    text = tool::Dump(ByteView(board.settings.data(), board.settings.size())).text;
    description = dir.path() + QStringLiteral("/board.toml");
    Save();
    form = std::make_unique<TForm1>(dir.path() + QLatin1Char('/'));
    form->show();
    preview = form->StartPreview(description, image);
    preview->Rebuild();
    QCoreApplication::processEvents();
  }
  // Saves the description with one line changed, as a person's edit; each save differs from
  // the one before.
  void Save(Edit edit = Edit::kTitle) {
    std::string edited = text;
    const int n = version++;
    switch (edit) {
      case Edit::kTitle:
        edited.insert(edited.find("title = \"") + 9, std::to_string(n) + " ");
        break;
      case Edit::kOnePage: {
        const std::size_t at = edited.find("at = [", edited.find("page = \"Page 20\"")) + 6;
        edited.insert(at, std::to_string(n % 2 + 1));
        break;
      }
      case Edit::kEveryPage:
        edited.insert(edited.find("[[item]]", edited.find("page = \"Page 0\"")),
                      "[[item]]\norigin = [0, " + std::to_string(n % 2 + 1) + "]\n");
        break;
    }
    test::WriteFile(description.toStdString(), test::Bytes(edited.begin(), edited.end()));
  }
};

// From the save to the pages built again, the way the window meets it: the change seen by the
// file watcher, the pause that lets a save in several writes end, the read, the compile, the
// build, the page and focus put back.
void BM_PreviewSaveToPages(benchmark::State& state) {
  PreviewedBoard w;
  const auto edit = static_cast<Edit>(state.range(0));
  if (w.form->PageControl->count() != 40) state.SkipWithError("the board was not shown");
  for (auto _ : state) {
    const int before = w.preview->Builds();
    w.Save(edit);
    QElapsedTimer waited;
    waited.start();
    while (w.preview->Builds() == before && waited.elapsed() < 5000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    if (w.preview->Builds() == before) state.SkipWithError("the save was not followed");
  }
  state.counters["controls"] = 2000;
  state.counters["bar_lines"] = w.preview->BarLines().size();
}
BENCHMARK(BM_PreviewSaveToPages)
    ->ArgName("edit")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->UseRealTime();

// The rebuild itself, without the watcher and the pause; the save is not timed.
void BM_PreviewRebuild(benchmark::State& state) {
  PreviewedBoard w;
  const auto edit = static_cast<Edit>(state.range(0));
  const QWidget* kept = w.form->PageControl->widget(39);
  bool keptAll = true;
  for (auto _ : state) {
    state.PauseTiming();
    w.Save(edit);
    state.ResumeTiming();
    w.preview->Rebuild();
    QCoreApplication::processEvents();
    keptAll = keptAll && w.form->PageControl->widget(39) == kept;
  }
  if (w.form->PageControl->count() != 40) state.SkipWithError("the board was not shown");
  state.counters["controls"] = 2000;
  // Whether the last page kept its widgets through every save.
  state.counters["kept_last_page"] = keptAll;
}
BENCHMARK(BM_PreviewRebuild)
    ->ArgName("edit")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

// The bare work inside it: the description compiled in memory.
void BM_CompileAlone(benchmark::State& state) {
  PreviewedBoard w;
  for (auto _ : state) {
    tool::CompileResult r = tool::Compile(w.text);
    benchmark::DoNotOptimize(r.bytes.data());
  }
}
BENCHMARK(BM_CompileAlone)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Loading the board as Load BIOS does, which builds the same pages.
void BM_LoadBiosSameBoard(benchmark::State& state) {
  PreviewedBoard w;
  auto form = std::make_unique<TForm1>(w.dir.path() + QLatin1Char('/'));
  form->show();
  for (auto _ : state) {
    form->LoadBios(w.image);
    QCoreApplication::processEvents();
  }
  if (form->PageControl->count() != 40) state.SkipWithError("the board did not load");
}
BENCHMARK(BM_LoadBiosSameBoard)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
