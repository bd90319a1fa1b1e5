// Throughput of the image core's hot loops on a 24-megapixel image
// (6000 x 4000): the layer blend lines (8-bit and float) row by row, and
// whole-image blits, each beside memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Vls/lib/compose/blend.h"
#include "Vls/lib/compose/blit.h"
#include "Vls/lib/record/image.h"

namespace {

constexpr int kWidth = 6000, kHeight = 4000;
// The unit behind every byte count below: 24,000,000 pixels, so three planes take 72,000,000 bytes
// at 8 bits a channel and 288,000,000 as floats.
constexpr size_t kPixels = size_t(kWidth) * kHeight;

// Three planes of one element type, 64-byte aligned rows as in a record.
template <class T>
struct Planes {
  // Tables of row pointers, read as r[y][x]. The planes belong to this struct until its destructor
  // frees them.
  T **r, **g, **b;
  explicit Planes(T fill) {
    const ULONG depth = sizeof(T) == 1 ? 8 : 32;
    r = static_cast<T **>(Qv_AllocImageData(kWidth, kHeight, depth));
    g = static_cast<T **>(Qv_AllocImageData(kWidth, kHeight, depth));
    b = static_cast<T **>(Qv_AllocImageData(kWidth, kHeight, depth));
    // Columns repeat every seven pixels: a byte fill of 40 gives 40, 53, and so on up to 118, a
    // float fill of 0.2 gives about 0.2 to 0.26. A byte fill above 177 would wrap, as 6 * 13 = 78
    // is added at most. Writing every pixel here also touches the pages before any timing starts.
    for (T **p : {r, g, b})
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) p[y][x] = T(fill + T(x % 7) * T(sizeof(T) == 1 ? 13 : 0.01));
  }
  ~Planes() {
    Qv_FreeImageData(r);
    Qv_FreeImageData(g);
    Qv_FreeImageData(b);
  }
  // The result borrows the row tables, so this object must outlive it. The element type alone
  // picks the depth and the fields; the argument changes nothing.
  Qv_ImagePlanes View(bool is_float) {
    Qv_ImagePlanes v;
    v.width = kWidth, v.height = kHeight;
    // Decided at compile time, because the byte and float fields take different pointer types and
    // the branch not taken must not be compiled for T.
    if constexpr (sizeof(T) == 1) {
      v.depth = 24, v.data_r = r, v.data_g = g, v.data_b = b;
    } else {
      v.depth = 96, v.fdata_r = r, v.fdata_g = g, v.fdata_b = b;
    }
    (void)is_float;
    return v;
  }
};

// Each benchmark starts from 256 throughout and lowers only the values it is about. The float
// blend is handed high, mid and shadow alone, so changing the other six has no effect there.
struct Opacities {
  ULONG red = 256, green = 256, blue = 256, hue = 256, sat = 256, value = 256;
  ULONG high = 256, mid = 256, shadow = 256;
};

// One blend line per row of the image; bytes are the three channels of t.
void Blend8(benchmark::State &state, Opacities o, ULONG vignette) {
  Planes<UBYTE> top(40), below(100);
  // Passed by address and shared by every row and pass, so a table stored here by one call is
  // still there for the next. It is released with free after the loop, which does nothing if it
  // stayed null.
  UBYTE *table = nullptr;
  UWORD flag = 1;
  Qv_BlendLayer layer;
  layer.width = kWidth, layer.height = kHeight, layer.vignette_mode = vignette;
  layer.tone_buffer = &table, layer.tone_flag = &flag;
  for (auto _ : state) {
    for (int y = 0; y < kHeight; ++y)
      Qv__BlendLine(&layer, top.r[y], top.g[y], top.b[y], below.r[y], below.g[y], below.b[y], 0,
                    y, kWidth, o.red, o.green, o.blue, o.hue, o.sat, o.value, o.high, o.mid,
                    o.shadow);
    // Makes the compiler treat the pass's writes as seen, so they can't be dropped. Once a pass is
    // enough.
    benchmark::ClobberMemory();
  }
  std::free(table);
  // Counts one set of planes, though each call is given two, to match the memcpy figure.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPixels) * 3);
}

void Blend32f(benchmark::State &state, Opacities o, ULONG vignette) {
  Planes<float> top(0.2f), below(0.5f);
  Qv_BlendLayer layer;
  layer.width = kWidth, layer.height = kHeight, layer.vignette_mode = vignette;
  for (auto _ : state) {
    for (int y = 0; y < kHeight; ++y)
      Qv__BlendLine32f(&layer, top.r[y], top.g[y], top.b[y], below.r[y], below.g[y], below.b[y],
                       0, y, kWidth, o.high, o.mid, o.shadow);
    benchmark::ClobberMemory();
  }
  // The 64-bit casts matter: at 288,000,000 bytes a pass, eight passes already exceed a 32-bit
  // signed integer.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPixels) * 3 * 4);
}

void BM_BlendLine8_Channels(benchmark::State &state) {
  Opacities o;
  o.red = o.green = o.blue = 200;
  Blend8(state, o, 0);
}
void BM_BlendLine8_Tone(benchmark::State &state) {
  Opacities o;
  o.high = 128;
  Blend8(state, o, 0);
}
void BM_BlendLine8_HSV(benchmark::State &state) {
  Opacities o;
  o.sat = 128;
  Blend8(state, o, 0);
}
void BM_BlendLine8_Vignette(benchmark::State &state) { Blend8(state, Opacities{}, 2); }
void BM_BlendLine32f_Tone(benchmark::State &state) {
  Opacities o;
  o.high = 128;
  Blend32f(state, o, 0);
}
void BM_BlendLine32f_Vignette(benchmark::State &state) { Blend32f(state, Opacities{}, 2); }

template <class T>
void Blit(benchmark::State &state, LONG opacity) {
  Planes<T> dest(T(0)), src(T(1));
  const Qv_ImagePlanes d = dest.View(sizeof(T) == 4), s = src.View(sizeof(T) == 4);
  for (auto _ : state) {
    // One call covers the whole image, where the blends make one call a row.
    benchmark::DoNotOptimize(Qv__BlitPlanes(d, 0, 0, s, 0, 0, kWidth, kHeight, opacity, 0));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPixels) * 3 * int64_t(sizeof(T)));
}
void BM_Blit24(benchmark::State &state) { Blit<UBYTE>(state, 255); }
void BM_Blit24_Opacity128(benchmark::State &state) { Blit<UBYTE>(state, 128); }
void BM_Blit96(benchmark::State &state) { Blit<float>(state, 255); }
void BM_Blit96_Opacity128(benchmark::State &state) { Blit<float>(state, 128); }

// The yardstick: one memcpy of the same bytes.
void Memcpy(benchmark::State &state, size_t bytes) {
  // Both buffers are written before the loop, so first-touch page faults stay out of the timing.
  std::vector<char> from(bytes, 1), to(bytes, 0);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
void BM_Memcpy_8bitImage(benchmark::State &state) { Memcpy(state, kPixels * 3); }
void BM_Memcpy_FloatImage(benchmark::State &state) { Memcpy(state, kPixels * 3 * 4); }

}  // namespace

// Registration order is run order, so each memcpy is reported just ahead of the benchmarks of its
// own pixel type.
BENCHMARK(BM_Memcpy_8bitImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlendLine8_Channels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlendLine8_Tone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlendLine8_HSV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlendLine8_Vignette)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Blit24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Blit24_Opacity128)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy_FloatImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlendLine32f_Tone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlendLine32f_Vignette)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Blit96)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Blit96_Opacity128)->Unit(benchmark::kMillisecond);
