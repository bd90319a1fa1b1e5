// Planes to and from one TIFF directory (qvio/vls_tiff.h).
#include "qvio/vls_tiff.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Vls/lib/convert/depth.h"
#include "Vls/lib/record/image.h"
#include "qvio/qvio.h"
#include "qvio/tifftags.h"

namespace qvio::vls {
namespace {

constexpr uint64_t kStripBytes = 256 * 1024;  // rows per strip are chosen near this size

// A sample of the scanline as the target's channel type.
template <class T>
struct Convert;

template <>
struct Convert<UBYTE> {
  static UBYTE From8(UBYTE v, const ReadLimits &) { return v; }
  static UBYTE From16(uint16_t v, const ReadLimits &) { return UBYTE(v >> 8); }
  static UBYTE From32(uint32_t v, const ReadLimits &) { return UBYTE(v >> 24); }
  static UBYTE FromFloat(float v, const ReadLimits &l) {
    if (!(v > 0)) return 0;
    const float s = std::pow(v, l.to8_exponent) * 255.0f + 0.5f;
    return s >= 255.0f ? 255 : UBYTE(s);
  }
};

template <>
struct Convert<float> {
  static float From8(UBYTE v, const ReadLimits &) { return v * (1.0f / 255.0f); }
  static float From16(uint16_t v, const ReadLimits &l) { return l.colour16 ? l.colour16[v] : v * (1.0f / 65535.0f); }
  static float From32(uint32_t v, const ReadLimits &) { return float(double(v) / 4294967295.0); }
  static float FromFloat(float v, const ReadLimits &) { return v; }
};

// A signed sample as the unsigned one of its width that is the same share
// of full scale; below zero is black.
uint32_t Unsigned(int64_t v, unsigned bits) {
  if (v <= 0) return 0;
  const uint64_t signedMax = (uint64_t(1) << (bits - 1)) - 1, unsignedMax = (uint64_t(1) << bits) - 1;
  return uint32_t((uint64_t(v) * unsignedMax + signedMax / 2) / signedMax);
}

// An IEEE half float (16 bits) as a float.
float FromHalf(uint16_t h) {
  const uint32_t sign = uint32_t(h >> 15) << 31, exponent = (h >> 10) & 0x1F, fraction = h & 0x3FF;
  if (exponent == 0) return (sign ? -1.0f : 1.0f) * std::ldexp(float(fraction), -24);  // zero, subnormal
  uint32_t bits = sign | (fraction << 13);
  bits |= exponent == 0x1F ? 0x7F800000u : (exponent + 112) << 23;  // infinity and NaN; else rebiased
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

template <class V>
V Load(const UBYTE *line, uint64_t index) {
  V v;
  std::memcpy(&v, line + sizeof(V) * index, sizeof(V));
  return v;
}

// Sample `index` of a line of `bits`-bit unsigned samples packed without
// padding, most significant bit first (bits 9 to 31).
uint64_t Packed(const UBYTE *line, uint64_t index, unsigned bits) {
  uint64_t at = index * bits, v = 0;
  for (unsigned got = 0; got < bits;) {
    const unsigned inByte = 8 - unsigned(at % 8), take = std::min(inByte, bits - got);
    v = (v << take) | ((line[at / 8] >> (inByte - take)) & ((1u << take) - 1));
    at += take;
    got += take;
  }
  return v;
}

// Fills dst[i] with make(sample first + i x step) for `count` samples.
template <class T, class Make>
void Each(ULONG first, ULONG step, ULONG count, T *dst, Make make) {
  for (ULONG i = 0; i < count; ++i) dst[i] = make(first + uint64_t(i) * step);
}

// Converts `count` samples, `step` samples apart, starting at sample
// `first` of the scanline, into dst. Integers of another width than 8, 16
// or 32 go through 16 or 32 bits, keeping their share of full scale.
template <class T>
void ConvertRow(const UBYTE *line, const DirectoryInfo &info, ULONG first, ULONG step, ULONG count, T *dst,
                const ReadLimits &limits) {
  using C = Convert<T>;
  const unsigned bits = info.bits;
  auto each = [&](auto make) { Each(first, step, count, dst, make); };
  if (info.sample_format == SAMPLEFORMAT_IEEEFP) {
    if (bits == 16) each([&](uint64_t i) { return C::FromFloat(FromHalf(Load<uint16_t>(line, i)), limits); });
    else if (bits == 64) each([&](uint64_t i) { return C::FromFloat(float(Load<double>(line, i)), limits); });
    else each([&](uint64_t i) { return C::FromFloat(Load<float>(line, i), limits); });
    return;
  }
  if (info.sample_format == SAMPLEFORMAT_INT) {
    if (bits == 8) each([&](uint64_t i) { return C::From8(UBYTE(Unsigned(Load<int8_t>(line, i), 8)), limits); });
    else if (bits == 16)
      each([&](uint64_t i) { return C::From16(uint16_t(Unsigned(Load<int16_t>(line, i), 16)), limits); });
    else each([&](uint64_t i) { return C::From32(Unsigned(Load<int32_t>(line, i), 32), limits); });
    return;
  }
  const uint64_t most = (uint64_t(1) << bits) - 1;
  switch (bits) {
    case 8: each([&](uint64_t i) { return C::From8(line[i], limits); }); break;
    case 16: each([&](uint64_t i) { return C::From16(Load<uint16_t>(line, i), limits); }); break;
    case 32: each([&](uint64_t i) { return C::From32(Load<uint32_t>(line, i), limits); }); break;
    default: {
      // Scaled to the next width up, 16 or 32 bits.
      const uint64_t wide = bits < 16 ? 0xFFFF : 0xFFFFFFFF;
      auto scaled = [&](uint64_t i) { return (Packed(line, i, bits) * wide + most / 2) / most; };
      if (bits < 16) each([&](uint64_t i) { return C::From16(uint16_t(scaled(i)), limits); });
      else each([&](uint64_t i) { return C::From32(uint32_t(scaled(i)), limits); });
    }
  }
}

// A row of deep CMYK samples as RGB in the target's channels: each colour
// is what its ink and the black leave of white, (1 - ink) x (1 - black),
// taken as a 16-bit sample of the file would be. `inks` holds 4 x cols.
template <class T>
void InksToRGB(const UBYTE *line, const DirectoryInfo &info, ULONG cols, float *inks, const PlaneSet &target, ULONG y,
               const ReadLimits &limits) {
  ReadLimits linear = limits;
  linear.colour16 = nullptr;
  for (ULONG ink = 0; ink < 4; ++ink) ConvertRow(line, info, ink, 4, cols, inks + size_t(ink) * cols, linear);
  const float *black = inks + size_t(3) * cols;
  for (ULONG c = 0; c < target.channels && c < 3; ++c) {
    T *dst = static_cast<T *>(target.Row(c, y));
    const float *ink = inks + size_t(c) * cols;
    for (ULONG x = 0; x < cols; ++x) {
      const float left = std::clamp((1.0f - ink[x]) * (1.0f - black[x]), 0.0f, 1.0f);
      dst[x] = Convert<T>::From16(uint16_t(left * 65535.0f + 0.5f), limits);
    }
  }
}

// One channel of the target takes sample s of the directory.
ULONG SampleFor(const DirectoryInfo &info, ULONG channel) { return info.samples >= 3 ? channel : 0; }

// Scanlines of a directory, whether it keeps its pixels in strips or in
// tiles: a tiled one has each band of tiles across the picture read once
// (per sample plane) and its rows handed out one by one.
class LineReader {
 public:
  LineReader(TIFF *tif, const DirectoryInfo &info, uint64_t lineBytes) : tif_(tif), line_bytes_(lineBytes) {
    uint32_t tileWidth = 0, tileHeight = 0;
    if (!TIFFIsTiled(tif) || !TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth) ||
        !TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileHeight))
      return;
    tiled_ = true;
    const bool separate = info.planar == PLANARCONFIG_SEPARATE && info.samples > 1;
    pixel_bytes_ = uint64_t(info.bits / 8) * (separate ? 1 : info.samples);  // whole bytes: see Readable
    const tmsize_t tileSize = TIFFTileSize(tif);
    // A band or a tile beyond any real picture's is a damaged directory.
    if (tileWidth == 0 || tileHeight == 0 || tileSize <= 0 || uint64_t(tileHeight) * lineBytes > kMostBandBytes ||
        uint64_t(tileSize) < uint64_t(tileWidth) * tileHeight * pixel_bytes_ || uint64_t(tileSize) > kMostBandBytes)
      return;
    tile_width_ = tileWidth;
    tile_height_ = tileHeight;
    width_ = info.width;
    height_ = info.height;
    tile_.resize(size_t(tileSize));
    band_.resize(size_t(uint64_t(tileHeight) * lineBytes));
  }

