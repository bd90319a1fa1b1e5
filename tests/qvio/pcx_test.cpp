// PCX pictures: files of netpbm and ImageMagick (three planes, a palette,
// 1 bit, a picture placed at x 10) load with the right pixels; hand-made
// files pin the run-length code, the palette marker and damaged files.
#include <gtest/gtest.h>

#include "formats_testutil.h"

namespace {

using namespace formatstest;
using PcxFiles = FormatFixture;

// Two-byte fields are split low byte first, so an xmax of 300 becomes 0x2C, 0x01. Bytes 6 and 7
// stay zero, which makes the first row 0 and the picture ymax + 1 rows high.
std::string PcxHeader(int bits, int planes, int xmin, int xmax, int ymax, int bytesPerLine) {
  std::string h(128, '\0');
  h[0] = 10, h[1] = 5, h[2] = 1, h[3] = char(bits);
  h[4] = char(xmin), h[5] = char(xmin >> 8);
  h[8] = char(xmax), h[9] = char(xmax >> 8);
  h[10] = char(ymax), h[11] = char(ymax >> 8);
  h[65] = char(planes);
  h[66] = char(bytesPerLine), h[67] = char(bytesPerLine >> 8);
  return h;
}

// A block of 769 bytes: the marker 0x0c, then 256 colours of three bytes. Entry i is (firstRed +
// i, i, 255 - i), so entry 1 of Palette(100) is (101, 1, 254).
std::string Palette(int firstRed) {
  std::string p(1, '\x0c');
  // The braces build a string of exactly three chars, so zero bytes are kept; appending a C string
  // would stop at them.
  for (int i = 0; i < 256; ++i) p += std::string{char(firstRed + i), char(i), char(255 - i)};
  return p;
}

TEST_F(PcxFiles, FilesOfOutsideToolsLoad) {
  const struct {
    const char *file;
    Drawn kind;
    int width;
  } kCases[] = {
      {"netpbm_24.pcx", Drawn::Rgb, 7},  // xmin 10, xmax 16
      {"netpbm_8.pcx", Drawn::Few, 7},
      {"netpbm_1.pcx", Drawn::Mono, 10},
      {"im_24.pcx", Drawn::Rgb, 7},
  };
  for (const auto &c : kCases) ExpectFixture(c.file, c.kind, c.width, 5);
}

TEST_F(PcxFiles, HandMadeFiles) {
  // Worked case, the run of 0: C0 55 gives nothing, 01 02 is the red line, C2 03 two greens of 3,
  // C2 04 two blues of 4, hence (1, 3, 4) and (2, 3, 4). Pixel data given as a literal must hold
  // no zero byte, since appending it ends there.
  const struct {
    const char *what;
    std::string file;
    ULONG rc;
    ULONG width;
    RGB first, last;  // pixels 0 and width - 1 of row 0
  } kCases[] = {
      {"xmin 10 to xmax 19 is 10 wide",
       PcxHeader(8, 3, 10, 19, 0, 10) + "\xca\x01\xca\x02\xca\x03", QVIO_OK, 10, {1, 2, 3}, {1, 2, 3}},
      {"a run of 0 writes nothing", PcxHeader(8, 3, 0, 1, 0, 2) + "\xc0\x55\x01\x02\xc2\x03\xc2\x04", QVIO_OK, 2,
       {1, 3, 4}, {2, 3, 4}},
      {"an odd line's pad byte is passed over", PcxHeader(8, 1, 0, 0, 1, 2) + "\x05\x09\x06\x09" + Palette(0),
       QVIO_OK, 1, {5, 5, 250}, {5, 5, 250}},
      {"a palette behind the marker", PcxHeader(8, 1, 0, 1, 0, 2) + "\x01\x02" + Palette(100), QVIO_OK, 2,
       {101, 1, 254}, {102, 2, 253}},
      {"no marker: a grey ramp", PcxHeader(8, 1, 0, 1, 0, 2) + "\x01\x02" + std::string(769, '\x07'), QVIO_OK, 2,
       {1, 1, 1}, {2, 2, 2}},
      {"a run past its line", PcxHeader(8, 3, 0, 1, 0, 2) + "\xc5\x01", QVIO_READERROR, 0, {}, {}},
      {"lines cut short", PcxHeader(8, 3, 0, 3, 3, 4) + "\x01\x02", QVIO_READERROR, 0, {}, {}},
      {"4 bits in 4 planes", PcxHeader(1, 4, 0, 1, 0, 2) + "abcdefgh", QVIO_UNKNOWNFORMAT, 0, {}, {}},
      {"encoding 0", [] {
         std::string h = PcxHeader(8, 3, 0, 1, 0, 2);
         // PcxHeader sets this byte to 1, so the finished header is patched.
         h[2] = 0;
         return h + "abcdef";
       }(), QVIO_UNKNOWNFORMAT, 0, {}, {}},
      {"lines shorter than the width", PcxHeader(8, 3, 0, 9, 0, 2) + "abcdef", QVIO_BADDATA, 0, {}, {}},
  };
  for (const auto &c : kCases) {
    QVIO_ImageBuffer *b = nullptr;
    EXPECT_EQ(LoadBytes(c.file, &b), c.rc) << c.what;
    // Rows that expect a failure have no pixels to compare; their width and colours are
    // placeholders.
    if (!b) continue;
    EXPECT_EQ(b->width, c.width) << c.what;
    EXPECT_EQ(PixelOf(b, 0, 0), c.first) << c.what;
    EXPECT_EQ(PixelOf(b, int(b->width) - 1, 0), c.last) << c.what;
    QVIO_FreeBuffer(b);
  }
}

}  // namespace
