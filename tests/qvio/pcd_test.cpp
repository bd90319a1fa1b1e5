// Photo CD packs, built here from the format's description (no outside tool
// writes them): the plain resolutions, the orientation, the preview, a
// correction stream and the colour conversion.
#include "picture_testutil.h"
#include "Qv/main.h"
#include "qvio/PCDQVIO.h"

namespace {

using picturetest::Picture;

// Luma and chroma of the plain images: luma runs along x, chroma is flat.
UBYTE Luma(ULONG x, ULONG y) { return UBYTE((x + 3 * y) & 255); }
constexpr UBYTE kC1 = 156, kC2 = 137;

// Writes a pack: the signature and the plain images of the three smallest
// resolutions (the 768 x 512 one optionally followed by a luma correction
// that adds `delta` to every pixel of row 0 at 1536 x 1024).
std::string Pack(bool signature, int delta = 0) {
  std::string bytes(96 * 2048, '\0');
  if (signature) bytes.replace(2048, 7, "PCD_IPI");
  auto plain = [&](size_t sector, ULONG w, ULONG h) {
    std::string image;
    for (ULONG k = 0; k < h / 2; ++k) {
      for (ULONG r = 0; r < 2; ++r)
        for (ULONG x = 0; x < w; ++x) image += char(Luma(x, 2 * k + r));
      image += std::string(w / 2, char(kC1)) + std::string(w / 2, char(kC2));
    }
    if (bytes.size() < sector * 2048 + image.size()) bytes.resize(sector * 2048 + image.size());
    bytes.replace(sector * 2048, image.size(), image);
  };
  plain(4, 192, 128);
  plain(23, 384, 256);
  plain(96, 768, 512);
  if (delta) {
    bytes += std::string(8192, '\0');
    std::string table(2048, '\0');  // one entry: code "0" of length 1
    table[0] = 0, table[1] = 0, table[2] = 0, table[3] = 0, table[4] = char(delta);
    bytes += table;
    std::string stream = "\xFF\xFF\xFE";
    stream += std::string("\x00\x00", 2);               // luma, row 0
    stream += std::string(1536 / 8, '\0');              // 1536 codes "0"
    stream += "\xFF\xFF\xFE";
    stream += char(1024 * 2 >> 8), stream += char(1024 * 2 & 255);  // row 1024: the end
    stream.resize(2048, '\0');
    bytes += stream;
    // The largest resolution: three tables (code "0" adds delta), then a
    // stream that adds delta to chroma-1 row 0 at 1536 pixels and ends.
    bytes += std::string(24576, '\0');
    std::string tables;
    for (int t = 0; t < 3; ++t) tables += std::string{0, 0, 0, 0, char(delta)};
    tables.resize(2048, '\0');
    bytes += tables + std::string(2048, '\0');
    std::string chroma = "\xFF\xFF\xFE";
    chroma += std::string("\x80\x00", 2);  // chroma 1, row 0
    chroma += std::string(1536 / 8, '\0');
    chroma += "\xFF\xFF\xFE";
    chroma += char(2048 * 2 >> 8), chroma += char(2048 * 2 & 255);
    chroma.resize(2048, '\0');
    bytes += chroma;
  }
  return bytes;
}

// The colour of luma l with the test's chroma, by the conversion's formula.
void Expected(int l, UBYTE out[3]) {
  auto clamp = [](long v) { return UBYTE(v < 0 ? 0 : v > 255 ? 255 : v); };
  out[0] = clamp((5564L * l + 2048 + 7461L * kC2 - 1022138) >> 12);
  out[1] = clamp((5564L * l + 2048 - 1762L * kC1 + 274934 - 3798L * kC2 + 520268) >> 12);
  out[2] = clamp((5564L * l + 2048 + 9085L * kC1 - 1417185) >> 12);
}

class PCD : public picturetest::FormatFixture {};

TEST_F(PCD, PlainResolutionsAndOrientation) {
  picturetest::WriteBytes(Path("a.pcd"), Pack(true));
  picturetest::WriteBytes(Path("b.pcd"), Pack(false));
  ULONG rc = 0;
  EXPECT_EQ(Load(Path("b.pcd"), &rc), nullptr);
  EXPECT_EQ(rc, QVIO_UNKNOWNFORMAT);
  // The default: 768 x 512, no correction data read.
  QVIO_ImageBuffer *b = Load(Path("a.pcd"), &rc);
  ASSERT_NE(b, nullptr) << rc;
  EXPECT_STREQ(b->header->loader_name, "PCD");
  Picture p = picturetest::PictureOf(b);
  ASSERT_EQ(p.width, 768u);
  ASSERT_EQ(p.height, 512u);
  for (ULONG x : {0u, 100u, 767u}) {
    UBYTE e[3];
    Expected(Luma(x, 7), e);
    EXPECT_EQ(p.At(x, 7)[0], e[0]) << x;
    EXPECT_EQ(p.At(x, 7)[1], e[1]) << x;
    EXPECT_EQ(p.At(x, 7)[2], e[2]) << x;
  }
  QVIO_FreeBuffer(b);

  struct Case {
    ULONG resolution, orientation, width, height;
  } cases[] = {{0, 0, 192, 128}, {1, 0, 384, 256}, {2, 1, 512, 768}};
  for (const Case &c : cases) {
    const ULONG object = Qv_CreateObject("PCDQVIO");
    EXPECT_NE(Qv_DoMethod(object, Qv_GetQVIOLoadOptions), 0u);  // the panel that sends the two choices
    Qv_DoMethod(object, Qv_SetPCDQVIOResolution, c.resolution);
    Qv_DoMethod(object, Qv_SetPCDQVIOOrientation, c.orientation);
    b = LoadWith(object, Path("a.pcd"), &rc);
    Qv_DisposeObject(object);
    ASSERT_NE(b, nullptr) << rc;
    p = picturetest::PictureOf(b);
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
    // Turned: the top row is the stored left column from the bottom up.
    const ULONG sx = c.orientation ? 0 : 5, sy = c.orientation ? c.width - 1 - 5 : 0;
    UBYTE e[3];
    Expected(Luma(sx, sy), e);
    EXPECT_EQ(p.At(5, 0)[0], e[0]) << c.resolution;
    QVIO_FreeBuffer(b);
  }
  // The preview is 192 x 128 whatever the resolution.
  b = Load(Path("a.pcd"), &rc, QVIO_LOAD_PREVIEW);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->width, 192u);
  QVIO_FreeBuffer(b);
}

