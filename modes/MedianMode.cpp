// MedianMode: the median filter (MedianMode.h).
#include "modes/MedianMode.h"

#include <algorithm>

#include "Qv/Catalog.h"
#include "Vls/lib/compose/vectorclones.h"
#include "modes/classes.h"
#include "modes/filterlines.h"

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

void MedianRowFloat(float *const *lines, LONG r, LONG n, float *o) {
  const LONG size = 2 * r + 1;
  float window[33 * 33];
  const LONG middle = (size * size - 1) / 2;
  for (LONG i = 0; i < n; ++i) {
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
  const LONG r = std::clamp<LONG>(radius, 1, 16);
  return SplitRows(msg, [&](const Qv_ModeBandMsg &part) {
    return ForEachPlane(part, rows, kAllDepths,
                        [&](const auto &v, const auto &in, auto **out, int) {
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
    s->radius = std::clamp<LONG>(ModeSetting(obj, Qv_GetModeRadius), 1, 16);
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
  switch (id) {
    case Qv_SetModeRadius: return ForwardClamped(obj, id, args, 1, 16);
    case Qv_CreateModePanel:
      return FilterPanel(obj->Handle, "Median",
                         {{PanelControl::Slider, Qv_GetCatalogString(89, "Radius"), 1, 16,
                           double(ModeSetting(obj, Qv_GetModeRadius)), "%ld",
                           Qv_SetModeRadius}});
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

bool Setup(Qv_Object *obj, struct TagItem *) {
  Qv_DoMethod(obj->Handle, Qv_SetModeRadius, 1);
  return true;
}

void Release(Qv_Object *obj) { Qv_CleanupImageLock(&SelfOf<MedianModeObject>(obj)->kept); }

constexpr qv::ClassInfo kInfo{.Name = "MedianMode",
                              .Super = "RootMode",
                              .ClassID = 0x808,
                              .InstanceSize = sizeof(MedianModeObject),
                              .Do = DoMedianMode,
                              .Methods = Qv_MedianModeMethods,
                              .Setup = Setup,
                              .Release = Release};
using MedianModeClass = qv::ClassOf<kInfo>;

}  // namespace

ULONG Qv_InitMedianModeClass(Qv_GlobalData *gd) { return MedianModeClass::Init(gd); }
void Qv_CleanupMedianModeClass() { MedianModeClass::Cleanup(); }
