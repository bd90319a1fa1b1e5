// RadialBlurMode: the zoom blur towards or away from a centre, its settings
// RootMode's (zoombands.h).
#include "Qv/Catalog.h"
#include "modes/classes.h"
#include "modes/pointmode.h"
#include "modes/zoombands.h"

namespace {

using namespace qv::modes;

struct RadialBlurModeObject {
  Qv_Object header;
  bool centre_set;    // the centre was chosen: binding keeps it
  Qv_ImageLock kept;  // the buffers of the picture a pass reads, kept for the next
};

RadialBlurModeObject *Self(Qv_Object *obj) { return SelfOf<RadialBlurModeObject>(obj); }

struct Filter {
  using Settings = Zoom;
  static bool Begin(Qv_Object *obj, const Qv_ModePass &, Settings *s) {
    *s = {6 * std::clamp<LONG>(ModeSetting(obj, Qv_GetModeRadius), -255, 255),
          std::clamp<LONG>(ModeSetting(obj, Qv_GetModeQuality), 1, 100),
          ModeSetting(obj, Qv_GetModeXPosition), ModeSetting(obj, Qv_GetModeYPosition)};
    return true;
  }
  static Reach ReachOf(const Settings &, const Qv_Image *image) {
    return {LONG(image->width), LONG(image->height)};
  }
  static BandResult Band(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Settings &s) {
    return ZoomBlurBand(msg, rows, s);
  }
  static Qv_ImageLock *KeptRows(Qv_Object *obj) { return &Self(obj)->kept; }
};

constexpr BandFunctions kBands = FilterFunctions<Filter>();

ULONG Panel(Qv_Object *obj) {
  const ULONG mode = obj->Handle;
  auto slider = [&](ULONG text, const char *fallback, LONG lo, LONG hi, ULONG getter,
                    const char *format, ULONG setter) {
    return ValueRow(mode, Qv_GetCatalogString(text, fallback),
                    {"CompactSlider", false, double(lo), double(hi),
                     double(ModeSetting(obj, getter)), format},
                    setter);
  };
  return PanelGroup(
      "RadialBlur",
      {CentreRows(mode, ModeSetting(obj, Qv_GetModeXPosition), ModeSetting(obj, Qv_GetModeYPosition),
                  Qv_SetModeXPosition, Qv_SetModeYPosition, Qv_CentreRadialBlur),
       slider(115, "Strength", -255, 255, Qv_GetModeRadius, "%ld", Qv_SetModeRadius),
       slider(97, "Quality", 1, 100, Qv_GetModeQuality, "%ld%%", Qv_SetModeQuality)});
}

IPTR DoRadialBlur(Qv_Object *obj, ULONG id, IPTR *args) {
  RadialBlurModeObject *self = Self(obj);
  IPTR result = 0;
  if (Answer(obj, id, args, kBands, &result)) return result;
  switch (id) {
    case Qv_SetModeRadius: return ForwardClamped(obj, id, args, -255, 255);
    case Qv_SetModeQuality: return ForwardClamped(obj, id, args, 1, 100);
    case Qv_SetModeXPosition:
    case Qv_SetModeYPosition:
      self->centre_set = true;
      return Qv_DoMethodA(obj->SuperHandle, id, args);
    case Qv_CentreRadialBlur:
      CentreOnBoundImage(obj, Qv_SetModeXPosition, Qv_SetModeYPosition);
      return 0;
    case Qv_SetModeImage:
      return BindCentred(obj, args, Qv_SetModeXPosition, Qv_SetModeYPosition, &self->centre_set);
    case Qv_CreateModePanel: return Panel(obj);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

bool SetUp(Qv_Object *obj, struct TagItem *) {
  Qv_DoMethod(obj->Handle, Qv_SetModeRadius, 30);
  Qv_DoMethod(obj->Handle, Qv_SetModeQuality, 7);
  return true;
}

void Release(Qv_Object *obj) { Qv_CleanupImageLock(&Self(obj)->kept); }

constexpr qv::ClassInfo kInfo{.Name = "RadialBlurMode",
                              .Super = "RootMode",
                              .ClassID = 0x808,
                              .InstanceSize = sizeof(RadialBlurModeObject),
                              .Do = DoRadialBlur,
                              .Methods = Qv_RadialBlurModeMethods,
                              .Setup = SetUp,
                              .Release = Release};
using RadialBlurModeClass = qv::ClassOf<kInfo>;

}  // namespace

ULONG Qv_InitRadialBlurModeClass(Qv_GlobalData *gd) { return RadialBlurModeClass::Init(gd); }
void Qv_CleanupRadialBlurModeClass() { RadialBlurModeClass::Cleanup(); }
