// Throughput of the image record's own loops: the undo-to-image copy of a
// whole 24-megapixel image (8-bit and float colour), the brush line helpers
// against their one-pixel-at-a-time reference, and plane allocation.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "Vls/lib/record/image.h"

namespace {

constexpr ULONG kWidth = 6000, kHeight = 4000;

// A bare 24- or 96-bit image layer (it keeps undo planes).
struct Record {
  Qv_Image *image = new Qv_Image{};
  explicit Record(ULONG depth) {
    image->kind = QvImageKind_ImageLayer;
    Qv_AllocImage(image, kWidth, kHeight, depth, 0);
  }
  ~Record() {
    Qv_DeallocImage(image);
    delete image;
  }
};

void BM_CopyUndoToImageData(benchmark::State &state) {
  Record record(ULONG(state.range(0)));
  const size_t element = state.range(0) == 96 ? 4 : 1;
  // Touch every page once so that the figure is the copy, not page faults.
  Qv_CopyImageToUndoData(record.image, 0, 0, kWidth - 1, kHeight - 1, 0, 0);
  Qv_CopyUndoToImageData(record.image, 0, 0, kWidth - 1, kHeight - 1, 0, 0);
  for (auto _ : state) {
    Qv_CopyUndoToImageData(record.image, 0, 0, kWidth - 1, kHeight - 1, 0, 0);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 3 * element);
}
BENCHMARK(BM_CopyUndoToImageData)->Arg(24)->Arg(96)->Unit(benchmark::kMillisecond);

void BM_AddMediaLine(benchmark::State &state) {
  std::vector<UBYTE> t(kWidth), m(kWidth);
  for (ULONG i = 0; i < kWidth; ++i) t[i] = UBYTE(i * 7), m[i] = UBYTE(i * 13);
  for (auto _ : state) {
    Qv__AddMediaLineToTransparency(t.data(), m.data(), 128, kWidth);
    benchmark::DoNotOptimize(t.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kWidth);
}
BENCHMARK(BM_AddMediaLine);

// The plain formula, one pixel at a time, as the reference figure.
void BM_AddMediaLineReference(benchmark::State &state) {
  std::vector<UBYTE> t(kWidth), m(kWidth);
  for (ULONG i = 0; i < kWidth; ++i) t[i] = UBYTE(i * 7), m[i] = UBYTE(i * 13);
  for (auto _ : state) {
    UBYTE *tp = t.data();
    const UBYTE *mp = m.data();
    for (ULONG i = 0; i < kWidth; ++i) {
      benchmark::DoNotOptimize(tp[i] = UBYTE(std::min<ULONG>(255, tp[i] + ((ULONG(mp[i]) * 128) >> 8))));
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kWidth);
}
BENCHMARK(BM_AddMediaLineReference);

void BM_AddMediaLine32f(benchmark::State &state) {
  std::vector<float> t(kWidth, 0.25f), m(kWidth, 0.5f);
  for (auto _ : state) {
    Qv__AddMediaLineToTransparency32f(t.data(), m.data(), 0.001f, kWidth);
    benchmark::DoNotOptimize(t.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kWidth);
}
BENCHMARK(BM_AddMediaLine32f);

void BM_AllocImageData(benchmark::State &state) {
  for (auto _ : state) {
    APTR plane = Qv_AllocImageData(kWidth, kHeight + 4, 8);
    benchmark::DoNotOptimize(plane);
    Qv_FreeImageData(plane);
  }
}
BENCHMARK(BM_AllocImageData)->Unit(benchmark::kMillisecond);

}  // namespace
