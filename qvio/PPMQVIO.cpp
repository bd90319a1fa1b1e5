// PPMQVIO: portable pixmaps and greymaps, binary (P6, P5) and plain text
// (P3, P2), with maximum values up to 65535. Pixels load into an RGB
// buffer (a greymap's grey copied into the three channels); samples wider
// than a byte keep their high byte, other maximum values are scaled to 255.
// Saving writes a binary pixmap (P6), or a binary greymap (P5) for a grey
// image. No options.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "Qv/main.h"
#include "qvio/bytereader.h"
#include "qvio/classes.h"
#include "qvio/classutil.h"
#include "qvio/qvio.h"

namespace {

constexpr ULONG kPPMClassID = 7005;
constexpr ULONG kLongestNumber = 10;  // digits of one header number or sample

struct Header {
  char kind = 0;  // '2', '3', '5' or '6'
  ULONG width = 0, height = 0, maxValue = 0;
  bool Grey() const { return kind == '2' || kind == '5'; }
  bool Text() const { return kind == '2' || kind == '3'; }
  ULONG Channels() const { return Grey() ? 1 : 3; }
};

struct PPMObject {
  Qv_Object header;
  Header pnm;
  ULONG pixelOffset;  // first byte behind the header
};

bool IsSpace(UBYTE c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Reads one decimal number, passing over white space and comments first
// (a comment runs from '#' to the end of its line). false for anything
// else, a number of more than kLongestNumber digits, or the end of the data.
bool ReadNumber(qvio::ByteReader &in, ULONG *value, UBYTE *after) {
  UBYTE c;
  for (;;) {
    if (!in.Byte(&c)) return false;
    if (c == '#') {
      do {
        if (!in.Byte(&c)) return false;
      } while (c != '\n' && c != '\r');
    } else if (!IsSpace(c)) {
      break;
    }
  }
  uint64_t n = 0;
  ULONG digits = 0;
  while (c >= '0' && c <= '9') {
    if (++digits > kLongestNumber) return false;
    n = n * 10 + (c - '0');
    if (!in.Byte(&c)) {
      c = ' ';
      break;
    }
  }
  if (digits == 0 || n > 0xFFFFFFFFull) return false;
  *value = ULONG(n);
  *after = c;
  return true;
}

// The header: magic, width, height, maximum value; for the binary forms a
// single white-space byte ends it. QVIO_UNKNOWNFORMAT or QVIO_BADDATA.
ULONG ParseHeader(qvio::ByteReader &in, Header *h) {
  UBYTE magic[2];
  if (in.Read(magic, 2) != 2 || magic[0] != 'P') return QVIO_UNKNOWNFORMAT;
  if (magic[1] != '2' && magic[1] != '3' && magic[1] != '5' && magic[1] != '6') return QVIO_UNKNOWNFORMAT;
  h->kind = char(magic[1]);
  UBYTE next;
  if (!in.Byte(&next) || (!IsSpace(next) && next != '#')) return QVIO_UNKNOWNFORMAT;
  if (next == '#') {  // a comment right behind the magic
    do {
      if (!in.Byte(&next)) return QVIO_BADDATA;
    } while (next != '\n' && next != '\r');
  }
  UBYTE after = 0;
  if (!ReadNumber(in, &h->width, &after) || !IsSpace(after) || !ReadNumber(in, &h->height, &after) ||
      !IsSpace(after) || !ReadNumber(in, &h->maxValue, &after) || !IsSpace(after))
    return QVIO_BADDATA;
  if (h->width == 0 || h->height == 0 || h->maxValue == 0 || h->maxValue > 65535) return QVIO_BADDATA;
  return QVIO_OK;
}

ULONG Identify(PPMObject *self, QVIO_Header *header) {
  const UBYTE *p = header->peek;
  if (p[0] != 'P' || (p[1] != '2' && p[1] != '3' && p[1] != '5' && p[1] != '6') || (!IsSpace(p[2]) && p[2] != '#'))
    return QVIO_UNKNOWNFORMAT;
  if (QVIO_Seek(header, 0, 0) != 0) return QVIO_READERROR;
  qvio::ByteReader in(header);
  const ULONG rc = ParseHeader(in, &self->pnm);
  if (rc != QVIO_OK) return rc;
  self->pixelOffset = ULONG(in.Position());
  // The samples must fit in what the file holds: binary ones whole, plain
  // ones at least a digit and a blank each.
  const Header &h = self->pnm;
  const uint64_t samples = uint64_t(h.width) * h.height * h.Channels();
  const uint64_t least = h.Text() ? samples * 2 - 1 : samples * (h.maxValue > 255 ? 2 : 1);
  if (header->file_size < self->pixelOffset || header->file_size - self->pixelOffset < least) return QVIO_BADDATA;
  QVIO_ImageBuffer *b = header->buffer;
  b->width = self->pnm.width;
  b->height = self->pnm.height;
  b->depth = 24;
  b->type = header->pref_rgb_type;
  return QVIO_OK;
}

// One sample scaled to 8 bits: 16-bit samples keep their high byte.
UBYTE ToByte(ULONG v, ULONG maxValue) {
  if (v > maxValue) v = maxValue;
  if (maxValue == 255) return UBYTE(v);
  if (maxValue == 65535) return UBYTE(v >> 8);
  return UBYTE((v * 255 + maxValue / 2) / maxValue);
}

bool ReadBinaryRow(qvio::ByteReader &in, const Header &h, std::vector<UBYTE> &raw, UBYTE *row, size_t samples) {
  const bool wide = h.maxValue > 255;
  if (in.Read(raw.data(), raw.size()) != raw.size()) return false;
  for (size_t i = 0; i < samples; ++i) {
    const ULONG v = wide ? ULONG(raw[2 * i]) << 8 | raw[2 * i + 1] : raw[i];
    row[i] = ToByte(v, h.maxValue);
  }
  return true;
}

bool ReadTextRow(qvio::ByteReader &in, const Header &h, UBYTE *row, size_t samples) {
  for (size_t i = 0; i < samples; ++i) {
    ULONG v;
    UBYTE after;
    if (!ReadNumber(in, &v, &after)) return false;
    row[i] = ToByte(v, h.maxValue);
  }
  return true;
}

ULONG Load(PPMObject *self, QVIO_Header *header) {
  const Header &h = self->pnm;
  QVIO_ImageBuffer *b = header->buffer;
  if (QVIO_Seek(header, LONG(self->pixelOffset), 0) != 0) return QVIO_READERROR;
  const size_t samples = size_t(h.width) * h.Channels();
  std::vector<UBYTE> row, raw;
  try {
    row.resize(samples);
    if (!h.Text()) raw.resize(samples * (h.maxValue > 255 ? 2 : 1));
  } catch (...) {
    return QVIO_NOMEMORY;
  }
  qvio::ByteReader in(header);
  const ULONG format = h.Grey() ? QVIO_PIX_GREY8 : QVIO_PIX_RGB24;
  for (ULONG y = 0; y < h.height; ++y) {
    const bool ok = h.Text() ? ReadTextRow(in, h, row.data(), samples) : ReadBinaryRow(in, h, raw, row.data(), samples);
    if (!ok) return QVIO_READERROR;
    QVIO_SetBufferData(b, 0, LONG(y), LONG(h.width), 1, ULONG(samples), format, row.data());
    if (!qvio::StepProgress(header, y + 1, h.height)) return QVIO_CANCELLED;
  }
  return QVIO_OK;
}

ULONG Save(PPMObject *, QVIO_Header *header) {
  QVIO_ImageBuffer *b = header->buffer;
  const bool grey = b->type == QVIO_BUF_GREY8;
  const ULONG channels = grey ? 1 : 3;
  char head[64];
  const int length = std::snprintf(head, sizeof head, "P%c\n%lu %lu\n255\n", grey ? '5' : '6',
                                   static_cast<unsigned long>(b->width), static_cast<unsigned long>(b->height));
  std::vector<UBYTE> row;
  try {
    row.resize(size_t(b->width) * channels);
  } catch (...) {
    return QVIO_NOMEMORY;
  }
  if (QVIO_WriteData(head, 1, ULONG(length), header) != ULONG(length)) return QVIO_WRITEERROR;
  for (ULONG y = 0; y < b->height; ++y) {
    if (!QVIO_GetBufferData(b, 0, LONG(y), LONG(b->width), 1, ULONG(row.size()), grey ? QVIO_PIX_GREY8 : QVIO_PIX_RGB24,
                            row.data()))
      return QVIO_BADDATA;
    if (QVIO_WriteData(row.data(), 1, ULONG(row.size()), header) != row.size()) return QVIO_WRITEERROR;
    if (!qvio::StepProgress(header, y + 1, b->height)) return QVIO_CANCELLED;
  }
  return QVIO_OK;
}

ULONG MakeSuper(struct TagItem *) {
  return qvio::MakeFormatSuper(QVIO_CAPS_LOADSAVE, QVIO_FLAG_FILEFORMAT, "ppm");
}

constexpr qv::ClassInfo kPPMInfo{.Name = "PPMQVIO",
                                 .Super = "RootQVIO",
                                 .ClassID = kPPMClassID,
                                 .InstanceSize = sizeof(PPMObject),
                                 .Do = qvio::DispatchFormat<PPMObject, Identify, Load, Save>,
                                 .MakeSuper = MakeSuper};
using PPMClass = qv::ClassOf<kPPMInfo>;

}  // namespace

ULONG Qv_InitPPMQVIOClass(Qv_GlobalData *gd) { return PPMClass::Init(gd); }
void Qv_CleanupPPMQVIOClass() { PPMClass::Cleanup(); }
