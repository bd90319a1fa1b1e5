// AutoEnhanceMode (class id 0x803, superclass RootMode): the stretch of
// AutoContrastMode, and the saturation raised towards a reference level.
// No settings.
//
// The measurement is AutoContrastMode's (low and high levels of the
// samples of the committed planes) plus the mean saturation of the samples
// (integer HSV, tonekit.h). The boost is 85 - mean, 0 when that is below 1
// or when there are no samples; the reference stays 85, so the result is
// the same however often the mode is bound. Per pixel: s' = clamp(s + s x
// boost / 128, 0, 255) with hue and value kept, then the stretch (which a
// flat picture skips). Grey planes get the stretch alone; float images
// pass through.
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "modes/classes.h"
#include "modes/modekit.h"
#include "modes/tonekit.h"

namespace {
using namespace qv::modes;

constexpr LONG kStep = 2;
constexpr LONG kReference = 85;

struct AutoEnhanceObject {
  Qv_Object header;
  ToneSource measured;
  LONG low, high, boost;
};

AutoEnhanceObject *Self(Qv_Object *obj) { return SelfOf<AutoEnhanceObject>(obj); }

void Measure(AutoEnhanceObject *self, const Qv_Image *bound) {
  MeasureIfChanged(self->measured, bound, [self](const ToneSource &source) {
    const ToneStats stats = MeasureSamples(source, kStep, true);
    const uint64_t threshold = stats.samples * 5 / 1000;
    self->low = LowLevel(stats, threshold);
    self->high = HighLevel(stats, threshold);
    const LONG mean = stats.samples ? LONG(stats.saturation / stats.samples) : kReference;
    self->boost = std::max<LONG>(kReference - mean, 0);
  });
}

bool Prepare(Qv_Object *obj, Qv_ModePass &pass) {
  AutoEnhanceObject *self = Self(obj);
  Measure(self, MeasuredRecord(obj, pass));
  pass.words[0] = qv::ToWord(self->low), pass.words[1] = qv::ToWord(self->high);
  pass.words[2] = qv::ToWord(self->boost);
  return true;
}

// The saturation raised on the band's own rows, then the stretch.
bool Enhance(const Qv_ModeBandMsg &msg, LONG low, LONG high, LONG boost) {
  const bool stretch = high > low;
  const ChannelTables tables = stretch ? StretchTables(low, high) : StretchTables(0, 255);
  if (DepthOf(msg.band->image) != Depth::Colour8) return TableBand(msg, tables);
  const Qv_BandView<UBYTE> v = Qv_ViewOfBand<UBYTE>(msg);
  if (!v.HasColour()) return false;
  const auto &t = tables[0];
  for (LONG y = v.y1; y <= v.y2; ++y) {
    const UBYTE *in[3] = {v.InRow(0, y), v.InRow(1, y), v.InRow(2, y)};
    UBYTE *out[3] = {v.OutRow(0, y), v.OutRow(1, y), v.OutRow(2, y)};
    for (LONG x = v.x1; x <= v.x2; ++x) {
      const Hsv c = ToHsv(in[0][x], in[1][x], in[2][x]);
      LONG rgb[3];
      FromHsv(c.h, std::clamp<LONG>(c.s + c.s * boost / 128, 0, 255), c.v, rgb);
      for (int k = 0; k < 3; ++k) out[k][x - v.x1] = t[size_t(rgb[k])];
    }
  }
  return true;
}

IPTR Band(Qv_Object *, Qv_ModeBandMsg *msg) {
  const Qv_ModePass *pass = PassOf(*msg);
  const bool done = pass && Enhance(*msg, Qv_WordToLONG(pass->words[0]),
                                    Qv_WordToLONG(pass->words[1]), Qv_WordToLONG(pass->words[2]));
  if (!done) PassThrough(*msg);
  return 1;
}

constexpr BandFunctions kBands{&Band, &Prepare};

IPTR DoAutoEnhance(Qv_Object *obj, ULONG id, IPTR *args) {
  IPTR result = 0;
  if (Answer(obj, id, args, kBands, &result)) return result;
  if (id == Qv_SetModeImage) {
    AutoEnhanceObject *self = Self(obj);
    self->measured = {};
    Measure(self, reinterpret_cast<const Qv_Image *>(args[0]));
  }
  return Qv_DoMethodA(obj->SuperHandle, id, args);
}

bool Setup(Qv_Object *obj, struct TagItem *) {
  Self(obj)->low = 0, Self(obj)->high = 255;
  return true;
}

constexpr qv::ClassInfo kInfo{.Name = "AutoEnhanceMode",
                              .Super = "RootMode",
                              .ClassID = 0x803,
                              .InstanceSize = sizeof(AutoEnhanceObject),
                              .Do = DoAutoEnhance,
                              .Setup = Setup};
using AutoEnhanceModeClass = qv::ClassOf<kInfo>;
}  // namespace

ULONG Qv_InitAutoEnhanceModeClass(Qv_GlobalData *gd) { return AutoEnhanceModeClass::Init(gd); }
void Qv_CleanupAutoEnhanceModeClass() { AutoEnhanceModeClass::Cleanup(); }
