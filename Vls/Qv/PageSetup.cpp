// PageSetup: the page set-up's settings and dialog (Vls/Qv/PageSetup.h).
#include "Vls/Qv/PageSetup.h"

#include <cmath>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CheckBox.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/MeasurementEdit.h"
#include "Qv/PopUpList.h"
#include "Qv/Space.h"
#include "Vls/Qv/filelistwindow.h"
#include "Vls/Qv/printing.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"

namespace {

// Holds paper size, margins, and an image's printed size and resolution, and keeps them in step
// with a panel of edit controls. Each control notifies the object of a new value; the matching
// handler stores it, recalculates what depends on it and writes the results back to the other
// controls. Those writes would trigger the handlers again, so a shared busy count marks them and
// the handlers for typed values ignore echoes. When fitting is on, changes of paper or margin go
// through Fit. One shared object serves every dialog, moved into a window while it is shown.
constexpr float kFieldDpi = 75.0f;
// Converts inches to millimetres in SetImage: 300 pixels at 75 dpi are 4 inches, about 101.6 mm.
constexpr double kMmPerInch = 25.400051;
// The margin edits' own notifications, left, right, top, bottom.
constexpr ULONG kMarginTyped = 0x1780;

// The header must come first, because Self casts the object pointer to this type.
struct PageSetupObject {
  Qv_Object header;
  // Control handles; zero means the control was not made, and Show and Notify then do nothing.
  ULONG paperList, paperWidthEdit, paperHeightEdit, imageWidthEdit, imageHeightEdit, resolutionEdit;
  ULONG marginEdits[4];  // left, right, top, bottom
  ULONG fitBox;
  // The resolution is in dots per inch, the four lengths in millimetres whatever unit the edits
  // display.
  float resolution, paperWidth, paperHeight, imageWidth, imageHeight;
  // Same order as marginEdits; MarginsOf, the labels and the typed margin ids all rely on it.
  float margins[4];
  // Above zero while the object itself writes to its controls. It is a count and not a flag
  // because calls nest: TypePaperSide raises it and changes the paper list, whose notification
  // runs ChoosePaper, which raises it again.
  LONG busy;
  ULONG fit, spare;
  // Borrowed, never freed here. Fit and the typing handlers read through it later, so it must stay
  // valid until another image or null is set.
  Qv_Image *image;
};

PageSetupObject *Self(Qv_Object *obj) { return reinterpret_cast<PageSetupObject *>(obj); }

// Writes a value into an edit without the edit's notification being taken for typing; busy has to
// cover the whole call.
void Show(PageSetupObject *self, ULONG edit, float value) {
  if (!edit) return;
  ++self->busy;
  Qv_DoMethod(edit, Qv_SetMeasurementValue, Qv_FloatToULONG(value));
  --self->busy;
}

qvprint::Margins MarginsOf(const PageSetupObject *self) {
  return qvprint::Margins{self->margins[0], self->margins[1], self->margins[2], self->margins[3]};
}

// Recalculates printed size and resolution from paper, margins and pixels. It changes nothing
// while busy, with the fit off, or without an image that has both dimensions.
ULONG Fit(PageSetupObject *self) {
  if (self->busy || !self->fit || !self->image || !self->image->width || !self->image->height) return 0;
  const qvprint::PrintedSize size =
      qvprint::FitToPage(self->paperWidth, self->paperHeight, MarginsOf(self), self->image->width, self->image->height);
  // No usable area between the margins: the previous size and resolution stay.
  if (size.width <= 0) return 0;
  self->imageWidth = float(size.width);
  self->imageHeight = float(size.height);
  self->resolution = float(qvprint::ResolutionFor(self->image->width, size.width));
  // Shown through Show, since an unguarded echo would reach TypeResolution and switch the fit off
  // again.
  Show(self, self->resolutionEdit, self->resolution);
  Show(self, self->imageWidthEdit, self->imageWidth);
  Show(self, self->imageHeightEdit, self->imageHeight);
  return 0;
}

// Runs for a choice in the paper list, also when TypePaperSide makes that choice. It has no busy
// test of its own; a nested call still sets the units, and Fit then declines because busy is
// raised.
ULONG ChoosePaper(PageSetupObject *self, ULONG index) {
  if (index >= ULONG(qvprint::kPapers)) return 0;
  const qvprint::Paper &paper = qvprint::PaperAt(int(index));
  // Changing an edit's unit can make it report its value again, rounded; busy keeps that from
  // replacing the exact stored size.
  ++self->busy;
  // The paper edits tell each other of the unit.
  if (self->paperWidthEdit) Qv_DoMethod(self->paperWidthEdit, Qv_MeasurementUnitChanged, paper.unit);
  if (self->paperHeightEdit) Qv_DoMethod(self->paperHeightEdit, Qv_SetMeasurementUnit, paper.unit);
  --self->busy;
  // A paper without a width of its own changes just the unit and keeps the current size.
  if (paper.width > 0) {
    self->paperWidth = paper.width;
    self->paperHeight = paper.height;
    Show(self, self->paperWidthEdit, paper.width);
    Show(self, self->paperHeightEdit, paper.height);
  }
  return Fit(self);
}

// Stores the typed side through the pointer, then moves the list to a custom entry, as the size
// may no longer match a named paper.
ULONG TypePaperSide(PageSetupObject *self, float *side, ULONG value) {
  if (self->busy) return 0;
  *side = Qv_ULONGToFloat(value);
  // Entry 3 is custom inches and entry 4 custom centimetres, so the list follows the unit in use;
  // without a width edit centimetres are assumed.
  const ULONG unit = self->paperWidthEdit ? ULONG(Qv_DoMethod(self->paperWidthEdit, Qv_GetMeasurementUnit)) : Qv_UnitCm;
  ++self->busy;
  if (self->paperList) Qv_DoMethod(self->paperList, Qv_SetActivePage, unit == Qv_UnitInches ? 3 : 4);
  --self->busy;
  // Must follow the decrement above, or Fit would see busy and return.
  return Fit(self);
}

// Stores the flag and mirrors it in the check box; busy makes the box's echo stop in the
// Qv_SetPageSetupFit case.
void SetFitFlag(PageSetupObject *self, ULONG fit) {
  self->fit = fit ? 1 : 0;
  if (!self->fitBox) return;
  ++self->busy;
  Qv_DoMethod(self->fitBox, Qv_SetCheckBoxState, self->fit);
  --self->busy;
}

ULONG TypeResolution(PageSetupObject *self, float resolution) {
  // Written as a negated comparison so that NaN is refused along with zero and negative values;
  // infinity needs the separate test.
  if (self->busy || !(resolution > 0) || !std::isfinite(resolution)) return 0;
  // Turned off first, so that a later change of paper or margin does not replace the typed
  // resolution with a fitted one.
  SetFitFlag(self, 0);
  const float old = self->resolution > 0 ? self->resolution : 1.0f;
  self->resolution = resolution;
  // The pixel count is constant, so size times resolution is too: 100 mm at 75 dpi becomes 50 mm
  // at 150 dpi.
  self->imageWidth = self->imageWidth / resolution * old;
  self->imageHeight = self->imageHeight / resolution * old;
  Show(self, self->resolutionEdit, resolution);
  Show(self, self->imageWidthEdit, self->imageWidth);
  Show(self, self->imageHeightEdit, self->imageHeight);
  return 0;
}

// A typed printed side sets the resolution that gives it; the other side
// follows through the resolution.
ULONG TypeImageSide(PageSetupObject *self, bool width, float mm) {
  if (self->busy || !(mm > 0) || !std::isfinite(mm)) return 0;
  SetFitFlag(self, 0);
  // Without pixels no resolution can be derived, so the typed side is stored alone and the other
  // side stays.
  if (!self->image) {
    (width ? self->imageWidth : self->imageHeight) = mm;
    return 0;
  }
  const ULONG pixels = width ? self->image->width : self->image->height;
  // TypeResolution rescales both stored sides from the old resolution and does not use mm itself.
  // The result therefore matches the typed side only while stored sizes and resolution agree with
  // the image, as SetImage leaves them with the fit off.
  TypeResolution(self, float(qvprint::ResolutionFor(pixels, mm)));
  return 0;
}

// Null detaches the image and leaves sizes and resolution as they were.
IPTR SetImage(PageSetupObject *self, Qv_Image *image) {
  self->image = image;
  if (!image) return 0;
  // An image without a dpi takes the resolution already set. This comes before the size
  // calculation below, which divides by it.
  if (image->dpi > 0) self->resolution = image->dpi;
  Show(self, self->resolutionEdit, self->resolution);
  if (self->fit) {
    Fit(self);
  } else {
    self->imageWidth = float(image->width / self->resolution * kMmPerInch);
    self->imageHeight = float(image->height / self->resolution * kMmPerInch);
    Show(self, self->imageWidthEdit, self->imageWidth);
    Show(self, self->imageHeightEdit, self->imageHeight);
  }
  return reinterpret_cast<IPTR>(image);
}

// Runs the dialog around the shared object and returns the answer, or 0 when no window could be
// made.
IPTR ShowDialog(Qv_Object *obj) {
  PageSetupObject *self = Self(obj);
  Qv_FileListWindow w;
  w.window = Qv__MakeFileListFrame(Qv_GetCatalogString(kTextPageSetupTitle), Qv_PageSetupClassID);
  if (!w.window) return 0;
  // The object itself goes into the dialog's group, and out again before
  // the window goes.
  const ULONG border = Qv_GetGlobalData()->DialogBorder;
  const ULONG content = Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupVertical, Qv_SetGroupBorder, border);
  ULONG ok = 0;
  if (Qv__FillFileListFrame(&w, content) && Qv_DoMethod(content, Qv_AddHead, obj->Handle)) {
    ok = Qv__RunFileListWindow(w);
    // The image base still holds this object's handle for the next dialog, so it has to leave the
    // group before the window is disposed of.
    Qv_DoMethod(content, Qv_Remove, obj->Handle);
  }
  Qv_DisposeObject(w.window);
  // The image's dpi changes on OK alone. Paper, margins and sizes live in the object and stay as
  // edited after either answer.
  if (ok && self->image) {
    self->image->dpi = self->resolution;
  }
  return ok;
}

