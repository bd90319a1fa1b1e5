// What the filter modes share: the modes that read a neighbourhood of each
// output pixel (or another place of the picture) from the composite below
// their layer.
//
// A filter is written as (modekit.h) a band algorithm - a pure function
// over the band and the wider rows of its pass - and the class around it.
// This header adds, once for every filter:
//
//   - the pass: as a pass begins (on the caller's thread) the class takes
//     its settings, says how far beyond the pass it reads (its Reach), and
//     the base reads one copy of the composite below over that area, shared
//     by every band and thread of the pass (whole-image application reads
//     the undo planes, where its bands read, so both show one picture);
//   - rows: a plane of those wider rows as an accessor by absolute row and
//     column with the edge rows and columns repeated outward, so no pointer
//     is ever formed outside the rows fetched;
//   - the outcome of a band: done, a depth the filter does not handle (the
//     input is copied to the output, result 1), or failed (copied too,
//     result 0);
//   - subclass filters that rework the output of their base filter;
//   - running sums kept per thread across the consecutive rows of one pass
//     (a pass is one picture: its serial number is the generation that a
//     sum carried from row to row must match);
//   - the direction and light steps of the directional filters and the
//     filters' pseudo-random numbers, seeded by setting and row;
//   - the rows of the options panels.
//
// Passes of one mode object do not overlap (the image's processing
// semaphore serialises them); the bands of one pass may run on every core.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#include "host/exec/workers.h"
#include "modes/modekit.h"

namespace qv::modes {

// ---- the pass -----------------------------------------------------------------

// How far beyond its band a filter reads: columns on either side, rows above
// and below.
struct Reach {
  LONG x = 0, y = 0;
};

// The source of every filter's wider rows: the image core, or a fake that a
// test puts in place for its scope.
RowSource &FilterRows();
class ScopedFilterRows {
 public:
  explicit ScopedFilterRows(RowSource *source);
  ~ScopedFilterRows();
  ScopedFilterRows(const ScopedFilterRows &) = delete;
  ScopedFilterRows &operator=(const ScopedFilterRows &) = delete;

 private:
  RowSource *previous_;
};

// Reads the rows of a pass enlarged by the reach, cut to the image (rows and
// columns beyond it are the edge ones, repeated by the accessor). False when
// nothing can be had. With `kept`, a lock the filter object keeps from pass
// to pass, the rows are read into its buffers, which stay for the next pass
// (fresh memory for a picture's worth of rows at every pass costs more than
// the read itself); the pass's lock then only borrows them.
bool FetchFilterRows(Qv_ModePass &pass, const Reach &reach, Qv_ImageLock *kept = nullptr);

// A new pass serial: the generation of the picture a pass reads.
ULONG NextPassSerial();

// The words of a pass: the filter's own settings in the first six (copied
// in as the pass begins; trivially copyable, at most 48 bytes), the inner
// band call of a reworking subclass in the last two.
constexpr size_t kPassSettingsBytes = 6 * sizeof(IPTR);
template <class S>
void StoreSettings(Qv_ModePass &pass, const S &s) {
  static_assert(std::is_trivially_copyable_v<S> && sizeof(S) <= kPassSettingsBytes);
  std::memcpy(pass.words, &s, sizeof(S));
}
template <class S>
S SettingsOf(const Qv_ModePass &pass) {
  static_assert(std::is_trivially_copyable_v<S> && sizeof(S) <= kPassSettingsBytes);
  S s;
  std::memcpy(&s, pass.words, sizeof(S));
  return s;
}

// ---- rows -------------------------------------------------------------------

// One plane of the rows fetched for a pass, by absolute row and column; rows
// and columns beyond what was fetched (which is what lies in the image) are
// the nearest fetched ones.
template <class T>
struct PlaneRows {
  T *const *rows = nullptr;
  LONG x1 = 0, y1 = 0, x2 = -1, y2 = -1;  // what was fetched, inside the image

