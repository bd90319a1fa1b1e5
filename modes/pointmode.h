// The point modes: each output pixel from the pixel below and the layer's
// paint colour alone. A class names its arithmetic in an Op and the depths
// it handles; the band loop, the pass-through of other depths and the class
// around it are written here once.
//
//   struct Op {
//     static constexpr Depths kDepths = kColour8 | kColourFloat;
//     static constexpr bool kPerChannel = true;
//     template <class T> static T Channel(T below, T paint);          // per channel
//     template <class T> static void Pixel(const T b[3], const T p[3], T o[3]);  // or per pixel
//     static UBYTE Grey(UBYTE below, const UBYTE p[3]);             // with kGrey8
//   };
//   QV_POINT_MODE_CLASS(Multiply, 0x801, Op)
//
// On 8-bit colour images a pass also gets the op's byte tables (modeband.h)
// when its result in a channel depends on one byte below: a per-channel op
// on the channel's own value, or an op with kByBrightest and
// Brightest(m, p) on the pixel's largest value m (its Pixel gives
// Brightest(max, p[c]) in every channel). The compositor then maps an
// opaque layer's pixels in place with them.
#pragma once

#include "modes/classes.h"
#include "modes/modekit.h"
#include "modes/pointformulas.h"

namespace qv::modes {

template <class Op, class T>
void RunPoint(const Op &op, const Qv_BandView<T> &v, const T p[3]) {
  const LONG n = v.Count();
  for (LONG y = v.y1; y <= v.y2; ++y) {
    if constexpr (Op::kPerChannel) {
      for (int c = 0; c < 3; ++c) {
        const T *in = v.InRow(c, y) + v.x1;
        T *out = v.OutRow(c, y);
        const T pc = p[c];
        for (LONG i = 0; i < n; ++i) out[i] = op.Channel(in[i], pc);
      }
    } else {
      const T *in[3] = {v.InRow(0, y) + v.x1, v.InRow(1, y) + v.x1, v.InRow(2, y) + v.x1};
      T *out[3] = {v.OutRow(0, y), v.OutRow(1, y), v.OutRow(2, y)};
      for (LONG i = 0; i < n; ++i) {
        const T b[3] = {in[0][i], in[1][i], in[2][i]};
        T o[3];
        op.Pixel(b, p, o);
        out[0][i] = o[0], out[1][i] = o[1], out[2][i] = o[2];
      }
    }
  }
}

template <class Op>
void RunGrey(const Op &op, const Qv_BandView<UBYTE> &v, const UBYTE p[3]) {
  const LONG n = v.Count();
  for (LONG y = v.y1; y <= v.y2; ++y) {
    const UBYTE *in = v.InSingle(y) + v.x1;
    UBYTE *out = v.OutSingle(y);
    for (LONG i = 0; i < n; ++i) out[i] = op.Grey(in[i], p);
  }
}

// Runs the op on a band of a depth it handles, with the colour values p8
// (8-bit) and pf (float); false for any other depth.
template <class Op>
bool PointBandWith(const Op &op, const Qv_ModeBandMsg &msg, const UBYTE p8[3],
                   const float pf[3]) {
  switch (DepthOf(msg.band->image)) {
    case Depth::Colour8:
      if constexpr (Has(Op::kDepths, Depth::Colour8)) {
        const Qv_BandView<UBYTE> v = Qv_ViewOfBand<UBYTE>(msg);
        if (!v.HasColour()) return false;
        RunPoint(op, v, p8);
        return true;
      }
      return false;
    case Depth::ColourFloat:
      if constexpr (Has(Op::kDepths, Depth::ColourFloat)) {
        const Qv_BandView<float> v = Qv_ViewOfBand<float>(msg);
        if (!v.HasColour()) return false;
        RunPoint(op, v, pf);
        return true;
      }
      return false;
    case Depth::Grey8:
      if constexpr (Has(Op::kDepths, Depth::Grey8)) {
        const Qv_BandView<UBYTE> v = Qv_ViewOfBand<UBYTE>(msg);
        if (!v.HasSingle()) return false;
        RunGrey(op, v, p8);
        return true;
      }
      return false;
    default: return false;
  }
}

// The same with the layer's paint colour.
template <class Op>
bool PointBandOf(const Op &op, const Qv_ModeBandMsg &msg) {
  UBYTE p8[3];
  float pf[3];
  PaintColour(msg.band->layer, p8);
  PaintColour(msg.band->layer, pf);
  return PointBandWith(op, msg, p8, pf);
}

// Whether the op handles the pass's depth.
template <class Op>
bool Handles(const Qv_ModePass &pass) {
  switch (DepthOf(pass.image)) {
    case Depth::Colour8: return Has(Op::kDepths, Depth::Colour8);
    case Depth::ColourFloat: return Has(Op::kDepths, Depth::ColourFloat);
    case Depth::Grey8: return Has(Op::kDepths, Depth::Grey8);
    default: return false;
  }
}

// The op's byte tables for an 8-bit colour pass, when it has them; a pass
// of another depth, or an op without them, gets none. Always true: tables
// only speed a pass up.
template <class Op>
bool FillTables(const Op &op, Qv_ModePass &pass) {
  pass.tables.key = QvModeTables_None;
  if constexpr (Has(Op::kDepths, Depth::Colour8)) {
    if (DepthOf(pass.image) != Depth::Colour8) return true;
    UBYTE p[3];
    PaintColour(pass.layer, p);
    if constexpr (Op::kPerChannel) {
      for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v) pass.tables.map[c][v] = op.Channel(UBYTE(v), p[c]);
      pass.tables.key = QvModeTables_OwnChannel;
    } else if constexpr (requires { Op::kByBrightest; }) {
      for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v) pass.tables.map[c][v] = op.Brightest(UBYTE(v), p[c]);
      pass.tables.key = QvModeTables_Brightest;
    }
  }
  return true;
}

