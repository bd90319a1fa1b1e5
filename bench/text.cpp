// Text: 10,000 characters of running words laid out (wrapped, kerned) and
// drawn into a 24-megapixel (6000 x 4000) coverage plane, 8-bit and float,
// beside FreeType rendering the same characters itself in the same run
// (FT_Load_Char + FT_Render_Glyph of each, the same face and size, nothing
// drawn). Counters: chars_per_s (ours) and ft_chars_per_s, and vs_freetype,
// our time over FreeType's. Our fonts keep their glyphs, so a run after the
// first renders none; the first run (cold) is reported too. Every time is
// the best of its repetitions, on the thread's own clock.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Vls/Actions/textlayout.h"
#include "bench/timing.h"
#include "host/graphics/rastport.h"

namespace {

constexpr LONG kWidth = 6000, kHeight = 4000, kSize = 24;
constexpr size_t kCharacters = 10000;

std::string Words() {
  const char *words[] = {"Vellichrome", "draws", "text", "on", "layers,", "kerned", "AVATAR", "Wave", "and",
                         "wrapped;", "the", "quick", "brown", "fox", "jumps", "over", "lazy", "dogs."};
  std::string text;
  for (size_t i = 0; text.size() < kCharacters; ++i) {
    text += words[i % std::size(words)];
    text += ' ';
  }
  text.resize(kCharacters);
  return text;
}

std::string FontFile() {
  char path[4096];
  return Qv_FindFontFile("DejaVu Sans", path, sizeof path) ? path : "";
}

// FreeType's own rendering of every character of the text.
double FreeTypeTime(const std::string &file, const std::string &text) {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, file.c_str(), 0, &face) != 0) return 0;
  FT_Size_RequestRec request{FT_SIZE_REQUEST_TYPE_CELL, 0, FT_Long(kSize) << 6, 0, 0};
  FT_Request_Size(face, &request);
  auto clock = [] { return benchtiming::NowOn(true); };
  const double seconds = benchtiming::BestOn(clock, 3, [&] {
    for (unsigned char c : text) {
      if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) == 0) FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
      benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
    }
  });
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return seconds;
}

template <class T>
void BM_Text(benchmark::State &state) {
  const std::string file = FontFile();
  if (file.empty()) return state.SkipWithError("no DejaVu Sans");
  const std::string text = Words();
  std::vector<T> plane(size_t(kWidth) * size_t(kHeight), T(0));
  std::vector<T *> rows;
  for (LONG y = 0; y < kHeight; ++y) rows.push_back(plane.data() + size_t(y) * size_t(kWidth));
  auto clock = [] { return benchtiming::NowOn(true); };
  // A size no other run used: the first pass renders every glyph.
  static LONG cold_size = kSize + 1;
  const Qv_TextFontKey cold_key{file, cold_size++, 0, 1, 0};
  const Qv_TextFontKey key{file, kSize, 0, 1, 0};
  auto run = [&](const Qv_TextFontKey &k) {
    const Qv_TextFontRef font = Qv__FindTextFont(k);
    const Qv_TextLayout layout = Qv__LayoutText(font, text.data(), text.size(), {0, 0, kWidth, kHeight}, 0);
    LONG changed[4];
    Qv__DrawTextLayout<T>(layout, rows.data(), kWidth, kHeight, 0, 0, kHeight, changed);
    benchmark::DoNotOptimize(changed);
  };
  for (auto _ : state) {
    const double cold = benchtiming::BestOn(clock, 1, [&] { run(cold_key); });
    const double ours = benchtiming::BestOn(clock, 5, [&] { run(key); });
    const double theirs = FreeTypeTime(file, text);
    state.SetIterationTime(ours);
    state.counters["chars_per_s"] = double(kCharacters) / ours;
    state.counters["cold_chars_per_s"] = double(kCharacters) / cold;
    state.counters["ft_chars_per_s"] = double(kCharacters) / theirs;
    state.counters["vs_freetype"] = ours / theirs;
    state.counters["cold_vs_freetype"] = cold / theirs;
  }
}

BENCHMARK(BM_Text<UBYTE>)->Name("Text/8bit")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Text<float>)->Name("Text/float")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
