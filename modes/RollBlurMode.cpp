// RollBlurMode: the rotational blur round a centre (RollBlurMode.h).
#include "modes/RollBlurMode.h"

#include <cmath>

#include "Qv/Catalog.h"
#include "Qv/NumericEdit.h"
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

struct Filter {
  using Settings = RollBlur;
  // On the pass's own thread, before its bands: the circles are drawn
  // again here when the centre or the size changed, never in a band.
  static bool Begin(Qv_Object *obj, const Qv_ModePass &pass, Settings *s) {
    RollBlurModeObject *self = Self(obj);
    const LONG w = LONG(pass.image->width), h = LONG(pass.image->height);
    FollowResize(self, w, h);
    *s = {nullptr, self->cx, self->cy, self->amount, self->quality,
          RollReach(self->cx, self->cy, w, h)};
    if (self->direct) return true;
    if (!self->circles) self->circles = new (std::nothrow) RollCircles;
    if (!self->circles) return false;
    if (!self->circles->BuiltFor(self->cx, self->cy, w, h) &&
        !self->circles->Build(self->cx, self->cy, w, h))
      return false;
    s->circles = self->circles;
    return true;
  }
  static Reach ReachOf(const Settings &, const Qv_Image *image) {
    return {LONG(image->width), LONG(image->height)};
  }
  static BandResult Band(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Settings &s) {
    return RollBlurBand(msg, rows, s);
  }
  static Qv_ImageLock *KeptRows(Qv_Object *obj) { return &Self(obj)->kept; }
};

constexpr BandFunctions kBands = FilterFunctions<Filter>();

ULONG Panel(Qv_Object *obj) {
  RollBlurModeObject *self = Self(obj);
  const Setting *s = Qv_RollBlurModeSettings;
  return PanelGroup("RollBlur", {CentreRows(obj, s, Qv_SetRollCentreX, Qv_SetRollCentreY,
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
  SetInitialValues(obj, Qv_RollBlurModeSettings);
  return true;
}

void Release(Qv_Object *obj) {
  RollBlurModeObject *self = Self(obj);
  delete self->circles;
  self->circles = nullptr;
  Qv_CleanupImageLock(&self->kept);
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
