// X window dumps: dumps of ImageMagick, netpbm and xwd (on Xvfb, at depth 24
// and 16) load with the right pixels; what we save is read back by them;
// headers that do not make sense are refused.
#include <cstring>

#include "picture_testutil.h"

namespace {

using picturetest::Fixture;
using picturetest::Picture;

class XWD : public picturetest::FormatFixture {};

TEST_F(XWD, DumpsOfOutsideWritersLoad) {
  struct Case {
    const char *dump, *expected;
  } cases[] = {
      {"colour_im.xwd", "colour.ppm"},         // TrueColor, 32 bits a pixel
      {"colour_netpbm.xwd", "colour.ppm"},     // PseudoColor, 8 bits
      {"direct_netpbm.xwd", "colour.ppm"},     // DirectColor
      {"palette_netpbm.xwd", "palette.ppm"},   // PseudoColor, 6 colours
      {"grey_netpbm.xwd", "mono.pgm"},         // StaticGray, 8 bits
      {"mono_netpbm.xwd", "mono.pgm"},         // depth 1
      {"screen24.xwd", "screen24.ppm"},        // xwd on a 24-bit screen
      {"screen16.xwd", "screen16.ppm"},        // xwd on a 16-bit screen: 5-6-5 masks
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.dump);
    const Picture expected = picturetest::ReadNetpbm(Fixture(c.expected));
    ASSERT_GT(expected.width, 0u);
    // A 16-bit screen's channels keep their top bits only; xwdtopnm scales them.
    ExpectLoads(Fixture(c.dump), "XWD", expected, std::strcmp(c.dump, "screen16.xwd") ? 0 : 8);
  }
}

TEST_F(XWD, SavedDumpsAreReadBackByOutsideReaders) {
  const Picture colour = picturetest::ReadNetpbm(Fixture("colour.ppm"));
  const std::string saved = Path("saved.xwd");
  ASSERT_EQ(Save(colour, saved, "XWD"), QVIO_OK);
  const std::string bytes = picturetest::ReadBytes(saved);
  ASSERT_EQ(bytes.size(), 101 + 4u * colour.width * colour.height);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\0\0\0\x65\0\0\0\x07", 8));
  // The first pixel on disk: blue, green, red, 0.
  EXPECT_EQ(UBYTE(bytes[101]), colour.At(0, 0)[2]);
  EXPECT_EQ(UBYTE(bytes[103]), colour.At(0, 0)[0]);
  for (const char *command : {"xwdtopnm %s > %s 2>/dev/null", "convert-im6.q16 %s %s"}) {
    char line[1024];
    const std::string out = Path("readback.ppm");
    std::snprintf(line, sizeof line, command, saved.c_str(), out.c_str());
    ASSERT_EQ(picturetest::Run(line), 0) << line;
    EXPECT_TRUE(picturetest::SamePicture(picturetest::ReadNetpbm(out), colour)) << command;
  }
  ExpectLoads(saved, "XWD", colour);
  EXPECT_EQ(Save(colour, Path("grey.xwd"), "XWD", true), QVIO_NOSAVER);
}

std::string Word(ULONG v, bool big) {
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes += char(v >> (big ? 24 - 8 * i : 8 * i));
  return bytes;
}

// A one-pixel X11 TrueColor dump with some words changed, its header in
// big-endian words or in the other order; then the colour map and pixels.
std::string Dump(std::initializer_list<std::pair<int, ULONG>> changes, bool big = true,
                 const std::string &rest = std::string("\x00\x11\x22\x33", 4)) {
  ULONG w[25] = {100, 7, 2, 24, 1, 1, 0, 1, 32, 1, 32, 32, 4, 4, 0xFF0000, 0xFF00, 0xFF, 8, 0, 0, 1, 1, 0, 0, 0};
  for (auto [word, value] : changes) w[word] = value;
  std::string bytes;
  for (ULONG v : w) bytes += Word(v, big);
  return bytes + rest;
}