  // Row y of sample plane `sample` into dst (line bytes); false on a read error.
  bool Read(void *dst, uint32_t y, uint16_t sample) {
    if (!tiled_) return TIFFReadScanline(tif_, dst, y, sample) >= 0;
    if (band_.empty() || y >= height_) return false;
    const uint32_t top = y - y % tile_height_;
    if (top != band_top_ || sample != band_sample_) {
      if (!ReadBand(top, sample)) return false;
    }
    std::memcpy(dst, band_.data() + uint64_t(y - top) * line_bytes_, line_bytes_);
    return true;
  }

 private:
  static constexpr uint64_t kMostBandBytes = uint64_t(1) << 30;

  bool ReadBand(uint32_t top, uint16_t sample) {
    band_top_ = band_sample_ = 0xFFFFFFFFu;
    const uint32_t rows = std::min(tile_height_, height_ - top);
    const uint64_t tileRowBytes = uint64_t(tile_width_) * pixel_bytes_;
    for (uint32_t x = 0; x < width_; x += tile_width_) {
      if (TIFFReadTile(tif_, tile_.data(), x, top, 0, sample) < 0) return false;
      const uint64_t bytes = uint64_t(std::min(tile_width_, width_ - x)) * pixel_bytes_;
      for (uint32_t r = 0; r < rows; ++r)
        std::memcpy(band_.data() + r * line_bytes_ + x * pixel_bytes_, tile_.data() + r * tileRowBytes, bytes);
    }
    band_top_ = top;
    band_sample_ = sample;
    return true;
  }

