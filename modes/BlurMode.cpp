// BlurMode: the box blur (BlurMode.h).
#include "modes/BlurMode.h"

#include <bit>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "modes/classes.h"

namespace qv::modes {

// Prepares a division by multiply and shift for n = 2 s + area over 2 area, the mean of sum s
// rounded to nearest. For area 9, sum 22 gives 53 / 18 = 2 and sum 23 gives 55 / 18 = 3. An area
// of 0 is taken as 1, so d is at least 2.
RoundedMean::RoundedMean(ULONG area) : area_(std::max<ULONG>(area, 1)) {
  // floor(n / d) = (n m) >> (N + L) for every n < 2^N, with d = 2 area,
  // L = ceil(log2 d) and m = ceil(2^(N + L) / d); N = 29 covers 2 s + area.
  const uint64_t d = uint64_t(area_) * 2;
  // The bit width of d - 1 is the rounded-up logarithm, exact powers included: d = 8 gives 3, d =
  // 18 gives 5.
  const int L = std::bit_width(d - 1);
  shift_ = 29 + L;
  // Adding d - 1 rounds the quotient up. The multiplier stays within 2^30, so its product with an
  // n below 2^29 fits 64 bits. For byte samples n is at most 511 x area, which allows windows up
  // to 1025 x 1025.
  multiplier_ = ((uint64_t(1) << shift_) + d - 1) / d;
}

namespace {

// Byte samples are summed exactly in integers; other sample types are summed in double.
template <class T>
struct SumOf {
  using type = double;
};
template <>
struct SumOf<UBYTE> {
  using type = ULONG;
};

template <class T>
void BoxPlane(const Qv_BandView<T> &v, const PlaneRows<T> &in, T **out, int plane,
              const BoxSettings &s) {
  using Sum = typename SumOf<T>::type;
  const LONG rx = s.rx, ry = s.ry, n = v.Count();
  const LONG a = v.x1 - rx, b = v.x2 + rx, cols = b - a + 1;
  // The area is the same for every pixel, edges included, because the clamped reads fill the
  // window's places outside the picture.
  const ULONG area = ULONG(2 * rx + 1) * ULONG(2 * ry + 1);
  RunningRows<Sum> &st = ThreadRunningRows<Sum>(s.owner, s.serial, plane);
  // Sums of another width cannot be carried on, so the row mark is reset and the first row is
  // summed in full.
  if (LONG(st.sums.size()) != cols) st.sums.assign(size_t(cols), Sum(0)), st.last_row = kNoRow;
  // Kept per thread to spare an allocation on each call. Old contents do no harm, as each row is
  // read in full before it is added.
  thread_local std::vector<Sum> enter, leave;
  enter.resize(size_t(cols)), leave.resize(size_t(cols));
  Sum *L = st.sums.data();
  Sum *e = enter.data(), *l = leave.data();
  const RoundedMean mean(area);
  const double darea = double(area);
  for (LONG y = v.y1; y <= v.y2; ++y) {
    // A following row costs two row reads whatever ry is; a fresh start reads all 2 ry + 1 rows.
    if (st.Follows(y, v.x1, v.x2)) {
      ReadClampedRow(in, y + ry, a, b, e);
      ReadClampedRow(in, y - ry - 1, a, b, l);
      for (LONG i = 0; i < cols; ++i) L[i] += e[i] - l[i];
    } else {
      ReadClampedRow(in, y - ry, a, b, L);
      for (LONG k = -ry + 1; k <= ry; ++k) {
        ReadClampedRow(in, y + k, a, b, e);
        for (LONG i = 0; i < cols; ++i) L[i] += e[i];
      }
    }
    st.last_row = y, st.x1 = v.x1, st.x2 = v.x2;
    T *o = out[y - v.y1];
    Sum acc = 0;
    for (LONG i = 0; i <= 2 * rx; ++i) acc += L[i];
    for (LONG i = 0;; ++i) {
      // Bytes are rounded to nearest through the prepared multiplier, other types divided
      // directly.
      if constexpr (sizeof(T) == 1)
        o[i] = T(mean(acc));
      else
        o[i] = T(acc / darea);
      // The last pixel must not slide on: cols is n + 2 rx, so the next entering index would lie
      // just past the sums.
      if (i + 1 >= n) break;
      acc += L[i + 2 * rx + 1] - L[i];
    }
  }
}

}  // namespace

BandResult BoxBlurBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const BoxSettings &s) {
  return SplitRows(msg, [&](const Qv_ModeBandMsg &part) {
    return ForEachPlane(part, rows, kAllDepths, [&](const auto &v, const auto &in, auto **out,
                                                          int c) {
      // The plane number c keeps each plane's running sums apart.
      BoxPlane(v, in, out, c, s);
      return true;
    });
  });
}

}  // namespace qv::modes

namespace {

using namespace qv::modes;

struct BlurModeObject {
  Qv_Object header;
  Qv_ImageLock kept;  // the buffers of the rows a pass reads, kept for the next
};

struct BoxFilter {
  using Settings = BoxSettings;
  static bool Begin(Qv_Object *self, const Qv_ModePass &, Settings *s) {
    // The object has no radius fields of its own, so both radii are looked up by their setter ids
    // at the start of a pass.
    s->rx = HeldSetting(self, Qv_BlurModeSettings, Qv_SetModeXRadius);
    s->ry = HeldSetting(self, Qv_BlurModeSettings, Qv_SetModeYRadius);
    s->serial = NextPassSerial();
    s->owner = self;
    return true;
  }
  // BoxPlane widens its rows by rx on both sides and sums ry rows above and below, so the reach is
  // the radii themselves.
  static Reach ReachOf(const Settings &s, const Qv_Image *) { return {s.rx, s.ry}; }
  static BandResult Band(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Settings &s) {
    return BoxBlurBand(msg, rows, s);
  }
  static Qv_ImageLock *KeptRows(Qv_Object *self) { return &SelfOf<BlurModeObject>(self)->kept; }
};

constexpr BandFunctions kBands = FilterFunctions<BoxFilter>();

IPTR DoBlurMode(Qv_Object *obj, ULONG id, IPTR *args) {
  IPTR result = 0;
  if (Answer(obj, id, args, kBands, &result)) return result;
  if (AnswerSettings(obj, id, args, Qv_BlurModeSettings, &result)) return result;
  switch (id) {
    case Qv_CreateModePanel:
      return SettingsPanel(obj, Qv_BlurModeSettings);
    // The radius methods have no cases here: whatever AnswerSettings declines is left to RootMode.
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

bool Setup(Qv_Object *obj, struct TagItem *) {
  SetInitialValues(obj, Qv_BlurModeSettings);
  return true;
}

void Release(Qv_Object *obj) { Qv_CleanupImageLock(&SelfOf<BlurModeObject>(obj)->kept); }

constexpr qv::ClassInfo kInfo{.Name = "BlurMode",
                              .Super = "RootMode",
                              .ClassID = 0x990,
                              .InstanceSize = sizeof(BlurModeObject),
                              .Do = DoBlurMode,
                              .Setup = Setup,
                              .Release = Release};
using BlurModeClass = qv::ClassOf<kInfo>;

}  // namespace

ULONG Qv_InitBlurModeClass(Qv_GlobalData *gd) { return BlurModeClass::Init(gd); }
void Qv_CleanupBlurModeClass() { BlurModeClass::Cleanup(); }
