// NewImageReq: the new-image requester (see NewImageReq.h).
#include "shell/NewImageReq.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/MeasurementEdit.h"
#include "Qv/MenuItem.h"
#include "Qv/MutualExclude.h"
#include "Qv/PopUp.h"
#include "Qv/Requester.h"
#include "Qv/Space.h"
#include "Qv/StoredText.h"
#include "Qv/VectorImage.h"
#include "Qv/Window.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imageids.h"
#include "host/dos/dos.h"
#include "shell/hooks.h"
#include "shell/measurefields.h"

namespace {

// Shows a requester for the size, depth, background and first layer of a new image, and builds
// that image from the answers. A requester object wraps a vertical layout group: its setup builds
// the fields and hooks their changes to one callback, which keeps the memory estimate current and
// applies a chosen preset. Qv_DoNewImageReq drives the whole path: it shows the requester until
// both sizes are at least one pixel, reads the choices back through the class's get methods,
// creates the image and disposes of the requester if it was made for this call. The fields
// themselves hold the state, so the getters compute their results afresh.
constexpr const char *kPresetsFile = "Data/NewImagePresets.QvStr";
constexpr ULONG kDefaultWidth = 640, kDefaultHeight = 480;
constexpr float kDefaultDPI = 72.0f;
constexpr LONG kRequesterWidth = 180;
// When the image base reports a lower FloatLevel, setup hides the type choice and Depth stays at
// 24.
constexpr ULONG kFloatLevelNeeded = 32;
constexpr float kInchesPerMm = 0.03937f;
// Only this many characters of a preset's text are parsed, so both numbers and the unit word must
// lie within them.
constexpr size_t kPresetChars = 32;

// These values differ from the positions in the layer choice, which count from 0: position 0 is
// kPaintLayer (1), position 1 is kImageLayer (2).
enum : ULONG { kPaintLayer = 1, kImageLayer = 2 };
// Positions in the background choice. They must follow the order in which BuildLayout lists the
// labels.
enum : LONG { kBackgroundBlack = 0, kBackgroundWhite = 1, kBackgroundPaint = 2 };

// Instance data of one requester. The handles are filled in while BuildLayout runs, and TypeChoice
// may be set back to 0 afterwards, which means that there is no depth to choose.
struct Qv_NewImageReqObject {
  Qv_Object Header;  // Header.SuperHandle: the layout group
  ULONG Presets;     // the pop-up
  ULONG WidthEdit, HeightEdit, ResolutionEdit;
  ULONG TypeGroup, TypeChoice, LayerChoice, BackgroundChoice;
  ULONG PresetsObject;  // the tree restored from the presets file
  ULONG MemoryLabel;
  // Buffer for the label's text and the estimate; longer text is cut at its end by snprintf.
  char LabelText[128];
};

Qv_NewImageReqObject *ReqOf(Qv_Object *obj) { return reinterpret_cast<Qv_NewImageReqObject *>(obj); }

// Measurement values travel as the bits of a float in a ULONG, not as converted integers, so both
// directions must go through these helpers.
float ValueOf(ULONG edit) { return Qv_ULONGToFloat(Qv_DoMethod(edit, Qv_GetMeasurementValue)); }
void SetValue(ULONG edit, float value) { Qv_DoMethod(edit, Qv_SetMeasurementValue, Qv_FloatToULONG(value)); }
// Negative input becomes 0 and fractions are cut off: -5 gives 0, 640.9 gives 640 and 0.5 gives 0,
// which ShowUntilItHasPixels then turns down.
ULONG Pixels(ULONG edit) { return ULONG(std::fmax(ValueOf(edit), 0.0f)); }
LONG Active(ULONG choice) { return Qv_WordToLONG(Qv_DoMethod(choice, Qv_GetMutualExcludeActive)); }

ULONG Depth(const Qv_NewImageReqObject *self) {
  if (!self->TypeChoice) return 24;
  return Active(self->TypeChoice) == 0 ? 24 : 96;
}

ULONG LayerType(const Qv_NewImageReqObject *self) { return Active(self->LayerChoice) == 0 ? kPaintLayer : kImageLayer; }

// An image layer takes the depth of the image. A paint layer has 8 bits in a 24-bit image and 32
// in a 96-bit one.
ULONG LayerDepth(const Qv_NewImageReqObject *self) {
  const ULONG depth = Depth(self);
  if (LayerType(self) == kImageLayer) return depth;
  return depth == 96 ? 32 : 8;
}

ULONG Background(const Qv_NewImageReqObject *self) {
  switch (Active(self->BackgroundChoice)) {
    case kBackgroundBlack: return 0;
    case kBackgroundWhite: return 0xFFFFFF;
    // The paint colour is read at the moment of the call, so the image gets the colour that is
    // current when the requester is confirmed, not when it opened.
    case kBackgroundPaint: return Qv_ReadGlobalColour(Qv_ImageBase);
    default: return 0;
  }
}

// Runs on each reported change and once at the end of setup. The text is written to LabelText
// first, then handed to the label and redrawn.
void UpdateMemoryLabel(Qv_NewImageReqObject *self) {
  const uint64_t kb = Qv__NewImageMemoryKB(Pixels(self->WidthEdit), Pixels(self->HeightEdit), Depth(self), LayerType(self));
  std::snprintf(self->LabelText, sizeof self->LabelText, "%s: %lluKB", Qv_GetCatalogString(kTextMemoryNeeded),
                static_cast<unsigned long long>(kb));
  if (!self->MemoryLabel) return;
  Qv_DoMethod(self->MemoryLabel, Qv_SetLabel, self->LabelText);
  Qv_DoMethod(self->MemoryLabel, Qv_DrawObject);
}

// A menu item may carry its text as item text or only as a label, so the label is tried second. No
// item gives null, which the preset parser turns down.
CONST_STRPTR ChosenText(ULONG item) {
  if (!item) return nullptr;
  auto text = Qv_WordToPtr<const char>(Qv_DoMethod(item, Qv_GetMenuItemText));
  if (!text) text = Qv_WordToPtr<const char>(Qv_DoMethod(item, Qv_GetLabel));
  return text;
}

// Inch and millimetre presets are converted with the resolution now in the field, so the same
// preset gives more pixels at a higher DPI. Text that is no preset leaves all fields as they are.
void ApplyPreset(Qv_NewImageReqObject *self, ULONG item) {
  ULONG width = 0, height = 0, unit = Qv_UnitPixels;
  if (!Qv__ParseNewImagePreset(ChosenText(item), ValueOf(self->ResolutionEdit), &width, &height, &unit)) return;
  // The whole program shows sizes in the unit the preset was written in.
  if (unit != Qv_UnitPixels) Qv_DoMethod(self->ResolutionEdit, Qv_MeasurementUnitChanged, unit);
  SetValue(self->WidthEdit, float(width));
  SetValue(self->HeightEdit, float(height));
}

// The one callback for all watched controls; source and attribute tell them apart. A new
// resolution is passed on to the width and height fields, which need it to convert between pixels
// and other units. values[0] holds the float's bits there, and the picked item when the pop-up
// closes.
void Changed(IPTR instance, ULONG source, ULONG attribute, IPTR *values) {
  auto *self = reinterpret_cast<Qv_NewImageReqObject *>(instance);
  if (source == self->ResolutionEdit && values) {
    Qv_DoMethod(self->WidthEdit, Qv_SetMeasurementDPI, ULONG(values[0]));
    Qv_DoMethod(self->HeightEdit, Qv_SetMeasurementDPI, ULONG(values[0]));
  }
  if (attribute == Qv_ClosePopUp && values) ApplyPreset(self, ULONG(values[0]));
  UpdateMemoryLabel(self);
}

ULONG MakeLayoutGroup(struct TagItem *) { return Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupVertical); }

