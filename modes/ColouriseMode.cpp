// ColouriseMode: the picture in shades of one colour (ColouriseMode.h).
#include "modes/ColouriseMode.h"

#include "modes/pointmode.h"

// Paints the picture in shades of one colour, with lookup tables for 8-bit pixels and a direct
// product for float ones. ColourOf chooses between the object's own components and the layer's
// paint colour, and gives the result in both number forms. Prepare has to run before the bands of
// a pass, since it fills the tables that Band hands to Op and that Band itself never rebuilds.
// Setting a component through DoColourise also switches the object to its own colour.
void Qv_ColouriseTable(ULONG k, UBYTE table[256]) {
  // Without this limit, 255 - k below would wrap round to a huge unsigned number.
  k = std::min<ULONG>(k, 255);
  for (ULONG i = 0; i < 128; ++i) table[i] = UBYTE(k * i / 127);
  // The two halves meet at k: for k = 200, level 64 gives 100, levels 127 and 128 both give 200,
  // and level 255 gives 200 + ((55 x 127) >> 7) = 254.
  for (ULONG i = 128; i < 256; ++i) table[i] = UBYTE(std::min<ULONG>(255, k + (((255 - k) * (i - 128)) >> 7)));
}

namespace {
using namespace qv::modes;

struct ColouriseModeObject {
  Qv_Object header;
  LONG red, green, blue;
  ULONG fixed;
  UBYTE tables[3][256];
  UBYTE built_for[3];  // the colour the tables hold
  // Tells tables not yet built from tables built for black, whose built_for is also all zeros.
  ULONG built;
};

ColouriseModeObject *Self(Qv_Object *obj) { return SelfOf<ColouriseModeObject>(obj); }

void ColourOf(const ColouriseModeObject *self, const Qv_Image *layer, UBYTE c8[3], float cf[3]) {
  if (self->fixed) {
    const LONG fixed[3] = {self->red, self->green, self->blue};
    // The 8-bit form relies on the components lying in 0..255, the range their setters declare;
    // the float form maps that to 0..1.
    for (int c = 0; c < 3; ++c) c8[c] = UBYTE(fixed[c]), cf[c] = float(fixed[c]) / 255.0f;
    return;
  }
  PaintColour(layer, c8);
  PaintColour(layer, cf);
}

// The tables follow the colour: rebuilt before a pass when it changed.
bool Prepare(Qv_Object *obj, Qv_ModePass &pass) {
  ColouriseModeObject *self = Self(obj);
  UBYTE c8[3];
  float cf[3];
  ColourOf(self, pass.layer, c8, cf);
  // Only the 8-bit colour is compared, because the tables depend on nothing else; a float colour
  // that changes too little to alter it needs no rebuild.
  if (!self->built || !std::equal(c8, c8 + 3, self->built_for)) {
    for (int c = 0; c < 3; ++c) Qv_ColouriseTable(c8[c], self->tables[c]);
    std::copy(c8, c8 + 3, self->built_for);
    self->built = 1;
  }
  return true;
}

struct Op {
  static constexpr Depths kDepths = kColour8 | kColourFloat;
  static constexpr bool kPerChannel = false;
  const UBYTE (*tables)[256];
  void Pixel(const UBYTE b[3], const UBYTE *, UBYTE o[3]) const {
    // The weights add up to 1024, so white gives exactly 255 and g always stays inside the 256
    // entries of a table.
    const ULONG g = (307 * ULONG(b[0]) + 595 * ULONG(b[1]) + 122 * ULONG(b[2])) >> 10;
    for (int c = 0; c < 3; ++c) o[c] = tables[c][g];
  }
  void Pixel(const float b[3], const float *colour, float o[3]) const {
    const float lum = 0.212671f * b[0] + 0.71516f * b[1] + 0.072169f * b[2];
    // A component of 0.5 leaves the luminance as it is, 0 halves it and 1 gives 1.5 times it.
    // Nothing is clamped here, so results can pass 1.
    for (int c = 0; c < 3; ++c) o[c] = (colour[c] + 0.5f) * lum;
  }
};

IPTR Band(Qv_Object *obj, Qv_ModeBandMsg *msg) {
  const ColouriseModeObject *self = Self(obj);
  UBYTE c8[3];
  float cf[3];
  // Float pixels take their colour from here, while 8-bit pixels ignore it and use the tables from
  // Prepare.
  ColourOf(self, msg->band->layer, c8, cf);
  if (!PointBandWith(Op{self->tables}, *msg, c8, cf)) PassThrough(*msg);
  return 1;
}

constexpr BandFunctions kBands{&Band, &Prepare};

// A component makes the colour fixed.
template <ULONG Id>
IPTR SetComponent(Qv_Object *obj, LONG &field, IPTR word) {
  ColouriseModeObject *self = Self(obj);
  const ULONG was_fixed = self->fixed;
  // Set before the component is stored, so whatever the change sets off already finds the fixed
  // colour in force.
  self->fixed = 1;
  const IPTR value = SetSetting<Qv_ColouriseModeMethods, Id>(obj, field, word);
  // The step from paint colour to fixed colour alters the picture even when the component keeps
  // its old number, so it is announced separately.
  if (!was_fixed) ModeChanged(obj);
  return value;
}

IPTR DoColourise(Qv_Object *obj, ULONG id, IPTR *args) {
  ColouriseModeObject *self = Self(obj);
  IPTR result = 0;
  if (Answer(obj, id, args, kBands, &result)) return result;
  switch (id) {
    case Qv_SetColouriseRed: return SetComponent<Qv_SetColouriseRed>(obj, self->red, args[0]);
    case Qv_GetColouriseRed: return ULONG(self->red);
    case Qv_SetColouriseGreen: return SetComponent<Qv_SetColouriseGreen>(obj, self->green, args[0]);
    case Qv_GetColouriseGreen: return ULONG(self->green);
    case Qv_SetColouriseBlue: return SetComponent<Qv_SetColouriseBlue>(obj, self->blue, args[0]);
    case Qv_GetColouriseBlue: return ULONG(self->blue);
    case Qv_SetColouriseFixed:
      // Setting this to 0 goes back to the layer's paint colour; the three components keep their
      // values for the next time.
      return SetSetting<Qv_ColouriseModeMethods, Qv_SetColouriseFixed>(obj, self->fixed, args[0]);
    case Qv_GetColouriseFixed: return self->fixed;
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kColouriseInfo{.Name = "ColouriseMode",
                                       .Super = "RootMode",
                                       .ClassID = 0x814,
                                       .InstanceSize = sizeof(ColouriseModeObject),
                                       .Do = DoColourise,
                                       .Methods = Qv_ColouriseModeMethods};
using ColouriseModeClass = qv::ClassOf<kColouriseInfo>;
}  // namespace

ULONG Qv_InitColouriseModeClass(Qv_GlobalData *gd) { return ColouriseModeClass::Init(gd); }
void Qv_CleanupColouriseModeClass() { ColouriseModeClass::Cleanup(); }
