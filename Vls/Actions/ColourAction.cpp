// ColourAction (class id 0x13960000, superclass RootAction): a change of a
// layer's paint colour. The first colour is the one the layer had, the
// second the new one; each is kept as bytes and as floats.
//
//   id          name                           args            result
//   0x1396000A  Qv_SetColourActionRGB          0x00BBGGRR      0   first colour (stored, %lx)
//   0x13960014  Qv_GetColourActionRGB          -               packed first colour
//   0x1396001E  Qv_SetColourActionNewRGB       0x00BBGGRR      0   second colour (stored, %lx)
//   0x13960028  Qv_GetColourActionNewRGB       -               packed second colour
//   0x13960032  Qv_SetColourActionFloat        float colour    0   first colour's floats only
//   0x1396003C  Qv_SetColourActionNewFloat     float colour    0   second colour's floats only
//   0x130053    Qv_SetLayerColourRGB           0x00BBGGRR      1   second colour; first from the layer
//   0x1389001E  Qv_SetActionLayer              layer           kept, then passed on
//   0x13890014  Qv_PerformAction / Preview     -               1
//   0x13890190  Qv_RedoAction                  -               1
//   0x13890186  Qv_UndoAction                  -               1   the layer gets its first colour back
//
// The layer's colours are written under the layer's own exclusive lock (a
// single component may be set on another thread than the image's).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/FloatColour.h"
#include "Vls/Actions/actionparts.h"
#include "Vls/ImageView.h"
#include "Vls/lib/record/imageids.h"

