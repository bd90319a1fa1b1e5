/*
 * Crops, counts, saves and compares pictures whose pixels lie row by row in one vector. Saving
 * turns the pixels into a binary PPM in memory, which goes either straight to a file or through
 * ImageMagick to become a PNG. Comparing yields a GoogleTest result whose message can be read
 * without opening either picture. Pixel reads go through unchecked accessors, so each loop settles
 * its bounds first.
 */
#include "picture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "command.h"

namespace scenario {
namespace {

bool EndsWith(const std::string &text, const std::string &end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Three bytes a pixel, red first: 0xC82828 becomes C8 28 28. Alpha is not written, so a saved
// picture keeps its colours only.
std::string Ppm(const Picture &picture) {
  std::string bytes = "P6\n" + std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n255\n";
  bytes.reserve(bytes.size() + picture.rgb.size() * 3);
  for (uint32_t pixel : picture.rgb) {
    bytes.push_back(char(pixel >> 16 & 0xFF));
    bytes.push_back(char(pixel >> 8 & 0xFF));
    bytes.push_back(char(pixel & 0xFF));
  }
  return bytes;
}

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%06X", value);
  return text;
}

}  // namespace

Picture Picture::Crop(const Box &box) const {
  Picture part;
  const int x0 = std::max(box.x, 0), y0 = std::max(box.y, 0);
  const int x1 = std::min(box.Right(), width), y1 = std::min(box.Bottom(), height);
  // A box that misses the picture gives an empty 0 x 0 picture, not a negative size.
  if (x1 <= x0 || y1 <= y0) return part;
  part.width = x1 - x0;
  part.height = y1 - y0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      part.rgb.push_back(At(x, y));
      // The alpha stays empty when the source has none, so a cropped opaque picture still compares
      // equal to another opaque one.
      if (!alpha.empty()) part.alpha.push_back(AlphaAt(x, y));
    }
  }
  return part;
}

int Picture::Count(uint32_t colour) const { return int(std::count(rgb.begin(), rgb.end(), colour)); }

bool Picture::Save(const std::string &path) const {
  if (Empty()) return false;
  if (EndsWith(path, ".png")) return RunCommand({ImageMagick(), "ppm:-", "png:" + path}, Ppm(*this)).has_value();
  std::ofstream file(path, std::ios::binary);
  file << Ppm(*this);
  // Flushing first brings out a write error that buffering would hide, and a file that could not
  // be opened also ends as false here.
  return bool(file.flush());
}

::testing::AssertionResult SamePixels(const Picture &got, const Picture &expected, int tolerance) {
  // Sizes must agree before the loops, which index both pictures with the same x and y.
  if (got.width != expected.width || got.height != expected.height) {
    return ::testing::AssertionFailure() << "the size is " << got.width << "x" << got.height << ", expected "
                                         << expected.width << "x" << expected.height;
  }
  std::ostringstream listed;
  int wrong = 0;
  for (int y = 0; y < got.height; ++y) {
    for (int x = 0; x < got.width; ++x) {
      const uint32_t a = got.At(x, y), b = expected.At(x, y);
      bool same = got.AlphaAt(x, y) == expected.AlphaAt(x, y);
      // The tolerance is for the colour channels; alpha has to match exactly. With a tolerance of
      // 2, 0x28 against 0x2A passes and 0x28 against 0x2B does not.
      for (int shift : {0, 8, 16}) same = same && std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) <= tolerance;
      if (same) continue;
      // Each differing pixel is counted, but the first eight alone are listed, which keeps the
      // message short.
      if (++wrong <= 8) listed << "\n  pixel " << x << "," << y << " is " << Hex(a) << ", expected " << Hex(b);
    }
  }
  if (wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << wrong << " pixels differ" << listed.str();
}

}  // namespace scenario
