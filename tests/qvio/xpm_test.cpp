// X pixmaps: files written by ImageMagick and netpbm load with the right
// pixels, colour lines and specifications, XPM 1, and what we save (exact
// colours or the fixed palette) is read back by them.
#include <filesystem>
#include <set>

#include "picture_testutil.h"

namespace {

using picturetest::Fixture;
using picturetest::Picture;

// Tests X pixmaps by loading outside files, single-pixel files with varied colour lines and the
// older array form, then by saving pictures and reading them back. Comparisons are exact as long
// as the colours fit the file's own table; the last test goes beyond that and checks the fixed
// palette instead. Colours and Stripes build the pictures that reach the limits of colour count
// and row length.
class XPM : public picturetest::FormatFixture {
 protected:
  // A 1 x 1 XPM 3 file with the colour line given.
  std::string OnePixel(const std::string &colourLine) {
    // Each call overwrites the same file, so load one result before asking for the next. The head
    // "1 1 1 1" gives width, height, colours and characters per pixel; the colour line must
    // therefore start with the key a that the pixel row uses.
    const std::string path = Path("one.xpm");
    picturetest::WriteBytes(path, "/* XPM */\nstatic const char *one[] = {\n\"1 1 1 1\",\n\"" + colourLine +
                                     "\",\n\"a\"\n};\n");
    return path;
  }
};

TEST_F(XPM, FilesOfOutsideWritersLoad) {
  struct Case {
    const char *file, *expected;
  } cases[] = {
      {"colour_im.xpm", "colour.ppm"},  // colour names among them
      {"colour_netpbm.xpm", "colour.ppm"},
      {"palette_netpbm.xpm", "palette.ppm"},
  };
  for (const Case &c : cases) ExpectLoads(Fixture(c.file), "XPM", picturetest::ReadNetpbm(Fixture(c.expected)));
}

TEST_F(XPM, ColourLines) {
  // The c entry wins over m in either order, and a line with only a symbol or no key fails. Short
  // components are scaled to the full range: 8 in rgb:ff/8/0 gives 8 * 255 / 15 = 136. The
  // intensity 0.5 gives 127.5, cut to 127. Five hex digits cannot be split among three channels
  // and are refused.
  struct Case {
    const char *line;
    int r, g, b;  // -1: the load fails
  } cases[] = {
      {"a m black c red", 255, 0, 0},
      {"a c red m black", 255, 0, 0},
      {"a s symbol", -1, 0, 0},
      {"a c None", 127, 127, 127},
      {"a c #fff", 255, 255, 255},
      {"a c #ffffffffffff", 255, 255, 255},
      {"a c #804020", 128, 64, 32},
      {"a c #12345", -1, 0, 0},
      {"a c rgb:ff/8/0", 255, 136, 0},
      {"a c rgbi:1/0.5/0", 255, 127, 0},
      {"a c dark orange", 255, 140, 0},
      {"a c DarkOrange1", 255, 127, 0},
      {"a c no-such-colour", -1, 0, 0},
      {"a red", -1, 0, 0},
  };
  for (const Case &c : cases) {
    ULONG rc = 0;
    QVIO_ImageBuffer *b = Load(OnePixel(c.line), &rc);
    if (c.r < 0) {
      EXPECT_EQ(b, nullptr) << c.line;
      EXPECT_EQ(rc, QVIO_UNKNOWNFORMAT) << c.line;
      continue;
    }
    ASSERT_NE(b, nullptr) << c.line << " result " << rc;
    const Picture p = picturetest::PictureOf(b);
    EXPECT_EQ(p.At(0, 0)[0], c.r) << c.line;
    EXPECT_EQ(p.At(0, 0)[1], c.g) << c.line;
    EXPECT_EQ(p.At(0, 0)[2], c.b) << c.line;
    QVIO_FreeBuffer(b);
  }
}

TEST_F(XPM, FirstFormLoadsPastItsMonochromeArray) {
  const std::string path = Path("old.xpm");
  picturetest::WriteBytes(path,
                         "#define old_format 1\n#define old_width 2\n#define old_height 2\n#define old_ncolors 2\n"
                         "#define old_chars_per_pixel 1\nstatic char *old_mono[] = {\n\"a\", \"white\",\n"
                         "\"b\", \"black\"\n};\nstatic char *old_colors[] = {\n\"a\", \"#ff0000\",\n"
                         "\"b\", \"#0000ff\"\n};\nstatic char *old_pixels[] = {\n\"ab\",\n\"ba\"\n};\n");
  // Both colour arrays define a and b. Red, blue, blue, red can only come from old_colors; taking
  // old_mono would give white and black.
  Picture expected{2, 2, {255, 0, 0, 0, 0, 255, 0, 0, 255, 255, 0, 0}};
  ExpectLoads(path, "XPM", expected);
}

// A picture of n distinct colours (and as many pixels).
Picture Colours(ULONG n) {
  Picture p{n, 1, {}};
  // Green keeps colours apart once red and blue repeat: 44 gives (44, 0, 52) and 300 gives (44,
  // 100, 52).
  for (ULONG i = 0; i < n; ++i) p.rgb.insert(p.rgb.end(), {UBYTE(i % 256), UBYTE(100 * (i / 256)), UBYTE(i * 7)});
  return p;
}

// A picture n pixels wide of four colours in stripes.
Picture Stripes(ULONG n) {
  Picture p{n, 2, {}};
  // Red repeats every four pixels and blue every three, so the pairs run through twelve colours,
  // few enough for one character per pixel.
  for (ULONG i = 0; i < 2 * n; ++i) p.rgb.insert(p.rgb.end(), {UBYTE(i % 4 * 60), 0, UBYTE(i % 3 * 90)});
  return p;
}

TEST_F(XPM, SavedPixmapsAreReadBackByOutsideReaders) {
  // 64 and 65 colours lie on either side of the step from one to two characters per pixel.
  struct Case {
    Picture picture;
    const char *charsPerPixel;  // the head's last value
    int tolerance;              // the fixed palette changes colours
  } cases[] = {
      {picturetest::ReadNetpbm(Fixture("colour.ppm")), "1\"", 0},
      {Colours(64), "1\"", 0},
      {Colours(65), "2\"", 0},
      {Colours(255), "2\"", 0},
      {Stripes(2500), "1\"", 0},  // rows far longer than any fixed line buffer
  };
  for (const Case &c : cases) {
    // The dots in the folder and within the file name check that the array name is taken from the
    // last path part and ends at its first dot.
    const std::string saved = Path("dir.x/photo.set.xpm");
    std::filesystem::create_directories(Path("dir.x"));
    ASSERT_EQ(Save(c.picture, saved, "XPM"), QVIO_OK);
    const std::string text = picturetest::ReadBytes(saved);
    EXPECT_NE(text.find("static char *photo[] = {"), std::string::npos);
    EXPECT_NE(text.find(c.charsPerPixel), std::string::npos) << text.substr(0, 200);
    for (const char *command : {"xpmtoppm %s > %s", "convert-im6.q16 %s %s"}) {
      char line[1024];
      std::snprintf(line, sizeof line, command, saved.c_str(), Path("readback.ppm").c_str());
      ASSERT_EQ(picturetest::Run(line), 0) << line;
      EXPECT_TRUE(picturetest::SamePicture(picturetest::ReadNetpbm(Path("readback.ppm")), c.picture)) << command;
    }
    ExpectLoads(saved, "XPM", c.picture);
  }
}

TEST_F(XPM, ManyColoursUseTheFixedPalette) {
  // 300 colours are more than the 256 that the palette can hold, so an exact copy is not expected.
  Picture many = Colours(300);
  const std::string saved = Path("many.xpm");
  ASSERT_EQ(Save(many, saved, "XPM"), QVIO_OK);
  ULONG rc = 0;
  QVIO_ImageBuffer *b = Load(saved, &rc);
  ASSERT_NE(b, nullptr);
  const Picture back = picturetest::PictureOf(b);
  std::set<ULONG> distinct;
  for (ULONG x = 0; x < back.width; ++x) {
    const UBYTE *p = back.At(x, 0);
    distinct.insert(ULONG(p[0]) << 16 | ULONG(p[1]) << 8 | p[2]);
    // Every red is one of the 3-3-2 palette's eight.
    std::set<int> reds;
    // The levels k * 32 are stretched so that 224 becomes 255, and adding 112, half the divisor,
    // rounds to nearest. For k = 1 this is 8272 / 224 = 36, for k = 7 it is 255.
    for (int k = 0; k < 8; ++k) reds.insert((k * 32 * 255 + 112) / 224);
    EXPECT_EQ(reds.count(p[0]), 1u) << int(p[0]);
  }
  EXPECT_LE(distinct.size(), 256u);
  QVIO_FreeBuffer(b);

  Picture grey{4, 4, std::vector<UBYTE>(48, 128)};
  grey.rgb[0] = 1;  // ... with one pixel off: still exact
  ASSERT_EQ(Save(grey, saved, "XPM"), QVIO_OK);
  // Width and height are 4, so this 2 is the colour count. It shows that the picture kept its own
  // two colours.
  EXPECT_NE(picturetest::ReadBytes(saved).find("\t      2\t"), std::string::npos);
  EXPECT_EQ(Save(grey, Path("grey.xpm"), "XPM", true), QVIO_NOSAVER);
}

}  // namespace
