// MedianMode: the median filter (MedianMode.h).
#include "modes/MedianMode.h"

#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "Qv/Catalog.h"
#include "Vls/lib/compose/vectorclones.h"
#include "host/exec/cpu.h"
#include "modes/classes.h"
#include "modes/filterlines.h"
#include "modes/medianbands.h"

namespace qv::modes {

namespace {

constexpr LONG kSelectiveDifference = 40;

// count[i] += (line[i] >= trial[i]) over n values; byte counts serve
// windows of fewer than 256 values.
QV_VECTOR_CLONES void CountAtLeast(UBYTE *count, const UBYTE *line, const UBYTE *trial, LONG n) {
  for (LONG i = 0; i < n; ++i) count[i] += UBYTE(line[i] >= trial[i]);
}
QV_VECTOR_CLONES void CountAtLeast(UWORD *count, const UBYTE *line, const UBYTE *trial, LONG n) {
  for (LONG i = 0; i < n; ++i) count[i] += UWORD(line[i] >= trial[i]);
}
// ans[i] = trial[i] where count[i] >= need.
template <class C>
QV_VECTOR_CLONES void Keep(UBYTE *ans, const UBYTE *trial, const C *count, ULONG need, LONG n) {
  for (LONG i = 0; i < n; ++i) ans[i] = count[i] >= need ? trial[i] : ans[i];
}

// The medians of the columns c0 .. c0 + n - 1 of the window rows `lines`
// (each holding the row from column x1 - r), into ans.
template <class C>
void MedianSpan(UBYTE *const *lines, LONG size, LONG c0, LONG n, UBYTE *ans) {
  UBYTE trial[512];
  C count[512];
  const ULONG need = ULONG(size * size + 1) / 2;  // values at or above the median
  std::fill(ans, ans + n, UBYTE(0));
  for (int bit = 7; bit >= 0; --bit) {
    for (LONG i = 0; i < n; ++i) trial[i] = UBYTE(ans[i] | (1u << bit));
    std::fill(count, count + n, C(0));
    for (LONG row = 0; row < size; ++row)
      for (LONG j = 0; j < size; ++j) CountAtLeast(count, lines[row] + c0 + j, trial, n);
    Keep(ans, trial, count, need, n);
  }
}

template <class T>
bool Differs(T m, T p) {
  if constexpr (sizeof(T) == 1)
    return std::abs(LONG(m) - LONG(p)) > kSelectiveDifference;
  else
    return std::fabs(m - p) > float(kSelectiveDifference) / 255.0f;
}

void MedianRow8(UBYTE *const *lines, LONG r, LONG n, UBYTE *o) {
  const LONG size = 2 * r + 1;
  for (LONG c0 = 0; c0 < n; c0 += 512) {
    const LONG len = std::min<LONG>(512, n - c0);
    if (size * size < 256)
      MedianSpan<UBYTE>(lines, size, c0, len, o + c0);
    else
      MedianSpan<UWORD>(lines, size, c0, len, o + c0);
  }
}

// The exchanges of selection networks that leave the middle of 9 and of
// 25 values at place 4 and 12 (the first of a pair takes the smaller value):
// 19 and 99 compare-exchanges, checked on every input of zeros and ones
// (which proves them for all values).
constexpr UBYTE kMiddleOf9[19][2] = {
    {1, 2}, {4, 5}, {7, 8}, {0, 1}, {3, 4}, {6, 7}, {1, 2}, {4, 5}, {7, 8}, {0, 3},
    {5, 8}, {4, 7}, {3, 6}, {1, 4}, {2, 5}, {4, 7}, {4, 2}, {6, 4}, {4, 2}};
constexpr UBYTE kMiddleOf25[99][2] = {
    {0, 1}, {3, 4}, {2, 4}, {2, 3}, {6, 7}, {5, 7}, {5, 6}, {9, 10}, {8, 10}, {8, 9}, {12, 13},
    {11, 13}, {11, 12}, {15, 16}, {14, 16}, {14, 15}, {18, 19}, {17, 19}, {17, 18}, {21, 22},
    {20, 22}, {20, 21}, {23, 24}, {2, 5}, {3, 6}, {0, 6}, {0, 3}, {4, 7}, {1, 7}, {1, 4},
    {11, 14}, {8, 14}, {8, 11}, {12, 15}, {9, 15}, {9, 12}, {13, 16}, {10, 16}, {10, 13},
    {20, 23}, {17, 23}, {17, 20}, {21, 24}, {18, 24}, {18, 21}, {19, 22}, {8, 17}, {9, 18},
    {0, 18}, {0, 9}, {10, 19}, {1, 19}, {1, 10}, {11, 20}, {2, 20}, {2, 11}, {12, 21}, {3, 21},
    {3, 12}, {13, 22}, {4, 22}, {4, 13}, {14, 23}, {5, 23}, {5, 14}, {15, 24}, {6, 24}, {6, 15},
    {7, 16}, {7, 19}, {13, 21}, {15, 23}, {7, 13}, {7, 15}, {1, 9}, {3, 11}, {5, 17}, {11, 17},
    {9, 17}, {4, 10}, {6, 12}, {7, 14}, {4, 6}, {4, 7}, {12, 14}, {10, 14}, {6, 7}, {10, 12},
    {6, 10}, {6, 17}, {12, 17}, {7, 17}, {7, 10}, {12, 18}, {7, 12}, {10, 18}, {12, 20},
    {10, 20}, {10, 12}};

// Eight pixels' windows at a time, one vector per window place: the
// network's exchanges are element-wise minima and maxima, so every pixel
// gets the value the ordering of its own window puts in the middle.
using Floats8 = float __attribute__((vector_size(32)));

// One exchange: the first place takes b where b < a, else a; the second
// the other. Written with a comparison it costs a compare and two blends.
struct CompareExchange {
  static void Apply(Floats8 &a, Floats8 &b) {
    const auto lower = b < a;
    const Floats8 low = lower ? b : a;
    b = lower ? a : b;
    a = low;
  }
};

#if defined(__x86_64__)
// The same exchange in two instructions: the processor's minimum of (b, a)
// answers b < a ? b : a and its maximum of (a, b) answers b < a ? a : b,
// NaNs and signed zeros included, so both give the same bits.
struct MinMaxExchange {
  [[gnu::target("avx2")]] static void Apply(Floats8 &a, Floats8 &b) {
    const __m256 va = __m256(a), vb = __m256(b);
    a = Floats8(_mm256_min_ps(vb, va));
    b = Floats8(_mm256_max_ps(va, vb));
  }
};
#endif

template <LONG kSize, class Exchange, size_t kExchanges>
[[gnu::always_inline]] inline LONG MiddleBlocks(float *const *lines, LONG n, float *o,
                                                const UBYTE (&network)[kExchanges][2]) {
  LONG i = 0;
  for (; i + 8 <= n; i += 8) {
    Floats8 p[kSize * kSize];
    for (LONG row = 0; row < kSize; ++row)
      for (LONG col = 0; col < kSize; ++col)
        __builtin_memcpy(&p[row * kSize + col], lines[row] + i + col, sizeof(Floats8));
#pragma GCC unroll 128  // constant places: the vectors stay in registers
    for (const auto &e : network) Exchange::Apply(p[e[0]], p[e[1]]);
    __builtin_memcpy(o + i, &p[kSize * kSize / 2], sizeof(Floats8));
  }
  return i;
}

template <LONG kSize, size_t kExchanges>
LONG MiddleBlocksPlain(float *const *lines, LONG n, float *o, const UBYTE (&network)[kExchanges][2]) {
  return MiddleBlocks<kSize, CompareExchange>(lines, n, o, network);
}

#if defined(__x86_64__)
template <LONG kSize, size_t kExchanges>
[[gnu::target("avx2"), gnu::flatten]] LONG MiddleBlocksAvx2(float *const *lines, LONG n, float *o,
                                              const UBYTE (&network)[kExchanges][2]) {
  return MiddleBlocks<kSize, MinMaxExchange>(lines, n, o, network);
}
#endif

// The pixels of a row whose windows the network takes, eight at a time;
// returns how many.
template <LONG kSize, size_t kExchanges>
LONG MiddleOfRow(float *const *lines, LONG n, float *o, const UBYTE (&network)[kExchanges][2]) {
#if defined(__x86_64__)
  if (Qv_CpuHasAvx2()) return MiddleBlocksAvx2<kSize>(lines, n, o, network);
#endif
  return MiddleBlocksPlain<kSize>(lines, n, o, network);
}

void MedianRowFloat(float *const *lines, LONG r, LONG n, float *o) {
  const LONG size = 2 * r + 1;
  float window[33 * 33];
  const LONG middle = (size * size - 1) / 2;
  LONG i = size == 3 ? MiddleOfRow<3>(lines, n, o, kMiddleOf9) : size == 5 ? MiddleOfRow<5>(lines, n, o, kMiddleOf25) : 0;
  for (; i < n; ++i) {
    float *w = window;
    for (LONG row = 0; row < size; ++row) w = std::copy(lines[row] + i, lines[row] + i + size, w);
    std::nth_element(window, window + middle, window + size * size);
    o[i] = window[middle];
  }
}

template <class T>
void MedianPlane(const Qv_BandView<T> &v, const PlaneRows<T> &in, T **out, LONG r) {
  const LONG n = v.Count(), size = 2 * r + 1, width = n + 2 * r;
  T *store = ScratchLine<T>(size_t(width * size));
  T *lines[33];
  for (LONG y = v.y1; y <= v.y2; ++y) {
    for (LONG row = 0; row < size; ++row) {
      lines[row] = store + row * width;
      ReadClampedRow(in, y - r + row, v.x1 - r, v.x2 + r, lines[row]);
    }
    T *o = out[y - v.y1];
    if constexpr (sizeof(T) == 1)
      MedianRow8(lines, r, n, o);
    else
      MedianRowFloat(lines, r, n, o);
    if (r == 1) {
      const T *p = lines[1] + 1;
      for (LONG i = 0; i < n; ++i)
        if (!Differs(o[i], p[i])) o[i] = p[i];
    }
  }
}

}  // namespace

BandResult MedianBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, LONG radius) {
  const LONG r = RangeOf(Qv_MedianModeSettings, Qv_SetModeRadius).Hold(radius);
  return SplitRows(msg, [&](const Qv_ModeBandMsg &part) {
    return ForEachPlane(part, rows, kAllDepths,
                        [&](const auto &v, const auto &in, auto **out, int) {
                          using T = std::remove_cvref_t<decltype(**out)>;
                          // 3 x 3 in 8 bits: the median of sorted columns
                          // (remove noise's), the pixel kept where it is
                          // within the selective difference - the same
                          // choice, by a few compare-exchanges.
                          if constexpr (sizeof(T) == 1)
                            if (r == 1) {
                              RemoveNoisePlane(in, {v.x1, v.y1, v.x2, v.y2}, out,
                                               double(kSelectiveDifference));
                              return true;
                            }
                          MedianPlane(v, in, out, r);
                          return true;
                        });
  });
}

}  // namespace qv::modes

