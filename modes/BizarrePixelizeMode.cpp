// BizarrePixelizeMode: the picture below broken into streaks around a
// centre (cellbands.h).
#include "Qv/Catalog.h"
#include "modes/cellbands.h"
#include "modes/classes.h"
#include "modes/pointmode.h"

namespace {

using namespace qv::modes;

// The six numbers are changed by the method cases below and copied out by Begin for each pass,
// while kept outlives the passes until Release gives it back. The header stands first, so the
// object and its Qv_Object share one address.
struct BizarrePixelizeModeObject {
  Qv_Object header;
  LONG length, quality, cx, cy, width, height;
  bool centre_set;    // the centre was chosen: binding keeps it
  Qv_ImageLock kept;  // the buffers of the picture a pass reads, kept for the next
};

BizarrePixelizeModeObject *Self(Qv_Object *obj) { return SelfOf<BizarrePixelizeModeObject>(obj); }

struct Filter {
  using Settings = BizarrePixelize;
  static bool Begin(Qv_Object *obj, const Qv_ModePass &, Settings *s) {
    // The settings are filled by position, so this order must match the fields of BizarrePixelize:
    // all six are numbers, and two swapped ones would still compile. The bands work from this copy
    // and do not go back to the object.
    const BizarrePixelizeModeObject *self = Self(obj);
    *s = {self->length, self->quality, self->cx, self->cy, self->width, self->height};
    return true;
  }
  // The samples may lie anywhere in the picture.
  static Reach ReachOf(const Settings &, const Qv_Image *image) {
    // From column 0 of a picture 800 wide the farthest sample is 799 columns away, so the full
    // width and height are enough reach from every pixel.
    return {LONG(image->width), LONG(image->height)};
  }
  static BandResult Band(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Settings &s) {
    return BizarrePixelizeBand(msg, rows, s);
  }
  // Points into the object itself, so the buffers last from pass to pass and must not be used
  // after Release.
  static Qv_ImageLock *KeptRows(Qv_Object *obj) { return &Self(obj)->kept; }
};

constexpr BandFunctions kBands = FilterFunctions<Filter>();

ULONG Panel(Qv_Object *obj) {
  const Setting *s = Qv_BizarrePixelizeModeSettings;
  // The centre row takes both setter ids and the centring method together; the other settings get
  // one row each, found in the settings table by their setter id.
  return PanelGroup(ModeTitle(obj),
                    {CentreRows(obj, s, Qv_SetBizarreCentreX, Qv_SetBizarreCentreY, Qv_CentreBizarre),
                     SettingRow(obj, s, Qv_SetBizarreLength), SettingRow(obj, s, Qv_SetBizarreWidth),
                     SettingRow(obj, s, Qv_SetBizarreHeight),
                     SettingRow(obj, s, Qv_SetBizarreQuality)});
}

IPTR DoBizarrePixelize(Qv_Object *obj, ULONG id, IPTR *args) {
  BizarrePixelizeModeObject *self = Self(obj);
  IPTR result = 0;
  // The bool tells whether the call was answered and result carries the answer, so a result of 0
  // still counts as handled. Only ids that both helpers decline reach the switch.
  if (Answer(obj, id, args, kBands, &result)) return result;
  if (AnswerSettings(obj, id, args, Qv_BizarrePixelizeModeSettings, &result)) return result;
  // A constexpr reference to the method table can serve as a template argument, which ties each
  // SetSetting below to its table entry at compile time.
  constexpr const auto &kTable = Qv_BizarrePixelizeModeMethods;
  switch (id) {
    case Qv_SetBizarreLength:
      return SetSetting<kTable, Qv_SetBizarreLength>(obj, self->length, args[0]);
    case Qv_GetBizarreLength: return qv::ToWord(self->length);
    case Qv_SetBizarreQuality:
      return SetSetting<kTable, Qv_SetBizarreQuality>(obj, self->quality, args[0]);
    case Qv_GetBizarreQuality: return qv::ToWord(self->quality);
    case Qv_SetBizarreCentreX:
      // Setting either coordinate alone marks the whole centre as chosen.
      self->centre_set = true;
      return SetSetting<kTable, Qv_SetBizarreCentreX>(obj, self->cx, args[0]);
    case Qv_GetBizarreCentreX: return qv::ToWord(self->cx);
    case Qv_SetBizarreCentreY:
      self->centre_set = true;
      return SetSetting<kTable, Qv_SetBizarreCentreY>(obj, self->cy, args[0]);
    case Qv_GetBizarreCentreY: return qv::ToWord(self->cy);
    case Qv_CentreBizarre:
      CentreOnBoundImage(obj, Qv_SetBizarreCentreX, Qv_SetBizarreCentreY);
      return 0;
    case Qv_SetBizarreWidth:
      return SetSetting<kTable, Qv_SetBizarreWidth>(obj, self->width, args[0]);
    case Qv_GetBizarreWidth: return qv::ToWord(self->width);
    case Qv_SetBizarreHeight:
      return SetSetting<kTable, Qv_SetBizarreHeight>(obj, self->height, args[0]);
    case Qv_GetBizarreHeight: return qv::ToWord(self->height);
    case Qv_SetModeImage:
      // The flag goes by address, so the helper can change it as well as read it. That matters
      // because the two setter ids handed over with it raise centre_set when sent to this object.
      return BindCentred(obj, args, Qv_SetBizarreCentreX, Qv_SetBizarreCentreY, &self->centre_set);
    case Qv_CreateModePanel: return Panel(obj);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

bool SetUp(Qv_Object *obj, struct TagItem *) {
  SetInitialValues(obj, Qv_BizarrePixelizeModeSettings);
  return true;
}

// The lock is kept between passes, so the end of the object is where its buffers are let go.
void Release(Qv_Object *obj) { Qv_CleanupImageLock(&Self(obj)->kept); }

constexpr qv::ClassInfo kInfo{.Name = "BizarrePixelizeMode",
                              .Super = "RootMode",
                              .ClassID = 0x808,
                              .InstanceSize = sizeof(BizarrePixelizeModeObject),
                              .Do = DoBizarrePixelize,
                              .Methods = Qv_BizarrePixelizeModeMethods,
                              .Setup = SetUp,
                              .Release = Release};
using BizarrePixelizeModeClass = qv::ClassOf<kInfo>;

}  // namespace

ULONG Qv_InitBizarrePixelizeModeClass(Qv_GlobalData *gd) {
  return BizarrePixelizeModeClass::Init(gd);
}
void Qv_CleanupBizarrePixelizeModeClass() { BizarrePixelizeModeClass::Cleanup(); }
