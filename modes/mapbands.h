// The band algorithms of the modes that read a map: displace map (each
// pixel moved along a direction by the map's value) and the reliefs lit
// from a map (bump map, paint texture, thick paint), which take the heights
// from another plane than the one they colour. 8-bit colour pictures; the
// callers pass other depths through.
//
// A map is the layer's secondary image (8-bit colour), placed with its
// pixel (0, 0) at image column Lx + Sx, row Ly + Sy (the layer's offset
// plus its own), or, for a layer without one, the composite below the
// layer itself. A pass copies the rows of the secondary image it reads
// under that image's shared lock, so the bands never see it half painted.
#pragma once

#include <vector>

#include "Vls/lib/compose/modeband.h"
#include "Vls/lib/record/imagelock.h"
#include "host/exec/types.h"
#include "modes/filterkit.h"
#include "modes/modekit.h"

namespace qv::modes {

// An 8-bit colour map as the bands read it: reads are held to the map
// (its edge rows and columns repeat), and the planes hold every place such
// a read of the pass reaches.
struct MapPlanes {
  PlaneRows<UBYTE> plane[3];
  LONG width = 0, height = 0;  // the map's size
  LONG ox = 0, oy = 0;         // image position of its pixel (0, 0)
  bool Valid() const { return width > 0 && height > 0 && plane[0].Valid(); }
  UBYTE At(int c, LONG mx, LONG my) const { return plane[c].At(mx, my); }
};

// A copy of the rows of an image's planes that a pass reads, kept by the
// mode object from pass to pass.
struct MapCopy {
  std::vector<UBYTE> data[3];
  std::vector<UBYTE *> rows[3];
  MapPlanes map;
};
// The map of a pass: the layer's secondary image (8-bit colour only; any
// other depth leaves the map invalid) copied over the map rows and columns
// that the pass rectangle, grown by `reach`, covers; or, without one and
// with `composite` true, the composite below over that area. With `own`
// set the composite below over the pass grown by *own is read as well (the
// source pixels of displace). The composite goes into pass.rows. False only
// when the composite cannot be had.
bool PrepareMap(Qv_ModePass &pass, const Reach &reach, bool composite, const Reach *own,
                MapCopy *copy);
// Reads an 8-bit colour image's own planes over the rectangle (inclusive,
// its coordinates, inside it) into the copy, under its shared lock.
bool CopyPlanes(Qv_Image *image, LONG x1, LONG y1, LONG x2, LONG y2, MapCopy *copy);

// Whether a band x1..x2 whose first row is y1 can use the map: its first
// row lies in the map's rows and its columns reach the map's.
bool MapUsable(const MapPlanes &map, LONG x1, LONG x2, LONG y1);

// ---- displace map ----
struct Displace {
  LONG angle;     // degrees
  LONG strength;  // S, 0..255 pixels
  LONG bright;    // B, 0..255
  bool per_channel;
};
// The displacement per map unit: trunc(floor(1025 cos a) x S / 256) and
// the same with sin, a = angle + 90 degrees.
Step DisplaceStep(const Displace &d);
// out = p moved by ((dxm m) >> 10, (dym m) >> 10), mixed with p + m - 128
// by B; `source` is the composite below over the band grown by S + 1.
// Outside the map's columns the input stays. Unhandled for a depth other
// than 8-bit colour or a map the band cannot use.
BandResult DisplaceBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &source,
                        const MapPlanes &map, const Displace &d);

// ---- reliefs from a map ----
enum class MapRelief { Bump, PaintTexture };
struct ReliefMap {
  LONG depth;   // percent, -200..200
  LONG radius;  // 1..128
  LONG angle;   // degrees
  bool use_colour;
};
Reach ReliefMapReach(const ReliefMap &r);
// Bump: in + colour (with use_colour) + the relief of the map's own
// channel; paint texture: the layer's colour + the relief. Unhandled as
// displace.
BandResult MapReliefBand(const Qv_ModeBandMsg &msg, const MapPlanes &map, MapRelief kind,
                         const ReliefMap &r);
// Thick paint: the relief of the layer's own paint plane (read at the
// layer's offset; heights beyond the plane are 0) over the layer's colour,
// or over the texture where it lies.
BandResult ThickPaintBand(const Qv_ModeBandMsg &msg, const LayerPlane<UBYTE> &heights,
                          const MapPlanes *texture, const ReliefMap &r);

}  // namespace qv::modes
