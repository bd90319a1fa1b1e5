// GaussianBlurMode: the separable Gaussian blur (GaussianBlurMode.h).
#include "modes/GaussianBlurMode.h"

#include <cmath>
#include <new>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Vls/lib/compose/vectorclones.h"
#include "modes/classes.h"

namespace qv::modes {

namespace {
// The 8-bit passes: weights in 18 fraction bits, the columns of the
// vertical pass kept with 6.
constexpr ULONG kGaussFixedBits = 18, kGaussFixedOne = 1u << kGaussFixedBits;
constexpr ULONG kGaussColumnBits = 6, kGaussRoundUp = (1u << kGaussColumnBits) - 1;
}  // namespace

void BuildGaussKernel(float radius, GaussKernel *k) {
  radius = std::clamp(radius, float(MinOf(Qv_GaussianBlurModeSettings, Qv_SetGaussianBlurRadius)),
                      float(MaxOf(Qv_GaussianBlurModeSettings, Qv_SetGaussianBlurRadius)));
  const LONG R = LONG(std::ceil(radius));
  const double s = double(radius) * 0.600773260851233;
  double w[kGaussMaxTaps], sum = 0;
  for (LONG t = 0; t <= 2 * R; ++t) {
    const double d = double(t - R);
    w[t] = std::exp(-(d * d) / (s * s));
    sum += w[t];
  }
  ULONG fixed_sum = 0;
  double real_sum = 0;
  for (LONG t = 0; t <= 2 * R; ++t) {
    const double n = w[t] / sum;
    k->fixed[t] = ULONG(n * double(kGaussFixedOne));
    fixed_sum += k->fixed[t];
    k->real[t] = n;
    if (t != R) real_sum += n;
  }
  // What truncation left over goes to the centre, so the weights sum to one
  // exactly and a uniform area keeps its value.
  k->fixed[R] += kGaussFixedOne - fixed_sum;
  k->real[R] = 1.0 - real_sum;
  k->R = R;
  k->radius = radius;
}

namespace {

// The multiply-adds of the two passes: acc[i] += w (a[i] + b[i]) for the
// two taps k and -k of the symmetric kernel, and acc[i] += w a[i] for the
// centre. Written plainly for the vectoriser, in a form for processors
// with AVX2 and one for every other; the order of the arithmetic is the
// same in both, so every machine gives the same pixels.

QV_VECTOR_CLONES void MacPair(ULONG *__restrict acc, const UBYTE *a, const UBYTE *b, ULONG w, LONG n) {
  for (LONG i = 0; i < n; ++i) acc[i] += w * (ULONG(a[i]) + ULONG(b[i]));
}
QV_VECTOR_CLONES void MacPair(ULONG *__restrict acc, const ULONG *a, const ULONG *b, ULONG w, LONG n) {
  for (LONG i = 0; i < n; ++i) acc[i] += w * (a[i] + b[i]);
}
QV_VECTOR_CLONES void MacPair(double *__restrict acc, const float *a, const float *b, double w, LONG n) {
  for (LONG i = 0; i < n; ++i) acc[i] += w * (double(a[i]) + double(b[i]));
}
QV_VECTOR_CLONES void MacPair(double *__restrict acc, const double *a, const double *b, double w, LONG n) {
  for (LONG i = 0; i < n; ++i) acc[i] += w * (a[i] + b[i]);
}
QV_VECTOR_CLONES void MulRow(ULONG *__restrict acc, const UBYTE *a, ULONG w, LONG n) {
  for (LONG i = 0; i < n; ++i) acc[i] = w * ULONG(a[i]);
}
QV_VECTOR_CLONES void MulRow(double *__restrict acc, const float *a, double w, LONG n) {
  for (LONG i = 0; i < n; ++i) acc[i] = w * double(a[i]);
}

// acc[x - a] += w (row ya + row yb) over columns a..b, the ends repeating the
// edge columns of what was fetched; only the ends are clamped.
template <class T, class Acc>
void AddRowPair(const PlaneRows<T> &in, LONG ya, LONG yb, LONG a, LONG b, Acc w, Acc *acc) {
  const T *ra = in.Row(ya), *rb = in.Row(yb);
  const LONG m1 = std::max(a, in.x1), m2 = std::min(b, in.x2);
  const Acc left = w * (Acc(ra[in.x1]) + Acc(rb[in.x1]));
  const Acc right = w * (Acc(ra[in.x2]) + Acc(rb[in.x2]));
  for (LONG x = a; x < m1 && x <= b; ++x) acc[x - a] += left;
  if (m1 <= m2) MacPair(acc + (m1 - a), ra + m1, rb + m1, w, m2 - m1 + 1);
  for (LONG x = std::max(m2 + 1, a); x <= b; ++x) acc[x - a] += right;
}

// A row is blurred in blocks of output columns, so that the block's
// vertical sums and its horizontal ones stay in the nearest cache through
// every tap; each block's vertical pass covers its columns and the kernel's
// reach either side.
template <class T>
void GaussPlane(const Qv_BandView<T> &v, const PlaneRows<T> &in, T **out, const GaussKernel &k) {
  constexpr bool kByte = sizeof(T) == 1;
  using Acc = std::conditional_t<kByte, ULONG, double>;
  const LONG R = k.R, block = std::max<LONG>(1024, 4 * R);
  thread_local std::vector<Acc> vline, hline;
  vline.resize(size_t(block + 2 * R)), hline.resize(size_t(block));
  Acc *V = vline.data(), *H = hline.data();
  auto weight = [&](LONG t) { return kByte ? Acc(k.fixed[t]) : Acc(k.real[t]); };
  for (LONG y = v.y1; y <= v.y2; ++y) {
    T *o = out[y - v.y1];
    for (LONG x = v.x1; x <= v.x2; x += block) {
      const LONG n = std::min(v.x2, x + block - 1) - x + 1;
      const LONG a = x - R, b = x + n - 1 + R, cols = b - a + 1;
      // Vertical: the centre row, then the rows at -t and +t together.
      {
        const T *row = in.Row(y);
        const LONG m1 = std::max(a, in.x1), m2 = std::min(b, in.x2);
        for (LONG c = a; c <= b && c < m1; ++c) V[c - a] = weight(R) * Acc(row[in.x1]);
        if (m1 <= m2) MulRow(V + (m1 - a), row + m1, weight(R), m2 - m1 + 1);
        for (LONG c = std::max(m2 + 1, a); c <= b; ++c) V[c - a] = weight(R) * Acc(row[in.x2]);
      }
      for (LONG t = 1; t <= R; ++t) AddRowPair(in, y - t, y + t, a, b, weight(R - t), V);
      if constexpr (kByte)
        for (LONG i = 0; i < cols; ++i) V[i] >>= kGaussFixedBits - kGaussColumnBits;
      // Horizontal, the same way along the row.
      for (LONG i = 0; i < n; ++i) H[i] = weight(R) * V[i + R];
      for (LONG t = 1; t <= R; ++t) MacPair(H, V + R - t, V + R + t, weight(R - t), n);
      T *ob = o + (x - v.x1);
      for (LONG i = 0; i < n; ++i) {
        // 8-bit: the sum is rounded up from its last 63/64, so the kernel's
        // outer taps still reach (an impulse of 255 at radius 3.5 leaves 1
        // at distance 4); sums taken whole, truncated once per pass, keep a
        // uniform area at its value at every radius.
        if constexpr (kByte)
          ob[i] = UBYTE(std::min<ULONG>(255, ((H[i] >> kGaussFixedBits) + kGaussRoundUp) >> kGaussColumnBits));
        else
          ob[i] = float(H[i]);
      }
    }
  }
}

}  // namespace

BandResult GaussianBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows,
                        const GaussKernel &k) {
  return SplitRows(msg, [&](const Qv_ModeBandMsg &part) {
    return ForEachPlane(part, rows, kAllDepths,
                        [&](const auto &v, const auto &in, auto **out, int) {
                          GaussPlane(v, in, out, k);
                          return true;
                        });
  });
}

}  // namespace qv::modes

