// RandomizeMode: each pixel from a random place near it (RandomizeMode.h).
#include "modes/RandomizeMode.h"

#include <algorithm>
#include <cstdlib>

#include "Qv/Catalog.h"
#include "modes/classes.h"
#include "modes/pointfilter.h"
#include "modes/pointmode.h"

namespace qv::modes {

namespace {

// Gives each pixel the colour of a randomly picked place near it. The object's ranges, percent
// offsets and seed become a RandomizeSettings in Begin, ReachOf works out from it how far sources
// may lie, and Band splits the rows and lets Scatter fill each part. Random numbers depend only on
// the seed, the row and the column, so the picture comes out the same however it is cut into
// bands.
template <class T>
bool Scatter(const Qv_BandView<T> &v, const Qv_ImageLock &rows, const RandomizeSettings &s) {
  const PlaneRows<T> in[3] = {PlaneOf<T>(rows, 0), PlaneOf<T>(rows, 1), PlaneOf<T>(rows, 2)};
  if (!in[0].Valid() || !in[1].Valid() || !in[2].Valid()) return false;
  const LONG width = LONG(v.image->width), height = LONG(v.image->height), n = v.Count();
  for (LONG y = v.y1; y <= v.y2; ++y) {
    FilterRandom random(s.seed, y);
    // Two numbers are drawn per pixel, so a band that starts at column 100 skips 200 to join the
    // row's sequence at the right place. The factor must match the draws in the loop below.
    SkipDraws(random, 2 * uint64_t(v.x1));
    for (LONG i = 0; i < n; ++i) {
      const ULONG r1 = random.Next(), r2 = random.Next();
      // With xr 10 and dx 5 the source lies at x - 5 .. x + 4, and places beyond the image take
      // the edge pixel. xr and yr are divisors and must not be 0.
      const LONG sx = std::clamp<LONG>(v.x1 + i + LONG(r1 % ULONG(s.xr)) - s.dx, 0, width - 1);
      const LONG sy = std::clamp<LONG>(y + LONG(r2 % ULONG(s.yr)) - s.dy, 0, height - 1);
      // One position serves all three channels, so colours move whole and no new ones arise.
      for (int c = 0; c < 3; ++c) v.OutRow(c, y)[i] = in[c].At(sx, sy);
    }
  }
  return true;
}

}  // namespace

// Turns percent offsets into pixel distances, with half the range added so that offset 0 is
// centred. With range 10, offset 0 gives 5, offset 50 gives 10 (sources x - 10 .. x - 1) and
// offset -50 gives 0 (x .. x + 9). Multiplying before dividing matters: 50 / 100 alone would be 0.
RandomizeSettings RandomizeOf(LONG xr, LONG yr, LONG xo, LONG yo, ULONG seed) {
  constexpr const Setting *kDeclared = Qv_RandomizeModeSettings;
  xr = RangeOf(kDeclared, Qv_SetRandomizeXRange).Hold(xr);
  yr = RangeOf(kDeclared, Qv_SetRandomizeYRange).Hold(yr);
  xo = RangeOf(kDeclared, Qv_SetRandomizeXOffset).Hold(xo);
  yo = RangeOf(kDeclared, Qv_SetRandomizeYOffset).Hold(yo);
  return {xr, yr, xr * xo / 100 + xr / 2, yr * yo / 100 + yr / 2, seed};
}

BandResult RandomizeBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows,
                         const RandomizeSettings &s) {
  auto run = [&](auto tag) {
    // The tag's value is unused; only its type picks the byte or float view. Lacking colour planes
    // make the band Unhandled, while unusable source rows make it Failed.
    const auto v = Qv_ViewOfBand<decltype(tag)>(msg);
    if (!v.HasColour()) return BandResult::Unhandled;
    return Scatter(v, rows, s) ? BandResult::Done : BandResult::Failed;
  };
  switch (DepthOf(msg.band->image)) {
    case Depth::Colour8: return run(UBYTE{});
    case Depth::ColourFloat: return run(float{});
    default: return BandResult::Unhandled;
  }
}

}  // namespace qv::modes

