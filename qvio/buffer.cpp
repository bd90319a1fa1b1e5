// Image buffers: allocation under the one size policy, freeing, layers and
// the IPTC record (qvio/qvio.h).
#include <cstdlib>
#include <cstring>

#include "Qv/main.h"
#include "Vls/lib/record/imageplanes.h"
#include "host/exec/lists.h"
#include "qvio/qvio.h"
#include "qvio/qvio_internal.h"

namespace {

constexpr ULONG kChunkySpare = 1024;  // bytes behind every chunky block
constexpr ULONG kClutRowSpare = 64;   // bytes behind every palette-index row

// 65 bytes become 128. The result is cut to ULONG, so QVIO_CheckBufferSize limits the row to a
// length whose rounding still fits.
ULONG RoundTo64(uint64_t bytes) { return ULONG((bytes + 63) & ~uint64_t(63)); }

// Bytes one row of the type needs at least; 0 for a type outside the table.
uint64_t MinRowBytes(ULONG type, ULONG width) {
  switch (type) {
    case QVIO_BUF_RGB8PLANAR:
    case QVIO_BUF_GREY8:
    case QVIO_BUF_CLUT8:
    case QVIO_BUF_RGBA8PLANAR: return width;
    case QVIO_BUF_RGB8: return uint64_t(width) * 3;
    case QVIO_BUF_RGBA8:
    case QVIO_BUF_RGBFLOAT:
    case QVIO_BUF_FLOAT: return uint64_t(width) * 4;
    // A bitplane row is made of whole 16-bit words: width 17 takes two words, which is 4 bytes.
    case QVIO_BUF_BITPLANES: return 2 * ((uint64_t(width) + 15) / 16);
    default: return 0;
  }
}

// Chooses both the size formula and the allocator, so a new type has to be placed here to match
// how its memory is laid out. Grey and palette-index buffers have one plane but count as chunky.
bool IsPlanar(ULONG type) {
  return type == QVIO_BUF_RGB8PLANAR || type == QVIO_BUF_RGBA8PLANAR ||
         type == QVIO_BUF_RGBFLOAT || type == QVIO_BUF_FLOAT;
}

// Bytes of the single block of a chunky type.
uint64_t ChunkyBlockBytes(ULONG type, ULONG height, ULONG depth, uint64_t row) {
  // The row is 64-bit, so the products are not cut before the size is compared with the limit. A
  // palette-index picture of 100 by 10 has rows of 128 bytes and needs (128 + 64) * 10 + 1024 =
  // 2944 bytes.
  switch (type) {
    case QVIO_BUF_BITPLANES: return uint64_t(depth) * height * row + kChunkySpare;
    case QVIO_BUF_CLUT8: return (row + kClutRowSpare) * height + kChunkySpare;
    default: return uint64_t(height) * row + kChunkySpare;
  }
}

// The default stride of the type: whole 16-bit words for bitplanes, else
// rounded up to 64 bytes.
uint64_t DefaultRowBytes(ULONG type, ULONG width) {
  const uint64_t min = MinRowBytes(type, width);
  // An RGB row of width 100 needs 300 bytes and gets 320.
  return type == QVIO_BUF_BITPLANES ? min : (min + 63) & ~uint64_t(63);
}

bool AllocPlanes(QVIO_ImageBuffer *b) {
  const bool isFloat = b->type == QVIO_BUF_RGBFLOAT || b->type == QVIO_BUF_FLOAT;
  // Turns a stride in bytes into a width in samples: a float stride of 256 asks for planes 64
  // samples wide.
  const ULONG sample = isFloat ? 4 : 1;
  // A caller's wider stride is kept by allocating planes that wide.
  const ULONG allocWidth = b->bytes_per_row / sample > b->width ? b->bytes_per_row / sample : b->width;
  const ULONG h = b->height;
  auto plane8 = [&](ULONG rows) { return Qv_AllocPlane8(allocWidth, rows); };
  auto plane32 = [&](ULONG rows) { return Qv_AllocPlane32f(allocWidth, rows); };
  switch (b->type) {
    case QVIO_BUF_RGB8PLANAR:
      // The planes get two or four rows more than the picture. QVIO_CheckBufferSize counts four
      // extra rows for each planar type, so a larger number here needs a change there.
      b->plane_handles[0] = plane8(h + 4);
      b->plane_handles[1] = plane8(h + 2);
      b->plane_handles[2] = plane8(h + 2);
      // Returning with some planes allocated is fine, because the handles are already stored in
      // the buffer and QVIO_AllocBufferMem frees them on failure.
      if (!b->plane_handles[0] || !b->plane_handles[1] || !b->plane_handles[2]) return false;
      // A handle is an array of row pointers, and its first entry is the start of the plane.
      // Freeing goes through the handle, not through this pointer.
      b->red = b->plane_handles[0][0];
      b->green = b->plane_handles[1][0];
      b->blue = b->plane_handles[2][0];
      break;
    case QVIO_BUF_RGBA8PLANAR:
      for (int i = 0; i < 4; ++i)
        if (!(b->plane4_handles[i] = plane8(h))) return false;
      b->red4 = b->plane4_handles[0][0];
      b->green4 = b->plane4_handles[1][0];
      b->blue4 = b->plane4_handles[2][0];
      b->alpha4 = b->plane4_handles[3][0];
      break;
    case QVIO_BUF_RGBFLOAT:
      b->fplane_handles[0] = plane32(h + 4);
      b->fplane_handles[1] = plane32(h + 2);
      b->fplane_handles[2] = plane32(h + 2);
      if (!b->fplane_handles[0] || !b->fplane_handles[1] || !b->fplane_handles[2]) return false;
      b->fred = b->fplane_handles[0][0];
      b->fgreen = b->fplane_handles[1][0];
      b->fblue = b->fplane_handles[2][0];
      break;
    case QVIO_BUF_FLOAT:
      // The single float plane uses the fourth handle, which the freeing loop over four slots
      // covers too.
      if (!(b->fplane_handles[3] = plane32(h + 4))) return false;
      b->fsingle = b->fplane_handles[3][0];
      break;
  }
  // The stride of the allocated planes replaces the one asked for, so callers must read
  // bytes_per_row after the allocation to step through the rows.
  b->bytes_per_row = Qv_ImageDataStride(allocWidth, isFloat ? 32 : 8);
  return true;
}

bool AllocChunky(QVIO_ImageBuffer *b) {
  const uint64_t bytes = ChunkyBlockBytes(b->type, b->height, b->depth, b->bytes_per_row);
  // The block is zero-filled. The pointers set below are views into it, and chunky is the one that
  // gets freed.
  b->chunky = static_cast<UBYTE *>(std::calloc(1, bytes));
  if (!b->chunky) return false;
  switch (b->type) {
    case QVIO_BUF_RGB8: b->rgb8 = b->chunky; break;
    case QVIO_BUF_RGBA8: b->rgba8 = b->chunky; break;
    case QVIO_BUF_GREY8: b->grey = b->chunky; break;
    case QVIO_BUF_CLUT8: b->clut = b->chunky; break;
    case QVIO_BUF_BITPLANES:
      // The planes lie one behind the other: with 10 rows of 4 bytes, plane 1 starts at byte 40.
      // The depth was limited to 32 by the size check.
      for (ULONG i = 0; i < b->depth; ++i)
        b->planes[i] = b->chunky + uint64_t(i) * b->height * b->bytes_per_row;
      break;
  }
  return true;
}

}  // namespace

