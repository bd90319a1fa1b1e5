// PCXQVIO (class id 7511, superclass RootQVIO): run-length PCX pictures,
// "pcx". Loads 1-bit single-plane pictures into a bitplane buffer, 8-bit
// palette pictures and 8-bit three-plane RGB pictures; does not save.
// Capabilities 5, class flags 1, no options panel.
//
// | id   | name            | answer                                                        |
// |------|-----------------|---------------------------------------------------------------|
// | 7051 | Qv_QVIOIdentify | 1; 8 unless manufacturer 10, encoding 1 and 1 bit x 1 plane,   |
// |      |                 | 8 bits x 1 or 3 planes; 6 for lines shorter than the width     |
// | 7061 | Qv_QVIOLoad     | 1; 2; 3 a line cut short or a run past its line; 9             |
// | 7071 | Qv_QVIOSave     | 12 (no saver)                                                  |
//
// The 128-byte little-endian header: manufacturer, version, encoding, bits
// per pixel, xmin, ymin, xmax, ymax (inclusive), ..., planes at 65, bytes
// per line (per plane) at 66. Each row is one coded line per plane (red,
// green, blue): a byte with both top bits set repeats the next byte (its
// low six bits) times, any other byte stands for itself. An 8-bit palette
// picture ends with the byte 12 and 256 red, green, blue triples.
#include <cstring>
#include <new>
#include <vector>

#include "Qv/main.h"
#include "qvio/classes.h"
#include "qvio/formatio.h"

