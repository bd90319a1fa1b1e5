// IFF ILBM pictures through the I/O library: files of netpbm (24 planes
// packed and plain, a colour map) load with the right pixels, our 24-plane
// files are read back by netpbm, and hand-made files pin odd chunks,
// ByteRun1, palettes, masks and the plane counts the class refuses.
#include <gtest/gtest.h>

#include "formats_testutil.h"

namespace {

using namespace formatstest;
using IlbmFiles = FormatFixture;

// The 20 bytes of a BMHD chunk: size, position, then planes, masking, compression and a pad byte,
// the transparent colour, the pixel aspect 1:1 and the page size, which repeats the picture's.
std::string Bmhd(int w, int h, int planes, int masking, int compression) {
  return BE16(w) + BE16(h) + BE16(0) + BE16(0) + char(planes) + char(masking) + char(compression) + '\0' +
         BE16(0) + char(1) + char(1) + BE16(w) + BE16(h);
}

// Plane rows of one picture row of byte values, plane 0 first.
std::string PlaneRows(const std::vector<int> &values, int planes) {
  // Plane rows are padded to whole 16-bit words: 4 pixels take 2 bytes, 17 pixels take 4.
  const size_t rowBytes = (values.size() + 15) / 16 * 2;
  std::string out;
  for (int k = 0; k < planes; ++k) {
    std::string row(rowBytes, '\0');
    // The leftmost pixel is the highest bit of a byte. For the values 3, 15, 0, 9 plane 0 has the
    // bits 1101, so its first byte is 0xD0; plane 2 has 0100, which is 0x40.
    for (size_t x = 0; x < values.size(); ++x)
      if (values[x] >> k & 1) row[x / 8] = char(row[x / 8] | 0x80 >> (x % 8));
    out += row;
  }
  return out;
}

// The FORM size counts the 4 bytes of the type and the chunks, but not the 8 bytes of id and size
// ahead of them.
std::string Form(const std::string &chunks) { return "FORM" + BE32(uint32_t(4 + chunks.size())) + "ILBM" + chunks; }

TEST_F(IlbmFiles, FilesOfOutsideToolsLoad) {
  ExpectFixture("netpbm_24.iff", Drawn::Rgb, 7, 5);
  ExpectFixture("netpbm_24_plain.iff", Drawn::Rgb, 7, 5);
  ExpectFixture("netpbm_cmap.iff", Drawn::Few, 7, 5);
}

TEST_F(IlbmFiles, OurFilesAreReadByNetpbm) {
  // planeRow is the expected length of one plane row in bytes, padding included: 17 pixels need 4
  // bytes and 5 need 2. The width of 640 is the one case with a mode other than 0.
  const struct {
    int width, height;
    uint32_t mode, planeRow;
  } kCases[] = {{17, 2, 0, 4}, {5, 3, 0, 2}, {640, 2, 0x8004, 80}, {320, 200, 0, 40}};
  for (const auto &c : kCases) {
    const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height);
    QVIO_ImageBuffer *b = PatternBuffer(c.width, c.height);
    ASSERT_EQ(Save(b, Path("ours.iff"), "ILBM"), QVIO_OK) << what;
    QVIO_FreeBuffer(b);
    const std::string file = ReadFile(Path("ours.iff"));
    const size_t camg = file.find("CAMG"), body = file.find("BODY");
    ASSERT_NE(camg, std::string::npos);
    EXPECT_EQ(file.substr(camg + 8, 4), BE32(c.mode)) << what;
    // The body is pinned to its unpacked size: 17 x 2 pixels in 24 planes make 2 * 4 * 24 = 192
    // bytes.
    EXPECT_EQ(file.substr(body + 4, 4), BE32(c.height * c.planeRow * 24)) << what;
    EXPECT_EQ(file.substr(4, 4), BE32(uint32_t(file.size() - 8))) << what;
    // The checks of the file's own bytes above run even where netpbm is not installed.
    if (!HaveTools("ilbmtoppm")) continue;
    int status = 0;
    const Pnm pnm = ParsePnm(RunTool("ilbmtoppm " + Path("ours.iff"), &status));
    ASSERT_EQ(status, 0) << what;
    ASSERT_EQ(pnm.width, c.width) << what;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) ASSERT_EQ(pnm.At(x, y), Pattern(x, y)) << what << " " << x << "," << y;
  }
}

