// MotionBlurMode: the one-sided directional blur, and the band and class
// part it shares with PanBlurMode (MotionBlurMode.h).
#include "modes/MotionBlurMode.h"

#include <algorithm>

#include "Qv/Catalog.h"
#include "modes/classes.h"
#include "modes/filtercontrols.h"
#include "modes/pointmode.h"

namespace qv::modes {

namespace {

// The sample offsets of the line: k = 0..L on one side (and on the other
// for a pan), and the pixel itself once more.
struct Offsets {
  LONG ox[2 * 256 + 2], oy[2 * 256 + 2];
  LONG n = 0;
  void Add(LONG x, LONG y) { ox[n] = x, oy[n] = y, ++n; }
};

Offsets LineOffsets(const DirectionalBlur &p) {
  Offsets o;
  const LONG length = std::clamp<LONG>(p.length, 1, 255);
  for (LONG k = length; k >= 0; --k) {
    const LONG x = LONG(int16_t(StepOffset(k, p.step.dx)));
    const LONG y = LONG(int16_t(StepOffset(k, p.step.dy)));
    o.Add(x, y);
    if (p.pan) o.Add(-x, -y);
  }
  o.Add(0, 0);
  return o;
}

template <class T>
void BlurPlane(const SourcePlane<T> &src, const Qv_BandView<T> &v, int c, const Offsets &o) {
  using S = SumOf<T>;
  const LONG n = v.Count();
  S *sum = ScratchLine<S>(size_t(n));
  const double reciprocal = 1.0 / double(o.n);
  for (LONG y = v.y1; y <= v.y2; ++y) {
    std::fill(sum, sum + n, S(0));
    for (LONG i = 0; i < o.n; ++i)
      ForShifted(src.Row(y + o.oy[i]), src.w, v.x1, v.x2, o.ox[i],
                 [sum](LONG j, T value) { sum[j] += S(value); });
    T *out = OutRowOf(v, c, y);
    if constexpr (sizeof(T) == 1) {
      const ULONG divisor = ULONG(o.n);
      for (LONG j = 0; j < n; ++j) out[j] = T(ULONG(sum[j]) / divisor);
    } else {
      for (LONG j = 0; j < n; ++j) out[j] = T(sum[j] * reciprocal);
    }
  }
}

}  // namespace

RowRect DirectionalBlurRect(const DirectionalBlur &p, LONG w, LONG h, LONG x1, LONG y1, LONG x2,
                            LONG y2) {
  const LONG length = std::clamp<LONG>(p.length, 1, 255);
  return WidenedRect(w, h, x1, y1, x2, y2, StepReach(length, p.step.dx),
                     StepReach(length, p.step.dy));
}

bool DirectionalBlurBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &source,
                         const DirectionalBlur &p) {
  const Offsets o = LineOffsets(p);
  return ForEachPlane(msg, source, kDepthsAll,
                      [&](const auto &src, const auto &v, int c) { BlurPlane(src, v, c, o); });
}

namespace {

DirectionalBlurModeObject *Self(Qv_Object *obj) { return SelfOf<DirectionalBlurModeObject>(obj); }

// The settings as the pass begins, and the rows the whole pass reads.
bool Prepare(Qv_Object *obj, Qv_ModePass &pass, bool pan) {
  const DirectionalBlurModeObject *self = Self(obj);
  const Qv_Image *image = pass.image;
  if (!HasPixels(image)) return false;
  const DirectionalBlur p{std::clamp<LONG>(self->length, 1, 255), DirectionStep(self->angle), pan};
  pass.words[0] = IPTR(p.length), pass.words[1] = IPTR(p.step.dx), pass.words[2] = IPTR(p.step.dy);
  const RowRect r = DirectionalBlurRect(p, LONG(image->width), LONG(image->height), pass.x1,
                                        pass.y1, pass.x2, pass.y2);
  return FetchRect(pass, r);
}

IPTR Band(Qv_ModeBandMsg *msg, bool pan) {
  return FinishBand(msg, kDepthsAll, [&](const Qv_ImageLock &rows) {
    const Qv_ModePass &pass = *PassOf(*msg);
    const DirectionalBlur p{LONG(pass.words[0]), {LONG(pass.words[1]), LONG(pass.words[2])}, pan};
    return DirectionalBlurBand(*msg, rows, p);
  });
}

bool PrepareMotion(Qv_Object *obj, Qv_ModePass &pass) { return Prepare(obj, pass, false); }
bool PreparePan(Qv_Object *obj, Qv_ModePass &pass) { return Prepare(obj, pass, true); }
IPTR MotionBand(Qv_Object *, Qv_ModeBandMsg *msg) { return Band(msg, false); }
IPTR PanBand(Qv_Object *, Qv_ModeBandMsg *msg) { return Band(msg, true); }

constexpr BandFunctions kMotionBands{&MotionBand, &PrepareMotion};
constexpr BandFunctions kPanBands{&PanBand, &PreparePan};

ULONG Panel(Qv_Object *obj, bool pan) {
  const DirectionalBlurModeObject *self = Self(obj);
  const ULONG mode = obj->Handle;
  return PanelGroup(pan ? "PanBlur" : "MotionBlur",
                    {AngleRow(mode, Qv_GetCatalogString(91, "Angle"), self->angle,
                              Qv_SetDirectionalBlurAngle),
                     SliderRow(mode,
                               pan ? Qv_GetCatalogString(89, "Radius")
                                   : Qv_GetCatalogString(115, "Strength"),
                               1, 255, self->length, Qv_SetDirectionalBlurLength)});
}

}  // namespace

IPTR DoDirectionalBlur(Qv_Object *obj, ULONG id, IPTR *args, bool pan) {
  DirectionalBlurModeObject *self = Self(obj);
  IPTR result = 0;
  if (Answer(obj, id, args, pan ? kPanBands : kMotionBands, &result)) return result;
  switch (id) {
    case Qv_SetDirectionalBlurLength:
      return SetSetting<Qv_DirectionalBlurMethods, Qv_SetDirectionalBlurLength>(obj, self->length,
                                                                                args[0]);
    case Qv_GetDirectionalBlurLength: return qv::ToWord(self->length);
    case Qv_SetDirectionalBlurAngle:
      return SetSetting<Qv_DirectionalBlurMethods, Qv_SetDirectionalBlurAngle>(obj, self->angle,
                                                                               args[0]);
    case Qv_GetDirectionalBlurAngle: return qv::ToWord(self->angle);
    case Qv_CreateModePanel: return Panel(obj, pan);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

bool SetUpDirectionalBlur(Qv_Object *obj, struct TagItem *) {
  Self(obj)->length = 4, Self(obj)->angle = 45;
  return true;
}

}  // namespace qv::modes

namespace {

IPTR DoMotionBlur(Qv_Object *obj, ULONG id, IPTR *args) {
  return qv::modes::DoDirectionalBlur(obj, id, args, false);
}

constexpr qv::ClassInfo kInfo{.Name = "MotionBlurMode",
                              .Super = "RootMode",
                              .ClassID = 0x808,
                              .InstanceSize = sizeof(qv::modes::DirectionalBlurModeObject),
                              .Do = DoMotionBlur,
                              .Methods = Qv_DirectionalBlurMethods,
                              .Setup = qv::modes::SetUpDirectionalBlur};
using MotionBlurModeClass = qv::ClassOf<kInfo>;

}  // namespace

ULONG Qv_InitMotionBlurModeClass(Qv_GlobalData *gd) { return MotionBlurModeClass::Init(gd); }
void Qv_CleanupMotionBlurModeClass() { MotionBlurModeClass::Cleanup(); }
