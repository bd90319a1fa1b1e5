// Photoshop files: files of ImageMagick (8 and 16 bits, packed and raw,
// grey, indexed) load with the right pixels; our files are read back by
// ImageMagick and Pillow; hand-made files pin channels, PackBits, bitmaps
// and damaged files.
#include <gtest/gtest.h>

#include "formats_testutil.h"

namespace {

using namespace formatstest;
using PsdFiles = FormatFixture;

// Header, empty colour mode data (unless given), resources and layers, and
// the compression word.
std::string PsdFile(int channels, int width, int height, int bits, int mode, int compression,
                    const std::string &data, const std::string &modeData = "") {
  // The header fills 26 bytes, height before width. Three blocks follow, each led by a four-byte
  // length, then the two-byte compression word: 14 bytes when the blocks are empty, so pixel data
  // then starts at byte 40. The mode data's length stands at offset 26, where one damaged case
  // overwrites it.
  return "8BPS" + BE16(1) + std::string(6, '\0') + BE16(channels) + BE32(height) + BE32(width) + BE16(bits) +
         BE16(mode) + BE32(uint32_t(modeData.size())) + modeData + BE32(0) + BE32(0) + BE16(compression) + data;
}

TEST_F(PsdFiles, FilesOfOutsideToolsLoad) {
  const struct {
    const char *file;
    Drawn kind;
  } kCases[] = {
      {"im_8_rle.psd", Drawn::Rgb},  {"im_8_raw.psd", Drawn::Rgb},
      {"im_16_rle.psd", Drawn::Rgb},  // 16 bits: the high byte is the drawn value
      {"im_16_raw.psd", Drawn::Rgb}, {"im_grey.psd", Drawn::Grey},
      {"im_indexed.psd", Drawn::Few},
  };
  for (const auto &c : kCases) ExpectFixture(c.file, c.kind, 7, 5);
  // Ten pixels end inside the second byte of a one-bit row, so this file also covers a partly used
  // last byte.
  ExpectFixture("im_bitmap.psd", Drawn::Mono, 10, 5);
}

TEST_F(PsdFiles, OurFilesAreReadByOutsideTools) {
  QVIO_ImageBuffer *b = PatternBuffer(5, 3);
  ASSERT_EQ(Save(b, Path("ours.psd"), "PSD"), QVIO_OK);
  QVIO_FreeBuffer(b);
  // Header 26, empty blocks and compression word 14, three channels of 5 x 3 = 15 bytes: 85 in
  // all, as for unpacked rows without alpha. The check stands before the skip, so it runs without
  // the outside tools too.
  ASSERT_EQ(ReadFile(Path("ours.psd")).size(), 26u + 14 + 3 * 15);
  if (!HaveTools("convert-im6.q16 /usr/bin/python3")) GTEST_SKIP() << "ImageMagick or Python missing";
  const std::string pillow =
      "/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]).convert('RGB'); "
      "sys.stdout.buffer.write(b'P6 %d %d 255\\n' % im.size + im.tobytes())\" ";
  // The path is appended to each command: as shell input for ImageMagick, as sys.argv[1] for
  // Pillow. Both write a binary pixmap, so one parser serves the two.
  for (const std::string &tool : {std::string("convert-im6.q16 psd:- ppm:- < "), pillow}) {
    int status = 0;
    const Pnm pnm = ParsePnm(RunTool(tool + Path("ours.psd"), &status));
    ASSERT_EQ(status, 0) << tool;
    ASSERT_EQ(pnm.width, 5) << tool;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) EXPECT_EQ(pnm.At(x, y), Pattern(x, y)) << tool << " " << x << "," << y;
  }
}

