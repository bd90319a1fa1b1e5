// MayaIFFQVIO (class id 7004, superclass RootQVIO): tiled images in the
// 4-byte-aligned IFF variant "FOR4" / "CIMG", "iff". Loads 8-bit grey, RGB
// and RGBA images into an RGB buffer and 32-bit float ones into a float RGB
// buffer; alpha is read past. Does not save and is no saver: capabilities
// 5, class flags 1, no options panel.
//
// | id   | name            | answer                                                        |
// |------|-----------------|---------------------------------------------------------------|
// | 7051 | Qv_QVIOIdentify | 1; 8 without "FOR4" .. "CIMG" and a TBHD, or for 2-byte or     |
// |      |                 | unknown channel sizes                                         |
// | 7061 | Qv_QVIOLoad     | 1; 3 a tile cut short by the end of the file; 6 a tile        |
// |      |                 | without pixels or outside the picture; 8 no "FOR4" "TBMP"     |
// |      |                 | tile group                                                    |
// | 7071 | Qv_QVIOSave     | 12 (no saver)                                                  |
//
// Chunks (Qv/IFFChunks.h, alignment 4): "TBHD" (u32 width, height, u16
// pixel ratio, u16 ratio, u32 flags - bit 0 RGB, bit 1 alpha -, u16 channel
// size code - 0 one byte, 1 two, 3 float -, u16 tiles, u32 compression),
// then a group "FOR4" size "TBMP" of "RGBA" tiles: u16 x1, y1, x2, y2
// (inclusive, y from the bottom row) and the pixels, raw when the chunk
// holds all of them, else run-length packed. The pixels are planar: one
// plane per channel (grey; blue, green, red; alpha, blue, green, red) of
// rows from y1 up; a float is split over four byte planes, the most
// significant bytes of every channel first.
#include <cstring>
#include <new>
#include <vector>

#include "Qv/main.h"
#include "qvio/classes.h"
#include "qvio/formatio.h"

