// PolarMosaicMode (PolarMosaicMode.h).
#include "modes/PolarMosaicMode.h"

#include <algorithm>
#include <new>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "modes/classes.h"
#include "modes/pointmode.h"
#include "modes/warpbands.h"
#include "modes/warpclass.h"

namespace {

using namespace qv::modes;

// Paints a polar mosaic in two stages: Prepare reads the whole picture and works out the mean of
// each cell, then Band only looks the means up. The table travels from one to the other as a
// pointer stored in the pass. It belongs to the object, which reuses it and the kept rows from
// pass to pass and frees them in Release. A new Prepare on the same object rewrites the table that
// an earlier pass still points to, so the bands of a pass must be finished first.
struct PolarMosaicModeObject {
  Qv_Object header;
  LONG ring_width, cx, cy, sectors;
  PolarMeans *means;  // the cell means of the last picture read
  Qv_ImageLock kept;  // the picture's rows, kept for the next pass
};

PolarMosaicModeObject *Self(Qv_Object *obj) { return SelfOf<PolarMosaicModeObject>(obj); }

// The pass's word: the means the bands look up, or 0 when they could not
// be made (the bands then pass their input through).
bool Prepare(Qv_Object *obj, Qv_ModePass &pass) {
  PolarMosaicModeObject *self = Self(obj);
  const Qv_Image *image = pass.image;
  // A cell can stretch far beyond any one band, so the rows of the whole picture are fetched.
  // Without an image or its rows there is nothing to average and the pass is refused.
  if (!image || !FetchFilterRows(pass, WholePicture(image), &self->kept)) return false;
  const LONG w = LONG(image->width), h = LONG(image->height);
  constexpr const Setting *kDeclared = Qv_PolarMosaicModeSettings;
  // Ring width and sectors are held to their declared ranges, 1..255 and 1..360, so the grid is
  // not built with a zero size. The starting 180 sectors are 2 degrees wide each.
  const LONG ring_width = RangeOf(kDeclared, Qv_SetPolarMosaicRingWidth).Hold(self->ring_width);
  const LONG sectors = RangeOf(kDeclared, Qv_SetPolarMosaicSectors).Hold(self->sectors);
  // The centre goes in as stored; its declared range of -1048576..1048576 lets it lie outside the
  // picture.
  const PolarGrid grid = PolarGridOf(ring_width, sectors, self->cx, self->cy, w, h);
  // Made at the first pass and then reused. The nothrow form leaves null when memory runs out,
  // which the next test catches.
  if (!self->means) self->means = new (std::nothrow) PolarMeans;
  const bool built =
      self->means && BuildPolarMeans(pass.rows, image->depth, w, h, grid, self->means);
  // Must be stored as a PolarMeans *, the type Band reads back. After a failed build the table
  // stays with the object, but the bands get null and so cannot read half-made means; the pass
  // itself still goes ahead.
  StoreSettings(pass, built ? self->means : static_cast<PolarMeans *>(nullptr));
  return true;
}

IPTR Band(Qv_Object *, Qv_ModeBandMsg *msg) {
  // A missing pass and a null table are treated alike: both give Failed, and FinishBand settles
  // the band.
  const Qv_ModePass *pass = PassOf(*msg);
  const PolarMeans *means = pass ? SettingsOf<PolarMeans *>(*pass) : nullptr;
  return FinishBand(*msg, means ? PolarMosaicBand(*msg, *means) : BandResult::Failed);
}

constexpr BandFunctions kBands{&Band, &Prepare};

// Takes the image as an argument because binding calls it with the incoming image, while the
// button uses the one already bound.
void Centre(Qv_Object *obj, const Qv_Image *image) {
  CentreOn(obj, image, Qv_SetPolarMosaicCentreX, Qv_SetPolarMosaicCentreY);
}

// The settings' rows, with the button that centres the mosaic under the
// centre's fields.
ULONG Panel(Qv_Object *obj) {
  const Setting *s = Qv_PolarMosaicModeSettings;
  return PanelGroup(
      ModeTitle(obj),
      {SettingRow(obj, s, Qv_SetPolarMosaicCentreX), SettingRow(obj, s, Qv_SetPolarMosaicCentreY),
       MethodButtonRow(obj->Handle, Qv_GetCatalogString(kTextCentre), Qv_CentrePolarMosaic),
       SettingRow(obj, s, Qv_SetPolarMosaicSectors),
       SettingRow(obj, s, Qv_SetPolarMosaicRingWidth)});
}

IPTR DoPolarMosaic(Qv_Object *obj, ULONG id, IPTR *args) {
  PolarMosaicModeObject *self = Self(obj);
  IPTR result = 0;
  if (Answer(obj, id, args, kBands, &result)) return result;
  if (AnswerSettings(obj, id, args, Qv_PolarMosaicModeSettings, &result)) return result;
  switch (id) {
    case Qv_SetPolarMosaicRingWidth:
      SetSetting<Qv_PolarMosaicModeMethods, Qv_SetPolarMosaicRingWidth>(obj, self->ring_width, args[0]);
      return 0;
    case Qv_GetPolarMosaicRingWidth: return qv::ToWord(self->ring_width);
    case Qv_SetPolarMosaicCentreX:
      SetSetting<Qv_PolarMosaicModeMethods, Qv_SetPolarMosaicCentreX>(obj, self->cx, args[0]);
      return 0;
    case Qv_GetPolarMosaicCentreX: return qv::ToWord(self->cx);
    case Qv_SetPolarMosaicCentreY:
      SetSetting<Qv_PolarMosaicModeMethods, Qv_SetPolarMosaicCentreY>(obj, self->cy, args[0]);
      return 0;
    case Qv_GetPolarMosaicCentreY: return qv::ToWord(self->cy);
    case Qv_SetPolarMosaicSectors:
      SetSetting<Qv_PolarMosaicModeMethods, Qv_SetPolarMosaicSectors>(obj, self->sectors, args[0]);
      return 0;
    case Qv_GetPolarMosaicSectors: return qv::ToWord(self->sectors);
    case Qv_CentrePolarMosaic: Centre(obj, BoundImage(obj)); return 0;
    // Centres on the new image from the message, then breaks instead of returning, so that the
    // superclass still receives the message and can bind the image.
    case Qv_SetModeImage: Centre(obj, reinterpret_cast<Qv_Image *>(args[0])); break;
    case Qv_CreateModePanel: return Panel(obj);
    default: break;
  }
  return Qv_DoMethodA(obj->SuperHandle, id, args);
}

bool SetUp(Qv_Object *obj, struct TagItem *) {
  SetInitialValues(obj, Qv_PolarMosaicModeSettings);
  ReadsWholePicture(obj);
  return true;
}

// Deleting is harmless when no pass ever ran, since the pointer is then still null.
void Release(Qv_Object *obj) {
  PolarMosaicModeObject *self = Self(obj);
  delete self->means;
  self->means = nullptr;
  Qv_CleanupImageLock(&self->kept);
}

constexpr qv::ClassInfo kInfo{.Name = "PolarMosaicMode",
                              .Super = "RootMode",
                              .ClassID = 0x808,
                              .InstanceSize = sizeof(PolarMosaicModeObject),
                              .Do = DoPolarMosaic,
                              .Methods = Qv_PolarMosaicModeMethods,
                              .Setup = SetUp,
                              .Release = Release};
using PolarMosaicModeClass = qv::ClassOf<kInfo>;

}  // namespace

ULONG Qv_InitPolarMosaicModeClass(Qv_GlobalData *gd) { return PolarMosaicModeClass::Init(gd); }
void Qv_CleanupPolarMosaicModeClass() { PolarMosaicModeClass::Cleanup(); }
