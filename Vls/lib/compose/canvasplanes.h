// The plane walk shared by the canvas operations (canvas.h): during a size
// change, every channel of a record as a pair (committed pixels at the old
// size in the undo slots, new image data), of the record's channel type.
#pragma once

#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imageplanestyped.h"

namespace qv_canvas {

// Calls fn(source rows, destination rows) for each channel of the record:
// red, green and blue of a colour depth, the single plane otherwise. A
// missing plane on either side is skipped. T is UBYTE or float.
template <class T, class Fn>
void ForEachChannel(const Qv_Image *image, Fn &&fn) {
  const Qv_PlaneSet<T> src = Qv_UndoPlanes<T>(*image);
  const Qv_PlaneSet<T> dst = Qv_DataPlanes<T>(*image);
  if (image->depth == Qv_ChannelDepths<T>::kColour) {
    T **const s[3] = {src.r, src.g, src.b};
    T **const d[3] = {dst.r, dst.g, dst.b};
    for (int c = 0; c < 3; ++c)
      if (s[c] && d[c]) fn(s[c], d[c]);
  } else if (src.single && dst.single) {
    fn(src.single, dst.single);
  }
}

// The same, the channel type picked from the record's depth.
template <class Fn>
void ForEachChannelOfDepth(const Qv_Image *image, Fn &&fn) {
  if (Qv_IsDepthOf<UBYTE>(image->depth))
    ForEachChannel<UBYTE>(image, fn);
  else if (Qv_IsDepthOf<float>(image->depth))
    ForEachChannel<float>(image, fn);
}

// Ends a size change; when the commit fails the change is abandoned, so
// the record keeps its old size and pixels. true when committed.
bool CommitOrRollBack(Qv_Image *image, ULONG width, ULONG height);

// The out-of-memory message of a failed size change (through the image
// hooks: nothing where no shell is linked).
void TellOutOfMemory();

}  // namespace qv_canvas
