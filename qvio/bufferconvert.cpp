// QVIO_ConvertBufferFormat: a new planar RGB buffer (type 1) from a
// bitplane, grey, palette or four-plane buffer. The source is left alone.
#include <algorithm>
#include <cstring>

#include "host/exec/workers.h"
#include "host/graphics/rastport.h"
#include "qvio/qvio.h"
#include "qvio/qvio_internal.h"

namespace {

// Gives every route below its destination: same size and palette as the source, pixels still to be
// filled. Returns null when the buffer can't be made, so callers test the result before touching
// its planes.
QVIO_ImageBuffer *NewPlanar(const QVIO_ImageBuffer *from, ULONG depth) {
  QVIO_ImageBuffer *to = qvio::NewBuffer(from->width, from->height, depth, 0, QVIO_BUF_RGB8PLANAR);
  if (to) std::memcpy(to->palette, from->palette, sizeof to->palette);
  return to;
}

constexpr ULONG kBandRows = 64;

// fn(y, red, green, blue) for every row of the new buffer, in bands on the
// worker pool (each row is made from its own source row alone).
template <class Fn>
void EachRow(const QVIO_ImageBuffer *to, Fn fn) {
  // Band b covers rows b * 64 up to the next multiple of 64 or the height. A height of 150 gives
  // (150 + 63) / 64 = 3 bands: rows 0-63, 64-127 and 128-149.
  auto band = [&](ULONG b, ULONG) {
    for (ULONG y = b * kBandRows; y < std::min(to->height, (b + 1) * kBandRows); ++y) {
      const uint64_t at = uint64_t(y) * to->bytes_per_row;
      fn(y, to->red + at, to->green + at, to->blue + at);
    }
  };
  Qv_RunBandsWith((to->height + kBandRows - 1) / kBandRows, band);
}

QVIO_ImageBuffer *FromGrey(const QVIO_ImageBuffer *from) {
  QVIO_ImageBuffer *to = NewPlanar(from, 8);
  if (!to) return nullptr;
  EachRow(to, [&](ULONG y, UBYTE *r, UBYTE *g, UBYTE *b) {
    // Source and destination offsets use their own bytes_per_row, since the two strides may
    // differ; just width bytes a row are copied.
    const UBYTE *grey = from->grey + uint64_t(y) * from->bytes_per_row;
    std::memcpy(r, grey, from->width);
    std::memcpy(g, grey, from->width);
    std::memcpy(b, grey, from->width);
  });
  return to;
}

QVIO_ImageBuffer *FromClut(const QVIO_ImageBuffer *from) {
  QVIO_ImageBuffer *to = NewPlanar(from, 24);
  if (!to) return nullptr;
  EachRow(to, [&](ULONG y, UBYTE *r, UBYTE *g, UBYTE *b) {
    const UBYTE *index = from->clut + uint64_t(y) * from->bytes_per_row;
    for (ULONG x = 0; x < from->width; ++x) {
      // A palette entry keeps red in its low byte: 0x00332211 gives red 0x11, green 0x22 and blue
      // 0x33.
      const ULONG c = from->palette[index[x]];
      r[x] = UBYTE(c), g[x] = UBYTE(c >> 8), b[x] = UBYTE(c >> 16);
    }
  });
  return to;
}

QVIO_ImageBuffer *FromFourPlanes(const QVIO_ImageBuffer *from) {
  QVIO_ImageBuffer *to = NewPlanar(from, 24);
  if (!to) return nullptr;
  EachRow(to, [&](ULONG y, UBYTE *r, UBYTE *g, UBYTE *b) {
    const uint64_t at = uint64_t(y) * from->bytes_per_row;
    std::memcpy(r, from->red4 + at, from->width);
    std::memcpy(g, from->green4 + at, from->width);
    std::memcpy(b, from->blue4 + at, from->width);
  });
  return to;
}

QVIO_ImageBuffer *FromBitplanes(const QVIO_ImageBuffer *from, ULONG target) {
  if (from->depth <= 8) {
    // Up to 8 planes form a palette index, so they go through a temporary CLUT8 buffer and then
    // FromClut.
    QVIO_ImageBuffer *indices = qvio::NewBuffer(from->width, from->height, from->depth, 0, QVIO_BUF_CLUT8);
    if (!indices) return nullptr;
    planar_to_chunky(from->planes[0], indices->clut, from->bytes_per_row, from->height, from->depth,
                     from->bytes_per_row, indices->bytes_per_row);
    // This must come before the conversion, because FromClut looks colours up in the palette of
    // the buffer it is given.
    std::memcpy(indices->palette, from->palette, sizeof indices->palette);
    QVIO_ImageBuffer *to = QVIO_ConvertBufferFormat(indices, target);
    // The temporary is freed whether or not the conversion worked; the result has its own planes
    // and palette copy.
    QVIO_FreeBuffer(indices);
    return to;
  }
  if (from->depth < 24) return nullptr;  // the three 8-plane groups need 24 planes
  QVIO_ImageBuffer *to = NewPlanar(from, from->depth);
  if (!to) return nullptr;
  UBYTE *channels[3] = {to->red, to->green, to->blue};
  // Planes 0-7 make red, 8-15 green and 16-23 blue. Planes from 24 up are not read.
  for (int c = 0; c < 3; ++c)
    planar_to_chunky(from->planes[8 * c], channels[c], from->bytes_per_row, from->height, 8,
                     from->bytes_per_row, to->bytes_per_row);
  return to;
}

}  // namespace

extern "C" QVIO_ImageBuffer *QVIO_ConvertBufferFormat(QVIO_ImageBuffer *from, ULONG target) {
  if (!from || target != QVIO_BUF_RGB8PLANAR) return nullptr;
  switch (from->type) {
    case QVIO_BUF_BITPLANES: return from->planes[0] ? FromBitplanes(from, target) : nullptr;
    case QVIO_BUF_GREY8: return from->grey ? FromGrey(from) : nullptr;
    case QVIO_BUF_CLUT8: return from->clut ? FromClut(from) : nullptr;
    case QVIO_BUF_RGBA8PLANAR: return from->red4 ? FromFourPlanes(from) : nullptr;
    // A source that is already planar RGB also ends here and yields null, not a copy.
    default: return nullptr;
  }
}
