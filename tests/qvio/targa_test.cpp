// TARGAQVIO and the shared run-length coder: files of ImageMagick and
// netpbm load; what we save is read back by ImageMagick; packets that cross
// rows; damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "Qv/CheckBox.h"
#include "Qv/LinkedList.h"
#include "Qv/main.h"
#include "format_testutil.h"
#include "qvio/bytereader.h"

namespace {

using namespace formattest;

class Targa : public FormatFixture {};

// ImageMagick 6 stores the source's rows top first but marks the file
// bottom-up (it keeps the picture's orientation as a note of its own), so
// netpbm, Pillow and we all read its files upside down.
RGB Flipped(int x, int y) { return Source(x, kHeight - 1 - y); }

TEST_F(Targa, FilesOfOtherToolsLoadWithTheirPixels) {
  const struct {
    const char *name;
    RGB (*pixel)(int, int);
  } files[] = {{"im.tga", Flipped}, {"im_rle.tga", Flipped}, {"netpbm.tga", Source}, {"netpbm_rle.tga", Source}};
  for (const auto &[name, pixel] : files) {
    ULONG rc = 0;
    BufferPtr b = Load(Fixture(name), &rc);
    ASSERT_NE(b, nullptr) << name << " result " << rc;
    EXPECT_STREQ(b->header->loader_name, "TARGA") << name;
    ExpectPixels(b.get(), kWidth, kHeight, pixel, 0, name);
  }
}

// Saves with the panel's check box set to packed, then reads the file back
// with ImageMagick and with the class itself.
TEST_F(Targa, SavedFilesReadBackPackedAndPlain) {
  BufferPtr image = MakeImage(300, 4, [](int x, int y) {
    return x < 140 ? RGB{10, 20, 30} : RGB{(x * 7 + y) & 255, x & 255, (x ^ y) & 255};
  });
  for (ULONG packed : {0u, 1u}) {
    const ULONG saver = ULONG(Qv_CreateObject("TARGAQVIO"));
    ASSERT_NE(saver, 0u);
    const ULONG panel = ULONG(Qv_DoMethod(saver, Qv_GetQVIOSaveOptions));
    const ULONG box = ULONG(Qv_DoMethod(panel, Qv_GetFirstItem));
    Qv_DoMethod(box, Qv_SetCheckBoxState, packed);
    const std::string path = Path("saved" + std::to_string(packed) + ".tga");
    ULONG flags = QVIO_LOAD_QUIET;
    EXPECT_EQ(QVIO_SaveBufferA(image->header, path.c_str(), "TARGA", saver, &flags), QVIO_OK);
    Qv_DisposeObject(saver);

    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 44u);
    EXPECT_EQ(bytes[2], packed ? 10 : 2);
    EXPECT_EQ(bytes.substr(bytes.size() - 18, 16), "TRUEVISION-XFILE");
    if (packed) {
      EXPECT_LT(bytes.size(), 300u * 4 * 3);
    }

    const Picture seen = ReadWithTool("convert-im6.q16 " + path + " ppm:-");
    ASSERT_EQ(seen.width, 300);
    ULONG rc = 0;
    BufferPtr back = Load(path, &rc);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 300; ++x) {
        const RGB want = x < 140 ? RGB{10, 20, 30} : RGB{(x * 7 + y) & 255, x & 255, (x ^ y) & 255};
        ASSERT_EQ(seen.At(x, y), want) << x << "," << y;
        ASSERT_EQ(PixelAt(back.get(), x, y), want) << x << "," << y;
      }
  }
}

// An 18-byte header for a bottom-up 24-bit image of w x h pixels.
std::string TgaHeader(int type, int w, int h, int descriptor = 0) {
  std::string head(18, '\0');
  head[2] = char(type);
  head[12] = char(w), head[14] = char(h);
  head[16] = 24;
  head[17] = char(descriptor);
  return head;
}

std::string Px(int b, int g, int r) { return std::string{char(b), char(g), char(r)}; }