namespace {

constexpr ULONG kMayaClassID = 7004;
constexpr ULONG kFirstChunk = 12;
constexpr ULONG kTileHead = 8;

struct MayaObject {
  Qv_Object header;
  ULONG compression, flags;
  UWORD tiles;
  UWORD channels;         // 1, plus 2 with RGB, plus 1 with alpha
  UWORD bytesPerChannel;  // 1 or 4
};

MayaObject *Self(Qv_Object *obj) { return reinterpret_cast<MayaObject *>(obj); }

ULONG Identify(MayaObject *self, QVIO_Header *header) {
  const UBYTE *p = header->peek;
  if (!p || header->file_size < kFirstChunk || std::memcmp(p, "FOR4", 4) != 0 || std::memcmp(p + 8, "CIMG", 4) != 0)
    return QVIO_UNKNOWNFORMAT;
  qv::iff::FileSource source(header->stream);
  qv::iff::ChunkReader chunks(source, kFirstChunk, header->file_size, 4);
  qv::iff::Chunk chunk;
  while (chunks.Next(&chunk)) {
    if (!chunk.Is("TBHD")) continue;
    UBYTE d[24];
    if (chunks.Read(chunk, 0, d, sizeof d) != sizeof d) return QVIO_UNKNOWNFORMAT;
    const ULONG sizeCode = qvio::Get16(d + 16);
    if (sizeCode != 0 && sizeCode != 3) return QVIO_UNKNOWNFORMAT;
    self->flags = qvio::Get32(d + 12);
    self->tiles = qvio::Get16(d + 18);
    self->compression = qvio::Get32(d + 20);
    self->channels = UWORD(1 + ((self->flags & 1) ? 2 : 0) + ((self->flags & 2) ? 1 : 0));
    self->bytesPerChannel = sizeCode == 3 ? 4 : 1;
    QVIO_ImageBuffer *b = header->buffer;
    b->width = qvio::Get32(d);
    b->height = qvio::Get32(d + 4);
    const bool isFloat = self->bytesPerChannel == 4;
    b->depth = isFloat ? 96 : 24;
    b->type = isFloat ? (header->pref_float_type ? header->pref_float_type : QVIO_BUF_RGBFLOAT) : header->pref_rgb_type;
    return QVIO_OK;
  }
  return QVIO_UNKNOWNFORMAT;
}

// Unpacks packets (c: count (c & 127) + 1, literal bytes with bit 7 clear,
// one repeated byte with it set) until `size` bytes are out; a packet that
// would pass that size ends the unpacking.
void UnpackRunLength(const UBYTE *src, size_t length, UBYTE *out, size_t size) {
  size_t in = 0, done = 0;
  while (in < length && done < size) {
    const UBYTE c = src[in++];
    const size_t count = (c & 127u) + 1;
    if (count > size - done) return;
    if (c & 0x80) {
      if (in >= length) return;
      std::memset(out + done, src[in++], count);
    } else {
      if (count > length - in) return;
      std::memcpy(out + done, src + in, count);
      in += count;
    }
    done += count;
  }
}

// Float channel c of pixel p from its four byte planes.
float FloatAt(const UBYTE *data, size_t plane, ULONG channels, ULONG c, size_t p) {
  const ULONG bits = ULONG(data[(0 * channels + c) * plane + p]) << 24 | ULONG(data[(1 * channels + c) * plane + p]) << 16 |
                     ULONG(data[(2 * channels + c) * plane + p]) << 8 | data[(3 * channels + c) * plane + p];
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// Stores a tile's unpacked pixels, tile row r at buffer row height - 1 - (y1 + r).
void StoreTile(const MayaObject *self, QVIO_ImageBuffer *b, const UBYTE *data, ULONG x1, ULONG y1, ULONG w, ULONG h) {
  const ULONG n = self->channels;
  const size_t plane = size_t(w) * h;
  if (n == 2) return;  // grey and alpha only: nothing this class shows
  if (self->bytesPerChannel == 1) {
    static const ULONG kColour[3] = {QVIO_PIX_BLUE8, QVIO_PIX_GREEN8, QVIO_PIX_RED8};
    for (ULONG r = 0; r < h; ++r) {
      const LONG y = LONG(b->height - 1 - (y1 + r));
      if (n == 1) {
        QVIO_SetBufferData(b, LONG(x1), y, LONG(w), 1, w, QVIO_PIX_GREY8, data + size_t(r) * w);
        continue;
      }
      for (ULONG c = 0; c < 3; ++c)
        QVIO_SetBufferData(b, LONG(x1), y, LONG(w), 1, w, kColour[c], data + (n - 3 + c) * plane + size_t(r) * w);
    }
    return;
  }
  std::vector<float> row(w);
  static const ULONG kFloat[3] = {QVIO_PIX_REDFLOAT, QVIO_PIX_GREENFLOAT, QVIO_PIX_BLUEFLOAT};
  for (ULONG r = 0; r < h; ++r) {
    const LONG y = LONG(b->height - 1 - (y1 + r));
    for (ULONG c = 0; c < (n == 1 ? 1u : 3u); ++c) {
      for (ULONG x = 0; x < w; ++x) row[x] = FloatAt(data, plane, n, n == 4 ? c + 1 : c, size_t(r) * w + x);
      QVIO_SetBufferData(b, LONG(x1), y, LONG(w), 1, w * sizeof(float), n == 1 ? QVIO_PIX_GREYFLOAT : kFloat[c],
                         row.data());
    }
  }
}

// A tile that the end of the file cuts short is a read error: its pixels
// are not there to be shown.
ULONG LoadTile(const MayaObject *self, QVIO_ImageBuffer *b, qv::iff::ChunkReader &tiles, const qv::iff::Chunk &chunk) {
  UBYTE bounds[kTileHead];
  if (chunk.available < chunk.size) return QVIO_READERROR;
  if (chunk.size <= kTileHead) return QVIO_BADDATA;  // bounds without pixels
  if (tiles.Read(chunk, 0, bounds, kTileHead) != kTileHead) return QVIO_READERROR;
  const ULONG x1 = qvio::Get16(bounds), y1 = qvio::Get16(bounds + 2);
  const ULONG x2 = qvio::Get16(bounds + 4), y2 = qvio::Get16(bounds + 6);
  if (x2 < x1 || y2 < y1 || x2 >= b->width || y2 >= b->height) return QVIO_BADDATA;
  const ULONG w = x2 - x1 + 1, h = y2 - y1 + 1;
  const size_t raw = size_t(w) * h * self->channels * self->bytesPerChannel;
  const size_t stored = size_t(chunk.available) - kTileHead;  // the bounds were read
  std::vector<UBYTE> packed, pixels;
  try {
    packed.resize(stored);
    pixels.assign(raw, 0);
  } catch (const std::bad_alloc &) {
    return QVIO_OK;  // a tile without memory is left out
  }
  if (tiles.Read(chunk, kTileHead, packed.data(), stored) != stored) return QVIO_READERROR;
  if (uint64_t(chunk.size) >= raw + kTileHead) std::memcpy(pixels.data(), packed.data(), stored < raw ? stored : raw);
  else UnpackRunLength(packed.data(), stored, pixels.data(), raw);
  StoreTile(self, b, pixels.data(), x1, y1, w, h);
  // A tile whose chunk the file cuts off is stored as far as it goes.
  return chunk.available < chunk.size ? QVIO_DAMAGED : QVIO_OK;
}

ULONG Load(MayaObject *self, QVIO_Header *header) {
  qv::iff::FileSource source(header->stream);
  qv::iff::ChunkReader chunks(source, kFirstChunk, header->file_size, 4);
  qv::iff::Chunk chunk;
  while (chunks.Next(&chunk)) {
    UBYTE type[4];
    if (!chunk.Is("FOR4") || chunks.Read(chunk, 0, type, 4) != 4 || std::memcmp(type, "TBMP", 4) != 0) continue;
    qv::iff::ChunkReader tiles = chunks.Group(chunk, 4);
    qv::iff::Chunk tile;
    ULONG done = 0;
    while (done < self->tiles && tiles.Next(&tile)) {
      if (!tile.Is("RGBA")) continue;
      const ULONG rc = LoadTile(self, header->buffer, tiles, tile);
      if (rc == QVIO_DAMAGED) return rc;
      if (rc != QVIO_OK) return done > 0 ? QVIO_DAMAGED : rc;
      ++done;
    }
    // A file cut short ends before its last tile: the tiles read stay.
    if (done < self->tiles) return done > 0 ? QVIO_DAMAGED : QVIO_READERROR;
    return QVIO_OK;
  }
  return QVIO_UNKNOWNFORMAT;
}

IPTR DoMayaIFF(Qv_Object *obj, ULONG id, IPTR *args) {
  auto *header = Qv_WordToPtr<QVIO_Header>(args[0]);
  switch (id) {
    case Qv_QVIOIdentify: return Identify(Self(obj), header);
    case Qv_QVIOLoad: return Load(Self(obj), header);
    case Qv_QVIOSave: return QVIO_NOSAVER;
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

ULONG MakeSuper(struct TagItem *) { return qvio::MakeFormatPart(QVIO_CAPS_LOADONLY, "iff"); }

constexpr qv::ClassInfo kMayaInfo{.Name = "MayaIFFQVIO",
                                  .Super = "RootQVIO",
                                  .ClassID = kMayaClassID,
                                  .InstanceSize = sizeof(MayaObject),
                                  .Do = DoMayaIFF,
                                  .MakeSuper = MakeSuper};
using MayaClass = qv::ClassOf<kMayaInfo>;

}  // namespace

ULONG Qv_InitMayaIFFQVIOClass(Qv_GlobalData *gd) { return MayaClass::Init(gd); }
void Qv_CleanupMayaIFFQVIOClass() { MayaClass::Cleanup(); }
