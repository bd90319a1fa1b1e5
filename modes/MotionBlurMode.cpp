// MotionBlurMode: the one-sided directional blur, and the band and class
// part it shares with PanBlurMode (MotionBlurMode.h).
#include "modes/MotionBlurMode.h"

#include <algorithm>

#include "Qv/Catalog.h"
#include "modes/classes.h"
#include "modes/filtercontrols.h"
#include "modes/filterlines.h"
#include "modes/pointmode.h"

namespace qv::modes {

namespace {

constexpr WholeRange kLength = RangeOf(Qv_MotionBlurModeSettings, Qv_SetDirectionalBlurLength);
// The offset arrays are sized, and lengths held, by the motion blur's range alone. A longer range
// for the pan would be cut short without notice, so a difference stops the build.
static_assert(kLength.max == RangeOf(Qv_PanBlurModeSettings, Qv_SetDirectionalBlurLength).max);

// The sample offsets of the line: k = L..0 on one side (and on the other
// for a pan), and the pixel itself once more.
struct Offsets {
  // Room for the longest pan: k = 0..max on each of two sides, plus one. Add does not check the
  // bound; it relies on the length having been held.
  LONG ox[2 * (kLength.max + 1) + 1], oy[2 * (kLength.max + 1) + 1];
  LONG n = 0;
  void Add(LONG x, LONG y) { ox[n] = x, oy[n] = y, ++n; }
};

// Lists the places whose mean becomes the pixel. Length 3 gives 4 + 1 = 5 offsets for a motion
// blur and 8 + 1 = 9 for a pan. Repeated offsets are kept, and each repeat gives its place more
// weight in the mean.
Offsets LineOffsets(const DirectionalBlur &p) {
  Offsets o;
  const LONG length = kLength.Hold(p.length);
  for (LONG k = length; k >= 0; --k) {
    const LONG x = StepOffset(k, p.step.dx), y = StepOffset(k, p.step.dy);
    o.Add(x, y);
    // The far side negates the finished offset instead of stepping by -k, so both sides mirror
    // each other exactly, whatever the rounding did.
    if (p.pan) o.Add(-x, -y);
  }
  o.Add(0, 0);
  return o;
}

}  // namespace

Reach DirectionalBlurReach(const DirectionalBlur &p) {
  // Uses the same step and the same held length as LineOffsets. The two must change together, or
  // the band would sample places its reach did not announce.
  return StepReach(p.step, kLength.Hold(p.length));
}

BandResult DirectionalBlurBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows,
                               const DirectionalBlur &p) {
  // The offsets depend only on the settings, so one list per band serves every plane and row.
  const Offsets o = LineOffsets(p);
  return ForEachPlane(msg, rows, kAllDepths,
                      [&](const auto &v, const auto &in, auto **out, int) {
                        MeanOfOffsets(v, in, out, o);
                        return true;
                      });
}

namespace {

DirectionalBlurModeObject *Self(Qv_Object *obj) { return SelfOf<DirectionalBlurModeObject>(obj); }

template <bool Pan>
struct Filter {
  using Settings = DirectionalBlur;
  // The angle is turned into a step once per pass, and the bands then work from this copy of the
  // settings, not from the object.
  static bool Begin(Qv_Object *obj, const Qv_ModePass &, Settings *s) {
    const DirectionalBlurModeObject *self = Self(obj);
    *s = {kLength.Hold(self->length), DirectionStep(self->angle, StepRounding::Floor),
          Pan};
    return true;
  }
  static Reach ReachOf(const Settings &s, const Qv_Image *) { return DirectionalBlurReach(s); }
  static BandResult Band(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Settings &s) {
    return DirectionalBlurBand(msg, rows, s);
  }
};

constexpr BandFunctions kMotionBands = FilterFunctions<Filter<false>>();
constexpr BandFunctions kPanBands = FilterFunctions<Filter<true>>();

// The table must match the class: it answers the settings messages and also builds the panel.
const Setting *SettingsOf(bool pan) {
  return pan ? Qv_PanBlurModeSettings : Qv_MotionBlurModeSettings;
}

}  // namespace

// Works for both classes, with pan choosing the band functions and the settings table. The order
// matters: band messages, then settings, then the length and angle methods, and the superclass for
// the rest.
IPTR DoDirectionalBlur(Qv_Object *obj, ULONG id, IPTR *args, bool pan) {
  DirectionalBlurModeObject *self = Self(obj);
  IPTR result = 0;
  if (Answer(obj, id, args, pan ? kPanBands : kMotionBands, &result)) return result;
  const Setting *settings = SettingsOf(pan);
  if (AnswerSettings(obj, id, args, settings, &result)) return result;
  switch (id) {
    case Qv_SetDirectionalBlurLength:
      // SetSetting's result is returned as the method's own, and the value lands in the object's
      // field, where Begin picks it up for a later pass.
      return SetSetting<Qv_DirectionalBlurMethods, Qv_SetDirectionalBlurLength>(obj, self->length,
                                                                                args[0]);
    case Qv_GetDirectionalBlurLength: return qv::ToWord(self->length);
    case Qv_SetDirectionalBlurAngle:
      return SetSetting<Qv_DirectionalBlurMethods, Qv_SetDirectionalBlurAngle>(obj, self->angle,
                                                                               args[0]);
    case Qv_GetDirectionalBlurAngle: return qv::ToWord(self->angle);
    case Qv_CreateModePanel: return SettingsPanel(obj, settings);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

bool SetUpDirectionalBlur(Qv_Object *obj, struct TagItem *) {
  // The two classes start alike.
  SetInitialValues(obj, Qv_MotionBlurModeSettings);
  return true;
}

}  // namespace qv::modes

namespace {

IPTR DoMotionBlur(Qv_Object *obj, ULONG id, IPTR *args) {
  return qv::modes::DoDirectionalBlur(obj, id, args, false);
}

// There is no Release here: unlike the extreme filters, this Filter offers no KeptRows, so no row
// lock has to be cleaned up with the object.
constexpr qv::ClassInfo kInfo{.Name = "MotionBlurMode",
                              .Super = "RootMode",
                              .ClassID = 0x808,
                              .InstanceSize = sizeof(qv::modes::DirectionalBlurModeObject),
                              .Do = DoMotionBlur,
                              .Methods = Qv_DirectionalBlurMethods,
                              .Setup = qv::modes::SetUpDirectionalBlur};
using MotionBlurModeClass = qv::ClassOf<kInfo>;

}  // namespace

ULONG Qv_InitMotionBlurModeClass(Qv_GlobalData *gd) { return MotionBlurModeClass::Init(gd); }
void Qv_CleanupMotionBlurModeClass() { MotionBlurModeClass::Cleanup(); }
