// Shared helpers of the image record's source files, and the calls into the
// parts of the image side that are linked in from elsewhere (compositing,
// redraw, the I/O library). Those are weak references: a program or test
// built without the part skips the call, so the record code stands on its
// own.
#pragma once

#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "qvio/qvio_buffer.h"

// Call-site labels handed to the debug semaphores for their deadlock report.
#define QV_IMAGE_SITE "Vls/lib/util", __LINE__

// Neighbours (weak: may be absent).
void Qv_FullProcessImage(Qv_Image *image) __attribute__((weak));
void Qv_FullRedrawImage(Qv_Image *image) __attribute__((weak));
void Qv_ProcessImageForPreview(Qv_Image *image) __attribute__((weak));
void Qv_RedoLayerChanges(Qv_Image *layer) __attribute__((weak));
extern "C" void QVIO_FreeIPTC(IPTCInfo *info) __attribute__((weak));

// Whether an object instance is an Image record (Vls/Image.cpp).
bool Qv__IsImageObject(const Qv_Object *object);

namespace qv_image {

inline bool IsColourDepth(ULONG depth) { return depth == 24 || depth == 96; }
inline bool IsFloatDepth(ULONG depth) { return depth == 32 || depth == 96; }
inline bool IsPlaneDepth(ULONG depth) {
  return depth == 8 || depth == 24 || depth == 32 || depth == 96;
}
// Depth handed to Qv_AllocImageData for one channel plane of a record.
inline ULONG ChannelDepth(ULONG depth) { return IsFloatDepth(depth) ? 32 : 8; }

// One plane set of a record, whatever its element type: red, green, blue,
// single.
struct Planes {
  APTR ch[4] = {};
  bool Empty() const { return !ch[0] && !ch[1] && !ch[2] && !ch[3]; }
};

Planes DataPlanes(const Qv_Image *image);
Planes UndoPlanes(const Qv_Image *image);
void SetDataPlanes(Qv_Image *image, const Planes &planes);
void SetUndoPlanes(Qv_Image *image, const Planes &planes);
void FreePlanes(Planes &planes);

// The data plane the depth is judged by: red for colour depths, single for
// single-channel ones.
inline APTR KeyPlane(const Planes &p, ULONG depth) { return IsColourDepth(depth) ? p.ch[0] : p.ch[3]; }

// Image data planes for width x height of the depth: red (or single)
// height + 4 rows, green and blue height + 2; single_rows overrides the rows
// of a single plane when not 0. false (nothing kept) on failure.
bool AllocData(ULONG width, ULONG height, ULONG depth, ULONG single_rows, Planes *out);
// Undo planes: colour height rows each; single single_rows.
bool AllocUndo(ULONG width, ULONG height, ULONG depth, ULONG single_rows, Planes *out);

// Scratch lines for an explicit height (the size change points them at new
// planes before the size fields change).
void InitTempLines(Qv_Image *image, ULONG height);

// Span tables of height rows, every row empty (first = width - 1, last = 0).
bool AllocSpans(ULONG width, ULONG height, LONG **first, LONG **last);

// The second copy line: 3 x width + 16 bytes.
UBYTE *AllocRgbLine(ULONG width);

}  // namespace qv_image
