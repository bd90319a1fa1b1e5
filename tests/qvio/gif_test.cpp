// GIFQVIO: files of ImageMagick, netpbm and Pillow (interlaced, looping,
// with comments) load exactly; what we save is read back exactly by
// giftopnm, libvips and Pillow; the header fields of small palettes;
// damaged data answers an error; two saves at once write what they would
// one after the other.
#include <gtest/gtest.h>

#include <filesystem>

#include <fstream>
#include <iterator>
#include <thread>

#include "Qv/main.h"
#include "qvio/GIFQVIO.h"
#include "qvio/webfmt_testutil.h"
#include "support/file_testutil.h"

namespace {

using namespace webtest;
using GIFTest = WebFixture;

TEST_F(GIFTest, FilesOfOtherProgramsLoadExactly) {
  for (const char *name : {"im.gif", "im_interlaced.gif", "netpbm.gif", "pil_loop_comment.gif"}) {
    ULONG rc = 0;
    QVIO_ImageBuffer *b = LoadQuiet(Fixture(name), &rc);
    ASSERT_NE(b, nullptr) << name << " " << rc;
    EXPECT_STREQ(b->header->loader_name, "GIF") << name;
    EXPECT_EQ(DifferenceFromPattern(FromBuffer(b)), 0) << name;
    QVIO_FreeBuffer(b);
  }
}

// A GIF of the given bytes after a 2 x 2 screen with a 2-colour table.
std::string Gif(const std::string &blocks) {
  // The 13 bytes are the signature, a 2 x 2 size, a flags byte of 0x80 (a global table of two
  // entries) and two zero bytes; the table that follows is black, then white. Both literals hold
  // zero bytes, so their lengths are passed along, or the strings would end at the first zero.
  return std::string("GIF89a\x02\0\x02\0\x80\0\0", 13) + std::string("\0\0\0\xFF\xFF\xFF", 6) + blocks;
}

TEST_F(GIFTest, OddFilesGiveTheRightAnswer) {
  // The hand-made images start with a 10-byte descriptor, then the minimum code size and one
  // sub-block. With code size 2 the codes are 3 bits wide, read from the low end: 0x3C is binary
  // 00111100, which gives 100 (4, the clear code) and then 111 (7). In the short sub-block the
  // count says 9 and a single byte follows.
  struct Row {
    const char *what;
    std::string bytes;
    ULONG result;
  } rows[] = {
      {"trailer first: an empty picture", Gif(";"), QVIO_OK},
      {"frame smaller than the screen", testfiles::ReadBytes(Fixture("pil_small_frame.gif")), QVIO_UNKNOWNFORMAT},
      // clear (4), then code 7 while the next free code is 6
      {"code above the next free one", Gif(std::string(",\0\0\0\0\x02\0\x02\0\0\x02\x01\x3C\0;", 16)), QVIO_BADDATA},
      {"sub-block shorter than its count", Gif(std::string(",\0\0\0\0\x02\0\x02\0\0\x02\x09\x04", 13)), QVIO_BADDATA},
      {"minimum code size 9", Gif(std::string(",\0\0\0\0\x02\0\x02\0\0\x09\x01\x00\0;", 16)), QVIO_BADDATA},
  };
  for (const Row &row : rows) {
    const std::string path = Path("odd.gif");
    // The stream is a temporary, so it is closed and its bytes are written by the end of this
    // statement, before the file is read.
    std::ofstream(path, std::ios::binary) << row.bytes;
    const ULONG object = Qv_CreateObject("GIFQVIO");
    ULONG identified = 0, loaded = 0;
    QVIO_ImageBuffer *b = ReadThrough(object, path, &identified, &loaded);
    // A refusal while identifying is the answer of the row; the load's code counts only when the
    // file was identified.
    const ULONG result = identified == QVIO_OK ? loaded : identified;
    EXPECT_EQ(result, row.result) << row.what;
    if (b && result == QVIO_OK) {
      // Three different pixels are looked at, one in each plane: (0, 0) in red, (1, 0) in green
      // and (0, 1) in blue. The OR is 0 only when all three bytes are 0, as the empty picture must
      // be black.
      EXPECT_EQ(b->red[0] | b->green[1] | b->blue[b->bytes_per_row], 0) << row.what;
    }
    QVIO_FreeBuffer(b);
    Qv_DisposeObject(object);
  }
}

// A file of ImageMagick's cut short before its image, inside the graphic
// control extension or after it, is damaged (giftopnm refuses it too), not
// a blank picture.
TEST_F(GIFTest, AFileCutShortBeforeItsImageIsDamaged) {
  const std::string whole = testfiles::ReadBytes(Fixture("im.gif"));
  const size_t extension = 13 + 3 * 256;  // screen and its 256-colour table
  // The offsets below hold only if the extension directly follows the 256-colour table, at byte 13
  // + 768 = 781, so a fixture made differently stops the test here.
  ASSERT_EQ(whole.substr(extension, 2), "\x21\xF9");
  // The extension is 8 bytes long. Keeping 3 of them (784 bytes in all) ends the file after the
  // count byte, inside the extension; keeping 8 (789 bytes) ends it just after the extension,
  // where the image should start.
  for (size_t keep : {extension + 3, extension + 8}) {
    const std::string path = Path("cut.gif");
    std::ofstream(path, std::ios::binary) << whole.substr(0, keep);
    if (HaveTool("giftopnm")) {
      int status = 0;
      RunTool("giftopnm '" + path + "'", &status);
      EXPECT_NE(status, 0) << keep << " bytes";
    }
    ULONG rc = 0;
    QVIO_ImageBuffer *b = LoadQuiet(path, &rc);
    EXPECT_EQ(b, nullptr) << keep << " bytes";
    EXPECT_EQ(rc, ULONG(QVIO_BADDATA)) << keep << " bytes";
    QVIO_FreeBuffer(b);
  }
}

// Saves with the given settings and returns the bytes of the file, or an empty string when the
// save fails, which is why callers check for emptiness before they index into the result. The
// settings have to be made before SaveWith; afterwards they are put back to 256 colours, dither 70
// and no interlacing, while the object still exists.
std::string SaveGif(const std::string &path, QVIO_ImageBuffer *b, ULONG colours, ULONG dither, ULONG interlaced) {
  const ULONG object = Qv_CreateObject("GIFQVIO");
  Qv_DoMethod(object, Qv_SetGIFQVIOColours, colours);
  Qv_DoMethod(object, Qv_SetGIFQVIODither, dither);
  Qv_DoMethod(object, Qv_SetGIFQVIOInterlaced, interlaced);
  const ULONG rc = SaveWith(object, b, path);
  Qv_DoMethod(object, Qv_SetGIFQVIOColours, 256);
  Qv_DoMethod(object, Qv_SetGIFQVIODither, 70);
  Qv_DoMethod(object, Qv_SetGIFQVIOInterlaced, 0);
  Qv_DisposeObject(object);
  return rc == QVIO_OK ? testfiles::ReadBytes(path) : std::string();
}

TEST_F(GIFTest, SavedFilesAreReadBackExactly) {
  for (ULONG interlaced : {0u, 1u}) {
    QVIO_ImageBuffer *b = PatternBuffer(QVIO_BUF_RGB8PLANAR);
    const std::string path = Path("out.gif");
    const std::string bytes = SaveGif(path, b, 256, 0, interlaced);  // 192 colours: no loss
    QVIO_FreeBuffer(b);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.substr(0, 6), "GIF89a");
    // The flags are 0xF7: the top bit announces a global table, and the low three bits, 7, make it
    // 2 to the power 8 = 256 entries, or 768 bytes. The offset in the next check relies on that
    // size.
    EXPECT_EQ(UBYTE(bytes[10]), 0x80 + 7 * 16 + 7);
    // The image descriptor starts at 13 + 768 and its flags are its tenth byte. Comparing the
    // whole byte also pins that there is no local colour table.
    EXPECT_EQ(UBYTE(bytes[13 + 768 + 9]), interlaced ? 0x40 : 0);
    EXPECT_EQ(bytes.back(), ';');
    ULONG rc = 0;
    b = LoadQuiet(path, &rc);
    ASSERT_NE(b, nullptr) << rc;
    EXPECT_EQ(DifferenceFromPattern(FromBuffer(b)), 0);
    QVIO_FreeBuffer(b);
    for (const char *tool : {"giftopnm", "vips", "pillow"})
      EXPECT_EQ(DifferenceFromPattern(DecodeWith(tool, path)), 0) << tool << " interlaced " << interlaced;
  }
}