// Describes the tree as a token list: groups and children are closed by Qv_TokenEnd, and the last
// 0 ends the list. Qv_TokenStoreHandle writes a handle straight into the instance. Labels and
// fields of the size block stand in two parallel columns, so a new row needs an entry in both.
ULONG BuildLayout(Qv_NewImageReqObject *self) {
  const ULONG spacing = Qv_GetGlobalData()->DialogBorder;
  const ULONG dpiBits = Qv_FloatToULONG(kDefaultDPI);
  return Qv_CreateObjects(0,
      Qv_TokenVGroup, Qv_SetGroupSpacing, spacing, Qv_SetGroupBorder, spacing,
        Qv_TokenHGroup,
          Qv_SpaceHFill,
          Qv_TokenChild, "PopUp", Qv_SetGroupType, Qv_GroupHorizontal, Qv_SetGroupFrame, 1,
              Qv_SetPopUpPos, Qv_PopUpBelowButton, Qv_SetPopUpNativeMenu, 1, Qv_TokenStoreHandle, &self->Presets,
            QV_TOKENS_HGAP(4),
            Qv_TokenFreeLabel, Qv_GetCatalogString(kTextPresets),
            Qv_TokenChild, "VectorImage", Qv_SetVectorImageType, Qv_VectorArrowDown, Qv_SetObjectWidth, 12,
              Qv_SetObjectHeight, 10, Qv_TokenEnd,
            QV_TOKENS_HGAP(4),
          Qv_TokenEnd,
          Qv_SpaceHFill,
        Qv_TokenEnd,
        Qv_TokenHGroup, Qv_SetGroupAlignment, 4, Qv_SetGroupSpacing, 4,
          Qv_TokenVGroup, Qv_SetObjectWeight, 0,
            Qv_SpaceVGap, 4,
            Qv_TokenLabel, Qv_GetCatalogString(kTextWidth), Qv_SpaceVGap, spacing + 6,
            Qv_TokenLabel, Qv_GetCatalogString(kTextHeight), Qv_SpaceVGap, spacing + 6,
            Qv_TokenLabel, Qv_GetCatalogString(kTextResolution), Qv_SpaceVGap, spacing + 6,
            Qv_TokenLabel, Qv_GetCatalogString(kTextUnits),
            Qv_SpaceVGap, 4,
          Qv_TokenEnd,
          Qv_TokenVGroup, Qv_SetGroupSpacing, spacing,
            QV_PIXEL_FIELD(&self->WidthEdit, kDefaultWidth, dpiBits),
            QV_PIXEL_FIELD(&self->HeightEdit, kDefaultHeight, dpiBits),
            QV_RESOLUTION_FIELD(&self->ResolutionEdit, dpiBits),
            Qv_TokenChild, "MeasurementUnitsPrefs", Qv_TokenEnd,
          Qv_TokenEnd,
        Qv_TokenEnd,
        Qv_TokenVGroup, Qv_SetGroupFrame, 3, Qv_SetLabel, Qv_GetCatalogString(kTextImageType),
            Qv_TokenStoreHandle, &self->TypeGroup,
          Qv_TokenChild, "MutualExclude", Qv_TokenStoreHandle, &self->TypeChoice,
            Qv_TokenLabel, "24 Bit RGB", Qv_TokenLabel, "High Dynamic Range",
            Qv_SetMutualExcludeActive, 0,
          Qv_TokenEnd,
        Qv_TokenEnd,
        Qv_TokenVGroup, Qv_SetGroupFrame, 3, Qv_SetLabel, Qv_GetCatalogString(kTextColour),
          Qv_TokenChild, "MutualExclude", Qv_TokenStoreHandle, &self->BackgroundChoice,
            Qv_TokenLabel, Qv_GetCatalogString(kTextBlack), Qv_TokenLabel, Qv_GetCatalogString(kTextWhite),
            Qv_TokenLabel, Qv_GetCatalogString(kTextPaintColour), Qv_SetMutualExcludeActive, 0,
          Qv_TokenEnd,
        Qv_TokenEnd,
        Qv_TokenVGroup, Qv_SetGroupFrame, 3, Qv_SetLabel, Qv_GetCatalogString(kTextFirstLayer),
          Qv_TokenChild, "MutualExclude", Qv_TokenStoreHandle, &self->LayerChoice,
            Qv_TokenLabel, Qv_GetCatalogString(kTextPaintLayer), Qv_TokenLabel, Qv_GetCatalogString(kTextImageLayer),
            Qv_SetMutualExcludeActive, 0,
          Qv_TokenEnd,
        Qv_TokenEnd,
        Qv_TokenVGroup,
          Qv_TokenLabel, self->LabelText, Qv_TokenStoreHandle, &self->MemoryLabel,
        Qv_TokenEnd,
      Qv_TokenEnd, 0);
}

