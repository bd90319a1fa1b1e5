// Scaling image records: in place through the size-change protocol, and one
// record into another.
#include <algorithm>
#include <cstdint>
#include <new>

#include "Vls/lib/convert/depth.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagehooks.h"
#include "Vls/lib/record/sizechangeset.h"
#include "Vls/lib/convert/scale.h"
#include "Vls/lib/record/imageplanestyped.h"

namespace {

// Tells the user that the scale ran out of memory, unless asked to be quiet.
void ReportOutOfMemory(bool quiet) {
  if (quiet) return;
  if (auto outOfMemory = Qv_GetImageHooks().OutOfMemory) outOfMemory(nullptr);
}

using Outcome = Qv_SizeChangeOutcome;

// Why a scaler gave up: a display that was cancelled (or a task told to
// stop) answers 0 to every later poll, while one that ran out of work
// memory still answers 1.
Outcome Failure(Qv_ProgressDisplay *progress) {
  return Qv__PollProgress(progress, 1, 1) ? Outcome::Failed : Outcome::Stopped;
}

// Progress window texts.
constexpr CONST_STRPTR kScaleTitle = "Scale Image";
constexpr CONST_STRPTR kScalingImage = "Scaling Image";
constexpr CONST_STRPTR kScalingLayer = "Scaling Layer";

// The plane scalers of each element type, for the record scalers below.
BOOL NearestPlane(UBYTE *const *d, UBYTE *const *s, ULONG dw, ULONG dh, ULONG sw, ULONG sh,
                  ULONG flags, Qv_ProgressDisplay *progress) {
  return Qv__ScalePlane(d, s, dw, dh, sw, sh, flags, progress);
}
BOOL NearestPlane(float *const *d, float *const *s, ULONG dw, ULONG dh, ULONG sw, ULONG sh,
                  ULONG flags, Qv_ProgressDisplay *progress) {
  return Qv__ScalePlane32f(d, s, dw, dh, sw, sh, flags, progress);
}
BOOL SmoothPlane(UBYTE *const *d, UBYTE *const *s, ULONG dw, ULONG dh, ULONG sw, ULONG sh,
                 ULONG flags, Qv_ProgressDisplay *progress) {
  return Qv__SmoothScalePlane(d, s, dw, dh, sw, sh, flags, progress);
}
BOOL SmoothPlane(float *const *d, float *const *s, ULONG dw, ULONG dh, ULONG sw, ULONG sh,
                 ULONG flags, Qv_ProgressDisplay *progress) {
  return Qv__SmoothScalePlane32f(d, s, dw, dh, sw, sh, flags, progress);
}
BOOL SmoothRGB(const Qv_PlaneSet<UBYTE> &d, const Qv_PlaneSet<UBYTE> &s, ULONG dw, ULONG dh,
               ULONG sw, ULONG sh, ULONG flags, Qv_ProgressDisplay *progress) {
  return Qv__SmoothScaleRGB(d.r, d.g, d.b, s.r, s.g, s.b, dw, dh, sw, sh, flags, progress);
}
BOOL SmoothRGB(const Qv_PlaneSet<float> &d, const Qv_PlaneSet<float> &s, ULONG dw, ULONG dh,
               ULONG sw, ULONG sh, ULONG flags, Qv_ProgressDisplay *progress) {
  return Qv__SmoothScaleRGB32f(d.r, d.g, d.b, s.r, s.g, s.b, dw, dh, sw, sh, flags, progress);
}

// Scales the previous planes (in the undo slots between Begin and End of a
// size change) into the new image data planes.
template <class T>
bool ScalePlanesOf(Qv_Image *image, ULONG w, ULONG h, ULONG ow, ULONG oh, ULONG flags,
                   Qv_ProgressDisplay *progress) {
  const bool smooth = flags & QvScale_Smooth;
  const Qv_PlaneSet<T> data = Qv_DataPlanes<T>(*image), old = Qv_UndoPlanes<T>(*image);
  if (image->depth == Qv_ChannelDepths<T>::kSingle) {
    if (!old.single || !data.single) return false;
    return smooth ? SmoothPlane(data.single, old.single, w, h, ow, oh, flags, progress)
                  : NearestPlane(data.single, old.single, w, h, ow, oh, flags, progress);
  }
  if (!old.Colour()) return false;
  if (smooth) return SmoothRGB(data, old, w, h, ow, oh, flags, progress);
  return NearestPlane(data.r, old.r, w, h, ow, oh, flags, progress) &&
         NearestPlane(data.g, old.g, w, h, ow, oh, flags, progress) &&
         NearestPlane(data.b, old.b, w, h, ow, oh, flags, progress);
}

bool ScalePlanes(Qv_Image *image, ULONG w, ULONG h, ULONG ow, ULONG oh, ULONG flags,
                 Qv_ProgressDisplay *progress) {
  if (Qv_IsDepthOf<UBYTE>(image->depth))
    return ScalePlanesOf<UBYTE>(image, w, h, ow, oh, flags, progress);
  if (Qv_IsDepthOf<float>(image->depth))
    return ScalePlanesOf<float>(image, w, h, ow, oh, flags, progress);
  return false;
}

ULONG Scaled(ULONG value, ULONG numerator, ULONG denominator) {
  uint64_t v = uint64_t(value) * numerator / (denominator ? denominator : 1);
  return static_cast<ULONG>(std::clamp<uint64_t>(v, 1, 0xFFFFFFFFu));
}

LONG ScaledOffset(LONG value, ULONG numerator, ULONG denominator) {
  int64_t v = int64_t(value) * numerator / int64_t(denominator ? denominator : 1);
  return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Fills the new planes of the record and, with QvScale_Layers, of its
// layers, then of its inner layer, each in a size change of its own begun
// here and listed in `changes` (a record before its layers). Ends none: a
// stop or a failure anywhere, a later layer's included, can still leave
// every record as it was. Each record shows its own progress window
// unless quiet. A layer is scaled while its owner's size change holds the
// owner's lock.
Outcome FillNewPlanes(Qv_Image *image, ULONG width, ULONG height, ULONG flags, Qv_SizeChangeSet &changes) {
  const bool quiet = flags & QvScale_Quiet;
  Qv_ProgressDisplay *progress =
      quiet ? nullptr : Qv__BeginProgress(kScaleTitle, image->kind == QvImageKind_Image ? kScalingImage : kScalingLayer);
  const ULONG ow = image->width, oh = image->height;
  if (!changes.Begin(image, width, height)) {
    Qv__EndProgress(progress);
    return Outcome::Failed;
  }
  Outcome outcome = ScalePlanes(image, width, height, ow, oh, flags, progress) ? Outcome::Done : Failure(progress);
  Qv__EndProgress(progress);
  if (outcome != Outcome::Done) return outcome;
  changes.HoldLast();
  if (flags & QvScale_Layers) {
    for (Qv_Image *layer = first_layer(image); outcome == Outcome::Done && layer; layer = next_layer(layer))
      outcome = FillNewPlanes(layer, Scaled(layer->width, width, ow), Scaled(layer->height, height, oh),
                              flags | QvScale_Layers, changes);
  }
  if (outcome == Outcome::Done && image->inner_layer)
    outcome = FillNewPlanes(image->inner_layer, Scaled(image->inner_layer->width, width, ow),
                            Scaled(image->inner_layer->height, height, oh), flags, changes);
  return outcome;
}

// Each placement offset scales by its record's ratio as the record ends.
void ScaleOffset(const Qv_SizeChange &change) {
  Qv_ImagePos &pos = change.record->pos;
  pos.x = ScaledOffset(pos.x, change.width, change.old_width);
  pos.y = ScaledOffset(pos.y, change.height, change.old_height);
}

// Scales the record in place and, with QvScale_Layers, its layers: all of
// them or, when anything fails or is stopped, none. Says nothing itself.
Outcome ScaleRecord(Qv_Image *image, ULONG width, ULONG height, ULONG flags) {
  Qv_SizeChangeSet changes;
  return changes.Finish(FillNewPlanes(image, width, height, flags, changes), ScaleOffset);
}

}  // namespace

BOOL Qv__ScaleImage(Qv_Image *image, ULONG width, ULONG height, ULONG flags) {
  if (!image) return 0;
  // Recording the step as a history action belongs to the transform action;
  // the scaling itself is the same either way.
  flags &= ~QvScale_Record;
  const Outcome outcome = ScaleRecord(image, std::max(width, 1u), std::max(height, 1u), flags);
  if (outcome == Outcome::Done) return 1;
  // Told once, after the size change has let the image's lock go: the box
  // waits for the user, and the views wait for that lock to draw.
  if (outcome == Outcome::Failed) ReportOutOfMemory(flags & QvScale_Quiet);
  return 0;
}

BOOL Qv__ScaleImageToImage(Qv_Image *dest, Qv_Image *source, ULONG flags) {
  if (!dest || !source) return 0;
  const bool smooth = flags & QvScale_Smooth;
  const ULONG dw = dest->width, dh = dest->height, sw = source->width, sh = source->height;
  auto plane = [&](UBYTE *const *d, UBYTE *const *s) -> bool {
    return smooth ? Qv__SmoothScalePlane(d, s, dw, dh, sw, sh, flags, nullptr)
                  : Qv__ScalePlane(d, s, dw, dh, sw, sh, flags, nullptr);
  };
  const ULONG from = source->depth, to = dest->depth;
  if (from == 8 && to == 8) return plane(dest->data_single, source->data_single);
  if (from == 8 && to == 24)
    return plane(dest->data_r, source->data_single) && plane(dest->data_g, source->data_single) &&
           plane(dest->data_b, source->data_single);
  if (from == 24 && to == 8) return plane(dest->data_single, source->data_g);
  if (from == 24 && to == 24) {
    if (smooth)
      return Qv__SmoothScaleRGB(dest->data_r, dest->data_g, dest->data_b, source->data_r,
                                source->data_g, source->data_b, dw, dh, sw, sh, flags, nullptr);
    return plane(dest->data_r, source->data_r) && plane(dest->data_g, source->data_g) &&
           plane(dest->data_b, source->data_b);
  }
  if (from == 24 && to == 32 && smooth) {
    if (!source->data_g || !dest->fdata_single) return 0;
    Qv_InitDepthConversionLUTs(source);
    float **grey = Qv_AllocPlane32f(sw, sh);
    if (!grey) return 0;
    for (ULONG y = 0; y < sh; ++y)
      Qv__Line8ToFloat(grey[y], source->data_g[y], sw, source->inv_gamma, Qv_DepthLUT8(source));
    BOOL ok = Qv__SmoothScalePlane32f(dest->fdata_single, grey, dw, dh, sw, sh, flags, nullptr);
    Qv_FreeImageData(grey);
    return ok;
  }
  return 0;
}
