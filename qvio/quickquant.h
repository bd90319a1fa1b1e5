// Reduces an RGB picture to at most 256 palette colours: exactly when it has
// that few, otherwise with the fixed 3-3-2 palette and error diffusion
// (Floyd-Steinberg weights 7, 5, 3 and 1 sixteenths).
#pragma once

#include <vector>

#include "host/exec/types.h"

namespace qvio {

struct Reduced {
  std::vector<UBYTE> indices;  // one a pixel, row after row
  std::vector<ULONG> palette;  // 0xRRGGBB
};

// rgb holds width x height pixels of R, G, B bytes. False without memory.
bool ReduceColours(const UBYTE *rgb, ULONG width, ULONG height, Reduced *out);

}  // namespace qvio
