// The outline of a selection (see selectionoutline.h). The rule is written
// once over the sample type and once over the mapping: the 1:1 rule is the
// mapped rule with the identity mapping.
#include "Vls/lib/display/selectionoutline.h"

#include <algorithm>
#include <cstring>

#include "Vls/lib/display/display.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imageplanes.h"

namespace {

// Decides which pixels of a selection lie on its border and delivers them as a stored 1-bit plane,
// as ants in a display line or as a byte mask of pens. WithMask picks the 8-bit or float plane and
// passes it on as a Mask, a Mapper turns zoomed positions into image positions, and OnOutline
// combines the two. The view functions test the samples afresh and do not read the stored plane,
// so only the Make and Rebuild functions need it allocated beforehand.
inline bool IsSet(UBYTE v) { return v > 127; }
inline bool IsSet(float v) { return v > 127.0f / 255.0f; }

// A selection plane; samples outside it are not set.
template <class T>
struct Mask {
  T *const *rows;
  LONG width, height;
  // Both bounds are checked before the rows are touched, so callers may pass the -1 or too large
  // positions that Mapper returns.
  bool At(LONG x, LONG y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    return IsSet(rows[y][x]);
  }
};

// Zoomed coordinates to image coordinates; -1 (outside) past either end.
struct Mapper {
  Qv_OutlineMapping m;
  LONG height;
  LONG Column(LONG zx) const {
    if (zx < 0) return -1;
    const uint64_t x = (uint64_t(ULONG(zx)) * m.step) >> 16;
    // Held to the largest LONG so that a huge column cannot turn negative; it still lies past the
    // width and so counts as outside. At step 0x8000, zoomed column 5 gives 2.
    return x > 0x7FFFFFFF ? 0x7FFFFFFF : LONG(x);
  }
  LONG Row(LONG zy) const {
    // Without the test for negatives, division toward zero would turn row -1 into row 0 when
    // enlarged (-100 / 200 is 0) and the top edge would lose its ants. The second test also keeps
    // a zoomed height of 0 from reaching the division.
    if (zy < 0 || ULONG(zy) >= m.zoomed_height) return -1;
    return LONG(int64_t(zy) * height / LONG(m.zoomed_height));
  }
};

template <class T>
bool OnOutline(const Mask<T> &mask, const Mapper &map, LONG zx, LONG zy) {
  if (!mask.At(map.Column(zx), map.Row(zy))) return false;
  // Neighbours are taken in zoomed pixels, so enlarged ants stay one zoomed pixel wide: at step
  // 0x8000, zx 4 reads columns 1, 2 and 2, while zx 5 reads 2, 2 and 3.
  const LONG cols[3] = {map.Column(zx - 1), map.Column(zx), map.Column(zx + 1)};
  const LONG rows[3] = {map.Row(zy - 1), map.Row(zy), map.Row(zy + 1)};
  for (LONG r : rows) {
    for (LONG c : cols) {
      if (!mask.At(c, r)) return true;
    }
  }
  return false;
}

Mapper OneToOne(const Qv_Image *selection) {
  return Mapper{{0x10000, selection->height}, LONG(selection->height)};
}

// Calls fn(mask) with the selection's plane of its depth; false without one.
template <class Fn>
bool WithMask(const Qv_Image *selection, Fn fn) {
  if (!selection || selection->width == 0 || selection->height == 0) return false;
  const LONG w = LONG(selection->width), h = LONG(selection->height);
  // The depth and its plane pointer must both be there; otherwise fn is not called and the caller
  // gets false.
  if (selection->depth == 8 && selection->data_single) {
    fn(Mask<UBYTE>{selection->data_single, w, h});
    return true;
  }
  if (selection->depth == 32 && selection->fdata_single) {
    fn(Mask<float>{selection->fdata_single, w, h});
    return true;
  }
  return false;
}

Mapper MapperFor(const Qv_Image *selection, const Qv_OutlineMapping &mapping) {
  return Mapper{mapping, LONG(selection->height)};
}

template <class T>
void MakeOutline(Qv_Image *selection, T *const *rows, LONG x1, LONG y1, LONG x2, LONG y2) {
  if (!selection || !selection->outline || !rows) return;
  const LONG w = LONG(selection->width), h = LONG(selection->height);
  // Starts on a byte boundary. The end is not rounded, so bits past x2 in the last byte keep their
  // values.
  x1 = std::max<LONG>(x1, 0) & ~7;
  y1 = std::max<LONG>(y1, 0);
  x2 = std::min(x2, w - 1);
  y2 = std::min(y2, h - 1);
  // The mask spans the whole image, so neighbours outside the rectangle are read too. A changed
  // sample can alter the bits of all eight pixels around it, so a caller must widen its changed
  // rectangle by one pixel on each side.
  const Mask<T> mask{rows, w, h};
  const Mapper map = OneToOne(selection);
  for (LONG y = y1; y <= y2; ++y) {
    UBYTE *bits = selection->outline[y];
    for (LONG x = x1; x <= x2; ++x) {
      const UBYTE bit = UBYTE(1u << (x & 7));
      if (OnOutline(mask, map, x, y)) bits[x >> 3] |= bit;
      else bits[x >> 3] &= UBYTE(~bit);
    }
  }
}

}  // namespace

