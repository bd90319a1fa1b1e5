// DespeckleMode: the median of a square window where a pixel differs
// enough (or little enough) from it (DespeckleMode.h).
#include "modes/DespeckleMode.h"

#include <algorithm>

#include "Qv/CheckBox.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "modes/classes.h"
#include "modes/filterkit.h"
#include "modes/medianbands.h"
#include "modes/pointmode.h"

namespace {
using namespace qv::modes;

// Replaces pixels by a window median and keeps the settings in step with two radio pairs of check
// boxes. For a pass, Filter::Begin copies the settings into a DespeckleSettings, which
// DespeckleBand works from. A click on a box reaches DoDespeckle as a message and goes through
// Set, the same way as a setter call, after which ShowChoices writes the outcome back to the
// boxes. Writing a box sends its notification again, and the showing flag stops that from being
// taken as another click.
struct DespeckleModeObject {
  Qv_Object header;
  LONG radius, threshold, high_quality, replace_above;
  // The panel's check boxes: high, low, above, below (0 until it is made).
  ULONG boxes[4];
  // Set while the mode sets the boxes: what they tell back is not a click.
  bool showing;
};

DespeckleModeObject *Self(Qv_Object *obj) { return SelfOf<DespeckleModeObject>(obj); }

struct Filter {
  using Settings = DespeckleSettings;
  // Radius and threshold are held to their declared ranges, while the two switches count as on for
  // any value but 0.
  static bool Begin(Qv_Object *obj, const Qv_ModePass &, Settings *s) {
    const DespeckleModeObject *self = Self(obj);
    const Setting *declared = Qv_DespeckleModeSettings;
    *s = {HeldSetting(obj, declared, Qv_SetDespeckleRadius), HeldSetting(obj, declared, Qv_SetDespeckleThreshold),
          self->high_quality != 0, self->replace_above != 0};
    return true;
  }
  // The window is 2r + 1 wide, so a radius of 3 needs 3 more pixels on each side of the one being
  // worked out.
  static Reach ReachOf(const Settings &s, const Qv_Image *) { return {s.radius, s.radius}; }
  static BandResult Band(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Settings &s) {
    return DespeckleBand(msg, rows, s);
  }
};

constexpr BandFunctions kBands = FilterFunctions<Filter>();

// A check box of a radio pair: a click sends `clicked` (its state is not
// looked at); the mode sets the state of both boxes.
ULONG PairBox(ULONG mode, const char *label, ULONG state, ULONG clicked, ULONG *box) {
  const ULONG row = Qv_CreateObjects(0, Qv_TokenHGroup, Qv_TokenChild, "CheckBox",
                                     Qv_TokenStoreHandle, box, Qv_TokenEnd, Qv_TokenLabel, label,
                                     Qv_TokenEnd, 0);
  // Without a box there is nothing to set or watch. The row, which may itself be 0, still goes
  // back to the caller.
  if (!*box) return row;
  {
    // The first state is set quietly and before the notification exists, so building the panel
    // does not reach the mode as a click.
    Qv_QuietSets quiet;
    Qv_DoMethod(*box, Qv_SetCheckBoxState, state);
  }
  // Any new state triggers this, unchecking included. A click on the active Low box clears it and
  // sends its message; the setting stays as it was, but ShowChoices finds 0 where it wants 1 and
  // checks the box again.
  Qv_AddNotify(*box, Qv_SetCheckBoxState, Qv_EveryValue, mode, 2, clicked, Qv_TriggerValue);
  return row;
}

// Both boxes of each pair show the active choice.
void ShowChoices(DespeckleModeObject *self) {
  if (self->showing) return;
  self->showing = true;
  // Same order as boxes: high, low, above, below. One of each pair is 1, so high quality on with
  // replace above off gives 1, 0, 0, 1.
  const ULONG states[4] = {ULONG(self->high_quality != 0), ULONG(self->high_quality == 0),
                           ULONG(self->replace_above != 0), ULONG(self->replace_above == 0)};
  // Boxes not yet made are skipped, and those already right are left alone, which spares their
  // notifications.
  for (int i = 0; i < 4; ++i)
    if (self->boxes[i] && ULONG(Qv_DoMethod(self->boxes[i], Qv_GetCheckBoxState)) != states[i])
      Qv_DoMethod(self->boxes[i], Qv_SetCheckBoxState, states[i]);
  self->showing = false;
}

ULONG Panel(Qv_Object *obj) {
  DespeckleModeObject *self = Self(obj);
  const ULONG mode = obj->Handle;
  const ULONG quality = Qv_CreateObjects(0, Qv_TokenHGroup, Qv_TokenEnd, 0);
  if (quality) {
    Qv_DoMethod(quality, Qv_SetGroupFrame, 2);
    // The list is evaluated left to right, so Low is made and added before High although their
    // handles go to boxes[1] and boxes[0]. A row the group does not take has no owner and is
    // disposed of here.
    for (ULONG box : {PairBox(mode, "Low", self->high_quality == 0, Qv_DespeckleLowClicked, &self->boxes[1]),
                      PairBox(mode, "High", self->high_quality != 0, Qv_DespeckleHighClicked,
                              &self->boxes[0])})
      if (box && !Qv_DoMethod(quality, Qv_AddTail, box)) Qv_DisposeObject(box);
  }
  const Setting *s = Qv_DespeckleModeSettings;
  return PanelGroup(
      ModeTitle(obj),
      {SettingRow(obj, s, Qv_SetDespeckleRadius), SettingRow(obj, s, Qv_SetDespeckleThreshold),
       PairBox(mode, "above threshold", self->replace_above != 0, Qv_DespeckleAboveClicked,
               &self->boxes[2]),
       PairBox(mode, "below threshold", self->replace_above == 0, Qv_DespeckleBelowClicked,
               &self->boxes[3]),
       FramedGroup("Quality", {quality})});
}

// The boxes are refreshed after the setting, since ShowChoices reads the object's fields. It runs
// even when the value did not change, which is what restores a box the user has just unchecked.
template <ULONG Id>
IPTR Set(Qv_Object *obj, LONG &field, IPTR word) {
  const IPTR result = SetSetting<Qv_DespeckleModeMethods, Id>(obj, field, word);
  ShowChoices(Self(obj));
  return result;
}

IPTR DoDespeckle(Qv_Object *obj, ULONG id, IPTR *args) {
  DespeckleModeObject *self = Self(obj);
  IPTR result = 0;
  if (Answer(obj, id, args, kBands, &result)) return result;
  if (AnswerSettings(obj, id, args, Qv_DespeckleModeSettings, &result)) return result;
  switch (id) {
    case Qv_SetDespeckleRadius: return Set<Qv_SetDespeckleRadius>(obj, self->radius, args[0]);
    case Qv_GetDespeckleRadius: return qv::ToWord(self->radius);
    case Qv_SetDespeckleThreshold:
      return Set<Qv_SetDespeckleThreshold>(obj, self->threshold, args[0]);
    case Qv_GetDespeckleThreshold: return qv::ToWord(self->threshold);
    case Qv_SetDespeckleHighQuality:
      return Set<Qv_SetDespeckleHighQuality>(obj, self->high_quality, args[0]);
    case Qv_GetDespeckleHighQuality: return qv::ToWord(self->high_quality);
    case Qv_SetDespeckleReplaceAbove:
      return Set<Qv_SetDespeckleReplaceAbove>(obj, self->replace_above, args[0]);
    case Qv_GetDespeckleReplaceAbove: return qv::ToWord(self->replace_above);
    case Qv_DespeckleHighClicked:
    case Qv_DespeckleLowClicked: {
      // When High is clicked, ShowChoices clears the Low box, and that sends the Low message.
      // Without this test the echo would switch high quality off again.
      if (self->showing) return 0;
      // The message id alone decides the value, 1 for High and 0 for Low; args is not read.
      IPTR on[1] = {IPTR(id == Qv_DespeckleHighClicked)};
      Set<Qv_SetDespeckleHighQuality>(obj, self->high_quality, on[0]);
      return 0;
    }
    case Qv_DespeckleAboveClicked:
    case Qv_DespeckleBelowClicked: {
      // The same guard for the second pair: clearing one box must not count as choosing it.
      if (self->showing) return 0;
      IPTR on[1] = {IPTR(id == Qv_DespeckleAboveClicked)};
      Set<Qv_SetDespeckleReplaceAbove>(obj, self->replace_above, on[0]);
      return 0;
    }
    case Qv_CreateModePanel: return Panel(obj);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

bool Setup(Qv_Object *obj, struct TagItem *) {
  SetInitialValues(obj, Qv_DespeckleModeSettings);
  return true;
}

}  // namespace

QV_SETTINGS_MODE_CLASS(Despeckle, 0x80a, DespeckleModeObject, DoDespeckle, Setup)