// The presets restored from the data folder, shown as the pop-up's menu;
// without the file the menu is empty.
void AddPresets(Qv_NewImageReqObject *self) {
  char path[QvMAX_PATH];
  if (!Qv_GetDataPath(kPresetsFile, path)) return;
  self->PresetsObject = Qv_RestoreObjectFromDisk(path);
  if (!self->PresetsObject) return;
  Qv_DoMethod(self->PresetsObject, Qv_SetGroupFrame, 1);
  // Child mode is on just for the AddTail that hands over the tree, and is switched off again even
  // when that fails.
  Qv_DoMethod(self->Presets, Qv_SetPopUpChildMode, 1);
  if (!Qv_DoMethod(self->Presets, Qv_AddTail, self->PresetsObject)) {
    // The pop-up did not take the tree, so it is still owned here; the handle is cleared to leave
    // no stale reference.
    Qv_DisposeObject(self->PresetsObject);
    self->PresetsObject = 0;
  }
  Qv_DoMethod(self->Presets, Qv_SetPopUpChildMode, 0);
}

bool NewImageReq_Setup(Qv_Object *obj, struct TagItem *) {
  Qv_NewImageReqObject *self = ReqOf(obj);
  // The label shows the text before the first estimate.
  std::snprintf(self->LabelText, sizeof self->LabelText, "%s", Qv_GetCatalogString(kTextMemoryNeeded));
  const ULONG layout = BuildLayout(self);
  // A zero handle means that part of the layout was not built. This test has to come before
  // TypeChoice may be cleared below, where 0 gets another meaning.
  if (!layout || !self->Presets || !self->WidthEdit || !self->HeightEdit || !self->ResolutionEdit ||
      !self->TypeChoice || !self->LayerChoice || !self->BackgroundChoice || !self->MemoryLabel ||
      !Qv_DoMethod(obj->SuperHandle, Qv_AddTail, layout)) {
    Qv_DisposeObject(layout);
    return false;
  }
  AddPresets(self);
  const Qv_ImageBaseData *base = Qv_ImageBase;
  if (base && base->FloatLevel < kFloatLevelNeeded) {
    Qv_DoMethod(self->TypeGroup, Qv_HideObjectNested);
    // The control stays in the hidden group; only the handle is dropped. Depth then answers 24,
    // SetDepth does nothing, and the loop below skips the choice.
    self->TypeChoice = 0;  // every new image is 24-bit
  }
  const IPTR instance = reinterpret_cast<IPTR>(self);
  // The callbacks cover what the estimate depends on: sizes, depth and layer type, with the
  // resolution for the unit conversion. The background does not change the memory needed, so it is
  // not watched.
  for (ULONG edit : {self->WidthEdit, self->HeightEdit, self->ResolutionEdit})
    Qv_AddCallBackNotify(edit, Qv_SetMeasurementValue, Qv_EveryValue, Changed, instance);
  for (ULONG choice : {self->TypeChoice, self->LayerChoice})
    if (choice) Qv_AddCallBackNotify(choice, Qv_SetMutualExcludeActive, Qv_EveryValue, Changed, instance);
  Qv_AddCallBackNotify(self->Presets, Qv_ClosePopUp, Qv_EveryValue, Changed, instance);
  UpdateMemoryLabel(self);
  return true;
}