  TIFF *tif_;
  uint64_t line_bytes_;
  bool tiled_ = false;
  uint64_t pixel_bytes_ = 0;
  uint32_t tile_width_ = 0, tile_height_ = 0, width_ = 0, height_ = 0;
  uint32_t band_top_ = 0xFFFFFFFFu, band_sample_ = 0xFFFFFFFFu;
  std::vector<UBYTE> tile_, band_;
};

template <class T>
ReadResult ReadAs(TIFF *tif, const DirectoryInfo &info, const PlaneSet &target, const ReadLimits &limits) {
  const ULONG cols = std::min<ULONG>(target.width, info.width);
  const ULONG rows = std::min<ULONG>({target.height, info.height, limits.max_rows});
  const bool separate = info.planar == PLANARCONFIG_SEPARATE && info.samples > 1;
  const uint64_t needed = (uint64_t(info.width) * info.bits * (separate ? 1 : info.samples) + 7) / 8;
  const tmsize_t lineSize = TIFFIsTiled(tif) ? tmsize_t(needed) : TIFFScanlineSize(tif);
  if (lineSize <= 0 || uint64_t(lineSize) < needed) return ReadResult::Damaged;
  LineReader reader(tif, info, uint64_t(lineSize));
  std::vector<UBYTE> line(size_t(lineSize) + 16);
  const ULONG step = separate ? 1 : info.samples;
  // A plane of the target's own sample type and width takes its rows straight from libtiff.
  const bool direct = separate && info.width <= target.width &&
                      (std::is_same_v<T, float> ? info.bits == 32 && info.sample_format == SAMPLEFORMAT_IEEEFP
                                                : info.bits == 8 && info.sample_format != SAMPLEFORMAT_INT);
  ULONG done = 0;
  const ULONG total = rows * (separate ? target.channels : 1);
  auto poll = [&]() {
    return ++done % limits.rows_per_step != 0 || Qv__PollProgress(limits.progress, done, total);
  };
  if (separate) {
    for (ULONG c = 0; c < target.channels; ++c) {
      const ULONG sample = SampleFor(info, c);
      for (ULONG y = 0; y < rows; ++y) {
        T *dst = static_cast<T *>(target.Row(c, y));
        if (direct) {
          if (!reader.Read(dst, y, uint16_t(sample))) return ReadResult::Damaged;
        } else {
          if (!reader.Read(line.data(), y, uint16_t(sample))) return ReadResult::Damaged;
          ConvertRow(line.data(), info, 0, 1, cols, dst, limits);
        }
        if (!poll()) return ReadResult::Cancelled;
      }
    }
    return ReadResult::Ok;
  }
  std::vector<float> inks(info.IsDeepCMYK() ? size_t(cols) * 4 : 0);
  for (ULONG y = 0; y < rows; ++y) {
    if (!reader.Read(line.data(), y, 0)) return ReadResult::Damaged;
    if (!inks.empty()) {
      InksToRGB<T>(line.data(), info, cols, inks.data(), target, y, limits);
      if (!poll()) return ReadResult::Cancelled;
      continue;
    }
    for (ULONG c = 0; c < target.channels; ++c)
      ConvertRow(line.data(), info, SampleFor(info, c), step, cols, static_cast<T *>(target.Row(c, y)), limits);
    if (!poll()) return ReadResult::Cancelled;
  }
  return ReadResult::Ok;
}

// Fills the slots (row arrays or row 0 pointers) when every plane exists.
template <class P, std::size_t N>
void SetChannels(PlaneSet &p, P (&slots)[N], std::initializer_list<P> planes, bool isFloat) {
  for (P plane : planes)
    if (!plane) return;
  ULONG c = 0;
  for (P plane : planes) slots[c++] = plane;
  p.channels = c;
  p.is_float = isFloat;
}

}  // namespace

