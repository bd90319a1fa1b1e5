// ButtonAction: a bevelled button in a layer of its own (ButtonAction.h).
#include "Vls/Actions/ButtonAction.h"

#include <algorithm>

#include "Vls/Actions/actionparts.h"
#include "Vls/Image.h"
#include "Vls/lib/compose/blit.h"
#include "Vls/lib/compose/compose.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imageids.h"
#include "modes/GaussianBlurMode.h"
#include "modes/mapreliefs.h"

namespace {

// Each use expands to a setter row and its getter row, every row ending in a comma, so the table
// lists its uses without separators. The setter row names the getter and the reverse, which ties
// the two ids together.
#define QV_BUTTON_ROW(set, get, min, max)                                   \
  qv::MethodRow(set, #set, Qv_MethodSetter, get, Qv_FormatLong, min, max),  \
      qv::MethodRow(get, #get, Qv_MethodStoredGetter, set, Qv_FormatLong, QV_ANY),
// The ranges here repeat the limits that DoButtonAction applies (the colour by a mask, the rest by
// clamping), so a changed limit has to be changed in both places. The empty row ends the table.
inline constexpr Qv_Method Qv_ButtonActionMethods[] = {
    QV_BUTTON_ROW(Qv_SetButtonColour, Qv_GetButtonColour, 0, 0xFFFFFF)
    QV_BUTTON_ROW(Qv_SetButtonDepth, Qv_GetButtonDepth, -200, 200)
    QV_BUTTON_ROW(Qv_SetButtonRadius, Qv_GetButtonRadius, 1, 128)
    QV_BUTTON_ROW(Qv_SetButtonBevel, Qv_GetButtonBevel, 0, 29)
    qv::MethodRow()};
#undef QV_BUTTON_ROW

struct Qv_ButtonActionObject {
  Qv_Object header;
  Qv_Image *image;
  Qv_Image *layer;  // the button's image layer, a layer of the image while shown
  // The box of the last placement in image coordinates. Place keeps width and height at 1 or more,
  // and Render takes both the scratch sizes and the area to recomposite from it.
  LONG x, y, width, height;
  LONG depth, radius, bevel;
  ULONG colour;
};

// The cast works only while the header stays the first member of the struct.
Qv_ButtonActionObject *Self(Qv_Object *object) { return reinterpret_cast<Qv_ButtonActionObject *>(object); }

// A scratch 8-bit colour record of the size; 0 when it cannot be made.
Qv_Image *Scratch(ULONG kind, ULONG width, ULONG height, ULONG depth) {
  // The caller owns the record: Relief passes its picture on to Render, which disposes it together
  // with the map.
  auto *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, kind, QvTAG_Done));
  if (image && !Qv_AllocImage(image, width, height, depth, 0)) {
    Qv_DisposeImageObject(image);
    return nullptr;
  }
  return image;
}

// Runs a temporary mode object over the whole image, sending the settings in list order first. If
// the mode cannot be created, the image stays as it was drawn.
void ApplyMode(Qv_Image *image, CONST_STRPTR mode_class, std::initializer_list<std::pair<ULONG, IPTR>> settings) {
  const ULONG mode = Qv_CreateObject(mode_class, QvTAG_Done);
  if (!mode) return;
  for (auto [id, value] : settings) Qv_DoMethod(mode, id, value);
  // Commits what was just drawn, so that the undo data agrees with the image when the mode runs.
  Qv_CopyImageToUndoData(image, 0, 0, LONG(image->width) - 1, LONG(image->height) - 1, 0, 0);
  Qv_ProcessImageWithMode(image, mode);
  Qv_DisposeObject(mode);
}

// The height map: a white rectangle inset by the bevel, blurred by it.
Qv_Image *HeightMap(const Qv_ButtonActionObject *self) {
  Qv_Image *map = Scratch(QvImageKind_Image, ULONG(self->width), ULONG(self->height), 24);
  if (!map) return nullptr;
  Qv_RenderRectangle(map, 0, 0, self->width - 1, self->height - 1, 255, 0);
  // With a 100 x 40 box and a bevel of 5, white covers (5, 5) to (94, 34) and leaves a black rim 5
  // pixels wide for the blur to spread into. A bevel of 0 fills the box and skips the blur, giving
  // a hard edge.
  Qv_RenderRectangle(map, self->bevel, self->bevel, self->width - self->bevel - 1, self->height - self->bevel - 1, 255,
                     0xFFFFFF);
  if (self->bevel > 0) ApplyMode(map, "GaussianBlurMode", {{Qv_SetGaussianBlurRadius, Qv_FloatToULONG(float(self->bevel))}});
  return map;
}

// The colour lit by the map: the bump map reads the map as the secondary
// image of the picture's layer.
Qv_Image *Relief(const Qv_ButtonActionObject *self, Qv_Image *map) {
  Qv_Image *picture = Scratch(QvImageKind_Image, map->width, map->height, 24);
  Qv_Image *layer = Scratch(QvImageKind_PaintLayer, map->width, map->height, 8);
  if (picture && layer) {
    Qv_RenderRectangle(picture, 0, 0, self->width - 1, self->height - 1, 255, self->colour);
    Qv_ResetImagePos(layer, &layer->pos);
    Qv_ResetImagePos(map, &layer->secondary_pos);
    // The map is only lent to the layer. Both links are cleared again before the layer is
    // disposed, because Render still needs the map for the multiplication and the coverage.
    layer->secondary_image = map;
    picture->current_layer = layer;
    ApplyMode(picture, "BumpMapMode", {{Qv_SetBumpMapDepth, IPTR(qv::ToWord(self->depth))}, {Qv_SetBumpMapRadius, IPTR(self->radius)}});
    picture->current_layer = nullptr;
    layer->secondary_image = nullptr;
  }
  Qv_DisposeImageObject(layer);
  return picture;
}

void TakeLayerOut(Qv_ButtonActionObject *self) {
  if (!self->layer) return;
  Qv_Image *image = self->image;
  // The position is copied because the layer is gone by the time its area is recomposited.
  // Clearing the pointer makes a second call, such as an undo without a button, do nothing.
  const Qv_ImagePos at = self->layer->pos;
  Qv_DoImageMethod(image, Qv_RemoveLayer, self->layer);
  Qv_DisposeImageObject(self->layer);
  self->layer = nullptr;
  Qv_ProcessImage(image, at.x, at.y, at.x + LONG(at.width), at.y + LONG(at.height));
}

// The 8-bit relief into the button's layer; a float layer (of a float
// picture) takes it as 0..1, as its coverage takes the map.
void ColourInto(Qv_Image *layer, Qv_Image *relief) {
  const LONG w = LONG(std::min(layer->width, relief->width)), h = LONG(std::min(layer->height, relief->height));
  // The presence of float planes decides the path: an 8-bit layer takes a plain blit, while in a
  // float layer a value of 200 becomes 200 / 255, about 0.78.
  if (!layer->fdata_r) {
    Qv_BlitImageToImage(layer, 0, 0, relief, 0, 0, w, h, 255, 0);
    return;
  }
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) {
      layer->fdata_r[y][x] = float(relief->data_r[y][x]) / 255.0f;
      layer->fdata_g[y][x] = float(relief->data_g[y][x]) / 255.0f;
      layer->fdata_b[y][x] = float(relief->data_b[y][x]) / 255.0f;
    }
}

