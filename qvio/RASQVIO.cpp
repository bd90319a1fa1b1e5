// RASQVIO (class id 7600, superclass RootQVIO): Sun raster files, "ras".
// Loads 1-, 8-, 24- and 32-bit files, plain or byte-run-length encoded,
// with or without a colour map; saves 24-bit plain files. Capabilities 15,
// class flags 1, no options panel.
//
// | id   | name            | answer                                                       |
// |------|-----------------|--------------------------------------------------------------|
// | 7051 | Qv_QVIOIdentify | 1; 8 for a wrong magic, a type above 3, a depth not 1/8/24/32 |
// | 7061 | Qv_QVIOLoad     | 1; 2; 3 a cut-short file; 7 a 24/32-bit file with a map; 9    |
// | 7071 | Qv_QVIOSave     | 1; 2; 4 a failed write; 12 a buffer depth other than 24; 9     |
//
// The header is eight big-endian words: magic 0x59A66A95, width, height,
// depth, data length, type (0/1 plain with blue, green, red; 2 run-length;
// 3 red, green, blue), map type, map length. Rows are padded to an even
// number of bytes; a 32-bit pixel is a pad byte and three colour bytes. A
// colour map holds all reds, then all greens, then all blues.
#include <algorithm>
#include <cstring>
#include <vector>

#include "Qv/main.h"
#include "qvio/classes.h"
#include "qvio/classutil.h"
#include "qvio/formatio.h"

namespace {

constexpr ULONG kRasClassID = 7600;
constexpr ULONG kMagic = 0x59A66A95;
constexpr ULONG kHeaderSize = 32;
enum : ULONG { kTypeOld = 0, kTypeStandard = 1, kTypeRunLength = 2, kTypeRGB = 3 };

struct RasObject {
  Qv_Object header;
  ULONG runLength;  // type 2
  ULONG rgbOrder;   // type 3
  ULONG fileDepth;
  ULONG mapLength;
};

// Bytes of one file row, padded to even.
uint64_t RowBytes(ULONG depth, ULONG width) {
  switch (depth) {
    case 1: return ((uint64_t(width) + 7) / 8 + 1) & ~uint64_t(1);
    case 8: return (uint64_t(width) + 1) & ~uint64_t(1);
    case 24: return 3 * uint64_t(width) + (width & 1);
    default: return 4 * uint64_t(width);
  }
}

ULONG Identify(RasObject *self, QVIO_Header *header) {
  const UBYTE *p = header->peek;
  if (!p || header->file_size < kHeaderSize || qvio::Get32(p) != kMagic) return QVIO_UNKNOWNFORMAT;
  const ULONG depth = qvio::Get32(p + 12), type = qvio::Get32(p + 20);
  if (type > kTypeRGB || (depth != 1 && depth != 8 && depth != 24 && depth != 32)) return QVIO_UNKNOWNFORMAT;
  self->runLength = type == kTypeRunLength;
  self->rgbOrder = type == kTypeRGB;
  self->fileDepth = depth;
  self->mapLength = qvio::Get32(p + 28);
  QVIO_ImageBuffer *b = header->buffer;
  b->width = qvio::Get32(p + 4);
  b->height = qvio::Get32(p + 8);
  if (depth > 8) {
    b->depth = 24;
    b->type = header->pref_rgb_type;
  } else {
    b->depth = 8;
    b->type = depth == 8 && self->mapLength ? header->pref_clut_type : header->pref_grey_type;
  }
  return QVIO_OK;
}

// The Sun byte encoding: 0x80 n v stands for n + 1 copies of v, 0x80 0
// for one 0x80, any other byte for itself. Runs go on across rows.
class RunLengthReader {
 public:
  explicit RunLengthReader(qvio::StreamReader &in) : in_(in) {}
  bool Read(UBYTE *out, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      if (count_ > 0) {
        out[i] = value_;
        --count_;
        continue;
      }
      const int b = in_.Byte();
      if (b < 0) return false;
      if (b != 0x80) {
        out[i] = UBYTE(b);
        continue;
      }
      const int n2 = in_.Byte();
      if (n2 < 0) return false;
      if (n2 == 0) {
        out[i] = 0x80;
        continue;
      }
      const int v = in_.Byte();
      if (v < 0) return false;
      out[i] = value_ = UBYTE(v);
      count_ = ULONG(n2);
    }
    return true;
  }

 private:
  qvio::StreamReader &in_;
  UBYTE value_ = 0;
  ULONG count_ = 0;
};

