// SGIQVIO (class id 7601, superclass RootQVIO): SGI image files, "rgb".
// Loads verbatim and run-length files of one or two bytes per channel, grey
// or RGB (a fourth channel is not read); saves 8-bit RGB verbatim.
// Capabilities 15, class flags 1, no options panel.
//
// | id   | name            | answer                                                     |
// |------|-----------------|------------------------------------------------------------|
// | 7051 | Qv_QVIOIdentify | 1; 8 for any header field outside what is read             |
// | 7061 | Qv_QVIOLoad     | 1; 2; 3 a row table or row outside the file, a cut row; 9  |
// | 7071 | Qv_QVIOSave     | 1; 2; 4 a failed write; 12 a buffer depth other than 24; 9  |
//
// The 512-byte big-endian header: magic 474, storage (0 verbatim, 1
// run-length), bytes per channel, dimension, x, y and z size, minimum and
// maximum value, name, colour map id (0). The data holds channel after
// channel, each from the bottom row up. Run-length files put a table of
// row offsets and one of row lengths in bytes after the header. Two-byte
// values are big-endian; their high byte is kept.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "Qv/main.h"
#include "qvio/classes.h"
#include "qvio/classutil.h"
#include "qvio/formatio.h"

namespace {

constexpr ULONG kSgiClassID = 7601;
constexpr UWORD kMagic = 474;
constexpr ULONG kHeaderSize = 512;

struct SgiObject {
  Qv_Object header;
  ULONG runLength;
  ULONG rowBytes;      // bytes of one interleaved buffer row
  ULONG bytesPerChannel;
  ULONG channels;      // channels read: 1 or 3
  ULONG fileChannels;  // the z size
};

ULONG Identify(SgiObject *self, QVIO_Header *header) {
  const UBYTE *p = header->peek;
  if (!p || header->file_size < kHeaderSize || qvio::Get16(p) != kMagic) return QVIO_UNKNOWNFORMAT;
  const ULONG storage = p[2], bpc = p[3], dimension = qvio::Get16(p + 4);
  if (storage > 1 || (bpc != 1 && bpc != 2) || dimension < 1 || dimension > 3 || qvio::Get32(p + 104) != 0)
    return QVIO_UNKNOWNFORMAT;
  const ULONG zsize = qvio::Get16(p + 10);
  ULONG channels = 1;
  if (dimension == 3) {
    if (zsize == 0 || zsize == 2) return QVIO_UNKNOWNFORMAT;
    channels = zsize >= 3 ? 3 : 1;
  }
  QVIO_ImageBuffer *b = header->buffer;
  b->width = qvio::Get16(p + 6);
  b->height = dimension == 1 ? 1 : qvio::Get16(p + 8);
  b->depth = channels == 3 ? 24 : 8;
  b->type = channels == 3 ? header->pref_rgb_type : header->pref_grey_type;
  self->runLength = storage;
  self->bytesPerChannel = bpc;
  self->channels = channels;
  self->fileChannels = dimension == 3 ? zsize : 1;
  self->rowBytes = channels * b->width;
  return QVIO_OK;
}

struct RowEntry {
  uint64_t offset;
  ULONG length;  // in channel values
};

// Where each (channel, row) lies. Run-length files carry two tables after
// the header; verbatim rows follow from the sizes.
bool BuildRowTable(const SgiObject *self, QVIO_Header *header, ULONG rows, std::vector<RowEntry> &table) {
  const ULONG width = header->buffer->width, bpc = self->bytesPerChannel;
  table.resize(size_t(self->channels) * rows);
  if (!self->runLength) {
    for (ULONG k = 0; k < self->channels; ++k)
      for (ULONG r = 0; r < rows; ++r)
        table[size_t(k) * rows + r] = {kHeaderSize + (uint64_t(k) * rows + r) * width * bpc, width};
    return true;
  }
  const uint64_t entries = uint64_t(rows) * self->fileChannels;
  if (kHeaderSize + 8 * entries > header->file_size) return false;
  const size_t wanted = size_t(self->channels) * rows;
  std::vector<UBYTE> starts(4 * wanted), lengths(4 * wanted);
  if (!qvio::ReadAt(header, kHeaderSize, starts.data(), starts.size()) ||
      !qvio::ReadAt(header, kHeaderSize + 4 * entries, lengths.data(), lengths.size()))
    return false;
  for (size_t i = 0; i < wanted; ++i) table[i] = {qvio::Get32(&starts[4 * i]), qvio::Get32(&lengths[4 * i]) / bpc};
  return true;
}

// One row of one channel into `out` (width values). A value is one byte or
// a big-endian word whose high byte is kept; a run-length control word's
// count is in its low byte.
bool DecodeRow(const SgiObject *self, qvio::StreamReader &in, const RowEntry &entry, UBYTE *out, ULONG width) {
  if (!in.Seek(entry.offset)) return false;
  const ULONG bpc = self->bytesPerChannel;
  UBYTE v[2];
  auto value = [&](UBYTE *high, UBYTE *low) {
    if (!in.Read(v, bpc)) return false;
    *high = v[0];
    *low = v[bpc - 1];
    return true;
  };
  ULONG produced = 0, consumed = 0;
  UBYTE high, low;
  if (!self->runLength) {
    for (; produced < width; ++produced) {
      if (!value(&high, &low)) return false;
      out[produced] = high;
    }
    return true;
  }
  while (produced < width && consumed < entry.length) {
    if (!value(&high, &low)) return false;
    ++consumed;
    const ULONG count = low & 0x7F;
    if (count == 0) break;
    const ULONG n = std::min(count, width - produced);
    if (low & 0x80) {
      for (ULONG i = 0; i < count && consumed < entry.length; ++i, ++consumed) {
        if (!value(&high, &low)) return false;
        if (i < n) out[produced + i] = high;
      }
    } else {
      if (!value(&high, &low)) return false;
      ++consumed;
      std::memset(out + produced, high, n);
    }
    produced += n;
  }
  return true;
}

ULONG Load(SgiObject *self, QVIO_Header *header) {
  QVIO_ImageBuffer *b = header->buffer;
  const ULONG rows = b->height, width = b->width, channels = self->channels;
  std::vector<RowEntry> table;
  std::vector<UBYTE> interleaved, channelRow;
  try {
    if (!BuildRowTable(self, header, rows, table)) return QVIO_READERROR;
    interleaved.assign(self->rowBytes, 0);
    channelRow.assign(width, 0);
  } catch (const std::bad_alloc &) {
    return QVIO_NOMEMORY;
  }
  qvio::StreamReader in(header, 16 * 1024);
  for (ULONG r = 0; r < rows; ++r) {
    for (ULONG k = 0; k < channels; ++k) {
      const RowEntry &entry = table[size_t(k) * rows + r];
      if (entry.offset >= header->file_size || !DecodeRow(self, in, entry, channelRow.data(), width))
        return QVIO_READERROR;
      for (ULONG x = 0; x < width; ++x) interleaved[x * channels + k] = channelRow[x];
    }
    QVIO_SetBufferData(b, 0, LONG(rows - 1 - r), LONG(width), 1, self->rowBytes,
                       channels == 3 ? QVIO_PIX_RGB24 : QVIO_PIX_GREY8, interleaved.data());
    if (!qvio::StepProgress(header, r + 1, rows)) return QVIO_CANCELLED;
  }
  return QVIO_OK;
}

ULONG Save(SgiObject *, QVIO_Header *header) {
  QVIO_ImageBuffer *b = header->buffer;
  if (b->depth != 24) return QVIO_NOSAVER;
  if (b->width > 0xFFFF || b->height > 0xFFFF) return QVIO_BADDATA;  // the header's fields are 16 bits
  UBYTE head[kHeaderSize] = {};
  qvio::Put16(head, kMagic);
  head[2] = 0;  // verbatim
  head[3] = 1;
  qvio::Put16(head + 4, 3);
  qvio::Put16(head + 6, b->width);
  qvio::Put16(head + 8, b->height);
  qvio::Put16(head + 10, 3);
  qvio::Put32(head + 16, 255);
  std::memcpy(head + 24, "no name", 7);
  if (!qvio::WriteAll(header, head, sizeof head)) return QVIO_WRITEERROR;
  std::vector<UBYTE> row, channelRow;
  try {
    row.resize(3 * size_t(b->width));
    channelRow.resize(b->width);
  } catch (const std::bad_alloc &) {
    return QVIO_NOMEMORY;
  }
  const ULONG total = 3 * b->height;
  for (ULONG k = 0; k < 3; ++k) {
    for (ULONG y = b->height; y-- > 0;) {
      QVIO_GetBufferData(b, 0, LONG(y), LONG(b->width), 1, 3 * b->width, QVIO_PIX_RGB24, row.data());
      for (ULONG x = 0; x < b->width; ++x) channelRow[x] = row[3 * x + k];
      if (!qvio::WriteAll(header, channelRow.data(), b->width)) return QVIO_WRITEERROR;
      if (!qvio::StepProgress(header, k * b->height + (b->height - y), total)) return QVIO_CANCELLED;
    }
  }
  return QVIO_OK;
}

ULONG MakeSuper(struct TagItem *) { return qvio::MakeFormatPart(QVIO_CAPS_LOADSAVE, "rgb", QVIO_SAVES_RGB8); }

constexpr qv::ClassInfo kSgiInfo{.Name = "SGIQVIO",
                                 .Super = "RootQVIO",
                                 .ClassID = kSgiClassID,
                                 .InstanceSize = sizeof(SgiObject),
                                 .Do = qvio::DispatchFormat<SgiObject, Identify, Load, Save>,
                                 .MakeSuper = MakeSuper};
using SgiClass = qv::ClassOf<kSgiInfo>;

}  // namespace

ULONG Qv_InitSGIQVIOClass(Qv_GlobalData *gd) { return SgiClass::Init(gd); }
void Qv_CleanupSGIQVIOClass() { SgiClass::Cleanup(); }