// Adds a label and an edit to a row and returns the edit's handle. Lengths pass millimetres as the
// base unit, matching the stored fields, and centimetres as the unit; the value travels as float
// bits.
ULONG Edit(ULONG row, const char *label, ULONG baseUnit, ULONG unit, float value) {
  Qv_AddObject(row, "Text", Qv_SetLabel, label, Qv_SetObjectWeight, 0);
  return Qv_AddObject(row, "MeasurementEdit", Qv_SetMeasurementBaseUnit, baseUnit, Qv_SetMeasurementUnit, unit,
                      Qv_SetMeasurementDPI, Qv_FloatToULONG(kFieldDpi), Qv_SetMeasurementResolutionUnit,
                      Qv_UnitInches, Qv_SetMeasurementValue, Qv_FloatToULONG(value));
}

// Returns the group for further rows, or 0 when it could not be added, in which case no heading is
// attempted.
ULONG Framed(ULONG parent, const Qv_CatalogText &label) {
  const ULONG border = Qv_GetGlobalData()->DialogBorder;
  const ULONG group = Qv_AddObject(parent, "Group", Qv_SetGroupType, Qv_GroupVertical, Qv_SetGroupFrame, 3,
                                   Qv_SetGroupBorder, border, Qv_SetGroupSpacing, border);
  if (group) Qv_AddObject(group, "Text", Qv_SetLabel, Qv_GetCatalogString(label));
  return group;
}