namespace {

using namespace qv::modes;

struct MedianModeObject {
  Qv_Object header;
  Qv_ImageLock kept;
};

struct MedianFilter {
  struct Settings {
    LONG radius;
  };
  static bool Begin(Qv_Object *obj, const Qv_ModePass &, Settings *s) {
    s->radius = HeldSetting(obj, Qv_MedianModeSettings, Qv_SetModeRadius);
    return true;
  }
  static Reach ReachOf(const Settings &s, const Qv_Image *) { return {s.radius, s.radius}; }
  static BandResult Band(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Settings &s) {
    return MedianBand(msg, rows, s.radius);
  }
  static Qv_ImageLock *KeptRows(Qv_Object *obj) { return &SelfOf<MedianModeObject>(obj)->kept; }
};

constexpr BandFunctions kBands = FilterFunctions<MedianFilter>();

IPTR DoMedianMode(Qv_Object *obj, ULONG id, IPTR *args) {
  IPTR result = 0;
  if (Answer(obj, id, args, kBands, &result)) return result;
  if (AnswerSettings(obj, id, args, Qv_MedianModeSettings, &result)) return result;
  switch (id) {
    case Qv_CreateModePanel: return SettingsPanel(obj, Qv_MedianModeSettings);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

bool Setup(Qv_Object *obj, struct TagItem *) {
  SetInitialValues(obj, Qv_MedianModeSettings);
  return true;
}

void Release(Qv_Object *obj) { Qv_CleanupImageLock(&SelfOf<MedianModeObject>(obj)->kept); }

constexpr qv::ClassInfo kInfo{.Name = "MedianMode",
                              .Super = "RootMode",
                              .ClassID = 0x808,
                              .InstanceSize = sizeof(MedianModeObject),
                              .Do = DoMedianMode,
                              .Setup = Setup,
                              .Release = Release};
using MedianModeClass = qv::ClassOf<kInfo>;

}  // namespace

ULONG Qv_InitMedianModeClass(Qv_GlobalData *gd) { return MedianModeClass::Init(gd); }
void Qv_CleanupMedianModeClass() { MedianModeClass::Cleanup(); }
