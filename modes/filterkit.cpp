// What the filter modes share (filterkit.h).
#include "modes/filterkit.h"

#include <cmath>

#include "Qv/Root.h"

namespace qv::modes {

namespace {

// Prepares the passes of the filter modes and ends their bands. As a pass begins, FetchFilterRows
// fills its rows from the current row source, and the bands then read them. For a reworking
// subclass, PrepareReworked saves the base's band call in the pass, where RunBaseBand finds it.
// The step functions turn an angle into fixed-point offsets and the reach they need.
CoreRows gCoreRows;
std::atomic<RowSource *> gFilterRows{&gCoreRows};
std::atomic<ULONG> gPassSerial{0};

}  // namespace

RowSource &FilterRows() { return *gFilterRows.load(std::memory_order_acquire); }

// A null source selects the core rows. Scopes must end in reverse order, as each puts back the
// source it replaced.
ScopedFilterRows::ScopedFilterRows(RowSource *source)
    : previous_(gFilterRows.exchange(source ? source : &gCoreRows)) {}
ScopedFilterRows::~ScopedFilterRows() { gFilterRows.store(previous_); }

ULONG NextPassSerial() {
  ULONG s = gPassSerial.fetch_add(1, std::memory_order_relaxed) + 1;
  // When the counter wraps to 0 another number is taken, because 0 is the serial of an unused
  // RunningRows.
  return s ? s : gPassSerial.fetch_add(1, std::memory_order_relaxed) + 1;
}

bool FetchFilterRows(Qv_ModePass &pass, const Reach &reach, Qv_ImageLock *kept) {
  const Qv_Image *image = pass.image;
  if (!image || image->width == 0 || image->height == 0) return false;
  const LONG w = LONG(image->width), h = LONG(image->height);
  const LONG rx = std::max<LONG>(reach.x, 0), ry = std::max<LONG>(reach.y, 0);
  // With width 100, columns 0..31 and reach 5 this gives 0..36.
  const LONG x1 = std::clamp<LONG>(pass.x1 - rx, 0, w - 1);
  const LONG x2 = std::clamp<LONG>(pass.x2 + rx, 0, w - 1);
  const LONG y1 = std::clamp<LONG>(pass.y1 - ry, 0, h - 1);
  const LONG y2 = std::clamp<LONG>(pass.y2 + ry, 0, h - 1);
  // Such a pass skips the kept buffers and goes through FetchPassRows.
  const bool undo_planes = pass.whole_image && pass.frame == image->frame;
  if (kept && !undo_planes) {
    kept->image = pass.image, kept->layer = pass.whole_image ? nullptr : pass.layer;
    kept->frame = pass.frame;
    kept->x1 = x1, kept->y1 = y1, kept->x2 = x2, kept->y2 = y2;
    RowSource &source = FilterRows();
    if (!source.Get(kept)) return false;
    source.Free(kept);  // the rows stay in its buffers
    Qv_CleanupImageLock(&pass.rows);
    pass.rows = *kept;
    // The work buffers and frame image stay with kept alone; the pass only borrows the row
    // pointers.
    pass.rows.work = pass.rows.work2 = nullptr, pass.rows.work_size = 0;
    pass.rows.frame_image = nullptr;
  } else if (!FetchPassRows(pass, pass.frame, x1, y1, x2, y2, FilterRows())) {
    return false;
  }
  // The accessors clamp to what was asked for, whatever the lock holds.
  Qv_ImageLock &rows = pass.rows;
  rows.x1 = x1, rows.y1 = y1, rows.x2 = x2, rows.y2 = y2;
  return true;
}

IPTR FinishBand(const Qv_ModeBandMsg &msg, BandResult r) {
  // An unhandled depth still counts as success once the input is copied; only Failed gives 0.
  if (r == BandResult::Done) return 1;
  PassThrough(msg);
  return r == BandResult::Failed ? 0 : 1;
}

// ---- subclass filters -------------------------------------------------------------

bool PrepareReworked(Qv_Object *self, Qv_ModePass &pass, Qv_ModeBandFunc rework) {
  IPTR words[2] = {reinterpret_cast<IPTR>(&pass), 0};
  // Cleared first, so that values left from before cannot pass for the superclass's answer.
  pass.func = nullptr, pass.part = nullptr;
  if (!Qv_DoMethodA(self->SuperHandle, Qv_GetModeBandCall, words) || !pass.func || !pass.part)
    return false;
  // Saved only after the base has prepared the pass; its settings end before word 6.
  pass.words[6] = reinterpret_cast<IPTR>(pass.func);
  pass.words[7] = reinterpret_cast<IPTR>(pass.part);
  pass.func = rework;
  pass.part = self;
  return true;
}

bool RunBaseBand(Qv_ModeBandMsg *msg) {
  const Qv_ModePass *pass = PassOf(*msg);
  if (!pass || !pass->words[6]) {
    PassThrough(*msg);
    return false;
  }
  auto func = reinterpret_cast<Qv_ModeBandFunc>(pass->words[6]);
  // The base's function gets its own part as the object, not the subclass's.
  return func(reinterpret_cast<Qv_Object *>(pass->words[7]), msg) != 0;
}

// ---- steps -------------------------------------------------------------------------

namespace {

LONG Rounded(double v, StepRounding r) {
  return LONG(WORD(r == StepRounding::Floor ? std::floor(v) : std::ceil(v)));
}

}  // namespace

Step DirectionStep(LONG angle, StepRounding rounding) {
  // Double precision throughout, so every machine takes the same steps.
  const double t = double(angle + 90) * 0.017453292519943295;
  // Angle 45 gives (-725, 724) with Floor and (-724, 725) with Ceiling.
  return {Rounded(std::cos(t) * 1025.0, rounding), Rounded(std::sin(t) * 1025.0, rounding)};
}

Step LightStep(LONG angle, StepRounding rounding) {
  Step s = DirectionStep(angle, rounding);
  for (LONG *c : {&s.dx, &s.dy})
    if (*c > 512 && *c < 1024) *c = 1024;
  return s;
}

Reach StepReach(const Step &s, LONG length) {
  // The 1 covers shifts that round down: for length 10 and dx -725, the offset is -8 while 7250 >>
  // 10 is 7.
  return {LONG(WORD((std::abs(length * s.dx) >> 10) + 1)),
          LONG(WORD((std::abs(length * s.dy) >> 10) + 1))};
}

// ---- settings ------------------------------------------------------------------------

LONG ModeSetting(Qv_Object *obj, ULONG getter) {
  IPTR none[2] = {0, 0};
  return Qv_WordToLONG(Qv_DoMethodA(obj->Handle, getter, none));
}

}  // namespace qv::modes
