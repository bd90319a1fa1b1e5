// MeasurementUnitsPrefs: the chooser of the display unit (see
// MeasurementUnitsPrefs.h).
#include "Qv/MeasurementUnitsPrefs.h"

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/classes.h"
#include "Qv/main.h"

namespace {

// The unit names, in unit order from cm.
constexpr Qv_CatalogText kUnitNames[] = {kTextCm, kTextMm, kTextInches, kTextPixels};

struct Qv_UnitsPrefsObject {
  Qv_Object Header;
  // Made and filled in Prefs_Setup; its entry order is the unit order, so an index and a unit
  // differ by one.
  ULONG List;             // the PopUpList
  IPTR Following;         // the entry on the broadcast
  ULONG Following_;       // a change from elsewhere is being shown
};

Qv_UnitsPrefsObject *PrefsOf(Qv_Object *obj) { return reinterpret_cast<Qv_UnitsPrefsObject *>(obj); }

// A chosen entry becomes the program-wide unit, told to every field.
IPTR Choose(Qv_UnitsPrefsObject *self, LONG index) {
  // The list also reports page changes that Follow makes itself. The counter stops those here, so
  // a unit that is only being shown isn't broadcast again.
  if (self->Following_ || index < 0 || index > 3) return 0;
  // Entry 0 (cm) gives unit 1 and entry 3 (pixels) gives unit 4.
  const ULONG unit = static_cast<ULONG>(index) + 1;
  // Stored before the notification, so a listener that reads this slot already finds the new unit.
  Qv_GetGlobalData()->MeasurementEdit[0] = unit;
  Qv_DoNotify(Qv_GetMeasurementBroadcast(), Qv_MeasurementUnitChanged, unit);
  return 0;
}

// The reverse of Choose: unit 3 (inches) selects entry 2. Unit 5 (dpi) has no entry and leaves the
// list as it is.
IPTR Follow(Qv_UnitsPrefsObject *self, ULONG unit) {
  if (unit < 1 || unit > 4) return 0;
  ++self->Following_;
  Qv_DoMethod(self->List, Qv_SetActivePage, unit - 1);
  --self->Following_;
  return 0;
}

bool Prefs_Setup(Qv_Object *obj, TagItem *) {
  auto *self = PrefsOf(obj);
  self->List = Qv_AddObject(obj->SuperHandle, "PopUpList", Qv_SetObjectWeight, 0);
  if (!self->List) return false;
  for (ULONG i = 0; i < 4; ++i) {
    Qv_AddObject(self->List, "Text", Qv_SetLabel, Qv_GetCatalogString(kUnitNames[i]));
  }
  // A page change comes back to this object as Qv_SetMeasurementUnit carrying the entry index,
  // which the class method hands to Choose.
  Qv_AddNotify(self->List, Qv_SetActivePage, Qv_EveryValue, obj->Handle, 2, Qv_SetMeasurementUnit, Qv_TriggerValue);
  self->Following = Qv_FollowMeasurementUnit(obj->Handle, Qv_MeasurementUnitChanged);
  // Shows the unit already in force, which may have been chosen before this object existed.
  Follow(self, Qv_GetGlobalMeasurementUnit());
  return self->Following != 0;
}

void Prefs_Release(Qv_Object *obj) {
  auto *self = PrefsOf(obj);
  // The broadcast outlives this object, so its entry must go before the handle does. Setup may
  // have failed before Following was set, hence the test.
  if (self->Following) Qv_RemoveNotify(Qv_GetMeasurementBroadcast(), self->Following);
  self->Following = 0;
}

IPTR Qv_DoUnitsPrefsClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  auto *self = PrefsOf(obj);
  switch (id) {
    case Qv_SetMeasurementUnit: return Choose(self, Qv_WordToLONG(args[0]));
    case Qv_MeasurementUnitChanged: return Follow(self, static_cast<ULONG>(args[0]));
    case Qv_StoreChildObjects: return 1;  // it builds its list itself; the unit is global
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

// Only an empty horizontal group; Prefs_Setup adds the list to it.
ULONG MakeGroup(TagItem *) { return Qv_CreateSubClassObjects(0, Qv_TokenHGroup, Qv_TokenEnd); }

constexpr qv::ClassInfo kUnitsPrefsInfo{.Name = "MeasurementUnitsPrefs",
                                        .Super = "Group",
                                        .ClassID = Qv_MeasurementUnitsPrefsClassID,
                                        .InstanceSize = sizeof(Qv_UnitsPrefsObject),
                                        .Do = Qv_DoUnitsPrefsClassMethod,
                                        .Setup = Prefs_Setup,
                                        .Release = Prefs_Release,
                                        .MakeSuper = MakeGroup};
using UnitsPrefsClass = qv::ClassOf<kUnitsPrefsInfo>;

}  // namespace

ULONG Qv_InitMeasurementUnitsPrefsClass(Qv_GlobalData *gd) { return UnitsPrefsClass::Init(gd); }
void Qv_CleanupMeasurementUnitsPrefsClass() { UnitsPrefsClass::Cleanup(); }
