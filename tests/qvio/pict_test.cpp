// PICT pictures: files written by ImageMagick load with the right pixels,
// what we save is read back by ImageMagick, and hand-built
// pictures exercise the opcode player.
#include <cstring>
#include <filesystem>

#include "picture_testutil.h"
#include "qvio/pict_player.h"

namespace {

using picturetest::Fixture;
using picturetest::Picture;

class PICT : public picturetest::FormatFixture {
 protected:
  // Loads bytes as a file; the picture, or an empty one with *rc set.
  Picture LoadBytes(const std::string &bytes, ULONG *rc) {
    picturetest::WriteBytes(Path("case.pict"), bytes);
    QVIO_ImageBuffer *b = Load(Path("case.pict"), rc);
    if (!b) return {};
    Picture p = picturetest::PictureOf(b);
    QVIO_FreeBuffer(b);
    return p;
  }
};

// Builds a picture of the frame (0, 0, h, w) opcode by opcode.
struct Builder {
  std::string bytes;
  Builder(int version, int w, int h) {
    bytes.assign(512, '\0');
    Word(0).Word(0).Word(0).Word(h).Word(w);
    if (version == 2) Word(0x0011).Word(0x02FF);
    else Byte(0x11).Byte(0x01);
  }
  Builder &Byte(int v) {
    bytes += char(v);
    return *this;
  }
  Builder &Word(int v) { return Byte(v >> 8).Byte(v); }
  Builder &Long(unsigned v) { return Word(int(v >> 16)).Word(int(v & 0xFFFF)); }
  Builder &Rect(int t, int l, int b, int r) { return Word(t).Word(l).Word(b).Word(r); }
  Builder &Clip(int h, int w) { return Word(0x0001).Word(10).Rect(0, 0, h, w); }
  // A version 2 opcode word, after a pad byte at an odd offset.
  Builder &Op(int op) {
    if (bytes.size() & 1) Byte(0);
    return Word(op);
  }
  // A pixel map head after the bounds: pixel type, size, components, component size.
  Builder &MapHead(int type, int size, int count, int componentSize) {
    Word(0).Word(0).Long(0).Long(0x480000).Long(0x480000);
    return Word(type).Word(size).Word(count).Word(componentSize).Long(0).Long(0).Long(0);
  }
  // A DirectBitsRect of 16-bit pixels, one unpacked row per row (width < 4).
  Builder &Direct16(int w, int h, const std::vector<int> &pixels, int dh = 0, int dw = 0) {
    Op(0x9A).Long(0xFF).Word(0x8000 | 2 * w).Rect(0, 0, h, w).MapHead(16, 16, 3, 5);
    Rect(0, 0, h, w).Rect(0, 0, dh ? dh : h, dw ? dw : w).Word(0x40);
    for (int p : pixels) Word(p);
    return *this;
  }
  std::string End(int version = 2) {
    if (version == 2) Op(0x00FF);
    else Byte(0xFF);
    return bytes;
  }
};

TEST_F(PICT, PicturesOfImageMagickLoad) {
  struct Case {
    const char *file, *expected;
    int tolerance;
  } cases[] = {
      {"colour_im.pict", "colour.ppm", 0},    // DirectBitsRect, 32-bit
      {"palette_im.pict", "palette.ppm", 0},  // PackBitsRect through a colour table
      {"narrow_im.pict", "narrow.ppm", 0},    // 5 pixels wide
      {"mono_im.pict", "mono.pgm", 0},
  };
  for (const Case &c : cases)
    ExpectLoads(Fixture(c.file), "PICT", picturetest::ReadNetpbm(Fixture(c.expected)), c.tolerance);
}

TEST_F(PICT, SavedPicturesAreReadBackByOutsideReaders) {
  for (const char *source : {"colour.ppm", "narrow.ppm"}) {
    Picture picture = picturetest::ReadNetpbm(Fixture(source));
    const std::string saved = Path("saved.pict");
    ASSERT_EQ(Save(picture, saved, "PICT"), QVIO_OK);
    const std::string bytes = picturetest::ReadBytes(saved);
    EXPECT_EQ(UBYTE(bytes[512]) << 8 | UBYTE(bytes[513]), int((bytes.size() - 512) & 0xFFFF));
    for (UBYTE &v : picture.rgb) v &= 0xF8;  // five bits a channel
    for (const char *command : {"convert-im6.q16 %s %s"}) {
      char line[1024];
      std::snprintf(line, sizeof line, command, saved.c_str(), Path("back.ppm").c_str());
      ASSERT_EQ(picturetest::Run(line), 0) << line;
      // The reader widens five bits its own way; the top five stay.
      Picture back = picturetest::ReadNetpbm(Path("back.ppm"));
      for (UBYTE &v : back.rgb) v &= 0xF8;
      EXPECT_TRUE(picturetest::SamePicture(back, picture)) << source << ": " << command;
    }
    ExpectLoads(saved, "PICT", picture);
  }
}

TEST_F(PICT, SavingWritesPackedRowsAndRefusesGrey) {
  Picture wide{200, 1, std::vector<UBYTE>(600, 255)};
  ASSERT_EQ(Save(wide, Path("wide.pict"), "PICT"), QVIO_OK);
  const std::string bytes = picturetest::ReadBytes(Path("wide.pict"));
  // The row's byte count: 200 pixels in two literal runs of 128 and 72.
  EXPECT_EQ(UBYTE(bytes[634]) << 8 | UBYTE(bytes[635]), 402);
  EXPECT_EQ(UBYTE(bytes[636]), 127);
  EXPECT_EQ(UBYTE(bytes[636 + 1 + 256]), 71);
  EXPECT_EQ(Save(wide, Path("grey.pict"), "PICT", true), QVIO_NOSAVER);
  EXPECT_FALSE(std::filesystem::exists(Path("grey.pict")));
}

TEST_F(PICT, HandBuiltPictures) {
  struct Case {
    const char *what;
    std::string bytes;
    ULONG rc;
    int x, y, r, g, b;  // one pixel to check (with rc 1)
  } cases[] = {
      {"16-bit 0x7FFF after a pad byte", Builder(2, 1, 1).Op(0x0004).Byte(1).Direct16(1, 1, {0x7FFF}).End(), 1,
       0, 0, 248, 248, 248},
      {"16-bit red", Builder(2, 1, 1).Direct16(1, 1, {0x7C00}).End(), 1, 0, 0, 248, 0, 0},
      {"reserved opcodes", Builder(2, 1, 1).Op(0x8042).Op(0x8100).Long(3).Byte(1).Byte(2).Byte(3)
                               .Direct16(1, 1, {0x001F}).End(), 1, 0, 0, 0, 0, 248},
      {"pixel patterns are read over", Builder(2, 1, 1).Op(0x13).Word(2).Long(0).Long(0).Long(0).Byte(0)
                                            .Op(0x12).Word(1).Long(0).Long(0).Word(0x8001).Rect(0, 0, 8, 8)
                                            .MapHead(0, 1, 1, 1).Long(0).Word(0).Word(1).Long(0).Long(0).Long(0)
                                            .Long(0).Long(0).Long(0).Direct16(1, 1, {0x03E0}).End(), 1,
       0, 0, 0, 248, 0},
      {"a scaled copy draws nothing", Builder(2, 2, 2).Direct16(1, 1, {0}, 2, 2).End(), 1, 0, 0, 255, 255, 255},
      {"version 1 paints with the pen", Builder(1, 4, 4).Byte(0x01).Word(10).Rect(0, 0, 4, 4).Byte(0x31)
                                            .Rect(1, 1, 3, 3).End(1), 1, 1, 1, 0, 0, 0},
      {"no clip, no pen", Builder(2, 4, 4).Op(0x31).Rect(0, 0, 4, 4).End(), 1, 1, 1, 255, 255, 255},
      {"0x00 0x11 0x02 0xFE", std::string(512, '\0') + std::string("\0\0\0\0\0\0\0\1\0\1\0\x11\x02\xFE", 14), 8,
       0, 0, 0, 0, 0},
      {"cut short", Builder(2, 1, 1).Direct16(1, 1, {0}).bytes.substr(0, 560), 3, 0, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    ULONG rc = 0;
    const Picture p = LoadBytes(c.bytes, &rc);
    if (c.rc != QVIO_OK) {
      EXPECT_NE(rc, QVIO_OK) << c.what;
      continue;
    }
    ASSERT_EQ(rc, QVIO_OK) << c.what;
    const UBYTE *px = p.At(ULONG(c.x), ULONG(c.y));
    EXPECT_EQ(px[0], c.r) << c.what;
    EXPECT_EQ(px[1], c.g) << c.what;
    EXPECT_EQ(px[2], c.b) << c.what;
  }
}

TEST_F(PICT, PenLinesAndPolygons) {
  // A line from (3, 1) by dh -1 (0xFF), dv 0 leaves pixels 2 and 3 of row 1 black.
  ULONG rc = 0;
  Picture p = LoadBytes(Builder(2, 5, 3).Clip(3, 5).Op(0x22).Word(1).Word(3).Byte(0xFF).Byte(0).End(), &rc);
  ASSERT_EQ(rc, QVIO_OK);
  EXPECT_EQ(p.At(3, 1)[0], 0);
  EXPECT_EQ(p.At(2, 1)[0], 0);
  EXPECT_EQ(p.At(1, 1)[0], 255);
  // A filled triangle; with a 0 x 0 pen nothing.
  auto triangle = [](bool noPen) {
    Builder b(2, 9, 9);
    b.Clip(9, 9);
    if (noPen) b.Op(0x07).Word(0).Word(0);
    b.Op(0x71).Word(10 + 3 * 4).Rect(0, 0, 8, 8).Word(0).Word(0).Word(8).Word(0).Word(8).Word(8);
    return b.End();
  };
  p = LoadBytes(triangle(false), &rc);
  ASSERT_EQ(rc, QVIO_OK);
  EXPECT_EQ(p.At(2, 5)[0], 0);      // inside
  EXPECT_EQ(p.At(7, 1)[0], 255);    // outside
  p = LoadBytes(triangle(true), &rc);
  ASSERT_EQ(rc, QVIO_OK);
  EXPECT_EQ(p.At(2, 5)[0], 255);
}

// Plays the opcodes of a picture built by the builder (frame 0, 0, h, w);
// its outcome, work and first plane.
struct Played {
  qvio::pict::Outcome outcome;
  uint64_t work;
  std::vector<UBYTE> red;
};
Played Play(const std::string &picture, int w, int h) {
  const size_t first = 512 + 2 + 8 + 4;  // head, size, frame, version 2 marker
  qvio::pict::Player player(reinterpret_cast<const UBYTE *>(picture.data()) + first, picture.size() - first,
                            ULONG(first), 2, {0, 0, h, w});
  Played played{player.Play(), 0, {}};
  played.work = player.Work();
  played.red = player.TakePlane(0);
  return played;
}

TEST(PICTWork, DrawingFarBeyondTheFrameCostsOnlyWhatTheFrameShows) {
  // Each picture names coordinates tens of thousands of pixels beyond its
  // 16 x 16 frame; dot by dot each would take from 60 000 to 700 000 pen
  // dots, but its work stays within twice the frame's pixels.
  constexpr int kSide = 16;
  struct Case {
    const char *what;
    std::string bytes;
    int x, y;  // a pixel it paints black
  } cases[] = {
      {"polygon spans", Builder(2, kSide, kSide).Clip(kSide, kSide).Op(0x71).Word(10 + 4 * 4).Rect(0, 0, 0, 0)
                            .Word(2).Word(-30000).Word(2).Word(30000).Word(12).Word(30000).Word(12).Word(-30000).End(),
       8, 6},
      {"a line", Builder(2, kSide, kSide).Clip(kSide, kSide).Op(0x20).Word(4).Word(-32000).Word(5).Word(32000).End(),
       8, 5},
      {"a steep line", Builder(2, kSide, kSide).Clip(kSide, kSide).Op(0x20).Word(-32000).Word(5).Word(32000).Word(7)
                           .End(), 6, 8},
      {"a framed rectangle", Builder(2, kSide, kSide).Clip(kSide, kSide).Op(0x30).Rect(-32000, 3, 32000, 32000).End(),
       3, 9},
  };
  for (const Case &c : cases) {
    const Played played = Play(c.bytes, kSide, kSide);
    EXPECT_EQ(played.outcome, qvio::pict::Outcome::End) << c.what;
    EXPECT_LE(played.work, 2u * kSide * kSide) << c.what;
    EXPECT_EQ(played.red[size_t(c.y) * kSide + size_t(c.x)], 0) << c.what;
  }
}

TEST_F(PICT, PicturesThatWouldDrawForSecondsAreRefusedAsDamaged) {
  // Painting the whole 16 x 16 frame again and again: a little under the
  // work a picture may take loads, a little over is refused, and no part of
  // it is shown.
  constexpr int kSide = 16;
  const int paintsAllowed = int(qvio::pict::kLeastWork / (kSide * kSide + 1));
  for (int paints : {paintsAllowed - 10, paintsAllowed + 10}) {
    Builder b(2, kSide, kSide);
    b.Clip(kSide, kSide).Op(0x31).Rect(0, 0, kSide, kSide);
    for (int i = 1; i < paints; ++i) b.Op(0x39);
    ULONG rc = 0;
    const Picture p = LoadBytes(b.End(), &rc);
    if (paints < paintsAllowed) {
      EXPECT_EQ(rc, QVIO_OK);
      EXPECT_EQ(p.At(3, 3)[0], 0);
    } else {
      EXPECT_EQ(rc, QVIO_BADDATA);
      EXPECT_TRUE(p.rgb.empty());
    }
  }
}

TEST_F(PICT, IndexedMaps) {
  // A PackBitsRect of 4-bit pixels through a colour table of two entries,
  // rows of 8 bytes: one packed row (a literal run).
  Builder b(2, 16, 1);
  b.Op(0x98).Word(0x8000 | 8).Rect(0, 0, 1, 16).MapHead(0, 4, 1, 4);
  b.Long(0).Word(0).Word(1).Word(0).Word(0xFF00).Word(0).Word(0).Word(1).Word(0).Word(0).Word(0xFF00);
  b.Rect(0, 0, 1, 16).Rect(0, 0, 1, 16).Word(0);
  b.Byte(1 + 8).Byte(7).Byte(0x01).Byte(0x10).Byte(0).Byte(0).Byte(0).Byte(0).Byte(0).Byte(0);
  ULONG rc = 0;
  Picture p = LoadBytes(b.End(), &rc);
  ASSERT_EQ(rc, QVIO_OK);
  EXPECT_EQ(p.At(0, 0)[0], 255);  // index 0: red
  EXPECT_EQ(p.At(1, 0)[2], 255);  // index 1: blue
  EXPECT_EQ(p.At(2, 0)[2], 255);
  EXPECT_EQ(p.At(3, 0)[0], 255);
  // A bitmap of 1-bit rows of 6 bytes: read unpacked, 1 is black.
  Builder m(2, 48, 2);
  m.Op(0x90).Word(6).Rect(0, 0, 2, 48).Rect(0, 0, 2, 48).Rect(0, 0, 2, 48).Word(0);
  for (int v : {0x80, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0xFF}) m.Byte(v);
  p = LoadBytes(m.End(), &rc);
  ASSERT_EQ(rc, QVIO_OK);
  EXPECT_EQ(p.At(0, 0)[0], 0);
  EXPECT_EQ(p.At(1, 0)[0], 255);
  EXPECT_EQ(p.At(47, 0)[0], 0);
  EXPECT_EQ(p.At(47, 1)[0], 0);
  EXPECT_EQ(p.At(0, 1)[0], 255);
}

TEST(PICTTransfer, Modes) {
  using qvio::pict::RGB;
  const RGB fg{1, 2, 3}, bg{200, 201, 202}, op{10, 10, 10};
  struct Case {
    int mode;
    RGB source, dst, expected;
  } cases[] = {
      {0, {0, 0, 0}, {9, 9, 9}, fg},
      {0, {5, 5, 5}, {9, 9, 9}, bg},
      {7, {255, 255, 255}, {9, 9, 9}, bg},   // notSrcBic (pen mode 15)
      {7, {0, 0, 0}, {9, 9, 9}, {9, 9, 9}},
      {35, {20, 20, 20}, {15, 15, 15}, {10, 10, 10}},  // subPin below the op colour
      {35, {5, 5, 5}, {100, 100, 100}, {95, 95, 95}},
      {33, {100, 100, 100}, {100, 100, 100}, {10, 10, 10}},  // addPin
      {34, {200, 200, 200}, {100, 100, 100}, {44, 44, 44}},  // addOver
      {37, {1, 50, 3}, {4, 5, 6}, {4, 50, 6}},
      {39, {1, 50, 3}, {4, 5, 6}, {1, 5, 3}},
      {36, bg, {9, 9, 9}, {9, 9, 9}},
  };
  for (const Case &c : cases) {
    const RGB got = qvio::pict::Transfer(c.mode, c.source, c.dst, fg, bg, op);
    EXPECT_TRUE(got == c.expected) << "mode " << c.mode << ": " << int(got.r) << "," << int(got.g) << "," << int(got.b);
  }
}

TEST(PICTTransfer, RepeatedTransfersInOneStep) {
  // A run of pen dots covers a pixel many times; one step must leave what
  // the transfers one after the other leave.
  using qvio::pict::RGB;
  const RGB fg{1, 2, 3}, bg{200, 201, 202};
  const RGB sources[] = {{0, 0, 0}, {255, 255, 255}, {20, 130, 250}};
  for (int mode : {0, 1, 2, 3, 4, 5, 6, 7, 32, 33, 34, 35, 36, 37, 38, 39, 64})
    for (const RGB &source : sources)
      for (const RGB op : {RGB{10, 128, 250}, RGB{1, 255, 0}})
        for (uint64_t times : {1, 2, 3, 7, 256, 301}) {
          RGB stepped{9, 140, 255};
          const RGB start = stepped;
          for (uint64_t n = 0; n < times; ++n) stepped = qvio::pict::Transfer(mode, source, stepped, fg, bg, op);
          const RGB once = qvio::pict::TransferTimes(mode, source, start, fg, bg, op, times);
          EXPECT_TRUE(once == stepped) << "mode " << mode << " times " << times << ": " << int(once.r) << ","
                                       << int(once.g) << "," << int(once.b) << " for " << int(stepped.r) << ","
                                       << int(stepped.g) << "," << int(stepped.b);
        }
}

}  // namespace
