// AutoContrastMode: the grey levels stretched (AutoContrastMode.h).
#include "modes/AutoContrastMode.h"

#include "Qv/main_class.h"
#include "Vls/lib/compose/hsv8.h"
#include "modes/classes.h"
#include "modes/modekit.h"
#include "modes/tonekit.h"

namespace qv::modes {

namespace {

// Stretches 8-bit pictures between a measured low and high level and, in the enhancing variant,
// raises the saturation first. Binding an image and preparing a pass both go through Measure,
// which keeps the levels and the boost in the object. Prepare copies them into the pass's words
// and Band works from those words alone, so Prepare has to run before the bands. The `enhance`
// flag picks the template instances, which lets two classes share one object layout and one
// dispatcher.
constexpr LONG kStep = 2;
constexpr LONG kReference = 85;

struct AutoContrastObject {
  Qv_Object header;
  ToneSource measured;
  LONG low, high, boost;
};

AutoContrastObject *Self(Qv_Object *obj) { return SelfOf<AutoContrastObject>(obj); }

void Measure(AutoContrastObject *self, const Qv_Image *bound, bool enhance) {
  MeasureIfChanged(self->measured, bound, [self, enhance](const ToneSource &source) {
    const ToneStats stats = MeasureSamples(source, kStep, enhance);
    // Half a percent of the samples, rounded down: 10000 samples give 50, fewer than 200 give 0.
    const uint64_t threshold = stats.samples * 5 / 1000;
    self->low = LowLevel(stats, threshold);
    self->high = HighLevel(stats, threshold);
    // Without samples the mean counts as the reference, which avoids a division by zero and makes
    // the boost 0. A mean of 60 gives a boost of 25.
    const LONG mean = stats.samples ? LONG(stats.saturation / stats.samples) : kReference;
    self->boost = enhance ? std::max<LONG>(kReference - mean, 0) : 0;
  });
}

template <bool kEnhance>
bool Prepare(Qv_Object *obj, Qv_ModePass &pass) {
  AutoContrastObject *self = Self(obj);
  Measure(self, MeasuredRecord(obj, pass), kEnhance);
  // Band unpacks the words in this same order: low, high, boost.
  pass.words[0] = qv::ToWord(self->low), pass.words[1] = qv::ToWord(self->high);
  pass.words[2] = qv::ToWord(self->boost);
  return true;
}

// The saturation raised on the band's rows, then the stretch.
bool Enhance(const Qv_ModeBandMsg &msg, const ChannelTables &tables, LONG boost) {
  const Qv_BandView<UBYTE> v = Qv_ViewOfBand<UBYTE>(msg);
  if (!v.HasColour()) return false;
  const auto &t = tables[0];
  for (LONG y = v.y1; y <= v.y2; ++y) {
    const UBYTE *in[3] = {v.InRow(0, y), v.InRow(1, y), v.InRow(2, y)};
    UBYTE *out[3] = {v.OutRow(0, y), v.OutRow(1, y), v.OutRow(2, y)};
    // Input rows are indexed by picture column, output rows start at the band's first column,
    // hence x - v.x1 on writing.
    for (LONG x = v.x1; x <= v.x2; ++x) {
      const qv::blend::Hsv8 c = qv::blend::ToHsv8(in[0][x], in[1][x], in[2][x]);
      int32_t rgb[3];
      // With boost 25 a saturation of 100 becomes 100 + 2500 / 128 = 119.
      qv::blend::FromHsv8(c.hue, std::clamp<LONG>(c.sat + c.sat * boost / 128, 0, 255), c.max, rgb);
      for (int k = 0; k < 3; ++k) out[k][x - v.x1] = t[size_t(rgb[k])];
    }
  }
  return true;
}

template <bool kEnhance>
IPTR Band(Qv_Object *, Qv_ModeBandMsg *msg) {
  const Qv_ModePass *pass = PassOf(*msg);
  bool done = false;
  if (pass) {
    const LONG low = Qv_WordToLONG(pass->words[0]), high = Qv_WordToLONG(pass->words[1]);
    const LONG boost = Qv_WordToLONG(pass->words[2]);
    // A flat picture gets the identity stretch 0..255, so it can still have its saturation raised;
    // without a boost it passes through.
    const ChannelTables tables = high > low ? StretchTables(low, high) : StretchTables(0, 255);
    if (kEnhance && boost != 0 && DepthOf(msg->band->image) == Depth::Colour8)
      done = Enhance(*msg, tables, boost);
    else
      done = high > low && TableBand(*msg, tables);
  }
  if (!done) PassThrough(*msg);
  return 1;
}

constexpr BandFunctions kContrastBands{&Band<false>, &Prepare<false>};
constexpr BandFunctions kEnhanceBands{&Band<true>, &Prepare<true>};

}  // namespace

IPTR DispatchAutoContrast(Qv_Object *obj, ULONG id, IPTR *args, bool enhance) {
  IPTR result = 0;
  if (Answer(obj, id, args, enhance ? kEnhanceBands : kContrastBands, &result)) return result;
  if (id == Qv_SetModeImage) {
    AutoContrastObject *self = Self(obj);
    // Forgetting the previous source keeps levels measured for an earlier binding from being taken
    // for the new image's.
    self->measured = {};
    Measure(self, reinterpret_cast<const Qv_Image *>(args[0]), enhance);
  }
  return Qv_DoMethodA(obj->SuperHandle, id, args);
}

bool SetupAutoContrast(Qv_Object *obj, struct TagItem *) {
  Self(obj)->low = 0, Self(obj)->high = 255;
  return true;
}

// The object type is local to this file, so the other class learns its size through this call.
ULONG AutoContrastInstanceSize() { return sizeof(AutoContrastObject); }

}  // namespace qv::modes

namespace {

IPTR DoAutoContrast(Qv_Object *obj, ULONG id, IPTR *args) {
  return qv::modes::DispatchAutoContrast(obj, id, args, false);
}

const qv::ClassInfo kInfo{.Name = "AutoContrastMode",
                          .Super = "RootMode",
                          .ClassID = 0x803,
                          .InstanceSize = qv::modes::AutoContrastInstanceSize(),
                          .Do = DoAutoContrast,
                          .Setup = qv::modes::SetupAutoContrast};
using AutoContrastModeClass = qv::ClassOf<kInfo>;
}  // namespace

ULONG Qv_InitAutoContrastModeClass(Qv_GlobalData *gd) { return AutoContrastModeClass::Init(gd); }
void Qv_CleanupAutoContrastModeClass() { AutoContrastModeClass::Cleanup(); }
