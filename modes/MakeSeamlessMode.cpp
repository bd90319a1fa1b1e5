// MakeSeamlessMode: the edges blended toward each other (MakeSeamlessMode.h).
#include "modes/MakeSeamlessMode.h"

#include <algorithm>
#include <cstring>

#include "Qv/Catalog.h"
#include "modes/classes.h"
#include "modes/filterkit.h"
#include "modes/pointfilter.h"
#include "modes/pointmode.h"

namespace {
using namespace qv::modes;

struct MakeSeamlessModeObject {
  Qv_Object header;
  LONG border;
};

MakeSeamlessModeObject *Self(Qv_Object *obj) { return SelfOf<MakeSeamlessModeObject>(obj); }

// Both weights stay within 0..p, so the sum divided by p fits a byte. On the left x < p <= 100
// makes w at most x: with p = 40 and x = 20, w is 4 and the result is (36 last + 4 v) / 40. The
// divisor needs p of at least 1, where the setting's range begins.
UBYTE Seamless(LONG x, LONG width, LONG p, LONG v, LONG first, LONG last) {
  if (x < p) {
    const LONG w = x * x / 100;
    return UBYTE(((p - w) * last + w * v) / p);
  }
  if (x > width - p - 1) {
    const LONG d = width - 1 - x;
    return UBYTE(((p - d) * first + d * v) / p);
  }
  return UBYTE(v);
}

struct Filter {
  struct Settings {
    LONG border;
  };
  static bool Begin(Qv_Object *obj, const Qv_ModePass &, Settings *s) {
    // The border is held to its range once per pass, so Seamless divides by a p that is never
    // zero.
    s->border = RangeOf(Qv_MakeSeamlessModeSettings, Qv_SetMakeSeamlessBorder).Hold(Self(obj)->border);
    return true;
  }
  // Every column of the band's own rows: a row needs its first and last
  // pixel.
  static Reach ReachOf(const Settings &, const Qv_Image *image) {
    return {image ? LONG(image->width) : 0, 0};
  }
  static BandResult Band(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Settings &s) {
    return ForEachBytePlane(msg, rows, kGrey8 | kColour8,
                            [&](const auto &v, const PlaneRows<UBYTE> &in, UBYTE **out, int) {
                              const LONG width = LONG(v.image->width), p = s.border;
                              for (LONG y = v.y1; y <= v.y2; ++y) {
                                const UBYTE *row = in.Row(y);
                                // Both edge pixels come from the input rows, not from out, so
                                // blended pixels never feed back and the result does not depend on
                                // how the picture is cut into bands. Input is indexed by picture
                                // column, output from v.x1.
                                const LONG first = in.At(0, y), last = in.At(width - 1, y);
                                UBYTE *o = out[y - v.y1];
                                for (LONG x = v.x1; x <= v.x2; ++x)
                                  o[x - v.x1] = Seamless(x, width, p, row[x], first, last);
                              }
                              return true;
                            });
  }
};

constexpr BandFunctions kBands = FilterFunctions<Filter>();

// Band messages are tried first, then the settings table, then the class's own methods; an id none
// of them takes goes to the superclass.
IPTR DoMakeSeamless(Qv_Object *obj, ULONG id, IPTR *args) {
  MakeSeamlessModeObject *self = Self(obj);
  IPTR result = 0;
  if (Answer(obj, id, args, kBands, &result)) return result;
  if (AnswerSettings(obj, id, args, Qv_MakeSeamlessModeSettings, &result)) return result;
  switch (id) {
    case Qv_SetMakeSeamlessBorder:
      return SetSetting<Qv_MakeSeamlessModeMethods, Qv_SetMakeSeamlessBorder>(obj, self->border,
                                                                              args[0]);
    case Qv_GetMakeSeamlessBorder: return qv::ToWord(self->border);
    case Qv_CreateModePanel:
      return SettingsPanel(obj, Qv_MakeSeamlessModeSettings);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

// A new object takes its border from the settings table, 40.
bool Setup(Qv_Object *obj, struct TagItem *) {
  SetInitialValues(obj, Qv_MakeSeamlessModeSettings);
  return true;
}

}  // namespace

QV_SETTINGS_MODE_CLASS(MakeSeamless, 0x816, MakeSeamlessModeObject, DoMakeSeamless, Setup)
