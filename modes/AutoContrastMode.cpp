// AutoContrastMode (class id 0x803, superclass RootMode): stretches the grey
// levels of an 8-bit picture so that 0.5% of its samples fall at or beyond
// each end. No settings.
//
// The picture measured is the committed planes of the image the layer
// belongs to, sampled every second pixel of every second row: with N
// samples the low level is the first grey bin (floor((R + G + B) / 3)) from
// 0 up whose running count reaches trunc(N x 5 / 1000), the high level the
// first from 255 down. Each channel then becomes
// clamp(trunc((v - low) x 255 / (high - low)), 0, 255), so high itself maps
// to 255; a picture with high <= low (flat) passes through. It is measured
// when the mode is bound and again before a pass when the picture has
// changed, on the worker pool, never per band. Float images pass through.
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "modes/classes.h"
#include "modes/modekit.h"
#include "modes/tonekit.h"

namespace {
using namespace qv::modes;

constexpr LONG kStep = 2;

struct AutoContrastObject {
  Qv_Object header;
  ToneSource measured;
  LONG low, high;
};

AutoContrastObject *Self(Qv_Object *obj) { return SelfOf<AutoContrastObject>(obj); }

void Measure(AutoContrastObject *self, const Qv_Image *bound) {
  MeasureIfChanged(self->measured, bound, [self](const ToneSource &source) {
    const ToneStats stats = MeasureSamples(source, kStep, false);
    const uint64_t threshold = stats.samples * 5 / 1000;
    self->low = LowLevel(stats, threshold);
    self->high = HighLevel(stats, threshold);
  });
}

bool Prepare(Qv_Object *obj, Qv_ModePass &pass) {
  AutoContrastObject *self = Self(obj);
  Measure(self, MeasuredRecord(obj, pass));
  pass.words[0] = qv::ToWord(self->low), pass.words[1] = qv::ToWord(self->high);
  return true;
}

IPTR Band(Qv_Object *, Qv_ModeBandMsg *msg) {
  const Qv_ModePass *pass = PassOf(*msg);
  const LONG low = pass ? Qv_WordToLONG(pass->words[0]) : 0;
  const LONG high = pass ? Qv_WordToLONG(pass->words[1]) : 0;
  if (high <= low || !TableBand(*msg, StretchTables(low, high))) PassThrough(*msg);
  return 1;
}

constexpr BandFunctions kBands{&Band, &Prepare};

IPTR DoAutoContrast(Qv_Object *obj, ULONG id, IPTR *args) {
  IPTR result = 0;
  if (Answer(obj, id, args, kBands, &result)) return result;
  if (id == Qv_SetModeImage) {
    AutoContrastObject *self = Self(obj);
    self->measured = {};
    Measure(self, reinterpret_cast<const Qv_Image *>(args[0]));
  }
  return Qv_DoMethodA(obj->SuperHandle, id, args);
}

bool Setup(Qv_Object *obj, struct TagItem *) {
  Self(obj)->low = 0, Self(obj)->high = 255;
  return true;
}

constexpr qv::ClassInfo kInfo{.Name = "AutoContrastMode",
                              .Super = "RootMode",
                              .ClassID = 0x803,
                              .InstanceSize = sizeof(AutoContrastObject),
                              .Do = DoAutoContrast,
                              .Setup = Setup};
using AutoContrastModeClass = qv::ClassOf<kInfo>;
}  // namespace

ULONG Qv_InitAutoContrastModeClass(Qv_GlobalData *gd) { return AutoContrastModeClass::Init(gd); }
void Qv_CleanupAutoContrastModeClass() { AutoContrastModeClass::Cleanup(); }
