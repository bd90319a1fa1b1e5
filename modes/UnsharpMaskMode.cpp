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

// Amount and threshold are RootMode's settings, held here to their range;
// the blur radius is the Gaussian blur's, offered to 29.
#define QV_UNSHARPMASKMODE_METHODS(M, A)                                                      \
  QV_COMMON_SETTING(A, Amount, 1, 500, 100, QvSettingSlider, 88, "Amount", "%ld%%")          \
  QV_INHERITED_SETTING(A, Qv_GaussianBlurModeMethods, Qv_SetGaussianBlurRadius,              \
                       Qv_GetGaussianBlurRadius, 1.5, QvSettingSlider, 89, "Radius", "%g", 0.01, \
                       29.0)                                                                  \
  QV_COMMON_SETTING(A, Threshold, 0, 100, 0, QvSettingSlider, 90, "Threshold")
QV_MODE_SETTINGS(Qv_UnsharpMaskModeSettings, QV_UNSHARPMASKMODE_METHODS);

constexpr const Setting *kSettings = Qv_UnsharpMaskModeSettings;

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
  const UnsharpSettings s{HeldSetting(self, kSettings, Qv_SetModeAmount) * 256 / 100,
                          HeldSetting(self, kSettings, Qv_SetModeThreshold)};
  if (!PrepareReworked(self, pass, UnsharpBand)) return false;
  static_assert(sizeof s <= 2 * sizeof(IPTR));
  std::memcpy(&pass.words[kReworkWord], &s, sizeof s);
  return true;
}

constexpr BandFunctions kBands{&UnsharpBand, &PrepareUnsharp};

IPTR DoUnsharpMaskMode(Qv_Object *obj, ULONG id, IPTR *args) {
  IPTR result = 0;
  if (Answer(obj, id, args, kBands, &result)) return result;
  if (AnswerSettings(obj, id, args, kSettings, &result)) return result;
  switch (id) {
    case Qv_CreateModePanel: return SettingsPanel(obj, "UnsharpMask", kSettings);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

bool Setup(Qv_Object *obj, struct TagItem *) {
  SetInitialValues(obj, kSettings);
  return true;
}

constexpr qv::ClassInfo kInfo{.Name = "UnsharpMaskMode",
                              .Super = "GaussianBlurMode",
                              .ClassID = 0x803,
                              .InstanceSize = sizeof(Qv_Object),
                              .Do = DoUnsharpMaskMode,
                              .Setup = Setup};
using UnsharpMaskModeClass = qv::ClassOf<kInfo>;

}  // namespace

ULONG Qv_InitUnsharpMaskModeClass(Qv_GlobalData *gd) { return UnsharpMaskModeClass::Init(gd); }
void Qv_CleanupUnsharpMaskModeClass() { UnsharpMaskModeClass::Cleanup(); }
