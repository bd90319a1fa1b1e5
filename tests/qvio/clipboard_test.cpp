// ClipboardQVIO on the clipboard inside the process: a copy pastes back
// with the same pixels and stays for others; bitmaps other programs put
// there are read by their own header, bounded by the data received.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "Qv/Clipboard.h"
#include "Qv/main.h"
#include "format_testutil.h"

namespace {

using namespace formattest;

class Clipboard : public FormatFixture {
 protected:
  BufferPtr Paste(ULONG *rc) {
    const ULONG object = ULONG(Qv_CreateObject("ClipboardQVIO"));
    BufferPtr b(QVIO_LoadBufferFromQVIOA(object, QVIO_LOAD_QUIET, rc, nullptr));
    Qv_DisposeObject(object);
    return b;
  }
  static void Offer(const char *type, const std::string &bytes) {
    const char *types[] = {type};
    const void *data[] = {bytes.data()};
    const size_t sizes[] = {bytes.size()};
    ASSERT_TRUE(Qv_SetClipboardData(types, data, sizes, 1));
  }
};

TEST_F(Clipboard, CopiedImagesPasteBackAndStayForOthers) {
  BufferPtr image = MakeImage(kWidth, kHeight, Source);
  ULONG flags = QVIO_LOAD_QUIET;
  ASSERT_EQ(QVIO_SaveBufferA(image->header, nullptr, "Clipboard", 0, &flags), QVIO_OK);
  for (int paste = 0; paste < 2; ++paste) {
    ULONG rc = 0;
    BufferPtr b = Paste(&rc);
    ASSERT_NE(b, nullptr) << rc;
    ExpectPixels(b.get(), kWidth, kHeight, Source, 0, "paste");
  }
  // Both forms are there: the BMP one too reads back.
  const char *bmp[] = {"image/bmp"};
  size_t size = 0;
  ULONG which = 9;
  void *data = Qv_GetClipboardData(bmp, 1, &size, &which);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(which, 0u);
  EXPECT_EQ(size, 54u + kHeight * 24u);  // 7 x 3 bytes padded to 24 a row
  std::free(data);
}

// A bare bitmap: 40-byte header, then the rest.
std::string Dib(long width, long height, int bits, ULONG compression, ULONG colours, const std::string &rest) {
  std::string d(40, '\0');
  auto put = [&](size_t at, long v, int n) {
    for (int i = 0; i < n; ++i) d[at + i] = char((v >> (8 * i)) & 255);
  };
  put(0, 40, 4), put(4, width, 4), put(8, height, 4), put(12, 1, 2), put(14, bits, 2), put(16, long(compression), 4);
  put(32, long(colours), 4);
  return d + rest;
}

TEST_F(Clipboard, BitmapsOfOtherProgramsReadByTheirOwnHeader) {
  // 1 bit, 40 pixels wide (8-byte rows, padded), top-down: row y has its
  // pixel y set.
  std::string rows;
  for (int y = 0; y < 3; ++y) {
    std::string row(8, '\0');
    row[y / 8] = char(0x80 >> (y % 8));
    rows += row;
  }
  const std::string palette = std::string{0, 0, 0, 0} + std::string{char(255), char(255), char(255), 0};
  Offer("image/bmp", Dib(40, -3, 1, 0, 2, palette + rows));
  ULONG rc = 0;
  BufferPtr one = Paste(&rc);
  ASSERT_NE(one, nullptr) << rc;
  ExpectPixels(one.get(), 40, 3, [](int x, int y) { return x == y ? RGB{255, 255, 255} : RGB{0, 0, 0}; });

  // 32 bits with bit fields behind the 40-byte header (red in the low
  // byte), bottom-up.
  const std::string masks = std::string{char(255), 0, 0, 0} + std::string{0, char(255), 0, 0} +
                            std::string{0, 0, char(255), 0};
  const std::string px = std::string{10, 20, 30, 0, 40, 50, 60, 0};  // bottom row: one pixel, then top row
  Offer("image/bmp", Dib(1, 2, 32, 3, 0, masks + px));
  BufferPtr fields = Paste(&rc);
  ASSERT_NE(fields, nullptr) << rc;
  EXPECT_EQ(PixelAt(fields.get(), 0, 0), (RGB{40, 50, 60}));
  EXPECT_EQ(PixelAt(fields.get(), 0, 1), (RGB{10, 20, 30}));

  // A BMP file as another program copies it.
  std::ifstream in(Fixture("bits8_rle.bmp"), std::ios::binary);
  Offer("image/bmp", std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  BufferPtr file = Paste(&rc);
  ExpectPixels(file.get(), kWidth, kHeight, Source, 0, "BMP file");
}

TEST_F(Clipboard, DamagedBitmapsAnswerTheirCode) {
  const struct {
    const char *what;
    std::string bytes;
    ULONG rc;
  } cases[] = {
      {"a colour table longer than the data", Dib(2, 2, 8, 0, 256, std::string(100, 'x')), QVIO_BADDATA},
      {"more rows than the data holds", Dib(16, 16, 24, 0, 0, std::string(100, 'x')), QVIO_BADDATA},
      {"a header size of 7", std::string{7, 0, 0, 0} + std::string(60, 'x'), QVIO_UNKNOWNFORMAT},
      {"an empty block", std::string(), QVIO_UNKNOWNFORMAT},
  };
  for (const auto &c : cases) {
    Offer("image/bmp", c.bytes);
    ULONG rc = 0;
    EXPECT_EQ(Paste(&rc), nullptr) << c.what;
    EXPECT_EQ(rc, c.rc) << c.what;
  }
  ULONG rc = 0;
  Qv_SetClipboardText("no image");
  EXPECT_EQ(Paste(&rc), nullptr);
  EXPECT_EQ(rc, QVIO_UNKNOWNFORMAT);
}

}  // namespace
