// UnsharpMaskMode: the Gaussian blur turned into an unsharp mask
// (GaussianBlurMode.h).
#include "modes/GaussianBlurMode.h"

#include <cmath>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Vls/lib/compose/vectorclones.h"
#include "modes/filterlines.h"
#include "modes/classes.h"


namespace {

using namespace qv::modes;

// The mask of a row: o[i] holds the blur and takes the result, orig[i] the
// pixel; built for AVX2 and for every other processor alike.
QV_VECTOR_CLONES void UnsharpRow(UBYTE *__restrict o, const UBYTE *__restrict orig, LONG k,
                                 LONG threshold, LONG n) {
  for (LONG i = 0; i < n; ++i) o[i] = Unsharp8(orig[i], o[i], k, threshold);
}
QV_VECTOR_CLONES void UnsharpRow(float *__restrict o, const float *__restrict orig, LONG k,
                                 LONG threshold, LONG n) {
  for (LONG i = 0; i < n; ++i) o[i] = UnsharpFloat(orig[i], o[i], k, threshold);
}

// Amount and threshold are RootMode's settings, held here to their range;
// the blur radius is the Gaussian blur's, offered to 29.
#define QV_UNSHARPMASKMODE_METHODS(M, A)                                                      \
  QV_COMMON_SETTING(A, Amount, 1, 500, 100, QvSettingSlider, kTextAmount, "%ld%%")          \
  QV_INHERITED_SETTING(A, Qv_GaussianBlurModeMethods, Qv_SetGaussianBlurRadius,              \
                       Qv_GetGaussianBlurRadius, 1.5, QvSettingSlider, kTextRadius, "%g", 0.01, \
                       29.0)                                                                  \
  QV_COMMON_SETTING(A, Threshold, 0, 100, 0, QvSettingSlider, kTextThreshold)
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
    T *line = ScratchLine<T>(size_t(n));
    for (LONG y = y1; y <= y2; ++y)
      UnsharpRow(out[y - y1], ClampedRow(in, y, x1, x1 + n - 1, line), s.k, s.threshold, n);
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
    case Qv_CreateModePanel: return SettingsPanel(obj, kSettings);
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
