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

#include <sys/mman.h>
#include <sys/stat.h>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "Vls/lib/record/imagebase.h"
#include "host/exec/workers.h"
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

// ---- the pixel data in memory --------------------------------------------

// The file's bytes from the pixel data on: mapped when the stream is a
// plain file, else read.
class PixelData {
 public:
  PixelData(QVIO_Header *header, uint64_t offset) {
    std::FILE *file = header->stream;
    struct stat st {};
    if (!file || fstat(fileno(file), &st) != 0 || uint64_t(st.st_size) < offset) return;
    const size_t length = size_t(st.st_size);
    if (length > 0 && S_ISREG(st.st_mode)) {
      void *m = mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fileno(file), 0);
      if (m != MAP_FAILED) {
        mapping_ = m;
        mapped_ = length;
        data_ = static_cast<const UBYTE *>(m) + offset;
        size_ = length - offset;
        ok_ = true;
        return;
      }
    }
    try {
      copy_.resize(length - offset);
    } catch (const std::bad_alloc &) {
      return;
    }
    StreamReader in(header, 256 * 1024);
    if (!in.Seek(offset) || !in.Read(copy_.data(), copy_.size())) return;
    data_ = copy_.data();
    size_ = copy_.size();
    ok_ = true;
  }
  ~PixelData() {
    if (mapping_) munmap(mapping_, mapped_);
  }
  PixelData(const PixelData &) = delete;
  PixelData &operator=(const PixelData &) = delete;
  bool ok() const { return ok_; }
  const UBYTE *data() const { return data_; }
  size_t size() const { return size_; }

 private:
  void *mapping_ = nullptr;
  size_t mapped_ = 0;
  std::vector<UBYTE> copy_;
  const UBYTE *data_ = nullptr;
  size_t size_ = 0;
  bool ok_ = false;
};

// Walks one run-length component block of `count` values from `at`,
// checking every packet; `at` ends behind it.
ULONG WalkBlock(const UBYTE *data, size_t size, size_t &at, ULONG count) {
  ULONG done = 0;
  while (done < count) {
    if (at >= size) return QVIO_READERROR;
    const ULONG n = data[at++];
    if (n > 128) {
      if (at >= size) return QVIO_READERROR;
      ++at;
      if (n - 128 > count - done) return QVIO_UNKNOWNFORMAT;
      done += n - 128;
    } else {
      if (n == 0 || n > count - done) return QVIO_UNKNOWNFORMAT;
      if (n > size - at) return QVIO_READERROR;
      at += n;
      done += n;
    }
  }
  return QVIO_OK;
}

// Checks one run-length scanline at `at` (its start, width and four
// blocks) and moves `at` behind it.
ULONG WalkRunLengthScanline(const UBYTE *data, size_t size, size_t &at, ULONG count, bool checkStart) {
  if (size - at < 4) return QVIO_READERROR;
  const UBYTE *start = data + at;
  if (checkStart && !(start[0] == 2 && start[1] == 2 && start[2] < 128)) return QVIO_UNKNOWNFORMAT;
  if ((ULONG(start[2]) << 8 | start[3]) != count) return QVIO_READERROR;
  at += 4;
  for (ULONG k = 0; k < 4; ++k) {
    const ULONG rc = WalkBlock(data, size, at, count);
    if (rc != QVIO_OK) return rc;
  }
  return QVIO_OK;
}

// Expands the four blocks of a scanline already checked by the walk.
void ExpandScanline(const UBYTE *p, UBYTE *line, ULONG count) {
  p += 4;
  for (ULONG k = 0; k < 4; ++k) {
    UBYTE *out = line + size_t(k) * count;
    ULONG done = 0;
    while (done < count) {
      const ULONG n = *p++;
      if (n > 128) {
        std::memset(out + done, *p++, n - 128);
        done += n - 128;
      } else {
        std::memcpy(out + done, p, n);
        p += n;
        done += n;
      }
    }
  }
}

