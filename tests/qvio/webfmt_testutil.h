// Helpers of the tests of the common picture formats (JPEG, PNG, GIF, TIFF):
// the library with every class, the fixtures' pattern, buffers to save,
// and the tools no one here wrote that read our files back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qvio/qvio.h"

namespace webtest {

// The pattern every fixture holds (tests/data/qvio/make_webfmt.py).
constexpr ULONG kWidth = 16, kHeight = 12;
void Pattern(ULONG x, ULONG y, UBYTE rgb[3]);
std::string Fixture(const std::string &name);  // in tests/data/qvio/webfmt/

// A picture as R, G, B bytes (or 16-bit values scaled to 0..255 by >> 8).
struct Picture {
  ULONG width = 0, height = 0;
  std::vector<UBYTE> rgb;
  const UBYTE *At(ULONG x, ULONG y) const { return rgb.data() + 3 * (size_t(y) * width + x); }
};
// The buffer's pixels (any type QVIO_GetBufferData turns into RGB).
Picture FromBuffer(QVIO_ImageBuffer *buffer);
// The largest channel difference from the pattern; -1 for another size.
int DifferenceFromPattern(const Picture &p);
// The mean channel difference from the pattern (for lossy formats); 255
// for another size.
double MeanDifferenceFromPattern(const Picture &p);
// A PNM (P5, P6; maxval up to 65535) from a tool's output; empty on failure.
Picture ParsePNM(const std::string &bytes);

// Runs a command line (argument words quoted by the caller); its standard
// output, and its exit status in *status.
std::string RunTool(const std::string &command, int *status);
bool HaveTool(const std::string &name);
// The picture a tool decodes from a file: "djpeg", "pngtopam", "giftopnm",
// "tifftopnm", "vips" or "pillow".
Picture DecodeWith(const std::string &tool, const std::string &path);

// A planar RGB buffer (type 1) holding the pattern, or a grey (type 9) or
// float RGB (type 21) one; header linked, freed with QVIO_FreeBuffer.
QVIO_ImageBuffer *PatternBuffer(ULONG type, ULONG width = kWidth, ULONG height = kHeight);
// Saves through the save driver with the given format object (made by the
// caller, so it may set options); the result code.
ULONG SaveWith(ULONG object, QVIO_ImageBuffer *buffer, const std::string &path);
// Identify and load through one format object as the load driver does
// (peek, stream and preferred types), with *identified and *loaded the
// answers; the buffer (freed by the caller), or null when identify failed.
QVIO_ImageBuffer *ReadThrough(ULONG object, const std::string &path, ULONG *identified, ULONG *loaded,
                              bool preview = false);
// Loads quietly; null on failure with *rc the code.
QVIO_ImageBuffer *LoadQuiet(const std::string &path, ULONG *rc);

// The object system, the Image class, every format class of the library
// and a scratch folder.
class WebFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string Path(const std::string &name) const { return dir_ + "/" + name; }
  std::string dir_;
};

}  // namespace webtest
