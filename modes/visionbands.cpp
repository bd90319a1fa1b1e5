// The multiple-vision modes' band and class part (visionbands.h).
#include "modes/visionbands.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "Qv/Catalog.h"
#include "modes/filtercontrols.h"
#include "modes/filtersteps.h"
#include "modes/pointmode.h"

namespace qv::modes {

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;

LONG Shifted(LONG f, LONG d) { return LONG((int64_t(f) * d) >> 10); }
LONG Reach(LONG f, LONG d) { return LONG(std::llabs(int64_t(f) * d) >> 10); }

// The sample displacements (dx, dy) of a class and style (every style but
// Penta's maximum, which mirrors).
struct Samples {
  LONG dx[9], dy[9];
  int n = 0;
  void Add(LONG x, LONG y) { dx[n] = x, dy[n] = y, ++n; }
  void AddCross(LONG p, LONG q) { Add(-p, -q), Add(p, q), Add(q, -p), Add(-q, p); }
};

Samples SamplesOf(const Vision &vision, const VisionOffsets &o) {
  Samples s;
  const LONG p = o.p, q = o.q;
  switch (vision.copies) {
    case 2: s.Add(-p, -q), s.Add(p, q); break;
    case 3: s.Add(0, 0), s.Add(-p, -q), s.Add(p, q); break;
    case 4: s.AddCross(p, q); break;
    case 5:
      s.Add(0, 0);
      if (vision.style == kVisionMean)
        s.Add(p, q), s.Add(p, -q), s.Add(q, -p), s.Add(-q, p);
      else
        s.AddCross(p, q);
      break;
    case 8: s.AddCross(p, q), s.AddCross(o.p2, o.q2); break;
    default: s.Add(0, 0), s.AddCross(p, q), s.AddCross(o.p2, o.q2); break;
  }
  return s;
}

template <class T>
void CombinePlane(const SourcePlane<T> &src, const Qv_BandView<T> &v, int c, const Samples &s,
                  LONG style) {
  const LONG n = v.Count();
  LONG *acc = ScratchLine<LONG>(size_t(n));
  for (LONG y = v.y1; y <= v.y2; ++y) {
    const LONG start = style == kVisionMinimum ? 255 : 0;
    std::fill(acc, acc + n, start);
    for (int i = 0; i < s.n; ++i) {
      const T *row = src.Row(y + s.dy[i]);
      if (style == kVisionMinimum)
        ForShifted(row, src.w, v.x1, v.x2, s.dx[i],
                   [acc](LONG j, T t) { acc[j] = std::min(acc[j], LONG(t)); });
      else if (style == kVisionMaximum)
        ForShifted(row, src.w, v.x1, v.x2, s.dx[i],
                   [acc](LONG j, T t) { acc[j] = std::max(acc[j], LONG(t)); });
      else
        ForShifted(row, src.w, v.x1, v.x2, s.dx[i], [acc](LONG j, T t) { acc[j] += LONG(t); });
    }
    T *out = OutRowOf(v, c, y);
    if (style == kVisionMean)
      for (LONG j = 0; j < n; ++j) out[j] = T(acc[j] / s.n);
    else
      for (LONG j = 0; j < n; ++j) out[j] = T(acc[j]);
  }
}

// Penta's maximum: the pixel, x + v, and three mirror images.
template <class T>
void PentaMaximumPlane(const SourcePlane<T> &src, const Qv_BandView<T> &v, int c,
                       const VisionOffsets &o) {
  const LONG W = src.w - 1, H = src.h - 1, p = o.p, q = o.q;
  for (LONG y = v.y1; y <= v.y2; ++y) {
    const T *self = src.Row(y), *moved = src.Row(y + q), *turned = src.Row(H - (y - q));
    const T *mirrored_x = src.Row(y - p), *mirrored_y = src.Row(H - (y + p));
    T *out = OutRowOf(v, c, y);
    for (LONG x = v.x1; x <= v.x2; ++x) {
      T m = self[x];
      m = std::max(m, moved[src.Column(x + p)]);
      m = std::max(m, turned[src.Column(W - (x - p))]);
      m = std::max(m, mirrored_x[src.Column(W - (x + q))]);
      m = std::max(m, mirrored_y[src.Column(x - q)]);
      out[x - v.x1] = m;
    }
  }
}

}  // namespace

VisionOffsets VisionOffsetsOf(const Vision &vision, LONG w, LONG h) {
  VisionOffsets o{};
  const double a = double(vision.angle + 90) * kRadiansPerDegree;
  const Step f = DirectionStepOfRadians(a);
  o.d = LONG(int64_t(std::clamp<LONG>(vision.percent, 1, 100)) * std::min(w, h) / 100);
  o.p = Shifted(f.dx, o.d), o.q = Shifted(f.dy, o.d);
  LONG reach = std::max(Reach(f.dx, o.d), Reach(f.dy, o.d));
  if (vision.copies >= 8) {
    const Step f2 = DirectionStepOfRadians(a + M_PI / 4);
    o.p2 = Shifted(f2.dx, o.d), o.q2 = Shifted(f2.dy, o.d);
    reach = std::max({reach, Reach(f2.dx, o.d), Reach(f2.dy, o.d)});
  }
  o.m = reach + 1;
  o.my = std::max(o.m, o.d + 1);
  return o;
}