// 24 selects the first type and any other depth the second, which Depth reports as 96.
IPTR SetDepth(Qv_NewImageReqObject *self, IPTR depth) {
  if (self->TypeChoice) Qv_DoMethod(self->TypeChoice, Qv_SetMutualExcludeActive, ULONG(depth) == 24 ? 0 : 1);
  return 0;
}

// Sizes pass as whole pixels and are converted to float here, while the DPI passes as float bits
// in both directions and must not be converted. Methods not listed go to the layout group, which
// is what lets the object be used as a group.
IPTR Qv_DoNewImageReqClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_NewImageReqObject *self = ReqOf(obj);
  static IPTR zeros[1] = {};
  // Gives the setters a readable args[0] of 0 when a call comes without arguments.
  if (!args) args = zeros;
  switch (id) {
    case Qv_SetNewImageWidth: SetValue(self->WidthEdit, float(ULONG(args[0]))); return 0;
    case Qv_GetNewImageWidth: return Pixels(self->WidthEdit);
    case Qv_SetNewImageHeight: SetValue(self->HeightEdit, float(ULONG(args[0]))); return 0;
    case Qv_GetNewImageHeight: return Pixels(self->HeightEdit);
    case Qv_SetNewImageDepth: return SetDepth(self, args[0]);
    case Qv_GetNewImageDepth: return Depth(self);
    case Qv_GetNewImageLayerDepth: return LayerDepth(self);
    case Qv_SetNewImageLayerType:
      Qv_DoMethod(self->LayerChoice, Qv_SetMutualExcludeActive, args[0] == kPaintLayer ? 0 : 1);
      return 0;
    case Qv_GetNewImageLayerType: return LayerType(self);
    case Qv_GetNewImageBackground: return Background(self);
    case Qv_SetNewImageDPI: Qv_DoMethod(self->ResolutionEdit, Qv_SetMeasurementValue, ULONG(args[0])); return 0;
    case Qv_GetNewImageDPI: return Qv_DoMethod(self->ResolutionEdit, Qv_GetMeasurementValue);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kNewImageReqInfo{.Name = "NewImageReq",
                                         .Super = "Group",
                                         .ClassID = Qv_NewImageReqClassID,
                                         .InstanceSize = sizeof(Qv_NewImageReqObject),
                                         .Do = Qv_DoNewImageReqClassMethod,
                                         .Methods = Qv_NewImageReqMethods,
                                         .Setup = NewImageReq_Setup,
                                         .MakeSuper = MakeLayoutGroup};
using NewImageReqClass = qv::ClassOf<kNewImageReqInfo>;

struct Defaults {
  ULONG width = kDefaultWidth, height = kDefaultHeight;
  float dpi = kDefaultDPI;
};

// The active image's size and resolution, when there is one.
Defaults DefaultsFromActiveImage() {
  Defaults d;
  if (Qv_Image *image = Qv_LockActiveImageA(1, nullptr)) {
    d.width = image->width, d.height = image->height;
    if (image->dpi > 0.0f) d.dpi = image->dpi;
    Qv_UnlockImage(image, 1);
  }
  return d;
}

}  // namespace

