// RollBlurMode: the rotational blur round a centre (RollBlurMode.h).
#include "modes/RollBlurMode.h"

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Qv/Catalog.h"
#include "Qv/NumericEdit.h"
#include "host/exec/hugeblocks.h"
#include "modes/classes.h"
#include "modes/pointmode.h"

namespace {

using namespace qv::modes;

struct RollBlurModeObject {
  Qv_Object header;
  LONG cx, cy, amount, quality, direct;
  bool centre_set;          // the centre was chosen: binding keeps it
  ULONG x_field, y_field;   // the panel's centre fields, or 0
  LONG seen_w, seen_h;      // the picture's size at the last pass, 0 before
  RollCircles *circles;     // the circles of the last centre and size
  Qv_ImageLock kept;        // the buffers of the picture a pass reads, kept for the next
  // The output block of the last pass worked out whole (WholePass), free
  // for the next: a picture's worth of output, 72 MB at 24 megapixels of
  // 8-bit colour, 288 MB of float. Null while a pass has it.
  std::atomic<std::byte *> spare;
};

RollBlurModeObject *Self(Qv_Object *obj) { return SelfOf<RollBlurModeObject>(obj); }

// A resized picture takes the centre with it to the same relative place;
// the fields are told on their window's thread.
void FollowResize(RollBlurModeObject *self, LONG w, LONG h) {
  if (self->seen_w > 0 && self->seen_h > 0 && (w != self->seen_w || h != self->seen_h)) {
    self->cx = LONG(std::trunc(double(self->cx) * (double(w) / double(self->seen_w))));
    self->cy = LONG(std::trunc(double(self->cy) * (double(h) / double(self->seen_h))));
    if (self->x_field) Qv_DoAsyncMethod(self->x_field, Qv_SetNumericValue, self->cx, 0);
    if (self->y_field) Qv_DoAsyncMethod(self->y_field, Qv_SetNumericValue, self->cy, 0);
  }
  self->seen_w = w, self->seen_h = h;
}

// ---- the pass worked out whole ----------------------------------------------------

// A layer's composite asks for one row at a time, and every row would slide
// along the whole arcs of the circles crossing it, where a sweep along whole
// circles (or a tall band) reads each arc once: as a pass begins its output
// is worked out whole on the worker pool, and its bands copy their rows out.
//
// The output is a block the pass owns (the second work buffer of its rows'
// lock), so no other pass of the object, a nested one included, touches
// it. As the pass ends the block goes back to the object, and the next pass
// over a picture of the same size and depth takes it again: a fresh block
// costs a page fault every 2 MiB as the sweep first writes it. A pass that
// finds none there (another has it) makes its own.
struct WholePass {
  Qv_ImageLock band;   // the pass's rectangle; its input rows are the pass's rows
  Qv_ModeBandMsg msg;  // that band, output rows of the pass's memory
  // The block: its size, the picture it serves and where it goes back to.
  size_t bytes;
  LONG width, height;
  ULONG depth;
  std::atomic<std::byte *> *spare;
};

// The object's spare block when it serves the pass's picture and holds
// `bytes`, else a new one (the spare freed); the spare is empty meanwhile.
std::byte *TakeBlock(RollBlurModeObject *self, const Qv_Image *image, size_t bytes) {
  if (std::byte *block = self->spare.exchange(nullptr)) {
    const WholePass &was = *reinterpret_cast<const WholePass *>(block);
    if (was.bytes >= bytes && was.width == LONG(image->width) &&
        was.height == LONG(image->height) && was.depth == image->depth)
      return block;
    std::free(block);
  }
  auto *block = static_cast<std::byte *>(std::aligned_alloc(64, bytes));
  if (!block) return nullptr;
  // A picture's worth of output is written along the circles, all over it:
  // in small pages its first touches would cost a fault every 4 KiB.
  Qv_AdviseHugePages(block, bytes);
  new (block) WholePass{};
  reinterpret_cast<WholePass *>(block)->bytes = bytes;
  return block;
}

// The pass's end: its block back to the object unless another pass's is
// there already (the lock then frees it).
void GiveBackBlock(Qv_ModePass *pass) {
  auto *block = static_cast<std::byte *>(pass->rows.work2);
  if (!block) return;
  std::byte *none = nullptr;
  if (reinterpret_cast<WholePass *>(block)->spare->compare_exchange_strong(none, block))
    pass->rows.work2 = nullptr;
}

// The message over the pass's rectangle in type T with `planes` output
// planes: row pointer arrays, then rows of a multiple of 64 bytes.
template <class T>
WholePass *LayOutWholePass(RollBlurModeObject *self, Qv_ModePass &pass, size_t planes) {
  const size_t rows = size_t(pass.y2 - pass.y1 + 1);
  const size_t row_bytes = (size_t(pass.x2 - pass.x1 + 1) * sizeof(T) + 63) & ~size_t(63);
  const size_t head = (sizeof(WholePass) + planes * rows * sizeof(T *) + 63) & ~size_t(63);
  std::byte *const memory = TakeBlock(self, pass.image, head + planes * rows * row_bytes);
  if (!memory) return nullptr;
  pass.rows.work2 = memory;
  pass.end = &GiveBackBlock;
  auto *whole = reinterpret_cast<WholePass *>(memory);
  whole->band = {}, whole->msg = {};
  whole->width = LONG(pass.image->width), whole->height = LONG(pass.image->height);
  whole->depth = pass.image->depth;
  whole->spare = &self->spare;
  T **arrays = reinterpret_cast<T **>(memory + sizeof(WholePass));
  for (size_t i = 0; i < planes * rows; ++i)
    arrays[i] = reinterpret_cast<T *>(memory + head + i * row_bytes);
  Qv_ImageLock &band = whole->band;
  band = pass.rows;  // its input rows; what the lock holds stays the pass's
  band.work2 = band.work = nullptr, band.work_size = 0, band.frame_image = nullptr;
  band.image = pass.image, band.layer = pass.layer, band.frame = pass.frame;
  band.x1 = pass.x1, band.y1 = pass.y1, band.x2 = pass.x2, band.y2 = pass.y2;
  Qv_ModeBandMsg &msg = whole->msg;
  msg.band = &band;
  msg.pass = &pass;
  T **out[4] = {};
  if (planes == 1)
    out[3] = arrays;
  else
    for (size_t c = 0; c < 3; ++c) out[c] = arrays + c * rows;
  if constexpr (sizeof(T) == 1)
    msg.out_r = out[0], msg.out_g = out[1], msg.out_b = out[2], msg.out_single = out[3];
  else
    msg.fout_r = out[0], msg.fout_g = out[1], msg.fout_b = out[2], msg.fout_single = out[3];
  return whole;
}

// Null when the pass's lock holds a second buffer already, or the memory
// cannot be had.
WholePass *NewWholePass(RollBlurModeObject *self, Qv_ModePass &pass) {
  if (pass.rows.work2 || pass.end || pass.x1 > pass.x2 || pass.y1 > pass.y2) return nullptr;
  switch (DepthOf(pass.image)) {
    case Depth::Grey8: return LayOutWholePass<UBYTE>(self, pass, 1);
    case Depth::Colour8: return LayOutWholePass<UBYTE>(self, pass, 3);
    case Depth::GreyFloat: return LayOutWholePass<float>(self, pass, 1);
    case Depth::ColourFloat: return LayOutWholePass<float>(self, pass, 3);
    default: return nullptr;
  }
}

template <class T>
bool CopyWholeRows(const WholePass &whole, const Qv_ModeBandMsg &msg) {
  const Qv_BandView<T> from = Qv_ViewOfBand<T>(whole.msg), to = Qv_ViewOfBand<T>(msg);
  const size_t bytes = size_t(to.Count()) * sizeof(T);
  for (int c = 0; c < 4; ++c) {
    T **const source = c < 3 ? from.out[c] : from.out_single;
    T **const target = c < 3 ? to.out[c] : to.out_single;
    if (!source) continue;
    if (!target) return false;
    for (LONG y = to.y1; y <= to.y2; ++y)
      std::memcpy(target[y - to.y1], source[y - from.y1] + (to.x1 - from.x1), bytes);
  }
  return true;
}

// A band's rows out of the whole pass; false when the band is of another
// picture or reaches beyond the pass.
bool CopyFromWholePass(const WholePass &whole, const Qv_ModeBandMsg &msg) {
  const Qv_ImageLock &made = whole.band, *b = msg.band;
  if (!b || b->image != made.image || b->x1 > b->x2 || b->y1 > b->y2 || b->x1 < made.x1 ||
      b->x2 > made.x2 || b->y1 < made.y1 || b->y2 > made.y2)
    return false;
  const Depth d = DepthOf(made.image);
  return d == Depth::Grey8 || d == Depth::Colour8 ? CopyWholeRows<UBYTE>(whole, msg)
                                                  : CopyWholeRows<float>(whole, msg);
}

// ---- the class's part of the pass ----------------------------------------------------

struct Filter {
  struct Settings {
    RollBlur blur;
    const WholePass *made;  // the pass's output worked out whole, or null
  };
  // On the pass's own thread, before its bands: the circles are drawn
  // again here when the centre or the size changed, never in a band.
  static bool Begin(Qv_Object *obj, const Qv_ModePass &pass, Settings *s) {
    RollBlurModeObject *self = Self(obj);
    const LONG w = LONG(pass.image->width), h = LONG(pass.image->height);
    FollowResize(self, w, h);
    *s = {{nullptr, self->cx, self->cy, self->amount, self->quality,
           RollReach(self->cx, self->cy, w, h)},
          nullptr};
    if (self->direct) return true;
    if (!self->circles) self->circles = new (std::nothrow) RollCircles;
    if (!self->circles) return false;
    if (!self->circles->BuiltFor(self->cx, self->cy, w, h) &&
        !self->circles->Build(self->cx, self->cy, w, h))
      return false;
    s->blur.circles = self->circles;
    return true;
  }
  static Reach ReachOf(const Settings &, const Qv_Image *image) {
    return {LONG(image->width), LONG(image->height)};
  }
  static BandResult Band(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Settings &s) {
    if (s.made && CopyFromWholePass(*s.made, msg)) return BandResult::Done;
    return RollBlurBand(msg, rows, s.blur);
  }
  static Qv_ImageLock *KeptRows(Qv_Object *obj) { return &Self(obj)->kept; }
};

// The filter's preparation, then the whole pass worked out. (The direct
// way costs a pixel the same in any band.)
bool PrepareRoll(Qv_Object *obj, Qv_ModePass &pass) {
  if (!PrepareFilter<Filter>(obj, pass)) return false;
  Filter::Settings s = SettingsOf<Filter::Settings>(pass);
  if (!s.blur.circles) return true;
  const WholePass *whole = NewWholePass(Self(obj), pass);
  if (whole && RollBlurBand(whole->msg, pass.rows, s.blur) == BandResult::Done) {
    s.made = whole;
    StoreSettings(pass, s);
  }
  return true;
}

constexpr BandFunctions kBands{&FilterBand<Filter>, &PrepareRoll};

ULONG Panel(Qv_Object *obj) {
  RollBlurModeObject *self = Self(obj);
  const Setting *s = Qv_RollBlurModeSettings;
  return PanelGroup(ModeTitle(obj), {CentreRows(obj, s, Qv_SetRollCentreX, Qv_SetRollCentreY,
                                            Qv_CentreRoll, &self->x_field, &self->y_field),
                                 SettingRow(obj, s, Qv_SetRollAmount),
                                 SettingRow(obj, s, Qv_SetRollQuality),
                                 SettingRow(obj, s, Qv_SetRollDirect)});
}

IPTR DoRollBlur(Qv_Object *obj, ULONG id, IPTR *args) {
  RollBlurModeObject *self = Self(obj);
  IPTR result = 0;
  if (Answer(obj, id, args, kBands, &result)) return result;
  if (AnswerSettings(obj, id, args, Qv_RollBlurModeSettings, &result)) return result;
  constexpr const auto &kTable = Qv_RollBlurModeMethods;
  switch (id) {
    case Qv_SetRollAmount: return SetSetting<kTable, Qv_SetRollAmount>(obj, self->amount, args[0]);
    case Qv_GetRollAmount: return qv::ToWord(self->amount);
    case Qv_SetRollQuality:
      return SetSetting<kTable, Qv_SetRollQuality>(obj, self->quality, args[0]);
    case Qv_GetRollQuality: return qv::ToWord(self->quality);
    case Qv_SetRollCentreX:
      self->centre_set = true;
      return SetSetting<kTable, Qv_SetRollCentreX>(obj, self->cx, args[0]);
    case Qv_GetRollCentreX: return qv::ToWord(self->cx);
    case Qv_SetRollCentreY:
      self->centre_set = true;
      return SetSetting<kTable, Qv_SetRollCentreY>(obj, self->cy, args[0]);
    case Qv_GetRollCentreY: return qv::ToWord(self->cy);
    case Qv_CentreRoll: CentreOnBoundImage(obj, Qv_SetRollCentreX, Qv_SetRollCentreY); return 0;
    case Qv_SetRollDirect: return SetSetting<kTable, Qv_SetRollDirect>(obj, self->direct, args[0]);
    case Qv_GetRollDirect: return qv::ToWord(self->direct);
    case Qv_SetModeImage:
      return BindCentred(obj, args, Qv_SetRollCentreX, Qv_SetRollCentreY, &self->centre_set);
    case Qv_CreateModePanel: return Panel(obj);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

bool SetUp(Qv_Object *obj, struct TagItem *) {
  new (&Self(obj)->spare) std::atomic<std::byte *>(nullptr);
  SetInitialValues(obj, Qv_RollBlurModeSettings);
  return true;
}

void Release(Qv_Object *obj) {
  RollBlurModeObject *self = Self(obj);
  delete self->circles;
  self->circles = nullptr;
  Qv_CleanupImageLock(&self->kept);
  std::free(self->spare.exchange(nullptr));
}

constexpr qv::ClassInfo kInfo{.Name = "RollBlurMode",
                              .Super = "RootMode",
                              .ClassID = 0xA58,
                              .InstanceSize = sizeof(RollBlurModeObject),
                              .Do = DoRollBlur,
                              .Methods = Qv_RollBlurModeMethods,
                              .Setup = SetUp,
                              .Release = Release};
using RollBlurModeClass = qv::ClassOf<kInfo>;

}  // namespace

ULONG Qv_InitRollBlurModeClass(Qv_GlobalData *gd) { return RollBlurModeClass::Init(gd); }
void Qv_CleanupRollBlurModeClass() { RollBlurModeClass::Cleanup(); }