  bool Valid() const { return rows != nullptr && x1 <= x2 && y1 <= y2; }
  LONG ClampRow(LONG y) const { return std::clamp(y, y1, y2); }
  LONG ClampColumn(LONG x) const { return std::clamp(x, x1, x2); }
  // Row y; element x is column x for x1 <= x <= x2.
  const T *Row(LONG y) const { return rows[ClampRow(y)]; }
  T At(LONG x, LONG y) const { return Row(y)[ClampColumn(x)]; }
};

// The plane c (0..2 R, G, B; 3 the single plane) of a lock in type T.
template <class T>
PlaneRows<T> PlaneOf(const Qv_ImageLock &lock, int c) {
  PlaneRows<T> p;
  if constexpr (sizeof(T) == 1) {
    UBYTE **const planes[4] = {lock.rows_r, lock.rows_g, lock.rows_b, lock.rows_single};
    p.rows = planes[c];
  } else {
    float **const planes[4] = {lock.frows_r, lock.frows_g, lock.frows_b, lock.frows_single};
    p.rows = planes[c];
  }
  p.x1 = lock.x1, p.y1 = lock.y1, p.x2 = lock.x2, p.y2 = lock.y2;
  return p;
}

// Copies row y of a plane over columns a..b (any, clamped) into dst[0 ..
// b - a]: the middle is one copy, only the ends repeat the edge columns.
template <class T, class D>
void ReadClampedRow(const PlaneRows<T> &p, LONG y, LONG a, LONG b, D *dst) {
  const T *row = p.Row(y);
  LONG x = a;
  for (; x < p.x1 && x <= b; ++x) *dst++ = D(row[p.x1]);
  const LONG mid_end = std::min(b, p.x2);
  for (; x <= mid_end; ++x) *dst++ = D(row[x]);
  for (; x <= b; ++x) *dst++ = D(row[p.x2]);
}

// Row y of a plane over columns a..b: read in place where all of them were
// fetched, else copied into line (b - a + 1 values) with the edge columns
// repeated.
template <class T>
const T *ClampedRow(const PlaneRows<T> &p, LONG y, LONG a, LONG b, T *line) {
  if (a >= p.x1 && b <= p.x2) return p.Row(y) + a;
  ReadClampedRow(p, y, a, b, line);
  return line;
}

// ---- the outcome of a band ------------------------------------------------------

enum class BandResult { Done, Unhandled, Failed };

// The planes a band works on, by depth: 8-bit grey (the single plane),
// 8-bit colour (R, G, B), float grey, float colour. Calls
// fn(Qv_BandView<T>, PlaneRows<T> in, T **out-rows index c, c) for each
// plane; Unhandled for another depth or missing rows.
template <class Fn>
BandResult ForEachPlane(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, Depths depths,
                        Fn &&fn);

// The output planes of a band by its depth: fn(T{}, output rows, plane)
// with plane 3 for the single plane of a grey picture, 0..2 for colour.
// False for another depth.
template <class Fn>
bool ForEachOutput(const Qv_ModeBandMsg &msg, Fn &&fn) {
  auto run = [&](auto tag, bool grey) {
    using T = decltype(tag);
    const Qv_BandView<T> v = Qv_ViewOfBand<T>(msg);
    if (grey) {
      if (v.out_single) fn(tag, v.out_single, 3);
    } else if (v.out[0] && v.out[1] && v.out[2]) {
      for (int c = 0; c < 3; ++c) fn(tag, v.out[c], c);
    }
    return true;
  };
  switch (DepthOf(msg.band->image)) {
    case Depth::Grey8: return run(UBYTE{}, true);
    case Depth::Colour8: return run(UBYTE{}, false);
    case Depth::GreyFloat: return run(float{}, true);
    case Depth::ColourFloat: return run(float{}, false);
    default: return false;
  }
}

// Ends a band: the input is copied through unless it was done; 0 for a
// failed band.
IPTR FinishBand(const Qv_ModeBandMsg &msg, BandResult r);

// A filter class's part of the pass:
//
//   struct F {
//     struct Settings { ... };                              // <= 48 bytes
//     static bool Begin(Qv_Object *self, const Qv_ModePass &, Settings *);
//     static Reach ReachOf(const Settings &, const Qv_Image *image);
//     static BandResult Band(const Qv_ModeBandMsg &, const Qv_ImageLock &rows,
//                            const Settings &);
//     static Qv_ImageLock *KeptRows(Qv_Object *self);  // optional: rows kept
//   };                                                 // between passes, freed
//                                                      // with Qv_CleanupImageLock
//
// FilterFunctions<F>() gives the band functions modekit's Answer takes.
template <class F>
Qv_ImageLock *KeptRowsOf(Qv_Object *self) {
  if constexpr (requires { F::KeptRows(self); })
    return F::KeptRows(self);
  else
    return nullptr;
}
template <class F>
bool PrepareFilter(Qv_Object *self, Qv_ModePass &pass) {
  typename F::Settings s{};
  if (!F::Begin(self, pass, &s)) return false;
  StoreSettings(pass, s);
  return FetchFilterRows(pass, F::ReachOf(s, pass.image), KeptRowsOf<F>(self));
}
template <class F>
IPTR FilterBand(Qv_Object *, Qv_ModeBandMsg *msg) {
  const Qv_ModePass *pass = PassOf(*msg);
  if (!pass) return FinishBand(*msg, BandResult::Failed);
  return FinishBand(*msg, F::Band(*msg, pass->rows, SettingsOf<typename F::Settings>(*pass)));
}
template <class F>
constexpr BandFunctions FilterFunctions() {
  return BandFunctions{&FilterBand<F>, &PrepareFilter<F>};
}

// Runs fn(message) over a band, split into parts of rows on the worker pool
// when the band is tall (whole-image application); each part is a message
// of its own (band lock copy, output rows from its first row). The worst
// outcome of the parts. A part has at least min_rows rows (more for a
// filter whose part reads far around itself).
template <class Fn>
BandResult SplitRows(const Qv_ModeBandMsg &msg, Fn &&fn, LONG min_rows = 8);

// ---- subclass filters -----------------------------------------------------------

// A filter that reworks its base filter's output: as the pass begins the base
// (the superclass part) prepares it and names its band call, which is kept in
// the pass's last two words; the subclass's band calls it first, then
// reworks the output rows (its own settings in words 4 and 5, which the base
// leaves alone when its settings fit 32 bytes).
bool PrepareReworked(Qv_Object *self, Qv_ModePass &pass, Qv_ModeBandFunc rework);
// The base's band; false when it failed (its output then holds the input).
bool RunBaseBand(Qv_ModeBandMsg *msg);
constexpr int kReworkWord = 4;
template <Qv_ModeBandFunc Rework>
bool PrepareReworkedWith(Qv_Object *self, Qv_ModePass &pass) {
  return PrepareReworked(self, pass, Rework);
}
// The dispatcher of a reworking filter with nothing of its own but the
// rework: everything else is its base filter's.
template <Qv_ModeBandFunc Rework>
IPTR DispatchReworked(Qv_Object *obj, ULONG id, IPTR *args) {
  static constexpr BandFunctions kFns{Rework, &PrepareReworkedWith<Rework>};
  IPTR result = 0;
  if (Answer(obj, id, args, kFns, &result)) return result;
  return Qv_DoMethodA(obj->SuperHandle, id, args);
}

// ---- running sums ---------------------------------------------------------------

constexpr LONG kNoRow = 0xFFFFFF;

// The state of a running sum carried from row to row on one thread: the
// pass and plane it belongs to, the last row produced and the columns it was
// produced for, and the column sums.
template <class S>
struct RunningRows {
  const void *owner = nullptr;
  ULONG serial = 0;
  int plane = -1;
  LONG last_row = kNoRow, x1 = 0, x2 = -1;
  std::vector<S> sums;
  // Whether row y over x1..x2 continues what this state last produced.
  bool Follows(LONG y, LONG a, LONG b) const { return last_row == y - 1 && x1 == a && x2 == b; }
};

// This thread's running state for (owner, pass serial, plane); a state of
// another pass, owner or plane comes back reset (no row). A few states are
// kept per thread, so several filter layers on one thread keep theirs.
template <class S>
RunningRows<S> &ThreadRunningRows(const void *owner, ULONG serial, int plane) {
  constexpr int kSlots = 8;
  thread_local RunningRows<S> slots[kSlots];
  thread_local unsigned next = 0;
  for (RunningRows<S> &r : slots)
    if (r.owner == owner && r.serial == serial && r.plane == plane) return r;
  RunningRows<S> &r = slots[next++ % kSlots];
  r.owner = owner, r.serial = serial, r.plane = plane;
  r.last_row = kNoRow, r.x1 = 0, r.x2 = -1;
  return r;
}

// ---- pseudo-random numbers ---------------------------------------------------------

// The filters' generator: x = x 214013 + 2531011 (mod 2^32), each number
// (x >> 16) & 0x7FFF. A row's state comes from the mode's stored seed and the
// row alone, so a preview, a commit and any split into bands or threads give
// the same pixels.
struct FilterRandom {
  ULONG x;
  FilterRandom(ULONG seed, LONG row) : x(seed ^ (ULONG(row) * 0x9E3779B9u)) {}
  ULONG Next() {
    x = x * 214013u + 2531011u;
    return (x >> 16) & 0x7FFF;
  }
};

// ---- direction and light steps ---------------------------------------------------

// One step of about a pixel along an angle: (1025 cos t, 1025 sin t) with
// t = angle + 90 degrees, in 1/1024 pixel, each made an integer by the
// filter's rounding and held to 16 bits. Sample k of a line lies at
// ((k dx) >> 10, (k dy) >> 10), the shifts rounding toward minus infinity.
enum class StepRounding { Floor, Ceiling };
struct Step {
  LONG dx = 0, dy = 0;
};
Step DirectionStep(LONG angle, StepRounding rounding);
// The light step of the relief filters: the direction step with each
// component strictly between 512 and 1024 made 1024.
Step LightStep(LONG angle, StepRounding rounding);
// The offset of sample k along one component.
inline LONG StepOffset(LONG k, LONG d) { return LONG(WORD((k * d) >> 10)); }
// How far k = 0 .. length samples reach: (|length d| >> 10) + 1 each way.
Reach StepReach(const Step &s, LONG length);

// ---- settings held by RootMode ---------------------------------------------------

// (A RootMode setting a filter holds to its own range is declared with the
// filter's settings: settings.h.)
// A RootMode setting as the pass begins, through the class part's getter.
LONG ModeSetting(Qv_Object *obj, ULONG getter);

// ---- templates ---------------------------------------------------------------------

template <class Fn>
BandResult ForEachPlane(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, Depths depths,
                        Fn &&fn) {
  const Depth d = DepthOf(msg.band->image);
  auto colour = [&](auto tag) {
    using T = decltype(tag);
    const Qv_BandView<T> v = Qv_ViewOfBand<T>(msg);
    if (!v.HasColour()) return BandResult::Unhandled;
    for (int c = 0; c < 3; ++c) {
      const PlaneRows<T> in = PlaneOf<T>(rows, c);
      if (!in.Valid()) return BandResult::Failed;
      if (!fn(v, in, v.out[c], c)) return BandResult::Failed;
    }
    return BandResult::Done;
  };
  auto single = [&](auto tag) {
    using T = decltype(tag);
    const Qv_BandView<T> v = Qv_ViewOfBand<T>(msg);
    if (!v.HasSingle()) return BandResult::Unhandled;
    const PlaneRows<T> in = PlaneOf<T>(rows, 3);
    if (!in.Valid()) return BandResult::Failed;
    return fn(v, in, v.out_single, 3) ? BandResult::Done : BandResult::Failed;
  };
  switch (d) {
    case Depth::Grey8: return Has(depths, Depth::Grey8) ? single(UBYTE{}) : BandResult::Unhandled;
    case Depth::Colour8: return Has(depths, Depth::Colour8) ? colour(UBYTE{}) : BandResult::Unhandled;
    case Depth::GreyFloat:
      return Has(depths, Depth::GreyFloat) ? single(float{}) : BandResult::Unhandled;
    case Depth::ColourFloat:
      return Has(depths, Depth::ColourFloat) ? colour(float{}) : BandResult::Unhandled;
    default: return BandResult::Unhandled;
  }
}

template <class Fn>
BandResult SplitRows(const Qv_ModeBandMsg &msg, Fn &&fn, LONG min_rows) {
  const Qv_ImageLock *b = msg.band;
  const LONG rows = b->y2 - b->y1 + 1;
  const ULONG workers = Qv_WorkerCount();
  if (workers <= 1 || rows < 2 * min_rows) return fn(msg);
  const LONG parts = std::min<LONG>(rows / min_rows, LONG(workers) * 4);
  std::atomic<int> worst{int(BandResult::Done)};
  auto run = [&](ULONG index, ULONG) {
    const LONG first = b->y1 + LONG(int64_t(rows) * index / parts);
    const LONG last = b->y1 + LONG(int64_t(rows) * (index + 1) / parts) - 1;
    Qv_ImageLock band = *b;
    band.y1 = first, band.y2 = last;
    Qv_ModeBandMsg part = msg;
    part.band = &band;
    const LONG skip = first - b->y1;
    for (UBYTE ***o : {&part.out_r, &part.out_g, &part.out_b, &part.out_single})
      if (*o) *o += skip;
    for (float ***o : {&part.fout_r, &part.fout_g, &part.fout_b, &part.fout_single})
      if (*o) *o += skip;
    const int r = int(fn(static_cast<const Qv_ModeBandMsg &>(part)));
    int seen = worst.load();
    while (r > seen && !worst.compare_exchange_weak(seen, r)) {
    }
  };
  Qv_RunBandsWith(ULONG(parts), run);
  return BandResult(worst.load());
}

}  // namespace qv::modes
