// RGBE pictures, shared by RadianceQVIO and NEFQVIO: the text header, the
// plain and run-length scanlines and the conversion to and from floats.
//
// A pixel is four bytes: red, green and blue mantissas sharing the exponent
// E; with E not 0 each value is mantissa x 2^(E - 136), with E = 0 the pixel
// is black. The header is text lines up to an empty line, among them the
// magic ("#?RADIANCE", "#?NEF") and "FORMAT=32-bit_rle_rgbe"; the size line
// follows, "-Y <rows> +X <columns>" for the usual top-down picture. Its two
// axes say which way the picture is stored: the first is the one that steps
// from scanline to scanline, the second the one along a scanline; "-Y" steps
// down, "+Y" up, "+X" right and "-X" left. The picture is loaded upright
// whichever way it was stored.
//
// A run-length scanline starts with 2, 2 and the width as a big-endian
// word (below 32768), then holds four blocks (red, green and blue mantissas,
// exponents) of packets: a count n above 128 repeats the next byte n - 128
// times, n from 1 to 128 is followed by n literal bytes, 0 is damage.
#pragma once

#include <cstdint>

#include "host/exec/types.h"
#include "qvio/qvio.h"

namespace qvio::rgbe {

struct Layout {
  ULONG width = 0, height = 0;  // of the upright picture
  bool columns = false;         // scanlines run along Y (the first axis is X)
  bool reverseSlow = false;     // scanlines go up (or left for columns)
  bool reverseFast = false;     // pixels of a scanline go left (or up)
  uint64_t dataOffset = 0;      // where the first scanline starts
  ULONG scanlines() const { return columns ? width : height; }
  ULONG scanlineLength() const { return columns ? height : width; }
};

// Reads the header in the peek; false when the magic, the format line or a
// size line cannot be found there (the high-dynamic-range switch of the
// image base off counts as not found).
bool ParseHeader(const QVIO_Header *header, const char *magic, Layout *layout);

// Identify for a class: the buffer's size, depth 96 and float RGB type.
ULONG Identify(QVIO_Header *header, const char *magic, Layout *layout);

// Loads the scanlines into the float RGB buffer. With runLengthOnly (the
// NEF files) every scanline must carry the run-length start, else plain
// scanlines are read when the first does not.
ULONG Load(QVIO_Header *header, const Layout &layout, bool runLengthOnly);

// Writes the header and plain scanlines of a float RGB buffer.
ULONG Save(QVIO_Header *header);

// One pixel from floats, the largest component setting the exponent.
void FromFloats(float r, float g, float b, UBYTE out[4]);

}  // namespace qvio::rgbe
