// RubPaintMode: rub-through with the paint colour added (RubPaintMode.h).
#include "modes/RubPaintMode.h"

#include "Vls/lib/record/image.h"
#include "modes/RubThruMode.h"
#include "modes/classes.h"
#include "modes/modekit.h"

namespace qv::modes {

namespace {

// Fourth power of p scaled to a byte by two truncating squarings, so low values nearly vanish: 128
// gives 16384 >> 8 = 64, then 4096 >> 8 = 16.
inline LONG Curve(LONG p) {
  const LONG q = (p * p) >> 8;
  return (q * q) >> 8;
}

// The part's band function and instance, kept in the pass beside its own
// words.
enum : int { kPartFunc = 5, kPartInstance = 6 };

// Runs the RubThruMode band first, then reworks the rows it wrote. The stored instance is handed
// to the stored function because that function belongs to the part, not to this object.
template <bool kBurn>
IPTR PaintBand(Qv_Object *, Qv_ModeBandMsg *msg) {
  const Qv_ModePass *pass = msg->pass;
  auto func = reinterpret_cast<Qv_ModeBandFunc>(pass->words[kPartFunc]);
  func(reinterpret_cast<Qv_Object *>(pass->words[kPartInstance]), msg);
  AddRubPaint(*msg, kBurn);
  return 1;
}

}  // namespace

// Works in place on output rows that already hold the rub-through, so it must run after the part's
// band. Any depth but 8-bit colour, or a missing layer, leaves those rows as they are.
void AddRubPaint(const Qv_ModeBandMsg &msg, bool burn) {
  if (DepthOf(msg.band->image) != Depth::Colour8) return;
  const Qv_BandView<UBYTE> v = Qv_ViewOfBand<UBYTE>(msg);
  const Qv_Image *layer = v.layer;
  if (!v.HasColour() || !layer) return;
  UBYTE col[3];
  PaintColour(layer, col);
  const LayerPlane<UBYTE> coverage = Coverage<UBYTE>(layer);
  const LayerPlane<UBYTE> planes[3] = {ColourPlane<UBYTE>(layer, 0), ColourPlane<UBYTE>(layer, 1),
                                       ColourPlane<UBYTE>(layer, 2)};
  for (LONG y = v.y1; y <= v.y2; ++y) {
    UBYTE *out[3] = {v.OutRow(0, y), v.OutRow(1, y), v.OutRow(2, y)};
    // Coverage takes precedence over colour planes; a layer with neither keeps the plain
    // rub-through.
    if (coverage.Valid()) {
      const UBYTE *row = coverage.Row(y);
      for (LONG x = v.x1; x <= v.x2; ++x) {
        // With c = 128 and a colour value of 200, k is 16: the plain form adds 200 x 16 / 255 =
        // 12, the burn form writes 216 whatever was there.
        const LONG c = coverage.At(row, x), k = Curve(c);
        for (int ch = 0; ch < 3; ++ch) {
          UBYTE &o = out[ch][x - v.x1];
          if (!burn)
            o = UBYTE(std::min<LONG>(o + col[ch] * k / 255, 255));
          else if (c < 255)
            o = UBYTE(std::min<LONG>(col[ch] + k, 255));
        }
      }
    } else if (planes[0].Valid()) {
      // Here the rubbed-through value is overwritten, not added to, and burn makes no difference.
      for (int ch = 0; ch < 3; ++ch) {
        const UBYTE *row = planes[ch].Row(y);
        for (LONG x = v.x1; x <= v.x2; ++x)
          out[ch][x - v.x1] = UBYTE(std::min<LONG>(Curve(planes[ch].At(row, x)) + col[ch], 255));
      }
    }
  }
}

// Paint has to follow the rub-through on both routes: with a pass it is wrapped into the pass's
// function, without one it is added after the superclass has processed the band.
IPTR DispatchRubPaint(Qv_Object *obj, ULONG id, IPTR *args, bool burn) {
  switch (id) {
    case Qv_GetModeBandCall: {
      auto *pass = reinterpret_cast<Qv_ModePass *>(args[0]);
      if (!pass || !Qv_DoMethodA(obj->SuperHandle, id, args) || !pass->func) return 0;
      // The superclass call above filled in func and part. Both are saved before being replaced
      // below, otherwise PaintBand would call itself. Words 5 and 6 are free because RubThruMode
      // uses 0 to 3 and 7.
      pass->words[kPartFunc] = reinterpret_cast<IPTR>(pass->func);
      pass->words[kPartInstance] = reinterpret_cast<IPTR>(pass->part);
      pass->func = burn ? &PaintBand<true> : &PaintBand<false>;
      pass->part = obj;
      return 1;
    }
    case Qv_ProcessModeBand: {
      Qv_ModeBandMsg *msg = Qv_ModeBandFromWords(args);
      if (msg->pass) return msg->pass->func(msg->pass->part, msg);
      Qv_DoMethodA(obj->SuperHandle, id, args);
      if (msg->band && msg->band->image) AddRubPaint(*msg, burn);
      return 1;
    }
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

// The operator is fixed to replacement, so the paint is added to the bare source value. The tags
// are not read.
ULONG MakeRubPaintPart(struct TagItem *) {
  return Qv_CreateObject("RubThruMode", Qv_SetRubThruOperator, kRubReplace);
}

}  // namespace qv::modes

namespace {

IPTR DoRubPaint(Qv_Object *obj, ULONG id, IPTR *args) {
  return qv::modes::DispatchRubPaint(obj, id, args, false);
}

constexpr qv::ClassInfo kInfo{.Name = "RubPaintMode",
                              .Super = "RubThruMode",
                              .ClassID = 0x808,
                              .InstanceSize = sizeof(Qv_Object),
                              .Do = DoRubPaint,
                              .MakeSuper = qv::modes::MakeRubPaintPart};
using RubPaintModeClass = qv::ClassOf<kInfo>;
}  // namespace

ULONG Qv_InitRubPaintModeClass(Qv_GlobalData *gd) { return RubPaintModeClass::Init(gd); }
void Qv_CleanupRubPaintModeClass() { RubPaintModeClass::Cleanup(); }