namespace {

using namespace qv::modes;

struct GaussianBlurModeObject {
  Qv_Object header;
  std::atomic<ULONG> radius_bits;  // the radius, set on any thread
  std::atomic<ULONG> stale;        // the kernel must be rebuilt
  GaussKernel kernel;              // built as a pass begins; passes do not overlap
  Qv_ImageLock kept;               // the buffers of the rows a pass reads, kept for the next
};

using Attributes = qv::Attributes<Qv_GaussianBlurModeMethods>;

GaussianBlurModeObject *Self(Qv_Object *obj) { return SelfOf<GaussianBlurModeObject>(obj); }
float RadiusOf(const GaussianBlurModeObject *self) {
  return Qv_ULONGToFloat(self->radius_bits.load(std::memory_order_acquire));
}

struct GaussFilter {
  struct Settings {
    const GaussKernel *kernel;
  };
  static bool Begin(Qv_Object *obj, const Qv_ModePass &, Settings *s) {
    GaussianBlurModeObject *self = Self(obj);
    const float radius = RadiusOf(self);
    if (self->stale.exchange(0) || self->kernel.radius != radius)
      BuildGaussKernel(radius, &self->kernel);
    s->kernel = &self->kernel;
    return true;
  }
  static Reach ReachOf(const Settings &s, const Qv_Image *) { return {s.kernel->R, s.kernel->R}; }
  static BandResult Band(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Settings &s) {
    return GaussianBand(msg, rows, *s.kernel);
  }
  static Qv_ImageLock *KeptRows(Qv_Object *obj) { return &Self(obj)->kept; }
};

constexpr BandFunctions kBands = FilterFunctions<GaussFilter>();

IPTR SetRadius(Qv_Object *obj, IPTR word) {
  GaussianBlurModeObject *self = Self(obj);
  float radius = RadiusOf(self);
  Attributes::Set<Qv_SetGaussianBlurRadius>(obj, radius, word, 0, [&] {
    self->radius_bits.store(Qv_FloatToULONG(radius), std::memory_order_release);
    self->stale.store(1);
    ModeChanged(obj);
  });
  return Qv_FloatToULONG(radius);
}

// An integer radius from another object; the radius rounded (as stored text
// of RootMode's setting brings back) changes nothing.
IPTR SetIntegerRadius(Qv_Object *obj, IPTR word) {
  constexpr LONG kMost = LONG(MaxOf(Qv_GaussianBlurModeSettings, Qv_SetGaussianBlurRadius));
  const LONG r = std::clamp<LONG>(Qv_WordToLONG(word), 0, kMost);
  if (r != std::lround(RadiusOf(Self(obj)))) SetRadius(obj, Qv_FloatToULONG(float(r)));  // 0: 0.01
  return qv::ToWord(r);
}

IPTR DoGaussianBlurMode(Qv_Object *obj, ULONG id, IPTR *args) {
  IPTR result = 0;
  if (Answer(obj, id, args, kBands, &result)) return result;
  if (AnswerSettings(obj, id, args, Qv_GaussianBlurModeSettings, &result)) return result;
  switch (id) {
    case Qv_SetGaussianBlurRadius: return SetRadius(obj, args[0]);
    case Qv_GetGaussianBlurRadius: return Qv_FloatToULONG(RadiusOf(Self(obj)));
    case Qv_SetModeRadius: return SetIntegerRadius(obj, args[0]);
    case Qv_GetModeRadius: return qv::ToWord(LONG(std::lround(RadiusOf(Self(obj)))));
    case Qv_CreateModePanel:
      return SettingsPanel(obj, Qv_GaussianBlurModeSettings);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

bool Setup(Qv_Object *obj, struct TagItem *) {
  GaussianBlurModeObject *self = Self(obj);
  constexpr float kInitial = float(InitialOf(Qv_GaussianBlurModeSettings, Qv_SetGaussianBlurRadius));
  new (&self->radius_bits) std::atomic<ULONG>(Qv_FloatToULONG(kInitial));
  new (&self->stale) std::atomic<ULONG>(1);
  // RootMode's own radius setting is 3; the blur radius stays 3.5.
  Qv_DoMethod(obj->SuperHandle, Qv_SetModeRadius, 3);
  return true;
}

void Release(Qv_Object *obj) { Qv_CleanupImageLock(&Self(obj)->kept); }

constexpr qv::ClassInfo kInfo{.Name = "GaussianBlurMode",
                              .Super = "RootMode",
                              .ClassID = 0x990,
                              .InstanceSize = sizeof(GaussianBlurModeObject),
                              .Do = DoGaussianBlurMode,
                              .Methods = Qv_GaussianBlurModeMethods,
                              .Setup = Setup,
                              .Release = Release};
using GaussianBlurModeClass = qv::ClassOf<kInfo>;

}  // namespace

ULONG Qv_InitGaussianBlurModeClass(Qv_GlobalData *gd) { return GaussianBlurModeClass::Init(gd); }
void Qv_CleanupGaussianBlurModeClass() { GaussianBlurModeClass::Cleanup(); }
