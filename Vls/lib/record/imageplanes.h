// Pixel planes: one block holding an array of row pointers followed by the
// rows, each row 64-byte aligned with a stride that is a multiple of 64
// bytes. Planes are what every image record, I/O buffer and work area of the
// image side is made of; this file needs nothing but the word types, so the
// I/O library and tools may use it on its own.
#pragma once

#include <cstdint>

#include "host/exec/types.h"

// Size limits checked before any plane is allocated. A Linux desktop has
// memory enough for large scans and panoramas; beyond these figures a size
// is taken for damaged input rather than a picture.
constexpr ULONG QV_IMAGE_MAX_SIDE = 262144;                // pixels per side
constexpr uint64_t QV_IMAGE_MAX_PLANE_BYTES = 1ull << 34;  // 16 GiB per plane

// Bytes of one row of a plane: width (depth 8), 3 x width (24), 4 x width
// (32 and 96), rounded up to a multiple of 64; 0 for another depth or when
// the row would exceed the size limits.
ULONG Qv_ImageDataStride(ULONG width, ULONG depth);
// One zeroed block: `rows` row pointers (and a null one after them), then the
// rows, row 0 on the first 64-byte boundary after the pointers. 0 for a bad
// depth, a size beyond the limits or no memory. Free with Qv_FreeImageData.
APTR Qv_AllocImageData(ULONG width, ULONG rows, ULONG depth);
inline UBYTE **Qv_AllocPlane8(ULONG width, ULONG rows) {
  return static_cast<UBYTE **>(Qv_AllocImageData(width, rows, 8));
}
inline float **Qv_AllocPlane32f(ULONG width, ULONG rows) {
  return static_cast<float **>(Qv_AllocImageData(width, rows, 32));
}
// Frees a plane made by Qv_AllocImageData; null is ignored. A shared plane
// is freed by the call of its last holder.
void Qv_FreeImageData(APTR plane);
// One more holder of a plane made by Qv_AllocImageData, which then takes one
// more Qv_FreeImageData to go; returns the plane.
APTR Qv_ShareImageData(APTR plane);
// Number of rows of a plane made by Qv_AllocImageData (debugging and tests).
ULONG Qv_ImageDataRows(const void *plane);
// Whether width x height at the depth may be allocated: both sides 1 ..
// QV_IMAGE_MAX_SIDE and every plane within QV_IMAGE_MAX_PLANE_BYTES, all
// worked out in 64 bits. Loaders call it on sizes read from files.
BOOL Qv_CheckImageSize(ULONG width, ULONG height, ULONG depth);

