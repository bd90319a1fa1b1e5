// SGI image files: files of netpbm and ImageMagick (8 and 16 bits,
// run-length and verbatim, grey and RGB) load with the right pixels, our
// files are read back by both, and hand-made files pin dimensions, extra
// channels, row tables and damaged files.
#include <gtest/gtest.h>

#include "formats_testutil.h"

namespace {

using namespace formatstest;
using SgiFiles = FormatFixture;

// Checks SGI loading and saving from three sides: fixtures written by other tools, a saved file
// compared byte by byte and then through those tools, and files assembled here. For the last kind,
// SgiHeader makes the 512-byte header and RunLengthFile adds the row tables and packed rows; the
// bytes then go through LoadBytes, and the result code, size and two corner pixels are compared.
std::string SgiHeader(int storage, int bpc, int dimension, int x, int y, int z, uint32_t colourMap = 0) {
  std::string h = BE16(474) + char(storage) + char(bpc) + BE16(dimension) + BE16(x) + BE16(y) + BE16(z);
  // The fields so far fill 12 bytes. Padding to 104 puts the colour map id at its fixed offset,
  // and padding to 512 completes the header.
  h.resize(104, '\0');
  h += BE32(colourMap);
  h.resize(512, '\0');
  return h;
}

// A run-length file of one-byte values: every (channel, row) has its own
// packed row, placed after the two tables.
std::string RunLengthFile(int x, int y, int z, const std::vector<std::string> &rows) {
  std::string starts, lengths, data;
  // Each row needs a 4-byte start and a 4-byte length, and starts count from the beginning of the
  // file. With four rows the first data byte is at 512 + 32 = 544, and a 3-byte first row puts the
  // second at 547.
  uint32_t at = 512 + 8 * uint32_t(rows.size());
  for (const std::string &row : rows) {
    starts += BE32(at);
    lengths += BE32(uint32_t(row.size()));
    data += row;
    at += uint32_t(row.size());
  }
  return SgiHeader(1, 1, 3, x, y, z) + starts + lengths + data;
}

TEST_F(SgiFiles, FilesOfOutsideToolsLoad) {
  const struct {
    const char *file;
    Drawn kind;
  } kCases[] = {
      {"netpbm_rle.rgb", Drawn::Rgb},         {"netpbm_verbatim.rgb", Drawn::Rgb},
      {"netpbm_16_rle.rgb", Drawn::Rgb},      // 16 bits: the high byte is the drawn value
      {"netpbm_16_verbatim.rgb", Drawn::Rgb}, {"netpbm_grey.rgb", Drawn::Grey},
      {"im_rle.rgb", Drawn::Rgb},
  };
  for (const auto &c : kCases) ExpectFixture(c.file, c.kind, 7, 5);
}

TEST_F(SgiFiles, OurFilesAreReadByOutsideTools) {
  QVIO_ImageBuffer *b = PatternBuffer(3, 2);
  ASSERT_EQ(Save(b, Path("ours.rgb"), "SGI"), QVIO_OK);
  QVIO_FreeBuffer(b);
  const std::string file = ReadFile(Path("ours.rgb"));
  // One byte per value, unpacked: 3 x 2 pixels in 3 channels give 18 bytes. Channel k, file row r
  // starts at 512 + 6k + 3r, so green begins at 518.
  ASSERT_EQ(file.size(), 512u + 18);
  // Red rows first, the bottom row first, then green, then blue.
  for (int k = 0; k < 3; ++k)
    for (int r = 0; r < 2; ++r)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(UBYTE(file[512 + 6 * k + 3 * r + x]), Pattern(x, 1 - r)[k]);
  // The byte checks above come first so that they still run where the tools are not installed.
  if (!HaveTools("sgitopnm convert-im6.q16")) GTEST_SKIP() << "netpbm or ImageMagick missing";
  for (const char *tool : {"sgitopnm", "convert-im6.q16 sgi:- ppm:-"}) {
    int status = 0;
    const Pnm pnm = ParsePnm(RunTool(std::string(tool) + " < " + Path("ours.rgb"), &status));
    ASSERT_EQ(status, 0) << tool;
    ASSERT_EQ(pnm.width, 3) << tool;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(pnm.At(x, y), Pattern(x, y)) << tool << " " << x << "," << y;
  }
}

TEST_F(SgiFiles, HandMadeFiles) {
  // The low seven bits of a packet's first byte are a count. With the high bit clear the next byte
  // is repeated; with it set, as in 0x83, that many bytes follow as they are. The closing zero is
  // added separately because a plain C string would end at it.
  const std::string run3 = std::string("\x03\x07", 2) + std::string(1, '\0');  // three 7s, end
  const struct {
    const char *what;
    std::string file;
    ULONG rc;
    ULONG width, height;
    RGB bottomLeft, topRight;
  } kCases[] = {
      {"dimension 1 is one row whatever y says", SgiHeader(0, 1, 1, 2, 9, 1) + "\x05\x06", QVIO_OK, 2, 1,
       {5, 5, 5}, {6, 6, 6}},
      {"RGBA loads as RGB", RunLengthFile(3, 1, 4, {run3, "\x83\x01\x02\x03" + std::string(1, '\0'), run3,
                                                      std::string("\x03\xff", 2) + std::string(1, '\0')}),
       QVIO_OK, 3, 1, {7, 1, 7}, {7, 3, 7}},
      {"a row that starts with 0 keeps the row before", RunLengthFile(3, 2, 1, {run3, std::string(1, '\0')}), QVIO_OK,
       3, 2, {7, 7, 7}, {7, 7, 7}},
      {"a run past the row is cut at its end", RunLengthFile(2, 1, 1, {"\x05\x09" + std::string(1, '\0')}), QVIO_OK,
       2, 1, {9, 9, 9}, {9, 9, 9}},
      {"storage 2", SgiHeader(2, 1, 3, 1, 1, 3) + "abc", QVIO_UNKNOWNFORMAT, 0, 0, {}, {}},
      {"a colour map id", SgiHeader(0, 1, 3, 1, 1, 3, 1) + "abc", QVIO_UNKNOWNFORMAT, 0, 0, {}, {}},
      {"two channels", SgiHeader(0, 1, 3, 1, 1, 2) + "ab", QVIO_UNKNOWNFORMAT, 0, 0, {}, {}},
      {"verbatim rows cut short", SgiHeader(0, 1, 3, 4, 4, 3) + "abc", QVIO_READERROR, 0, 0, {}, {}},
      {"row tables past the end", SgiHeader(1, 1, 3, 4, 400, 3), QVIO_READERROR, 0, 0, {}, {}},
      {"a row outside the file",
       SgiHeader(1, 1, 3, 1, 1, 1) + BE32(0x7FFFFFF0) + BE32(2), QVIO_READERROR, 0, 0, {}, {}},
  };
  for (const auto &c : kCases) {
    // Starting from null for each case keeps a refused file from being compared with the buffer of
    // the case before.
    QVIO_ImageBuffer *b = nullptr;
    EXPECT_EQ(LoadBytes(c.file, &b), c.rc) << c.what;
    if (!b) continue;
    EXPECT_EQ(b->width, c.width) << c.what;
    EXPECT_EQ(b->height, c.height) << c.what;
    // The file's first row is the picture's bottom one, so its first value belongs at the buffer's
    // last row.
    EXPECT_EQ(PixelOf(b, 0, int(b->height) - 1), c.bottomLeft) << c.what;
    EXPECT_EQ(PixelOf(b, int(b->width) - 1, 0), c.topRight) << c.what;
    QVIO_FreeBuffer(b);
  }
}

}  // namespace
