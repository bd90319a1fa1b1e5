// The eight-ray filters' band and class part (starbands.h).
#include "modes/starbands.h"

#include <algorithm>
#include <cmath>

#include "Qv/Catalog.h"
#include "modes/filtercontrols.h"
#include "modes/filterlines.h"
#include "modes/pointmode.h"

namespace qv::modes {

// Star blur and stellate share their rows, so one table holds both ranges.
constexpr WholeRange kLength = RangeOf(Qv_StarBlurModeSettings, Qv_SetStarLength),
                     kQuality = RangeOf(Qv_StarBlurModeSettings, Qv_SetStarQuality);

namespace {

// The samples of every step (at most one a pixel of the length): (row,
// column) offsets, step by step, 8 a step.
struct Rays {
  // Large enough for any star: a step is at least one pixel, so StarSteps never gives more steps
  // than the held length, at most 255.
  LONG dy[8 * kLength.max], dx[8 * kLength.max];
  LONG steps = 0;
};

// Works out the sample offsets once for a star, so that the pixel loops only look them up.
Rays RaysOf(const Star &s) {
  Rays r;
  LONG step = 1;
  StarSteps(s, &step, &r.steps);
  Step a, b;
  StarDirections(s.angle, &a, &b);
  // The ten fractional bits of a direction are dropped in two parts, two here and eight after
  // multiplying by j. A component of 1025 with step 1 gives 256, and j = 3 then gives 768 >> 8 = 3
  // pixels.
  const LONG ax = (a.dx * step) >> 2, ay = (a.dy * step) >> 2;
  const LONG bx = (b.dx * step) >> 2, by = (b.dy * step) >> 2;
  for (LONG j = 1; j <= r.steps; ++j) {
    const LONG ox1 = WORD((j * ax) >> 8), oy1 = WORD((j * ay) >> 8);
    const LONG ox2 = WORD((j * bx) >> 8), oy2 = WORD((j * by) >> 8);
    // Each cross is one offset, its opposite and the two quarter turns. They are derived after
    // rounding, so opposite arms mirror each other exactly even though the shifts round negative
    // numbers down.
    const LONG rows[8] = {-oy1, oy1, -ox1, ox1, -oy2, oy2, -ox2, ox2};
    const LONG cols[8] = {-ox1, ox1, oy1, -oy1, -ox2, ox2, oy2, -oy2};
    // Step j fills slots (j - 1) * 8 to (j - 1) * 8 + 7, so step 2 has 8..15. StarPlane finds its
    // samples with the same formula.
    for (int k = 0; k < 8; ++k) r.dy[(j - 1) * 8 + k] = rows[k], r.dx[(j - 1) * 8 + k] = cols[k];
  }
  return r;
}

// Works on a whole row at a time: each of the 8 n offsets is run across the row and gathered in
// acc, and the result is written once all of them are in.
template <class T>
void StarPlane(const Qv_BandView<T> &v, const PlaneRows<T> &in, T **out, const Rays &r,
               bool stellate) {
  using S = SumOf<T>;
  const LONG n = v.Count();
  S *acc = ScratchLine<S>(size_t(n));
  // Stellate's darkening per step, on the channel's scale.
  const S fade = stellate ? S(std::max<LONG>(255 / r.steps, 1)) : S(0);
  // Samples wider than a byte take the fade in 255ths. With 10 steps the fade is 25, so step 3 is
  // darkened by 50 on bytes and by 50/255 otherwise.
  const S unit = sizeof(T) == 1 ? S(1) : S(1.0 / 255.0);
  const S samples = S(1 + 8 * r.steps);
  for (LONG y = v.y1; y <= v.y2; ++y) {
    // The unshifted pixel is assigned, not added, which also clears what the previous row left in
    // acc.
    ForShifted(in, y, v.x1, v.x2, 0, [acc](LONG j, T t) { acc[j] = S(t); });
    for (LONG j = 1; j <= r.steps; ++j) {
      const S dark = fade * S(j - 1) * unit;
      for (int k = 0; k < 8; ++k) {
        const LONG i = (j - 1) * 8 + k;
        // The maximum starts from the pixel itself, so stellate never makes a pixel darker.
        if (stellate)
          ForShifted(in, y + r.dy[i], v.x1, v.x2, r.dx[i],
                     [acc, dark](LONG c, T t) { acc[c] = std::max(acc[c], S(t) - dark); });
        else
          ForShifted(in, y + r.dy[i], v.x1, v.x2, r.dx[i], [acc](LONG c, T t) { acc[c] += S(t); });
      }
    }
    T *o = out[y - v.y1];
    if (stellate)
      for (LONG j = 0; j < n; ++j) o[j] = T(acc[j]);
    else
      for (LONG j = 0; j < n; ++j) o[j] = T(acc[j] / samples);
  }
}

}  // namespace

void StarSteps(const Star &s, LONG *step, LONG *count) {
  // Holding both values matters for callers that fill a Star themselves: a quality of 0 would
  // divide by zero below.
  const LONG length = kLength.Hold(s.length);
  LONG st = std::min(100 / kQuality.Hold(s.quality), length);
  if (st < 2) st = 1;
  LONG n = (length + st - 1) / st;
  // Decides whether the steps overshoot the length. For star blur with length 10, quality 20 gives
  // s = 5, n = 2 and 5 * 17 / 8 = 10, which is kept; quality 33 gives s = 3, n = 4 and 3 * 33 / 8
  // = 12, which falls back to one step of 10.
  const bool whole = s.stellate ? st * n > length : st * (1 + 8 * n) / 8 > length;
  if (whole) st = length, n = 1;
  *step = st, *count = n;
}

void StarDirections(LONG angle, Step *first, Step *second) {
  *first = DirectionStep(angle, StepRounding::Floor);
  // Degrees become radians, with a further eighth of a turn for the second cross. At angle 0 this
  // is 135 degrees, and rounding down gives dx = -725 but dy = 724.
  const double t = double(angle + 90) * 0.017453292519943295 + M_PI / 4;
  second->dx = LONG(WORD(std::floor(1025.0 * std::cos(t))));
  second->dy = LONG(WORD(std::floor(1025.0 * std::sin(t))));
}

Reach StarReach(const Star &s) {
  const LONG length = kLength.Hold(s.length);
  Step a, b;
  StarDirections(s.angle, &a, &b);
  // The quarter turns swap rows and columns, so the largest component of either direction bounds
  // the offsets both ways.
  const LONG most = std::max({std::abs(a.dx), std::abs(a.dy), std::abs(b.dx), std::abs(b.dy)});
  // The extra pixel covers offsets that were rounded down to a larger negative number. Length 10
  // with a component of 1025 gives 10 + 1 = 11.
  const LONG e = ((length * most) >> 10) + 1;
  return {e, std::max(e, length + 2)};
}

BandResult StarBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Star &s) {
  // The offsets are computed once per band and only read by the parts, which hold them by
  // reference.
  const Rays r = RaysOf(s);
  return SplitRows(msg, [&](const Qv_ModeBandMsg &part) {
    return ForEachPlane(part, rows, kAllDepths,
                        [&](const auto &v, const auto &in, auto **out, int) {
                          StarPlane(v, in, out, r, s.stellate);
                          return true;
                        });
  });
}

