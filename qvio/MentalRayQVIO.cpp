// MentalRayQVIO (record id 7004, superclass RootQVIO): mental ray colour
// textures, "ct". Capabilities 15; class flags 1.
//
// | id   | name             | answer                                                      |
// |------|------------------|-------------------------------------------------------------|
// | 7051 | Qv_QVIOIdentify  | 1 with size and type; 8 when the head or the name (".ct",   |
// |      |                  | case-sensitive) does not fit; 6 for types 6 and 7 (known,   |
// |      |                  | not loaded) and files cut short                             |
// | 7061 | Qv_QVIOLoad      | 1, 3 short file, 8 types 6 and 7, 9                         |
// | 7071 | Qv_QVIOSave      | 1, 4 not written, 6 larger than 16384, 9                    |
//
// File (big-endian): type byte, 0, width (u16), height (u16), 2 bytes; then
// the rows, bottom row first. Types: 2 RGB bytes, 3 RGBx bytes, 4 grey
// bytes, 16 three floats, 11 four floats (the fourth ignored); 6 and 7 are
// recognised and not loaded.
#include <cstring>
#include <vector>

#include "qvio/classes.h"
#include "qvio/classutil.h"

namespace {

constexpr ULONG kMentalRayClassID = 7004;
constexpr ULONG kMaxSide = 16384;

UWORD Be16(const UBYTE *p) { return UWORD(p[0] << 8 | p[1]); }

// Bytes a pixel of a loadable type takes in the file; 0 for the others.
ULONG PixelBytes(ULONG type) {
  switch (type) {
    case 2: return 3;
    case 3: return 4;
    case 4: return 1;
    case 16: return 12;
    case 11: return 16;
    default: return 0;
  }
}

ULONG Identify(Qv_Object *, QVIO_Header *header) {
  const UBYTE *peek = header->peek;
  const ULONG type = peek[0], width = Be16(peek + 2), height = Be16(peek + 4);
  if (peek[1] != 0 || type < 2 || type > 16) return QVIO_UNKNOWNFORMAT;
  const char *name = header->file_name;
  const size_t length = name ? std::strlen(name) : 0;
  if (length < 3 || std::strcmp(name + length - 3, ".ct") != 0) return QVIO_UNKNOWNFORMAT;
  if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide) return QVIO_UNKNOWNFORMAT;
  // Types 6 and 7 are known but not loaded, and a file cut short cannot be:
  // both are refused before a buffer is made for them.
  const ULONG bytes = PixelBytes(type);
  if (type == 6 || type == 7) return QVIO_BADDATA;
  if (bytes && 8 + uint64_t(width) * height * bytes > header->file_size) return QVIO_BADDATA;
  switch (type) {
    case 2: case 3: case 4: qvio::SetIdentified(header, width, height, 24, QVIO_BUF_RGB8PLANAR); return QVIO_OK;
    case 11: case 16: qvio::SetIdentified(header, width, height, 96, QVIO_BUF_RGBFLOAT); return QVIO_OK;
    default: return QVIO_UNKNOWNFORMAT;
  }
}

// The file's big-endian 4-byte values in the machine's order.
void SwapFloats(UBYTE *data, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    UBYTE *v = data + 4 * i;
    std::swap(v[0], v[3]);
    std::swap(v[1], v[2]);
  }
}

ULONG Load(Qv_Object *, QVIO_Header *header) {
  QVIO_ImageBuffer *b = header->buffer;
  const ULONG type = header->peek[0], bytes = PixelBytes(type), w = b->width, h = b->height;
  if (!bytes) return QVIO_UNKNOWNFORMAT;
  if (8 + uint64_t(w) * h * bytes > header->file_size) return QVIO_READERROR;
  std::vector<UBYTE> row(size_t(w) * bytes);
  QVIO_Seek(header, 8, 0);
  for (ULONG i = 0; i < h; ++i) {
    if (QVIO_ReadData(row.data(), ULONG(row.size()), 1, header) != 1) return QVIO_READERROR;
    const LONG y = LONG(h - 1 - i);
    ULONG format = type == 2 ? QVIO_PIX_RGB24 : type == 3 ? QVIO_PIX_RGBX32 : QVIO_PIX_GREY8;
    if (bytes >= 12) {
      SwapFloats(row.data(), row.size() / 4);
      format = type == 16 ? QVIO_PIX_RGBFLOAT : QVIO_PIX_FLOAT4;
    }
    QVIO_SetBufferData(b, 0, y, LONG(w), 1, ULONG(row.size()), format, row.data());
    if (!qvio::StepProgress(header, i, h)) return QVIO_CANCELLED;
  }
  return QVIO_OK;
}

ULONG Save(Qv_Object *, QVIO_Header *header) {
  QVIO_ImageBuffer *b = header->buffer;
  const ULONG w = b->width, h = b->height;
  if (w > kMaxSide || h > kMaxSide) return QVIO_BADDATA;
  const bool isFloat = b->type == QVIO_BUF_RGBFLOAT;
  header->big_endian = 1;
  QVIO_WriteUBYTE(isFloat ? 11 : 2, header);
  QVIO_WriteUBYTE(0, header);
  QVIO_WriteUWORD(w, header);
  QVIO_WriteUWORD(h, header);
  QVIO_WriteUWORD(0, header);
  const ULONG bytes = isFloat ? 16 : 3;
  std::vector<UBYTE> row(size_t(w) * bytes);
  for (ULONG i = 0; i < h; ++i) {
    QVIO_GetBufferData(b, 0, LONG(h - 1 - i), LONG(w), 1, ULONG(row.size()), isFloat ? QVIO_PIX_FLOAT4 : QVIO_PIX_RGB24,
                       row.data());
    if (isFloat) SwapFloats(row.data(), row.size() / 4);
    QVIO_WriteData(row.data(), ULONG(row.size()), 1, header);
    if (!qvio::StepProgress(header, i, h)) return QVIO_CANCELLED;
  }
  return qvio::FinishStreamSave(header, QVIO_OK);
}


ULONG MakeSuper(struct TagItem *) {
  return qvio::MakeFormatSuper(QVIO_CAPS_LOADSAVE, QVIO_FLAG_FILEFORMAT | QVIO_FLAG_FLOATRANGE, "ct");
}

constexpr qv::ClassInfo kMentalRayInfo{.Name = "MentalRayQVIO",
                                       .Super = "RootQVIO",
                                       .ClassID = kMentalRayClassID,
                                       .InstanceSize = sizeof(Qv_Object),
                                       .Do = qvio::DispatchFormat<Qv_Object, Identify, Load, Save>,
                                       .MakeSuper = MakeSuper};
using MentalRayClass = qv::ClassOf<kMentalRayInfo>;

}  // namespace

ULONG Qv_InitMentalRayQVIOClass(Qv_GlobalData *gd) { return MentalRayClass::Init(gd); }
void Qv_CleanupMentalRayQVIOClass() { MentalRayClass::Cleanup(); }
