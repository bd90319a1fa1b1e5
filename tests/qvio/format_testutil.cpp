/*
 * Builds pictures from pixel formulas, sends them through the library's drivers or a single format
 * object, and checks the pixels that come back. The buffers made here carry a zeroed header whose
 * buffer field points back at them, and BufferPtr releases them through QVIO_FreeBuffer. Loading
 * and saving belong between the fixture's SetUp, which starts the library, and TearDown, which
 * stops it. ReadWithTool gives an independent reading by parsing the picture a shell command
 * prints.
 */
#include "format_testutil.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Qv/main.h"
#include "host/exec/lists.h"
#include "qvio/classes.h"
#include "qvio/qvio_testutil.h"

namespace formattest {

RGB Source(int x, int y) { return {(37 * x + 11 * y) & 255, (5 * x + 71 * y) & 255, (13 * x * y + 7) & 255}; }

RGB FourColour(int x, int y) {
  // The index moves one colour per column and two per row: (3, 1) gives 5 % 4 = 1, red.
  static const RGB kFour[4] = {{0, 0, 0}, {255, 0, 0}, {0, 200, 0}, {30, 60, 250}};
  return kFour[(x + 2 * y) % 4];
}

RGB TwoColour(int x, int y) { return (x + y) % 2 == 0 ? RGB{255, 255, 255} : RGB{0, 0, 0}; }

std::string Fixture(const std::string &name) {
  return std::string(std::getenv("VC_TEST_DATA")) + "/qvio/fmt19/" + name;
}

BufferPtr MakeImage(int width, int height, const std::function<RGB(int, int)> &pixel) {
  BufferPtr b(QVIO_AllocBuffer(ULONG(width), ULONG(height), 24, 0, QVIO_BUF_RGB8PLANAR, 0));
  if (!b) return b;
  auto *header = static_cast<QVIO_Header *>(std::calloc(1, sizeof(QVIO_Header)));
  b->header = header;
  header->buffer = b.get();
  std::vector<UBYTE> row(size_t(width) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const RGB c = pixel(x, y);
      // The cast keeps the low eight bits, so a formula value of 256 is stored as 0.
      for (int i = 0; i < 3; ++i) row[3 * x + i] = UBYTE(c[i]);
    }
    QVIO_SetBufferData(b.get(), 0, y, width, 1, ULONG(row.size()), QVIO_PIX_RGB24, row.data());
  }
  return b;
}

BufferPtr Load(const std::string &path, ULONG *rc) {
  return BufferPtr(QVIO_AutoLoadBufferA(path.c_str(), QVIO_LOAD_QUIET, rc, nullptr));
}

RGB PixelAt(QVIO_ImageBuffer *b, int x, int y) {
  if (b->type == QVIO_BUF_BITPLANES) {
    // Only the first plane is read, so this branch suits one-bit pictures. The leftmost pixel is
    // the top bit: x = 10 is in byte 1, shifted down by 5.
    const UBYTE byte = b->planes[0][size_t(y) * b->bytes_per_row + x / 8];
    // Palette entries hold red in the low byte: 0xFA3C1E reads as 30, 60, 250.
    const ULONG c = b->palette[(byte >> (7 - x % 8)) & 1];
    return {int(c & 255), int((c >> 8) & 255), int((c >> 16) & 255)};
  }
  UBYTE px[3] = {};
  QVIO_GetBufferData(b, x, y, 1, 1, 3, QVIO_PIX_RGB24, px);
  return {px[0], px[1], px[2]};
}

ULONG Save(QVIO_ImageBuffer *b, const std::string &path, const char *format) {
  ULONG flags = QVIO_LOAD_QUIET;
  b->header->file_name = nullptr;
  return QVIO_SaveBufferA(b->header, path.c_str(), format, 0, &flags);
}

void ExpectPixels(QVIO_ImageBuffer *b, int width, int height, const std::function<RGB(int, int)> &pixel,
                  int tolerance, const std::string &what) {
  // These assertions leave only this function, so a caller that uses b afterwards needs its own
  // check. The sizes must match before the loops read any pixel.
  ASSERT_NE(b, nullptr) << what;
  ASSERT_EQ(int(b->width), width) << what;
  ASSERT_EQ(int(b->height), height) << what;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const RGB got = PixelAt(b, x, y), want = pixel(x, y);
      for (int i = 0; i < 3; ++i)
        ASSERT_LE(std::abs(got[i] - want[i]), tolerance) << what << " at " << x << "," << y << " channel " << i;
    }
}

void ExpectRefused(const std::string &path, const std::string &bytes, ULONG rc, const std::string &what) {
  // The temporary stream closes at the end of this statement, so the bytes are in the file before
  // Load opens it.
  std::ofstream(path, std::ios::binary) << bytes;
  ULONG got = 0;
  EXPECT_EQ(Load(path, &got), nullptr) << what;
  EXPECT_EQ(got, rc) << what;
}

