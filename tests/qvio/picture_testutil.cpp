// Helpers of the format-class tests (picture_testutil.h).
#include "picture_testutil.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Qv/main.h"
#include "qvio/classes.h"
#include "qvio/qvio_testutil.h"

namespace picturetest {

namespace {

// The next number of a netpbm head, skipping blanks and comments.
bool HeadNumber(std::istream &in, ULONG *value) {
  // Stops at the first digit or at the end of the stream, as peek then gives EOF, which isspace
  // accepts and denies. A comment may stand between any two numbers: in "P6\n# text\n7 5" the
  // whole second line is dropped.
  for (int c = in.peek(); c == '#' || std::isspace(c); c = in.peek()) {
    if (c == '#') {
      std::string rest;
      std::getline(in, rest);
    } else {
      in.get();
    }
  }
  // Extraction ends right behind the last digit and leaves the following blank in the stream;
  // ReadNetpbm counts on that.
  return bool(in >> *value);
}

}  // namespace

// The digit after P selects the row layout. The head is read in file order, and any failed read,
// in the head or in a row, gives back an empty picture, never a half-filled one.
Picture ReadNetpbm(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  Picture p;
  char magic[2] = {};
  ULONG maxval = 1;
  if (!in.read(magic, 2) || magic[0] != 'P' || !HeadNumber(in, &p.width) || !HeadNumber(in, &p.height)) return {};
  // P4 has no maxval field, so asking for one would eat pixel data. The value is only read past:
  // samples are taken as one byte each and not rescaled.
  if (magic[1] != '4' && !HeadNumber(in, &maxval)) return {};
  // Exactly one blank parts the head from the pixels. Skipping more would lose pixel bytes that
  // happen to look like blanks, such as 0x20.
  in.get();
  p.rgb.resize(size_t(p.width) * p.height * 3);
  for (ULONG y = 0; y < p.height; ++y) {
    // P4 rows are padded to whole bytes: a width of 10 takes (10 + 7) / 8 = 2 bytes.
    std::vector<char> row(magic[1] == '4' ? (p.width + 7) / 8 : magic[1] == '5' ? p.width : 3 * p.width);
    if (!in.read(row.data(), std::streamsize(row.size()))) return {};
    for (ULONG x = 0; x < p.width; ++x) {
      UBYTE *px = &p.rgb[(size_t(y) * p.width + x) * 3];
      // The leftmost pixel is the top bit and a set bit is black: pixel 9 is bit 6 of byte 1.
      if (magic[1] == '4') px[0] = px[1] = px[2] = (UBYTE(row[x / 8]) >> (7 - x % 8)) & 1 ? 0 : 255;
      else if (magic[1] == '5') px[0] = px[1] = px[2] = UBYTE(row[x]);
      else for (int c = 0; c < 3; ++c) px[c] = UBYTE(row[3 * x + c]);
    }
  }
  return p;
}

void WriteP6(const std::string &path, const Picture &picture) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << picture.width << " " << picture.height << "\n255\n";
  out.write(reinterpret_cast<const char *>(picture.rgb.data()), std::streamsize(picture.rgb.size()));
}

Picture PictureOf(QVIO_ImageBuffer *buffer) {
  Picture p;
  p.width = buffer->width;
  p.height = buffer->height;
  p.rgb.resize(size_t(p.width) * p.height * 3);
  QVIO_GetBufferData(buffer, 0, 0, LONG(p.width), LONG(p.height), p.width * 3, QVIO_PIX_RGB24, p.rgb.data());
  return p;
}

// VC_TEST_DATA must be set in the environment, because a std::string cannot be built from a null
// pointer.
std::string Fixture(const std::string &name) {
  return std::string(std::getenv("VC_TEST_DATA")) + "/qvio/fmt21/" + name;
}

// Compare the result with 0 only: on POSIX systems system() returns a wait status, in which an
// exit code of 1 appears as 256.
int Run(const std::string &command) { return std::system(command.c_str()); }


void FormatFixture::SetUp() {
  dir_ = qviotest::StartLibraryWithClasses("qvioformat");
  ASSERT_FALSE(dir_.empty());
}

void FormatFixture::TearDown() { qviotest::StopLibraryWithClasses(dir_); }

QVIO_ImageBuffer *FormatFixture::Load(const std::string &path, ULONG *rc, ULONG flags) {
  return QVIO_AutoLoadBufferA(path.c_str(), QVIO_LOAD_QUIET | flags, rc, nullptr);
}