bool LoadMap(QVIO_Header *header, qvio::StreamReader &in, ULONG mapLength) {
  if (mapLength > header->file_size - kHeaderSize) return false;
  std::vector<UBYTE> map(mapLength);
  if (!in.Read(map.data(), mapLength)) return false;
  const ULONG entries = mapLength / 3;
  for (ULONG i = 0; i < 256; ++i) {
    header->buffer->palette[i] =
        i < entries ? map[i] | ULONG(map[entries + i]) << 8 | ULONG(map[2 * entries + i]) << 16 : 0;
  }
  return true;
}

// One file row turned into the pixel format the buffer is given.
ULONG StoreRow(QVIO_ImageBuffer *b, const RasObject *self, const UBYTE *row, std::vector<UBYTE> &pixels, ULONG y) {
  const ULONG w = b->width;
  switch (self->fileDepth) {
    case 1:
      for (ULONG x = 0; x < w; ++x) pixels[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 0 : 255;
      return QVIO_SetBufferData(b, 0, LONG(y), LONG(w), 1, w, QVIO_PIX_GREY8, pixels.data());
    case 8:
      return QVIO_SetBufferData(b, 0, LONG(y), LONG(w), 1, w, self->mapLength ? QVIO_PIX_CLUT8 : QVIO_PIX_GREY8, row);
    default: {
      const ULONG step = self->fileDepth / 8, skip = step - 3;
      for (ULONG x = 0; x < w; ++x) {
        const UBYTE *px = row + step * x + skip;
        pixels[3 * x] = self->rgbOrder ? px[0] : px[2];
        pixels[3 * x + 1] = px[1];
        pixels[3 * x + 2] = self->rgbOrder ? px[2] : px[0];
      }
      return QVIO_SetBufferData(b, 0, LONG(y), LONG(w), 1, 3 * w, QVIO_PIX_RGB24, pixels.data());
    }
  }
}

ULONG Load(RasObject *self, QVIO_Header *header) {
  QVIO_ImageBuffer *b = header->buffer;
  qvio::StreamReader in(header);
  if (!in.Seek(kHeaderSize)) return QVIO_READERROR;
  if (self->mapLength) {
    if (self->fileDepth > 8) return QVIO_NOLOADER;
    if (!LoadMap(header, in, self->mapLength)) return QVIO_READERROR;
  }
  const uint64_t rowBytes = RowBytes(self->fileDepth, b->width);
  // A plain file must hold its rows; an encoded one may be smaller.
  if (!self->runLength && rowBytes * b->height > header->file_size) return QVIO_READERROR;
  std::vector<UBYTE> row, pixels;
  try {
    row.resize(rowBytes);
    pixels.resize(3 * size_t(b->width));
  } catch (const std::bad_alloc &) {
    return QVIO_NOMEMORY;
  }
  RunLengthReader decoder(in);
  for (ULONG y = 0; y < b->height; ++y) {
    const bool ok = self->runLength ? decoder.Read(row.data(), rowBytes) : in.Read(row.data(), rowBytes);
    if (!ok) return QVIO_READERROR;
    StoreRow(b, self, row.data(), pixels, y);
    if (!qvio::StepProgress(header, y + 1, b->height)) return QVIO_CANCELLED;
  }
  return QVIO_OK;
}

ULONG Save(RasObject *, QVIO_Header *header) {
  QVIO_ImageBuffer *b = header->buffer;
  if (b->depth != 24) return QVIO_NOSAVER;
  const uint64_t rowBytes = RowBytes(24, b->width);
  if (rowBytes * b->height > 0xFFFFFFFFull) return QVIO_NOMEMORY;  // the length field cannot say it
  UBYTE head[kHeaderSize];
  const ULONG fields[8] = {kMagic, b->width, b->height, 24, ULONG(rowBytes * b->height), kTypeStandard, 0, 0};
  for (int i = 0; i < 8; ++i) qvio::Put32(head + 4 * i, fields[i]);
  if (!qvio::WriteAll(header, head, sizeof head)) return QVIO_WRITEERROR;
  // The pad byte of an odd width stays 0.
  return qvio::WriteRows(header, QVIO_PIX_BGR24, rowBytes);
}

ULONG MakeSuper(struct TagItem *) { return qvio::MakeFormatPart(QVIO_CAPS_LOADSAVE, "ras", QVIO_SAVES_RGB8); }

constexpr qv::ClassInfo kRasInfo{.Name = "RASQVIO",
                                 .Super = "RootQVIO",
                                 .ClassID = kRasClassID,
                                 .InstanceSize = sizeof(RasObject),
                                 .Do = qvio::DispatchFormat<RasObject, Identify, Load, Save>,
                                 .MakeSuper = MakeSuper};
using RasClass = qv::ClassOf<kRasInfo>;

}  // namespace

ULONG Qv_InitRASQVIOClass(Qv_GlobalData *gd) { return RasClass::Init(gd); }
void Qv_CleanupRASQVIOClass() { RasClass::Cleanup(); }