Picture ReadWithTool(const std::string &command) {
  Picture p;
  char tmpl[] = "/tmp/formattest-tool-XXXXXX";
  // mkstemp creates the file to reserve its name, writing over the X's in tmpl. The shell then
  // opens it by name, so this descriptor isn't needed.
  const int fd = ::mkstemp(tmpl);
  if (fd < 0) return p;
  ::close(fd);
  const std::string out = tmpl;
  // In a pipeline the redirections and the exit status are those of the last command.
  if (std::system((command + " > " + out + " 2>/dev/null").c_str()) != 0) {
    std::remove(out.c_str());
    return p;
  }
  std::ifstream in(out, std::ios::binary);
  // Header numbers, passing over comment lines (Ghostscript writes one).
  auto number = [&in]() {
    for (;;) {
      in >> std::ws;
      if (in.peek() != '#') break;
      std::string comment;
      std::getline(in, comment);
    }
    int n = 0;
    in >> n;
    return n;
  };
  std::string magic;
  in >> magic;
  p.width = number();
  p.height = number();
  const int maxValue = number();
  // Takes exactly one separator after the maximum value. Skipping all whitespace here would
  // swallow first samples that happen to be 10 or 32.
  in.get();
  const int channels = magic == "P6" ? 3 : magic == "P5" ? 1 : 0;
  // A maximum of 255 means one byte per sample, the only depth unpacked below.
  if (!channels || maxValue != 255 || p.width <= 0 || p.height <= 0) {
    p = Picture{};
  } else {
    std::vector<unsigned char> bytes(size_t(p.width) * p.height * channels);
    in.read(reinterpret_cast<char *>(bytes.data()), std::streamsize(bytes.size()));
    for (size_t i = 0; i < size_t(p.width) * p.height; ++i)
      p.pixels.push_back(channels == 3 ? RGB{bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]}
                                       : RGB{bytes[i], bytes[i], bytes[i]});
  }
  std::remove(out.c_str());
  return p;
}

// A failed assertion here skips the test body, but TearDown still runs.
void FormatFixture::SetUp() {
  dir_ = qviotest::StartLibraryWithClasses("formattest");
  ASSERT_FALSE(dir_.empty());
}

void FormatFixture::TearDown() { qviotest::StopLibraryWithClasses(dir_); }

}  // namespace formattest

namespace formattest {

BufferPtr MakeFloatImage(int width, int height, const std::function<std::array<float, 3>(int, int)> &pixel) {
  BufferPtr b(QVIO_AllocBuffer(ULONG(width), ULONG(height), 96, 0, QVIO_BUF_RGBFLOAT, 0));
  if (!b) return b;
  auto *header = static_cast<QVIO_Header *>(std::calloc(1, sizeof(QVIO_Header)));
  b->header = header;
  header->buffer = b.get();
  // bytes_per_row counts bytes while the planes are indexed in floats. A 32-byte row gives a
  // stride of 8, so (1, 2) is at index 17, whatever the width.
  const size_t stride = b->bytes_per_row / 4;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::array<float, 3> c = pixel(x, y);
      b->fred[stride * y + x] = c[0], b->fgreen[stride * y + x] = c[1], b->fblue[stride * y + x] = c[2];
    }
  return b;
}

std::array<float, 3> FloatAt(QVIO_ImageBuffer *b, int x, int y) {
  const size_t at = b->bytes_per_row / 4 * y + x;
  return {b->fred[at], b->fgreen[at], b->fblue[at]};
}

// Calls the object's identify and load methods directly, with no driver choosing a class. The
// caller keeps the object; a null result comes with the failing step's code in rc.
BufferPtr LoadWith(ULONG object, const std::string &path, ULONG *rc) {
  *rc = QVIO_CANTOPEN;
  FILE *file = std::fopen(path.c_str(), "rb");
  if (!file) return nullptr;
  BufferPtr b(static_cast<QVIO_ImageBuffer *>(std::calloc(1, sizeof(QVIO_ImageBuffer))));
  auto *header = static_cast<QVIO_Header *>(std::calloc(1, sizeof(QVIO_Header)));
  // A zeroed Exec list isn't a valid empty one: its head and tail pointers must refer to the list
  // itself.
  NewList(&b->layers);
  b->header = header;
  header->buffer = b.get();
  static UBYTE peek[512];
  // The array is static, so a short file would otherwise show bytes of the previous one behind its
  // own.
  std::memset(peek, 0, sizeof peek);
  const size_t got = std::fread(peek, 1, sizeof peek, file);
  std::fseek(file, 0, SEEK_END);
  header->file_size = ULONG(std::ftell(file));
  std::fseek(file, 0, SEEK_SET);
  header->peek = peek;
  // A file shorter than the array still reports all 512 bytes, zero-filled at the end; an empty
  // file reports 0.
  header->peek_length = ULONG(got ? sizeof peek : 0);
  header->file_name = const_cast<char *>(path.c_str());
  header->stream = file;
  header->pref_rgb_type = QVIO_BUF_RGB8PLANAR;
  header->pref_grey_type = QVIO_BUF_GREY8;
  header->pref_clut_type = QVIO_BUF_RGB8PLANAR;
  header->pref_float_type = QVIO_BUF_RGBFLOAT;
  header->rows_per_step = 32;
  *rc = ULONG(Qv_DoMethod(object, Qv_QVIOIdentify, header));
  // Pixel memory is allocated between the two calls: after identify has succeeded, and before load
  // needs somewhere to write.
  if (*rc == QVIO_OK) *rc = QVIO_AllocBufferMem(b.get()) ? ULONG(Qv_DoMethod(object, Qv_QVIOLoad, header)) : QVIO_NOMEMORY;
  std::fclose(file);
  // The buffer outlives this call, so its header must not keep the closed stream, the shared peek
  // array or the caller's path.
  header->stream = nullptr;
  header->peek = nullptr;
  header->file_name = nullptr;
  if (*rc != QVIO_OK) b.reset();
  return b;
}

}  // namespace formattest