Qv_OutlineMapping Qv_OutlineMappingFor(ULONG width, ULONG, ULONG zoomedWidth, ULONG zoomedHeight) {
  // The image height is not needed here, since Mapper takes it from the selection record.
  return Qv_OutlineMapping{Qv_DisplayZoomStep(width, zoomedWidth), zoomedHeight};
}

BOOL Qv__IsSelectionOutline(const Qv_Image *selection, const Qv_OutlineMapping &mapping, LONG zx,
                            LONG zy) {
  bool on = false;
  WithMask(selection, [&](const auto &mask) { on = OnOutline(mask, MapperFor(selection, mapping), zx, zy); });
  return on ? 1 : 0;
}

BOOL Qv__AllocSelectionOutline(Qv_Image *selection) {
  if (!selection) return 0;
  // An existing plane is kept with its contents, so repeated calls are harmless.
  if (selection->outline) return 1;
  // One bit a pixel, in an 8-bit plane of (width + 8) / 8 columns.
  selection->outline = Qv_AllocPlane8((selection->width + 8) / 8, selection->height);
  return selection->outline ? 1 : 0;
}

void Qv__MakeSelectionOutline(Qv_Image *selection, UBYTE *const *rows, LONG x1, LONG y1, LONG x2,
                              LONG y2) {
  MakeOutline(selection, rows, x1, y1, x2, y2);
}

void Qv__MakeSelectionOutline32f(Qv_Image *selection, float *const *rows, LONG x1, LONG y1, LONG x2,
                                 LONG y2) {
  MakeOutline(selection, rows, x1, y1, x2, y2);
}

BOOL Qv__RebuildSelectionOutline(Qv_Image *selection) {
  if (!selection || !selection->outline) return 0;
  const LONG x2 = LONG(selection->width) - 1, y2 = LONG(selection->height) - 1;
  return WithMask(selection, [&](const auto &mask) { MakeOutline(selection, mask.rows, 0, 0, x2, y2); })
             ? 1
             : 0;
}

void Qv__RenderSelectionLine(const Qv_Image *selection, UBYTE *line, LONG zx1, LONG zx2, LONG zy,
                             const Qv_OutlineMapping &mapping) {
  if (!line) return;
  // Read once, so that the whole line is drawn in one phase even if the counter is raised
  // meanwhile.
  const ULONG counter = __atomic_load_n(&selection->ants_counter, __ATOMIC_RELAXED);
  WithMask(selection, [&](const auto &mask) {
    const Mapper map = MapperFor(selection, mapping);
    for (LONG zx = zx1; zx <= zx2; ++zx) {
      if (!OnOutline(mask, map, zx, zy)) continue;
      // With counter 3, zx 4 and zy 5 the sum 12 leaves phase 4, which is white; with counter 2 it
      // leaves 3, which is black.
      const UBYTE value = Qv_AntsPen(counter, zx, zy) == 1 ? 255 : 0;
      std::memset(line + 3 * (zx - zx1), value, 3);
    }
  });
}

ULONG Qv__SelectionOutlineMask(const Qv_Image *selection, const Qv_OutlineMapping &mapping,
                               LONG zx1, LONG zy1, LONG zx2, LONG zy2, UBYTE *mask, ULONG modulo) {
  if (!mask || zx2 < zx1 || zy2 < zy1) return 0;
  ULONG count = 0;
  const ULONG counter = __atomic_load_n(&selection->ants_counter, __ATOMIC_RELAXED);
  const bool has = WithMask(selection, [&](const auto &plane) {
    const Mapper map = MapperFor(selection, mapping);
    for (LONG zy = zy1; zy <= zy2; ++zy) {
      UBYTE *row = mask + size_t(zy - zy1) * modulo;
      for (LONG zx = zx1; zx <= zx2; ++zx) {
        const bool on = OnOutline(plane, map, zx, zy);
        // Pixels off the outline are written as 0, so the mask needs no clearing beforehand; bytes
        // between the end of a row and the next modulo step are left alone.
        row[zx - zx1] = on ? Qv_AntsPen(counter, zx, zy) : 0;
        count += on;
      }
    }
  });
  // Without a usable plane the rectangle is still cleared, so the caller does not draw stale ants.
  if (!has) {
    for (LONG zy = zy1; zy <= zy2; ++zy) std::memset(mask + size_t(zy - zy1) * modulo, 0, size_t(zx2 - zx1 + 1));
  }
  return count;
}
