// Helpers of the format-class tests: the library started with its shipped
// classes, pictures whose pixels are formulas, loading and saving through
// the drivers, and reading a picture back with an outside tool.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qvio/qvio.h"

namespace formattest {

using RGB = std::array<int, 3>;

// The fixture pictures (tests/data/qvio/make_fmt19.sh), 7 x 5.
constexpr int kWidth = 7, kHeight = 5;
RGB Source(int x, int y);      // src.ppm
RGB FourColour(int x, int y);  // src4.ppm
RGB TwoColour(int x, int y);   // src1.ppm
// A fixture file's path.
std::string Fixture(const std::string &name);

struct BufferFree {
  void operator()(QVIO_ImageBuffer *b) const { QVIO_FreeBuffer(b); }
};
using BufferPtr = std::unique_ptr<QVIO_ImageBuffer, BufferFree>;

// A planar RGB buffer with a header, as the program builds it for a save.
BufferPtr MakeImage(int width, int height, const std::function<RGB(int, int)> &pixel);
// Loads a file through the auto-load driver (quiet); rc receives the code.
BufferPtr Load(const std::string &path, ULONG *rc);
// The 8-bit pixel of any loaded buffer.
RGB PixelAt(QVIO_ImageBuffer *b, int x, int y);
// Saves through the save driver (quiet) with the class labelled format.
ULONG Save(QVIO_ImageBuffer *b, const std::string &path, const char *format);
// Expects every pixel of b to be pixel(x, y) within tolerance.
void ExpectPixels(QVIO_ImageBuffer *b, int width, int height, const std::function<RGB(int, int)> &pixel,
                  int tolerance = 0, const std::string &what = "");

// Writes bytes to path and expects the auto-load driver to refuse the file
// with rc.
void ExpectRefused(const std::string &path, const std::string &bytes, ULONG rc, const std::string &what);

// A picture as an outside tool reads it: runs "command > file" in a shell
// (the command must write a binary P6 or P5 to standard output) and parses
// the result. Empty pixels when the tool failed.
struct Picture {
  int width = 0, height = 0;
  std::vector<RGB> pixels;
  RGB At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};
Picture ReadWithTool(const std::string &command);

// The library started with every class, and a scratch folder.
class FormatFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string Path(const std::string &name) const { return dir_ + "/" + name; }
  std::string dir_;
};

}  // namespace formattest

namespace formattest {

// A float RGB buffer with a header, as the program builds it for a save.
BufferPtr MakeFloatImage(int width, int height, const std::function<std::array<float, 3>(int, int)> &pixel);
std::array<float, 3> FloatAt(QVIO_ImageBuffer *b, int x, int y);
// Identifies and loads the file with a format object the caller made (its
// options set by the caller), as the auto-load driver does; rc receives the
// code.
BufferPtr LoadWith(ULONG object, const std::string &path, ULONG *rc);

}  // namespace formattest