// ---- pixels to floats -------------------------------------------------------

// One pixel the plain way (exponents below 10 give denormal scales).
inline void PixelToFloats(UBYTE r, UBYTE g, UBYTE b, UBYTE e, float *fr, float *fg, float *fb) {
  const float scale = kScales.scale[e];
  *fr = float(r) * scale;
  *fg = float(g) * scale;
  *fb = float(b) * scale;
}

// A scanline to float rows, left to right. Component k of pixel j is at
// line[j * step + k * plane] (step 1 with planes for run-length scanlines,
// step 4 for plain ones). Four pixels a step: 2^(E - 136) is the float
// whose exponent field is E - 9, exact for every E from 10 on; a group
// holding a smaller exponent is done the plain way.
void ScanlineToFloats(const UBYTE *line, size_t step, size_t plane, ULONG count, float *fr, float *fg, float *fb) {
  ULONG j = 0;
#if defined(__x86_64__)
  const __m128i zero = _mm_setzero_si128(), low = _mm_set1_epi32(0xFF), nine = _mm_set1_epi32(9),
                ten = _mm_set1_epi32(10);
  for (; j + 4 <= count; j += 4) {
    __m128i r, g, b, e;
    if (step == 4) {
      __m128i v;
      std::memcpy(&v, line + size_t(j) * 4, 16);
      r = _mm_and_si128(v, low);
      g = _mm_and_si128(_mm_srli_epi32(v, 8), low);
      b = _mm_and_si128(_mm_srli_epi32(v, 16), low);
      e = _mm_srli_epi32(v, 24);
    } else {
      auto lanes = [&](size_t k) {
        int32_t word;
        std::memcpy(&word, line + k * plane + j, 4);
        return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero), zero);
      };
      r = lanes(0), g = lanes(1), b = lanes(2), e = lanes(3);
    }
    if (_mm_movemask_epi8(_mm_cmplt_epi32(e, ten))) {
      for (ULONG k = j; k < j + 4; ++k) {
        const UBYTE *px = line + size_t(k) * step;
        PixelToFloats(px[0], px[plane], px[2 * plane], px[3 * plane], fr + k, fg + k, fb + k);
      }
      continue;
    }
    const __m128 scale = _mm_castsi128_ps(_mm_slli_epi32(_mm_sub_epi32(e, nine), 23));
    _mm_storeu_ps(fr + j, _mm_mul_ps(_mm_cvtepi32_ps(r), scale));
    _mm_storeu_ps(fg + j, _mm_mul_ps(_mm_cvtepi32_ps(g), scale));
    _mm_storeu_ps(fb + j, _mm_mul_ps(_mm_cvtepi32_ps(b), scale));
  }
#endif
  for (; j < count; ++j) {
    const UBYTE *px = line + size_t(j) * step;
    PixelToFloats(px[0], px[plane], px[2 * plane], px[3 * plane], fr + j, fg + j, fb + j);
  }
}

// Puts scanline i (its component of pixel j at line[j * step + k * plane])
// where the layout says it belongs in the upright picture.
void PlaceScanline(QVIO_ImageBuffer *b, const Layout &layout, ULONG i, const UBYTE *line, size_t step,
                   size_t plane) {
  const ULONG count = layout.scanlineLength();
  const ULONG slow = layout.reverseSlow ? layout.scanlines() - 1 - i : i;
  float *planes[3] = {b->fred, b->fgreen, b->fblue};
  const size_t stride = b->bytes_per_row / sizeof(float);
  if (!layout.columns && !layout.reverseFast) {  // rows left to right: the usual picture
    const size_t row = size_t(slow) * stride;
    ScanlineToFloats(line, step, plane, count, planes[0] + row, planes[1] + row, planes[2] + row);
    return;
  }
  for (ULONG j = 0; j < count; ++j) {
    const ULONG fast = layout.reverseFast ? count - 1 - j : j;
    const size_t at = layout.columns ? size_t(fast) * stride + slow : size_t(slow) * stride + fast;
    const UBYTE *px = line + j * step;
    PixelToFloats(px[0], px[plane], px[2 * plane], px[3 * plane], planes[0] + at, planes[1] + at, planes[2] + at);
  }
}