ULONG Row(ULONG group) { return Qv_AddObject(group, "Group", Qv_SetGroupType, Qv_GroupHorizontal); }

// The 2 counts the words that follow, the method and the trigger value, so the handler finds the
// control's new value in args[0].
void Notify(ULONG control, ULONG attribute, ULONG target, ULONG method) {
  if (control) Qv_AddNotify(control, attribute, Qv_EveryValue, target, 2, method, Qv_TriggerValue);
}

// Fills the group with controls showing the current fields. No notifications exist yet, so
// building does not call the handlers.
void BuildSettings(PageSetupObject *self, ULONG group) {
  Qv_AddObject(group, "Space", Qv_SetObjectWidth, 170, Qv_SetObjectHeight, 1);
  const ULONG paper = Framed(group, kTextPaper);
  const ULONG listRow = Row(paper);
  Qv_AddObject(listRow, "Space", Qv_SetSpaceSize, 1);
  self->paperList = Qv_AddObject(listRow, "PopUpList", Qv_SetObjectWeight, 0);
  Qv_AddObject(listRow, "Space", Qv_SetSpaceSize, 1);
  // Added in table order, so the list's active index can go straight to ChoosePaper as the paper
  // index.
  for (int i = 0; i < qvprint::kPapers; ++i) Qv_AddObject(self->paperList, "Text", Qv_SetLabel, qvprint::PaperAt(i).name);
  const ULONG sizeRow = Row(paper);
  self->paperWidthEdit = Edit(sizeRow, "Width: ", Qv_UnitMm, Qv_UnitCm, self->paperWidth);
  Qv_AddObject(sizeRow, "Space", Qv_SetObjectWidth, 4, Qv_SetObjectHeight, 1);
  self->paperHeightEdit = Edit(sizeRow, "Height: ", Qv_UnitMm, Qv_UnitCm, self->paperHeight);

  const ULONG margins = Framed(group, kTextMargins);
  const char *const labels[4] = {"Left: ", "Right: ", "Top: ", "Bottom: "};
  for (int i = 0; i < 4; ++i) self->marginEdits[i] = Edit(Row(margins), labels[i], Qv_UnitMm, Qv_UnitCm, self->margins[i]);

  const ULONG printed = Framed(group, kTextImageSize);
  self->imageWidthEdit = Edit(Row(printed), "Width: ", Qv_UnitMm, Qv_UnitCm, self->imageWidth);
  self->imageHeightEdit = Edit(Row(printed), "Height: ", Qv_UnitMm, Qv_UnitCm, self->imageHeight);
  self->resolutionEdit = Edit(Row(printed), "Resolution: ", Qv_UnitInches, Qv_UnitDPI, self->resolution);
  self->fitBox = Qv_AddObject(Framed(group, kTextFitToPage), "CheckBox", Qv_SetLabel,
                              Qv_GetCatalogString(kTextFitToPage), Qv_SetCheckBoxState, 0);
}

