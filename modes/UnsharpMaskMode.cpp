// UnsharpMaskMode: the Gaussian blur turned into an unsharp mask
// (GaussianBlurMode.h).
#include "modes/GaussianBlurMode.h"

#include <cmath>

#include "Qv/Catalog.h"
#include "modes/classes.h"

namespace qv::modes {

// e = ((o - b) k) >> 8, the shift rounding toward minus infinity; the
// pixel moves by e where |2 e| exceeds the threshold.
UBYTE Unsharp8(LONG o, LONG b, LONG k, LONG threshold) {
  const LONG e = ((o - b) * k) >> 8;
  if (std::abs(2 * e) <= threshold) return UBYTE(o);
  return UBYTE(std::clamp<LONG>(o + e, 0, 255));
}

// Float: the same scale as 8-bit (k / 256, so amount 100 adds the whole
// difference); the threshold is on the byte scale.
float UnsharpFloat(float o, float b, LONG k, LONG threshold) {
  const float e = (o - b) * (float(k) * (1.0f / 256.0f));
  if (!(std::fabs(2.0f * e) > float(threshold) * (1.0f / 255.0f))) return o;
  return o + e;
}

}  // namespace qv::modes

namespace {

using namespace qv::modes;

struct UnsharpModeObject {
  Qv_Object header;
  ULONG amount_slider, radius_slider, threshold_slider;
};

struct UnsharpSettings {
  LONG k, threshold;
};

// The pixel o is read from the rows of the pass, the picture the blur was
// made from.
IPTR UnsharpBand(Qv_Object *, Qv_ModeBandMsg *msg) {
  if (!RunBaseBand(msg)) return 0;
  const Qv_ModePass *pass = PassOf(*msg);
  UnsharpSettings s;
  std::memcpy(&s, &pass->words[kReworkWord], sizeof s);
  const LONG x1 = msg->band->x1, y1 = msg->band->y1, y2 = msg->band->y2;
  const LONG n = msg->band->x2 - x1 + 1;
  ForEachOutput(*msg, [&](auto tag, auto **out, int c) {
    using T = decltype(tag);
    const PlaneRows<T> in = PlaneOf<T>(pass->rows, c);
    if (!in.Valid()) return;
    for (LONG y = y1; y <= y2; ++y) {
      T *o = out[y - y1];
      const T *src = in.Row(y);
      for (LONG i = 0; i < n; ++i) {
        const T orig = src[in.ClampColumn(x1 + i)];
        if constexpr (sizeof(T) == 1)
          o[i] = Unsharp8(orig, o[i], s.k, s.threshold);
        else
          o[i] = UnsharpFloat(orig, o[i], s.k, s.threshold);
      }
    }
  });
  return 1;
}

bool PrepareUnsharp(Qv_Object *self, Qv_ModePass &pass) {
  const UnsharpSettings s{std::clamp<LONG>(ModeSetting(self, Qv_GetModeAmount), 1, 500) * 256 / 100,
                          std::clamp<LONG>(ModeSetting(self, Qv_GetModeThreshold), 0, 100)};
  if (!PrepareReworked(self, pass, UnsharpBand)) return false;
  static_assert(sizeof s <= 2 * sizeof(IPTR));
  std::memcpy(&pass.words[kReworkWord], &s, sizeof s);
  return true;
}

constexpr BandFunctions kBands{&UnsharpBand, &PrepareUnsharp};

ULONG UnsharpPanel(Qv_Object *obj) {
  UnsharpModeObject *self = SelfOf<UnsharpModeObject>(obj);
  const float radius =
      Qv_ULONGToFloat(Qv_DoMethod(obj->Handle, Qv_GetGaussianBlurRadius));
  return FilterPanel(
      obj->Handle, "UnsharpMask",
      {{PanelControl::Slider, Qv_GetCatalogString(88, "Amount"), 1, 500,
        double(ModeSetting(obj, Qv_GetModeAmount)), "%ld%%", Qv_SetModeAmount,
        &self->amount_slider},
       {PanelControl::FloatSlider, Qv_GetCatalogString(89, "Radius"), 0.01, 29.0, radius, "%g",
        Qv_SetGaussianBlurRadius, &self->radius_slider},
       {PanelControl::Slider, Qv_GetCatalogString(90, "Threshold"), 0, 100,
        double(ModeSetting(obj, Qv_GetModeThreshold)), "%ld", Qv_SetModeThreshold,
        &self->threshold_slider}});
}

IPTR DoUnsharpMaskMode(Qv_Object *obj, ULONG id, IPTR *args) {
  IPTR result = 0;
  if (Answer(obj, id, args, kBands, &result)) return result;
  switch (id) {
    case Qv_SetModeAmount: return ForwardClamped(obj, id, args, 1, 500);
    case Qv_SetModeThreshold: return ForwardClamped(obj, id, args, 0, 100);
    case Qv_CreateModePanel: return UnsharpPanel(obj);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

bool Setup(Qv_Object *obj, struct TagItem *) {
  Qv_DoMethod(obj->Handle, Qv_SetModeAmount, 100);
  Qv_DoMethod(obj->Handle, Qv_SetModeThreshold, 0);
  Qv_DoMethod(obj->Handle, Qv_SetGaussianBlurRadius, Qv_FloatToULONG(1.5f));
  return true;
}

// Amount and threshold are stored through RootMode's table; their ranges
// here are the panel's.
#define QV_UNSHARPMASKMODE_METHODS(M, A)                                                          \
  A(Qv_SetModeAmount, Qv_SetModeAmount, Qv_MethodSetter, Qv_GetModeAmount, Qv_FormatLong, 1, 500)         \
  A(Qv_GetModeAmount, Qv_GetModeAmount, Qv_MethodGetter, Qv_SetModeAmount, Qv_FormatLong, QV_ANY)         \
  A(Qv_SetModeThreshold, Qv_SetModeThreshold, Qv_MethodSetter, Qv_GetModeThreshold, Qv_FormatLong, 0, 100)   \
  A(Qv_GetModeThreshold, Qv_GetModeThreshold, Qv_MethodGetter, Qv_SetModeThreshold, Qv_FormatLong, QV_ANY)
QV_METHOD_TABLE(Qv_UnsharpMaskModeMethods, Qv_RootModeMethodWord, QV_UNSHARPMASKMODE_METHODS);

constexpr qv::ClassInfo kInfo{.Name = "UnsharpMaskMode",
                              .Super = "GaussianBlurMode",
                              .ClassID = 0x803,
                              .InstanceSize = sizeof(UnsharpModeObject),
                              .Do = DoUnsharpMaskMode,
                              .Methods = Qv_UnsharpMaskModeMethods,
                              .Setup = Setup};
using UnsharpMaskModeClass = qv::ClassOf<kInfo>;

}  // namespace

ULONG Qv_InitUnsharpMaskModeClass(Qv_GlobalData *gd) { return UnsharpMaskModeClass::Init(gd); }
void Qv_CleanupUnsharpMaskModeClass() { UnsharpMaskModeClass::Cleanup(); }
