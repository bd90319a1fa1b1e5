// Fuzz target: the placement record of the native file format
// (Qv_ReadImagePos), and what the image core then does with a record it
// accepted: map points and rectangles and compose it with a layer's
// placement.
//
// The record must survive a write and a read unchanged; a refused record
// leaves the caller's placement as it was.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Vls/lib/record/imagepos.h"

namespace {

void UsePlacement(const Qv_ImagePos &pos, const Qv_ImagePos &layer) {
  for (int i = 0; i < 4; ++i) {
    LONG x = pos.corners[2 * i], y = pos.corners[2 * i + 1];
    Qv_TransformPoint(&pos, &x, &y);
    Qv_UnTransformPoint(&pos, &x, &y);
  }
  LONG x1 = pos.bbox[0], y1 = pos.bbox[1], x2 = pos.bbox[2], y2 = pos.bbox[3];
  // A plain offset keeps a box as it was; a transform gives the box around
  // the four mapped corners. Either way an ordered box stays ordered.
  bool ordered = x1 <= x2 && y1 <= y2;
  Qv_TransformBoundingBox(&pos, &x1, &y1, &x2, &y2);
  if ((ordered || (pos.flags & QV_IMAGEPOS_PROJECTIVE)) && (x1 > x2 || y1 > y2)) std::abort();

  Qv_ImagePos composed;
  Qv_ComposeImagePos(&layer, pos.image_width, pos.image_height, &pos, &composed);
  Qv_ImagePos inPlace = pos;
  Qv_ComposeImagePos(&layer, pos.image_width, pos.image_height, &inPlace, &inPlace);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Exactly the bytes given, so that a read past them shows.
  std::unique_ptr<UBYTE[]> bytes(new UBYTE[size ? size : 1]);
  if (size) std::memcpy(bytes.get(), data, size);

  Qv_ImagePos pos;
  pos.x = 12345;  // a mark: a refused record must leave it
  if (!Qv_ReadImagePos(bytes.get(), size, &pos)) {
    if (pos.x != 12345) std::abort();
    return 0;
  }
  UBYTE written[QV_IMAGEPOS_STORED_SIZE];
  Qv_WriteImagePos(&pos, written);
  if (std::memcmp(written, bytes.get(), QV_IMAGEPOS_STORED_SIZE) != 0) std::abort();

  // A second record behind the first, when there is one, is the layer's.
  Qv_ImagePos layer = pos;
  if (size >= 2 * QV_IMAGEPOS_STORED_SIZE) {
    Qv_ImagePos second;
    if (Qv_ReadImagePos(bytes.get() + QV_IMAGEPOS_STORED_SIZE, size - QV_IMAGEPOS_STORED_SIZE,
                        &second)) {
      layer = second;
    }
  }
  UsePlacement(pos, layer);
  return 0;
}