TEST_F(PsdFiles, HandMadeFiles) {
  std::string palette(768, '\0');
  // The palette is planar: 256 reds, 256 greens, 256 blues. Index 4 reads bytes 4, 260 and 516,
  // giving {4, 251, 9}; three different courses expose mixed-up parts.
  for (int i = 0; i < 256; ++i) palette[i] = char(i), palette[256 + i] = char(255 - i), palette[512 + i] = 9;
  // Packed data opens with a two-byte length per row. Control byte 0x02 copies the next three
  // bytes; 0xFE, as -2, repeats the next byte three times. Set bits of a bitmap are black: in 0x80
  // 0x00 pixel 0 is black and pixel 8, the second byte's first bit, white. A literal holding zero
  // bytes needs its explicit length, or it would end at the first one.
  const struct {
    const char *what;
    std::string file;
    ULONG rc;
    RGB first, last;  // pixels 0 and width - 1 of row 0
  } kCases[] = {
      {"grey and alpha: the grey channel", PsdFile(2, 2, 1, 8, 1, 0, "\x10\x20\xff\xff"), QVIO_OK, {16, 16, 16},
       {32, 32, 32}},
      {"a -128 control byte is passed over",
       PsdFile(1, 3, 1, 8, 1, 1, BE16(5) + "\x80\x02\x01\x02\x03"), QVIO_OK, {1, 1, 1}, {3, 3, 3}},
      {"packed and raw indexed rows alike",
       PsdFile(1, 3, 1, 8, 2, 1, BE16(2) + "\xfe\x04", palette), QVIO_OK, {4, 251, 9}, {4, 251, 9}},
      {"raw indexed", PsdFile(1, 3, 1, 8, 2, 0, "\x04\x04\x04", palette), QVIO_OK, {4, 251, 9}, {4, 251, 9}},
      {"a bitmap 9 wide reads 2 bytes a row", PsdFile(1, 9, 2, 1, 0, 0, std::string("\x80\x00\x00\x80", 4)), QVIO_OK,
       {0, 0, 0}, {255, 255, 255}},
      {"16 bits keep the high byte", PsdFile(1, 1, 1, 16, 1, 0, "\xab\x01"), QVIO_OK, {171, 171, 171},
       {171, 171, 171}},
      {"CMYK", PsdFile(4, 1, 1, 8, 4, 0, "abcd"), QVIO_UNKNOWNFORMAT, {}, {}},
      {"a packed bitmap", PsdFile(1, 8, 1, 1, 0, 1, BE16(2) + "\x00\x01"), QVIO_UNKNOWNFORMAT, {}, {}},
      {"compression 2", PsdFile(1, 1, 1, 8, 1, 2, "a"), QVIO_UNKNOWNFORMAT, {}, {}},
      {"raw rows cut short", PsdFile(3, 4, 4, 8, 3, 0, "abc"), QVIO_READERROR, {}, {}},
      {"a row table past the end", PsdFile(3, 4, 400, 8, 3, 1, "abc"), QVIO_READERROR, {}, {}},
      {"packed rows past the end", PsdFile(1, 4, 1, 8, 1, 1, BE16(900) + "abc"), QVIO_READERROR, {}, {}},
      {"a block longer than the file", PsdFile(1, 1, 1, 8, 1, 0, "a", std::string(4, 'x')).replace(26, 4, BE32(99999)),
       QVIO_READERROR, {}, {}},
      {"32 bits a channel", PsdFile(1, 1, 1, 32, 1, 0, "abcd"), QVIO_UNKNOWNFORMAT, {}, {}},
  };
  for (const auto &c : kCases) {
    QVIO_ImageBuffer *b = nullptr;
    EXPECT_EQ(LoadBytes(c.file, &b), c.rc) << c.what;
    // Without a buffer the result code alone is checked, and the empty colours go unused.
    if (!b) continue;
    EXPECT_EQ(PixelOf(b, 0, 0), c.first) << c.what;
    EXPECT_EQ(PixelOf(b, int(b->width) - 1, 0), c.last) << c.what;
    QVIO_FreeBuffer(b);
  }
}

}  // namespace
