// The shared pieces of the tone and colour modes (tonekit.h).
#include "modes/tonekit.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/NumericEdit.h"
#include "Qv/ValueProtocol.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imageids.h"
#include "host/exec/workers.h"
#include "modes/modekit.h"

namespace qv::modes {

namespace {

// Rows per piece of a measuring job.
constexpr LONG kRowsPerPiece = 64;

// The row pointer tables of red, green and blue, indexed as c[channel][y][x].
struct Planes {
  const UBYTE *const *c[3];
};

// A grey image gives its single plane three times, so the measuring loops need no case of their
// own for it: the sum of a pixel is three times its grey and the saturation is 0.
Planes PlanesOf(const ToneSource &s) {
  const Qv_Image *image = s.image;
  if (image->depth == 24) return {{image->undo_r, image->undo_g, image->undo_b}};
  return {{image->undo_single, image->undo_single, image->undo_single}};
}

// Runs piece(first row, last row, partial) over the rows y = 0, step, ...
// on the worker pool, one partial result per piece, and adds them up with
// add(total, partial).
template <class Result, class Piece, class Add>
Result OverRows(const ToneSource &s, LONG step, Piece piece, Add add) {
  // Rounded up so that a last partial stride still counts. Height 200 with step 3 gives 67 sampled
  // rows in two pieces, rows 0..189 and 192..198.
  const LONG rows = (LONG(s.height) + step - 1) / step;  // sampled rows
  const LONG pieces = (rows + kRowsPerPiece - 1) / kRowsPerPiece;
  std::vector<Result> parts(size_t(std::max<LONG>(pieces, 0)));
  // Each piece writes only its own slot of parts, so no lock is needed. The slots are added up
  // after the run has returned.
  auto job = [&](ULONG index, ULONG) {
    const LONG first = LONG(index) * kRowsPerPiece, last = std::min(rows, first + kRowsPerPiece);
    // Both bounds are image rows and inclusive. The first is a multiple of step, so the sampling
    // grid does not depend on how the rows are cut into pieces.
    piece(first * step, (last - 1) * step, parts[index]);
  };
  Qv_RunBandsWith(ULONG(pieces), job);
  Result total{};
  for (const Result &p : parts) add(total, p);
  return total;
}

}  // namespace

// Measures the owner's record where the bound one has an owner. With no image, or a depth other
// than 8 or 24, the source stays at its defaults, and the measuring functions test Valid() before
// they touch a plane.
ToneSource ToneSourceOf(const Qv_Image *bound) {
  const Qv_Image *image = bound ? (bound->owner ? bound->owner : bound) : nullptr;
  ToneSource s;
  if (!image || (image->depth != 24 && image->depth != 8)) return s;
  s.image = image;
  s.planes = image->depth == 24 ? static_cast<const void *>(image->undo_r) : image->undo_single;
  s.width = image->width, s.height = image->height, s.depth = image->depth;
  return s;
}

// The image of the pass is used only when the mode has no bound image.
const Qv_Image *MeasuredRecord(Qv_Object *mode, const Qv_ModePass &pass) {
  const Qv_Image *bound = BoundImage(mode);
  return bound ? bound : pass.image;
}

// Samples every step-th pixel of every step-th row. An unusable source or a step below 1 gives
// empty statistics.
ToneStats MeasureSamples(const ToneSource &s, LONG step, bool saturation) {
  if (!s.Valid() || step < 1) return {};
  const Planes p = PlanesOf(s);
  const LONG w = LONG(s.width);
  return OverRows<ToneStats>(
      s, step,
      [&](LONG y1, LONG y2, ToneStats &out) {
        for (LONG y = y1; y <= y2; y += step) {
          const UBYTE *r = p.c[0][y], *g = p.c[1][y], *b = p.c[2][y];
          for (LONG x = 0; x < w; x += step) {
            const LONG R = r[x], G = g[x], B = b[x];
            // The level is the whole-number mean, so 255, 0 and 1 count at 85.
            ++out.histogram[size_t((R + G + B) / 3)];
            ++out.samples;
            if (saturation) {
              const LONG v = std::max({R, G, B}), m = std::min({R, G, B});
              // Black is skipped because its maximum of 0 would be the divisor. A pixel of 200,
              // 100, 50 adds 150 * 255 / 200 = 191.
              if (v) out.saturation += uint64_t((v - m) * 255 / v);
            }
          }
        }
      },
      [](ToneStats &t, const ToneStats &part) {
        for (size_t i = 0; i < 256; ++i) t.histogram[i] += part.histogram[i];
        t.samples += part.samples;
        // The saturation stays a sum, so partial results can simply be added; a mean needs
        // dividing by samples, which may be 0.
        t.saturation += part.saturation;
      });
}

// Reads every pixel, since a single one can be the extreme. Only min_sum and max_sum are filled,
// on the scale of R + G + B (0..765), not of a mean level.
ToneStats MeasureExtremes(const ToneSource &s) {
  ToneStats none;
  if (!s.Valid()) return none;
  const Planes p = PlanesOf(s);
  const LONG w = LONG(s.width);
  return OverRows<ToneStats>(
      s, 1,
      [&](LONG y1, LONG y2, ToneStats &out) {
        // The extremes are kept in locals of 16 bits (a sum is at most
        // 765): the loop then runs on the vector unit, where the result's
        // fields, which the byte rows might alias, would keep it scalar.
        int16_t lo = int16_t(std::min<LONG>(out.min_sum, 765)), hi = int16_t(std::max<LONG>(out.max_sum, 0));
        for (LONG y = y1; y <= y2; ++y) {
          const UBYTE *r = p.c[0][y], *g = p.c[1][y], *b = p.c[2][y];
          for (LONG x = 0; x < w; ++x) {
            const int16_t sum = int16_t(r[x] + g[x] + b[x]);
            lo = std::min(lo, sum);
            hi = std::max(hi, sum);
          }
        }
        out.min_sum = std::min<LONG>(out.min_sum, lo);
        out.max_sum = std::max<LONG>(out.max_sum, hi);
      },
      [](ToneStats &t, const ToneStats &part) {
        // The total begins as a fresh ToneStats, so its default extremes take part in this
        // comparison along with those of the pieces.
        t.min_sum = std::min(t.min_sum, part.min_sum);
        t.max_sum = std::max(t.max_sum, part.max_sum);
      });
}

// Sums the channels of the sampled pixels brighter than level. The count may be 0, which a caller
// must check before dividing by it.
WhiteSums MeasureWhite(const ToneSource &s, LONG step, LONG level) {
  if (!s.Valid() || step < 1) return {};
  const Planes p = PlanesOf(s);
  const LONG w = LONG(s.width);
  return OverRows<WhiteSums>(
      s, step,
      [&](LONG y1, LONG y2, WhiteSums &out) {
        for (LONG y = y1; y <= y2; y += step) {
          const UBYTE *r = p.c[0][y], *g = p.c[1][y], *b = p.c[2][y];
          for (LONG x = 0; x < w; x += step) {
            // The sum is compared with 3 * level to avoid rounding: at level 200 a sum of 601
            // counts and 600 does not, though both have a whole-number mean of 200.
            if (LONG(r[x]) + g[x] + b[x] <= 3 * level) continue;
            out.r += r[x], out.g += g[x], out.b += b[x], ++out.count;
          }
        }
      },
      [](WhiteSums &t, const WhiteSums &part) {
        t.r += part.r, t.g += part.g, t.b += part.b, t.count += part.count;
      });
}

// Adds up from black until count samples are reached. With 10 samples at level 0 and 20 at level
// 1, a count of 25 gives 1. A count of 0 gives 0, and one that is never reached gives 255.
LONG LowLevel(const ToneStats &stats, uint64_t count) {
  uint64_t sum = 0;
  for (LONG b = 0; b < 255; ++b)
    if ((sum += stats.histogram[size_t(b)]) >= count) return b;
  return 255;
}

// The same walk from white downwards. Here a count that is never reached gives -1, which is no
// valid index, and a count of 0 gives 255.
LONG HighLevel(const ToneStats &stats, uint64_t count) {
  uint64_t sum = 0;
  for (LONG b = 255; b >= 0; --b)
    if ((sum += stats.histogram[size_t(b)]) >= count) return b;
  return -1;
}

namespace {
const char *MeasuringText() { return Qv_GetCatalogString(kTextApplyingMode); }
}  // namespace

// Without an image there is nobody to notify, so null is ignored.
void ProgressStart(const Qv_Image *image) {
  if (image) Qv_DoNotify(Qv_GetImageHandle(const_cast<Qv_Image *>(image)), Qv_ProgressStart, MeasuringText());
}

void ProgressEnd(const Qv_Image *image) {
  if (image) Qv_DoNotify(Qv_GetImageHandle(const_cast<Qv_Image *>(image)), Qv_ProgressEnd, MeasuringText());
}

// Returns false, with nothing written, for any depth but 8-bit grey and colour and for a band that
// lacks the planes it needs.
bool TableBand(const Qv_ModeBandMsg &msg, const ChannelTables &tables) {
  const Depth depth = DepthOf(msg.band ? msg.band->image : nullptr);
  if (depth != Depth::Colour8 && depth != Depth::Grey8) return false;
  const Qv_BandView<UBYTE> v = Qv_ViewOfBand<UBYTE>(msg);
  const LONG n = v.Count();
  if (depth == Depth::Grey8) {
    if (!v.HasSingle()) return false;
    for (LONG y = v.y1; y <= v.y2; ++y) {
      // The input row is moved on to the band's left edge while the output row is not, so out[i]
      // belongs to picture column x1 + i.
      const UBYTE *in = v.InSingle(y) + v.x1;
      UBYTE *out = v.OutSingle(y);
      // Grey goes through the first table alone; the other two have no effect on it.
      for (LONG i = 0; i < n; ++i) out[i] = tables[0][in[i]];
    }
    return true;
  }
  if (!v.HasColour()) return false;
  for (LONG y = v.y1; y <= v.y2; ++y)
    for (int c = 0; c < 3; ++c) {
      const UBYTE *in = v.InRow(c, y) + v.x1;
      UBYTE *out = v.OutRow(c, y);
      const auto &t = tables[size_t(c)];
      for (LONG i = 0; i < n; ++i) out[i] = t[in[i]];
    }
  return true;
}

ChannelTables StretchTables(LONG lo, LONG hi) {
  ChannelTables t;
  // At least 1, so equal bounds do not divide by zero but turn the curve into a threshold: with lo
  // = hi = 100, level 100 gives 0 and 101 gives 255.
  const LONG d = std::max<LONG>(hi - lo, 1);
  for (LONG i = 0; i < 256; ++i) {
    // With lo = 50 and hi = 200, level 125 becomes 75 * 255 / 150 = 127. Levels outside the bounds
    // overshoot and are held to 0 or 255.
    const UBYTE v = UBYTE(std::clamp<LONG>((i - lo) * 255 / d, 0, 255));
    // All channels share one curve, so a neutral grey stays neutral.
    t[0][size_t(i)] = t[1][size_t(i)] = t[2][size_t(i)] = v;
  }
  return t;
}

}  // namespace qv::modes