namespace {

#define QV_COLOURACTION_METHODS(M, A)                                                                      \
  A(Qv_SetColourActionRGB, Qv_SetColourActionRGB, Qv_MethodSetter, Qv_GetColourActionRGB, Qv_FormatHex, 0,       \
    0xFFFFFF)                                                                                                  \
  A(Qv_GetColourActionRGB, Qv_GetColourActionRGB, Qv_MethodStoredGetter, Qv_SetColourActionRGB, Qv_FormatHex,  \
    QV_ANY)                                                                                                    \
  A(Qv_SetColourActionNewRGB, Qv_SetColourActionNewRGB, Qv_MethodSetter, Qv_GetColourActionNewRGB,             \
    Qv_FormatHex, 0, 0xFFFFFF)                                                                                 \
  A(Qv_GetColourActionNewRGB, Qv_GetColourActionNewRGB, Qv_MethodStoredGetter, Qv_SetColourActionNewRGB,       \
    Qv_FormatHex, QV_ANY)
QV_METHOD_TABLE(Qv_ColourActionMethods, QvClassID_ColourAction, QV_COLOURACTION_METHODS);

struct Colour {
  UBYTE rgb[3];
  float f[3];
  bool operator==(const Colour &o) const {
    return std::equal(rgb, rgb + 3, o.rgb) && std::equal(f, f + 3, o.f);
  }
};

struct Qv_ColourActionObject {
  Qv_Object header;
  Qv_Image *layer;
  Colour first, second;
};

Qv_ColourActionObject *Self(Qv_Object *object) { return reinterpret_cast<Qv_ColourActionObject *>(object); }

Colour FromWord(IPTR word) {
  Colour c{};
  for (int i = 0; i < 3; ++i) {
    c.rgb[i] = UBYTE(word >> (8 * i));
    c.f[i] = c.rgb[i] / 255.0f;
  }
  return c;
}

ULONG ToWord(const Colour &c) { return ULONG(c.rgb[0]) | ULONG(c.rgb[1]) << 8 | ULONG(c.rgb[2]) << 16; }

void SetFloats(Colour *c, const IPTR *words) {
  Qv_UnpackFloatColour(words, c->f);
  // The words may come from a file: a component that is no number is black.
  for (int i = 0; i < 3; ++i) {
    if (std::isnan(c->f[i])) c->f[i] = 0.0f;
    c->rgb[i] = UBYTE(std::clamp(c->f[i], 0.0f, 1.0f) * 255.0f + 0.5f);
  }
}

Colour Current(const Qv_Image *layer) {
  Colour c{};
  std::memcpy(c.rgb, layer->colour, 3);
  std::memcpy(c.f, layer->fcolour, sizeof(c.f));
  return c;
}

Colour Pending(const Qv_Image *layer) {
  Colour c{};
  std::memcpy(c.rgb, layer->pending_colour, 3);
  std::memcpy(c.f, layer->pending_fcolour, sizeof(c.f));
  return c;
}

// Gives the layer its colours; with `current` null only the pending one.
// True when anything changed.
bool GiveColours(Qv_Image *layer, const Colour &pending, const Colour *current) {
  {
    Qv_ImageLockGuard locked(layer, QvImageLock_Exclusive);
    if (Pending(layer) == pending && (!current || Current(layer) == *current)) return false;
    std::memcpy(layer->pending_colour, pending.rgb, 3);
    std::memcpy(layer->pending_fcolour, pending.f, sizeof(pending.f));
    if (current) {
      std::memcpy(layer->colour, current->rgb, 3);
      std::memcpy(layer->fcolour, current->f, sizeof(current->f));
    }
  }
  // The layer shows its colour at once, also where AutoRedo would wait:
  // the colour is a setting, not paint.
  if (!Qv_LayerNeedsFixing(layer)) Qv_RedoLayerChanges(layer);
  return true;
}

IPTR Perform(Qv_ColourActionObject *self) {
  if (self->layer) GiveColours(self->layer, self->second, &self->first);
  return 1;
}

IPTR Redo(Qv_ColourActionObject *self) {
  if (self->layer) GiveColours(self->layer, self->second, nullptr);
  return 1;
}

// The layer goes back to the colour it had before the step.
IPTR Undo(Qv_ColourActionObject *self) {
  if (self->layer) GiveColours(self->layer, self->first, &self->first);
  return 1;
}

IPTR DoColourAction(Qv_Object *object, ULONG id, IPTR *args) {
  Qv_ColourActionObject *self = Self(object);
  switch (id) {
    case Qv_SetColourActionRGB: self->first = FromWord(args[0]); return 0;
    case Qv_GetColourActionRGB: return ToWord(self->first);
    case Qv_SetColourActionNewRGB: self->second = FromWord(args[0]); return 0;
    case Qv_GetColourActionNewRGB: return ToWord(self->second);
    case Qv_SetColourActionFloat: SetFloats(&self->first, args); return 0;
    case Qv_SetColourActionNewFloat: SetFloats(&self->second, args); return 0;
    case Qv_SetLayerColourRGB:
      self->second = FromWord(args[0]);
      if (self->layer) self->first = Current(self->layer);
      return 1;
    case Qv_SetActionLayer: return Qv__KeepActionRecord(object, &self->layer, id, args);
    case Qv_PerformAction:
    case Qv_PreviewAction: return Perform(self);
    case Qv_RedoAction: return Redo(self);
    case Qv_UndoAction: return Undo(self);
    default: return Qv__ActionSuper(object, id, args);
  }
}

bool ColourAction_Setup(Qv_Object *object, TagItem *tags) {
  Self(object)->layer = reinterpret_cast<Qv_Image *>(GetTagData(Qv_SetActionLayer, 0, tags));
  Qv__SetActionLook(object, 0x201, Qv_GetCatalogString(kTextColour));
  return true;
}

constexpr qv::ClassInfo kColourActionInfo{.Name = "ColourAction",
                                          .Super = "RootAction",
                                          .ClassID = QvClassID_ColourAction,
                                          .InstanceSize = sizeof(Qv_ColourActionObject),
                                          .Do = DoColourAction,
                                          .Methods = Qv_ColourActionMethods,
                                          .Setup = ColourAction_Setup,
                                          .Credit = "Vellichrome colour step"};
using ColourActionClass = qv::ClassOf<kColourActionInfo>;

}  // namespace

ULONG Qv_InitColourActionClass(Qv_GlobalData *gd) { return ColourActionClass::Init(gd); }
void Qv_CleanupColourActionClass() { ColourActionClass::Cleanup(); }