PlaneSet ImagePlanes(const Qv_Image *image, bool base) {
  PlaneSet p;
  if (!image) return p;
  p.width = image->width;
  p.height = image->height;
  auto pick = [base](auto *data, auto *undo) { return base && undo ? undo : data; };
  auto set = [&p](std::initializer_list<void **> planes, bool isFloat) { SetChannels(p, p.rows, planes, isFloat); };
  switch (image->depth) {
    case 8: set({reinterpret_cast<void **>(pick(image->data_single, image->undo_single))}, false); break;
    case 24:
      set({reinterpret_cast<void **>(pick(image->data_r, image->undo_r)),
           reinterpret_cast<void **>(pick(image->data_g, image->undo_g)),
           reinterpret_cast<void **>(pick(image->data_b, image->undo_b))},
          false);
      break;
    case 32: set({reinterpret_cast<void **>(pick(image->fdata_single, image->fundo_single))}, true); break;
    case 96:
      set({reinterpret_cast<void **>(pick(image->fdata_r, image->fundo_r)),
           reinterpret_cast<void **>(pick(image->fdata_g, image->fundo_g)),
           reinterpret_cast<void **>(pick(image->fdata_b, image->fundo_b))},
          true);
      break;
  }
  return p;
}

PlaneSet BufferPlanes(const QVIO_ImageBuffer *b) {
  PlaneSet p;
  if (!b) return p;
  p.width = b->width;
  p.height = b->height;
  p.stride = b->bytes_per_row;
  auto set = [&p](std::initializer_list<UBYTE *> planes, bool isFloat) { SetChannels(p, p.row0, planes, isFloat); };
  switch (b->type) {
    case QVIO_BUF_GREY8: set({b->grey}, false); break;
    case QVIO_BUF_RGB8PLANAR: set({b->red, b->green, b->blue}, false); break;
    case QVIO_BUF_FLOAT: set({reinterpret_cast<UBYTE *>(b->fsingle)}, true); break;
    case QVIO_BUF_RGBFLOAT:
      set({reinterpret_cast<UBYTE *>(b->fred), reinterpret_cast<UBYTE *>(b->fgreen),
           reinterpret_cast<UBYTE *>(b->fblue)},
          true);
      break;
  }
  return p;
}

uint16_t CompressionOfIndex(ULONG index) {
  switch (index) {
    case 1: return COMPRESSION_PACKBITS;
    case 2: return COMPRESSION_DEFLATE;
    default: return COMPRESSION_NONE;
  }
}