TEST_F(Targa, PacketsThatCrossRowsLoadLikePacketsThatDoNot) {
  // 3 x 2, top row first: row 0 = A A A, row 1 = A B C.
  const std::string A = Px(1, 2, 3), B = Px(4, 5, 6), C = Px(7, 8, 9);
  const std::string crossing = TgaHeader(10, 3, 2, 0x20) + char(0x83) + A + char(0x01) + B + C;
  const std::string byRow = TgaHeader(10, 3, 2, 0x20) + char(0x82) + A + char(0x02) + A + B + C;
  for (const std::string &file : {crossing, byRow}) {
    std::ofstream(Path("x.tga"), std::ios::binary) << file;
    ULONG rc = 0;
    BufferPtr b = Load(Path("x.tga"), &rc);
    ASSERT_NE(b, nullptr) << rc;
    EXPECT_EQ(PixelAt(b.get(), 2, 0), (RGB{3, 2, 1}));
    EXPECT_EQ(PixelAt(b.get(), 0, 1), (RGB{3, 2, 1}));
    EXPECT_EQ(PixelAt(b.get(), 1, 1), (RGB{6, 5, 4}));
    EXPECT_EQ(PixelAt(b.get(), 2, 1), (RGB{9, 8, 7}));
  }
}

TEST_F(Targa, DamagedFilesAnswerTheirCode) {
  const std::string A = Px(1, 2, 3);
  struct Case {
    const char *what;
    std::string bytes;
    ULONG rc;
  } cases[] = {
      {"packed data ends early", TgaHeader(10, 40, 3) + char(0x85) + A + char(0x85) + A + std::string(20, '\0'),
       QVIO_READERROR},
      {"32-bit pixels", [] { std::string h = TgaHeader(2, 2, 2); h[16] = 32; return h + std::string(16, 'x'); }(),
       QVIO_NOLOADER},
      {"no room for the pixels", TgaHeader(2, 50, 50) + std::string(30, 'x'), QVIO_UNKNOWNFORMAT},
      {"a colour-mapped type", [] { std::string h = TgaHeader(1, 2, 2); return h + std::string(64, 'x'); }(),
       QVIO_UNKNOWNFORMAT},
      // As Pillow writes a bilevel picture: grey, one bit a pixel, whole
      // (16 x 12 pixels in 24 bytes), with the footer. Not damaged.
      {"1-bit grey with the footer",
       [] {
         std::string h = TgaHeader(3, 16, 12);
         h[16] = 1;
         return h + std::string(24, 'x') + std::string(8, '\0') + "TRUEVISION-XFILE." + '\0';
       }(),
       QVIO_NOLOADER},
  };
  for (const auto &c : cases) ExpectRefused(Path("bad.tga"), c.bytes, c.rc, c.what);
}

TEST(TargaRunLength, RowsPackIntoRunsAndRawPackets) {
  struct Case {
    const char *what;
    std::vector<UBYTE> row;
    std::vector<UBYTE> packed;
  } cases[] = {
      {"A B B B", {1, 2, 2, 2}, {0x01, 1, 2, 0x81, 2}},
      {"130 equal", std::vector<UBYTE>(130, 9), {0xFF, 9, 0x81, 9}},
      {"all different", {1, 2, 3}, {0x02, 1, 2, 3}},
      {"one pixel", {5}, {0x00, 5}},
  };
  for (const Case &c : cases) {
    std::vector<UBYTE> out(c.row.size() * 2 + 2);
    const size_t n = qvio::TgaEncodeLine(out.data(), out.size(), c.row.data(), c.row.size(), 1);
    out.resize(n);
    EXPECT_EQ(out, c.packed) << c.what;
    // The decoder gives the row back.
    qvio::ByteReader in(out.data(), out.size());
    qvio::RunDecoder decoder(in, 1);
    std::vector<UBYTE> back(c.row.size());
    EXPECT_EQ(decoder.Decode(back.data(), back.size()), back.size()) << c.what;
    EXPECT_EQ(back, c.row) << c.what;
  }
}

}  // namespace

namespace {

// The run-length readers keep their state per load: Targa and BMP files
// loading on two threads at once each get their own pixels.
TEST_F(Targa, RunLengthLoadsOnTwoThreadsAtOnce) {
  auto loadMany = [](const char *name, RGB (*pixel)(int, int)) {
    for (int i = 0; i < 20; ++i) {
      ULONG rc = 0;
      BufferPtr b = Load(Fixture(name), &rc);
      ExpectPixels(b.get(), kWidth, kHeight, pixel, 0, name);
    }
  };
  std::thread targa(loadMany, "netpbm_rle.tga", Source);
  std::thread bmp(loadMany, "bits8_rle.bmp", Source);
  targa.join();
  bmp.join();
}

}  // namespace
