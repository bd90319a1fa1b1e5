// RGBE pictures (rgbe.h).
#include "qvio/rgbe.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "Vls/lib/record/imagebase.h"
#include "qvio/formatio.h"

namespace qvio::rgbe {
namespace {

constexpr std::string_view kFormatLine = "FORMAT=32-bit_rle_rgbe\n";
constexpr ULONG kMinRunLength = 8, kMaxRunLength = 32767;
constexpr ULONG kFloatLevelOn = 32;

// 2^(E - 136) for every exponent; exponent 0 makes black.
struct ScaleTable {
  float scale[256];
  ScaleTable() {
    scale[0] = 0.0f;
    for (int e = 1; e < 256; ++e) scale[e] = float(std::ldexp(1.0, e - 136));
  }
};
const ScaleTable kScales;

// One size line: two axes with their signs and counts.
bool ParseSizeLine(const std::string &text, Layout *layout) {
  char s1 = 0, a1 = 0, s2 = 0, a2 = 0;
  int n1 = 0, n2 = 0;
  if (std::sscanf(text.c_str(), "%c%c %d %c%c %d", &s1, &a1, &n1, &s2, &a2, &n2) != 6) return false;
  auto sign = [](char c) { return c == '+' || c == '-'; };
  if (!sign(s1) || !sign(s2) || n1 <= 0 || n2 <= 0) return false;
  if (!((a1 == 'Y' && a2 == 'X') || (a1 == 'X' && a2 == 'Y'))) return false;
  layout->columns = a1 == 'X';
  if (!layout->columns) {
    layout->height = ULONG(n1);
    layout->width = ULONG(n2);
    layout->reverseSlow = s1 == '+';  // scanlines from the bottom up
    layout->reverseFast = s2 == '-';  // pixels from right to left
  } else {
    layout->width = ULONG(n1);
    layout->height = ULONG(n2);
    layout->reverseSlow = s1 == '-';  // columns from right to left
    layout->reverseFast = s2 == '+';  // pixels from the bottom up
  }
  return true;
}

bool FloatsOn() { return !Qv_ImageBase || Qv_ImageBase->FloatLevel >= kFloatLevelOn; }

// Reads one run-length component block of `count` values.
ULONG DecodeBlock(StreamReader &in, UBYTE *out, ULONG count) {
  ULONG done = 0;
  while (done < count) {
    const int n = in.Byte();
    if (n < 0) return QVIO_READERROR;
    if (n > 128) {
      const ULONG run = ULONG(n) - 128;
      const int value = in.Byte();
      if (value < 0) return QVIO_READERROR;
      if (run > count - done) return QVIO_UNKNOWNFORMAT;
      std::memset(out + done, value, run);
      done += run;
    } else {
      if (n == 0 || ULONG(n) > count - done) return QVIO_UNKNOWNFORMAT;
      if (!in.Read(out + done, ULONG(n))) return QVIO_READERROR;
      done += ULONG(n);
    }
  }
  return QVIO_OK;
}

// One run-length scanline into four component blocks of `count` values.
ULONG ReadRunLengthScanline(StreamReader &in, UBYTE *line, ULONG count, bool checkStart) {
  UBYTE start[4];
  if (!in.Read(start, 4)) return QVIO_READERROR;
  if (checkStart && !(start[0] == 2 && start[1] == 2 && start[2] < 128)) return QVIO_UNKNOWNFORMAT;
  if ((ULONG(start[2]) << 8 | start[3]) != count) return QVIO_READERROR;
  for (ULONG k = 0; k < 4; ++k) {
    const ULONG rc = DecodeBlock(in, line + size_t(k) * count, count);
    if (rc != QVIO_OK) return rc;
  }
  return QVIO_OK;
}

// Puts scanline i (its component of pixel j at line[j * step + k * plane])
// where the layout says it belongs in the upright picture.
void PlaceScanline(QVIO_ImageBuffer *b, const Layout &layout, ULONG i, const UBYTE *line, size_t step,
                   size_t plane) {
  const ULONG count = layout.scanlineLength();
  const ULONG slow = layout.reverseSlow ? layout.scanlines() - 1 - i : i;
  float *planes[3] = {b->fred, b->fgreen, b->fblue};
  const size_t stride = b->bytes_per_row / sizeof(float);
  for (ULONG j = 0; j < count; ++j) {
    const ULONG fast = layout.reverseFast ? count - 1 - j : j;
    const size_t at = layout.columns ? size_t(fast) * stride + slow : size_t(slow) * stride + fast;
    const UBYTE *px = line + j * step;
    const float scale = kScales.scale[px[3 * plane]];
    planes[0][at] = float(px[0]) * scale;
    planes[1][at] = float(px[plane]) * scale;
    planes[2][at] = float(px[2 * plane]) * scale;
  }
}

}  // namespace

bool ParseHeader(const QVIO_Header *header, const char *magic, Layout *layout) {
  if (!header->peek || !FloatsOn()) return false;
  const size_t length = std::min<size_t>(header->peek_length, header->file_size);
  const std::string_view text(reinterpret_cast<const char *>(header->peek), length);
  if (text.find(magic) == std::string_view::npos) return false;
  const size_t format = text.find(kFormatLine);
  if (format == std::string_view::npos) return false;
  // The header ends with its first empty line; the size line follows.
  const size_t formatEnd = format + kFormatLine.size();
  const size_t empty = text.find("\n\n", formatEnd - 1);
  size_t sizeLine = empty == std::string_view::npos ? formatEnd + 1 : empty + 2;
  if (sizeLine >= length) return false;
  if (!ParseSizeLine(std::string(text.substr(sizeLine)), layout)) {
    // A header of unusual shape: the first top-down size line found.
    sizeLine = text.find("-Y ", formatEnd + 1);
    if (sizeLine == std::string_view::npos || !ParseSizeLine(std::string(text.substr(sizeLine)), layout))
      return false;
  }
  const size_t newline = text.find('\n', sizeLine);
  if (newline == std::string_view::npos) return false;  // the pixels start beyond what was read
  layout->dataOffset = newline + 1;
  return true;
}

ULONG Identify(QVIO_Header *header, const char *magic, Layout *layout) {
  *layout = Layout{};
  if (!ParseHeader(header, magic, layout)) return QVIO_UNKNOWNFORMAT;
  QVIO_ImageBuffer *b = header->buffer;
  b->width = layout->width;
  b->height = layout->height;
  b->depth = 96;
  b->type = QVIO_BUF_RGBFLOAT;
  return QVIO_OK;
}

ULONG Load(QVIO_Header *header, const Layout &layout, bool runLengthOnly) {
  QVIO_ImageBuffer *b = header->buffer;
  if (b->type != QVIO_BUF_RGBFLOAT || !b->fred || b->width != layout.width || b->height != layout.height)
    return QVIO_UNKNOWNFORMAT;
  const ULONG count = layout.scanlineLength();
  const bool lengthFits = count >= kMinRunLength && count <= kMaxRunLength;
  if (runLengthOnly && !lengthFits) return QVIO_UNKNOWNFORMAT;
  std::vector<UBYTE> line;
  try {
    line.resize(4 * size_t(count));
  } catch (const std::bad_alloc &) {
    return QVIO_UNKNOWNFORMAT;
  }
  StreamReader in(header, 256 * 1024);
  UBYTE first[4];
  if (!in.Seek(layout.dataOffset) || !in.Read(first, 4) || !in.Seek(layout.dataOffset)) return QVIO_READERROR;
  const bool runLength = runLengthOnly || (lengthFits && first[0] == 2 && first[1] == 2 && first[2] < 128);
  for (ULONG i = 0; i < layout.scanlines(); ++i) {
    if (runLength) {
      const ULONG rc = ReadRunLengthScanline(in, line.data(), count, runLengthOnly);
      if (rc != QVIO_OK) return rc;
      PlaceScanline(b, layout, i, line.data(), 1, count);
    } else {
      if (!in.Read(line.data(), line.size())) return QVIO_READERROR;
      PlaceScanline(b, layout, i, line.data(), 4, 1);
    }
  }
  return QVIO_OK;
}

void FromFloats(float r, float g, float b, UBYTE out[4]) {
  // Negative and undefined values have no RGBE form: they become 0, and
  // infinity the largest float.
  auto usable = [](float v) { return v > 0 ? std::min(v, FLT_MAX) : 0.0f; };
  r = usable(r), g = usable(g), b = usable(b);
  float v = r;
  if (g > v) v = g;
  if (b > v) v = b;
  if (v < 1e-32f) {
    std::memset(out, 0, 4);
    return;
  }
  int e = 0;
  const double m = std::frexp(double(v), &e);
  const double s = m * 256.0 / double(v);
  out[0] = UBYTE(int(double(r) * s));
  out[1] = UBYTE(int(double(g) * s));
  out[2] = UBYTE(int(double(b) * s));
  out[3] = UBYTE(e + 128);
}

ULONG Save(QVIO_Header *header) {
  QVIO_ImageBuffer *b = header->buffer;
  if (b->type != QVIO_BUF_RGBFLOAT || !b->fred) return QVIO_NOSAVER;
  std::vector<UBYTE> row;
  try {
    row.resize(4 * size_t(b->width));
  } catch (const std::bad_alloc &) {
    return QVIO_UNKNOWNFORMAT;
  }
  char sizeLine[48];
  const int sizeLength = std::snprintf(sizeLine, sizeof sizeLine, "-Y %u +X %u\n", unsigned(b->height), unsigned(b->width));
  static const char kHead[] = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n";
  if (!WriteAll(header, kHead, sizeof kHead - 1) || !WriteAll(header, sizeLine, size_t(sizeLength)))
    return QVIO_WRITEERROR;
  const size_t stride = b->bytes_per_row / sizeof(float);
  for (ULONG y = 0; y < b->height; ++y) {
    const float *r = b->fred + y * stride, *g = b->fgreen + y * stride, *bl = b->fblue + y * stride;
    for (ULONG x = 0; x < b->width; ++x) FromFloats(r[x], g[x], bl[x], &row[4 * size_t(x)]);
    if (!WriteAll(header, row.data(), row.size())) return QVIO_WRITEERROR;
    if (!StepProgress(header, y + 1, b->height)) return QVIO_CANCELLED;
  }
  return QVIO_OK;
}

}  // namespace qvio::rgbe