// A buffer of `colours` flat colours in vertical stripes.
QVIO_ImageBuffer *Stripes(ULONG colours) {
  // The pattern buffer only supplies the planes and the size; every pixel is then drawn over. The
  // caller frees the buffer.
  QVIO_ImageBuffer *b = PatternBuffer(QVIO_BUF_RGB8PLANAR);
  for (ULONG y = 0; y < b->height; ++y)
    for (ULONG x = 0; x < b->width; ++x) {
      const ULONG i = y * b->bytes_per_row + x, k = x % colours;
      // Up to 5 colours nothing wraps: k = 4 gives red 200, green 95 and blue 52. From k = 6 on,
      // red would pass 255.
      b->red[i] = UBYTE(k * 50), b->green[i] = UBYTE(255 - k * 40), b->blue[i] = UBYTE(k * 13);
    }
  return b;
}

// The table has the smallest power of two that holds the colours: 2 colours need 1 bit, 3 need 2
// bits (4 entries) and 5 need 3 bits (8 entries), even though the saver is allowed 256.
TEST_F(GIFTest, TableSizeFollowsThePaletteBuilt) {
  struct Row {
    ULONG colours, tableBits;
  } rows[] = {{2, 1}, {5, 3}, {3, 2}};
  for (const Row &row : rows) {
    QVIO_ImageBuffer *b = Stripes(row.colours);
    const std::string path = Path("small.gif");
    const std::string bytes = SaveGif(path, b, 256, 70, 0);
    QVIO_FreeBuffer(b);
    ASSERT_FALSE(bytes.empty());
    const ULONG bits = row.tableBits;
    EXPECT_EQ(UBYTE(bytes[10]), 0x80 + (bits - 1) * 16 + (bits - 1)) << row.colours;
    // The descriptor follows the table, so it moves with the table's size: byte 19 for 1 bit, 25
    // for 2 bits and 37 for 3 bits.
    const size_t descriptor = 13 + 3 * (size_t(1) << bits);
    ASSERT_EQ(bytes[descriptor], ',');
    // The code size byte comes right after the 10-byte descriptor. GIF allows no minimum code size
    // below 2, so the two-colour file has 2 here although its table needs 1 bit.
    EXPECT_EQ(UBYTE(bytes[descriptor + 10]), std::max<ULONG>(bits, 2)) << "minimum code size";
    if (HaveTool("giftopnm")) {
      const Picture p = DecodeWith("giftopnm", path);
      ASSERT_EQ(p.width, kWidth);
      for (ULONG x = 0; x < kWidth; ++x) EXPECT_EQ(p.At(x, 5)[0], UBYTE((x % row.colours) * 50)) << x;
    }
  }
}

