// TVScanlinesMode: colour stripes and dark lines (TVScanlinesMode.h).
#include "modes/TVScanlinesMode.h"

#include <algorithm>
#include <cstring>

#include "Qv/Catalog.h"
#include "modes/classes.h"
#include "modes/pointfilter.h"
#include "modes/pointmode.h"

namespace {
using namespace qv::modes;

// Splits columns into red, green and blue stripes and darkens rows at a regular distance.
// DoTVScanlines tries Answer with the functions built from Filter, then AnswerSettings, then its
// own switch, and sends the rest to the superclass. Filter::Begin takes a held copy of the three
// settings, and Band works from that copy and the band alone. Positions count from the image's
// origin and not the band's, so neighbouring bands join without a seam.
struct TVScanlinesModeObject {
  Qv_Object header;
  LONG stripe, line, darkness;
};

TVScanlinesModeObject *Self(Qv_Object *obj) { return SelfOf<TVScanlinesModeObject>(obj); }

struct Filter {
  struct Settings {
    LONG stripe, line, darkness;
  };
  static constexpr Depths kDepths = kColour8;
  // The ranges guard the divisions in Band: a stripe of at least 1 makes group at least 3, and a
  // line of at least 0 makes period at least 1, so neither remainder divides by zero.
  static bool Begin(Qv_Object *obj, const Qv_ModePass &, Settings *s) {
    const TVScanlinesModeObject *self = Self(obj);
    constexpr const Setting *kDeclared = Qv_TVScanlinesModeSettings;
    *s = {RangeOf(kDeclared, Qv_SetTVScanlinesStripe).Hold(self->stripe),
          RangeOf(kDeclared, Qv_SetTVScanlinesLine).Hold(self->line),
          RangeOf(kDeclared, Qv_SetTVScanlinesDarkness).Hold(self->darkness)};
    return true;
  }
  // Plane q keeps the columns x with (x / s) mod 3 == q: black is filled
  // in blocks, kept runs are copied (darkened in a dark row).
  static BandResult Band(const Qv_ModeBandMsg &msg, const Settings &s) {
    const Qv_BandView<UBYTE> v = Qv_ViewOfBand<UBYTE>(msg);
    // The three planes are needed below, so a band without colour is given back as unhandled
    // before anything is written.
    if (!v.HasColour()) return BandResult::Unhandled;
    const LONG period = s.line + 1, group = 3 * s.stripe;
    for (LONG y = v.y1; y <= v.y2; ++y) {
      // With a line of 2, period is 3 and its half 1, so rows 0, 3 and 6 are dark. With a line of
      // 0, the half is 0 and no row is.
      const bool dark = y % period < period / 2;
      for (int q = 0; q < 3; ++q) {
        const UBYTE *in = v.InRow(q, y);
        UBYTE *out = v.OutRow(q, y);
        // Clearing comes before the row is read, so input and output must not share memory.
        std::memset(out, 0, size_t(v.Count()));
        // The first kept run at or before x1.
        for (LONG start = v.x1 - v.x1 % group + q * s.stripe - group; start <= v.x2; start += group) {
          // Clips the run to the band. With stripe 2, x1 = 10 and q = 1, runs start at 2, 8 and
          // 14: the first two end before column 10, so b is below a and nothing is copied, and
          // 14..15 is the first kept.
          const LONG a = std::max(start, v.x1), b = std::min(start + s.stripe - 1, v.x2);
          // Input is indexed by image column, output from the band's left edge. A dark value of 30
          // less 50 is stopped at 0; cast as -20 it would wrap to 236.
          for (LONG x = a; x <= b; ++x)
            out[x - v.x1] = dark ? UBYTE(std::max<LONG>(0, in[x] - s.darkness)) : in[x];
        }
      }
    }
    return BandResult::Done;
  }
};

constexpr BandFunctions kBands = PointFilterFunctions<Filter>();

// Binds the method table once, so the cases below name only the setting's id.
template <ULONG Id>
IPTR Set(Qv_Object *obj, LONG &field, IPTR word) {
  return SetSetting<Qv_TVScanlinesModeMethods, Id>(obj, field, word);
}

IPTR DoTVScanlines(Qv_Object *obj, ULONG id, IPTR *args) {
  TVScanlinesModeObject *self = Self(obj);
  IPTR result = 0;
  if (Answer(obj, id, args, kBands, &result)) return result;
  if (AnswerSettings(obj, id, args, Qv_TVScanlinesModeSettings, &result)) return result;
  switch (id) {
    case Qv_SetTVScanlinesStripe: return Set<Qv_SetTVScanlinesStripe>(obj, self->stripe, args[0]);
    case Qv_GetTVScanlinesStripe: return qv::ToWord(self->stripe);
    case Qv_SetTVScanlinesLine: return Set<Qv_SetTVScanlinesLine>(obj, self->line, args[0]);
    case Qv_GetTVScanlinesLine: return qv::ToWord(self->line);
    case Qv_SetTVScanlinesDarkness:
      return Set<Qv_SetTVScanlinesDarkness>(obj, self->darkness, args[0]);
    case Qv_GetTVScanlinesDarkness: return qv::ToWord(self->darkness);
    case Qv_CreateModePanel:
      return SettingsPanel(obj, Qv_TVScanlinesModeSettings);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

bool Setup(Qv_Object *obj, struct TagItem *) {
  SetInitialValues(obj, Qv_TVScanlinesModeSettings);
  return true;
}

}  // namespace

// The dispatcher casts to the object type named here, so both must mean the same struct.
QV_SETTINGS_MODE_CLASS(TVScanlines, 0x816, TVScanlinesModeObject, DoTVScanlines, Setup)
