// AutoEqualizeMode (class id 0x803, superclass RootMode): stretches an 8-bit
// picture linearly between its darkest and its brightest pixel. No
// settings.
//
// Over every pixel of the committed planes of the image the layer belongs
// to (a grey plane counts 3 v), the extremes of R + G + B give lo =
// floor(min / 3) and hi = floor(max / 3); each channel (or the grey plane)
// becomes clamp(trunc((v - lo) x 255 / (hi - lo)), 0, 255). A picture of
// one level (hi = lo) passes through. Measured when bound and again before
// a pass when the picture has changed, on the worker pool. Float images
// pass through.
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "modes/classes.h"
#include "modes/modekit.h"
#include "modes/tonekit.h"

namespace {
using namespace qv::modes;

struct AutoEqualizeObject {
  Qv_Object header;
  ToneSource measured;
  LONG min_sum, max_sum;
};

AutoEqualizeObject *Self(Qv_Object *obj) { return SelfOf<AutoEqualizeObject>(obj); }

void Measure(AutoEqualizeObject *self, const Qv_Image *bound) {
  MeasureIfChanged(self->measured, bound, [self](const ToneSource &source) {
    const ToneStats stats = MeasureExtremes(source);
    self->min_sum = stats.min_sum, self->max_sum = stats.max_sum;
  });
}

bool Prepare(Qv_Object *obj, Qv_ModePass &pass) {
  AutoEqualizeObject *self = Self(obj);
  Measure(self, MeasuredRecord(obj, pass));
  pass.words[0] = qv::ToWord(self->min_sum / 3), pass.words[1] = qv::ToWord(self->max_sum / 3);
  return true;
}

IPTR Band(Qv_Object *, Qv_ModeBandMsg *msg) {
  const Qv_ModePass *pass = PassOf(*msg);
  const LONG lo = pass ? Qv_WordToLONG(pass->words[0]) : 0;
  const LONG hi = pass ? Qv_WordToLONG(pass->words[1]) : 0;
  if (hi <= lo || !TableBand(*msg, StretchTables(lo, hi))) PassThrough(*msg);
  return 1;
}

constexpr BandFunctions kBands{&Band, &Prepare};

IPTR DoAutoEqualize(Qv_Object *obj, ULONG id, IPTR *args) {
  IPTR result = 0;
  if (Answer(obj, id, args, kBands, &result)) return result;
  if (id == Qv_SetModeImage) {
    AutoEqualizeObject *self = Self(obj);
    self->measured = {};
    Measure(self, reinterpret_cast<const Qv_Image *>(args[0]));
  }
  return Qv_DoMethodA(obj->SuperHandle, id, args);
}

constexpr qv::ClassInfo kInfo{.Name = "AutoEqualizeMode",
                              .Super = "RootMode",
                              .ClassID = 0x803,
                              .InstanceSize = sizeof(AutoEqualizeObject),
                              .Do = DoAutoEqualize};
using AutoEqualizeModeClass = qv::ClassOf<kInfo>;
}  // namespace

ULONG Qv_InitAutoEqualizeModeClass(Qv_GlobalData *gd) { return AutoEqualizeModeClass::Init(gd); }
void Qv_CleanupAutoEqualizeModeClass() { AutoEqualizeModeClass::Cleanup(); }
