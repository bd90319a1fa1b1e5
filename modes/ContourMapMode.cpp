// ContourMapMode: pixels moved by their brightness and snapped to a grid
// (ContourMapMode.h).
#include "modes/ContourMapMode.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Qv/Catalog.h"
#include "modes/classes.h"
#include "modes/filtercontrols.h"
#include "modes/pointmode.h"

namespace {
using namespace qv::modes;

// Replaces each pixel of an 8-bit colour picture with another one, found by moving along a set
// direction in proportion to its brightness and then snapping to a grid. For a pass, Filter::Begin
// turns the object's angle, strength and grid into Settings, ReachOf tells from them how far away
// a source can lie, and Band does the copying from the source rows. FilterFunctions ties these
// together as kBands, which DoContourMap passes to Answer. The setters change the object, while
// Band works from the Settings alone.
struct ContourMapModeObject {
  Qv_Object header;
  LONG angle, strength, grid_x, grid_y;
};

ContourMapModeObject *Self(Qv_Object *obj) { return SelfOf<ContourMapModeObject>(obj); }

// x - (x rem g), the remainder taking the sign of x, then at least 0.
inline LONG Snap(LONG x, LONG g) { return std::max<LONG>(0, x - x % g); }

struct Filter {
  struct Settings {
    LONG dxm, dym, gx, gy;
  };
  static bool Begin(Qv_Object *obj, const Qv_ModePass &, Settings *s) {
    const ContourMapModeObject *self = Self(obj);
    const double a = double(self->angle + 90) * 0.017453292519943295;
    // With angle 45 the direction is 135 degrees, giving cx = -725 and cy = 724; strength 20 makes
    // these dxm = -56 and dym = 56. A cosine a hair below zero floors to -1, but the division by
    // 256 drops it again, as strength is at most 255.
    const LONG cx = LONG(std::floor(std::cos(a) * 1025)), cy = LONG(std::floor(std::sin(a) * 1025));
    constexpr const Setting *kDeclared = Qv_ContourMapModeSettings;
    const LONG strength = RangeOf(kDeclared, Qv_SetContourMapStrength).Hold(self->strength);
    *s = {cx * strength / 256, cy * strength / 256,
          RangeOf(kDeclared, Qv_SetContourMapGridX).Hold(self->grid_x),
          RangeOf(kDeclared, Qv_SetContourMapGridY).Hold(self->grid_y)};
    return true;
  }
  // The shift reaches (595 |d|) >> 10 < |d|; the snap goes back up to a
  // cell less one.
  static Reach ReachOf(const Settings &s, const Qv_Image *) {
    // With the defaults this is 10 + 56 = 66 each way, above the 33 + 9 = 42 that a source can
    // really lie away. A change to the shift or the snap in Band must stay within this bound.
    return {s.gx + std::abs(s.dxm), s.gy + std::abs(s.dym)};
  }
  static BandResult Band(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Settings &s) {
    const Qv_BandView<UBYTE> v = Qv_ViewOfBand<UBYTE>(msg);
    // Unhandled marks a picture this filter does not work on; Failed below means the kind is right
    // but a source plane is not there.
    if (DepthOf(v.image) != Depth::Colour8 || !v.HasColour()) return BandResult::Unhandled;
    const PlaneRows<UBYTE> in[3] = {PlaneOf<UBYTE>(rows, 0), PlaneOf<UBYTE>(rows, 1),
                                    PlaneOf<UBYTE>(rows, 2)};
    if (!in[0].Valid() || !in[1].Valid() || !in[2].Valid()) return BandResult::Failed;
    const LONG width = LONG(v.image->width), height = LONG(v.image->height);
    for (LONG y = v.y1; y <= v.y2; ++y) {
      for (LONG x = v.x1; x <= v.x2; ++x) {
        const LONG value = in[0].At(x, y) + in[1].At(x, y) + in[2].At(x, y) / 3;
        // A white pixel has value 595, so with the defaults (100, 100) moves to (67, 132) and
        // snaps to (60, 130). The shift rounds down: value 1 already moves x by -1 but y by 0.
        const LONG nx = x + ((value * s.dxm) >> 10), ny = y + ((value * s.dym) >> 10);
        // Snap has removed negatives, so only the far edge is left to hold; a source held there
        // need not be a multiple of the grid.
        const LONG sx = std::min(Snap(nx, s.gx), width - 1), sy = std::min(Snap(ny, s.gy), height - 1);
        // Source rows are addressed by picture column, the output row from the band's first
        // column, hence x - v.x1.
        for (int c = 0; c < 3; ++c) v.OutRow(c, y)[x - v.x1] = in[c].At(sx, sy);
      }
    }
    return BandResult::Done;
  }
};

constexpr BandFunctions kBands = FilterFunctions<Filter>();

template <ULONG Id>
IPTR Set(Qv_Object *obj, LONG &field, IPTR word) {
  return SetSetting<Qv_ContourMapModeMethods, Id>(obj, field, word);
}

IPTR DoContourMap(Qv_Object *obj, ULONG id, IPTR *args) {
  ContourMapModeObject *self = Self(obj);
  IPTR result = 0;
  if (Answer(obj, id, args, kBands, &result)) return result;
  if (AnswerSettings(obj, id, args, Qv_ContourMapModeSettings, &result)) return result;
  switch (id) {
    case Qv_SetContourMapStrength: return Set<Qv_SetContourMapStrength>(obj, self->strength, args[0]);
    case Qv_GetContourMapStrength: return qv::ToWord(self->strength);
    case Qv_SetContourMapGridX: return Set<Qv_SetContourMapGridX>(obj, self->grid_x, args[0]);
    case Qv_GetContourMapGridX: return qv::ToWord(self->grid_x);
    case Qv_SetContourMapGridY: return Set<Qv_SetContourMapGridY>(obj, self->grid_y, args[0]);
    case Qv_GetContourMapGridY: return qv::ToWord(self->grid_y);
    case Qv_SetContourMapAngle: return Set<Qv_SetContourMapAngle>(obj, self->angle, args[0]);
    case Qv_GetContourMapAngle: return qv::ToWord(self->angle);
    case Qv_CreateModePanel: return SettingsPanel(obj, Qv_ContourMapModeSettings);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

bool Setup(Qv_Object *obj, struct TagItem *) {
  // Loads angle 45, strength 20 and a 10 by 10 grid from the table that also declares their
  // ranges.
  SetInitialValues(obj, Qv_ContourMapModeSettings);
  return true;
}

}  // namespace

QV_SETTINGS_MODE_CLASS(ContourMap, 0x803, ContourMapModeObject, DoContourMap, Setup)
