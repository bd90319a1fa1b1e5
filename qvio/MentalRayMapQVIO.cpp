// MentalRayMapQVIO (record id 7004, superclass RootQVIO): mental ray
// memory-mapped textures, "map". 8-bit files load into 8-bit RGB buffers,
// float files into float RGB buffers; the bottom row of the picture comes
// first in the file. Capabilities 15; class flags 1.
//
// | id   | name             | answer                                                   |
// |------|------------------|----------------------------------------------------------|
// | 7051 | Qv_QVIOIdentify  | 1 with size and type (RGB8PLANAR or RGBFLOAT); 8 if not; |
// |      |                  | 6 for a type code it cannot load or a file cut short     |
// | 7061 | Qv_QVIOLoad      | 1, 3 short file, 8 unknown type code, 9                  |
// | 7071 | Qv_QVIOSave      | 1, 4 not written, 12 buffer type not 1 or 21, 9           |
//
// File (u32 little-endian): magic "xtIM" (0x4D497478), type code (2 or 3
// 8-bit RGB, 4 8-bit grey, 11 or 16 float RGB), 1, 140 reserved bytes,
// width, height, bits per component, components per pixel, 16 reserved
// bytes; then a row table of 16 bytes a row (the offsets of the row's red,
// green and blue runs from the table's start, then 0) and the rows, each its
// red, green and blue runs of width samples.
#include <cstring>
#include <vector>

#include "qvio/classes.h"
#include "qvio/classutil.h"

