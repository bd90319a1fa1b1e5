// The multiple-vision modes' band and class part (visionbands.h).
#include "modes/visionbands.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "Qv/Catalog.h"
#include "modes/filtercontrols.h"
#include "modes/filterlines.h"
#include "modes/pointmode.h"

namespace qv::modes {

namespace {

// Blends several displaced samples of the picture into each output pixel, by minimum, maximum or
// mean, and connects that to the object system. A pass copies the object's settings into a Vision,
// and the reach and the bands are then both worked out from that copy. VisionOffsetsOf turns it
// into displacements, SamplesOf lists them for the number of copies, and CombinePlane gathers them
// a row at a time; the five-copy maximum goes through PentaMaximumPlane instead. The dispatcher
// tries the band functions first, then the shared settings, then the family's own methods, and
// leaves the rest to the superclass.
constexpr double kRadiansPerDegree = 0.017453292519943295;

// The shift rounds towards minus infinity, while Extent drops the sign first, so the two can
// differ by one: a product of -1500 gives -2 here and 1 there. The extra 1 in the margin m covers
// that.
LONG Shifted(LONG f, LONG d) { return LONG((int64_t(f) * d) >> 10); }
LONG Extent(LONG f, LONG d) { return LONG(std::llabs(int64_t(f) * d) >> 10); }

// The sample displacements (dx, dy) of a class and style (every style but
// Penta's maximum, which mirrors).
struct Samples {
  // Nine places are exactly what the largest case fills: the pixel and two crosses of four. Add
  // checks no bound, so a longer list needs larger arrays.
  LONG dx[9], dy[9];
  int n = 0;
  void Add(LONG x, LONG y) { dx[n] = x, dy[n] = y, ++n; }
  // Four points a quarter turn apart: p = 3, q = 1 gives (-3, -1), (3, 1), (1, -3) and (-1, 3).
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
void CombinePlane(const Qv_BandView<T> &v, const PlaneRows<T> &in, T **out, const Samples &s,
                  LONG style) {
  const LONG n = v.Count();
  LONG *acc = ScratchLine<LONG>(size_t(n));
  for (LONG y = v.y1; y <= v.y2; ++y) {
    // The minimum starts at 255, the top of the 8-bit range VisionBand admits; a deeper plane
    // would need another start.
    const LONG start = style == kVisionMinimum ? 255 : 0;
    std::fill(acc, acc + n, start);
    for (int i = 0; i < s.n; ++i) {
      const LONG sy = y + s.dy[i];
      if (style == kVisionMinimum)
        ForShifted(in, sy, v.x1, v.x2, s.dx[i],
                   [acc](LONG j, T t) { acc[j] = std::min(acc[j], LONG(t)); });
      else if (style == kVisionMaximum)
        ForShifted(in, sy, v.x1, v.x2, s.dx[i],
                   [acc](LONG j, T t) { acc[j] = std::max(acc[j], LONG(t)); });
      else
        ForShifted(in, sy, v.x1, v.x2, s.dx[i], [acc](LONG j, T t) { acc[j] += LONG(t); });
    }
    T *o = out[y - v.y1];
    // The sum is divided once, at the end, so a uniform area comes back exactly: nine samples of
    // 200 make 1800, and 1800 / 9 is 200. Other means are truncated, 7 over two samples giving 3.
    if (style == kVisionMean)
      for (LONG j = 0; j < n; ++j) o[j] = T(acc[j] / s.n);
    else
      for (LONG j = 0; j < n; ++j) o[j] = T(acc[j]);
  }
}

// Penta's maximum: the pixel, x + v, and three mirror images.
template <class T>
void PentaMaximumPlane(const Qv_BandView<T> &v, const PlaneRows<T> &in, T **out,
                       const VisionOffsets &o) {
  // W and H are the last column and row, not the size, so that W - x mirrors column x within the
  // picture.
  const LONG W = LONG(v.image->width) - 1, H = LONG(v.image->height) - 1, p = o.p, q = o.q;
  for (LONG y = v.y1; y <= v.y2; ++y) {
    T *m = out[y - v.y1];
    auto keep = [m](LONG j, T t) { m[j] = std::max(m[j], t); };
    // This pass assigns rather than compares, so it must come first: the later ones take the
    // maximum with what it left in the output row.
    ForShifted(in, y, v.x1, v.x2, 0, [m](LONG j, T t) { m[j] = t; });
    ForShifted(in, y + q, v.x1, v.x2, p, keep);                // x + v
    // Mirroring column x - p gives W - (x - p), which is W + p less x: with W = 99, p = 10 and x =
    // 30, column 79.
    ForMirrored(in, H - (y - q), v.x1, v.x2, W + p, keep);     // x - v turned half round
    ForMirrored(in, y - p, v.x1, v.x2, W - q, keep);           // x + (Q, -P) mirrored left to right
    ForShifted(in, H - (y + p), v.x1, v.x2, -q, keep);         // x - (Q, -P) mirrored top to bottom
  }
}

}  // namespace

// The ranges the family's rows declare (every class's the same; only the
// angle at creation differs).
QV_MODE_SETTINGS_OF(kVisionRows, QV_VISIONMODE_ROWS, 0);

VisionOffsets VisionOffsetsOf(const Vision &vision, LONG w, LONG h) {
  VisionOffsets o{};
  // The 90 degrees make angle 0 point down the image, where the cosine is 0 and the sine 1. Only
  // the second direction below uses this value.
  const double a = double(vision.angle + 90) * kRadiansPerDegree;
  const Step f = DirectionStep(vision.angle, StepRounding::Floor);
  // The product is taken in 64 bits before the division: 40 percent of a 640 x 480 picture is 40 x
  // 480 / 100 = 192 pixels.
  o.d = LONG(int64_t(RangeOf(kVisionRows, Qv_SetVisionPercent).Hold(vision.percent)) * std::min(w, h) / 100);
  o.p = Shifted(f.dx, o.d), o.q = Shifted(f.dy, o.d);
  LONG reach = std::max(Extent(f.dx, o.d), Extent(f.dy, o.d));
  // For fewer copies p2 and q2 stay 0, and SamplesOf does not use them.
  if (vision.copies >= 8) {
    // Turned by a further 45 degrees, in radians.
    const Step f2{LONG(std::floor(1025.0 * std::cos(a + M_PI / 4))),
                  LONG(std::floor(1025.0 * std::sin(a + M_PI / 4)))};
    o.p2 = Shifted(f2.dx, o.d), o.q2 = Shifted(f2.dy, o.d);
    reach = std::max({reach, Extent(f2.dx, o.d), Extent(f2.dy, o.d)});
  }
  o.m = reach + 1;
  // The row margin is at least d + 1, even where a slanting direction makes both components
  // shorter than d.
  o.my = std::max(o.m, o.d + 1);
  return o;
}

Reach VisionReach(const Vision &vision, LONG w, LONG h) {
  // The whole picture is asked for in every style of the five copies, though only the maximum
  // mirrors.
  if (vision.copies == 5) return {w, h};  // it mirrors about the whole picture
  const VisionOffsets o = VisionOffsetsOf(vision, w, h);
  return {o.m, o.my};
}

BandResult VisionBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Vision &vision) {
  const Qv_Image *image = msg.band->image;
  // Measured on the whole image, not the band, so that every band of a pass uses the same
  // displacements.
  const VisionOffsets o = VisionOffsetsOf(vision, LONG(image->width), LONG(image->height));
  const LONG style = RangeOf(kVisionRows, Qv_SetVisionStyle).Hold(vision.style);
  const Samples s = SamplesOf(vision, o);
  return ForEachPlane(msg, rows, kGrey8 | kColour8,
                      [&](const auto &v, const auto &in, auto **out, int) {
                        if (vision.copies == 5 && style == kVisionMaximum)
                          PentaMaximumPlane(v, in, out, o);
                        else
                          CombinePlane(v, in, out, s, style);
                        return true;
                      });
}

namespace {

VisionModeObject *Self(Qv_Object *obj) { return SelfOf<VisionModeObject>(obj); }

Vision VisionOf(const VisionModeObject *self, LONG copies) {
  return {copies, self->percent, self->angle, self->style};
}

// The number of copies is a template argument because the object does not store it, and Begin is
// given only the object and the pass.
template <LONG Copies>
struct Filter {
  using Settings = Vision;
  static bool Begin(Qv_Object *obj, const Qv_ModePass &, Settings *s) {
    *s = VisionOf(Self(obj), Copies);
    return true;
  }
  static Reach ReachOf(const Settings &s, const Qv_Image *image) {
    return VisionReach(s, LONG(image->width), LONG(image->height));
  }
  static BandResult Band(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Settings &s) {
    return VisionBand(msg, rows, s);
  }
  // These buffers belong to the object and outlast a pass; ReleaseVision cleans them up.
  static Qv_ImageLock *KeptRows(Qv_Object *obj) { return &Self(obj)->kept; }
};

template <LONG Copies>
constexpr BandFunctions kBands = FilterFunctions<Filter<Copies>>();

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

}  // namespace

void ReleaseVision(Qv_Object *obj) { Qv_CleanupImageLock(&Self(obj)->kept); }

IPTR DoVision(Qv_Object *obj, ULONG id, IPTR *args, LONG copies, const Setting *settings) {
  VisionModeObject *self = Self(obj);
  IPTR result = 0;
  if (Answer(obj, id, args, BandsOf(copies), &result)) return result;
  if (AnswerSettings(obj, id, args, settings, &result)) return result;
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
    case Qv_CreateModePanel: return SettingsPanel(obj, settings);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

// Takes the class's own rows rather than kVisionRows, whose default angle is 0, so each class
// starts at its own angle.
bool SetUpVision(Qv_Object *obj, const Setting *settings) {
  SetInitialValues(obj, settings);
  return true;
}

}  // namespace qv::modes