bool WriteDirectory(TIFF *tif, const PlaneSet &planes, const std::vector<UBYTE> &record, uint16_t compression) {
  const uint16_t bits = planes.is_float ? 32 : 8;
  const uint16_t samples = uint16_t(planes.channels ? planes.channels : 1);
  bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(std::max<ULONG>(planes.width, 1))) &&
            TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(std::max<ULONG>(planes.height, 1))) &&
            TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(ORIENTATION_TOPLEFT)) &&
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits) &&
            TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, uint16_t(planes.is_float ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT)) &&
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples) &&
            TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_SEPARATE)) &&
            // One-sample directories say grey: readers refuse RGB of one sample.
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK)) &&
            TIFFSetField(tif, TIFFTAG_COMPRESSION, compression) &&
            TIFFSetField(tif, QVIO_TIFFTAG_LAYERRECORD, uint32_t(record.size()), record.data());
  const uint64_t lineBytes = uint64_t(std::max<ULONG>(planes.width, 1)) * (bits / 8);
  const uint64_t rowsPerStrip = std::clamp<uint64_t>(kStripBytes / lineBytes, 1, std::max<ULONG>(planes.height, 1));
  ok = ok && TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(rowsPerStrip));
  for (ULONG c = 0; ok && c < planes.channels; ++c)
    for (ULONG y = 0; ok && y < planes.height; ++y)
      ok = TIFFWriteScanline(tif, planes.Row(c, y), y, uint16_t(c)) >= 0;
  return TIFFWriteDirectory(tif) && ok;
}

bool DirectoryInfo::Readable() const {
  if (width == 0 || height == 0 || samples == 0 || samples > 16) return false;
  switch (sample_format) {
    case SAMPLEFORMAT_UINT: case SAMPLEFORMAT_VOID:
      // Other widths than 8, 16 and 32 are packed across byte edges: read
      // from strips only (tiles are cut on whole bytes).
      return bits == 8 || bits == 16 || bits == 32 || (bits > 8 && bits < 32 && !tiled);
    case SAMPLEFORMAT_INT: return bits == 8 || bits == 16 || bits == 32;
    case SAMPLEFORMAT_IEEEFP: return bits == 16 || bits == 32 || bits == 64;
    default: return false;  // complex samples
  }
}

bool SamplesReadDirectly(const DirectoryInfo &info) {
  // Samples of other colour spaces (CMYK, YCbCr, a palette, white as zero)
  // would show as wrong colours if taken as they stand, at any depth.
  return info.Readable() && (info.photometric == PHOTOMETRIC_RGB || info.photometric == PHOTOMETRIC_MINISBLACK ||
                             info.photometric == PHOTOMETRIC_LOGL || info.photometric == PHOTOMETRIC_LOGLUV ||
                             info.IsDeepCMYK());
}

ULONG ReadAsRGBA(TIFF *tif, QVIO_ImageBuffer *b) {
  const DirectoryInfo info = InfoOf(tif);
  if (!QVIO_CheckBufferSize(info.width, info.height, 32, QVIO_BUF_RGBA8, 0)) return QVIO_BADDATA;
  std::vector<uint32_t> raster;
  try {
    raster.resize(size_t(info.width) * info.height);
  } catch (const std::bad_alloc &) {
    return QVIO_NOMEMORY;
  }
  if (!TIFFReadRGBAImageOriented(tif, info.width, info.height, raster.data(), ORIENTATION_TOPLEFT, 0))
    return QVIO_BADDATA;
  // The raster's words are ABGR: bytes R, G, B, A in memory.
  QVIO_SetBufferData(b, 0, 0, LONG(info.width), LONG(info.height), info.width * 4, QVIO_PIX_RGBX32, raster.data());
  return QVIO_OK;
}

DirectoryInfo InfoOf(TIFF *tif) {
  DirectoryInfo info;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &info.width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &info.height);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &info.bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &info.samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &info.sample_format);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &info.planar);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &info.photometric);
  info.tiled = TIFFIsTiled(tif) != 0;
  return info;
}

ReadResult ReadDirectory(TIFF *tif, const DirectoryInfo &info, const PlaneSet &target, const ReadLimits &limits) {
  if (!info.Readable() || target.channels == 0) return ReadResult::Damaged;
  return target.is_float ? ReadAs<float>(tif, info, target, limits) : ReadAs<UBYTE>(tif, info, target, limits);
}

}  // namespace qvio::vls
