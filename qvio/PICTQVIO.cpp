// PICTQVIO (record id 7602, superclass RootQVIO): QuickDraw PICT pictures.
// Loads version 1 and 2 pictures by playing their opcodes into three 8-bit
// planes (qvio/pict_player.h); saves 24-bit images as version 2 pictures
// holding one DirectBitsRect of 16-bit pixels, packed row by row.
// Capabilities 15; class flags 1; no extension and no options.
//
// | id   | name             | answer                                                   |
// |------|------------------|----------------------------------------------------------|
// | 7051 | Qv_QVIOIdentify  | 1 with the frame's size, depth 24; 8 for another marker   |
// | 7061 | Qv_QVIOLoad      | 1, 2, 3 the picture ends early, 6 far more work than its  |
// |      |                  | frame can show, 8 unsupported maps or polygons, 9        |
// | 7071 | Qv_QVIOSave      | 1, 2, 4 not written, 12 depth not 24, 9                   |
//
// File: a 512-byte block that is not examined, the picture size (16 bits),
// the frame (top, left, bottom, right), the version marker (0x11 0x01 for
// version 1, 0x00 0x11 0x02 0xFF for version 2), the opcodes, OpEndPic.
//
// A saved picture's DirectBitsRect gives its true row bytes (two a pixel);
// as QuickDraw wants, rows shorter than 8 bytes are stored unpacked and the
// byte count of a packed row is one byte up to 250 row bytes, a word above.
#include <algorithm>
#include <vector>

#include "qvio/classes.h"
#include "qvio/classutil.h"
#include "qvio/pict_player.h"

