// IFF DEEP pictures: no outside program writes them, so the files are
// built here from the format's description, and our files are decoded by
// hand.
#include <gtest/gtest.h>

#include "formats_testutil.h"

namespace {

using namespace formatstest;
using DeepFiles = FormatFixture;

// The size field of 8 covers the three 16-bit values and the two closing bytes, so the chunk is 16
// bytes long and the save test can compare it whole.
std::string Dgbl(int w, int h, int compression = 0) {
  return "DGBL" + BE32(8) + BE16(w) + BE16(h) + BE16(compression) + char(22) + char(22);
}

// Each pair is an element's type and bit depth; the cases use types 1, 2 and 3 for red, green and
// blue and 4 for alpha. With the count in front, three elements make 4 + 3 * 4 = 16 bytes of data.
std::string Dpel(const std::vector<std::pair<int, int>> &elements) {
  std::string data = BE32(uint32_t(elements.size()));
  for (const auto &[type, bits] : elements) data += BE16(type) + BE16(bits);
  return Chunk("DPEL", data);
}

// The size counts the word DEEP and the chunks but not the eight bytes before them, so it is the
// file size less 8.
std::string Form(const std::string &chunks) { return "FORM" + BE32(uint32_t(4 + chunks.size())) + "DEEP" + chunks; }

TEST_F(DeepFiles, HandMadeFiles) {
  // Element order is byte order within a pixel: the bottom row of the 2 by 2 body starts at g, so
  // its first pixel is g, h, i with rgb but i, h, g with bgr.
  const std::vector<std::pair<int, int>> rgb = {{1, 8}, {2, 8}, {3, 8}}, bgr = {{3, 8}, {2, 8}, {1, 8}};
  const struct {
    const char *what;
    std::string file;
    ULONG rc;
    RGB first, last;  // pixels 0 and 1 of the bottom row
  } kCases[] = {
      {"red, green, blue", Form(Dgbl(2, 2) + Dpel(rgb) + Chunk("DBOD", "abcdefghijkl")), QVIO_OK, {'g', 'h', 'i'},
       {'j', 'k', 'l'}},
      {"blue, green, red", Form(Dgbl(2, 2) + Dpel(bgr) + Chunk("DBOD", "abcdefghijkl")), QVIO_OK, {'i', 'h', 'g'},
       {'l', 'k', 'j'}},
      {"an odd chunk before the body",
       Form(Dgbl(2, 1) + Dpel(rgb) + Chunk("NAME", "odd") + Chunk("DBOD", "abcdef")), QVIO_OK, {'a', 'b', 'c'},
       {'d', 'e', 'f'}},
      {"an alpha element", Form(Dgbl(1, 1) + Dpel({{1, 8}, {2, 8}, {3, 8}, {4, 8}}) + Chunk("DBOD", "abcd")),
       QVIO_BADDATA, {}, {}},
      {"16-bit elements", Form(Dgbl(1, 1) + Dpel({{1, 16}, {2, 16}, {3, 16}}) + Chunk("DBOD", "abcdef")),
       QVIO_BADDATA, {}, {}},
      {"no blue", Form(Dgbl(1, 1) + Dpel({{1, 8}, {2, 8}, {2, 8}}) + Chunk("DBOD", "abc")), QVIO_READERROR, {}, {}},
      {"a body before the elements", Form(Dgbl(1, 1) + Chunk("DBOD", "abc") + Dpel(rgb)), QVIO_READERROR, {}, {}},
      // The whole first row is kept; the file is called damaged.
      {"a row cut short", Form(Dgbl(2, 2) + Dpel(rgb) + Chunk("DBOD", "abcdefg")), QVIO_DAMAGED, {}, {}},
      {"an element count past its chunk", Form(Dgbl(1, 1) + Chunk("DPEL", BE32(99999) + BE32(0x00010008)) +
                                               Chunk("DBOD", "abc")),
       QVIO_READERROR, {}, {}},
      {"compression 1", Form(Dgbl(1, 1, 1) + Dpel(rgb) + Chunk("DBOD", "abc")), QVIO_UNKNOWNFORMAT, {}, {}},
  };
  for (const auto &c : kCases) {
    QVIO_ImageBuffer *b = nullptr;
    EXPECT_EQ(LoadBytes(c.file, &b), c.rc) << c.what;
    // Without a buffer the result code is the whole check. If one comes back, even from the
    // damaged file, its bottom row is compared too, and {} there means zeros.
    if (!b) continue;
    const int bottom = int(b->height) - 1;
    EXPECT_EQ(PixelOf(b, 0, bottom), c.first) << c.what;
    // This reads a second column, so a case that loads must be at least two pixels wide.
    EXPECT_EQ(PixelOf(b, 1, bottom), c.last) << c.what;
    QVIO_FreeBuffer(b);
  }
}

TEST_F(DeepFiles, SavedFilesFollowTheLayout) {
  // For 3 by 2, 12 bytes of FORM header, 16 of DGBL, 24 of DPEL, 16 of DLOC, 8 of DBOD header and
  // 18 of pixels make 94.
  const struct {
    int width, height;
    uint32_t formSize;
    size_t fileSize;
  } kCases[] = {{3, 2, 86, 94}, {1, 1, 72, 80}};  // an odd body gets its pad byte
  for (const auto &c : kCases) {
    QVIO_ImageBuffer *b = PatternBuffer(c.width, c.height);
    ASSERT_EQ(Save(b, Path("ours.iff"), "IFFDEEP"), QVIO_OK);
    QVIO_FreeBuffer(b);
    const std::string file = ReadFile(Path("ours.iff"));
    ASSERT_EQ(file.size(), c.fileSize);
    EXPECT_EQ(file.substr(0, 12), "FORM" + BE32(c.formSize) + "DEEP");
    EXPECT_EQ(file.substr(12, 16), Dgbl(c.width, c.height));
    EXPECT_EQ(file.substr(28, 24), Dpel({{1, 8}, {2, 8}, {3, 8}}));
    EXPECT_EQ(file.substr(52, 16), "DLOC" + BE32(8) + BE16(c.width) + BE16(c.height) + BE32(0));
    const uint32_t body = uint32_t(3 * c.width * c.height);
    // The body size leaves out the pad byte that the FORM size includes: 1 by 1 gives 3 here.
    EXPECT_EQ(file.substr(68, 8), "DBOD" + BE32(body));
    // Rows follow each other unpadded, so row 1 of the 3 by 2 picture starts at 76 + 9 = 85.
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(UBYTE(file[76 + 3 * (y * c.width + x) + k]), Pattern(x, y)[k]);

    ULONG rc = 0;
    QVIO_ImageBuffer *back = Load(Path("ours.iff"), &rc);
    ASSERT_NE(back, nullptr) << rc;
    EXPECT_EQ(PixelOf(back, c.width - 1, c.height - 1), Pattern(c.width - 1, c.height - 1));
    QVIO_FreeBuffer(back);
  }
}

TEST_F(DeepFiles, TheScriptsFileLoads) { ExpectFixture("hand.deep.iff", Drawn::Rgb, 7, 5); }

}  // namespace