// The factor is 64 bits wide and comes first, so the whole product is computed in 64 bits. For 640
// x 480 at 24 bits, a paint layer gives 7 * 480 * 640 / 1024 = 2100 KB and an image layer 3000 KB;
// at depth 96 the paint layer gives 8400 KB.
uint64_t Qv__NewImageMemoryKB(ULONG width, ULONG height, ULONG depth, ULONG layerType) {
  uint64_t factor = layerType == kImageLayer ? 10 : 7;
  if (depth == 96) factor *= 4;
  return (factor * height * width) >> 10;
}

// Reads text such as "640 x 480", "8.5 x 11 Inches" or "210 x 297 mm"; without a unit word the
// numbers are pixels. The text must begin with the width. The outputs are written only on success,
// so the caller's values survive a false.
bool Qv__ParseNewImagePreset(CONST_STRPTR text, float dpi, ULONG *width, ULONG *height, ULONG *unit) {
  if (!text || !std::strchr(text, 'x')) return false;
  // The extra zeroed byte keeps the copy terminated when strncpy fills all 32 characters.
  char preset[kPresetChars + 1] = {};
  std::strncpy(preset, text, kPresetChars);
  // With the first x turned into a space, one scan format reads both numbers, whether or not
  // spaces surrounded the x.
  if (char *x = std::strchr(preset, 'x')) *x = ' ';
  const bool inches = std::strstr(preset, "Inches") != nullptr;
  const bool mm = !inches && std::strstr(preset, " mm") != nullptr;
  if (inches || mm) {
    float w = 0.0f, h = 0.0f;
    if (std::sscanf(preset, "%f %f", &w, &h) != 2) return false;
    // At 72 DPI, 8.5 x 11 inches gives 612 x 792 pixels. For millimetres the scale is 72 * 0.03937
    // = 2.83464, so 210 x 297 gives 595 x 841 once the fractions are cut off.
    const float scale = inches ? dpi : dpi * kInchesPerMm;
    const float pw = w * scale, ph = h * scale;
    // Converting a float outside the range of the target type is undefined, so the range is tested
    // first. Written as a negated test, it also rejects NaN.
    if (!(pw >= 0.0f && pw < 4294967296.0f && ph >= 0.0f && ph < 4294967296.0f)) return false;
    *width = ULONG(pw), *height = ULONG(ph);
    *unit = inches ? Qv_UnitInches : Qv_UnitMm;
    return true;
  }
  long w = 0, h = 0;
  if (std::sscanf(preset, "%ld %ld", &w, &h) != 2 || w < 0 || h < 0) return false;
  *width = ULONG(w), *height = ULONG(h);
  *unit = Qv_UnitPixels;
  return true;
}

