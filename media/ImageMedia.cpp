// ImageMedia (class id 0x803, superclass RootMedia): a picture brush. Its
// RootMedia part (in image mode, so its brushes carry colour) is scaled from
// the picture being painted, or from the paint layer's secondary image, and
// each dab stamps that picture into the colour planes of the image.
//
// | id       | name            | handling                                          |
// |----------|-----------------|---------------------------------------------------|
// | 0x110014 | Qv_SetMediaSize | a percentage of the source's width, kept, forwarded |
// | 0x11001E | Qv_GetMediaSize | the percentage last set                            |
// | 0x110050 | Qv_DrawMedia    | dabs are stamped here; lines and curves forwarded  |
//
// The size is kept as the percentage it was set as, and a new source is
// painted at that share of its width. The size read back is that same
// percentage, so a step that puts the medium's settings back (an undo or a
// replay) gives the brush exactly the size it painted with.
#include <algorithm>
#include <atomic>

#include "Vls/lib/compose/blit.h"
#include "Vls/lib/record/image.h"
#include "host/windows/idcmp.h"
#include "media/classes.h"
#include "media/mediaengine.h"

namespace {

struct ImageMediaObject {
  Qv_Object header;
  LONG percent;  // the size as last set; 0 until it is set
};

ImageMediaObject *Self(Qv_Object *obj) { return reinterpret_cast<ImageMediaObject *>(obj); }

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

// The part's size for a percentage: a share of the source's width, or the
// value itself while there is no source.
IPTR PixelsOf(const Qv_RootMediaObject *part, LONG percent) {
  if (!part || !part->master) return IPTR(percent);
  return IPTR(ULONG(part->master->width) * ULONG(percent) / 100u);
}

// The percentage is bounded as the part bounds a pixel size.
IPTR SetSize(Qv_Object *obj, IPTR *args) {
  const LONG percent = std::clamp<LONG>(Qv_WordToLONG(args[0]), 1, QvMediaMaxSize);
  std::atomic_ref<LONG>(Self(obj)->percent).store(percent, std::memory_order_relaxed);
  PartRef part(obj);
  IPTR words[2] = {PixelsOf(part.get(), percent), 0};
  return Qv_DoMethodA(obj->SuperHandle, Qv_SetMediaSize, words);
}

IPTR GetSize(Qv_Object *obj, IPTR *args) {
  if (const LONG percent = std::atomic_ref<LONG>(Self(obj)->percent).load(std::memory_order_relaxed))
    return qv::ToWord(percent);
  return Qv_DoMethodA(obj->SuperHandle, Qv_GetMediaSize, args);
}

// The pen raises a picture dab from 88/255 of the medium pressure (no
// pressure) to all of it (pressure 167 and above).
ULONG StampStrength(ULONG pressure, const Qv_MediaDrawMsg &msg) {
  if (LONG(msg.button) != QvMediaButton_Add || !msg.tablet) return pressure;
  return std::min<ULONG>(255, (ULONG(Qv_MediaTabletPressure(msg.tablet)) + 88) * pressure / 255);
}

// Takes the picture the dab paints with; the brush is rebuilt only when it
// changed, at the percentage last set (or, never set, the part's size taken
// as one).
void FollowSource(Qv_Object *obj, Qv_RootMediaObject *part, Qv_Image *image, Qv_Image *layer) {
  Qv_Image *source = image, *alpha = nullptr;
  if (Qv_Image *secondary = layer->secondary_image) {
    source = secondary;
    alpha = secondary->current_layer ? secondary->current_layer->alpha_image : nullptr;
  }
  if (!source || source == part->master) return;
  Qv_DoMethod(obj->SuperHandle, Qv_SetMediaMasterImage, source);
  Qv_DoMethod(obj->SuperHandle, Qv_SetMediaAlphaImage, alpha);
  const LONG percent = std::atomic_ref<LONG>(Self(obj)->percent).load(std::memory_order_relaxed);
  const LONG share = percent ? percent : part->size ? part->size : part->width;
  Qv_DoMethod(obj->SuperHandle, Qv_SetMediaSize, PixelsOf(part, share));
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
  const bool masked = alpha && alpha->depth == 24 && LONG(alpha->width) >= bw && LONG(alpha->height) >= bh;
  if (!add && !masked) return;  // restoring needs the alpha brush
  // The stamped pixels are the image's own until a fix commits them: the
  // compositor leaves them alone meanwhile, and a replay (an undo) first
  // restores the committed pixels, then stamps the strokes kept again.
  image->direct_edit += 1;
  image->restore_pending += 1;
  if (masked) {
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
  } else {
    // Into the data planes only: the committed planes keep the picture
    // before the stroke, which an undo restores.
    Qv_ImagePlanes data = Qv_ImagePlanesOf(image);
    data.undo_r = data.undo_g = data.undo_b = data.undo_single = nullptr;
    data.fundo_r = data.fundo_g = data.fundo_b = data.fundo_single = nullptr;
    Qv__BlitPlanes(data, x1, y1, Qv_ImagePlanesOf(brush), x1 - left, y1 - top, x2 - x1 + 1, y2 - y1 + 1, LONG(p), 0);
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
    case Qv_GetMediaSize: return GetSize(obj, args);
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
