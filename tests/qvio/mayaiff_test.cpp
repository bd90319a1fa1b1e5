// Maya IFF images: no outside program here writes them, so the files are
// built from the format's description: tiles raw and packed, 8-bit and
// float, grey, RGB and RGBA.
#include <gtest/gtest.h>

#include <cstring>

#include "formats_testutil.h"

namespace {

using namespace formatstest;
using MayaFiles = FormatFixture;

// These are separate bits of the header's flags word: 0 is grey, kRGB alone gives three channels,
// and kRGB | kAlpha gives four.
constexpr unsigned kRGB = 1, kAlpha = 2;

// The body is 24 bytes: two 32-bit sizes, two 16-bit ones, the 32-bit flags, the 16-bit size code
// and tile count, and a 32-bit zero. The tests use size code 0 for 8-bit channels, 1 for two bytes
// and 3 for float.
std::string Tbhd(int w, int h, unsigned flags, int sizeCode, int tiles) {
  return Chunk("TBHD", BE32(w) + BE32(h) + BE16(1) + BE16(1) + BE32(flags) + BE16(sizeCode) + BE16(tiles) + BE32(0), 4);
}

// The bounds are inclusive, so (0, 0, 1, 1) is a tile of 2 x 2. The pixel bytes go in as given:
// neither their number nor their packing is checked against the bounds, which lets the tests build
// wrong tiles.
std::string Tile(int x1, int y1, int x2, int y2, const std::string &pixels) {
  return Chunk("RGBA", BE16(x1) + BE16(y1) + BE16(x2) + BE16(y2) + pixels, 4);
}

// The picture is a group within a group: the outer one holds `before`, the header and an inner
// group of tiles. A group's length counts its four-letter type as well as its contents, hence the
// 4 added to both.
std::string File(const std::string &header, const std::string &tiles, const std::string &before = "") {
  const std::string group = "FOR4" + BE32(uint32_t(4 + tiles.size())) + "TBMP" + tiles;
  const std::string body = before + header + group;
  return "FOR4" + BE32(uint32_t(4 + body.size())) + "CIMG" + body;
}

// Float byte planes of n channels: the most significant bytes of every
// channel first.
std::string FloatPlanes(const std::vector<std::vector<float>> &channels) {
  // The first channel sets the pixel count, so there must be at least one channel and none may be
  // shorter than the first.
  const size_t n = channels.size(), pixels = channels[0].size();
  std::string out(4 * n * pixels, '\0');
  for (size_t c = 0; c < n; ++c)
    for (size_t p = 0; p < pixels; ++p) {
      uint32_t bits;
      std::memcpy(&bits, &channels[c][p], 4);
      // Shifting the bits puts the most significant byte first whatever the host's byte order. For
      // one channel of 1.5 (0x3FC00000) and -2 (0xC0000000) the planes are 3F C0, C0 00, 00 00, 00
      // 00.
      for (size_t byte = 0; byte < 4; ++byte) out[(byte * n + c) * pixels + p] = char(bits >> (24 - 8 * byte));
    }
  return out;
}

TEST_F(MayaFiles, EightBitTiles) {
  // 2 x 2 RGB: planes blue, green, red; rows from the bottom up.
  const std::string rgbRaw = std::string("\x01\x02\x03\x04", 4) + "\x11\x12\x13\x14" + "\x21\x22\x23\x24";
  // Packed: eleven 7s and a literal 9 in 11 bytes, one byte short of what
  // the raw planes would need in 12 (a packet past the tile is not taken).
  const std::string elevenBytes = std::string("\x8a\x07\x00\x09", 4) + std::string(7, '\x85');
  // A count byte with the top bit set repeats the next byte: 0x8A gives eleven 7s and 0x83 four of
  // a value. A count of 0x00 takes one literal. The 9 in elevenBytes is therefore the twelfth
  // byte, the last of the red plane, which is the top right pixel's red. The tile outside the
  // picture has the 18 bytes its bounds call for, so only the bounds are at fault.
  const struct {
    const char *what;
    std::string file;
    ULONG rc;
    RGB bottomLeft, topRight;
  } kCases[] = {
      {"raw: exactly the raw size", File(Tbhd(2, 2, kRGB, 0, 1), Tile(0, 0, 1, 1, rgbRaw)), QVIO_OK,
       {0x21, 0x11, 0x01}, {0x24, 0x14, 0x04}},
      {"one byte shorter is packed", File(Tbhd(2, 2, kRGB, 0, 1), Tile(0, 0, 1, 1, elevenBytes)), QVIO_OK,
       {7, 7, 7}, {9, 7, 7}},
      {"runs", File(Tbhd(2, 2, kRGB, 0, 1), Tile(0, 0, 1, 1, "\x83\x01\x83\x02\x83\x03")), QVIO_OK, {3, 2, 1},
       {3, 2, 1}},
      {"alpha is read past", File(Tbhd(2, 2, kRGB | kAlpha, 0, 1), Tile(0, 0, 1, 1, std::string(4, '\xee') + rgbRaw)),
       QVIO_OK, {0x21, 0x11, 0x01}, {0x24, 0x14, 0x04}},
      {"grey", File(Tbhd(2, 1, 0, 0, 1), Tile(0, 0, 1, 0, "\x05\x06")), QVIO_OK, {5, 5, 5}, {6, 6, 6}},
      {"an odd chunk before the header",
       File(Tbhd(2, 1, 0, 0, 1), Tile(0, 0, 1, 0, "\x05\x06"), Chunk("NAME", "odd", 4)), QVIO_OK, {5, 5, 5},
       {6, 6, 6}},
      {"2 bytes a channel", File(Tbhd(1, 1, kRGB, 1, 1), Tile(0, 0, 0, 0, std::string(6, 'x'))), QVIO_UNKNOWNFORMAT,
       {}, {}},
      {"a tile outside the picture", File(Tbhd(2, 2, kRGB, 0, 1), Tile(0, 0, 1, 2, std::string(18, 'x'))),
       QVIO_BADDATA, {}, {}},
      {"a tile cut short after its bounds",
       [&] {
         const std::string whole = File(Tbhd(2, 2, kRGB, 0, 1), Tile(0, 0, 1, 1, rgbRaw));
         // The chunk still declares 20 bytes but ends after the 8 of bounds, which is a read
         // error; the tile of bounds alone declares just those 8 and is bad data.
         return whole.substr(0, whole.size() - rgbRaw.size());
       }(),
       QVIO_READERROR, {}, {}},
      {"a tile cut short in its pixels",
       [&] {
         const std::string whole = File(Tbhd(2, 2, kRGB, 0, 1), Tile(0, 0, 1, 1, rgbRaw));
         return whole.substr(0, whole.size() - 5);
       }(),
       QVIO_READERROR, {}, {}},
      {"a tile of bounds alone", File(Tbhd(2, 2, kRGB, 0, 1), Tile(0, 0, 1, 1, "")), QVIO_BADDATA, {}, {}},
      {"no tile group", [] {
         const std::string body = Tbhd(1, 1, kRGB, 0, 1);
         // Built by hand because File() adds the inner group even when it has no tiles.
         return "FOR4" + BE32(uint32_t(4 + body.size())) + "CIMG" + body;
       }(), QVIO_UNKNOWNFORMAT, {}, {}},
  };
  for (const auto &c : kCases) {
    QVIO_ImageBuffer *b = nullptr;
    EXPECT_EQ(LoadBytes(c.file, &b), c.rc) << c.what;
    if (!b) continue;
    // Buffer row 0 is the top of the picture, so the file's first pixel is looked for in the last
    // row.
    EXPECT_EQ(PixelOf(b, 0, int(b->height) - 1), c.bottomLeft) << c.what;
    EXPECT_EQ(PixelOf(b, int(b->width) - 1, 0), c.topRight) << c.what;
    QVIO_FreeBuffer(b);
  }
}

TEST_F(MayaFiles, TilesLandWhereTheirBoundsSay) {
  // 2 x 4 grey in two tiles: rows 0-1 from the bottom, then rows 2-3.
  QVIO_ImageBuffer *b = nullptr;
  // Each tile has four bytes for its 2 x 2 pixels, exactly the raw size, so the letters are taken
  // as pixels and not as packets. A file row y lands in buffer row 3 - y.
  ASSERT_EQ(LoadBytes(File(Tbhd(2, 4, 0, 0, 2), Tile(0, 0, 1, 1, "abcd") + Tile(0, 2, 1, 3, "efgh")), &b), QVIO_OK);
  EXPECT_EQ(PixelOf(b, 0, 3), (RGB{'a', 'a', 'a'})) << "y1 = 0 is the bottom row";
  EXPECT_EQ(PixelOf(b, 1, 2), (RGB{'d', 'd', 'd'}));
  EXPECT_EQ(PixelOf(b, 0, 1), (RGB{'e', 'e', 'e'}));
  EXPECT_EQ(PixelOf(b, 1, 0), (RGB{'h', 'h', 'h'}));
  QVIO_FreeBuffer(b);
}

TEST_F(MayaFiles, FloatTiles) {
  // Negative values and values far above 1 would show any clamping, and the 9s would show alpha
  // taken for a colour.
  const std::vector<float> alpha = {9.0f, 9.0f}, red = {1.5f, -2.0f}, green = {0.25f, 3e5f}, blue = {0.0f, 1e-3f};
  const struct {
    const char *what;
    unsigned flags;
    std::vector<std::vector<float>> channels;
    std::array<float, 3> first, second;
  } kCases[] = {
      {"one channel is grey", 0, {red}, {1.5f, 1.5f, 1.5f}, {-2.0f, -2.0f, -2.0f}},
      {"red, green, blue", kRGB, {red, green, blue}, {1.5f, 0.25f, 0.0f}, {-2.0f, 3e5f, 1e-3f}},
      {"alpha first, then red, green, blue", kRGB | kAlpha, {alpha, red, green, blue}, {1.5f, 0.25f, 0.0f},
       {-2.0f, 3e5f, 1e-3f}},
  };
  for (const auto &c : kCases) {
    QVIO_ImageBuffer *b = nullptr;
    ASSERT_EQ(LoadBytes(File(Tbhd(2, 1, c.flags, 3, 1), Tile(0, 0, 1, 0, FloatPlanes(c.channels))), &b), QVIO_OK)
        << c.what;
    // Even a single channel loads as three float planes, which is why the grey case expects its
    // value three times.
    ASSERT_EQ(b->type, QVIO_BUF_RGBFLOAT) << c.what;
    EXPECT_EQ(FloatPixelOf(b, 0, 0), c.first) << c.what;
    EXPECT_EQ(FloatPixelOf(b, 1, 0), c.second) << c.what;
    QVIO_FreeBuffer(b);
  }
}

TEST_F(MayaFiles, TheScriptsFileLoads) { ExpectFixture("hand.maya.iff", Drawn::Rgb, 7, 5); }

}  // namespace