// A requester of 0 means make one, prefilled from the active image; the caller then owns the
// returned handle. On cancel the result is 0: a requester made here is disposed of, one passed in
// is left to its owner.
ULONG Qv_ShowNewImageReq(ULONG requester) {
  const bool made = requester == 0;
  if (made) {
    const Defaults d = DefaultsFromActiveImage();
    requester = Qv_CreateObject("NewImageReq", Qv_SetNewImageWidth, d.width, Qv_SetNewImageHeight, d.height,
                                Qv_SetNewImageDepth, 24, Qv_SetNewImageDPI, Qv_FloatToULONG(d.dpi));
    if (!requester) return 0;
  }
  const Qv_ImageBaseData *base = Qv_ImageBase;
  const ULONG ok = Qv_ShowRequester(Qv_GetCatalogString(kTextNewImage), requester, 0, base ? base->Screen : 0, 0,
                                    Qv_SetWindowDefaultW, kRequesterWidth, Qv_SetWindowID, Qv_NewImageReqClassID,
                                    Qv_SetGroupFrame, 0, Qv_SetGroupBorder, Qv_GetGlobalData()->DialogBorder,
                                    QvTAG_Done);
  if (ok) return requester;
  if (made) Qv_DisposeObject(requester);
  return 0;
}

// Takes the values from the requester without checking them, so the caller must have made sure
// that both sizes are above 0. Null means that the image object or its memory could not be had.
Qv_Image *Qv__MakeNewImage(ULONG requester) {
  const ULONG width = ULONG(Qv_DoMethod(requester, Qv_GetNewImageWidth));
  const ULONG height = ULONG(Qv_DoMethod(requester, Qv_GetNewImageHeight));
  const ULONG depth = ULONG(Qv_DoMethod(requester, Qv_GetNewImageDepth));
  const ULONG layerDepth = ULONG(Qv_DoMethod(requester, Qv_GetNewImageLayerDepth));
  const ULONG layerType = ULONG(Qv_DoMethod(requester, Qv_GetNewImageLayerType));
  const ULONG background = ULONG(Qv_DoMethod(requester, Qv_GetNewImageBackground));
  const float dpi = Qv_ULONGToFloat(Qv_DoMethod(requester, Qv_GetNewImageDPI));

  auto *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, QvImageKind_Image));
  if (!image) return nullptr;
  image->dpi = dpi;
  if (!Qv_AllocImage(image, width, height, depth, 0)) {
    // The image is not in the image list yet, so disposing of it here is all the cleanup needed.
    Qv_DisposeImageObject(image);
    return nullptr;
  }
  // A black background is the zeroed planes of a new image.
  if (background) {
    Qv_DoImageMethod(image, Qv_FillLayerData, background);
    // Copies the filled planes to the undo data too, so that undo starts from the background
    // colour and not from black. The corners are inclusive, hence width - 1 and height - 1.
    Qv_CopyImageToUndoData(image, 0, 0, LONG(width) - 1, LONG(height) - 1, 0, 0);
  }
  Qv_DoImageMethod(image, Qv_AddImageToListMethod);
  Qv_DoImageMethod(image, Qv_NewLayer, layerType == kImageLayer ? QvImageKind_ImageLayer : QvImageKind_PaintLayer,
                   width, height, layerDepth);
  Qv_DoImageMethod(image, Qv_SetActiveImage, image);
  // Reset after the fill and the layer creation, so that nothing counted while building the image
  // remains as a change.
  image->change_count = 0;
  Qv_DoImageMethod(image, Qv_NewImageView);
  return image;
}

