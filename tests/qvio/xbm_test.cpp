// X bitmaps: files written by ImageMagick and netpbm load with the right
// pixels, what we save is read back by them, and the C-source scanner.
#include <cstring>

#include "picture_testutil.h"
#include "qvio/textformat.h"

namespace {

using picturetest::Fixture;
using picturetest::Picture;

// Tests X bitmaps in both directions, with mono.pgm as the reference picture. Fixtures from
// outside writers must load to it, and a saved copy must give it back through two outside readers
// and through the library. Short hand-written texts cover unusual headers and data, and the last
// test calls the text scanner directly, without the fixture.
class XBM : public picturetest::FormatFixture {};

TEST_F(XBM, FilesOfOutsideWritersLoad) {
  const Picture expected = picturetest::ReadNetpbm(Fixture("mono.pgm"));
  // 13 is no multiple of 8, so each row ends in a partly used byte and the padding bits get tested
  // too.
  ASSERT_EQ(expected.width, 13u);
  for (const char *file : {"mono_im.xbm", "mono_netpbm.xbm"}) ExpectLoads(Fixture(file), "XBM", expected);
}

TEST_F(XBM, SavedBitmapsAreReadBackByOutsideReaders) {
  const Picture mono = picturetest::ReadNetpbm(Fixture("mono.pgm"));
  const std::string saved = Path("logo.test.xbm");
  ASSERT_EQ(Save(mono, saved, "XBM"), QVIO_OK);
  const std::string text = picturetest::ReadBytes(saved);
  // rfind with position 0 tests for a prefix. The names start with logo because logo.test.xbm is
  // cut at its first dot.
  EXPECT_EQ(text.rfind("#define logo_width 13\n#define logo_height 7\nstatic char logo_bits[] = {\n", 0), 0u);
  struct Reader {
    const char *command;
    const char *output;
  } readers[] = {{"xbmtopbm %s > %s", "netpbm.pbm"}, {"convert-im6.q16 %s %s", "im.pgm"}};
  for (const Reader &r : readers) {
    char command[1024];
    std::snprintf(command, sizeof command, r.command, saved.c_str(), Path(r.output).c_str());
    ASSERT_EQ(picturetest::Run(command), 0) << command;
    EXPECT_TRUE(picturetest::SamePicture(picturetest::ReadNetpbm(Path(r.output)), mono)) << r.command;
  }
  ExpectLoads(saved, "XBM", mono);
}

TEST_F(XBM, HandWrittenFiles) {
  // The lowest bit is the leftmost pixel and a set bit is black, so pixel 9 is bit 1 of the second
  // byte. 0x02 has it set, giving 0; 0xfd has it clear, giving 255. The first text ends after 2 of
  // its 20 data bytes and must still load.
  struct Case {
    const char *text;
    ULONG width;  // 0: not recognised
    UBYTE first, tenth;  // grey of pixels (0,0) and (9,0)
  } cases[] = {
      // The x of the names and the 0 of the values are no start of the data.
      {"#define box_width 10\n#define box_height 10\nstatic char box_bits[] = {\n 0x01, 0x02,\n", 10, 0, 0},
      {"/* a comment **/\n#define a_width 10\n#define a_height 1\nstatic char a_bits[] = { 0x1, 0xfd };", 10, 0, 255},
      {"#define a_width 10001\n#define a_height 1\n 0x00", 0, 0, 0},
      {"#define a_width 8\n#define a_height 1\n", 0, 0, 0},
  };
  for (const Case &c : cases) {
    const std::string path = Path("case.xbm");
    picturetest::WriteBytes(path, c.text);
    ULONG rc = 0;
    QVIO_ImageBuffer *b = Load(path, &rc);
    // Refused are a width of 10001 and a header with no data after it.
    if (!c.width) {
      EXPECT_EQ(b, nullptr) << c.text;
      continue;
    }
    ASSERT_NE(b, nullptr) << c.text << " result " << rc;
    EXPECT_EQ(b->width, c.width);
    const Picture p = picturetest::PictureOf(b);
    EXPECT_EQ(p.At(0, 0)[0], c.first) << c.text;
    EXPECT_EQ(p.At(9, 0)[0], c.tenth) << c.text;
    QVIO_FreeBuffer(b);
  }
}

TEST_F(XBM, OnlyRGBImagesAreSaved) {
  const Picture mono = picturetest::ReadNetpbm(Fixture("mono.pgm"));
  // The same picture saves without this last argument in the test above.
  EXPECT_EQ(Save(mono, Path("grey.xbm"), "XBM", true), QVIO_NOSAVER);
}

TEST(CSourceScanner, StepsOverBlanksAndComments) {
  // A lone slash is stepped over like a blank, and reaching the end of the text counts as success.
  // Only an unclosed comment fails, and the pointer is not checked then.
  struct Case {
    const char *text;
    bool found;
    const char *rest;
  } cases[] = {
      {"  /* one */ /** two **/\n#define", true, "#define"},
      {"/ x", true, "x"},
      {"   ", true, ""},
      {"/* never closed", false, ""},
  };
  for (const Case &c : cases) {
    const char *p = c.text;
    EXPECT_EQ(qvio::text::SkipBlanksAndComments(&p), c.found) << c.text;
    if (c.found) {
      EXPECT_STREQ(p, c.rest) << c.text;
    }
  }
  const char *text = "a\r\n\nb\n";
  char line[16];
  ASSERT_TRUE(qvio::text::NextLine(line, sizeof line, &text));
  // A run of line ends stays with the line before it, so the empty line is not returned
  // separately.
  EXPECT_STREQ(line, "a\r\n\n");
  ASSERT_TRUE(qvio::text::NextLine(line, sizeof line, &text));
  EXPECT_STREQ(line, "b\n");
  EXPECT_FALSE(qvio::text::NextLine(line, sizeof line, &text));
  // Both kinds of slash end the folder part, the name stops at its first dot, and a blank becomes
  // an underscore, as a C identifier needs.
  EXPECT_EQ(qvio::text::BaseName("/a/b.c/photo.set.xpm"), "photo");
  EXPECT_EQ(qvio::text::BaseName("C:\\x\\my pic.xbm"), "my_pic");
}

}  // namespace
