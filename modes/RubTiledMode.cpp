// RubTiledMode: the source repeated as tiles (RubTiledMode.h).
#include "modes/RubTiledMode.h"

#include <cmath>
#include <cstring>

#include "Qv/Catalog.h"
#include "Vls/lib/compose/modeband.h"
#include "Vls/lib/record/image.h"
#include "modes/RubThruMode.h"
#include "modes/classes.h"
#include "modes/modekit.h"
#include "modes/pointmode.h"
#include "modes/tonekit.h"

namespace {
using namespace qv::modes;

// Repeats a source image as tiles by working out the placement of a single tile and leaving the
// drawing to a RubThruMode part. Binding a layer or changing the scale derives the tile size from
// the source, while the width and height setters store a size directly. These paths only raise a
// dirty flag. The placement is rebuilt later, when a band call is requested or a band without a
// pass arrives, and then the call goes on to the part. The part reads the composed placement held
// in this object, so a rebuild has to come before the forwarding.
struct RubTiledModeObject {
  Qv_Object header;
  LONG tile_width, tile_height;
  float scale;
  ULONG dirty;
  Qv_ImagePos tile, composed, last_layer, last_secondary;
  IPTR spare;
  ULONG spare_flag;
};

RubTiledModeObject *Self(Qv_Object *obj) { return SelfOf<RubTiledModeObject>(obj); }

// What the tiles are made of: the layer's secondary image, or the image
// the layer belongs to.
const Qv_Image *TileSource(Qv_Object *obj, const Qv_Image *layer) {
  if (!layer) return nullptr;
  // The from-image flag is kept by the part, so it is asked for there each time and not stored
  // here.
  const bool from_image = Qv_DoMethod(obj->SuperHandle, Qv_GetRubThruFromImage) != 0;
  if (layer->secondary_image && !from_image) return layer->secondary_image;
  // With no usable secondary image the owner is the source, and a layer without an owner serves as
  // its own source.
  return layer->owner ? layer->owner : layer;
}

// Derives both tile sides from the stored scale, cutting off fractions: at 25 percent a source 640
// wide gives 160, and one 10 wide gives 2. Without a source the old size stays, but the placement
// is still marked for rebuilding.
void SizeTiles(Qv_Object *obj, const Qv_Image *layer) {
  RubTiledModeObject *self = Self(obj);
  if (const Qv_Image *source = TileSource(obj, layer)) {
    const double v = self->scale;
    // A source 3 wide at 25 percent would give 0, so the lower limit of 1 keeps the tile from
    // collapsing to an empty rectangle.
    self->tile_width = std::max<LONG>(LONG(v * source->width * 0.01), 1);
    self->tile_height = std::max<LONG>(LONG(source->height * v * 0.01), 1);
  }
  self->dirty = 1;
}

// The tile placement: the source's rectangle mapped onto one tile at the
// secondary image's offset, composed with the layer's placement.
void RebuildTiles(Qv_Object *obj) {
  RubTiledModeObject *self = Self(obj);
  const Qv_Image *layer = BoundImage(obj);
  const Qv_Image *source = TileSource(obj, layer);
  // TileSource returns null only for a null layer, so layer can be used freely below. Leaving here
  // keeps dirty set, and the rebuild stays due for a later call.
  if (!source || source->width == 0 || source->height == 0) return;
  // Moves of the layer or its secondary image do not raise dirty in this class, so both placements
  // are compared with the copies taken at the last rebuild.
  const bool moved = std::memcmp(&self->last_layer, &layer->pos, sizeof(Qv_ImagePos)) != 0 ||
                     std::memcmp(&self->last_secondary, &layer->secondary_pos, sizeof(Qv_ImagePos)) != 0;
  if (!self->dirty && !moved) return;
  self->last_layer = layer->pos, self->last_secondary = layer->secondary_pos;
  self->dirty = 0;
  Qv_ImagePos &t = self->tile;
  Qv_ResetImagePos(source, &t);
  const LONG sx = layer->secondary_pos.x, sy = layer->secondary_pos.y;
  const LONG tw = self->tile_width, th = self->tile_height;
  // Corners go in the order top left, top right, bottom left, bottom right. A 160 x 120 tile at
  // offset 10, 20 has them at 10,20, 170,20, 10,140 and 170,140.
  Qv_InitMatrixTransformSize(LONG(source->width), LONG(source->height), sx, sy, sx + tw, sy, sx,
                             sy + th, sx + tw, sy + th, t.matrix, t.inverse);
  const LONG corners[8] = {sx, sy, sx + tw, sy, sx, sy + th, sx + tw, sy + th};
  std::memcpy(t.corners, corners, sizeof corners);
  t.bbox[0] = sx, t.bbox[1] = sy, t.bbox[2] = sx + tw, t.bbox[3] = sy + th;
  // The box includes its far edge, so the size is one more than the tile: 10 to 170 is a width of
  // 161.
  t.x = sx, t.y = sy, t.width = tw + 1, t.height = th + 1;
  t.flags |= QV_IMAGEPOS_PROJECTIVE;
  Qv_TransformImagePosByLayerPos(layer, source, &t, &self->composed);
}

// The flag goes up before the value is stored, so a recomposite started by the setter already
// finds the rebuild due.
template <ULONG Id>
IPTR SetTileSize(Qv_Object *obj, LONG &field, IPTR word) {
  Self(obj)->dirty = 1;
  return SetSetting<Qv_RubTiledModeMethods, Id>(obj, field, word);
}

// A new scale overwrites a width or height set by hand. The sizes are computed before ModeChanged,
// so whatever reacts to the change meets the new tile, and the result is the stored scale, not the
// word passed in.
IPTR SetScale(Qv_Object *obj, IPTR word) {
  RubTiledModeObject *self = Self(obj);
  qv::Attributes<Qv_RubTiledModeMethods>::Set<Qv_SetRubTiledScale>(obj, self->scale, word);
  SizeTiles(obj, BoundImage(obj));
  ModeChanged(obj);
  return Qv_FloatToULONG(self->scale);
}

IPTR DoRubTiled(Qv_Object *obj, ULONG id, IPTR *args) {
  RubTiledModeObject *self = Self(obj);
  switch (id) {
    case Qv_SetRubTiledWidth: return SetTileSize<Qv_SetRubTiledWidth>(obj, self->tile_width, args[0]);
    case Qv_GetRubTiledWidth: return ULONG(self->tile_width);
    case Qv_SetRubTiledHeight:
      return SetTileSize<Qv_SetRubTiledHeight>(obj, self->tile_height, args[0]);
    case Qv_GetRubTiledHeight: return ULONG(self->tile_height);
    // The reset takes the same path as a normal scale change, so the tile size is recomputed too.
    case Qv_ResetRubTiledScale:
      SetScale(obj, SettingWord(*FindSetting(Qv_RubTiledModeSettings, Qv_SetRubTiledScale),
                                InitialOf(Qv_RubTiledModeSettings, Qv_SetRubTiledScale)));
      return 0;
    case Qv__SetRubTiledSpare: self->spare = args[0]; return 0;
    case Qv__SetRubTiledSpareFlag:
      self->spare_flag = ULONG(args[0]), self->dirty = 1;
      ModeChanged(obj);
      return self->spare_flag;
    case Qv__GetRubTiledSpareFlag: return self->spare_flag;
    case Qv_SetRubTiledScale: return SetScale(obj, args[0]);
    case Qv_GetRubTiledScale: return Qv_FloatToULONG(self->scale);
    case Qv_SetModeImage: {
      // The superclass binds the layer first, then the tile is sized from the layer in the
      // argument. Binding therefore replaces sizes set by hand.
      const IPTR result = Qv_DoMethodA(obj->SuperHandle, id, args);
      SizeTiles(obj, reinterpret_cast<const Qv_Image *>(args[0]));
      return result;
    }
    case Qv_GetModeBandCall:
      RebuildTiles(obj);
      return Qv_DoMethodA(obj->SuperHandle, id, args);
    case Qv_ProcessModeBand:
      // Bands that carry a pass leave the shared placement alone; only a band without one rebuilds
      // it here.
      if (!Qv_ModeBandFromWords(args)->pass) RebuildTiles(obj);
      return Qv_DoMethodA(obj->SuperHandle, id, args);
    case Qv_CreateModePanel:
      return SettingsPanel(obj, Qv_RubTiledModeSettings);
    case Qv_GetModeSettings: return reinterpret_cast<IPTR>(Qv_RubTiledModeSettings);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

// Tiling is switched on in the part because RebuildTiles places just one tile.
ULONG MakeRubThruPart(struct TagItem *) {
  return Qv_CreateObject("RubThruMode", Qv_SetRubThruOperator, kRubReplace, Qv_SetRubThruTiled, 1);
}

bool Setup(Qv_Object *obj, struct TagItem *) {
  RubTiledModeObject *self = Self(obj);
  self->scale = float(InitialOf(Qv_RubTiledModeSettings, Qv_SetRubTiledScale));
  self->tile_width = self->tile_height = 1;
  // Forces the first rebuild whatever last_layer and last_secondary hold.
  self->dirty = 1;
  // The part gets the address once. RebuildTiles then writes composed in place and never sends it
  // again, so this field must stay valid as long as the part reads it. The call also needs the
  // part to exist before Setup runs.
  Qv_DoMethod(obj->SuperHandle, Qv_SetRubThruPlacement, &self->composed);
  return true;
}

constexpr qv::ClassInfo kInfo{.Name = "RubTiledMode",
                              .Super = "RubThruMode",
                              .ClassID = 0x803,
                              .InstanceSize = sizeof(RubTiledModeObject),
                              .Do = DoRubTiled,
                              .Methods = Qv_RubTiledModeMethods,
                              .Setup = Setup,
                              .MakeSuper = MakeRubThruPart};
using RubTiledModeClass = qv::ClassOf<kInfo>;
}  // namespace

ULONG Qv_InitRubTiledModeClass(Qv_GlobalData *gd) { return RubTiledModeClass::Init(gd); }
void Qv_CleanupRubTiledModeClass() { RubTiledModeClass::Cleanup(); }