// What a point op tells a pass: its byte tables, and that a depth it does
// not handle passes through.
template <class Op>
bool PreparePointOp(const Op &op, Qv_ModePass &pass) {
  pass.unchanged = !Handles<Op>(pass);
  return FillTables(op, pass);
}

template <class Op>
bool PreparePoint(Qv_Object *, Qv_ModePass &pass) {
  return PreparePointOp(Op{}, pass);
}

// The preparation of a mode whose band runs an op with its settings and
// no byte tables: a depth the op does not handle (float pictures) passes
// through; the pass says so, and the compositor leaves the pixels as they
// are.
template <class Op>
bool PrepareOwnBand(Qv_Object *, Qv_ModePass &pass) {
  pass.unchanged = !Handles<Op>(pass);
  return true;
}

// A point op's band; other depths pass through.
template <class Op>
IPTR RunBand(const Op &op, const Qv_ModeBandMsg &msg) {
  if (!PointBandOf(op, msg)) PassThrough(msg);
  return 1;
}

template <class Op>
IPTR PointBand(Qv_Object *, Qv_ModeBandMsg *msg) {
  return RunBand(Op{}, *msg);
}

// A setting's setter: the attribute path (clamped to the declared range,
// nothing when unchanged) and then the mode's change notice.
template <const auto &Table, ULONG Id, class F>
IPTR SetSetting(Qv_Object *obj, F &field, IPTR word) {
  qv::Attributes<Table>::template Set<Id>(obj, field, word, 0, [obj] { ModeChanged(obj); });
  return qv::WordFromValue(field);
}

// The dispatcher of a class with a band function and no settings.
template <BandFunctions const &Fns>
IPTR DispatchBandOnly(Qv_Object *obj, ULONG id, IPTR *args) {
  IPTR result = 0;
  if (Answer(obj, id, args, Fns, &result)) return result;
  return Qv_DoMethodA(obj->SuperHandle, id, args);
}

}  // namespace qv::modes

// A mode class without settings around a band function (and optionally
// its pass preparation): its record, its dispatcher, and
// Qv_Init<Name>ModeClass / Qv_Cleanup<Name>ModeClass.
#define QV_BAND_MODE_CLASS(Mode, ClassId, ...)                                                   \
  namespace {                                                                                    \
  constexpr qv::modes::BandFunctions k##Mode##Bands{__VA_ARGS__};                                \
  constexpr qv::ClassInfo k##Mode##Info{.Name = #Mode "Mode",                                    \
                                        .Super = "RootMode",                                     \
                                        .ClassID = ClassId,                                      \
                                        .InstanceSize = sizeof(Qv_Object),                       \
                                        .Do = qv::modes::DispatchBandOnly<k##Mode##Bands>};      \
  using Mode##ModeClass = qv::ClassOf<k##Mode##Info>;                                            \
  }                                                                                              \
  ULONG Qv_Init##Mode##ModeClass(Qv_GlobalData *gd) { return Mode##ModeClass::Init(gd); }        \
  void Qv_Cleanup##Mode##ModeClass() { Mode##ModeClass::Cleanup(); }

#define QV_POINT_MODE_CLASS(Mode, ClassId, Op) \
  QV_BAND_MODE_CLASS(Mode, ClassId, &qv::modes::PointBand<Op>, &qv::modes::PreparePoint<Op>)

namespace qv::modes {
// The op of a per-channel mode of 8-bit colour images only (other depths
// pass the picture below through) whose byte is Formula(below, paint).
template <UBYTE (*Formula)(UBYTE b, UBYTE p)>
struct Channel8Op {
  static constexpr Depths kDepths = kColour8;
  static constexpr bool kPerChannel = true;
  static UBYTE Channel(UBYTE b, UBYTE p) { return Formula(b, p); }
};
}  // namespace qv::modes

// A per-channel mode on both depths whose formula is one of Arith<T>'s,
// Arith<T>::Formula(below, paint).
#define QV_ARITH_POINT_MODE_CLASS(Mode, ClassId, Formula)                                  \
  namespace {                                                                              \
  struct Mode##Op {                                                                        \
    static constexpr qv::modes::Depths kDepths = qv::modes::kColour8 | qv::modes::kColourFloat;        \
    static constexpr bool kPerChannel = true;                                              \
    template <class T>                                                                     \
    static T Channel(T b, T p) {                                                           \
      return qv::modes::Arith<T>::Formula(b, p);                                           \
    }                                                                                      \
  };                                                                                       \
  }                                                                                        \
  QV_POINT_MODE_CLASS(Mode, ClassId, Mode##Op)