namespace {

StarModeObject *Self(Qv_Object *obj) { return SelfOf<StarModeObject>(obj); }

template <bool Stellate>
struct Filter {
  using Settings = Star;
  // Copies the object's values into a Star; the reach and the bands are worked out from that copy,
  // not from the object.
  static bool Begin(Qv_Object *obj, const Qv_ModePass &, Settings *s) {
    const StarModeObject *self = Self(obj);
    *s = {self->length, self->angle, self->quality, Stellate};
    return true;
  }
  static Reach ReachOf(const Settings &s, const Qv_Image *) { return StarReach(s); }
  static BandResult Band(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Settings &s) {
    return StarBand(msg, rows, s);
  }
};

constexpr BandFunctions kStarBands = FilterFunctions<Filter<false>>();
constexpr BandFunctions kStellateBands = FilterFunctions<Filter<true>>();

}  // namespace

IPTR DoStar(Qv_Object *obj, ULONG id, IPTR *args, bool stellate) {
  StarModeObject *self = Self(obj);
  IPTR result = 0;
  // The pass's own methods are answered first, then the settings table query. The star's setters
  // are not passed-on settings, so they come through to the switch.
  if (Answer(obj, id, args, stellate ? kStellateBands : kStarBands, &result)) return result;
  const Setting *settings = stellate ? Qv_StellateModeSettings : Qv_StarBlurModeSettings;
  if (AnswerSettings(obj, id, args, settings, &result)) return result;
  switch (id) {
    case Qv_SetStarLength:
      // Both classes store through the one method table, since their ranges are the same and only
      // the initial length differs.
      return SetSetting<Qv_StarModeMethods, Qv_SetStarLength>(obj, self->length, args[0]);
    case Qv_GetStarLength: return qv::ToWord(self->length);
    case Qv_SetStarAngle:
      return SetSetting<Qv_StarModeMethods, Qv_SetStarAngle>(obj, self->angle, args[0]);
    case Qv_GetStarAngle: return qv::ToWord(self->angle);
    case Qv_SetStarQuality:
      return SetSetting<Qv_StarModeMethods, Qv_SetStarQuality>(obj, self->quality, args[0]);
    case Qv_GetStarQuality: return qv::ToWord(self->quality);
    case Qv_CreateModePanel: return SettingsPanel(obj, settings);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

bool SetUpStar(Qv_Object *obj, bool stellate) {
  // The table chosen here is what makes the two classes start apart, with length 10 or 2. The
  // values go through the object's handle, so its methods must already be reachable.
  SetInitialValues(obj, stellate ? Qv_StellateModeSettings : Qv_StarBlurModeSettings);
  return true;
}

}  // namespace qv::modes