// Refused by the driver before any file is made, with the saver's code.
TEST_F(GIFTest, GreyImagesAreRefused) {
  QVIO_ImageBuffer *b = PatternBuffer(QVIO_BUF_GREY8);
  const ULONG object = Qv_CreateObject("GIFQVIO");
  EXPECT_EQ(SaveWith(object, b, Path("grey.gif")), QVIO_NOSAVER);
  EXPECT_FALSE(std::filesystem::exists(Path("grey.gif")));
  Qv_DisposeObject(object);
  QVIO_FreeBuffer(b);
}

// A photo-like picture: smooth gradients and fine noise, many colours.
QVIO_ImageBuffer *Photo(ULONG width, ULONG height) {
  QVIO_ImageBuffer *b = PatternBuffer(QVIO_BUF_RGB8PLANAR, width, height);
  ULONG seed = 12345;
  for (ULONG y = 0; y < height; ++y)
    for (ULONG x = 0; x < width; ++x) {
      // A fixed seed gives the same noise in every run. Bits 16 to 19 are taken, so n lies between
      // 0 and 15.
      seed = seed * 1103515245 + 12345;
      const ULONG n = (seed >> 16) & 15, i = y * b->bytes_per_row + x;
      // Red and green can pass 255 near the far edges and then wrap: at x = 319 of 320 the
      // gradient is 254, and with n = 15 the sum 269 becomes 13. Blue stays at 156 or below.
      b->red[i] = UBYTE((x * 255 / width + n) & 0xFF);
      b->green[i] = UBYTE((y * 255 / height + n) & 0xFF);
      b->blue[i] = UBYTE(((x + y) * 127 / (width + height) + 2 * n) & 0xFF);
    }
  return b;
}

TEST_F(GIFTest, SavesOnTwoThreadsWriteWhatTheyWouldOneByOne) {
  QVIO_ImageBuffer *a = Photo(320, 200), *b = Photo(200, 320);
  const std::string aAlone = SaveGif(Path("a.gif"), a, 64, 70, 0);
  const std::string bAlone = SaveGif(Path("b.gif"), b, 64, 70, 1);
  ASSERT_FALSE(aAlone.empty());
  ASSERT_FALSE(bAlone.empty());
  for (int round = 0; round < 3; ++round) {
    std::string aTogether, bTogether;
    // The two saves differ in picture and in interlacing, so a setting or table leaking from one
    // into the other would change the bytes. Each thread has its own buffer and file, and
    // bTogether is read only after the join.
    std::thread other([&] { bTogether = SaveGif(Path("b2.gif"), b, 64, 70, 1); });
    aTogether = SaveGif(Path("a2.gif"), a, 64, 70, 0);
    other.join();
    EXPECT_EQ(aTogether, aAlone) << round;
    EXPECT_EQ(bTogether, bAlone) << round;
  }
  ULONG rc = 0;
  QVIO_ImageBuffer *back = LoadQuiet(Path("a.gif"), &rc);
  ASSERT_NE(back, nullptr) << rc;
  EXPECT_EQ(back->width, 320u);
  QVIO_FreeBuffer(back);
  QVIO_FreeBuffer(a);
  QVIO_FreeBuffer(b);
}

}  // namespace
