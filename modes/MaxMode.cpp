// MaxMode: the maximum filter, and the band and class part it shares with
// MinMode (MaxMode.h).
#include "modes/MaxMode.h"

#include "Qv/Catalog.h"
#include "Vls/lib/compose/vectorclones.h"
#include "modes/classes.h"
#include "modes/filterlines.h"

namespace qv::modes {

namespace {

// t[i] = extreme(t[i], u[i]) over n values.
template <bool Max>
QV_VECTOR_CLONES void Merge(UBYTE *t, const UBYTE *u, LONG n) {
  // SpanExtreme passes overlapping ranges with u ahead of t. Going upward, each u[i] is read
  // before the loop overwrites it; a downward loop would merge values already widened.
  for (LONG i = 0; i < n; ++i) t[i] = Max ? std::max(t[i], u[i]) : std::min(t[i], u[i]);
}
template <bool Max>
QV_VECTOR_CLONES void Merge(float *t, const float *u, LONG n) {
  for (LONG i = 0; i < n; ++i) t[i] = Max ? std::max(t[i], u[i]) : std::min(t[i], u[i]);
}

// out[i] = the extreme of line[i .. i + span - 1], i < n, line holding
// n + span - 1 values (overwritten): spans double until they cover half
// the window, then two overlapping spans give the whole.
template <bool Max, class T>
void SpanExtreme(T *line, LONG n, LONG span, T *out) {
  // After each pass line[i] holds the extreme of width values from i on. For span 5 the width goes
  // 1, 2, 4 and stops, since 8 > 5.
  LONG width = 1;
  const LONG total = n + span - 1;
  while (width * 2 <= span) {
    Merge<Max>(line, line + width, total - width);
    width *= 2;
  }
  std::copy(line, line + n, out);
  // The width is now more than half the span, so the two stretches leave no gap. For span 5,
  // out[i] joins places i..i + 3 with i + 1..i + 4; the overlap is harmless because an extreme may
  // count a value twice. Span 1 needs only the copy.
  if (width < span) Merge<Max>(out, line + (span - width), n);
}

// Works in two directions: horizontal() puts one row's extremes in the ring, then each output row
// merges the 2 ry + 1 ring rows of its window.
template <bool Max, class T>
void ExtremePlane(const Qv_BandView<T> &v, const PlaneRows<T> &in, T **out, int plane,
                  const ExtremeSettings &s) {
  const LONG n = v.Count(), rx = s.rx, ry = s.ry, height = 2 * ry + 1;
  const LONG a = v.x1 - rx, b = v.x2 + rx;
  T *line = ScratchLine<T>(size_t(b - a + 1));
  RunningRows<T> &ring = ThreadRunningRows<T>(s.owner, s.serial, plane);
  // A ring of another size is cleared and marked kNoRow, so the first row refills the whole window
  // instead of trusting old contents.
  if (LONG(ring.sums.size()) != n * height) ring.sums.assign(size_t(n * height), T(0)), ring.last_row = kNoRow;
  // Rows above the picture are negative, and % keeps the sign, hence the second step: row -2 with
  // height 5 gives -2, then 3. The rows of one window are consecutive and so take different slots.
  auto slot = [&](LONG row) { return ring.sums.data() + ((row % height + height) % height) * n; };
  auto horizontal = [&](LONG row) {
    ReadClampedRow(in, row, a, b, line);
    SpanExtreme<Max>(line, n, 2 * rx + 1, slot(row));
  };
  for (LONG y = v.y1; y <= v.y2; ++y) {
    // When the ring already stands at the row before with the same columns, only row y + ry is
    // missing. Its slot is that of y - ry - 1, which has just left the window. Otherwise all rows
    // of the window are computed.
    if (ring.Follows(y, v.x1, v.x2))
      horizontal(y + ry);
    else
      for (LONG row = y - ry; row <= y + ry; ++row) horizontal(row);
    // Set only after the ring is filled; the next row, or a later call finding the same ring,
    // relies on it to decide what can be reused.
    ring.last_row = y, ring.x1 = v.x1, ring.x2 = v.x2;
    T *o = out[y - v.y1];
    std::copy(slot(y - ry), slot(y - ry) + n, o);
    // The top row was copied as the start, so merging begins one below it; with ry = 0 nothing is
    // left to merge.
    for (LONG row = y - ry + 1; row <= y + ry; ++row) Merge<Max>(o, slot(row), n);
  }
}

}  // namespace

BandResult ExtremeBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows,
                       const ExtremeSettings &s) {
  return SplitRows(msg, [&](const Qv_ModeBandMsg &part) {
    return ForEachPlane(part, rows, kAllDepths,
                        [&](const auto &v, const auto &in, auto **out, int c) {
                          // The choice becomes a template argument here, once per plane, which
                          // keeps it out of the pixel loops.
                          if (s.max)
                            ExtremePlane<true>(v, in, out, c, s);
                          else
                            ExtremePlane<false>(v, in, out, c, s);
                          return true;
                        });
  });
}

