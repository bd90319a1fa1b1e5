// What the tone and colour modes share: the integer HSV conversion of
// 8-bit colours, the statistics of an image's committed planes (measured on
// the worker pool, once per change of the picture), and a float number row
// for their panels.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "Qv/main.h"
#include "Vls/lib/compose/modeband.h"
#include "host/exec/types.h"

struct Qv_Image;

namespace qv::modes {

// ---- statistics of a picture --------------------------------------------------------

// What the automatic modes measure of 8-bit pixels sampled every `step`
// columns of every `step`th row: a histogram of floor((R + G + B) / 3), the
// count, the sum of the saturations, the extremes of R + G + B (of every
// pixel), and the sums of R, G and B of the samples brighter than a level.
struct ToneStats {
  std::array<ULONG, 256> histogram{};
  uint64_t samples = 0;
  uint64_t saturation = 0;
  LONG min_sum = 765, max_sum = 0;
};

// The picture the statistics are taken of and the key that tells whether it
// changed: the committed 8-bit planes of the image a layer belongs to.
struct ToneSource {
  const Qv_Image *image = nullptr;
  const void *planes = nullptr;
  ULONG width = 0, height = 0, depth = 0;
  bool operator==(const ToneSource &) const = default;
  bool Valid() const { return image && planes && width > 0 && height > 0; }
};
// The owner of a bound layer (the record itself when it is an image), as
// a source of 8-bit statistics; invalid for other depths.
ToneSource ToneSourceOf(const Qv_Image *bound);

// The record whose owner a pass measures: the bound layer, or the pass's
// image when the mode is bound to none.
const Qv_Image *MeasuredRecord(Qv_Object *mode, const Qv_ModePass &pass);

// Samples and histogram (and saturations when asked), on the worker pool.
ToneStats MeasureSamples(const ToneSource &source, LONG step, bool saturation);
// The extremes of R + G + B over every pixel (a grey plane counts 3 v).
ToneStats MeasureExtremes(const ToneSource &source);
// Sums of R, G and B, and their count, over the samples whose R + G + B
// exceeds 3 x level.
struct WhiteSums {
  uint64_t r = 0, g = 0, b = 0, count = 0;
};
WhiteSums MeasureWhite(const ToneSource &source, LONG step, LONG level);

// The first bin from 0 up whose running count reaches `count` (255 when
// none of bins 0..254 does), and the first from 255 down (-1 when none).
LONG LowLevel(const ToneStats &stats, uint64_t count);
LONG HighLevel(const ToneStats &stats, uint64_t count);

// A modal notice on the image while it is measured.
void ProgressStart(const Qv_Image *image);
void ProgressEnd(const Qv_Image *image);

// Measures the picture under a bound layer when it is not the one `kept`
// was measured of (a new binding clears `kept`): measure(source) runs once,
// with the image's progress notice, and `kept` becomes the source. Pictures
// that cannot be measured leave the earlier values.
template <class Measure>
void MeasureIfChanged(ToneSource &kept, const Qv_Image *bound, Measure measure) {
  const ToneSource now = ToneSourceOf(bound);
  if (!now.Valid() || now == kept) return;
  ProgressStart(now.image);
  measure(now);
  ProgressEnd(now.image);
  kept = now;
}

// ---- bands ------------------------------------------------------------------------

// One table per channel (256 bytes each) over an 8-bit band: colour
// channels through their own tables, a grey plane through the first. False
// for other depths.
using ChannelTables = std::array<std::array<UBYTE, 256>, 3>;
bool TableBand(const Qv_ModeBandMsg &msg, const ChannelTables &tables);
// The linear stretch of lo..hi to 0..255, clamped: trunc((i - lo) x 255 / d)
// with d = hi - lo > 0, the same for the three channels.
ChannelTables StretchTables(LONG lo, LONG hi);

// ---- panels -------------------------------------------------------------------------

}  // namespace qv::modes
