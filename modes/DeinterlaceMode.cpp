// DeinterlaceMode: pairs of rows blended, or one field repeated
// (DeinterlaceMode.h).
#include "modes/DeinterlaceMode.h"

#include <algorithm>
#include <cstring>

#include "Qv/Catalog.h"
#include "modes/classes.h"
#include "modes/filtercontrols.h"
#include "modes/filterkit.h"
#include "modes/pointmode.h"

namespace {
using namespace qv::modes;

// Evens out interlaced rows, either by averaging the two rows of a pair or by repeating one field.
// Filter::Begin takes the method out of the object into Settings, and Band works from that copy
// and the locked rows, without going back to the object. DoDeinterlace offers a message to Answer
// with kBands first, then to AnswerSettings, then to its own switch, and hands what is left to the
// superclass.
struct DeinterlaceModeObject {
  Qv_Object header;
  LONG method;
};

DeinterlaceModeObject *Self(Qv_Object *obj) { return SelfOf<DeinterlaceModeObject>(obj); }

// The average of two values: 8 bits truncate.
inline UBYTE Half(UBYTE a, UBYTE b) { return UBYTE((a + b) >> 1); }
inline float Half(float a, float b) { return (a + b) * 0.5f; }

struct Filter {
  struct Settings {
    LONG method;
  };
  static bool Begin(Qv_Object *obj, const Qv_ModePass &, Settings *s) {
    // Held to the declared 0..2, so that Band can take anything but 0 as one of the two field
    // methods.
    s->method = RangeOf(Qv_DeinterlaceModeSettings, Qv_SetDeinterlaceMethod).Hold(Self(obj)->method);
    return true;
  }
  // Band reads at most one row up or down and never a column to the side.
  static Reach ReachOf(const Settings &, const Qv_Image *) { return {0, 1}; }
  // The rows beyond the picture are its edge rows, so the partner of a
  // last even row is the row itself.
  static BandResult Band(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Settings &s) {
    return ForEachPlane(msg, rows, kColour8, [&](const auto &v, const auto &in, auto **out, int) {
      using T = std::remove_cvref_t<decltype(**out)>;
      const LONG n = v.Count();
      for (LONG y = v.y1; y <= v.y2; ++y) {
        // Parity is that of y itself, not of y - v.y1, so a band starting at row 5 still blends
        // row 5 with row 4.
        const bool even = y % 2 == 0;
        T *o = out[y - v.y1];
        const T *own = in.Row(y) + v.x1;
        if (s.method == 0) {
          const T *other = in.Row(even ? y + 1 : y - 1) + v.x1;
          // Half gives the same value whichever row comes first, so both rows of a pair come out
          // equal: bytes 10 and 13 give 11 in each.
          for (LONG i = 0; i < n; ++i) o[i] = Half(own[i], other[i]);
          continue;
        }
        const T *src = own;
        // With method 1, row 4 copies row 3; with method 2, row 3 copies row 4. Rows of the kept
        // field leave src at their own row.
        if (s.method == 1 && even) src = in.Row(y - 1) + v.x1;
        if (s.method == 2 && !even) src = in.Row(y + 1) + v.x1;
        std::memcpy(o, src, size_t(n) * sizeof(T));
      }
      return true;
    });
  }
};

constexpr BandFunctions kBands = FilterFunctions<Filter>();

IPTR DoDeinterlace(Qv_Object *obj, ULONG id, IPTR *args) {
  DeinterlaceModeObject *self = Self(obj);
  IPTR result = 0;
  if (Answer(obj, id, args, kBands, &result)) return result;
  if (AnswerSettings(obj, id, args, Qv_DeinterlaceModeSettings, &result)) return result;
  switch (id) {
    case Qv_SetDeinterlaceMethod:
      return SetSetting<Qv_DeinterlaceModeMethods, Qv_SetDeinterlaceMethod>(obj, self->method,
                                                                            args[0]);
    case Qv_GetDeinterlaceMethod: return qv::ToWord(self->method);
    case Qv_CreateModePanel:
      return SettingsPanel(obj, Qv_DeinterlaceModeSettings);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

bool Setup(Qv_Object *obj, struct TagItem *) {
  SetInitialValues(obj, Qv_DeinterlaceModeSettings);
  return true;
}

}  // namespace

QV_SETTINGS_MODE_CLASS(Deinterlace, 0x816, DeinterlaceModeObject, DoDeinterlace, Setup)
