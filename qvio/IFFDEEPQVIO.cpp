// IFFDEEPQVIO (class id 7004, superclass RootQVIO): uncompressed 24-bit
// IFF "DEEP" pictures, "iff": chunky pixels of one byte per red, green and
// blue element. Capabilities 15, class flags 1, no options panel.
//
// | id   | name            | answer                                                        |
// |------|-----------------|---------------------------------------------------------------|
// | 7051 | Qv_QVIOIdentify | 1 with depth 24; 8 unless "FORM" .. "DEEP", a "DGBL" first and  |
// |      |                 | compression 0                                                 |
// | 7061 | Qv_QVIOLoad     | 1; 2; 3 a DPEL without red, green or blue, a DBOD before the   |
// |      |                 | DPEL, a row cut short; 6 an element other than red, green,     |
// |      |                 | blue or of other than 8 bits; 7 a buffer depth not 24; 9       |
// | 7071 | Qv_QVIOSave     | 1; 2; 4 a failed write; 12 a buffer depth not 24; 9             |
//
// Chunks (qv/IFFChunks.h): "DGBL" (width, height u16, compression u16,
// x and y aspect u8), "DPEL" (u32 count, then per element u16 type - 1 red,
// 2 green, 3 blue - and u16 bits), "DLOC" (written only: width, height,
// x, y), "DBOD" (the rows from the top, each pixel one byte per element in
// DPEL order).
#include <cstring>
#include <new>
#include <vector>

#include "Qv/main.h"
#include "qvio/classes.h"
#include "qvio/classutil.h"
#include "qvio/formatio.h"

