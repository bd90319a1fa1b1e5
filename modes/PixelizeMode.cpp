// PixelizeMode: blocks of the picture below in their top-left colour
// (cellbands.h).
#include "Qv/Catalog.h"
#include "modes/cellbands.h"
#include "modes/classes.h"
#include "modes/pointmode.h"

namespace {

using namespace qv::modes;

// Holds a block width and height and offers them to the filter framework as a band filter. For a
// pass, Begin copies both into a Pixelize record, and ReachOf and Band work from that record alone
// and not from the object. DoPixelize tries the band functions, then the settings table, then its
// switch, before the superclass.
struct PixelizeModeObject {
  Qv_Object header;
  LONG width, height;
};

PixelizeModeObject *Self(Qv_Object *obj) { return SelfOf<PixelizeModeObject>(obj); }

struct Filter {
  using Settings = Pixelize;
  static bool Begin(Qv_Object *obj, const Qv_ModePass &, Settings *s) {
    *s = {Self(obj)->width, Self(obj)->height};
    return true;
  }
  // A pixel takes the colour of its block's top-left corner, which may lie outside the band: at a
  // width of 8 the source can be 7 columns to the left. The reach therefore has to follow the
  // block size.
  static Reach ReachOf(const Settings &s, const Qv_Image *) { return PixelizeReach(s); }
  static BandResult Band(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Settings &s) {
    return PixelizeBand(msg, rows, s);
  }
};

constexpr BandFunctions kBands = FilterFunctions<Filter>();

IPTR DoPixelize(Qv_Object *obj, ULONG id, IPTR *args) {
  PixelizeModeObject *self = Self(obj);
  IPTR result = 0;
  if (Answer(obj, id, args, kBands, &result)) return result;
  if (AnswerSettings(obj, id, args, Qv_PixelizeModeSettings, &result)) return result;
  switch (id) {
    case Qv_SetPixelizeWidth:
      return SetSetting<Qv_PixelizeModeMethods, Qv_SetPixelizeWidth>(obj, self->width, args[0]);
    case Qv_GetPixelizeWidth: return qv::ToWord(self->width);
    case Qv_SetPixelizeHeight:
      return SetSetting<Qv_PixelizeModeMethods, Qv_SetPixelizeHeight>(obj, self->height, args[0]);
    case Qv_GetPixelizeHeight: return qv::ToWord(self->height);
    case Qv_CreateModePanel: return SettingsPanel(obj, Qv_PixelizeModeSettings);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

// Fills width and height from the table, so both hold their declared starting values before a
// first pass.
bool SetUp(Qv_Object *obj, struct TagItem *) {
  SetInitialValues(obj, Qv_PixelizeModeSettings);
  return true;
}

}  // namespace

QV_SETTINGS_MODE_CLASS(Pixelize, 0x816, PixelizeModeObject, DoPixelize, SetUp)
