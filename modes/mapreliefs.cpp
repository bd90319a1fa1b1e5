// The class part of the reliefs lit from a map (mapreliefs.h).
#include "modes/mapreliefs.h"

#include <algorithm>
#include <new>

#include "Qv/Catalog.h"
#include "modes/filtercontrols.h"
#include "modes/pointmode.h"

namespace qv::modes {

namespace {

// Answers the messages of three relief modes that share one object layout and differ in the
// MapReliefClass passed to DoReliefMap. A pass begins in Prepare, which stores the settings with
// the pass and has the map filled; Band then works from that stored copy, not from the object's
// fields. The map belongs to the mode object: the first pass creates it, later passes reuse it and
// ReleaseReliefMap deletes it. Messages not handled here go on to the superclass part.
ReliefMapModeObject *Self(Qv_Object *obj) { return SelfOf<ReliefMapModeObject>(obj); }

// The settings of a pass and the map the mode object holds for it.
struct PassSettings {
  ReliefMap relief;
  // Borrowed from the mode object, so the settings stored with a pass share its map and must not
  // outlive it.
  MapCopy *map;
};

template <MapReliefClass Cls>
bool Prepare(Qv_Object *obj, Qv_ModePass &pass) {
  ReliefMapModeObject *self = Self(obj);
  // Allocated without throwing: on failure the pointer stays null, Prepare returns false and the
  // pass is refused.
  if (!self->map) self->map = new (std::nothrow) MapCopy;
  if (!self->map) return false;
  // Depth and radius are held to the ranges of the settings table, while any nonzero use_colour
  // counts as true.
  const PassSettings s{{RangeOf(Qv_ReliefMapModeSettings, Qv_SetBumpMapDepth).Hold(self->depth),
                        RangeOf(Qv_ReliefMapModeSettings, Qv_SetBumpMapRadius).Hold(self->radius),
                        self->angle, self->use_colour != 0},
                       self->map};
  StoreSettings(pass, s);
  // Thick paint reads its secondary image only where it lies, as a texture.
  if constexpr (Cls == MapReliefClass::ThickPaint)
    return PrepareMap(pass, Reach{}, false, nullptr, self->map);
  else
    return PrepareMap(pass, ReliefMapReach(s.relief), true, nullptr, self->map);
}

template <MapReliefClass Cls>
IPTR Band(Qv_Object *, Qv_ModeBandMsg *msg) {
  const Qv_ModePass *pass = PassOf(*msg);
  if (!pass) return FinishBand(*msg, BandResult::Failed);
  // The type must match the one Prepare stored.
  const PassSettings s = SettingsOf<PassSettings>(*pass);
  const MapPlanes &map = s.map->map;
  if constexpr (Cls == MapReliefClass::ThickPaint) {
    const LayerPlane<UBYTE> heights = Coverage<UBYTE>(msg->band->layer);
    // Without a valid map, thick paint gets a null texture and still runs; its relief comes from
    // the layer's own coverage.
    return FinishBand(*msg, ThickPaintBand(*msg, heights, map.Valid() ? &map : nullptr, s.relief));
  } else {
    const MapRelief kind = Cls == MapReliefClass::BumpMap ? MapRelief::Bump : MapRelief::PaintTexture;
    return FinishBand(*msg, MapReliefBand(*msg, map, kind, s.relief));
  }
}

template <MapReliefClass Cls>
constexpr BandFunctions kBands{&Band<Cls>, &Prepare<Cls>};

const BandFunctions &BandsOf(MapReliefClass cls) {
  switch (cls) {
    case MapReliefClass::BumpMap: return kBands<MapReliefClass::BumpMap>;
    case MapReliefClass::PaintTexture: return kBands<MapReliefClass::PaintTexture>;
    default: return kBands<MapReliefClass::ThickPaint>;
  }
}

}  // namespace

IPTR DoReliefMap(Qv_Object *obj, ULONG id, IPTR *args, MapReliefClass cls) {
  ReliefMapModeObject *self = Self(obj);
  IPTR result = 0;
  // Pass and band messages are tried first, then the settings table's; the switch sees what both
  // left unanswered.
  if (Answer(obj, id, args, BandsOf(cls), &result)) return result;
  if (AnswerSettings(obj, id, args, Qv_ReliefMapModeSettings, &result)) return result;
  switch (id) {
    case Qv_SetBumpMapDepth:
      SetSetting<Qv_ReliefMapModeMethods, Qv_SetBumpMapDepth>(obj, self->depth, args[0]);
      return 0;
    case Qv_GetBumpMapDepth: return qv::ToWord(self->depth);
    case Qv_SetBumpMapRadius:
      SetSetting<Qv_ReliefMapModeMethods, Qv_SetBumpMapRadius>(obj, self->radius, args[0]);
      return 0;
    case Qv_GetBumpMapRadius: return qv::ToWord(self->radius);
    case Qv_SetBumpMapAngle:
      SetSetting<Qv_ReliefMapModeMethods, Qv_SetBumpMapAngle>(obj, self->angle, args[0]);
      return 0;
    case Qv_GetBumpMapAngle: return qv::ToWord(self->angle);
    case Qv_SetBumpMapUseColour:
      SetSetting<Qv_ReliefMapModeMethods, Qv_SetBumpMapUseColour>(obj, self->use_colour, args[0]);
      return 0;
    case Qv_GetBumpMapUseColour: return qv::ToWord(self->use_colour);
    case Qv_CreateModePanel: return SettingsPanel(obj, Qv_ReliefMapModeSettings);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

bool SetUpReliefMap(Qv_Object *obj) {
  SetInitialValues(obj, Qv_ReliefMapModeSettings);
  // The image recomposites the layer when its secondary image changes.
  Qv_DoMethod(obj->SuperHandle, Qv_SetModeFlags, QvModeFlag_ReadsSecondary);
  return true;
}

void ReleaseReliefMap(Qv_Object *obj) {
  ReliefMapModeObject *self = Self(obj);
  // An object that never prepared a pass has a null map, which delete accepts; clearing the
  // pointer keeps a second release harmless.
  delete self->map;
  self->map = nullptr;
}

}  // namespace qv::modes
