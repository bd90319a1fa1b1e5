// Sun raster files: files of netpbm and ImageMagick load with the right
// pixels, our files are read back by both, and hand-made files pin the
// run-length code, colour maps, the 32-bit layout and damaged files.
#include <gtest/gtest.h>

#include "formats_testutil.h"

namespace {

using namespace formatstest;
using RasFiles = FormatFixture;

// Eight big-endian words, 32 bytes: magic, width, height, depth, data length, type, map type, map
// length. The data length is left 0 in these files, so loading must not depend on it. A map length
// of 30 sets the map type to 1; 0 sets it to 0.
std::string RasHeader(unsigned w, unsigned h, unsigned depth, unsigned type, unsigned mapLength) {
  return BE32(0x59A66A95) + BE32(w) + BE32(h) + BE32(depth) + BE32(0) + BE32(type) + BE32(mapLength ? 1 : 0) +
         BE32(mapLength);
}

TEST_F(RasFiles, FilesOfOutsideToolsLoad) {
  const struct {
    const char *file;
    Drawn kind;
    int width, height;
  } kCases[] = {
      {"netpbm_24.ras", Drawn::Rgb, 19, 15},  {"netpbm_8.ras", Drawn::Few, 7, 5},
      {"netpbm_8_rle.ras", Drawn::Rgb, 7, 5}, {"netpbm_1.ras", Drawn::Mono, 8, 5},
      {"im_24.ras", Drawn::Rgb, 7, 5},  // red, green, blue order (type 3)
  };
  for (const auto &c : kCases) ExpectFixture(c.file, c.kind, c.width, c.height);
}

TEST_F(RasFiles, OurFilesAreReadByOutsideTools) {
  if (!HaveTools("rasttopnm convert-im6.q16")) GTEST_SKIP() << "netpbm or ImageMagick missing";
  QVIO_ImageBuffer *b = PatternBuffer(5, 3);
  ASSERT_EQ(Save(b, Path("ours.ras"), "RAS"), QVIO_OK);
  QVIO_FreeBuffer(b);
  const std::string file = ReadFile(Path("ours.ras"));
  // Rows are padded to an even number of bytes: 5 x 3 = 15 becomes 16, and three rows make the 48
  // of the length field.
  ASSERT_EQ(file.size(), 32u + 3 * 16) << "width 5: 16-byte rows";
  EXPECT_EQ(file.substr(16, 4), BE32(48)) << "length field";
  for (const char *tool : {"rasttopnm", "convert-im6.q16 - ppm:-"}) {
    int status = 0;
    const Pnm pnm = ParsePnm(RunTool(std::string(tool) + " < " + Path("ours.ras"), &status));
    ASSERT_EQ(status, 0) << tool;
    ASSERT_EQ(pnm.width, 5) << tool;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) EXPECT_EQ(pnm.At(x, y), Pattern(x, y)) << tool << " " << x << "," << y;
  }
}

TEST_F(RasFiles, HandMadeFiles) {
  std::string map30;  // ten entries: reds, greens, blues
  // All reds come first, then greens, then blues. Entry i is {10i, 10i + 1, 10i + 2}, so index 3
  // gives {30, 31, 32}, while index 12 lies past the ten entries.
  for (int part = 0; part < 3; ++part)
    for (int i = 0; i < 10; ++i) map30 += char(10 * i + part);
  // In type 2 data 0x80 opens a run: the next byte is the count less one, then comes the value,
  // and a count byte of 0 stands for a single 0x80 with no value after it. In the one-bit case set
  // bits are black: 0x80 starts with a black pixel, and 0x3F holds pixels 8 and 9 as zeros, white,
  // followed by six set padding bits that must not show. Zero bytes are added as std::string(1,
  // '\0') because a plain literal would end there.
  const struct {
    const char *what;
    std::string file;
    ULONG rc;
    RGB first, last;  // pixel (0, 0) and the last pixel of the first row
  } kCases[] = {
      {"0x80 0 is one 0x80", RasHeader(2, 1, 8, 2, 0) + "\x80" + std::string(1, '\0') + "\x7f", QVIO_OK,
       {128, 128, 128}, {127, 127, 127}},
      {"0x80 3 v is four v", RasHeader(4, 1, 8, 2, 0) + "\x80\x03\x41", QVIO_OK, {65, 65, 65}, {65, 65, 65}},
      {"runs go on across rows", RasHeader(2, 2, 8, 2, 0) + "\x80\x03\x41", QVIO_OK, {65, 65, 65}, {65, 65, 65}},
      {"map entries past a short map are black", RasHeader(2, 1, 8, 1, 30) + map30 + "\x03\x0c", QVIO_OK,
       {30, 31, 32}, {0, 0, 0}},
      {"32 bits, type 3: pad, red, green, blue", RasHeader(1, 1, 32, 3, 0) + "\x09\x01\x02\x03", QVIO_OK,
       {1, 2, 3}, {1, 2, 3}},
      {"32 bits, plain: pad, blue, green, red", RasHeader(1, 1, 32, 1, 0) + "\x09\x01\x02\x03", QVIO_OK,
       {3, 2, 1}, {3, 2, 1}},
      {"1 bit of width 10: two-byte rows", RasHeader(10, 1, 1, 1, 0) + std::string("\x80\x3f", 2), QVIO_OK, {0, 0, 0},
       {255, 255, 255}},
      {"24 bits with a map", RasHeader(1, 1, 24, 1, 3) + "abc" + "xyz" + std::string(1, '\0'), QVIO_NOLOADER, {}, {}},
      // The row that is there is kept; the file is called damaged.
      {"rows cut short", RasHeader(4, 4, 8, 1, 0) + "abcd", QVIO_DAMAGED, {97, 97, 97}, {100, 100, 100}},
      {"a run cut short", RasHeader(4, 1, 8, 2, 0) + "\x80\x05", QVIO_READERROR, {}, {}},
      {"type 4", RasHeader(1, 1, 8, 4, 0) + "ab", QVIO_UNKNOWNFORMAT, {}, {}},
      {"depth 4", RasHeader(1, 1, 4, 1, 0) + "ab", QVIO_UNKNOWNFORMAT, {}, {}},
  };
  for (const auto &c : kCases) {
    QVIO_ImageBuffer *b = nullptr;
    EXPECT_EQ(LoadBytes(c.file, &b), c.rc) << c.what;
    // The buffer decides, not the code: a file with rows cut short answers QVIO_DAMAGED and still
    // has its first row compared, "abcd" being 97 to 100.
    if (b) {
      EXPECT_EQ(PixelOf(b, 0, 0), c.first) << c.what;
      EXPECT_EQ(PixelOf(b, int(b->width) - 1, 0), c.last) << c.what;
      // One run of four fills the 2 x 2 picture, so (1, 1) is the run's last value; a decoder that
      // restarted at each row would miss it.
      if (std::string(c.what) == "runs go on across rows") {
        EXPECT_EQ(PixelOf(b, 1, 1), c.last) << c.what;
      }
    }
    QVIO_FreeBuffer(b);
  }
}

TEST_F(RasFiles, OnlyColourBuffersAreSaved) {
  // Eight-bit grey can be loaded from this format, yet a grey buffer is refused for saving.
  QVIO_ImageBuffer *grey = QVIO_AllocBuffer(4, 4, 8, 0, QVIO_BUF_GREY8, 0);
  EXPECT_EQ(Save(grey, Path("grey.ras"), "RAS"), QVIO_NOSAVER);
  QVIO_FreeBuffer(grey);
}

}  // namespace
