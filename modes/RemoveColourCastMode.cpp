// RemoveColourCastMode: the white point made grey (RemoveColourCastMode.h).
#include "modes/RemoveColourCastMode.h"

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "modes/classes.h"
#include "modes/modekit.h"
#include "modes/pointmode.h"
#include "modes/tonekit.h"

namespace {
using namespace qv::modes;

// Corrects a colour cast through one lookup table per channel, built from a white point. Binding a
// picture measures that point into the object, and Prepare measures again if the source has
// changed, then copies the result and the manual flag into the pass's words. Band works from those
// words, not from the object, and in manual mode takes the layer's paint colour instead.
constexpr LONG kStep = 2;

struct RemoveColourCastObject {
  Qv_Object header;
  ULONG manual;
  ToneSource measured;
  // Kept between passes while the source is unchanged; three zeros mean no correction, since
  // CastTables then yields identity tables.
  LONG white[3];
};

RemoveColourCastObject *Self(Qv_Object *obj) { return SelfOf<RemoveColourCastObject>(obj); }

void Measure(RemoveColourCastObject *self, const Qv_Image *bound) {
  MeasureIfChanged(self->measured, bound, [self](const ToneSource &source) {
    const ToneStats stats = MeasureSamples(source, kStep, false);
    // Cleared before the early return, so a picture without samples can't inherit the previous
    // one's white point.
    self->white[0] = self->white[1] = self->white[2] = 0;
    if (stats.samples == 0) return;  // nothing sampled: no correction
    // The product is truncated: 10000 samples give a count of 20, fewer than 500 give 0.
    const LONG level = HighLevel(stats, stats.samples * 2 / 1000);
    WhiteSums sums = MeasureWhite(source, kStep, level);
    // Keeps the divisions below defined when no sample is brighter than the level.
    if (sums.count < 2) sums.count = 1;
    self->white[0] = LONG(sums.r / sums.count);
    self->white[1] = LONG(sums.g / sums.count);
    self->white[2] = LONG(sums.b / sums.count);
  });
}

bool Prepare(Qv_Object *obj, Qv_ModePass &pass) {
  RemoveColourCastObject *self = Self(obj);
  Measure(self, MeasuredRecord(obj, pass));
  for (int c = 0; c < 3; ++c) pass.words[c] = qv::ToWord(self->white[c]);
  pass.words[3] = self->manual;
  return true;
}

// With white {200, 180, 160}, m is 200: red stays as it is, green 100 becomes 100 + 100 * 20 / 200
// = 110, and blue 250 reaches 300 and is held to 255.
ChannelTables CastTables(const LONG white[3]) {
  const LONG m = std::max({white[0], white[1], white[2]});
  // An all-black white point would otherwise divide by zero.
  const LONG d = m < 2 ? 1 : m;
  ChannelTables t;
  for (int c = 0; c < 3; ++c)
    for (LONG v = 0; v < 256; ++v)
      t[size_t(c)][size_t(v)] = UBYTE(std::clamp<LONG>(v + v * (m - white[c]) / d, 0, 255));
  return t;
}

IPTR Band(Qv_Object *, Qv_ModeBandMsg *msg) {
  const Qv_ModePass *pass = PassOf(*msg);
  bool done = false;
  if (pass && DepthOf(msg->band->image) == Depth::Colour8) {
    LONG white[3];
    if (pass->words[3]) {
      UBYTE paint[3];
      PaintColour(msg->band->layer, paint);
      for (int c = 0; c < 3; ++c) white[c] = paint[c];
    } else {
      for (int c = 0; c < 3; ++c) white[c] = Qv_WordToLONG(pass->words[c]);
    }
    done = TableBand(*msg, CastTables(white));
  }
  // Reached for other depths, a missing pass, or tables that TableBand did not apply.
  if (!done) PassThrough(*msg);
  return 1;
}

constexpr BandFunctions kBands{&Band, &Prepare};

IPTR DoRemoveColourCast(Qv_Object *obj, ULONG id, IPTR *args) {
  RemoveColourCastObject *self = Self(obj);
  IPTR result = 0;
  if (Answer(obj, id, args, kBands, &result)) return result;
  switch (id) {
    case Qv_SetRemoveColourCastManual:
      return SetSetting<Qv_RemoveColourCastModeMethods, Qv_SetRemoveColourCastManual>(
          obj, self->manual, args[0]);
    case Qv_GetRemoveColourCastManual: return self->manual;
    case Qv_SetModeImage:
      // Forgets the old source first, so that Measure compares the new picture with an empty
      // record.
      self->measured = {};
      Measure(self, reinterpret_cast<const Qv_Image *>(args[0]));
      return Qv_DoMethodA(obj->SuperHandle, id, args);
    case Qv_CreateModePanel:
      return PanelGroup(ModeTitle(obj),
                        {FramedGroup(Qv_GetCatalogString(kTextMode),
                                     {SettingRow(obj, Qv_RemoveColourCastModeSettings,
                                                 Qv_SetRemoveColourCastManual)})});
    case Qv_GetModeSettings: return reinterpret_cast<IPTR>(Qv_RemoveColourCastModeSettings);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kInfo{.Name = "RemoveColourCastMode",
                              .Super = "RootMode",
                              .ClassID = 0x37CA,
                              .InstanceSize = sizeof(RemoveColourCastObject),
                              .Do = DoRemoveColourCast,
                              .Methods = Qv_RemoveColourCastModeMethods};
using RemoveColourCastModeClass = qv::ClassOf<kInfo>;
}  // namespace

ULONG Qv_InitRemoveColourCastModeClass(Qv_GlobalData *gd) {
  return RemoveColourCastModeClass::Init(gd);
}
void Qv_CleanupRemoveColourCastModeClass() { RemoveColourCastModeClass::Cleanup(); }
