// ImageMedia (class id 0x803, superclass RootMedia): a picture brush. Its
// RootMedia part (in image mode, so its brushes carry colour) is scaled from
// the picture being painted, or from the paint layer's secondary image, and
// each dab stamps that picture into the colour planes of the image.
//
// | id       | name            | handling                                          |
// |----------|-----------------|---------------------------------------------------|
// | 0x110014 | Qv_SetMediaSize | a percentage of the source's width, then forwarded |
// | 0x110050 | Qv_DrawMedia    | dabs are stamped here; lines and curves forwarded  |
//
// A new source keeps the brush's pixel size (the size last set), so
// changing the picture does not change how large the brush paints.
#include <algorithm>

#include "Vls/lib/compose/blit.h"
#include "Vls/lib/record/image.h"
#include "host/windows/idcmp.h"
#include "media/classes.h"
#include "media/mediaengine.h"

namespace {

struct ImageMediaObject {
  Qv_Object header;
};

// Pins the RootMedia part for a scope.
class PartRef {
 public:
  explicit PartRef(Qv_Object *obj) : part_(Qv_LockMediaPart(obj->SuperHandle)) {}
  ~PartRef() {
    if (part_) Qv_UnlockObjectInstance(&part_->header);
  }
  PartRef(const PartRef &) = delete;
  PartRef &operator=(const PartRef &) = delete;
  Qv_RootMediaObject *operator->() const { return part_; }
  explicit operator bool() const { return part_ != nullptr; }
  Qv_RootMediaObject *get() const { return part_; }

 private:
  Qv_RootMediaObject *part_;
};

IPTR SetSize(Qv_Object *obj, IPTR *args) {
  PartRef part(obj);
  IPTR value = args[0];
  if (part && part->master) value = IPTR(ULONG(part->master->width) * ULONG(value) / 100u);
  IPTR words[2] = {value, 0};
  return Qv_DoMethodA(obj->SuperHandle, Qv_SetMediaSize, words);
}

// The pen raises a picture dab from 88/255 of the medium pressure (no
// pressure) to all of it (pressure 167 and above).
ULONG StampStrength(ULONG pressure, const Qv_MediaDrawMsg &msg) {
  if (LONG(msg.button) != QvMediaButton_Add || !msg.tablet) return pressure;
  return std::min<ULONG>(255, (ULONG(Qv_MediaTabletPressure(msg.tablet)) + 88) * pressure / 255);
}

// Takes the picture the dab paints with; the brush is rebuilt only when it
// changed, at the pixel size the brush had.
void FollowSource(Qv_Object *obj, Qv_RootMediaObject *part, Qv_Image *image, Qv_Image *layer) {
  Qv_Image *source = image, *alpha = nullptr;
  if (Qv_Image *secondary = layer->secondary_image) {
    source = secondary;
    alpha = secondary->current_layer ? secondary->current_layer->alpha_image : nullptr;
  }
  if (!source || source == part->master) return;
  Qv_DoMethod(obj->SuperHandle, Qv_SetMediaMasterImage, source);
  Qv_DoMethod(obj->SuperHandle, Qv_SetMediaAlphaImage, alpha);
  Qv_DoMethod(obj->SuperHandle, Qv_SetMediaSize, part->size ? part->size : part->width);
}

void Stamp(Qv_RootMediaObject *part, const Qv_MediaDrawMsg &msg) {
  Qv_Image *image = msg.image, *layer = msg.target;
  Qv_Image *brush = part->brush, *alpha = part->alpha_brush;
  if (!image || !layer || !brush || image->depth != 24 || brush->depth != 24) return;
  const ULONG p = StampStrength(part->pressure, msg);
  const LONG bw = LONG(brush->width), bh = LONG(brush->height);
  const LONG left = msg.x0 - bw / 2, top = msg.y0 - bh / 2;
  // The layer sets the clipping; the image's own planes are written.
  const LONG x1 = std::max<LONG>(left, 0), y1 = std::max<LONG>(top, 0);
  const LONG x2 = std::min({left + bw - 1, LONG(layer->width) - 1, LONG(image->width) - 1});
  const LONG y2 = std::min({top + bh - 1, LONG(layer->height) - 1, LONG(image->height) - 1});
  if (x1 > x2 || y1 > y2) return;
  const bool add = LONG(msg.button) == QvMediaButton_Add;
  if (alpha && alpha->depth == 24 && LONG(alpha->width) >= bw && LONG(alpha->height) >= bh) {
    UBYTE **dest[3] = {image->data_r, image->data_g, image->data_b};
    UBYTE **undo[3] = {image->undo_r, image->undo_g, image->undo_b};
    UBYTE **colour[3] = {brush->data_r, brush->data_g, brush->data_b};
    UBYTE **mask[3] = {alpha->data_r, alpha->data_g, alpha->data_b};
    for (int c = 0; c < 3; ++c) {
      if (!add && !undo[c]) continue;
      for (LONG y = y1; y <= y2; ++y) {
        const UBYTE *source = add ? colour[c][y - top] + (x1 - left) : undo[c][y] + x1;
        MergeDataViaAlphaAndTrans(dest[c][y] + x1, source, mask[c][y - top] + (x1 - left), UBYTE(p), x2 - x1 + 1);
      }
    }
  } else if (add) {
    Qv_BlitImageToImage(image, x1, y1, brush, x1 - left, y1 - top, x2 - x1 + 1, y2 - y1 + 1, LONG(p), 0);
  } else {
    return;  // restoring needs the alpha brush
  }
  if (!(msg.draw_flags & QvMediaDraw_Preview)) Qv_ModifiedImageData(layer->owner ? layer->owner : image, x1, y1, x2, y2);
}

IPTR DrawMedia(Qv_Object *obj, IPTR *args) {
  if (!args[0]) return 0;
  const auto &msg = *reinterpret_cast<const Qv_MediaDrawMsg *>(args[0]);
  if (msg.op != Qv_MediaDab || LONG(msg.button) == QvMediaButton_End)
    return Qv_DoMethodA(obj->SuperHandle, Qv_DrawMedia, args);
  PartRef part(obj);
  if (!part || !msg.target) return 0;
  Qv_MediaHold hold(part.get());
  FollowSource(obj, part.get(), msg.image, msg.target);
  Stamp(part.get(), msg);
  return 1;
}

IPTR DoImageMedia(Qv_Object *obj, ULONG id, IPTR *args) {
  switch (id) {
    case Qv_SetMediaSize: return SetSize(obj, args);
    case Qv_DrawMedia: return DrawMedia(obj, args);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

ULONG MakeImageModePart(TagItem *) {
  const ULONG part = Qv_CreateObject("RootMedia");
  if (part) Qv_DoMethod(part, Qv_SetMediaImageMode, 1);
  return part;
}

constexpr qv::ClassInfo kImageMediaInfo{.Name = "ImageMedia",
                                         .Super = "RootMedia",
                                         .ClassID = QvClassID_ImageMedia,
                                         .InstanceSize = sizeof(ImageMediaObject),
                                         .Do = DoImageMedia,
                                         .MakeSuper = MakeImageModePart};
using ImageMediaClass = qv::ClassOf<kImageMediaInfo>;

}  // namespace

ULONG Qv_InitImageMediaClass(Qv_GlobalData *gd) { return ImageMediaClass::Init(gd); }
void Qv_CleanupImageMediaClass() { ImageMediaClass::Cleanup(); }