// Renders the button into its layer (which has the box's size).
void Render(Qv_ButtonActionObject *self) {
  Qv_Image *layer = self->layer;
  Qv_Image *map = HeightMap(self);
  Qv_Image *relief = map ? Relief(self, map) : nullptr;
  if (relief) {
    // Darkens the relief towards the rim before it reaches the layer; the coverage below then
    // fades the same pixels out.
    Qv_MultiplyImageByImage(relief, 0, 0, map, 0, 0, self->width, self->height);
    ColourInto(layer, relief);
    // The blurred rectangle is also where the button shows.
    if (Qv_Image *cover = layer->inner_layer) {
      for (LONG y = 0; y < self->height; ++y)
        for (LONG x = 0; x < self->width; ++x) {
          // The map is drawn in black and white only, so its red plane stands for the grey value.
          // A value of 128 is stored as 128 in 8-bit coverage and as about 0.5 in float coverage.
          const UBYTE v = map->data_r[y][x];
          if (cover->data_single) cover->data_single[y][x] = v;
          else if (cover->fdata_single) cover->fdata_single[y][x] = float(v) / 255.0f;
        }
    }
  }
  Qv_DisposeImageObject(relief);
  Qv_DisposeImageObject(map);
  Qv_ProcessImage(self->image, self->x, self->y, self->x + self->width, self->y + self->height);
  Qv_ModifiedAllImageData(self->image);
}

