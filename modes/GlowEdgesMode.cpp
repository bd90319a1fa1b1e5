// GlowEdgesMode: scaled sums of absolute differences (GlowEdgesMode.h).
#include "modes/GlowEdgesMode.h"

#include "Qv/Catalog.h"
#include "modes/classes.h"
#include "modes/pointmode.h"
#include "modes/reliefbands.h"

namespace {
using namespace qv::modes;

struct GlowEdgesModeObject {
  Qv_Object header;
  LONG width, brightness;
};

GlowEdgesModeObject *Self(Qv_Object *obj) { return SelfOf<GlowEdgesModeObject>(obj); }

bool Prepare(Qv_Object *obj, Qv_ModePass &pass) {
  const Qv_Image *image = pass.image;
  if (!HasPixels(image)) return false;
  const GlowEdges p{std::clamp<LONG>(Self(obj)->width, 1, 7),
                    std::clamp<LONG>(Self(obj)->brightness, 40, 500)};
  pass.words[0] = IPTR(p.width), pass.words[1] = IPTR(p.brightness);
  return FetchRect(pass, GlowEdgesRect(p, LONG(image->width), LONG(image->height), pass.x1,
                                       pass.y1, pass.x2, pass.y2));
}

IPTR Band(Qv_Object *, Qv_ModeBandMsg *msg) {
  return FinishBand(msg, kDepthsAll, [&](const Qv_ImageLock &rows) {
    const Qv_ModePass &pass = *PassOf(*msg);
    return GlowEdgesBand(*msg, rows, {LONG(pass.words[0]), LONG(pass.words[1])});
  });
}

constexpr BandFunctions kBands{&Band, &Prepare};

ULONG Panel(Qv_Object *obj) {
  const ULONG mode = obj->Handle;
  return PanelGroup("GlowEdges",
                    {SliderRow(mode, "Width", 1, 7, Self(obj)->width, Qv_SetGlowEdgesWidth),
                     SliderRow(mode, "Brightness", 40, 500, Self(obj)->brightness,
                               Qv_SetGlowEdgesBrightness)});
}

IPTR DoGlowEdges(Qv_Object *obj, ULONG id, IPTR *args) {
  GlowEdgesModeObject *self = Self(obj);
  IPTR result = 0;
  if (Answer(obj, id, args, kBands, &result)) return result;
  switch (id) {
    case Qv_SetGlowEdgesWidth:
      return SetSetting<Qv_GlowEdgesModeMethods, Qv_SetGlowEdgesWidth>(obj, self->width, args[0]);
    case Qv_GetGlowEdgesWidth: return qv::ToWord(self->width);
    case Qv_SetGlowEdgesBrightness:
      return SetSetting<Qv_GlowEdgesModeMethods, Qv_SetGlowEdgesBrightness>(obj, self->brightness,
                                                                            args[0]);
    case Qv_GetGlowEdgesBrightness: return qv::ToWord(self->brightness);
    case Qv_CreateModePanel: return Panel(obj);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

bool Setup(Qv_Object *obj, struct TagItem *) {
  Self(obj)->width = 2, Self(obj)->brightness = 255;
  return true;
}

constexpr qv::ClassInfo kInfo{.Name = "GlowEdgesMode",
                              .Super = "RootMode",
                              .ClassID = 0x864,
                              .InstanceSize = sizeof(GlowEdgesModeObject),
                              .Do = DoGlowEdges,
                              .Methods = Qv_GlowEdgesModeMethods,
                              .Setup = Setup};
using GlowEdgesModeClass = qv::ClassOf<kInfo>;
}  // namespace

ULONG Qv_InitGlowEdgesModeClass(Qv_GlobalData *gd) { return GlowEdgesModeClass::Init(gd); }
void Qv_CleanupGlowEdgesModeClass() { GlowEdgesModeClass::Cleanup(); }
