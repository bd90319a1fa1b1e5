// CrossBlurMode: the four-armed blur (CrossBlurMode.h).
#include "modes/CrossBlurMode.h"

#include "Qv/Catalog.h"
#include "modes/classes.h"
#include "modes/filtercontrols.h"
#include "modes/filterlines.h"
#include "modes/pointmode.h"

namespace qv::modes {

constexpr WholeRange kLength = RangeOf(Qv_CrossBlurModeSettings, Qv_SetCrossBlurLength);

CrossSpacing CrossSpacingOf(LONG length, LONG percent) {
  const LONG L = kLength.Hold(length);
  // The spacing in pixels, in whole steps: percent 51..100 gives 1, 34..50 gives 2, and 1 gives
  // 100 before the length limits it. Holding percent to at least 1 keeps the division valid.
  LONG s = 100 / RangeOf(Qv_CrossBlurModeSettings, Qv_SetCrossBlurPercent).Hold(percent);
  if (s >= L) s = L;
  if (s < 2) s = 1;
  // Rounded up, so the last sample reaches the full length or goes past it. Length 10 at spacing 2
  // gives k = 5 and 21 samples. Length 9 at spacing 2 also gives k = 5, but 2 * 21 / 4 = 10
  // exceeds 9, so the test below falls back to spacing 9 with one sample per arm.
  LONG k = (L + s - 1) / s;
  // Spacings of 4 or more, or that do not divide the length, keep only
  // the four arm ends.
  if ((s * (1 + 4 * k)) / 4 > L) s = L, k = 1;
  return {s, k, 1 + 4 * k};
}

namespace {

struct ArmOffsets {
  // Room for the centre and four arms at the closest spacing, 4 * 255 + 1 = 1021 offsets. Add does
  // not check the bound; it holds because the steps never exceed the held length.
  LONG ox[4 * kLength.max + 1], oy[4 * kLength.max + 1];
  LONG n = 0;
  void Add(LONG x, LONG y) { ox[n] = x, oy[n] = y, ++n; }
};

ArmOffsets OffsetsOf(const CrossBlur &c) {
  const CrossSpacing sp = CrossSpacingOf(c.length, c.percent);
  // The two shifts, by 2 here and by 8 below, make dx and dy count 1/1024 pixels, while ax and ay
  // add up in 1/256 pixels. With dx = 724 and spacing 1, ix is 181, and the tenth sample lies at
  // 1810 >> 8 = 7.
  const LONG ix = (c.step.dx * sp.step) >> 2, iy = (c.step.dy * sp.step) >> 2;
  ArmOffsets o;
  o.Add(0, 0);
  LONG ax = 0, ay = 0;
  for (LONG k = 0; k < sp.steps; ++k) {
    ax += ix, ay += iy;
    // Rounded once per sample, with the other three arms made by swapping and negating. Shifting
    // each arm separately would break the symmetry, as 181 >> 8 is 0 but -181 >> 8 is -1.
    const LONG ox = WORD(ax >> 8), oy = WORD(ay >> 8);
    o.Add(-ox, -oy), o.Add(ox, oy), o.Add(oy, -ox), o.Add(-oy, ox);
  }
  return o;
}

}  // namespace

Reach CrossBlurReach(const CrossBlur &c) {
  // Built from the same offsets the band reads, so the two cannot disagree. One distance serves
  // both axes because the crossed arms swap x and y.
  const ArmOffsets o = OffsetsOf(c);
  LONG far = 0;
  for (LONG i = 0; i < o.n; ++i) far = std::max({far, std::abs(o.ox[i]), std::abs(o.oy[i])});
  return {far, far};
}

BandResult CrossBlurBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const CrossBlur &c) {
  // Worked out once for the whole band; the parts only read it.
  const ArmOffsets o = OffsetsOf(c);
  return SplitRows(msg, [&](const Qv_ModeBandMsg &part) {
    return ForEachPlane(part, rows, kAllDepths,
                        [&](const auto &v, const auto &in, auto **out, int) {
                          MeanOfOffsets(v, in, out, o);
                          return true;
                        });
  });
}

}  // namespace qv::modes

namespace {

using namespace qv::modes;

struct CrossBlurModeObject {
  Qv_Object header;
  LONG length, angle, percent;
};

CrossBlurModeObject *Self(Qv_Object *obj) { return SelfOf<CrossBlurModeObject>(obj); }

struct Filter {
  using Settings = CrossBlur;
  // Copies the settings for the pass, so a later change does not reach its bands. Length and
  // percent are held to their ranges again here, while the angle goes into DirectionStep as
  // stored.
  static bool Begin(Qv_Object *obj, const Qv_ModePass &, Settings *s) {
    const CrossBlurModeObject *self = Self(obj);
    *s = {kLength.Hold(self->length),
          RangeOf(Qv_CrossBlurModeSettings, Qv_SetCrossBlurPercent).Hold(self->percent),
          DirectionStep(self->angle, StepRounding::Floor)};
    return true;
  }
  static Reach ReachOf(const Settings &s, const Qv_Image *) { return CrossBlurReach(s); }
  static BandResult Band(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Settings &s) {
    return CrossBlurBand(msg, rows, s);
  }
};

constexpr BandFunctions kBands = FilterFunctions<Filter>();

// Id selects the entry of the method table that belongs to the field, so the two must be passed as
// a matching pair.
template <ULONG Id>
IPTR Set(Qv_Object *obj, LONG &field, IPTR word) {
  return SetSetting<Qv_CrossBlurModeMethods, Id>(obj, field, word);
}

IPTR DoCrossBlurMode(Qv_Object *obj, ULONG id, IPTR *args) {
  CrossBlurModeObject *self = Self(obj);
  IPTR result = 0;
  if (Answer(obj, id, args, kBands, &result)) return result;
  if (AnswerSettings(obj, id, args, Qv_CrossBlurModeSettings, &result)) return result;
  switch (id) {
    case Qv_SetCrossBlurLength: Set<Qv_SetCrossBlurLength>(obj, self->length, args[0]); return 0;
    case Qv_GetCrossBlurLength: return qv::ToWord(self->length);
    case Qv_SetCrossBlurAngle: Set<Qv_SetCrossBlurAngle>(obj, self->angle, args[0]); return 0;
    case Qv_GetCrossBlurAngle: return qv::ToWord(self->angle);
    case Qv_SetCrossBlurPercent: return Set<Qv_SetCrossBlurPercent>(obj, self->percent, args[0]);
    case Qv_GetCrossBlurPercent: return qv::ToWord(self->percent);
    case Qv_CreateModePanel: return SettingsPanel(obj, Qv_CrossBlurModeSettings);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

bool Setup(Qv_Object *obj, struct TagItem *) {
  // The starting values come from the settings table, which also describes the panel's controls,
  // so a default is changed there and not here.
  SetInitialValues(obj, Qv_CrossBlurModeSettings);
  return true;
}

constexpr qv::ClassInfo kInfo{.Name = "CrossBlurMode",
                              .Super = "RootMode",
                              .ClassID = 0x808,
                              .InstanceSize = sizeof(CrossBlurModeObject),
                              .Do = DoCrossBlurMode,
                              .Methods = Qv_CrossBlurModeMethods,
                              .Setup = Setup};
using CrossBlurModeClass = qv::ClassOf<kInfo>;

}  // namespace

ULONG Qv_InitCrossBlurModeClass(Qv_GlobalData *gd) { return CrossBlurModeClass::Init(gd); }
void Qv_CleanupCrossBlurModeClass() { CrossBlurModeClass::Cleanup(); }
