// Pixel planes to and from one TIFF directory, for the native layered
// format: writing a set of 8-bit or float planes as one directory with
// every sample in its own plane, and reading a directory of any of the
// sample layouts a TIFF writer may have used (unsigned integers of 8 to 32
// bits, signed ones of 8, 16 or 32, floats of 16, 32 or 64, samples
// interleaved or in planes) into planes of the reader's type. A signed
// sample is read as the unsigned one of its width holding the same share of
// full scale, below zero as black.
// Shared by the native format and the plain TIFF class.
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <vector>

#include "host/exec/types.h"
#include "qvio/qvio_buffer.h"

struct Qv_Image;
struct Qv_ProgressDisplay;

namespace qvio::vls {

// One, or three, planes of one sample type. A channel's row y is either
// rows[c][y] (a row-pointer array of the image core) or row0[c] + y x
// stride (a buffer's planes).
struct PlaneSet {
  ULONG width = 0, height = 0;
  ULONG channels = 0;  // 1 or 3; 0: nothing to write or read
  bool is_float = false;
  void **rows[3] = {};
  UBYTE *row0[3] = {};
  uint64_t stride = 0;

  void *Row(ULONG c, ULONG y) const { return rows[c] ? rows[c][y] : row0[c] + stride * y; }
};

// The planes of an image record: its base (undo) planes when `base` is set
// and it has them, else its image data planes. Empty for another depth.
PlaneSet ImagePlanes(const Qv_Image *image, bool base);
// The planes of a buffer of type 1, 9, 21 or 23; empty for another type.
PlaneSet BufferPlanes(const QVIO_ImageBuffer *buffer);

// Compression of the save option's index (0 none, 1 PackBits, 2 Deflate).
uint16_t CompressionOfIndex(ULONG index);

// Writes planes (may be empty: a directory without rows) as the next
// directory, carrying the record in tag 50256. False when libtiff refused
// anything.
bool WriteDirectory(TIFF *tif, const PlaneSet &planes, const std::vector<UBYTE> &record, uint16_t compression);

// The current directory's layout as the reader sees it.
struct DirectoryInfo {
  uint32_t width = 0, height = 0;
  uint16_t bits = 0, samples = 0, sample_format = 1, planar = 1, photometric = 0;
  bool tiled = false;
  bool Readable() const;  // a layout ReadDirectory handles
  bool IsFloat() const { return bits > 8; }
  bool IsColour() const { return samples >= 3; }
  // Cyan, magenta, yellow and black deeper than libtiff's RGBA reader takes,
  // interleaved: ReadDirectory turns them into RGB itself.
  bool IsDeepCMYK() const {
    return photometric == PHOTOMETRIC_SEPARATED && samples == 4 && bits > 8 && planar == PLANARCONFIG_CONTIG;
  }
};
DirectoryInfo InfoOf(TIFF *tif);
// A layout whose samples ReadDirectory takes as they are: readable, and
// grey or RGB (or LogL and LogLuv) at any depth, or deep CMYK (palette,
// YCbCr, 8-bit CMYK and the rest go through libtiff's RGBA reader).
bool SamplesReadDirectly(const DirectoryInfo &info);
// Any 8-bit layout libtiff can turn into RGBA (palette, YCbCr, ...) into the
// buffer's colour channels (alpha is dropped); a result code.
ULONG ReadAsRGBA(TIFF *tif, QVIO_ImageBuffer *buffer);

struct ReadLimits {
  ULONG max_rows = 0xFFFFFFFFu;         // rows read at most
  const float *colour16 = nullptr;      // 16-bit colour samples to float (gamma table); null: linear
  float to8_exponent = 1.0f;            // float samples into 8-bit planes: pow(v, e) x 255
  Qv_ProgressDisplay *progress = nullptr;  // polled every rows_per_step rows
  ULONG rows_per_step = 32;
};

enum class ReadResult { Ok, Damaged, Cancelled };

// Reads the current directory's samples 0 .. target.channels - 1 into the
// target planes (a one-sample directory fills every target channel), the
// overlap of both sizes only. A read error stops the reading: what was
// read stays (Damaged).
ReadResult ReadDirectory(TIFF *tif, const DirectoryInfo &info, const PlaneSet &target, const ReadLimits &limits);

}  // namespace qvio::vls
