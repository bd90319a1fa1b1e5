// Colour reduction to 256 colours (qvio/quickquant.h).
#include "qvio/quickquant.h"

#include <algorithm>
#include <new>

namespace qvio {

namespace {

ULONG Pack(const UBYTE *p) { return ULONG(p[0]) << 16 | ULONG(p[1]) << 8 | p[2]; }

// The distinct colours in ascending order and each pixel's position among
// them; false when there are more than 256.
bool ExactPalette(const UBYTE *rgb, size_t pixels, Reduced *out) {
  std::vector<ULONG> &list = out->palette;
  list.clear();
  for (size_t i = 0; i < pixels; ++i) {
    const ULONG c = Pack(rgb + 3 * i);
    auto at = std::lower_bound(list.begin(), list.end(), c);
    if (at != list.end() && *at == c) continue;
    if (list.size() == 256) return false;
    list.insert(at, c);
  }
  out->indices.resize(pixels);
  for (size_t i = 0; i < pixels; ++i)
    out->indices[i] = UBYTE(std::lower_bound(list.begin(), list.end(), Pack(rgb + 3 * i)) - list.begin());
  return true;
}

// Entry i of the fixed palette: three bits of red, three of green, two of blue.
void FixedEntry(int i, int rgb[3]) {
  rgb[0] = ((i & 0xE0) * 255 + 112) / 224;
  rgb[1] = ((i & 0x1C) * 2040 + 112) / 224;
  rgb[2] = ((i & 3) * 16320 + 96) / 192;
}

void Diffused(const UBYTE *rgb, ULONG width, ULONG height, Reduced *out) {
  out->palette.resize(256);
  int fixed[256][3];
  for (int i = 0; i < 256; ++i) {
    FixedEntry(i, fixed[i]);
    out->palette[i] = ULONG(fixed[i][0]) << 16 | ULONG(fixed[i][1]) << 8 | ULONG(fixed[i][2]);
  }
  out->indices.resize(size_t(width) * height);
  // This row and the next, with the errors added so far.
  std::vector<int> current(size_t(width) * 3), next(size_t(width) * 3);
  for (size_t i = 0; i < current.size(); ++i) current[i] = rgb[i];
  for (ULONG y = 0; y < height; ++y) {
    const bool more = y + 1 < height;
    if (more)
      for (size_t i = 0; i < next.size(); ++i) next[i] = rgb[(size_t(y) + 1) * width * 3 + i];
    for (ULONG x = 0; x < width; ++x) {
      int *p = &current[size_t(x) * 3];
      for (int c = 0; c < 3; ++c) p[c] = std::clamp(p[c], 0, 255);
      const int index = (p[0] & 0xE0) | ((p[1] & 0xE0) >> 3) | (p[2] >> 6);
      out->indices[size_t(y) * width + x] = UBYTE(index);
      for (int c = 0; c < 3; ++c) {
        const int error = p[c] - fixed[index][c];
        if (x + 1 < width) current[size_t(x + 1) * 3 + c] += error * 7 / 16;
        if (!more) continue;
        next[size_t(x) * 3 + c] += error * 5 / 16;
        if (x > 0) next[size_t(x - 1) * 3 + c] += error * 3 / 16;
        if (x + 1 < width) next[size_t(x + 1) * 3 + c] += error / 16;
      }
    }
    current.swap(next);
  }
}

}  // namespace

bool ReduceColours(const UBYTE *rgb, ULONG width, ULONG height, Reduced *out) {
  try {
    if (!ExactPalette(rgb, size_t(width) * height, out)) Diffused(rgb, width, height, out);
    return true;
  } catch (const std::bad_alloc &) {
    return false;
  }
}

}  // namespace qvio
