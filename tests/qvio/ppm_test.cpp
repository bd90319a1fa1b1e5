// PPMQVIO: binary and plain pixmaps and greymaps of netpbm, 8 and 16 bits,
// load; what we save is read back by netpbm; malformed headers.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "Qv/main.h"
#include "format_testutil.h"

namespace {

using namespace formattest;

class Pixmap : public FormatFixture {};

// ppmtopgm's grey: 0.299 R + 0.587 G + 0.114 B, rounded.
RGB Grey(int x, int y) {
  const RGB c = Source(x, y);
  const int g = int(0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2] + 0.5);
  return {g, g, g};
}

TEST_F(Pixmap, FilesOfNetpbmLoadWithTheirPixels) {
  const struct {
    const char *name;
    RGB (*pixel)(int, int);
    int tolerance;
  } files[] = {
      {"raw.ppm", Source, 0},  {"plain.ppm", Source, 0}, {"raw16.ppm", Source, 0}, {"raw.pgm", Grey, 1},
      {"plain.pgm", Grey, 1},  {"raw16.pgm", Grey, 1},   {"plain16.pgm", Grey, 1},
  };
  for (const auto &f : files) {
    ULONG rc = 0;
    BufferPtr b = Load(Fixture(f.name), &rc);
    ASSERT_NE(b, nullptr) << f.name << " result " << rc;
    EXPECT_STREQ(b->header->loader_name, "PPM") << f.name;
    ExpectPixels(b.get(), kWidth, kHeight, f.pixel, f.tolerance, f.name);
  }
}

TEST_F(Pixmap, SixteenBitSamplesKeepTheirHighByte) {
  // 0x12FF would become 0x13 when rounded; its high byte is 0x12.
  std::ofstream(Path("w.ppm"), std::ios::binary)
      << std::string("P6\n# made by hand\n1 1\n65535\n") + std::string{0x12, char(0xFF), 0, 1, char(0xFF), 0};
  ULONG rc = 0;
  BufferPtr b = Load(Path("w.ppm"), &rc);
  ASSERT_NE(b, nullptr) << rc;
  EXPECT_EQ(PixelAt(b.get(), 0, 0), (RGB{0x12, 0, 0xFF}));
}

TEST_F(Pixmap, SavedFilesReadBackWithNetpbm) {
  BufferPtr image = MakeImage(kWidth, kHeight, Source);
  ASSERT_EQ(Save(image.get(), Path("s.ppm"), "PPM"), QVIO_OK);
  const Picture seen = ReadWithTool("ppmtoppm < " + Path("s.ppm"));
  ASSERT_EQ(seen.width, kWidth);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) EXPECT_EQ(seen.At(x, y), Source(x, y));
}

TEST_F(Pixmap, MalformedHeadersAnswerTheirCode) {
  // A header the class refuses reaches the driver as a file no class takes.
  const struct {
    const char *what;
    std::string bytes;
    ULONG rc;
  } cases[] = {
      {"a maximum of 70000", "P6\n2 2\n70000\n" + std::string(24, 'x'), QVIO_BADDATA},
      {"digits without end", "P5\n" + std::string(400, '7') + " 2\n255\n", QVIO_BADDATA},
      {"more rows than the file holds", "P6\n4 4\n255\n" + std::string(10, 'x'), QVIO_BADDATA},
      {"a letter among plain samples", "P2\n2 1\n255\n1 z\n", QVIO_READERROR},
      {"a bitmap (P4)", "P4\n8 1\n" + std::string(1, 'x'), QVIO_UNKNOWNFORMAT},
  };
  for (const auto &c : cases) ExpectRefused(Path("bad.ppm"), c.bytes, c.rc, c.what);
}

}  // namespace
