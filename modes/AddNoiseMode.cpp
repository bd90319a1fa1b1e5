// AddNoiseMode: random values added to the pixels (AddNoiseMode.h).
#include "modes/AddNoiseMode.h"

#include <algorithm>

#include "Qv/Catalog.h"
#include "modes/classes.h"
#include "modes/pointfilter.h"
#include "modes/pointmode.h"

namespace qv::modes {

namespace {

// The sum is formed in a wider type than the pixel's, so an 8-bit value cannot wrap before it is
// clamped: 250 + 20 gives 255, not 14. A float gains 0.2 for n = 51.
template <class T>
T AddTo(T in, LONG n) {
  if constexpr (sizeof(T) == 1)
    return T(std::clamp<LONG>(LONG(in) + n, 0, 255));
  else
    return T(double(in) + double(n) * (1.0 / 255));
}

template <class T>
void NoiseRows(const Qv_BandView<T> &v, const NoiseSettings &s) {
  // Holding the amount to 1..300 keeps a2 at 2 or more, so the remainders below never divide by
  // zero. Amount 30 gives a2 = 60 and noise from -30 to 29.
  const LONG a2 = 2 * RangeOf(Qv_AddNoiseModeSettings, Qv_SetModeAmount).Hold(s.amount);
  const LONG spacing = s.spacing;
  // One draw decides whether the pixel is touched; the rest are its noise, three with colour or
  // one shared.
  const ULONG per_pixel = s.colour ? 4 : 2;
  const LONG n = v.Count();
  for (LONG y = v.y1; y <= v.y2; ++y) {
    FilterRandom random(s.seed, y);
    // Moves past the draws of the pixels left of the band: with colour, a band starting at x = 10
    // skips 40.
    SkipDraws(random, uint64_t(per_pixel) * uint64_t(v.x1));
    const T *in[3] = {v.InRow(0, y), v.InRow(1, y), v.InRow(2, y)};
    T *out[3] = {v.OutRow(0, y), v.OutRow(1, y), v.OutRow(2, y)};
    for (LONG i = 0; i < n; ++i) {
      const LONG x = v.x1 + i;
      // The comparison includes spacing itself, so spacing 10 leaves draws 0 to 10 untouched, and
      // spacing 0 still leaves draw 0.
      if (LONG(random.Next() % 100) <= spacing) {
        // Uses up the noise draws this pixel does not need, so that the next pixel starts at its
        // own.
        for (ULONG k = 1; k < per_pixel; ++k) random.Next();
        // Input rows are indexed by picture column, output rows from the band's first column.
        for (int c = 0; c < 3; ++c) out[c][i] = in[c][x];
        continue;
      }
      // The draw mod 2A, less A (A2 / 2 with A2 even, so no rounding).
      LONG noise = LONG(random.Next() % ULONG(a2)) - a2 / 2;
      for (int c = 0; c < 3; ++c) {
        // Channel 0 takes the noise drawn above; without colour the other channels reuse it.
        if (s.colour && c > 0) noise = LONG(random.Next() % ULONG(a2)) - a2 / 2;
        out[c][i] = AddTo(in[c][x], noise);
      }
    }
  }
}

}  // namespace

BandResult AddNoiseBand(const Qv_ModeBandMsg &msg, const NoiseSettings &s) {
  switch (DepthOf(msg.band->image)) {
    case Depth::Colour8: {
      const auto v = Qv_ViewOfBand<UBYTE>(msg);
      if (!v.HasColour()) return BandResult::Unhandled;
      NoiseRows(v, s);
      return BandResult::Done;
    }
    case Depth::ColourFloat: {
      const auto v = Qv_ViewOfBand<float>(msg);
      if (!v.HasColour()) return BandResult::Unhandled;
      NoiseRows(v, s);
      return BandResult::Done;
    }
    default: return BandResult::Unhandled;
  }
}

}  // namespace qv::modes

namespace {
using namespace qv::modes;

struct AddNoiseModeObject {
  Qv_Object header;
  LONG spacing;
  ULONG seed;
};

AddNoiseModeObject *Self(Qv_Object *obj) { return SelfOf<AddNoiseModeObject>(obj); }

struct Filter {
  using Settings = NoiseSettings;
  static constexpr Depths kDepths = kColour8 | kColourFloat;
  static bool Begin(Qv_Object *obj, const Qv_ModePass &, Settings *s) {
    // The band code reads only this copy of the settings, not the object.
    const AddNoiseModeObject *self = Self(obj);
    *s = {HeldSetting(obj, Qv_AddNoiseModeSettings, Qv_SetModeAmount), self->spacing,
          ModeSetting(obj, Qv_GetModeColourMode) != 0, self->seed};
    return true;
  }
  static BandResult Band(const Qv_ModeBandMsg &msg, const Settings &s) {
    // Rows can be split freely because each one seeds its own generator.
    return SplitRows(msg, [&](const Qv_ModeBandMsg &part) { return AddNoiseBand(part, s); });
  }
};

constexpr BandFunctions kBands = PointFilterFunctions<Filter>();

// The filter's own band functions are tried first, then the settings table, then the methods
// below; other ids go to the superclass.
IPTR DoAddNoise(Qv_Object *obj, ULONG id, IPTR *args) {
  AddNoiseModeObject *self = Self(obj);
  IPTR result = 0;
  if (Answer(obj, id, args, kBands, &result)) return result;
  if (AnswerSettings(obj, id, args, Qv_AddNoiseModeSettings, &result)) return result;
  switch (id) {
    case Qv_SetAddNoiseSpacing:
      return SetSetting<Qv_AddNoiseModeMethods, Qv_SetAddNoiseSpacing>(obj, self->spacing, args[0]);
    case Qv_GetAddNoiseSpacing: return qv::ToWord(self->spacing);
    case Qv_SetAddNoiseSeed:
      return SetSetting<Qv_AddNoiseModeMethods, Qv_SetAddNoiseSeed>(obj, self->seed, args[0]);
    case Qv_GetAddNoiseSeed: return self->seed;
    case Qv_CreateModePanel: return SettingsPanel(obj, Qv_AddNoiseModeSettings);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

bool Setup(Qv_Object *obj, struct TagItem *) {
  SetInitialValues(obj, Qv_AddNoiseModeSettings);
  return true;
}

}  // namespace

QV_SETTINGS_MODE_CLASS(AddNoise, 0x816, AddNoiseModeObject, DoAddNoise, Setup)
