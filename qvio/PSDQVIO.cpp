// PSDQVIO (class id 7004, superclass RootQVIO): the merged image of
// Photoshop files, "psd". Loads bitmap, greyscale, indexed and RGB files of
// 8 bits a channel (16-bit files keep each value's high byte), raw or
// PackBits; layers are not read. Saves a raw 3-channel 8-bit RGB file when a
// save names the class. Capabilities 5, class flags 1, no options panel.
//
// | id   | name            | answer                                                        |
// |------|-----------------|---------------------------------------------------------------|
// | 7051 | Qv_QVIOIdentify | 1; 8 without "8BPS" version 1, for a colour mode above 4 or    |
// |      |                 | a channel depth other than 1, 8, 16; 6 too few channels        |
// | 7061 | Qv_QVIOLoad     | 1; 2; 3 a length or the image data cut short; 8 CMYK, packed   |
// |      |                 | bitmap or an unknown compression                              |
// | 7071 | Qv_QVIOSave     | 1; 2; 4 a failed write                                        |
//
// The big-endian file: "8BPS", version, 6 reserved bytes, channels (u16),
// height, width (u32), bits a channel (u16), colour mode (0 bitmap, 1 grey,
// 2 indexed, 3 RGB, 4 CMYK); three blocks each led by a u32 length (colour
// mode data - the 768-byte palette of indexed files -, image resources,
// layer and mask information); the compression word (0 raw, 1 PackBits);
// then each channel's rows one after the other, packed ones behind a table
// of u16 packed row lengths (channels x height entries).
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "Qv/ILBMCodec.h"
#include "Qv/main.h"
#include "qvio/classes.h"
#include "qvio/classutil.h"
#include "qvio/formatio.h"

