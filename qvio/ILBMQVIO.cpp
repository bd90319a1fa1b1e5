// ILBMQVIO (class id 7002, superclass RootQVIO): IFF "ILBM" interleaved-
// bitplane pictures, "iff". Loads into a bitplane buffer (one plane per bit
// of depth) with the colour map; the buffer model turns 1 to 8 planes into
// palette colours and 24 or 32 planes into RGB, so other depths are refused.
// Saves 24-bit images as 24-plane pictures. Display modes (hold-and-modify,
// half-brite) are not applied: the planes load as they are. Capabilities 15,
// class flags 1, no options panel.
//
// | id   | name            | answer                                                        |
// |------|-----------------|---------------------------------------------------------------|
// | 7051 | Qv_QVIOIdentify | 1 with depth = planes, bitplane buffer; 8 without "FORM" ..    |
// |      |                 | "ILBM" and a BMHD; 6 for a plane count other than 1-8, 24, 32   |
// | 7061 | Qv_QVIOLoad     | 1; 2; 3 a BODY cut short or damaged, a BODY without a BMHD;    |
// |      |                 | 6 a BMHD that differs from the identified one; 9               |
// | 7071 | Qv_QVIOSave     | 1; 2; 4 a failed write; 12 a buffer depth not 24; 9             |
//
// The chunk and ByteRun1 code is the toolkit's (Qv/ILBMCodec.h,
// Qv/IFFChunks.h); the layout of a bitplane buffer is that of its pictures.
#include <cstring>
#include <new>
#include <vector>

#include "Qv/ILBMCodec.h"
#include "Qv/main.h"
#include "qvio/classes.h"
#include "qvio/classutil.h"
#include "qvio/formatio.h"