// A PseudoColor dump of 4 x 1 pixels (8 bits) with a colour map of 16 entries.
std::string PseudoColour() {
  std::string map;
  for (int i = 0; i < 16; ++i) map += Word(ULONG(i), true) + std::string{char(i * 16), 0, 0, 0, char(255 - i), 0, 0, 0};
  return Dump({{3, 8}, {4, 4}, {8, 8}, {11, 8}, {12, 4}, {13, 3}, {19, 16}}, true,
              map + std::string{1, 15, 16, char(200)});
}

// An X10 monochrome dump of 3 x 1 pixels: one 16-bit item, least significant bit first.
std::string X10Mono() {
  std::string head = Word(40, true) + Word(6, true) + Word(0, true) + Word(1, true) + Word(1, true) + Word(3, true) +
                     Word(1, true) + std::string(12, '\0');
  return head + std::string("\x00\x05", 2);
}

TEST_F(XWD, HeadersThatDoNotMakeSenseAreRefused) {
  struct Case {
    std::string dump;
    bool loads;
  } cases[] = {
      {Dump({}), true},
      {Dump({{3, 32}}), false},                 // depth 32
      {Dump({{17, 25}}), false},                // bits per RGB above 24
      {Dump({{8, 12}}), false},                 // bitmap unit
      {Dump({{12, 0xFFFFFFFF}}), false},        // a row longer than the file
      {Dump({{12, 2}}), false},                 // a row shorter than its pixels
      {Dump({{19, 0x40000000}}), false},        // a colour map beyond the file
      {Dump({{14, 0xFFFF0000}, {15, 0}}), true},  // a 16-bit mask and an empty one
      {Dump({{7, 0}}, false), true},            // the header in the other order
      {Dump({{13, 3}, {19, 300}}), false},      // a palette beyond the file
  };
  for (const Case &c : cases) {
    const std::string path = Path("case.xwd");
    picturetest::WriteBytes(path, c.dump);
    ULONG rc = 0;
    QVIO_ImageBuffer *b = Load(path, &rc);
    EXPECT_EQ(b != nullptr, c.loads) << rc;
    QVIO_FreeBuffer(b);
  }
  picturetest::WriteBytes(Path("pixel.xwd"), Dump({}));
  ULONG rc = 0;
  QVIO_ImageBuffer *b = Load(Path("pixel.xwd"), &rc);
  ASSERT_NE(b, nullptr);
  const Picture p = picturetest::PictureOf(b);
  // Byte order 1: the pixel 0x00112233 is red 0x11, green 0x22, blue 0x33.
  EXPECT_EQ(p.At(0, 0)[0], 0x11);
  EXPECT_EQ(p.At(0, 0)[1], 0x22);
  EXPECT_EQ(p.At(0, 0)[2], 0x33);
  QVIO_FreeBuffer(b);
  // Byte order 0 in a header of the other order: the pixel reads 0x33221100.
  picturetest::WriteBytes(Path("pixel.xwd"), Dump({{7, 0}}, false));
  b = Load(Path("pixel.xwd"), &rc);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(picturetest::PictureOf(b).At(0, 0)[0], 0x22);
  QVIO_FreeBuffer(b);
}

TEST_F(XWD, PaletteAndX10Dumps) {
  struct Case {
    std::string dump;
    std::vector<UBYTE> reds;  // of the pixels, left to right
  } cases[] = {
      // Indices 1 and 15 through the map; 16 and 200 lie beyond it: black.
      {PseudoColour(), {16, 240, 0, 0}},
      // Bits 0 and 2 set: the first and third pixels are white.
      {X10Mono(), {255, 0, 255}},
  };
  for (const Case &c : cases) {
    picturetest::WriteBytes(Path("case.xwd"), c.dump);
    ULONG rc = 0;
    QVIO_ImageBuffer *b = Load(Path("case.xwd"), &rc);
    ASSERT_NE(b, nullptr) << rc;
    const Picture p = picturetest::PictureOf(b);
    ASSERT_EQ(p.width, c.reds.size());
    for (ULONG x = 0; x < p.width; ++x) EXPECT_EQ(p.At(x, 0)[0], c.reds[x]) << x;
    QVIO_FreeBuffer(b);
  }
}

}  // namespace
