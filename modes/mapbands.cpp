// The map modes' band algorithms (mapbands.h).
#include "modes/mapbands.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Vls/lib/record/image.h"
#include "modes/DisplaceMapMode.h"
#include "modes/filterlines.h"
#include "modes/mapreliefs.h"

namespace qv::modes {

namespace {

// Prepares the map of a pass and runs the band algorithms that read it. PrepareMap comes first: it
// works out which part of the map the pass can reach, copies that part from the secondary image or
// takes it from the composite rows, and leaves the planes in MapCopy. DisplaceBand and
// MapReliefBand then test the band with MapUsable and write their output from reads held to those
// planes. ThickPaintBand takes its heights from the layer's plane instead and uses a map only as
// an optional texture.
struct Rect {
  LONG x1, y1, x2, y2;
};

// The corners are 64-bit so that sums of positions and reaches cannot wrap before the clamp. Each
// corner is clamped by itself, so a rectangle wholly outside collapses onto the nearest edge
// instead of becoming empty: columns -20..-5 of a 100-wide map give 0..0. Both w and h must be at
// least 1.
Rect Clamped(int64_t x1, int64_t y1, int64_t x2, int64_t y2, LONG w, LONG h) {
  return {LONG(std::clamp<int64_t>(x1, 0, w - 1)), LONG(std::clamp<int64_t>(y1, 0, h - 1)),
          LONG(std::clamp<int64_t>(x2, 0, w - 1)), LONG(std::clamp<int64_t>(y2, 0, h - 1))};
}

// The row pointers are borrowed and stay indexed by absolute row; their owner has to outlive the
// plane.
PlaneRows<UBYTE> Planed(UBYTE *const *rows, const Rect &r) {
  PlaneRows<UBYTE> p;
  p.rows = rows, p.x1 = r.x1, p.y1 = r.y1, p.x2 = r.x2, p.y2 = r.y2;
  return p;
}

}  // namespace

// The rectangle must be ordered and inside the image, as nothing here clamps it. Rows outside
// y1..y2 stay null in the row tables, and columns outside x1..x2 hold no pixels of this copy.
bool CopyPlanes(Qv_Image *image, LONG x1, LONG y1, LONG x2, LONG y2, MapCopy *copy) {
  if (!image || image->depth != 24) return false;
  Qv_ImageLockGuard lock(image, QvImageLock_SharedInner);
  if (!lock || !image->data_r || !image->data_g || !image->data_b) return false;
  UBYTE **const planes[3] = {image->data_r, image->data_g, image->data_b};
  const size_t w = image->width, rows = size_t(y2 - y1 + 1);
  try {
    for (int c = 0; c < 3; ++c) {
      copy->data[c].resize(w * rows);
      // Refilled with nulls on each pass, because the resize above can move the buffer and leave
      // the previous pass's pointers dangling.
      copy->rows[c].assign(image->height, nullptr);
    }
  } catch (const std::bad_alloc &) {
    return false;
  }
  // Whole rows from column 0, so a row's element x is column x.
  for (int c = 0; c < 3; ++c)
    for (LONG y = y1; y <= y2; ++y) {
      // With w = 100 and y1 = 10, row 12 starts at byte 200.
      UBYTE *dst = copy->data[c].data() + size_t(y - y1) * w;
      std::memcpy(dst + x1, planes[c][y] + x1, size_t(x2 - x1 + 1));
      copy->rows[c][size_t(y)] = dst;
    }
  return true;
}

// Collects the areas needed from the composite and fetches them once, as one rectangle. A
// secondary image of another depth, or one whose copy fails, leaves the planes invalid but still
// returns true, so the bands have to test the map themselves.
bool PrepareMap(Qv_ModePass &pass, const Reach &reach, bool composite, const Reach *own,
                MapCopy *copy) {
  // The copy outlives the pass, so the old planes are dropped before any early return could leave
  // them in use.
  copy->map = MapPlanes{};
  Qv_Image *image = pass.image, *layer = pass.layer;
  if (!image || image->width == 0 || image->height == 0) return false;
  const LONG w = LONG(image->width), h = LONG(image->height);
  Qv_Image *secondary = layer ? layer->secondary_image : nullptr;
  MapPlanes &m = copy->map;
  m.ox = layer ? layer->pos.x + layer->secondary_pos.x : 0;
  m.oy = layer ? layer->pos.y + layer->secondary_pos.y : 0;
  const bool map_is_composite = !secondary && composite;
  bool map_wanted = map_is_composite || (secondary && secondary->depth == 24);
  if (map_wanted) {
    m.width = LONG(secondary ? secondary->width : image->width);
    m.height = LONG(secondary ? secondary->height : image->height);
    map_wanted = m.width > 0 && m.height > 0;
  }
  // Image columns 50..99 with the map at column 30 and a reach of 4 need map columns 16..73. The
  // sizes are raised to 1 because a clamp whose upper bound is below its lower one is undefined,
  // and the size is 0 when no map is wanted.
  const Rect region = Clamped(int64_t(pass.x1) - m.ox - reach.x, int64_t(pass.y1) - m.oy - reach.y,
                              int64_t(pass.x2) - m.ox + reach.x, int64_t(pass.y2) - m.oy + reach.y,
                              std::max<LONG>(m.width, 1), std::max<LONG>(m.height, 1));
  if (map_wanted && secondary) {
    if (CopyPlanes(secondary, region.x1, region.y1, region.x2, region.y2, copy))
      for (int c = 0; c < 3; ++c) m.plane[c] = Planed(copy->rows[c].data(), region);
  }
  // The composite below: over the map's region when it is the map, and
  // over the pass grown by `own`.
  Rect want{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  // The starting rectangle is inside out, so the first join replaces it outright; if none happens,
  // x1 > x2 still tells that nothing is wanted.
  auto join = [&want](const Rect &r) {
    want = {std::min(want.x1, r.x1), std::min(want.y1, r.y1), std::max(want.x2, r.x2),
            std::max(want.y2, r.y2)};
  };
  if (map_wanted && map_is_composite) join(region);
  if (own)
    join(Clamped(int64_t(pass.x1) - own->x, int64_t(pass.y1) - own->y, int64_t(pass.x2) + own->x,
                 int64_t(pass.y2) + own->y, w, h));
  if (want.x1 > want.x2) return true;
  if (!FetchPassRows(pass, pass.frame, want.x1, want.y1, want.x2, want.y2, FilterRows()))
    return false;
  pass.rows.x1 = want.x1, pass.rows.y1 = want.y1, pass.rows.x2 = want.x2, pass.rows.y2 = want.y2;
  // The map planes take `region`, not the joined rectangle, so map reads stay held to the map's
  // own part where the fetch was wider.
  if (map_wanted && map_is_composite) {
    UBYTE **const planes[3] = {pass.rows.rows_r, pass.rows.rows_g, pass.rows.rows_b};
    if (planes[0] && planes[1] && planes[2])
      for (int c = 0; c < 3; ++c) m.plane[c] = Planed(planes[c], region);
  }
  return true;
}

bool MapUsable(const MapPlanes &map, LONG x1, LONG x2, LONG y1) {
  if (!map.Valid()) return false;
  // Only the band's first row is tested; later rows past the map's end read its repeated last row.
  // With oy = 40 and a height of 100, a band starting at row 139 passes and one starting at 140
  // does not.
  const int64_t row = int64_t(y1) - map.oy;
  return row >= 0 && row < map.height && int64_t(x1) <= int64_t(map.ox) + map.width &&
         int64_t(x2) >= map.ox;
}

// ---- displace map ------------------------------------------------------------------------

Step DisplaceStep(const Displace &d) {
  const double a = double(d.angle + 90) * 0.017453292519943295;
  const LONG cx = LONG(std::floor(std::cos(a) * 1025.0)), cy = LONG(std::floor(std::sin(a) * 1025.0));
  // At angle 0 and strength 100, cy is 1025 and the y step 400, so a map value of 255 moves the
  // read by 99 rows.
  return {cx * d.strength / 256, cy * d.strength / 256};
}

// The checks all come before the first write, so Unhandled and Failed leave the output rows
// untouched.
BandResult DisplaceBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &source,
                        const MapPlanes &map, const Displace &d) {
  const Qv_BandView<UBYTE> v = Qv_ViewOfBand<UBYTE>(msg);
  if (msg.band->image->depth != 24 || !v.HasColour()) return BandResult::Unhandled;
  if (!MapUsable(map, v.x1, v.x2, v.y1)) return BandResult::Unhandled;
  const LONG w = LONG(v.image->width), h = LONG(v.image->height);
  const Step step = DisplaceStep(d);
  const LONG B = RangeOf(Qv_DisplaceMapModeSettings, Qv_SetDisplaceMapBrightMap).Hold(d.bright);
  const LONG left = std::max<LONG>(v.x1, map.ox);
  const LONG right = LONG(std::min<int64_t>(v.x2, int64_t(map.ox) + map.width - 1));
  PlaneRows<UBYTE> in[3];
  for (int c = 0; c < 3; ++c) {
    in[c] = PlaneOf<UBYTE>(source, c);
    if (!in[c].Valid()) return BandResult::Failed;
  }
  // How far each map value moves the read, worked out once a band. A place
  // is held to the image, and within it to the rows and columns fetched
  // (one range for all three planes, which come from one lock).
  LONG move_x[256], move_y[256];
  // The shift rounds toward minus infinity, so directions are not symmetric: for m = 1 a step of 3
  // moves by 0, a step of -3 by -1.
  for (LONG m = 0; m < 256; ++m) move_x[m] = (step.dx * m) >> 10, move_y[m] = (step.dy * m) >> 10;
  const LONG read_x1 = std::max<LONG>(in[0].x1, 0), read_x2 = std::min<LONG>(in[0].x2, w - 1);
  const LONG read_y1 = std::max<LONG>(in[0].y1, 0), read_y2 = std::min<LONG>(in[0].y2, h - 1);
  // mix(p, m) = ((p + m - 128) B + (255 - B) p + 1) 257 >> 16, held to a
  // byte: the part of m is the same for all three planes of a pixel.
  const auto shift_of = [B](LONG m) { return (m - 128) * B + 1; };
  const auto mix = [](LONG p, LONG shift) {
    return UBYTE(std::clamp<LONG>(((p * 255 + shift) * 257) >> 16, 0, 255));
  };
  // The columns outside the map keep the picture below.
  for (LONG y = v.y1; y <= v.y2; ++y)
    for (int c = 0; c < 3; ++c) {
      UBYTE *o = v.OutRow(c, y);
      const UBYTE *below = v.InRow(c, y);
      for (LONG x = v.x1; x <= std::min(v.x2, left - 1); ++x) o[x - v.x1] = below[x];
      for (LONG x = std::max(v.x1, right + 1); x <= v.x2; ++x) o[x - v.x1] = below[x];
    }
  // The columns whose every move stays inside the columns read need no
  // holding; there a pixel's three reads come from a row's table of where
  // each map value reads from.
  const LONG inner_x1 = std::max(left, read_x1 - std::min(move_x[0], move_x[255]));
  // The moves run in one direction as m grows, so entries 0 and 255 bound the rest. With moves of
  // 0..99 and columns 0..639 fetched, the inner stretch ends at 540.
  const LONG inner_x2 = std::min(right, read_x2 - std::max(move_x[0], move_x[255]));
  const UBYTE *reads[3][256];
  const PlaneRows<UBYTE> &mp = map.plane[1];
  for (LONG y = v.y1; y <= v.y2; ++y) {
    UBYTE *o[3];
    const UBYTE *map_row[3];
    // The output pointers are shifted back by x1 so that they take image columns, like the reads.
    for (int c = 0; c < 3; ++c) o[c] = v.OutRow(c, y) - v.x1, map_row[c] = map.plane[c].Row(y - map.oy);
    const auto held = [&](LONG x, int c, LONG m) {
      const LONG sx = std::clamp<LONG>(x + move_x[m], read_x1, read_x2);
      const LONG sy = std::clamp<LONG>(y + move_y[m], read_y1, read_y2);
      return mix(in[c].rows[sy][sx], shift_of(m));
    };
    const auto pixel = [&](LONG x) {
      const LONG mx = std::clamp<LONG>(x - map.ox, mp.x1, mp.x2);
      if (d.per_channel) {
        for (int c = 0; c < 3; ++c) o[c][x] = held(x, c, map_row[c][mx]);
      } else {
        // Plane 1, the green one, moves and mixes all three channels together; with per_channel
        // they can come from different places.
        const LONG m = map_row[1][mx];
        for (int c = 0; c < 3; ++c) o[c][x] = held(x, c, m);
      }
    };
    LONG x = left;
    for (; x <= right && x < inner_x1; ++x) pixel(x);
    // The table costs 768 pointers a row, so it is built only for a long stretch. The map columns
    // must also lie inside those fetched, because map_at is read without clamping.
    if (inner_x2 - inner_x1 >= 512 && !d.per_channel && mp.x1 <= inner_x1 - map.ox &&
        inner_x2 - map.ox <= mp.x2) {
      for (int c = 0; c < 3; ++c)
        for (LONG m = 0; m < 256; ++m)
          reads[c][m] = in[c].rows[std::clamp<LONG>(y + move_y[m], read_y1, read_y2)] + move_x[m];
      const UBYTE *map_at = map_row[1] - map.ox;
      for (; x <= inner_x2; ++x) {
        const LONG m = map_at[x];
        const LONG shift = shift_of(m);
        for (int c = 0; c < 3; ++c) o[c][x] = mix(reads[c][m][x], shift);
      }
    }
    // Continues from wherever x stopped, so it also covers the inner stretch when the table was
    // not used.
    for (; x <= right; ++x) pixel(x);
  }
  return BandResult::Done;
}

// ---- reliefs from a map --------------------------------------------------------------------

constexpr WholeRange kReliefRadius = RangeOf(Qv_ReliefMapModeSettings, Qv_SetBumpMapRadius);

// Must use the same light step and held radius as ReliefSteps; a shorter reach would make Shade
// read repeated edge heights in place of real ones.
Reach ReliefMapReach(const ReliefMap &r) {
  return StepReach(LightStep(r.angle, StepRounding::Ceiling), kReliefRadius.Hold(r.radius));
}

namespace {

// The relief sum at (x, y) of a height read h(x, y): sum over k of
// h(x - ox_k, y - oy_k) - h(x + ox_k, y + oy_k), with its scale
// trunc(depth x 256 / 100) as 16-bit values.
struct ReliefSteps {
  LONG ox[kReliefRadius.max], oy[kReliefRadius.max];
  LONG radius, scale;
  explicit ReliefSteps(const ReliefMap &r) {
    const Step light = LightStep(r.angle, StepRounding::Ceiling);
    radius = kReliefRadius.Hold(r.radius);
    // A depth of 100 gives 256, which is a factor of 1 after the shift in Shade; a negative depth
    // swaps the lit and shaded sides.
    scale = LONG(WORD(RangeOf(Qv_ReliefMapModeSettings, Qv_SetBumpMapDepth).Hold(r.depth) * 256 / 100));
    for (LONG k = 1; k <= radius; ++k)
      ox[k - 1] = StepOffset(k, light.dx), oy[k - 1] = StepOffset(k, light.dy);
  }
  template <class Height>
  LONG Shade(Height height, LONG x, LONG y) const {
    LONG s = 0;
    for (LONG k = 0; k < radius; ++k)
      s += LONG(height(x - ox[k], y - oy[k])) - LONG(height(x + ox[k], y + oy[k]));
    // With a radius of 128 the sum is at most 128 x 255 = 32640, so it still fits the 16-bit
    // narrowing; a larger radius could wrap it.
    return (LONG(WORD(s)) * scale) >> 8;
  }
};

UBYTE Byte(LONG v) { return UBYTE(std::clamp<LONG>(v, 0, 255)); }

}  // namespace

BandResult MapReliefBand(const Qv_ModeBandMsg &msg, const MapPlanes &map, MapRelief kind,
                         const ReliefMap &r) {
  const Qv_BandView<UBYTE> v = Qv_ViewOfBand<UBYTE>(msg);
  if (msg.band->image->depth != 24 || !v.HasColour()) return BandResult::Unhandled;
  if (!MapUsable(map, v.x1, v.x2, v.y1)) return BandResult::Unhandled;
  const ReliefSteps steps(r);
  UBYTE colour[3];
  PaintColour(v.layer, colour);
  const bool bump = kind == MapRelief::Bump;
  const int64_t left = map.ox, right = int64_t(map.ox) + map.width - 1;
  for (int c = 0; c < 3; ++c) {
    // Paint texture starts from the layer's colour whatever use_colour says; that switch matters
    // for bump alone.
    const LONG base = bump && !r.use_colour ? 0 : colour[c];
    // The height comes from the map channel matching the plane being written, so a coloured map
    // lights the three channels differently.
    auto height = [&map, c](LONG mx, LONG my) { return map.At(c, mx, my); };
    for (LONG y = v.y1; y <= v.y2; ++y) {
      UBYTE *o = v.OutRow(c, y);
      const UBYTE *below = v.InRow(c, y);
      for (LONG x = v.x1; x <= v.x2; ++x) {
        if (x < left || x > right) {
          o[x - v.x1] = bump ? below[x] : colour[c];
          continue;
        }
        const LONG shade = steps.Shade(height, x - map.ox, y - map.oy);
        o[x - v.x1] = Byte(shade + base + (bump ? below[x] : 0));
      }
    }
  }
  return BandResult::Done;
}

BandResult ThickPaintBand(const Qv_ModeBandMsg &msg, const LayerPlane<UBYTE> &heights,
                          const MapPlanes *texture, const ReliefMap &r) {
  const Qv_BandView<UBYTE> v = Qv_ViewOfBand<UBYTE>(msg);
  if (msg.band->image->depth != 24 || !v.HasColour() || !heights.Valid() || !v.layer)
    return BandResult::Unhandled;
  const ReliefSteps steps(r);
  UBYTE colour[3];
  PaintColour(v.layer, colour);
  // Heights beyond the layer's plane, or beyond what was ever painted on a
  // row of it (its dirty span), are 0: those places hold no paint.
  const Qv_Image *layer = v.layer;
  const LONG lx = layer->pos.x, ly = layer->pos.y, lw = LONG(layer->width);
  auto height = [&heights, layer, lx, ly](LONG x, LONG y) -> LONG {
    const UBYTE *row = heights.Row(y);
    if (!row) return 0;
    if (layer->span_first && layer->span_last) {
      // The spans count in the layer's own rows and columns: with lx = 30 and a span of 5..20,
      // image columns 35..50 hold paint. The null test on the row has to come first, since r is
      // not checked before it indexes the spans.
      const LONG r = y - ly, c = x - lx;
      if (c < layer->span_first[r] || c > layer->span_last[r]) return 0;
    }
    return heights.At(row, x);
  };
  const bool textured = texture && texture->Valid();
  for (LONG y = v.y1; y <= v.y2; ++y) {
    const int64_t ty = int64_t(y) - (textured ? texture->oy : 0);
    if (textured && (ty < 0 || ty >= texture->height)) {
      for (int c = 0; c < 3; ++c)
        std::memcpy(v.OutRow(c, y), v.InRow(c, y) + v.x1, size_t(v.Count()));
      continue;
    }
    for (LONG x = v.x1; x <= v.x2; ++x) {
      const bool on_layer = x - lx >= 0 && x - lx < lw;
      const LONG shade = on_layer ? steps.Shade(height, x, y) : 0;
      const int64_t tx = textured ? int64_t(x) - texture->ox : -1;
      const bool on_texture = textured && tx >= 0 && tx < texture->width;
      for (int c = 0; c < 3; ++c) {
        const UBYTE below = v.InRow(c, y)[x];
        LONG base = colour[c];
        // On the layer but beside the texture, the relief is laid over the picture below and not
        // over the colour.
        if (textured) base = on_texture ? texture->At(c, LONG(tx), LONG(ty)) : below;
        v.OutRow(c, y)[x - v.x1] = on_layer ? Byte(shade + base) : below;
      }
    }
  }
  return BandResult::Done;
}

}  // namespace qv::modes
