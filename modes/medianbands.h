// The median filters' band algorithms: a 3 x 3 median that replaces a
// pixel only when it stands out from its neighbourhood (remove noise), and
// the square window medians of despeckle, exact or separable, with a
// threshold that picks which pixels take the median. Pure functions over
// the rows of a pass (filterkit.h): rows and columns beyond the picture
// repeat its edges.
#pragma once

#include "host/exec/types.h"
#include "modes/filterkit.h"

namespace qv::modes {

// The rectangle of a band, inclusive, image coordinates.
struct BandRect {
  LONG x1, y1, x2, y2;
};

// Remove noise: the median m of each pixel's 3 x 3 window replaces the
// pixel c when |m - c| > threshold (the same scale as the values).
// out[y - y1][x - x1].
template <class T>
void RemoveNoisePlane(const PlaneRows<T> &in, const BandRect &band, T *const *out, double threshold);

struct DespeckleSettings {
  LONG radius;          // 1..10: the window is 2r + 1 square
  LONG threshold;       // 0..255
  bool exact;           // the exact median, else the median of column medians
  bool replace_above;   // replace pixels |m - c| >= threshold, else those below it
};

// Despeckle an 8-bit plane.
void DespecklePlane(const PlaneRows<UBYTE> &in, const BandRect &band, UBYTE *const *out,
                    const DespeckleSettings &s);

// The bands of the two filters over the pass's rows (tall bands shared out
// to the worker pool): remove noise at every depth with its threshold on
// the byte scale (0..255), despeckle at the 8-bit depths.
BandResult RemoveNoiseBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, LONG threshold);
BandResult DespeckleBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows,
                         const DespeckleSettings &s);

}  // namespace qv::modes
