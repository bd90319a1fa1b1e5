// RadialBlurMode: the zoom blur towards or away from a centre, its settings
// RootMode's (zoombands.h).
#include "Qv/Catalog.h"
#include "modes/classes.h"
#include "modes/pointmode.h"
#include "modes/zoombands.h"

namespace {

using namespace qv::modes;

// Blurs along lines through a centre, with radius, quality and position kept by the superclass;
// the object itself adds only a flag for a chosen centre and the row buffers. Begin gathers the
// settings into a Zoom record, and the bands work from that. Messages that move the centre are
// caught before the general settings handling, because they must also raise the flag.
struct RadialBlurModeObject {
  Qv_Object header;
  bool centre_set;    // the centre was chosen: binding keeps it
  Qv_ImageLock kept;  // the buffers of the picture a pass reads, kept for the next
};

RadialBlurModeObject *Self(Qv_Object *obj) { return SelfOf<RadialBlurModeObject>(obj); }

struct Filter {
  using Settings = Zoom;
  // Radius and quality are held to this class's declared ranges, while the centre is taken as it
  // is set. The radius enters the Zoom record times 6, so a radius of 10 is passed on as 60.
  static bool Begin(Qv_Object *obj, const Qv_ModePass &, Settings *s) {
    *s = {6 * HeldSetting(obj, Qv_RadialBlurModeSettings, Qv_SetModeRadius),
          HeldSetting(obj, Qv_RadialBlurModeSettings, Qv_SetModeQuality),
          ModeSetting(obj, Qv_GetModeXPosition), ModeSetting(obj, Qv_GetModeYPosition)};
    return true;
  }
  // Reaching a full width and height beyond the band covers the whole picture, wherever the band
  // and the centre lie.
  static Reach ReachOf(const Settings &, const Qv_Image *image) {
    return {LONG(image->width), LONG(image->height)};
  }
  static BandResult Band(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Settings &s) {
    return ZoomBlurBand(msg, rows, s);
  }
  // Lends the object's buffers to the pass so that they can be used again by the next one. The
  // object stays their owner and Release cleans them up.
  static Qv_ImageLock *KeptRows(Qv_Object *obj) { return &Self(obj)->kept; }
};

constexpr BandFunctions kBands = FilterFunctions<Filter>();

ULONG Panel(Qv_Object *obj) {
  const Setting *s = Qv_RadialBlurModeSettings;
  return PanelGroup(ModeTitle(obj), {CentreRows(obj, s, Qv_SetModeXPosition, Qv_SetModeYPosition,
                                              Qv_CentreRadialBlur),
                                   SettingRow(obj, s, Qv_SetModeRadius),
                                   SettingRow(obj, s, Qv_SetModeQuality)});
}

IPTR DoRadialBlur(Qv_Object *obj, ULONG id, IPTR *args) {
  RadialBlurModeObject *self = Self(obj);
  IPTR result = 0;
  if (Answer(obj, id, args, kBands, &result)) return result;
  switch (id) {
    case Qv_SetModeXPosition:
    case Qv_SetModeYPosition:
      // Marks the centre as chosen. If these ids fell through to the default case, the value would
      // be set but the flag would not.
      self->centre_set = true;
      AnswerSettings(obj, id, args, Qv_RadialBlurModeSettings, &result);
      return result;
    case Qv_CentreRadialBlur:
      CentreOnBoundImage(obj, Qv_SetModeXPosition, Qv_SetModeYPosition);
      return 0;
    case Qv_SetModeImage:
      // Gets the flag's address, so that binding a new image can respect a centre that was already
      // chosen.
      return BindCentred(obj, args, Qv_SetModeXPosition, Qv_SetModeYPosition, &self->centre_set);
    case Qv_CreateModePanel: return Panel(obj);
    default:
      // Stands here and not before the switch, as otherwise the table would answer the position
      // setters first and their case would not run.
      if (AnswerSettings(obj, id, args, Qv_RadialBlurModeSettings, &result)) return result;
      return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

bool SetUp(Qv_Object *obj, struct TagItem *) {
  SetInitialValues(obj, Qv_RadialBlurModeSettings);
  return true;
}

void Release(Qv_Object *obj) { Qv_CleanupImageLock(&Self(obj)->kept); }

constexpr qv::ClassInfo kInfo{.Name = "RadialBlurMode",
                              .Super = "RootMode",
                              .ClassID = 0x808,
                              .InstanceSize = sizeof(RadialBlurModeObject),
                              .Do = DoRadialBlur,
                              .Setup = SetUp,
                              .Release = Release};
using RadialBlurModeClass = qv::ClassOf<kInfo>;

}  // namespace

ULONG Qv_InitRadialBlurModeClass(Qv_GlobalData *gd) { return RadialBlurModeClass::Init(gd); }
void Qv_CleanupRadialBlurModeClass() { RadialBlurModeClass::Cleanup(); }
