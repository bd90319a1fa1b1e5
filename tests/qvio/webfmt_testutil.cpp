// Helpers of the common picture formats' tests (webfmt_testutil.h).
#include "qvio/webfmt_testutil.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "Qv/main.h"
#include "Vls/Image.h"
#include "qvio/classes.h"
#include "qvio/qvio_testutil.h"

namespace webtest {

// Gives the format tests a computed pattern, ways to put it into a library buffer and save it, and
// ways to get a file's pixels back through the library or through an outside program. Both ways
// back end in a Picture of packed RGB bytes, so the same two difference functions can judge
// either. PatternBuffer feeds SaveWith, DecodeWith hands a tool's output to ParsePNM, and the
// buffers of ReadThrough and LoadQuiet can go through FromBuffer. WebFixture starts the library
// before each test and stops it afterwards.
void Pattern(ULONG x, ULONG y, UBYTE rgb[3]) {
  rgb[0] = UBYTE((x * 37 + y * 11) % 256);
  rgb[1] = UBYTE((x * 5 + y * 23) % 256);
  rgb[2] = UBYTE((x * x + y * 3) % 256);
}

std::string Fixture(const std::string &name) {
  return std::string(std::getenv("VC_TEST_DATA")) + "/qvio/webfmt/" + name;
}

Picture FromBuffer(QVIO_ImageBuffer *b) {
  Picture p;
  if (!b) return p;
  p.width = b->width;
  p.height = b->height;
  p.rgb.assign(size_t(b->width) * b->height * 3, 0);
  // The stride width * 3 means rows without padding, as Picture::At expects. On failure only rgb
  // is emptied while the size stays set, so the difference functions have to test rgb as well as
  // the size.
  if (!QVIO_GetBufferData(b, 0, 0, LONG(b->width), LONG(b->height), b->width * 3, QVIO_PIX_RGB24, p.rgb.data()))
    p.rgb.clear();
  return p;
}

int DifferenceFromPattern(const Picture &p) {
  // -1 lies below every tolerance, so a caller that checks only an upper bound would accept a
  // picture of the wrong size.
  if (p.width != kWidth || p.height != kHeight || p.rgb.empty()) return -1;
  int worst = 0;
  for (ULONG y = 0; y < kHeight; ++y)
    for (ULONG x = 0; x < kWidth; ++x) {
      UBYTE want[3];
      Pattern(x, y, want);
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(p.At(x, y)[c]) - int(want[c])));
    }
  return worst;
}

double MeanDifferenceFromPattern(const Picture &p) {
  // 255 is the largest mean there can be, so a missing or wrongly sized picture fails an upper
  // bound without a separate check.
  if (p.width != kWidth || p.height != kHeight || p.rgb.empty()) return 255;
  double sum = 0;
  for (ULONG y = 0; y < kHeight; ++y)
    for (ULONG x = 0; x < kWidth; ++x) {
      UBYTE want[3];
      Pattern(x, y, want);
      for (int c = 0; c < 3; ++c) sum += std::abs(int(p.At(x, y)[c]) - int(want[c]));
    }
  return sum / (3.0 * kWidth * kHeight);
}

namespace {

// The next token of a PNM header (comments skipped).
bool Token(const std::string &s, size_t *at, unsigned long *value) {
  while (*at < s.size()) {
    // The comment is skipped up to its newline, which the next round then takes as a blank.
    if (s[*at] == '#') {
      while (*at < s.size() && s[*at] != '\n') ++*at;
    } else if (std::isspace(static_cast<unsigned char>(s[*at]))) {
      ++*at;
    } else {
      break;
    }
  }
  size_t end = *at;
  while (end < s.size() && std::isdigit(static_cast<unsigned char>(s[end]))) ++end;
  // No digit here means the end of the text or a foreign character; *value is then left unset.
  if (end == *at) return false;
  *value = std::strtoul(s.substr(*at, end - *at).c_str(), nullptr, 10);
  *at = end;
  return true;
}

}  // namespace