TEST_F(PCD, CorrectionStream) {
  picturetest::WriteBytes(Path("c.pcd"), Pack(true, 10));
  const ULONG object = Qv_CreateObject("PCDQVIO");
  Qv_DoMethod(object, Qv_SetPCDQVIOResolution, 3);
  ULONG rc = 0;
  QVIO_ImageBuffer *b = LoadWith(object, Path("c.pcd"), &rc);
  ASSERT_NE(b, nullptr) << rc;
  const Picture p = picturetest::PictureOf(b);
  ASSERT_EQ(p.width, 1536u);
  // Row 0 at even columns is the stored luma plus 10; row 2 is as stored.
  UBYTE e[3];
  Expected(Luma(20, 0) + 10, e);
  EXPECT_EQ(p.At(40, 0)[0], e[0]);
  Expected(Luma(20, 1), e);
  EXPECT_EQ(p.At(40, 2)[0], e[0]);
  QVIO_FreeBuffer(b);
  // The largest resolution: row 0 has chroma 1 raised by 10, which only
  // blue reads (9085 per step of chroma 1).
  Qv_DoMethod(object, Qv_SetPCDQVIOResolution, 4);
  b = LoadWith(object, Path("c.pcd"), &rc);
  ASSERT_NE(b, nullptr) << rc;
  const Picture big = picturetest::PictureOf(b);
  ASSERT_EQ(big.width, 3072u);
  ASSERT_EQ(big.height, 2048u);
  // Pixel (0, 0): luma 0 + 10 and chroma 1 156 + 10.
  EXPECT_EQ(big.At(0, 0)[2], (5564 * 10 + 2048 + 9085 * (kC1 + 10) - 1417185) >> 12);
  QVIO_FreeBuffer(b);
  Qv_DoMethod(object, Qv_SetPCDQVIOResolution, 3);
  // A stream without a sync pattern first is damaged.
  std::string bad = Pack(true, 10);
  bad[96 * 2048 + 768 * 512 * 3 / 2 + 8192 + 2048] = 0;  // the first stream's sync
  picturetest::WriteBytes(Path("d.pcd"), bad);
  EXPECT_EQ(LoadWith(object, Path("d.pcd"), &rc), nullptr);
  EXPECT_EQ(rc, QVIO_UNKNOWNFORMAT);
  Qv_DisposeObject(object);
}

}  // namespace