namespace {

constexpr ULONG kIlbmClassID = 7002;
constexpr ULONG kFirstChunk = 12;
constexpr ULONG kSavedPlanes = 24;
constexpr ULONG kHiresMode = 0x8004;  // written for pictures beyond 384 x 288

struct IlbmObject {
  Qv_Object header;
};

bool PlanesShown(ULONG planes) { return (planes >= 1 && planes <= 8) || planes == 24 || planes == 32; }

// The first BMHD of the file.
bool FindBitMapHeader(QVIO_Header *header, qv::ilbm::BitMapHeader *out) {
  const UBYTE *p = header->peek;
  if (!p || header->file_size < kFirstChunk || std::memcmp(p, "FORM", 4) != 0 || std::memcmp(p + 8, "ILBM", 4) != 0)
    return false;
  qv::iff::FileSource source(header->stream);
  qv::iff::ChunkReader chunks(source, kFirstChunk, header->file_size, 2);
  qv::iff::Chunk chunk;
  while (chunks.Next(&chunk)) {
    if (!chunk.Is("BMHD")) continue;
    UBYTE data[qv::ilbm::kBitMapHeaderSize];
    if (chunks.Read(chunk, 0, data, sizeof data) != sizeof data) return false;
    *out = qv::ilbm::ParseBitMapHeader(data);
    return true;
  }
  return false;
}

ULONG Identify(QVIO_Header *header) {
  qv::ilbm::BitMapHeader h;
  if (!FindBitMapHeader(header, &h) || h.width == 0 || h.height == 0) return QVIO_UNKNOWNFORMAT;
  if (!PlanesShown(h.planes)) return QVIO_BADDATA;
  QVIO_ImageBuffer *b = header->buffer;
  b->width = h.width;
  b->height = h.height;
  b->depth = h.planes;
  b->type = QVIO_BUF_BITPLANES;
  b->bytes_per_row = ULONG(qv::ilbm::RowBytes(h.width));
  return QVIO_OK;
}

void LoadColourMap(QVIO_ImageBuffer *b, const std::vector<UBYTE> &cmap) {
  const ULONG colours = b->depth >= 8 ? 256 : 1u << b->depth;
  for (ULONG i = 0; i < colours && 3 * i + 2 < cmap.size(); ++i)
    b->palette[i] = cmap[3 * i] | ULONG(cmap[3 * i + 1]) << 8 | ULONG(cmap[3 * i + 2]) << 16;
}

ULONG ReadBody(QVIO_ImageBuffer *b, qv::iff::ChunkReader &chunks, const qv::iff::Chunk &chunk,
               const qv::ilbm::BitMapHeader &h) {
  // The planes were made for the identified header; another one would not fit them.
  if (h.width != b->width || h.height != b->height || h.planes != b->depth ||
      b->bytes_per_row != qv::ilbm::RowBytes(h.width))
    return QVIO_BADDATA;
  if (h.compression != qv::ilbm::kNone && h.compression != qv::ilbm::kByteRun1) return QVIO_OK;
  std::vector<UBYTE> body;
  try {
    body.resize(chunk.available);
  } catch (const std::bad_alloc &) {
    return QVIO_NOMEMORY;
  }
  if (chunks.Read(chunk, 0, body.data(), body.size()) != body.size()) return QVIO_READERROR;
  return qv::ilbm::DecodeBody(body.data(), body.size(), h, b->planes[0], b->bytes_per_row) ? QVIO_OK
                                                                                            : QVIO_READERROR;
}

ULONG Load(QVIO_Header *header) {
  QVIO_ImageBuffer *b = header->buffer;
  if (b->type != QVIO_BUF_BITPLANES || !b->planes[0]) return QVIO_NOMEMORY;
  qv::iff::FileSource source(header->stream);
  qv::iff::ChunkReader chunks(source, kFirstChunk, header->file_size, 2);
  qv::iff::Chunk chunk;
  qv::ilbm::BitMapHeader h;
  bool haveHeader = false, haveColours = false;
  while (chunks.Next(&chunk)) {
    if (chunk.Is("BMHD")) {
      UBYTE data[qv::ilbm::kBitMapHeaderSize];
      if (chunks.Read(chunk, 0, data, sizeof data) != sizeof data) return QVIO_READERROR;
      h = qv::ilbm::ParseBitMapHeader(data);
      haveHeader = true;
    } else if (chunk.Is("CMAP")) {
      std::vector<UBYTE> cmap(chunk.available < 768 ? chunk.available : 768);
      if (chunks.Read(chunk, 0, cmap.data(), cmap.size()) != cmap.size()) return QVIO_READERROR;
      LoadColourMap(b, cmap);
      haveColours = true;
    } else if (chunk.Is("BODY")) {
      if (!haveHeader) return QVIO_READERROR;
      const ULONG rc = ReadBody(b, chunks, chunk, h);
      if (rc != QVIO_OK) return rc;
      if (b->depth == 8 && !haveColours)
        for (ULONG i = 0; i < 256; ++i) b->palette[i] = i | i << 8 | i << 16;
    }
  }
  return QVIO_OK;
}

ULONG Save(QVIO_Header *header) {
  QVIO_ImageBuffer *b = header->buffer;
  if (b->depth != 24) return QVIO_NOSAVER;
  if (b->width > 0x7FFF || b->height > 0x7FFF) return QVIO_BADDATA;  // the page size is a signed word
  const size_t rowBytes = qv::ilbm::RowBytes(b->width);
  const uint64_t body = uint64_t(b->height) * rowBytes * kSavedPlanes, pad = body & 1;
  const uint64_t formSize = 4 + 8 + qv::ilbm::kBitMapHeaderSize + 8 + 4 + 8 + body + pad;
  if (formSize > 0xFFFFFFFFull) return QVIO_BADDATA;
  UBYTE head[12 + 8 + qv::ilbm::kBitMapHeaderSize + 12 + 8] = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'I', 'L', 'B', 'M'};
  qvio::Put32(head + 4, ULONG(formSize));
  std::memcpy(head + 12, "BMHD", 4);
  qvio::Put32(head + 16, qv::ilbm::kBitMapHeaderSize);
  qv::ilbm::BitMapHeader h;
  h.width = UWORD(b->width);
  h.height = UWORD(b->height);
  h.planes = kSavedPlanes;
  h.xAspect = h.yAspect = 44;
  h.pageWidth = WORD(b->width);
  h.pageHeight = WORD(b->height);
  qv::ilbm::WriteBitMapHeader(h, head + 20);
  UBYTE *camg = head + 20 + qv::ilbm::kBitMapHeaderSize;
  std::memcpy(camg, "CAMG", 4);
  qvio::Put32(camg + 4, 4);
  qvio::Put32(camg + 8, b->width > 384 || b->height > 288 ? kHiresMode : 0);
  std::memcpy(camg + 12, "BODY", 4);
  qvio::Put32(camg + 16, ULONG(body));
  if (!qvio::WriteAll(header, head, sizeof head)) return QVIO_WRITEERROR;
  std::vector<UBYTE> planes;
  try {
    planes.resize(kSavedPlanes * rowBytes);
  } catch (const std::bad_alloc &) {
    return QVIO_NOMEMORY;
  }
  // Eight planes of red, then of green, then of blue, lowest bit first.
  const ULONG rc = qvio::WriteRows(header, QVIO_PIX_RGB24, 3 * size_t(b->width), [&](const UBYTE *rgb) {
    for (ULONG k = 0; k < kSavedPlanes; ++k)
      qv::ilbm::ChunkyToPlaneRow(rgb + k / 8, 3, b->width, k % 8, planes.data() + k * rowBytes);
    return std::pair<const UBYTE *, size_t>{planes.data(), planes.size()};
  });
  if (rc != QVIO_OK) return rc;
  const UBYTE zero = 0;
  return pad && !qvio::WriteAll(header, &zero, 1) ? QVIO_WRITEERROR : QVIO_OK;
}

ULONG MakeSuper(struct TagItem *) { return qvio::MakeFormatPart(QVIO_CAPS_LOADSAVE, "iff", QVIO_SAVES_RGB8); }

constexpr qv::ClassInfo kIlbmInfo{.Name = "ILBMQVIO",
                                  .Super = "RootQVIO",
                                  .ClassID = kIlbmClassID,
                                  .InstanceSize = sizeof(IlbmObject),
                                  .Do = qvio::DispatchFormat<Identify, Load, Save>,
                                  .MakeSuper = MakeSuper};
using IlbmClass = qv::ClassOf<kIlbmInfo>;

}  // namespace

ULONG Qv_InitILBMQVIOClass(Qv_GlobalData *gd) { return IlbmClass::Init(gd); }
void Qv_CleanupILBMQVIOClass() { IlbmClass::Cleanup(); }