// Replaces any earlier layer with a new one of the current size. If the new layer cannot be made,
// the old one is already gone and Place reports 0.
bool Build(Qv_ButtonActionObject *self) {
  TakeLayerOut(self);
  auto *layer = reinterpret_cast<Qv_Image *>(
      Qv_DoImageMethod(self->image, Qv_NewLayer, QvImageKind_ImageLayer, self->width, self->height, 24));
  if (!layer) return false;
  self->layer = layer;
  // The layer is moved before rendering, since Render recomposites the image at the box's
  // position.
  Qv_DoImageMethod(layer, Qv_MoveLayer, self->x, self->y, self->width, self->height);
  Render(self);
  return true;
}

// Reads the box from the points and shows the button there.
IPTR Place(Qv_ButtonActionObject *self) {
  if (!self->image) return 0;
  LONG xy[8] = {};
  // Opposite corners are the first and third points, so three points are enough and they may come
  // in any order. Corners (30, 40) and (10, 100) give x 10, y 40, width 20 and height 60.
  if (Qv__ReadActionPoints(self->header.Handle, xy, 4) < 3) return 0;
  self->x = std::min(xy[0], xy[4]), self->y = std::min(xy[1], xy[5]);
  self->width = std::max<LONG>(std::labs(xy[4] - xy[0]), 1);
  self->height = std::max<LONG>(std::labs(xy[5] - xy[1]), 1);
  Qv_Image *layer = self->layer;
  // A new size needs a new layer and a full render. With the size unchanged, the rendered pixels
  // are still valid and the layer is at most moved.
  if (!layer || LONG(layer->width) != self->width || LONG(layer->height) != self->height) return Build(self) ? 1 : 0;
  if (layer->pos.x != self->x || layer->pos.y != self->y) {
    const Qv_ImagePos was = layer->pos;
    Qv_DoImageMethod(layer, Qv_MoveLayer, self->x, self->y, self->width, self->height);
    // Both areas are recomposited: the old one to show what the button had covered, the new one to
    // show the button.
    Qv_ProcessImage(self->image, was.x, was.y, was.x + LONG(was.width), was.y + LONG(was.height));
    Qv_ProcessImage(self->image, self->x, self->y, self->x + self->width, self->y + self->height);
  }
  return 1;
}

// A barrier: later replays start from the layers as the button left them,
// its own among them, or they would start empty and lose the strokes made
// before it.
IPTR Perform(Qv_ButtonActionObject *self) {
  // The layers are kept only after a successful placement, so that a failed one sets no starting
  // point for replays.
  if (!Place(self)) return 0;
  Qv_DoMethod(self->header.SuperHandle, Qv_KeepActionLayers);
  return 1;
}

