// RubBrightnessMode (class id 0x803, superclass RootMode): darkens the
// composite below by the brightness of the rub-through source. Inside the
// source (placed as RubThruMode places it, at a plain offset) each channel
// b below becomes b x m, m the source pixel's mean (R + G + B) / 3: in
// 8-bit m = floor(sum / 3) and the product rounds as ((b x m + 1) x 257)
// >> 16; in float the plain product. Outside the source, and on grey
// pictures, the pixels below pass through.
#include "Vls/lib/record/image.h"
#include "modes/RubThruMode.h"
#include "modes/classes.h"
#include "modes/modekit.h"
#include "modes/pointmode.h"

namespace {
using namespace qv::modes;

template <class T>
T Darkened(T below, T r, T g, T b) {
  if constexpr (sizeof(T) == 1) {
    const LONG m = (LONG(r) + g + b) / 3;
    return T(((LONG(below) * m + 1) * 257) >> 16);
  } else {
    return below * ((r + g + b) / 3.0f);
  }
}

template <class T>
bool Brightness(const Qv_ModeBandMsg &msg, const RubSource &s, const RubPlacement &at) {
  const Qv_BandView<T> v = Qv_ViewOfBand<T>(msg);
  if (!v.HasColour()) return false;
  SourceRows(v, s, at, [&](LONG y, LONG xs, LONG n, const T *const src[3]) {
    for (int c = 0; c < 3; ++c) {
      const T *below = v.InRow(c, y) + xs;
      T *out = v.OutRow(c, y) + (xs - v.x1);
      for (LONG i = 0; i < n; ++i) out[i] = Darkened(below[i], src[0][i], src[1][i], src[2][i]);
    }
  });
  return true;
}

bool Prepare(Qv_Object *, Qv_ModePass &pass) { return RubPrepareSource(pass, false, false); }

IPTR Band(Qv_Object *, Qv_ModeBandMsg *msg) {
  RubSource s;
  RubPlacement at;
  bool done = false;
  if (msg->pass && RubSourceOf(*msg, false, false, nullptr, RubPassRows(msg->pass), &s, &at)) {
    const Depth depth = DepthOf(msg->band->image);
    if (depth == Depth::Colour8 && (!s.IsFloat() || s.to_byte))
      done = Brightness<UBYTE>(*msg, s, at);
    else if (depth == Depth::ColourFloat && (s.IsFloat() || s.to_float))
      done = Brightness<float>(*msg, s, at);
  }
  if (!done) PassThrough(*msg);
  return 1;
}

constexpr BandFunctions kBands{&Band, &Prepare};

bool Setup(Qv_Object *obj, struct TagItem *) {
  Qv_DoMethod(obj->SuperHandle, Qv_SetModeFlags, QvModeFlag_ReadsSecondary);
  return true;
}

constexpr qv::ClassInfo kInfo{.Name = "RubBrightnessMode",
                              .Super = "RootMode",
                              .ClassID = 0x803,
                              .InstanceSize = sizeof(Qv_Object),
                              .Do = DispatchBandOnly<kBands>,
                              .Setup = Setup};
using RubBrightnessModeClass = qv::ClassOf<kInfo>;
}  // namespace

ULONG Qv_InitRubBrightnessModeClass(Qv_GlobalData *gd) { return RubBrightnessModeClass::Init(gd); }
void Qv_CleanupRubBrightnessModeClass() { RubBrightnessModeClass::Cleanup(); }
