// Shared helpers of the image record's source files. Calls into the parts
// of the program above the image library go through the hook table of
// imagehooks.h.
#pragma once

#include "Vls/lib/compose/compose.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imagehooks.h"

// Call-site labels handed to the debug semaphores for their deadlock report.
#define QV_IMAGE_SITE "Vls/lib/util", __LINE__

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
