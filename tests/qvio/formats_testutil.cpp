// Helpers of the format-class tests (formats_testutil.h).
#include "formats_testutil.h"

#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Qv/main.h"
#include "qvio/classes.h"
#include "qvio/qvio_testutil.h"

namespace formatstest {

// The x * x term makes blue's step change from column to column. Pixel (10, 3) is 403 % 256 = 147,
// 209, 194.
RGB Pattern(int x, int y) { return {(x * 37 + y * 11) % 256, (x * 5 + y * 53) % 256, (x * x + y * 29 + 7) % 256}; }

// Four colours in all, not eight: 2 * y is even, so v / 85 is odd exactly when x is, and v alone
// fixes blue. Pixel (1, 1) has v = 255 and gives 255, 0, 200.
RGB FewColours(int x, int y) {
  const int v = ((x + 2 * y) % 4) * 85;
  return {v, 255 - v, (x % 2) * 200};
}

int Grey(int x, int y) { return (x * 31 + y * 17) % 256; }

bool Mono(int x, int y) { return (x + y) % 3 == 0; }

// Green doubles with each column, from 2^-12 at x = 0 to 1 at x = 12. Blue starts at 0.01, so no
// channel is zero at the origin.
std::array<float, 3> Hdr(int x, int y) {
  return {float((x + 1) * (y + 1) / 80.0), float(std::pow(2.0, x - 12)), float(0.05 * (x + y) + 0.01)};
}

RGB Expected(Drawn kind, int x, int y) {
  switch (kind) {
    case Drawn::Rgb: return Pattern(x, y);
    case Drawn::Few: return FewColours(x, y);
    case Drawn::Grey: return {Grey(x, y), Grey(x, y), Grey(x, y)};
    case Drawn::Mono: {
      // A true Mono pixel is ink, so it is expected black.
      const int v = Mono(x, y) ? 0 : 255;
      return {v, v, v};
    }
  }
  return {};
}

void ExpectFixture(const std::string &name, Drawn kind, int width, int height) {
  ULONG rc = 0;
  QVIO_ImageBuffer *b = QVIO_AutoLoadBufferA(Fixture(name).c_str(), QVIO_LOAD_QUIET, &rc, nullptr);
  ASSERT_NE(b, nullptr) << name << " result " << rc;
  EXPECT_EQ(int(b->width), width) << name;
  EXPECT_EQ(int(b->height), height) << name;
  // Counts mismatches, of which the first three are reported. The size checks above don't stop the
  // test, so the loops stay within the overlap of both sizes and the buffer is still freed.
  int wrong = 0;
  for (int y = 0; y < height && y < int(b->height); ++y)
    for (int x = 0; x < width && x < int(b->width); ++x)
      if (PixelOf(b, x, y) != Expected(kind, x, y) && wrong++ < 3)
        ADD_FAILURE() << name << " pixel " << x << "," << y << " is " << PixelOf(b, x, y)[0] << " "
                      << PixelOf(b, x, y)[1] << " " << PixelOf(b, x, y)[2] << ", drawn "
                      << Expected(kind, x, y)[0] << " " << Expected(kind, x, y)[1] << " " << Expected(kind, x, y)[2];
  QVIO_FreeBuffer(b);
}

std::string Fixture(const std::string &name) {
  return std::string(std::getenv("VC_TEST_DATA")) + "/qvio/fmt20/" + name;
}

void FormatFixture::SetUp() {
  dir_ = qviotest::StartLibraryWithClasses("qvioformats");
  ASSERT_FALSE(dir_.empty());
}

void FormatFixture::TearDown() { qviotest::StopLibraryWithClasses(dir_); }

QVIO_ImageBuffer *FormatFixture::Load(const std::string &path, ULONG *rc) {
  return QVIO_AutoLoadBufferA(path.c_str(), QVIO_LOAD_QUIET, rc, nullptr);
}

// Each call overwrites the same scratch file. With kept set, the caller receives the buffer, null
// on a failed load, and must free it.
ULONG FormatFixture::LoadBytes(const std::string &bytes, QVIO_ImageBuffer **kept) {
  const std::string path = Path("bytes");
  WriteFile(path, bytes);
  ULONG rc = 0;
  QVIO_ImageBuffer *b = Load(path, &rc);
  if (kept) *kept = b;
  else QVIO_FreeBuffer(b);
  return rc;
}

ULONG FormatFixture::Save(QVIO_ImageBuffer *buffer, const std::string &path, const char *format) {
  // The header lives on the stack for this one call, so the buffer needs none of its own.
  QVIO_Header header{};
  header.buffer = buffer;
  ULONG flags = QVIO_LOAD_QUIET;
  return QVIO_SaveBufferA(&header, path.c_str(), format, 0, &flags);
}

void FormatFixture::WriteFile(const std::string &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A file that can't be opened gives an empty string, just like an empty file.
std::string FormatFixture::ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Other types are converted to a temporary planar copy, which the function then reads by calling
// itself. The whole picture is converted for each pixel asked, so this suits small pictures.
RGB PixelOf(QVIO_ImageBuffer *b, int x, int y) {
  if (b->type == QVIO_BUF_RGB8PLANAR) {
    const size_t at = size_t(y) * b->bytes_per_row + x;
    return {b->red[at], b->green[at], b->blue[at]};
  }
  QVIO_ImageBuffer *rgb = QVIO_ConvertBufferFormat(b, QVIO_BUF_RGB8PLANAR);
  // No drawn colour has negative channels, so a failed conversion shows up as a mismatch.
  if (!rgb) return {-1, -1, -1};
  const RGB c = PixelOf(rgb, x, y);
  QVIO_FreeBuffer(rgb);
  return c;
}

std::array<float, 3> FloatPixelOf(const QVIO_ImageBuffer *b, int x, int y) {
  const size_t at = size_t(y) * (b->bytes_per_row / sizeof(float)) + x;
  return {b->fred[at], b->fgreen[at], b->fblue[at]};
}

// Returns null when the allocation fails, as the loop condition tests b. The caller frees the
// buffer, which is given no header here.
QVIO_ImageBuffer *PatternBuffer(int width, int height) {
  QVIO_ImageBuffer *b = QVIO_AllocBuffer(ULONG(width), ULONG(height), 24, 0, QVIO_BUF_RGB8PLANAR, 0);
  for (int y = 0; b && y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const RGB c = Pattern(x, y);
      const size_t at = size_t(y) * b->bytes_per_row + x;
      b->red[at] = UBYTE(c[0]), b->green[at] = UBYTE(c[1]), b->blue[at] = UBYTE(c[2]);
    }
  return b;
}

QVIO_ImageBuffer *HdrBuffer(int width, int height) {
  QVIO_ImageBuffer *b = QVIO_AllocBuffer(ULONG(width), ULONG(height), 96, 0, QVIO_BUF_RGBFLOAT, 0);
  for (int y = 0; b && y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const auto c = Hdr(x, y);
      const size_t at = size_t(y) * (b->bytes_per_row / sizeof(float)) + x;
      b->fred[at] = c[0], b->fgreen[at] = c[1], b->fblue[at] = c[2];
    }
  return b;
}

// status receives the raw value from pclose, not the exit code: on Linux a tool that exits with 1
// gives 256. Zero still means success.
std::string RunTool(const std::string &command, int *status) {
  std::string out;
  FILE *p = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (!p) {
    *status = -1;
    return out;
  }
  char chunk[4096];
  while (size_t n = std::fread(chunk, 1, sizeof chunk, p)) out.append(chunk, n);
  *status = ::pclose(p);
  return out;
}

// Names are separated by whitespace and looked up in turn until one is missing; an empty list
// counts as present.
bool HaveTools(const std::string &names) {
  std::istringstream list(names);
  std::string name;
  int status = 0;
  while (list >> name) {
    RunTool("command -v " + name, &status);
    if (status != 0) return false;
  }
  return true;
}

// Any failure gives an empty Pnm. Header comments aren't passed over: a '#' makes the number
// extraction fail.
Pnm ParsePnm(const std::string &bytes) {
  Pnm pnm;
  std::istringstream in(bytes);
  std::string magic;
  // P4 has no maximum value in its header, so this default stays.
  int maxval = 1;
  in >> magic >> pnm.width >> pnm.height;
  if (magic != "P4") in >> maxval;
  in.get();
  if (!in || pnm.width <= 0 || pnm.height <= 0) return Pnm{};
  const int bytesPer = maxval > 255 ? 2 : 1;
  auto sample = [&]() {
    int v = in.get();
    if (bytesPer == 2) v = v << 8 | in.get();
    // Scales to 0..255, rounding down: bytes 0x80 0x00 with a maximum of 65535 give 32768 * 255 /
    // 65535 = 127.
    return v * 255 / maxval;
  };
  for (int y = 0; y < pnm.height; ++y) {
    std::vector<int> bits;
    if (magic == "P4") {
      // P4 rows are padded to whole bytes, so a width of 10 takes 2 bytes.
      for (int i = 0; i < (pnm.width + 7) / 8; ++i) bits.push_back(in.get());
    }
    for (int x = 0; x < pnm.width; ++x) {
      if (magic == "P4") {
        const int v = (bits[x / 8] & (0x80 >> (x % 8))) ? 0 : 255;
        pnm.pixels.push_back({v, v, v});
      } else if (magic == "P5") {
        const int v = sample();
        pnm.pixels.push_back({v, v, v});
      } else if (magic == "P6") {
        // Separate declarators are evaluated left to right, which keeps the reads in file order;
        // function arguments would not promise that.
        const int r = sample(), g = sample(), b = sample();
        pnm.pixels.push_back({r, g, b});
      } else {
        return Pnm{};
      }
    }
  }
  // Reading past the end sets the stream's fail state, so truncated pixel data is caught here.
  if (!in) return Pnm{};
  return pnm;
}

// The braces list single characters, so zero bytes stay in the string: BE16(5) has length 2.
std::string BE16(unsigned v) { return {char(v >> 8), char(v)}; }
std::string BE32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

// The size field counts the data without padding, while alignment applies to the whole chunk with
// its 8-byte head. Three data bytes at alignment 4 make 11, padded to 12, and the field still says
// 3. The id needs four characters and alignment must not be zero.
std::string Chunk(const char *id, const std::string &data, unsigned alignment) {
  std::string out = std::string(id, 4) + BE32(uint32_t(data.size())) + data;
  while (out.size() % alignment) out += '\0';
  return out;
}

}  // namespace formatstest
