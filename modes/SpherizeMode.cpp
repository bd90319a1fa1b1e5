// SpherizeMode (SpherizeMode.h).
#include "modes/SpherizeMode.h"

#include <algorithm>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "modes/classes.h"
#include "modes/pointmode.h"
#include "modes/warpbands.h"
#include "modes/warpclass.h"

namespace {

using namespace qv::modes;

// Runs the bulge as a pass over the picture below, with the settings kept on the object.
// DoSpherize offers a method first to Answer, which gets the pass functions built from Filter,
// then to AnswerSettings, then to its own switch, and hands what is left to the superclass. For a
// pass, Filter::Begin copies the fields into a Spherize value, and Band gives that value to
// SpherizeBand. The centre depends on the image bound, so it is changed through the setter methods
// and not written straight to cx and cy.
struct SpherizeModeObject {
  Qv_Object header;
  // Begin hands on each of these but use_colour, so changing that one does not alter the warp.
  LONG amount, cx, cy, use_colour, horizontal, vertical, aspect;
  Qv_ImageLock kept;  // the picture's rows, kept for the next pass
};

SpherizeModeObject *Self(Qv_Object *obj) { return SelfOf<SpherizeModeObject>(obj); }

struct Filter {
  using Settings = Spherize;
  // Amount and aspect are held to their declared ranges once more, 1..200 and -99..99, while the
  // centre goes in as stored. The values fill Spherize by position, so their order must follow its
  // fields.
  static bool Begin(Qv_Object *obj, const Qv_ModePass &, Settings *s) {
    const SpherizeModeObject *self = Self(obj);
    constexpr const Setting *kDeclared = Qv_SpherizeModeSettings;
    *s = {RangeOf(kDeclared, Qv_SetSpherizeAmount).Hold(self->amount), self->cx, self->cy,
          RangeOf(kDeclared, Qv_SetSpherizeAspect).Hold(self->aspect), self->horizontal != 0,
          self->vertical != 0};
    return true;
  }
  // A warped pixel can come from rows well outside its own band, so the band's rows alone are not
  // enough.
  static Reach ReachOf(const Settings &, const Qv_Image *image) { return WholePicture(image); }
  static BandResult Band(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Settings &s) {
    return SpherizeBand(msg, rows, s);
  }
  // The lock belongs to the object and so outlives a pass; Release cleans it up.
  static Qv_ImageLock *KeptRows(Qv_Object *obj) { return &Self(obj)->kept; }
};

constexpr BandFunctions kBands = FilterFunctions<Filter>();

// A centre held to the bound image's width or height (the field shows the
// value kept, through the setter's notification).
template <ULONG Id>
IPTR SetCentre(Qv_Object *obj, LONG &field, IPTR word, bool across) {
  LONG v = Qv_WordToLONG(word);
  // Both ends count: with an image 640 wide, 700 becomes 640 and -5 becomes 0. With no image
  // bound, the value goes on to SetSetting as it came.
  if (const Qv_Image *image = BoundImage(obj))
    v = std::clamp<LONG>(v, 0, LONG(across ? image->width : image->height));
  SetSetting<Qv_SpherizeModeMethods, Id>(obj, field, qv::ToWord(v));
  return 0;
}

// Passes on the setters' ids and not the fields, so a centre moved this way is clamped and
// notified like one typed in.
void Centre(Qv_Object *obj, const Qv_Image *image) {
  CentreOn(obj, image, Qv_SetSpherizeCentreX, Qv_SetSpherizeCentreY);
}

// The settings' rows, with the button that centres the effect under the
// centre's fields.
ULONG Panel(Qv_Object *obj) {
  const Setting *s = Qv_SpherizeModeSettings;
  return PanelGroup(
      ModeTitle(obj),
      {SettingRow(obj, s, Qv_SetSpherizeCentreX), SettingRow(obj, s, Qv_SetSpherizeCentreY),
       MethodButtonRow(obj->Handle, Qv_GetCatalogString(kTextCentre), Qv_CentreSpherize),
       SettingRow(obj, s, Qv_SetSpherizeAmount), SettingRow(obj, s, Qv_SetSpherizeAspect),
       SettingRow(obj, s, Qv_SetSpherizeUseColour), SettingRow(obj, s, Qv_SetSpherizeHorizontal),
       SettingRow(obj, s, Qv_SetSpherizeVertical)});
}

IPTR DoSpherize(Qv_Object *obj, ULONG id, IPTR *args) {
  SpherizeModeObject *self = Self(obj);
  IPTR result = 0;
  // The order matters: a method taken by Answer or AnswerSettings returns here and does not get to
  // the switch.
  if (Answer(obj, id, args, kBands, &result)) return result;
  if (AnswerSettings(obj, id, args, Qv_SpherizeModeSettings, &result)) return result;
  switch (id) {
    case Qv_SetSpherizeAmount:
      SetSetting<Qv_SpherizeModeMethods, Qv_SetSpherizeAmount>(obj, self->amount, args[0]);
      return 0;
    case Qv_GetSpherizeAmount: return qv::ToWord(self->amount);
    case Qv_SetSpherizeCentreX:
      return SetCentre<Qv_SetSpherizeCentreX>(obj, self->cx, args[0], true);
    case Qv_GetSpherizeCentreX: return qv::ToWord(self->cx);
    case Qv_SetSpherizeCentreY:
      return SetCentre<Qv_SetSpherizeCentreY>(obj, self->cy, args[0], false);
    case Qv_GetSpherizeCentreY: return qv::ToWord(self->cy);
    case Qv_CentreSpherize: Centre(obj, BoundImage(obj)); return 0;
    case Qv_SetSpherizeUseColour:
      SetSetting<Qv_SpherizeModeMethods, Qv_SetSpherizeUseColour>(obj, self->use_colour, args[0]);
      return 0;
    case Qv_GetSpherizeUseColour: return qv::ToWord(self->use_colour);
    case Qv_SetSpherizeHorizontal:
      SetSetting<Qv_SpherizeModeMethods, Qv_SetSpherizeHorizontal>(obj, self->horizontal, args[0]);
      return 0;
    case Qv_GetSpherizeHorizontal: return qv::ToWord(self->horizontal);
    case Qv_SetSpherizeVertical:
      SetSetting<Qv_SpherizeModeMethods, Qv_SetSpherizeVertical>(obj, self->vertical, args[0]);
      return 0;
    case Qv_GetSpherizeVertical: return qv::ToWord(self->vertical);
    case Qv_SetSpherizeAspect:
      return SetSetting<Qv_SpherizeModeMethods, Qv_SetSpherizeAspect>(obj, self->aspect, args[0]);
    case Qv_GetSpherizeAspect: return qv::ToWord(self->aspect);
    case Qv_SetModeImage: {
      // The centre setters hold to the image bound, so bind first.
      const IPTR r = Qv_DoMethodA(obj->SuperHandle, id, args);
      // Take a change from an image 100 wide to one 640 wide: with the new one bound, the middle,
      // 320, is kept; before binding, SetCentre would cut it to 100. The superclass's result waits
      // in r, since centring gives none.
      Centre(obj, reinterpret_cast<Qv_Image *>(args[0]));
      return r;
    }
    case Qv_CreateModePanel: return Panel(obj);
    default: break;
  }
  return Qv_DoMethodA(obj->SuperHandle, id, args);
}

// Stores the declared defaults, such as 50 for the amount. ReadsWholePicture and Filter::ReachOf
// both claim the whole picture, so change them together.
bool SetUp(Qv_Object *obj, struct TagItem *) {
  SetInitialValues(obj, Qv_SpherizeModeSettings);
  ReadsWholePicture(obj);
  return true;
}

// Only the kept rows need releasing here; the object's own settings are plain numbers.
void Release(Qv_Object *obj) { Qv_CleanupImageLock(&Self(obj)->kept); }

// InstanceSize has to be that of the struct Self returns, or the fields would lie beyond the
// instance.
constexpr qv::ClassInfo kInfo{.Name = "SpherizeMode",
                              .Super = "RootMode",
                              .ClassID = 0x808,
                              .InstanceSize = sizeof(SpherizeModeObject),
                              .Do = DoSpherize,
                              .Methods = Qv_SpherizeModeMethods,
                              .Setup = SetUp,
                              .Release = Release};
using SpherizeModeClass = qv::ClassOf<kInfo>;

}  // namespace

// Both functions stand outside the unnamed namespace so that other sources can link to them;
// kInfo, Filter and Self stay local, which lets other modes reuse those names.
ULONG Qv_InitSpherizeModeClass(Qv_GlobalData *gd) { return SpherizeModeClass::Init(gd); }
void Qv_CleanupSpherizeModeClass() { SpherizeModeClass::Cleanup(); }