// Clamps and stores a setting, and returns the value actually kept: a bevel of 40 comes back as
// 29. An unchanged value costs no render, and without a layer the value simply waits for the next
// Build.
IPTR SetSetting(Qv_ButtonActionObject *self, LONG *field, LONG value, LONG min, LONG max) {
  value = std::clamp(value, min, max);
  if (value != *field) {
    *field = value;
    if (self->layer) Render(self);
  }
  return IPTR(qv::ToWord(value));
}

IPTR DoButtonAction(Qv_Object *object, ULONG id, IPTR *args) {
  Qv_ButtonActionObject *self = Self(object);
  switch (id) {
    case Qv_SetButtonColour: {
      // The colour is masked rather than clamped, so 0xFFC8967F is kept as 0xC8967F. That is why
      // it does not go through SetSetting.
      const ULONG colour = ULONG(args[0]) & 0xFFFFFF;
      if (colour != self->colour) {
        self->colour = colour;
        if (self->layer) Render(self);
      }
      return colour;
    }
    case Qv_GetButtonColour: return self->colour;
    case Qv_SetButtonDepth: return SetSetting(self, &self->depth, Qv_WordToLONG(args[0]), -200, 200);
    // Depth can be negative, so it is returned as a word, matching the form SetSetting answers
    // with.
    case Qv_GetButtonDepth: return IPTR(qv::ToWord(self->depth));
    case Qv_SetButtonRadius: return SetSetting(self, &self->radius, Qv_WordToLONG(args[0]), 1, 128);
    case Qv_GetButtonRadius: return IPTR(self->radius);
    case Qv_SetButtonBevel: return SetSetting(self, &self->bevel, Qv_WordToLONG(args[0]), 0, 29);
    case Qv_GetButtonBevel: return IPTR(self->bevel);
    case Qv_GetButtonLayer: return reinterpret_cast<IPTR>(self->layer);
    case Qv_GetActionName: return reinterpret_cast<IPTR>("Button");
    case Qv_SetActionImage: return Qv__KeepActionRecord(object, &self->image, id, args);
    case Qv_PerformAction:
    case Qv_PreviewAction:
    case Qv_RedoAction: return Perform(self);
    case Qv_UndoAction: TakeLayerOut(self); return 1;
    // The superclass handles the method first and its answer is returned whatever Place reports.
    // Unlike Perform, this path does not keep the layers for replays.
    case Qv_ComputeActionBox: {
      const IPTR answer = Qv__ActionSuper(object, id, args);
      if (self->image) Place(self);
      return answer;
    }
    default: return Qv__ActionSuper(object, id, args);
  }
}

bool ButtonAction_Setup(Qv_Object *object, TagItem *tags) {
  Qv_ButtonActionObject *self = Self(object);
  self->depth = 100, self->radius = 2, self->bevel = 5, self->colour = QvButton_DefaultColour;
  // The image may be absent at creation. Place then answers 0 until Qv_SetActionImage supplies
  // one.
  self->image = reinterpret_cast<Qv_Image *>(GetTagData(Qv_SetActionImage, 0, tags));
  Qv__SetActionLook(object, QvActionStyle_Box | QvActionFlag_Barrier, "Button");
  return true;
}

// Ties the handler, the method table and the setup to the class; the instance size has to cover
// the whole struct, not just the header.
constexpr qv::ClassInfo kButtonActionInfo{.Name = "ButtonAction",
                                          .Super = "RootAction",
                                          .ClassID = QvClassID_ButtonAction,
                                          .InstanceSize = sizeof(Qv_ButtonActionObject),
                                          .Do = DoButtonAction,
                                          .Methods = Qv_ButtonActionMethods,
                                          .Setup = ButtonAction_Setup,
                                          .Credit = "Vellichrome button step"};
using ButtonActionClass = qv::ClassOf<kButtonActionInfo>;

}  // namespace

ULONG Qv_InitButtonActionClass(Qv_GlobalData *gd) { return ButtonActionClass::Init(gd); }
void Qv_CleanupButtonActionClass() { ButtonActionClass::Cleanup(); }
