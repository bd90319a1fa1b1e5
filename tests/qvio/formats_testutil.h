// Helpers of the format-class tests: the library started with its classes
// and the shipped lists, loading and saving by file, the pixels of any
// loaded buffer as RGB, the test patterns of
// tests/data/qvio/make_fmt20.py, outside tools and PNM files.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "qvio/qvio.h"

namespace formatstest {

using RGB = std::array<int, 3>;

// The patterns the fixture script draws (same formulas).
RGB Pattern(int x, int y);         // "rgb"
RGB FewColours(int x, int y);      // "few"
int Grey(int x, int y);            // "grey"
bool Mono(int x, int y);           // "mono": set bits are black
std::array<float, 3> Hdr(int x, int y);  // "hdr"

enum class Drawn { Rgb, Few, Grey, Mono };
RGB Expected(Drawn kind, int x, int y);
// Loads a fixture and checks its size and every pixel against the
// pattern; failures name the file.
void ExpectFixture(const std::string &name, Drawn kind, int width, int height);

// A fixture file of tests/data/qvio/fmt20/.
std::string Fixture(const std::string &name);

class FormatFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A file loaded through the load driver (quiet); null with *rc on failure.
  static QVIO_ImageBuffer *Load(const std::string &path, ULONG *rc);
  // The class that loads the bytes answers with this code: a load of a
  // scratch file through QVIO_AutoLoadBufferA (its result, QVIO_OK or the
  // failure), the buffer freed.
  ULONG LoadBytes(const std::string &bytes, QVIO_ImageBuffer **kept = nullptr);
  // Saves the buffer with the class labelled `format`; the result code.
  static ULONG Save(QVIO_ImageBuffer *buffer, const std::string &path, const char *format);
  std::string Path(const std::string &name) const { return dir_ + "/" + name; }
  static void WriteFile(const std::string &path, const std::string &bytes);
  static std::string ReadFile(const std::string &path);
  std::string dir_;
};

// Pixel (x, y) of a loaded 8-bit buffer of any type, as RGB.
RGB PixelOf(QVIO_ImageBuffer *buffer, int x, int y);
// Pixel (x, y) of a float RGB buffer.
std::array<float, 3> FloatPixelOf(const QVIO_ImageBuffer *buffer, int x, int y);

// A planar RGB buffer (depth 24) or float RGB buffer (depth 96) drawn with
// the pattern; freed with QVIO_FreeBuffer.
QVIO_ImageBuffer *PatternBuffer(int width, int height);
QVIO_ImageBuffer *HdrBuffer(int width, int height);

// Runs a command line; its standard output, the exit status in *status.
std::string RunTool(const std::string &command, int *status);
// Whether every named program is on the path.
bool HaveTools(const std::string &names);

// A binary PNM (P4, P5, P6) as RGB rows; empty on a parse failure.
struct Pnm {
  int width = 0, height = 0;
  std::vector<RGB> pixels;
  RGB At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};
Pnm ParsePnm(const std::string &bytes);

// Big-endian fields for hand-built files.
std::string BE16(unsigned v);
std::string BE32(uint32_t v);
// An IFF chunk (id, size, data, a pad byte to `alignment`).
std::string Chunk(const char *id, const std::string &data, unsigned alignment = 2);

}  // namespace formatstest
