// BlurMapMode: each pixel blurred by its own radius from the layer's map
// (BloomBlurMode.h).
#include <vector>

#include "Qv/Catalog.h"
#include "Qv/CreateObjects.h"
#include "Vls/lib/compose/vectorclones.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imageplanestyped.h"
#include "modes/BloomBlurMode.h"
#include "modes/classes.h"
#include "modes/filterlines.h"
#include "modes/modekit.h"

namespace {

using namespace qv::modes;

constexpr LONG kLongestRadius = 32;

// The map of a band: the layer's colour secondary image at the layer's
// offset plus its own, or the composite below the layer itself.
struct BlurMap {
  UBYTE **planes[3] = {};
  LONG x = 0, y = 0, w = 0, h = 0;  // where it lies in the image
  const PlaneRows<UBYTE> *below = nullptr;
  bool Covers(LONG ix, LONG iy) const {
    return below || (ix - x >= 0 && ix - x < w && iy - y >= 0 && iy - y < h);
  }
  LONG At(int c, LONG ix, LONG iy) const {
    return below ? below[c].At(ix, iy) : planes[c][iy - y][ix - x];
  }
};

bool MapOf(const Qv_Image *layer, BlurMap *map) {
  const Qv_Image *m = layer ? layer->secondary_image : nullptr;
  if (!m) return true;  // the composite below
  if (m->depth != 24) return false;
  const Qv_PlaneSet<UBYTE> p = Qv_DataPlanes<UBYTE>(*m);
  if (!p.r || !p.g || !p.b) return false;
  map->planes[0] = p.r, map->planes[1] = p.g, map->planes[2] = p.b;
  map->x = layer->pos.x + layer->secondary_pos.x, map->y = layer->pos.y + layer->secondary_pos.y;
  map->w = LONG(m->width), map->h = LONG(m->height);
  return true;
}

// Sums over any rectangle of the rows around a band: sat[(r) * cols + c]
// is the sum of the rows top.. top + r - 1 and columns left .. left + c - 1,
// modulo 2^32: a rectangle's sum (at most 65 x 65 x 255) comes out exact
// from the four corners however far the wrapped sums have run.
struct AreaSums {
  LONG top, left, cols;
  std::vector<uint32_t> &sat;
  AreaSums(const PlaneRows<UBYTE> &in, LONG y1, LONG y2, LONG x1, LONG x2)
      : top(y1), left(x1), cols(x2 - x1 + 2), sat(Table()) {
    sat.assign(size_t(y2 - y1 + 2) * size_t(cols), 0);
    for (LONG y = y1; y <= y2; ++y) {
      uint32_t run = 0;
      const UBYTE *row = in.Row(y);
      uint32_t *above = &sat[size_t(y - y1) * size_t(cols)], *here = above + cols;
      for (LONG x = x1; x <= x2; ++x) {
        run += row[in.ClampColumn(x)];
        here[x - x1 + 1] = above[x - x1 + 1] + run;
      }
    }
  }
  uint32_t Sum(LONG ya, LONG yb, LONG xa, LONG xb) const {
    const size_t r0 = size_t(ya - top), r1 = size_t(yb - top + 1);
    const size_t c0 = size_t(xa - left), c1 = size_t(xb - left + 1);
    return sat[r1 * size_t(cols) + c1] - sat[r0 * size_t(cols) + c1] - sat[r1 * size_t(cols) + c0] +
           sat[r0 * size_t(cols) + c0];
  }
  // This thread's table, kept from band to band.
  static std::vector<uint32_t> &Table() {
    thread_local std::vector<uint32_t> table;
    return table;
  }
};

// Row y's means where the picture is its own map: out[j] is the mean of the
// window of radius 32 - v / 8 round column x1 + j (v its pixel, centre[j]),
// cut to the picture. floor(s / a) is taken in floats: s (below 2^21) and
// a (at most 65 x 65) are exact there, and a quotient within 1/a below a
// whole number stays below it when rounded to 24 bits. Branch-free, so a
// vector unit gathers the four corners.
QV_VECTOR_CLONES void SelfMappedRow(const uint32_t *__restrict sat, LONG cols, LONG top, LONG left,
                                    const UBYTE *__restrict centre, LONG x1, LONG n, LONG y, LONG w,
                                    LONG h, UBYTE *__restrict out) {
  for (LONG j = 0; j < n; ++j) {
    const LONG x = x1 + j, r = kLongestRadius - (centre[j] >> 3);
    const LONG ya = std::max<LONG>(y - r, 0), yb = std::min(y + r, h - 1);
    const LONG xa = std::max<LONG>(x - r, 0), xb = std::min(x + r, w - 1);
    const LONG r0 = (ya - top) * cols, r1 = (yb - top + 1) * cols;
    const LONG c0 = xa - left, c1 = xb - left + 1;
    const uint32_t sum = sat[r1 + c1] - sat[r0 + c1] - sat[r1 + c0] + sat[r0 + c0];
    out[j] = UBYTE(LONG(float(sum) / float((yb - ya + 1) * (xb - xa + 1))));
  }
}

BandResult MapBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows) {
  if (DepthOf(msg.band->image) != Depth::Colour8) return BandResult::Unhandled;
  BlurMap map;
  if (!MapOf(msg.band->layer, &map)) return BandResult::Unhandled;
  const PlaneRows<UBYTE> below[3] = {PlaneOf<UBYTE>(rows, 0), PlaneOf<UBYTE>(rows, 1),
                                     PlaneOf<UBYTE>(rows, 2)};
  for (const PlaneRows<UBYTE> &p : below)
    if (!p.Valid()) return BandResult::Failed;
  if (!msg.band->layer || !msg.band->layer->secondary_image) map.below = below;
  const LONG w = LONG(msg.band->image->width), h = LONG(msg.band->image->height);
  // Each part sums the rows of its own band and the 32 either side: parts
  // of at least 64 rows keep that from costing more than the band itself.
  return SplitRows(
      msg,
      [&](const Qv_ModeBandMsg &part) {
        const Qv_BandView<UBYTE> v = Qv_ViewOfBand<UBYTE>(part);
        if (!v.HasColour()) return BandResult::Unhandled;
        const LONG ya = std::max<LONG>(v.y1 - kLongestRadius, 0), yb = std::min(v.y2 + kLongestRadius, h - 1);
        const LONG xa = std::max<LONG>(v.x1 - kLongestRadius, 0), xb = std::min(v.x2 + kLongestRadius, w - 1);
        for (int c = 0; c < 3; ++c) {
          const AreaSums sums(below[c], ya, yb, xa, xb);
          if (map.below) {
            UBYTE *line = ScratchLine<UBYTE>(size_t(v.Count()));
            for (LONG y = v.y1; y <= v.y2; ++y)
              SelfMappedRow(sums.sat.data(), sums.cols, sums.top, sums.left,
                            ClampedRow(below[c], y, v.x1, v.x2, line), v.x1, v.Count(), y, w, h,
                            v.OutRow(c, y));
            continue;
          }
          for (LONG y = v.y1; y <= v.y2; ++y) {
            UBYTE *o = v.OutRow(c, y);
            for (LONG x = v.x1; x <= v.x2; ++x) {
              if (!map.Covers(x, y)) {
                o[x - v.x1] = below[c].At(x, y);
                continue;
              }
              const LONG r = kLongestRadius - (map.At(c, x, y) >> 3);
              const LONG y0 = std::max<LONG>(y - r, 0), y1 = std::min(y + r, h - 1);
              const LONG x0 = std::max<LONG>(x - r, 0), x1 = std::min(x + r, w - 1);
              o[x - v.x1] = UBYTE(sums.Sum(y0, y1, x0, x1) / uint32_t((y1 - y0 + 1) * (x1 - x0 + 1)));
            }
          }
        }
        return BandResult::Done;
      },
      2 * kLongestRadius);
}