namespace {

constexpr ULONG kPcxClassID = 7511;
constexpr ULONG kHeaderSize = 128;
constexpr ULONG kPaletteBlock = 769;  // the marker and 256 triples
constexpr UBYTE kPaletteMarker = 12;

struct PcxObject {
  Qv_Object header;
};

struct PcxHeader {
  ULONG bits = 0, planes = 0, bytesPerLine = 0, width = 0, height = 0;
};

// The header's fields, or false when the file is no PCX picture this class
// reads.
bool ParseHeader(const UBYTE *p, ULONG fileSize, PcxHeader *h) {
  if (!p || fileSize < kHeaderSize || p[0] != 10 || p[2] != 1) return false;
  h->bits = p[3];
  h->planes = p[65];
  const bool known = (h->bits == 1 && h->planes == 1) || (h->bits == 8 && (h->planes == 1 || h->planes == 3));
  const int xmin = qvio::GetLE16(p + 4), ymin = qvio::GetLE16(p + 6);
  const int xmax = qvio::GetLE16(p + 8), ymax = qvio::GetLE16(p + 10);
  if (!known || xmax < xmin || ymax < ymin) return false;
  h->width = ULONG(xmax - xmin + 1);
  h->height = ULONG(ymax - ymin + 1);
  h->bytesPerLine = qvio::GetLE16(p + 66);
  return true;
}

ULONG Identify(QVIO_Header *header) {
  PcxHeader h;
  if (!ParseHeader(header->peek, header->file_size, &h)) return QVIO_UNKNOWNFORMAT;
  // Every line must hold the pixels of a row.
  const ULONG needed = h.bits == 1 ? (h.width + 7) / 8 : h.width;
  if (h.bytesPerLine < needed) return QVIO_BADDATA;
  QVIO_ImageBuffer *b = header->buffer;
  b->width = h.width;
  b->height = h.height;
  if (h.bits == 1) {
    b->depth = 1;
    b->type = QVIO_BUF_BITPLANES;
  } else {
    b->depth = h.planes == 1 ? 8 : 24;
    b->type = h.planes == 1 ? header->pref_clut_type : header->pref_rgb_type;
  }
  return QVIO_OK;
}

// Decodes one line of `count` bytes. A count of 0 in a run byte consumes
// its value and writes nothing; a run that would pass the line's end is
// damage.
bool DecodeLine(qvio::StreamReader &in, UBYTE *out, ULONG count) {
  ULONG done = 0;
  while (done < count) {
    const int b = in.Byte();
    if (b < 0) return false;
    if ((b & 0xC0) != 0xC0) {
      out[done++] = UBYTE(b);
      continue;
    }
    const int value = in.Byte();
    const ULONG run = ULONG(b & 0x3F);
    if (value < 0 || run > count - done) return false;
    std::memset(out + done, value, run);
    done += run;
  }
  return true;
}

// The palette of an 8-bit picture, read before the rows so that rows stored
// into an RGB buffer get their colours: the 256 triples behind the marker,
// or a grey ramp when the marker is not there.
bool LoadPalette(QVIO_Header *header) {
  ULONG *palette = header->buffer->palette;
  UBYTE block[kPaletteBlock];
  if (header->file_size < kHeaderSize + kPaletteBlock ||
      !qvio::ReadAt(header, header->file_size - kPaletteBlock, block, kPaletteBlock))
    return false;
  for (ULONG i = 0; i < 256; ++i) {
    const UBYTE *c = block + 1 + 3 * i;
    palette[i] = block[0] == kPaletteMarker ? c[0] | ULONG(c[1]) << 8 | ULONG(c[2]) << 16 : i | i << 8 | i << 16;
  }
  return true;
}

ULONG Load(QVIO_Header *header) {
  QVIO_ImageBuffer *b = header->buffer;
  PcxHeader h;
  if (!ParseHeader(header->peek, header->file_size, &h)) return QVIO_READERROR;
  const ULONG w = b->width, line = h.bytesPerLine;
  if (h.bits == 8 && h.planes == 1 && !LoadPalette(header)) return QVIO_READERROR;
  if (h.bits == 1) {
    b->palette[0] = 0;
    b->palette[1] = 0xFFFFFF;
  }
  std::vector<UBYTE> lines, pixels;
  try {
    lines.resize(size_t(h.planes) * line);
    pixels.resize(3 * size_t(w));
  } catch (const std::bad_alloc &) {
    return QVIO_NOMEMORY;
  }
  qvio::StreamReader in(header);
  if (!in.Seek(kHeaderSize)) return QVIO_READERROR;
  for (ULONG y = 0; y < b->height; ++y) {
    for (ULONG k = 0; k < h.planes; ++k)
      if (!DecodeLine(in, lines.data() + size_t(k) * line, line)) return QVIO_READERROR;
    if (h.bits == 1) {
      std::memcpy(b->planes[0] + uint64_t(y) * b->bytes_per_row, lines.data(),
                  line < b->bytes_per_row ? line : b->bytes_per_row);
    } else if (h.planes == 1) {
      QVIO_SetBufferData(b, 0, LONG(y), LONG(w), 1, w, QVIO_PIX_CLUT8, lines.data());
    } else {
      for (ULONG x = 0; x < w; ++x)
        for (ULONG c = 0; c < 3; ++c) pixels[3 * x + c] = lines[size_t(c) * line + x];
      QVIO_SetBufferData(b, 0, LONG(y), LONG(w), 1, 3 * w, QVIO_PIX_RGB24, pixels.data());
    }
    if (!qvio::StepProgress(header, y + 1, b->height)) return QVIO_CANCELLED;
  }
  return QVIO_OK;
}

IPTR DoPCX(Qv_Object *obj, ULONG id, IPTR *args) {
  auto *header = Qv_WordToPtr<QVIO_Header>(args[0]);
  switch (id) {
    case Qv_QVIOIdentify: return Identify(header);
    case Qv_QVIOLoad: return Load(header);
    case Qv_QVIOSave: return QVIO_NOSAVER;
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

ULONG MakeSuper(struct TagItem *) { return qvio::MakeFormatPart(QVIO_CAPS_LOADONLY, "pcx"); }

constexpr qv::ClassInfo kPcxInfo{.Name = "PCXQVIO",
                                 .Super = "RootQVIO",
                                 .ClassID = kPcxClassID,
                                 .InstanceSize = sizeof(PcxObject),
                                 .Do = DoPCX,
                                 .MakeSuper = MakeSuper};
using PcxClass = qv::ClassOf<kPcxInfo>;

}  // namespace

ULONG Qv_InitPCXQVIOClass(Qv_GlobalData *gd) { return PcxClass::Init(gd); }
void Qv_CleanupPCXQVIOClass() { PcxClass::Cleanup(); }