// Scanlines per piece of the pool's work.
constexpr ULONG kBandScanlines = 16;

// Places scanlines 0 .. scanlines - 1 (starting at the offsets found by
// the walk, run-length or plain) on the pool. Pieces of columns share no
// row, so only whole-row layouts run on several workers.
void PlaceAll(QVIO_ImageBuffer *b, const Layout &layout, const UBYTE *data, const std::vector<size_t> &starts,
              ULONG scanlines, bool runLength) {
  const ULONG count = layout.scanlineLength();
  std::vector<std::vector<UBYTE>> lines(Qv_WorkerCount() + 1);
  auto band = [&](ULONG piece, ULONG worker) {
    std::vector<UBYTE> &line = lines[std::min<size_t>(worker, lines.size() - 1)];
    if (runLength && line.size() < 4 * size_t(count)) line.resize(4 * size_t(count));
    const ULONG last = std::min(scanlines, (piece + 1) * kBandScanlines);
    for (ULONG i = piece * kBandScanlines; i < last; ++i) {
      if (runLength) {
        ExpandScanline(data + starts[i], line.data(), count);
        PlaceScanline(b, layout, i, line.data(), 1, count);
      } else {
        PlaceScanline(b, layout, i, data + size_t(i) * 4 * count, 4, 1);
      }
    }
  };
  const ULONG pieces = (scanlines + kBandScanlines - 1) / kBandScanlines;
  if (layout.columns) {
    for (ULONG p = 0; p < pieces; ++p) band(p, 0);
  } else {
    Qv_RunBandsWith(pieces, band);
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

// The pixel data is read (or mapped) whole; one pass checks the
// run-length scanlines and notes where each starts, then they are expanded
// and turned into floats on the worker pool. A damaged scanline ends the
// load with the answer the checks give; the scanlines before it are placed.
ULONG Load(QVIO_Header *header, const Layout &layout, bool runLengthOnly) {
  QVIO_ImageBuffer *b = header->buffer;
  if (b->type != QVIO_BUF_RGBFLOAT || !b->fred || b->width != layout.width || b->height != layout.height)
    return QVIO_UNKNOWNFORMAT;
  const ULONG count = layout.scanlineLength();
  const bool lengthFits = count >= kMinRunLength && count <= kMaxRunLength;
  if (runLengthOnly && !lengthFits) return QVIO_UNKNOWNFORMAT;
  PixelData pixels(header, layout.dataOffset);
  if (!pixels.ok() || pixels.size() < 4) return QVIO_READERROR;
  const UBYTE *data = pixels.data();
  const size_t size = pixels.size();
  const bool runLength = runLengthOnly || (lengthFits && data[0] == 2 && data[1] == 2 && data[2] < 128);
  std::vector<size_t> starts;
  ULONG rc = QVIO_OK, whole = 0;
  if (runLength) {
    try {
      starts.resize(layout.scanlines());
    } catch (const std::bad_alloc &) {
      return QVIO_UNKNOWNFORMAT;
    }
    size_t at = 0;
    for (; whole < layout.scanlines(); ++whole) {
      starts[whole] = at;
      if ((rc = WalkRunLengthScanline(data, size, at, count, runLengthOnly)) != QVIO_OK) break;
    }
  } else {
    whole = ULONG(std::min<uint64_t>(layout.scanlines(), size / (4 * uint64_t(count))));
    if (whole < layout.scanlines()) rc = QVIO_READERROR;
  }
  PlaceAll(b, layout, data, starts, whole, runLength);
  return rc;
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