RowRect VisionRect(const Vision &vision, LONG w, LONG h, LONG x1, LONG y1, LONG x2, LONG y2) {
  if (vision.copies == 5) return {0, 0, w - 1, h - 1};  // it mirrors about the whole picture
  const VisionOffsets o = VisionOffsetsOf(vision, w, h);
  return WidenedRect(w, h, x1, y1, x2, y2, o.m, o.my);
}

bool VisionBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &source, const Vision &vision) {
  const Qv_Image *image = msg.band ? msg.band->image : nullptr;
  if (!HasPixels(image)) return false;
  const VisionOffsets o = VisionOffsetsOf(vision, LONG(image->width), LONG(image->height));
  const LONG style = std::clamp<LONG>(vision.style, 0, 2);
  const Samples s = SamplesOf(vision, o);
  return ForEachPlane(msg, source, kDepthGrey8 | kDepthColour8,
                      [&](const auto &src, const auto &v, int c) {
                        if (vision.copies == 5 && style == kVisionMaximum)
                          PentaMaximumPlane(src, v, c, o);
                        else
                          CombinePlane(src, v, c, s, style);
                      });
}

namespace {

VisionModeObject *Self(Qv_Object *obj) { return SelfOf<VisionModeObject>(obj); }

Vision VisionOf(const VisionModeObject *self, LONG copies) {
  return {copies, std::clamp<LONG>(self->percent, 1, 100), self->angle,
          std::clamp<LONG>(self->style, 0, 2)};
}

template <LONG Copies>
bool Prepare(Qv_Object *obj, Qv_ModePass &pass) {
  const Qv_Image *image = pass.image;
  if (!HasPixels(image)) return false;
  const Vision vision = VisionOf(Self(obj), Copies);
  pass.words[0] = IPTR(vision.percent), pass.words[1] = IPTR(vision.angle);
  pass.words[2] = IPTR(vision.style);
  return FetchRect(pass, VisionRect(vision, LONG(image->width), LONG(image->height), pass.x1,
                                    pass.y1, pass.x2, pass.y2));
}

template <LONG Copies>
IPTR Band(Qv_Object *, Qv_ModeBandMsg *msg) {
  return FinishBand(msg, kDepthGrey8 | kDepthColour8, [&](const Qv_ImageLock &rows) {
    const Qv_ModePass &pass = *PassOf(*msg);
    const Vision vision{Copies, LONG(pass.words[0]), LONG(pass.words[1]), LONG(pass.words[2])};
    return VisionBand(*msg, rows, vision);
  });
}

template <LONG Copies>
constexpr BandFunctions kBands{&Band<Copies>, &Prepare<Copies>};

const BandFunctions &BandsOf(LONG copies) {
  switch (copies) {
    case 2: return kBands<2>;
    case 3: return kBands<3>;
    case 4: return kBands<4>;
    case 5: return kBands<5>;
    case 8: return kBands<8>;
    default: return kBands<9>;
  }
}

const char *TitleOf(LONG copies) {
  switch (copies) {
    case 2: return "DoubleVision";
    case 3: return "TripleVision";
    case 4: return "QuadVision";
    case 5: return "PentaVision";
    case 8: return "OctaVision";
    default: return "NonaVision";
  }
}

ULONG Panel(Qv_Object *obj, LONG copies) {
  const VisionModeObject *self = Self(obj);
  const ULONG mode = obj->Handle;
  return PanelGroup(
      TitleOf(copies),
      {AngleRow(mode, Qv_GetCatalogString(91, "Angle"), self->angle, Qv_SetVisionAngle),
       SliderRow(mode, Qv_GetCatalogString(88, "Amount"), 1, 100, self->percent,
                 Qv_SetVisionPercent),
       ChoiceRow(mode, Qv_GetCatalogString(70, "Mode"),
                 {Qv_GetCatalogString(102, "Minimum"), Qv_GetCatalogString(103, "Maximum"),
                  Qv_GetCatalogString(105, "Average")},
                 self->style, Qv_SetVisionStyle)});
}

}  // namespace

IPTR DoVision(Qv_Object *obj, ULONG id, IPTR *args, LONG copies) {
  VisionModeObject *self = Self(obj);
  IPTR result = 0;
  if (Answer(obj, id, args, BandsOf(copies), &result)) return result;
  switch (id) {
    case Qv_SetVisionPercent:
      return SetSetting<Qv_VisionModeMethods, Qv_SetVisionPercent>(obj, self->percent, args[0]);
    case Qv_GetVisionPercent: return qv::ToWord(self->percent);
    case Qv_SetVisionAngle:
      return SetSetting<Qv_VisionModeMethods, Qv_SetVisionAngle>(obj, self->angle, args[0]);
    case Qv_GetVisionAngle: return qv::ToWord(self->angle);
    case Qv_SetVisionStyle:
      return SetSetting<Qv_VisionModeMethods, Qv_SetVisionStyle>(obj, self->style, args[0]);
    case Qv_GetVisionStyle: return qv::ToWord(self->style);
    case Qv_CreateModePanel: return Panel(obj, copies);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

bool SetUpVision(Qv_Object *obj, LONG angle) {
  VisionModeObject *self = Self(obj);
  self->percent = 40, self->angle = angle, self->style = kVisionMaximum;
  return true;
}

}  // namespace qv::modes