namespace {

ExtremeModeObject *Self(Qv_Object *obj) { return SelfOf<ExtremeModeObject>(obj); }

template <bool Max>
struct Filter {
  using Settings = ExtremeSettings;
  // A new serial for each pass, together with the object as owner, selects the ring, so row
  // extremes from an earlier pass are not taken for this one's. Both radii are held to their range
  // before they size any buffer.
  static bool Begin(Qv_Object *obj, const Qv_ModePass &, Settings *s) {
    const ExtremeModeObject *self = Self(obj);
    *s = {RangeOf(Qv_ExtremeModeSettings, Qv_SetExtremeXRadius).Hold(self->rx),
          RangeOf(Qv_ExtremeModeSettings, Qv_SetExtremeYRadius).Hold(self->ry), Max,
          NextPassSerial(), obj};
    return true;
  }
  static Reach ReachOf(const Settings &s, const Qv_Image *) { return {s.rx, s.ry}; }
  static BandResult Band(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Settings &s) {
    return ExtremeBand(msg, rows, s);
  }
  // Lends out the lock stored in the object; it stays the object's and is cleaned up in
  // ReleaseExtremeMode.
  static Qv_ImageLock *KeptRows(Qv_Object *obj) { return &Self(obj)->kept; }
};

constexpr BandFunctions kMaxBands = FilterFunctions<Filter<true>>();
constexpr BandFunctions kMinBands = FilterFunctions<Filter<false>>();

}  // namespace

// The flag max only picks the band table; settings, storage and panel are the same for both
// classes. Each setter passes ModeChanged as the action for a change.
IPTR DoExtremeMode(Qv_Object *obj, ULONG id, IPTR *args, bool max) {
  ExtremeModeObject *self = Self(obj);
  IPTR result = 0;
  if (Answer(obj, id, args, max ? kMaxBands : kMinBands, &result)) return result;
  if (AnswerSettings(obj, id, args, Qv_ExtremeModeSettings, &result)) return result;
  switch (id) {
    case Qv_SetExtremeXRadius:
      qv::Attributes<Qv_ExtremeModeMethods>::Set<Qv_SetExtremeXRadius>(
          obj, self->rx, args[0], 0, [obj] { ModeChanged(obj); });
      return 0;
    case Qv_GetExtremeXRadius: return qv::ToWord(self->rx);
    case Qv_SetExtremeYRadius:
      qv::Attributes<Qv_ExtremeModeMethods>::Set<Qv_SetExtremeYRadius>(
          obj, self->ry, args[0], 0, [obj] { ModeChanged(obj); });
      return 0;
    case Qv_GetExtremeYRadius: return qv::ToWord(self->ry);
    case Qv_CreateModePanel: return SettingsPanel(obj, Qv_ExtremeModeSettings);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

bool SetUpExtremeMode(Qv_Object *obj, struct TagItem *) {
  SetInitialValues(obj, Qv_ExtremeModeSettings);
  return true;
}

void ReleaseExtremeMode(Qv_Object *obj) { Qv_CleanupImageLock(&Self(obj)->kept); }

}  // namespace qv::modes

namespace {

IPTR DoMaxMode(Qv_Object *obj, ULONG id, IPTR *args) {
  return qv::modes::DoExtremeMode(obj, id, args, true);
}

// InstanceSize must be that of ExtremeModeObject, because the shared functions reach the radii and
// the kept lock through that layout.
constexpr qv::ClassInfo kInfo{.Name = "MaxMode",
                              .Super = "RootMode",
                              .ClassID = 0x9F4,
                              .InstanceSize = sizeof(qv::modes::ExtremeModeObject),
                              .Do = DoMaxMode,
                              .Methods = Qv_ExtremeModeMethods,
                              .Setup = qv::modes::SetUpExtremeMode,
                              .Release = qv::modes::ReleaseExtremeMode};
using MaxModeClass = qv::ClassOf<kInfo>;

}  // namespace

ULONG Qv_InitMaxModeClass(Qv_GlobalData *gd) { return MaxModeClass::Init(gd); }
void Qv_CleanupMaxModeClass() { MaxModeClass::Cleanup(); }
