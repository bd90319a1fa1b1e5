// What the filter benchmarks share: a 24-megapixel picture (6000 x 4000)
// whose undo planes hold the samples a filter reads and whose data planes
// take its output, the whole picture as one band, the same picture
// interleaved for libvips, and the timing of a libvips operation written to
// memory (operation cache off) on one thread or every core.
#pragma once

#include <benchmark/benchmark.h>

#include <vector>

#include "Qv/main.h"
#include "Vls/Image.h"
#include "Vls/lib/compose/modeband.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imageids.h"
#include "bench/rows.h"
#include "bench/timing.h"
#include "host/exec/workers.h"

#ifdef VC_HAVE_VIPS
#include <vips/vips.h>
#endif

namespace filterbench {

constexpr ULONG kWidth = 6000, kHeight = 4000;

inline UBYTE Sample(int c, ULONG x, ULONG y) {
  return UBYTE((c * 59 + x * 7 + y * 3 + ((x * y) >> 5)) & 255);
}

// Runs fill(y) for every row of the picture on the worker pool.
template <class Fill>
void ForEachRow(Fill fill) {
  benchrows::ForEachRow(kHeight, fill);
}

// A picture of the samples (depth 24 or 96).
inline Qv_Image *NewPicture(ULONG depth) {
  auto *image = static_cast<Qv_Image *>(
      Qv_CreateImageObject("Image", Qv_ImageKind, QvImageKind_Image, QvTAG_Done));
  if (!image || !Qv_AllocImage(image, kWidth, kHeight, depth, 0)) return nullptr;
  ForEachRow([&](ULONG y) {
    for (ULONG x = 0; x < kWidth; ++x) {
      if (depth == 96) {
        image->fundo_r[y][x] = Sample(0, x, y) / 255.0f;
        image->fundo_g[y][x] = Sample(1, x, y) / 255.0f;
        image->fundo_b[y][x] = Sample(2, x, y) / 255.0f;
      } else {
        image->undo_r[y][x] = Sample(0, x, y), image->undo_g[y][x] = Sample(1, x, y);
        image->undo_b[y][x] = Sample(2, x, y);
      }
    }
  });
  return image;
}

// One picture per depth for the whole run.
inline Qv_Image *Picture(ULONG depth) {
  static Qv_Image *pictures[2] = {};
  Qv_Image *&p = pictures[depth == 96];
  if (!p) p = NewPicture(depth);
  return p;
}

// The whole picture as one band: rows from the undo planes, output into the
// data planes.
struct WholeBand {
  Qv_ImageLock band{}, rows{};
  Qv_ModeBandMsg msg{};
  explicit WholeBand(Qv_Image *image) {
    band.image = rows.image = image;
    band.x2 = rows.x2 = LONG(kWidth) - 1, band.y2 = rows.y2 = LONG(kHeight) - 1;
    for (Qv_ImageLock *l : {&band, &rows}) {
      l->rows_r = image->undo_r, l->rows_g = image->undo_g, l->rows_b = image->undo_b;
      l->frows_r = image->fundo_r, l->frows_g = image->fundo_g, l->frows_b = image->fundo_b;
    }
    msg.band = &band;
    msg.out_r = image->data_r, msg.out_g = image->data_g, msg.out_b = image->data_b;
    msg.fout_r = image->fdata_r, msg.fout_g = image->fdata_g, msg.fout_b = image->fdata_b;
  }
};

inline void Report(benchmark::State &state, double seconds, double reference, const char *name) {
  state.SetIterationTime(seconds);
  state.counters["ms"] = seconds * 1e3;
  state.counters["ref_ms"] = reference * 1e3;
  state.counters[name] = seconds / reference;
}

#ifdef VC_HAVE_VIPS
// The same picture interleaved, as libvips reads it.
inline VipsImage *VipsPicture(bool fl) {
  static std::vector<UBYTE> bytes;
  static std::vector<float> floats;
  if (bytes.empty()) {
    bytes.resize(size_t(kWidth) * kHeight * 3);
    floats.resize(bytes.size());
    ForEachRow([&](ULONG y) {
      for (ULONG x = 0; x < kWidth; ++x)
        for (int c = 0; c < 3; ++c) {
          const size_t i = (size_t(y) * kWidth + x) * 3 + size_t(c);
          bytes[i] = Sample(c, x, y);
          floats[i] = bytes[i] / 255.0f;
        }
    });
  }
  return fl ? vips_image_new_from_memory(floats.data(), floats.size() * 4, int(kWidth),
                                         int(kHeight), 3, VIPS_FORMAT_FLOAT)
            : vips_image_new_from_memory(bytes.data(), bytes.size(), int(kWidth), int(kHeight), 3,
                                         VIPS_FORMAT_UCHAR);
}

// Writes an operation's result to memory, as a caller would take it, and
// lets it go (an operation that failed gives nothing to write).
inline void WriteOut(VipsImage *out) {
  size_t size = 0;
  void *mem = out ? vips_image_write_to_memory(out, &size) : nullptr;
  benchmark::DoNotOptimize(mem);
  g_free(mem);
  if (out) g_object_unref(out);
}

// The best time of an operation made by make(in) and written to memory.
template <class Make>
double VipsBest(bool fl, bool one, Make make) {
  vips_concurrency_set(one ? 1 : int(Qv_WorkerCount()));
  VipsImage *in = VipsPicture(fl);
  auto run = [&] { WriteOut(make(in)); };
  const double t = benchtiming::Best(3, run);
  g_object_unref(in);
  return t;
}

// Our filter (ours(picture)) beside libvips's operation (theirs(input)) on
// the same picture; start() readies both sides once. range(0): 0 every
// core, 1 one thread.
template <class Ours, class Theirs>
void AgainstVips(benchmark::State &state, ULONG depth, void (*start)(), Ours ours, Theirs theirs) {
  start();
  const bool one = state.range(0) == 1;
  Qv_Image *image = Picture(depth);
  if (!image) return state.SkipWithError("no memory for the picture");
  for (auto _ : state) {
    Qv_SetWorkerLimit(one ? 1 : 0);
    const double t = benchtiming::Best(3, [&] { ours(image); });
    Qv_SetWorkerLimit(0);
    Report(state, t, VipsBest(depth == 96, one, theirs), "vs_vips");
  }
}
#endif

}  // namespace filterbench
