// ChannelRandomizeMode: each channel scattered on its own
// (ChannelRandomizeMode.h).
#include "modes/ChannelRandomizeMode.h"

#include <algorithm>
#include <cstdint>

#include "modes/pointmode.h"

namespace qv::modes {

namespace {

// An offset reaches at most half its range, so half the widest channel's range covers the three
// channels, and 2 more is slack. Ranges 100, 40 and 1 give 50 + 2 = 52.
LONG MarginOf(const LONG range[3]) { return std::max({range[0] / 2, range[1] / 2, range[2] / 2}) + 2; }

// The SplitMix64 step: the additions and products are meant to wrap at 64 bits, which unsigned
// arithmetic guarantees. Changing a constant or a shift changes the scatter that a stored seed
// produces.
uint64_t Mix(uint64_t z) {
  z += 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The two draws of a pixel: from the seed, the row and the column alone.
void Draws(uint64_t row_key, LONG x, ULONG *r1, ULONG *r2) {
  // Neighbouring columns differ by 1 in the input, and the mixing makes their draws unrelated. The
  // draws take bits 0..30 and 32..62 of one result, so they share no bits and both fit a signed
  // 32-bit value without turning negative.
  const uint64_t z = Mix(row_key + uint64_t(uint32_t(x)));
  *r1 = ULONG(z & 0x7FFFFFFF), *r2 = ULONG((z >> 32) & 0x7FFFFFFF);
}

// Copies each channel from its own displaced position in the fetched rows. One pair of draws
// serves the three channels, but each reduces it by its own ranges, so channels with different
// ranges usually move apart.
template <class T>
bool Scatter(const Qv_BandView<T> &v, T *const *src[3], const ScatterRanges &r) {
  if (!v.HasColour() || !src[0] || !src[1] || !src[2]) return false;
  const LONG width = LONG(v.image->width), height = LONG(v.image->height);
  const LONG n = v.Count();
  for (LONG y = v.y1; y <= v.y2; ++y) {
    // Seed and row occupy separate halves of the word, so different pairs never give the same
    // input. The row is the absolute one, not counted from the band's top, which keeps the pattern
    // independent of the band split.
    const uint64_t row_key = Mix((uint64_t(r.seed) << 32) ^ uint64_t(uint32_t(y)));
    T *out[3] = {v.OutRow(0, y), v.OutRow(1, y), v.OutRow(2, y)};
    for (LONG i = 0; i < n; ++i) {
      const LONG x = v.x1 + i;
      ULONG r1, r2;
      Draws(row_key, x, &r1, &r2);
      for (int c = 0; c < 3; ++c) {
        // A range of at least 1 keeps the remainder below from dividing by zero; a range of 1
        // gives offset 0, leaving that axis unmoved.
        const LONG a = std::max<LONG>(r.x[c], 1), b = std::max<LONG>(r.y[c], 1);
        // The offset runs from -a/2 to a - 1 - a/2: for a = 100, from -50 to 49. At x = 10 with a
        // remainder of 20, the sum is -20 and is held to column 0, so positions beyond the image
        // repeat its edge.
        const LONG sx = std::clamp<LONG>(x + LONG(r1 % ULONG(a)) - a / 2, 0, width - 1);
        const LONG sy = std::clamp<LONG>(y + LONG(r2 % ULONG(b)) - b / 2, 0, height - 1);
        out[c][i] = src[c][sy][sx];
      }
    }
  }
  return true;
}

}  // namespace

// Widens the band by the margin and holds the result to the image. Scatter holds its sample
// positions to the same limits, so for a band inside the image they stay within this rectangle.
// With width 200 and margin 52, columns 10..19 become 0..71.
void ScatterSourceRect(const ScatterRanges &r, LONG width, LONG height, LONG x1, LONG y1, LONG x2,
                       LONG y2, LONG *sx1, LONG *sy1, LONG *sx2, LONG *sy2) {
  const LONG mx = MarginOf(r.x), my = MarginOf(r.y);
  *sx1 = std::clamp<LONG>(x1 - mx, 0, width - 1), *sx2 = std::clamp<LONG>(x2 + mx, 0, width - 1);
  *sy1 = std::clamp<LONG>(y1 - my, 0, height - 1), *sy2 = std::clamp<LONG>(y2 + my, 0, height - 1);
}

// Selects the planes that match the band's depth. A refusal, here or in Scatter, comes before a
// pixel is written, so the caller can still pass the band through.
bool ScatterBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &source, const ScatterRanges &r) {
  switch (DepthOf(msg.band->image)) {
    case Depth::Colour8: {
      UBYTE *const *src[3] = {source.rows_r, source.rows_g, source.rows_b};
      return Scatter(Qv_ViewOfBand<UBYTE>(msg), src, r);
    }
    case Depth::ColourFloat: {
      float *const *src[3] = {source.frows_r, source.frows_g, source.frows_b};
      return Scatter(Qv_ViewOfBand<float>(msg), src, r);
    }
    default: return false;
  }
}

}  // namespace qv::modes