namespace {

constexpr ULONG kPICTClassID = 7602;
constexpr ULONG kHeadBlock = 512;

struct PICTObject {
  Qv_Object header;
  ULONG version;        // 1 or 2, set by identify
  ULONG read_position;  // the first opcode's offset, set by identify
  qvio::pict::Rect frame;
};

bool ReadByte(QVIO_Header *header, ULONG *position, ULONG *value) {
  UBYTE b;
  if (!QVIO_ReadUBYTE(&b, header)) return false;
  ++*position;
  *value = b;
  return true;
}

// The picture frame's four big-endian words at 514.
bool ReadFrame(QVIO_Header *header, UWORD f[4]) {
  UBYTE b[8];
  if (QVIO_Seek(header, kHeadBlock + 2, 0) != 0 || QVIO_ReadData(b, 8, 1, header) != 1) return false;
  for (int i = 0; i < 4; ++i) f[i] = UWORD(b[2 * i] << 8 | b[2 * i + 1]);
  return true;
}

ULONG Identify(PICTObject *self, QVIO_Header *header) {
  UWORD f[4];
  if (!ReadFrame(header, f)) return QVIO_UNKNOWNFORMAT;
  ULONG position = kHeadBlock + 10, b = 0;
  if (!ReadByte(header, &position, &b)) return QVIO_UNKNOWNFORMAT;
  if (b == 0 && !ReadByte(header, &position, &b)) return QVIO_UNKNOWNFORMAT;
  if (b != 0x11 || !ReadByte(header, &position, &b)) return QVIO_UNKNOWNFORMAT;
  if (b == 1) {
    self->version = 1;
  } else if (b == 2) {
    ULONG next;
    if (!ReadByte(header, &position, &next) || next != 0xFF) return QVIO_UNKNOWNFORMAT;
    self->version = 2;
  } else {
    return QVIO_UNKNOWNFORMAT;
  }
  self->read_position = position;
  self->frame = {WORD(f[0]), WORD(f[1]), WORD(f[2]), WORD(f[3])};
  const ULONG width = UWORD(f[3] - f[1]), height = UWORD(f[2] - f[0]);
  qvio::SetIdentified(header, width, height, 24, header->pref_rgb_type);
  return QVIO_OK;
}

ULONG Load(PICTObject *self, QVIO_Header *header) {
  QVIO_ImageBuffer *b = header->buffer;
  qvio::pict::Rect frame = self->frame;
  // The planes cover the frame whose size identify gave, even where the
  // signed corners would say otherwise.
  frame.right = frame.left + LONG(b->width);
  frame.bottom = frame.top + LONG(b->height);
  if (header->file_size < self->read_position) return QVIO_READERROR;
  std::vector<UBYTE> data;
  qvio::pict::Outcome outcome;
  std::vector<UBYTE> planes[3];
  try {
    data.resize(header->file_size - self->read_position);
    if (QVIO_Seek(header, LONG(self->read_position), 0) != 0 ||
        (!data.empty() && QVIO_ReadData(data.data(), ULONG(data.size()), 1, header) != 1))
      return QVIO_READERROR;
    qvio::pict::Player player(data.data(), data.size(), self->read_position, int(self->version), frame);
    outcome = player.Play();
    for (int c = 0; c < 3; ++c) planes[c] = player.TakePlane(c);
  } catch (const std::bad_alloc &) {
    return QVIO_NOMEMORY;
  }
  // A picture that would draw for seconds is damaged: nothing of it is kept.
  if (outcome == qvio::pict::Outcome::TooMuchWork) return QVIO_BADDATA;
  std::vector<UBYTE> row(size_t(b->width) * 3);
  for (ULONG y = 0; y < b->height; ++y) {
    const size_t start = size_t(y) * b->width;
    for (ULONG x = 0; x < b->width; ++x)
      for (int c = 0; c < 3; ++c) row[3 * x + c] = planes[c][start + x];
    QVIO_SetBufferData(b, 0, LONG(y), LONG(b->width), 1, b->width * 3, QVIO_PIX_RGB24, row.data());
    if (!qvio::StepProgress(header, y, b->height)) return QVIO_CANCELLED;
  }
  switch (outcome) {
    case qvio::pict::Outcome::End: return QVIO_OK;
    case qvio::pict::Outcome::NoMemory: return QVIO_NOMEMORY;
    case qvio::pict::Outcome::Unsupported: return QVIO_UNKNOWNFORMAT;
    default: return QVIO_READERROR;
  }
}

// Writes big-endian words and counts the bytes.
struct Writer {
  QVIO_Header *header;
  ULONG count = 0;
  void Word(ULONG v) {
    QVIO_WriteUWORD(v & 0xFFFF, header);
    count += 2;
  }
  void Long(ULONG v) {
    QVIO_WriteULONG(v, header);
    count += 4;
  }
  void Bytes(const UBYTE *data, ULONG n) {
    if (n) QVIO_WriteData(data, n, 1, header);
    count += n;
  }
  void Rect(ULONG h, ULONG w) {
    for (ULONG v : {0u, 0u, h, w}) Word(v);
  }
};

// One row of 16-bit pixels packed as literal runs of at most 128 pixels.
void PackRow(const std::vector<UBYTE> &pixels, ULONG width, std::vector<UBYTE> *out) {
  out->clear();
  for (ULONG x = 0; x < width;) {
    const ULONG n = std::min<ULONG>(128, width - x);
    out->push_back(UBYTE(n - 1));
    out->insert(out->end(), pixels.begin() + 2 * x, pixels.begin() + 2 * (x + n));
    x += n;
  }
}

ULONG Save(PICTObject *, QVIO_Header *header) {
  QVIO_ImageBuffer *b = header->buffer;
  if (b->depth != 24) return QVIO_NOSAVER;
  const ULONG w = b->width, h = b->height, rowBytes = 2 * w;
  if (w > 0x3FFF || h > 0x7FFF) return QVIO_BADDATA;  // the frame and row bytes are 15-bit values
  header->big_endian = 1;
  Writer out{header};
  const UBYTE zeros[kHeadBlock] = {};
  out.Bytes(zeros, kHeadBlock);
  out.Word(0);  // the picture size, patched at the end
  out.Rect(h, w);
  out.Word(0x0011);
  out.Word(0x02FF);
  out.Word(0x0C00);
  out.Long(0xFFFFFFFF);
  for (ULONG v : {0u, 0u, w << 16, h << 16, 0u}) out.Long(v);
  out.Word(0x0001);
  out.Word(10);
  out.Rect(h, w);
  out.Word(0x009A);
  out.Long(0x000000FF);
  out.Word(0x8000 | rowBytes);
  out.Rect(h, w);
  for (ULONG v : {0u, 3u}) out.Word(v);  // version, pack type 3
  for (ULONG v : {0u, 0x00480000u, 0x00480000u}) out.Long(v);
  for (ULONG v : {16u, 16u, 3u, 5u}) out.Word(v);  // pixel type, size, components, component size
  for (ULONG v : {0u, 0u, 0u}) out.Long(v);
  out.Rect(h, w);
  out.Rect(h, w);
  out.Word(0x0040);
  std::vector<UBYTE> rgb(size_t(w) * 3), pixels(size_t(w) * 2), packed;
  for (ULONG y = 0; y < h; ++y) {
    QVIO_GetBufferData(b, 0, LONG(y), LONG(w), 1, w * 3, QVIO_PIX_RGB24, rgb.data());
    for (ULONG x = 0; x < w; ++x) {
      const ULONG v = ULONG(rgb[3 * x] >> 3) << 10 | ULONG(rgb[3 * x + 1] >> 3) << 5 | ULONG(rgb[3 * x + 2] >> 3);
      pixels[2 * x] = UBYTE(v >> 8);
      pixels[2 * x + 1] = UBYTE(v);
    }
    if (rowBytes < 8) {
      out.Bytes(pixels.data(), rowBytes);
    } else {
      PackRow(pixels, w, &packed);
      if (rowBytes > 250) out.Word(ULONG(packed.size()));
      else out.Bytes(std::vector<UBYTE>{UBYTE(packed.size())}.data(), 1);
      out.Bytes(packed.data(), ULONG(packed.size()));
    }
    if (!qvio::StepProgress(header, y, h)) return QVIO_CANCELLED;
  }
  if (out.count & 1) out.Bytes(zeros, 1);
  out.Word(0x00FF);
  const ULONG size = (out.count - kHeadBlock) & 0xFFFF;
  QVIO_Seek(header, kHeadBlock, 0);
  QVIO_WriteUWORD(size, header);
  QVIO_Seek(header, 0, 2);
  return qvio::FinishStreamSave(header, QVIO_OK);
}


ULONG MakeSuper(struct TagItem *) { return qvio::MakeFormatSuper(QVIO_CAPS_LOADSAVE, QVIO_FLAG_FILEFORMAT, nullptr, QVIO_SAVES_RGB8); }

constexpr qv::ClassInfo kPICTInfo{.Name = "PICTQVIO",
                                  .Super = "RootQVIO",
                                  .ClassID = kPICTClassID,
                                  .InstanceSize = sizeof(PICTObject),
                                  .Do = qvio::DispatchFormat<PICTObject, Identify, Load, Save>,
                                  .MakeSuper = MakeSuper};
using PICTClass = qv::ClassOf<kPICTInfo>;

}  // namespace

ULONG Qv_InitPICTQVIOClass(Qv_GlobalData *gd) { return PICTClass::Init(gd); }
void Qv_CleanupPICTQVIOClass() { PICTClass::Cleanup(); }
