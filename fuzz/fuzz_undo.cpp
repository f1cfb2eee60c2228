// Arbitrary bytes as a sequence of edits, undos and redos on an image, made through the calls
// the window's undo steps make: each edit recorded as a byte patch of the field it writes (or
// of the whole image), kept on a history that a new edit cuts after the current step. Undoing
// everything gives the bytes as loaded; redoing everything gives the bytes of the last edit.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzBoard.h"
#include "image/BytePatch.h"
#include "image/Fields.h"
#include "settings/PagePlan.h"

using namespace zarn;

namespace {

// The image's bytes: every edit here writes inside them, so the rest of the buffer stays zero.
std::vector<std::uint8_t> Bytes(const ImageBuffer& image) {
  const ByteView loaded = image.Loaded();
  return std::vector<std::uint8_t>(loaded.data(), loaded.data() + loaded.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const SettingsFile& settings = fuzz::BoardSettings();
  static auto image = std::make_unique<ImageBuffer>();
  // The first bytes are the image's block body, the rest the sequence.
  const std::size_t body = std::min<std::size_t>(size, 64);
  fuzz::LoadBoardImage(*image, data, body, 0);
  const std::vector<std::uint8_t> loaded = Bytes(*image);
  const PagePlan plan = PlanPages(settings, *image);
  if (plan.controls.empty()) std::abort();

  std::vector<BytePatch> history;
  std::size_t done = 0;  // steps of history in effect
  std::vector<std::uint8_t> tip = loaded;
  int wholeEdits = 0;
  auto push = [&](BytePatch patch) {
    if (patch.Empty()) return;
    history.resize(done);
    history.push_back(std::move(patch));
    done = history.size();
    tip = Bytes(*image);
  };
  std::size_t i = body;
  auto next = [&]() -> std::uint8_t { return i < size ? data[i++] : 0; };
  while (i < size) {
    const std::uint8_t op = next();
    const PlannedControl& c = plan.controls[next() % plan.controls.size()];
    switch (op % 5) {
      case 0: {  // a list choice
        const std::uint32_t index = next() % 5 == 4 ? 0xFFFFFFFF : next() % 4;
        if (c.place)
          push(BytePatch::Record(*image, c.place->imageOffset, c.place->size, [&](ImageBuffer& im) {
            SetField(im, settings.Data(), c.field, index);
          }));
        break;
      }
      case 1: {  // a stored text
        std::string text;
        for (std::uint8_t n = next() % 24; n > 0 && i < size; --n)
          text.push_back(static_cast<char>(next()));
        if (c.place)
          push(BytePatch::Record(*image, c.place->imageOffset, c.place->size, [&](ImageBuffer& im) {
            StoreText(im, settings.Data(), c.field, text);
          }));
        break;
      }
      case 2:
        if (done > 0) history[--done].Undo(*image);
        break;
      case 3:
        if (done < history.size()) history[done++].Redo(*image);
        break;
      default: {  // an edit anywhere, as a profile or an EEPROM injection makes
        if (wholeEdits++ >= 2) break;
        const std::uint32_t high = next();
        const std::uint32_t at = (high << 8 | next()) % (fuzz::kBoardImageSize - 8);
        const std::uint8_t value = next();
        // Recorded as RecordAnywhere records the whole buffer, over the board's image alone:
        // nothing here writes past it, and a copy of 4 MiB a run would slow the fuzzer tenfold.
        push(BytePatch::Record(*image, 0, fuzz::kBoardImageSize, [&](ImageBuffer& im) {
          std::memset(im.Bytes().data() + at, value, 8);
        }));
        break;
      }
    }
  }
  while (done > 0) history[--done].Undo(*image);
  if (Bytes(*image) != loaded) std::abort();
  while (done < history.size()) history[done++].Redo(*image);
  if (Bytes(*image) != tip) std::abort();
  return 0;
}
