// The band algorithms of the warp family: flips, swirl, twirl, spherize
// and the polar mosaic. Each output pixel is a pixel of the composite
// below taken from another place (or, for the mosaic, the mean of a cell
// of places), so the bands read the rows of the whole picture, fetched once
// per pass (`rows`: absolute rows and columns inside the image; reads beyond
// it repeat the edge). Every depth, 8-bit and float, grey and colour: the
// pixels are only moved, so one template serves all four.
#pragma once

#include <cstdint>
#include <vector>

#include "Vls/lib/compose/modeband.h"
#include "Vls/lib/record/imagelock.h"
#include "host/exec/types.h"
#include "modes/filterkit.h"

namespace qv::modes {

// ---- flips ----
// Mirror left to right: out(x, y) = in(w - 1 - x, y); top to bottom:
// out(x, y) = in(x, h - 1 - y).
BandResult FlipBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, bool vertical);
// The rectangle a flip of the pass reads: the pass mirrored.
void FlipSource(const Qv_ModePass &pass, bool vertical, LONG *x1, LONG *y1, LONG *x2, LONG *y2);

// ---- swirl ----
struct SwirlTurns;
struct Swirl {
  LONG twist;   // -255..255
  LONG cx, cy;  // centre
  const SwirlTurns *turns = nullptr;  // the pass's table of turns, if any
};
// Every pixel turned about the centre by an angle that falls linearly from
// 90 + 6 x twist degrees at the centre to 90 degrees at the distance R of
// the bottom-right pixel (in hundredths of a degree, sines in 1/1024);
// sources outside the picture are black. R = 0 leaves the picture.
BandResult SwirlBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Swirl &s);

// The sines and cosines of the whole hundredths of a degree one swirl of a
// w x h picture turns its pixels by, angle `first` onwards: made once per
// picture and swirl, they spare every pixel its sine and cosine. A pixel
// whose angle lies outside them works its own out. Empty when the span of
// angles is too long to tabulate.
struct SwirlTurns {
  struct Turn {
    int32_t sn, cs;
  };
  LONG twist = 0, cx = 0, cy = 0, w = 0, h = 0;  // what they were made for
  LONG first = 0;
  std::vector<Turn> turns;
};
// Makes `turns` for the swirl of a w x h picture, unless they were made for
// it already.
void MakeSwirlTurns(const Swirl &s, LONG w, LONG h, SwirlTurns *turns);

// ---- twirl ----
struct Twirl {
  LONG radius;  // -512..512; negative turns the other way
  LONG fx, fy;  // focus
  LONG angle;   // degrees at the focus
  LONG quality; // 0: sine table, whole pixels; 1: floating point, bilinear
};
// The quarter wave T[k] = floor(256 sin(2 pi k / 1024)), k = 0..256, and a
// sine of a 1024-step circle made of it (the index taken AND 1023).
const UWORD *TwirlSineTable();
LONG TwirlSine(LONG k);
BandResult TwirlBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Twirl &t);

// ---- spherize ----
struct Spherize {
  LONG amount;            // 1..200, percent of the larger side
  LONG cx, cy;            // centre
  LONG aspect;            // -99..99
  bool horizontal, vertical;
};
// The source offsets (A, B) of pixel (x, y) from the centre: the pixel
// reads column cx + A (held to the picture) and row cy - B.
struct SphereOffsets {
  LONG radius;            // R in pixels
  double d;               // 2R / pi
  double kx, ky;          // axis factors of the ellipse
};
SphereOffsets SphereOf(const Spherize &s, LONG larger_side);
void SphereOffset(const Spherize &s, const SphereOffsets &o, LONG x, LONG y, LONG *a, LONG *b);
// Failed (the input passes through) when a line of offsets cannot be had.
BandResult SpherizeBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Spherize &s);

// ---- polar mosaic ----
struct PolarGrid {
  LONG ring_width;  // 1..255
  LONG sectors;     // 1..360
  LONG cx, cy;
  LONG rings;       // rings the w x h picture needs
  uint64_t Cells() const { return uint64_t(rings) * uint64_t(sectors); }
};
PolarGrid PolarGridOf(LONG ring_width, LONG sectors, LONG cx, LONG cy, LONG w, LONG h);
// The cell of a pixel: ring x sectors + sector, theta counterclockwise
// from the positive x direction (y grows upward about the centre).
uint64_t PolarCell(const PolarGrid &g, LONG x, LONG y);

// Where the rings a picture reaches begin, as squared distances from the
// centre: ring first + i takes in the squared distances from starts[i] on
// (a pixel's ring rises with its squared distance, so it changes only
// there); the last start is one no distance reaches.
struct PolarRingStarts {
  LONG first = 0;
  std::vector<int64_t> starts;
};

// The mean of every cell of one picture, made from 64-bit sums (a cell of
// 16.8 million white pixels overflows 32 bits). Rebuilt from the whole
// picture once per picture (the pass that reads it); bands only look up.
struct PolarMeans {
  PolarGrid grid{};
  int planes = 0;         // 1 grey, 3 colour
  bool is_float = false;
  PolarRingStarts ring_starts;
  // Each row's runs of one sector (from column x on), found as the first
  // pass sums the row, kept while the sectors, the centre and the
  // picture's size stay: rows x run_room, run_counts[y] of row y's in use
  // (-1: not found, the row's sectors worked out pixel by pixel).
  struct SectorRun {
    LONG x, sector;
  };
  LONG runs_sectors = 0, runs_cx = 0, runs_cy = 0, runs_w = 0, runs_h = 0;
  size_t run_room = 0;
  std::vector<SectorRun> sector_runs;
  std::vector<LONG> run_counts;
  std::vector<UBYTE> bytes;   // cells x planes, plane-major
  std::vector<float> floats;
  std::vector<uint64_t> counts;
  // The sums of each part of the picture summed on its own worker, kept
  // for the next pass while they are not large: parts x cells counts, and
  // parts x planes x cells sums.
  std::vector<uint64_t> part_counts, part_whole;
  std::vector<double> part_float;
};
// Sums the picture of `rows` (the whole w x h image) into cell means;
// false when the image's depth is not handled or memory cannot be had.
bool BuildPolarMeans(const Qv_ImageLock &rows, ULONG depth, LONG w, LONG h, const PolarGrid &g,
                     PolarMeans *means);
BandResult PolarMosaicBand(const Qv_ModeBandMsg &msg, const PolarMeans &means);

}  // namespace qv::modes
