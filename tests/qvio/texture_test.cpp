// Texture files of 3D renderers, built here from the formats' description
// (no outside tool writes them): mental ray memory-mapped ("map") and colour
// ("ct") textures, 8-bit and float, and the Softimage stand-in.
#include <cstring>

#include "picture_testutil.h"
#include "Qv/main.h"

namespace {

using picturetest::Picture;

std::string Le32(ULONG v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
std::string Be16(ULONG v) { return {char(v >> 8), char(v)}; }
std::string BeFloat(float f) {
  ULONG v;
  std::memcpy(&v, &f, 4);
  return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}
std::string LeFloat(float f) {
  ULONG v;
  std::memcpy(&v, &f, 4);
  return Le32(v);
}

// A map file of w x h; sample(c, x, fileRow) gives each run's bytes.
std::string Map(ULONG type, ULONG bits, ULONG components, ULONG w, ULONG h, const std::string &rows) {
  std::string s = Le32(0x4D497478) + Le32(type) + Le32(1) + std::string(140, '\0');
  s += Le32(w) + Le32(h) + Le32(bits) + Le32(components) + std::string(16, '\0');
  s += std::string(16 * h, '\0');  // the row table is not read
  return s + rows;
}

class Texture : public picturetest::FormatFixture {
 protected:
  QVIO_ImageBuffer *LoadBytes(const std::string &name, const std::string &bytes, ULONG *rc) {
    picturetest::WriteBytes(Path(name), bytes);
    return Load(Path(name), rc);
  }
};

TEST_F(Texture, MapFiles) {
  // 2 x 2, 8-bit: the file's first row is the picture's bottom row.
  std::string rows;
  for (int fileRow = 0; fileRow < 2; ++fileRow)
    for (int c = 0; c < 3; ++c)
      for (int x = 0; x < 2; ++x) rows += char(100 * fileRow + 10 * c + x);
  ULONG rc = 0;
  QVIO_ImageBuffer *b = LoadBytes("a.map", Map(2, 8, 3, 2, 2, rows), &rc);
  ASSERT_NE(b, nullptr) << rc;
  EXPECT_STREQ(b->header->loader_name, "MentalRayMap");
  Picture p = picturetest::PictureOf(b);
  EXPECT_EQ(p.At(1, 1)[2], 21);   // bottom row: file row 0, blue run, x 1
  EXPECT_EQ(p.At(0, 0)[1], 110);  // top row: file row 1, green run
  QVIO_FreeBuffer(b);
  // Float: the buffer holds the file's floats.
  std::string floats;
  for (float v : {0.25f, 2.5f, -1.0f}) floats += LeFloat(v);
  b = LoadBytes("f.map", Map(16, 32, 3, 1, 1, floats), &rc);
  ASSERT_NE(b, nullptr) << rc;
  ASSERT_EQ(b->type, ULONG(QVIO_BUF_RGBFLOAT));
  EXPECT_EQ(b->fred[0], 0.25f);
  EXPECT_EQ(b->fgreen[0], 2.5f);
  EXPECT_EQ(b->fblue[0], -1.0f);
  QVIO_FreeBuffer(b);
  // More components than a row holds, a float type with 8 bits, a short file.
  for (const std::string &bad : {Map(2, 8, 17, 1, 1, std::string(17, '\0')), Map(16, 8, 3, 1, 1, std::string(3, 0)),
                                 Map(2, 8, 3, 4, 4, std::string(10, '\0'))}) {
    EXPECT_EQ(LoadBytes("bad.map", bad, &rc), nullptr);
    EXPECT_NE(rc, QVIO_OK);
  }
}

TEST_F(Texture, MapSavedAndLoadedAgain) {
  Picture picture{3, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}};
  ASSERT_EQ(Save(picture, Path("s.map"), "MentalRayMap"), QVIO_OK);
  const std::string bytes = picturetest::ReadBytes(Path("s.map"));
  ASSERT_EQ(bytes.size(), 184 + 16 * 2 + 2 * 9u);
  EXPECT_EQ(bytes[184 + 32], 10);  // the first red run is the bottom row's
  EXPECT_EQ(bytes.substr(184, 8), Le32(32) + Le32(35));
  ExpectLoads(Path("s.map"), "MentalRayMap", picture);
}

TEST_F(Texture, ColourTextureFiles) {
  const std::string head2 = std::string("\x02\x00", 2) + Be16(2) + Be16(1) + Be16(0);
  const std::string rgb = std::string("\x01\x02\x03\x04\x05\x06", 6);
  struct Case {
    const char *name;
    std::string bytes;
    ULONG rc;  // of the load; QVIO_UNKNOWNFORMAT also when not recognised
  } cases[] = {
      {"a.ct", head2 + rgb, QVIO_OK},
      {"a.CT", head2 + rgb, QVIO_UNKNOWNFORMAT},
      {"b.ct", std::string("\x07\x00", 2) + Be16(2) + Be16(1) + Be16(0) + std::string(24, '\0'), QVIO_BADDATA},
      {"c.ct", std::string("\x02\x00", 2) + Be16(16385) + Be16(1) + Be16(0), QVIO_UNKNOWNFORMAT},
      {"d.ct", head2 + rgb.substr(0, 4), QVIO_BADDATA},  // cut short: damaged
  };
  for (const Case &c : cases) {
    ULONG rc = 0;
    QVIO_ImageBuffer *b = LoadBytes(c.name, c.bytes, &rc);
    EXPECT_EQ(rc, c.rc) << c.name;
    if (!b) continue;
    EXPECT_STREQ(b->header->loader_name, "MentalRay");
    const Picture p = picturetest::PictureOf(b);
    EXPECT_EQ(p.At(1, 0)[0], 4);
    QVIO_FreeBuffer(b);
  }
  // Type 16: big-endian floats, bottom row first.
  std::string floats = std::string("\x10\x00", 2) + Be16(1) + Be16(2) + Be16(0);
  for (float v : {1.0f, 2.0f, 3.0f, 0.5f, 0.25f, 0.125f}) floats += BeFloat(v);
  ULONG rc = 0;
  QVIO_ImageBuffer *b = LoadBytes("f.ct", floats, &rc);
  ASSERT_NE(b, nullptr) << rc;
  EXPECT_EQ(b->fred[0], 0.5f);  // top row: the file's second
  EXPECT_EQ(b->fblue[0], 0.125f);
  QVIO_FreeBuffer(b);
}

TEST_F(Texture, ColourTextureSavedAndLoadedAgain) {
  Picture picture{2, 2, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120}};
  ASSERT_EQ(Save(picture, Path("s.ct"), "MentalRay"), QVIO_OK);
  const std::string bytes = picturetest::ReadBytes(Path("s.ct"));
  ASSERT_EQ(bytes.size(), 8 + 12u);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x02\x00\x00\x02\x00\x02\x00\x00", 8));
  EXPECT_EQ(UBYTE(bytes[8]), 70);  // bottom row first
  ExpectLoads(Path("s.ct"), "MentalRay", picture);
}

TEST_F(Texture, SoftimageClaimsNothing) {
  ULONG rc = 0;
  EXPECT_EQ(LoadBytes("a.pic", std::string("\x53\x80\xF6\x34", 4) + std::string(200, '\0'), &rc), nullptr);
  EXPECT_EQ(rc, QVIO_UNKNOWNFORMAT);
  const ULONG object = Qv_CreateObject("SoftimageQVIO");
  ASSERT_NE(object, 0u);
  QVIO_Header header{};
  EXPECT_EQ(Qv_DoMethod(object, Qv_QVIOLoad, &header), IPTR(QVIO_NOLOADER));
  EXPECT_EQ(Qv_DoMethod(object, Qv_QVIOSave, &header), IPTR(QVIO_NOSAVER));
  EXPECT_EQ(Save(Picture{1, 1, {0, 0, 0}}, Path("s.pic"), "Softimage"), QVIO_NOSAVER);
  Qv_DisposeObject(object);
}

}  // namespace