namespace {
using namespace qv::modes;

struct ChannelRandomizeModeObject {
  Qv_Object header;
  // Indexed red, green, blue. Prepare reads these through HeldSetting and hands them on, so the
  // band code does not use the fields directly.
  LONG x[3], y[3];
  ULONG seed;
};

ChannelRandomizeModeObject *Self(Qv_Object *obj) {
  return SelfOf<ChannelRandomizeModeObject>(obj);
}

// Each channel's setters across and down.
constexpr ULONG kAcross[3] = {Qv_SetChannelRandomRedX, Qv_SetChannelRandomGreenX, Qv_SetChannelRandomBlueX};
constexpr ULONG kDown[3] = {Qv_SetChannelRandomRedY, Qv_SetChannelRandomGreenY, Qv_SetChannelRandomBlueY};

// The ranges travel in the pass's words, as the pass began.
bool Prepare(Qv_Object *obj, Qv_ModePass &pass) {
  const ChannelRandomizeModeObject *self = Self(obj);
  const Qv_Image *image = pass.image;
  // With a zero width or height, the upper limit in ScatterSourceRect would be -1, below the lower
  // limit of 0, which std::clamp does not allow.
  if (!image || image->width == 0 || image->height == 0) return false;
  ScatterRanges r;
  for (int c = 0; c < 3; ++c) {
    r.x[c] = HeldSetting(obj, Qv_ChannelRandomizeModeSettings, kAcross[c]);
    r.y[c] = HeldSetting(obj, Qv_ChannelRandomizeModeSettings, kDown[c]);
    // Words 0..2 hold the ranges across, 3..5 the ranges down and 6 the seed. Band unpacks the
    // same layout, so the two must change together.
    pass.words[c] = IPTR(r.x[c]), pass.words[3 + c] = IPTR(r.y[c]);
  }
  r.seed = self->seed;
  pass.words[6] = self->seed;
  LONG x1, y1, x2, y2;
  // The rectangle is computed from the same ranges that were just put in the words. If Band took
  // them afresh from the object, a range raised during the pass could send reads outside the
  // fetched rows.
  ScatterSourceRect(r, LONG(image->width), LONG(image->height), pass.x1, pass.y1, pass.x2,
                    pass.y2, &x1, &y1, &x2, &y2);
  CoreRows core;
  return FetchPassRows(pass, pass.frame, x1, y1, x2, y2, core);
}

// Works from the pass alone and leaves the object unused. A missing pass and a refused depth both
// leave done false, so the band still gets the picture below.
IPTR Band(Qv_Object *, Qv_ModeBandMsg *msg) {
  const Qv_ModePass *pass = PassOf(*msg);
  bool done = false;
  if (pass) {
    ScatterRanges r;
    for (int c = 0; c < 3; ++c) r.x[c] = LONG(pass->words[c]), r.y[c] = LONG(pass->words[3 + c]);
    r.seed = ULONG(pass->words[6]);
    done = ScatterBand(*msg, pass->rows, r);
  }
  if (!done) PassThrough(*msg);
  return 1;
}

constexpr BandFunctions kBands{&Band, &Prepare};

// The id is a template argument because SetSetting needs it when compiling; the field passed must
// be the one that belongs to that id.
template <ULONG Id>
IPTR Set(Qv_Object *obj, LONG &field, IPTR word) {
  return SetSetting<Qv_ChannelRandomizeModeMethods, Id>(obj, field, word);
}

// Each row is made from the settings table, looked up by setter id, so a change to a range or
// label in the header needs no change here.
ULONG Panel(Qv_Object *obj) {
  const Setting *s = Qv_ChannelRandomizeModeSettings;
  return ChannelPanel(ModeTitle(obj), [&](int c) -> std::vector<ULONG> {
    return {SettingRow(obj, s, kAcross[c]), SettingRow(obj, s, kDown[c])};
  });
}

// Band calls and table-driven settings requests are tried before the switch. Each setter there
// names its id twice, as the case and as the template argument, and the two must agree.
IPTR DoChannelRandomize(Qv_Object *obj, ULONG id, IPTR *args) {
  ChannelRandomizeModeObject *self = Self(obj);
  IPTR result = 0;
  if (Answer(obj, id, args, kBands, &result)) return result;
  if (AnswerSettings(obj, id, args, Qv_ChannelRandomizeModeSettings, &result)) return result;
  switch (id) {
    case Qv_SetChannelRandomRedX: return Set<Qv_SetChannelRandomRedX>(obj, self->x[0], args[0]);
    case Qv_GetChannelRandomRedX: return qv::ToWord(self->x[0]);
    case Qv_SetChannelRandomRedY: return Set<Qv_SetChannelRandomRedY>(obj, self->y[0], args[0]);
    case Qv_GetChannelRandomRedY: return qv::ToWord(self->y[0]);
    case Qv_SetChannelRandomGreenX: return Set<Qv_SetChannelRandomGreenX>(obj, self->x[1], args[0]);
    case Qv_GetChannelRandomGreenX: return qv::ToWord(self->x[1]);
    case Qv_SetChannelRandomGreenY: return Set<Qv_SetChannelRandomGreenY>(obj, self->y[1], args[0]);
    case Qv_GetChannelRandomGreenY: return qv::ToWord(self->y[1]);
    case Qv_SetChannelRandomBlueX: return Set<Qv_SetChannelRandomBlueX>(obj, self->x[2], args[0]);
    case Qv_GetChannelRandomBlueX: return qv::ToWord(self->x[2]);
    case Qv_SetChannelRandomBlueY: return Set<Qv_SetChannelRandomBlueY>(obj, self->y[2], args[0]);
    case Qv_GetChannelRandomBlueY: return qv::ToWord(self->y[2]);
    case Qv_SetChannelRandomSeed:
      return SetSetting<Qv_ChannelRandomizeModeMethods, Qv_SetChannelRandomSeed>(obj, self->seed,
                                                                                 args[0]);
    case Qv_GetChannelRandomSeed: return self->seed;
    case Qv_CreateModePanel: return Panel(obj);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

// The starting ranges are 100 by 16 for red, 40 by 1 for green and 1 by 140 for blue, with seed 1:
// green scatters only across and blue only down.
bool Setup(Qv_Object *obj, struct TagItem *) {
  SetInitialValues(obj, Qv_ChannelRandomizeModeSettings);
  return true;
}

}  // namespace

QV_SETTINGS_MODE_CLASS(ChannelRandomize, 0x816, ChannelRandomizeModeObject, DoChannelRandomize,
                       Setup)