namespace {

constexpr ULONG kDeepClassID = 7004;
constexpr ULONG kFirstChunk = 12;

struct DeepObject {
  Qv_Object header;
};

ULONG Identify(QVIO_Header *header) {
  const UBYTE *p = header->peek;
  if (!p || header->file_size < 28 || std::memcmp(p, "FORM", 4) != 0 || std::memcmp(p + 8, "DEEP", 4) != 0 ||
      std::memcmp(p + 12, "DGBL", 4) != 0 || qvio::Get16(p + 24) != 0)
    return QVIO_UNKNOWNFORMAT;
  QVIO_ImageBuffer *b = header->buffer;
  b->width = qvio::Get16(p + 20);
  b->height = qvio::Get16(p + 22);
  b->depth = 24;
  b->type = header->pref_rgb_type;
  return QVIO_OK;
}

// Where red, green and blue sit in a pixel of `elements` bytes.
struct PixelLayout {
  ULONG elements = 0;
  int at[3] = {-1, -1, -1};
};

ULONG ReadElements(qv::iff::ChunkReader &chunks, const qv::iff::Chunk &chunk, PixelLayout *layout) {
  UBYTE word[4];
  if (chunks.Read(chunk, 0, word, 4) != 4) return QVIO_READERROR;
  const ULONG count = qvio::Get32(word);
  if (count == 0 || count > (chunk.available - 4) / 4) return QVIO_READERROR;
  *layout = PixelLayout{};
  layout->elements = count;
  for (ULONG i = 0; i < count; ++i) {
    if (chunks.Read(chunk, 4 + 4 * i, word, 4) != 4) return QVIO_READERROR;
    const ULONG type = qvio::Get16(word), bits = qvio::Get16(word + 2);
    // Other element kinds (alpha, masks, z) and other depths change the
    // pixel's size and meaning: the picture is not one this class shows.
    if (type < 1 || type > 3 || bits != 8) return QVIO_BADDATA;
    layout->at[type - 1] = int(i);
  }
  return layout->at[0] < 0 || layout->at[1] < 0 || layout->at[2] < 0 ? QVIO_READERROR : QVIO_OK;
}

ULONG ReadBody(QVIO_Header *header, qv::iff::ChunkReader &chunks, const qv::iff::Chunk &chunk,
               const PixelLayout &layout) {
  QVIO_ImageBuffer *b = header->buffer;
  const uint64_t rowBytes = uint64_t(b->width) * layout.elements;
  std::vector<UBYTE> row, rgb;
  try {
    row.resize(rowBytes);
    rgb.resize(3 * size_t(b->width));
  } catch (const std::bad_alloc &) {
    return QVIO_NOMEMORY;
  }
  for (ULONG y = 0; y < b->height; ++y) {
    if (chunks.Read(chunk, y * rowBytes, row.data(), rowBytes) != rowBytes) return QVIO_READERROR;
    for (ULONG x = 0; x < b->width; ++x)
      for (int c = 0; c < 3; ++c) rgb[3 * x + c] = row[x * layout.elements + layout.at[c]];
    QVIO_SetBufferData(b, 0, LONG(y), LONG(b->width), 1, 3 * b->width, QVIO_PIX_RGB24, rgb.data());
    if (!qvio::StepProgress(header, y + 1, b->height)) return QVIO_CANCELLED;
  }
  return QVIO_OK;
}

ULONG Load(QVIO_Header *header) {
  if (header->buffer->depth != 24) return QVIO_NOLOADER;
  qv::iff::FileSource source(header->stream);
  qv::iff::ChunkReader chunks(source, kFirstChunk, header->file_size, 2);
  qv::iff::Chunk chunk;
  PixelLayout layout;
  while (chunks.Next(&chunk)) {
    ULONG rc = QVIO_OK;
    if (chunk.Is("DPEL")) rc = ReadElements(chunks, chunk, &layout);
    else if (chunk.Is("DBOD")) rc = layout.elements ? ReadBody(header, chunks, chunk, layout) : QVIO_READERROR;
    if (rc != QVIO_OK) return rc;
  }
  return QVIO_OK;
}

ULONG Save(QVIO_Header *header) {
  QVIO_ImageBuffer *b = header->buffer;
  if (b->depth != 24) return QVIO_NOSAVER;
  if (b->width > 0xFFFF || b->height > 0xFFFF) return QVIO_BADDATA;  // DGBL holds 16-bit sizes
  const uint64_t body = uint64_t(b->width) * b->height * 3, pad = body & 1;
  if (68 + body + pad > 0xFFFFFFFFull) return QVIO_BADDATA;
  UBYTE head[76] = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'D', 'E', 'E', 'P', 'D', 'G', 'B', 'L'};
  qvio::Put32(head + 4, ULONG(68 + body + pad));
  qvio::Put32(head + 16, 8);
  qvio::Put16(head + 20, b->width);
  qvio::Put16(head + 22, b->height);
  head[26] = head[27] = 22;  // aspect
  std::memcpy(head + 28, "DPEL", 4);
  qvio::Put32(head + 32, 16);
  qvio::Put32(head + 36, 3);
  for (ULONG i = 0; i < 3; ++i) {
    qvio::Put16(head + 40 + 4 * i, i + 1);
    qvio::Put16(head + 42 + 4 * i, 8);
  }
  std::memcpy(head + 52, "DLOC", 4);
  qvio::Put32(head + 56, 8);
  qvio::Put16(head + 60, b->width);
  qvio::Put16(head + 62, b->height);
  std::memcpy(head + 68, "DBOD", 4);
  qvio::Put32(head + 72, ULONG(body));
  if (!qvio::WriteAll(header, head, sizeof head)) return QVIO_WRITEERROR;
  const ULONG rc = qvio::WriteRows(header, QVIO_PIX_RGB24, 3 * size_t(b->width));
  if (rc != QVIO_OK) return rc;
  // A chunk of odd size is followed by a pad byte, counted in the FORM.
  const UBYTE zero = 0;
  return pad && !qvio::WriteAll(header, &zero, 1) ? QVIO_WRITEERROR : QVIO_OK;
}

ULONG MakeSuper(struct TagItem *) { return qvio::MakeFormatPart(QVIO_CAPS_LOADSAVE, "iff", QVIO_SAVES_RGB8); }

constexpr qv::ClassInfo kDeepInfo{.Name = "IFFDEEPQVIO",
                                  .Super = "RootQVIO",
                                  .ClassID = kDeepClassID,
                                  .InstanceSize = sizeof(DeepObject),
                                  .Do = qvio::DispatchFormat<Identify, Load, Save>,
                                  .MakeSuper = MakeSuper};
using DeepClass = qv::ClassOf<kDeepInfo>;

}  // namespace

ULONG Qv_InitIFFDEEPQVIOClass(Qv_GlobalData *gd) { return DeepClass::Init(gd); }
void Qv_CleanupIFFDEEPQVIOClass() { DeepClass::Cleanup(); }