namespace {

constexpr ULONG kPsdClassID = 7004;
constexpr ULONG kHeaderSize = 26;
enum : ULONG { kBitmap = 0, kGrey = 1, kIndexed = 2, kRGB = 3, kCMYK = 4 };

struct PsdObject {
  Qv_Object header;
};

struct PsdHeader {
  ULONG channels, height, width, bits, mode;
};

PsdHeader ParseHeader(const UBYTE *p) {
  return {qvio::Get16(p + 12), qvio::Get32(p + 14), qvio::Get32(p + 18), qvio::Get16(p + 22), qvio::Get16(p + 24)};
}

// Channels the merged image needs for the mode.
ULONG ChannelsRead(ULONG mode) { return mode == kRGB ? 3 : mode == kCMYK ? 4 : 1; }

ULONG Identify(QVIO_Header *header) {
  const UBYTE *p = header->peek;
  if (!p || header->file_size < kHeaderSize || std::memcmp(p, "8BPS", 4) != 0 || qvio::Get16(p + 4) != 1)
    return QVIO_UNKNOWNFORMAT;
  const PsdHeader h = ParseHeader(p);
  if (h.mode > kCMYK) return QVIO_UNKNOWNFORMAT;
  const bool bitsKnown = h.mode == kBitmap ? h.bits == 1 : (h.bits == 8 || h.bits == 16);
  if (!bitsKnown) return QVIO_UNKNOWNFORMAT;
  if (h.channels < ChannelsRead(h.mode)) return QVIO_BADDATA;
  header->big_endian = 1;
  QVIO_ImageBuffer *b = header->buffer;
  b->width = h.width;
  b->height = h.height;
  static const ULONG kDepth[] = {1, 8, 8, 24, 32};
  static const ULONG kType[] = {QVIO_BUF_BITPLANES, QVIO_BUF_GREY8, QVIO_BUF_CLUT8, QVIO_BUF_RGB8PLANAR,
                                QVIO_BUF_RGBA8PLANAR};
  b->depth = kDepth[h.mode];
  b->type = kType[h.mode];
  return QVIO_OK;
}

// Bytes of one row of one channel in the file.
uint64_t FileRowBytes(const PsdHeader &h) {
  return h.bits == 1 ? (uint64_t(h.width) + 7) / 8 : uint64_t(h.width) * (h.bits / 8);
}

// Reads past one length-led block; the indexed palette is taken from the
// colour mode data.
bool ReadBlocks(QVIO_Header *header, const PsdHeader &h, qvio::StreamReader &in) {
  UBYTE word[4];
  for (int block = 0; block < 3; ++block) {
    if (!in.Read(word, 4)) return false;
    const uint64_t length = qvio::Get32(word), start = in.Position();
    if (length > header->file_size - start) return false;
    if (block == 0 && h.mode == kIndexed && length >= 768) {
      UBYTE map[768];
      if (!in.Read(map, sizeof map)) return false;
      for (ULONG i = 0; i < 256; ++i)
        header->buffer->palette[i] = map[i] | ULONG(map[256 + i]) << 8 | ULONG(map[512 + i]) << 16;
    }
    if (!in.Seek(start + length)) return false;
  }
  return true;
}

// Stores one decoded file row of channel c at row y; 16-bit values keep
// their high byte.
void StoreRow(QVIO_ImageBuffer *b, const PsdHeader &h, ULONG c, ULONG y, const UBYTE *row, std::vector<UBYTE> &bytes) {
  if (h.mode == kBitmap) {
    const uint64_t n = std::min<uint64_t>(FileRowBytes(h), b->bytes_per_row);
    std::memcpy(b->planes[0] + uint64_t(y) * b->bytes_per_row, row, n);
    return;
  }
  const UBYTE *values = row;
  if (h.bits == 16) {
    for (ULONG x = 0; x < h.width; ++x) bytes[x] = row[2 * x];
    values = bytes.data();
  }
  static const ULONG kChannelFormat[3] = {QVIO_PIX_RED8, QVIO_PIX_GREEN8, QVIO_PIX_BLUE8};
  const ULONG format = h.mode == kGrey ? QVIO_PIX_GREY8 : h.mode == kIndexed ? QVIO_PIX_CLUT8 : kChannelFormat[c];
  QVIO_SetBufferData(b, 0, LONG(y), LONG(h.width), 1, h.width, format, values);
}

ULONG DecodeRaw(QVIO_Header *header, const PsdHeader &h, qvio::StreamReader &in, UBYTE *row,
                std::vector<UBYTE> &bytes) {
  const uint64_t rowBytes = FileRowBytes(h);
  if (rowBytes * h.height * ChannelsRead(h.mode) > header->file_size - in.Position()) return QVIO_READERROR;
  for (ULONG c = 0; c < ChannelsRead(h.mode); ++c) {
    for (ULONG y = 0; y < h.height; ++y) {
      if (!in.Read(row, rowBytes)) return QVIO_READERROR;
      StoreRow(header->buffer, h, c, y, row, bytes);
    }
  }
  return QVIO_OK;
}

// PackBits rows behind their table of packed lengths; a row unpacks until
// it is full or its packed bytes are used up, never past its end.
ULONG DecodePacked(QVIO_Header *header, const PsdHeader &h, qvio::StreamReader &in, UBYTE *row,
                   std::vector<UBYTE> &bytes) {
  const uint64_t entries = uint64_t(h.channels) * h.height, rowBytes = FileRowBytes(h);
  if (2 * entries > header->file_size - in.Position()) return QVIO_READERROR;
  std::vector<UWORD> lengths(entries);
  UBYTE word[2];
  uint64_t total = 0;
  for (uint64_t i = 0; i < entries; ++i) {
    if (!in.Read(word, 2)) return QVIO_READERROR;
    lengths[i] = qvio::Get16(word);
    total += lengths[i];
  }
  if (total > header->file_size - in.Position()) return QVIO_READERROR;
  std::vector<UBYTE> packed(0xFFFF);
  for (ULONG c = 0; c < ChannelsRead(h.mode); ++c) {
    for (ULONG y = 0; y < h.height; ++y) {
      const UWORD length = lengths[uint64_t(c) * h.height + y];
      if (!in.Read(packed.data(), length)) return QVIO_READERROR;
      std::memset(row, 0, rowBytes);
      const UBYTE *src = packed.data();
      qv::ilbm::DecodeByteRun1(&src, src + length, row, rowBytes);
      StoreRow(header->buffer, h, c, y, row, bytes);
    }
  }
  return QVIO_OK;
}

ULONG Load(QVIO_Header *header) {
  QVIO_ImageBuffer *b = header->buffer;
  const PsdHeader h = ParseHeader(header->peek);
  if (h.mode == kCMYK) return QVIO_UNKNOWNFORMAT;
  qvio::StreamReader in(header);
  if (!in.Seek(kHeaderSize) || !ReadBlocks(header, h, in)) return QVIO_READERROR;
  UBYTE word[2];
  if (!in.Read(word, 2)) return QVIO_READERROR;
  const ULONG compression = qvio::Get16(word);
  if (compression > 1 || (compression == 1 && h.mode == kBitmap)) return QVIO_UNKNOWNFORMAT;
  if (h.mode == kBitmap) {  // a set bit is black
    b->palette[0] = 0xFFFFFF;
    b->palette[1] = 0;
  }
  std::vector<UBYTE> row, bytes;
  try {
    row.resize(FileRowBytes(h));
    bytes.resize(h.width);
  } catch (const std::bad_alloc &) {
    return QVIO_NOMEMORY;
  }
  return compression == 0 ? DecodeRaw(header, h, in, row.data(), bytes) : DecodePacked(header, h, in, row.data(), bytes);
}

ULONG Save(QVIO_Header *header) {
  QVIO_ImageBuffer *b = header->buffer;
  header->big_endian = 1;
  UBYTE head[kHeaderSize + 14] = {'8', 'B', 'P', 'S'};
  qvio::Put16(head + 4, 1);
  qvio::Put16(head + 12, 3);
  qvio::Put32(head + 14, b->height);
  qvio::Put32(head + 18, b->width);
  qvio::Put16(head + 22, 8);
  qvio::Put16(head + 24, kRGB);
  // Three empty blocks and the compression word 0 stay zero.
  if (!qvio::WriteAll(header, head, sizeof head)) return QVIO_WRITEERROR;
  std::vector<UBYTE> rgb, channel;
  try {
    rgb.resize(3 * size_t(b->width));
    channel.resize(b->width);
  } catch (const std::bad_alloc &) {
    return QVIO_NOMEMORY;
  }
  for (ULONG c = 0; c < 3; ++c) {
    for (ULONG y = 0; y < b->height; ++y) {
      QVIO_GetBufferData(b, 0, LONG(y), LONG(b->width), 1, 3 * b->width, QVIO_PIX_RGB24, rgb.data());
      for (ULONG x = 0; x < b->width; ++x) channel[x] = rgb[3 * x + c];
      if (!qvio::WriteAll(header, channel.data(), b->width)) return QVIO_WRITEERROR;
      if (!qvio::StepProgress(header, c * b->height + y + 1, 3 * b->height)) return QVIO_CANCELLED;
    }
  }
  return QVIO_OK;
}

ULONG MakeSuper(struct TagItem *) { return qvio::MakeFormatPart(QVIO_CAPS_LOADONLY, "psd"); }

constexpr qv::ClassInfo kPsdInfo{.Name = "PSDQVIO",
                                 .Super = "RootQVIO",
                                 .ClassID = kPsdClassID,
                                 .InstanceSize = sizeof(PsdObject),
                                 .Do = qvio::DispatchFormat<Identify, Load, Save>,
                                 .MakeSuper = MakeSuper};
using PsdClass = qv::ClassOf<kPsdInfo>;

}  // namespace

ULONG Qv_InitPSDQVIOClass(Qv_GlobalData *gd) { return PsdClass::Init(gd); }
void Qv_CleanupPSDQVIOClass() { PsdClass::Cleanup(); }
