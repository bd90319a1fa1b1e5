// BloomBlurMode: the box blur that lets highlights bleed (BloomBlurMode.h).
#include "modes/BloomBlurMode.h"

#include <array>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "modes/classes.h"
#include "modes/filterlines.h"
#include "modes/pointmode.h"

namespace qv::modes {

// Turns radii and spread into sampling steps and the sample count. All three are first held to
// their declared ranges, which also bounds the divisor: at most 511 x 511 samples of weight 1355
// sum to about 354 million, well within a ULONG.
BloomSettings BloomSettingsOf(LONG rx, LONG ry, LONG spread) {
  BloomSettings s{};
  constexpr const Setting *kDeclared = Qv_BloomBlurModeSettings;
  s.rx = RangeOf(kDeclared, Qv_SetBloomXRadius).Hold(rx);
  s.ry = RangeOf(kDeclared, Qv_SetBloomYRadius).Hold(ry);
  spread = RangeOf(kDeclared, Qv_SetBloomSpread).Hold(spread);
  // With radius 3 and spread 50 the step is 6 x 50 / 100 = 3, so offsets 0, 3 and 6 are sampled.
  // Radius 0 or spread 100 would give step 0, which would divide by zero below and stall the
  // sampling loops, hence the least step of 1.
  s.column_step = std::max<LONG>(1, (2 * s.rx * (100 - spread)) / 100);
  s.row_step = std::max<LONG>(1, (2 * s.ry * (100 - spread)) / 100);
  // Counts the offsets the sampling loops visit, both ends included: 2 ry = 6 gives (6 + 3) / 3 =
  // 3 rows at step 3 and 7 rows at step 1. It must agree with the loops in SampledColumns and
  // BloomPlane, or the mean is off.
  const LONG rows = (2 * s.ry + s.row_step) / s.row_step;        // 0, step, ... < 2 ry + 1
  const LONG columns = (2 * s.rx + s.column_step) / s.column_step;
  s.divisor = ULONG(rows * columns);
  return s;
}

namespace {

// Worked out at compile time, so weighing a sample is one lookup. The largest entry, 1355, fits a
// UWORD; the curve bends at 201, which weighs 221.
constexpr std::array<UWORD, 256> kWeights = [] {
  std::array<UWORD, 256> w{};
  for (LONG v = 0; v < 256; ++v) w[size_t(v)] = UWORD(BloomWeight(v));
  return w;
}();

// Row y's weights over columns a..b (edges repeated) into dst.
void ReadWeights(const PlaneRows<UBYTE> &p, LONG y, LONG a, LONG b, ULONG *dst) {
  const UBYTE *row = p.Row(y);
  LONG x = a;
  // The three loops share x: columns left of the plane repeat its first value, those inside are
  // read directly, and those to the right repeat the last. Each stops at b as well, so exactly b -
  // a + 1 weights are written even if the span misses the plane.
  for (; x < p.x1 && x <= b; ++x) *dst++ = kWeights[row[p.x1]];
  for (const LONG end = std::min(b, p.x2); x <= end; ++x) *dst++ = kWeights[row[x]];
  for (; x <= b; ++x) *dst++ = kWeights[row[p.x2]];
}

// The column sums of row y: carried from the row before on this thread,
// or summed afresh over the window.
void RunningColumns(const PlaneRows<UBYTE> &in, LONG y, LONG a, LONG b, const BloomSettings &s,
                    RunningRows<ULONG> &st, LONG x1, LONG x2) {
  const LONG cols = b - a + 1;
  ULONG *L = st.sums.data();
  // One scratch line is cut in two, the entering row in the first half and the leaving row in the
  // second.
  ULONG *e = ScratchLine<ULONG>(size_t(cols) * 2), *l = e + cols;
  // For ry = 3, going from row 9 to row 10 moves the window from 6..12 to 7..13, so row 13 enters
  // and row 6 leaves. Otherwise all 2 ry + 1 rows are summed.
  if (st.Follows(y, x1, x2)) {
    ReadWeights(in, y + s.ry, a, b, e);
    ReadWeights(in, y - s.ry - 1, a, b, l);
    // The difference may wrap below zero, but unsigned arithmetic is modulo 2^32, so the new sum
    // comes out exact.
    for (LONG i = 0; i < cols; ++i) L[i] += e[i] - l[i];
  } else {
    ReadWeights(in, y - s.ry, a, b, L);
    for (LONG k = -s.ry + 1; k <= s.ry; ++k) {
      ReadWeights(in, y + k, a, b, e);
      for (LONG i = 0; i < cols; ++i) L[i] += e[i];
    }
  }
  // Recorded after either branch, since the next row is judged against these values.
  st.last_row = y, st.x1 = x1, st.x2 = x2;
}

// The column sums of row y over the sampled rows of its window.
void SampledColumns(const PlaneRows<UBYTE> &in, LONG y, LONG a, LONG b, const BloomSettings &s,
                    ULONG *L) {
  const LONG cols = b - a + 1;
  ULONG *e = ScratchLine<ULONG>(size_t(cols));
  // The top row of the window overwrites L, so nothing is carried from the row before; the loop
  // then adds the rows at each further step.
  ReadWeights(in, y - s.ry, a, b, L);
  for (LONG k = s.row_step; k <= 2 * s.ry; k += s.row_step) {
    ReadWeights(in, y - s.ry + k, a, b, e);
    for (LONG i = 0; i < cols; ++i) L[i] += e[i];
  }
}

void BloomPlane(const Qv_BandView<UBYTE> &v, const PlaneRows<UBYTE> &in, UBYTE **out, int plane,
                const BloomSettings &s) {
  const LONG rx = s.rx, n = v.Count(), a = v.x1 - rx, b = v.x2 + rx, cols = b - a + 1;
  // Sliding drops one line and adds one, which is right only when every row and column is sampled.
  // With any larger step the whole set of samples shifts, so each sum is taken anew.
  const bool running = s.row_step == 1 && s.column_step == 1;
  RunningRows<ULONG> &st = ThreadRunningRows<ULONG>(s.owner, s.serial, plane);
  // A change of width makes the carried sums meaningless, so they are cleared and the row mark
  // reset to force a full sum. L is fetched only afterwards, because assign may move the storage.
  if (LONG(st.sums.size()) != cols) st.sums.assign(size_t(cols), 0), st.last_row = kNoRow;
  const FloorDivider divide(s.divisor);
  ULONG *L = st.sums.data();
  for (LONG y = v.y1; y <= v.y2; ++y) {
    if (running)
      RunningColumns(in, y, a, b, s, st, v.x1, v.x2);
    else
      SampledColumns(in, y, a, b, s, L);
    UBYTE *o = out[y - v.y1];
    if (running) {
      ULONG acc = 0;
      // L starts rx columns left of the first pixel, so entries 0 to 2 rx are that pixel's window.
      for (LONG i = 0; i <= 2 * rx; ++i) acc += L[i];
      for (LONG i = 0;; ++i) {
        // Weights above 255 can push the mean past a byte. In a 3 x 3 window, one 255 among eight
        // 100s gives 2155 / 9 = 239, but two among seven give 3410 / 9 = 378, cut to 255.
        o[i] = UBYTE(std::min<ULONG>(255, divide(acc)));
        // Leaves before the slide: after the last pixel the entering column would be L[cols], one
        // past the end.
        if (i + 1 >= n) break;
        acc += L[i + 2 * rx + 1] - L[i];
      }
    } else {
      for (LONG i = 0; i < n; ++i) {
        ULONG acc = 0;
        for (LONG j = 0; j <= 2 * rx; j += s.column_step) acc += L[i + j];
        o[i] = UBYTE(std::min<ULONG>(255, divide(acc)));
      }
    }
  }
}

}  // namespace

BandResult BloomBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const BloomSettings &s) {
  return SplitRows(msg, [&](const Qv_ModeBandMsg &part) {
    return ForEachPlane(part, rows, kGrey8 | kColour8,
                        [&](const auto &v, const auto &in, auto **out, int c) {
                          // BloomPlane takes only UBYTE planes, so the call is compiled only where
                          // the generic lambda is instantiated for them.
                          if constexpr (std::is_same_v<std::decay_t<decltype(**out)>, UBYTE>)
                            BloomPlane(v, in, out, c, s);
                          return true;
                        });
  });
}

}  // namespace qv::modes

