// TwirlMode (TwirlMode.h).
#include "modes/TwirlMode.h"

#include <algorithm>

#include "Qv/CheckBox.h"
#include "Qv/CreateObjects.h"
#include "modes/classes.h"
#include "modes/filtercontrols.h"
#include "modes/pointmode.h"
#include "modes/warpbands.h"
#include "modes/warpclass.h"

namespace {

using namespace qv::modes;

// Runs the twirl filter as a mode object: it keeps focus, radius, angle and quality, hands them to
// the band code as one Twirl snapshot, and builds the panel that edits them. Messages enter
// through DoTwirl, which tries the band functions and the shared settings code before its own
// cases and passes what is left to the superclass. Quality changes made there go through
// SetQuality, so the two check boxes follow the stored value. The lock in kept outlives a pass and
// is cleaned up with the object.
struct TwirlModeObject {
  Qv_Object header;
  LONG radius, fx, fy, angle, quality;
  ULONG low_box, high_box;  // the panel's pair of check boxes
  Qv_ImageLock kept;        // the picture's rows, kept for the next pass
};

TwirlModeObject *Self(Qv_Object *obj) { return SelfOf<TwirlModeObject>(obj); }

struct Filter {
  using Settings = Twirl;
  static bool Begin(Qv_Object *obj, const Qv_ModePass &, Settings *s) {
    // The radius is read through HeldSetting, while focus and angle come straight from the object;
    // quality narrows to a bool, true for the floating-point path.
    const TwirlModeObject *self = Self(obj);
    *s = {HeldSetting(obj, Qv_TwirlModeSettings, Qv_SetTwirlRadius), self->fx, self->fy, self->angle,
          self->quality != 0};
    return true;
  }
  // A turn can bring a pixel from the far side of the circle, 180 degrees putting it opposite, so
  // a band may need rows far outside itself.
  static Reach ReachOf(const Settings &, const Qv_Image *image) { return WholePicture(image); }
  static BandResult Band(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Settings &s) {
    return TwirlBand(msg, rows, s);
  }
  static Qv_ImageLock *KeptRows(Qv_Object *obj) { return &Self(obj)->kept; }
};

constexpr BandFunctions kBands = FilterFunctions<Filter>();

// Both boxes show the quality in force, without telling the mode again.
void ShowQuality(const TwirlModeObject *self) {
  // Needed because the notifications from QualityRow fire on clearing too: with quality 0,
  // clearing High would otherwise send Qv_SetTwirlHighQuality and switch the quality to 1.
  Qv_QuietSets quiet;
  if (self->low_box) Qv_DoMethod(self->low_box, Qv_SetCheckBoxState, self->quality == 0);
  if (self->high_box) Qv_DoMethod(self->high_box, Qv_SetCheckBoxState, self->quality != 0);
}

IPTR SetQuality(Qv_Object *obj, IPTR word) {
  TwirlModeObject *self = Self(obj);
  const IPTR r = SetSetting<Qv_TwirlModeMethods, Qv_SetTwirlQuality>(obj, self->quality, word);
  // Runs even when the value did not change: a click on the checked Low box clears it, the quality
  // stays 0, and this checks it again.
  ShowQuality(self);
  return r;
}

void Centre(Qv_Object *obj, const Qv_Image *image) {
  CentreOn(obj, image, Qv_SetTwirlFocusX, Qv_SetTwirlFocusY);
}

ULONG QualityRow(Qv_Object *obj) {
  TwirlModeObject *self = Self(obj);
  const ULONG row = Qv_CreateObjects(
      0, Qv_TokenHGroup, Qv_TokenLabel, "Quality", Qv_TokenChild, "CheckBox", Qv_TokenStoreHandle,
      &self->low_box, Qv_TokenEnd, Qv_TokenLabel, "Low", Qv_TokenChild, "CheckBox",
      Qv_TokenStoreHandle, &self->high_box, Qv_TokenEnd, Qv_TokenLabel, "High", Qv_TokenEnd, 0);
  // The boxes take their first state before the notifications below are attached.
  ShowQuality(self);
  // Qv_EveryValue makes clearing a box count as well as checking it; the box's new value is passed
  // along, but DoTwirl ignores it.
  if (self->low_box)
    Qv_AddNotify(self->low_box, Qv_SetCheckBoxState, Qv_EveryValue, obj->Handle, 2,
                 Qv_SetTwirlLowQuality, Qv_TriggerValue);
  if (self->high_box)
    Qv_AddNotify(self->high_box, Qv_SetCheckBoxState, Qv_EveryValue, obj->Handle, 2,
                 Qv_SetTwirlHighQuality, Qv_TriggerValue);
  return row;
}

// The settings' rows, the button that centres the focus under its fields,
// and the quality's pair of boxes.
ULONG Panel(Qv_Object *obj) {
  const Setting *s = Qv_TwirlModeSettings;
  return PanelGroup(ModeTitle(obj), {SettingRow(obj, s, Qv_SetTwirlFocusX), SettingRow(obj, s, Qv_SetTwirlFocusY),
                              MethodButtonRow(obj->Handle, "Center", Qv_CentreTwirl),
                              SettingRow(obj, s, Qv_SetTwirlRadius), SettingRow(obj, s, Qv_SetTwirlAngle),
                              QualityRow(obj)});
}

IPTR DoTwirl(Qv_Object *obj, ULONG id, IPTR *args) {
  TwirlModeObject *self = Self(obj);
  IPTR result = 0;
  if (Answer(obj, id, args, kBands, &result)) return result;
  if (AnswerSettings(obj, id, args, Qv_TwirlModeSettings, &result)) return result;
  switch (id) {
    case Qv_SetTwirlFocusX:
      return SetSetting<Qv_TwirlModeMethods, Qv_SetTwirlFocusX>(obj, self->fx, args[0]);
    case Qv_GetTwirlFocusX: return qv::ToWord(self->fx);
    case Qv_SetTwirlFocusY:
      return SetSetting<Qv_TwirlModeMethods, Qv_SetTwirlFocusY>(obj, self->fy, args[0]);
    case Qv_GetTwirlFocusY: return qv::ToWord(self->fy);
    case Qv_SetTwirlRadius:
      return SetSetting<Qv_TwirlModeMethods, Qv_SetTwirlRadius>(obj, self->radius, args[0]);
    case Qv_GetTwirlRadius: return qv::ToWord(self->radius);
    case Qv_SetTwirlAngle:
      return SetSetting<Qv_TwirlModeMethods, Qv_SetTwirlAngle>(obj, self->angle, args[0]);
    case Qv_GetTwirlAngle: return qv::ToWord(self->angle);
    case Qv_SetTwirlQuality: return SetQuality(obj, args[0]);
    case Qv_GetTwirlQuality: return qv::ToWord(self->quality);
    // A click on either box, checking or clearing it, picks its quality.
    case Qv_SetTwirlLowQuality: SetQuality(obj, 0); return 0;
    case Qv_SetTwirlHighQuality: SetQuality(obj, 1); return 0;
    case Qv_CentreTwirl: Centre(obj, BoundImage(obj)); return 0;
    // The new image is taken from the argument because the superclass, which binds it, runs only
    // after the break. Each binding moves the focus, even one the user had set.
    case Qv_SetModeImage: Centre(obj, reinterpret_cast<Qv_Image *>(args[0])); break;
    case Qv_CreateModePanel: return Panel(obj);
    default: break;
  }
  return Qv_DoMethodA(obj->SuperHandle, id, args);
}

bool SetUp(Qv_Object *obj, struct TagItem *) {
  SetInitialValues(obj, Qv_TwirlModeSettings);
  // Goes with ReachOf, which asks for the whole picture.
  ReadsWholePicture(obj);
  return true;
}

// Ends the row lock that KeptRows lends to the passes.
void Release(Qv_Object *obj) { Qv_CleanupImageLock(&Self(obj)->kept); }

constexpr qv::ClassInfo kInfo{.Name = "TwirlMode",
                              .Super = "RootMode",
                              .ClassID = 0x864,
                              .InstanceSize = sizeof(TwirlModeObject),
                              .Do = DoTwirl,
                              .Methods = Qv_TwirlModeMethods,
                              .Setup = SetUp,
                              .Release = Release};
using TwirlModeClass = qv::ClassOf<kInfo>;

}  // namespace

ULONG Qv_InitTwirlModeClass(Qv_GlobalData *gd) { return TwirlModeClass::Init(gd); }
void Qv_CleanupTwirlModeClass() { TwirlModeClass::Cleanup(); }