// Makes an empty group; SetupPageSetup reaches it as the object's SuperHandle and fills it.
ULONG MakeSettingsGroup(struct TagItem *) {
  return Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupVertical);
}

bool SetupPageSetup(Qv_Object *obj, struct TagItem *) {
  PageSetupObject *self = Self(obj);
  // The fields are set before BuildSettings because the edits take their first values from them.
  // The paper size of 1 is replaced when the list selects Letter at the end.
  self->resolution = kFieldDpi;
  self->paperWidth = self->paperHeight = 1.0f;
  for (float &m : self->margins) m = 10.0f;
  BuildSettings(self, obj->SuperHandle);
  const ULONG me = obj->Handle;
  // Legal first, then Letter through the notification: the first choice
  // shows Letter's sizes.
  if (self->paperList) Qv_DoMethod(self->paperList, Qv_SetActivePage, 1);
  Notify(self->paperList, Qv_SetActivePage, me, Qv_SetPageSetupPaper);
  Notify(self->fitBox, Qv_SetCheckBoxState, me, Qv_SetPageSetupFit);
  Notify(self->paperWidthEdit, Qv_SetMeasurementValue, me, Qv_SetPageSetupPaperWidth);
  Notify(self->paperHeightEdit, Qv_SetMeasurementValue, me, Qv_SetPageSetupPaperHeight);
  Notify(self->imageWidthEdit, Qv_SetMeasurementValue, me, Qv_SetPageSetupImageWidth);
  Notify(self->imageHeightEdit, Qv_SetMeasurementValue, me, Qv_SetPageSetupImageHeight);
  Notify(self->resolutionEdit, Qv_SetMeasurementValue, me, Qv_SetPageSetupResolution);
  // The ids step by 10 per margin, 0x1780, 0x178a and so on, and must match the kMarginTyped cases
  // in DoPageSetupMethod.
  for (int i = 0; i < 4; ++i) Notify(self->marginEdits[i], Qv_SetMeasurementValue, me, kMarginTyped + 10 * i);
  if (self->paperList) Qv_DoMethod(self->paperList, Qv_SetActivePage, 0);
  return true;
}

// A margin typed or set: stored as given (the edit shows it rounded), then
// the image refitted.
IPTR TypeMargin(PageSetupObject *self, int i, ULONG value) {
  // Zero is a valid margin; negative values and NaN are dropped. Unlike SetMargin, nothing is
  // written back to the edit being typed in.
  const float mm = Qv_ULONGToFloat(value);
  // Edits that only change their unit tell their value again, rounded.
  if (self->busy || !(mm >= 0) || !std::isfinite(mm)) return 0;
  self->margins[i] = mm;
  return Fit(self);
}

// Sets a margin from code, where TypeMargin takes it from the edit. A refused value leaves the
// margin alone, and the result is the margin in force, as float bits.
IPTR SetMargin(PageSetupObject *self, int i, ULONG value) {
  const float mm = Qv_ULONGToFloat(value);
  if (!(mm >= 0) || !std::isfinite(mm)) return Qv_FloatToULONG(self->margins[i]);
  self->margins[i] = mm;
  Fit(self);
  // Show holds busy up, so the rounded value the edit reports cannot overwrite the exact one just
  // stored.
  Show(self, self->marginEdits[i], self->margins[i]);
  return Qv_FloatToULONG(self->margins[i]);
}

