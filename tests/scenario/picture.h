// Pixels read from the screen or from a file: 0x00RRGGBB row by row, with
// the file's alpha beside them when it has one.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "geometry.h"

namespace scenario {

struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;
  std::vector<uint8_t> alpha;  // empty when every pixel is opaque (the screen, a file without alpha)

  bool Empty() const { return rgb.empty(); }
  uint32_t At(int x, int y) const { return rgb[size_t(y) * size_t(width) + size_t(x)]; }
  uint8_t AlphaAt(int x, int y) const { return alpha.empty() ? 255 : alpha[size_t(y) * size_t(width) + size_t(x)]; }
  // The part inside `box` (picture coordinates), clipped to the picture.
  Picture Crop(const Box &box) const;
  int Count(uint32_t colour) const;
  // Writes a binary PPM, or a PNG (through ImageMagick) when the path ends
  // in ".png".
  bool Save(const std::string &path) const;
  bool operator==(const Picture &) const = default;
};

// Whether the two pictures have one size and every channel of every pixel
// within `tolerance`; the message lists the first pixels that differ.
::testing::AssertionResult SamePixels(const Picture &got, const Picture &expected, int tolerance = 0);

}  // namespace scenario
