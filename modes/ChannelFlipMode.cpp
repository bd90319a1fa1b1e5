// ChannelFlipMode: each channel mirrored on its own (ChannelFlipMode.h).
#include "modes/ChannelFlipMode.h"

#include <algorithm>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "modes/pointmode.h"

namespace qv::modes {

void FlipSourceRect(LONG width, LONG height, LONG x1, LONG y1, LONG x2, LONG y2, LONG *sx1,
                    LONG *sy1, LONG *sx2, LONG *sy2) {
  *sx1 = std::min(x1, width - 1 - x2), *sx2 = std::max(x2, width - 1 - x1);
  *sy1 = std::min(y1, height - 1 - y2), *sy2 = std::max(y2, height - 1 - y1);
}

namespace {

// Reads come from the fetched source rows and writes go to the band, so a mirrored pixel is never
// read after being overwritten by this loop. Source rows and columns are absolute, while an output
// row is indexed from the band's left edge: out[0] is column v.x1.
template <class T>
bool Flip(const Qv_BandView<T> &v, T *const *src[3], const ULONG flags[3]) {
  // Without three colour planes nothing has been written yet, and the false answer makes Band pass
  // the picture through.
  if (!v.HasColour() || !src[0] || !src[1] || !src[2]) return false;
  const LONG width = LONG(v.image->width), height = LONG(v.image->height);
  const LONG n = v.Count();
  for (int c = 0; c < 3; ++c) {
    const bool h = flags[c] & 1, vert = flags[c] & 2;
    for (LONG y = v.y1; y <= v.y2; ++y) {
      // The row is chosen once per line, so only the left-right flip needs its own pixel loop. In
      // an image 100 high, row 0 reads row 99 when the top-bottom bit is set.
      const T *s = src[c][vert ? height - 1 - y : y];
      T *out = v.OutRow(c, y);
      if (h)
        for (LONG i = 0; i < n; ++i) out[i] = s[width - 1 - (v.x1 + i)];
      else
        for (LONG i = 0; i < n; ++i) out[i] = s[v.x1 + i];
    }
  }
  return true;
}

}  // namespace

// Picks the byte or float planes to match the band's depth. For another depth it answers false
// with the output untouched, which leaves the pass through to the caller.
bool FlipBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &source, const ULONG flags[3]) {
  switch (DepthOf(msg.band->image)) {
    case Depth::Colour8: {
      UBYTE *const *src[3] = {source.rows_r, source.rows_g, source.rows_b};
      return Flip(Qv_ViewOfBand<UBYTE>(msg), src, flags);
    }
    case Depth::ColourFloat: {
      float *const *src[3] = {source.frows_r, source.frows_g, source.frows_b};
      return Flip(Qv_ViewOfBand<float>(msg), src, flags);
    }
    default: return false;
  }
}

}  // namespace qv::modes

