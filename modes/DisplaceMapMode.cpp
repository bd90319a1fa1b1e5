// DisplaceMapMode (DisplaceMapMode.h).
#include "modes/DisplaceMapMode.h"

#include <algorithm>
#include <new>

#include "Qv/Catalog.h"
#include "modes/classes.h"
#include "modes/filtercontrols.h"
#include "modes/mapbands.h"
#include "modes/pointmode.h"

namespace {

using namespace qv::modes;

// Displaces pixels by a map that is made ready before the bands run. Prepare creates the MapCopy
// when there is none, stores the settings and the map pointer in the pass, and calls PrepareMap;
// Band then reads them back from the pass, not from the object. The object owns the MapCopy, keeps
// it for later passes and deletes it in Release. DoDisplaceMap tries Answer, then AnswerSettings,
// then its own cases, and the superclass last.
struct DisplaceMapModeObject {
  Qv_Object header;
  LONG angle, strength, bright, per_channel;
  MapCopy *map;  // the map rows of the last pass
};

DisplaceMapModeObject *Self(Qv_Object *obj) { return SelfOf<DisplaceMapModeObject>(obj); }

// Travels by value from Prepare to Band. The map pointer is borrowed, so the object's MapCopy has
// to live until the last band is done.
struct PassSettings {
  Displace displace;
  MapCopy *map;
};

// The map, and the composite below over the pass grown by the farthest a
// pixel moves.
bool Prepare(Qv_Object *obj, Qv_ModePass &pass) {
  DisplaceMapModeObject *self = Self(obj);
  // Made at the first pass, so an object that never renders holds no map. The nothrow form yields
  // null when memory is short, and the pass is then refused.
  if (!self->map) self->map = new (std::nothrow) MapCopy;
  if (!self->map) return false;
  constexpr const Setting *kDeclared = Qv_DisplaceMapModeSettings;
  // Strength and brightness are held to 0..255, the angle goes in as stored, and any per_channel
  // value but 0 means each channel has its own map.
  const PassSettings s{{self->angle, RangeOf(kDeclared, Qv_SetDisplaceMapStrength).Hold(self->strength),
                        RangeOf(kDeclared, Qv_SetDisplaceMapBrightMap).Hold(self->bright),
                        self->per_channel != 0},
                       self->map};
  StoreSettings(pass, s);
  // Taken from the held strength, not the stored one, so the margin stays within 1..256: a
  // strength of 20 asks for 21 pixels on each side.
  const Reach own{s.displace.strength + 1, s.displace.strength + 1};
  return PrepareMap(pass, Reach{}, true, &own, self->map);
}

IPTR Band(Qv_Object *, Qv_ModeBandMsg *msg) {
  const Qv_ModePass *pass = PassOf(*msg);
  // This must come before SettingsOf, which is given the pass by dereferencing the pointer.
  if (!pass) return FinishBand(*msg, BandResult::Failed);
  const PassSettings s = SettingsOf<PassSettings>(*pass);
  return FinishBand(*msg, DisplaceBand(*msg, pass->rows, s.map->map, s.displace));
}

constexpr BandFunctions kBands{&Band, &Prepare};

IPTR DoDisplaceMap(Qv_Object *obj, ULONG id, IPTR *args) {
  DisplaceMapModeObject *self = Self(obj);
  IPTR result = 0;
  if (Answer(obj, id, args, kBands, &result)) return result;
  if (AnswerSettings(obj, id, args, Qv_DisplaceMapModeSettings, &result)) return result;
  switch (id) {
    // The four setters drop what SetSetting returns and answer 0.
    case Qv_SetDisplaceMapAngle:
      SetSetting<Qv_DisplaceMapModeMethods, Qv_SetDisplaceMapAngle>(obj, self->angle, args[0]);
      return 0;
    case Qv_GetDisplaceMapAngle: return qv::ToWord(self->angle);
    case Qv_SetDisplaceMapStrength:
      SetSetting<Qv_DisplaceMapModeMethods, Qv_SetDisplaceMapStrength>(obj, self->strength, args[0]);
      return 0;
    case Qv_GetDisplaceMapStrength: return qv::ToWord(self->strength);
    case Qv_SetDisplaceMapBrightMap:
      SetSetting<Qv_DisplaceMapModeMethods, Qv_SetDisplaceMapBrightMap>(obj, self->bright, args[0]);
      return 0;
    case Qv_GetDisplaceMapBrightMap: return qv::ToWord(self->bright);
    case Qv_SetDisplaceMapColour:
      SetSetting<Qv_DisplaceMapModeMethods, Qv_SetDisplaceMapColour>(obj, self->per_channel, args[0]);
      return 0;
    case Qv_GetDisplaceMapColour: return qv::ToWord(self->per_channel);
    case Qv_CreateModePanel: return SettingsPanel(obj, Qv_DisplaceMapModeSettings);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

bool SetUp(Qv_Object *obj, struct TagItem *) {
  SetInitialValues(obj, Qv_DisplaceMapModeSettings);
  // The image recomposites the layer when its secondary image changes.
  Qv_DoMethod(obj->SuperHandle, Qv_SetModeFlags, QvModeFlag_ReadsSecondary);
  return true;
}

// The map is still null if no pass ever ran, and delete accepts that.
void Release(Qv_Object *obj) {
  DisplaceMapModeObject *self = Self(obj);
  delete self->map;
  self->map = nullptr;
}

// InstanceSize has to cover the whole struct, since the setters and Prepare write past the header.
constexpr qv::ClassInfo kInfo{.Name = "DisplaceMapMode",
                              .Super = "RootMode",
                              .ClassID = 0x803,
                              .InstanceSize = sizeof(DisplaceMapModeObject),
                              .Do = DoDisplaceMap,
                              .Methods = Qv_DisplaceMapModeMethods,
                              .Setup = SetUp,
                              .Release = Release};
using DisplaceMapModeClass = qv::ClassOf<kInfo>;

}  // namespace

ULONG Qv_InitDisplaceMapModeClass(Qv_GlobalData *gd) { return DisplaceMapModeClass::Init(gd); }
void Qv_CleanupDisplaceMapModeClass() { DisplaceMapModeClass::Cleanup(); }