Picture ParsePNM(const std::string &s) {
  Picture p;
  if (s.size() < 3 || s[0] != 'P' || (s[1] != '5' && s[1] != '6')) return p;
  const int channels = s[1] == '6' ? 3 : 1;
  size_t at = 2;
  unsigned long w, h, maxval;
  if (!Token(s, &at, &w) || !Token(s, &at, &h) || !Token(s, &at, &maxval) || maxval == 0 || maxval > 65535) return p;
  // Exactly one byte is skipped, because the first sample may itself have the value of a blank,
  // such as 0x20.
  ++at;  // the one blank after maxval
  const size_t bytes = maxval > 255 ? 2 : 1;
  // A 16 x 12 P6 picture needs 576 bytes after the header, or 1152 with two-byte samples. Shorter
  // output returns before the size is set, so the result is a 0 x 0 picture.
  if (s.size() < at + size_t(w) * h * channels * bytes) return p;
  p.width = ULONG(w);
  p.height = ULONG(h);
  p.rgb.resize(size_t(w) * h * 3);
  for (size_t i = 0; i < size_t(w) * h; ++i)
    for (int c = 0; c < 3; ++c) {
      // Grey files read the same sample for all three channels. With two-byte samples, pixel 5 of
      // a grey file starts at byte 10, and channel 2 of pixel 5 in an RGB file at (15 + 2) * 2 =
      // 34.
      const size_t sample = (i * channels + (channels == 3 ? c : 0)) * bytes;
      const unsigned v = bytes == 2 ? unsigned(UBYTE(s[at + sample])) : unsigned(UBYTE(s[at + sample]));
      p.rgb[3 * i + c] = UBYTE(v);  // 16-bit: the high byte
    }
  return p;
}

// *status receives the wait status from pclose, not the plain exit code: on Linux a tool's exit
// code 1 arrives as 256. Compare it with 0 only.
std::string RunTool(const std::string &command, int *status) {
  std::string out;
  FILE *pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) {
    *status = -1;
    return out;
  }
  // Chunks are appended by length, so zero bytes in binary pixel data survive.
  char chunk[4096];
  while (size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) out.append(chunk, n);
  *status = ::pclose(pipe);
  return out;
}

bool HaveTool(const std::string &name) {
  int status;
  RunTool("command -v " + name, &status);
  return status == 0;
}

Picture DecodeWith(const std::string &tool, const std::string &path) {
  int status = 0;
  std::string out;
  // The quotes keep blanks in the path together; the path itself must not contain a single quote.
  const std::string quoted = "'" + path + "'";
  // vips writes to a file here, so its picture goes through a temporary PPM beside the source. The
  // status of cat replaces that of vips, and cat fails when no file was written.
  if (tool == "vips") {
    const std::string ppm = path + ".vips.ppm";
    RunTool("vips copy " + quoted + " '" + ppm + "'", &status);
    out = RunTool("cat '" + ppm + "'", &status);
    std::remove(ppm.c_str());
  } else if (tool == "pillow") {
    // Pillow's pixels get a hand-made P6 header so that ParsePNM can read them; convert('RGB')
    // first brings palette and grey images to three channels.
    out = RunTool("/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]).convert('RGB'); "
              "sys.stdout.buffer.write(b'P6 %d %d 255\\n' % im.size + im.tobytes())\" " + quoted,
              &status);
  } else {
    out = RunTool(tool + " " + quoted, &status);
  }
  return status == 0 ? ParsePNM(out) : Picture{};
}

QVIO_ImageBuffer *PatternBuffer(ULONG type, ULONG width, ULONG height) {
  const ULONG depth = type == QVIO_BUF_GREY8 ? 8 : type == QVIO_BUF_RGBFLOAT ? 96 : 24;
  QVIO_ImageBuffer *b = QVIO_AllocBuffer(width, height, depth, 0, type, 0);
  if (!b) return nullptr;
  // calloc leaves every header field not set below at zero. Buffer and header point at each other,
  // which SaveWith and ReadThrough rely on.
  auto *h = static_cast<QVIO_Header *>(std::calloc(1, sizeof(QVIO_Header)));
  b->header = h;
  h->buffer = b;
  h->pref_rgb_type = QVIO_BUF_RGB8PLANAR;
  h->pref_grey_type = QVIO_BUF_GREY8;
  h->pref_clut_type = QVIO_BUF_RGB8PLANAR;
  std::vector<UBYTE> rgb(size_t(width) * height * 3);
  // Larger buffers repeat the 16 x 12 tile, so pixel (17, 13) equals pixel (1, 1).
  for (ULONG y = 0; y < height; ++y)
    for (ULONG x = 0; x < width; ++x) Pattern(x % kWidth, y % kHeight, &rgb[3 * (size_t(y) * width + x)]);
  if (type == QVIO_BUF_GREY8) {
    // Rows are placed by bytes_per_row, which need not equal the width. The grey value is the
    // pattern's red channel.
    for (size_t i = 0; i < size_t(width) * height; ++i) b->grey[(i / width) * b->bytes_per_row + i % width] = rgb[3 * i];
  } else if (type == QVIO_BUF_RGBFLOAT) {
    std::vector<float> f(rgb.size());
    for (size_t i = 0; i < rgb.size(); ++i) f[i] = rgb[i] / 255.0f;
    QVIO_SetBufferData(b, 0, 0, LONG(width), LONG(height), width * 3 * 4, QVIO_PIX_RGBFLOAT, f.data());
  } else {
    QVIO_SetBufferData(b, 0, 0, LONG(width), LONG(height), width * 3, QVIO_PIX_RGB24, rgb.data());
  }
  return b;
}