namespace {
using namespace qv::modes;

struct ChannelFlipModeObject {
  Qv_Object header;
  // Indexed red, green, blue, the order that the pass words, the source planes and the panel
  // arrays also follow.
  ULONG flags[3];
};

ChannelFlipModeObject *Self(Qv_Object *obj) { return SelfOf<ChannelFlipModeObject>(obj); }

// Readies a pass for Band: the flags are copied into the pass's words and the rows that the flips
// can reach are fetched. Band takes its flags from those words, so a setter called after this
// point does not change how the pass's bands are flipped.
bool Prepare(Qv_Object *obj, Qv_ModePass &pass) {
  const ChannelFlipModeObject *self = Self(obj);
  const Qv_Image *image = pass.image;
  // An empty image has no last row or column to mirror about: width - 1 would be -1.
  if (!image || image->width == 0 || image->height == 0) return false;
  for (int c = 0; c < 3; ++c) pass.words[c] = self->flags[c] & 3;
  LONG x1, y1, x2, y2;
  FlipSourceRect(LONG(image->width), LONG(image->height), pass.x1, pass.y1, pass.x2, pass.y2, &x1,
                 &y1, &x2, &y2);
  CoreRows core;
  return FetchPassRows(pass, pass.frame, x1, y1, x2, y2, core);
}

IPTR Band(Qv_Object *, Qv_ModeBandMsg *msg) {
  const Qv_ModePass *pass = PassOf(*msg);
  const ULONG flags[3] = {pass ? ULONG(pass->words[0]) : 0, pass ? ULONG(pass->words[1]) : 0,
                          pass ? ULONG(pass->words[2]) : 0};
  // The missing pass is tested first, because its rows are read in the same condition. FlipBand
  // refuses depths it has no loop for, and those bands are passed through as well.
  if (!pass || !FlipBand(*msg, pass->rows, flags)) PassThrough(*msg);
  return 1;
}

constexpr BandFunctions kBands{&Band, &Prepare};

// The setter's id is a template argument and must be known when compiling, so the run-time channel
// number is turned into one of three calls. A c other than 0 or 1 means blue.
IPTR SetFlags(Qv_Object *obj, int c, IPTR word) {
  ChannelFlipModeObject *self = Self(obj);
  switch (c) {
    case 0: return SetSetting<Qv_ChannelFlipModeMethods, Qv_SetChannelFlipRed>(obj, self->flags[0], word);
    case 1: return SetSetting<Qv_ChannelFlipModeMethods, Qv_SetChannelFlipGreen>(obj, self->flags[1], word);
    default: return SetSetting<Qv_ChannelFlipModeMethods, Qv_SetChannelFlipBlue>(obj, self->flags[2], word);
  }
}

// Changes one bit by storing the whole flags word again through SetFlags, so a check box and the
// whole-word setter share one path. With flags 3, clearing bit 2 stores 1; with flags 2, setting
// bit 1 stores 3.
IPTR SetBit(Qv_Object *obj, int c, ULONG bit, IPTR on) {
  const ULONG flags = Self(obj)->flags[c];
  return SetFlags(obj, c, on ? (flags | bit) : (flags & ~bit));
}

// Per channel a framed group of two check boxes; a box sets its bit of the
// channel's flags, so the panel is made here rather than from the
// declarations.
ULONG Panel(Qv_Object *obj) {
  const ChannelFlipModeObject *self = Self(obj);
  // Both arrays are indexed by channel; the setter id in each is the method that the box's row is
  // given.
  static constexpr ULONG kH[3] = {Qv_SetChannelFlipRedH, Qv_SetChannelFlipGreenH, Qv_SetChannelFlipBlueH};
  static constexpr ULONG kV[3] = {Qv_SetChannelFlipRedV, Qv_SetChannelFlipGreenV, Qv_SetChannelFlipBlueV};
  const ULONG mode = obj->Handle;
  return ChannelPanel(ModeTitle(obj), [&](int c) -> std::vector<ULONG> {
    // The top-bottom bit is shifted down so that both boxes receive 0 or 1: flags 2 give 0 for the
    // first and 1 for the second.
    return {CheckRow(mode, Qv_GetCatalogString(kTextFlipHorizontally), self->flags[c] & 1, kH[c]),
            CheckRow(mode, Qv_GetCatalogString(kTextFlipVertically), (self->flags[c] >> 1) & 1,
                     kV[c])};
  });
}

// The band functions and the settings table get the first chance to answer; only an id that
// neither takes reaches the switch, and what the switch does not know goes to the superclass.
IPTR DoChannelFlip(Qv_Object *obj, ULONG id, IPTR *args) {
  ChannelFlipModeObject *self = Self(obj);
  IPTR result = 0;
  if (Answer(obj, id, args, kBands, &result)) return result;
  if (AnswerSettings(obj, id, args, Qv_ChannelFlipModeSettings, &result)) return result;
  switch (id) {
    case Qv_SetChannelFlipRedH: return SetBit(obj, 0, 1, args[0]);
    case Qv_SetChannelFlipRedV: return SetBit(obj, 0, 2, args[0]);
    case Qv_SetChannelFlipGreenH: return SetBit(obj, 1, 1, args[0]);
    case Qv_SetChannelFlipGreenV: return SetBit(obj, 1, 2, args[0]);
    case Qv_SetChannelFlipBlueH: return SetBit(obj, 2, 1, args[0]);
    case Qv_SetChannelFlipBlueV: return SetBit(obj, 2, 2, args[0]);
    case Qv_SetChannelFlipRed: return SetFlags(obj, 0, args[0]);
    case Qv_SetChannelFlipGreen: return SetFlags(obj, 1, args[0]);
    case Qv_SetChannelFlipBlue: return SetFlags(obj, 2, args[0]);
    // Both ids answer the channel's whole flags word, not a single bit: with only the top-bottom
    // flip on, the answer is 2.
    case Qv_GetChannelFlipRed:
    case Qv_GetChannelFlipRedV: return self->flags[0];
    case Qv_GetChannelFlipGreen:
    case Qv_GetChannelFlipGreenV: return self->flags[1];
    case Qv_GetChannelFlipBlue:
    case Qv_GetChannelFlipBlueV: return self->flags[2];
    case Qv_CreateModePanel: return Panel(obj);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

// The declared initial values are 1, 2 and 3, so a new object mirrors red left-right, green
// top-bottom and blue both ways.
bool Setup(Qv_Object *obj, struct TagItem *) {
  SetInitialValues(obj, Qv_ChannelFlipModeSettings);
  return true;
}

}  // namespace

QV_SETTINGS_MODE_CLASS(ChannelFlip, 0x814, ChannelFlipModeObject, DoChannelFlip, Setup)
