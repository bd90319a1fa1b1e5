// The scale requester (see ScaleRequester.h).
#include "Vls/ScaleRequester.h"

#include <algorithm>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CheckBox.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/MeasurementEdit.h"
#include "Qv/Requester.h"
#include "Qv/Window.h"
#include "Qv/main.h"
#include "Vls/lib/convert/scale.h"
#include "Vls/lib/record/actionids.h"
#include "Vls/lib/record/imagehistory.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"

namespace {

constexpr LONG kDefaultWidth = 150;
constexpr ULONG kGeometryId = kTextScale.entry;  // the window remembers its place by the title's number

// Measurement values travel through Qv_DoMethod as a ULONG made by Qv_FloatToULONG, so both
// directions need the matching conversion; a plain integer cast would not give the same word.
float ValueOf(ULONG edit) { return Qv_ULONGToFloat(Qv_DoMethod(edit, Qv_GetMeasurementValue)); }
void SetValue(ULONG edit, float value) { Qv_DoMethod(edit, Qv_SetMeasurementValue, Qv_FloatToULONG(value)); }
bool Checked(ULONG box) { return Qv_DoMethod(box, Qv_GetCheckBoxState) != 0; }

// The other side of the proportion: given other x value / given this,
// with the value at least 1.
float Proportional(float value, ULONG givenThis, ULONG givenOther) {
  // The typed value loses its fraction before it is used, so 150.9 counts as 150, and an emptied
  // or negative field counts as 1.
  const LONG v = std::max<LONG>(LONG(value), 1);
  // The product is formed in 64 bits because 40000 x 120000 no longer fits in 32, and the divisor
  // is at least 1 so that a given size of 0 cannot divide by zero. The division truncates: with
  // 640 x 480 given, a width of 333 yields 480 x 333 / 640 = 249. A very flat image can yield 0;
  // Qv__ScaleImageRecorded raises that to 1 for its action.
  return float(int64_t(givenOther) * v / std::max<ULONG>(givenThis, 1));
}

// A programmatic change made while the count is raised is not answered.
template <class Change>
void Guarded(Qv_ScaleRequester *r, Change change) {
  // Without this test the field just set would answer back with its own rounding: a typed width of
  // 333 sets the height to 249, which would set the width to 640 x 249 / 480 = 332 under the
  // user's hands.
  if (r->reentry) return;
  ++r->reentry;
  change();
  --r->reentry;
}

void WidthEdited(IPTR user, ULONG, ULONG, IPTR *fired) {
  auto *r = reinterpret_cast<Qv_ScaleRequester *>(user);
  Guarded(r, [&] {
    // The box is looked at on each edit and has no notification of its own, so ticking it changes
    // nothing until a size is next edited. Working from the given sizes, not the fields' present
    // ones, keeps rounding errors from adding up.
    if (Checked(r->keep_proportions))
      SetValue(r->height_edit, Proportional(Qv_ULONGToFloat(fired[0]), r->given_width, r->given_height));
  });
}

void HeightEdited(IPTR user, ULONG, ULONG, IPTR *fired) {
  auto *r = reinterpret_cast<Qv_ScaleRequester *>(user);
  Guarded(r, [&] {
    // The given sizes are swapped against WidthEdited: with 640 x 480 given, a height of 240
    // yields a width of 640 x 240 / 480 = 320.
    if (Checked(r->keep_proportions))
      SetValue(r->width_edit, Proportional(Qv_ULONGToFloat(fired[0]), r->given_height, r->given_width));
  });
}

void ResolutionEdited(IPTR user, ULONG, ULONG, IPTR *fired) {
  auto *r = reinterpret_cast<Qv_ScaleRequester *>(user);
  Guarded(r, [&] {
    // The fired word is passed on unconverted, since the DPI setter takes the same float word that
    // BuildTree gives it as dpiBits.
    Qv_DoMethod(r->width_edit, Qv_SetMeasurementDPI, ULONG(fired[0]));
    Qv_DoMethod(r->height_edit, Qv_SetMeasurementDPI, ULONG(fired[0]));
  });
}

ULONG BuildTree(Qv_ScaleRequester *r, ULONG width, ULONG height, ULONG dpi, ULONG flags) {
  const ULONG dpiBits = Qv_FloatToULONG(float(dpi));
  // Labels and fields sit in two separate columns and pair up by order alone, so a row added to
  // one column needs its partner at the same place in the other.
  return Qv_CreateObjects(
      0, Qv_TokenVGroup,
        Qv_TokenHGroup, Qv_SetGroupFrame, 1,
          Qv_TokenVGroup,
            Qv_TokenLabel, Qv_GetCatalogString(kTextWidth), Qv_TokenLabel, Qv_GetCatalogString(kTextHeight),
            Qv_TokenLabel, Qv_GetCatalogString(kTextResolution), Qv_TokenLabel, Qv_GetCatalogString(kTextUnits),
          Qv_TokenEnd,
          Qv_TokenVGroup,
            // The size fields tell each typed change at once, so that the
            // other side follows while the user types.
            Qv_TokenChild, "MeasurementEdit", Qv_TokenStoreHandle, &r->width_edit, Qv_SetUserData, 0,
              Qv_SetContinuousNotify, 1, Qv_SetMeasurementBaseUnit, Qv_UnitPixels, Qv_SetMeasurementDPI, dpiBits,
              Qv_SetMeasurementValue, Qv_FloatToULONG(float(width)), Qv_TokenEnd,
            Qv_TokenChild, "MeasurementEdit", Qv_TokenStoreHandle, &r->height_edit, Qv_SetUserData, 1,
              Qv_SetContinuousNotify, 1, Qv_SetMeasurementBaseUnit, Qv_UnitPixels, Qv_SetMeasurementDPI, dpiBits,
              Qv_SetMeasurementValue, Qv_FloatToULONG(float(height)), Qv_TokenEnd,
            Qv_TokenChild, "MeasurementEdit", Qv_TokenStoreHandle, &r->resolution_edit, Qv_SetUserData, 2,
              Qv_SetMeasurementBaseUnit, Qv_UnitInches, Qv_SetMeasurementUnit, Qv_UnitDPI,
              Qv_SetMeasurementDPI, dpiBits, Qv_SetMeasurementValue, dpiBits, Qv_TokenEnd,
            Qv_TokenChild, "MeasurementUnitsPrefs", Qv_TokenEnd,
          Qv_TokenEnd,
        Qv_TokenEnd,
        Qv_TokenVGroup, Qv_SetGroupFrame, 1, Qv_SetLabel, Qv_GetCatalogString(kTextOptions),
            Qv_TokenStoreHandle, &r->options,
          Qv_TokenChild, "CheckBox", Qv_TokenStoreHandle, &r->scale_layers,
            Qv_SetLabel, Qv_GetCatalogString(kTextScaleAllLayers), Qv_SetCheckBoxState, 1, Qv_TokenEnd,
          Qv_TokenChild, "CheckBox", Qv_TokenStoreHandle, &r->keep_proportions,
            Qv_SetLabel, Qv_GetCatalogString(kTextKeepProportions), Qv_SetCheckBoxState, 1, Qv_TokenEnd,
          Qv_TokenChild, "CheckBox", Qv_TokenStoreHandle, &r->smooth,
            Qv_SetLabel, Qv_GetCatalogString(kTextSmooth), Qv_SetCheckBoxState, (flags & QvScale_Smooth) ? 1 : 0,
            Qv_TokenEnd,
        Qv_TokenEnd,
      Qv_TokenEnd, 0);
}

}  // namespace