QVIO_ImageBuffer *FormatFixture::LoadWith(ULONG object, const std::string &path, ULONG *rc) {
  QVIO_ImageBuffer *b = QVIO_AllocBuffer(1, 1, 24, 0, QVIO_BUF_RGB8PLANAR, 0);
  // Only the buffer structure is wanted at first; pixel memory is allocated again below, once
  // identify has set the real size and type.
  QVIO_FreeBufferMem(b);
  auto *header = static_cast<QVIO_Header *>(std::calloc(1, sizeof(QVIO_Header)));
  b->header = header;
  header->buffer = b;
  // Zeroed because a file under 512 bytes fills only the front, while peek_length still names the
  // whole array.
  UBYTE peek[512] = {};
  std::FILE *f = std::fopen(path.c_str(), "rb");
  if (f) {
    header->file_size = ULONG(std::fread(peek, 1, sizeof peek, f));
    std::fseek(f, 0, SEEK_END);
    header->file_size = ULONG(std::ftell(f));
    std::fseek(f, 0, SEEK_SET);
  }
  header->stream = f;
  header->peek = peek;
  header->peek_length = sizeof peek;
  header->file_name = const_cast<char *>(path.c_str());
  header->pref_rgb_type = QVIO_BUF_RGB8PLANAR;
  header->pref_grey_type = QVIO_BUF_GREY8;
  header->pref_clut_type = QVIO_BUF_RGB8PLANAR;
  header->pref_float_type = QVIO_BUF_RGBFLOAT;
  header->rows_per_step = 32;
  // Wipes the values of the 1 x 1 placeholder, so what the buffer says after identify comes from
  // the format object.
  b->width = b->height = b->depth = b->type = b->bytes_per_row = 0;
  *rc = f ? ULONG(Qv_DoMethod(object, Qv_QVIOIdentify, header)) : QVIO_CANTOPEN;
  // Memory can only be allocated between the two calls: it depends on what identify stored, and
  // the load needs it. A failed identify skips both.
  if (*rc == QVIO_OK) *rc = QVIO_AllocBufferMem(b) ? ULONG(Qv_DoMethod(object, Qv_QVIOLoad, header)) : QVIO_NOMEMORY;
  if (f) std::fclose(f);
  // The header outlives this call with the returned buffer, but the stream is closed, peek lies on
  // this stack and the name belongs to the caller, so none of the three may stay linked.
  header->stream = nullptr;
  header->peek = nullptr;
  header->file_name = nullptr;
  if (*rc == QVIO_OK) return b;
  QVIO_FreeBuffer(b);
  return nullptr;
}

void FormatFixture::ExpectLoads(const std::string &path, const char *loader, const Picture &expected, int tolerance) {
  ULONG rc = 0;
  QVIO_ImageBuffer *b = Load(path, &rc);
  // A failed ASSERT leaves this helper only; the calling test goes on with its next statement.
  ASSERT_NE(b, nullptr) << path << " result " << rc;
  EXPECT_STREQ(b->header->loader_name, loader) << path;
  EXPECT_TRUE(SamePicture(PictureOf(b), expected, tolerance)) << path;
  QVIO_FreeBuffer(b);
}

ULONG FormatFixture::Save(const Picture &picture, const std::string &path, const char *label, bool grey) {
  QVIO_ImageBuffer *b = QVIO_AllocBuffer(picture.width, picture.height, grey ? 8 : 24, 0,
                                         grey ? QVIO_BUF_GREY8 : QVIO_BUF_RGB8PLANAR, 0);
  if (!b) return QVIO_NOMEMORY;
  b->header = static_cast<QVIO_Header *>(std::calloc(1, sizeof(QVIO_Header)));
  b->header->buffer = b;
  if (grey) {
    std::vector<UBYTE> g(picture.rgb.size() / 3);
    // Grey is taken from the red byte alone, without weighting, so the picture should have equal
    // channels.
    for (size_t i = 0; i < g.size(); ++i) g[i] = picture.rgb[3 * i];
    QVIO_SetBufferData(b, 0, 0, LONG(picture.width), LONG(picture.height), picture.width, QVIO_PIX_GREY8, g.data());
  } else {
    QVIO_SetBufferData(b, 0, 0, LONG(picture.width), LONG(picture.height), picture.width * 3, QVIO_PIX_RGB24,
                       picture.rgb.data());
  }
  ULONG quiet = QVIO_LOAD_QUIET;
  // The result is kept until the buffer is freed, so a refused save releases it too.
  const ULONG rc = QVIO_SaveBufferA(b->header, path.c_str(), label, 0, &quiet);
  QVIO_FreeBuffer(b);
  return rc;
}

::testing::AssertionResult SamePicture(const Picture &got, const Picture &expected, int tolerance) {
  // Sizes come first because the loops index both pictures with the bounds of got. Two empty
  // pictures count as equal.
  if (got.width != expected.width || got.height != expected.height)
    return ::testing::AssertionFailure() << "size " << got.width << "x" << got.height << ", expected "
                                         << expected.width << "x" << expected.height;
  for (ULONG y = 0; y < got.height; ++y)
    for (ULONG x = 0; x < got.width; ++x)
      for (int c = 0; c < 3; ++c) {
        const int a = got.At(x, y)[c], e = expected.At(x, y)[c];
        // A difference equal to the tolerance still passes.
        if (std::abs(a - e) > tolerance)
          return ::testing::AssertionFailure() << "pixel " << x << "," << y << " channel " << c << ": " << a
                                               << ", expected " << e;
      }
  return ::testing::AssertionSuccess();
}

}  // namespace picturetest
