// TARGAQVIO: Truevision TGA files with 24-bit true-colour pixels,
// uncompressed (image type 2) or run-length packed (image type 10).
//
// A file is known by its TGA 2.0 footer, or, as most programs write it
// without one, by a header whose fields make sense for a true-colour image
// that fits the file. Saving writes the footer; its options are one check
// box that turns run-length packing on.
//
//  id    method           arguments      stored
//  (none of its own: the check box is read when saving)
#include <atomic>
#include <cstring>
#include <vector>

#include "Qv/CatalogTexts.h"
#include "Qv/CheckBox.h"
#include "Qv/Catalog.h"
#include "Qv/CreateObjects.h"
#include "Qv/main.h"
#include "qvio/bytereader.h"
#include "qvio/classes.h"
#include "qvio/classutil.h"
#include "qvio/qvio.h"

namespace {

constexpr ULONG kTargaClassID = 7004;
constexpr size_t kHeaderBytes = 18;
constexpr size_t kFooterBytes = 26;
constexpr char kFooterSignature[] = "TRUEVISION-XFILE";

// The packing chosen last in any save panel: later objects start with it.
std::atomic<ULONG> gClassPacked{0};

struct TargaObject {
  Qv_Object header;
  ULONG rightToLeft;  // descriptor bit 4 (kept, not applied)
  ULONG topDown;      // descriptor bit 5: the first stored row is the top row
  ULONG packed;       // image type 10
  ULONG pixelOffset;  // where the pixels start
  ULONG packBox;      // the save panel's check box
  ULONG packSave;     // what this object saves with
};

TargaObject *Self(Qv_Object *obj) { return reinterpret_cast<TargaObject *>(obj); }

UWORD Le16(const UBYTE *p) { return UWORD(p[0] | p[1] << 8); }

bool HasFooter(QVIO_Header *header) {
  if (header->file_size < kHeaderBytes + kFooterBytes || !header->stream) return false;
  UBYTE footer[kFooterBytes];
  const bool read = QVIO_Seek(header, -LONG(kFooterBytes), 2) == 0 &&
                    QVIO_ReadData(footer, 1, kFooterBytes, header) == kFooterBytes;
  QVIO_Seek(header, 0, 0);
  return read && std::memcmp(footer + 8, kFooterSignature, 16) == 0 && footer[24] == '.' && footer[25] == 0;
}

// Bytes of the colour map that stands between the image ID and the pixels.
ULONG ColourMapBytes(const UBYTE *h) {
  if (h[1] == 0) return 0;
  const ULONG entryBits = h[7];
  return (ULONG(Le16(h + 5)) * entryBits + 7) / 8;
}

// The pixels the header declares fit in the file: a packed image is at
// least one packet (a header byte and a pixel) per 128 pixels; plain pixels
// of fewer than 8 bits (Pillow's bilevel files) are packed into bytes.
bool FitsFile(QVIO_Header *header) {
  const UBYTE *h = header->peek;
  const uint64_t start = kHeaderBytes + h[0] + ColourMapBytes(h);
  const uint64_t pixels = uint64_t(Le16(h + 12)) * Le16(h + 14);
  const uint64_t pixelBytes = (h[16] + 7) / 8;
  const uint64_t least = h[2] == 10 ? (pixels + 127) / 128 * (1 + pixelBytes) : (pixels * h[16] + 7) / 8;
  return header->file_size >= start + least;
}

// Without the footer only a header that makes sense for a true-colour
// image, and leaves room for its pixels, is taken.
bool PlausibleHeader(QVIO_Header *header) {
  const UBYTE *h = header->peek;
  const ULONG type = h[2], depth = h[16];
  if (h[1] > 1 || (type != 2 && type != 10)) return false;
  if (depth != 15 && depth != 16 && depth != 24 && depth != 32) return false;
  if (Le16(h + 12) == 0 || Le16(h + 14) == 0 || (h[17] & 0xC0)) return false;
  if (h[1] == 1 && h[7] != 15 && h[7] != 16 && h[7] != 24 && h[7] != 32) return false;
  return FitsFile(header);
}

ULONG Identify(TargaObject *self, QVIO_Header *header) {
  if (header->file_size < kHeaderBytes) return QVIO_UNKNOWNFORMAT;
  const bool footer = HasFooter(header);
  if (!footer && !PlausibleHeader(header)) return QVIO_UNKNOWNFORMAT;
  if (footer && !FitsFile(header)) return QVIO_BADDATA;
  const UBYTE *h = header->peek;
  QVIO_ImageBuffer *b = header->buffer;
  b->width = Le16(h + 12);
  b->height = Le16(h + 14);
  b->depth = h[16];
  b->type = header->pref_rgb_type;
  self->rightToLeft = (h[17] >> 4) & 1;
  self->topDown = (h[17] >> 5) & 1;
  self->packed = h[2] == 10;
  self->pixelOffset = ULONG(kHeaderBytes + h[0] + ColourMapBytes(h));
  return QVIO_OK;
}

void SwapRedBlue(UBYTE *row, ULONG width) {
  for (ULONG x = 0; x < width; ++x) std::swap(row[3 * x], row[3 * x + 2]);
}

ULONG Load(TargaObject *self, QVIO_Header *header) {
  QVIO_ImageBuffer *b = header->buffer;
  if (b->depth != 24) return QVIO_NOLOADER;
  if (QVIO_Seek(header, LONG(self->pixelOffset), 0) != 0) return QVIO_READERROR;
  std::vector<UBYTE> row;
  try {
    row.resize(size_t(b->width) * 3);
  } catch (...) {
    return QVIO_NOMEMORY;
  }
  qvio::ByteReader reader(header);
  qvio::RunDecoder decoder(reader, 3);
  for (ULONG i = 0; i < b->height; ++i) {
    const size_t got = self->packed ? decoder.Decode(row.data(), row.size()) : reader.Read(row.data(), row.size());
    if (got != row.size()) return QVIO_READERROR;
    SwapRedBlue(row.data(), b->width);
    const ULONG y = self->topDown ? i : b->height - 1 - i;
    QVIO_SetBufferData(b, 0, LONG(y), LONG(b->width), 1, ULONG(row.size()), QVIO_PIX_RGB24, row.data());
    if (!qvio::StepProgress(header, i + 1, b->height)) return QVIO_CANCELLED;
  }
  return QVIO_OK;
}

ULONG Save(TargaObject *self, QVIO_Header *header) {
  QVIO_ImageBuffer *b = header->buffer;
  if (self->packBox) {
    self->packSave = ULONG(Qv_DoMethod(self->packBox, Qv_GetCheckBoxState)) ? 1 : 0;
    gClassPacked.store(self->packSave);
  }
  if (b->width == 0 || b->height == 0 || b->width > 0xFFFF || b->height > 0xFFFF) return QVIO_BADDATA;
  UBYTE head[kHeaderBytes] = {};
  head[2] = self->packSave ? 10 : 2;
  head[12] = UBYTE(b->width), head[13] = UBYTE(b->width >> 8);
  head[14] = UBYTE(b->height), head[15] = UBYTE(b->height >> 8);
  head[16] = 24;
  head[17] = 0x20;  // top row first
  std::vector<UBYTE> row, packed;
  try {
    row.resize(size_t(b->width) * 3);
    if (self->packSave) packed.resize(row.size() * 2);
  } catch (...) {
    return QVIO_NOMEMORY;
  }
  if (QVIO_WriteData(head, 1, kHeaderBytes, header) != kHeaderBytes) return QVIO_WRITEERROR;
  for (ULONG y = 0; y < b->height; ++y) {
    if (!QVIO_GetBufferData(b, 0, LONG(y), LONG(b->width), 1, ULONG(row.size()), QVIO_PIX_BGR24, row.data()))
      return QVIO_BADDATA;
    const UBYTE *out = row.data();
    size_t bytes = row.size();
    if (self->packSave) {
      bytes = qvio::TgaEncodeLine(packed.data(), packed.size(), row.data(), row.size(), 3);
      out = packed.data();
    }
    if (QVIO_WriteData(out, 1, ULONG(bytes), header) != bytes) return QVIO_WRITEERROR;
    if (!qvio::StepProgress(header, y + 1, b->height)) return QVIO_CANCELLED;
  }
  UBYTE footer[kFooterBytes] = {};
  std::memcpy(footer + 8, kFooterSignature, 16);
  footer[24] = '.';
  if (QVIO_WriteData(footer, 1, kFooterBytes, header) != kFooterBytes) return QVIO_WRITEERROR;
  return QVIO_OK;
}

ULONG MakeSuper(struct TagItem *) {
  return qvio::MakeFormatSuper(QVIO_CAPS_LOADSAVE, QVIO_FLAG_FILEFORMAT, "tga");
}

bool SetupTarga(Qv_Object *obj, struct TagItem *) {
  TargaObject *self = Self(obj);
  self->packSave = gClassPacked.load();
  const ULONG panel = Qv_CreateObjects(0, Qv_TokenVGroup, Qv_TokenChild, "CheckBox", Qv_SetLabel,
                                       Qv_GetCatalogString(kTextCompression), Qv_SetCheckBoxState,
                                       self->packSave, Qv_TokenStoreHandle, &self->packBox, Qv_TokenEnd,
                                       Qv_TokenEnd);
  if (panel) Qv_DoMethod(obj->SuperHandle, Qv_SetQVIOSaveOptions, panel);
  return true;
}

constexpr qv::ClassInfo kTargaInfo{.Name = "TARGAQVIO",
                                   .Super = "RootQVIO",
                                   .ClassID = kTargaClassID,
                                   .InstanceSize = sizeof(TargaObject),
                                   .Do = qvio::DispatchFormat<TargaObject, Identify, Load, Save>,
                                   .Setup = SetupTarga,
                                   .MakeSuper = MakeSuper};
using TargaClass = qv::ClassOf<kTargaInfo>;

}  // namespace

ULONG Qv_InitTARGAQVIOClass(Qv_GlobalData *gd) { return TargaClass::Init(gd); }
void Qv_CleanupTARGAQVIOClass() { TargaClass::Cleanup(); }