IPTR DoPageSetupMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  PageSetupObject *self = Self(obj);
  // The first argument cut to 32 bits, enough for flags, indexes and float bits; a missing
  // argument list counts as 0.
  const ULONG word = args ? ULONG(args[0]) : 0;
  switch (id) {
    case Qv_SetPageSetupPaper: return ChoosePaper(self, word);
    case Qv_SetPageSetupPaperWidth: return TypePaperSide(self, &self->paperWidth, word);
    case Qv_SetPageSetupPaperHeight: return TypePaperSide(self, &self->paperHeight, word);
    case Qv_SetPageSetupResolution: return TypeResolution(self, Qv_ULONGToFloat(word));
    case Qv_PageSetupFit: return Fit(self);
    case Qv_SetPageSetupFit:
      // The echo of SetFitFlag's own write to the check box ends here.
      if (self->busy) return self->fit;
      self->fit = word ? 1 : 0;
      if (self->fit) Fit(self);
      return self->fit;
    case Qv_GetPageSetupFit: return self->fit;
    case Qv_SetPageSetupImageWidth: return TypeImageSide(self, true, Qv_ULONGToFloat(word));
    case Qv_GetPageSetupImageWidth: return Qv_FloatToULONG(self->imageWidth);
    case Qv_SetPageSetupImageHeight: return TypeImageSide(self, false, Qv_ULONGToFloat(word));
    case Qv_GetPageSetupImageHeight: return Qv_FloatToULONG(self->imageHeight);
    case Qv_SetPageSetupSpare: self->spare = word; return 0;
    // Reads args[0] itself, since word could lose the upper half of a 64-bit pointer.
    case Qv_SetPageSetupImage: return SetImage(self, args ? reinterpret_cast<Qv_Image *>(args[0]) : nullptr);
    case Qv_GetPageSetupImage: return reinterpret_cast<IPTR>(self->image);
    case Qv_ShowPageSetup: return ShowDialog(obj);
    case Qv_SetPageSetupLeft: return SetMargin(self, 0, word);
    case Qv_GetPageSetupLeft: return Qv_FloatToULONG(self->margins[0]);
    case Qv_SetPageSetupRight: return SetMargin(self, 1, word);
    case Qv_GetPageSetupRight: return Qv_FloatToULONG(self->margins[1]);
    case Qv_SetPageSetupTop: return SetMargin(self, 2, word);
    case Qv_GetPageSetupTop: return Qv_FloatToULONG(self->margins[2]);
    case Qv_SetPageSetupBottom: return SetMargin(self, 3, word);
    case Qv_GetPageSetupBottom: return Qv_FloatToULONG(self->margins[3]);
    case kMarginTyped + 0: return TypeMargin(self, 0, word);
    case kMarginTyped + 10: return TypeMargin(self, 1, word);
    case kMarginTyped + 20: return TypeMargin(self, 2, word);
    case kMarginTyped + 30: return TypeMargin(self, 3, word);
    case Qv_GetPageSetupPaperWidth: return Qv_FloatToULONG(self->paperWidth);
    case Qv_GetPageSetupPaperHeight: return Qv_FloatToULONG(self->paperHeight);
    // Ids not handled above go to the settings group with their arguments untouched.
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kPageSetupInfo{.Name = "PageSetup",
                                       .Super = "Group",
                                       .ClassID = Qv_PageSetupClassID,
                                       .InstanceSize = sizeof(PageSetupObject),
                                       .Do = DoPageSetupMethod,
                                       .Setup = SetupPageSetup,
                                       .MakeSuper = MakeSettingsGroup};
using PageSetupClass = qv::ClassOf<kPageSetupInfo>;

}  // namespace

ULONG Qv_InitPageSetupClass(Qv_GlobalData *gd) { return PageSetupClass::Init(gd); }
void Qv_CleanupPageSetupClass() { PageSetupClass::Cleanup(); }

ULONG Qv__PageSetupObject() {
  Qv_ImageBaseData *base = Qv_ImageBase;
  if (!base) return 0;
  // A failed creation leaves the slot zero, so the next call tries again.
  if (!base->PageSetup) base->PageSetup = Qv_CreateObject("PageSetup");
  return base->PageSetup;
}

ULONG Qv__DoPageSetup(Qv_Image *image) {
  const ULONG setup = Qv__PageSetupObject();
  if (!setup) return 0;
  // Set before the dialog opens so the edits already show this image's size. The object keeps the
  // pointer after the dialog closes.
  Qv_DoMethod(setup, Qv_SetPageSetupImage, image);
  return ULONG(Qv_DoMethod(setup, Qv_ShowPageSetup));
}