namespace {

constexpr ULONG kMapClassID = 7004;
constexpr ULONG kMagic = 0x4D497478;
constexpr ULONG kHeadSize = 184;

ULONG Le32(const UBYTE *p) { return ULONG(p[0]) | ULONG(p[1]) << 8 | ULONG(p[2]) << 16 | ULONG(p[3]) << 24; }

struct MapHead {
  ULONG type, width, height, bits, components;
  bool isFloat() const { return bits > 8; }
  // Bytes a file row holds; 0 when the type and component count do not
  // make a row of the three runs (or one grey run) the loader can take.
  ULONG RowBytes() const {
    const bool floatType = type == 11 || type == 16;
    if (floatType != isFloat()) return 0;
    ULONG least = 3, most = 16;
    if (type == 4) least = 1;
    else if (floatType) most = 4;
    else if (type != 2 && type != 3) return 0;
    if (components < least || components > most) return 0;
    return width * components * (floatType ? 4 : 1);
  }
};

MapHead ReadHead(const UBYTE *peek) {
  return {Le32(peek + 4), Le32(peek + 152), Le32(peek + 156), Le32(peek + 160), Le32(peek + 164)};
}

ULONG Identify(Qv_Object *, QVIO_Header *header) {
  const UBYTE *peek = header->peek;
  if (Le32(peek) != kMagic) return QVIO_UNKNOWNFORMAT;
  const MapHead head = ReadHead(peek);
  if (head.width == 0 || head.height == 0 || head.width > 65536 || head.height > 65536) return QVIO_UNKNOWNFORMAT;
  // A type the loader cannot read, or a file that cannot hold its rows, is
  // refused here, before a buffer is made for it.
  const ULONG rowBytes = head.RowBytes();
  if (!rowBytes) return QVIO_BADDATA;
  if (kHeadSize + 16ull * head.height + uint64_t(rowBytes) * head.height > header->file_size)
    return QVIO_BADDATA;
  qvio::SetIdentified(header, head.width, head.height, head.isFloat() ? 96 : 24,
                      head.isFloat() ? QVIO_BUF_RGBFLOAT : QVIO_BUF_RGB8PLANAR);
  return QVIO_OK;
}

ULONG Load(Qv_Object *, QVIO_Header *header) {
  QVIO_ImageBuffer *b = header->buffer;
  const MapHead head = ReadHead(header->peek);
  const ULONG rowBytes = head.RowBytes();
  if (!rowBytes || head.width != b->width || head.height != b->height) return QVIO_UNKNOWNFORMAT;
  const uint64_t end = kHeadSize + 16ull * head.height + uint64_t(rowBytes) * head.height;
  if (end > header->file_size) return QVIO_READERROR;
  std::vector<UBYTE> row(rowBytes);
  QVIO_Seek(header, LONG(kHeadSize + 16 * head.height), 0);
  const ULONG w = head.width;
  for (ULONG i = 0; i < head.height; ++i) {
    if (QVIO_ReadData(row.data(), rowBytes, 1, header) != 1) return QVIO_READERROR;
    const LONG y = LONG(head.height - 1 - i);
    if (head.type == 4) {
      QVIO_SetBufferData(b, 0, y, LONG(w), 1, w, QVIO_PIX_GREY8, row.data());
    } else if (!head.isFloat()) {
      QVIO_SetBufferData(b, 0, y, LONG(w), 1, w, QVIO_PIX_RED8, row.data());
      QVIO_SetBufferData(b, 0, y, LONG(w), 1, w, QVIO_PIX_GREEN8, row.data() + w);
      QVIO_SetBufferData(b, 0, y, LONG(w), 1, w, QVIO_PIX_BLUE8, row.data() + 2 * w);
    } else {
      QVIO_SetBufferData(b, 0, y, LONG(w), 1, 4 * w, QVIO_PIX_REDFLOAT, row.data());
      QVIO_SetBufferData(b, 0, y, LONG(w), 1, 4 * w, QVIO_PIX_GREENFLOAT, row.data() + 4 * w);
      QVIO_SetBufferData(b, 0, y, LONG(w), 1, 4 * w, QVIO_PIX_BLUEFLOAT, row.data() + 8 * w);
    }
    if (!qvio::StepProgress(header, i, head.height)) return QVIO_CANCELLED;
  }
  return QVIO_OK;
}

ULONG Save(Qv_Object *, QVIO_Header *header) {
  QVIO_ImageBuffer *b = header->buffer;
  if (b->type != QVIO_BUF_RGB8PLANAR && b->type != QVIO_BUF_RGBFLOAT) return QVIO_NOSAVER;
  const bool isFloat = b->type == QVIO_BUF_RGBFLOAT;
  const ULONG w = b->width, h = b->height, sample = isFloat ? 4 : 1, run = w * sample;
  header->big_endian = 0;
  QVIO_WriteULONG(kMagic, header);
  QVIO_WriteULONG(isFloat ? 16 : 2, header);
  QVIO_WriteULONG(1, header);
  const UBYTE zeros[140] = {};
  QVIO_WriteData(zeros, sizeof zeros, 1, header);
  for (ULONG v : {w, h, isFloat ? 32u : 8u, 3u}) QVIO_WriteULONG(v, header);
  QVIO_WriteData(zeros, 16, 1, header);
  for (ULONG i = 0; i < h; ++i) {
    const ULONG start = 16 * h + i * 3 * run;
    for (ULONG v : {start, start + run, start + 2 * run, 0u}) QVIO_WriteULONG(v, header);
  }
  std::vector<UBYTE> pixels(size_t(w) * 3 * sample), runs(pixels.size());
  for (ULONG i = 0; i < h; ++i) {
    const LONG y = LONG(h - 1 - i);
    QVIO_GetBufferData(b, 0, y, LONG(w), 1, 3 * run, isFloat ? QVIO_PIX_RGBFLOAT : QVIO_PIX_RGB24, pixels.data());
    for (ULONG x = 0; x < w; ++x)
      for (ULONG c = 0; c < 3; ++c) std::memcpy(&runs[c * run + x * sample], &pixels[(3 * x + c) * sample], sample);
    QVIO_WriteData(runs.data(), ULONG(runs.size()), 1, header);
    if (!qvio::StepProgress(header, i, h)) return QVIO_CANCELLED;
  }
  return qvio::FinishStreamSave(header, QVIO_OK);
}


ULONG MakeSuper(struct TagItem *) {
  return qvio::MakeFormatSuper(QVIO_CAPS_LOADSAVE, QVIO_FLAG_FILEFORMAT | QVIO_FLAG_FLOATRANGE, "map",
                               QVIO_SAVES_RGB8 | QVIO_SAVES_FLOAT);
}

constexpr qv::ClassInfo kMapInfo{.Name = "MentalRayMapQVIO",
                                 .Super = "RootQVIO",
                                 .ClassID = kMapClassID,
                                 .InstanceSize = sizeof(Qv_Object),
                                 .Do = qvio::DispatchFormat<Qv_Object, Identify, Load, Save>,
                                 .MakeSuper = MakeSuper};
using MapClass = qv::ClassOf<kMapInfo>;

}  // namespace

ULONG Qv_InitMentalRayMapQVIOClass(Qv_GlobalData *gd) { return MapClass::Init(gd); }
void Qv_CleanupMentalRayMapQVIOClass() { MapClass::Cleanup(); }