struct BlurMapModeObject {
  Qv_Object header;
  Qv_ImageLock kept;
};

struct MapFilter {
  struct Settings {
    LONG unused;
  };
  static bool Begin(Qv_Object *, const Qv_ModePass &, Settings *) { return true; }
  static Reach ReachOf(const Settings &, const Qv_Image *) {
    return {kLongestRadius, kLongestRadius};
  }
  static BandResult Band(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Settings &) {
    return MapBand(msg, rows);
  }
  static Qv_ImageLock *KeptRows(Qv_Object *obj) { return &SelfOf<BlurMapModeObject>(obj)->kept; }
};

constexpr BandFunctions kBands = FilterFunctions<MapFilter>();

// The map alone sets the blur, so the panel says so and has no controls.
ULONG MapPanel(Qv_Object *obj) {
  return PanelGroup(ModeTitle(obj), {Qv_CreateObjects(0, Qv_TokenHGroup, Qv_TokenMultiLineLabel,
                                                 "The layer's map sets the blur:\n"
                                                 "dark blurs most, white least.",
                                                 Qv_TokenEnd, 0)});
}

IPTR DoBlurMapMode(Qv_Object *obj, ULONG id, IPTR *args) {
  IPTR result = 0;
  if (Answer(obj, id, args, kBands, &result)) return result;
  if (id == Qv_CreateModePanel) return MapPanel(obj);
  return Qv_DoMethodA(obj->SuperHandle, id, args);
}

bool Setup(Qv_Object *obj, struct TagItem *) {
  Qv_DoMethod(obj->SuperHandle, Qv_SetModeFlags,
              QvModeFlag_ReadsSecondary | QvModeFlag_CoalesceSecondary);
  return true;
}

void Release(Qv_Object *obj) { Qv_CleanupImageLock(&SelfOf<BlurMapModeObject>(obj)->kept); }

constexpr qv::ClassInfo kInfo{.Name = "BlurMapMode",
                              .Super = "RootMode",
                              .ClassID = 0x808,
                              .InstanceSize = sizeof(BlurMapModeObject),
                              .Do = DoBlurMapMode,
                              .Setup = Setup,
                              .Release = Release};
using BlurMapModeClass = qv::ClassOf<kInfo>;

}  // namespace

ULONG Qv_InitBlurMapModeClass(Qv_GlobalData *gd) { return BlurMapModeClass::Init(gd); }
void Qv_CleanupBlurMapModeClass() { BlurMapModeClass::Cleanup(); }