namespace {

using namespace qv::modes;

struct BloomBlurModeObject {
  Qv_Object header;
  LONG rx, ry, spread;
  Qv_ImageLock kept;
};

BloomBlurModeObject *Self(Qv_Object *obj) { return SelfOf<BloomBlurModeObject>(obj); }

struct BloomFilter {
  using Settings = BloomSettings;
  static bool Begin(Qv_Object *obj, const Qv_ModePass &, Settings *s) {
    const BloomBlurModeObject *self = Self(obj);
    *s = BloomSettingsOf(self->rx, self->ry, self->spread);
    // Serial and owner, together with the plane, pick out the running sums in BloomPlane, so sums
    // belong to one pass of one object.
    s->serial = NextPassSerial();
    s->owner = obj;
    return true;
  }
  // The window spreads rx columns and ry rows to each side of a pixel, whatever the sampling step.
  static Reach ReachOf(const Settings &s, const Qv_Image *) { return {s.rx, s.ry}; }
  static BandResult Band(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Settings &s) {
    return BloomBand(msg, rows, s);
  }
  static Qv_ImageLock *KeptRows(Qv_Object *obj) { return &Self(obj)->kept; }
};

constexpr BandFunctions kBands = FilterFunctions<BloomFilter>();

template <ULONG Id>
IPTR Set(Qv_Object *obj, LONG &field, IPTR word) {
  // The result of SetSetting is dropped, because these setters are declared to answer 0.
  SetSetting<Qv_BloomBlurModeMethods, Id>(obj, field, word);
  return 0;
}

IPTR DoBloomBlurMode(Qv_Object *obj, ULONG id, IPTR *args) {
  BloomBlurModeObject *self = Self(obj);
  IPTR result = 0;
  if (Answer(obj, id, args, kBands, &result)) return result;
  if (AnswerSettings(obj, id, args, Qv_BloomBlurModeSettings, &result)) return result;
  switch (id) {
    case Qv_SetBloomXRadius: return Set<Qv_SetBloomXRadius>(obj, self->rx, args[0]);
    case Qv_GetBloomXRadius: return qv::ToWord(self->rx);
    case Qv_SetBloomYRadius: return Set<Qv_SetBloomYRadius>(obj, self->ry, args[0]);
    case Qv_GetBloomYRadius: return qv::ToWord(self->ry);
    case Qv_SetBloomSpread: return Set<Qv_SetBloomSpread>(obj, self->spread, args[0]);
    case Qv_GetBloomSpread: return qv::ToWord(self->spread);
    case Qv_CreateModePanel:
      return SettingsPanel(obj, Qv_BloomBlurModeSettings);
    // What this class does not answer goes on to RootMode with its arguments unchanged.
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

bool Setup(Qv_Object *obj, struct TagItem *) {
  SetInitialValues(obj, Qv_BloomBlurModeSettings);
  return true;
}

void Release(Qv_Object *obj) { Qv_CleanupImageLock(&Self(obj)->kept); }

constexpr qv::ClassInfo kInfo{.Name = "BloomBlurMode",
                              .Super = "RootMode",
                              .ClassID = 0x990,
                              .InstanceSize = sizeof(BloomBlurModeObject),
                              .Do = DoBloomBlurMode,
                              .Methods = Qv_BloomBlurModeMethods,
                              .Setup = Setup,
                              .Release = Release};
using BloomBlurModeClass = qv::ClassOf<kInfo>;

}  // namespace

ULONG Qv_InitBloomBlurModeClass(Qv_GlobalData *gd) { return BloomBlurModeClass::Init(gd); }
void Qv_CleanupBloomBlurModeClass() { BloomBlurModeClass::Cleanup(); }