BOOL Qv__BuildScaleRequester(Qv_ScaleRequester *r, ULONG width, ULONG height, ULONG dpi, ULONG flags) {
  *r = Qv_ScaleRequester{};
  r->given_width = width;
  r->given_height = height;
  // The handles are written into *r while the tree is made, so the struct has to be cleared before
  // this call; a control that was not made leaves its handle 0 for the check below to find.
  r->root = BuildTree(r, width, height, dpi, flags);
  if (!r->root || !r->width_edit || !r->height_edit || !r->resolution_edit || !r->smooth ||
      !r->keep_proportions || !r->scale_layers) {
    Qv__DisposeScaleRequester(r);
    return 0;
  }
  // The hidden box keeps its ticked state, so Qv__ReadScaleRequester still sets QvScale_Layers for
  // it.
  if (flags & QvScale_HideLayers) Qv_DoMethod(r->scale_layers, Qv_HideObject);
  const IPTR self = reinterpret_cast<IPTR>(r);
  // The callbacks are added only after the fields hold their opening values, so filling the fields
  // does not run the handlers.
  Qv_AddCallBackNotify(r->width_edit, Qv_SetMeasurementValue, Qv_EveryValue, WidthEdited, self);
  Qv_AddCallBackNotify(r->height_edit, Qv_SetMeasurementValue, Qv_EveryValue, HeightEdited, self);
  Qv_AddCallBackNotify(r->resolution_edit, Qv_SetMeasurementValue, Qv_EveryValue, ResolutionEdited, self);
  return 1;
}

