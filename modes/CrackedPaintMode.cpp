// CrackedPaintMode (class id 0x808, superclass RootMode): a fixed 3 x 3
// convolution, held to 0..255:
//
//   -10   3  -3
//    -3  33  -3
//    -3  -3 -10
//
// The weights sum to 1, so flat areas keep their value; a bright dot gains
// dark top-left and bottom-right neighbours. 8-bit pictures, grey and
// colour; other depths pass through. Rows and columns beyond the picture
// repeat its edges. No settings.
#include <algorithm>

#include "Vls/lib/compose/vectorclones.h"
#include "modes/classes.h"
#include "modes/filterkit.h"
#include "modes/filterlines.h"
#include "modes/pointfilter.h"
#include "modes/pointmode.h"

namespace {
using namespace qv::modes;

QV_VECTOR_CLONES void CrackedRow(const UBYTE *a, const UBYTE *b, const UBYTE *c, LONG n, UBYTE *out) {
  for (LONG j = 0; j < n; ++j) {
    const LONG sum = -10 * a[j] + 3 * a[j + 1] - 3 * a[j + 2] - 3 * b[j] + 33 * b[j + 1] -
                     3 * b[j + 2] - 3 * c[j] - 3 * c[j + 1] - 10 * c[j + 2];
    out[j] = UBYTE(std::clamp<LONG>(sum, 0, 255));
  }
}

struct Filter {
  struct Settings {
    LONG unused;
  };
  static bool Begin(Qv_Object *, const Qv_ModePass &, Settings *) { return true; }
  static Reach ReachOf(const Settings &, const Qv_Image *) { return {1, 1}; }
  static BandResult Band(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Settings &) {
    return ForEachBytePlane(msg, rows, kGrey8 | kColour8,
                            [&](const auto &v, const PlaneRows<UBYTE> &in, UBYTE **out, int) {
                              const LONG n = v.Count(), w = n + 2;
                              UBYTE *line = ScratchLine<UBYTE>(size_t(3 * w));
                              UBYTE *r[3] = {line, line + w, line + 2 * w};
                              ReadClampedRow(in, v.y1 - 1, v.x1 - 1, v.x2 + 1, r[0]);
                              ReadClampedRow(in, v.y1, v.x1 - 1, v.x2 + 1, r[1]);
                              for (LONG y = v.y1; y <= v.y2; ++y) {
                                ReadClampedRow(in, y + 1, v.x1 - 1, v.x2 + 1, r[2]);
                                CrackedRow(r[0], r[1], r[2], n, out[y - v.y1]);
                                std::rotate(r, r + 1, r + 3);
                              }
                              return true;
                            });
  }
};

constexpr BandFunctions kBands = FilterFunctions<Filter>();

}  // namespace

namespace {
constexpr qv::ClassInfo kInfo{.Name = "CrackedPaintMode",
                              .Super = "RootMode",
                              .ClassID = 0x808,
                              .InstanceSize = sizeof(Qv_Object),
                              .Do = qv::modes::DispatchBandOnly<kBands>};
using CrackedPaintModeClass = qv::ClassOf<kInfo>;
}  // namespace

ULONG Qv_InitCrackedPaintModeClass(Qv_GlobalData *gd) { return CrackedPaintModeClass::Init(gd); }
void Qv_CleanupCrackedPaintModeClass() { CrackedPaintModeClass::Cleanup(); }
