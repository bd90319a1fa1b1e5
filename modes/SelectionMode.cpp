// SelectionMode: the dashed outline of the layer's painted area
// (SelectionMode.h).
#include "modes/SelectionMode.h"

#include <algorithm>
#include <cstring>

#include "modes/classes.h"
#include "modes/modekit.h"

namespace qv::modes {

// Draws a dashed line where the layer's mask changes from in to out, over a copy of the picture
// below. Before a pass, the mask rows are fetched for the pass rectangle grown by one pixel on
// each side and cut to the mask, so columns 10 to 20 need 9 to 21. Each band then reads those rows
// from the pass and writes its own output. When no outline can be made, the picture below is
// passed through instead.
void OutlineMaskRect(LONG width, LONG height, LONG x1, LONG y1, LONG x2, LONG y2, LONG *mx1,
                     LONG *my1, LONG *mx2, LONG *my2) {
  *mx1 = std::clamp<LONG>(x1 - 1, 0, width - 1), *mx2 = std::clamp<LONG>(x2 + 1, 0, width - 1);
  *my1 = std::clamp<LONG>(y1 - 1, 0, height - 1), *my2 = std::clamp<LONG>(y2 + 1, 0, height - 1);
}

namespace {

template <class T>
struct Dash;
template <>
struct Dash<UBYTE> {
  static constexpr UBYTE kBlack = 0, kWhite = 255;
  static bool In(UBYTE v) { return v >= 128; }
};
// The limit is the 8-bit one divided by 255, so both depths draw the line at the same mask level.
template <>
struct Dash<float> {
  static constexpr float kBlack = 0.0f, kWhite = 1.0f;
  static bool In(float v) { return v >= 128.0f / 255.0f; }
};

// The checks come before the first write, so a false result leaves the output untouched for the
// caller to fill.
template <class T>
bool Outline(const Qv_BandView<T> &v, T *const *mask, LONG width, LONG height) {
  if (!v.HasColour() || !mask || width <= 0 || height <= 0) return false;
  const LONG n = v.Count();
  for (LONG y = v.y1; y <= v.y2; ++y) {
    // The whole row is copied first and dashes overwrite it afterwards. Input rows are indexed by
    // image column, output rows from the band's first column, hence the two different offsets.
    for (int c = 0; c < 3; ++c)
      std::memcpy(v.OutRow(c, y), v.InRow(c, y) + v.x1, size_t(n) * sizeof(T));
    // Rows outside the mask keep the plain copy.
    if (y < 0 || y >= height) continue;
    // At the first and last row the missing neighbour is the row itself, so paint that runs to the
    // mask's edge gets no line there.
    const T *rows[3] = {mask[std::max<LONG>(y - 1, 0)], mask[y], mask[std::min(y + 1, height - 1)]};
    for (LONG x = std::max<LONG>(v.x1, 0); x <= std::min(v.x2, width - 1); ++x) {
      if (!Dash<T>::In(rows[1][x])) continue;
      const LONG left = std::max<LONG>(x - 1, 0), right = std::min(x + 1, width - 1);
      bool border = false;
      for (const T *row : rows)
        border = border || !Dash<T>::In(row[left]) || !Dash<T>::In(row[x]) ||
                 !Dash<T>::In(row[right]);
      if (!border) continue;
      // Both coordinates are at least 0 here, so the remainder is never negative. In row 0,
      // columns 0 to 3 are black, 4 to 7 white, and 8 is black again.
      const T d = (x + y) % 8 < 4 ? Dash<T>::kBlack : Dash<T>::kWhite;
      for (int c = 0; c < 3; ++c) v.OutRow(c, y)[x - v.x1] = d;
    }
  }
  return true;
}

}  // namespace

// The band image's depth also selects which mask rows are read, so the mask must have been fetched
// in that same depth.
bool OutlineBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &mask, LONG width, LONG height) {
  switch (DepthOf(msg.band->image)) {
    case Depth::Colour8: return Outline(Qv_ViewOfBand<UBYTE>(msg), mask.rows_single, width, height);
    case Depth::ColourFloat:
      return Outline(Qv_ViewOfBand<float>(msg), mask.frows_single, width, height);
    default: return false;
  }
}

}  // namespace qv::modes

namespace {

using namespace qv::modes;

// The mask is the layer's own plane: its rows around the pass, once.
bool PrepareOutline(Qv_Object *, Qv_ModePass &pass) {
  const Qv_Image *layer = pass.layer;
  if (!layer || layer->width == 0 || layer->height == 0) return false;
  LONG x1, y1, x2, y2;
  OutlineMaskRect(LONG(layer->width), LONG(layer->height), pass.x1, pass.y1, pass.x2, pass.y2, &x1,
                  &y1, &x2, &y2);
  CoreRows core;
  // The rows land in the pass, where SelectionBand picks them up; the grown rectangle supplies the
  // neighbours of pixels on the pass's border.
  return FetchLayerRows(pass, x1, y1, x2, y2, core);
}

// The answer is 1 in both cases, because the band has been filled either by the outline or by the
// pass-through.
IPTR SelectionBand(Qv_Object *, Qv_ModeBandMsg *msg) {
  const Qv_ModePass *pass = PassOf(*msg);
  const Qv_Image *layer = pass ? pass->layer : nullptr;
  if (!layer || !OutlineBand(*msg, pass->rows, LONG(layer->width), LONG(layer->height)))
    PassThrough(*msg);
  return 1;
}

constexpr BandFunctions kSelectionBands{&SelectionBand, &PrepareOutline};

IPTR DoSelectionMode(Qv_Object *obj, ULONG id, IPTR *args) {
  IPTR result = 0;
  if (Answer(obj, id, args, kSelectionBands, &result)) return result;
  return Qv_DoMethodA(obj->SuperHandle, id, args);
}

// The instance is a bare header: the mode keeps no state of its own, and what a band needs travels
// in the pass.
constexpr qv::ClassInfo kSelectionModeInfo{.Name = "SelectionMode",
                                           .Super = "RootMode",
                                           .ClassID = 0x808,
                                           .InstanceSize = sizeof(Qv_Object),
                                           .Do = DoSelectionMode};
using SelectionModeClass = qv::ClassOf<kSelectionModeInfo>;

}  // namespace

ULONG Qv_InitSelectionModeClass(Qv_GlobalData *gd) { return SelectionModeClass::Init(gd); }
void Qv_CleanupSelectionModeClass() { SelectionModeClass::Cleanup(); }