extern "C" {

// Answers 1 if a buffer of these measures may be allocated and allocates nothing itself. A stride
// of 0 stands for the default of the type, and a given one must hold at least a full row.
ULONG QVIO_CheckBufferSize(ULONG width, ULONG height, ULONG depth, ULONG type, ULONG bytes_per_row) {
  const uint64_t min = MinRowBytes(type, width);
  // A minimum of 0 also comes from a type that MinRowBytes does not know.
  if (min == 0 || width == 0 || height == 0) return 0;
  if (width > QV_IMAGE_MAX_SIDE || height > QV_IMAGE_MAX_SIDE) return 0;
  if (type == QVIO_BUF_BITPLANES && (depth == 0 || depth > 32)) return 0;
  const uint64_t row = bytes_per_row ? bytes_per_row : DefaultRowBytes(type, width);
  // The upper limit leaves room for rounding up to 64 without passing 32 bits.
  if (row < min || row > 0xFFFFFFFFull - 63) return 0;
  const uint64_t block = IsPlanar(type) ? (RoundTo64(row)) * (uint64_t(height) + 4)
                                        : ChunkyBlockBytes(type, height, depth, row);
  return block <= QV_IMAGE_MAX_PLANE_BYTES;
}

// The buffer must not hold pixel memory yet, because the allocators overwrite its pointers without
// freeing them. On failure whatever was allocated is released and the answer is 0.
ULONG QVIO_AllocBufferMem(QVIO_ImageBuffer *buffer) {
  if (!buffer) return 0;
  if (!QVIO_CheckBufferSize(buffer->width, buffer->height, buffer->depth, buffer->type,
                            buffer->bytes_per_row))
    return 0;
  if (buffer->bytes_per_row == 0)
    buffer->bytes_per_row = ULONG(DefaultRowBytes(buffer->type, buffer->width));
  const bool ok = IsPlanar(buffer->type) ? AllocPlanes(buffer) : AllocChunky(buffer);
  if (!ok) QVIO_FreeBufferMem(buffer);
  return ok;
}

// Frees the chunky block and the handles; the other pointers are views into them and are just
// cleared. Clearing everything lets this run twice on one buffer, as happens when NewBuffer fails.
void QVIO_FreeBufferMem(QVIO_ImageBuffer *buffer) {
  if (!buffer) return;
  std::free(buffer->chunky);
  buffer->chunky = nullptr;
  for (int i = 0; i < 4; ++i) {
    Qv_FreeImageData(buffer->plane_handles[i]);
    Qv_FreeImageData(buffer->plane4_handles[i]);
    Qv_FreeImageData(buffer->fplane_handles[i]);
    buffer->plane_handles[i] = nullptr;
    buffer->plane4_handles[i] = nullptr;
    buffer->fplane_handles[i] = nullptr;
  }
  std::memset(buffer->planes, 0, sizeof buffer->planes);
  buffer->rgb8 = buffer->rgba8 = buffer->red = buffer->green = buffer->blue = nullptr;
  buffer->grey = buffer->clut = nullptr;
  buffer->red4 = buffer->green4 = buffer->blue4 = buffer->alpha4 = nullptr;
  buffer->fred = buffer->fgreen = buffer->fblue = buffer->fsingle = nullptr;
}

// Frees the whole tree: the header with its blocks, the pixels, both attached buffers, the mask
// and the layers, each by the same function. It does not unlink the buffer from a parent's list,
// so a layer still in such a list must be removed from it before it is freed alone.
void QVIO_FreeBuffer(QVIO_ImageBuffer *buffer) {
  if (!buffer) return;
  if (QVIO_Header *header = buffer->header) {
    QVIO_FreeIPTC(header->iptc);
    std::free(header->extra_block);
    std::free(header->table16);
    std::free(header);
    buffer->header = nullptr;
  }
  QVIO_FreeBufferMem(buffer);
  // The mode object a native layer brought, unless the caller took it.
  Qv_DisposeObject(buffer->descriptor.words[QVIO_LD_ModeObject]);
  QVIO_FreeBuffer(buffer->attached);
  QVIO_FreeBuffer(buffer->attached2);
  QVIO_FreeBuffer(buffer->mask);
  // A null head means the list was never set up. RemHead takes each layer out before it is freed,
  // and the cast needs the node to be the first member of the buffer.
  if (buffer->layers.lh_Head) {
    while (Node *n = RemHead(&buffer->layers)) QVIO_FreeBuffer(reinterpret_cast<QVIO_ImageBuffer *>(n));
  }
  std::free(buffer);
}

// Differs from qvio::NewBuffer in that it reports a failure to the user, whatever its cause, as a
// lack of memory. QVIO_AddLayer uses the quiet form.
QVIO_ImageBuffer *QVIO_AllocBuffer(ULONG width, ULONG height, ULONG depth, ULONG bytes_per_row,
                                   ULONG type, ULONG) {
  QVIO_ImageBuffer *buffer = qvio::NewBuffer(width, height, depth, bytes_per_row, type);
  if (!buffer) QVIO_ErrorNumberRequest(QVIO_NOMEMORY);
  return buffer;
}

QVIO_ImageBuffer *QVIO_AddLayer(QVIO_ImageBuffer *parent, ULONG width, ULONG height, ULONG depth,
                                ULONG type, ULONG kind, ULONG) {
  if (!parent || (kind != 1 && kind != 2)) return nullptr;
  QVIO_ImageBuffer *layer = qvio::NewBuffer(width, height, depth, 0, type);
  if (!layer) return nullptr;
  if (kind == 2) {
    // The mask is one plane of the same size, in floats if the layer is in floats. Its depth of 0
    // passes the size check, which looks at the depth of bitplanes alone.
    const ULONG maskType = type == QVIO_BUF_RGBFLOAT ? QVIO_BUF_FLOAT : QVIO_BUF_GREY8;
    layer->mask = qvio::NewBuffer(width, height, 0, 0, maskType);
    if (!layer->mask) {
      QVIO_FreeBuffer(layer);
      return nullptr;
    }
  }
  layer->layer_kind = kind;
  // The layer is linked last, so a failure above leaves the parent unchanged. From here on the
  // parent's list owns it and QVIO_FreeBuffer on the parent frees it.
  AddTail(&parent->layers, &layer->node);
  return layer;
}

ULONG QVIO_ComputeBestColourmapA(QVIO_ImageBuffer *buffer, ULONG colours, ULONG, const ULONG *) {
  if (!buffer) return 0;
  if (colours > 256) colours = 256;
  // Entry 128 becomes 0x00808080, and entries from colours upwards keep their values.
  for (ULONG i = 0; i < colours; ++i) buffer->palette[i] = i | (i << 8) | (i << 16);
  return 1;
}

ULONG ChunkyTo8Planes(const UBYTE *, ULONG, UBYTE *, ULONG) { return 0; }

// All fields start as zero. The record comes from calloc, so it belongs to QVIO_FreeIPTC, which
// QVIO_FreeBuffer also calls for the record in a header.
IPTCInfo *QVIO_AllocIPTC() { return static_cast<IPTCInfo *>(std::calloc(1, sizeof(IPTCInfo))); }

void QVIO_FreeIPTC(IPTCInfo *info) { std::free(info); }

}  // extern "C"

namespace qvio {

// The zero fill makes all handles and links null, so QVIO_FreeBuffer can take a record that was
// only partly built. The layer list has to be set up besides, as an empty list is not all zero.
QVIO_ImageBuffer *NewRecord() {
  auto *buffer = static_cast<QVIO_ImageBuffer *>(std::calloc(1, sizeof(QVIO_ImageBuffer)));
  if (buffer) NewList(&buffer->layers);
  return buffer;
}

QVIO_ImageBuffer *NewBuffer(ULONG width, ULONG height, ULONG depth, ULONG bytes_per_row, ULONG type) {
  QVIO_ImageBuffer *buffer = NewRecord();
  if (!buffer) return nullptr;
  // The measures must be in place before QVIO_AllocBufferMem, which reads them from the buffer.
  buffer->width = width;
  buffer->height = height;
  buffer->depth = depth;
  buffer->bytes_per_row = bytes_per_row;
  buffer->type = type;
  // Pixel memory is already released by then; QVIO_FreeBuffer goes over the cleared pointers again
  // and frees the record itself.
  if (!QVIO_AllocBufferMem(buffer)) {
    QVIO_FreeBuffer(buffer);
    return nullptr;
  }
  return buffer;
}

}  // namespace qvio