TEST_F(IlbmFiles, HandMadeFiles) {
  std::string cmap16;
  // Colour i is (16i, i, 255 - i), so the index can be read off a loaded pixel: 3 gives (48, 3,
  // 252) and 9 gives (144, 9, 246), the values expected below.
  for (int i = 0; i < 16; ++i) cmap16 += std::string{char(16 * i), char(i), char(255 - i)};
  const std::vector<int> row4 = {3, 15, 0, 9};
  const std::string maskRow(2, '\xff');
  // The same picture packed: each plane row a literal run of 2 bytes
  // ahead of a 128 control byte.
  const std::string plainMasked = PlaneRows(row4, 4) + maskRow;
  std::string packedMasked;
  // Each 2-byte row becomes 4 bytes. The control byte 128 stands for no data in ByteRun1; a reader
  // that took it for a run would lose step with the rows after it.
  for (size_t at = 0; at < plainMasked.size(); at += 2)
    packedMasked += std::string("\x80\x01", 2) + plainMasked.substr(at, 2);
  // The refused files are built so that the intended defect decides. The bodies of 24 and 80 bytes
  // are just right for 12 and 40 planes of 2 bytes, and 800 bytes suffice for either of the two
  // headers (8 or 480). The body cut short has 8 of the 32 bytes that four rows need.
  const struct {
    const char *what;
    std::string file;
    ULONG rc;
    RGB first, last;  // pixels 0 and 3 of row 0
  } kCases[] = {
      {"an odd chunk before the header and 16 colours",
       Form(Chunk("NAME", "abc") + Chunk("BMHD", Bmhd(4, 1, 4, 0, 0)) + Chunk("CMAP", cmap16) +
            Chunk("BODY", PlaneRows(row4, 4))),
       QVIO_OK, {48, 3, 252}, {144, 9, 246}},
      {"a masked picture", Form(Chunk("BMHD", Bmhd(4, 1, 4, 1, 0)) + Chunk("CMAP", cmap16) +
                                Chunk("BODY", plainMasked)),
       QVIO_OK, {48, 3, 252}, {144, 9, 246}},
      {"a masked picture, packed with 128 control bytes",
       Form(Chunk("BMHD", Bmhd(4, 1, 4, 1, 1)) + Chunk("CMAP", cmap16) + Chunk("BODY", packedMasked)), QVIO_OK,
       {48, 3, 252}, {144, 9, 246}},
      {"8 planes without colours: grey", Form(Chunk("BMHD", Bmhd(4, 1, 8, 0, 0)) +
                                              Chunk("BODY", PlaneRows({200, 1, 2, 77}, 8))),
       QVIO_OK, {200, 200, 200}, {77, 77, 77}},
      {"a body cut short", Form(Chunk("BMHD", Bmhd(4, 4, 4, 0, 0)) + Chunk("BODY", PlaneRows(row4, 4))),
       QVIO_READERROR, {}, {}},
      {"a body before the header", Form(Chunk("BODY", PlaneRows(row4, 4)) + Chunk("BMHD", Bmhd(4, 1, 4, 0, 0))),
       QVIO_READERROR, {}, {}},
      {"a second, larger header", Form(Chunk("BMHD", Bmhd(4, 1, 4, 0, 0)) + Chunk("BMHD", Bmhd(40, 10, 8, 0, 0)) +
                                       Chunk("BODY", std::string(800, 'x'))),
       QVIO_BADDATA, {}, {}},
      {"12 planes", Form(Chunk("BMHD", Bmhd(4, 1, 12, 0, 0)) + Chunk("BODY", std::string(24, 'x'))),
       QVIO_BADDATA, {}, {}},
      {"40 planes", Form(Chunk("BMHD", Bmhd(4, 1, 40, 0, 0)) + Chunk("BODY", std::string(80, 'x'))),
       QVIO_BADDATA, {}, {}},
      {"no header", Form(Chunk("BODY", PlaneRows(row4, 4))), QVIO_UNKNOWNFORMAT, {}, {}},
  };
  for (const auto &c : kCases) {
    QVIO_ImageBuffer *b = nullptr;
    EXPECT_EQ(LoadBytes(c.file, &b), c.rc) << c.what;
    // The expected pixels of the refused files are only placeholders; with no buffer handed over,
    // the result code is all there is to check.
    if (!b) continue;
    EXPECT_EQ(PixelOf(b, 0, 0), c.first) << c.what;
    EXPECT_EQ(PixelOf(b, 3, 0), c.last) << c.what;
    QVIO_FreeBuffer(b);
  }
}

TEST_F(IlbmFiles, OnlyColourBuffersAreSaved) {
  QVIO_ImageBuffer *grey = QVIO_AllocBuffer(4, 4, 8, 0, QVIO_BUF_GREY8, 0);
  EXPECT_EQ(Save(grey, Path("grey.iff"), "ILBM"), QVIO_NOSAVER);
  QVIO_FreeBuffer(grey);
}

}  // namespace
