// EdgeDetectMode: the cross difference of the picture below
// (EdgeDetectMode.h).
#include "modes/EdgeDetectMode.h"

#include "Qv/Catalog.h"
#include "modes/classes.h"
#include "modes/pointmode.h"
#include "modes/reliefbands.h"

namespace {
using namespace qv::modes;

struct EdgeDetectModeObject {
  Qv_Object header;
  LONG strength, invert;
};

EdgeDetectModeObject *Self(Qv_Object *obj) { return SelfOf<EdgeDetectModeObject>(obj); }

bool Prepare(Qv_Object *obj, Qv_ModePass &pass) {
  const Qv_Image *image = pass.image;
  if (!HasPixels(image)) return false;
  pass.words[0] = IPTR(Self(obj)->strength & 0xFF), pass.words[1] = Self(obj)->invert ? 1 : 0;
  return FetchRect(pass, EdgeDetectRect(LONG(image->width), LONG(image->height), pass.x1, pass.y1,
                                        pass.x2, pass.y2));
}

IPTR Band(Qv_Object *, Qv_ModeBandMsg *msg) {
  return FinishBand(msg, kDepthGrey8 | kDepthColour8, [&](const Qv_ImageLock &rows) {
    const Qv_ModePass &pass = *PassOf(*msg);
    return EdgeDetectBand(*msg, rows, {LONG(pass.words[0]), pass.words[1] != 0});
  });
}

constexpr BandFunctions kBands{&Band, &Prepare};

ULONG Panel(Qv_Object *obj) {
  return PanelGroup("EdgeDetect", {SliderRow(obj->Handle, Qv_GetCatalogString(88, "Amount"), 0, 255,
                                             Self(obj)->strength, Qv_SetEdgeDetectStrength)});
}

IPTR DoEdgeDetect(Qv_Object *obj, ULONG id, IPTR *args) {
  EdgeDetectModeObject *self = Self(obj);
  IPTR result = 0;
  if (Answer(obj, id, args, kBands, &result)) return result;
  switch (id) {
    case Qv_SetEdgeDetectStrength:
      return SetSetting<Qv_EdgeDetectModeMethods, Qv_SetEdgeDetectStrength>(obj, self->strength,
                                                                            args[0]);
    case Qv_GetEdgeDetectStrength: return qv::ToWord(self->strength);
    case Qv_SetEdgeDetectInvert:
      return SetSetting<Qv_EdgeDetectModeMethods, Qv_SetEdgeDetectInvert>(obj, self->invert,
                                                                          args[0]);
    case Qv_GetEdgeDetectInvert: return qv::ToWord(self->invert);
    case Qv_CreateModePanel: return Panel(obj);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

bool Setup(Qv_Object *obj, struct TagItem *) {
  Self(obj)->strength = 32;
  return true;
}

constexpr qv::ClassInfo kInfo{.Name = "EdgeDetectMode",
                              .Super = "RootMode",
                              .ClassID = 0x808,
                              .InstanceSize = sizeof(EdgeDetectModeObject),
                              .Do = DoEdgeDetect,
                              .Methods = Qv_EdgeDetectModeMethods,
                              .Setup = Setup};
using EdgeDetectModeClass = qv::ClassOf<kInfo>;
}  // namespace

ULONG Qv_InitEdgeDetectModeClass(Qv_GlobalData *gd) { return EdgeDetectModeClass::Init(gd); }
void Qv_CleanupEdgeDetectModeClass() { EdgeDetectModeClass::Cleanup(); }
