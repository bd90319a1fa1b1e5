// The band algorithms of the relief family: edge detect (a 2 x 2 cross
// difference), emboss and bas relief (a relief lit from an angle around a
// grey or colour base, or added to the picture itself) and glowing edges
// (the sum of absolute differences in a square window, scaled). Each reads
// the wider rows `source` (absolute rows and columns, inside the image;
// reads beyond the image repeat the edge) and writes the band's output
// rows; Unhandled or Failed, with nothing written, for a depth it does not
// handle or rows it lacks.
#pragma once

#include "Vls/lib/compose/modeband.h"
#include "Vls/lib/record/imagelock.h"
#include "host/exec/types.h"
#include "modes/filterkit.h"

namespace qv::modes {

// ---- edge detect: 8-bit grey and colour ----
struct EdgeDetect {
  LONG strength;  // 0..255
  bool invert;
};
constexpr Reach kEdgeDetectReach{1, 1};
// v = strength x (P(x, y) - P(x + 1, y) - P(x, y + 1) + P(x + 1, y + 1))
// held to 0..255 (255 minus that inverted); the last image column is 0
// (255 inverted).
BandResult EdgeDetectBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &source, const EdgeDetect &p);

// ---- emboss and bas relief: every depth ----
struct Relief {
  LONG radius;  // 1..128
  Step light;   // the light step: rounded up for emboss, down for bas relief
  LONG amount;  // percent; the relief is scaled by trunc(amount x 256 / 100) / 256
  bool on_picture;  // bas relief: the relief is added to the pixel itself
  // Emboss's base per channel (grey: the green one), 8-bit and float.
  UBYTE base8[3];
  float base_float[3];
};
Reach ReliefReach(const Relief &p);
// S = sum over k = 1..radius of P(x - ox_k, y - oy_k) - P(x + ox_k, y + oy_k);
// 8-bit: base + ((S x A') >> 8) held to 0..255; float: base + S x A' / 256.
BandResult ReliefBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &source, const Relief &p);

// ---- glowing edges: every depth ----
struct GlowEdges {
  LONG width;       // W, 1..7
  LONG brightness;  // B, 40..500
};
Reach GlowEdgesReach(const GlowEdges &p);
// S = c(x, y) + sum over the (2W + 1)^2 window of |c(x + dx, y + dy) - c(x, y)|,
// out = S x 255 / ((2W + 1) B); 8-bit values truncate and stop at 255.
BandResult GlowEdgesBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &source, const GlowEdges &p);

}  // namespace qv::modes
