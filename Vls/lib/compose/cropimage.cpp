// Qv__CropImage: a new canvas for a record (canvas.h), and the helpers the
// canvas operations share (canvasplanes.h).
#include <algorithm>
#include <cstring>

#include "Vls/lib/compose/blit.h"
#include "Vls/lib/compose/canvas.h"
#include "Vls/lib/compose/canvasplanes.h"
#include "Vls/lib/compose/compose.h"
#include "Vls/lib/record/imagehooks.h"

namespace qv_canvas {

bool CommitOrRollBack(Qv_Image *image, ULONG width, ULONG height) {
  if (Qv_EndNewImageSize(image, width, height)) return true;
  Qv_AbortNewImageSize(image);
  return false;
}

void TellOutOfMemory() {
  if (auto outOfMemory = Qv_GetImageHooks().OutOfMemory) outOfMemory(nullptr);
}

}  // namespace qv_canvas

namespace {

using namespace qv_canvas;

// Copies the old rectangle (x, y, w, h) that overlaps the old canvas into
// the new planes, the old pixel (x + i, y + j) going to (i, j).
template <class T>
void CopyOverlap(T **src, T **dst, LONG old_w, LONG old_h, LONG x, LONG y, LONG w, LONG h) {
  const LONG x1 = std::max<LONG>(x, 0), x2 = std::min<LONG>(x + w, old_w);
  const LONG y1 = std::max<LONG>(y, 0), y2 = std::min<LONG>(y + h, old_h);
  if (x1 >= x2 || y1 >= y2) return;
  for (LONG row = y1; row < y2; ++row)
    std::memcpy(dst[row - y] + (x1 - x), src[row] + x1, size_t(x2 - x1) * sizeof(T));
}

// Fills the added borders with the colour at full opacity, in the image
// data and the committed pixels alike.
void FillBorders(Qv_Image *image, LONG old_w, LONG old_h, LONG left, LONG top, ULONG colour) {
  const LONG w = LONG(image->width), h = LONG(image->height);
  struct Rect {
    LONG x1, y1, x2, y2;
  };
  const Rect borders[4] = {{0, 0, left - 1, h - 1},
                           {0, 0, w - 1, top - 1},
                           {old_w + left, 0, w - 1, h - 1},
                           {0, old_h + top, w - 1, h - 1}};
  for (const Rect &r : borders) {
    if (r.x1 > r.x2 || r.y1 > r.y2) continue;
    Qv_RenderRectangle(image, r.x1, r.y1, r.x2, r.y2, 255, colour);
    Qv_CopyImageToUndoData(image, r.x1, r.y1, r.x2, r.y2, r.x1, r.y1);
  }
}

bool CropRecord(Qv_Image *image, LONG x, LONG y, LONG w, LONG h, ULONG colour) {
  const LONG old_w = LONG(image->width), old_h = LONG(image->height);
  if (!Qv_BeginNewImageSize(image, ULONG(w), ULONG(h))) return false;
  ForEachChannelOfDepth(image, [&](auto **src, auto **dst) { CopyOverlap(src, dst, old_w, old_h, x, y, w, h); });
  if (!CommitOrRollBack(image, ULONG(w), ULONG(h))) return false;
  if (colour) FillBorders(image, old_w, old_h, x < 0 ? -x : 0, y < 0 ? -y : 0, colour);
  return true;
}

}  // namespace

ULONG Qv__CropImage(Qv_Image *image, LONG x, LONG y, LONG width, LONG height, ULONG colour) {
  if (!image || width <= 0 || height <= 0) return 0;
  if (!CropRecord(image, x, y, width, height, colour)) {
    TellOutOfMemory();
    return 0;
  }
  bool layers_ok = true;
  for (Qv_Image *layer = first_layer(image); layer; layer = next_layer(layer)) {
    if (layer->kind == QvImageKind_PaintLayer) {
      layers_ok = Qv__CropImage(layer, x, y, width, height, 0) && layers_ok;
    } else {
      Qv_MoveImagePos(layer, &layer->pos, layer->pos.x - x, layer->pos.y - y);
    }
  }
  // The layers changed after the image committed its new canvas: show them.
  if (image->kind == QvImageKind_Image && first_layer(image)) Qv_FullProcessImage(image);
  return layers_ok ? 1 : 0;
}