void Qv__ReadScaleRequester(const Qv_ScaleRequester *r, ULONG *width, ULONG *height, ULONG *dpi,
                            ULONG *flags) {
  // Negative values are raised to 0 first, because converting a negative float to an unsigned type
  // is undefined in C++.
  if (width) *width = ULONG(std::max(ValueOf(r->width_edit), 0.0f));
  if (height) *height = ULONG(std::max(ValueOf(r->height_edit), 0.0f));
  if (dpi) *dpi = ULONG(std::max(ValueOf(r->resolution_edit), 0.0f));
  if (!flags) return;
  // One of the two smoothing bits is set and the other cleared in the same step, so the answer
  // never carries both or neither.
  if (Checked(r->smooth)) *flags = (*flags | QvScale_Smooth) & ~ULONG(QvScale_NotSmooth);
  else *flags = (*flags | QvScale_NotSmooth) & ~ULONG(QvScale_Smooth);
  if (Checked(r->scale_layers)) *flags |= QvScale_Layers;
  else *flags &= ~ULONG(QvScale_Layers);
}

void Qv__DisposeScaleRequester(Qv_ScaleRequester *r) {
  Qv_DisposeObject(r->root);
  *r = Qv_ScaleRequester{};
}

ULONG Qv_ShowScaleRequestor(ULONG *width, ULONG *height, ULONG *dpi, ULONG *flags) {
  if (!width || !height || !dpi || !flags) return 0;
  Qv_ScaleRequester r;
  if (!Qv__BuildScaleRequester(&r, *width, *height, *dpi, *flags)) return 0;
  const ULONG screen = Qv_ImageBase ? Qv_ImageBase->Screen : 0;
  const ULONG ok = Qv_ShowRequester(Qv_GetCatalogString(kTextScale), r.root, 0, screen, 0, Qv_SetWindowDefaultW,
                                    kDefaultWidth, Qv_SetWindowID, kGeometryId, QvTAG_Done);
  // The answers live in the tree's fields, so they must be read before the tree is disposed.
  if (ok) Qv__ReadScaleRequester(&r, width, height, dpi, flags);
  Qv__DisposeScaleRequester(&r);
  return ok;
}

ULONG Qv_DoScaleRequestor(Qv_Image *image, ULONG *width, ULONG *height, ULONG *flags) {
  if (!image || !width || !height || !flags) return 0;
  // A resolution of 0 or less opens as 72, and a fraction is dropped: 299.7 opens as 299, which Ok
  // then stores.
  ULONG dpi = ULONG(image->dpi > 0.0f ? image->dpi : 72.0f);
  if (!Qv_ShowScaleRequestor(width, height, &dpi, flags)) return 0;
  // The resolution is stored before the scaling and stays even when the scaling returns 0.
  image->dpi = float(dpi);
  return Qv__ScaleImageRecorded(image, *width, *height, *flags);
}

ULONG Qv__ScaleImageRecorded(Qv_Image *image, ULONG width, ULONG height, ULONG flags) {
  if (!image) return 0;
  // The scale flags the step passes on are the transform flags of the same bits.
  static_assert(ULONG(QvScale_Smooth) == QvTransform_Smooth && ULONG(QvScale_NotSmooth) == QvTransform_Nearest &&
                ULONG(QvScale_Layers) == QvTransform_WithLayers && ULONG(QvScale_Quiet) == QvTransform_Quiet);
  // Only these four bits have a transform counterpart checked above; requester-only bits such as
  // QvScale_HideLayers must not reach the action.
  const ULONG passed = flags & (QvScale_Smooth | QvScale_NotSmooth | QvScale_Layers | QvScale_Quiet);
  const ULONG action = Qv_CreateObject("TransformAction", Qv_SetActionImage, image, Qv_SetTransformActionWidth,
                                       std::max(width, 1u), Qv_SetTransformActionHeight, std::max(height, 1u),
                                       Qv_SetTransformActionFlags, passed, QvTAG_Done);
  if (!action) return Qv__ScaleImage(image, width, height, flags);
  // The action is handed over with this call and not disposed here, whatever the result.
  return Qv_RecordAndPerformOrWithdraw(image, action);
}