namespace {

// A width or height of no pixels (a 0 or a negative number typed) makes no
// image: memory did not run out, so the user is told what is wrong and
// given the requester again as it stands.
bool HasPixels(ULONG requester) {
  return Qv_DoMethod(requester, Qv_GetNewImageWidth) > 0 && Qv_DoMethod(requester, Qv_GetNewImageHeight) > 0;
}

// Returns a requester whose sizes are both above 0, or 0 after a cancel. The same object is shown
// again each time, so the user's other choices are kept.
ULONG ShowUntilItHasPixels(ULONG requester) {
  ULONG shown = Qv_ShowNewImageReq(requester);
  while (shown && !HasPixels(shown)) {
    Qv_MessageBoxA(Qv_GetCatalogString(kTextNewImage), "The width and the height must be at least one pixel.",
                   Qv_MessageWarning);
    const ULONG again = Qv_ShowNewImageReq(shown);
    // From the second round on, Qv_ShowNewImageReq is given an existing handle and so does not
    // dispose of it on cancel; that falls to this loop unless the caller passed the requester in.
    if (!again && !requester) Qv_DisposeObject(shown);  // cancelled: made here, and kept by no one
    shown = again;
  }
  return shown;
}

}  // namespace

// A requester passed in stays with the caller, who can show it again with its settings; one made
// for this call is disposed of whether or not the image was created. Cancelling returns null
// without a message.
Qv_Image *Qv_DoNewImageReq(ULONG requester) {
  const ULONG shown = ShowUntilItHasPixels(requester);
  if (!shown) return nullptr;
  Qv_Image *image = Qv__MakeNewImage(shown);
  // Sizes of 0 were turned down before this point, so a null image here means that creating or
  // allocating it failed.
  if (!image) Qv_OutOfMemory(nullptr);
  if (!requester) Qv_DisposeObject(shown);
  return image;
}

ULONG Qv_InitNewImageReqClass(Qv_GlobalData *gd) { return NewImageReqClass::Init(gd); }
void Qv_CleanupNewImageReqClass() { NewImageReqClass::Cleanup(); }
