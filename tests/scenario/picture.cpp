#include "picture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <png.h>

namespace scenario {
namespace {

bool EndsWith(const std::string &text, const std::string &end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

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

// A PNG of the picture (RGB, or RGBA when it has alpha), written by
// libpng in the test's own process: no helper to wait for.
bool WritePng(const Picture &picture, const std::string &path) {
  FILE *file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  const bool alpha = !picture.alpha.empty();
  const size_t channels = alpha ? 4 : 3;
  std::vector<unsigned char> row(size_t(picture.width) * channels);
  bool written = false;
  if (info && !setjmp(png_jmpbuf(png))) {
    png_init_io(png, file);
    png_set_compression_level(png, 3);
    png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), 8,
                 alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        unsigned char *out = &row[size_t(x) * channels];
        const uint32_t pixel = picture.At(x, y);
        out[0] = pixel >> 16 & 0xFF, out[1] = pixel >> 8 & 0xFF, out[2] = pixel & 0xFF;
        if (alpha) out[3] = picture.AlphaAt(x, y);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    written = true;
  }
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0 && written;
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
  if (x1 <= x0 || y1 <= y0) return part;
  part.width = x1 - x0;
  part.height = y1 - y0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      part.rgb.push_back(At(x, y));
      if (!alpha.empty()) part.alpha.push_back(AlphaAt(x, y));
    }
  }
  return part;
}

int Picture::Count(uint32_t colour) const { return int(std::count(rgb.begin(), rgb.end(), colour)); }

bool Picture::Save(const std::string &path) const {
  if (Empty()) return false;
  if (EndsWith(path, ".png")) return WritePng(*this, path);
  std::ofstream file(path, std::ios::binary);
  file << Ppm(*this);
  return bool(file.flush());
}

::testing::AssertionResult SamePixels(const Picture &got, const Picture &expected, int tolerance) {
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
      for (int shift : {0, 8, 16}) same = same && std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) <= tolerance;
      if (same) continue;
      if (++wrong <= 8) listed << "\n  pixel " << x << "," << y << " is " << Hex(a) << ", expected " << Hex(b);
    }
  }
  if (wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << wrong << " pixels differ" << listed.str();
}

}  // namespace scenario
