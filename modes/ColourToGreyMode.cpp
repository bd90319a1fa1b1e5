// ColourToGreyMode: one grey value per pixel (ColourToGreyMode.h).
#include "modes/ColourToGreyMode.h"

#include "Qv/Catalog.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "modes/pointmode.h"

namespace {
using namespace qv::modes;

// Turns each colour pixel into a single grey value written to all three channels, by a formula
// that the object's stored number selects. A paint pass reaches Band through kBands; Band copies
// the number into an Op, and the Op's Pixel gets the value from Grey, which leaves rounding to the
// GreyArith of the pixel type. DoColourToGrey takes the method calls that read or change the
// number, and Setup gives it its first value. Painting reads the object but does not change it.
struct ColourToGreyModeObject {
  Qv_Object header;
  LONG method;
};

// What differs between the depths: 8-bit divides and truncates, float
// multiplies by the reciprocal.
template <class T>
struct GreyArith;
template <>
struct GreyArith<UBYTE> {
  static UBYTE Average(LONG r, LONG g, LONG b) { return UBYTE((r + g + b) / 3); }
  static UBYTE Half(LONG a, LONG b) { return UBYTE((a + b) >> 1); }
  // Both sets of weights used below add up to their scale, so white stays 255. The largest sum,
  // 255 x 1000000, still fits a 32-bit LONG. With weights 299, 587, 114, the pixel (200, 100, 50)
  // gives 124200 / 1000 = 124, the rest cut off.
  static UBYTE Weigh(LONG r, LONG g, LONG b, LONG wr, LONG wg, LONG wb, LONG scale) {
    return Arith<UBYTE>::Clamp((wr * r + wg * g + wb * b) / scale);
  }
};
template <>
struct GreyArith<float> {
  static float Average(float r, float g, float b) { return (r + g + b) * 0.33333334f; }
  static float Half(float a, float b) { return (a + b) * 0.5f; }
  static float Weigh(float r, float g, float b, LONG wr, LONG wg, LONG wb, LONG scale) {
    // Only the scales 1000000 and 1000 have a reciprocal here: a formula with another scale needs
    // its own factor, or it is weighed as if by 1000.
    return (float(wr) * r + float(wg) * g + float(wb) * b) * (scale == 1000000 ? 0.000001f : 0.001f);
  }
};

struct Op {
  static constexpr Depths kDepths = kColour8 | kColourFloat;
  static constexpr bool kPerChannel = false;
  LONG method;
  template <class T>
  static T Grey(LONG method, T r, T g, T b) {
    using A = GreyArith<T>;
    switch (method) {
      case 0: return std::min({r, g, b});
      case 1: return std::max({r, g, b});
      case 2: return A::Average(r, g, b);
      case 3: return r;
      case 4: return g;
      case 5: return b;
      case 6: return A::Half(g, b);
      case 7: return A::Half(r, b);
      case 8: return A::Half(r, g);
      case 9: return A::Weigh(r, g, b, 212671, 715160, 72169, 1000000);
      // Takes 10 and anything outside 0..9; Band holds the number to the declared 0..10 first, so
      // from there only 10 arrives.
      default: return A::Weigh(r, g, b, 299, 587, 114, 1000);
    }
  }
  template <class T>
  void Pixel(const T in[3], const T *, T o[3]) const {
    // Grey is worked out once, before the first channel is written. Each output needs all three
    // inputs, which is why kPerChannel is false.
    o[0] = o[1] = o[2] = Grey(method, in[0], in[1], in[2]);
  }
};

ColourToGreyModeObject *Self(Qv_Object *obj) { return SelfOf<ColourToGreyModeObject>(obj); }

IPTR Band(Qv_Object *obj, Qv_ModeBandMsg *msg) {
  // The Op carries its own copy of the held number, so the pixel loop does not go back to the
  // object.
  return RunBand(
      Op{RangeOf(Qv_ColourToGreyModeSettings, Qv_SetColourToGreyMethod).Hold(Self(obj)->method)},
      *msg);
}

constexpr BandFunctions kBands{&Band};

IPTR DoColourToGrey(Qv_Object *obj, ULONG id, IPTR *args) {
  ColourToGreyModeObject *self = Self(obj);
  IPTR result = 0;
  // The shared handlers get the call first; the switch sees only what they leave, and the
  // superclass what the switch leaves.
  if (Answer(obj, id, args, kBands, &result)) return result;
  if (AnswerSettings(obj, id, args, Qv_ColourToGreyModeSettings, &result)) return result;
  switch (id) {
    case Qv_SetColourToGreyMethod:
      return SetSetting<Qv_ColourToGreyModeMethods, Qv_SetColourToGreyMethod>(obj, self->method,
                                                                              args[0]);
    case Qv_GetColourToGreyMethod: return qv::ToWord(self->method);
    case Qv_CreateModePanel:
      return SettingsPanel(obj, Qv_ColourToGreyModeSettings);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

bool Setup(Qv_Object *obj, struct TagItem *) {
  // The first value comes from the same settings table as the range and the panel, so a new
  // default is set there.
  SetInitialValues(obj, Qv_ColourToGreyModeSettings);
  return true;
}

constexpr qv::ClassInfo kInfo{.Name = "ColourToGreyMode",
                              .Super = "RootMode",
                              .ClassID = 0x814,
                              .InstanceSize = sizeof(ColourToGreyModeObject),
                              .Do = DoColourToGrey,
                              .Methods = Qv_ColourToGreyModeMethods,
                              .Setup = Setup};
using ColourToGreyModeClass = qv::ClassOf<kInfo>;
}  // namespace

ULONG Qv_InitColourToGreyModeClass(Qv_GlobalData *gd) { return ColourToGreyModeClass::Init(gd); }
void Qv_CleanupColourToGreyModeClass() { ColourToGreyModeClass::Cleanup(); }