namespace {
using namespace qv::modes;

// Ranges xr and yr are in pixels, xo and yo are percentages of them.
struct RandomizeModeObject {
  Qv_Object header;
  LONG xr, yr, xo, yo;
  ULONG seed;
};

RandomizeModeObject *Self(Qv_Object *obj) { return SelfOf<RandomizeModeObject>(obj); }

struct Filter {
  using Settings = RandomizeSettings;
  static bool Begin(Qv_Object *obj, const Qv_ModePass &, Settings *s) {
    const RandomizeModeObject *self = Self(obj);
    *s = RandomizeOf(self->xr, self->yr, self->xo, self->yo, self->seed);
    return true;
  }
  // The sources of x lie at x - dX .. x + XR - 1 - dX.
  static Reach ReachOf(const Settings &s, const Qv_Image *) {
    // Takes the farther end of the source span on each axis. With xr 10 and dx -5 the sources are
    // x + 5 .. x + 14, so the reach is 14; the absolute values cover spans that lie wholly to one
    // side.
    return {std::max(std::abs(s.dx), std::abs(s.xr - 1 - s.dx)),
            std::max(std::abs(s.dy), std::abs(s.yr - 1 - s.dy))};
  }
  static BandResult Band(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Settings &s) {
    // The parts can be worked separately because Scatter starts a new random sequence for each row
    // and only reads the shared rows and settings.
    return SplitRows(msg, [&](const Qv_ModeBandMsg &part) { return RandomizeBand(part, rows, s); });
  }
};

constexpr BandFunctions kBands = FilterFunctions<Filter>();

// Shortens the setters below: the id picks the declared setting and F adapts to the field, LONG
// for ranges and offsets, ULONG for the seed.
template <ULONG Id, class F>
IPTR Set(Qv_Object *obj, F &field, IPTR word) {
  return SetSetting<Qv_RandomizeModeMethods, Id>(obj, field, word);
}

IPTR DoRandomize(Qv_Object *obj, ULONG id, IPTR *args) {
  RandomizeModeObject *self = Self(obj);
  IPTR result = 0;
  if (Answer(obj, id, args, kBands, &result)) return result;
  if (AnswerSettings(obj, id, args, Qv_RandomizeModeSettings, &result)) return result;
  switch (id) {
    case Qv_SetRandomizeXRange: return Set<Qv_SetRandomizeXRange>(obj, self->xr, args[0]);
    case Qv_GetRandomizeXRange: return qv::ToWord(self->xr);
    case Qv_SetRandomizeYRange: return Set<Qv_SetRandomizeYRange>(obj, self->yr, args[0]);
    case Qv_GetRandomizeYRange: return qv::ToWord(self->yr);
    case Qv_SetRandomizeXOffset: return Set<Qv_SetRandomizeXOffset>(obj, self->xo, args[0]);
    case Qv_GetRandomizeXOffset: return qv::ToWord(self->xo);
    case Qv_SetRandomizeYOffset: return Set<Qv_SetRandomizeYOffset>(obj, self->yo, args[0]);
    case Qv_GetRandomizeYOffset: return qv::ToWord(self->yo);
    case Qv_SetRandomizeSeed: return Set<Qv_SetRandomizeSeed>(obj, self->seed, args[0]);
    case Qv_GetRandomizeSeed: return self->seed;
    case Qv_CreateModePanel: return SettingsPanel(obj, Qv_RandomizeModeSettings);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

bool Setup(Qv_Object *obj, struct TagItem *) {
  SetInitialValues(obj, Qv_RandomizeModeSettings);
  return true;
}

}  // namespace

QV_SETTINGS_MODE_CLASS(Randomize, 0x816, RandomizeModeObject, DoRandomize, Setup)