ULONG SaveWith(ULONG object, QVIO_ImageBuffer *buffer, const std::string &path) {
  ULONG quiet = QVIO_LOAD_QUIET;
  // The header only borrows the characters of path, so the pointer is cleared again before
  // returning.
  buffer->header->file_name = const_cast<char *>(path.c_str());
  const ULONG rc = QVIO_SaveBufferA(buffer->header, path.c_str(), "", object, &quiet);
  buffer->header->file_name = nullptr;
  return rc;
}

QVIO_ImageBuffer *ReadThrough(ULONG object, const std::string &path, ULONG *identified, ULONG *loaded, bool preview) {
  *identified = *loaded = 0;
  // The 1 x 1 buffer is made for its linked header. Its pixels are released and its geometry
  // zeroed, so any size and type found after identify come from the format object.
  QVIO_ImageBuffer *b = PatternBuffer(QVIO_BUF_GREY8, 1, 1);
  QVIO_FreeBufferMem(b);
  b->width = b->height = b->depth = b->type = b->bytes_per_row = 0;
  QVIO_Header *h = b->header;
  static UBYTE peek[512];
  // The array is static, so without clearing it a file under 512 bytes would be followed by bytes
  // of the one read before. peek_length is 512 even then.
  std::memset(peek, 0, sizeof peek);
  FILE *file = std::fopen(path.c_str(), "rb");
  if (!file) return nullptr;
  std::fseek(file, 0, SEEK_END);
  h->file_size = ULONG(std::ftell(file));
  std::fseek(file, 0, SEEK_SET);
  const size_t got = std::fread(peek, 1, sizeof peek, file);
  std::fseek(file, 0, SEEK_SET);
  h->peek = got ? peek : nullptr;
  h->peek_length = sizeof peek;
  h->stream = file;
  h->file_name = const_cast<char *>(path.c_str());
  h->pref_float_type = QVIO_BUF_RGBFLOAT;
  h->rows_per_step = 32;
  *identified = ULONG(Qv_DoMethod(object, preview ? Qv_QVIOIdentifyPreview : Qv_QVIOIdentify, h));
  // Pixel memory is allocated only after identify succeeded. If identify already decoded the
  // preview, no load is called.
  if (*identified == QVIO_OK && !b->preview_decoded) {
    *loaded = QVIO_AllocBufferMem(b) ? ULONG(Qv_DoMethod(object, preview ? Qv_QVIOLoadPreview : Qv_QVIOLoad, h))
                                     : ULONG(QVIO_NOMEMORY);
  } else if (*identified == QVIO_OK) {
    *loaded = QVIO_OK;
  }
  std::fclose(file);
  h->stream = nullptr;
  h->peek = nullptr;
  h->file_name = nullptr;
  // Only a failed identify returns null here; after a failed load the buffer still comes back, so
  // callers must look at *loaded too.
  if (*identified != QVIO_OK) {
    QVIO_FreeBuffer(b);
    return nullptr;
  }
  return b;
}

QVIO_ImageBuffer *LoadQuiet(const std::string &path, ULONG *rc) {
  return QVIO_AutoLoadBufferA(path.c_str(), QVIO_LOAD_QUIET, rc, nullptr);
}

void WebFixture::SetUp() {
  dir_ = qviotest::StartLibraryWithClasses("qvioweb", true);
  // A fatal failure in SetUp makes GoogleTest skip the test body, while TearDown still runs.
  ASSERT_FALSE(dir_.empty());
}

void WebFixture::TearDown() { qviotest::StopLibraryWithClasses(dir_, true); }

}  // namespace webtest
